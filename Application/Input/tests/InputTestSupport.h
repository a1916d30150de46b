#pragma once

#include "Application/Shell/Win32/TpInputDevice.h"
#include "Application/Shell/Win32/TpWin32InputFactory.h"
#include "Application/Shell/Win32/TpWin32Window.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

/// Helpers of the input tests: a window that notes the pen operations its
/// inputs call (with the events), a tablet input whose state a test sets,
/// and a fixture on the virtual clock that restores the creation table.
namespace InputTestSupport {

inline void pump() {
    MSG msg;
    for (int guard = 0; guard < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

/// Moves the virtual clock and delivers what became due.
inline void advance(uint64_t ms) {
    platAdvanceVirtualClock(ms);
    pump();
}

/// "down 1", "drag 0.5", "move 0", "up 0", "flip", "unflip", "enter",
/// "leave", "right x,y".
class NotingWindow : public TpWin32Window {
public:
    std::vector<std::string> calls;
    std::vector<TpPenEvent> events;

    void onPenDown(const TpPenEvent& e) override { note("down", e); }
    void onPenDrag(const TpPenEvent& e) override { note("drag", e); }
    void onMouseMove(const TpPenEvent& e) override { note("move", e); }
    void onPenUp(const TpPenEvent& e) override { note("up", e); }
    void onEraserActive() override { calls.push_back("flip"); }
    void onEraserInactive() override { calls.push_back("unflip"); }
    void onMouseEnter() override { calls.push_back("enter"); }
    void onMouseLeave() override { calls.push_back("leave"); }
    void onRightButtonDown(LPARAM lParam, WPARAM) override {
        calls.push_back("right " + std::to_string(GET_X_LPARAM(lParam)) + "," +
                        std::to_string(GET_Y_LPARAM(lParam)));
    }

    /// A visible popup with its client area at the screen rectangle.
    bool make(int x, int y, int width, int height) {
        registerWindowClass(u"InputTestWindow", nullptr, nullptr, nullptr, 0);
        if (!create(u"InputTestWindow", nullptr, nullptr, RECT{x, y, x + width, y + height},
                    WS_POPUP | WS_VISIBLE, 0, u""))
            return false;
        pump();
        return true;
    }

    /// The calls whose names start with one of the words.
    std::vector<std::string> only(std::initializer_list<const char*> words) const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            for (const char* w : words)
                if (c.rfind(w, 0) == 0)
                    out.push_back(c);
        return out;
    }

private:
    void note(const char* what, const TpPenEvent& e) {
        char pressure[32];
        std::snprintf(pressure, sizeof pressure, "%g", e.pressure);
        calls.push_back(std::string(what) + " " + pressure);
        events.push_back(e);
    }
};

/// A tablet input (Wintab or ink) whose state the test sets.
class FakeTablet : public TpInputDevice {
public:
    using TpInputDevice::TpInputDevice;
    void setActive(bool on) { active_ = on; }
    void setFlippedState(bool on) { flipped_ = on; }
};

class InputTest : public testing::Test {
protected:
    void SetUp() override {
        saved_ = TpWin32InputFactory::current();
        platUseVirtualClock(true, 1000);
        drain();
    }
    void TearDown() override {
        ReleaseCapture();
        for (UINT vk : {VK_SHIFT, VK_CONTROL})
            if (GetAsyncKeyState(static_cast<int>(vk)) < 0)
                platInjectKey(vk, false);
        platInjectMouseMove(-5000, -5000);
        drain();
        TpWin32InputFactory::set(saved_);
        platUseVirtualClock(false);
    }
    static void drain() {
        MSG msg;
        for (int guard = 0; guard < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
             ++guard) {
        }
    }

private:
    TpWin32InputFactory saved_;
};

} // namespace InputTestSupport
