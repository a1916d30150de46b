/*
 * Checks how the marking-menu tool fills its seven menus from the saved definitions, falls back to
 * factory menus, and carries changes between definitions, shown items and item states. A tool
 * builds its menus when it is constructed, so definitions and hooks are put in place before that.
 * Both are shared between tests, which is why the fixture resets them around each one. File access
 * goes through two counting hooks, so a test sees whether the file would have been read or
 * written.
 */
#include "Application/Overlays/MarkingMenu/TpLagoonMMData.h"
#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/Overlays/MarkingMenu/TpMMCommandCatalogue.h"
#include "Application/Overlays/MarkingMenu/TpMMHooks.h"
#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/Overlays/MarkingMenu/tests/MarkMenuTestSupport.h"
#include "Application/Tools/TpMMPresetCommand.h"

#include "Application/Document/TpSketchMenuCommands.h"
#include "Application/Tools/tests/ToolTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ToolTestSupport;

namespace {

int gFileSaves = 0;
int gFileLoads = 0;
std::vector<int32_t> gDisabledCommands;

// The marking-menu tool over stand-in tools, with the file calls counted.
class MarkingMenuTool : public ToolManagerFixture {
protected:
    void SetUp() override {
        ToolManagerFixture::SetUp();
        markMenuTest::prepareHeadless();
        // The definitions outlive a test; left in place they would keep the next tool from taking
        // its first-start path.
        clearSavedMarkingMenus();
        gFileSaves = gFileLoads = 0;
        TpMMHooks& hooks = markingMenuHooks();
        hooks.saveMarkingMenus = [] { ++gFileSaves; };
        hooks.loadMarkingMenus = [] { ++gFileLoads; };
    }
    void TearDown() override {
        // Default hooks replace the counters and whatever a test installed itself, so no lambda of
        // one test is called in the next.
        markingMenuHooks() = TpMMHooks();
        clearSavedMarkingMenus();
        ToolManagerFixture::TearDown();
    }

    std::vector<int32_t> idsOf(const TpMarkingMenu* menu) {
        std::vector<int32_t> ids;
        // Reading order of a three-by-three grid without its centre, the order in which
        // setCommands takes its ids, so the result compares directly with a definition's commands.
        // Positions count sixteenths of a turn counter-clockwise from east: 6 is north-west, 4
        // north, 0 east, 14 south-east.
        for (int32_t p : {6, 4, 2, 8, 0, 10, 12, 14})
            ids.push_back(menu->markMenu().dataAtPosition(p));
        return ids;
    }
};

} // namespace

TEST_F(MarkingMenuTool, TheFirstStartBuildsTheFactoryMenusAndWritesThem) {
    TestToolManager m;
    TpMM tool(&m);
    EXPECT_EQ(tool.menuCount(), 7);
    EXPECT_EQ(gFileSaves, 1);
    EXPECT_EQ(gFileLoads, 0);
    EXPECT_EQ(idsOf(tool.menuAt(0)),
              (std::vector<int32_t>{500, 502, 501, 607, 604, 606, 504, 605}));
    EXPECT_EQ(tool.menuAt(7), nullptr);
    EXPECT_EQ(tool.menuAt(-1), nullptr);
    EXPECT_EQ(markMenuTest::text(savedMarkingMenu(u"MM3").tooltip), u"Edit");
    // With the menus saved, a rebuild neither reads nor writes the file.
    tool.rebuildMenus(false);
    EXPECT_EQ(gFileSaves, 1);
    EXPECT_EQ(gFileLoads, 0);
    // A reload reads it.
    tool.rebuildMenus(true);
    EXPECT_EQ(gFileLoads, 1);
}

