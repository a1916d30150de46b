/*
 * Pins down the factory brush presets: which groups the default library holds, what each preset's
 * names and parameters are, and how a library is repaired or reset to them. The tests mostly build
 * a library of their own and compare it with a table of expected values or with the brush model's
 * own functions. The last two tests turn to limitMetaParameters, first showing that it leaves
 * factory presets alone and then what it does to values out of bounds. A deliberate change of a
 * factory preset has to be repeated in these tables.
 */
#include "Application/Presets/TpBrushPresetLibrary.h"

#include "Application/BrushTool/Model/BrushCurves.h"
#include "Application/BrushTool/Model/BrushDefinitions.h"

#include "PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace PresetsTest;
using ktString::IString;

namespace {

// The base fixture empties the kept command list around each test. That list is shared by the
// whole process, and RepairAndReset counts its entries.
class TpBrushPresetDefaults : public PresetLibraryTest {};

// Takes a pointer to member, so one helper reads the value, the bounds or the step. A missing
// parameter gives -1, which fails against the preset table because its expected values are not
// negative.
float meta(const TpBrushParameters& p, const char16_t* name, float TpBrushMetaParameter::*field) {
    auto it = p.metaParameters.find(IString(name));
    return it == p.metaParameters.end() ? -1.0f : it.value().*field;
}

} // namespace

TEST_F(TpBrushPresetDefaults, TheEightGroupsInOrder) {
    TpBrushPresetLibrary library;
    library.buildDefaultLibrary();
    const struct {
        const char* name;
        int32_t count;
        int32_t first;
    } groups[] = {{"Basic", 14, 0},         {"Nuvex", 6, 18},     {"Synthetic Paint", 18, 100},
                  {"Traditional", 17, 201}, {"Texture", 17, 224}, {"Shape", 13, 237},
                  {"Splatter", 7, 215},     {"Smudge", 9, 149}};
    // An assertion that stops the test, because the loop below reads eight groups by index.
    ASSERT_EQ(library.groupCount(), 8);
    std::set<int32_t> diy;
    for (int32_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(groups[i].name);
        EXPECT_EQ(utf8(library.group(i)->name), groups[i].name);
        EXPECT_EQ(library.presetCount(i), groups[i].count);
        EXPECT_EQ(library.cmdIdAt(i, 0), groups[i].first);
        EXPECT_EQ(library.maxCount(i), 36);
        EXPECT_FALSE(library.isCollapsed(i));
        for (int32_t pos = 0; pos < library.presetCount(i); ++pos) {
            const TpBrushParameters p = library.parametersAt(i, pos);
            EXPECT_NE(p.mediaType, 22) << "no colourless blender in any group";
            // Presets in the groups carry their id in the defaults too, unlike the tool presets
            // checked in the next test.
            EXPECT_EQ(library.group(i)->memberAt(pos)->defaultParameters.cmdId, p.cmdId);
            if (p.cmdId >= 201 && p.cmdId <= 254) {
                // The set spans all groups, so second is false when an id has turned up before, be
                // it in this group or an earlier one.
                EXPECT_TRUE(diy.insert(p.cmdId).second) << p.cmdId;
            }
        }
    }
    // The ids 201 to 254 are 254 - 201 + 1 = 54, also the sum of the counts for Traditional,
    // Texture, Shape and Splatter: 17 + 17 + 13 + 7. A duplicate fails at the insertion above, a
    // missing id fails here.
    EXPECT_EQ(diy.size(), 54u); // each do-it-yourself brush in exactly one group
    EXPECT_EQ(utf8(library.presetById(10)->name), "Hard Eraser");
    EXPECT_EQ(library.presetById(10)->parameters.mediaType, 6);
    EXPECT_EQ(library.getParameters(4).mediaType, 1);
    EXPECT_EQ(utf8(library.presetById(19)->name), "Nuvex Technical Pen");
}

