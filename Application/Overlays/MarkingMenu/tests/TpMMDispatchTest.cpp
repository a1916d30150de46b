#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/Overlays/MarkingMenu/TpMMHooks.h"

#include "Application/Document/TpSketchMenuCommands.h"

#include "Application/Tools/tests/ToolTestSupport.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/Utility/ktColor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace ToolTestSupport;
using Log = std::vector<std::string>;

namespace {

// The guide reported as shown. Activating a guide does not set it, so a test that needs one shown
// has to assign it.
ktTool* gShownGuide = nullptr;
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
        return gPreset && std::string(name) == gPreset;
    };
    // Only tool 2 can hold a selection here, so a commit is logged as "commit 2".
    s.holdsSelection = [](ktTool* t) { return gSelectionHeld && t->id() == 2; };
    s.commitSelection = [](ktTool* t, bool) {
        toolLog().push_back("commit " + std::to_string(t->id()));
    };
}

class ToolCommands : public ToolManagerFixture {
protected:
    void TearDown() override {
        // This may point at a tool of a manager that went away with the test body, so it is
        // dropped before the base class cleans up.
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
        // An empty function stands for the manager's starting state: tool 0 current and no shape
        // active.
        Setup setup;
        int command;
        Log done;
        int current;
        int shapeActive; // -1: no drawing tool active afterwards
    };
    // Tool 0 is the brush and the current tool of a fresh manager, so leaving it logs "deactivate
    // 0". The order within a log is part of the test: pan/zoom puts away 18, 15 and 13 before the
    // tools are swapped, and a line started from pan/zoom activates 17 before tool 5 gives way to
    // 0. A shape works on top of the brush and is not the current tool: 609 replaces 17 by 18
    // while 0 stays current. Command 505 returns from tool 5 to 0, but from the brush it takes the
    // last brush, here a flood fill, and so ends on tool 6.
    const Case cases[] = {
        {"pan/zoom puts shapes and guides away",
         [](TestToolManager& m) {
             (void)m.findTool(18)->activate();
             (void)m.findTool(15)->activate();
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
             // With the pane interface in use the command also leaves the flood fill; the shape
             // rows that keep the flag off have no such line in their log.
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
        // The previous row's setup may have changed these, and a guide it set belongs to a manager
        // that is gone.
        gShownGuide = nullptr;
        gPreset = nullptr;
        gPaneInUse = false;
        gSelectionHeld = false;
        TestToolManager m;
        if (c.setup)
            c.setup(m);
        TpMM dispatcher(&m);
        // Setting up logs too, so the log is emptied only now; the comparison then covers the
        // command alone.
        toolLog().clear();
        dispatcher.executeCommand(c.command);
        EXPECT_EQ(toolLog(), c.done);
        EXPECT_TRUE(m.isCurrentTool(c.current));
        EXPECT_EQ(m.activeDrawingTool() ? m.activeDrawingTool()->id() : -1, c.shapeActive);
    }
}

TEST_F(ToolCommands, OtherIdsAndNestedCommandsDoNothing) {
    installCommandServices();
    gSelectionHeld = true;
    TestToolManager m;
    TpMM dispatcher(&m);
    toolLog().clear();
    // Ids that name nothing: not even the pending selection is committed.
    for (int id : {0, -5})
        dispatcher.executeCommand(id);
    EXPECT_TRUE(toolLog().empty());
    // A layer-label colour only commits; undo leaves the selection alone.
    dispatcher.executeCommand(641);
    EXPECT_EQ(toolLog(), Log{"commit 2"});

    // The lasso's activation asks for the selection tool: dropped.
    static TpMM* running;
    running = &dispatcher;
    m.standIn(8)->onActivate = [] { running->executeCommand(506); };
    gSelectionHeld = false;
    // Activating tool 8 calls back with 506 while 503 is still running; were that nested command
    // carried out, tool 2 would be current afterwards.
    dispatcher.executeCommand(503);
    EXPECT_TRUE(m.isCurrentTool(8));
    // Once it ended, commands run again.
    m.standIn(8)->onActivate = nullptr;
    dispatcher.executeCommand(506);
    EXPECT_TRUE(m.isCurrentTool(2));
}

TEST_F(ToolCommands, AFailedCommandLeavesTheDispatcherFree) {
    installCommandServices();
    TestToolManager m;
    TpMM dispatcher(&m);
    // The exception leaves through executeCommand, so the dispatcher's busy state has to end on
    // that path too; if it stayed, the 506 below would be dropped as a nested command and tool 2
    // would not become current.
    m.standIn(8)->onActivate = [] { throw 7; };
    EXPECT_THROW(dispatcher.executeCommand(503), int);
    m.standIn(8)->onActivate = nullptr;
    dispatcher.executeCommand(506);
    EXPECT_TRUE(m.isCurrentTool(2));
}

TEST_F(ToolCommands, BrushCommandsChooseTheirBrush) {
    installCommandServices();
    TestToolManager m;
    TpMM dispatcher(&m);
    struct Case {
        int command;
        const char* brush;
    };
    // A default brush command takes its brush index; a preset its own id.
    for (const Case& c : {Case{509, "brush 5"}, Case{514, "brush 0"}, Case{10001, "brush 10001"}}) {
        SCOPED_TRACE(c.command);
        // Starting from tool 5 makes the return to the brush visible, since 0 is also where a
        // fresh manager begins.
        m.setCurrentTool(5);
        toolLog().clear();
        dispatcher.executeCommand(c.command);
        ASSERT_FALSE(toolLog().empty());
        // The brush is chosen before the tools change, so it is the first line. Command 514 is
        // brush index 0 and 509 is index 5, while 10001 passes through as it is.
        EXPECT_EQ(toolLog().front(), c.brush);
        EXPECT_TRUE(m.isCurrentTool(0));
    }
}

TEST_F(ToolCommands, GuidesToggleOneAtATime) {
    installCommandServices();
    TestToolManager m;
    TpMM dispatcher(&m);
    ktTool* ruler = m.findTool(13);
    ktTool* ellipse = m.findTool(14);
    dispatcher.executeCommand(604);
    EXPECT_TRUE(ruler->isActive());
    dispatcher.executeCommand(604);
    EXPECT_FALSE(ruler->isActive());
    dispatcher.executeCommand(605);
    // Tool 14 is now active and reported as shown, so asking for the ruler must put it away as
    // well.
    gShownGuide = ellipse;
    dispatcher.executeCommand(604);
    EXPECT_TRUE(ruler->isActive());
    EXPECT_FALSE(ellipse->isActive());
}

TEST(TpMM, CommandsThatLeavePendingEditsAlone) {
    // The function is static and takes just the id, so no manager or service is needed.
    // Neighbouring ids can differ: 535 leaves edits alone, 536 commits them.
    for (int key : {500, 501, 504, 513, 532, 533, 534, 535, 538, 539, 559, 574, 578, 583, 682}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(TpMM::commitsPendingEdits(key));
    }
    for (int key : {502, 506, 536, 537, 540, 573, 584, 641, 10000}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(TpMM::commitsPendingEdits(key));
    }
}

namespace {

ktColor gBrushColour;
bool gLagoon[3];

} // namespace

TEST_F(ToolCommands, ColoursAndLagoonModes) {
    installCommandServices();
    actionHooks().setBrushColor = [](const ktColor& c) { gBrushColour = c; };
    actionHooks().hasViewController = [] { return true; };
    actionHooks().setLagoonLayout = [](bool nub, bool full, bool left) {
        gLagoon[0] = nub;
        gLagoon[1] = full;
        gLagoon[2] = left;
    };
    actionHooks().lagoonLayout = [](bool& nub, bool& full, bool& left) {
        nub = true;
        full = true;
        left = false;
        return true;
    };
    TestToolManager m;
    TpMM dispatcher(&m);
    dispatcher.executeCommand(564);
    EXPECT_TRUE(gBrushColour == ktColor(1.0f, 160.0f / 255.0f, 0.0f, 1.0f));
    dispatcher.executeCommand(629);
    ktColor orchard;
    orchard.setBytes(166, 188, 64, 255);
    EXPECT_TRUE(gBrushColour == orchard);
    dispatcher.executeCommand(584);
    EXPECT_EQ(gBrushColour.alpha, 0.0f);
    struct Case {
        int key;
        bool nub, full, left;
    };
    // gLagoon keeps the last layout set, so the row order matters: 580 and 583 both expect nub and
    // full without left, and each follows a row with other values (577 and 582), so a command that
    // set nothing would be noticed.
    for (const Case& c : {Case{574, false, false, false}, Case{577, true, false, true},
                          Case{580, true, true, false}, Case{582, true, true, true},
                          Case{583, true, true, false}}) {
        SCOPED_TRACE(c.key);
        dispatcher.executeCommand(c.key);
        EXPECT_EQ(gLagoon[0], c.nub);
        EXPECT_EQ(gLagoon[1], c.full);
        EXPECT_EQ(gLagoon[2], c.left);
    }
}

namespace {

bool gMenuObject = false;

// The main menu's handlers and the views, logging what reaches them.
void installMenuAndViewHooks() {
    TpMenuCommandHooks& menu = TpSketchMenuCommands::hooks();
    // A fresh table comes first, so that hooks set by another test don't linger; those not
    // assigned below keep their defaults.
    menu = TpMenuCommandHooks();
    menu.selectAll = [] { toolLog().push_back("select all"); };
    menu.isCurrentLayerEditable = [] { return true; };
    menu.requestPaste = [] { toolLog().push_back("paste"); };
    menu.cropToSelection = [] { toolLog().push_back("crop to selection"); };
    menu.setCurrentTool = [](int32_t id) {
        toolLog().push_back("menu tool " + std::to_string(id));
    };
    menu.showAddImage = [] { toolLog().push_back("add image"); };
    menu.isSymmetryToolActive = [] { return false; };
    menu.activateSymmetryTool = [] { toolLog().push_back("symmetry"); };
    menu.showAdjustment = [](int32_t kind) {
        toolLog().push_back("adjustment " + std::to_string(kind));
    };
    TpActionHooks& hooks = actionHooks();
    hooks.actualSize = [](bool) { toolLog().push_back("actual size"); };
    hooks.zoomToFit = [] { toolLog().push_back("fit"); };
    hooks.isPaletteUIEnabled = [] { return true; };
    hooks.hasEditor = [](TpEditorWindow) { return true; };
    hooks.isEditorShown = [](TpEditorWindow) { return false; };
    hooks.showEditor = [](TpEditorWindow, bool) { toolLog().push_back("editor"); };
    markingMenuHooks().menuCommands = [] {
        static TpSketchMenuCommands commands;
        return gMenuObject ? &commands : nullptr;
    };
    markingMenuHooks().showNotificationPane = [] { toolLog().push_back("notifications"); };
    markingMenuHooks().layerPaneCommand = [](int32_t key) {
        toolLog().push_back("layer " + std::to_string(key));
    };
}

} // namespace

TEST_F(ToolCommands, MenuAndViewKeysReachTheirHandlers) {
    installCommandServices();
    installMenuAndViewHooks();
    struct Case {
        int key;
        bool menuObject;
        Log done; // what reached the handlers, the stand-ins' log left out
    };
    // The menu object matters for some keys only: 537 pastes with it and does nothing without it,
    // while select all (507, 536) and add image (544) work without it. Key 590 reaches nothing
    // while the pane flag is false.
    const std::vector<Case> cases = {
        {500, false, {"actual size"}},
        {501, false, {"fit"}},
        {504, false, {"editor"}},
        {513, false, {"editor"}},
        {559, false, {"editor"}},
        {622, false, {"editor"}},
        {507, false, {"select all"}},
        {536, false, {"select all"}},
        {544, false, {"add image"}},
        {537, true, {"paste"}},
        {537, false, {}},
        {539, true, {"crop to selection"}},
        {539, false, {}},
        {540, true, {"menu tool 16"}},
        {545, true, {"adjustment 0"}},
        {546, true, {"adjustment 1"}},
        {547, true, {"adjustment 2"}},
        {545, false, {}},
        {682, false, {"notifications"}},
        {606, false, {"symmetry"}},
        {607, false, {"symmetry"}},
        {590, true, {}}, // the layer pane is off
        {586, true, {}},
        {527, true, {}},
    };
    TestToolManager m;
    TpMM dispatcher(&m);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.key << (c.menuObject ? " with" : " without") << " the menu object");
        gMenuObject = c.menuObject;
        toolLog().clear();
        dispatcher.executeCommand(c.key);
        Log reached;
        // rfind with position 0 matches at the start only, so this tests prefixes: "activate 5" is
        // dropped and "actual size" stays.
        for (const std::string& line : toolLog())
            if (line.rfind("activate", 0) != 0 && line.rfind("deactivate", 0) != 0 &&
                line.rfind("commit", 0) != 0 && line.rfind("built", 0) != 0)
                reached.push_back(line);
        EXPECT_EQ(reached, c.done);
    }
    // With the pane interface on, other keys go to the layer pane.
    gPaneInUse = true;
    // The whole log is compared here without the filter, so key 590 must cause no tool change
    // either.
    toolLog().clear();
    dispatcher.executeCommand(590);
    EXPECT_EQ(toolLog(), Log{"layer 590"});
    gMenuObject = false;
    // The hook tables outlive the test, so they are set back to their defaults for whatever runs
    // next.
    TpSketchMenuCommands::hooks() = TpMenuCommandHooks();
    markingMenuHooks() = TpMMHooks();
}
