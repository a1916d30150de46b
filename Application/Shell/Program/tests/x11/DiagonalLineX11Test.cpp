// The diagonal-line key on the running program: a pen drag made while D is
// held is painted along the 45-degree diagonal through its start, whatever
// path the pen takes; the same drag without the key is painted where the
// pen went.

#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/TpHotkeyHandler.h"

#include "Components/Base/Values/TpBrushParameters.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

using programX11::anyNear;
using programX11::moveTo;
using programX11::pressAt;

HWND diagonalCanvasWindow() {
    auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    return view && view->window() ? view->window()->getHwnd() : nullptr;
}

POINT diagonalOnScreen(HWND canvas, float x, float y) {
    POINT p{LONG(std::lround(x)), LONG(std::lround(y))};
    ClientToScreen(canvas, &p);
    return p;
}

bool isRed(uint32_t p) {
    const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
    return r - g > 60 && r - b > 60;
}

// The program started on a new picture, the pointer over the window, and a
// small hard red brush: the main window and the canvas's window.
void startWithASmallRedPen(programX11::ProgramSession& program, const char* folder, HWND* window,
                           HWND* canvas) {
    ASSERT_NO_FATAL_FAILURE(program.prepare(folder));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    ASSERT_NO_FATAL_FAILURE(program.findMainWindow(window));
    programX11::settleProgram(8);
    const POINT centre = programX11::clientCentreOnScreen(*window);
    platX11FakeMotion(centre.x, centre.y);
    programX11::pressChord({VK_CONTROL, 'N'});
    programX11::settleProgram(8);
    TpBrushParameters red = brushTemplate(1);
    red.minRadius = red.maxRadius = 2.0f;
    red.minOpacity = red.maxOpacity = 1.0f;
    red.profile = 4;
    setCurrentBrushParameters(red);
    setCurrentPaintColor(ktColor(1.0f, 0.0f, 0.0f, 1.0f));
    *canvas = diagonalCanvasWindow();
    ASSERT_NE(*canvas, nullptr);
}

} // namespace

TEST(DiagonalLineX11Session, HoldingDPaintsTheDragAlongTheDiagonal) {
    if (!std::getenv("DIAGONAL_LINE_SESSION"))
        GTEST_SKIP() << "only as the session of the diagonal-line test";
    programX11::ProgramSession program;
    HWND window = nullptr, canvas = nullptr;
    ASSERT_NO_FATAL_FAILURE(startWithASmallRedPen(program, "qdiagonal", &window, &canvas));
    {
        RECT frame;
        GetWindowRect(window, &frame);
        RECT client;
        GetClientRect(canvas, &client);
        const float mx = float(client.right / 2), my = float(client.bottom / 2);
        const POINT park = diagonalOnScreen(canvas, 12.0f, float(client.bottom) - 12.0f);

        struct Case {
            const char* label;
            bool keyHeld;
            float startY; // the drag's start, from the view's centre
        };
        for (const Case& c : {Case{"no key", false, 40.0f}, Case{"D held", true, -120.0f}}) {
            SCOPED_TRACE(c.label);
            const float x0 = mx - 60.0f, y0 = my + c.startY;
            // Right and a little down: 90 across, 30 down, in a wobble.
            const POINT from = diagonalOnScreen(canvas, x0, y0);
            const POINT mid = diagonalOnScreen(canvas, x0 + 45.0f, y0 + 8.0f);
            const POINT to = diagonalOnScreen(canvas, x0 + 90.0f, y0 + 30.0f);
            if (c.keyHeld) {
                platX11FakeKey('D', true);
                ASSERT_TRUE(programX11::settleProgramUntil([] { return diagonalLineKeyHeld(); }))
                    << "the key reached the program";
            }
            pressAt(from);
            moveTo(from, mid);
            moveTo(mid, to);
            platX11FakeButton(1, false);
            if (c.keyHeld) {
                platX11FakeKey('D', false);
                ASSERT_TRUE(programX11::settleProgramUntil([] { return !diagonalLineKeyHeld(); }));
            }
            platX11FakeMotion(int(park.x), int(park.y));
            // The diagonal through the start runs down-right to (30, 30),
            // as far as the shorter of the pen's two moves; the pen's own
            // path leaves the start's row slowly, 8 down at 45 across.
            const POINT onDiagonal = diagonalOnScreen(canvas, x0 + 20.0f, y0 + 20.0f);
            const POINT onPath = diagonalOnScreen(canvas, x0 + 20.0f, y0 + 3.5f);
            const POINT stroked = c.keyHeld ? onDiagonal : onPath;
            programX11::WindowPixels shown;
            (void)programX11::settleProgramUntil([&] {
                GetWindowRect(window, &frame);
                shown = programX11::screenPixelsOverWindow(window);
                return anyNear(shown, frame, stroked, 4, &isRed);
            });
            EXPECT_EQ(anyNear(shown, frame, onDiagonal, 4, &isRed), c.keyHeld)
                << "paint on the diagonal";
            EXPECT_EQ(anyNear(shown, frame, onPath, 4, &isRed), !c.keyHeld)
                << "paint along the pen's path";
            programX11::keepSnapshotOnFailure(window, program.folder(), "diagonal.png");
        }
    }
    program.stop();
}