TEST_F(TpBrushPresetDefaults, BasicAndNuvexHoldCopies) {
    TpBrushPresetLibrary library;
    library.buildDefaultLibrary();
    TpBrushPreset* basicPencil = library.presetById(0);
    ASSERT_NE(basicPencil, nullptr);
    // Compares addresses, not contents: the group must hold another object than the tool preset
    // list. The change of maxRadius below then shows that the two share no parameters.
    EXPECT_NE(basicPencil, library.toolPresets()[0].get());
    basicPencil->parameters.maxRadius = 99;
    EXPECT_NE(library.toolPresets()[0]->parameters.maxRadius, 99);
    EXPECT_NE(library.presetById(18), library.brandPresets()[0].get());
    // The nib lists stand for their media types, themselves and not copies.
    EXPECT_EQ(library.presetForMediaType(18), library.brandPresets()[0].get());
    EXPECT_EQ(library.presetForMediaType(0), library.toolPresets()[0].get());
    // Media type 21 belongs to the texture brushes of the table further down and has no nib preset
    // to stand for it.
    EXPECT_EQ(library.presetForMediaType(21), nullptr);
    // The tool presets keep the id of their definition in the default set.
    EXPECT_EQ(library.toolPresets()[5]->cmdId(), 5);
    // The tool preset's own defaults hold id 0, yet the library answers 5 for the same id, so that
    // answer is not a plain read of these defaults.
    EXPECT_EQ(library.toolPresets()[5]->defaultParameters.cmdId, 0);
    EXPECT_EQ(library.getDefaultParameters(5).cmdId, 5);

    // Building the tool presets a second time must not append them again, and media type 0 must
    // still lead to the first entry of the list.
    const size_t before = library.toolPresets().size();
    library.buildToolPresets();
    EXPECT_EQ(library.toolPresets().size(), before);
    EXPECT_EQ(library.presetForMediaType(0), library.toolPresets()[0].get());
}

