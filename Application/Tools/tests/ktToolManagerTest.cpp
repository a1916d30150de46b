/*
 * Checks how the tool manager moves between a current, a previous, a lent (temporary) and a return
 * tool. Fake tools append each activate, deactivate, suspend and resume to one global log, and the
 * tests compare that log and the manager's pointers after a sequence of calls. Switching
 * deactivates the old tool, while lending only suspends it, so that it can be resumed. Some
 * sequences run inside an action played by the process-wide action manager, where switches are
 * ignored but lending still works. The log is shared, so it is cleared before the part being
 * measured.
 */
#include "Application/Tools/ktToolManager.h"

#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktPlaybackResult.h"
#include "Application/Actions/ktAction.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpTool.h"
#include "Application/Tools/ktTool.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// One list for all fake tools, so that it shows the order of calls between tools and not just the
// calls of each.
std::vector<std::string> gCalls;

// Logs each call with its id. With accepts false, activate() still logs but reports a refusal,
// which is why a refused tool shows up as "activate 9" without a "deactivate 9".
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

// A manager with four tools: 0 without a key, 5 on key 2, 9 on key 1 and refusing, 4 on key 3.
// None is current yet. The tools are handed over to the manager; nothing in the tests deletes them
// one by one.
struct Tools {
    Tools() {
        m.registerTool(new FakeTool(&m, 0));
        m.registerTool(new FakeTool(&m, 5, 2));
        m.registerTool(new FakeTool(&m, 9, 1, false));
        m.registerTool(new FakeTool(&m, 4, 3));
        // Drops what earlier tests left in the global log, so each test starts with an empty one.
        gCalls.clear();
    }
    ktToolManager m;
};

} // namespace

TEST(ktToolManager, SwitchingCallsDeactivateAndActivateOnce) {
    Tools t;
    // Nothing was current before, so this logs an activate without any deactivate.
    t.m.setCurrentTool(0);
    t.m.setCurrentTool(0); // already current: nothing
    t.m.setCurrentTool(7); // no such tool: nothing
    EXPECT_EQ(gCalls, std::vector<std::string>{"activate 0"});
    t.m.setCurrentTool(5);
    t.m.setCurrentTool(4);
    // Going back swaps the two: after 5 and then 4, the current tool is 5 and the previous one 4,
    // and a second call returns to 4. Repeating it toggles between the same two tools.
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
    // While 5 is lent, isCurrentTool() answers for it and denies 0, although 0 is only suspended
    // and currentTool() still refers to it.
    t.m.beginTemporaryTool(5);
    EXPECT_TRUE(t.m.isCurrentTool(5));
    EXPECT_FALSE(t.m.isCurrentTool(0));
    EXPECT_TRUE(t.m.isTemporaryTool(5));
    t.m.beginTemporaryTool(4); // already lending: nothing
    t.m.endTemporaryTool();
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{"suspend 0", "activate 5", "deactivate 5", "resume 0"}));
    EXPECT_FALSE(t.m.findTool(5)->isTemporary());

    // A tool that refuses leaves the manager plain with the current tool resumed.
    gCalls.clear();
    t.m.beginTemporaryToolForKey(1);
    EXPECT_EQ(t.m.temporaryTool(), nullptr);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"suspend 0", "activate 9", "resume 0"}));

    // The return tool takes over at the end; its own id only resumes.
    gCalls.clear();
    // A return tool counts only while a tool is lent.
    t.m.setReturnTool(4); // nothing lent: ignored
    t.m.beginTemporaryToolForKey(3);
    t.m.setReturnTool(5);
    // Tool 0 was suspended, and since 5 takes over, it is deactivated without being resumed first.
    // The lent tool 4 is deactivated before that, so two tools are not active together.
    t.m.endTemporaryToolForKey(3);
    EXPECT_EQ(t.m.currentTool()->id(), 5);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"suspend 0", "activate 4", "deactivate 4",
                                                "deactivate 0", "activate 5"}));
    gCalls.clear();
    t.m.beginTemporaryTool(4);
    // The return tool is here the suspended tool itself, so the end is a plain resume, with no
    // deactivate and activate of 5.
    t.m.setReturnTool(5);
    t.m.endTemporaryTool();
    EXPECT_EQ(gCalls,
              (std::vector<std::string>{"suspend 5", "activate 4", "deactivate 4", "resume 5"}));
}

