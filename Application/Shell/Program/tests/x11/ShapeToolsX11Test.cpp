// The shape modes of the Tools menu on the running program: a rectangle
// dragged with Shift held is painted as a square outline in the brush's
// colour, "Free" paints free strokes again, and the oval shows its preview
// while it is dragged and is painted once the button comes up.

#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolCommands.h"

#include "Components/Base/Values/TpBrushParameters.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void shapeToolsSettle() {
    programX11::settleProgram(8);
}

// Chooses the item of the "Tools" menu with the command id by the mouse;
// its label must be the one given.
void shapeToolsChooseToolsItem(HWND window, int32_t command, const std::u16string& label) {
    HMENU bar = GetMenu(window);
    int toolsIndex = -1;
    for (int i = 0; i < GetMenuItemCount(bar); ++i) {
        char16_t title[32] = {};
        GetMenuStringW(bar, UINT(i), title, 32, MF_BYPOSITION);
        if (std::u16string(title) == u"&Tools")
            toolsIndex = i;
    }
    ASSERT_GE(toolsIndex, 0);
    RECT title;
    ASSERT_TRUE(GetMenuItemRect(window, bar, UINT(toolsIndex), &title));
    programX11::clickCentreOf(title);
    shapeToolsSettle();
    HMENU tools = GetSubMenu(bar, toolsIndex);
    int position = -1;
    for (int i = 0; i < GetMenuItemCount(tools); ++i)
        if (GetMenuItemID(tools, i) == UINT(command))
            position = i;
    ASSERT_GE(position, 0);
    char16_t text[64] = {};
    GetMenuStringW(tools, UINT(position), text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::u16string(text), label);
    RECT item;
    ASSERT_TRUE(GetMenuItemRect(window, tools, UINT(position), &item));
    programX11::clickCentreOf(item);
    shapeToolsSettle();
}

uint8_t shapeToolsRedOf(uint32_t p) {
    return uint8_t(p >> 16);
}
uint8_t shapeToolsGreenOf(uint32_t p) {
    return uint8_t(p >> 8);
}
uint8_t shapeToolsBlueOf(uint32_t p) {
    return uint8_t(p);
}

// A screen point of the window's picture: frame is the window's rectangle.
uint32_t shapeToolsPixelAt(const programX11::WindowPixels& picture, const RECT& frame, int x,
                           int y) {
    return picture.at(x - frame.left, y - frame.top);
}

// Some pixel within 3 pixels of the screen point is the brush's red.
bool brushRedNear(const programX11::WindowPixels& picture, const RECT& frame, int x, int y) {
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx) {
            const uint32_t p = shapeToolsPixelAt(picture, frame, x + dx, y + dy);
            if (shapeToolsRedOf(p) > 180 && shapeToolsGreenOf(p) < 80 && shapeToolsBlueOf(p) < 80)
                return true;
        }
    return false;
}

// Some pixel within 3 pixels of the screen point differs between the two
// pictures.
bool shapeToolsChangedNear(const programX11::WindowPixels& before,
                           const programX11::WindowPixels& after, const RECT& frame, int x, int y) {
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (shapeToolsPixelAt(before, frame, x + dx, y + dy) !=
                shapeToolsPixelAt(after, frame, x + dx, y + dy))
                return true;
    return false;
}

// The pointer rests below the shapes, where its hover dab lies away from
// every point the test looks at.
void shapeToolsParkPointer(const POINT& centre) {
    platX11FakeMotion(centre.x, centre.y + 100);
    shapeToolsSettle();
}

// The moves follow once the program has the press (a window manager that
// watches the button lets it through a moment later).
void shapeToolsPressAt(int x, int y) {
    programX11::pressAt(POINT{x, y});
}

// Moves with the button down in steps of 8 pixels along the line.
void shapeToolsMoveTo(int fromX, int fromY, int toX, int toY) {
    const int steps = std::max(std::abs(toX - fromX), std::abs(toY - fromY)) / 8 + 1;
    for (int i = 1; i <= steps; ++i) {
        platX11FakeMotion(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps);
        programX11::pumpProgram();
    }
}

