/*
 * Exercises the command catalogue through its static functions: the built-in table, the mapping
 * between brush indexes and command ids, the fallback for unknown ids, and presets that are
 * registered, replaced and removed. The catalogue is shared by the whole process, so what one test
 * registers can be seen by the next unless it is removed. Entries describe a command, while a
 * look-up hands out a counted command object whose tooltip is the entry's label. User presets
 * reach the catalogue through a source function that fills a map.
 */
#include "Application/Overlays/MarkingMenu/TpMMCommand.h"
#include "Application/Overlays/MarkingMenu/TpMMCommandCatalogue.h"
#include "Application/Tools/TpMMPresetCommand.h"

#include "Application/Overlays/MarkingMenu/tests/MarkMenuTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using markMenuTest::text;

TpMMPresetCommand preset(int32_t id, const char16_t* label, const char16_t* image) {
    TpMMPresetCommand c;
    c.commandId = id;
    c.label = label;
    c.normalImage = image;
    c.rolledOverImage = image;
    return c;
}

// The source function takes no context, so the presets it hands out sit in this global, which a
// test edits between look-ups.
std::map<int32_t, TpMMPresetCommand> gUserPresets;
void userPresets(std::map<int32_t, TpMMPresetCommand>& out) {
    out = gUserPresets;
}

} // namespace

