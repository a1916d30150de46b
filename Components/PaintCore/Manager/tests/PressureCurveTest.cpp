/*
 * Feeds raw pressures and settings to a curve and checks what comes back. Each response is blended
 * with the one before it, so the order of the map calls matters within a test. The settings start
 * from built-in defaults that environment variables can override once per process. Tests that set
 * those variables therefore do so in a child process, where the change cannot reach the other
 * tests.
 */
#include "Components/PaintCore/Manager/PressureCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

TEST(PressureCurve, DefaultsGiveExponent21AndSmoothedResponses) {
    if (std::getenv("OXR_PRESSURE_HARDNESS") || std::getenv("OXR_PRESSURE_THRESHOLD") ||
        std::getenv("OXR_PRESSURE_SMOOTHNESS"))
        GTEST_SKIP() << "the environment overrides the defaults";
    PressureCurve curve(0, 1024);
    curve.ensureBuilt();
    EXPECT_FLOAT_EQ(curve.exponent(), 2.1f);
    EXPECT_EQ(curve.count(), 1024);
    // With smoothness 0.2 a fifth of the previous response stays: from 0, full pressure gives 0.2
    // * 0 + 0.8 * 1 = 0.8, and the same input again gives 0.2 * 0.8 + 0.8 = 0.96.
    EXPECT_NEAR(curve.map(1024), 0.8f, 0.002f);
    const float second = curve.map(1024);
    EXPECT_NEAR(second, 0.96f, 0.005f);
    // Below the threshold the output decays and drops to 0 under it.
    EXPECT_FLOAT_EQ(curve.map(100), second * 0.2f);
    // The call above left about 0.192. One more decay would give about 0.038, but the result has
    // to be exactly 0, so a released stroke does not fade forever.
    EXPECT_EQ(curve.map(100), 0.0f);
    // Out of range values clamp.
    EXPECT_EQ(curve.map(-50), 0.0f);
}

TEST(PressureCurve, AnEmptyRangeCovers1024Steps) {
    PressureCurve curve(7, 7);
    curve.ensureBuilt();
    EXPECT_EQ(curve.count(), 1024);
    // The fallback replaces both ends: the range starts at 0, not at the 7 that was passed in.
    EXPECT_EQ(curve.minRaw(), 0);
    EXPECT_EQ(curve.maxRaw(), 1024);
}

TEST(PressureCurve, SettersKeepTheirRanges) {
    PressureCurve curve(0, 1024);
    curve.setSmoothness(1);
    // At a smoothness of 1 the blend would keep the previous response whole and never follow the
    // input, so the cap lies below 1.
    EXPECT_FLOAT_EQ(curve.smoothness(), 0.95f);
    curve.setSmoothness(-0.5f);
    EXPECT_EQ(curve.smoothness(), 0.0f);
    curve.setThreshold(0);
    // The limits are fractions of the 1024 steps: a threshold stays between step 3 and step 1023.
    EXPECT_FLOAT_EQ(curve.threshold(), 3.0f / 1024);
    curve.setThreshold(1);
    EXPECT_FLOAT_EQ(curve.threshold(), 1023.0f / 1024);
    curve.setHardness(1);
    EXPECT_FLOAT_EQ(curve.exponent(), 8.1f);
    EXPECT_FLOAT_EQ(curve.tableAt(1023), 1.0f);
}

TEST(PressureCurve, ASingleStepIsFullPressure) {
    PressureCurve curve(10, 11);
    curve.ensureBuilt();
    ASSERT_EQ(curve.count(), 1);
    // With one entry, a position computed as index / (count - 1) would be 0 / 0. The entry must be
    // 1 and the mapping must not yield NaN.
    EXPECT_EQ(curve.tableAt(0), 1.0f);
    EXPECT_FALSE(std::isnan(curve.map(11)));
}

TEST(PressureCurve, EnvironmentOverridesAreReadOncePerProcess) {
    // The threadsafe style runs the test binary anew for each child. A plain fork would inherit
    // overrides that an earlier test had already caused to be read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* variable;
        const char* value;
    } cases[] = {{"OXR_PRESSURE_HARDNESS", "1"},
                 {"OXR_PRESSURE_THRESHOLD", "0.5"},
                 {"OXR_PRESSURE_SMOOTHNESS", "0.4"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        // Each variable gets its own child, as a process reads the overrides once. Index 13 is the
        // first letter after the shared prefix "OXR_PRESSURE_" and picks the check; the exit code
        // carries the result to the parent.
        EXPECT_EXIT(
            {
                setenv(c.variable, c.value, 1);
                PressureCurve first(0, 1024);
                first.ensureBuilt();
                // A later change is not seen by later curves.
                setenv(c.variable, "0", 1);
                PressureCurve second(0, 1024);
                second.ensureBuilt();
                bool ok = false;
                if (c.variable[13] == 'H')
                    ok = std::fabs(first.exponent() - 8.1f) < 1e-5f &&
                         second.exponent() == first.exponent();
                else if (c.variable[13] == 'T')
                    ok = first.threshold() == 0.5f && second.threshold() == 0.5f;
                else
                    ok = first.smoothness() == 0.4f && second.smoothness() == 0.4f;
                std::_Exit(ok ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST(PressureCurve, NotANumberTakesTheDefault) {
    const float nan = std::nanf("");
    const struct {
        const char* what;
        void (*set)(PressureCurve&, float);
        float (*read)(const PressureCurve&);
    } cases[] = {
        {"hardness", [](PressureCurve& c, float v) { c.setHardness(v); },
         [](const PressureCurve& c) { return c.hardness(); }},
        {"threshold", [](PressureCurve& c, float v) { c.setThreshold(v); },
         [](const PressureCurve& c) { return c.threshold(); }},
        {"smoothness", [](PressureCurve& c, float v) { c.setSmoothness(v); },
         [](const PressureCurve& c) { return c.smoothness(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An untouched curve supplies the expected value, so the comparison also holds when the
        // environment overrides a default.
        PressureCurve fresh(0, 1024);
        fresh.ensureBuilt();
        PressureCurve curve(0, 1024);
        curve.ensureBuilt();
        // Moving off the default first shows that NaN restores it; a setter that merely ignored
        // NaN would leave 0.7.
        c.set(curve, 0.7f);
        c.set(curve, nan);
        EXPECT_EQ(c.read(curve), c.read(fresh));
        // Every later pressure still maps to a response in 0..1.
        for (int32_t raw : {0, 300, 700, 1024}) {
            const float response = curve.map(raw);
            // Both comparisons are false for NaN, so this also catches a NaN that got into the
            // blended state.
            EXPECT_TRUE(response >= 0.0f && response <= 1.0f) << raw << " -> " << response;
        }
    }
}

TEST(PressureCurve, AnOverrideThatIsNoNumberKeepsTheBuiltInValue) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Both strings parse as floats, so a successful parse is not enough to accept an override. The
    // NaN given to setHardness must then land on the built-in 0.5, not on the override.
    EXPECT_EXIT(
        {
            setenv("OXR_PRESSURE_HARDNESS", "nan", 1);
            setenv("OXR_PRESSURE_SMOOTHNESS", "inf", 1);
            PressureCurve curve(0, 1024);
            curve.setHardness(std::nanf(""));
            curve.ensureBuilt();
            const bool ok = curve.hardness() == 0.5f && curve.smoothness() == 0.2f &&
                            !std::isnan(curve.map(700));
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
