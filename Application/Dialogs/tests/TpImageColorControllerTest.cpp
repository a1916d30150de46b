/*
 * Checks the number handling and the order of steps in the image colour controller, with plain
 * arrays in place of dialog controls. FieldsController overrides the controller's hooks:
 * setParameter and initialize write through showValue and showRange into its arrays, reads convert
 * those whole numbers into adjustment parameters, and performed adjustments are recorded as steps
 * instead of touching an image. onOk takes the values over and performResult then performs them
 * only if they change something, while applyNow performs regardless. The last test covers the
 * dialog's slider mapping, which needs no window.
 */
#include "Application/Dialogs/TpImageColorController.h"
#include "Application/Dialogs/Win32/TpWin32ImageColorDialog.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// The fields as numbers, as the dialog would hold them, and the steps the
// controller performs.
class FieldsController : public TpImageColorController {
public:
    explicit FieldsController(int32_t mode) : TpImageColorController(mode) {}

    struct Step {
        int32_t mode;
        float p1, p2, p3;
        bool flag;
    };
    // Whole numbers as the user sees them, after clamping but before conversion.
    std::array<int32_t, kParameterCount> fields{};
    // A pair left at 0, 0 means showRange was not called for that index.
    std::array<std::pair<int32_t, int32_t>, kParameterCount> ranges{};
    std::vector<Step> steps;
    bool grey = false;

    bool runDialog(TpSketchWindowController*) override { return true; }
    void showRange(int32_t i, int32_t a, int32_t b) override { ranges[size_t(i)] = {a, b}; }
    void showValue(int32_t i, int32_t v) override { fields[size_t(i)] = v; }
    // Goes through read(), which the tests call too, so both see the same conversion.
    float readValue(int32_t i) override { return read(i); }
    float read(int32_t i) { return convertedValue(i, fields[size_t(i)]); }
    bool isPreviewOn() override { return true; }
    bool isApplyHueToGrayOn() override { return grey; }
    bool isShowAllOn() override { return true; }

protected:
    // Records the call, so a test can count the adjustments and look at their parameters in order.
    void performImageColor(int32_t mode, float p1, float p2, float p3, bool flag) override {
        steps.push_back({mode, p1, p2, p3, flag});
    }
};

} // namespace

TEST(TpImageColorController, SettersClampAndReadsConvert) {
    // Clamping comes first and conversion works on the clamped value. Brightness is divided by
    // 150: 200 becomes 150 and passes on 1.0, and -75 passes on -0.5. Contrast is divided by 100
    // and has an uneven range, so -80 stops at -50 and passes on -0.5. Hue keeps its degrees but
    // changes sign: -400 stops at -180 and passes on 180.
    struct Case {
        int32_t index;
        int32_t typed;
        int32_t shown;
        float passedOn;
    };
    const Case cases[] = {
        {TpImageColorController::kBrightness, 200, 150, 1.0f},
        {TpImageColorController::kBrightness, -75, -75, -0.5f},
        {TpImageColorController::kContrast, -50, -50, -0.5f},
        {TpImageColorController::kContrast, -80, -50, -0.5f},
        {TpImageColorController::kContrast, 130, 100, 1.0f},
        {TpImageColorController::kHue, 30, 30, -30.0f},
        {TpImageColorController::kHue, -400, -180, 180.0f},
        {TpImageColorController::kSaturation, 101, 100, 1.0f},
        {TpImageColorController::kLightness, -25, -25, -0.25f},
        {TpImageColorController::kCyanRed, 40, 40, 0.4f},
        {TpImageColorController::kMagentaGreen, -150, -100, -1.0f},
        {TpImageColorController::kYellowBlue, 100, 100, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " typed " << c.typed);
        // The same mode serves every index, so limits and conversion must follow from the index
        // and not from the controller's mode.
        FieldsController controller(TpImageColorController::kBrightnessContrast);
        controller.setParameter(c.index, c.typed);
        EXPECT_EQ(controller.fields[size_t(c.index)], c.shown);
        EXPECT_FLOAT_EQ(controller.read(c.index), c.passedOn);
    }
}

TEST(TpImageColorController, InitializeSetsTheModesRangesAndZeroes) {
    FieldsController bc(TpImageColorController::kBrightnessContrast);
    // A non-zero filler tells fields that initialize zeroes from those it leaves alone: 0 and 1
    // are cleared, 2 keeps its 7.
    bc.fields.fill(7);
    bc.initialize();
    EXPECT_EQ(bc.ranges[0], std::make_pair(-150, 150));
    EXPECT_EQ(bc.ranges[1], std::make_pair(-50, 100));
    EXPECT_EQ(bc.ranges[2], std::make_pair(0, 0)) << "hue is not of this mode";
    EXPECT_EQ(bc.fields[0], 0);
    EXPECT_EQ(bc.fields[1], 0);
    EXPECT_EQ(bc.fields[2], 7);

    FieldsController hsl(TpImageColorController::kHueSaturation);
    hsl.initialize();
    EXPECT_EQ(hsl.ranges[2], std::make_pair(-180, 180));
    EXPECT_EQ(hsl.ranges[4], std::make_pair(-100, 100));

    FieldsController balance(TpImageColorController::kColorBalance);
    balance.fields.fill(9);
    balance.initialize();
    // Indices 5 to 7 are the three colour balance values; field 0 belongs to another mode and
    // keeps its 9.
    for (int32_t i = 5; i < 8; ++i) {
        EXPECT_EQ(balance.ranges[size_t(i)], std::make_pair(-100, 100));
        EXPECT_EQ(balance.fields[size_t(i)], 0);
    }
    EXPECT_EQ(balance.fields[0], 9);
}

