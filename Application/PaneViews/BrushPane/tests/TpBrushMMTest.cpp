/*
 * Checks the brush marking menu against a real preset library and palette controller. It covers
 * the fixed places of the commands on the ring, which of them are enabled for a given set, brush
 * and library size, and what running a command does to the number of sets. The tests that touch
 * the library hold a LibraryScope for their whole length, because library, preset source and brush
 * selection are shared state.
 */
#include "Application/PaneViews/BrushPane/TpBrushMM.h"

#include "Application/BrushTool/TpBrushPresetSource.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/Overlays/MarkingMenu/ktMarkItem.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteControllerProxy.h"
#include "Application/Presets/TpBrushPresetLibrary.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using Palette = TpBrushPaletteController;

/// The library the menu's rules read, as the program installs it.
class LibraryScope {
public:
    // The library is a single shared instance, so it goes back to its defaults both here and at
    // the end; neither a former test nor this one can leave sets behind. It is reset before it is
    // installed as the preset source.
    LibraryScope() : library(TpBrushPresetLibrary::instance()) {
        library.resetToDefaults();
        installBrushPresetSource(&library);
    }
    ~LibraryScope() {
        library.resetToDefaults();
        installBrushPresetSource(nullptr);
        resetBrushSelection();
    }
    TpBrushPresetLibrary& library;
};

// Reads the state of the commands 524 to 531 by way of their ring positions. A missing item is
// reported as a failure and then counted as disabled, so the loop goes on without following a null
// pointer.
std::map<int32_t, bool> enabledByCommand(TpBrushMM& menu) {
    std::map<int32_t, bool> states;
    for (int32_t command = 524; command <= 531; ++command) {
        ktMarkItem* item =
            menu.markingMenu()->markMenu().itemAtPosition(TpBrushMM::ringPosition(command));
        EXPECT_NE(item, nullptr) << command;
        states[command] = item && item->state != ktMarkItem::kDisabled;
    }
    return states;
}

/// A brush set of the user's, with one brush copied into it.
int32_t userSetWithABrush(TpBrushPresetLibrary& library, int32_t& brush) {
    // Inserting by the last index puts the new set at the end, so its index has to be read from
    // the count afterwards. With five sets the call passes 4 and the new set is number 5. The
    // copied brush's own id comes back through the reference.
    EXPECT_TRUE(library.insertGroup(u"Mine", library.groupCount() - 1, false));
    const int32_t set = library.groupCount() - 1;
    EXPECT_TRUE(library.copyPresetTo(library.cmdIdAt(0, 0), brush, set, -1, true, false));
    return set;
}

} // namespace

TEST(TpBrushMM, CommandsSitOnTheirRingPositions) {
    TpBrushMM menu;
    ASSERT_NE(menu.markingMenu(), nullptr);
    std::map<int32_t, int32_t> byPosition;
    menu.markingMenu()->commands(byPosition);
    // The eight commands use the even positions from 0 to 14. The odd ones must stay empty, since
    // the whole map is compared.
    const std::map<int32_t, int32_t> expected = {{0, 529}, {2, 528},  {4, 527},  {6, 524},
                                                 {8, 526}, {10, 525}, {12, 530}, {14, 531}};
    EXPECT_EQ(byPosition, expected);
    for (const auto& [position, command] : expected)
        EXPECT_EQ(TpBrushMM::ringPosition(command), position);
    // A command that is not on the ring has no position and gives -1.
    EXPECT_EQ(TpBrushMM::ringPosition(600), -1);
}

TEST(TpBrushMM, ItemsFollowTheLibrary) {
    // The cases run in order on one library and build on each other. A brush made quick-access in
    // the third is still so in the fourth, which is why 525 and 528 stay off there.
    LibraryScope scope;
    TpBrushPresetLibrary& library = scope.library;
    int32_t brush = 0;
    const int32_t set = userSetWithABrush(library, brush);
    selectBrush(brush);
    ASSERT_EQ(currentBrushId(), brush);
    TpBrushPaletteControllerProxy palette;
    TpBrushMM menu;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::map<int32_t, bool> enabled;
    } cases[] = {
        {"a user's set and brush",
         [&] { palette.setCurrentSet(set); },
         {{524, true},
          {525, true},
          {526, true},
          {527, true},
          {528, true},
          {529, true},
          {530, true},
          {531, true}}},
        {"no current set",
         [&] { palette.setCurrentSet(-1); },
         {{524, true},
          {525, true},
          {526, true},
          {527, true},
          {528, false},
          {529, false},
          {530, true},
          {531, false}}},
        {"the brush is a quick-access brush",
         [&] {
             // The case before left no current set, so the user's set is chosen again; that brings
             // 529 and 531 back.
             palette.setCurrentSet(set);
             ASSERT_TRUE(library.addToQuickGroup(brush));
         },
         {{524, true},
          {525, false},
          {526, true},
          {527, true},
          {528, false},
          {529, true},
          {530, true},
          {531, true}}},
        {"eighteen sets",
         [&] {
             // Fills the library to its limit. Compared with the case before, 527 and 530 go off,
             // and the rest stays the same.
             while (library.groupCount() < TpBrushPresetLibrary::kMaxGroups)
                 ASSERT_TRUE(library.insertGroup(u"", library.groupCount() - 1, false));
         },
         {{524, true},
          {525, false},
          {526, true},
          {527, false},
          {528, false},
          {529, true},
          {530, false},
          {531, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        menu.updateItems(palette);
        EXPECT_EQ(enabledByCommand(menu), c.enabled);
    }
}

TEST(TpBrushMM, AReleasedOrDisabledMenuRunsNothing) {
    LibraryScope scope;
    TpBrushPaletteControllerProxy palette;
    palette.setCurrentSet(0);
    const int32_t sets = scope.library.groupCount();
    TpBrushMM menu;
    // A disabled menu and a destroyed one must both answer -1 without running a command. Set 0 is
    // current, so a command that did run would have a set to work on, and the unchanged count
    // shows that none added or removed one.
    menu.markingMenu()->enabled = false;
    EXPECT_EQ(menu.popup(palette, 400, 300), -1);
    menu.destroyMenu();
    EXPECT_EQ(menu.markingMenu(), nullptr);
    EXPECT_EQ(menu.popup(palette, 400, 300), -1);
    EXPECT_EQ(scope.library.groupCount(), sets);
    // Made again, it holds its commands.
    menu.createMenu();
    ASSERT_NE(menu.markingMenu(), nullptr);
    std::map<int32_t, int32_t> byPosition;
    menu.markingMenu()->commands(byPosition);
    // Indexing the map creates a zero for a missing position, so an absent command fails the
    // comparison too.
    EXPECT_EQ(byPosition[4], 527);
}

TEST(TpBrushMM, PerformRunsThePaletteOperation) {
    LibraryScope scope;
    TpBrushPaletteControllerProxy palette;
    palette.setCurrentSet(0);
    TpBrushMM menu;
    const int32_t sets = scope.library.groupCount();
    menu.perform(palette, 527);
    EXPECT_EQ(scope.library.groupCount(), sets + 1) << "a new set after the current one";
    // An unknown command and -1, the answer of a menu that did not open, must leave the library as
    // it is.
    menu.perform(palette, 600);
    menu.perform(palette, -1);
    EXPECT_EQ(scope.library.groupCount(), sets + 1);
}
