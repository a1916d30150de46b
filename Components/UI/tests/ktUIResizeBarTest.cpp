/*
 * Drives a resize bar with made-up mouse events and records the signals it sends. A press starts a
 * drag, moves ask for new sizes derived from the distance to the pressed point, and a release ends
 * it. The sizes are kept within the limits, and a size equal to the last one asked for is not sent
 * again.
 */
#include "Components/UI/ktUIResizeBar.h"

#include "Components/UI/ktUIMouseEvent.h"

#include <gtest/gtest.h>

#include <vector>

using ktUI::ResizeBar;

namespace {

// Without a window the screen points are taken as native ones (y down).
ktUI::MouseEvent atScreen(double x, double y, int button, int buttons) {
    const ktLinear::Point2d p(x, y);
    // The click count is 1 when a button changes and 0 for a move, as in real events.
    return ktUI::MouseEvent(p, p, p, button, buttons, button ? 1 : 0, 0);
}

// One list keeps all three signals in order: -1 marks the start, -2 the end, and positive numbers
// are the sizes asked for.
struct ResizeSignals {
    void onStarted() { log.push_back(-1); }
    void onResized(int size) { log.push_back(size); }
    void onEnded() { log.push_back(-2); }
    std::vector<int> log;
    ktRTB::Signal connections;
};

struct BarOnTarget {
    explicit BarOnTarget(int side) {
        target = new ktUI::WindowLayoutItem("target");
        target->setSize(300, 250);
        bar = new ResizeBar(nullptr, target.get(), side, 4);
        bar->setSizeLimits(100, 400);
        ktRTB::connect(bar->resizeStarted, ktRTB::makeFunction(&s, &ResizeSignals::onStarted),
                       s.connections);
        ktRTB::connect(bar->resized, ktRTB::makeFunction(&s, &ResizeSignals::onResized),
                       s.connections);
        ktRTB::connect(bar->resizeEnded, ktRTB::makeFunction(&s, &ResizeSignals::onEnded),
                       s.connections);
    }
    // s is destroyed before bar, because members go in reverse order of declaration. The bar's
    // signals must be disconnected first, or they would still point at it.
    ~BarOnTarget() { s.connections.disconnectAll(); }
    bool send(ktUI::MouseEvent event) { return bar->onMouse(event); }

    kt::RefPtr<ktUI::WindowLayoutItem> target;
    kt::RefPtr<ResizeBar> bar;
    ResizeSignals s;
};

} // namespace

TEST(ResizeBar, DragsAskForSizesWithinTheLimits) {
    struct Case {
        int side;
        double dx, dy;
        std::vector<int> expected;
    } cases[] = {
        // 30 down, then far past the maximum twice (400 once), then back.
        {ResizeBar::Bottom, 0, 30, {-1, 280, 400, 250, -2}},
        {ResizeBar::Top, 0, -30, {-1, 280, 400, 250, -2}},
        {ResizeBar::Right, 30, 0, {-1, 330, 400, 300, -2}},
        {ResizeBar::Left, -30, 0, {-1, 330, 400, 300, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        BarOnTarget t(c.side);
        EXPECT_TRUE(t.send(atScreen(500, 500, 1, 1)));
        EXPECT_TRUE(t.send(atScreen(500 + c.dx, 500 + c.dy, 0, 1)));
        EXPECT_TRUE(t.send(atScreen(500 + 7 * c.dx, 500 + 7 * c.dy, 0, 1)));
        EXPECT_TRUE(t.send(atScreen(500 + 8 * c.dx, 500 + 8 * c.dy, 0, 1)));
        EXPECT_TRUE(t.send(atScreen(500, 500, 0, 1)));
        EXPECT_TRUE(t.send(atScreen(500, 500, 1, 0)));
        EXPECT_EQ(t.s.log, c.expected);
    }
}

TEST(ResizeBar, BelowTheMinimumAndAfterLeavingNothingMoves) {
    BarOnTarget t(ResizeBar::Bottom);
    t.send(atScreen(0, 500, 1, 1));
    // 250 - 200 = 50, so the bar asks for the minimum of 100.
    t.send(atScreen(0, 300, 0, 1)); // 50 high is below 100
    t.send(atScreen(0, 0, 1, 0));
    // A new drag starts from zero again: the same point asks again.
    t.send(atScreen(0, 500, 1, 1));
    t.send(atScreen(0, 300, 0, 1));
    // Leaving ends the drag without the end signal, which is why the log stops at 100 with no -2
    // after it.
    EXPECT_TRUE(t.bar->onLeave());
    EXPECT_FALSE(t.bar->isDragging());
    // Without a drag a held button is not the bar's.
    EXPECT_FALSE(t.send(atScreen(0, 250, 0, 1)));
    EXPECT_EQ(t.s.log, (std::vector<int>{-1, 100, -2, -1, 100}));
}

TEST(ResizeBar, TakesTheTargetsLengthOnce) {
    BarOnTarget t(ResizeBar::Bottom);
    // The target got its size before the bar existed, so the bar still has its thickness of 4 as
    // length. It takes the length at the target's next size change and ignores later ones.
    EXPECT_EQ(t.bar->size().x, 4);
    t.target->setSize(320, 250);
    EXPECT_EQ(t.bar->size().x, 320);
    EXPECT_EQ(t.bar->size().y, 4);
    t.target->setSize(500, 250);
    EXPECT_EQ(t.bar->size().x, 320);

    // A bar on a vertical side takes the target's height and keeps 4 as its width.
    BarOnTarget side(ResizeBar::Right);
    side.target->setSize(300, 260);
    EXPECT_EQ(side.bar->size().x, 4);
    EXPECT_EQ(side.bar->size().y, 260);
}
