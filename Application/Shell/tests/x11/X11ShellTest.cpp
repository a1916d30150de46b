#include "Application/Shell/TpPaintHostCallbacks.h"
#include "Application/Shell/Win32/TpWin32MessageRouting.h"
#include "Application/Shell/Win32/TpWin32PaintCoreWindow.h"
#include "Application/Shell/Win32/TpWin32Window.h"
#include "Application/Shell/Win32/TpWinEyeDropper.h"
#include "Application/Shell/Win32/TpWinHotkeyHandler.h"
#include "Application/Shell/tests/ShellTestSupport.h"

#include "Components/Base/OS/ktTimer.h"
#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/GL/OpenGL.h"
#include "Components/Platform/GL/Wgl.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using ShellTestSupport::pump;

/// Lets the server answer everything asked so far and delivers it.
// Turns of the loop until the thread is at rest: the server has answered,
// no message or due timer waits, nothing is left to paint.
void settle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < 3 || !platThreadIdle(); ++i) {
        if (i >= 3) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ADD_FAILURE() << "the thread did not come to rest within 60 s: "
                              << platThreadBusyWith();
                return;
            }
            platWaitForQueue(10);
        }
        platSyncDisplay();
        pump();
    }
}

/// Delivers what the server sends until `done` holds; false after 10 s
/// without.
template <typename Condition>
bool settleUntil(Condition done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        settle();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

/// Whether the display shows the top-level window, where the layer holds
/// it: under a window manager only once the manager has mapped it.
bool shownWhereHeld(HWND window) {
    POINT held{}, native{};
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    return platWindowStoreOrigin(window, &held) && platNativeWindowOrigin(window, &native) &&
           held.x == native.x && held.y == native.y &&
           platReadNativeWindow(window, &pixels, &width, &height);
}

/// The window layer on a real X server (1280x1024, with or without a window
/// manager): real keys, the real pointer, other programs' windows and GLX.
class X11Shell : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_STREQ(platWindowBackendName(), "x11") << "these tests need an X display";
        platSetProgramFileName(KT_SHELL_TEST_PROGRAM);
        platSetAutoAnswerRules(nullptr);
        installInputDevices();
        platX11FakeMotion(1270, 1010);
        settle();
    }
    void TearDown() override {
        for (UINT vk = 0x08; vk < 0xFF; ++vk)
            if (GetAsyncKeyState(static_cast<int>(vk)) < 0)
                platX11FakeKey(vk, false);
        platX11FakeMotion(1270, 1010);
        ReleaseCapture();
        settle();
        ShellTestSupport::destroyOwnerlessWindows();
        settle();
        platSetProgramFileName(nullptr);
    }
};

/// A window of this process that records what the window layer calls.
class Recorder : public TpWin32Window {
public:
    std::vector<std::string> calls;
    uint32_t hover = 400;
    void onMouseEnter() override { calls.push_back("enter"); }
    void onMouseLeave() override { calls.push_back("leave"); }
    void onMouseHover() override { calls.push_back("hover"); }
    void onPenDown(const TpPenEvent&) override { calls.push_back("down"); }
    void onPenUp(const TpPenEvent&) override { calls.push_back("up"); }
    uint32_t hoverTime() override { return hover; }
    COLORREF fill = RGB(0, 0, 0);
    void onPaint() override {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(hwnd_, &ps);
    }
    bool make(int x, int y, int w, int h) {
        TpWin32Window::registerWindowClass(u"X11ShellWindow", nullptr,
                                           LoadCursorW(nullptr, IDC_ARROW), nullptr, 0);
        return create(u"X11ShellWindow", nullptr, nullptr, RECT{x, y, x + w, y + h},
                      WS_POPUP | WS_VISIBLE, 0, u"");
    }
};

