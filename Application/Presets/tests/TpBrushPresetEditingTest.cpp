/*
 * Checks how a preset library changes under editing: presets are loaded, imported, added, copied,
 * moved, renamed and deleted, and the library notes whether it has unsaved changes. A test builds
 * a small library from lists of ids with groupOf, or the factory one with buildDefaultLibrary,
 * applies edits and reads back the order of ids, the two parameter sets and the registered
 * commands. The commands seen through keptPresetCommands are shared outside the library object, so
 * their counts depend on a test starting with none. New user ids count up from 10001, so many
 * expected ids follow from the order of the calls.
 */
#include "Application/Presets/TpBrushPresetLibrary.h"

#include "PresetsTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using namespace PresetsTest;
using ktString::IString;

namespace {

class TpBrushPresetEditing : public PresetLibraryTest {};

} // namespace

// Loading a second preset with id 10005 adds no new entry. The id stays ahead of 10006, while both
// parameter sets take the values of the later preset.
TEST_F(TpBrushPresetEditing, AnIdReadTwiceKeepsItsFirstPlaceAndLastParameters) {
    TpBrushPresetLibrary library;
    const int32_t g = groupOf(library, "A", {10005, 10006});
    TpBrushPreset* again = makePreset(10005, 2);
    again->parameters.maxRadius = 44;
    again->defaultParameters.maxRadius = 45;
    // Differs from the preset's id on purpose, so that the 10005 read back below must have been
    // written by the load.
    again->defaultParameters.cmdId = 0;
    EXPECT_TRUE(library.addLoadedPreset(g, again, false));
    EXPECT_EQ(idsOf(library, g), (std::vector<int32_t>{10005, 10006}));
    EXPECT_EQ(library.getParameters(10005).maxRadius, 44);
    EXPECT_EQ(library.getDefaultParameters(10005).maxRadius, 45);
    EXPECT_EQ(library.getDefaultParameters(10005).cmdId, 10005); // both sets name the preset
    EXPECT_EQ(library.getParameters(10005).mediaType, 2);
    // A null preset is refused with false, and so is the group index 7 below, since the library
    // has one group.
    EXPECT_FALSE(library.addLoadedPreset(g, nullptr, false));
    // The test holds its own reference, so the preset has an owner even though the library turns
    // it down.
    kt::RefPtr<TpBrushPreset> stray(makePreset(10009));
    EXPECT_FALSE(library.addLoadedPreset(7, stray.get(), false));
}

// A new user preset gets one more than the largest user id loaded so far, or 10001 when no such id
// was loaded.
TEST_F(TpBrushPresetEditing, UserIdsCountOnFromTheLargestLoaded) {
    TpBrushPresetLibrary library;
    int32_t g = -1;
    library.addGroup(IString(u"A"), g, false);
    int32_t id = 0;
    ASSERT_TRUE(library.addCustomPreset(g, TpBrushParameters(), TpBrushParameters(), id, false,
                                        false, nullptr));
    EXPECT_EQ(id, 10001);

    TpBrushPresetLibrary loaded;
    // The largest id comes first, so the smaller 10012 and the factory id 3 must not pull the
    // count back. The next id is 10040 + 1 = 10041.
    groupOf(loaded, "B", {10040, 10012, 3});
    id = 0;
    loaded.addCustomPreset(0, TpBrushParameters(), TpBrushParameters(), id, false, false, nullptr);
    EXPECT_EQ(id, 10041);
}

