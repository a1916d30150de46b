#include "Application/Actions/TpActionCatalogue.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpProgramHooks.h"
#include "Application/Shell/Program/TpStartupOptions.h"
#include "Application/Shell/Win32/TpWin32MessageRouting.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/HelperProcess.h"
#include "Components/UI/Win32/ktUIWinDibDrawImpl.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowStyle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A panel of one colour with a rounded top-left corner; a click turns it
// green.
class ClickPanel : public ktUI::PanelWindow {
public:
    ClickPanel() {
        style()->topLeftRadius = 24;
        rep_ = new ktUI::WindowLayoutItemRep("background");
        rep_->setColor(new ktUI::Color(200, 60, 60, 255));
        rootLayout()->setRep(rep_.get());
    }
    bool handleMouse(ktUI::MouseEvent& event) override {
        if (event.isButtonPress()) {
            ++clicks;
            rep_->setColor(new ktUI::Color(40, 180, 60, 255));
            redraw();
        }
        return true;
    }
    int clicks = 0;

private:
    kt::RefPtr<ktUI::WindowLayoutItemRep> rep_;
};

void pumpPanelSession() {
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

void settlePanel() {
    for (int i = 0; i < 10; ++i) {
        pumpPanelSession();
        ::usleep(5000);
    }
}

struct Shot {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    uint32_t at(int x, int y) const {
        return pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF;
    }
};

// What the screen shows over the window's rectangle: the window with the
// popups above it, read through the screen's device context.
Shot shotOf(HWND window) {
    Shot s;
    RECT r{};
    GetWindowRect(window, &r);
    s.width = r.right - r.left;
    s.height = r.bottom - r.top;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = s.width;
    bi.bmiHeader.biHeight = -s.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, dib);
    EXPECT_TRUE(BitBlt(memory, 0, 0, s.width, s.height, screen, r.left, r.top, SRCCOPY));
    const auto* p = static_cast<const uint32_t*>(bits);
    s.pixels.assign(p, p + size_t(s.width) * size_t(s.height));
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    DeleteObject(dib);
    return s;
}

} // namespace

