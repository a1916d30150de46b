/*
 * Checks how a message, icon, button set, default button and help topic become one platform
 * message box, and how its answer becomes a result code. The platform's automatic answers stand in
 * for a user: rules may pick the button, and the last box is kept as a record that the tests
 * inspect after each call. Rules and log live outside the fixture, so they are reset around the
 * tests.
 */
#include "Components/Base/OS/ktMessageBox.h"

#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/MessageBox.h"

#include <gtest/gtest.h>

using ktString::IString;
using namespace ktMessageBox;

namespace {

class ktMessageBoxTest : public testing::Test {
protected:
    // A rule or record left by another test could otherwise decide an answer or be taken for this
    // test's box.
    void SetUp() override {
        platSetAutoAnswerRules(nullptr);
        platClearAutoAnswerLog();
    }
    // This runs even when a test stops at a failed assertion, so its rules do not reach the next
    // one.
    void TearDown() override { platSetAutoAnswerRules(nullptr); }
};

} // namespace

TEST_F(ktMessageBoxTest, MessageAndDetailAreJoinedByABlankLine) {
    // The separator, two CRLF pairs, appears only when both parts have text. With either part
    // empty the other stands alone, without stray line breaks.
    struct Case {
        const char16_t* message;
        const char16_t* detail;
        std::u16string text;
    } cases[] = {
        {u"Could not save.", u"The disk is full.", u"Could not save.\r\n\r\nThe disk is full."},
        {u"", u"The disk is full.", u"The disk is full."},
        {u"Could not save.", u"", u"Could not save."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(IString(c.text.c_str()).asUTF8());
        showMessageBox(c.message, c.detail, IconError, ButtonsOK, ResultOK, u"");
        PlatMessageBoxRecord box = platLastMessageBox();
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.caption, u"Verniq Quillmere Nuvex Edition");
    }
}

TEST_F(ktMessageBoxTest, ButtonSetsAndDefaultButtonsMapToTheBoxStyle) {
    // No rules are set, so each box is answered by its default button and the answer column
    // confirms the style column. In the Retry/Cancel set, asking for Cancel means the second
    // button: MB_DEFBUTTON2, and ResultCancel comes back. A first button needs no flag, since
    // MB_DEFBUTTON1 is zero. The unknown icon 7 becomes the information icon, and the unknown sets
    // 9 and -1 become a lone OK, so a requested Cancel returns OK there.
    struct Case {
        int icon, buttons, defaultButton;
        UINT style;
        int answer;
    } cases[] = {
        {IconWarning, ButtonsOK, ResultOK, MB_ICONWARNING | MB_OK, ResultOK},
        {IconError, ButtonsOKCancel, ResultCancel, MB_ICONERROR | MB_OKCANCEL | MB_DEFBUTTON2,
         ResultCancel},
        {7, ButtonsYesNo, ResultNo, MB_ICONINFORMATION | MB_YESNO | MB_DEFBUTTON2, ResultNo},
        {IconWarning, ButtonsYesNoCancel, ResultCancel,
         MB_ICONWARNING | MB_YESNOCANCEL | MB_DEFBUTTON3, ResultCancel},
        {IconWarning, ButtonsYesNoCancel, ResultNo, MB_ICONWARNING | MB_YESNOCANCEL | MB_DEFBUTTON2,
         ResultNo},
        {IconWarning, ButtonsCancelTryContinue, ResultOK, MB_ICONWARNING | MB_CANCELTRYCONTINUE,
         ResultCancel}, // OK is no button: the first
        {IconWarning, ButtonsCancelTryContinue, ResultTryAgain,
         MB_ICONWARNING | MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, ResultTryAgain},
        {IconWarning, ButtonsCancelTryContinue, ResultContinue,
         MB_ICONWARNING | MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, ResultContinue},
        {IconWarning, ButtonsRetryCancel, ResultCancel,
         MB_ICONWARNING | MB_RETRYCANCEL | MB_DEFBUTTON2, ResultCancel},
        {IconWarning, ButtonsRetryCancel, ResultRetry, MB_ICONWARNING | MB_RETRYCANCEL,
         ResultRetry},
        {IconWarning, 9, ResultCancel, MB_ICONWARNING | MB_OK, ResultOK},
        {IconWarning, -1, ResultOK, MB_ICONWARNING | MB_OK, ResultOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "buttons " << c.buttons << " default " << c.defaultButton);
        EXPECT_EQ(showMessageBox(u"Question", u"", c.icon, c.buttons, c.defaultButton, u""),
                  c.answer);
        PlatMessageBoxRecord box = platLastMessageBox();
        // The whole style is compared, so an extra flag such as MB_HELP fails as surely as a
        // missing one. Task-modal and topmost are expected on every box.
        EXPECT_EQ(box.style, c.style | MB_TASKMODAL | MB_TOPMOST);
        EXPECT_FALSE(box.hasHelpCallback);
    }
}

TEST_F(ktMessageBoxTest, AHelpTopicAddsTheHelpButton) {
    showMessageBox(u"Hotkeys", u"", IconInformation, ButtonsOK, ResultOK, u"Help_Hotkeys");
    PlatMessageBoxRecord box = platLastMessageBox();
    // Only the help bit is tested here, because the style also carries the icon and modality
    // flags.
    EXPECT_TRUE(box.style & MB_HELP);
    EXPECT_TRUE(box.hasHelpCallback);
}

TEST_F(ktMessageBoxTest, AnswersChosenByRulesComeBackAsResultCodes) {
    // Each rule names a button other than the default passed below, so the result can only come
    // from the rule. The save question, for example, defaults to Yes but must return No.
    platSetAutoAnswerRulesText("messagebox \"Save*\" no\n"
                               "messagebox \"Replace*\" yes\n"
                               "messagebox \"Retry*\" retry\n"
                               "messagebox \"Network*\" tryagain\n");
    EXPECT_EQ(
        showMessageBox(u"Save changes?", u"", IconWarning, ButtonsYesNoCancel, ResultYes, u""),
        ResultNo);
    EXPECT_EQ(showMessageBox(u"Replace the file?", u"", IconWarning, ButtonsYesNo, ResultNo, u""),
              ResultYes);
    EXPECT_EQ(
        showMessageBox(u"Retry the save?", u"", IconWarning, ButtonsRetryCancel, ResultCancel, u""),
        ResultRetry);
    EXPECT_EQ(showMessageBox(u"Network down", u"", IconWarning, ButtonsCancelTryContinue,
                             ResultContinue, u""),
              ResultTryAgain);
}

TEST_F(ktMessageBoxTest, ABoxThatIsNotShownIsNotTheDefaultButton) {
    // The lone star matches any box text.
    platSetAutoAnswerRulesText("messagebox * notshown\n");
    // The default here is "No", which would discard the picture.
    int result = showMessageBox(u"Save changes to the picture?", u"", IconWarning,
                                ButtonsYesNoCancel, ResultNo, u"");
    EXPECT_EQ(result, NotShown);
    // NotShown has its own code but counts as a cancel, so a caller that stops on isCancel()
    // neither saves nor discards. A real No must not count as one.
    EXPECT_TRUE(isCancel(result));
    EXPECT_TRUE(isCancel(ResultCancel));
    EXPECT_FALSE(isCancel(ResultNo));
}

TEST_F(ktMessageBoxTest, BeepPlaysTheWarningSound) {
    // The platform keeps a running count, so the test compares the difference and not a fixed
    // number.
    int before = platBeepCount();
    beep();
    EXPECT_EQ(platBeepCount(), before + 1);
}