// Ids a damaged file may carry: they load, but only user ids below the
// largest int move the next user id.
TEST_F(TpBrushPresetEditing, LoadedIdsOutsideTheUserRangeLeaveTheNextIdAlone) {
    const struct {
        int32_t loaded;
        // What nextCustomId answers is the last id counted, not the one to be handed out: it says
        // 10000 where the first new preset gets 10001.
        int32_t nextAfterLoad;
        int32_t firstNew;
        // In the last row the first new preset takes INT_MAX itself. Nothing higher fits an
        // int32_t, so the second one starts again at 10001.
        int32_t secondNew;
    } cases[] = {
        {-1, 10000, 10001, 10002},      // 4294967295 in the file
        {INT_MAX, 10000, 10001, 10002}, // 2147483647
        {150, 10000, 10001, 10002},     // a factory id
        {INT_MAX - 1, INT_MAX - 1, INT_MAX, 10001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loaded);
        TpBrushPresetLibrary library;
        const int32_t g = groupOf(library, "A", {c.loaded});
        EXPECT_TRUE(library.hasPreset(c.loaded));
        // The loaded preset is in the library in all four rows, whether or not its id moved the
        // count.
        EXPECT_EQ(library.nextCustomId(), c.nextAfterLoad);
        int32_t first = 0;
        int32_t second = 0;
        library.addCustomPreset(g, TpBrushParameters(), TpBrushParameters(), first, false, false,
                                nullptr);
        library.addCustomPreset(g, TpBrushParameters(), TpBrushParameters(), second, false, false,
                                nullptr);
        EXPECT_EQ(first, c.firstNew);
        EXPECT_EQ(second, c.secondNew);
        EXPECT_TRUE(library.hasPreset(c.loaded)); // never replaced
    }
}

// With the last argument true, the id in the file is ignored and the preset takes the next user
// id. So 5, the already used 10003 and 230 become 10004, 10005 and 10006, in the order they are
// added.
TEST_F(TpBrushPresetEditing, ImportedPresetsGetNewIdsAndCommands) {
    TpBrushPresetLibrary library;
    const int32_t g = groupOf(library, "A", {10003});
    for (int32_t fileId : {5, 10003, 230}) {
        SCOPED_TRACE(fileId);
        TpBrushPreset* imported = makePreset(fileId);
        // Matches neither the file's id nor the new one, so the 10006 checked below can only come
        // from the import.
        imported->defaultParameters.cmdId = 77;
        EXPECT_TRUE(library.addLoadedPreset(g, imported, true));
    }
    EXPECT_EQ(idsOf(library, g), (std::vector<int32_t>{10003, 10004, 10005, 10006}));
    EXPECT_EQ(library.getDefaultParameters(10006).cmdId, 10006);
    // Three imports, three commands: the preset that groupOf put in beforehand does not count.
    EXPECT_EQ(keptPresetCommands().size(), 3u);
}

