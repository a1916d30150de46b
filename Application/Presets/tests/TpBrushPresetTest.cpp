/*
 * Pins down how brush presets and preset groups name, copy and order themselves, together with two
 * text helpers for names. The naming tests are tables of cases run through one loop, with
 * SCOPED_TRACE marking the failing row, since the order in which the sources of a name are tried
 * is the behaviour under test. The group tests watch reference counts and ids as well as order,
 * because a group shares ownership of its members and rewrites part of what they hold.
 */
#include "Application/Presets/TpBrushPreset.h"
#include "Application/Presets/TpBrushPresetGroup.h"
#include "Application/Presets/TpPresetText.h"

#include "PresetsTestSupport.h"

#include <gtest/gtest.h>

using namespace PresetsTest;
using ktString::IString;

// The personal name wins over the preset's name, and the media type supplies a text only when both
// are empty. Media type 99 shows that an unknown type still yields a readable text rather than an
// empty one.
TEST(TpBrushPreset, DisplayNameFirstThatApplies) {
    const struct {
        const char* personalized;
        const char* name;
        int32_t mediaType;
        const char* shown;
    } cases[] = {
        {"Mine", "Hard Pencil", 0, "Mine"},   {"", "Hard Pencil", 0, "Hard Pencil"},
        {"", "", 23, "Do-It-Yourself Brush"}, {"", "", 0, "pencil"},
        {"", "", 21, "Synthetic Paint"},      {"", "", 99, "Unrecognized media type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        kt::RefPtr<TpBrushPreset> preset(new TpBrushPreset);
        preset->parameters.mediaType = c.mediaType;
        preset->setPersonalName(text(c.personalized));
        preset->setName(text(c.name));
        EXPECT_EQ(utf8(preset->displayName()), c.shown);
    }
}

// The rows fix a precedence. Media types 10 to 13 win over the flags, so type 12 with the marker
// flag is still "Blur". The marker flag comes before the eraser, which either its flag or media
// types 6 and 9 can select. "Standard" is what remains when nothing else applies.
TEST(TpBrushPreset, TypeNameFirstThatApplies) {
    const struct {
        const char* what;
        int32_t mediaType;
        bool marker, smear, eraser;
        int32_t style;
        const char* type;
    } cases[] = {
        {"flood fill whatever else", 10, true, true, true, 2, "Flood Fill"},
        {"flood fill all", 11, false, false, false, 0, "Flood Fill All Visible Layers"},
        {"blur", 12, true, false, false, 0, "Blur"},
        {"sharpen", 13, false, true, false, 0, "Sharpen"},
        {"marker before eraser", 6, true, false, true, 0, "Marker"},
        {"smear", 5, false, true, false, 0, "Smear"},
        {"eraser flag", 0, false, false, true, 0, "Eraser"},
        {"hard eraser type", 6, false, false, false, 0, "Eraser"},
        {"soft eraser type", 9, false, false, false, 0, "Eraser"},
        {"smudge", 20, false, false, false, 2, "Smudge"},
        {"acrylic", 23, false, false, false, 3, "Synthetic Paint"},
        {"colourless", 22, false, false, false, 4, "Colorless Blender"},
        {"plain", 0, false, false, false, 5, "Standard"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TpBrushPreset preset;
        preset.parameters.mediaType = c.mediaType;
        preset.parameters.useMarkerBlend = c.marker;
        preset.parameters.smear = c.smear;
        preset.parameters.eraser = c.eraser;
        preset.parameters.stampBlendStyle = c.style;
        EXPECT_EQ(utf8(preset.typeName()), c.type);
    }
}

TEST(TpBrushPreset, CloneIsAPresetOfItsOwn) {
    kt::RefPtr<TpBrushPreset> original(makePreset(5, 2, u"Paintbrush"));
    original->iconName = IString(u"palette_brush");
    original->defaultParameters.maxRadius = 3;
    kt::RefPtr<TpBrushPreset> copy(original->clone());
    EXPECT_EQ(copy->referenceCount(), 1); // ours alone
    EXPECT_EQ(copy->cmdId(), 5);
    EXPECT_EQ(utf8(copy->iconName), "palette_brush");
    EXPECT_EQ(utf8(copy->name), "Paintbrush");
    EXPECT_EQ(copy->defaultParameters.maxRadius, 3);
    // Changing the copy must leave the original alone, which would fail if the two shared one
    // parameter set.
    copy->parameters.maxRadius = 40;
    EXPECT_NE(original->parameters.maxRadius, 40);
}

TEST(TpBrushPreset, IconNamesWithoutAnIconManager) {
    // Nothing can be shown: the own icon name, else the media type's.
    TpBrushPreset tool;
    tool.iconName = IString(u"palette_pencil");
    // A personalized icon is set on purpose: without an icon manager it must not influence the
    // names, which still come from iconName.
    tool.parameters.personalizedIcon = IString(u"Mine");
    IString normal, hover, pressed;
    tool.iconNames(normal, hover, pressed);
    EXPECT_EQ(utf8(normal), "palette_pencil.png");
    EXPECT_EQ(utf8(hover), "palette_pencil_over.png");
    EXPECT_EQ(utf8(pressed), "palette_pencil_press.png");

    TpBrushPreset synthetic;
    synthetic.parameters.mediaType = 21;
    // With media type 21 and no icon name, the expected picture is a particular brush, the bristle
    // round one, for command id 105.
    synthetic.parameters.cmdId = 105;
    synthetic.iconNames(normal, hover, pressed);
    EXPECT_EQ(utf8(normal), "palette_Bristle_round_brush.png");

    TpBrushPreset unknown;
    unknown.parameters.mediaType = 40;
    // The marker value proves that a media type without an icon leaves the caller's string
    // untouched instead of clearing it.
    normal = IString(u"kept");
    unknown.iconNames(normal, hover, pressed);
    EXPECT_EQ(utf8(normal), "kept");
}

// An explicit display name wins. Otherwise "Preset " followed by a number is cut out of its
// surroundings, so "My Preset 12 old" gives "Preset 12"; without digits the name is shown
// unchanged.
TEST(TpBrushPresetGroup, DisplayNames) {
    const struct {
        const char* name;
        const char* displayName;
        const char* shown;
    } cases[] = {
        {"Preset 3", "", "Preset 3"},   {"My Preset 12 old", "", "Preset 12"},
        {"Preset x", "", "Preset x"},   {"Preset ", "", "Preset "},
        {"Preset 3", "Shown", "Shown"}, {"Basic", "", "Basic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TpBrushPresetGroup group;
        group.name = text(c.name);
        group.setDisplayName(text(c.displayName));
        EXPECT_EQ(utf8(group.displayName()), c.shown);
    }
}

TEST(TpBrushPresetGroup, FullOnlyAtItsMaximum) {
    TpBrushPresetGroup group;
    EXPECT_EQ(group.maxCount, 36);
    // Ids 0 to 35 make exactly 36 members, the maximum. The 37th is still accepted, and isFull()
    // then turns false because it tests for equality with the maximum.
    for (int32_t id = 0; id < 36; ++id)
        group.append(makePreset(id));
    EXPECT_TRUE(group.isFull());
    group.append(makePreset(36));
    EXPECT_FALSE(group.isFull()); // more than the maximum, as a file can give
}

TEST(TpBrushPresetGroup, MovesRemovesAndKeepsIdsInStep) {
    const struct {
        int32_t from, to;
        std::vector<int32_t> order;
    } moves[] = {{0, 2, {2, 3, 1}},
                 {2, 0, {3, 1, 2}},
                 {1, 1, {1, 2, 3}},
                 {-1, 0, {1, 2, 3}},
                 {0, 3, {1, 2, 3}}};
    // The target is the index after the member has been taken out: moving 0 to 2 in 1, 2, 3 leaves
    // 2, 3 and then puts 1 at the end. An index of -1 or 3 is outside the three members and
    // changes nothing.
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << m.from << " -> " << m.to);
        TpBrushPresetGroup group;
        for (int32_t id : {1, 2, 3})
            group.append(makePreset(id));
        group.moveWithin(m.from, m.to);
        std::vector<int32_t> order;
        for (int32_t i = 0; i < group.count(); ++i)
            order.push_back(group.memberAt(i)->cmdId());
        EXPECT_EQ(order, m.order);
    }

    TpBrushPresetGroup group;
    kt::RefPtr<TpBrushPreset> preset(makePreset(7));
    // A deliberately different default id shows that append() overwrites it with the preset's own
    // id.
    preset->defaultParameters.cmdId = 99;
    group.append(preset.get());
    EXPECT_EQ(preset->defaultParameters.cmdId, 7); // both sets name the preset
    // One reference is the test's pointer and the other is the group's; removal below must give
    // the second one back.
    EXPECT_EQ(preset->referenceCount(), 2);
    // Inserting 8 in front pushes 7 to index 1. With two members, index 2 is just past the end, so
    // removeAt(2) must refuse.
    group.insertAt(0, makePreset(8));
    EXPECT_EQ(group.indexOfId(7), 1);
    EXPECT_FALSE(group.removeAt(2));
    EXPECT_FALSE(group.removeById(5));
    EXPECT_TRUE(group.removeById(7));
    EXPECT_EQ(preset->referenceCount(), 1);
    EXPECT_EQ(group.indexOfId(7), -1);
    // A null preset is ignored, so only preset 8 is left to count.
    group.append(nullptr);
    EXPECT_EQ(group.count(), 1);
}

TEST(removeXmlSpecialChars, DropsTheFiveCharactersAnywhere) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"<Brush>", "Brush"}, {"a&b\"c'd", "abcd"}, {"<>\"'&", ""}, {"plain", "plain"}, {"", ""},
        {"é<ñ>ü", "éñü"}};
    // The accented row checks that removal works on characters and leaves multi-byte UTF-8 text
    // intact.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(utf8(removeXmlSpecialChars(text(c.in))), c.out);
    }
    EXPECT_EQ(utf8(stripPaletteIconPrefix(text("palette_Soft_round_brush"))), "Soft_round_brush");
    // The prefix need not stand at the start: what comes before it is dropped along with it, so
    // "my_palette_x" becomes "x".
    EXPECT_EQ(utf8(stripPaletteIconPrefix(text("my_palette_x"))), "x");
    EXPECT_EQ(utf8(stripPaletteIconPrefix(text("Sample"))), "Sample");
}
