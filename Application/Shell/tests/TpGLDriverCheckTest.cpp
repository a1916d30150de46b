#include "Application/Shell/TpGLDriverCheck.h"

#include "Components/Platform/GL/Wgl.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

using PlatformTestSupport::ScopedEnv;

TEST(TpGLDriverCheck, SwitchedOffCheckAnswersHardware) {
    ScopedEnv off("KLV_DISABLE_ICD_CHECK", "");
    EXPECT_TRUE(detectHardwareOpenGL());

    TpGLDriverCheck check{true, false};
    EXPECT_TRUE(check.isUsable());
    check.crashedInDriver = true;
    EXPECT_FALSE(check.isUsable());
}

TEST(TpGLDriverCheck, AnswerFollowsTheScreensFirstPixelFormat) {
    ScopedEnv on("KLV_DISABLE_ICD_CHECK", nullptr);
    // The screen has no format of its own: the first one speaks for it.
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetPixelFormat(screen), 0);
    PIXELFORMATDESCRIPTOR pfd;
    ASSERT_NE(DescribePixelFormat(screen, 1, sizeof pfd, &pfd), 0);
    ReleaseDC(nullptr, screen);
    const bool generic = (pfd.dwFlags & (PFD_GENERIC_FORMAT | PFD_GENERIC_ACCELERATED)) != 0;

    EXPECT_EQ(detectHardwareOpenGL(), !generic);
    EXPECT_EQ(detectHardwareOpenGL(), detectHardwareOpenGL()) << "asked twice, answered alike";
    // The tests run on Mesa's software rasteriser: no hardware driver, so a
    // headless run never turns the canvas with OpenGL.
    if (std::getenv("LIBGL_ALWAYS_SOFTWARE")) {
        EXPECT_FALSE(detectHardwareOpenGL());
    }
}
