#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/PaneViews/LayerPane/TpLayerPane.h"
#include "Application/PaneViews/LayerPane/TpLayerPaneController.h"
#include "Application/PaneViews/LayerPane/TpLayersLayout.h"
#include "Application/Selection/TpSelect.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Tools/Canvas/TpPuck.h"
#include "Application/Tools/Canvas/TpSelectionPuck.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void settleSelection() {
    programX11::settleProgram(8);
}

// A left-button drag between two screen points in 16 steps. The press is
// held until the program has it (a window manager that watches the button
// lets it through a moment later, and moves made before would be lost), and
// the drag is over once the program has seen the release.
void selectionDragBetween(POINT from, POINT to) {
    programX11::pressAt(from);
    for (int i = 1; i <= 16; ++i) {
        platX11FakeMotion(from.x + (to.x - from.x) * i / 16, from.y + (to.y - from.y) * i / 16);
        programX11::pumpProgram();
    }
    platX11FakeButton(1, false);
    programX11::settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; });
}

// The window's picture with the pointer resting on the empty end of the
// menu bar, where every tool leaves the standard arrow: no cursor picture of
// a tool shows on the canvas.
programX11::WindowPixels pictureWithPointerAway(HWND window, const RECT& frame) {
    platX11FakeMotion(frame.right - 20, frame.top + 8);
    settleSelection();
    return programX11::displayedPixelsOf(window);
}

// The colour and brush pads greyed or lit by the current tool would change
// the picture away from the selection: hidden, as the Window menu hides them.
void hidePads() {
    TpSketchWindowHooks& hooks = sketchWindowHooks();
    ASSERT_TRUE(hooks.isColorPuckShown && hooks.toggleColorPuck);
    ASSERT_TRUE(hooks.isBrushPuckShown && hooks.toggleBrushPuck);
    if (hooks.isColorPuckShown())
        hooks.toggleColorPuck();
    if (hooks.isBrushPuckShown())
        hooks.toggleBrushPuck();
    settleSelection();
}

// Pixels that differ outside the box and outside the corner lagoon, whose
// tool indicator and undo button follow the tool and the undo state.
int changedAwayFrom(const programX11::WindowPixels& a, const programX11::WindowPixels& b,
                    const RECT& frame, const RECT& box) {
    const RECT lagoon = programX11::lagoonBoxOnScreen();
    return programX11::changedPixels(a, b, frame, box, false) -
           programX11::changedPixels(a, b, frame, lagoon, true);
}

// Where two pictures differ outside a screen box, for a failure message.
std::string changesOutside(const programX11::WindowPixels& a, const programX11::WindowPixels& b,
                           const RECT& frame, const RECT& box) {
    std::string where;
    int listed = 0;
    for (int y = 0; y < a.height && y < b.height && listed < 10; ++y)
        for (int x = 0; x < a.width && x < b.width && listed < 10; ++x) {
            const int sx = frame.left + x, sy = frame.top + y;
            if (programX11::insideBox(box, sx, sy))
                continue;
            if (a.at(x, y) != b.at(x, y)) {
                where += " (" + std::to_string(sx) + "," + std::to_string(sy) + ")";
                ++listed;
            }
        }
    return where;
}

// The cursor the X server shows now.
struct ShownCursor {
    std::vector<uint32_t> argb;
    int width = 0, height = 0, hotX = 0, hotY = 0;
    uint32_t at(int x, int y) const { return argb[size_t(y) * size_t(width) + size_t(x)]; }
};

ShownCursor shownCursor() {
    settleSelection();
    ShownCursor c;
    EXPECT_TRUE(platX11CursorImage(&c.argb, &c.width, &c.height, &c.hotX, &c.hotY));
    return c;
}

bool isDarkOpaque(uint32_t argb) {
    return (argb >> 24) > 200 && ((argb >> 16) & 0xff) < 80 && ((argb >> 8) & 0xff) < 80 &&
           (argb & 0xff) < 80;
}

// Some dark opaque pixel of the cursor within 1 pixel of (x, y).
bool darkNear(const ShownCursor& c, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < c.width && py < c.height && isDarkOpaque(c.at(px, py)))
                return true;
        }
    return false;
}

// The cursor is one of the canvas cursors the art draws: 32 x 32 with its
// hot spot on the middle pixel.
void expectCanvasCursorShape(const ShownCursor& c) {
    EXPECT_EQ(c.width, 32);
    EXPECT_EQ(c.height, 32);
    EXPECT_EQ(c.hotX, 15);
    EXPECT_EQ(c.hotY, 15);
}

