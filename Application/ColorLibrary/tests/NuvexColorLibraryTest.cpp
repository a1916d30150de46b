/*
 * Checks how the colour library builds its Illustration and Design categories from two XML texts,
 * and how it adds, moves, removes and reloads custom colours. The first test reads the program's
 * real resources; most of the rest use the small kCatalogue and kGroups texts, whose entries take
 * indexes 20001 to 20008. State lives in two places: a library holds the entries, the selected
 * groups and the current entry, while the preset registry holds the custom presets and outlives
 * any one library. A library picks up stored custom colours as it is built, so the registry has to
 * be filled or emptied before that point.
 */
#include "Application/ColorLibrary/NuvexColorLibrary.h"

#include "Application/ColorLibrary/tests/ColorLibraryTestSupport.h"

#include "Components/Base/Values/ktNuvexPresetIO.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using ktString::IString;
using namespace colorlibtest;
namespace fs = std::filesystem;

namespace {

class NuvexColorLibraryTest : public ColorLibraryTest {};

// The category has to exist, since the result of findGroup is used at once; only an unknown number
// inside it gives -1.
int32_t indexOf(const NuvexColorLibrary& library, const char16_t* category,
                const char16_t* number) {
    NuvexColorEntry* e = library.findGroup(category)->findEntry(number);
    return e ? e->index() : -1;
}

// Turns a list into plain strings that a failed comparison can print. A null list and an empty
// list both give an empty vector, so a test that cares about the difference has to look at the
// pointer itself.
std::vector<std::string> numbersOf(const std::vector<NuvexColorEntry*>* list) {
    std::vector<std::string> out;
    if (list)
        for (NuvexColorEntry* e : *list)
            out.push_back(e->presetName().asUTF8());
    return out;
}

} // namespace

TEST_F(NuvexColorLibraryTest, BuildsTheProgramsOwnCatalogueInItsDocumentedShape) {
    IString catalogue = readUtf8File(std::string(KT_RES_DATA_DIR) + "/NuvexColors.xml");
    IString groups = readUtf8File(std::string(KT_RES_DATA_DIR) + "/NuvexColorGroups_Atlas.xml");
    // Read through the resource seam, as the program reads its pack.
    static IString sCatalogue, sGroups;
    // The hook below is a lambda without captures, so it can reach the texts only through static
    // variables. They are assigned here rather than at their declaration so that a repeated run of
    // the test gets the texts it has just read.
    sCatalogue = catalogue;
    sGroups = groups;
    // Has to be set before the library is built, because the default constructor takes no texts
    // and loads them by name. Any other name gets an empty text.
    nuvexLibraryHooks().loadResourceText = [](const IString& name) {
        return name == IString(u"NuvexColors.xml")              ? sCatalogue
               : name == IString(u"NuvexColorGroups_Atlas.xml") ? sGroups
                                                                : IString();
    };
    NuvexColorLibrary library;
    EXPECT_EQ(library.catalogue().size(), 357u);
    // 13 groups for each of the two categories, matching the child count checked below.
    ASSERT_EQ(library.groupPresets().size(), 26u);

    struct Category {
        const char16_t* name;
        // The ranges join without a gap: 20001 + 359 - 1 = 20359, and Design goes on at 20360 up
        // to 20360 + 215 - 1 = 20574. Illustration has 359 entries for 357 catalogue colours, so
        // an entry count is not a colour count.
        int entries, first, last;
    } categories[] = {{u"Illustration", 359, 20001, 20359}, {u"Design", 215, 20360, 20574}};
    for (const Category& c : categories) {
        SCOPED_TRACE(IString(c.name).asUTF8());
        NuvexColorGroupNode* node = library.findGroup(c.name);
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->childCount(), 13);
        // The low mark starts above every expected index and the high mark below, so the first
        // entry sets both. Count, lowest and highest together pin the range that the category
        // numbers.
        int count = 0, low = 1 << 30, high = 0;
        for (int32_t i = 0; i < node->childCount(); ++i) {
            for (NuvexColorEntry* e : node->childAt(i)->entries()) {
                ++count;
                low = std::min(low, e->index());
                high = std::max(high, e->index());
            }
        }
        EXPECT_EQ(count, c.entries);
        EXPECT_EQ(low, c.first);
        EXPECT_EQ(high, c.last);
        EXPECT_TRUE(node->isSelected());
        EXPECT_EQ(node->selectedChildIndex(), 0);
    }
    EXPECT_EQ(library.categoryMode(), 1);
    EXPECT_EQ(library.currentEntry(), nullptr);
    EXPECT_EQ(library.findGroup(u"Custom"), nullptr);
    size_t withFive = 0;
    // Each catalogue colour has to appear in Illustration; Design, with its 215 entries, cannot
    // hold them all.
    for (const auto& [number, preset] : library.catalogue()) {
        NuvexColorEntry* e = library.findGroup(u"Illustration")->findEntry(number);
        ASSERT_NE(e, nullptr) << number.asUTF8();
        // Colours without complementary numbers have no list at all.
        const auto* list = library.complementaryColors(e);
        // Null is expected exactly when the preset names no complementary numbers, so callers can
        // tell "has none" from a list.
        ASSERT_EQ(list != nullptr, !preset.complementary.empty());
        if (list) {
            EXPECT_LE(list->size(), 5u);
            withFive += list->size() == 5;
        }
    }
    // Shows that the limit of five is really reached by some colour; without this the check above
    // would also pass on shorter lists alone.
    EXPECT_GT(withFive, 0u);

    // Selecting a group moves the twin position of the other category.
    library.selectGroup(3, library.findGroup(u"Design"));
    EXPECT_EQ(library.categoryMode(), 2);
    EXPECT_EQ(library.findGroup(u"Design")->selectedChildIndex(), 3);
    EXPECT_EQ(library.findGroup(u"Illustration")->selectedChildIndex(), 3);
    EXPECT_EQ(library.currentCategory(), library.findGroup(u"Design"));
}