void shapeToolsRelease() {
    platX11FakeButton(1, false);
    shapeToolsSettle();
}

} // namespace

TEST(ShapeToolsX11Session, ShapeModesOfTheToolsMenuPaintWithTheBrush) {
    if (!std::getenv("SHAPE_TOOLS_SESSION"))
        GTEST_SKIP() << "only as the session of the shape tools test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qshapes"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 0}, shapeToolsSettle));
        ASSERT_NE(controller.document(), nullptr);
        // A hard red brush of radius 2.
        TpBrushParameters red = brushTemplate(1);
        red.minRadius = red.maxRadius = 2.0f;
        red.minOpacity = red.maxOpacity = 1.0f;
        red.profile = 4;
        setCurrentBrushParameters(red);
        setCurrentPaintColor(ktColor(1.0f, 0.0f, 0.0f, 1.0f));

        // Rectangle, dragged up and right with Shift held: the release
        // corner is squared, so the square's side is the drag's width.
        ASSERT_NO_FATAL_FAILURE(
            shapeToolsChooseToolsItem(window, TpToolCommand::kRectangle, u"Rectangle"));
        const int left = centre.x - 60, right = centre.x + 60;
        const int top = centre.y - 60, bottom = centre.y + 60;
        shapeToolsParkPointer(centre);
        const programX11::WindowPixels blank = programX11::displayedPixelsOf(window);
        platX11FakeKey(VK_SHIFT, true);
        shapeToolsSettle();
        shapeToolsPressAt(left, bottom);
        shapeToolsMoveTo(left, bottom, right, centre.y + 20);
        shapeToolsRelease();
        platX11FakeKey(VK_SHIFT, false);
        shapeToolsParkPointer(centre);
        const programX11::WindowPixels square = programX11::displayedPixelsOf(window);
        for (const POINT& p : {POINT{centre.x, top}, POINT{centre.x, bottom}, POINT{left, centre.y},
                               POINT{right, centre.y}, POINT{left + 5, top}, POINT{right, top + 5}})
            EXPECT_TRUE(brushRedNear(square, frame, int(p.x), int(p.y)))
                << "no red on the square's outline near " << p.x << ", " << p.y;
        for (const POINT& p : {POINT{centre.x, centre.y}, POINT{centre.x + 30, centre.y - 30},
                               POINT{right + 20, centre.y + 20}})
            EXPECT_FALSE(shapeToolsChangedNear(blank, square, frame, int(p.x), int(p.y)))
                << "the window changed off the outline near " << p.x << ", " << p.y;
        programX11::keepSnapshotOnFailure(window, program.folder(), "square.png");
        const int paintedBySquare = opaquePixels(*controller.document());
        EXPECT_GT(paintedBySquare, 100);

        // Free: a drag is a free stroke again, along its row only.
        ASSERT_NO_FATAL_FAILURE(
            shapeToolsChooseToolsItem(window, TpToolCommand::kFreeDrawing, u"Free"));
        shapeToolsParkPointer(centre);
        const programX11::WindowPixels beforeFree = programX11::displayedPixelsOf(window);
        const int row = bottom + 20;
        programX11::dragAlongRow(row, centre.x - 150, centre.x + 150);
        shapeToolsSettle();
        shapeToolsParkPointer(centre);
        const programX11::WindowPixels afterFree = programX11::displayedPixelsOf(window);
        programX11::expectStrokeAlongRowOnly(beforeFree, afterFree, frame, row, centre.x - 150,
                                             centre.x + 150);
        programX11::keepSnapshotOnFailure(window, program.folder(), "free.png");

        // Oval about the centre: mid-drag only the preview shows, the
        // layers are as they were; after the release the oval is painted
        // through the last corner.
        ASSERT_NO_FATAL_FAILURE(shapeToolsChooseToolsItem(window, TpToolCommand::kOval, u"Oval"));
        shapeToolsParkPointer(centre);
        const programX11::WindowPixels beforeOval = programX11::displayedPixelsOf(window);
        const int painted = opaquePixels(*controller.document());
        shapeToolsPressAt(centre.x, centre.y);
        shapeToolsMoveTo(centre.x, centre.y, centre.x + 40, centre.y + 25);
        shapeToolsSettle();
        const programX11::WindowPixels midDrag = programX11::displayedPixelsOf(window);
        // The brush's hover dab at the parked pointer counted before; it
        // is gone while the button is down.
        EXPECT_LE(opaquePixels(*controller.document()), painted) << "painted before the release";
        for (const POINT& p : {POINT{centre.x + 40, centre.y}, POINT{centre.x - 40, centre.y},
                               POINT{centre.x, centre.y - 25}, POINT{centre.x, centre.y + 25}})
            EXPECT_TRUE(shapeToolsChangedNear(beforeOval, midDrag, frame, int(p.x), int(p.y)))
                << "no preview near " << p.x << ", " << p.y;
        EXPECT_FALSE(
            shapeToolsChangedNear(beforeOval, midDrag, frame, centre.x + 15, centre.y + 5));
        programX11::keepSnapshotOnFailure(window, program.folder(), "oval-preview.png");
        shapeToolsRelease();
        shapeToolsParkPointer(centre);
        const programX11::WindowPixels oval = programX11::displayedPixelsOf(window);
        EXPECT_GT(opaquePixels(*controller.document()), painted + 100);
        for (const POINT& p : {POINT{centre.x + 40, centre.y}, POINT{centre.x - 40, centre.y},
                               POINT{centre.x, centre.y - 25}, POINT{centre.x, centre.y + 25}})
            EXPECT_TRUE(brushRedNear(oval, frame, int(p.x), int(p.y)))
                << "no red on the oval near " << p.x << ", " << p.y;
        EXPECT_FALSE(shapeToolsChangedNear(beforeOval, oval, frame, centre.x + 15, centre.y + 5));
        programX11::keepSnapshotOnFailure(window, program.folder(), "oval.png");
    }
    program.stop();
}

