/*
 * Exercises the popup menu and the drop list built on it, using real windows and mouse messages.
 * The tests share one four-entry menu with fixed metrics, so expected frames and hit points can be
 * worked out by hand. Signals are recorded in a log, and checks compare that log with what the
 * menu itself reports. After a menu is shown or loses activation, the message loop is pumped
 * before the settled state is checked. Screen coordinates run upwards, while the y in mouse
 * messages counts down from the window's top.
 */
#include "Application/Panes/TpPanePopupMenu.h"

#include "Application/Panes/TpPaneDropList.h"
#include "Application/Panes/TpPanTextItem.h"
#include "Application/Panes/TpPanTextItemRep.h"
#include "Application/Panes/TpPanePopupMenuImpl.h"
#include "Application/Panes/tests/PaneTestSupport.h"

#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowStyle.h"

#include <gtest/gtest.h>

#include <vector>

using PaneTest::GripPane;
using PaneTest::PaneScene;
using PaneTest::RecordingController;
using Rect = ktUI::Rectangle;

namespace {

// Collects the ids reported by a menu or drop list in order of arrival, so a test can tell one
// report from several. The signal handed to the connect calls is the last member and is therefore
// destroyed before the vectors the slots write to.
struct ChoiceLog {
    void onChosen(int id) { chosen.push_back(id); }
    void onHighlighted(int id) { highlighted.push_back(id); }
    std::vector<int> chosen, highlighted;
    ktRTB::Signal tracking;
};

/// "One", "Two", a separator and "Three": rows of 30, a separator of 8 and
/// a border of 1, 120 wide.
void fill(TpPanePopupMenu& menu) {
    // These metrics fix the numbers used by the tests: 3 * 30 + 8 + 2 * 1 gives a height of 100.
    // Changing one shifts the expected frames and the row hit by the pointer.
    TpPanePopupMenuConfig* c = menu.config();
    c->width = 120;
    c->rowHeight = 30;
    c->separatorHeight = 8;
    c->borderWidth = 1;
    c->fontSize = 10;
    // Ids follow the order of adding: "One" is 0, "Two" 1, the separator 2 and "Three" 3.
    menu.addTextItem(u"One");
    menu.addTextItem(u"Two");
    menu.addSeparator();
    menu.addTextItem(u"Three");
}

Rect menuFrame(ktUI::Window* w) {
    Rect r;
    w->frame(r);
    return r;
}

} // namespace

// Ids count every entry, separators too; the height adds the rows, the
// separators and the border above and below.
TEST(TpPanePopupMenu, IdsAndHeight) {
    TpPanePopupMenu menu(nullptr);
    fill(menu);
    EXPECT_EQ(menu.height(), 3 * 30 + 8 + 2);
    EXPECT_EQ(menu.width(), 120);
    ASSERT_NE(menu.findItem(2), nullptr);
    EXPECT_TRUE(menu.findItem(2)->isSeparator());
    EXPECT_TRUE(menu.findItem(3)->isText());
    EXPECT_EQ(menu.findItem(4), nullptr);
    EXPECT_EQ(menu.selectedText(), ktString::IString(u"One")) << "the first text by default";
    EXPECT_EQ(menu.chosenId(), 0);
    // With only a separator there is no text to fall back on, so the selected text is empty.
    TpPanePopupMenu empty(nullptr);
    empty.addSeparator();
    EXPECT_TRUE(empty.selectedText().isEmpty());
}

// Shown at a point, the menu's window lists the entries of that moment;
// releasing the button over a row chooses it and hides the menu.
TEST(TpPanePopupMenu, ReleasingOverARowChoosesItAndHides) {
    PaneScene scene;
    TpPanePopupMenu menu(scene.main());
    fill(menu);
    // Declared after the menu, the log is destroyed before it.
    ChoiceLog log;
    ktRTB::connect(menu.chosen, ktRTB::makeFunction<int, ChoiceLog>(&log, &ChoiceLog::onChosen),
                   log.tracking);
    ktRTB::connect(menu.highlighted,
                   ktRTB::makeFunction<int, ChoiceLog>(&log, &ChoiceLog::onHighlighted),
                   log.tracking);
    menu.showAt(400, 300);
    PaneScene::pump();
    ASSERT_TRUE(menu.isShown());
    TpPanePopupMenuImpl* window = menu.window();
    // The point given is the lower left corner, so the menu covers y 300 to 400.
    EXPECT_EQ(menuFrame(window), Rect(400, 300, 120, 100));
    EXPECT_EQ(window->list()->childCount(), 4);
    EXPECT_EQ(window->style()->topLeftRadius, 0);
    // "Three" lies 69 to 99 from the top.
    PaneScene::send(window, WM_MOUSEMOVE, 0, 50, 80);
    PaneScene::send(window, WM_LBUTTONDOWN, MK_LBUTTON, 50, 80);
    EXPECT_TRUE(log.chosen.empty());
    PaneScene::send(window, WM_LBUTTONUP, 0, 50, 80);
    EXPECT_EQ(log.chosen, (std::vector<int>{3}));
    EXPECT_EQ(menu.chosenId(), 3);
    EXPECT_FALSE(menu.isShown());
    ASSERT_FALSE(log.highlighted.empty());
    EXPECT_EQ(log.highlighted.back(), 3);
    EXPECT_EQ(menu.selectedText(), ktString::IString(u"Three"));

    // This entry would get id 4; the count below is read through the window pointer taken at the
    // first showing.
    menu.addTextItem(u"Late");
    menu.showAt(400, 300);
    PaneScene::pump();
    EXPECT_EQ(window->list()->childCount(), 4) << "entries added later are not listed";
}