/// Another X client: the helper program showing one colour at a place on
/// the screen until it is ended.
class OtherClient {
public:
    OtherClient(int x, int y, int w, int h, const char* rrggbb) {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string sx = std::to_string(x), sy = std::to_string(y), sw = std::to_string(w),
                    sh = std::to_string(h), colour = rrggbb;
        const char* argv[] = {KT_COLOUR_WINDOW, sx.c_str(),     sy.c_str(), sw.c_str(),
                              sh.c_str(),       colour.c_str(), nullptr};
        if (posix_spawn(&pid_, KT_COLOUR_WINDOW, &actions, nullptr, const_cast<char**>(argv),
                        environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        readFd_ = out[0];
    }
    ~OtherClient() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
        if (readFd_ >= 0)
            close(readFd_);
    }
    /// True once the helper says its window shows (10 s at most).
    bool ready() {
        if (pid_ <= 0)
            return false;
        std::string got;
        pollfd p{readFd_, POLLIN, 0};
        while (got.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
            char buffer[64];
            ssize_t n = read(readFd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got.rfind("ready", 0) == 0;
    }

private:
    pid_t pid_ = -1;
    int readFd_ = -1;
};

class RecordingHotkeys : public TpWinHotkeyHandler {
public:
    std::vector<std::string> calls;
    void commandKey(int32_t id) override { calls.push_back("command " + std::to_string(id)); }
    void holdBegin(int32_t id) override {
        calls.push_back("begin " + std::to_string(id));
        TpWinHotkeyHandler::holdBegin(id);
    }
    void holdEnd(int32_t id) override {
        calls.push_back("end " + std::to_string(id));
        TpWinHotkeyHandler::holdEnd(id);
    }
    bool isToolBusy() const override { return false; }
};

/// The key whose repeated presses routedLoop counts (the previous state
/// set on a key-down: the server's auto-repeat).
UINT gRepeatWatched = 0;
int gRepeatsSeen = 0;

/// Delivers what the server sent as the main loop does, the router first.
void routedLoop() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < 3 || !platThreadIdle(); ++i) {
        if (i >= 3) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ADD_FAILURE() << "the thread did not come to rest within 60 s: "
                              << platThreadBusyWith();
                return;
            }
            platWaitForQueue(10);
        }
        platSyncDisplay();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && gRepeatWatched &&
                msg.wParam == gRepeatWatched && (msg.lParam & (LPARAM(1) << 30)))
                ++gRepeatsSeen;
            if (routeKeyboardMessage(&msg) || isModelessDialogMessage(&msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

} // namespace

TEST_F(X11Shell, TheEyeDropperPicksFromAnotherProgramsWindow) {
    OtherClient other(600, 400, 120, 90, "20a040");
    ASSERT_TRUE(other.ready());
    settle();
    std::vector<ktColor> previews;
    class Picker : public TpWinEyeDropper {
    public:
        std::vector<ktColor>* seen = nullptr;
        void previewColor(const ktColor& c) override { seen->push_back(c); }
    } picker;
    picker.seen = &previews;
    int step = 0;
    TpWinEyeDropper::setIdleHook([&step] {
        switch (step++) {
        case 0:
            platX11FakeMotion(300, 300); // the bare root
            break;
        case 1:
            platX11FakeMotion(650, 440); // the other program
            break;
        case 2:
            platX11FakeButton(1, true);
            break;
        case 3:
            platX11FakeButton(1, false);
            break;
        default:
            break;
        }
        platSyncDisplay();
    });
    ktColor picked;
    bool ok = picker.pick(picked, 0.0f, 0.0f);
    TpWinEyeDropper::setIdleHook(nullptr);
    ASSERT_TRUE(ok);
    ktColor want;
    want.setBytes(0x20, 0xA0, 0x40, 255);
    EXPECT_TRUE(picked == want);
    ASSERT_FALSE(previews.empty());
    EXPECT_TRUE(previews.back() == want);
    EXPECT_EQ(GetCapture(), nullptr);
    // The overlay is gone from this program's windows. FindWindowW would
    // also ask the other programs of the user, whose eye droppers are not
    // this one's.
    int overlays = 0;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM count) -> BOOL {
            char16_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (std::u16string(name) == TpWinEyeDropper::overlayClass())
                ++*reinterpret_cast<int*>(count);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&overlays));
    EXPECT_EQ(overlays, 0);
}

