/*
 * Follows scroll bar messages from the manager's signal through the real TpScrollTool into the
 * view and the action recording. The fixture replaces the view with a log and routes replayed
 * scroll events back to the same tool, so live moves and playback write comparable lines. Fixture
 * state is shared through a global manager pointer, which the replay hook reads when it is called.
 */
#include "Application/Tools/TpScrollTool.h"

#include "ToolTestSupport.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpScrollAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktPlaybackResult.h"
#include "Application/Tools/TpScrollBarMessage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ToolTestSupport;

namespace {

std::vector<std::string>& viewLog() {
    static std::vector<std::string> log;
    return log;
}

TpTool* makeRealScrollTool(TpSketchToolManager* manager) {
    return new TpScrollTool(manager);
}

// The hook below has no captures, so it reaches the manager of the running test through this
// pointer. The fixture owns the manager; this only refers to it.
TestToolManager* gScrollManager = nullptr;

class ScrollTool : public ToolManagerFixture {
protected:
    void SetUp() override {
        ToolManagerFixture::SetUp();
        TpSketchToolManager::setToolFactory(TpScrollTool::kId, &makeRealScrollTool);
        TpToolServices& s = toolServices();
        // Logs bar/kind/position, with the position in whole hundredths: bar 0, kind 6 at 0.25
        // becomes "0/6/25".
        s.applyScrollBar = [](const TpScrollBarMessage& m) {
            viewLog().push_back(std::to_string(m.bar) + "/" + std::to_string(m.kind) + "/" +
                                std::to_string(int(m.position * 100.0f)));
        };
        s.updateScrollBars = [] { viewLog().push_back("bars"); };
        tools = std::make_unique<TestToolManager>();
        gScrollManager = tools.get();
        // Executed scroll events reach this manager's scroll tool.
        actionHooks().scrollView = [](int32_t bar, int32_t kind, float position) {
            // Looked up on each call, so playback works even after the tool has been deactivated.
            // The hook answers false when the manager has no scroll tool.
            auto* tool = dynamic_cast<TpScrollTool*>(gScrollManager->findTool(TpScrollTool::kId));
            if (tool)
                tool->replayScroll(bar, kind, position);
            return tool != nullptr;
        };
        viewLog().clear();
    }
    // The action manager is a singleton and would carry a recording into the next test, so it is
    // cleared here. The global pointer is reset once its manager is gone.
    void TearDown() override {
        ktActionManager::instance().clearRecording();
        tools.reset();
        gScrollManager = nullptr;
        viewLog().clear();
        ToolManagerFixture::TearDown();
    }
    TpScrollTool* scroll() const {
        return dynamic_cast<TpScrollTool*>(tools->findTool(TpScrollTool::kId));
    }

    std::unique_ptr<TestToolManager> tools;
};

} // namespace

TEST_F(ScrollTool, IsConnectedFromTheStartWithOneActionButNeverCurrent) {
    ASSERT_NE(scroll(), nullptr);
    EXPECT_TRUE(scroll()->isConnected());
    EXPECT_NE(scroll()->scrollAction(), nullptr);
    EXPECT_TRUE(tools->isCurrentTool(0));
}

TEST_F(ScrollTool, AThumbDragIsRecordedAndAppliedInOrderAndReplaysTheSame) {
    ktActionManager& actions = ktActionManager::instance();
    actions.startRecording();
    // Six messages are sent but four take effect: kinds 0 and 7 are neither recorded nor applied.
    // Their position, 0.9, appears nowhere in the expected lines, so one slipping through would
    // show.
    const TpScrollBarMessage moves[] = {{0, 6, 0.25f}, {0, 6, 0.5f},  {0, 0, 0.9f},
                                        {0, 7, 0.9f},  {0, 5, 0.75f}, {1, 2, 0.1f}};
    for (const TpScrollBarMessage& m : moves)
        tools->scrollBarChanged.emit(m);
    const std::vector<std::string> applied = {"0/6/25", "0/6/50", "0/5/75", "1/2/10"};
    EXPECT_EQ(viewLog(), applied);
    EXPECT_EQ(scroll()->scrollAction()->events().size(), 4);

    // The tool hands its action over when it goes; the recording keeps it.
    ASSERT_TRUE(scroll()->deactivate());
    EXPECT_EQ(scroll()->scrollAction(), nullptr);
    actions.stopRecording();
    // All four scroll events sit in one recorded action, not one action per move.
    ASSERT_EQ(actions.recordedActions().size(), 1);

    // Moves after the deactivation are not recorded nor applied.
    viewLog().clear();
    // The deactivated tool no longer listens to the signal, so the emission reaches nobody.
    tools->scrollBarChanged.emit(TpScrollBarMessage(0, 6, 0.3f));
    EXPECT_TRUE(viewLog().empty());

    ktPlaybackResult result;
    ASSERT_TRUE(actions.play(result));
    EXPECT_EQ(result.failures, 0);
    EXPECT_EQ(viewLog(), applied) << "the replay moves the view through the same states";
}

TEST_F(ScrollTool, ACanvasChangeUpdatesBothBars) {
    // The signal carries no position, so the tool asks for a refresh of the bars and does not
    // scroll.
    tools->canvasChanged.emit();
    EXPECT_EQ(viewLog(), std::vector<std::string>{"bars"});
}
