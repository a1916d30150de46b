// The canvas on a real X server: the painter's OpenGL path runs on GLX
// (llvmpipe under Xvfb) in the same tests as headless, compiled in beside
// this file.
#include "Components/Platform/Window/WindowTestHooks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CanvasOnX11, TheTestsRunOnTheX11Backend) {
    EXPECT_EQ(std::string(platWindowBackendName()), "x11");
}

} // namespace