// Losing activation (a click outside) hides the menu on the next turn of
// the loop, choosing nothing.
TEST(TpPanePopupMenu, LosingActivationHidesWithoutChoosing) {
    PaneScene scene;
    TpPanePopupMenu menu(scene.main());
    fill(menu);
    ChoiceLog log;
    ktRTB::connect(menu.chosen, ktRTB::makeFunction<int, ChoiceLog>(&log, &ChoiceLog::onChosen),
                   log.tracking);
    menu.showAt(400, 300);
    PaneScene::pump();
    ASSERT_TRUE(menu.isShown());
    // SendMessageW returns only after the window has handled the message, so the next check sees
    // the menu before the loop has turned.
    SendMessageW(PaneScene::hwndOf(menu.window()), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(menu.isShown()) << "hidden on the next turn";
    PaneScene::pump();
    EXPECT_FALSE(menu.isShown());
    EXPECT_TRUE(log.chosen.empty());
}

// A drop list opens its menu below itself, or above when the menu would
// leave the screen; a choice shows its text and is reported by id.
TEST(TpPaneDropList, OpensBelowOrAboveAndReportsTheChoice) {
    PaneScene scene;
    struct Case {
        double paneY;
        // The list's lower edge is at paneY + 30. From 400 the menu fits below, at 430 - 100 =
        // 330; from 20 it would start at 50 - 100 = -50, so it sits on the list's upper edge, 20 +
        // 30 + 22 = 72.
        int menuY;
    } cases[] = {{400, 400 + 30 - 100}, {20, 20 + 30 + 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paneY);
        kt::RefPtr<GripPane> pane(new GripPane);
        pane->position = {300.0, c.paneY};
        RecordingController controller(pane.get());
        ASSERT_TRUE(controller.show());
        kt::RefPtr<TpPaneDropList> list(new TpPaneDropList("Test.DropList", pane.get()));
        list->setWidth(100);
        list->setHeight(20);
        list->setBorderWidth(1);
        // The frame is the 100 x 20 content plus a border of 1 on each side.
        list->setGeometry(Rect(10, 30, 102, 22));
        pane->rootLayout()->append(list.get());
        TpPanTextItem* text = list->build();
        ASSERT_NE(text, nullptr);
        fill(*list->popupMenu());
        ChoiceLog log;
        ktRTB::connect(list->selectionChanged,
                       ktRTB::makeFunction<int, ChoiceLog>(&log, &ChoiceLog::onChosen),
                       log.tracking);

        ktUI::MouseEvent motion({20, 40}, {20, 40}, {320, 40}, 0, 0, 0, 0);
        EXPECT_TRUE(list->handleMouse(motion));
        EXPECT_FALSE(list->popupMenu()->isShown()) << "motion alone opens nothing";
        ktUI::MouseEvent press({20, 40}, {20, 40}, {320, 40}, 1, 1, 1, 0);
        EXPECT_TRUE(list->handleMouse(press));
        PaneScene::pump();
        ASSERT_TRUE(list->popupMenu()->isShown());
        EXPECT_EQ(menuFrame(list->popupMenu()->window()), Rect(310, c.menuY, 120, 100));
        EXPECT_TRUE(list->handleMouse(press));
        EXPECT_FALSE(list->popupMenu()->isShown()) << "a second press closes it";

        // Makes a choice without the mouse; the id is set first because emitChosen takes none and
        // reports the stored one.
        list->popupMenu()->setChosenId(1);
        list->popupMenu()->emitChosen();
        EXPECT_EQ(log.chosen, (std::vector<int>{1}));
        EXPECT_EQ(text->textRep()->stateImageName(0), ktString::IString(u"Two"));
        pane->close();
    }
}
