#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Input/TpMouseMgr.h"
#include "Application/Input/Win32/TpWintabInput.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

void settleWintab() {
    programX11::settleProgram(8);
}

} // namespace

// The running program on an X server as a system before Windows 8 answers:
// the canvas takes its pen through the tablet library. Xvfb has no tablet,
// so the pen's samples are injected into the translation that the XInput2
// pen source feeds; the server's own pointer (XTest) brings the context to
// the top as it enters the canvas, and its drag still paints, held back
// for the tablet's sake and then replayed by the mouse manager.
TEST(WintabInputX11Session, APenStrokeAndTheServersDragPaintBesideTheTabletLibrary) {
    if (!std::getenv("WINTAB_INPUT_SESSION"))
        GTEST_SKIP() << "only as the session of the tablet library test";
    setenv("PLAT_WINDOWS_VERSION", "6.1", 1);
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qwintab"));
    PlatPenDeviceSpec spec;
    spec.name = "Injected tablet stylus";
    spec.pressureMax = 1023;
    const int pen = platDeclarePenDevice(spec);
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 0}, settleWintab));
        ASSERT_NE(controller.document(), nullptr);
        auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->window(), nullptr);
        EXPECT_FALSE(view->window()->pointerInput().isActive());
        ASSERT_TRUE(view->window()->wintabInput().isActive());

        // The pointer rests away from the strokes in every picture.
        platX11FakeMotion(centre.x, centre.y + 100);
        settleWintab();
        const programX11::WindowPixels before = programX11::storedPixelsOf(window);
        ASSERT_GT(before.width, 0);

        // The pen across a row, touching with a firm pressure.
        const int row = centre.y - 60;
        const int fromX = centre.x - 120, toX = centre.x + 120;
        platInjectPenProximity(pen, true, fromX - 6, row);
        platInjectPen(pen, fromX - 3, row, 0, 0, 0, 0);
        settleWintab();
        for (int x = fromX; x <= toX; x += 4) {
            platInjectPen(pen, x + 0.5, row + 0.25, 900);
            settleWintab();
        }
        platInjectPen(pen, toX, row, 0, 0, 0, 0);
        platInjectPenProximity(pen, false, toX, row);
        settleWintab();
        // The mouse is ignored for a moment after the tablet's pen-up; the
        // pointer's rest (with the brush's hover dab) waits it out.
        const auto& mouse = static_cast<const TpMouseMgr&>(view->window()->mouseManager());
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return !mouse.isSuppressed(); }));
        platX11FakeMotion(centre.x, centre.y + 100);
        settleWintab();
        const programX11::WindowPixels penned = programX11::storedPixelsOf(window);
        programX11::expectStrokeAlongRowOnly(before, penned, frame, row, fromX, toX);
        programX11::keepSnapshotOnFailure(window, folder, "pen.png");

        // The server's drag on another row: no tablet pen-down comes, so
        // the held-back press is replayed and the mouse paints.
        const int mouseRow = centre.y + 40;
        programX11::dragAlongRow(mouseRow, fromX, toX);
        settleWintab();
        platX11FakeMotion(centre.x, centre.y + 100);
        settleWintab();
        const programX11::WindowPixels dragged = programX11::storedPixelsOf(window);
        programX11::expectStrokeAlongRowOnly(penned, dragged, frame, mouseRow, fromX, toX);
        programX11::keepSnapshotOnFailure(window, folder, "drag.png");
    }
    platRemovePenDevice(pen);
    program.stop();
}

TEST(WintabInputX11, APenStrokeAndTheServersDragPaintBesideTheTabletLibrary) {
    programX11::expectSessionPasses(
        "WintabInputX11Session.APenStrokeAndTheServersDragPaintBesideTheTabletLibrary",
        "WINTAB_INPUT_SESSION");
}
