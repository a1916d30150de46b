// The tool pane on the headless screen of the pane framework's tests,
// pressed through pointer messages to its window.
#include "Application/Panes/TpPaneItemImageRep.h"
#include "Application/Panes/tests/PaneTestSupport.h"
#include "Application/PaneViews/ToolPane/TpToolButtonTable.h"
#include "Application/PaneViews/ToolPane/TpToolPane.h"
#include "Application/PaneViews/ToolPane/TpToolPaneController.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/UI/ktUIDockAttribute.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Global because the executeCommand hook is a plain function pointer, so the lambda set in SetUp()
// cannot capture a fixture member.
std::vector<int32_t> gCommands;

// Shows the real controller and pane for each test. The controller is a singleton that outlives a
// test, so SetUp() and TearDown() must put the preferences and hooks it uses back to known values.
class TpToolPaneTest : public testing::Test {
protected:
    void SetUp() override {
        gCommands.clear();
        toolPaneHooks().executeCommand = [](int32_t command) { gCommands.push_back(command); };
        // 32767 in both coordinates means no stored place, so a position left by an earlier test
        // cannot replace the centred default.
        TpModelessDialogManager::instance().setToolPalettePosition(32767, 32767);
        TpModelessDialogManager::instance().setToolPaletteDockPosition(0);
        controller = getToolPaneController();
        ASSERT_TRUE(controller->show());
        PaneTest::PaneScene::pump();
        pane = controller->pane();
    }
    void TearDown() override {
        // Hidden first, while the hooks of the test are still in place.
        controller->hide();
        toolPaneHooks() = TpToolPaneHooks();
    }
    // -1 stands for a missing button or rep and equals none of the states 0 to 3.
    int stateOf(int id) {
        ktUI::WindowLayoutItem* button = pane->findButton(id);
        return button && button->rep() ? button->rep()->state() : -1;
    }
    // Aims at the middle of a 40 x 44 button, 20 across and 22 down. The move comes first, as with
    // a real pointer, so the button is hovered before it is pressed.
    void click(int id) {
        ktUI::WindowLayoutItem* button = pane->findButton(id);
        ASSERT_NE(button, nullptr);
        const int x = int(button->position().x) + 20;
        PaneTest::PaneScene::send(pane, WM_MOUSEMOVE, 0, x, 22);
        PaneTest::PaneScene::send(pane, WM_LBUTTONDOWN, MK_LBUTTON, x, 22);
        PaneTest::PaneScene::send(pane, WM_LBUTTONUP, 0, x, 22);
    }
    // An item whose rep is not a picture gives an empty name, so a comparison fails instead of
    // crashing.
    static std::string imageName(ktUI::WindowLayoutItem* item, int state) {
        auto* rep = dynamic_cast<TpPaneItemImageRep*>(item->rep());
        return rep ? std::string(ktString::IString(rep->imageName(state)).asUTF8()) : "";
    }

    // As a member it exists before SetUp() shows the pane and lasts until after TearDown() has
    // hidden it.
    PaneTest::PaneScene scene;
    TpToolPaneController* controller = nullptr;
    TpToolPane* pane = nullptr;
};

} // namespace

TEST_F(TpToolPaneTest, HoldsTheTableBetweenItsGripsCentredAcrossTheMainWindow) {
    ktUI::RootWindowLayout* root = pane->rootLayout();
    const TpToolButtonTable& table = getToolButtonTable();
    ASSERT_EQ(root->childCount(), table.count() + 2);
    EXPECT_EQ(root->childAt(0), pane->leftGrip());
    EXPECT_EQ(root->childAt(root->childCount() - 1), pane->rightGrip());
    // Running left edge, starting behind the 18 wide grip: the first two buttons are expected at
    // 18 and 58, the separator at 98 and the next button at 103.
    int x = 18;
    for (int p = 0; p < table.count(); ++p) {
        SCOPED_TRACE(p);
        // Child 0 is the left grip, so table position p is child p + 1.
        ktUI::WindowLayoutItem* item = root->childAt(p + 1);
        EXPECT_EQ(int(item->position().x), x);
        const bool separator = table.buttonIdAt(p) == -2;
        EXPECT_EQ(int(item->size().x), separator ? 5 : 40);
        if (!separator) {
            EXPECT_EQ(toolButtonIdOf(item), table.buttonIdAt(p));
        }
        x += separator ? 5 : 40;
    }
    ktUI::Rectangle frame;
    pane->frame(frame);
    EXPECT_EQ(int(frame.height()), 44);
    // 23 buttons and 4 separators between the grips: 18 + 920 + 20 + 18 = 976. The centred x below
    // is then 600 - 488 = 112.
    EXPECT_EQ(int(frame.width()), 18 + 23 * 40 + 4 * 5 + 18);
    // The host frame is (100, 100) 1000 x 700: centred across it, the lower
    // edge 90 below its top.
    EXPECT_EQ(int(frame.x()), int(100 + 500 - frame.width() / 2));
    EXPECT_EQ(int(frame.y()), 100 + 700 - 90);
    EXPECT_EQ(stateOf(12), 2) << "Free starts selected";
}