TEST_F(X11Shell, RealKeysReachTheHotkeysThroughTheRouter) {
    RecordingHotkeys hotkeys;
    TpHotkeyHandler::setInstance(&hotkeys);
    Recorder window;
    ASSERT_TRUE(window.make(100, 100, 200, 150));
    SetActiveWindow(window.getHwnd());
    SetFocus(window.getHwnd());
    settle();
    ASSERT_EQ(GetFocus(), window.getHwnd());

    // Held down, a key repeats by the server's auto-repeat: a hold key
    // begins its hold once, a repeating key triggers on every repeat. The
    // key is held until its repeats have reached the program.
    auto hold = [](UINT vk) {
        gRepeatWatched = vk;
        gRepeatsSeen = 0;
        platX11FakeKey(vk, true);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (gRepeatsSeen < 3 && std::chrono::steady_clock::now() < until) {
            platWaitForQueue(20);
            routedLoop();
        }
        EXPECT_GE(gRepeatsSeen, 3) << "the server's auto-repeat did not reach the program";
        platX11FakeKey(vk, false);
        routedLoop();
        gRepeatWatched = 0;
    };
    hold(VK_SPACE);
    EXPECT_EQ(hotkeys.calls, (std::vector<std::string>{"begin 2", "end 2"}));
    hotkeys.calls.clear();
    hold('9');
    EXPECT_GE(hotkeys.calls.size(), 2u) << "no auto-repeat seen";
    for (const std::string& c : hotkeys.calls)
        EXPECT_EQ(c, "command 16");
    hotkeys.calls.clear();
    platX11FakeKey(VK_OEM_4, true);
    platX11FakeKey(VK_OEM_4, false);
    routedLoop();
    EXPECT_EQ(hotkeys.calls, (std::vector<std::string>{"command 20"}));

    // Alt held alone begins its hold once its short timer has run: the
    // loop turns until the thread is at rest, which it is not while that
    // timer waits.
    hotkeys.calls.clear();
    platX11FakeKey(VK_MENU, true);
    routedLoop();
    EXPECT_FALSE(isAltHoldPending());
    EXPECT_EQ(hotkeys.calls, (std::vector<std::string>{"begin 1"}));
    platX11FakeKey(VK_MENU, false);
    routedLoop();
    EXPECT_EQ(hotkeys.calls, (std::vector<std::string>{"begin 1", "end 1"}));
    altHoldTimer().stop();
    TpHotkeyHandler::setInstance(nullptr);
}

TEST_F(X11Shell, TheRealPointerEntersHoversAndLeaves) {
    Recorder window;
    // Long enough that the loop comes to rest with the pointer inside
    // before the hover is near.
    window.hover = 1500;
    ASSERT_TRUE(window.make(200, 200, 100, 100));
    ASSERT_TRUE(settleUntil([&] { return shownWhereHeld(window.getHwnd()); }));
    platX11FakeMotion(250, 250);
    ASSERT_TRUE(settleUntil([&] { return !window.calls.empty(); }));
    EXPECT_EQ(window.calls.front(), "enter");
    EXPECT_TRUE(window.isMouseInside());
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::find(window.calls.begin(), window.calls.end(), "hover") == window.calls.end() &&
           std::chrono::steady_clock::now() < until) {
        platWaitForQueue(10);
        settle();
    }
    EXPECT_NE(std::find(window.calls.begin(), window.calls.end(), "hover"), window.calls.end());

    // A click inside. A window manager may hold the first click on a
    // window it has not focused and let it through a moment later.
    window.calls.clear();
    platX11FakeButton(1, true);
    platX11FakeButton(1, false);
    EXPECT_TRUE(settleUntil([&] { return window.calls.size() >= 2; }));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"down", "up"}));

    // Holding the pointer, the window sees the release outside and no
    // leave until it lets go.
    window.calls.clear();
    platX11FakeButton(1, true);
    ASSERT_TRUE(settleUntil([&] { return !window.calls.empty(); }));
    window.capture();
    EXPECT_TRUE(window.hasCapture());
    platX11FakeMotion(500, 500);
    platX11FakeButton(1, false);
    EXPECT_TRUE(settleUntil([&] { return window.calls.back() == "up"; }));
    // The hover ended the visit, so the first move is an entry again.
    EXPECT_EQ(window.calls, (std::vector<std::string>{"down", "enter", "up"}));
    window.releaseCapture();
    EXPECT_FALSE(window.hasCapture());
    platX11FakeMotion(520, 520);
    EXPECT_TRUE(settleUntil([&] { return window.calls.back() == "leave"; }));
    EXPECT_EQ(window.calls.back(), "leave");
    EXPECT_FALSE(window.isMouseInside());
}

