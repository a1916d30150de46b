/*
 * Checks that a pad fraction scales to view pixels with y flipped: 0.25 of 600 lands at 600 - 150
 * = 450.
 */
#include "Application/Input/Win32/TpWinWacomTouchDevice.h"

#include <gtest/gtest.h>

TEST(TpWinWacomTouchDevice, AnOpaquePadMapsFractionsIntoTheViewFromTheBottom) {
    float x = 0.0f;
    float y = 0.0f;
    TpWinWacomTouchDevice::padToView(0.5f, 0.25f, 800, 600, x, y);
    EXPECT_EQ(x, 400.0f);
    EXPECT_EQ(y, 450.0f);
    TpWinWacomTouchDevice device;
    EXPECT_FALSE(device.start()) << "the vendor library is absent";
}
