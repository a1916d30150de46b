#include "Application/Tools/TpToolCommands.h"

#include "ToolTestSupport.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Tools/TpToolServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ToolTestSupport;
using Log = std::vector<std::string>;

namespace {

// Points at a tool found in one test manager, so it must be cleared before the next manager is
// used.
ktTool* gShownGuide = nullptr;
// Null means that no preset name matches.
const char* gPreset = nullptr;
bool gPaneInUse = false;
bool gSelectionHeld = false;

// The brush, the panes, the guides and the selection as the commands see
// them, each logging what it is asked to do.
void installCommandServices() {
    TpActionHooks& hooks = actionHooks();
    hooks.selectBrush = [](uint32_t id) { toolLog().push_back("brush " + std::to_string(id)); };
    hooks.isBrushToolABrush = [] { return true; };
    hooks.selectLastBrush = [] { toolLog().push_back("last brush"); };
    hooks.isPaneUIEnabled = [] { return gPaneInUse; };
    TpToolServices& s = toolServices();
    s.leaveFloodFill = [] { toolLog().push_back("leave flood fill"); };
    s.highlightToolPaneButton = [](int32_t id, bool on) {
        toolLog().push_back("highlight " + std::to_string(id) + (on ? " on" : " off"));
    };
    s.activeSnapTool = [] { return gShownGuide; };
    s.isCurrentPresetPseudoBrush = [](const char* name) {
        // The null test comes first because comparing a std::string with a null pointer is
        // undefined.
        return gPreset && std::string(name) == gPreset;
    };
    // Only tool 2 ever reports a selection, so a held one shows up as "commit 2" and under no
    // other id.
    s.holdsSelection = [](ktTool* t) { return gSelectionHeld && t->id() == 2; };
    // The refresh flag is left out of the log, so these tests do not pin its value.
    s.commitSelection = [](ktTool* t, bool) {
        toolLog().push_back("commit " + std::to_string(t->id()));
    };
}

class ToolCommands : public ToolManagerFixture {
protected:
    // The globals outlive a test, so a value left set would change the answers in the next one.
    void TearDown() override {
        gShownGuide = nullptr;
        gPreset = nullptr;
        gPaneInUse = false;
        gSelectionHeld = false;
        ToolManagerFixture::TearDown();
    }
};

} // namespace

