// The ruler on the running program: key R shows the dotted line with its
// handles across the canvas, a drag of the move handle carries it, a
// freehand drag is painted on the line whatever path the pen takes, and
// Ctrl+Z takes the stroke back.

#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Guides/TpRulerTool.h"
#include "Application/Guides/TpSnapTool.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/Values/TpBrushParameters.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using programX11::anyNear;
using programX11::changedNear;
using programX11::darkestNear;
using programX11::moveTo;
using programX11::pixelAt;
using programX11::pressAt;

void rulerSettle() {
    programX11::settleProgram(8);
}

HWND rulerCanvasWindow() {
    auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    return view && view->window() ? view->window()->getHwnd() : nullptr;
}

// Screen point of a view point counted from the canvas window's top left.
POINT onScreen(HWND canvas, float x, float y) {
    POINT p{LONG(std::lround(x)), LONG(std::lround(y))};
    ClientToScreen(canvas, &p);
    return p;
}

// The brush's red, also where the ruler's picture lies over it.
bool isReddish(uint32_t p) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    return r - g > 60 && r - b > 60;
}

// The handles' blue.
bool isBlue(uint32_t p) {
    const int r = int((p >> 16) & 0xFF), b = int(p & 0xFF);
    return b - r > 80;
}

// The press, once the program has it: a window manager that watches the
// button (to focus and raise what is clicked) lets it through when it has
// looked at it, which on a busy desktop takes its time, and every move
// given meanwhile waits behind it.
void rulerPressAt(POINT p) {
    pressAt(p);
    ASSERT_TRUE(programX11::pressArrives(20.0)) << "the press did not arrive";
}

// The release, once the program has it.
void rulerRelease() {
    platX11FakeButton(1, false);
    programX11::settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; });
    rulerSettle();
}

// The ruler counts its own showing as a tap, so a grab within 0.4 s of key R
// is taken as a double tap and drags nothing. The session's first grab is a
// first grab: once the ruler shows, the tools' clock reads a second later than
// the steady clock the ruler was stamped with.
double aSecondLater() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count() + 1.0;
}

TpRulerTool* ruler() {
    return dynamic_cast<TpRulerTool*>(TpSketchToolManager::instance().findTool(TpRulerTool::kId));
}

} // namespace

