/*
 * Tests that a second start of the program finds the instance already running, raises its window
 * and passes it a file. The same binary plays both sides: the hand-over test starts the helper
 * test as a process of its own, and each side does nothing useful without the other. They talk
 * through the helper's standard output, which the parent searches for a ready line, an opened line
 * and a closing line with the window's state.
 */
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Win32/TpDDEServer.h"
#include "Components/Platform/tests/HelperProcess.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

std::u16string gOpened;

// The message carries a global memory block holding a UTF-16 path. The receiver owns it, so the
// block is freed here once the text is copied into gOpened.
LRESULT mainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TpDDEServer::kOpenMessage) {
        HGLOBAL block = reinterpret_cast<HGLOBAL>(lParam);
        if (const auto* path = static_cast<const char16_t*>(GlobalLock(block)))
            gOpened = path;
        GlobalUnlock(block);
        GlobalFree(block);
        std::printf("opened %s\n", platToUtf8(gOpened).c_str());
        // Output that does not go to a terminal is buffered in blocks; without the flush the
        // parent could wait for a line that is still held here.
        std::fflush(stdout);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// The running instance: its main window, minimised, and its DDE server,
// until the standard input closes; then it tells how its window was left.
TEST(HandOverHelper, RunsTheFirstInstance) {
    if (!std::getenv("HANDOVER_HELPER"))
        GTEST_SKIP() << "only as the running instance of the hand-over test";
    ASSERT_STREQ(platWindowBackendName(), "x11");
    WNDCLASSEXW wc{};
    wc.lpfnWndProc = mainProc;
    wc.lpszClassName = u"com.tamro.TpWin32SketchWindowQuillmereNuvexEdition1";
    ASSERT_NE(RegisterClassExW(&wc), 0);
    HWND main = CreateWindowExW(0, wc.lpszClassName, u"Quillmere", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                100, 100, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    ShowWindow(main, SW_MINIMIZE);
    TpDDEServer::setWindowCalls(TpDDEServer::WindowCalls::windowCore());
    TpDDEServer server(main);
    ASSERT_TRUE(server.start());
    platSyncDisplay();
    std::printf("ready iconic=%d\n", IsIconic(main) ? 1 : 0);
    std::fflush(stdout);
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        // The wait of 10 ms keeps the loop from spinning and still returns to the message queue
        // often. Bytes that arrive are dropped; end of input makes read give 0 and ends the loop.
        pollfd p{0, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0) {
            char c;
            if (::read(0, &c, 1) <= 0)
                break;
        }
    }
    platSyncDisplay();
    std::printf("iconic=%d foreground=%d\n", IsIconic(main) ? 1 : 0,
                GetForegroundWindow() == main ? 1 : 0);
    std::fflush(stdout);
    server.stop();
    DestroyWindow(main);
}

TEST(HandOver, ASecondStartRaisesTheRunningInstanceAndHandsItsFileOver) {
    ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
    // Instances find each other in the runtime folder: one of this test's
    // own keeps other processes of the machine out.
    char pattern[] = "/tmp/qhand-XXXXXX";
    // mkdtemp writes the chosen name into its argument, which is why the pattern is a writable
    // array.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string runtime = pattern;
    const std::string file = runtime + "/Cat.tif";
    std::ofstream(file) << "picture";
    const std::string previous = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    // Set before the helper starts, so that both processes look in the same folder.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    {
        PlatformTestSupport::HelperProcess first("HandOverHelper.RunsTheFirstInstance",
                                             {"HANDOVER_HELPER=1"});
        // Waiting for iconic=1 proves the window was minimised first; otherwise iconic=0 at the
        // end would prove nothing.
        ASSERT_TRUE(first.waitFor("ready iconic=1\n")) << first.output();
        TpAppRunner runner;
        EXPECT_TRUE(handOffToRunningInstance(runner, ktString::IString(file.c_str(),
                                                                       ktString::UTF8)));
        EXPECT_TRUE(first.waitFor("opened " + file + "\n")) << first.output();
        EXPECT_TRUE(first.finish()) << first.output();
        EXPECT_NE(first.output().find("iconic=0 foreground=1"), std::string::npos)
            << first.output();
    }
    if (previous.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    // The overload with an error code does not throw when the removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(runtime, ignored);
}
