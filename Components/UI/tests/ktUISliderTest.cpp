/*
 * Checks a slider's value rules, the layout of its line and mark, its answers to the mouse and the
 * pixels it paints. The value and layout tests use bare sliders and tables of cases. The mouse
 * tests use SliderInPanel, which paints the slider once before any event is sent, because the
 * slider learns its place in the window from painting. Events go straight to the slider in window
 * coordinates, and SliderSignals collects what it emits.
 */
#include "Components/UI/ktUISlider.h"

#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowUpdateContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using ktUI::Slider;

namespace {

// The helpers below differ in the last two numbers: 1, 1 presses, 0, 1 moves with the button held,
// 1, 0 releases and 0, 0 just moves.
ktUI::MouseEvent mouseAt(double x, double y, int button, int buttons) {
    const ktLinear::Point2d p(x, y);
    return ktUI::MouseEvent(p, p, p, button, buttons, button ? 1 : 0, 0);
}
ktUI::MouseEvent pressAt(double x, double y) {
    return mouseAt(x, y, 1, 1);
}
ktUI::MouseEvent dragTo(double x, double y) {
    return mouseAt(x, y, 0, 1);
}
ktUI::MouseEvent releaseAt(double x, double y) {
    return mouseAt(x, y, 1, 0);
}
ktUI::MouseEvent hoverAt(double x, double y) {
    return mouseAt(x, y, 0, 0);
}

// Presses and values go to separate lists, so a test sees the order within each kind but not
// between the two.
struct SliderSignals {
    void onPressed(Slider*, bool down) { presses.push_back(down); }
    void onValue(Slider*, int v) { values.push_back(v); }
    std::vector<bool> presses;
    std::vector<int> values;
    ktRTB::Signal connections;
};

// An aggregate, so that the table of cases can write a part as {{x, y}, {width, height}}.
struct Placed {
    ktLinear::Point2d position;
    ktLinear::Pair2d size;
};

Placed placed(const ktUI::WindowLayoutItem* item) {
    return {item->position(), item->size()};
}

// A horizontal 150 x 30 slider at (10, 20) of a panel's root layout, with
// the default look, painted once into a 200 x 100 image so that it knows
// where it lies in the window.
struct SliderInPanel {
    // The image is made over this buffer, and the tests read painted pixels back from it, so the
    // vector must keep its size as long as the image is in use.
    SliderInPanel() : pixels(200 * 100, 0u) {
        panel = new ktUI::PanelWindow;
        slider = new Slider("slider", Slider::Horizontal);
        panel->rootLayout()->append(slider.get());
        slider->setPosition(10, 20);
        slider->setSize(150, 30);
        slider->applyDefaultLook();
        image = ktUI::imageFromPixels(200, 100, pixels.data());
        paint();
        // Connected after the set-up and the first paint, so that the lists start empty whatever
        // these emit.
        ktRTB::connect(slider->pressed, ktRTB::makeFunction(&signals, &SliderSignals::onPressed),
                       signals.connections);
        ktRTB::connect(slider->valueChanged, ktRTB::makeFunction(&signals, &SliderSignals::onValue),
                       signals.connections);
    }
    // signals is the last member and is destroyed first; the slider must be cut off from it before
    // that.
    ~SliderInPanel() { signals.connections.disconnectAll(); }
    // Can be called again after a change: each call makes a new context over the same image, and
    // the result shows in pixels.
    void paint() {
        kt::RefPtr<ktUI::WindowUpdateContext> context(
            new ktUI::WindowUpdateContext(panel.get(), image.get()));
        panel->visit(*context);
    }
    // Image rows run upward like the toolkit's y.
    uint32_t at(int x, int y) const { return pixels[size_t(y) * 200 + size_t(x)]; }
    // Bypasses the panel and returns the slider's own answer, which tells whether it took the
    // event.
    bool send(ktUI::MouseEvent event) { return slider->onMouse(event); }
    int markState() const { return slider->markItem()->rep()->state(); }

    // Declared before image so that it is destroyed after it.
    std::vector<uint32_t> pixels;
    kt::RefPtr<ktUI::PanelWindow> panel;
    kt::RefPtr<Slider> slider;
    kt::RefPtr<ktUI::Image> image;
    SliderSignals signals;
};

} // namespace

