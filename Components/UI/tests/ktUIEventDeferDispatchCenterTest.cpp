/*
 * Drives deferred mouse motion on a virtual clock and compares the exact calls a receiver gets,
 * with their times. A motion event is queued and starts a timer if none runs; newer motion
 * replaces it until the timer fires and delivers the newest. Presses, releases, enter and leave
 * first push out the queued motion and then go through at once, so order is kept. A scoped factory
 * supplies the timers and counts them, and must be in place before events are deferred.
 */
#include "Components/UI/ktUIEventDeferDispatchCenter.h"

#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/tests/PlatformTestSupport.h"
#include "Components/UI/ktUIWindowInteractionHandler.h"
#include "Components/UI/tests/ktUITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// Motion coalescing on the platform's virtual clock, with toolkit timers
/// over its thread timers.
class ktUIEventDeferDispatchCenterTest : public PlatformTestSupport::VirtualClockTest {
protected:
    // Advances one millisecond at a time and dispatches the timer messages due after each step. A
    // single large advance would let handlers read the final time instead of the moment their
    // timer fell due, and the expected "@" times would no longer match.
    static void runFor(uint64_t ms) {
        for (uint64_t step = 0; step < ms; ++step) {
            platAdvanceVirtualClock(1);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
                DispatchMessageW(&msg);
        }
    }
};

namespace {

/// Records the hooks in the order they run, with the clock and the event's
/// x for every mouse event.
class Receiver : public ktUI::IWindowInteractionHandler {
public:
    bool onMouse(ktUI::MouseEvent& e) override {
        // The position is cut to a whole number, so the tests use whole x values to tell events
        // apart.
        calls.push_back(std::string(e.kindWord()) + " " + std::to_string(int(e.position().x)) +
                        " @" + std::to_string(platClockNow()));
        return true;
    }
    bool updateCursor() override {
        calls.push_back("cursor");
        return false;
    }
    bool onEnter() override {
        calls.push_back("enter");
        return true;
    }
    bool onLeave() override {
        calls.push_back("leave");
        return true;
    }
    std::vector<std::string> calls;
};

// With 0 for both of the first two numbers after the points the event's kind word is "motion"; 0
// and 1 make it "drag".
ktUI::MouseEvent motion(double x) {
    return ktUI::MouseEvent({x, 0}, {x, 0}, {x, 0}, 0, 0, 0, 0);
}

// The numbers 1 and 1 give the kind word "initialPress".
ktUI::MouseEvent press(double x) {
    return ktUI::MouseEvent({x, 0}, {x, 0}, {x, 0}, 1, 1, 0, 0);
}

// The numbers 1 and 0 give the kind word "finalRelease".
ktUI::MouseEvent release(double x) {
    return ktUI::MouseEvent({x, 0}, {x, 0}, {x, 0}, 1, 0, 0, 0);
}

// Builds an expected entry in the same form onMouse records, such as "motion 3 @50".
std::string at(const char* what, uint64_t ms) {
    return std::string(what) + " @" + std::to_string(ms);
}

} // namespace

TEST_F(ktUIEventDeferDispatchCenterTest, ABurstOfMotionGivesOneCallWithTheNewest) {
    UITest::ScopedFactory factory;
    Receiver r;
    const uint64_t t0 = platClockNow();
    for (double x : {1.0, 2.0, 3.0}) {
        ktUI::MouseEvent e = motion(x);
        EXPECT_TRUE(r.deferMotion(e));
        runFor(10);
    }
    EXPECT_TRUE(r.calls.empty());
    runFor(100);
    // The delay counts from the first motion of the burst. Had each motion restarted it, the last
    // one, queued at t0 + 20, would have come out at t0 + 70.
    EXPECT_EQ(r.calls, std::vector<std::string>({at("motion 3", t0 + 50), "cursor"}));
    EXPECT_EQ(factory->createdTimers, 1);

    // Motion keeps arriving: at most one call per delay, always the newest.
    r.calls.clear();
    const uint64_t t1 = platClockNow();
    // Motions 10 to 21 arrive every 10 ms from t1. The timer fires at t1 + 50, just before 15 is
    // queued, so 14 is the newest. Motion 15 starts the next delay, which ends at t1 + 100 with
    // 19, and 20 starts the last, which delivers 21 at t1 + 150.
    for (int i = 0; i < 12; ++i) {
        ktUI::MouseEvent e = motion(10 + i);
        r.deferMotion(e);
        runFor(10);
    }
    runFor(60);
    EXPECT_EQ(r.calls, std::vector<std::string>({at("motion 14", t1 + 50), "cursor",
                                                 at("motion 19", t1 + 100), "cursor",
                                                 at("motion 21", t1 + 150), "cursor"}));
}

