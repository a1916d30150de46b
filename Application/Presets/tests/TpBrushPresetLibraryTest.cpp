/*
 * Exercises TpBrushPresetLibrary in memory: answers by preset id, group names and limits, the
 * quick group, and the marking-menu commands made for presets. Each test starts from its own empty
 * library, and most fill it through groupOf, addGroup or buildDefaultLibrary before comparing
 * answers with literal values. Commands live outside the library: they go to the list read by
 * keptPresetCommands, or to the callbacks in toolServices when a test sets these. The tables run
 * in order on one library, so a row's expected result builds on the rows before it.
 */
#include "Application/Presets/TpBrushPresetLibrary.h"

#include "Application/Tools/TpToolServices.h"

#include "PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

using namespace PresetsTest;
using ktString::IString;

namespace {

// Adds nothing to PresetLibraryTest; a class of its own gives these tests their own suite name in
// gtest's output and filters.
class TpBrushPresetLibraryQueries : public PresetLibraryTest {};

} // namespace

TEST_F(TpBrushPresetLibraryQueries, UnknownIdsAnswerTheDefaults) {
    TpBrushPresetLibrary library;
    const TpBrushParameters plain;
    // The library is empty, so whatever the id, it is unknown. The values cover zero, small ids,
    // an id from 10000 up, and -1, which is also groupIndexOf's answer for "no group".
    for (int32_t id : {0, 10, 5000, 10001, -1}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(library.hasPreset(id));
        const TpBrushParameters current = library.getParameters(id);
        const TpBrushParameters defaults = library.getDefaultParameters(id);
        // The record's own defaults: not an eraser, not all zeros.
        EXPECT_EQ(current.paintOpacity, plain.paintOpacity);
        EXPECT_EQ(current.maxRadius, plain.maxRadius);
        // Compared with a literal, not with plain: a record that was all zeros would agree with
        // itself and pass the other checks.
        EXPECT_EQ(current.maxOpacity, 1);
        EXPECT_EQ(defaults.paintOpacity, plain.paintOpacity);
        EXPECT_TRUE(library.mediaTypeKey(id).isEmpty());
        EXPECT_TRUE(library.typeName(id).isEmpty());
        EXPECT_FALSE(library.isFloodFill(id));
        EXPECT_FALSE(library.isToolPresetId(id));
        EXPECT_FALSE(library.isInQuickGroup(id));
        EXPECT_EQ(library.groupIndexOf(id), -1);
        EXPECT_FALSE(library.canDragOut(id));
        // The normal name goes in as well as out. Text put in beforehand shows that an unknown id
        // leaves it as it was.
        IString normal(u"kept");
        IString hover, pressed;
        library.iconNames(id, normal, hover, pressed);
        EXPECT_EQ(utf8(normal), "kept");
    }
    // Unlike the other answers, the display name depends on the number even for an unknown id:
    // 9999 gives nothing, 10000 gives "Custom " with its trailing blank.
    EXPECT_TRUE(library.displayName(9999).isEmpty());
    EXPECT_EQ(utf8(library.displayName(10000)), "Custom ");
    EXPECT_EQ(utf8(library.displayName(10555)), "Custom ");
}