TEST(TpMMCommandCatalogue, BuiltInEntriesWithTheirImages) {
    TpMMCommandCatalogue::build();
    struct Case {
        int32_t id;
        std::u16string label, normal, rolled, disabled;
    };
    // Rows 585 and 586 share their label and images except the disabled one, as do 587 and 588, so
    // only that field tells the two ids of a pair apart.
    const std::vector<Case> cases = {
        {500, u"Actual Size (Ctrl+Alt+0)", u"actualSize.png", u"actualSize_over.png", u""},
        {532, u"Undo (Ctrl+Z)", u"undo.png", u"undo_over.png", u"undo_disabled.png"},
        {585, u"Next Image", u"next.png", u"next_over.png", u"next.png"},
        {586, u"Next Image", u"next.png", u"next_over.png", u""},
        {587, u"Previous Image", u"prev.png", u"prev_over.png", u"prev.png"},
        {588, u"Previous Image", u"prev.png", u"prev_over.png", u""},
        {600, u"Lock Transparency", u"layer_transparency_lock.png",
         u"layer_transparency_lock_over.png", u"layer_transparency_update_disabled.png"},
        {640, u"Red", u"layer_label_red_over.png", u"layer_label_red_over.png", u""},
        {683, u"DIY Brushes:", u"", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const TpMMCommandEntry* e = TpMMCommandCatalogue::entry(c.id);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(text(e->label), c.label);
        EXPECT_EQ(text(e->normalImage), c.normal);
        EXPECT_EQ(text(e->rolledOverImage), c.rolled);
        EXPECT_EQ(text(e->disabledImage), c.disabled);
    }
    // Every built-in row is there; default brushes come from the preset
    // library, not from the table.
    int32_t builtIn = 0;
    for (int32_t id = 500; id <= 683; ++id) {
        int32_t index = 0;
        // Ids that belong to a brush are skipped, so the count does not depend on whether another
        // test has registered a preset such as 514.
        if (!TpMMCommandCatalogue::brushIndexForCommand(id, index))
            builtIn += TpMMCommandCatalogue::entry(id) ? 1 : 0;
    }
    EXPECT_EQ(builtIn, 124);
    // Being a catalogue command and having an entry are separate things: 682 has no entry but
    // counts as a command in a later test, while 683, a heading, has an entry and does not count.
    EXPECT_EQ(TpMMCommandCatalogue::entry(682), nullptr);
    EXPECT_EQ(TpMMCommandCatalogue::entry(513)->commandId, 513);
}

TEST(TpMMCommandCatalogue, BrushIndexesBothWays) {
    int32_t index = -1, id = -1;
    EXPECT_FALSE(TpMMCommandCatalogue::brushIndexForCommand(513, index));
    // A failed query leaves the output untouched, so it still holds the -1 it started with.
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(TpMMCommandCatalogue::brushIndexForCommand(514, index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(TpMMCommandCatalogue::commandForBrushIndex(0, id));
    EXPECT_EQ(id, 514);
    // The mapping isn't one fixed offset: index 0 is 514, so 157 would be 671, yet it is 663;
    // index 20 has no command at all.
    EXPECT_TRUE(TpMMCommandCatalogue::commandForBrushIndex(157, id));
    EXPECT_EQ(id, 663);
    EXPECT_FALSE(TpMMCommandCatalogue::commandForBrushIndex(20, id));
    ktString::IString normal, rolled;
    EXPECT_TRUE(TpMMCommandCatalogue::defaultBrushImages(509, normal, rolled));
    EXPECT_EQ(text(normal), u"brush_MM.png");
    EXPECT_EQ(text(rolled), u"brush_MM_over.png");
    EXPECT_FALSE(TpMMCommandCatalogue::defaultBrushImages(532, normal, rolled));
}

TEST(TpMMCommandCatalogue, UnknownIdsShowTheFirstDefaultBrushOnceItIsRegistered) {
    // The fallback is command 514 itself, so it must be absent for the first look-up of 9999 to
    // find nothing.
    TpMMCommandCatalogue::removeCommand(514);
    EXPECT_EQ(TpMMCommandCatalogue::lookup(9999), nullptr);
    TpMMCommandCatalogue::registerPresetCommand(preset(514, u"Pencil", u"pencil_MM.png"));
    const TpMMCommand* c = TpMMCommandCatalogue::lookup(9999);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->commandId, 514);
    EXPECT_EQ(TpMMCommandCatalogue::lookup(12345)->commandId, 514);
    EXPECT_EQ(TpMMCommandCatalogue::lookup(532)->commandId, 532);
    EXPECT_EQ(text(TpMMCommandCatalogue::lookup(532)->tooltip), u"Undo (Ctrl+Z)");
    std::vector<int32_t> brushes;
    TpMMCommandCatalogue::listBrushCommands(brushes);
    EXPECT_EQ(brushes, std::vector<int32_t>{514});
}

TEST(TpMMCommandCatalogue, PresetCommandsComeAndGo) {
    TpMMCommandCatalogue::build();
    EXPECT_TRUE(TpMMCommandCatalogue::isCatalogueCommand(500));
    EXPECT_TRUE(TpMMCommandCatalogue::isCatalogueCommand(682));
    EXPECT_FALSE(TpMMCommandCatalogue::isCatalogueCommand(683));
    EXPECT_FALSE(TpMMCommandCatalogue::isCatalogueCommand(10000));
    TpMMCommandCatalogue::registerPresetCommand(preset(10000, u"Mine", u"a.png"));
    TpMMCommandCatalogue::registerPresetCommand(preset(10000, u"Mine again", u"b.png"));
    EXPECT_TRUE(TpMMCommandCatalogue::isCatalogueCommand(10000));
    EXPECT_EQ(text(TpMMCommandCatalogue::entry(10000)->label), u"Mine again");
    EXPECT_EQ(text(TpMMCommandCatalogue::entry(10000)->normalImage), u"b.png");
    // The heading sorts after the built-in ids and before the presets.
    std::map<int32_t, TpMMCommandCatalogue::Listed> listed;
    TpMMCommandCatalogue::listCommands(listed);
    EXPECT_EQ(listed[683].ordinal + 1, listed[10000].ordinal);
    EXPECT_EQ(text(listed[683].label), u"DIY Brushes:");
    EXPECT_TRUE(TpMMCommandCatalogue::removeCommand(10000));
    EXPECT_FALSE(TpMMCommandCatalogue::removeCommand(10000));
    EXPECT_FALSE(TpMMCommandCatalogue::isCatalogueCommand(10000));
}

TEST(TpMMCommandCatalogue, ACommandKeptAcrossLookupsStaysAlive) {
    gUserPresets = {{10050, preset(10050, u"Kept", u"k.png")}};
    TpMMCommandCatalogue::setPresetSource(&userPresets);
    TpMMCommand* first = TpMMCommandCatalogue::lookup(10050);
    ASSERT_NE(first, nullptr);
    // The extra reference keeps the first command readable after the catalogue has replaced it;
    // without it the tooltip check further down could read a freed object.
    first->retain();
    // The next look-up brings the presets up to date again; an unchanged
    // preset keeps its command.
    EXPECT_EQ(TpMMCommandCatalogue::lookup(10050), first);
    // A changed preset gets a new command; the one kept stays readable.
    gUserPresets[10050].label = u"Renamed";
    TpMMCommand* second = TpMMCommandCatalogue::lookup(10050);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(text(second->tooltip), u"Renamed");
    EXPECT_EQ(text(first->tooltip), u"Kept");
    first->release();
    // The source still lists 10050, so it is detached before the removal; otherwise a later
    // look-up could bring the preset back.
    TpMMCommandCatalogue::setPresetSource(nullptr);
    TpMMCommandCatalogue::removeCommand(10050);
}
