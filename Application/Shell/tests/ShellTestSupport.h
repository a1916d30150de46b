#pragma once

#include "Application/Input/TpInputDevices.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <string>

/// Helpers of the window layer's tests: each test runs on the virtual
/// clock with the stand-in program's resources (dialog templates, an
/// accelerator table, cursors) and the program's input objects, and its
/// windows, key state and automatic answers are cleaned up afterwards.
namespace ShellTestSupport {

/// Retrieves and dispatches every waiting message.
inline void pump() {
    MSG msg;
    for (int guard = 0; guard < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

/// The window's text (up to 1023 units).
inline std::u16string windowText(HWND window) {
    WCHAR text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}

/// Whether a line of the automatic answers' log holds the text.
inline bool autoAnswerLogMentions(const std::string& text) {
    for (const std::string& line : platAutoAnswerLog())
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

/// Destroys the thread's windows that no other window owns (their owned
/// ones go with them).
inline void destroyOwnerlessWindows() {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM) -> BOOL {
            if (IsWindow(w) && !GetWindow(w, GW_OWNER))
                DestroyWindow(w);
            return TRUE;
        },
        0);
}

class ShellTest : public testing::Test {
protected:
    void SetUp() override {
        platUseVirtualClock(true, 1000);
        drain();
        platSetProgramFileName(KT_SHELL_TEST_PROGRAM);
        // The windows take the program's input objects.
        installInputDevices();
        platSetAutoAnswerRules(nullptr);
        platClearAutoAnswerLog();
    }
    void TearDown() override {
        platSetDialogIdleHook(nullptr);
        ReleaseCapture();
        // Keys a test left down would be auto-repeats in the next test.
        for (UINT vk = 0x08; vk < 0xFF; ++vk)
            if (GetAsyncKeyState(static_cast<int>(vk)) < 0)
                platInjectKey(vk, false);
        platInjectMouseMove(-5000, -5000);
        pump();
        destroyOwnerlessWindows();
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM) -> BOOL {
                DestroyWindow(w);
                return TRUE;
            },
            0);
        drain();
        platSetProgramFileName(nullptr);
        platUseVirtualClock(false);
    }
    /// Removes what waits (windows still invalid would paint for ever, so
    /// only a bounded number of messages).
    static void drain() {
        MSG msg;
        for (int guard = 0; guard < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
             ++guard) {
        }
    }
};

} // namespace ShellTestSupport
