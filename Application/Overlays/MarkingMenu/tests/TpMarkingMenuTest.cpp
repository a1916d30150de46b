/*
 * Checks how a TpMarkingMenu places command ids on compass positions and keeps its items in step
 * as commands are set, disabled, cleared or assigned, plus what a TpMMCommand copy carries over.
 * Each menu test prepares the headless environment first, then registers its ids in the catalogue,
 * then builds menus from them; the image registered for an id decides how wide its item is.
 */
#include "Application/Overlays/MarkingMenu/TpMMCommand.h"
#include "Application/Overlays/MarkingMenu/TpMMCommandCatalogue.h"
#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/Overlays/MarkingMenu/tests/MarkMenuTestSupport.h"
#include "Application/Tools/TpMMPresetCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Catalogue ids whose images are solid squares: the loader of these tests
// understands them.
void registerSquareCommand(int32_t id, const char16_t* image) {
    TpMMPresetCommand c;
    c.commandId = id;
    c.label = u"Square";
    // The string names a colour and a side in pixels. Items are 5 px wider than the image, so
    // 404040/32 gives an item 37 wide, centred at 36 + 37 / 2 = 54.5 px when diagonals are in use.
    c.normalImage = image;
    c.rolledOverImage = image;
    TpMMCommandCatalogue::registerPresetCommand(c);
}

} // namespace

TEST(TpMarkingMenu, EightIdsTakeTheGridPositions) {
    markMenuTest::prepareHeadless();
    for (int32_t id = 20001; id <= 20008; ++id)
        registerSquareCommand(id, u"404040/32");
    TpMarkingMenu menu(nullptr, 20001, 20002, 20003, 20004, 20005, 20006, 20007, 20008);
    std::map<int32_t, int32_t> ids;
    menu.commands(ids);
    EXPECT_EQ(ids, (std::map<int32_t, int32_t>{{6, 20001},
                                               {4, 20002},
                                               {2, 20003},
                                               {8, 20004},
                                               {0, 20005},
                                               {10, 20006},
                                               {12, 20007},
                                               {14, 20008}}));
    // Items in the order north, then clockwise.
    std::vector<int32_t> order;
    for (int32_t i = 0; i < menu.markMenu().itemCount(); ++i)
        order.push_back(menu.markMenu().itemAt(i)->position.position);
    // The order matters for choosing too: between two items at the same angular distance the one
    // added first wins.
    EXPECT_EQ(order, (std::vector<int32_t>{4, 2, 0, 14, 12, 10, 8, 6}));
    // A 32-pixel icon between the main points is centred 54.5 px out.
    EXPECT_FLOAT_EQ(menu.markMenu().itemAtPosition(2)->centre().radius, 54.5f);
    EXPECT_FALSE(menu.markMenu().clampToScreen);
    EXPECT_EQ(menu.highlightedPosition(), 4);
    // track takes offsets from the centre with y pointing up, so -80 is south.
    menu.markMenu().track(0.0f, -80.0f, false);
    EXPECT_EQ(menu.highlightedPosition(), 12);
    // Equal angular distance from east and north-east: north-east came first.
    const float a = 3.1415927f / 8.0f;
    // 22.5 degrees at 80 px is about (73.9, 30.6). East's box ends at x = 54.5 + 18.5 = 73 and
    // north-east's sooner, so neither box is hit and direction decides.
    menu.markMenu().track(80.0f * std::cos(a), 80.0f * std::sin(a), false);
    EXPECT_EQ(menu.highlightedPosition(), 2);
}

TEST(TpMarkingMenu, EmptyAndSinglePositions) {
    markMenuTest::prepareHeadless();
    registerSquareCommand(20010, u"404040/32");
    TpMarkingMenu empty(nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(empty.markMenu().itemCount(), 0);
    TpMarkingMenu one(nullptr, 0, 0, 0, 0, 20010, 0, 0, 0);
    std::map<int32_t, int32_t> ids;
    one.commands(ids);
    for (const auto& [position, id] : ids)
        EXPECT_EQ(id, position == 0 ? 20010 : 0) << position;
    // Disabling shows the disabled state; positions without items are left.
    one.setItemEnabled(0, false);
    EXPECT_EQ(one.markMenu().itemAtPosition(0)->state, ktMarkItem::kDisabled);
    // Position 4 has no item; both calls must pass over it without creating one.
    one.setItemEnabled(4, false);
    one.setItemVisible(4, false);
    EXPECT_EQ(one.markMenu().itemCount(), 1);
    // A cleared command leaves its item.
    one.clearCommand(0);
    // The item stays while its command is null, so an item at a position does not promise a
    // command there.
    EXPECT_EQ(one.command(0), nullptr);
    EXPECT_EQ(one.markMenu().itemCount(), 1);
}

TEST(TpMarkingMenu, LaterCommandsUpdateTheItemInPlace) {
    markMenuTest::prepareHeadless();
    registerSquareCommand(20020, u"404040/32");
    registerSquareCommand(20021, u"808080/16");
    TpMarkingMenu menu(nullptr, 0, 20020, 0, 0, 0, 0, 0, 0);
    ktMarkItem* north = menu.markMenu().itemAtPosition(4);
    menu.setCommandId(4, 20021);
    // Same object, so pointers to an item survive a change of its command.
    EXPECT_EQ(menu.markMenu().itemAtPosition(4), north);
    EXPECT_EQ(north->data, 20021);
    // 16 px of image plus 5; the 32-pixel image before gave 37.
    EXPECT_EQ(north->width(), 21.0f);
    // The item knows the slot of its command.
    EXPECT_NE(north->context, nullptr);
    // Assignment takes the commands position by position.
    TpMarkingMenu other(nullptr, 0, 0, 0, 0, 20020, 0, 0, 0);
    // The source has nothing at 0, where other holds 20020, so assignment has to empty positions
    // as well as fill them.
    other = menu;
    std::map<int32_t, int32_t> ids;
    other.commands(ids);
    EXPECT_EQ(ids[4], 20021);
    EXPECT_EQ(ids[0], 0);
}

TEST(TpMMCommand, CopiesLeaveTheLabelBehind) {
    TpMMCommand c(7, u"tip", u"a.png", u"a_over.png", u"");
    c.setLabel(u"Seven");
    EXPECT_TRUE(c.hasLabel);
    TpMMCommand copy(c);
    // The flag is dropped along with the text, so the copy does not claim a label it lacks.
    EXPECT_FALSE(copy.hasLabel);
    EXPECT_EQ(copy.label.length(), 0u);
    EXPECT_TRUE(copy.tooltip == ktString::IString(u"tip"));
    c.setLabel(u"");
    EXPECT_FALSE(c.hasLabel);
}
