// The questions asked before a merge that loses or flattens layers,
// answered by the automatic answers.
#include "Application/PaneViews/LayerPane/tests/LayerPaneTestSupport.h"

#include "Components/Platform/Dialogs/AutoAnswers.h"

#include <string>
#include <vector>

using layerpanetest::LayerPaneTest;

namespace {

// Each case opens a pane with three layers in this stack, changes one of them, sets the answer
// rule and runs a merge command through the pane's controller. The answer log then tells which
// question came up, and the layer count whether the merge went ahead.
constexpr int32_t kMergeStack = PaintManager::kCurrent;

class TpMergeWarningTest : public LayerPaneTest {
protected:
    // Rules and log live outside the fixture, so both are emptied here; a leftover "cancel" rule
    // would answer the dialogs of later tests.
    void TearDown() override {
        platSetAutoAnswerRulesText("");
        platClearAutoAnswerLog();
        LayerPaneTest::TearDown();
    }
    // Counts log lines that contain the text anywhere. A line counts once, however often the text
    // occurs in it.
    int asked(const std::string& message) {
        int n = 0;
        for (const std::string& line : platAutoAnswerLog())
            n += line.find(message) != std::string::npos;
        return n;
    }
};

} // namespace

TEST_F(TpMergeWarningTest, MergesThatLoseOrFlattenLayersAskFirst) {
    struct Case {
        const char* what;
        int32_t command;
        // A plain function pointer, so the lambdas in the table can't capture; what they need
        // comes through the parameter.
        void (*prepare)(PaintManager&);
        // With an empty rule the question is answered with OK, as the "OK" cases rely on; the
        // others name the message by a pattern and cancel it.
        const char* rule;
        const char* question; ///< null: no question
        // From three layers, merging down (593) leaves two and merging all (594) leaves one. A
        // cancelled merge leaves the three untouched.
        int32_t layersAfter;
    } cases[] = {
        {"down, all visible", 593, [](PaintManager&) {}, "", nullptr, 2},
        {"down onto a hidden layer, OK", 593,
         [](PaintManager& p) { p.setLayerVisible(false, 2, kMergeStack, 0); }, "",
         "Warning: Merging hidden layer", 2},
        {"down of a hidden layer, Cancel", 593,
         [](PaintManager& p) { p.setLayerVisible(false, 3, kMergeStack, 0); },
         "messagebox \"Warning: Merging*\" cancel\n", "Warning: Merging hidden layer", 3},
        {"all, one locked, Cancel", 594,
         [](PaintManager& p) { p.setLayerLocked(true, 1, kMergeStack); },
         "messagebox \"Warning: Merging*\" cancel\n", "Warning: Merging locked/hidden layer", 3},
        {"all, one hidden, OK", 594,
         [](PaintManager& p) { p.setLayerVisible(false, 1, kMergeStack, 0); }, "",
         "Warning: Merging locked/hidden layer", 1},
        {"all, plain", 594, [](PaintManager&) {}, "", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        showPane(3);
        c.prepare(paint());
        ASSERT_TRUE(platSetAutoAnswerRulesText(c.rule));
        // Emptied just before the command, so that the counts below belong to this merge alone.
        platClearAutoAnswerLog();
        getLayerPaneController()->executeOperation(c.command);
        // The common beginning is counted first, so a second warning with another ending would be
        // noticed too. The next check then tells the hidden wording from the locked/hidden one.
        EXPECT_EQ(asked("Warning: Merging"), c.question ? 1 : 0);
        if (c.question) {
            EXPECT_EQ(asked(c.question), 1);
        }
        EXPECT_EQ(paint().getLayerCount(kMergeStack), c.layersAfter);
    }
}