TEST_F(NuvexColorLibraryTest, NumbersEntriesAndLinksComplementariesWithinACategory) {
    NuvexColorLibrary library(kCatalogue, kGroups);
    EXPECT_EQ(indexOf(library, u"Illustration", u"B2"), 20001);
    EXPECT_EQ(indexOf(library, u"Illustration", u"Y9"), 20005);
    // Numbering runs on from one category to the next, so the same colour has one index per
    // category: B2 is 20001 in Illustration and 20006 in Design.
    EXPECT_EQ(indexOf(library, u"Design", u"B2"), 20006);
    EXPECT_EQ(indexOf(library, u"Design", u"G5"), 20008);

    NuvexColorEntry* red = library.findGroup(u"Illustration")->findEntry(u"R1");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->colorName(), IString(u"Red One"));
    EXPECT_EQ(red->group(), IString(u"ILLUSTRATION_R1"));
    // Six numbers: the first five count, the unknown one drops out.
    EXPECT_EQ(numbersOf(library.complementaryColors(red)),
              (std::vector<std::string>{"B2", "G5", "B10", "Y9"}));
    // The entry passed below is still the Illustration one. The answer changes because the list is
    // resolved in the library's current category, not in the category of the entry.
    library.selectGroup(0, library.findGroup(u"Design"));
    // In Design the same colour's list holds only what Design shows.
    EXPECT_EQ(numbersOf(library.complementaryColors(red)), (std::vector<std::string>{"B2", "G5"}));
    EXPECT_EQ(library.complementaryColors(nullptr), nullptr);

    // Look-ups by index: the current category first, the rest only with
    // searchAll.
    EXPECT_EQ(library.findEntryByIndex(20002, false), nullptr);
    ASSERT_NE(library.findEntryByIndex(20002, true), nullptr);
    EXPECT_EQ(library.findEntryByIndex(20002, true)->presetName(), IString(u"B10"));
    // R1 is 20003 in Illustration but 20007 in Design, and Design is the current category here, so
    // the narrow search finds it.
    EXPECT_EQ(library.findEntryByIndex(20007, false)->presetName(), IString(u"R1"));
}

TEST_F(NuvexColorLibraryTest, TheCurrentEntrySelectsItsGroupAndTheTwinPosition) {
    NuvexColorLibrary library(kCatalogue, kGroups);
    library.selectGroup(0, library.findGroup(u"Design"));
    NuvexColorEntry* y9 = library.findGroup(u"Illustration")->findEntry(u"Y9");
    // Y9 belongs to Illustration while Design is current, so this one call has to switch the
    // category as well as the group. Y9 sits in the second group, hence position 1 in both
    // categories below.
    library.setCurrentEntry(y9);
    EXPECT_EQ(library.currentEntry(), y9);
    EXPECT_EQ(library.categoryMode(), 1);
    EXPECT_EQ(library.findGroup(u"Illustration")->selectedChildIndex(), 1);
    EXPECT_EQ(library.findGroup(u"Design")->selectedChildIndex(), 1);
    // findGroup also finds the groups inside a category by their own names, and only the group
    // that holds the current entry counts as selected.
    EXPECT_TRUE(library.findGroup(u"ILLUSTRATION_R1")->isSelected());
    EXPECT_FALSE(library.findGroup(u"ILLUSTRATION_B2")->isSelected());
}