TEST_F(TpBrushPresetDefaults, FactoryPresetsComeFromTheBrushModel) {
    TpBrushPresetLibrary library;
    library.buildDefaultLibrary();
    // The preset id is not always the argument of the model function: preset 1 is compared with
    // defaultBrushParameters(3) and preset 13 with defaultBrushParameters(11). Marker nibs and
    // do-it-yourself brushes use the id itself, the latter checked at both ends of their range.
    const struct {
        int32_t id;
        TpBrushParameters expected;
    } cases[] = {
        {0, defaultBrushParameters(0)},          {1, defaultBrushParameters(3)},
        {13, defaultBrushParameters(11)},        {14, markerNibBrushParameters(14)},
        {17, markerNibBrushParameters(17)},      {201, doItYourselfBrushParameters(201)},
        {254, doItYourselfBrushParameters(254)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const TpBrushParameters p = library.getParameters(c.id);
        EXPECT_EQ(p.mediaType, c.expected.mediaType);
        EXPECT_EQ(p.minRadius, c.expected.minRadius);
        EXPECT_EQ(p.maxRadius, c.expected.maxRadius);
        EXPECT_EQ(p.maxOpacity, c.expected.maxOpacity);
        EXPECT_EQ(p.spacingBias, c.expected.spacingBias);
        EXPECT_EQ(utf8(p.customBrushName), utf8(c.expected.customBrushName));
        // Compares only how many meta parameters there are; their values are checked for the
        // texture presets in a later test.
        EXPECT_EQ(p.metaParameters.size(), c.expected.metaParameters.size());
    }
}

TEST_F(TpBrushPresetDefaults, NamesAndIconsAsTheFactoryWroteThem) {
    TpBrushPresetLibrary library;
    library.buildDefaultLibrary();
    // Name and icon name are separate strings and need not agree: 250 is "Scratches" with the icon
    // "Scrathes", 242 is "feathery" with "Feather". They are compared letter by letter, so tidying
    // a spelling here makes the test fail.
    const struct {
        int32_t id;
        const char* name;
        const char* icon;
    } cases[] = {
        {222, "Dotted_1", "Dotted_1"},
        {223, "Dotted_2", "Dotted_2"},
        {248, "Anemone_2", "Anemone_2"},
        {242, "feathery", "Feather"},
        {250, "Scratches", "Scrathes"},
        {243, "Web", "Spider_web"},
        {246, "Brush 8", "M_Pencil_3"},
        {232, "Pencil dragonfly", "Shape_1"},
        {254, "Spline 2", "Spline_02"},
        {3, "Chisel Tip Pen", "palette_chiselPen"},
        {15, "Nuvex Needle Nib", "palette_nuvex_square_fine"},
        {100, "Synthetic Soft Round Brush", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const TpBrushPreset* preset = library.presetById(c.id);
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(utf8(preset->name), c.name);
        EXPECT_EQ(utf8(preset->iconName), c.icon);
    }
    // Preset 100 has an empty iconName in the table above; its icon is named in the parameters
    // instead.
    EXPECT_EQ(utf8(library.getParameters(100).personalizedIcon), "palette_Soft_round_brush");
}

TEST_F(TpBrushPresetDefaults, TexturePresetsFieldByField) {
    TpBrushPresetLibrary library;
    library.buildDefaultLibrary();
    // The last three columns are the meta parameters, listed apart because they can differ from
    // the plain fields. In 107 the size is 105.6 against a maxR of 105.8, in 102 smudgeBlending is
    // 0.82 against a blending of 0.21, and in 151 smudgeStrength is 0.75 against a strength of
    // 0.27.
    const struct {
        int32_t id;
        int32_t mediaType, style;
        const char* texture;
        float spacing, noise;
        bool rotate;
        float minR, maxR, minO, maxO, squish, strength, blending, size, smudgeStrength,
            smudgeBlending;
    } cases[] = {
        {107, 21, 3, "Fan Brush.tif", 0.2f, 0, true, 68, 105.8f, 0.19f, 0.32f, 1, 0.27f, 0.32f,
         105.6f, 0.27f, 0.32f},
        {102, 21, 3, "Round Bristle Brush.tif", 0.1f, 0, false, 44.5f, 70.5f, 0.21f, 0.82f, 1,
         0.75f, 0.21f, 70.5f, 0.75f, 0.82f},
        {115, 21, 3, "Flat Bristle Brush 2.tif", 0.1f, 0.2f, true, 86.7f, 86.7f, 0.12f, 0.75f, 1,
         0.9f, 0.75f, 86.7f, 0.9f, 0.75f},
        {151, 20, 2, "Coarse Angular Brush.tif", 0.22f, 0, false, 51.3f, 51.3f, 0.29f, 0.29f, 0.32f,
         0.27f, 0.36f, 51.3f, 0.75f, 0.36f},
        {157, 20, 2, "Soft Flat Brush.tif", 0.1f, 0, true, 40.1f, 40.1f, 0.83f, 0.83f, 1, 0.32f,
         0.28f, 40.1f, 0.32f, 0.28f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const TpBrushParameters p = library.getParameters(c.id);
        EXPECT_EQ(p.mediaType, c.mediaType);
        EXPECT_EQ(p.stampBlendStyle, c.style);
        EXPECT_EQ(utf8(p.customBrushName), c.texture);
        EXPECT_EQ(utf8(p.customBrushType), "shape");
        EXPECT_FALSE(p.useTextureIcon);
        // The floats are compared exactly, without a tolerance. That works because the table
        // stores float values; a double such as 0.1 would not equal 0.1f.
        EXPECT_EQ(p.spacingBias, c.spacing);
        EXPECT_EQ(p.spacingNoise, c.noise);
        EXPECT_EQ(p.rotateToStroke, c.rotate);
        EXPECT_EQ(p.profile, 2);
        EXPECT_EQ(p.minRadius, c.minR);
        EXPECT_EQ(p.maxRadius, c.maxR);
        EXPECT_EQ(p.minOpacity, c.minO);
        EXPECT_EQ(p.maxOpacity, c.maxO);
        EXPECT_EQ(p.squish, c.squish);
        EXPECT_EQ(p.angle, 0);
        EXPECT_EQ(p.paintOpacity, 1);
        EXPECT_EQ(p.rotationJitter, 0);
        EXPECT_FALSE(p.useMarkerBlend || p.useStrokeTimer || p.smear || p.eraser);
        EXPECT_EQ(p.wetness, 1);
        EXPECT_EQ(p.strength, c.strength);
        EXPECT_EQ(p.blending, c.blending);
        // The exact count makes a further meta parameter fail here, even though only three are
        // looked up by name.
        EXPECT_EQ(p.metaParameters.size(), 3);
        EXPECT_EQ(meta(p, u"size", &TpBrushMetaParameter::value), c.size);
        EXPECT_EQ(meta(p, u"size", &TpBrushMetaParameter::minValue), 0.1f);
        EXPECT_EQ(meta(p, u"size", &TpBrushMetaParameter::maxValue), 255);
        EXPECT_EQ(meta(p, u"smudge_strength", &TpBrushMetaParameter::value), c.smudgeStrength);
        EXPECT_EQ(meta(p, u"smudge_strength", &TpBrushMetaParameter::stepValue), 0.01f);
        EXPECT_EQ(meta(p, u"smudge_blending", &TpBrushMetaParameter::value), c.smudgeBlending);
        EXPECT_EQ(meta(p, u"smudge_blending", &TpBrushMetaParameter::maxValue), 1);
        EXPECT_EQ(library.getDefaultParameters(c.id).maxRadius, c.maxR);
    }
    const TpBrushPreset* synthetic = library.syntheticPaintPrototype();
    const TpBrushPreset* colorless = library.colorlessBlenderPrototype();
    ASSERT_NE(synthetic, nullptr);
    ASSERT_NE(colorless, nullptr);
    // The prototype has id 0, the same as the pencil in Basic, so it is reached through its
    // accessor and not through presetById.
    EXPECT_EQ(synthetic->cmdId(), 0);
    EXPECT_TRUE(synthetic->name.isEmpty());
    EXPECT_EQ(synthetic->parameters.stampBlendStyle, 3);
    EXPECT_EQ(utf8(synthetic->parameters.customBrushName), "Soft Flat Brush.tif");
    EXPECT_EQ(colorless->parameters.mediaType, 22);
    EXPECT_EQ(colorless->parameters.stampBlendStyle, 4);
    EXPECT_EQ(library.smudgePrototype()->parameters.maxRadius, 57.2f);
}

TEST_F(TpBrushPresetDefaults, RepairAndReset) {
    TpBrushPresetLibrary library;
    // This library has no Basic group, which is the damage ensureBasicGroup has to repair. The new
    // group is added after "Mine", at index 1.
    groupOf(library, "Mine", {10001, 10002, 10003});
    library.addToQuickGroup(10002);
    library.ensureBasicGroup();
    EXPECT_TRUE(library.repairedOnLoad());
    ASSERT_EQ(library.groupCount(), 2);
    EXPECT_EQ(utf8(library.groupName(1)), "Basic");
    // 17 equals the three presets of "Mine" plus the 14 of Basic. Preset 10002, added by hand
    // before the repair, no longer stands between 10001 and 10003.
    EXPECT_EQ(library.quickGroupCount(), 17);
    EXPECT_EQ(library.quickGroupAt(0), 10001);
    EXPECT_EQ(library.quickGroupAt(1), 10003);
    EXPECT_EQ(library.quickGroupAt(2), 0);

    TpBrushPresetLibrary intact;
    // The group is found without regard to case, so "BASIC" counts as present and nothing is added
    // or marked as repaired.
    groupOf(intact, "BASIC", {1});
    intact.ensureBasicGroup();
    EXPECT_FALSE(intact.repairedOnLoad());
    EXPECT_EQ(intact.groupCount(), 1);

    library.resetToDefaults();
    EXPECT_EQ(library.groupCount(), 8);
    EXPECT_EQ(library.quickGroupCount(), 36);
    EXPECT_FALSE(library.hasPreset(10001));
    EXPECT_EQ(library.nextCustomId(), 10000);
    // Every factory preset but the do-it-yourself range is a command.
    EXPECT_EQ(keptPresetCommands().size(), 14u + 6u + 18u + 9u);
}

TEST_F(TpBrushPresetDefaults, EveryFactoryPresetIsWithinTheBoundsAPresetFileIsHeldTo) {
    // What a preset file brings is held to the factory bounds of its meta
    // parameters: every factory preset passes unchanged.
    TpBrushPresetLibrary library;
    library.buildDefaultLibrary();
    for (int32_t g = 0; g < library.groupCount(); ++g)
        for (int32_t i = 0; i < library.presetCount(g); ++i) {
            const TpBrushPreset& preset = *library.group(g)->memberAt(i);
            SCOPED_TRACE(preset.cmdId());
            // limitMetaParameters changes its argument and returns whether it did, so it gets
            // copies of the current and the default parameters.
            TpBrushParameters p = preset.parameters, d = preset.defaultParameters;
            EXPECT_FALSE(limitMetaParameters(p));
            EXPECT_FALSE(limitMetaParameters(d));
        }
}

TEST_F(TpBrushPresetDefaults, AFilesMetaParametersAreHeldToTheirFactoryBounds) {
    // An airbrush whose flow came as 1e30, a size that is not a number, an
    // unknown name with a range past any use.
    TpBrushParameters p = defaultBrushParameters(3);
    // The braces are value, minimum, maximum and step. The maximum is raised along with the value,
    // so a limit taken from the file's own range would let 1e30 through.
    p.metaParameters[IString(u"flow")] = {1e30f, 0.0f, 1e30f, 0.01f};
    // Only the value is replaced here. NaN compares false with every number, so it has to be
    // recognised as such, and the factory value is expected in its place.
    p.metaParameters[IString(u"size")].value = std::numeric_limits<float>::quiet_NaN();
    p.metaParameters[IString(u"other")] = {5e20f, -1e30f, 1e30f, 1.0f};
    p.metaParameters[IString(u"gone")] = {std::numeric_limits<float>::infinity(), 0.0f, 1.0f, 0.1f};
    EXPECT_TRUE(limitMetaParameters(p));
    const TpBrushParameters factory = defaultBrushParameters(3);
    EXPECT_EQ(meta(p, u"flow", &TpBrushMetaParameter::value),
              meta(factory, u"flow", &TpBrushMetaParameter::maxValue));
    EXPECT_EQ(meta(p, u"flow", &TpBrushMetaParameter::maxValue),
              meta(factory, u"flow", &TpBrushMetaParameter::maxValue));
    EXPECT_EQ(meta(p, u"size", &TpBrushMetaParameter::value),
              meta(factory, u"size", &TpBrushMetaParameter::value));
    // A name the factory brush does not know has no factory bounds, so its finite numbers are cut
    // to plus or minus 1e6: 5e20 becomes 1e6 and -1e30 becomes -1e6.
    EXPECT_EQ(meta(p, u"other", &TpBrushMetaParameter::value), 1e6f);
    EXPECT_EQ(meta(p, u"other", &TpBrushMetaParameter::minValue), -1e6f);
    // An infinite value under an unknown name has nothing to fall back on, and the whole entry is
    // dropped.
    EXPECT_FALSE(p.metaParameters.contains(IString(u"gone")));
    // What the curves make of it is a stamp that can be painted.
    TpBrushParameters applied = p;
    // applyMetaParameters writes its results into the parameters it is given, hence the copy.
    // Opacity and radius must come out finite and usable even though the input held 1e30 and NaN.
    applyMetaParameters(applied);
    EXPECT_TRUE(std::isfinite(applied.maxOpacity));
    EXPECT_LE(applied.maxOpacity, 1.5f);
    EXPECT_TRUE(std::isfinite(applied.maxRadius));
    EXPECT_GT(applied.maxRadius, 0.0f);
}
