/*
 * Checks message boxes that are answered without a user. Rules loaded from a file or a text pick a
 * button by matching the box's text; where none applies the default button answers, and the
 * answers can be read back from a log. Rules and log outlive a single call, so the fixture resets
 * them around its tests. Malformed rules and malformed requests are covered too, as is the beep
 * counter.
 */
#include "Components/Platform/Dialogs/MessageBox.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class MessageBoxAuto : public testing::Test {
protected:
    // The log has to start empty because tests compare its exact size, and the rules because a
    // leftover pattern would change the answers.
    void SetUp() override {
        platSetAutoAnswerRules(nullptr);
        platClearAutoAnswerLog();
    }
    void TearDown() override { platSetAutoAnswerRules(nullptr); }
};

// Shows a box without an owner. The fixed title "Test" turns up in the log lines. The result is
// the chosen button, or 0 when the box failed.
int ask(const char16_t* text, UINT style) {
    return MessageBoxW(nullptr, text, u"Test", style);
}

} // namespace

TEST_F(MessageBoxAuto, DefaultButtonAnswersAndIsLogged) {
    // MB_DEFBUTTON2 and its relatives count the buttons in the order of the box: the second of
    // Yes, No, Cancel is No, the third of Cancel, Try Again, Continue is Continue.
    struct Case {
        UINT style;
        int expected;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_CANCELTRYCONTINUE, IDCANCEL},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, IDTRYAGAIN},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, IDCONTINUE},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_YESNO | MB_DEFBUTTON3, IDYES}, // past the last button: the first
        {MB_OK | MB_DEFBUTTON4 | MB_HELP | MB_ICONWARNING, IDOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(ask(u"Question", c.style), c.expected);
    }
    auto log = platAutoAnswerLog();
    // Boxes are logged one entry each in the order of the calls, so log[1] belongs to the second
    // row, OK and Cancel with the second button as default.
    ASSERT_EQ(log.size(), std::size(cases));
    EXPECT_EQ(log[1], "auto-answer: message box \"Test\": \"Question\" -> Cancel (default button)");
}

TEST_F(MessageBoxAuto, RulesChooseAnotherButtonOrMakeTheBoxFail) {
    std::string path = testing::TempDir() + "/answers.rules";
    std::ofstream(path) << "# answers for this test\n"
                           "messagebox \"Save changes*\" No\n"
                           "messagebox \"*disk*\" notshown\n"
                           "messagebox \"Retry?\" continue   # not a button of the box\n"
                           "messagebox * default\n";
    ASSERT_TRUE(platSetAutoAnswerRules(path.c_str()));
    // The text fits both the first pattern and the final "*", and the earlier rule wins. Matching
    // ignores case.
    EXPECT_EQ(ask(u"save changes to picture.tif?", MB_YESNOCANCEL), IDNO);
    // Cleared so that an older error code cannot pass for the one expected from the next call.
    SetLastError(0);
    EXPECT_EQ(ask(u"The disk is full.", MB_OK), 0);
    EXPECT_EQ(GetLastError(), ERROR_CANCELLED);
    // The rule asks for Continue, which a box with Retry and Cancel lacks. The default button
    // answers instead and the log says why.
    EXPECT_EQ(ask(u"Retry?", MB_RETRYCANCEL | MB_DEFBUTTON2), IDCANCEL);
    EXPECT_EQ(ask(u"Anything else", MB_YESNO), IDYES);
    auto log = platAutoAnswerLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_NE(log[0].find("-> No (rule at " + path + ":2)"), std::string::npos) << log[0];
    EXPECT_NE(log[1].find("-> not shown"), std::string::npos) << log[1];
    EXPECT_NE(log[2].find("which this box does not have"), std::string::npos) << log[2];
}

TEST_F(MessageBoxAuto, BadRuleLinesAreReportedAndSkipped) {
    std::vector<std::string> errors;
    // One bad line makes the result false, yet the good lines take effect. Each error carries its
    // line number in the text.
    EXPECT_FALSE(platSetAutoAnswerRulesText("messagebox * perhaps\n"
                                            "messagebox \"unterminated no\n"
                                            "messagebox\n"
                                            "messagebox \"Keep*\" yes\n",
                                            &errors));
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "rules:1: unknown message-box answer perhaps");
    EXPECT_EQ(errors[1], "rules:2: unterminated quoted pattern");
    EXPECT_EQ(errors[2], "rules:3: expected <kind> <pattern> <answer>");
    // The good line still counts.
    EXPECT_EQ(ask(u"Keep it?", MB_YESNO | MB_DEFBUTTON2), IDYES);
    // A file that cannot be read also drops the rules in force: the same question now gets its
    // default, No, instead of Yes.
    EXPECT_FALSE(platSetAutoAnswerRules("/nonexistent/rules"));
    EXPECT_EQ(ask(u"Keep it?", MB_YESNO | MB_DEFBUTTON2), IDNO);
}

TEST_F(MessageBoxAuto, MalformedRequestsFail) {
    MSGBOXPARAMSW params;
    params.lpszText = u"x";
    // Just the text and the size are set here, so the size has to be judged before the other
    // fields are used.
    params.cbSize = 40; // the size of the record on a 32-bit system
    EXPECT_EQ(MessageBoxIndirectW(&params), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(MessageBoxIndirectW(nullptr), 0);
    // The button sets are numbered 0 to 6, so 7 is the first value that names none.
    EXPECT_EQ(ask(u"x", 7), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MSGBOX_STYLE);
    // A refused request leaves no entry in the log.
    EXPECT_TRUE(platAutoAnswerLog().empty());
}

TEST(MessageBeep, CountsBeeps) {
    // The counter is shared by the whole program, so the test looks at the difference and not at
    // the total.
    int before = platBeepCount();
    EXPECT_TRUE(MessageBeep(MB_ICONWARNING));
    EXPECT_EQ(platBeepCount(), before + 1);
}