// Pixels inside the screen box within 12 levels of the colour on every
// channel (0xRRGGBB).
int selectionPixelsOfColour(const programX11::WindowPixels& picture, const RECT& frame,
                            const RECT& box, uint32_t rgb) {
    int n = 0;
    for (int sy = box.top; sy < box.bottom; ++sy)
        for (int sx = box.left; sx < box.right; ++sx) {
            const int x = sx - frame.left, y = sy - frame.top;
            if (x < 0 || y < 0 || x >= picture.width || y >= picture.height)
                continue;
            const uint32_t p = picture.at(x, y);
            bool close = true;
            for (int shift : {0, 8, 16})
                close =
                    close && std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) <= 12;
            n += close;
        }
    return n;
}

RECT selectionPaneScreenRect(TpLayerPane* pane) {
    RECT r{};
    if (auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation()))
        GetWindowRect(native->hwnd(), &r);
    return r;
}

// The tool chosen as its command chooses it; the pointer then rests on the
// canvas at the point.
bool chooseTool(int32_t command, int32_t toolId) {
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    toolServices().executeCommand(command);
    return programX11::settleProgramUntil([&] { return tools.isCurrentTool(toolId); });
}

} // namespace

// The running program: strokes make a dark band; with the rectangle
// selection tool a drag selects a rectangle across the band, Delete (Edit >
// Clear) empties exactly that rectangle and Ctrl+Z brings its pixels back.
TEST(SelectionX11Session, ClearEmptiesTheDraggedRectangleAndUndoBringsItBack) {
    if (!std::getenv("SELECTION_SESSION"))
        GTEST_SKIP() << "only as the session of the selection test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qselect"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 0}, settleSelection));
        ASSERT_NE(controller.document(), nullptr);
        ASSERT_NO_FATAL_FAILURE(hidePads());
        ASSERT_FALSE(sketchWindowHooks().isColorPuckShown());
        ASSERT_FALSE(sketchWindowHooks().isBrushPuckShown());

        // A dark band of strokes, 100 pixels high.
        for (int row = centre.y - 50; row <= centre.y + 50; row += 3)
            programX11::dragAlongRow(row, centre.x - 120, centre.x + 120);
        settleSelection();
        ASSERT_GT(opaquePixels(*controller.document()), 10000);
        const programX11::WindowPixels before = pictureWithPointerAway(window, frame);
        ASSERT_LT(
            programX11::darkestAlongRow(before, frame, centre.y, centre.x - 30, centre.x + 30),
            500);

        // The rectangle tool, as its tool pane button chooses it.
        TpSketchToolManager& tools = TpSketchToolManager::instance();
        ASSERT_NE(toolServices().executeCommand, nullptr);
        toolServices().executeCommand(506);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return tools.isCurrentTool(2); }));

        // On the canvas away from any selection the tool's own cursor shows:
        // the black cross on the middle pixel, the hot spot, and the small
        // white box with its black edge at the lower right.
        platX11FakeMotion(centre.x, centre.y + 120);
        const ShownCursor own = shownCursor();
        ASSERT_EQ(own.width, 32);
        ASSERT_EQ(own.height, 32);
        EXPECT_EQ(own.hotX, 15);
        EXPECT_EQ(own.hotY, 15);
        struct Expect {
            int x, y;
            const char* what;
            int kind; // 0 black, 1 white, 2 clear
        } marks[] = {{15, 15, "the cross's middle", 0}, {15, 6, "the cross's upright", 0},
                     {6, 15, "the cross's bar", 0},     {25, 19, "the box's top edge", 0},
                     {25, 25, "the box's inside", 1},   {4, 27, "nothing lower left", 2},
                     {27, 4, "nothing upper right", 2}};
        for (const Expect& e : marks) {
            SCOPED_TRACE(e.what);
            const uint32_t p = own.at(e.x, e.y);
            if (e.kind == 0)
                EXPECT_TRUE(isDarkOpaque(p)) << std::hex << p;
            else if (e.kind == 1)
                EXPECT_EQ(p, 0xffffffffu) << std::hex << p;
            else
                EXPECT_LT(p >> 24, 20u) << std::hex << p;
        }

        const POINT corner0{centre.x - 40, centre.y - 20};
        const POINT corner1{centre.x + 40, centre.y + 20};
        selectionDragBetween(corner0, corner1);
        settleSelection();
        auto* select = dynamic_cast<TpSelect*>(tools.findTool(2));
        ASSERT_NE(select, nullptr);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return select->isFloating(); }));

        // Over the floating selection its handles' puck shows under the
        // plain arrow, not the tool's cross.
        platX11FakeMotion(centre.x + 5, centre.y + 5);
        const ShownCursor overHandles = shownCursor();
        EXPECT_NE(overHandles.argb, own.argb) << "the arrow over the handles";

        // Delete is Edit > Clear's key.
        platX11FakeMotion(centre.x, centre.y + 150);
        settleSelection();
        programX11::pressChord({VK_DELETE});
        ASSERT_TRUE(
            programX11::settleProgramUntil([&] { return select->state() == TpSelect::None; }));
        const programX11::WindowPixels cleared = pictureWithPointerAway(window, frame);
        const RECT inner{corner0.x + 3, corner0.y + 3, corner1.x - 3, corner1.y - 3};
        const RECT outer{corner0.x - 3, corner0.y - 3, corner1.x + 3, corner1.y + 3};
        EXPECT_GT(programX11::darkestAlongRow(cleared, frame, centre.y, inner.left, inner.right),
                  700)
            << "the rectangle is empty";
        for (int row = inner.top; row < inner.bottom; row += 4)
            ASSERT_GT(programX11::darkestAlongRow(cleared, frame, row, inner.left, inner.right - 1),
                      700)
                << "row " << row;
        EXPECT_EQ(changedAwayFrom(before, cleared, frame, outer), 0)
            << "nothing changed outside the rectangle:"
            << changesOutside(before, cleared, frame, outer);
        programX11::keepSnapshotOnFailure(window, program.folder(), "cleared.png");

        // Ctrl+Z: the cleared pixels are back (floating again, inside their
        // outline).
        programX11::pressChord({VK_CONTROL, 'Z'});
        settleSelection();
        const programX11::WindowPixels undone = pictureWithPointerAway(window, frame);
        EXPECT_EQ(programX11::changedPixels(before, undone, frame, inner, true), 0)
            << "the rectangle shows its pixels again";
        EXPECT_EQ(changedAwayFrom(before, undone, frame, outer), 0)
            << "nothing changed outside the rectangle:"
            << changesOutside(before, undone, frame, outer);
        programX11::keepSnapshotOnFailure(window, program.folder(), "undone.png");
    }
    program.stop();
}

