/*
 * Exercises a thread's message queue and its window-less timers. Posted messages wait in the queue
 * until GetMessageW or PeekMessageW takes them, and DispatchMessageW hands a timer message to the
 * timer's procedure. Time is virtual: it moves when a test advances it or when GetMessageW waits
 * for the next timer, so tick times can be compared exactly. The fixture ends the timers it
 * started, and the tick record is global and has to be cleared by the tests that read it.
 */
#include "Components/Platform/Window/Messages.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

/// Runs each test on the virtual clock with an empty queue.
class MessageQueue : public PlatformTestSupport::VirtualClockTest {
protected:
    // Timers belong to the thread and not to the fixture, so one left alive could tick in the next
    // test. An id that the test has already killed just makes KillTimer return false.
    void TearDown() override {
        for (UINT_PTR id : timers_)
            KillTimer(nullptr, id);
        VirtualClockTest::TearDown();
    }
    // Without a window the event number 1 is not used as the identifier unless a live timer has
    // it; a fresh one from 256 up is returned. Repeated calls therefore start separate timers. A
    // failed start returns 0 and is not remembered.
    UINT_PTR startTimer(UINT interval, TIMERPROC proc) {
        UINT_PTR id = SetTimer(nullptr, 1, interval, proc);
        if (id)
            timers_.push_back(id);
        return id;
    }
    std::vector<UINT_PTR> timers_;
};

// A timer procedure is a plain function without a context argument, so its record has to be
// global. Both lists grow together: entry n of one belongs to entry n of the other.
std::vector<UINT_PTR> gTicks;
std::vector<DWORD> gTickTimes;
void recordTick(HWND, UINT message, UINT_PTR id, DWORD time) {
    EXPECT_EQ(message, WM_TIMER);
    gTicks.push_back(id);
    gTickTimes.push_back(time);
}

} // namespace

TEST_F(MessageQueue, PostedMessagesComeInOrderAndQuitComesAfterThem) {
    DWORD self = GetCurrentThreadId();
    ASSERT_TRUE(PostThreadMessageW(self, WM_APP + 1, 10, -20));
    // Posted between the two messages on purpose: the quit request waits until no posted message
    // is left, so WM_APP + 2 still comes first.
    PostQuitMessage(3);
    ASSERT_TRUE(PostThreadMessageW(self, WM_APP + 2, 11, 0));
    MSG msg;
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_APP + 1);
    EXPECT_EQ(msg.wParam, 10u);
    EXPECT_EQ(msg.lParam, -20);
    EXPECT_EQ(msg.hwnd, nullptr);
    ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
    EXPECT_EQ(msg.message, WM_APP + 2);
    // GetMessageW returns 0 for WM_QUIT but still fills in the message, with the exit code in
    // wParam.
    EXPECT_EQ(GetMessageW(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    // The quit request is delivered once and then gone.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, FiltersSelectMessagesButQuitAlwaysPasses) {
    DWORD self = GetCurrentThreadId();
    PostThreadMessageW(self, WM_USER, 0, 0);
    PostThreadMessageW(self, WM_APP, 0, 0);
    MSG msg;
    // The filter passes over WM_USER, which was posted first, without dropping it. PM_NOREMOVE
    // leaves WM_APP in the queue for the next call to find again.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_APP);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
    // Thread messages only: WM_USER has no window, so it passes.
    ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);

    PostQuitMessage(0);
    // WM_QUIT lies outside the filter's range and is delivered all the same.
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
}

