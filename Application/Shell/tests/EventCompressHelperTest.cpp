/*
 * Checks how pen drags are held back and merged between timer ticks. The fixture connects the
 * helper's three signals to a Sink, which records them in order of arrival. Tests feed pen events,
 * call tick() when a queued drag should come out, and compare the record. Time is the virtual
 * clock that ShellTest sets up, so nothing is delivered by a tick the test did not ask for.
 */
#include "Application/Shell/EventCompressHelper.h"

#include "Application/Shell/tests/ShellTestSupport.h"

#include "Components/Base/OS/ktTimer.h"

#include <string>
#include <vector>

using namespace ShellTestSupport;

namespace {

struct Sink {
    std::vector<std::string> seen;
    std::vector<TpPenEvent> events;
    void down(const TpPenEvent& e) { note("down", e); }
    void drag(const TpPenEvent& e) { note("drag", e); }
    void up(const TpPenEvent& e) { note("up", e); }
    // Both lists grow together, so seen[i] names the signal that carried events[i].
    void note(const char* what, const TpPenEvent& e) {
        seen.push_back(what);
        events.push_back(e);
    }
    ktRTB::Signal tracking;
};

class EventCompressHelperTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        ktRTB::connect(helper.downSignal, ktRTB::makeFunction(&sink, &Sink::down), sink.tracking);
        ktRTB::connect(helper.dragSignal, ktRTB::makeFunction(&sink, &Sink::drag), sink.tracking);
        ktRTB::connect(helper.upSignal, ktRTB::makeFunction(&sink, &Sink::up), sink.tracking);
    }
    static TpPenEvent at(float x, float y, float scale = 1.0f) {
        return TpPenEvent(x, y, 0.5f, 0, TpPenEvent::Pen, scale);
    }
    /// One interval of the virtual clock, with the ticks it brings.
    static void tick() {
        // The 10 milliseconds match the helper's interval of 0.01 seconds.
        platAdvanceVirtualClock(10);
        pump();
    }
    // Declared before helper and so destroyed after it: the helper cannot signal a dead sink.
    Sink sink;
    EventCompressHelper helper{0.01};
};

} // namespace

TEST_F(EventCompressHelperTest, TenDragsInOneIntervalDeliverTheLast) {
    helper.penDown(at(0, 0));
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(helper.penDrag(at(static_cast<float>(i * 3), 0)));
    // penDrag accepted ten events but delivered none; they wait for the tick.
    EXPECT_EQ(sink.seen, std::vector<std::string>{"down"});
    EXPECT_EQ(helper.queuedCount(), 10u);
    tick();
    ASSERT_EQ(sink.seen, (std::vector<std::string>{"down", "drag"}));
    // The last drag has i = 10, hence x = 10 * 3 = 30.
    EXPECT_EQ(sink.events.back().x, 30.0f);
    EXPECT_EQ(helper.queuedCount(), 0u);
    // The timer keeps ticking; empty ticks deliver nothing.
    tick();
    EXPECT_EQ(sink.seen.size(), 2u);
    EXPECT_TRUE(helper.hasTimer());
}

TEST_F(EventCompressHelperTest, ASubUnitMoveIsDropped) {
    helper.penDrag(at(10, 10));
    tick();
    helper.penDrag(at(10.5f, 10.5f));
    tick();
    EXPECT_EQ(sink.seen, std::vector<std::string>{"drag"});
    // The distance is taken from the last delivered point (10, 10), not from the dropped (10.5,
    // 10.5), from which x would have moved only 0.5.
    helper.penDrag(at(11, 10)); // one unit in x
    tick();
    EXPECT_EQ(sink.seen, (std::vector<std::string>{"drag", "drag"}));
    // The scale counts: (6, 6) at scale 2 is (12, 12); 0.4 units more are
    // 0.8 view pixels, 0.6 units 1.2.
    helper.penDrag(at(6, 6, 2.0f));
    tick();
    helper.penDrag(at(6.4f, 6, 2.0f));
    tick();
    EXPECT_EQ(sink.seen.size(), 3u);
    // Measured from the delivered 12 again: from the dropped 12.8 the step to 13.2 would be only
    // 0.4.
    helper.penDrag(at(6.6f, 6, 2.0f));
    tick();
    EXPECT_EQ(sink.seen.size(), 4u);
}

TEST_F(EventCompressHelperTest, AnUpFlushesThePendingDragFirst) {
    helper.penDown(at(0, 0));
    helper.penDrag(at(5, 5));
    helper.penDrag(at(9, 9));
    helper.penUp(at(9, 9));
    EXPECT_EQ(sink.seen, (std::vector<std::string>{"down", "drag", "up"}));
    // The pending drag is the later one, (9, 9); the one at (5, 5) was replaced. It is delivered
    // although the up has the same position.
    EXPECT_EQ(sink.events[1].x, 9.0f);
    EXPECT_FALSE(helper.hasTimer());
    EXPECT_EQ(ktTimer::runningCount(), 0);
    // The next stroke starts afresh: its first drag is delivered even
    // where the last one was.
    helper.penDrag(at(9, 9));
    tick();
    EXPECT_EQ(sink.seen.back(), "drag");
}

TEST_F(EventCompressHelperTest, ALoneDownAndUpMakeNoTimer) {
    // The count is not tied to this helper, so it is compared with its earlier value rather than
    // with 0.
    int before = ktTimer::runningCount();
    helper.penDown(at(1, 1));
    helper.penUp(at(1, 1));
    EXPECT_FALSE(helper.hasTimer());
    EXPECT_EQ(ktTimer::runningCount(), before);
    EXPECT_EQ(sink.seen, (std::vector<std::string>{"down", "up"}));
}

TEST_F(EventCompressHelperTest, WithoutCompressionDragsPassAtOnce) {
    helper.setCompressing(false);
    helper.penDrag(at(1, 1));
    // A move of 0.2 units passes here, so the sub-unit filter belongs to compression.
    helper.penDrag(at(1.2f, 1));
    helper.penUp(at(1.2f, 1));
    EXPECT_EQ(sink.seen, (std::vector<std::string>{"drag", "drag", "up"}));
    EXPECT_FALSE(helper.hasTimer());
}