TEST_F(MarkingMenuTool, AMenuMissingFromTheFileShowsItsFactoryMenuInItsPlace) {
    TpMMDefinition mine;
    mine.setCommands(532, 533, 0, 0, 0, 0, 0, 0);
    for (const char16_t* name : {u"MM0", u"MM1", u"MM3", u"MM4", u"MM5", u"MM6"})
        storeMarkingMenu(name, mine);
    TestToolManager m;
    TpMM tool(&m);
    ASSERT_EQ(tool.menuCount(), 7);
    EXPECT_EQ(idsOf(tool.menuAt(1)), mine.commands);
    // MM2 was left out of the stored names, so index 2 gets the factory ids while MM3 stays at
    // index 3 and nothing shifts down.
    EXPECT_EQ(idsOf(tool.menuAt(2)),
              (std::vector<int32_t>{558, 556, 570, 557, 566, 560, 584, 562}));
    EXPECT_EQ(idsOf(tool.menuAt(3)), mine.commands);
    // Unlike a start with no definitions at all, filling one gap writes nothing.
    EXPECT_EQ(gFileSaves, 0);
}

TEST_F(MarkingMenuTool, PreferenceResetsAndPresetCommands) {
    TestToolManager m;
    TpMM tool(&m);
    savedMarkingMenu(u"MM1").setCommands(1, 2, 3, 4, 5, 6, 7, 8);
    // The argument decides: 2 leaves the edited definition alone, 4 puts the factory ids back.
    tool.onPreferencesReset(2);
    EXPECT_EQ(savedMarkingMenu(u"MM1").commands[0], 1);
    tool.onPreferencesReset(4);
    EXPECT_EQ(savedMarkingMenu(u"MM1").commands[0], 517);

    TpMMPresetCommand preset;
    preset.commandId = 10005;
    preset.label = u"Mine";
    preset.normalImage = u"404040/32";
    preset.rolledOverImage = u"404040/32";
    TpMMCommandCatalogue::registerPresetCommand(preset);
    TpMMPresetCommand pencil = preset;
    pencil.commandId = 514;
    TpMMCommandCatalogue::registerPresetCommand(pencil);
    // Position 4 is second in grid order, so this slot is commands[1] of MM1, which is read
    // further down.
    tool.menuAt(1)->setCommandId(4, 10005);
    EXPECT_TRUE(tool.menusContainCommand(10005));
    tool.replacePresetCommandsWithPencil();
    EXPECT_FALSE(tool.menusContainCommand(10005));
    EXPECT_EQ(tool.menuAt(1)->markMenu().dataAtPosition(4), 514);
    // What the menus show goes into the definitions.
    tool.storeMenusInDefinitions();
    EXPECT_EQ(savedMarkingMenu(u"MM1").commands[1], 514);
    tool.applyDefaultsToMenus();
    EXPECT_EQ(tool.menuAt(1)->markMenu().dataAtPosition(4), 514);
    TpMMCommandCatalogue::removeCommand(10005);
}

TEST_F(MarkingMenuTool, ItemsOfCommandsThatCannotRunAreDisabled) {
    // Static, so the lambda can return its address without a capture and the object outlives the
    // hooks.
    static TpSketchMenuCommands commands;
    TpMMHooks& hooks = markingMenuHooks();
    hooks.menuCommands = [] { return &commands; };
    // No selection: copy, cut and crop to selection cannot run.
    hooks.isMenuCommandEnabled = [](int32_t id) { return id != 535 && id != 538 && id != 539; };
    TestToolManager m;
    TpMM tool(&m);
    TpMarkingMenu* edit = tool.menuAt(3);
    edit->setCommandId(12, 532); // Undo in the place of Paste
    tool.updateMenuItemStates(edit);
    const auto stateAt = [edit](int32_t p) { return edit->markMenu().itemAtPosition(p)->state; };
    EXPECT_EQ(stateAt(14), ktMarkItem::kDisabled); // copy
    EXPECT_EQ(stateAt(10), ktMarkItem::kDisabled); // cut
    EXPECT_EQ(stateAt(8), ktMarkItem::kDisabled);  // crop to selection
    EXPECT_EQ(stateAt(0), ktMarkItem::kNormal);    // clear
    EXPECT_EQ(stateAt(12), ktMarkItem::kNormal);   // undo
    // Without the main menu's command object nothing changes.
    hooks.menuCommands = [] { return static_cast<TpSketchMenuCommands*>(nullptr); };
    hooks.isMenuCommandEnabled = [](int32_t) { return true; };
    tool.updateMenuItemStates(edit);
    // Every id may run now, so the item would have turned normal had the update gone ahead without
    // the command object.
    EXPECT_EQ(stateAt(14), ktMarkItem::kDisabled);
}
