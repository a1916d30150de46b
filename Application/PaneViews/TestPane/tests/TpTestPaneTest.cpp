/*
 * Shows the pane through its controller, emits the control signals by hand and checks the captured
 * output and the state of the edit box. No real input is sent, so the test covers the connections
 * and the handlers, not the controls' own event handling.
 */
#include "Application/PaneViews/TestPane/TpTestPane.h"
#include "Application/Panes/tests/PaneTestSupport.h"

#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIEditBox.h"
#include "Components/UI/ktUISlider.h"
#include "Components/UI/ktUIWheelEvent.h"

#include <gtest/gtest.h>

#include <string>

TEST(TpTestPane, PrintsWhatItsControlsReport) {
    PaneTest::PaneScene scene;
    TpTestPaneController* controller = getTestPaneController();
    ASSERT_TRUE(controller->show());
    PaneTest::PaneScene::pump();
    TpTestPane* pane = controller->pane();
    ASSERT_NE(pane->horizontalSlider(), nullptr);
    ASSERT_NE(pane->editBox(), nullptr);
    EXPECT_EQ(pane->horizontalSlider()->value(), 50);
    EXPECT_EQ(pane->verticalSlider()->value(), 50);

    // Read before the slider release that flips it, so the check at the end holds whichever state
    // the box starts in.
    const bool shownBefore = pane->editBox()->isVisible();
    testing::internal::CaptureStdout();
    pane->horizontalSlider()->pressed.emit(pane->horizontalSlider(), true);
    pane->horizontalSlider()->pressed.emit(pane->horizontalSlider(), false);
    pane->verticalSlider()->valueChanged.emit(pane->verticalSlider(), 70);
    pane->editBox()->textChanged.emit(pane->editBox());
    // Emitted after the release, which may show and focus the box, so the inactive look is the
    // last one set.
    pane->editBox()->focusChanged.emit(pane->editBox(), false);
    ktUI::WheelEvent wheel(120, true, {10, 10}, {10, 10}, {10, 10}, 0, 0);
    EXPECT_TRUE(pane->onPaneWheel(wheel));
    const std::string printed = testing::internal::GetCapturedStdout();

    const char* const lines[] = {
        "you are pressing down the slider: klv.testPane.h_slider\n",
        "you are pressing up the slider: klv.testPane.h_slider\n",
        "the slider [klv.testPane.v_slider] tick-position is 70\n",
        "OnEditBoxTextChanged <klv.testPane.editBox1> Text: sample editbox. \n",
        "onEditBoxActivated <klv.testPane.editBox1> activated: 0  \n",
        "onMouseWheel Event - delta: 120\n",
    };
    size_t at = 0;
    // Each search starts just past the previous find, so the lines must come in this order, though
    // other output may stand between them.
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const size_t found = printed.find(line, at);
        ASSERT_NE(found, std::string::npos) << printed;
        at = found + 1;
    }
    EXPECT_NE(pane->editBox()->isVisible(), shownBefore) << "the release toggles the edit box";
    int border[4];
    pane->editBox()->borderColor()->components(border);
    // Index 3 is the alpha value, which onEditBoxActivated sets to 150 when the box is not active.
    EXPECT_EQ(border[3], 150) << "deactivated look";
    controller->hide();
}
