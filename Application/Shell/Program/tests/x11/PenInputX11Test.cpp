#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Input/TpMouseMgr.h"
#include "Application/Input/Win32/TpPointerInput.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void penInputSettle() {
    programX11::settleProgram(8);
}

} // namespace

// The running program on a server whose pointers are a mouse and XTest's
// (Xvfb), in a process of its own: the pen source has started and taken
// none of them for a pen, so a drag made by the server's own pointer
// reaches the canvas through the mouse manager and inks it along its path,
// and nowhere else.
TEST(PenInputX11Session, TheServersPointerStillPaintsBesideThePenSource) {
    if (!std::getenv("PEN_INPUT_SESSION"))
        GTEST_SKIP() << "only as the session of the pen input test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpen"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        EXPECT_EQ(platPenSourceName(), "xinput2");
        const std::vector<PlatPenDeviceEntry> devices = platPenSourceDevices();
        EXPECT_FALSE(devices.empty());
        for (const PlatPenDeviceEntry& d : devices)
            EXPECT_EQ(d.kind, "other") << d.name;

        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 0}, penInputSettle));
        ASSERT_NE(controller.document(), nullptr);
        // The canvas window's input objects are the program's: the mouse
        // manager takes the drag, the pointer input waits for a pen.
        auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->window(), nullptr);
        EXPECT_NE(dynamic_cast<TpMouseMgr*>(&view->window()->mouseManager()), nullptr);
        EXPECT_NE(dynamic_cast<TpPointerInput*>(&view->window()->pointerInput()), nullptr);
        EXPECT_TRUE(view->window()->pointerInput().isActive());

        // The pointer rests away from the stroke in both pictures, so the
        // brush's hover dab shows in the same place.
        platX11FakeMotion(centre.x, centre.y + 100);
        penInputSettle();
        const programX11::WindowPixels before = programX11::storedPixelsOf(window);
        ASSERT_GT(before.width, 0);
        const int row = centre.y;
        const int fromX = centre.x - 120, toX = centre.x + 120;
        programX11::dragAlongRow(row, fromX, toX);
        penInputSettle();
        platX11FakeMotion(centre.x, centre.y + 100);
        penInputSettle();
        const programX11::WindowPixels after = programX11::storedPixelsOf(window);
        programX11::expectStrokeAlongRowOnly(before, after, frame, row, fromX, toX);
        programX11::keepSnapshotOnFailure(window, folder, "after.png");
    }
    program.stop();
}

TEST(PenInputX11, TheServersPointerStillPaintsBesideThePenSource) {
    programX11::expectSessionPasses(
        "PenInputX11Session.TheServersPointerStillPaintsBesideThePenSource", "PEN_INPUT_SESSION");
}