TEST_F(NuvexColorLibraryTest, MissingOrBrokenResourcesGiveEmptyCategories) {
    struct Case {
        const char* what;
        const char16_t* catalogue;
        const char16_t* groups;
    } cases[] = {
        {"missing", u"", u""},
        {"garbage", u"\x01\x02 not xml", u"<ColorGroups><ColorGroup"},
        {"groups without colours", u"<Colors/>", kGroups},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Keeps any parser messages out of the test log. Google Test allows one stderr capture at
        // a time, so it is ended right after the library is built, before any assertion can leave
        // the test.
        testing::internal::CaptureStderr();
        NuvexColorLibrary library(c.catalogue, c.groups);
        (void)testing::internal::GetCapturedStderr();
        for (const char16_t* name : {u"Illustration", u"Design"}) {
            // Both categories exist even when nothing could be read, so callers need no null check
            // for them; they just hold no entries.
            NuvexColorGroupNode* node = library.findGroup(name);
            ASSERT_NE(node, nullptr);
            int entries = 0;
            for (int32_t i = 0; i < node->childCount(); ++i)
                entries += node->childAt(i)->entryCount();
            EXPECT_EQ(entries, 0);
        }
        EXPECT_EQ(library.findEntryByIndex(20001, true), nullptr);
        // Without a catalogue there is no name to hand out for a custom colour either.
        EXPECT_EQ(library.nextCustomName(), IString());
    }
}

TEST_F(NuvexColorLibraryTest, CustomColoursTakeNamesAndIndexesAndReuseRemovedNames) {
    NuvexColorLibrary library(kCatalogue, kGroups);
    NuvexColorEntry* first = library.addCustomColor(20003); // R1
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->presetName(), IString(u"Custom_001"));
    // The catalogue ends at 20008, so the first custom colour gets the next free index.
    EXPECT_EQ(first->index(), 20009);
    EXPECT_EQ(first->colorName(), IString(u"Red One"));
    // The preset belongs to the registry and the entry only points at it; the next check finds the
    // very same object by name.
    EXPECT_FALSE(first->ownsPreset());
    EXPECT_EQ(first->preset(), findNuvexPreset(u"Custom_001"));
    // From a custom colour: the catalogue number it came from, not its name.
    NuvexColorEntry* second = library.addCustomColor(first->index());
    EXPECT_EQ(second->baseColorName(), IString(u"R1"));
    library.addCustomColor(20005); // Y9
    EXPECT_EQ(customNames(library),
              (std::vector<std::string>{"Custom_001=R1", "Custom_002=R1", "Custom_003=Y9"}));

    // Removal closes the gap by moving colours, not names: Y9 moves from Custom_003 to Custom_002,
    // and it is the last name that becomes free.
    ASSERT_TRUE(library.removeCustomColor(u"Custom", second->index()));
    EXPECT_EQ(customNames(library), (std::vector<std::string>{"Custom_001=R1", "Custom_002=Y9"}));
    // The freed preset stays in the registry and is merely disabled. The next colour added takes
    // the name again and switches the same preset back on.
    EXPECT_FALSE(findNuvexPreset(u"Custom_003")->enabled());
    NuvexColorEntry* again = library.addCustomColor(20001); // B2
    EXPECT_EQ(again->presetName(), IString(u"Custom_003"));
    EXPECT_EQ(again->preset(), findNuvexPreset(u"Custom_003"));
    EXPECT_TRUE(again->isEnabled());

    // Custom colours are found only when every set is searched.
    EXPECT_EQ(library.findEntryByIndex(again->index(), false), nullptr);
    EXPECT_EQ(library.findEntryByIndex(again->index(), true), again);
    // A custom colour's complementaries are its catalogue colour's.
    EXPECT_EQ(numbersOf(library.complementaryColors(again)),
              (std::vector<std::string>{"R1", "Y9"}));
}

