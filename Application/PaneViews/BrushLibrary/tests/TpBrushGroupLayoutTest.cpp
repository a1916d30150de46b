/*
 * Builds the brush group list from generated records, outside any pane, and checks its geometry,
 * selection, rebuilds and name edits. A container holds groups, and a group stacks a title, rows
 * of up to 18 brush slots and a separator. Positions are measured upwards from the bottom, so
 * child 0 is the lowest item and the first row has the highest y. A rebuild refills the groups,
 * rows and slots that exist and hides the surplus, which is why several tests compare pointers
 * before and after. What the groups tell the rest of the program goes through the shared hook
 * table, which ProxyHook and HookRecorder fill for the length of a scope.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushGroupContainer.h"
#include "Application/PaneViews/BrushLibrary/TpBrushGroupLayout.h"
#include "Application/PaneViews/BrushLibrary/TpBrushItemImageRep.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteControllerProxy.h"
#include "Application/PaneViews/BrushLibrary/TpBrushSubgroupLayout.h"
#include "Application/PaneViews/BrushLibrary/tests/BrushLibraryTestSupport.h"

#include "Application/Panes/TpMultiStateGenericItemRep.h"
#include "Application/Panes/TpPanEditableTextItem.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIMouseEvent.h"

#include <gtest/gtest.h>

using namespace BrushLibTest;

namespace {

// The null last argument is the pane: these lists stand alone, so nothing here can depend on a
// window or a drawn position. With the default minimum height of 0 no placeholder is added, and
// the list is as tall as its groups.
kt::RefPtr<TpBrushGroupContainer> makeList(std::initializer_list<int> brushCounts,
                                           int minimumHeight = 0) {
    return kt::RefPtr<TpBrushGroupContainer>(new TpBrushGroupContainer(
        "BrushGroupContainer", makeGroupRecords(brushCounts), minimumHeight, nullptr));
}

// The start value of -1 matters because EXPECT_TRUE doesn't stop the test: after a failed lookup
// that leaves y alone, the caller compares -1, which matches none of the expected positions. The
// value is relative to the item's parent layout and counts up from the parent's bottom edge.
int itemY(ktUI::WindowLayoutItem* item) {
    int x = 0, y = -1;
    EXPECT_TRUE(item->getPosition(x, y)) << item->name().asChar();
    return y;
}

int itemX(ktUI::WindowLayoutItem* item) {
    int x = -1, y = 0;
    EXPECT_TRUE(item->getPosition(x, y)) << item->name().asChar();
    return x;
}

// Reads the name for state 0 of the set that is current in the rep, so the answer changes when a
// selection switches the set. It needs no picture to be loaded.
std::string imageOf(TpMultiStateGenericItemRep* rep) {
    return utf8(rep->stateImageName(0));
}

/// The palette controller the groups tell their selection, for one test.
class ProxyHook {
public:
    // The hook's lambda captures nothing and reaches the proxy through the static pointer, so that
    // pointer is set before the hook is installed. Two live ProxyHooks would share the one pointer
    // and the one hook, and the first to go would clear both, so a test holds one at a time.
    ProxyHook() {
        proxy_ = new TpBrushPaletteControllerProxy;
        current = proxy_;
        brushLibraryHooks().paletteController = [] {
            return static_cast<TpBrushPaletteController*>(current);
        };
    }
    // The hook is emptied before the proxy is deleted, so no later selection can be handed a
    // pointer to a dead controller. Tests declare the ProxyHook ahead of the list, which makes the
    // list go first.
    ~ProxyHook() {
        brushLibraryHooks().paletteController = nullptr;
        current = nullptr;
        delete proxy_;
    }
    TpBrushPaletteControllerProxy* operator->() { return proxy_; }

private:
    static inline TpBrushPaletteControllerProxy* current = nullptr;
    TpBrushPaletteControllerProxy* proxy_;
};

} // namespace

// A group's height is 42 for the title, 40 for each visible row and 31 for the separator with its
// margin. For 19 brushes that is two rows: 42 + 80 + 31 = 153. The cases sit on both sides of the
// 18 and 36 limits, and a group with no brushes still takes one row.
TEST(TpBrushGroupLayout, RowsFollowTheBrushCount) {
    struct Case {
        int brushes;
        std::vector<int> shownPerRow; // from the top
        int height;
    } cases[] = {
        {0, {1}, 113},      {1, {1}, 113},       {18, {18}, 113},        {19, {18, 1}, 153},
        {20, {18, 2}, 153}, {36, {18, 18}, 153}, {37, {18, 18, 1}, 193},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.brushes << " brushes");
        kt::RefPtr<TpBrushGroupContainer> list = makeList({c.brushes});
        TpBrushGroupLayout* group = list->groupAt(0);
        const int rows = int(c.shownPerRow.size());
        // Fatal on a mismatch, because the loop below calls rowAt for this many rows.
        ASSERT_EQ(group->rowCount(), rows);
        EXPECT_EQ(group->visibleRowCount(), rows);
        EXPECT_EQ(group->height(), c.height);
        // The measured layout agrees with the arithmetic.
        EXPECT_EQ(group->size().x, 760);
        EXPECT_EQ(group->size().y, c.height);
        // From the bottom: separator, the rows last to first, the title.
        ASSERT_EQ(group->childCount(), rows + 2);
        // Children run from the bottom up: with three rows the separator is child 0, row 2 is
        // child 1, row 0 is child 3 and the title is child 4.
        EXPECT_EQ(group->childAt(0), group->separator());
        EXPECT_EQ(group->childAt(rows + 1), group->title());
        EXPECT_EQ(itemY(group->separator()), 0);
        EXPECT_EQ(itemX(group->separator()), 20);
        EXPECT_EQ(itemY(group->title()), c.height - 42);
        int brush = 0;
        for (int k = 0; k < rows; ++k) {
            SCOPED_TRACE(testing::Message() << "row " << k);
            TpBrushSubgroupLayout* row = group->rowAt(k);
            EXPECT_EQ(group->childAt(rows - k), row);
            EXPECT_EQ(row->name().asChar(), "BrushSubGroup." + std::to_string(k + 1));
            EXPECT_EQ(itemX(row), 20);
            // The lowest row starts at 31, just above the separator's space, and each row before
            // it lies 40 higher. With three rows the y values from the top are 111, 71 and 31.
            EXPECT_EQ(itemY(row), 31 + 40 * (rows - 1 - k));
            // A row holds slots for a full line even when fewer are shown; the spare ones are
            // hidden, not absent. For 19 brushes the second row shows one slot out of at least 18.
            EXPECT_GE(row->itemCount(), 18);
            EXPECT_EQ(row->visibleItemCount(), c.shownPerRow[k]);
            for (int i = 0; i < c.shownPerRow[k]; ++i) {
                TpBrushLayoutItem* slot = row->itemAt(i);
                EXPECT_EQ(itemX(slot), 40 * i);
                // The counter runs on across rows, so with 19 brushes the single slot of the
                // second row must hold 10018. An empty group's slot carries -1, the id for no
                // preset.
                EXPECT_EQ(slot->presetId(), c.brushes ? 10000 + brush++ : -1);
            }
        }
        if (c.brushes == 0) {
            // The slot of an empty group has no preset and no picture, yet it must stay visible
            // and interactive: it gives the group its one row of height and can still receive the
            // mouse.
            TpBrushLayoutItem* empty = group->rowAt(0)->itemAt(0);
            EXPECT_TRUE(empty->isVisible());
            EXPECT_TRUE(empty->isInteractive());
            for (int s = 0; s < 4; ++s)
                EXPECT_TRUE(empty->imageRep()->stateImageName(s).isEmpty());
            EXPECT_EQ(empty->imageRep()->currentImage(), nullptr);
        }
    }
}

TEST(TpBrushGroupLayout, TitleRowAndSeparator) {
    kt::RefPtr<TpBrushGroupContainer> list = makeList({3});
    TpBrushGroupLayout* group = list->groupAt(0);
    EXPECT_STREQ(group->name().asChar(), "BrushGroup.0");
    EXPECT_TRUE(group->isInteractive());
    EXPECT_STREQ(group->rep()->name().asChar(), "BackgroundRep");
    ASSERT_NE(group->background(), nullptr);
    EXPECT_EQ(group->background()->stateSetCount(), 3);
    EXPECT_EQ(group->background()->currentSet(), 0);
    ktUI::WindowLayout* title = group->title();
    EXPECT_STREQ(title->name().asChar(), "BrushGroupTitle");
    EXPECT_EQ(title->size().x, 760);
    EXPECT_EQ(title->size().y, 42);
    ASSERT_EQ(title->childCount(), 2);
    EXPECT_EQ(title->childAt(0), group->nameItem());
    EXPECT_STREQ(group->nameItem()->name().asChar(), "GroupName");
    EXPECT_EQ(utf8(group->nameItem()->text()), "Set 0");
    EXPECT_EQ(itemX(group->nameItem()), 10);
    EXPECT_EQ(itemY(group->nameItem()), 0);
    EXPECT_EQ(group->nameItem()->size().x, 200);
    ktUI::WindowLayoutItem* button = title->childAt(1);
    EXPECT_EQ(button, group->menuButton());
    EXPECT_STREQ(button->name().asChar(), "BrushGroupMM");
    EXPECT_FALSE(button->isVisible());
    EXPECT_FALSE(button->isInteractive());
    // The button ends at 727 + 25 = 752, which leaves 8 to the right edge of the 760 wide title,
    // the same gap as below it.
    EXPECT_EQ(itemX(button), 727);
    EXPECT_EQ(itemY(button), 8);
    EXPECT_EQ(button->size().x, 25);
    EXPECT_STREQ(button->rep()->name().asChar(), "BrushGroupMMRep");
    ktUI::WindowLayoutItem* line = group->separator();
    EXPECT_STREQ(line->name().asChar(), "Separator");
    EXPECT_FALSE(line->isInteractive());
    EXPECT_EQ(line->size().x, 720);
    EXPECT_EQ(line->size().y, 2);
    // The margins fill out the line's space: 20 + 720 + 20 gives the full 760 width, and 2 + 29
    // gives the 31 at which the lowest row begins. Changing either one moves the rows and the
    // group heights expected elsewhere in these tests.
    int left = 0, top = 0, right = 0, bottom = 0;
    line->getMargins(left, top, right, bottom);
    EXPECT_EQ(left, 20);
    EXPECT_EQ(top, 29);
    EXPECT_EQ(right, 20);
    EXPECT_EQ(bottom, 0);
    EXPECT_EQ(imageOf(group->separatorRep()), "library_separator.png");
    // The checks so far compare names and numbers; from here real pictures are read, so the
    // program's resources have to be set up before the first currentImage call.
    useProgramFiles();
    for (ktUI::WindowLayoutItemRep* rep : {line->rep(), button->rep()}) {
        SCOPED_TRACE(rep->name().asChar());
        ktUI::Image* picture = static_cast<TpPaneGenericItemRep*>(rep)->currentImage();
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(picture->ilImage(), nullptr);
        EXPECT_EQ(picture->ilImage()->getWidth(), rep == line->rep() ? 720 : 25);
        EXPECT_EQ(picture->ilImage()->getHeight(), rep == line->rep() ? 2 : 25);
    }
}

// Forty brushes fill rows of 18, 18 and 4. The row pointers are kept so that the test can tell
// reused rows from newly made ones with the same contents.
TEST(TpBrushGroupLayout, RebuildHidesAndShowsRowsInPlace) {
    kt::RefPtr<TpBrushGroupContainer> list = makeList({40});
    TpBrushGroupLayout* group = list->groupAt(0);
    ASSERT_EQ(group->rowCount(), 3);
    EXPECT_EQ(group->height(), 193);
    TpBrushSubgroupLayout* rows[3] = {group->rowAt(0), group->rowAt(1), group->rowAt(2)};

    TpBrushGroupInfo five = makeGroupRecords({5})[0];
    five.name = u"Five";
    group->rebuild(five);
    EXPECT_EQ(group->rowCount(), 3) << "rows are hidden, not deleted";
    EXPECT_TRUE(rows[0]->isVisible());
    EXPECT_FALSE(rows[1]->isVisible());
    EXPECT_FALSE(rows[2]->isVisible());
    EXPECT_EQ(rows[0]->visibleItemCount(), 5);
    // The first row had 18 slots in use and now shows 5, so 13 must remain as hidden slots, ready
    // for the next rebuild.
    EXPECT_EQ(rows[0]->itemCount() - rows[0]->visibleItemCount(), 13);
    EXPECT_EQ(group->height(), 113);
    EXPECT_EQ(group->size().y, 113);
    EXPECT_EQ(itemY(group->title()), 71);
    EXPECT_EQ(utf8(group->nameItem()->text()), "Five");
    // Brush 10020 was the third slot of the second row. That row still exists, so the search
    // within a group has to skip hidden rows or it would return a brush the group no longer has.
    // The container's own search differs: it does look into hidden groups.
    EXPECT_EQ(group->findItem(10020), nullptr) << "a hidden row finds nothing";
    EXPECT_NE(group->findItem(10004), nullptr);

    group->rebuild(makeGroupRecords({40})[0]);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(group->rowAt(k), rows[k]);
        EXPECT_TRUE(rows[k]->isVisible());
    }
    EXPECT_EQ(rows[2]->visibleItemCount(), 4);
    EXPECT_EQ(group->height(), 193);

    // An empty group shows its first row with one empty slot.
    group->rebuild(makeGroupRecords({0})[0]);
    EXPECT_EQ(group->visibleRowCount(), 1);
    EXPECT_EQ(rows[0]->visibleItemCount(), 1);
    // This slot held brush 10000 a moment ago. Being reused, it must give up both the id and the
    // picture, or the empty group would still offer that brush.
    EXPECT_EQ(rows[0]->itemAt(0)->presetId(), -1);
    EXPECT_EQ(rows[0]->itemAt(0)->imageRep()->currentImage(), nullptr);
    EXPECT_EQ(group->height(), 113);
}

// Going from 5 to 50 brushes adds two rows to a group that already has its separator at child 0.
// New rows have to go in just above the separator and below the older rows; appending them at
// either end would break the order from top to bottom.
TEST(TpBrushGroupLayout, GrowingKeepsTheSeparatorLowest) {
    kt::RefPtr<TpBrushGroupContainer> list = makeList({5});
    TpBrushGroupLayout* group = list->groupAt(0);
    group->rebuild(makeGroupRecords({50})[0]);
    ASSERT_EQ(group->rowCount(), 3);
    EXPECT_EQ(group->childAt(0), group->separator());
    EXPECT_EQ(group->childAt(1), group->rowAt(2));
    EXPECT_STREQ(group->rowAt(2)->name().asChar(), "BrushSubGroup.3");
    EXPECT_EQ(group->size().y, 193);
    EXPECT_EQ(itemY(group->separator()), 0);
    EXPECT_EQ(itemY(group->rowAt(2)), 31);
    // Fifty brushes numbered from 10000 end at 10049, in the 14th slot of the third row. The
    // hidden slots after it must not count as the last item.
    EXPECT_EQ(group->lastInteractiveItem()->presetId(), 10049);
}

TEST(TpBrushGroupContainer, SelectionHidesTheSeparatorsAroundIt) {
    ProxyHook proxy;
    kt::RefPtr<TpBrushGroupContainer> list = makeList({3, 3, 3, 3, 3});
    struct Case {
        int select;
        bool shown[5];
    } cases[] = {
        {3, {true, true, false, false, true}},
        {3, {true, true, false, false, true}},
        {0, {false, true, true, true, true}},
        {4, {true, true, true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "select group " << c.select);
        list->selectGroupAt(c.select);
        EXPECT_EQ(list->selectedGroup(), list->groupAt(c.select));
        EXPECT_EQ(proxy->currentSet(), c.select);
        for (int g = 0; g < 5; ++g) {
            SCOPED_TRACE(testing::Message() << "group " << g);
            TpBrushGroupLayout* group = list->groupAt(g);
            EXPECT_EQ(group->separatorRep()->currentSet(), c.shown[g] ? 0 : 1);
            EXPECT_EQ(group->menuButton()->isVisible(), g == c.select);
            EXPECT_EQ(group->background()->currentSet(), g == c.select ? 1 : 0);
        }
    }
    // The group of a preset; the first brush of group 2 is 10006.
    list->selectGroupOf(10006);
    EXPECT_EQ(list->selectedGroup(), list->groupAt(2));
    EXPECT_EQ(list->groupIndexOf(10006), 2);
}

// A selected group takes set 1 with one row and set 2 with two. With three rows the selection
// leaves the set as it was: 0 for a fresh group, but still 2 when the group was selected with 30
// brushes before it grew to 40. That is why the counts are rebuilt and selected in turn on one
// group.
TEST(TpBrushGroupLayout, SelectedBackgroundFollowsTheRowCount) {
    useProgramFiles();
    struct Case {
        std::vector<int> brushCounts; // the group, rebuilt in turn
        int set;
        const char* image;
    } cases[] = {
        {{5}, 1, "library_group_sel_single.png"},
        {{30}, 2, "library_group_sel_double.png"},
        {{40}, 0, ""},
        {{30, 40}, 2, "library_group_sel_double.png"},
        {{40, 5}, 1, "library_group_sel_single.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.brushCounts.back() << " brushes");
        kt::RefPtr<TpBrushGroupContainer> list = makeList({c.brushCounts.front()});
        TpBrushGroupLayout* group = list->groupAt(0);
        for (int count : c.brushCounts) {
            group->rebuild(makeGroupRecords({count})[0]);
            list->selectGroup(group);
        }
        EXPECT_EQ(group->background()->currentSet(), c.set);
        EXPECT_EQ(imageOf(group->background()), c.image);
        // The band is the size of a group of one or two rows.
        ktUI::Image* band = group->background()->currentImage();
        // Set 0 has no picture, so an unselected group, or one first selected with three rows,
        // draws no band.
        if (c.set == 0) {
            EXPECT_EQ(band, nullptr);
        } else {
            ASSERT_NE(band, nullptr);
            ASSERT_NE(band->ilImage(), nullptr);
            EXPECT_EQ(band->ilImage()->getWidth(), 760);
            EXPECT_EQ(band->ilImage()->getHeight(), c.set == 1 ? 113 : 153);
        }
        group->setSelected(false);
        EXPECT_EQ(group->background()->currentSet(), 0);
        EXPECT_FALSE(group->menuButton()->isVisible());
    }
}

// The placeholder makes up what the groups lack. Groups of 0 and 20 brushes are 113 + 153 = 266
// tall, so a minimum of 633 needs 367 more and a minimum of 266 needs nothing. Three groups of 40
// and an empty one reach 3 * 193 + 113 = 692 and need none either.
TEST(TpBrushGroupContainer, PlaceholderPadsToTheMinimumHeight) {
    struct Case {
        std::initializer_list<int> groups;
        int minimumHeight;
        int placeholder; // 0: none
    } cases[] = {
        {{0, 20}, 633, 367}, {{0, 20}, 266, 0}, {{40, 40, 40, 0}, 633, 0},
        {{}, 633, 633},      {{1}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "minimum " << c.minimumHeight << ", " << c.groups.size() << " groups");
        kt::RefPtr<TpBrushGroupContainer> list = makeList(c.groups, c.minimumHeight);
        EXPECT_STREQ(list->name().asChar(), "BrushGroupContainer");
        EXPECT_EQ(list->orientation(), 1);
        EXPECT_FALSE(list->isInteractive());
        if (c.placeholder) {
            ASSERT_NE(list->placeholder(), nullptr);
            EXPECT_STREQ(list->placeholder()->name().asChar(), "Placeholder");
            EXPECT_EQ(list->placeholder()->size().y, c.placeholder);
            EXPECT_EQ(list->childAt(0), list->placeholder()) << "below the last group";
            EXPECT_EQ(list->contentHeight(false), c.minimumHeight);
            EXPECT_EQ(list->size().y, c.minimumHeight);
        } else {
            EXPECT_EQ(list->placeholder(), nullptr);
        }
    }
    // Rebuilding a tall list into a short one pads it again, once.
    kt::RefPtr<TpBrushGroupContainer> list = makeList({40, 40, 40, 40}, 633);
    EXPECT_EQ(list->placeholder(), nullptr);
    list->rebuild(makeGroupRecords({0, 20}));
    ASSERT_NE(list->placeholder(), nullptr);
    EXPECT_EQ(list->placeholder()->size().y, 367);
    // With true the height leaves the placeholder out, giving 113 + 153 = 266, while size()
    // includes it. Padding worked out from the padded height would come to nothing.
    EXPECT_EQ(list->contentHeight(true), 266);
    EXPECT_EQ(list->size().y, 633);
    // The same records again: the list already has a placeholder, and a rebuild must not stack a
    // second one on it.
    list->rebuild(makeGroupRecords({0, 20}));
    int placeholders = 0;
    for (int i = 0; i < list->childCount(); ++i)
        placeholders += list->childAt(i)->name() == "Placeholder" ? 1 : 0;
    EXPECT_EQ(placeholders, 1);
}

// Groups of two hold 10000 and 10001, 10002 and 10003, 10004 and 10005. After the rebuild to one
// group the other two are hidden with their old brushes in place, so 10005 is still found in group
// 2. Code that asks the container for an item must therefore not take a hit as proof that it is on
// show.
TEST(TpBrushGroupContainer, ShorterLibraryHidesGroupsAndStillFindsTheirItems) {
    ProxyHook proxy;
    kt::RefPtr<TpBrushGroupContainer> list = makeList({2, 2, 2});
    list->selectGroupAt(0);
    TpBrushGroupLayout* selected = list->selectedGroup();
    list->rebuild(makeGroupRecords({2}));
    ASSERT_EQ(list->groupCount(), 3);
    EXPECT_TRUE(list->groupAt(0)->isVisible());
    EXPECT_FALSE(list->groupAt(1)->isVisible());
    EXPECT_FALSE(list->groupAt(2)->isVisible());
    EXPECT_EQ(list->contentHeight(true), 113);
    EXPECT_EQ(list->selectedGroup(), selected) << "the selection survives a rebuild";
    // Items of hidden groups are still there to be found.
    EXPECT_NE(list->findItem(10005), nullptr);
    EXPECT_EQ(list->groupIndexOf(10005), 2);
    EXPECT_EQ(list->groupOf(99999), nullptr);
    EXPECT_EQ(list->groupIndexOf(99999), -1);
    list->refreshLabel(99999); // nothing shows it: nothing happens
    ktDynArrayOf<TpBrushGroupLayout*> all;
    list->collectGroups(all);
    // Collecting the groups includes the two hidden ones.
    EXPECT_EQ(all.size(), 3);
    // A longer library shows them again, refilled.
    list->rebuild(makeGroupRecords({2, 2, 2, 2}));
    EXPECT_EQ(list->groupCount(), 4);
    EXPECT_TRUE(list->groupAt(2)->isVisible());
    EXPECT_STREQ(list->groupAt(3)->name().asChar(), "BrushGroup.3");
    // The new fourth group goes in below the others, at child 0, since this list has no
    // placeholder beneath it.
    EXPECT_EQ(list->childAt(0), list->groupAt(3));
    EXPECT_EQ(list->contentHeight(true), 4 * 113);
}

// An empty name is dropped before the library is asked, and the old text comes back. Any other
// name in the cases is passed on with the group's index, and the group shows it even when the
// library answers false.
TEST(TpBrushGroupLayout, NameEditsRenameTheLibraryGroup) {
    struct Case {
        const char16_t* typed;
        bool libraryAccepts;
        bool asked;
        const char* nameAfter;
    } cases[] = {
        {u"", true, false, "Set 1"},
        {u"Inks", true, true, "Inks"},
        {u"Fixed Name", false, true, "Fixed Name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(ktString::IString(c.typed)));
        HookRecorder hooks;
        hooks.log().renameAnswer = c.libraryAccepts;
        kt::RefPtr<TpBrushGroupContainer> list = makeList({1, 1});
        TpBrushGroupLayout* group = list->groupAt(1);
        ktString::IString typed(c.typed);
        group->nameItem()->textEdited.emit(group->nameItem(), typed);
        if (c.asked) {
            ASSERT_EQ(hooks.log().renamed.size(), 1u);
            EXPECT_EQ(hooks.log().renamed[0].first, 1);
            EXPECT_EQ(hooks.log().renamed[0].second, c.nameAfter);
        } else {
            EXPECT_TRUE(hooks.log().renamed.empty());
        }
        EXPECT_EQ(utf8(group->groupName()), c.nameAfter);
        EXPECT_EQ(utf8(group->nameItem()->text()), c.nameAfter);
    }
}

TEST(TpBrushGroupLayout, PressesSelectTheGroup) {
    HookRecorder hooks;
    // In a pane, an answer of 527 from the menu is followed by a refresh. Setting it here gives
    // the zero refreshes below their meaning: a menu opened by mistake would show up in both
    // counts.
    hooks.log().menuAnswer = 527;
    kt::RefPtr<TpBrushGroupContainer> list = makeList({1, 1});
    TpBrushGroupLayout* group = list->groupAt(1);
    group->nameItem()->clicked.emit(group->nameItem());
    EXPECT_EQ(list->selectedGroup(), group);

    const ktLinear::Point2d at{730.0, 10.0};
    ktUI::MouseEvent hover(at, at, at, 0, 0, 0, 0);
    // Group 1 is selected and the hover goes to group 0, so a group that reacted to mere movement
    // would take the selection away.
    EXPECT_FALSE(list->groupAt(0)->onMouse(hover));
    EXPECT_EQ(list->selectedGroup(), group) << "no button held: not the group's";
    ktUI::MouseEvent press(at, at, at, 1, 1, 1, 0);
    // Outside a pane there is no button to find: the group is selected and
    // no menu opens.
    EXPECT_FALSE(list->groupAt(0)->onMouse(press));
    EXPECT_EQ(list->selectedGroup(), list->groupAt(0));
    EXPECT_TRUE(hooks.log().menus.empty());
    EXPECT_EQ(hooks.log().refreshes, 0);
}
