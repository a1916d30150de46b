#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Selection/TpSelect.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void settleSelection() {
    programX11::settleProgram(8);
}

// A left-button drag between two screen points in steps of 4 pixels.
void dragBetween(POINT from, POINT to) {
    platX11FakeMotion(from.x, from.y);
    programX11::pumpProgram();
    platX11FakeButton(1, true);
    programX11::pumpProgram();
    for (int i = 1; i <= 16; ++i) {
        platX11FakeMotion(from.x + (to.x - from.x) * i / 16, from.y + (to.y - from.y) * i / 16);
        programX11::pumpProgram();
    }
    platX11FakeButton(1, false);
    programX11::pumpProgram();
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
            if (sx >= box.left && sx < box.right && sy >= box.top && sy < box.bottom)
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
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        settleSelection();
        const POINT centre = programX11::clientCentreOnScreen(window);
        RECT frame;
        GetWindowRect(window, &frame);
        platX11FakeMotion(centre.x, centre.y);
        programX11::pressChord({VK_CONTROL, 'N'});
        settleSelection();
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
        dragBetween(corner0, corner1);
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