TEST_F(MessageQueue, BadArgumentsFail) {
    MSG msg;
    // An error gives -1 and not 0, which would mean quit. A loop has to test for more than 0,
    // since -1 also counts as true.
    EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // No windows exist, so any window handle is unknown.
    HWND bogus = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(GetMessageW(&msg, bogus, 0, 0), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(SetTimer(bogus, 1, 10, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(KillTimer(nullptr, 123456789));
}

TEST_F(MessageQueue, PostsReachOtherThreadsAndFailForThreadsWithoutQueue) {
    EXPECT_FALSE(PostThreadMessageW(0xFFFFFFF0u, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);

    DWORD self = GetCurrentThreadId();
    // The numbers in wParam show that posts from one thread keep their order on the way to
    // another. WM_QUIT is posted last and ends the loop below.
    std::thread poster([self] {
        for (int i = 0; i < 100; ++i)
            PostThreadMessageW(self, WM_APP, static_cast<WPARAM>(i), 0);
        PostThreadMessageW(self, WM_QUIT, 9, 0);
    });
    MSG msg;
    int count = 0;
    BOOL r;
    // The loop also ends on -1, so r is checked afterwards to tell a quit from an error.
    while ((r = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
        EXPECT_EQ(msg.wParam, static_cast<WPARAM>(count));
        ++count;
    }
    poster.join();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(msg.wParam, 9u);
    EXPECT_EQ(count, 100);
}

TEST_F(MessageQueue, QueueRefusesPostsBeyondItsQuota) {
    DWORD self = GetCurrentThreadId();
    // The exact number holds because the queue starts empty: 10,000 waiting messages fit and the
    // next one is refused.
    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE(PostThreadMessageW(self, WM_APP, 0, 0));
    EXPECT_FALSE(PostThreadMessageW(self, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
}

TEST_F(MessageQueue, TimersTickOnTheVirtualClockThroughDispatch) {
    gTicks.clear();
    gTickTimes.clear();
    UINT_PTR id = startTimer(100, recordTick);
    ASSERT_NE(id, 0u);
    EXPECT_GE(id, 256u); // never an event number the caller might pass
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    // One millisecond short of the interval nothing is due; the next step reaches 100 exactly.
    platAdvanceVirtualClock(99);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    platAdvanceVirtualClock(1);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(msg.wParam, id);
    DispatchMessageW(&msg);
    ASSERT_EQ(gTicks.size(), 1u);
    EXPECT_EQ(gTicks[0], id);
    // The clock starts at 1000, so 99 + 1 milliseconds later the procedure receives 1100.
    EXPECT_EQ(gTickTimes[0], 1100u);
    // One pending message per timer, however late the loop is.
    platAdvanceVirtualClock(1000);
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessageQueue, GetMessageMovesTheVirtualClockToTheNextTimer) {
    gTicks.clear();
    gTickTimes.clear();
    // The slow timer is started first so that the tie at +500 shows the order of starting, not of
    // speed.
    UINT_PTR slow = startTimer(250, recordTick);
    UINT_PTR fast = startTimer(100, recordTick);
    MSG msg;
    // With nothing posted, GetMessageW moves the clock straight to the earliest due timer, so six
    // calls give six ticks without any advance by the test.
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(GetMessageW(&msg, nullptr, 0, 0), 1);
        DispatchMessageW(&msg);
    }
    // Ticks at +100, +200, +250, +300, +400 and +500; at +500 both timers
    // are due and the one started first comes first.
    std::vector<UINT_PTR> expected = {fast, fast, slow, fast, fast, slow};
    // The sixth entry is the slow timer at +500. The fast one's tick at that time would be the
    // seventh and is not fetched.
    EXPECT_EQ(gTicks, expected);
    EXPECT_EQ(gTickTimes.front(), 1100u);
    EXPECT_EQ(gTickTimes[2], 1250u);
}

TEST_F(MessageQueue, SetTimerWithALiveIdentifierReplacesThatTimer) {
    UINT_PTR id = startTimer(100, recordTick);
    size_t before = platTimerCount();
    // Without a window an identifier is honoured only if it names a live timer. That timer then
    // gets the new interval, counted from now, and the number of timers stays the same.
    EXPECT_EQ(SetTimer(nullptr, id, 500, recordTick), id);
    EXPECT_EQ(platTimerCount(), before);
    MSG msg;
    platAdvanceVirtualClock(499);
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    platAdvanceVirtualClock(1);
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(MessageQueue, KillTimerDropsItsPendingMessage) {
    // Started without the fixture's helper, so the test has to kill this timer itself.
    UINT_PTR id = SetTimer(nullptr, 0, 0, recordTick); // interval raised to the minimum
    ASSERT_NE(id, 0u);
    platAdvanceVirtualClock(USER_TIMER_MINIMUM);
    MSG msg;
    // PM_NOREMOVE proves that the tick is waiting and leaves it there, so the empty peek after
    // KillTimer shows that the kill dropped it.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_TRUE(KillTimer(nullptr, id));
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_FALSE(KillTimer(nullptr, id));
}

TEST_F(MessageQueue, DispatchCallsOnlyTheProcedureOfALiveTimer) {
    gTicks.clear();
    UINT_PTR id = startTimer(100, recordTick);
    // In a WM_TIMER message lParam carries the address of the procedure. Dispatch compares
    // identifier and address with the live timers before it calls; otherwise the value 0x1234
    // would be run as code.
    MSG forged;
    forged.message = WM_TIMER;
    forged.wParam = id + 1000;
    forged.lParam = reinterpret_cast<LPARAM>(&recordTick);
    DispatchMessageW(&forged); // no such timer
    forged.wParam = id;
    forged.lParam = 0x1234; // not the timer's procedure
    DispatchMessageW(&forged);
    EXPECT_TRUE(gTicks.empty());
    // Identifier and procedure now both match, and the call happens although the clock has not
    // moved: dispatch does not ask whether the timer is due.
    forged.lParam = reinterpret_cast<LPARAM>(&recordTick);
    DispatchMessageW(&forged);
    EXPECT_EQ(gTicks.size(), 1u);
}

TEST_F(MessageQueue, SetTimerFailsAtTheThreadsLimit) {
    // The limit is set relative to the timers already alive, which leaves room for exactly one
    // more.
    platSetTimerLimit(platTimerCount() + 1);
    EXPECT_NE(startTimer(50, recordTick), 0u);
    EXPECT_EQ(SetTimer(nullptr, 1, 50, recordTick), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NO_SYSTEM_RESOURCES);
}
