/*
 * Checks how a display's dpi becomes a scale of 1 or 2, and how the application's own scale
 * decides whether the display counts as high resolution.
 */
#include "Application/Overlays/Lagoon/TpHighResolutionImages.h"

#include <gtest/gtest.h>

namespace {

TEST(TpHighResolutionImages, TheDisplayScaleOfAResolution) {
    const struct {
        int dpi;
        float scale;
    } cases[] = {{0, 1.0f},   {72, 1.0f},  {96, 1.0f},  {120, 1.0f}, {143, 1.0f},
                 {144, 2.0f}, {192, 2.0f}, {288, 2.0f}, {-96, 1.0f}};
    // The step lies between 143 and 144; zero and negative values give 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(displayScaleForDpi(c.dpi), c.scale);
    }
}

TEST(TpHighResolutionImages, TheApplicationsScaleDecidesTheHighResolution) {
    const struct {
        float set, scale;
        bool high;
    } cases[] = {{2.0f, 2.0f, true}, {1.0f, 1.0f, false}, {0.0f, 1.0f, false},
                 {-2.0f, 1.0f, false}, {1.5f, 1.5f, true}};
    // Zero and negative scales read back as 1, while 1.5 is kept and already counts as high.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        setApplicationDisplayScale(c.set);
        EXPECT_EQ(applicationDisplayScale(), c.scale);
        EXPECT_EQ(isHighResolutionDisplay(), c.high);
    }
    // The scale is shared by the whole process, so it is put back for later tests.
    setApplicationDisplayScale(1.0f);
}

} // namespace