TEST_F(TpBrushPresetEditing, CopiesAndTheirNames) {
    TpBrushPresetLibrary library;
    library.buildDefaultLibrary();
    const int32_t basic = 0;
    // A plain copy keeps the media type and adds "copy" to the shown name. A do-it-yourself copy
    // becomes type 23 and takes the general do-it-yourself name, unless the source had been
    // renamed, in which case that name stays as it is.
    const struct {
        const char* what;
        int32_t source;
        bool asDiy;
        const char* personalized;
        int32_t mediaType;
        int32_t style;
        bool marker;
    } cases[] = {
        {"a tool preset", 5, false, "Paintbrush copy", 2, 0, false},
        {"a renamed preset", 10, false, "Rubber copy", 6, 0, false},
        {"as do-it-yourself", 5, true, "Do-It-Yourself Brush", 23, 0, false},
        {"a renamed preset as do-it-yourself keeps its name", 10, true, "Rubber", 23, 0, false},
    };
    // Has to come before the loop, because the two rows that copy preset 10 expect the name
    // Rubber.
    library.renamePreset(10, IString(u"Rubber"));
    // The library is shared by the rows, so their copies get 10001 to 10004 in table order; a row
    // put in between shifts the ids after it.
    int32_t expectedId = 10000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t id = 0;
        ASSERT_TRUE(library.copyPreset(basic, id, c.source, c.asDiy));
        EXPECT_EQ(id, ++expectedId);
        const TpBrushPreset* copy = library.presetById(id);
        ASSERT_NE(copy, nullptr);
        // The preset's own name is made from its new id. The name set by renaming is a separate
        // one, held in both parameter sets.
        EXPECT_EQ(utf8(copy->name), "Custom " + std::to_string(id));
        const std::string shown = c.personalized;
        EXPECT_EQ(utf8(copy->parameters.personalizedName), shown);
        EXPECT_EQ(utf8(copy->defaultParameters.personalizedName), shown);
        EXPECT_EQ(copy->parameters.mediaType, c.mediaType);
        EXPECT_EQ(copy->parameters.stampBlendStyle, c.style);
        EXPECT_EQ(copy->parameters.cmdId, id);
        EXPECT_EQ(copy->defaultParameters.cmdId, id);
        EXPECT_EQ(library.groupIndexOf(id), basic);
        if (c.asDiy) {
            EXPECT_TRUE(copy->parameters.personalizedIcon.isEmpty());
        }
        EXPECT_EQ(keptPresetCommands().count(id), 1u);
    }
    // A colourless blender's do-it-yourself copy marks instead.
    TpBrushParameters colorless = library.colorlessBlenderPrototype()->parameters;
    // The prototype's parameters carry an id of their own, so they are given 104 before they are
    // handed to that preset.
    colorless.cmdId = 104;
    library.presetById(104)->setParameters(colorless);
    int32_t id = 0;
    ASSERT_TRUE(library.copyPreset(basic, id, 104, true));
    // The two sets of this copy end up different: the current one gets style 1 with marker
    // blending, the default one style 4.
    EXPECT_EQ(library.getParameters(id).stampBlendStyle, 1);
    EXPECT_TRUE(library.getParameters(id).useMarkerBlend);
    EXPECT_EQ(library.getDefaultParameters(id).stampBlendStyle, 4);
}

TEST_F(TpBrushPresetEditing, DoItYourselfPresetsFromTheirSeeds) {
    TpBrushPresetLibrary library;
    int32_t g = -1;
    library.addGroup(IString(u"Mine"), g, false);
    // An accepted seed ends as media type 23 whatever it was, and stampBlendStyle is where the
    // seeds still differ: 2 gives 0, 20 gives 2, 21 gives 3 and 22 gives 4. Type 23 itself and the
    // unknown 99 are refused.
    const struct {
        int32_t mediaType;
        bool ok;
        int32_t style;
    } cases[] = {{2, true, 0},  {21, true, 3},  {20, true, 2},
                 {22, true, 4}, {23, false, 0}, {99, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mediaType);
        int32_t id = 0;
        EXPECT_EQ(library.addDiyPreset(g, c.mediaType, id), c.ok);
        // After a refusal there is no new preset to look at, so the style in those rows is a mere
        // filler.
        if (!c.ok)
            continue;
        const TpBrushParameters p = library.getParameters(id);
        EXPECT_EQ(p.mediaType, 23);
        EXPECT_EQ(p.stampBlendStyle, c.style);
        EXPECT_TRUE(p.personalizedIcon.isEmpty());
        EXPECT_EQ(utf8(p.personalizedName), "Do-It-Yourself Brush");
    }
}