TEST_F(ktUIEventDeferDispatchCenterTest, PressesReleasesEnterAndLeaveComeAfterQueuedMotion) {
    UITest::ScopedFactory factory;
    Receiver r;
    const uint64_t t0 = platClockNow();
    ktUI::MouseEvent m1 = motion(1), m2 = motion(2), p = press(3);
    r.deferMotion(m1);
    r.deferMotion(m2);
    r.deferMotion(p);
    // Both entries carry t0: the press does not wait for the timer, and motion 1 is missing
    // because motion 2 replaced it.
    EXPECT_EQ(r.calls, std::vector<std::string>(
                           {at("motion 2", t0), "cursor", at("initialPress 3", t0), "cursor"}));
    // The timer that was running finds nothing left.
    r.calls.clear();
    runFor(100);
    EXPECT_TRUE(r.calls.empty());

    // A drag is queued like plain motion, and the release that follows pushes it out first.
    ktUI::MouseEvent drag({4, 0}, {4, 0}, {4, 0}, 0, 1, 0, 0), up = release(5);
    r.deferMotion(drag);
    r.deferMotion(up);
    ktUI::MouseEvent m6 = motion(6);
    r.deferMotion(m6);
    EXPECT_TRUE(r.handleLeave());
    ktUI::MouseEvent m7 = motion(7);
    r.deferMotion(m7);
    EXPECT_TRUE(r.handleEnter());
    const uint64_t t = platClockNow();
    EXPECT_EQ(r.calls, std::vector<std::string>({at("drag 4", t), "cursor", at("finalRelease 5", t),
                                                 "cursor", at("motion 6", t), "cursor", "leave",
                                                 at("motion 7", t), "cursor", "enter"}));
}

TEST_F(ktUIEventDeferDispatchCenterTest, ATimerOnlyWhileMotionIsQueued) {
    UITest::ScopedFactory factory;
    Receiver r;
    // A center built directly on the receiver lets the test look at its timer and queue.
    ktUI::EventDeferDispatchCenter center(&r);
    EXPECT_FALSE(center.hasTimer());
    // Flushing an empty queue must do nothing and must not start a timer.
    center.flush();
    ktUI::MouseEvent p = press(1), up = release(1);
    center.defer(p);
    center.defer(up);
    EXPECT_FALSE(center.hasTimer());
    EXPECT_EQ(factory->createdTimers, 0);
    ktUI::MouseEvent m = motion(2);
    center.defer(m);
    EXPECT_TRUE(center.hasTimer());
    EXPECT_EQ(center.queued(), 1);
    runFor(60);
    EXPECT_FALSE(center.hasTimer());
    EXPECT_EQ(center.queued(), 0);
}

TEST_F(ktUIEventDeferDispatchCenterTest, DisabledDeferralDeliversEveryMotionInOrder) {
    UITest::ScopedFactory factory;
    Receiver r;
    EXPECT_TRUE(r.isDeferEnabled());
    r.setDeferEnabled(false);
    const uint64_t t0 = platClockNow();
    for (double x : {1.0, 2.0, 3.0}) {
        ktUI::MouseEvent e = motion(x);
        r.deferMotion(e);
    }
    EXPECT_EQ(r.calls, std::vector<std::string>({at("motion 1", t0), "cursor", at("motion 2", t0),
                                                 "cursor", at("motion 3", t0), "cursor"}));
    EXPECT_EQ(factory->createdTimers, 0);
}

TEST_F(ktUIEventDeferDispatchCenterTest, ADelayChangeWaitsForTheNextTimer) {
    UITest::ScopedFactory factory;
    Receiver r;
    EXPECT_DOUBLE_EQ(r.deferDelay(), 0.05);
    const uint64_t t0 = platClockNow();
    ktUI::MouseEvent m1 = motion(1);
    r.deferMotion(m1);
    r.setDeferDelay(0.2);
    runFor(60);
    ktUI::MouseEvent m2 = motion(2);
    r.deferMotion(m2);
    runFor(250);
    // The running timer keeps its 0.05 s, so motion 1 arrives at t0 + 50. Motion 2 is queued at t0
    // + 60 and is the first to use 0.2 s, which gives t0 + 260.
    EXPECT_EQ(r.calls, std::vector<std::string>({at("motion 1", t0 + 50), "cursor",
                                                 at("motion 2", t0 + 260), "cursor"}));
}

TEST_F(ktUIEventDeferDispatchCenterTest, WithoutTimersMotionWaitsForTheNextPress) {
    UITest::ScopedFactory factory;
    factory->makesTimers = false;
    Receiver r;
    ktUI::MouseEvent m = motion(1), p = press(2);
    r.deferMotion(m);
    // Several delays pass without a delivery: motion that could get no timer stays queued until
    // another event pushes it out.
    runFor(200);
    EXPECT_TRUE(r.calls.empty());
    r.deferMotion(p);
    const uint64_t t = platClockNow();
    EXPECT_EQ(r.calls, std::vector<std::string>(
                           {at("motion 1", t), "cursor", at("initialPress 2", t), "cursor"}));
}

TEST_F(ktUIEventDeferDispatchCenterTest, AReceiverMayEndDuringADeferredDelivery) {
    UITest::ScopedFactory factory;
    // A receiver whose delivery ends it (a pane closing itself).
    struct Closing : Receiver {
        // Points at the test's own pointer, which the handler sets to null so that the test can
        // see the deletion without touching the dead object.
        Closing** self = nullptr;
        bool handleMouse(ktUI::MouseEvent&) override {
            *self = nullptr;
            // The object goes while the timer's delivery is still on the stack, so after
            // handleMouse returns the calling code must not touch the receiver or anything it
            // owned.
            delete this;
            return true;
        }
    };
    Closing* r = new Closing;
    r->self = &r;
    ktUI::MouseEvent m = motion(1);
    r->deferMotion(m);
    runFor(100);
    EXPECT_EQ(r, nullptr);
    // The platform timer must have gone with the receiver; one left behind could still fire for
    // it.
    EXPECT_EQ(platTimerCount(), 0u);
}
