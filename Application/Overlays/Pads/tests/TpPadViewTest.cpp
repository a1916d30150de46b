#include "Application/Overlays/Lagoon/TpLagoonOverlay.h"
#include "Application/Overlays/Pads/TpColorIndicator.h"
#include "Application/Overlays/Pads/TpColorPad.h"
#include "Application/Overlays/Pads/TpColorPadController.h"
#include "Application/Overlays/Pads/TpColorPalette.h"
#include "Application/Overlays/Pads/TpImageView.h"
#include "Application/Overlays/Pads/TpPadDiagnostics.h"
#include "Application/Overlays/Pads/TpPadView.h"

#include "Application/Document/TpSketchViewController.h"
#include "Application/Shell/EventCompressHelper.h"

#include "Components/Base/Utility/ktColorConversion.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"
#include "Components/Platform/Resources/Resources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gLines;

void capture(const std::string& line) {
    gLines.push_back(line);
}

TpPenEvent at(float x, float y) {
    return TpPenEvent(x, y, 0.5f, 0, TpPenEvent::Pen);
}

// A canvas view of 1000 x 700 with the program's pictures.
struct Canvas {
    Canvas() {
        platSetProgramFileName(KT_PADS_TEST_PROGRAM);
        setPadDiagnosticSink(&capture);
        gLines.clear();
        resetColorConversionHues();
        view.setViewSize(1000, 700);
    }
    ~Canvas() { setPadDiagnosticSink(nullptr); }
    TpSketchViewController view;
};

// A pad with the colour puck's pictures whose hotkey can be armed.
class TestPad : public TpPadView {
public:
    TestPad() : TpPadView(TpViewPosition{100, 100}) { eventCompressor().setCompressing(false); }
    std::vector<ktString::IString> padImageNames() override {
        return {u"color_puck_base.png", u"color_puck_over.png"};
    }
    void onCenterPressed() override { ++centrePresses; }
    void armHotkey() { hotkeyMode_ = true; }
    int centrePresses = 0;
};

} // namespace

TEST(TpPadView, RegionsOfThePuck) {
    struct Case {
        int32_t a, b, region;
    };
    for (const Case c : {Case{82, 84, TpPadView::kCloseButton}, Case{91, 93, TpPadView::kRim},
                         Case{46, 49, TpPadView::kCentre}, Case{46 + 25, 49, TpPadView::kCentre},
                         Case{46 + 26, 49, TpPadView::kRim}, Case{46, 49 - 47, TpPadView::kRim},
                         Case{46, 49 - 48, TpPadView::kOutside}, Case{94, 49, TpPadView::kOutside},
                         Case{72, 84, TpPadView::kCloseButton}, Case{-1, 49, TpPadView::kRim},
                         Case{-2, 49, TpPadView::kOutside}}) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ(TpPadView::regionAt(c.a, c.b), c.region);
    }
}

TEST(TpPadView, ShownAtItsPlaceDraggedByTheRimAndClosed) {
    Canvas canvas;
    TestPad pad;
    pad.setPosition(TpViewPosition{192, 32767});
    pad.toggleShown();
    EXPECT_TRUE(pad.isShown());
    EXPECT_EQ(pad.width(), 95);
    // Its lower edge 42 above the canvas's (its top 563 from the canvas's
    // top): view coordinates count upward.
    EXPECT_EQ(pad.position(), (TpViewPosition{192, 42}));

    // The rim drags the pad, kept on the canvas on each axis.
    const TpViewPosition start = pad.position();
    EXPECT_TRUE(pad.onPenDown(at(start.x + 76.0f, start.y + 49.0f)));
    EXPECT_EQ(pad.state(), 4);
    EXPECT_TRUE(pad.onPenDrag(at(start.x + 86.0f, start.y + 39.0f)));
    EXPECT_EQ(pad.position(), (TpViewPosition{start.x + 10, start.y - 10}));
    EXPECT_TRUE(pad.onPenDrag(at(start.x + 3000.0f, start.y + 5000.0f)));
    EXPECT_EQ(pad.position(), (TpViewPosition{1000 - 95, 700 - 95}));
    EXPECT_TRUE(pad.onPenDrag(at(-4000.0f, -4000.0f)));
    EXPECT_EQ(pad.position(), (TpViewPosition{0, 0}));
    EXPECT_TRUE(pad.onPenUp(at(-4000.0f, -4000.0f)));
    EXPECT_FALSE(pad.isMoving());

    // The close button hides it only when the pen comes up on it.
    pad.setPosition(TpViewPosition{300, 300});
    EXPECT_TRUE(pad.onPenDown(at(382.0f, 384.0f)));
    EXPECT_TRUE(pad.onPenUp(at(300.0f, 300.0f)));
    EXPECT_TRUE(pad.isShown());
    EXPECT_TRUE(pad.onPenDown(at(382.0f, 384.0f)));
    EXPECT_TRUE(pad.onPenUp(at(383.0f, 383.0f)));
    EXPECT_FALSE(pad.isShown());
    // Hidden, it takes nothing; outside, nothing either.
    EXPECT_FALSE(pad.onPenDown(at(346.0f, 349.0f)));
    pad.toggleShown();
    EXPECT_FALSE(pad.onPenDown(at(10.0f, 690.0f)));

    // With the hotkey held a press anywhere is the pad's centre press.
    pad.armHotkey();
    EXPECT_TRUE(pad.onPenDown(at(900.0f, 20.0f)));
    EXPECT_EQ(pad.centrePresses, 1);
    EXPECT_TRUE(pad.onPenDrag(at(950.0f, 20.0f)));
}

