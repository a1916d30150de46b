#include "Application/Panes/TpPanEditableTextItem.h"

#include "Application/Panes/tests/PaneTestSupport.h"

#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/UI/ktUIEditBox.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIRootWindowLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using PaneTest::GripPane;
using PaneTest::PaneScene;
using PaneTest::RecordingController;
using Rect = ktUI::Rectangle;

namespace {

struct EditLog {
    void onEdited(TpPanEditableTextItem*, ktString::IString& text) {
        edits.push_back(text.asUTF8());
    }
    void onClicked(TpPanEditableTextItem*) { ++clicks; }
    std::vector<std::string> edits;
    int clicks = 0;
    ktRTB::Signal tracking;
};

ktUI::MouseEvent pressAt(int clicks) {
    return ktUI::MouseEvent({20, 20}, {20, 20}, {20, 20}, 1, 1, clicks, 0);
}

/// An opened pane with one editable item at (10, 10), 100 x 20, and the
/// pane's edit box.
struct EditScene {
    EditScene() {
        pane = new GripPane;
        controller = std::make_unique<RecordingController>(pane.get());
        // The pane's box is made with the pane, before it opens.
        box = new ktUI::EditBox("Pane.EditBox", pane.get());
        EXPECT_TRUE(controller->show());
        PaneScene::pump();
        item = new TpPanEditableTextItem("Test.Name", box.get(), pane.get());
        item->setGeometry(Rect(10, 10, 100, 20));
        item->setText(u"Old name");
        pane->rootLayout()->append(item.get());
        ktRTB::connect(item->textEdited,
                       ktRTB::makeFunction<TpPanEditableTextItem*, ktString::IString&, EditLog>(
                           &log, &EditLog::onEdited),
                       log.tracking);
        ktRTB::connect(
            item->clicked,
            ktRTB::makeFunction<TpPanEditableTextItem*, EditLog>(&log, &EditLog::onClicked),
            log.tracking);
    }
    ~EditScene() { pane->close(); }
    void doubleClick() {
        ktUI::MouseEvent first = pressAt(1);
        EXPECT_FALSE(item->handleMouse(first)) << "a first press is left to the pane";
        ktUI::MouseEvent second = pressAt(2);
        EXPECT_TRUE(item->handleMouse(second));
        EXPECT_FALSE(item->isEditing()) << "editing starts on the next turn";
        PaneScene::pump();
    }

    PaneScene scene;
    kt::RefPtr<GripPane> pane;
    std::unique_ptr<RecordingController> controller;
    kt::RefPtr<ktUI::EditBox> box;
    kt::RefPtr<TpPanEditableTextItem> item;
    EditLog log;
};

} // namespace

// The box keeps the item's lower edge and comes down from its top by half
// the height the text leaves spare.
TEST(TpPanEditableTextItem, TheEditBoxSitsOverTheItem) {
    struct Case {
        Rect item;
        double textHeight;
        Rect box;
    } cases[] = {{Rect(10, 10, 100, 20), 14, Rect(10, 10, 100, 17)},
                 {Rect(0, 5, 50, 30), 30, Rect(0, 5, 50, 30)},
                 {Rect(0, 0, 50, 21), 14, Rect(0, 0, 50, 17.5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.height());
        EXPECT_EQ(editBoxRect(c.item, c.textHeight), c.box);
    }
}

// A double click hides the item under the box holding its text; Escape
// goes on editing; Enter gives the focus back and the typed text is
// reported once, the item showing again.
TEST(TpPanEditableTextItem, EnterEndsTheEditWithTheTypedText) {
    EditScene s;
    s.doubleClick();
    EXPECT_EQ(s.log.clicks, 1);
    ASSERT_TRUE(s.item->isEditing());
    EXPECT_FALSE(s.item->isVisible());
    EXPECT_FALSE(s.item->isInteractive());
    EXPECT_EQ(s.box->text(), ktString::IString(u"Old name"));
    s.box->nativeTextChanged(u"New name");
    s.box->nativeEditEnded(false);
    PaneScene::pump();
    EXPECT_TRUE(s.item->isEditing()) << "Escape alone does not end the edit";
    EXPECT_TRUE(s.log.edits.empty());
    // Enter: the box gives the focus back to the main window.
    s.box->nativeEditEnded(true);
    PaneScene::pump();
    EXPECT_FALSE(s.item->isEditing());
    EXPECT_TRUE(s.item->isVisible());
    EXPECT_TRUE(s.item->isInteractive());
    EXPECT_EQ(s.log.edits, (std::vector<std::string>{"New name"}));
    EXPECT_EQ(s.item->text(), ktString::IString(u"Old name")) << "the owner renames";
}

// A click elsewhere (the box loses the focus) ends the edit the same way.
TEST(TpPanEditableTextItem, LosingTheFocusEndsTheEdit) {
    EditScene s;
    s.doubleClick();
    ASSERT_TRUE(s.item->isEditing());
    s.box->nativeTextChanged(u"Elsewhere");
    s.box->nativeFocusChanged(false);
    EXPECT_FALSE(s.item->isEditing());
    EXPECT_EQ(s.log.edits, (std::vector<std::string>{"Elsewhere"}));
    s.box->nativeFocusChanged(false);
    EXPECT_EQ(s.log.edits.size(), 1u) << "a finished edit hears no more";
}

// Without an edit box a double click changes nothing.
TEST(TpPanEditableTextItem, WithoutABoxDoubleClicksAreIgnored) {
    PaneScene scene;
    kt::RefPtr<TpPanEditableTextItem> item(new TpPanEditableTextItem("Lone", nullptr, nullptr));
    item->setSize(100, 20);
    ktUI::MouseEvent second = pressAt(2);
    EXPECT_TRUE(item->handleMouse(second));
    PaneScene::pump();
    EXPECT_FALSE(item->isEditing());
    EXPECT_TRUE(item->isVisible());
}