TEST(Slider, ValuesSnapTowardZeroAndClampToTheRange) {
    kt::RefPtr<Slider> fresh(new Slider("s", Slider::Horizontal));
    int lo = -1, hi = -1;
    fresh->range(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(fresh->step(), 1);
    EXPECT_EQ(fresh->value(), 100);

    // Snapping drops the remainder toward zero, so with a step of 10, 57 gives 50 and -57 gives
    // -50, not -60. The other rows clamp -57 to 0, accept the ends of the range in reverse order,
    // take a step of 0 as no snapping, and hold the value at 5 in a range of one value.
    struct Case {
        int a, b, step, value, expected;
    } cases[] = {
        {0, 100, 1, 50, 50},       {0, 100, 10, 57, 50},  {0, 100, 10, -57, 0},
        {-100, 100, 10, -57, -50}, {100, 0, 1, 150, 100}, {0, 100, 0, 57, 57},
        {5, 5, 1, 40, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        kt::RefPtr<Slider> s(new Slider("s", Slider::Horizontal));
        s->setRange(c.a, c.b, c.step);
        // Clears the dirty mark left by the construction and setRange, so that the isDirty check
        // below speaks for setValue alone.
        s->refresh();
        s->setValue(c.value);
        EXPECT_EQ(s->value(), c.expected);
        EXPECT_TRUE(s->isDirty());
    }
    // The same value again is no change.
    kt::RefPtr<Slider> s(new Slider("s", Slider::Horizontal));
    // A new slider stands at 100, so this first call is a real change; the refresh then clears its
    // mark.
    s->setValue(50);
    s->refresh();
    s->setValue(50);
    EXPECT_FALSE(s->isDirty());
}

TEST(Slider, PartsFollowTheSizeAndTheValue) {
    // The mark's place is relative to the line. The horizontal line is 150 - 2 = 148 long and the
    // mark 8, which leaves 140 of travel: value 50 of 100 puts the mark at 70. Across the slider
    // both are centred: (30 - 16) / 2 = 7 for the line and (16 - 12) / 2 = 2 for the mark. The
    // vertical slider has 198 - 8 = 190 of travel, and its value grows upward with y.
    struct Case {
        const char* what;
        int orientation, width, height, minimum, maximum, value;
        Placed line, mark;
    } cases[] = {
        {"horizontal at 50",
         Slider::Horizontal,
         150,
         30,
         0,
         100,
         50,
         {{1, 7}, {148, 16}},
         {{70, 2}, {8, 12}}},
        {"horizontal at 0",
         Slider::Horizontal,
         150,
         30,
         0,
         100,
         0,
         {{1, 7}, {148, 16}},
         {{0, 2}, {8, 12}}},
        {"vertical at 0",
         Slider::Vertical,
         20,
         200,
         0,
         100,
         0,
         {{2, 1}, {16, 198}},
         {{2, 0}, {12, 8}}},
        {"vertical at 100",
         Slider::Vertical,
         20,
         200,
         0,
         100,
         100,
         {{2, 1}, {16, 198}},
         {{2, 190}, {12, 8}}},
        // An empty range keeps the mark at the line's start.
        {"empty range",
         Slider::Horizontal,
         150,
         30,
         5,
         5,
         5,
         {{1, 7}, {148, 16}},
         {{0, 2}, {8, 12}}},
        // A line no longer than the mark: no travel, the mark at the start.
        {"no travel", Slider::Horizontal, 10, 30, 0, 100, 50, {{1, 7}, {8, 16}}, {{0, 2}, {8, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kt::RefPtr<Slider> s(new Slider("s", c.orientation));
        s->setSize(c.width, c.height);
        s->setRange(c.minimum, c.maximum, 1);
        s->setValue(c.value);
        s->applyDefaultLook();
        // The parts are read with no refresh in between, so applyDefaultLook has to leave them
        // laid out for the size, range and value set before it.
        const Placed line = placed(s->lineItem()), mark = placed(s->markItem());
        EXPECT_EQ(line.position.x, c.line.position.x);
        EXPECT_EQ(line.position.y, c.line.position.y);
        EXPECT_EQ(line.size.x, c.line.size.x);
        EXPECT_EQ(line.size.y, c.line.size.y);
        EXPECT_EQ(mark.position.x, c.mark.position.x);
        EXPECT_EQ(mark.position.y, c.mark.position.y);
        EXPECT_EQ(mark.size.x, c.mark.size.x);
        EXPECT_EQ(mark.size.y, c.mark.size.y);
    }
}

TEST(Slider, APressOnTheLineJumpsAndADragFollows) {
    SliderInPanel t;
    // The line starts at window x 11; the mark's middle is 4 pixels in, and
    // 140 pixels of travel span the range.
    EXPECT_TRUE(t.send(pressAt(85, 35)));
    // 85 - 11 - 4 = 70 pixels along the travel, and 70 x 100 / 140 = 50.
    EXPECT_EQ(t.slider->value(), 50);
    EXPECT_TRUE(t.send(dragTo(99, 35)));
    EXPECT_TRUE(t.send(dragTo(99, 80))); // off the slider, same x
    EXPECT_TRUE(t.send(releaseAt(99, 80)));
    // 99 - 11 - 4 = 84 pixels give 84 x 100 / 140 = 60.
    EXPECT_EQ(t.slider->value(), 60);
    // The second drag had the same x and so the same value, and it emitted nothing.
    EXPECT_EQ(t.signals.values, (std::vector<int>{50, 60}));
    EXPECT_EQ(t.signals.presses, (std::vector<bool>{true, false}));
    // setValue by the program emits nothing.
    t.slider->setValue(10);
    EXPECT_EQ(t.signals.values.size(), 2u);
}

TEST(Slider, APressBesideTheLineOnlyStartsTracking) {
    SliderInPanel t;
    // Starts from 0 instead of the default 100, so that a jump caused by the press would show.
    t.slider->setValue(0);
    t.slider->refresh();
    EXPECT_TRUE(t.send(pressAt(85, 22)));
    // y 22 is on the slider but below the line, which covers y 27 to 42. The press is taken, yet
    // the value stays.
    EXPECT_EQ(t.slider->value(), 0);
    EXPECT_TRUE(t.send(dragTo(113, 22)));
    // The value comes from where the pointer is, not from how far it moved: 113 - 11 - 4 = 98
    // pixels, and 98 x 100 / 140 = 70. A distance of 28 pixels from the press would have given 20.
    EXPECT_EQ(t.slider->value(), 70);
    EXPECT_TRUE(t.send(releaseAt(113, 22)));
    EXPECT_EQ(t.signals.values, (std::vector<int>{70}));
    // Leaving ends the tracking; a press outside is then not the slider's.
    EXPECT_TRUE(t.send(hoverAt(180, 90)));
    // The slider covers x 10 to 159 and y 20 to 49. The hover at (180, 90) was still answered with
    // true because it ended the tracking.
    EXPECT_FALSE(t.send(pressAt(180, 90)));
}

TEST(Slider, TheMarkShowsHoverAndPressAndPaintsOverTheLine) {
    SliderInPanel t;
    // Refreshed and painted before the events, because they are aimed at the mark's new place.
    t.slider->setValue(70);
    t.slider->refresh();
    t.paint();
    // The mark lies 98 pixels along the line: window x 109..116, y 29..40.
    EXPECT_TRUE(t.send(hoverAt(112, 35)));
    EXPECT_EQ(t.markState(), ktUI::WindowLayoutItemRep::Over);
    EXPECT_TRUE(t.send(pressAt(112, 35)));
    EXPECT_EQ(t.markState(), ktUI::WindowLayoutItemRep::Pressed);
    EXPECT_TRUE(t.send(releaseAt(112, 35)));
    EXPECT_TRUE(t.send(hoverAt(190, 90)));
    EXPECT_EQ(t.markState(), ktUI::WindowLayoutItemRep::Normal);

    t.paint();
    // The line is a 2-pixel bar across the line's middle (rows 34 and 35),
    // the mark a box in its normal colour.
    const uint32_t lineColor = 0xFFC8F0FAu, markColor = 0xFF64C8C8u;
    // x 30 is far to the left of the mark, so this column shows the line alone.
    EXPECT_EQ(t.at(30, 34), lineColor);
    EXPECT_EQ(t.at(30, 35), lineColor);
    EXPECT_EQ(t.at(30, 33), 0u);
    EXPECT_EQ(t.at(30, 36), 0u);
    // Row 30 is inside the mark but below the bar of the line, so the colour here can come from
    // the mark alone.
    EXPECT_EQ(t.at(112, 30), markColor);
    // The mark still begins at 109: pressing it at 112 did not pull its middle under the pointer.
    EXPECT_EQ(t.at(108, 30), 0u);

    t.slider->setDisabled(true);
    EXPECT_FALSE(t.slider->isEnabled());
    // The same point gave Over while the slider was enabled; now the mark must keep its disabled
    // look.
    t.send(hoverAt(112, 35));
    EXPECT_EQ(t.markState(), ktUI::WindowLayoutItemRep::Disabled);
}