TEST(RulerX11Session, KeyRShowsTheRulerWhichMovesAndStraightensStrokes) {
    if (!std::getenv("RULER_SESSION"))
        GTEST_SKIP() << "only as the session of the ruler test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qruler"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 0}, rulerSettle));
        ASSERT_NE(controller.document(), nullptr);
        TpBrushParameters red = brushTemplate(1);
        red.minRadius = red.maxRadius = 2.0f;
        red.minOpacity = red.maxOpacity = 1.0f;
        red.profile = 4;
        setCurrentBrushParameters(red);
        setCurrentPaintColor(ktColor(1.0f, 0.0f, 0.0f, 1.0f));
        const HWND canvas = rulerCanvasWindow();
        ASSERT_NE(canvas, nullptr);
        RECT client;
        GetClientRect(canvas, &client);
        const float w = float(client.right), h = float(client.bottom);
        // The pointer rests in the lower-left corner, away from the ruler.
        const POINT park = onScreen(canvas, 12.0f, h - 12.0f);
        platX11FakeMotion(int(park.x), int(park.y));
        rulerSettle();
        const programX11::WindowPixels blank = programX11::displayedPixelsOf(window);

        // R: the ruler shows through the middle of the view, falling to
        // the right at 45 degrees, with its handles above the line.
        programX11::pressChord({'R'});
        rulerSettle();
        ASSERT_NE(ruler(), nullptr);
        ASSERT_TRUE(ruler()->isActive());
        setToolClock(&aSecondLater);
        const float mx = float(int(w) >> 1), my = float(int(h) >> 1);
        const programX11::WindowPixels shown = programX11::displayedPixelsOf(window);
        for (float t : {-140.0f, -90.0f, -30.0f, 30.0f, 90.0f, 140.0f}) {
            const POINT onLine = onScreen(canvas, mx + t, my + t);
            EXPECT_LT(darkestNear(shown, frame, onLine, 3), 700)
                << "no guide dot near the line at " << t;
            // The handles and the ruler picture lie on the upper right side
            // of the line; below it the canvas shows as it was.
            const POINT below = onScreen(canvas, mx + t - 40.0f, my + t + 40.0f);
            EXPECT_FALSE(changedNear(blank, shown, frame, below, 2))
                << "the view changed below the line at " << t;
        }
        // The move handle 40 pixels from the centre, square to the line.
        const POINT moveHandle = onScreen(canvas, mx + 28.0f, my - 28.0f);
        EXPECT_TRUE(anyNear(shown, frame, moveHandle, 10, &isBlue));
        EXPECT_FALSE(anyNear(blank, frame, moveHandle, 10, &isBlue));
        programX11::keepSnapshotOnFailure(window, program.folder(), "shown.png");

        // A drag of the move handle 50 pixels down carries the line along.
        // The guide takes the pointer's moves from a timer, and a release
        // overtakes what it has not taken yet: a hand lets go once the
        // handle has followed it.
        const POINT movedHandle{moveHandle.x, moveHandle.y + 50};
        ASSERT_NO_FATAL_FAILURE(rulerPressAt(moveHandle));
        moveTo(moveHandle, movedHandle);
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] {
                return anyNear(programX11::displayedPixelsOf(window), frame, movedHandle, 8,
                               &isBlue);
            },
            20.0))
            << "the handle did not follow the pointer";
        rulerRelease();
        platX11FakeMotion(int(park.x), int(park.y));
        rulerSettle();
        const programX11::WindowPixels moved = programX11::displayedPixelsOf(window);
        for (float t : {-90.0f, 0.0f, 90.0f}) {
            // Below the old line, where the new one now runs.
            const POINT newLine = onScreen(canvas, mx + t, my + 50.0f + t);
            EXPECT_FALSE(changedNear(blank, shown, frame, newLine, 2));
            EXPECT_TRUE(changedNear(blank, moved, frame, newLine, 2))
                << "the line is not 50 pixels lower at " << t;
            EXPECT_LT(darkestNear(moved, frame, newLine, 3), 700);
        }
        EXPECT_TRUE(anyNear(moved, frame, movedHandle, 8, &isBlue));
        programX11::keepSnapshotOnFailure(window, program.folder(), "moved.png");

        // A freehand drag along a row crossing the line: the stroke lies on
        // the line between the feet of its ends, not along the row.
        const float row = my + 50.0f;
        const POINT from = onScreen(canvas, mx - 60.0f, row);
        const POINT to = onScreen(canvas, mx + 60.0f, row);
        const int before = opaquePixels(*controller.document());
        ASSERT_NO_FATAL_FAILURE(rulerPressAt(from));
        moveTo(from, to);
        rulerRelease();
        platX11FakeMotion(int(park.x), int(park.y));
        rulerSettle();
        const programX11::WindowPixels stroke = programX11::displayedPixelsOf(window);
        const int painted = opaquePixels(*controller.document());
        EXPECT_GT(painted, before + 200);
        // The feet of the row's ends lie 30 pixels either side of where the
        // row crosses the line.
        for (float t : {-25.0f, 0.0f, 25.0f})
            EXPECT_TRUE(
                anyNear(stroke, frame, onScreen(canvas, mx + t, my + 50.0f + t), 3, &isReddish))
                << "no red on the line at " << t;
        for (float dx : {-55.0f, 55.0f})
            EXPECT_FALSE(changedNear(moved, stroke, frame, onScreen(canvas, mx + dx, row), 3))
                << "paint along the pen's row at " << dx;
        programX11::keepSnapshotOnFailure(window, program.folder(), "stroke.png");

        // Ctrl+Z takes the stroke back.
        programX11::pressChord({VK_CONTROL, 'Z'});
        rulerSettle();
        platX11FakeMotion(int(park.x), int(park.y));
        rulerSettle();
        const programX11::WindowPixels undone = programX11::displayedPixelsOf(window);
        for (float t : {-25.0f, 0.0f, 25.0f}) {
            const POINT onLine = onScreen(canvas, mx + t, my + 50.0f + t);
            EXPECT_FALSE(anyNear(undone, frame, onLine, 3, &isReddish))
                << "the stroke is still there at " << t;
            EXPECT_FALSE(changedNear(moved, undone, frame, onLine, 3));
        }
        // The brush's hover dab at the parked pointer may count on either
        // side; the stroke's pixels are gone.
        EXPECT_LT(opaquePixels(*controller.document()), painted - 200);
        programX11::keepSnapshotOnFailure(window, program.folder(), "undone.png");
    }
    setToolClock(nullptr);
    program.stop();
}

TEST(RulerX11, KeyRShowsTheRulerWhichMovesAndStraightensStrokes) {
    programX11::expectSessionPasses(
        "RulerX11Session.KeyRShowsTheRulerWhichMovesAndStraightensStrokes", "RULER_SESSION");
}