namespace {

// An action that tries to switch, go back and lend while it is being played, and notes whether the
// lending took effect.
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
    // Static, so that the test can read it after clearRecording() without holding on to the
    // action.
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
    // The action manager is a process-wide instance and plays the recording given to it here,
    // which puts the manager under test into the playback state.
    ktActionManager::instance().replaceRecording(recording, 0.0f);
    ktPlaybackResult result;
    EXPECT_TRUE(ktActionManager::instance().play(result));
    // The action holds a bare pointer to the local manager, so the recording must be cleared
    // before that manager goes out of scope.
    ktActionManager::instance().clearRecording();
    EXPECT_EQ(t.m.currentTool()->id(), 0);
    EXPECT_TRUE(SwitchDuringPlayback::lent);
}

namespace {

// A stand-alone brush with the id 0 that the factory below is registered for.
class FakeBrush : public TpTool {
public:
    explicit FakeBrush(ktToolManager* m) : TpTool(m) {}
    int id() const override { return 0; }
    const char* name() const override { return "BrushTool"; }
};

} // namespace

TEST(TpSketchToolManager, BuildsItsToolsAndMakesTheBrushCurrent) {
    // The factory has to be registered before the first instance() call, because the brush is
    // expected to exist and be current as soon as that returns.
    TpSketchToolManager::setToolFactory(
        0, [](TpSketchToolManager* m) -> TpTool* { return new FakeBrush(m); });
    TpSketchToolManager& m = TpSketchToolManager::instance();
    EXPECT_TRUE(TpSketchToolManager::exists());
    ASSERT_NE(m.findTool(0), nullptr);
    EXPECT_STREQ(m.findTool(0)->name(), "BrushTool");
    EXPECT_TRUE(m.isCurrentTool(0));
    // The brush became current with no tool before it, so there is nothing to go back to.
    EXPECT_EQ(m.previousTool(), nullptr);
    EXPECT_EQ(m.currentAppTool()->getSketchToolManager(), &m);
}

namespace {

// Runs steps while the action manager plays a recording.
class PlayedSteps : public ktAction {
public:
    explicit PlayedSteps(std::function<void()> steps) : steps_(std::move(steps)) {}
    bool perform() override {
        steps_();
        return true;
    }
    const char* getName() const override { return "TestPlayedSteps"; }

private:
    std::function<void()> steps_;
};

// Runs the steps inside play(), so whatever they capture by reference has to live only until this
// function returns. The recording is cleared afterwards, which keeps later playback from running
// them again.
void duringPlayback(std::function<void()> steps) {
    ktDynArrayOf<ktAction*> recording;
    recording.pushBack(new PlayedSteps(std::move(steps)));
    ktActionManager::instance().replaceRecording(recording, 0.0f);
    ktPlaybackResult result;
    EXPECT_TRUE(ktActionManager::instance().play(result));
    ktActionManager::instance().clearRecording();
}

// Gives -1 for no tool, since 0 is the id of a real one. The case table uses the same -1.
int idOf(const ktTool* tool) {
    return tool ? tool->id() : -1;
}

} // namespace