TEST_F(ToolCommands, ToolRowsSwitchToolsAndShapeTheBrush) {
    using Setup = std::function<void(TestToolManager&)>;
    struct Case {
        const char* name;
        // Runs before the log is cleared, so the activations it makes do not belong in the
        // expected log.
        Setup setup;
        int command;
        // Compared as a whole: an extra, missing or reordered entry fails the row.
        Log done;
        int current;
        int shapeActive; // -1: no drawing tool active afterwards
    };
    const Case cases[] = {
        {"pan/zoom puts shapes and guides away",
         [](TestToolManager& m) {
             (void)m.findTool(18)->activate();
             (void)m.findTool(15)->activate();
             // Activating tool 13 is not enough, since the service names the shown guide from this
             // variable.
             gShownGuide = m.findTool(13);
             (void)gShownGuide->activate();
         },
         502,
         {"deactivate 18", "deactivate 15", "deactivate 13", "deactivate 0", "activate 5"},
         5,
         -1},
        {"lasso", nullptr, 503, {"deactivate 0", "activate 8"}, 8, -1},
        {"selection", nullptr, 506, {"deactivate 0", "activate 2"}, 2, -1},
        {"layer transform", nullptr, 589, {"deactivate 0", "activate 4"}, 4, -1},
        {"a pending selection is committed first",
         [](TestToolManager&) { gSelectionHeld = true; },
         503,
         {"commit 2", "deactivate 0", "activate 8"},
         8,
         -1},
        {"swapping from another tool brings the brush back",
         [](TestToolManager& m) { m.setCurrentTool(5); },
         505,
         {"deactivate 5", "activate 0"},
         0,
         -1},
        {"swapping between brushes, to a flood-fill brush",
         [](TestToolManager&) { gPreset = "floodFill"; },
         505,
         {"last brush", "deactivate 0", "activate 6"},
         6,
         -1},
        {"flood fill", nullptr, 522, {"brush 12", "deactivate 0", "activate 6"}, 6, -1},
        {"flood fill all", nullptr, 523, {"brush 13", "deactivate 0", "activate 7"}, 7, -1},
        {"line from pan/zoom, with the panes",
         [](TestToolManager& m) {
             // With the panes in use the log gains "leave flood fill"; the oval row, without them,
             // has only "activate 19". The line is a shape on top of the brush, so 17 becomes
             // active while 0 becomes current.
             gPaneInUse = true;
             m.setCurrentTool(5);
         },
         608,
         {"leave flood fill", "activate 17", "deactivate 5", "activate 0"},
         0,
         17},
        {"rectangle instead of the line",
         [](TestToolManager& m) { (void)m.findTool(17)->activate(); },
         609,
         {"deactivate 17", "activate 18"},
         0,
         18},
        {"oval", nullptr, 610, {"activate 19"}, 0, 19},
        {"polyline", nullptr, 611, {"activate 20"}, 0, 20},
        {"steady stroke", nullptr, 638, {"activate 24"}, 0, 24},
        {"free drawing leaves the shape, with the panes",
         [](TestToolManager& m) {
             // The brush is already current here, so no tool switch is logged, unlike the last
             // row, where the same command has to leave tool 6.
             gPaneInUse = true;
             (void)m.findTool(19)->activate();
         },
         612,
         {"leave flood fill", "deactivate 19", "highlight 0 on"},
         0,
         -1},
        {"free drawing from the flood fill",
         [](TestToolManager& m) { m.setCurrentTool(6); },
         612,
         {"deactivate 6", "activate 0"},
         0,
         -1},
    };
    installCommandServices();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, or the selection held by one row would still be pending in the
        // next.
        gShownGuide = nullptr;
        gPreset = nullptr;
        gPaneInUse = false;
        gSelectionHeld = false;
        // A new manager starts with tool 0 current, which is why rows without a setup that switch
        // tools begin with "deactivate 0".
        TestToolManager m;
        // Rows with a null setup hold an empty std::function, and calling that would throw.
        if (c.setup)
            c.setup(m);
        toolLog().clear();
        EXPECT_TRUE(runToolCommand(m, c.command));
        EXPECT_EQ(toolLog(), c.done);
        EXPECT_TRUE(m.isCurrentTool(c.current));
        EXPECT_EQ(m.activeDrawingTool() ? m.activeDrawingTool()->id() : -1, c.shapeActive);
    }
}

TEST_F(ToolCommands, OtherIdsAndNestedCommandsDoNothing) {
    installCommandServices();
    // Held on purpose: a command that committed before checking its id would leave "commit 2" in
    // the log.
    gSelectionHeld = true;
    TestToolManager m;
    toolLog().clear();
    // A layer-label colour, the brush pane, and ids that name nothing:
    // not even the pending selection is committed.
    for (int id : {641, 513, 0, -5, 10001})
        EXPECT_FALSE(runToolCommand(m, id)) << id;
    EXPECT_TRUE(toolLog().empty());

    // The lasso's activation asks for the selection tool: dropped.
    static TestToolManager* manager;
    static bool nestedRan;
    manager = &m;
    // Starts as true so that false later proves two things: the callback ran, and its command was
    // refused.
    nestedRan = true;
    m.standIn(8)->onActivate = [] { nestedRan = runToolCommand(*manager, 506); };
    gSelectionHeld = false;
    EXPECT_TRUE(runToolCommand(m, 503));
    EXPECT_FALSE(nestedRan);
    // The outer command still completes: 503 activates tool 8, the nested 506 is refused, and 8
    // stays current instead of 2.
    EXPECT_TRUE(m.isCurrentTool(8));
    // Once it ended, commands run again.
    m.standIn(8)->onActivate = nullptr;
    EXPECT_TRUE(runToolCommand(m, 506));
    EXPECT_TRUE(m.isCurrentTool(2));
}