TEST_F(TpBrushPresetLibraryQueries, IdQueriesOfKnownPresets) {
    TpBrushPresetLibrary library;
    const int32_t g = groupOf(library, "Set", {12, 13, 8, 9, 22, 215, 10002});
    // Media types are set by hand so that they differ from the ids: preset 12 gets type 10, while
    // type 12 goes to preset 8. A query that mixed up the two numbers would fail below.
    library.presetById(12)->parameters.mediaType = 10;
    library.presetById(13)->parameters.mediaType = 11;
    library.presetById(8)->parameters.mediaType = 12;
    library.presetById(9)->parameters.mediaType = 13;
    EXPECT_TRUE(library.isFloodFill(12));
    EXPECT_FALSE(library.isFloodFill(13));
    EXPECT_TRUE(library.isFloodFillAll(13));
    EXPECT_TRUE(library.isBlur(8));
    EXPECT_TRUE(library.isSharpen(9));
    EXPECT_TRUE(library.isToolPresetId(22));
    EXPECT_FALSE(library.isToolPresetId(215));
    EXPECT_TRUE(library.isTexturePresetId(215));
    EXPECT_FALSE(library.isTexturePresetId(10002));
    EXPECT_EQ(library.groupIndexOf(215), g);
    EXPECT_TRUE(library.canDragOut(215));
    // Dragging out is a flag of the group, so changing it there changes the answer for preset 215
    // without touching the preset.
    library.group(g)->allowsDragOut = false;
    EXPECT_FALSE(library.canDragOut(215));

    // A known preset always has a name of its own: its name, else its
    // media type's.
    library.presetById(10002)->parameters.mediaType = 2;
    EXPECT_EQ(utf8(library.displayName(10002)), "brush");
    library.presetById(10002)->setName(IString(u"Custom 10002"));
    EXPECT_EQ(utf8(library.displayName(10002)), "Custom 10002");
    library.presetById(10002)->setName(IString());
    library.presetById(10002)->parameters.mediaType = 23;
    EXPECT_EQ(utf8(library.displayName(10002)), "Do-It-Yourself Brush");
    // The name is still empty here, and personalizedName comes before the media type's name: the
    // answer turns from "Do-It-Yourself Brush" to "Mine".
    library.presetById(10002)->parameters.personalizedName = IString(u"Mine");
    EXPECT_EQ(utf8(library.displayName(10002)), "Mine");
}

