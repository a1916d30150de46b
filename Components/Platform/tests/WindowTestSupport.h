/*
 * Records the messages that windows receive, so that a test can compare them with an expected
 * list. Windows of the classes registered here share recordingProc, which appends to one
 * process-wide Recorder and lets the test's handler answer before the default procedure does. Sent
 * messages are in the record when the sending call returns, but posted ones only after pump() has
 * dispatched them. Tests read the record through messages() or walk its entries, and the fixture
 * empties it around each test.
 */
#pragma once

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

/// Helpers of the window tests: a window class whose procedure records
/// every message (and lets a test answer some), a message pump, and a
/// fixture that runs on the virtual clock and cleans up its windows.
namespace WindowTestSupport {

struct Entry {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

struct Recorder {
    std::vector<Entry> entries;
    // Called for messages in the ignored list as well; that list keeps them out of the entries
    // only.
    Handler handler;
    /// Messages not to record (noise for most tests).
    std::vector<UINT> ignored{
        WM_NCHITTEST,        WM_SETCURSOR,     WM_GETMINMAXINFO, WM_NCPAINT, WM_WINDOWPOSCHANGING,
        WM_WINDOWPOSCHANGED, WM_NCACTIVATE,    WM_ACTIVATEAPP,   WM_GETTEXT, WM_GETTEXTLENGTH,
        WM_SETTEXT,          WM_STYLECHANGING, WM_STYLECHANGED};
};

// The static of an inline function is one object for all files that include this header, and it
// outlives the tests, so its state has to be reset between them.
inline Recorder& recorder() {
    static Recorder r;
    return r;
}

// The entry is stored before the handler runs, so an answered message is recorded too.
// DefWindowProcW may send more messages, which re-enter here and land after the one that caused
// them.
inline LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Recorder& r = recorder();
    if (std::find(r.ignored.begin(), r.ignored.end(), message) == r.ignored.end())
        r.entries.push_back(Entry{window, message, wParam, lParam});
    if (r.handler)
        if (std::optional<LRESULT> answer = r.handler(window, message, wParam, lParam))
            return *answer;
    return DefWindowProcW(window, message, wParam, lParam);
}

/// Registers a recording class once per name.
inline void registerClass(const char16_t* name, UINT style = 0, HBRUSH brush = nullptr) {
    WNDCLASSEXW wc;
    // Later fixtures find the class in place; the style and brush passed then have no effect.
    if (GetClassInfoExW(nullptr, name, &wc))
        return;
    wc = WNDCLASSEXW{};
    wc.style = style;
    wc.lpfnWndProc = recordingProc;
    wc.hbrBackground = brush;
    wc.lpszClassName = name;
    ASSERT_NE(RegisterClassExW(&wc), 0);
}

/// Retrieves and dispatches every waiting message (with TranslateMessage).
inline void pump() {
    MSG msg;
    // The limit ends the loop when handling a message keeps producing new ones.
    for (int guard = 0; guard < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
        if (msg.message == WM_QUIT) {
            // Peeking removed the quit message, so it is posted again with its exit code for
            // whoever runs the next loop.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

/// The recorded messages (with their windows) from index `from` on that
/// pass the filter.
inline std::vector<UINT> messages(HWND window, const std::vector<UINT>& only = {},
                                  size_t from = 0) {
    // A null window or an empty filter matches everything. The start index counts recorded
    // entries, not matches, so a size of the record taken earlier can serve as a mark.
    std::vector<UINT> out;
    const auto& e = recorder().entries;
    for (size_t i = from; i < e.size(); ++i) {
        if (window && e[i].window != window)
            continue;
        if (!only.empty() && std::find(only.begin(), only.end(), e[i].message) == only.end())
            continue;
        out.push_back(e[i].message);
    }
    return out;
}

// Leaves owned windows to the destruction of their owner. IsWindow guards against handles that an
// earlier step of the same enumeration destroyed.
inline BOOL destroyOne(HWND window, LPARAM) {
    if (IsWindow(window) && !GetWindow(window, GW_OWNER))
        DestroyWindow(window);
    return TRUE;
}

class WindowTest : public PlatformTestSupport::VirtualClockTest {
protected:
    void SetUp() override {
        VirtualClockTest::SetUp();
        recorder().entries.clear();
        recorder().handler = nullptr;
        registerClass(u"RecordingWindow", CS_DBLCLKS, platSysColorBrushValue(COLOR_WINDOW));
        registerClass(u"PlainWindow");
    }
    void TearDown() override {
        // Destroying windows sends messages, and the handler may hold references to locals of the
        // finished test body.
        recorder().handler = nullptr;
        ReleaseCapture();
        EnumThreadWindows(GetCurrentThreadId(), destroyOne, 0);
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND w, LPARAM) -> BOOL {
                DestroyWindow(w);
                return TRUE;
            },
            0);
        for (UINT vk : {VK_MENU, VK_SHIFT, VK_CONTROL})
            if (GetAsyncKeyState(static_cast<int>(vk)) < 0)
                platInjectKey(vk, false);
        // Buttons are released and the pointer is parked far from the places where the tests put
        // their windows.
        for (int b = 1; b <= 3; ++b)
            platInjectMouseButton(b, false, -5000, -5000);
        platInjectMouseMove(-5000, -5000);
        pump();
        recorder().entries.clear();
        VirtualClockTest::TearDown();
    }
    /// A visible top-level popup (no frame) at the screen rectangle.
    static HWND popup(int x, int y, int w, int h, const char16_t* cls = u"RecordingWindow",
                      DWORD style = 0, DWORD exStyle = 0) {
        return CreateWindowExW(exStyle, cls, u"", WS_POPUP | WS_VISIBLE | style, x, y, w, h,
                               nullptr, nullptr, nullptr, nullptr);
    }
    static HWND child(HWND parent, int x, int y, int w, int h, int id = 0,
                      const char16_t* cls = u"RecordingWindow", DWORD style = 0) {
        // For a child window the menu argument carries the control identifier.
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                               nullptr);
    }
};

} // namespace WindowTestSupport