TEST_F(X11Shell, FullScreenCoversTheServersScreenAndComesBack) {
    Recorder window;
    window.fill = RGB(40, 200, 90);
    ASSERT_TRUE(window.make(100, 80, 300, 200));
    ASSERT_TRUE(settleUntil([&] { return shownWhereHeld(window.getHwnd()); }));
    auto screenPixel = [](int x, int y) {
        HDC screen = GetDC(nullptr);
        COLORREF c = GetPixel(screen, x, y);
        ReleaseDC(nullptr, screen);
        return c;
    };
    EXPECT_TRUE(settleUntil([&] { return screenPixel(150, 100) == RGB(40, 200, 90); }));
    EXPECT_NE(screenPixel(1279, 1023), RGB(40, 200, 90));

    ASSERT_TRUE(window.setFullScreen(true));
    EXPECT_TRUE(settleUntil([&] {
        return screenPixel(0, 0) == RGB(40, 200, 90) && screenPixel(1279, 1023) == RGB(40, 200, 90);
    })) << "the window does not cover the screen";
    RECT r;
    GetWindowRect(window.getHwnd(), &r);
    // The window asks for a pixel past the screen's edges; a window manager
    // gives a full-screen window the screen's own size.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_GE(r.right, 1280);
    EXPECT_GE(r.bottom, 1024);
    EXPECT_LE(r.right, 1281);
    EXPECT_LE(r.bottom, 1025);

    ASSERT_TRUE(window.setFullScreen(false));
    EXPECT_TRUE(settleUntil([&] {
        RECT now{};
        GetWindowRect(window.getHwnd(), &now);
        return now.left == 100 && now.top == 80 && shownWhereHeld(window.getHwnd()) &&
               screenPixel(1279, 1023) != RGB(40, 200, 90);
    }));
    GetWindowRect(window.getHwnd(), &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 80);
    EXPECT_EQ(r.right, 400);
    EXPECT_EQ(r.bottom, 280);
    EXPECT_EQ(screenPixel(150, 100), RGB(40, 200, 90));
    EXPECT_NE(screenPixel(1279, 1023), RGB(40, 200, 90)) << "the screen shows what lies under";
}

TEST_F(X11Shell, AWindowTakesTheProgramsGLPixelFormatAndDrawsWithGLX) {
    Recorder window;
    ASSERT_TRUE(window.make(50, 50, 64, 48));
    // GL draws into the window as the display has it: under a window manager
    // only once the manager has mapped it, and once its first paint is done,
    // which would otherwise cover what GL drew.
    ASSERT_TRUE(settleUntil([&] {
        return shownWhereHeld(window.getHwnd()) && platX11WindowManagerCaughtUp(20000);
    })) << "the window shows";
    settle();
    HDC dc = GetDC(window.getHwnd());
    ASSERT_TRUE(TpWin32Window::setGLPixelFormat(dc));
    HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SwapBuffers(dc);
    glFinish();
    settle();
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, 80, 70);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(GetRValue(c), 255);
    EXPECT_NEAR(GetGValue(c), 128, 1);
    EXPECT_EQ(GetBValue(c), 0);
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(window.getHwnd(), dc);
}

TEST_F(X11Shell, APreviewWithCanvasRotationTakesAGLXContext) {
    installBrushLibrary();
    installPaintHostCallbacks();
    PaintManager& manager = thePaintManager();
    TpWin32PaintCoreWindow::setCanRotateCanvas([] { return true; });
    Recorder parent;
    ASSERT_TRUE(parent.make(100, 100, 300, 200));
    std::unique_ptr<TpWin32PaintCoreWindow> preview(
        createPaintCoreWindow(10, 10, 96, 64, parent.getHwnd()));
    TpWin32PaintCoreWindow::setCanRotateCanvas(nullptr);
    ASSERT_NE(preview->glContext(), nullptr);
    EXPECT_EQ(wglGetCurrentContext(), preview->glContext());
    EXPECT_NE(std::string(reinterpret_cast<const char*>(glGetString(GL_RENDERER))), "");
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    RECT client;
    GetClientRect(preview->getHwnd(), &client);
    EXPECT_EQ(viewport[2], client.right);
    EXPECT_EQ(viewport[3], client.bottom);
    const int32_t stack = preview->stack();
    EXPECT_TRUE(manager.isValidStack(stack));
    preview.reset();
    EXPECT_FALSE(manager.isValidStack(stack));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}
