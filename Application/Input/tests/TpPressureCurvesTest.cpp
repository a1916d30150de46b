/*
 * Checks how the pen pressure multiplier sets the raw value at which a pen reaches full pressure,
 * first as plain arithmetic and then through a rebuilt curve. The curves and the preference
 * outlive a test, so the second test restores the multiplier and deletes the curves when it ends.
 */
#include "Application/Input/TpPressureCurves.h"

#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Manager/PressureCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(TpPressureCurves, TheMaximumIsTheRawMaximumOverTheMultiplierIn16Bits) {
    struct Case {
        int64_t rawMax;
        float multiplier;
        uint16_t expected;
    };
    // 2047 / 1.5 is 1364.67 and becomes 1364. 131070 is 0x1FFFE, whose low 16 bits are 65534. The
    // last row expects 0, so the limit used cannot be the largest 64-bit integer, whose low 16
    // bits are 65535.
    const Case cases[] = {
        {1024, 1.0f, 1024},  {1024, 2.0f, 512},
        {1023, 2.0f, 511},                         // truncated toward zero
        {1024, 0.5f, 2048},  {65535, 0.5f, 65534}, // 131070 in 16 bits
        {2047, 1.5f, 1364},  {1024, 0.0f, 1024},   // no multiplier to divide by: 1
        {1024, -2.0f, 1024}, {1024, std::numeric_limits<float>::quiet_NaN(), 1024},
        {1024, 1e-30f, 0}, // beyond 64 bits: kept within them, then 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rawMax) + " / " + std::to_string(c.multiplier));
        EXPECT_EQ(pressureCurveMaximum(c.rawMax, c.multiplier), c.expected);
    }
}

TEST(TpPressureCurves, ASourceRebuildsItsOwnCurveFromThePreference) {
    float& multiplier = userPreferenceFloat(u"Pen Pressure Multiplier", 1.0f);
    multiplier = 1.0f;
    PressureCurve& first = rebuildPressureCurve(TpTabletSource::Pointer, 0, 1024);
    EXPECT_EQ(pointerPressureCurve(), &first);
    EXPECT_EQ(first.minRaw(), 0);
    EXPECT_EQ(first.maxRaw(), 1024);
    multiplier = 2.0f;
    PressureCurve& second = rebuildPressureCurve(TpTabletSource::Pointer, 0, 1024);
    EXPECT_EQ(second.maxRaw(), 512);
    EXPECT_EQ(wintabPressureCurve(), nullptr) << "each source has its own";
    // Full pressure comes with half the force: the response at 512 is the
    // response at 1024 of the default curve.
    second.ensureBuilt();
    float response = 0;
    // The response is smoothed over calls, so one sample would not show its final level.
    for (int i = 0; i < 50; ++i)
        response = second.map(512);
    EXPECT_NEAR(response, 1.0f, 1e-2);
    multiplier = 1.0f;
    deletePressureCurves();
    EXPECT_EQ(pointerPressureCurve(), nullptr);
}

} // namespace