// The running program on a 1600 x 1000 screen: its frame lies inside the
// work area; a panel opened over it shows with its rounded corner (the
// frame's own pixels show through the corner), takes a real click, and
// leaves the frame as it was when it hides.
TEST(ToolkitPanelX11Session, APanelOverTheFrameShowsTakesAClickAndLeavesNoTrace) {
    if (!std::getenv("TOOLKIT_PANEL_SESSION"))
        GTEST_SKIP() << "only as the session of the toolkit panel test";
    ASSERT_STREQ(platWindowBackendName(), "x11");
    platSetProgramFileName(KT_PROGRAM_PATH);
    ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    char pattern[] = "/tmp/qpanel-XXXXXX";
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
        auto& controller =
            *dynamic_cast<TpWinSketchWindowController*>(application->getWindowController());
        HWND frameWindow = controller.mainWindow();
        ASSERT_NE(frameWindow, nullptr);
        settlePanel();
        RECT frame{};
        GetWindowRect(frameWindow, &frame);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        ASSERT_TRUE(
            GetMonitorInfoW(MonitorFromWindow(frameWindow, MONITOR_DEFAULTTONEAREST), &monitor));
        EXPECT_GE(frame.left, monitor.rcWork.left);
        EXPECT_GE(frame.top, monitor.rcWork.top);
        EXPECT_LE(frame.right, monitor.rcWork.right);
        EXPECT_LE(frame.bottom, monitor.rcWork.bottom);
        // The pointer rests away from where the panel goes.
        platX11FakeMotion(frame.right - 20, frame.bottom - 20);
        settlePanel();
        // View > Fit to View (Ctrl+0): the canvas, as large as the view,
        // shrinks into it with a margin.
        platX11FakeKey(VK_CONTROL, true);
        platX11FakeKey('0', true);
        platX11FakeKey('0', false);
        platX11FakeKey(VK_CONTROL, false);
        settlePanel();
        const Shot before = shotOf(frameWindow);
        ASSERT_GT(before.width, 0);
        // The view around the canvas is one grey; the canvas keeps its white.
        RECT client{};
        GetClientRect(frameWindow, &client);
        POINT origin{0, 0};
        ClientToScreen(frameWindow, &origin);
        const int cx = origin.x - frame.left + client.right / 2;
        const int cy = origin.y - frame.top + client.bottom / 2;
        EXPECT_EQ(before.at(cx, cy), 0xFFFFFFu) << "the canvas in the middle";
        struct Probe {
            int x, y;
        } surround[] = {{cx - client.right / 2 + 2, cy},
                        {cx + client.right / 2 - 3, cy},
                        {cx, cy - client.bottom / 2 + 1},
                        {cx, cy + client.bottom / 2 - 2}};
        for (const Probe& probe : surround) {
            SCOPED_TRACE(probe.x * 10000 + probe.y);
            EXPECT_EQ(before.at(probe.x, probe.y), 0x808080u);
        }

        // Over the frame at (100, 120) from its top left, 180 x 110.
        const int H = monitor.rcWork.bottom - monitor.rcWork.top;
        const int left = frame.left + 100, top = frame.top + 120;
        kt::RefPtr<ClickPanel> panel(new ClickPanel);
        panel->setGeometry(ktUI::Rectangle(left, H - (top + 110), 180, 110));
        panel->open();
        panel->show();
        settlePanel();
        auto* native = dynamic_cast<ktUI::WinPanelWindow*>(panel->implementation());
        ASSERT_NE(native, nullptr);
        EXPECT_EQ(GetWindow(native->hwnd(), GW_OWNER), frameWindow);
        const Shot shown = shotOf(frameWindow);
        const int px = 100, py = 120;
        EXPECT_EQ(shown.at(px + 90, py + 55), 0xC83C3Cu) << "the panel's colour in its middle";
        EXPECT_EQ(shown.at(px + 1, py + 1), before.at(px + 1, py + 1))
            << "the frame shows through the rounded corner";
        EXPECT_EQ(shown.at(px + 178, py), 0xA8A8A8u) << "the square corner's outline";

        // A real click in the panel.
        platX11FakeMotion(left + 90, top + 55);
        pumpPanelSession();
        platX11FakeButton(1, true);
        platX11FakeButton(1, false);
        settlePanel();
        EXPECT_EQ(panel->clicks, 1);
        const Shot clicked = shotOf(frameWindow);
        EXPECT_EQ(clicked.at(px + 90, py + 55), 0x28B43Cu) << "the click turned it green";

        // Hidden, the frame shows what it showed before.
        platX11FakeMotion(frame.right - 20, frame.bottom - 20);
        panel->hide();
        settlePanel();
        const Shot after = shotOf(frameWindow);
        ASSERT_EQ(after.pixels.size(), before.pixels.size());
        int changed = 0;
        // The brush's hover dab at the resting pointer is drawn afresh.
        const int restX = frame.right - 20 - frame.left, restY = frame.bottom - 20 - frame.top;
        for (int y = 0; y < after.height; ++y)
            for (int x = 0; x < after.width; ++x)
                if (std::abs(x - restX) > 24 || std::abs(y - restY) > 24)
                    changed += after.at(x, y) != before.at(x, y);
        EXPECT_EQ(changed, 0) << "the hidden panel left a trace";
        if (::testing::Test::HasFailure()) {
            platSnapshotWindowToPng(frameWindow, folder + "/after.png");
            std::printf("snapshot kept in %s\n", folder.c_str());
        }
        panel = nullptr;
    }
    const bool failed = ::testing::Test::HasFailure();
    application->shutdown();
    TpStartupOptions::instance() = TpStartupOptions();
    platSetProgramFileName(nullptr);
    gdiplusShutdown();
    if (!failed)
        std::filesystem::remove_all(folder);
}

TEST(ToolkitPanelX11, APanelOverTheFrameShowsTakesAClickAndLeavesNoTrace) {
    ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
    PlatformTestSupport::HelperProcess session(
        "ToolkitPanelX11Session.APanelOverTheFrameShowsTakesAClickAndLeavesNoTrace",
        {"TOOLKIT_PANEL_SESSION=1"});
    ASSERT_TRUE(session.started());
    EXPECT_TRUE(session.finish()) << session.output();
    EXPECT_NE(session.output().find("[  PASSED  ] 1 test"), std::string::npos) << session.output();
}