TEST(ShapeToolsX11, ShapeModesOfTheToolsMenuPaintWithTheBrush) {
    programX11::expectSessionPasses(
        "ShapeToolsX11Session.ShapeModesOfTheToolsMenuPaintWithTheBrush", "SHAPE_TOOLS_SESSION");
}

namespace {

// A shape mode drawn by the mouse around the window's centre (offsets in
// screen pixels): a drag from the first point to the last, or, for the
// polyline, a click at each point and Enter.
struct ShapeCase {
    const char* name;
    int32_t command;
    const char16_t* label;
    bool clicks;
    std::vector<POINT> points;
    std::vector<POINT> inked;     // brush red must show near each
    std::vector<POINT> untouched; // the window must not change near each
};

} // namespace

// Every shape mode paints the outline its points give, in the brush's
// colour, and nothing away from it; Ctrl+Z gives back the document's very
// pixels.
TEST(ShapeToolsX11Session, EveryShapeModePaintsItsOutlineOnlyAndUndoGivesThePictureBack) {
    if (!std::getenv("SHAPE_MODES_SESSION"))
        GTEST_SKIP() << "only as the session of the shape modes test";
    const ShapeCase cases[] = {
        {"line",
         TpToolCommand::kLine,
         u"Line",
         false,
         {{-60, -40}, {60, 40}},
         {{-30, -20}, {0, 0}, {30, 20}},
         {{-30, 20}, {30, -20}, {0, 40}}},
        {"rectangle",
         TpToolCommand::kRectangle,
         u"Rectangle",
         false,
         {{-60, -40}, {60, 40}},
         {{0, -40}, {0, 40}, {-60, 0}, {60, 0}},
         {{0, 0}, {-30, -15}, {30, 20}, {90, 0}}},
        {"oval",
         TpToolCommand::kOval,
         u"Oval",
         false,
         {{0, 0}, {50, 30}},
         {{50, 0}, {-50, 0}, {0, -30}, {0, 30}},
         {{0, 0}, {20, 8}, {50, 30}, {-50, -30}}},
        {"polyline",
         TpToolCommand::kPolyline,
         u"Polyline",
         true,
         {{-60, 40}, {0, -40}, {60, 40}},
         {{-30, 0}, {30, 0}, {0, -40}},
         {{0, 0}, {0, 40}, {-60, -40}, {60, -40}}},
    };
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qshapemodes"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        shapeToolsSettle();
        const POINT centre = programX11::clientCentreOnScreen(window);
        RECT frame;
        GetWindowRect(window, &frame);
        platX11FakeMotion(centre.x, centre.y);
        programX11::pressChord({VK_CONTROL, 'N'});
        programX11::settleProgramUntil([&] { return controller.document() != nullptr; });
        ASSERT_NE(controller.document(), nullptr);
        TpBrushParameters red = brushTemplate(1);
        red.minRadius = red.maxRadius = 2.0f;
        red.minOpacity = red.maxOpacity = 1.0f;
        red.profile = 4;
        setCurrentBrushParameters(red);
        setCurrentPaintColor(ktColor(1.0f, 0.0f, 0.0f, 1.0f));
        auto documentNow = [&] {
            std::vector<uint8_t> pixels;
            int32_t w = 0, h = 0;
            documentPixels(*controller.document(), pixels, w, h);
            return pixels;
        };

        for (const ShapeCase& c : cases) {
            SCOPED_TRACE(c.name);
            ASSERT_NO_FATAL_FAILURE(shapeToolsChooseToolsItem(window, c.command, c.label));
            shapeToolsParkPointer(centre);
            const std::vector<uint8_t> before = documentNow();
            const programX11::WindowPixels blank = programX11::displayedPixelsOf(window);
            auto at = [&](const POINT& p) { return POINT{centre.x + p.x, centre.y + p.y}; };
            if (c.clicks) {
                for (const POINT& p : c.points) {
                    programX11::clickScreenPoint(at(p).x, at(p).y);
                    shapeToolsSettle();
                }
                programX11::pressChord({VK_RETURN});
            } else {
                shapeToolsPressAt(at(c.points.front()).x, at(c.points.front()).y);
                shapeToolsMoveTo(at(c.points.front()).x, at(c.points.front()).y,
                                 at(c.points.back()).x, at(c.points.back()).y);
                shapeToolsRelease();
            }
            shapeToolsParkPointer(centre);
            ASSERT_TRUE(programX11::settleProgramUntil([&] { return documentNow() != before; }))
                << "the shape left the picture as it was";
            shapeToolsSettle();
            const programX11::WindowPixels shape = programX11::displayedPixelsOf(window);
            for (const POINT& p : c.inked)
                EXPECT_TRUE(brushRedNear(shape, frame, int(at(p).x), int(at(p).y)))
                    << "no red on the outline near " << p.x << ", " << p.y;
            for (const POINT& p : c.untouched)
                EXPECT_FALSE(shapeToolsChangedNear(blank, shape, frame, int(at(p).x), int(at(p).y)))
                    << "the window changed off the outline near " << p.x << ", " << p.y;
            programX11::keepSnapshotOnFailure(window, program.folder(), c.name);

            programX11::pressChord({VK_CONTROL, 'Z'});
            EXPECT_TRUE(programX11::settleProgramUntil([&] { return documentNow() == before; }))
                << "undo did not give the picture of before back";
        }
    }
    program.stop();
}

TEST(ShapeToolsX11, EveryShapeModePaintsItsOutlineOnlyAndUndoGivesThePictureBack) {
    programX11::expectSessionPasses(
        "ShapeToolsX11Session.EveryShapeModePaintsItsOutlineOnlyAndUndoGivesThePictureBack",
        "SHAPE_MODES_SESSION");
}