TEST_F(TpToolPaneTest, PressesRunTheButtonsCommandsAndKeepFreeInStep) {
    // The steps build on each other, since the pane is not reset between them: the second click on
    // Select releases what the first one selected, and Line takes the selection from the Free
    // state left by that. Their order therefore matters.
    struct Step {
        int button;
        std::vector<int32_t> commands;
        int state;     // the button's state afterwards
        int freeState; // Free's state afterwards
    } steps[] = {
        {2, {506}, 2, 0},  // Select on, Free off
        {2, {612}, 0, 2},  // Select off runs Free
        {13, {608}, 2, 0}, // Line on
        {13, {608}, 2, 0}, // Line stays on, runs again
        {0, {532}, 1, 0},  // Undo runs its command; its look only follows the pointer
        {17, {504}, 1, 0}, // Layers: a command button
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.button);
        // Cleared for each step so that the list holds just the commands of this click.
        gCommands.clear();
        click(s.button);
        EXPECT_EQ(gCommands, s.commands);
        // Selected or not (an unselected button under the pointer shows
        // its rolled-over look).
        EXPECT_EQ(stateOf(s.button) == 2, s.state == 2);
        EXPECT_EQ(stateOf(12), s.freeState);
    }
}

// Button 0 is Undo and button 1 is Redo. Opposite values in the first call show that each button
// follows its own argument.
TEST_F(TpToolPaneTest, UndoAndRedoFollowTheUndoState) {
    controller->setUndoRedoEnabled(false, true);
    EXPECT_EQ(stateOf(0), int(ktUI::WindowLayoutItemRep::Disabled));
    EXPECT_NE(stateOf(1), int(ktUI::WindowLayoutItemRep::Disabled));
    ktUI::WindowLayoutItem* undo = pane->findButton(0);
    // The pointer is sent over the disabled button because hoverTool() would give a normal one the
    // Over look here.
    PaneTest::PaneScene::send(pane, WM_MOUSEMOVE, 0, int(undo->position().x) + 20, 22);
    EXPECT_EQ(stateOf(0), int(ktUI::WindowLayoutItemRep::Disabled)) << "hovering keeps it";
    controller->setUndoRedoEnabled(true, true);
    // Checked as "not disabled", since the pointer still rests on the button and the exact look is
    // not the point.
    EXPECT_NE(stateOf(0), int(ktUI::WindowLayoutItemRep::Disabled));
}

TEST_F(TpToolPaneTest, DockingSwapsTheGripsAndBackgroundAndHidesTheCloseButton) {
    // The cases run on one pane, ending with the undocked one, so the floating pictures and the
    // close button must also come back after docking.
    struct Case {
        int sides;
        bool docked;
        const char* leftGrip;
        const char* background;
    } cases[] = {
        {ktUI::DockSide::Bottom, true, "toolbar_handleL_bottom.png",
         "tool_pane_background_bottom.png"},
        {ktUI::DockSide::Top, true, "toolbar_handleL_top.png", "tool_pane_background_top.png"},
        {0, false, "toolbar_handleL.png", "tool_pane_background.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftGrip);
        kt::RefPtr<ktUI::DockAttribute> attribute(
            new ktUI::DockAttribute(scene.main(), ktUI::DockMode::Inside, c.sides));
        // The attribute is passed in the undocked case as well; the docked flag decides there, and
        // its sides are not looked at.
        EXPECT_TRUE(pane->handleDockChange(attribute.get(), c.docked));
        EXPECT_EQ(imageName(pane->leftGrip(), 0), c.leftGrip);
        EXPECT_EQ(std::string(ktString::IString(pane->backgroundImage()).asUTF8()), c.background);
        EXPECT_EQ(pane->closeButton()->isVisible(), !c.docked);
    }
}

TEST_F(TpToolPaneTest, TheActiveToolSelectsItsButton) {
    // The cases run in order on one pane. Free is off after Line, so the guide case shows it being
    // turned on again, not just left on.
    struct Case {
        int32_t tool;
        bool active;
        int button, buttonState, freeState;
    } cases[] = {
        {2, true, 2, 2, 0},   // Select on: Free off
        {2, false, 2, 0, 2},  // Select off: Free on
        {17, true, 13, 2, 0}, // Line
        {13, true, 8, 2, 2},  // a guide turns Free on
        {24, true, 23, 2, 0}, // Steady Stroke
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        controller->syncToolButton(c.tool, c.active);
        EXPECT_EQ(stateOf(c.button), c.buttonState);
        EXPECT_EQ(stateOf(12), c.freeState);
    }
    // 15 is left out of the check in the loop; syncToolButton() handles that id before it asks for
    // a button.
    const int32_t unmapped[] = {1, 3, 9, 15, 25, 601};
    for (int32_t tool : unmapped) {
        if (tool != 15) {
            EXPECT_EQ(TpToolPaneController::buttonForTool(tool), -1) << tool;
        }
    }
    // Tool ids are a numbering of their own: 602 belongs to button 6, and 7 to button 12, which is
    // Free.
    EXPECT_EQ(TpToolPaneController::buttonForTool(602), 6);
    EXPECT_EQ(TpToolPaneController::buttonForTool(7), 12);
}
