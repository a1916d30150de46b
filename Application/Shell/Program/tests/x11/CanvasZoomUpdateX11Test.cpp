// The canvas at a zoom below 1 brought up to date after a pen stroke shows
// the stroke as a whole redraw shows it: on a 2000 x 1500 canvas fitted to
// the window, a ring of the pen with a soft edge is read off the window as
// the live update left it, then again after Fit to View has drawn the whole
// canvas afresh; over the ring's box the two pictures agree.
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using programX11::WindowPixels;

bool canvasZoomUpdateIsWhite(uint32_t p) {
    return (p & 0xFFFFFF) == 0xFFFFFF;
}

// The window's picture once two readings in a row agree: the canvas has
// finished drawing what it was given.
WindowPixels canvasZoomUpdateSettled(HWND window) {
    WindowPixels last = programX11::displayedPixelsOf(window);
    programX11::settleProgramUntil(
        [&] {
            programX11::settleProgram(3);
            WindowPixels now = programX11::displayedPixelsOf(window);
            const bool same = now.pixels == last.pixels;
            last = std::move(now);
            return same;
        },
        15.0);
    return last;
}

// The most any colour channel of two pixels lies apart.
int canvasZoomUpdateApart(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

} // namespace

TEST(CanvasZoomUpdateX11Session, APenStrokeBelowZoomOneShowsAsAWholeRedrawShowsIt) {
    if (!std::getenv("CANVAS_ZOOM_UPDATE_SESSION"))
        GTEST_SKIP() << "only as the session of the canvas zoom update test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qzoomupdate"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        programX11::settleProgram(10);
        RECT frame;
        GetWindowRect(window, &frame);
        const POINT c = programX11::clientCentreOnScreen(window);
        // The pointer rests on the window's frame, away from the canvas, so
        // that no brush outline lies over the pictures.
        const POINT rest{frame.left + 2, frame.top + 2};
        platX11FakeMotion(rest.x, rest.y);

        TpSketchDocument::Preferences& p = TpSketchDocument::preferences();
        p.newCanvasSizeFromWindow = false;
        p.newCanvasWidth = 2000;
        p.newCanvasWidthUnit = u"pixels";
        p.newCanvasHeight = 1500;
        p.newCanvasHeightUnit = u"pixels";
        programX11::pressChord({VK_CONTROL, 'N'});
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return controller.document() && controller.document()->canvasWidth() == 2000; },
            10.0));
        programX11::pressChord({VK_CONTROL, '0'});
        // Fitted, the canvas lies inside the window: white at the centre,
        // not white at the client's left edge.
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                const WindowPixels s = programX11::displayedPixelsOf(window);
                return canvasZoomUpdateIsWhite(programX11::pixelAt(s, frame, c));
            },
            10.0));

        // A ring of the pen, its pressure swelling and falling twice round:
        // its edge is soft, its width changes.
        PlatPenDeviceSpec spec;
        spec.name = "Zoom update pen";
        spec.pressureMax = 1023;
        const int pen = platDeclarePenDevice(spec);
        ASSERT_GT(pen, 0);
        const double radius = 70;
        auto onRing = [&](double a) {
            return std::pair{c.x + radius * std::cos(a), c.y + radius * std::sin(a)};
        };
        const auto [startX, startY] = onRing(0);
        platInjectPenProximity(pen, true, startX - 3, startY);
        programX11::settleProgram(2);
        for (int i = 0; i <= 100; ++i) {
            const double a = 2 * M_PI * i / 96;
            const auto [x, y] = onRing(a);
            const int pressure = int(300 + 600 * std::fabs(std::sin(a)));
            platInjectPen(pen, x, y, pressure, 0, 0, kPlatPenTip, false);
            programX11::pumpProgram();
        }
        const auto [endX, endY] = onRing(2 * M_PI * 100 / 96);
        platInjectPen(pen, endX, endY, 0, 0, 0, 0, false);
        programX11::settleProgram(2);
        platInjectPenProximity(pen, false, endX, endY);
        platX11FakeMotion(rest.x, rest.y);

        const RECT box{LONG(c.x - radius - 30), LONG(c.y - radius - 30), LONG(c.x + radius + 30),
                       LONG(c.y + radius + 30)};
        // The ring's thinnest parts are about a pixel wide at this zoom, and
        // how dark they read depends on where the canvas falls on the
        // screen's pixels, which the window's frame moves: ink is any clear
        // step from white.
        int inked = 0;
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] {
                const WindowPixels s = programX11::displayedPixelsOf(window);
                inked = 0;
                for (double a = 0; a < 2 * M_PI; a += 0.1) {
                    const auto [x, y] = onRing(a);
                    inked += programX11::darkestNear(s, frame, POINT{LONG(x), LONG(y)}, 2) <
                             3 * 255 - 60;
                }
                return inked > 55;
            },
            10.0))
            << "the ring does not show all round (" << inked << " of 63 places inked)";
        const WindowPixels live = canvasZoomUpdateSettled(window);

        // Fit to View again: the whole canvas drawn afresh.
        programX11::pressChord({VK_CONTROL, '0'});
        programX11::settleProgram(6);
        const WindowPixels redrawn = canvasZoomUpdateSettled(window);

        int soft = 0, apart = 0, most = 0;
        for (LONG y = box.top; y < box.bottom; ++y)
            for (LONG x = box.left; x < box.right; ++x) {
                const uint32_t a = programX11::pixelAt(live, frame, POINT{x, y});
                const uint32_t b = programX11::pixelAt(redrawn, frame, POINT{x, y});
                const int brightness = programX11::brightnessOf(b);
                soft += brightness > 30 && brightness < 3 * 255 - 30;
                const int d = canvasZoomUpdateApart(a, b);
                apart += d > 2;
                most = std::max(most, d);
            }
        EXPECT_GT(soft, 100) << "the ring has no soft edge to compare";
        EXPECT_EQ(apart, 0) << "the live canvas differs from a whole redraw at " << apart
                            << " pixels of the ring's box, by up to " << most << " levels";
        programX11::keepSnapshotOnFailure(window, folder, "zoom-update.png");
    }
    program.stop();
}

TEST(CanvasZoomUpdateX11, APenStrokeBelowZoomOneShowsAsAWholeRedrawShowsIt) {
    programX11::expectSessionPasses(
        "CanvasZoomUpdateX11Session.APenStrokeBelowZoomOneShowsAsAWholeRedrawShowsIt",
        "CANVAS_ZOOM_UPDATE_SESSION");
}
