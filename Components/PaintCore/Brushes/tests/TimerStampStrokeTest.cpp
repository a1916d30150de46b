/*
 * Tests stamping by a resting pen without waiting in real time. A fake timer service replaces the
 * host's start and stop functions and moves a virtual clock, and a rig connects it to a stroke, a
 * recording paint target and the object under test. Each test adds points, advances the clock and
 * compares the recorded stamps, so the order of add and advance calls decides which timers come
 * due.
 */
#include "Components/PaintCore/Brushes/TimerStampStrokeImpl.h"

#include <map>

#include <gtest/gtest.h>

#include "Components/PaintCore/Brushes/FltInterpolate2D.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/tests/BrushesTestSupport.h"
#include "Components/PaintCore/Brushes/tests/StrokeTestSupport.h"

namespace {

/// The host's timers on a virtual clock: advance() fires every due timer in
/// time order; at most `slots` run at once.
class FakeTimers {
public:
    // The host table holds plain function pointers, so the lambdas cannot capture this object and
    // find it through current() instead. Only one instance can therefore be in use at a time.
    explicit FakeTimers(FakeHost& host, int slots = 256) : slots_(slots) {
        current() = this;
        host.table.startTimer = [](int32_t period, PaintHostTimerCallback callback,
                                   void* context) { return current()->start(period, callback, context); };
        host.table.stopTimer = [](int32_t handle) { current()->timers_.erase(handle); };
    }
    ~FakeTimers() { current() = nullptr; }
    FakeTimers(const FakeTimers&) = delete;
    FakeTimers& operator=(const FakeTimers&) = delete;

    void advance(int64_t ms) {
        const int64_t end = now_ + ms;
        for (;;) {
            int handle = 0;
            // Starting one past the end lets a timer due exactly at the end still fire.
            int64_t due = end + 1;
            // The strict comparison over a map sorted by handle means that, of timers due
            // together, the one started first fires first. Handles begin at 1, so 0 can mean that
            // nothing is due.
            for (const auto& [h, t] : timers_)
                if (t.due < due)
                    due = t.due, handle = h;
            if (handle == 0)
                break;
            now_ = due;
            Timer& t = timers_[handle];
            // The next due time is set before the callback runs, because the callback may stop
            // this very timer and erase the entry that t refers to.
            t.due += t.period;
            t.callback(t.context);
        }
        now_ = end;
    }
    size_t running() const { return timers_.size(); }
    int64_t now() const { return now_; }

private:
    struct Timer {
        int64_t period, due;
        PaintHostTimerCallback callback;
        void* context;
    };
    static FakeTimers*& current() {
        static FakeTimers* timers = nullptr;
        return timers;
    }
    int32_t start(int32_t period, PaintHostTimerCallback callback, void* context) {
        // With every slot taken the caller gets -1, which can never be a real handle; a rig with 0
        // slots refuses every timer.
        if (int(timers_.size()) >= slots_)
            return -1;
        const int handle = next_++;
        timers_[handle] = {period, now_ + period, callback, context};
        return handle;
    }

    int slots_;
    int next_ = 1;
    int64_t now_ = 0;
    std::map<int, Timer> timers_;
};

struct TimerRig {
    explicit TimerRig(int slots = 256) : timers(host, slots) {
        setStrokeVariation(0, 0, 0, 0, 0);
        seedStrokeRandomness(1);
        stroke.radiusFixed = stroke.opacityFixed = stroke.aspectFixed = stroke.rotationFixed = true;
        impl = new TimerStampStrokeImpl(&stroke, &ops, stamp.p, new FltInterpolate2D(true), 1);
    }
    // Runs before the members are destroyed, so the timers, stroke and ops still exist while impl
    // shuts down.
    ~TimerRig() { delete impl; }
    TimerRig(const TimerRig&) = delete;
    TimerRig& operator=(const TimerRig&) = delete;

    void add(float x, float y) {
        const float p[2] = {x, y};
        stroke.addPoint(p, 0, 0, 0, 0);
        impl->processPoints();
    }

    FakeHost host;
    FakeTimers timers;
    Hold<Stamp> stamp{new Stamp};
    Stroke stroke;
    RecordingOps ops;
    TimerStampStrokeImpl* impl = nullptr;
};

} // namespace

