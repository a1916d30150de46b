#include "Application/Shell/Program/TpProgramHooks.h"

#include "Application/Actions/TpChangeBrushAction.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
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

// "ChangeBrush" resolves its id through the preset source the program
// installs: the process's library. The brush keeps its own copy, so a
// deleted preset leaves it painting with what it had.
TEST(TpProgramHooks, ChangeBrushTakesThePresetFromTheLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            installProgramHooks();
            TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
            library.buildDefaultLibrary();
            bool ok = TpChangeBrushAction(104).perform();
            const TpBrushParameters& brush = currentBrushParameters();
            ok = ok && brush.cmdId == 104 && brush.maxRadius == 57.2f &&
                 brush.customBrushName == ktString::IString(u"Web.tif");
            ok = ok && library.deletePreset(104) && currentBrushParameters().cmdId == 104;
            // An id the library does not know paints with its default set.
            ok = ok && TpChangeBrushAction(104).perform() &&
                 currentBrushParameters().maxRadius == TpBrushParameters().maxRadius;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
