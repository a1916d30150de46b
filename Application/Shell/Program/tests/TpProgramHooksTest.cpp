#include "Application/Shell/Program/TpProgramHooks.h"

#include "Application/Shell/TpPaintHostCallbacks.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/PaintCore/Manager/PaintManager.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The tool manager is a process singleton: a child process shows that the
// paint core's "current layer changed" entry is what makes it.
TEST(TpProgramHooks, ALayerChangeMakesTheToolManager) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            installProgramHooks();
            installPaintHostCallbacks();
            const bool before = TpSketchToolManager::exists();
            thePaintManager().hostCallbacks().stackChangedForTools();
            std::_Exit(!before && TpSketchToolManager::exists() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