TEST(TimerStampStrokeImpl, APenThatNeverRestsMakesNoTimerStamps) {
    TimerRig rig;
    // Each step moves 3 pixels and takes 20 ms, half the 40 ms idle time, so the idle timer is
    // always re-armed before it can fire.
    for (int i = 0; i < 40; ++i) {
        rig.add(float(10 + 3 * i), 20);
        rig.timers.advance(20);
    }
    EXPECT_EQ(rig.ops.polylineStamps, 0);
    EXPECT_GT(rig.ops.placed.size(), 10u); // the path itself is stamped
}

TEST(TimerStampStrokeImpl, ARestingPenKeepsStamping) {
    TimerRig rig;
    rig.add(50, 60);
    rig.timers.advance(39);
    EXPECT_EQ(rig.ops.polylineStamps, 0);
    rig.timers.advance(1 + 10); // the idle timer, then the first tick
    ASSERT_EQ(rig.ops.polylineStamps, 1);
    // Spread 0 on the first tick: one pixel back on both axes.
    EXPECT_EQ(rig.ops.placed.back().x, 49.0f);
    EXPECT_EQ(rig.ops.placed.back().y, 59.0f);
    // The clock goes from 50 to 79 ms, which adds the ticks at 60 and 70 and stops just short of
    // the next idle firing at 80.
    rig.timers.advance(29);
    EXPECT_EQ(rig.ops.polylineStamps, 3);
    // Every 40 ms the idle timer restarts the stamping and its spread.
    rig.timers.advance(1000);
    EXPECT_GT(rig.ops.polylineStamps, 60);
    // Covers every recorded stamp, so one placed on the resting point itself would fail the lower
    // bound. The upper bound is 1.02 pixels.
    for (const auto& p : rig.ops.placed) {
        EXPECT_GE(std::fabs(p.x - 50.0f), 1.0f);
        EXPECT_LE(std::fabs(p.x - 50.0f), 1.0f + 0.04f / 2.0f);
    }
    EXPECT_EQ(rig.impl->tickCount(), 3u); // restarted 40 ms ago
    // Samples a pixel away do not re-arm the idle timer.
    const int before = rig.ops.polylineStamps;
    rig.add(51, 61);
    rig.timers.advance(20);
    EXPECT_GT(rig.ops.polylineStamps, before);
    // A real movement stops the stamping until the pen rests again.
    rig.add(70, 61);
    // Counted after the move, so only stamps made during the following 39 ms, one short of the
    // idle time, could change it.
    const int moved = rig.ops.polylineStamps;
    rig.timers.advance(39);
    EXPECT_EQ(rig.ops.polylineStamps, moved);
}

TEST(TimerStampStrokeImpl, NoTimerOutlivesTheStroke) {
    TimerRig rig;
    rig.add(50, 60);
    rig.timers.advance(100);
    // The idle timer and the stamping timer are both running at 100 ms.
    EXPECT_EQ(rig.timers.running(), 2u);
    delete rig.impl;
    // Cleared so that the rig's destructor does not delete the object a second time.
    rig.impl = nullptr;
    EXPECT_EQ(rig.timers.running(), 0u);
    const int stamps = rig.ops.polylineStamps;
    rig.timers.advance(500);
    EXPECT_EQ(rig.ops.polylineStamps, stamps);
}

TEST(TimerStampStrokeImpl, WithoutFreeTimersThePathIsStillStamped) {
    TimerRig rig(0);
    rig.add(10, 10);
    rig.add(40, 10);
    rig.timers.advance(1000);
    EXPECT_EQ(rig.ops.polylineStamps, 0);
    EXPECT_GT(rig.ops.placed.size(), 5u);
    EXPECT_EQ(rig.impl->idleTimer(), -1);
}

TEST(TimerStampStrokeImpl, RepeatInterval) {
    TimerRig rig;
    rig.add(50, 60);
    rig.timers.advance(45);
    ASSERT_GT(rig.impl->repeatTimer(), 0);
    rig.impl->setRepeatInterval(2); // restarts the running stamping timer
    const int before = rig.ops.polylineStamps;
    // The clock stands at 45 ms, so the restarted timer ticks at 47, 49, 51, 53 and 55, the last
    // exactly at the end of the advance. The old 10 ms timer would have ticked once, at 50.
    rig.timers.advance(10);
    EXPECT_EQ(rig.ops.polylineStamps, before + 5);
    rig.impl->setRepeatInterval(0); // the next idle firing starts nothing
    // Reaches 95 ms and so passes the idle firing at 80, after which the count must stand still.
    rig.timers.advance(40);
    const int stopped = rig.ops.polylineStamps;
    rig.timers.advance(200);
    EXPECT_EQ(rig.ops.polylineStamps, stopped);
    EXPECT_EQ(rig.impl->repeatTimer(), 0);
}