TEST(TpImageColorController, OkWithZeroesPerformsNothingButApplyDoes) {
    FieldsController controller(TpImageColorController::kHueSaturation);
    controller.initialize();
    controller.applyNow();
    ASSERT_EQ(controller.steps.size(), 1u) << "Apply with zeroes still performs";
    EXPECT_EQ(controller.steps[0].mode, 1);
    // Zero values are not an error for onOk, which still returns true. It is performResult that
    // reports that nothing was done.
    EXPECT_TRUE(controller.onOk());
    EXPECT_FALSE(controller.performResult());
    EXPECT_EQ(controller.steps.size(), 1u) << "OK with zeroes performs nothing";

    controller.setParameter(TpImageColorController::kLightness, -40);
    controller.setParameter(TpImageColorController::kHue, 30);
    // onOk runs again so that the changed fields are taken over before the getter and
    // performResult use them.
    ASSERT_TRUE(controller.onOk());
    float hue = 0, saturation = 0, lightness = 0;
    controller.getHueSaturationLightness(hue, saturation, lightness);
    EXPECT_FLOAT_EQ(hue, -30.0f);
    EXPECT_FLOAT_EQ(lightness, -0.4f);
    EXPECT_TRUE(controller.performResult());
    ASSERT_EQ(controller.steps.size(), 2u);
    // The parameters arrive as hue, saturation, lightness: 30 turns into -30, the untouched
    // saturation stays 0 and -40 becomes -0.4.
    EXPECT_FLOAT_EQ(controller.steps[1].p1, -30.0f);
    EXPECT_FLOAT_EQ(controller.steps[1].p2, 0.0f);
    EXPECT_FLOAT_EQ(controller.steps[1].p3, -0.4f);
}

TEST(TpImageColorController, ColourBalanceCarriesTheGreyFlagButItAloneIsNoChange) {
    FieldsController controller(TpImageColorController::kColorBalance);
    controller.initialize();
    controller.grey = true;
    ASSERT_TRUE(controller.onOk());
    // The flag only modifies a balance change, so with the three values at zero there is nothing
    // to perform. Once yellow-blue is -20, passed on as -0.2, the flag travels along with the
    // step.
    EXPECT_FALSE(controller.hasAdjustment());
    controller.setParameter(TpImageColorController::kYellowBlue, -20);
    ASSERT_TRUE(controller.onOk());
    float cr = 0, mg = 0, yb = 0;
    bool grey = false;
    controller.getColorBalance(cr, mg, yb, grey);
    EXPECT_FLOAT_EQ(yb, -0.2f);
    EXPECT_TRUE(grey);
    EXPECT_TRUE(controller.performResult());
    ASSERT_EQ(controller.steps.size(), 1u);
    EXPECT_EQ(controller.steps[0].mode, 2);
    EXPECT_TRUE(controller.steps[0].flag);
    // Reset brings the mode's values back to zero.
    controller.resetValues();
    EXPECT_EQ(controller.fields[7], 0);
}

// Contrast runs from -50 to 100, and doubling its negative side gives the slider an even -100 to
// 100 with zero in the middle. So -30 sits at -60, while 70 stays at 70; brightness is already
// even and maps to itself.
TEST(TpWin32ImageColorDialog, ContrastSliderRunsAtTwiceTheNegativeValues) {
    struct Case {
        int32_t index, value, position;
    };
    const Case cases[] = {
        {TpImageColorController::kContrast, -50, -100},
        {TpImageColorController::kContrast, -30, -60},
        {TpImageColorController::kContrast, 70, 70},
        {TpImageColorController::kBrightness, -70, -70},
    };
    // Checks both directions, since a value must come back unchanged after a trip through the
    // slider.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << " value " << c.value);
        EXPECT_EQ(TpWin32ImageColorDialog::sliderPositionFor(c.index, c.value), c.position);
        EXPECT_EQ(TpWin32ImageColorDialog::valueForSliderPosition(c.index, c.position), c.value);
    }
    // An odd negative position is halved toward zero.
    EXPECT_EQ(
        TpWin32ImageColorDialog::valueForSliderPosition(TpImageColorController::kContrast, -99),
        -49);
}