TEST_F(TpBrushPresetLibraryQueries, UniqueGroupNamesInAnyLetterCase) {
    TpBrushPresetLibrary library;
    int32_t index = -1;
    ASSERT_TRUE(library.addGroup(IString(u"Pencils"), index, false));
    EXPECT_EQ(utf8(library.groupName(index)), "Pencils");
    // The groups column is a running total. "PENCILS" and "set 01" clash with existing names
    // despite their letter case and get the next free number, 02 and 03. With reuse, "pencils"
    // answers the existing group and the total stays 4, while "Inks" matches nothing and is made
    // under its own name.
    const struct {
        const char* asked;
        bool reuse;
        const char* made;
        int32_t groups;
    } cases[] = {
        {"", false, "Set 01", 2},       {"PENCILS", false, "Set 02", 3},
        {"set 01", false, "Set 03", 4}, {"pencils", true, "Pencils", 4},
        {"Inks", true, "Inks", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        ASSERT_TRUE(library.addGroup(text(c.asked), index, c.reuse));
        EXPECT_EQ(utf8(library.group(index)->name), c.made);
        EXPECT_EQ(library.groupCount(), c.groups);
    }
    // Positions outside the list are accepted: -1 inserts at the front and 99 at the end.
    ASSERT_TRUE(library.insertGroup(IString(u"First"), -1, false));
    ASSERT_TRUE(library.insertGroup(IString(u"Last"), 99, false));
    EXPECT_EQ(utf8(library.groupName(0)), "First");
    EXPECT_EQ(utf8(library.groupName(library.groupCount() - 1)), "Last");
    int32_t found = -1;
    EXPECT_TRUE(library.findGroup(IString(u"INKS"), found));
    // The order is now First, Pencils, Set 01, Set 02, Set 03, Inks, Last, which puts Inks at 5.
    EXPECT_EQ(found, 5);
}

TEST_F(TpBrushPresetLibraryQueries, GroupLimitsAndFlags) {
    TpBrushPresetLibrary library;
    int32_t index = -1;
    for (int32_t i = 0; i < 17; ++i)
        library.addGroup(IString(), index, false);
    // Index -1 asks about the list of groups itself; an index from 0 up asks about the presets of
    // that group.
    EXPECT_FALSE(library.isFull(-1));
    library.addGroup(IString(), index, false);
    EXPECT_TRUE(library.isFull(-1)); // 18 groups already count as full
    // Neither -2 nor 18 names a group, the last one being 17, and an unknown index answers "not
    // full".
    EXPECT_FALSE(library.isFull(-2));
    EXPECT_FALSE(library.isFull(18));
    // Still false at 18 groups, because these groups hold no presets.
    EXPECT_FALSE(library.isCompletelyFull());

    const int32_t g = groupOf(library, "Small", {10001, 10002});
    // Two presets against a maximum of two: full means the count has reached the maximum, not
    // passed it.
    EXPECT_TRUE(library.setMaxCount(g, 2));
    EXPECT_TRUE(library.isFull(g));
    EXPECT_EQ(library.maxCount(g), 2);
    EXPECT_TRUE(library.setCollapsed(g, true));
    EXPECT_TRUE(library.isCollapsed(g));
    EXPECT_FALSE(library.setCollapsed(99, true));
    EXPECT_TRUE(library.renameGroup(g, IString(u"<My> \"set\" & 'co'")));
    // The characters < > " & ' are dropped, but the blanks on both sides of the & stay, hence two
    // blanks before "co".
    EXPECT_EQ(utf8(library.groupName(g)), "My set  co");
    EXPECT_FALSE(library.renameGroup(-1, IString(u"x")));
    EXPECT_EQ(library.presetCount(99), 0);
    EXPECT_TRUE(library.groupName(99).isEmpty());
    EXPECT_FALSE(library.acceptsDrop(99));
}

TEST_F(TpBrushPresetLibraryQueries, DefaultQuickGroupInTheFactoryOrder) {
    TpBrushPresetLibrary library;
    // The presets must exist before the quick group is made: an id without a preset would fail the
    // isInQuickGroup checks below.
    library.buildDefaultLibrary();
    library.buildDefaultQuickGroup();
    // The vectors are compared element by element, so the order of the 36 ids counts as much as
    // their presence.
    const std::vector<int32_t> expected = {
        0, 2, 4, 6,   10, 12, 18, 14, 16, 100, 102, 149, 151, 211, 213, 234, 244, 217,
        1, 3, 5, 210, 11, 13, 19, 15, 17, 101, 110, 150, 155, 212, 214, 235, 219, 218};
    EXPECT_EQ(library.quickGroup(), expected);
    for (int32_t id : expected)
        EXPECT_TRUE(library.isInQuickGroup(id)) << id;
    EXPECT_TRUE(library.groupHasQuickGroupPreset(0));
}

TEST_F(TpBrushPresetLibraryQueries, QuickGroupRebuiltEvenPositionsFirst) {
    TpBrushPresetLibrary library;
    groupOf(library, "A", {1, 2, 3});
    groupOf(library, "B", {4, 5});
    library.rebuildQuickGroupFromGroups();
    // Positions are counted within each group, from 0. The even ones give 1, 3 from A and 4 from
    // B, then the odd ones give 2 and 5. Counting across both groups would give 1, 3, 5, 2, 4.
    EXPECT_EQ(library.quickGroup(), (std::vector<int32_t>{1, 3, 4, 2, 5}));
}

TEST_F(TpBrushPresetLibraryQueries, QuickGroupEdits) {
    TpBrushPresetLibrary library;
    groupOf(library, "A", {1, 2, 3, 4});
    // Adding 1 twice succeeds both times: the quick group may hold duplicates, which the edits
    // below rely on.
    for (int32_t id : {1, 2, 3, 1})
        EXPECT_TRUE(library.addToQuickGroup(id));
    EXPECT_FALSE(library.addToQuickGroup(77));

    // Starts from {1, 2, 3, 1}. The swap row puts 3 in place of the first 1 and that 1 where 3
    // stood; the last 1 is untouched. An absent old id still answers true with nothing changed,
    // whereas an unknown new id answers false.
    const struct {
        const char* what;
        int32_t newId, oldId;
        bool ok;
        std::vector<int32_t> after;
    } replacements[] = {
        {"plain", 4, 2, true, {1, 4, 3, 1}},
        {"swap with an entry already there", 3, 1, true, {3, 4, 1, 1}},
        {"old id absent", 2, 99, true, {3, 4, 1, 1}},
        {"unknown new id", 99, 3, false, {3, 4, 1, 1}},
    };
    for (const auto& r : replacements) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(library.replaceInQuickGroup(r.newId, r.oldId), r.ok);
        EXPECT_EQ(library.quickGroup(), r.after);
    }

    // Continues from {3, 4, 1, 1}. Moving 1 before 3 takes the first 1, giving {1, 3, 4, 1}, and a
    // target of -1 means the end. Moving an id before itself, or naming an id that is not in the
    // list, answers false and changes nothing.
    const struct {
        int32_t id, before;
        bool ok;
        std::vector<int32_t> after;
    } moves[] = {
        {1, 3, true, {1, 3, 4, 1}},  {3, -1, true, {1, 4, 1, 3}}, {4, 4, false, {1, 4, 1, 3}},
        {9, 1, false, {1, 4, 1, 3}}, {4, 9, false, {1, 4, 1, 3}},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(testing::Message() << m.id << " before " << m.before);
        EXPECT_EQ(library.moveQuickBrush(m.id, m.before), m.ok);
        EXPECT_EQ(library.quickGroup(), m.after);
    }
}