TEST(SelectionX11, ClearEmptiesTheDraggedRectangleAndUndoBringsItBack) {
    programX11::expectSessionPasses(
        "SelectionX11Session.ClearEmptiesTheDraggedRectangleAndUndoBringsItBack",
        "SELECTION_SESSION");
}

// The running program: each selection tool shows its own picture in the
// lagoon's tool indicator and its own cursor on the canvas; pressing on a
// side of the crop selection's puck shows the resize cursor; after a lift
// the transform puck follows the pointer away from the selection, under
// the arrow.
TEST(SelectionX11Session, EachToolShowsItsIndicatorAndCursors) {
    if (!std::getenv("SELECTION_SESSION"))
        GTEST_SKIP() << "only as the session of the selection test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qselecttools"));
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        TpModelessDialogManager::instance().setLayersEditorVisible(true);
        TpModelessDialogManager::instance().setLayersEditorPosition(32767, 32767);
    }));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 0}, settleSelection));
        ASSERT_NE(controller.document(), nullptr);
        ASSERT_NO_FATAL_FAILURE(hidePads());
        ASSERT_NE(toolServices().executeCommand, nullptr);
        TpSketchToolManager& tools = TpSketchToolManager::instance();

        // The indicator: each tool's picture colour shows in the lagoon
        // while that tool is current, in more pixels than the lagoon holds
        // of it with the brush tool current.
        struct Indicator {
            int32_t command, toolId;
            uint32_t colour;
            const char* what;
        } indicators[] = {{506, 2, 0x3070d0, "the rectangle tool's dashed box"},
                          {503, 8, 0xc04080, "the lasso's loop"},
                          {540, 16, 0xd07020, "the crop tool's corners"}};
        const RECT lagoon = programX11::lagoonBoxOnScreen();
        ASSERT_LT(lagoon.left, lagoon.right);
        platX11FakeMotion(frame.right - 20, frame.top + 8);
        settleSelection();
        const programX11::WindowPixels brushTool = programX11::displayedPixelsOf(window);
        for (const Indicator& shown : indicators) {
            SCOPED_TRACE(shown.what);
            ASSERT_TRUE(chooseTool(shown.command, shown.toolId));
            platX11FakeMotion(frame.right - 20, frame.top + 8);
            settleSelection();
            const int before = selectionPixelsOfColour(brushTool, frame, lagoon, shown.colour);
            programX11::WindowPixels picture;
            ASSERT_TRUE(programX11::settleProgramUntil([&] {
                picture = programX11::displayedPixelsOf(window);
                return selectionPixelsOfColour(picture, frame, lagoon, shown.colour) >= before + 12;
            })) << selectionPixelsOfColour(picture, frame, lagoon, shown.colour)
                << " against " << before;
        }

        // The cursors: over the empty canvas each tool shows its own, all
        // with the hot spot in the middle; the rectangle tool's has the
        // small white box, the lasso's a loop and the crop tool's the crop
        // mark, each at the lower right of the cross.
        const POINT away{centre.x - 100, centre.y + 100};
        ASSERT_TRUE(chooseTool(506, 2));
        platX11FakeMotion(away.x, away.y);
        const ShownCursor select = shownCursor();
        expectCanvasCursorShape(select);
        ASSERT_TRUE(chooseTool(503, 8));
        platX11FakeMotion(away.x + 1, away.y);
        const ShownCursor lasso = shownCursor();
        expectCanvasCursorShape(lasso);
        EXPECT_TRUE(darkNear(lasso, 15, 15)) << "the cross";
        EXPECT_TRUE(darkNear(lasso, 15, 6)) << "the cross's upright";
        EXPECT_TRUE(darkNear(lasso, 25, 29)) << "the loop's foot";
        EXPECT_TRUE(darkNear(lasso, 30, 24)) << "the loop's right side";
        EXPECT_LT(lasso.at(25, 24) >> 24, 20u) << "the loop is open inside";
        EXPECT_NE(lasso.argb, select.argb);
        ASSERT_TRUE(chooseTool(540, 16));
        platX11FakeMotion(away.x, away.y);
        const ShownCursor crop = shownCursor();
        expectCanvasCursorShape(crop);
        EXPECT_TRUE(darkNear(crop, 15, 15)) << "the cross";
        EXPECT_TRUE(darkNear(crop, 20, 24)) << "the mark's upright";
        EXPECT_TRUE(darkNear(crop, 26, 29)) << "the mark's foot";
        EXPECT_TRUE(darkNear(crop, 30, 22)) << "the mark's other corner";
        EXPECT_NE(crop.argb, select.argb);
        EXPECT_NE(crop.argb, lasso.argb);

        // A crop selection: a plain one, whose puck resizes a side from its
        // middle ring. The pointer rests inside it so that the puck shows.
        auto* cropTool = dynamic_cast<TpSelect*>(tools.findTool(16));
        ASSERT_NE(cropTool, nullptr);
        selectionDragBetween({centre.x - 120, centre.y - 80}, {centre.x + 120, centre.y + 80});
        ASSERT_TRUE(
            programX11::settleProgramUntil([&] { return cropTool->state() == TpSelect::Plain; }));
        POINT rest{centre.x - 10, centre.y + 10};
        platX11FakeMotion(rest.x, rest.y);
        settleSelection();
        platX11FakeMotion(rest.x + 2, rest.y);
        TpPuck* puck = cropTool->selectionPuck();
        ASSERT_NE(puck, nullptr);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return puck->isShown(); }));
        rest.x += 2;
        EXPECT_NE(shownCursor().argb, crop.argb) << "the arrow over the puck";
        // The middle ring's right sector, in screen pixels (view rows count
        // upward).
        ASSERT_GE(puck->ringCount(), 3);
        const int ring = (puck->ringRadius(0) + puck->ringRadius(1)) / 2;
        const POINT puckCentre{rest.x + (puck->centreX() - puck->penX()),
                               rest.y - (puck->centreY() - puck->penY())};
        const POINT side{puckCentre.x + ring, puckCentre.y};
        platX11FakeMotion(side.x, side.y);
        settleSelection();
        programX11::pressAt(side);
        for (int i = 1; i <= 6; ++i) {
            platX11FakeMotion(side.x + 4 * i, side.y);
            programX11::pumpProgram();
        }
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return cropTool->state() == TpSelect::PlainDragged; }));
        const ShownCursor resize = shownCursor();
        platX11FakeButton(1, false);
        programX11::pumpProgram();
        expectCanvasCursorShape(resize);
        EXPECT_TRUE(darkNear(resize, 15, 15)) << "the arrow's middle";
        EXPECT_TRUE(darkNear(resize, 10, 10)) << "the arrow's shaft";
        EXPECT_TRUE(darkNear(resize, 22, 22)) << "the arrow's shaft";
        EXPECT_TRUE(darkNear(resize, 5, 5)) << "one head";
        EXPECT_TRUE(darkNear(resize, 26, 26)) << "the other head";
        EXPECT_FALSE(darkNear(resize, 15, 5)) << "no cross";
        ASSERT_TRUE(
            programX11::settleProgramUntil([&] { return cropTool->state() == TpSelect::Plain; }));
        // Escape the crop: Deselect.
        programX11::pressChord({VK_CONTROL, 'D'});
        settleSelection();

        // A lift with the rectangle tool; then the pointer 120 pixels below
        // the selection: the transform puck follows it there (its pixels
        // show around the pointer) and the arrow shows over it, as it does
        // over the selection.
        ASSERT_TRUE(chooseTool(506, 2));
        auto* select2 = dynamic_cast<TpSelect*>(tools.findTool(2));
        ASSERT_NE(select2, nullptr);
        for (int row = centre.y - 30; row <= centre.y + 30; row += 3)
            programX11::dragAlongRow(row, centre.x - 60, centre.x + 60);
        settleSelection();
        TpLayerPaneController* layers = existingLayerPaneController();
        ASSERT_NE(layers, nullptr);
        ASSERT_TRUE(layers->isVisible());
        const RECT paneBefore = selectionPaneScreenRect(layers->pane());
        ASSERT_LT(paneBefore.top, paneBefore.bottom);
        const programX11::WindowPixels paneShownBefore = programX11::screenPixelsOver(paneBefore);
        selectionDragBetween({centre.x - 40, centre.y - 20}, {centre.x + 40, centre.y + 20});
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return select2->isFloating(); }));

        // The floating layer is the stack's second layer, but the layer pane
        // keeps its one row: the same height, and its foot's pixels where
        // they were (the row's thumbnail itself loses the lifted pixels).
        settleSelection();
        EXPECT_EQ(thePaintManager().getLayerCount(PaintManager::kCurrent), 2);
        EXPECT_EQ(layers->listedLayerCount(), 1);
        EXPECT_EQ(layers->pane()->layerList()->builtCount(), 1);
        const RECT paneAfter = selectionPaneScreenRect(layers->pane());
        EXPECT_EQ(paneAfter.bottom - paneAfter.top, paneBefore.bottom - paneBefore.top);
        const programX11::WindowPixels paneShownAfter = programX11::screenPixelsOver(paneAfter);
        ASSERT_EQ(paneShownAfter.pixels.size(), paneShownBefore.pixels.size());
        int changedLow = 0;
        for (int y = paneShownAfter.height - 20; y < paneShownAfter.height; ++y)
            for (int x = 0; x < paneShownAfter.width; ++x)
                changedLow += paneShownAfter.at(x, y) != paneShownBefore.at(x, y);
        EXPECT_EQ(changedLow, 0) << "no row added to the pane";
        const POINT below{centre.x, centre.y + 20 + 120};
        const programX11::WindowPixels noPuck = pictureWithPointerAway(window, frame);
        platX11FakeMotion(below.x, below.y - 6);
        settleSelection();
        platX11FakeMotion(below.x, below.y);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return select2->transformPuck() && select2->transformPuck()->isShown(); }));
        const ShownCursor belowCursor = shownCursor();
        EXPECT_NE(belowCursor.argb, select.argb) << "not the cross while the puck is there";
        const programX11::WindowPixels withPuck = programX11::displayedPixelsOf(window);
        TpPuck* transform = select2->transformPuck();
        const POINT drawnAt{below.x + (transform->centreX() - transform->penX()),
                            below.y - (transform->centreY() - transform->penY())};
        EXPECT_LT(std::abs(drawnAt.x - below.x) + std::abs(drawnAt.y - below.y), 200)
            << "the puck keeps near the pointer";
        EXPECT_TRUE(programX11::changedNear(noPuck, withPuck, frame, drawnAt, 20))
            << "the puck is drawn there";
        programX11::keepSnapshotOnFailure(window, program.folder(), "tools.png");
    }
    program.stop();
}

TEST(SelectionX11, EachToolShowsItsIndicatorAndCursors) {
    programX11::expectSessionPasses("SelectionX11Session.EachToolShowsItsIndicatorAndCursors",
                                    "SELECTION_SESSION");
}
