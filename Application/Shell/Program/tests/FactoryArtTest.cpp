// The factory brush library as the build ships it: every texture a factory
// preset paints with lies in the installed texture folder beside the
// program, and every preset's icon can be shown, from the installed icon
// folder or the program's resources.

#include "Application/BrushTool/TpBrushTextureSource.h"
#include "Application/FileIO/ktImageFileManager.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"
#include "Application/Shell/Win32/TpWinCustomBrushManager.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Resources/Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using ktString::IString;

namespace {

// Checks every factory preset; answers how many failed (0: all shipped).
int missingFactoryArt() {
    const fs::path home = fs::path(testing::TempDir()) / ("art_" + std::to_string(::getpid()));
    fs::create_directories(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    platSetProgramFileName(KT_PROGRAM_PATH);
    if (gdiplusStartup() != Gdiplus::Ok)
        return 1000;
    (void)TpWinCustomBrushManager::instance();
    TpWinBrushPresetIconManager* icons = TpWinBrushPresetIconManager::instance();
    (void)ktImageFileManager::instance();

    TpBrushPresetLibrary library;
    library.buildDefaultLibrary();
    int missing = 0;
    auto complain = [&missing](int32_t id, const IString& what) {
        std::fprintf(stderr, "preset %d: %s\n", id, what.asUTF8());
        ++missing;
    };
    for (int32_t g = 0; g < library.groupCount(); ++g) {
        for (int32_t pos = 0; pos < library.presetCount(g); ++pos) {
            const int32_t id = library.cmdIdAt(g, pos);
            const TpBrushParameters p = library.getParameters(id);
            if (!p.customBrushName.isEmpty()) {
                const ilImageRef texture = loadBrushTexture(p.customBrushName);
                if (!texture || texture->getWidth() < 16)
                    complain(id, p.customBrushName);
            }
            IString normal, hover, pressed;
            library.iconNames(id, normal, hover, pressed);
            for (const IString& state : {normal, hover, pressed})
                if (!icons->hasIcon(state))
                    complain(id, state);
        }
    }
    // The nib textures of the brand presets, outside any group.
    for (const auto& nib : library.brandPresets())
        if (!nib->parameters.customBrushName.isEmpty() &&
            !loadBrushTexture(nib->parameters.customBrushName))
            complain(nib->cmdId(), nib->parameters.customBrushName);
    // A new user's folder gets the "Sample" icon from the installed one.
    for (const char16_t* sample : {u"Sample.png", u"Sample_over.png", u"Sample_press.png"})
        if (!icons->hasIcon(IString(sample)))
            complain(-1, IString(sample));
    gdiplusShutdown();
    return missing;
}

} // namespace

TEST(FactoryArt, EveryFactoryPresetFindsItsTextureAndIcons) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(missingFactoryArt() == 0 ? 0 : 1), testing::ExitedWithCode(0), "");
}