TEST_F(TpBrushPresetLibraryQueries, DeletingAGroupForgetsItsPresetsAndTheirCommands) {
    TpBrushPresetLibrary library;
    const int32_t g = groupOf(library, "Gone", {10001, 10002});
    groupOf(library, "Stays", {10003});
    library.addToQuickGroup(10001);
    library.registerPresetCommands();
    ASSERT_EQ(keptPresetCommands().size(), 3u);
    // Our own reference keeps the preset alive after its group is deleted, so its count can still
    // be read.
    kt::RefPtr<TpBrushPreset> held(library.presetById(10001));
    EXPECT_EQ(held->referenceCount(), 3); // the group, the index and ours

    EXPECT_TRUE(library.deleteGroup(g));
    EXPECT_FALSE(library.deleteGroup(5));
    // Deletion gave up two references, the group's and the index's, and left ours.
    EXPECT_EQ(held->referenceCount(), 1);
    EXPECT_FALSE(library.hasPreset(10001));
    EXPECT_FALSE(library.hasPreset(10002));
    EXPECT_EQ(library.groupCount(), 1);
    EXPECT_EQ(keptPresetCommands().size(), 1u);
    EXPECT_EQ(keptPresetCommands().count(10003), 1u);
    // The quick group keeps the id; it answers the default parameters.
    EXPECT_EQ(library.quickGroup(), (std::vector<int32_t>{10001}));
    // False although the list still holds 10001: the id must also belong to a known preset.
    EXPECT_FALSE(library.isInQuickGroup(10001));
}