TEST_F(TpBrushPresetEditing, MovesWithinAndAcrossGroups) {
    const struct {
        const char* what;
        // A toGroup of -1 stands for the group the preset is already in. The value of before is a
        // preset id, not a position, and -1 means the end of the group.
        int32_t id, toGroup, before;
        bool ok;
        // Expected orders of both groups. Within a group the moved preset takes the place its
        // target had: 1 onto 3 turns {1, 2, 3} into {2, 3, 1}, so it lands behind 3, while 3 onto
        // 1 gives {3, 1, 2}. In another group it goes in front of the target: 2 before 4 gives {2,
        // 4}. A refused move leaves both orders alone.
        std::vector<int32_t> a, b;
    } cases[] = {
        {"onto itself", 2, 0, 2, false, {1, 2, 3}, {4}},
        {"to the end", 1, -1, -1, true, {2, 3, 1}, {4}},
        {"already last", 3, 0, -1, false, {1, 2, 3}, {4}},
        {"onto a later place", 1, 0, 3, true, {2, 3, 1}, {4}},
        {"onto an earlier place", 3, 0, 1, true, {3, 1, 2}, {4}},
        {"appended to another", 2, 1, -1, true, {1, 3}, {4, 2}},
        {"before one in another", 2, 1, 4, true, {1, 3}, {2, 4}},
        {"unknown", 9, 1, -1, false, {1, 2, 3}, {4}},
        {"unknown place", 2, 1, 9, false, {1, 2, 3}, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new library for each row, so that no move builds on the one before.
        TpBrushPresetLibrary library;
        const int32_t a = groupOf(library, "A", {1, 2, 3});
        const int32_t b = groupOf(library, "B", {4});
        EXPECT_EQ(library.movePreset(c.id, c.toGroup, c.before), c.ok);
        EXPECT_EQ(idsOf(library, a), c.a);
        EXPECT_EQ(idsOf(library, b), c.b);
    }
    TpBrushPresetLibrary library;
    const int32_t a = groupOf(library, "A", {1, 2});
    const int32_t full = groupOf(library, "Full", {4});
    // The group already holds one preset, so a maximum of 1 makes it full.
    library.setMaxCount(full, 1);
    EXPECT_FALSE(library.movePreset(1, full, -1));
    // The refused preset must still be in its old place, which rules out taking it from its group
    // before the target is known to have room.
    EXPECT_EQ(idsOf(library, a), (std::vector<int32_t>{1, 2}));
    int32_t id = 0;
    // Three reasons for refusing a copy: a full target group, an unknown source preset 77 and a
    // group index 9 that does not exist.
    EXPECT_FALSE(library.copyPresetTo(1, id, full, -1, false, false));
    EXPECT_FALSE(library.copyPresetTo(77, id, a, -1, false, false));
    EXPECT_FALSE(library.copyPresetTo(1, id, 9, -1, false, false));
}

TEST_F(TpBrushPresetEditing, CopyToAPlaceKeepingTheMediaType) {
    TpBrushPresetLibrary library;
    library.buildDefaultLibrary();
    int32_t id = 0;
    ASSERT_TRUE(library.copyPresetTo(3, id, 0, 1, true, true));
    // With both flags set the copy has media type 7 in both sets, not the 23 that a do-it-yourself
    // copy gets from copyPreset.
    EXPECT_EQ(library.getParameters(id).mediaType, 7);
    EXPECT_EQ(library.getDefaultParameters(id).mediaType, 7);
    EXPECT_EQ(library.cmdIdAt(0, 1), id); // onto the place of preset 1
}

TEST_F(TpBrushPresetEditing, RenamingCleansTheNameAndRefreshesTheCommand) {
    TpBrushPresetLibrary library;
    groupOf(library, "A", {10001});
    library.renamePreset(10001, IString(u"My <best> & 'only' \"brush\""));
    // The characters < > & and both kinds of quotes are dropped, but the spaces around them stay.
    // The ampersand stood between two spaces, hence the double space after "best".
    EXPECT_EQ(utf8(library.getParameters(10001).personalizedName), "My best  only brush");
    ASSERT_EQ(keptPresetCommands().count(10001), 1u);
    EXPECT_EQ(utf8(keptPresetCommands().at(10001).label), "My best  only brush");
    // Renaming an unknown id must not register a command for it, so the count stays at 1.
    library.renamePreset(77, IString(u"x"));
    EXPECT_EQ(keptPresetCommands().size(), 1u);
}

TEST_F(TpBrushPresetEditing, DeletingAndWhatIsSelectedInstead) {
    TpBrushPresetLibrary library;
    // Sits at index 0 so that the search for another preset has to pass over a group without
    // members. It also shifts A, B and C to 1, 2 and 3, which is why the table names C by the
    // number 3.
    groupOf(library, "Empty", {});
    const int32_t a = groupOf(library, "A", {1, 2, 3});
    const int32_t b = groupOf(library, "B", {4});
    groupOf(library, "C", {5, 6});
    const struct {
        const char* what;
        // A group of -1 means that just the preset goes; otherwise the whole group at that index
        // goes. The preset that follows is chosen first, then the one before it. For 4, alone in
        // B, the answer is 1 from A and not 5 from the group after it. An id in no group gives 0.
        int32_t id, group, next;
    } cases[] = {
        {"one that is followed", 2, -1, 3},
        {"the last of several", 3, -1, 2},
        {"alone in its group", 4, -1, 1},
        {"not in any group", 9, -1, 0},
        {"its group: the next group's first", 2, a, 4},
        {"the last group: the previous group's last", 5, 3, 4},
        {"another group is deleted", 2, b, 2},
    };
    // One library serves all the rows, which holds because asking for the next selection changes
    // nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(library.nextSelection(c.id, c.group), c.next);
    }

    // Puts preset 3 in the quick group and registers the commands, so that the deletion has both
    // to deal with.
    library.addToQuickGroup(3);
    library.registerPresetCommands();
    kt::RefPtr<TpBrushPreset> held(library.presetById(3));
    EXPECT_TRUE(library.deletePreset(3));
    EXPECT_FALSE(library.deletePreset(3));
    // The one reference left is the test's own, so the library has let go of its references to the
    // deleted preset.
    EXPECT_EQ(held->referenceCount(), 1);
    EXPECT_EQ(idsOf(library, a), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(keptPresetCommands().count(3), 0u);
    // The quick group keeps the id, which now answers the default set.
    EXPECT_EQ(library.quickGroup(), (std::vector<int32_t>{3}));
    EXPECT_EQ(library.getParameters(3).maxRadius, TpBrushParameters().maxRadius);
    // The brush tool's copy of the deleted preset's set outlives it.
    const TpBrushParameters current = held->parameters;
    held.reset();
    EXPECT_EQ(current.cmdId, 3);

    // Alone in the only group that holds anything: nothing else to choose.
    TpBrushPresetLibrary lonely;
    groupOf(lonely, "Empty", {});
    groupOf(lonely, "One", {7});
    EXPECT_EQ(lonely.nextSelection(7, -1), 0);
}

// Every edit of what the library's file holds is noted as unsaved; setting
// a value the library already holds is not.
TEST_F(TpBrushPresetEditing, EveryEditIsNotedAsUnsavedAndASettingItAlreadyHadIsNot) {
    using Edit = bool (*)(TpBrushPresetLibrary&);
    // The edit is a plain function pointer, so the lambdas can capture nothing and get the library
    // as their argument. Their result tells whether the call worked, which is separate from
    // whether it left something unsaved.
    const struct {
        const char* what;
        Edit edit;
        bool unsaved;
    } cases[] = {
        {"a group added",
         [](TpBrushPresetLibrary& l) {
             int32_t i = 0;
             return l.addGroup(IString(u"New"), i, false);
         },
         true},
        {"an existing group reused",
         [](TpBrushPresetLibrary& l) {
             int32_t i = 0;
             // Group A exists and the last argument allows it to be reused, so the call succeeds
             // without changing the library.
             return l.addGroup(IString(u"A"), i, true);
         },
         false},
        {"a group inserted",
         [](TpBrushPresetLibrary& l) { return l.insertGroup(IString(u"New"), 0, false); }, true},
        {"a group renamed", [](TpBrushPresetLibrary& l) { return l.renameGroup(0, IString(u"Z")); },
         true},
        {"a group given its own name",
         [](TpBrushPresetLibrary& l) { return l.renameGroup(0, IString()); }, false},
        {"a group collapsed", [](TpBrushPresetLibrary& l) { return l.setCollapsed(0, true); },
         true},
        {"a group left open", [](TpBrushPresetLibrary& l) { return l.setCollapsed(0, false); },
         false},
        {"a group's size", [](TpBrushPresetLibrary& l) { return l.setMaxCount(0, 5); }, true},
        {"a group's same size",
         [](TpBrushPresetLibrary& l) { return l.setMaxCount(0, l.maxCount(0)); }, false},
        {"a group deleted", [](TpBrushPresetLibrary& l) { return l.deleteGroup(1); }, true},
        {"a quick brush added", [](TpBrushPresetLibrary& l) { return l.addToQuickGroup(10001); },
         true},
        {"a quick brush replaced",
         [](TpBrushPresetLibrary& l) { return l.replaceInQuickGroup(10003, 10001); }, true},
        {"a quick brush moved",
         [](TpBrushPresetLibrary& l) { return l.moveQuickBrush(10002, 10001); }, true},
        {"the quick group cleared",
         [](TpBrushPresetLibrary& l) {
             // This call has no result to pass on, so the lambda answers true and the row tests
             // the unsaved mark alone. Other rows below do the same.
             l.clearQuickGroup();
             return true;
         },
         true},
        {"a user preset added",
         [](TpBrushPresetLibrary& l) {
             int32_t id = 0;
             return l.addCustomPreset(0, TpBrushParameters(), TpBrushParameters(), id, false, false,
                                      nullptr);
         },
         true},
        {"a preset copied",
         [](TpBrushPresetLibrary& l) {
             int32_t id = 0;
             return l.copyPreset(0, id, 10001, false);
         },
         true},
        {"a preset moved", [](TpBrushPresetLibrary& l) { return l.movePreset(10001, 1, -1); },
         true},
        {"a preset renamed",
         [](TpBrushPresetLibrary& l) {
             l.renamePreset(10001, IString(u"Mine"));
             return true;
         },
         true},
        {"a preset deleted", [](TpBrushPresetLibrary& l) { return l.deletePreset(10002); }, true},
        {"a preset's texture",
         [](TpBrushPresetLibrary& l) {
             l.setTextureName(10001, IString(u"t.tif"));
             return true;
         },
         true},
        {"a preset's same texture",
         [](TpBrushPresetLibrary& l) {
             l.setTextureName(10001, IString());
             return true;
         },
         false},
        {"a preset edited in place",
         [](TpBrushPresetLibrary& l) {
             // This is a copy; the new radius reaches the library through setPresetParameters, and
             // the row then reads it back to show that it was stored.
             TpBrushParameters edited = l.getParameters(10001);
             edited.maxRadius = 3;
             l.setPresetParameters(10001, edited);
             return l.getParameters(10001).maxRadius == 3;
         },
         true},
        {"the factory library",
         [](TpBrushPresetLibrary& l) {
             l.resetToDefaults();
             return true;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TpBrushPresetLibrary library;
        // The rows count on this layout: group 0 holds 10001 and 10002, group 1 holds 10003, and
        // the quick group holds 10001 and 10002 but not 10003.
        groupOf(library, "A", {10001, 10002});
        groupOf(library, "B", {10003});
        library.addToQuickGroup(10001);
        library.addToQuickGroup(10002);
        EXPECT_TRUE(library.hasUnsavedChanges());
        // Building the library has already left unsaved changes. Without this the rows that expect
        // none would fail, and the others would pass whatever their edit did.
        library.markSaved();
        ASSERT_FALSE(library.hasUnsavedChanges());
        // True is expected even where nothing changes: setting a value the library already holds
        // counts as success.
        EXPECT_TRUE(c.edit(library));
        EXPECT_EQ(library.hasUnsavedChanges(), c.unsaved);
    }
}
