#include "Application/Tools/ktToolManager.h"

#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktPlaybackResult.h"
#include "Application/Actions/ktAction.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpTool.h"
#include "Application/Tools/ktTool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gCalls;

class FakeTool : public ktTool {
public:
    FakeTool(ktToolManager* m, int id, int key = 0, bool accepts = true)
        : ktTool(m), id_(id), accepts_(accepts) {
        setTemporaryKey(key);
    }
    bool activate() override {
        gCalls.push_back("activate " + std::to_string(id_));
        return accepts_;
    }
    bool deactivate() override {
        gCalls.push_back("deactivate " + std::to_string(id_));
        return true;
    }
    void suspend() override { gCalls.push_back("suspend " + std::to_string(id_)); }
    void resume() override { gCalls.push_back("resume " + std::to_string(id_)); }
    int id() const override { return id_; }
    const char* name() const override { return "FakeTool"; }

private:
    int id_;
    bool accepts_;
};

struct Tools {
    Tools() {
        m.registerTool(new FakeTool(&m, 0));
        m.registerTool(new FakeTool(&m, 5, 2));
        m.registerTool(new FakeTool(&m, 9, 1, false));
        m.registerTool(new FakeTool(&m, 4, 3));
        gCalls.clear();
    }
    ktToolManager m;
};

} // namespace

TEST(ktToolManager, SwitchingCallsDeactivateAndActivateOnce) {
    Tools t;
    t.m.setCurrentTool(0);
    t.m.setCurrentTool(0); // already current: nothing
    t.m.setCurrentTool(7); // no such tool: nothing
    EXPECT_EQ(gCalls, std::vector<std::string>{"activate 0"});
    t.m.setCurrentTool(5);
    t.m.setCurrentTool(4);
    t.m.switchToPreviousTool();
    EXPECT_EQ(t.m.currentTool()->id(), 5);
    EXPECT_EQ(t.m.previousTool()->id(), 4);
    t.m.switchToPreviousTool();
    EXPECT_EQ(t.m.currentTool()->id(), 4);
}

TEST(ktToolManager, LendingATool) {
    Tools t;
    t.m.setCurrentTool(0);
    gCalls.clear();
    t.m.beginTemporaryTool(5);
    EXPECT_TRUE(t.m.isCurrentTool(5));
    EXPECT_FALSE(t.m.isCurrentTool(0));
    EXPECT_TRUE(t.m.isTemporaryTool(5));
    t.m.beginTemporaryTool(4); // already lending: nothing
    t.m.endTemporaryTool();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"suspend 0", "activate 5", "deactivate 5",
                                                "resume 0"}));
    EXPECT_FALSE(t.m.findTool(5)->isTemporary());

    // A tool that refuses leaves the manager plain with the current tool resumed.
    gCalls.clear();
    t.m.beginTemporaryToolForKey(1);
    EXPECT_EQ(t.m.temporaryTool(), nullptr);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"suspend 0", "activate 9", "resume 0"}));

    // The return tool takes over at the end; its own id only resumes.
    gCalls.clear();
    t.m.setReturnTool(4); // nothing lent: ignored
    t.m.beginTemporaryToolForKey(3);
    t.m.setReturnTool(5);
    t.m.endTemporaryToolForKey(3);
    EXPECT_EQ(t.m.currentTool()->id(), 5);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"suspend 0", "activate 4", "deactivate 4",
                                                "deactivate 0", "activate 5"}));
    gCalls.clear();
    t.m.beginTemporaryTool(4);
    t.m.setReturnTool(5);
    t.m.endTemporaryTool();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"suspend 5", "activate 4", "deactivate 4",
                                                "resume 5"}));
}

namespace {

class SwitchDuringPlayback : public ktAction {
public:
    explicit SwitchDuringPlayback(ktToolManager* m) : m_(m) {}
    bool perform() override {
        m_->setCurrentTool(5);
        m_->switchToPreviousTool();
        m_->beginTemporaryTool(4);
        lent = m_->isTemporaryTool(4);
        m_->endTemporaryTool();
        return true;
    }
    const char* getName() const override { return "TestSwitch"; }
    static inline bool lent = false;

private:
    ktToolManager* m_;
};

} // namespace

TEST(ktToolManager, PlaybackIgnoresSwitchesButLends) {
    Tools t;
    t.m.setCurrentTool(0);
    ktDynArrayOf<ktAction*> recording;
    recording.pushBack(new SwitchDuringPlayback(&t.m));
    ktActionManager::instance().replaceRecording(recording, 0.0f);
    ktPlaybackResult result;
    EXPECT_TRUE(ktActionManager::instance().play(result));
    ktActionManager::instance().clearRecording();
    EXPECT_EQ(t.m.currentTool()->id(), 0);
    EXPECT_TRUE(SwitchDuringPlayback::lent);
}

namespace {

class FakeBrush : public TpTool {
public:
    explicit FakeBrush(ktToolManager* m) : TpTool(m) {}
    int id() const override { return 0; }
    const char* name() const override { return "BrushTool"; }
};

} // namespace

TEST(TpSketchToolManager, BuildsItsToolsAndMakesTheBrushCurrent) {
    TpSketchToolManager::setToolFactories(
        {[](TpSketchToolManager* m) -> TpTool* { return new FakeBrush(m); }});
    TpSketchToolManager& m = TpSketchToolManager::instance();
    EXPECT_TRUE(TpSketchToolManager::exists());
    ASSERT_NE(m.findTool(0), nullptr);
    EXPECT_STREQ(m.findTool(0)->name(), "BrushTool");
    EXPECT_TRUE(m.isCurrentTool(0));
    EXPECT_EQ(m.previousTool(), nullptr);
    EXPECT_EQ(m.currentAppTool()->getSketchToolManager(), &m);
}