TEST_F(TpBrushPresetLibraryQueries, CommandsOfThePresets) {
    TpBrushPresetLibrary library;
    groupOf(library, "A", {0, 150, 200, 201, 399, 400, 10001});
    library.presetById(0)->setName(IString(u"Pencil"));
    library.registerPresetCommands();
    std::vector<int32_t> ids;
    for (const auto& [id, command] : keptPresetCommands())
        ids.push_back(id);
    // The ids test a gap from both sides: 200 and 400 get a command, 201 and 399 do not.
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 150, 200, 400, 10001}));
    EXPECT_EQ(utf8(keptPresetCommands().at(0).label), "Pencil");
    EXPECT_EQ(utf8(keptPresetCommands().at(0).normalImage), "pencil_MM.png");
    EXPECT_EQ(utf8(keptPresetCommands().at(0).rolledOverImage), "pencil_MM_over.png");

    // Marking-menu icons: the texture's, else the personalised icon's.
    TpBrushPreset textured;
    textured.parameters.customBrushName = IString(u"Brushes/Web.tif");
    TpMMPresetCommand entry;
    library.fillCommandIcons(textured, entry);
    // The folder and the extension are cut from "Brushes/Web.tif" before the marking-menu endings
    // are added.
    EXPECT_EQ(utf8(entry.normalImage), "Web_MM.png");
    EXPECT_EQ(utf8(entry.rolledOverImage), "Web_MM_over.png");
    textured.parameters.useTextureIcon = false;
    textured.parameters.personalizedIcon = IString(u"palette_Soft_round_brush");
    library.fillCommandIcons(textured, entry);
    // The "palette_" prefix of the personalised icon is dropped in the same way.
    EXPECT_EQ(utf8(entry.normalImage), "Soft_round_brush_MM.png");
    EXPECT_EQ(utf8(entry.rolledOverImage), "Soft_round_brush_MM_over.png");

    std::map<int32_t, TpMMPresetCommand> custom;
    // An entry put in beforehand shows that customCommandEntries replaces the map's content. Of
    // the seven presets only 10001 comes back.
    custom[5] = TpMMPresetCommand();
    library.customCommandEntries(custom);
    ASSERT_EQ(custom.size(), 1u);
    EXPECT_EQ(custom.begin()->first, 10001);
    EXPECT_EQ(custom.begin()->second.commandId, 10001);
}

namespace {

// The callbacks below capture nothing, so they reach their shared map through this function. The
// map outlives a test, which is why the test clears it first.
std::map<int32_t, TpMMPresetCommand>& fakeCatalogue() {
    static std::map<int32_t, TpMMPresetCommand> commands;
    return commands;
}

} // namespace

TEST_F(TpBrushPresetLibraryQueries, CommandsGoToTheCatalogueWhenThereIsOne) {
    // A reference to services shared beyond this test, so what is set here lasts until the reset
    // at the end.
    TpToolServices& services = toolServices();
    fakeCatalogue().clear();
    services.registerPresetCommand = [](const TpMMPresetCommand& c) {
        fakeCatalogue()[c.commandId] = c;
    };
    services.removeCommand = [](int32_t id) { return fakeCatalogue().erase(id) != 0; };
    // The factory pencil (brush index 0) is the catalogue's command 514.
    services.commandForBrushIndex = [](int32_t index, int32_t& id) {
        // Answering false leaves preset 10001 without a catalogue command, and it is then
        // registered under its own id.
        if (index != 0)
            return false;
        id = 514;
        return true;
    };
    services.defaultBrushImages = [](int32_t id, IString& normal, IString& over) {
        if (id != 514)
            return false;
        normal = IString(u"pencil.png");
        over = IString(u"pencil_over.png");
        return true;
    };

    TpBrushPresetLibrary library;
    groupOf(library, "A", {0, 10001});
    library.registerPresetCommands();
    EXPECT_TRUE(keptPresetCommands().empty());
    ASSERT_EQ(fakeCatalogue().size(), 2u);
    EXPECT_EQ(fakeCatalogue().count(514), 1u);
    EXPECT_EQ(utf8(fakeCatalogue()[514].normalImage), "pencil.png");
    EXPECT_EQ(utf8(fakeCatalogue()[514].rolledOverImage), "pencil_over.png");
    // The catalogue has no images for 10001, so the name built with the "_MM" ending is used.
    EXPECT_EQ(utf8(fakeCatalogue()[10001].normalImage), "pencil_MM.png");
    EXPECT_TRUE(library.deletePreset(0));
    // deletePreset was given preset id 0, yet command 514 went: the translation to the catalogue's
    // id applies to removal as well.
    EXPECT_EQ(fakeCatalogue().count(514), 0u);
    EXPECT_EQ(fakeCatalogue().size(), 1u);
    services = TpToolServices();
}
