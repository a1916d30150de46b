#include "Components/Platform/Window/WindowTestHooks.h"

#include <gtest/gtest.h>

TEST(X11Display, Opens) {
    ASSERT_STREQ(platWindowBackendName(), "x11");
}