// Every case starts with the brush (0) current and no previous tool; 5 and
// 4 lend on keys 2 and 3, 9 refuses to be activated.
TEST(ktToolManager, RegistryCases) {
    using Steps = std::function<void(ktToolManager&)>;
    // The three ids are what the manager must report after the steps, with -1 for none. The
    // current id stays that of the suspended tool while another is lent.
    struct Case {
        const char* name;
        Steps setup; // before the calls are logged
        Steps steps;
        bool playback;
        int current, previous, lent;
        std::vector<std::string> calls;
    };
    // Requests that change nothing, such as choosing or lending the tool that is already current,
    // must leave the log empty as well as the ids unchanged.
    const Case cases[] = {
        {"the current id again",
         nullptr,
         [](ktToolManager& m) { m.setCurrentTool(0); },
         false,
         0,
         -1,
         -1,
         {}},
        {"A, B, then back",
         nullptr,
         [](ktToolManager& m) {
             m.setCurrentTool(5);
             m.setCurrentTool(4);
             m.switchToPreviousTool();
         },
         false,
         5,
         4,
         -1,
         {"deactivate 0", "activate 5", "deactivate 5", "activate 4", "deactivate 4",
          "activate 5"}},
        {"pan/zoom lent over the brush",
         nullptr,
         [](ktToolManager& m) { m.beginTemporaryTool(5); },
         false,
         0,
         -1,
         5,
         {"suspend 0", "activate 5"}},
        {"lending the current tool",
         nullptr,
         [](ktToolManager& m) { m.beginTemporaryTool(0); },
         false,
         0,
         -1,
         -1,
         {}},
        {"lending while lending",
         nullptr,
         [](ktToolManager& m) {
             // Only the first request counts; the other two, by key and by id, both ask for tool 4
             // and neither replaces 5 nor logs a call.
             m.beginTemporaryTool(5);
             m.beginTemporaryToolForKey(3);
             m.beginTemporaryTool(4);
         },
         false,
         0,
         -1,
         5,
         {"suspend 0", "activate 5"}},
        {"a return tool without a lent tool",
         nullptr,
         [](ktToolManager& m) {
             // Had this been remembered, the end would log "deactivate 0" and "activate 4" instead
             // of "resume 0".
             m.setReturnTool(4);
             m.beginTemporaryTool(5);
             m.endTemporaryTool();
         },
         false,
         0,
         -1,
         -1,
         {"suspend 0", "activate 5", "deactivate 5", "resume 0"}},
        {"a return tool while lending",
         nullptr,
         [](ktToolManager& m) {
             // Ending through a return tool is a real switch: 4 becomes current and 0 the previous
             // tool.
             m.beginTemporaryTool(5);
             m.setReturnTool(4);
             m.endTemporaryTool();
         },
         false,
         4,
         0,
         -1,
         {"suspend 0", "activate 5", "deactivate 5", "deactivate 0", "activate 4"}},
        {"a tool refusing to be lent",
         nullptr,
         [](ktToolManager& m) { m.beginTemporaryTool(9); },
         false,
         0,
         -1,
         -1,
         {"suspend 0", "activate 9", "resume 0"}},
        {"switches during playback",
         [](ktToolManager& m) { m.setCurrentTool(5); },
         [](ktToolManager& m) {
             // The setup leaves 5 current and 0 previous, so both calls have somewhere to go. If
             // they took effect, they would log calls and leave 4 as the previous tool.
             m.setCurrentTool(4);
             m.switchToPreviousTool();
         },
         true,
         5,
         0,
         -1,
         {}},
        {"lending during playback",
         nullptr,
         [](ktToolManager& m) {
             m.beginTemporaryTool(5);
             EXPECT_TRUE(m.isTemporaryTool(5));
             m.endTemporaryTool();
         },
         true,
         0,
         -1,
         -1,
         {"suspend 0", "activate 5", "deactivate 5", "resume 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tools t;
        t.m.setCurrentTool(0);
        // Most cases have no setup, and calling an empty std::function would throw.
        if (c.setup)
            c.setup(t.m);
        gCalls.clear();
        if (c.playback)
            duringPlayback([&] { c.steps(t.m); });
        else
            c.steps(t.m);
        EXPECT_EQ(gCalls, c.calls);
        EXPECT_EQ(idOf(t.m.currentTool()), c.current);
        EXPECT_EQ(idOf(t.m.previousTool()), c.previous);
        EXPECT_EQ(idOf(t.m.temporaryTool()), c.lent);
        // The effective tool answers for the current id, the lent one first.
        const int effective = c.lent >= 0 ? c.lent : c.current;
        EXPECT_TRUE(t.m.isCurrentTool(effective));
        if (c.lent >= 0) {
            EXPECT_FALSE(t.m.isCurrentTool(c.current));
            EXPECT_TRUE(t.m.findTool(c.lent)->isTemporary());
        }
    }
}

// Brings all four pointers into use before the tools are deleted: 0 is current, 4 previous, 5
// lent, and 4 also the return tool. Any of them left set would point at a deleted tool.
TEST(ktToolManager, DeletingTheToolsForgetsEveryPointer) {
    ktToolManager m;
    m.registerTool(new FakeTool(&m, 0));
    m.registerTool(new FakeTool(&m, 5));
    m.registerTool(new FakeTool(&m, 4));
    m.setCurrentTool(4);
    m.setCurrentTool(0);
    m.beginTemporaryTool(5);
    m.setReturnTool(4);
    m.deleteAllTools();
    EXPECT_EQ(m.currentTool(), nullptr);
    EXPECT_EQ(m.previousTool(), nullptr);
    EXPECT_EQ(m.temporaryTool(), nullptr);
    EXPECT_EQ(m.returnTool(), nullptr);

    // Tools registered afresh lend and take back without reaching a freed
    // return tool.
    m.registerTool(new FakeTool(&m, 0));
    m.registerTool(new FakeTool(&m, 5));
    m.setCurrentTool(0);
    m.beginTemporaryTool(5);
    // Discards the calls logged before, so that only the end of the lending is compared.
    gCalls.clear();
    // A return tool remembered from before the deletion would be switched to here; the expected
    // "resume 0" shows that there is none.
    m.endTemporaryTool();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"deactivate 5", "resume 0"}));
    EXPECT_EQ(m.currentTool()->id(), 0);
}
