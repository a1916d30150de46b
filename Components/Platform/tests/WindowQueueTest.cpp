#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/tests/WindowTestSupport.h"

#include <atomic>
#include <thread>

using namespace WindowTestSupport;

namespace {

class WindowQueue : public WindowTest {};

TEST_F(WindowQueue, PostedComeBeforeInputPaintOnlyWhenNeitherWaitsTimersLast) {
    HWND w = popup(0, 0, 100, 100);
    pump(); // the first paint
    SetTimer(w, 5, 10, nullptr);
    platAdvanceVirtualClock(20);
    InvalidateRect(w, nullptr, FALSE);
    platInjectKey('A', true);
    PostMessageW(w, WM_APP, 1, 0);
    PostMessageW(w, WM_APP, 2, 0);
    std::vector<UINT> order;
    MSG msg;
    for (int i = 0; i < 6 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        order.push_back(msg.message);
        if (msg.message == WM_PAINT || msg.message == WM_TIMER)
            DispatchMessageW(&msg);
        if (msg.message == WM_TIMER)
            KillTimer(w, 5);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_APP, WM_APP, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
    platInjectKey('A', false);
}

TEST_F(WindowQueue, FiltersSelectByWindowRangeAndKind) {
    HWND a = popup(0, 0, 50, 50);
    HWND b = popup(60, 0, 50, 50);
    HWND aChild = child(a, 0, 0, 10, 10);
    pump();
    PostMessageW(b, 0x7FF0, 1, 0);
    PostMessageW(aChild, 0x7FF0, 2, 0);
    PostMessageW(a, WM_APP, 3, 0);
    MSG msg;
    // A window filter takes the window's descendants too.
    ASSERT_TRUE(PeekMessageW(&msg, a, 0x7FF0, 0x7FF0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_FALSE(PeekMessageW(&msg, a, 0x7FF0, 0x7FF0, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0x7FF0, 0x7FF0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b);
    // PM_QS_PAINT sees only paint, even with posted messages waiting.
    InvalidateRect(b, nullptr, TRUE);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
    EXPECT_EQ(msg.hwnd, b);
    DispatchMessageW(&msg);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT));
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
    HWND bogus = reinterpret_cast<HWND>(0x1234);
    EXPECT_FALSE(PeekMessageW(&msg, bogus, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(WindowQueue, CrossThreadSendWaitsForTheOwnersLoop) {
    HWND w = popup(0, 0, 10, 10);
    recorder().handler = [](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_APP + 5)
            return static_cast<LRESULT>(wp * 2);
        return std::nullopt;
    };
    std::atomic<bool> sent{false};
    std::atomic<LRESULT> result{0};
    std::thread sender([&] {
        result = SendMessageW(w, WM_APP + 5, 21, 0);
        sent = true;
    });
    // Nothing runs the message until this thread retrieves messages.
    MSG msg;
    while (!sent) {
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
        std::this_thread::yield();
    }
    sender.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(messages(w, {WM_APP + 5}).size(), 1u);
}

TEST_F(WindowQueue, AThreadThatMadeAWindowCanBePostedToAtOnce) {
    // The window's thread has never looked at its queue when another thread
    // posts: the message waits for it all the same.
    HWND w = nullptr;
    BOOL posted = FALSE;
    std::thread owner([&] {
        w = CreateWindowExW(0, u"RecordingWindow", u"Owner", WS_POPUP, 0, 0, 10, 10, nullptr,
                            nullptr, nullptr, nullptr);
        std::thread poster([&] { posted = PostMessageW(w, WM_APP + 6, 7, 0); });
        poster.join();
        MSG msg{};
        EXPECT_TRUE(PeekMessageW(&msg, w, WM_APP + 6, WM_APP + 6, PM_REMOVE));
        EXPECT_EQ(msg.wParam, WPARAM(7));
        DestroyWindow(w);
    });
    owner.join();
    EXPECT_TRUE(posted);
}

TEST_F(WindowQueue, ANestedLoopThatMeetsQuitPostsItAgainAndBothLoopsEnd) {
    HWND w = popup(0, 0, 10, 10);
    int innerResult = 0;
    recorder().handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_APP + 7)
            return std::nullopt;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0)
            DispatchMessageW(&msg);
        innerResult = static_cast<int>(msg.wParam);
        PostQuitMessage(static_cast<int>(msg.wParam));
        return 0;
    };
    PostMessageW(w, WM_APP + 7, 0, 0);
    PostQuitMessage(9);
    MSG msg;
    BOOL r;
    int loops = 0;
    while ((r = GetMessageW(&msg, nullptr, 0, 0)) > 0 && ++loops < 100)
        DispatchMessageW(&msg);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(msg.wParam, 9u);
    EXPECT_EQ(innerResult, 9);
}

TEST_F(WindowQueue, WindowTimersGoToTheirWindowAndDieWithIt) {
    HWND w = popup(0, 0, 10, 10);
    pump();
    EXPECT_EQ(SetTimer(w, 3, 100, nullptr), 3u);
    MSG msg;
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.hwnd, w);
    EXPECT_EQ(msg.wParam, 3u);
    DispatchMessageW(&msg);
    EXPECT_EQ(messages(w, {WM_TIMER}).size(), 1u);
    DestroyWindow(w);
    platAdvanceVirtualClock(1000);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

} // namespace

namespace {

// What a timer's firing does, for the rest test below.
enum class Firing { None, Nothing, Invalidates };

struct RestCase {
    const char* name;
    UINT interval; // of the window's timer 1; 0 for none
    bool ambient;  // marked as keeping an endless time before it fires
    Firing firing; // whether it fires once before the question, and what it does then
    bool setAgain; // set again (same interval) after that firing
    bool post;     // a message posted to the window waits
    int horizonMs; // the question's horizon
    bool atRest;
    const char* busyWith; // a part of the answer in words when not at rest
};

} // namespace

TEST_F(WindowQueue, TheThreadIsAtRestUnlessSomethingWaitsOrATimerWillActWithinTheHorizon) {
    // On the system clock: the horizon is measured on it. The timers that
    // fire are short and fired by waiting for their message; the others
    // are far longer than any stall of a busy machine.
    platUseVirtualClock(false);
    const RestCase cases[] = {
        {"nothing", 0, false, Firing::None, false, false, 60000, true, ""},
        {"a posted message", 0, false, Firing::None, false, true, 60000, false, "posted"},
        {"a timer not yet fired, due within", 30000, false, Firing::None, false, false, 60000,
         false, "timer 1"},
        {"a timer not yet fired, due beyond", 30000, false, Firing::None, false, false, 1000, true,
         ""},
        {"a marked timer not yet fired", 30000, true, Firing::None, false, false, 60000, true, ""},
        {"a repeating timer whose firing did nothing", 5, false, Firing::Nothing, false, false,
         60000, true, ""},
        {"a repeating timer whose firing invalidated", 5, false, Firing::Invalidates, false, false,
         60000, false, "timer 1"},
        {"a marked timer whose firing invalidated", 5, true, Firing::Invalidates, false, false,
         60000, true, ""},
        {"a timer set again after a firing that did nothing", 5, false, Firing::Nothing, true,
         false, 60000, false, "timer 1"},
    };
    for (const RestCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = popup(0, 0, 10, 10);
        recorder().handler = [&c](HWND window, UINT message, WPARAM,
                                  LPARAM) -> std::optional<LRESULT> {
            if (message == WM_TIMER && c.firing == Firing::Invalidates)
                InvalidateRect(window, nullptr, FALSE);
            return std::nullopt;
        };
        pump();
        ASSERT_TRUE(platThreadIdle(c.horizonMs)) << platThreadBusyWith(c.horizonMs);
        if (c.interval) {
            ASSERT_EQ(SetTimer(w, 1, c.interval, nullptr), 1u);
            if (c.ambient) {
                ASSERT_TRUE(platSetTimerAmbient(w, 1, true));
            }
        }
        if (c.firing != Firing::None) {
            MSG msg;
            ASSERT_EQ(GetMessageW(&msg, w, WM_TIMER, WM_TIMER), 1);
            DispatchMessageW(&msg);
            UpdateWindow(w); // the paint it asked for, if any
            if (c.setAgain) {
                ASSERT_EQ(SetTimer(w, 1, c.interval, nullptr), 1u);
            }
        }
        if (c.post)
            PostMessageW(w, WM_USER, 0, 0);
        const std::string busy = platThreadBusyWith(c.horizonMs);
        EXPECT_EQ(busy.empty(), c.atRest) << busy;
        EXPECT_EQ(platThreadIdle(c.horizonMs), c.atRest);
        EXPECT_NE(busy.find(c.busyWith), std::string::npos) << busy;
        recorder().handler = nullptr;
        DestroyWindow(w);
        pump();
    }
}
