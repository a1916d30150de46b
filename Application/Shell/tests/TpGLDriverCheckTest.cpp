#include "Application/Shell/TpGLDriverCheck.h"

#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

using PlatformTestSupport::ScopedEnv;

TEST(TpGLDriverCheck, HardwareDriverOnlyWhenTheCheckIsSwitchedOff) {
    ScopedEnv off("KLV_DISABLE_ICD_CHECK", nullptr);
    EXPECT_FALSE(detectHardwareOpenGL());
    setenv("KLV_DISABLE_ICD_CHECK", "", 1);
    EXPECT_TRUE(detectHardwareOpenGL());

    TpGLDriverCheck check{true, false};
    EXPECT_TRUE(check.isUsable());
    check.crashedInDriver = true;
    EXPECT_FALSE(check.isUsable());
}