TEST(DiagonalLineX11, HoldingDPaintsTheDragAlongTheDiagonal) {
    programX11::expectSessionPasses("DiagonalLineX11Session.HoldingDPaintsTheDragAlongTheDiagonal",
                                    "DIAGONAL_LINE_SESSION");
}

// The first stroke of a session made with D held: the screen shows the
// line the document holds, along the diagonal, and never a straight line
// from the press to where the pen let go.
TEST(DiagonalLineX11Session, AFirstStrokeWithDHeldShowsOnlyTheDiagonal) {
    if (!std::getenv("DIAGONAL_FIRST_SESSION"))
        GTEST_SKIP() << "only as the session of the first diagonal-line test";
    programX11::ProgramSession program;
    HWND window = nullptr, canvas = nullptr;
    ASSERT_NO_FATAL_FAILURE(startWithASmallRedPen(program, "qdiagonalfirst", &window, &canvas));
    {
        RECT frame;
        GetWindowRect(window, &frame);
        RECT client;
        GetClientRect(canvas, &client);
        const float x0 = float(client.right / 2) - 60.0f, y0 = float(client.bottom / 2) - 60.0f;
        const POINT park = diagonalOnScreen(canvas, 12.0f, float(client.bottom) - 12.0f);
        // Steeply down first (the diagonal runs down-right), then across to
        // the right: the press and the release lie far off the diagonal's
        // end, and the pen's path keeps away from the line between them.
        const POINT from = diagonalOnScreen(canvas, x0, y0);
        const POINT mid = diagonalOnScreen(canvas, x0 + 10.0f, y0 + 40.0f);
        const POINT to = diagonalOnScreen(canvas, x0 + 90.0f, y0 + 30.0f);
        platX11FakeKey('D', true);
        ASSERT_TRUE(programX11::settleProgramUntil([] { return diagonalLineKeyHeld(); }));
        pressAt(from);
        moveTo(from, mid);
        moveTo(mid, to);
        platX11FakeButton(1, false);
        platX11FakeKey('D', false);
        ASSERT_TRUE(programX11::settleProgramUntil([] { return !diagonalLineKeyHeld(); }));
        platX11FakeMotion(int(park.x), int(park.y));
        const POINT onDiagonal = diagonalOnScreen(canvas, x0 + 20.0f, y0 + 20.0f);
        const struct {
            const char* label;
            POINT at;
            bool painted;
        } points[] = {
            {"on the diagonal", onDiagonal, true},
            {"a third of the way from press to release", diagonalOnScreen(canvas, x0 + 30.0f, y0 + 10.0f), false},
            {"two thirds of the way from press to release", diagonalOnScreen(canvas, x0 + 60.0f, y0 + 20.0f), false},
        };
        programX11::WindowPixels shown;
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            GetWindowRect(window, &frame);
            shown = programX11::screenPixelsOverWindow(window);
            return anyNear(shown, frame, onDiagonal, 4, &isRed);
        }));
        for (const auto& p : points) {
            SCOPED_TRACE(p.label);
            EXPECT_EQ(anyNear(shown, frame, p.at, 4, &isRed), p.painted);
        }
        programX11::keepSnapshotOnFailure(window, program.folder(), "diagonalfirst.png");
    }
    program.stop();
}

TEST(DiagonalLineX11, AFirstStrokeWithDHeldShowsOnlyTheDiagonal) {
    programX11::expectSessionPasses("DiagonalLineX11Session.AFirstStrokeWithDHeldShowsOnlyTheDiagonal",
                                    "DIAGONAL_FIRST_SESSION");
}
