/*
 * Drives a scroll bar with hand-made mouse and wheel events and checks how its parts are laid out,
 * where its thumb goes and which signals it emits. BarInPanel puts the bar in a panel, refreshes
 * it and then connects its signals to BarSignals, which writes them to one log in order of
 * arrival. A test changes the bar or sends it an event, refreshes it where the parts must be laid
 * out anew, and compares sizes, positions and the log.
 */
#include "Components/UI/ktUIScrollBar.h"

#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWheelEvent.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ktUI::ScrollBar;

namespace {

// The same point serves as all three positions of the event. A button of 0 with buttons of 1 makes
// a motion with the button held, and 1 with 0 makes a release.
ktUI::MouseEvent mouseAt(double x, double y, int button, int buttons) {
    const ktLinear::Point2d p(x, y);
    return ktUI::MouseEvent(p, p, p, button, buttons, button ? 1 : 0, 0);
}

// All receivers append to the same log, so a test checks the order across different signals as
// well as their values.
struct BarSignals {
    // Cuts the number to four characters instead of rounding it: 0.5 becomes "0.500000" and then
    // "0.50", while 0.297 would be logged as "0.29".
    void note(const char* what, double v) {
        log.push_back(what + std::string(" ") + std::to_string(v).substr(0, 4));
    }
    void onHome(ScrollBar*, double v) { note("home", v); }
    void onEnd(ScrollBar*, double v) { note("end", v); }
    void onNextPage(ScrollBar*, double v) { note("next", v); }
    void onPrevPage(ScrollBar*, double v) { note("prev", v); }
    void onWheel(ScrollBar*, double v) { note("wheel", v); }
    void onThumbPressed(ScrollBar*) { log.push_back("thumb pressed"); }
    void onThumbDragged(ScrollBar*, double v) { note("dragged", v); }
    void onThumbReleased(ScrollBar*) { log.push_back("thumb released"); }
    std::vector<std::string> log;
    ktRTB::Signal connections;
};

// A bar at (10, 10) of a panel's root layout, with reps on its arrows and
// track (as a pane's look gives them), refreshed once.
struct BarInPanel {
    BarInPanel(int orientation, bool arrows, int length, int content) {
        panel = new ktUI::PanelWindow;
        panel->setGeometry(ktUI::Rectangle(0, 0, 400, 300));
        bar = new ScrollBar(panel.get(), "bar", orientation);
        bar->setArrowsShown(arrows);
        panel->rootLayout()->append(bar.get());
        bar->setPosition(10, 10);
        bar->setLength(length);
        bar->setContentLength(content);
        bar->setTrackColors(new ktUI::Color(1, 1, 1, 255), nullptr, nullptr, nullptr);
        ScrollBar::setItemColors(bar->homeArrow(), new ktUI::Color(2, 2, 2, 255), nullptr, nullptr,
                                 nullptr);
        ScrollBar::setItemColors(bar->endArrow(), new ktUI::Color(3, 3, 3, 255), nullptr, nullptr,
                                 nullptr);
        // Lays out the parts before any signal is connected, so nothing emitted during the set-up
        // can reach the log.
        bar->refresh();
        auto& s = signals;
        ktRTB::connect(bar->homePressed, ktRTB::makeFunction(&s, &BarSignals::onHome),
                       s.connections);
        ktRTB::connect(bar->endPressed, ktRTB::makeFunction(&s, &BarSignals::onEnd), s.connections);
        ktRTB::connect(bar->nextPagePressed, ktRTB::makeFunction(&s, &BarSignals::onNextPage),
                       s.connections);
        ktRTB::connect(bar->prevPagePressed, ktRTB::makeFunction(&s, &BarSignals::onPrevPage),
                       s.connections);
        ktRTB::connect(bar->wheelScrolled, ktRTB::makeFunction(&s, &BarSignals::onWheel),
                       s.connections);
        ktRTB::connect(bar->thumbPressed, ktRTB::makeFunction(&s, &BarSignals::onThumbPressed),
                       s.connections);
        ktRTB::connect(bar->thumbDragged, ktRTB::makeFunction(&s, &BarSignals::onThumbDragged),
                       s.connections);
        ktRTB::connect(bar->thumbReleased, ktRTB::makeFunction(&s, &BarSignals::onThumbReleased),
                       s.connections);
    }
    // signals is declared after bar and so is destroyed before it. Disconnecting first keeps the
    // bar from calling a receiver that no longer exists.
    ~BarInPanel() { signals.connections.disconnectAll(); }
    // Presses and releases at a point of the bar (relative to its corner).
    bool press(double x, double y) { return send(mouseAt(10 + x, 10 + y, 1, 1)); }
    bool drag(double x, double y) { return send(mouseAt(10 + x, 10 + y, 0, 1)); }
    bool release(double x, double y) { return send(mouseAt(10 + x, 10 + y, 1, 0)); }
    // Answers what the press returned; the release's answer is dropped. The refresh lays the parts
    // out again, so that a following click meets the thumb and page areas at their new places.
    bool click(double x, double y) {
        const bool pressed = press(x, y);
        release(x, y);
        bar->refresh();
        return pressed;
    }
    // Hands the event straight to the bar without going through the panel. The point must
    // therefore be in the panel's coordinates, which is why press, drag and release add the bar's
    // corner of 10.
    bool send(ktUI::MouseEvent event) { return bar->onMouse(event); }

