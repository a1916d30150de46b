/*
 * Checks the static functions that turn a brush name, path, media type or preset id into icon
 * names, without touching the disk. Every expected value is a plain string, and output arguments
 * are filled beforehand so that a test can tell a cleared name from one left alone.
 */
#include "Application/Shell/TpBrushPresetIconManager.h"

#include "Components/Base/Values/TpBrushParameters.h"

#include <gtest/gtest.h>

#include <string>

using ktString::IString;

namespace {

std::string utf8(const IString& text) {
    return text.asUTF8();
}

} // namespace

TEST(TpBrushPresetIconManager, StateFileNames) {
    // The "x" values would survive a call that returned early for the empty name; all three have
    // to be cleared.
    IString normal(u"x"), hover(u"x"), pressed(u"x");
    TpBrushPresetIconManager::iconStateFileNames(IString(), normal, hover, pressed);
    EXPECT_TRUE(normal.isEmpty() && hover.isEmpty() && pressed.isEmpty());
    TpBrushPresetIconManager::iconStateFileNames(IString(u"Sample"), normal, hover, pressed);
    EXPECT_EQ(utf8(normal), "Sample.png");
    EXPECT_EQ(utf8(hover), "Sample_over.png");
    EXPECT_EQ(utf8(pressed), "Sample_press.png");

    // Drops the folder and the ending but keeps the blanks within the name.
    TpBrushPresetIconManager::iconStateFileNamesForPath(IString(u"/a/b/Soft Round Brush.tif"),
                                                        normal, hover, pressed);
    EXPECT_EQ(utf8(normal), "Soft Round Brush.png");
    TpBrushPresetIconManager::markingMenuStateFileNamesForPath(IString(u"Web.tif"), normal, hover,
                                                               pressed);
    EXPECT_EQ(utf8(normal), "Web_MM.png");
    EXPECT_EQ(utf8(hover), "Web_MM_over.png");
    // 23 is the highest media type with a name. 24 lies just past it and must clear the old
    // "DIY_MM.png".
    TpBrushPresetIconManager::markingMenuStateFileNames(23, normal, hover, pressed);
    EXPECT_EQ(utf8(normal), "DIY_MM.png");
    TpBrushPresetIconManager::markingMenuStateFileNames(24, normal, hover, pressed);
    EXPECT_TRUE(normal.isEmpty());
}

TEST(TpBrushPresetIconManager, PaletteNamesByMediaTypeAndPresetId) {
    // Media types 20 to 22 choose the name by preset id, the others ignore it: 105 gives the
    // bristle brush for type 21 but plain palette_brush for type 2. The -1 and 24 rows lie just
    // outside the range and give an empty name.
    const struct {
        int32_t mediaType;
        int32_t cmdId;
        const char* name;
    } cases[] = {
        {0, 0, "palette_pencil"},
        {13, 0, "palette_brushSharpen"},
        {19, 0, "palette_nuvex_threadpointSP"},
        {21, 105, "palette_Bristle_round_brush"},
        {21, 10001, "palette_Web_Brush"},
        {20, 157, "palette_Smudge_Soft_flat_brush"},
        {22, 100, "palette_Soft_round_brush"},
        {2, 105, "palette_brush"}, // only the smudge family takes its preset's icon
        {23, 0, "palette_customBrush"},
        {24, 0, ""},
        {-1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TpBrushParameters p;
        p.mediaType = c.mediaType;
        p.cmdId = c.cmdId;
        // Replaced in every case, by an empty string when the media type is out of range.
        IString name(u"stale");
        TpBrushPresetIconManager::iconNameForParameters(p, name);
        EXPECT_EQ(utf8(name), c.name);
    }
    // Unlike iconNameForParameters, this function leaves the name as it was when the preset id has
    // no icon.
    IString name(u"kept");
    TpBrushPresetIconManager::iconNameForPresetId(118, name);
    EXPECT_EQ(utf8(name), "kept");
    TpBrushPresetIconManager::markingMenuIconName(8, name);
    EXPECT_EQ(utf8(name), "feltTip_MM");
}