TEST_F(NuvexColorLibraryTest, RemovalKeepsTheCurrentColourOrForgetsIt) {
    // The current colour before, at and after the removed position (and the
    // last one, whose entry object goes).
    struct Case {
        // Each case makes one of the four positions current and then removes position 1, which
        // holds R1. The expected name is the colour that was current, so the selection has to
        // follow the colour and not the position.
        const char* what;
        int currentPosition;
        const char* expectedCurrent; // base colour name, "" for none
    } cases[] = {
        {"before", 0, "B2"},
        {"at", 1, ""},
        {"after", 2, "G5"},
        {"last", 3, "Y9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The presets of the previous case are still in the registry, and a new library would load
        // them as custom colours. Emptying it makes the positions below start at 0 again.
        persistentDataMapDestroy(nuvexPresetRegistry());
        NuvexColorLibrary library(kCatalogue, kGroups);
        for (int32_t source : {20001, 20003, 20004, 20005}) // B2 R1 G5 Y9
            library.addCustomColor(source);
        NuvexColorGroupNode* custom = library.findGroup(u"Custom");
        library.setCurrentEntry(custom->entryAt(c.currentPosition));
        ASSERT_TRUE(library.removeCustomColor(u"Custom", custom->entryAt(1)->index()));
        if (*c.expectedCurrent == 0) {
            EXPECT_EQ(library.currentEntry(), nullptr);
        } else {
            ASSERT_NE(library.currentEntry(), nullptr);
            EXPECT_STREQ(library.currentEntry()->baseColorName().asUTF8(), c.expectedCurrent);
            // The entry must also be one the group still holds. For "last", Y9 ends up in the
            // entry at position 2, so a pointer kept to the old entry would fail here.
            EXPECT_NE(std::find(custom->entries().begin(), custom->entries().end(),
                                library.currentEntry()),
                      custom->entries().end());
        }
    }
}

TEST_F(NuvexColorLibraryTest, InsertingAndClearingFollowTheCurrentColour) {
    NuvexColorLibrary library(kCatalogue, kGroups);
    for (int32_t source : {20001, 20003, 20004}) // B2 R1 G5
        library.addCustomColor(source);
    NuvexColorGroupNode* custom = library.findGroup(u"Custom");
    library.setCurrentEntry(custom->entryAt(1)); // R1
    // The new colour goes before the entry with the given index. Names stay with the positions, so
    // Y9 becomes Custom_001 and B2, R1 and G5 each move up by one name.
    NuvexColorEntry* placed = library.insertCustomColor(custom->entryAt(0)->index(), 20005);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed, custom->entryAt(0));
    EXPECT_EQ(customNames(library), (std::vector<std::string>{"Custom_001=Y9", "Custom_002=B2",
                                                              "Custom_003=R1", "Custom_004=G5"}));
    // R1 was current at position 1 and is now at position 2; the current entry has moved along
    // with it.
    EXPECT_EQ(library.currentEntry()->baseColorName(), IString(u"R1"));
    // Before a catalogue index there is no custom position: nothing changes.
    EXPECT_EQ(library.insertCustomColor(20001, 20005), nullptr);
    EXPECT_EQ(custom->entryCount(), 4);

    // Clearing forgets a current custom colour, never a catalogue one.
    library.clearCustomColors();
    EXPECT_EQ(library.currentEntry(), nullptr);
    // The pointer taken before is used again: clearing empties the Custom group but keeps the
    // group object.
    EXPECT_EQ(custom->entryCount(), 0);
    EXPECT_FALSE(findNuvexPreset(u"Custom_002")->enabled());
    library.addCustomColor(20001);
    NuvexColorEntry* b10 = library.findEntryByIndex(20002, true);
    library.setCurrentEntry(b10);
    library.clearCustomColors();
    EXPECT_EQ(library.currentEntry(), b10);
}

