/*
 * Checks how overlay views show themselves, fade, test for hits and pass on pen events, mostly
 * through a probe view that records the calls it receives. Probes under one group write to a
 * shared log, so the order of its entries shows which child took each event. The group accepts
 * every position itself, which leaves the choice to its children.
 */
#include "Application/Overlays/Pads/TpImageView.h"
#include "Application/Overlays/Pads/TpViewGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A square view of side 10 that notes what reaches it.
class Probe : public TpView {
public:
    Probe(int32_t x, int32_t y, std::vector<std::string>* log, const char* name)
        : TpView(TpViewPosition{x, y}, 0), log_(log), name_(name) {
        setState(1);
    }
    bool hitTest(const TpPenEvent& e) override {
        // The offset is taken from the current position, so the square follows a moved view. With
        // x_ at 0, 9.4 rounds to 9 and hits, while 9.6 rounds to 10 and misses.
        const int32_t a = rounded(e.x) - x_, b = rounded(e.y) - y_;
        return a >= 0 && a < 10 && b >= 0 && b < 10;
    }
    bool onPenDown(const TpPenEvent&) override { return note("down"); }
    bool onPenDrag(const TpPenEvent&) override { return note("drag"); }
    bool onPenUp(const TpPenEvent&) override { return note("up"); }
    void applyOpacity(float o) override { applied.push_back(o); }
    void update() override { ++updates; }
    void onShownChanged(bool) override { ++shownChanges; }
    std::vector<float> applied;
    int updates = 0;
    int shownChanges = 0;

private:
    bool note(const char* what) {
        log_->push_back(name_ + ":" + what);
        return true;
    }
    std::vector<std::string>* log_;
    std::string name_;
};

class Group : public TpViewGroup {
public:
    Group() : TpViewGroup(TpViewPosition{0, 0}, 0) {}
    bool hitTest(const TpPenEvent&) override { return true; }
};

TpPenEvent penAt(float x, float y) {
    return TpPenEvent(x, y, 0.5f, 0, TpPenEvent::Pen);
}

} // namespace

TEST(TpView, ShownEnabledAndOpacity) {
    std::vector<std::string> log;
    Probe view(0, 0, &log, "v");
    // The constructor set state 1; going back to 0 makes the first setShown(true) a real change.
    view.setState(0);
    view.setShown(true);
    EXPECT_EQ(view.updates, 1);
    EXPECT_EQ(view.shownChanges, 1);
    view.setShown(true);
    EXPECT_EQ(view.updates, 1) << "already shown: nothing";
    EXPECT_EQ(view.shownChanges, 1);

    view.setOpacity(0.8f);
    view.applied.clear();
    // The expected results match the former enabled state, not whether something changed: true,
    // then false, then false again for the call that re-enables the view. While disabled it
    // applies 0.3 of its opacity: 0.8 * 0.3 = 0.24.
    EXPECT_TRUE(view.setEnabled(false));
    ASSERT_EQ(view.applied.size(), 1u);
    EXPECT_FLOAT_EQ(view.applied[0], 0.24f);
    EXPECT_FALSE(view.setEnabled(false));
    EXPECT_EQ(view.applied.size(), 1u) << "unchanged: nothing applied";
    EXPECT_FALSE(view.setEnabled(true));
    EXPECT_FLOAT_EQ(view.applied.back(), 0.8f);
}

TEST(TpViewGroup, TopmostFirstWithCaptureAndMovesChildren) {
    std::vector<std::string> log;
    Group group;
    auto* under = new Probe(0, 0, &log, "under");
    auto* over = new Probe(5, 5, &log, "over");
    group.addChild(under);
    group.addChild(over);
    EXPECT_EQ(under->parent(), &group);
    // Overlapping at (7, 7): the child added last takes it, and keeps the
    // drag and the pen-up even far away.
    EXPECT_TRUE(group.onPenDown(penAt(7, 7)));
    EXPECT_TRUE(group.onPenDrag(penAt(300, 300)));
    EXPECT_TRUE(group.onPenUp(penAt(300, 300)));
    EXPECT_EQ(log, (std::vector<std::string>{"over:down", "over:drag", "over:up"}));
    log.clear();
    EXPECT_FALSE(group.onPenDrag(penAt(7, 7))) << "released: no more forwarding";
    EXPECT_TRUE(log.empty());
    // Seen from the upper probe at (5, 5) this is (-3, -3), outside, so the lower one gets the
    // event.
    EXPECT_TRUE(group.onPenDown(penAt(2, 2)));
    EXPECT_EQ(log, std::vector<std::string>{"under:down"});

    // Children move by the group's change of (10, -5), so (5, 5) becomes (15, 0).
    group.setPosition(TpViewPosition{10, -5});
    EXPECT_EQ(under->position(), (TpViewPosition{10, -5}));
    EXPECT_EQ(over->position(), (TpViewPosition{15, 0}));
    EXPECT_EQ(group.findChild(0), under);
    EXPECT_FALSE(group.removeChildAt(2));
    EXPECT_TRUE(group.removeChild(under));
    EXPECT_EQ(group.childCount(), 1);
}

TEST(TpImageView, HitToleranceTwoLeftThreeElsewhere) {
    TpImageView view(TpViewPosition{100, 200}, 1);
    view.setState(1);
    // Without pictures the view has no size and is hit from -2 to 3 across
    // and -3 to 3 up.
    struct Case {
        float x, y;
        bool hit;
    };
    // The fractional cases fit rounding before the comparison: 97.5 becomes 98, an offset of -2
    // that hits, where dropping the fraction would give -3 and miss.
    for (const Case c : {Case{97.5f, 200, true}, Case{96.5f, 200, false}, Case{100, 197, true},
                         Case{100, 196.4f, false}, Case{103, 203, true}, Case{104, 200, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(view.hitTest(penAt(c.x, c.y)), c.hit);
    }
    view.setState(0);
    EXPECT_FALSE(view.hitTest(penAt(100, 200)));
}