TEST(TpPadView, ACompressedDragIsAnsweredFromThePress) {
    Canvas canvas;
    TestPad pad;
    pad.eventCompressor().setCompressing(true);
    pad.toggleShown();
    const TpViewPosition p = pad.position();
    // The drag waits for the compressor's timer: the pad still answers that
    // it holds the pen, and a drag without its press is not its own.
    EXPECT_FALSE(pad.onPenDrag(at(p.x + 80.0f, p.y + 49.0f)));
    EXPECT_TRUE(pad.onPenDown(at(p.x + 76.0f, p.y + 49.0f)));
    EXPECT_TRUE(pad.onPenDrag(at(p.x + 90.0f, p.y + 49.0f)));
    EXPECT_TRUE(pad.onPenUp(at(p.x + 90.0f, p.y + 49.0f)));
    EXPECT_EQ(pad.position().x, p.x + 14) << "the pen-up delivered the waiting drag";
    EXPECT_FALSE(pad.onPenDrag(at(p.x + 95.0f, p.y + 49.0f)));
}

TEST(TpPadView, KeptOnTheCanvasSaysWhereItWas) {
    Canvas canvas;
    TestPad pad;
    pad.toggleShown();
    pad.setPosition(TpViewPosition{990, -20});
    EXPECT_EQ(pad.keepOnCanvas(), (TpViewPosition{905, 0}));
    EXPECT_EQ(gLines, (std::vector<std::string>{"Before: 990, -20\n", "After: 905, 0\n"}));
    // Without a sink the lines go to the log, whose channel is off: the
    // painter's console stays quiet.
    setPadDiagnosticSink(nullptr);
    testing::internal::CaptureStdout();
    pad.setPosition(TpViewPosition{990, -20});
    EXPECT_EQ(pad.keepOnCanvas(), (TpViewPosition{905, 0}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(TpColorIndicator, DragThresholdSaturationStepsAndTap) {
    EXPECT_EQ(TpColorIndicator::scaledDragThreshold(1.0f), 16);
    EXPECT_EQ(TpColorIndicator::scaledDragThreshold(1.5f), 24);
    EXPECT_EQ(TpColorIndicator::scaledDragThreshold(2.0f), 32);

    Canvas canvas;
    TpColorIndicator indicator(TpViewPosition{0, 0}, 1);
    indicator.setState(1);
    (void)indicator.loadImages();
    ASSERT_NE(indicator.swatch(), nullptr);
    indicator.setColor(ktColor(0.5f, 0.25f, 0.25f, 1.0f));
    const float s0 = colorToHSL(ktLinear::Point3f{0.5f, 0.25f, 0.25f}).y;

    EXPECT_TRUE(indicator.onPenDown(at(47, 47)));
    EXPECT_TRUE(indicator.onPenDrag(at(63, 47)));
    EXPECT_FALSE(indicator.isDragging()) << "16 units is not yet a drag";
    EXPECT_TRUE(indicator.onPenDrag(at(64, 47)));
    EXPECT_TRUE(indicator.isDragging());
    EXPECT_TRUE(indicator.inSaturationMode());
    EXPECT_EQ(gLines.front(), "check direction\n");
    // The one unit past the threshold counts.
    EXPECT_NEAR(indicator.saturation(), s0 + 0.002f, 1e-5);
    for (int step = 1; step <= 3; ++step) {
        indicator.onPenDrag(at(64.0f + 5.0f * float(step), 47));
        EXPECT_NEAR(indicator.saturation(), s0 + 0.002f + 0.01f * float(step), 1e-4);
    }
    // Up and down later in the same drag still move the saturation.
    indicator.onPenDrag(at(79, 57));
    EXPECT_NEAR(indicator.saturation(), s0 + 0.052f, 1e-4);
    EXPECT_TRUE(indicator.onPenUp(at(79, 57)));
    EXPECT_EQ(indicator.currentColorValue(), indicator.colorFromHsl());
    EXPECT_FALSE(indicator.isPressed()) << "a drag is no tap";

    // Vertical first: luminance.
    gLines.clear();
    indicator.onPenDown(at(47, 47));
    indicator.onPenDrag(at(49, 20));
    EXPECT_TRUE(indicator.inLuminanceMode());
    indicator.onPenUp(at(49, 20));
}

// The pad merges a drag's samples by time: a drag along the same path
// makes the same colour whether its every sample arrives or a few, or the
// last alone.
TEST(TpColorIndicator, ADragMakesTheSameColourHoweverFewOfItsSamplesArrive) {
    struct Case {
        const char* name;
        int toX, toY; // the drag's end from a press at (47, 47)
        float saturation, luminance; // their change
    };
    const Case cases[] = {
        {"up: lighter", 47, 163, 0.0f, 0.2f},
        {"down: darker", 47, 7, 0.0f, -0.048f},
        {"right: more saturated", 163, 47, 0.2f, 0.0f},
        {"left: less saturated", 3, 47, -0.056f, 0.0f},
    };
    const int everyNth[] = {1, 3, 7, 1000};
    Canvas canvas;
    for (const Case& c : cases)
        for (int nth : everyNth) {
            SCOPED_TRACE(testing::Message() << c.name << ", every " << nth << ". sample");
            TpColorIndicator indicator(TpViewPosition{0, 0}, 1);
            indicator.setState(1);
            (void)indicator.loadImages();
            indicator.setColor(ktColor(0.5f, 0.25f, 0.25f, 1.0f));
            const ktLinear::Point3f start = colorToHSL(ktLinear::Point3f{0.5f, 0.25f, 0.25f});
            indicator.onPenDown(at(47, 47));
            // Samples 4 units apart from the press to the end, every nth
            // of them delivered, and the end always.
            const int steps = std::max(std::abs(c.toX - 47), std::abs(c.toY - 47)) / 4;
            for (int i = 1; i <= steps; ++i)
                if (i % nth == 0 || i == steps)
                    indicator.onPenDrag(at(47.0f + float((c.toX - 47) * i / steps),
                                           47.0f + float((c.toY - 47) * i / steps)));
            ASSERT_TRUE(indicator.isDragging());
            EXPECT_NEAR(indicator.saturation(), std::clamp(start.y + c.saturation, 0.0f, 1.0f),
                        1e-4);
            EXPECT_NEAR(indicator.luminance(), std::clamp(start.z + c.luminance, 0.0f, 1.0f),
                        1e-4);
            indicator.onPenUp(at(float(c.toX), float(c.toY)));
        }
}

TEST(TpColorPad, TapOpensThePaletteAndColoursFlowOnce) {
    Canvas canvas;
    setDisplayByteOrder(true);
    TpColorPad& pad = TpColorPad::instance();
    pad.eventCompressor().setCompressing(false);
    pad.toggleShown();
    ASSERT_TRUE(pad.isShown());
    EXPECT_EQ(pad.position(), (TpViewPosition{192, 42}));
    EXPECT_TRUE(userPreferenceBool(u"Color Pad Visibility", true));

    // The controller passes on colours of others, not its own.
    const ktColor green(0.0f, 1.0f, 0.0f, 1.0f);
    getColorPadController()->setColor(green, getColorPadController());
    EXPECT_NE(pad.indicator()->currentColorValue(), green);
    int eyeDropper = 0;
    getColorPadController()->setColor(green, &eyeDropper);
    EXPECT_EQ(pad.indicator()->currentColorValue(), green);
    // The pad's picture shows the swatch at its centre: green in display
    // order.
    const uint32_t* pixels =
        reinterpret_cast<const uint32_t*>(TpLagoonOverlay::pixelsOf(pad.imageOfState(1)));
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[47 * 95 + 47], 0xFF00FF00u);

    // A tap on the swatch opens the palette with its colour.
    const TpViewPosition p = pad.position();
    EXPECT_TRUE(pad.onPenDown(at(p.x + 47.0f, p.y + 47.0f)));
    EXPECT_TRUE(pad.onPenUp(at(p.x + 47.0f, p.y + 47.0f)));
    EXPECT_TRUE(pad.palette()->isShown());
    EXPECT_FALSE(pad.indicator()->isShown());
    EXPECT_EQ(pad.palette()->colorFromHsl(), green);
    pad.onPaletteClosed();
    EXPECT_TRUE(pad.indicator()->isShown());
    EXPECT_FALSE(pad.palette()->isShown());

    // A preference reset of the palette kind puts the place back; another
    // kind leaves it.
    userPreferencePoint(u"Color Pad Position", ktIntPoint{192, 32767}) = ktIntPoint{5, 6};
    pad.onPreferencesReset(0x1);
    EXPECT_EQ(userPreferencePoint(u"Color Pad Position", ktIntPoint{192, 32767}).x, 5);
    pad.onPreferencesReset(0x2);
    EXPECT_EQ(userPreferencePoint(u"Color Pad Position", ktIntPoint{192, 32767}).x, 192);
    TpColorPad::destroyInstance();
    setDisplayByteOrder(false);
}

TEST(TpColorPalette, HuesOfTheRingAndTheDiamond) {
    struct Angle {
        float dx, dy, hue;
    };
    for (const Angle c : {Angle{46, 0, 0}, Angle{0, 46, 47}, Angle{-46, 0, 117}, Angle{0, -46, 235},
                          Angle{46, 46, 23 + 11 * 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
        const float hue = TpColorPalette::angleToHue(TpColorPalette::angleOf(c.dx, c.dy));
        EXPECT_NEAR(hue, c.hue, 0.01f);
        EXPECT_NEAR(TpColorPalette::angleToHue(TpColorPalette::hueToAngle(c.hue)), c.hue, 0.01f);
    }
    struct Keep {
        float x, y, kx, ky;
    };
    for (const Keep c : {Keep{40, 2, 34, 0}, Keep{30, 20, 20.4f, 13.6f}, Keep{10, -5, 10, -5},
                         Keep{-2, -50, 0, -34}, Keep{-30, 30, -17, 17}}) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        const TpColorPalette::Point kept = TpColorPalette::constrainToDiamond({c.x, c.y});
        EXPECT_NEAR(kept.x, c.kx, 1e-4);
        EXPECT_NEAR(kept.y, c.ky, 1e-4);
    }
    float s = 0, l = 0;
    TpColorPalette::diamondToSaturationLightness(0, 0, s, l);
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(l, 0.5f);
    TpColorPalette::diamondToSaturationLightness(0, -34, s, l);
    EXPECT_FLOAT_EQ(s, 0.5f);
    EXPECT_FLOAT_EQ(l, 0.0f);
}

TEST(TpColorPalette, PickAtReleaseAndFadeOnTicks) {
    Canvas canvas;
    struct Listener final : IColorPaletteListener {
        virtual ~Listener() = default;
        void onPaletteColorPicked(const ktColor& c) override { picked.push_back(c); }
        void onPaletteClosed() override { ++closed; }
        std::vector<ktColor> picked;
        int closed = 0;
    } listener;
    TpColorPalette palette(TpViewPosition{0, 0}, 2);
    palette.setListener(&listener);
    palette.setColor(ktColor(1.0f, 1.0f, 1.0f, 1.0f));
    palette.setShown(true);
    ASSERT_NE(palette.composite(), nullptr);
    EXPECT_EQ(palette.width(), 150);
    // On the ring at (0, 46) from the centre: hue 47; white becomes a
    // visible colour.
    EXPECT_TRUE(palette.onPenDown(at(75, 87 + 46)));
    EXPECT_NEAR(palette.hue(), 47.0f, 0.01f);
    EXPECT_FLOAT_EQ(palette.saturation(), 1.0f);
    EXPECT_FLOAT_EQ(palette.lightness(), 0.5f);
    EXPECT_TRUE(palette.onPenDrag(at(75 + 46, 87)));
    EXPECT_TRUE(listener.picked.empty()) << "nothing reaches the listener during the drag";
    EXPECT_TRUE(palette.onPenUp(at(75 + 46, 87)));
    ASSERT_EQ(listener.picked.size(), 1u);
    EXPECT_EQ(listener.picked[0], palette.colorFromHsl());
    EXPECT_NEAR(palette.hue(), 0.0f, 0.01f);

    // Away from it: 0.25 s at full opacity, then 0.15 s of fading, then
    // closed.
    EXPECT_FALSE(palette.onHover(at(400, 400)));
    for (int tick = 0; tick < 24; ++tick)
        palette.fadeTick();
    EXPECT_FLOAT_EQ(palette.fadeOpacity(), 1.0f);
    EXPECT_TRUE(palette.isShown());
    for (int tick = 0; tick < 8; ++tick)
        palette.fadeTick();
    EXPECT_GT(palette.fadeOpacity(), 0.3f);
    EXPECT_LT(palette.fadeOpacity(), 0.7f);
    // Back over it: whole again.
    EXPECT_TRUE(palette.onHover(at(75, 87)));
    EXPECT_FLOAT_EQ(palette.fadeOpacity(), 1.0f);
    EXPECT_FALSE(palette.isFading());
    palette.onHover(at(400, 400));
    for (int tick = 0; tick < 41; ++tick)
        palette.fadeTick();
    EXPECT_FALSE(palette.isShown());
    EXPECT_EQ(listener.closed, 1);
}
