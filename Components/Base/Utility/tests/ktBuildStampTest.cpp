/*
 * Overwrites the whole build stamp, terminator included, and checks that initBuildStamp restores
 * its twelve digits and its end.
 */
#include "Components/Base/Utility/ktBuildStamp.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ktBuildStamp, HoldsTheBuildDigits) {
    EXPECT_STREQ(buildStamp, "201403120732");
    std::memset(buildStamp, 'x', sizeof buildStamp);
    initBuildStamp();
    EXPECT_STREQ(buildStamp, "201403120732");
    EXPECT_EQ(std::strlen(buildStamp), 12u);
}
