#include "Application/Actions/TpActionCatalogue.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Input/TpMouseMgr.h"
#include "Application/Input/Win32/TpPointerInput.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpProgramHooks.h"
#include "Application/Shell/Program/TpStartupOptions.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Win32/TpWin32MessageRouting.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/HelperProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace penInputX11 {

void pump() {
    platSyncDisplay();
    MSG msg;
    for (int i = 0; i < 2000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT)
            continue;
        if (routeKeyboardMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void settle() {
    for (int i = 0; i < 8; ++i) {
        pump();
        ::usleep(5000);
    }
}

struct Snapshot {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Snapshot snapshotOf(HWND window) {
    Snapshot s;
    EXPECT_TRUE(platSnapshotWindow(window, &s.pixels, &s.width, &s.height));
    return s;
}

int brightness(uint32_t bgra) {
    return int(bgra & 0xFF) + int((bgra >> 8) & 0xFF) + int((bgra >> 16) & 0xFF);
}

} // namespace penInputX11

using namespace penInputX11;

// The running program on a server whose pointers are a mouse and XTest's
// (Xvfb), in a process of its own: the pen source has started and taken
// none of them for a pen, so a drag made by the server's own pointer
// reaches the canvas through the mouse manager and inks it along its path,
// and nowhere else.
TEST(PenInputX11Session, TheServersPointerStillPaintsBesideThePenSource) {
    if (!std::getenv("PEN_INPUT_SESSION"))
        GTEST_SKIP() << "only as the session of the pen input test";
    ASSERT_STREQ(platWindowBackendName(), "x11");
    platSetProgramFileName(KT_PROGRAM_PATH);
    ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    char pattern[] = "/tmp/qpen-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    installProgramHooks();
    registerActionCatalogue();
    registerStrokeEvents();
    registerBrushAction();
    TpAppRunner runner;
    initPaintCoreAtStartup(runner);
    TpStartupOptions& options = TpStartupOptions::instance();
    options.windowWidth = 640;
    options.windowHeight = 480;
    TpApplication* application = TpApplication::instance();
    application->init();
    ASSERT_TRUE(application->run());
    {
        EXPECT_EQ(platPenSourceName(), "xinput2");
        const std::vector<PlatPenDeviceEntry> devices = platPenSourceDevices();
        EXPECT_FALSE(devices.empty());
        for (const PlatPenDeviceEntry& d : devices)
            EXPECT_EQ(d.kind, "other") << d.name;

        auto& controller =
            *dynamic_cast<TpWinSketchWindowController*>(application->getWindowController());
        HWND window = controller.mainWindow();
        ASSERT_NE(window, nullptr);
        settle();
        RECT client;
        GetClientRect(window, &client);
        POINT centre{client.right / 2, client.bottom / 2};
        ClientToScreen(window, &centre);
        RECT frame;
        GetWindowRect(window, &frame);
        platX11FakeMotion(centre.x, centre.y);
        platX11FakeKey(VK_CONTROL, true);
        platX11FakeKey('N', true);
        platX11FakeKey('N', false);
        platX11FakeKey(VK_CONTROL, false);
        settle();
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
        settle();
        const Snapshot before = snapshotOf(window);
        ASSERT_GT(before.width, 0);
        const int row = centre.y;
        const int fromX = centre.x - 120, toX = centre.x + 120;
        platX11FakeMotion(fromX, row);
        pump();
        platX11FakeButton(1, true);
        pump();
        for (int x = fromX; x <= toX; x += 8) {
            platX11FakeMotion(x, row);
            pump();
        }
        platX11FakeButton(1, false);
        settle();
        platX11FakeMotion(centre.x, centre.y + 100);
        settle();
        const Snapshot after = snapshotOf(window);
        ASSERT_EQ(after.pixels.size(), before.pixels.size());

        const int y = row - frame.top;
        int inked = 0, along = 0;
        for (int x = fromX + 20 - frame.left; x <= toX - 20 - frame.left; x += 4) {
            ++along;
            inked += brightness(after.at(x, y)) + 60 < brightness(before.at(x, y));
        }
        EXPECT_GT(along, 40);
        EXPECT_EQ(inked, along) << "the stroke darkens the canvas along its path";
        int moved = 0;
        for (int wy = 0; wy < before.height; ++wy)
            for (int wx = 0; wx < before.width; ++wx) {
                const int sx = wx + frame.left, sy = wy + frame.top;
                if (std::abs(sy - row) < 40 && sx > fromX - 40 && sx < toX + 40)
                    continue;
                moved += after.at(wx, wy) != before.at(wx, wy);
            }
        EXPECT_EQ(moved, 0) << "the window changed away from the stroke";
        if (::testing::Test::HasFailure()) {
            platSnapshotWindowToPng(window, folder + "/after.png");
            std::printf("snapshot kept in %s\n", folder.c_str());
        }
    }
    const bool failed = ::testing::Test::HasFailure();
    application->shutdown();
    TpStartupOptions::instance() = TpStartupOptions();
    platSetProgramFileName(nullptr);
    gdiplusShutdown();
    if (!failed)
        std::filesystem::remove_all(folder);
}

TEST(PenInputX11, TheServersPointerStillPaintsBesideThePenSource) {
    ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
    PlatformTestSupport::HelperProcess session(
        "PenInputX11Session.TheServersPointerStillPaintsBesideThePenSource",
        {"PEN_INPUT_SESSION=1"});
    ASSERT_TRUE(session.started());
    EXPECT_TRUE(session.finish()) << session.output();
    EXPECT_NE(session.output().find("[  PASSED  ] 1 test"), std::string::npos) << session.output();
}