TEST_F(NuvexColorLibraryTest, CustomColoursSurviveARestartThroughThePresetFile) {
    const fs::path dir = fs::path(testing::TempDir()) / "nuvex_restart";
    // Removes what an interrupted earlier run may have left, so that the load below can find only
    // this run's presets.
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::vector<int32_t> indexes;
    {
        // The library lives in its own block so that it is gone before the registry is emptied:
        // its custom entries point at presets that the registry owns.
        NuvexColorLibrary library(kCatalogue, kGroups);
        for (int32_t source : {20003, 20005, 20001})
            indexes.push_back(library.addCustomColor(source)->index());
        // Removed colours and colours without a base colour are not kept.
        library.removeCustomColor(u"Custom", indexes[2]);
        library.addCustomColor(99999);
        ktNuvexPresetIO io;
        io.setFolder(ktOS::Filename(IString(dir.string().c_str(), ktString::UTF8)));
        ASSERT_TRUE(io.save(nuvexPresetRegistry()));
    }
    // Stands for the program's end: from here on the presets can come only from the saved files.
    persistentDataMapDestroy(nuvexPresetRegistry());
    ktNuvexPresetIO io;
    io.setFolder(ktOS::Filename(IString(dir.string().c_str(), ktString::UTF8)));
    ASSERT_TRUE(io.load(nuvexPresetRegistry()));
    NuvexColorLibrary library(kCatalogue, kGroups);
    EXPECT_EQ(customNames(library), (std::vector<std::string>{"Custom_001=R1", "Custom_002=Y9"}));
    NuvexColorGroupNode* custom = library.findGroup(u"Custom");
    // Indexes are stored with the presets, so an index remembered from the earlier run still means
    // the same colour.
    EXPECT_EQ(custom->entryAt(0)->index(), indexes[0]);
    EXPECT_EQ(custom->entryAt(1)->index(), indexes[1]);
    // Rebuilt colours show their catalogue colour's name.
    EXPECT_EQ(custom->entryAt(0)->colorName(), IString(u"Red One"));
    // Numbering goes on above the highest loaded index, so a new colour cannot collide with a
    // restored one.
    EXPECT_GT(library.addCustomColor(20001)->index(), indexes[1]);
    fs::remove_all(dir);
}

TEST_F(NuvexColorLibraryTest, StoredCustomColoursLoadInNumberOrderWithUniqueIndexes) {
    // 1000 after 101, and indexes that a catalogue colour or an earlier
    // custom colour already has get fresh ones.
    struct Stored {
        const char16_t* name;
        int32_t index;
    } stored[] = {{u"Custom_1000", 20003},
                  {u"Custom_101", 30000},
                  {u"Custom_002", 30000},
                  {u"Custom_001", 25000}};
    // The presets have to be in the registry before the library is built. They are created in
    // reverse order on purpose, so that neither creation order nor the order of a plain text sort,
    // which puts Custom_1000 before Custom_101, gives the expected result.
    for (const Stored& s : stored) {
        ktNuvexPreset* p = findOrCreateNuvexPreset(s.name, u"Custom", u"B2");
        p->setCmdId(s.index);
    }
    NuvexColorLibrary library(kCatalogue, kGroups);
    NuvexColorGroupNode* custom = library.findGroup(u"Custom");
    ASSERT_NE(custom, nullptr);
    std::vector<std::string> order;
    std::set<int32_t> seen;
    for (NuvexColorEntry* e : custom->entries()) {
        order.push_back(e->presetName().asUTF8());
        // insert reports false for an index seen before, and the look-up that follows shows that
        // each index leads back to its own entry.
        EXPECT_TRUE(seen.insert(e->index()).second) << e->index();
        EXPECT_EQ(library.findEntryByIndex(e->index(), true), e);
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{"Custom_001", "Custom_002", "Custom_101", "Custom_1000"}));
    EXPECT_EQ(custom->entryAt(0)->index(), 25000);
    // Custom_002 and Custom_101 both ask for 30000. The lower number is handled first and keeps
    // it, although the other preset was created earlier; Custom_101 gets a fresh index.
    EXPECT_EQ(custom->entryAt(1)->index(), 30000);
    EXPECT_GT(custom->entryAt(2)->index(), 30000);
    // Its stored 20003 is the catalogue's R1, so Custom_1000 is numbered anew as well, above the
    // highest index in use.
    EXPECT_GT(custom->entryAt(3)->index(), 30000);
}

TEST_F(NuvexColorLibraryTest, DisplayNamesFollowBaseColoursAndStopAtACycle) {
    NuvexColorLibrary library(kCatalogue, kGroups);
    NuvexColorEntry* a = library.addCustomColor(20001);
    NuvexColorEntry* b = library.addCustomColor(20003);
    // With no name of their own, the entries have to look theirs up through the base colour:
    // Custom_001 comes from B2, which is "Blue Two".
    a->setColorName(IString());
    b->setColorName(IString());
    EXPECT_EQ(a->colorName(), IString(u"Blue Two"));
    // Two custom colours that name each other as base colour.
    a->setBaseColorName(u"Custom_002");
    b->setBaseColorName(u"Custom_001");
    // Following the base names would go from Custom_001 to Custom_002 and back for ever. The
    // search has to end and give an empty name, whichever of the two it starts from.
    EXPECT_EQ(a->colorName(), IString());
    EXPECT_EQ(b->colorName(), IString());
}
