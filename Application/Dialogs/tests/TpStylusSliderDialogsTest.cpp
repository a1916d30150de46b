/*
 * Checks the conversions between slider positions and stylus settings, and that both settings live
 * in the user preferences. The pen pressure slider runs backwards, from 2.0 at position 0 down to
 * 1.0 at position 100, while steady stroke is simply the position divided by 100.
 */
#include "Application/Dialogs/TpPenPressureController.h"
#include "Application/Dialogs/TpSteadyStrokeController.h"

#include "Components/Base/Values/ktUserPreference.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(TpPenPressureController, SliderAndMultiplierMapInSinglePrecision) {
    struct Case {
        float multiplier;
        int position;
    };
    const Case cases[] = {{1.0f, 100}, {2.0f, 0}, {1.75f, 25}, {1.5f, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "multiplier " << c.multiplier);
        EXPECT_EQ(TpPenPressureController::sliderPositionFor(c.multiplier), c.position);
        // Compared exactly, since the expected value is worked out in float as well: position 25
        // gives 2.0 - 0.25 = 1.75.
        EXPECT_EQ(TpPenPressureController::multiplierFor(c.position),
                  2.0f - float(c.position) * 0.01f);
    }
    // Truncated, not rounded: 1.999 is still at the left end.
    EXPECT_EQ(TpPenPressureController::sliderPositionFor(1.999f), 0);
    EXPECT_FLOAT_EQ(TpPenPressureController::multiplierFor(25), 1.75f);
}

TEST(TpPenPressureController, TheMultiplierIsThePreference) {
    // A reference into the preference store, so the setter's effect is visible through it and the
    // old value can be put back for later tests.
    float& stored = userPreferenceFloat(u"Pen Pressure Multiplier", 1.0f);
    const float saved = stored;
    setPenPressureMultiplier(1.75f);
    EXPECT_FLOAT_EQ(stored, 1.75f);
    EXPECT_FLOAT_EQ(penPressureMultiplier(), 1.75f);
    stored = saved;
}

TEST(TpSteadyStrokeController, SliderAndSmoothnessMapAndTheValueIsPrinted) {
    EXPECT_EQ(TpSteadyStrokeController::sliderPositionFor(0.2f), 20);
    EXPECT_EQ(TpSteadyStrokeController::sliderPositionFor(0.0f), 0);
    EXPECT_FLOAT_EQ(TpSteadyStrokeController::smoothnessFor(55), 0.55f);
    EXPECT_EQ(TpSteadyStrokeController::smoothnessFor(0), 0.0f);

    float& stored = userPreferenceFloat(u"Steady Stroke Smoothness", 0.2f);
    const float saved = stored;
    // Capturing starts before the setter is called, because the setter itself prints the line.
    testing::internal::CaptureStdout();
    setSteadyStrokeSmoothness(TpSteadyStrokeController::smoothnessFor(55));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "Smoothness: 0.55\n");
    EXPECT_FLOAT_EQ(steadyStrokeSmoothness(), 0.55f);
    stored = saved;
}