    kt::RefPtr<ktUI::PanelWindow> panel;
    kt::RefPtr<ScrollBar> bar;
    BarSignals signals;
};

} // namespace

// The thumb takes the share of the track that the bar's length has in the content: 200 x 200 / 400
// = 100, or 168 x 200 / 400 = 84 with arrows. The visible length agrees with the thumb turned back
// into content pixels, so the enlarged thumb of the long content gives 14 x 10000 / 200 = 700.
TEST(ScrollBar, GeometryFollowsLengthContentAndArrows) {
    // With arrows the track loses 32 pixels. Both arrows lie after it, each 14 long with a pixel
    // free on either side: 169 to 182 and 185 to 198. homeX and endX are not looked at in the rows
    // without arrows.
    struct Case {
        const char* what;
        bool arrows;
        int length, content;
        double value;
        double trackLength, thumbLength;
        int thumbMax, thumbPosition, visibleLength;
        double homeX, endX;
    } cases[] = {
        {"plain", false, 200, 400, 0.5, 200, 100, 100, 50, 200, 0, 0},
        {"with arrows", true, 200, 400, 0.0, 168, 84, 84, 0, 200, 169, 185},
        // A thumb shorter than the track contents' thickness is made that long.
        {"long content", false, 200, 10000, 0.0, 200, 14, 186, 0, 700, 0, 0},
        // Without content the thumb fills the track and cannot move.
        {"no content", false, 200, 0, 1.0, 200, 200, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarInPanel t(ScrollBar::Horizontal, c.arrows, c.length, c.content);
        t.bar->setValue(c.value);
        t.bar->refresh();
        EXPECT_EQ(t.bar->track()->size().x, c.trackLength);
        EXPECT_EQ(t.bar->thumb()->size().x, c.thumbLength);
        // Starting from -1, which no row expects, shows that thumbRange writes both ends.
        int lo = -1, hi = -1;
        t.bar->thumbRange(lo, hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, c.thumbMax);
        EXPECT_EQ(t.bar->thumbPosition(), c.thumbPosition);
        EXPECT_EQ(t.bar->visibleLength(), c.visibleLength);
        // The two page areas fill what the thumb leaves of the track: in the plain row 50 before
        // it and 200 - 100 - 50 = 50 after it.
        EXPECT_EQ(t.bar->pageBefore()->size().x, c.thumbPosition);
        EXPECT_EQ(t.bar->pageAfter()->size().x,
                  std::max(0.0, c.trackLength - c.thumbLength - c.thumbPosition));
        if (c.arrows) {
            EXPECT_EQ(t.bar->homeArrow()->position().x, c.homeX);
            EXPECT_EQ(t.bar->endArrow()->position().x, c.endX);
            EXPECT_EQ(t.bar->homeArrow()->size().x, 14);
        }
    }
}

TEST(ScrollBar, ContentNotLongerThanTheBarDisablesIt) {
    BarInPanel t(ScrollBar::Horizontal, true, 200, 150);
    EXPECT_FALSE(t.bar->isEnabled());
    EXPECT_FALSE(t.bar->thumb()->isVisible());
    EXPECT_FALSE(t.bar->thumbMiddle()->isVisible());
    EXPECT_EQ(t.bar->track()->rep()->state(), ktUI::WindowLayoutItemRep::Disabled);
    EXPECT_EQ(t.bar->homeArrow()->rep()->state(), ktUI::WindowLayoutItemRep::Disabled);
    // Presses on the track or an arrow move nothing and say nothing.
    t.click(100, 8);
    // 176 lies on the home arrow, which covers 169 to 182; the click at 100 was on the track.
    t.click(176, 8);
    EXPECT_EQ(t.bar->thumbPosition(), 0);
    EXPECT_TRUE(t.signals.log.empty());

    // Content of 300 is longer than the bar's 200, so the same bar comes back to life. The refresh
    // comes before the checks because they read the state of the parts.
    t.bar->setContentLength(300);
    t.bar->refresh();
    EXPECT_TRUE(t.bar->isEnabled());
    EXPECT_TRUE(t.bar->thumb()->isVisible());
    EXPECT_EQ(t.bar->track()->rep()->state(), ktUI::WindowLayoutItemRep::Normal);
    EXPECT_EQ(t.bar->endArrow()->rep()->state(), ktUI::WindowLayoutItemRep::Normal);
}

TEST(ScrollBar, PressesMoveByPagesAndLines) {
    BarInPanel t(ScrollBar::Horizontal, false, 200, 400);
    // The page after the thumb: 200 visible content pixels are 100 track
    // pixels.
    EXPECT_TRUE(t.click(150, 8));
    // The thumb covered 0 to 99, so 150 was in the page after it. A move of 100 reaches the end of
    // the range, hence the value 1.00.
    EXPECT_EQ(t.bar->thumbPosition(), 100);
    // The thumb now covers 100 to 199, which puts 50 in the page before it.
    EXPECT_TRUE(t.click(50, 8));
    EXPECT_EQ(t.bar->thumbPosition(), 0);
    EXPECT_EQ(t.signals.log, (std::vector<std::string>{"next 1.00", "prev 0.00"}));

    // With arrows a line of 1 content pixel is 168 / 400 = 0 track pixels.
    BarInPanel a(ScrollBar::Horizontal, true, 200, 400);
    // The end arrow takes the press and emits its signal even though the thumb stays where it is;
    // this is the first "end 0.00" in the log.
    EXPECT_TRUE(a.click(190, 8));
    EXPECT_EQ(a.bar->thumbPosition(), 0);
    a.bar->setLineStep(100);
    a.click(190, 8); // end: 168 x 100 / 400 = 42
    EXPECT_EQ(a.bar->thumbPosition(), 42);
    a.click(176, 8); // home
    EXPECT_EQ(a.bar->thumbPosition(), 0);
    // The range is 168 - 84 = 84, so a thumb at 42 is logged as 0.50.
    EXPECT_EQ(a.signals.log, (std::vector<std::string>{"end 0.00", "end 0.50", "home 0.00"}));
}

TEST(ScrollBar, TheThumbFollowsADragAlongTheBar) {
    BarInPanel t(ScrollBar::Horizontal, false, 200, 400);
    // The thumb covers 0 to 99, so the press at 20 takes hold of it. What counts from then on is
    // the distance from that point: 50 - 20 = 30, or 0.30 of the range of 100.
    EXPECT_TRUE(t.press(20, 8));
    EXPECT_TRUE(t.bar->isDraggingThumb());
    t.drag(50, 8);
    t.drag(50, 40); // across the bar does not matter
    EXPECT_EQ(t.bar->thumbPosition(), 30);
    t.release(50, 40); // beside the bar: the drag ends all the same
    EXPECT_FALSE(t.bar->isDraggingThumb());
    // The second drag left the thumb at 30 and is logged all the same: each drag event emits,
    // whether or not the value changed.
    EXPECT_EQ(t.signals.log, (std::vector<std::string>{"thumb pressed", "dragged 0.30",
                                                       "dragged 0.30", "thumb released"}));

    // Vertical: the thumb's position grows downward while y grows upward,
    // so dragging up lowers it.
    BarInPanel v(ScrollBar::Vertical, false, 200, 400);
    v.bar->setValue(0.5);
    v.bar->refresh();
    EXPECT_EQ(v.bar->thumb()->position().y, 50); // 200 - 100 - 50
    // 100 is inside the thumb, which covers y 50 to 149. Dragging up by 20 takes the position from
    // 50 to 30.
    v.press(8, 100);
    v.drag(8, 120);
    EXPECT_EQ(v.bar->thumbPosition(), 30);
    v.release(8, 120);
}

TEST(ScrollBar, AWheelNotchMovesThirtySevenAndAHalfContentPixels) {
    BarInPanel t(ScrollBar::Horizontal, false, 200, 400);
    const ktLinear::Point2d p(50, 18);
    // 37.5 content pixels are 18.75 track pixels, truncated.
    ktUI::WheelEvent toward(-15.0, true, p, p, p, 0, 0);
    // A negative delta moves toward the end of the bar. The position of 18 in a range of 100 gives
    // the logged 0.18.
    EXPECT_TRUE(t.bar->onWheel(toward));
    EXPECT_EQ(t.bar->thumbPosition(), 18);
    ktUI::WheelEvent away(15.0, true, p, p, p, 0, 0);
    t.bar->onWheel(away);
    EXPECT_EQ(t.bar->thumbPosition(), 0);
    EXPECT_EQ(t.signals.log, (std::vector<std::string>{"wheel 0.18", "wheel 0.00"}));
}

TEST(ScrollBar, HoverAndLeaveChangeTheTrackedPartsLook) {
    BarInPanel t(ScrollBar::Horizontal, true, 200, 400);
    auto* end = t.bar->endArrow();
    // The panel's point (200, 18) is (190, 8) in the bar, on the end arrow.
    EXPECT_TRUE(t.send(mouseAt(10 + 190, 18, 0, 0)));
    EXPECT_EQ(end->rep()->state(), ktUI::WindowLayoutItemRep::Over);
    EXPECT_TRUE(t.bar->onLeave());
    EXPECT_EQ(end->rep()->state(), ktUI::WindowLayoutItemRep::Normal);
    // The first onLeave had a tracked part to let go and answered true; now none is left.
    EXPECT_FALSE(t.bar->onLeave());
    // Motion outside the bar, with nothing tracked, is not the bar's.
    EXPECT_FALSE(t.send(mouseAt(400, 400, 0, 0)));
}
