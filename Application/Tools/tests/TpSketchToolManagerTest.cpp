#include "Application/Tools/TpSketchToolManager.h"

#include "ToolTestSupport.h"

#include "Application/Tools/TpTool.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace ToolTestSupport;
using Log = std::vector<std::string>;

namespace {

// What the selection, transform, polyline and warp tools hold, by tool id;
// the services answer from these sets and log what they are asked to do.
struct Pending {
    std::set<int> selection, transforming, finishedCrop, cropRectangle, transform, polyline, warp;
};
Pending gPending;

bool holds(const std::set<int>& set, ktTool* tool) {
    return set.count(tool->id()) != 0;
}

void installPendingServices() {
    TpToolServices& s = toolServices();
    s.holdsSelection = [](ktTool* t) { return holds(gPending.selection, t); };
    s.isTransformingSelection = [](ktTool* t) { return holds(gPending.transforming, t); };
    s.holdsFinishedCrop = [](ktTool* t) { return holds(gPending.finishedCrop, t); };
    s.holdsCropRectangle = [](ktTool* t) { return holds(gPending.cropRectangle, t); };
    s.hasPendingTransform = [](ktTool* t) { return holds(gPending.transform, t); };
    s.polylineHoldsPoints = [](ktTool* t) { return holds(gPending.polyline, t); };
    s.hasPendingWarp = [](ktTool* t) { return holds(gPending.warp, t); };
    s.commitSelection = [](ktTool* t, bool refresh) {
        toolLog().push_back("commit " + std::to_string(t->id()) + (refresh ? " refresh" : ""));
    };
    s.applyCrop = [](ktTool* t) { toolLog().push_back("crop " + std::to_string(t->id())); };
    s.finishPolyline = [](ktTool* t) { toolLog().push_back("finish " + std::to_string(t->id())); };
    s.applyPendingWarp = [](ktTool* t) { toolLog().push_back("warp " + std::to_string(t->id())); };
    s.reapplySelectionTransform = [](ktTool* t) {
        toolLog().push_back("reapply " + std::to_string(t->id()));
    };
}

class SketchToolManager : public ToolManagerFixture {
protected:
    void TearDown() override {
        gPending = Pending();
        ToolManagerFixture::TearDown();
    }
};

// Hears the manager's hover signals.
struct HoverListener {
    void onMove(const TpPenEvent& e) { heard.push_back(describe("move", e)); }
    void onOverlay(const TpPenEvent& e) { heard.push_back(describe("overlay", e)); }
    static std::string describe(const char* what, const TpPenEvent& e) {
        return std::string(what) + " " + std::to_string(int(e.pixelX())) + "," +
               std::to_string(int(e.pixelY())) + " p" + std::to_string(int(e.pressure)) + " d" +
               std::to_string(e.device);
    }
    void listen(TpSketchToolManager& m) {
        ktRTB::connect(m.penMove, ktRTB::makeFunction(this, &HoverListener::onMove), tracking);
        ktRTB::connect(m.penMoveOverOverlay, ktRTB::makeFunction(this, &HoverListener::onOverlay),
                       tracking);
    }
    Log heard;
    ktRTB::Signal tracking;
};

} // namespace

TEST_F(SketchToolManager, BuildsEveryToolInItsOrderThenStartsScrollingAndTheBrush) {
    TestToolManager m;
    Log expected;
    for (const StandInSpec& spec : kStandInTools)
        expected.push_back("built " + std::to_string(spec.id));
    expected.push_back("activate 3");
    expected.push_back("activate 0");
    EXPECT_EQ(toolLog(), expected);

    for (const StandInSpec& spec : kStandInTools) {
        SCOPED_TRACE(spec.name);
        ASSERT_NE(m.findTool(spec.id), nullptr);
        EXPECT_STREQ(m.findTool(spec.id)->name(), spec.name);
    }
    EXPECT_EQ(m.tools().size(), std::size(kStandInTools));
    for (int unused : {10, 12, 21})
        EXPECT_EQ(m.findTool(unused), nullptr) << unused;

    EXPECT_TRUE(m.isCurrentTool(0));
    EXPECT_TRUE(m.findTool(3)->isActive());
    EXPECT_EQ(m.previousTool(), nullptr);

    // The held keys lend the eye dropper, the pan/zoom and the transform
    // tool.
    for (const auto& [key, lent] : {std::pair{1, 9}, std::pair{2, 5}, std::pair{3, 4}}) {
        SCOPED_TRACE(key);
        m.beginTemporaryToolForKey(key);
        EXPECT_TRUE(m.isTemporaryTool(lent));
        m.endTemporaryToolForKey(key);
        EXPECT_EQ(m.temporaryTool(), nullptr);
    }
}

TEST_F(SketchToolManager, IdsWithoutAMakerAreLeftOut) {
    TpSketchToolManager::setToolFactory(3, nullptr);
    TpSketchToolManager::setToolFactory(17, nullptr);
    TestToolManager m;
    EXPECT_EQ(m.findTool(3), nullptr);
    EXPECT_EQ(m.findTool(17), nullptr);
    EXPECT_EQ(toolLog().back(), "activate 0");
    EXPECT_EQ(std::count(toolLog().begin(), toolLog().end(), "activate 3"), 0);

    // Without any maker the manager is empty and has no current tool.
    TpSketchToolManager::clearToolFactories();
    TestToolManager empty;
    EXPECT_TRUE(empty.tools().empty());
    EXPECT_EQ(empty.currentTool(), nullptr);
}

TEST_F(SketchToolManager, RefreshHoverResendsThePointerAsAMoveOrOverTheLagoon) {
    struct Case {
        const char* name;
        bool view;
        bool lagoon;
        Log heard;
    };
    const Case cases[] = {
        {"no view", false, false, {}},
        {"over the canvas", true, false, {"move 41,20 p0 d1"}},
        {"over the lagoon", true, true, {"overlay 41,20 p0 d1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toolServices() = TpToolServices();
        if (c.view) {
            // Half-pixel positions at a backing scale of 2: the lagoon is
            // asked about the pixel the position rounds to.
            toolServices().pointerPosition = [](float& x, float& y, float& scale) {
                x = 20.6f;
                y = 10.1f;
                scale = 2.0f;
                return true;
            };
        }
        static bool lagoon;
        lagoon = c.lagoon;
        toolServices().lagoonContains = [](int32_t x, int32_t y) {
            EXPECT_EQ(x, 41);
            EXPECT_EQ(y, 20);
            return lagoon;
        };
        TestToolManager m;
        HoverListener listener;
        listener.listen(m);
        m.refreshHover();
        EXPECT_EQ(listener.heard, c.heard);
    }
}

TEST_F(SketchToolManager, PendingEditsAreCommittedEachOnItsOwnInOrder) {
    struct Case {
        const char* name;
        Pending pending;
        Log done;
    };
    const Case cases[] = {
        {"nothing pending", {}, {}},
        // The layer transform is not current: it is activated to apply its
        // state and deactivated again, so it ends disconnected.
        {"everything pending",
         {{2}, {8}, {16}, {}, {4}, {20}, {23}},
         {"commit 2 refresh", "commit 8 refresh", "commit 16 refresh", "activate 4", "deactivate 4",
          "deactivate 20", "activate 20", "warp 23"}},
        // Each step asks its own tool only: the lasso's transform state does
        // not commit the selection tool, nor the selection the lasso.
        {"the lasso's transform only", {{}, {8}, {}, {}, {}, {}, {}}, {"commit 8 refresh"}},
        {"a selection but no lasso transform",
         {{2}, {2}, {}, {}, {}, {}, {}},
         {"commit 2 refresh"}},
        {"a polyline and a warp",
         {{}, {}, {}, {}, {}, {20}, {23}},
         {"deactivate 20", "activate 20", "warp 23"}},
        // A crop rectangle still being adjusted is no finished crop.
        {"an unfinished crop", {{}, {}, {}, {16}, {}, {}, {}}, {}},
    };
    installPendingServices();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestToolManager m;
        gPending = c.pending;
        toolLog().clear();
        m.commitPendingEdits(true);
        EXPECT_EQ(toolLog(), c.done);
    }

    // A current layer transform is restarted: deactivated, then activated.
    {
        TestToolManager m;
        m.setCurrentTool(4);
        gPending = Pending();
        gPending.transform = {4};
        toolLog().clear();
        m.commitPendingEdits(true);
        EXPECT_EQ(toolLog(), (Log{"deactivate 4", "activate 4"}));
        gPending = Pending();
    }

    // Without the services nothing is pending.
    toolServices() = TpToolServices();
    TestToolManager m;
    toolLog().clear();
    m.commitPendingEdits(false);
    m.commitCropAndPolyline();
    EXPECT_TRUE(toolLog().empty());
}

TEST_F(SketchToolManager, CropAndPolylineAreFinishedInPlace) {
    installPendingServices();
    TestToolManager m;
    gPending.cropRectangle = {16};
    gPending.polyline = {20};
    toolLog().clear();
    m.commitCropAndPolyline();
    // The polyline is finished without a restart.
    EXPECT_EQ(toolLog(), (Log{"crop 16", "finish 20"}));

    gPending = Pending();
    gPending.finishedCrop = {16}; // finished but no rectangle left to apply
    toolLog().clear();
    m.commitCropAndPolyline();
    EXPECT_TRUE(toolLog().empty());
}

TEST_F(SketchToolManager, DrawingToolsArePutAsideAndBroughtBackUnderTheBrush) {
    TestToolManager m;
    // Nothing active: nothing to remember, nothing to restore.
    m.suspendCurrentTool();
    EXPECT_EQ(m.suspendedToolId(), -1);
    toolLog().clear();
    m.restoreSuspendedTool();
    EXPECT_TRUE(toolLog().empty());

    // Two shapes active (the oval and the rectangle): both go, the last in
    // id order is remembered.
    (void)m.findTool(19)->activate();
    (void)m.findTool(18)->activate();
    EXPECT_EQ(m.activeDrawingTool()->id(), 18);
    toolLog().clear();
    m.suspendCurrentTool();
    EXPECT_EQ(toolLog(), (Log{"deactivate 18", "deactivate 19"}));
    EXPECT_EQ(m.suspendedToolId(), 19);
    EXPECT_EQ(m.activeDrawingTool(), nullptr);

    // Not while another tool than the brush is current.
    m.setCurrentTool(5);
    toolLog().clear();
    m.restoreSuspendedTool();
    EXPECT_TRUE(toolLog().empty());

    m.setCurrentTool(0);
    toolLog().clear();
    m.restoreSuspendedTool();
    EXPECT_EQ(toolLog(), (Log{"activate 19"}));
    // Already active: nothing more.
    toolLog().clear();
    m.restoreSuspendedTool();
    EXPECT_TRUE(toolLog().empty());
}

TEST_F(SketchToolManager, DrawingToolQueriesGoInIdOrder) {
    TestToolManager m;
    EXPECT_EQ(m.activeDrawingTool(), nullptr);
    EXPECT_EQ(m.busyDrawingTool(), nullptr);
    // Active non-drawing tools do not count (the scroll tool is active).
    (void)m.findTool(24)->activate();
    (void)m.findTool(17)->activate();
    EXPECT_EQ(m.activeDrawingTool()->id(), 17);

    // Busy means busy while active.
    m.standIn(20)->makeBusy(true);
    EXPECT_EQ(m.busyDrawingTool(), nullptr);
    m.standIn(24)->makeBusy(true);
    EXPECT_EQ(m.busyDrawingTool()->id(), 24);
    (void)m.findTool(20)->activate();
    EXPECT_EQ(m.busyDrawingTool()->id(), 20);
}

TEST_F(SketchToolManager, FloodFillIsCurrentOnlyAsTheCurrentTool) {
    const std::pair<int, bool> cases[] = {{0, false}, {6, true}, {7, true}, {5, false}};
    TestToolManager m;
    for (const auto& [id, fills] : cases) {
        SCOPED_TRACE(id);
        m.setCurrentTool(id);
        EXPECT_EQ(m.isFloodFillCurrent(), fills);
    }
    // A tool lent on top of a flood fill leaves it the current tool.
    m.setCurrentTool(6);
    m.beginTemporaryTool(5);
    EXPECT_TRUE(m.isFloodFillCurrent());
}

TEST_F(SketchToolManager, TheBrushPresetChoosesBetweenBrushAndFloodFills) {
    struct Case {
        const char* preset; // null: no preset library
        int tool;
    };
    const Case cases[] = {{nullptr, 0}, {"Pencil", 0}, {"floodFill", 6}, {"floodFillAll", 7}};
    static const char* current;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset ? c.preset : "no library");
        current = c.preset;
        toolServices().isCurrentPresetPseudoBrush = nullptr;
        if (c.preset)
            toolServices().isCurrentPresetPseudoBrush = [](const char* name) {
                return std::string(name) == current;
            };
        TestToolManager m;
        m.setCurrentTool(5);
        EXPECT_EQ(m.brushToolIdForCurrentPreset(), c.tool);
        m.selectBrushTool();
        EXPECT_TRUE(m.isCurrentTool(c.tool));
    }
}

TEST_F(SketchToolManager, ANewLayerTakesTheCanvasFromTheLayerTransformToolOnly) {
    struct Case {
        int current;
        int lent; // -1: none
        int after;
    };
    // The transform tool gives way to the brush; any other tool stays, and
    // so does the transform tool lent by its held key.
    const Case cases[] = {{4, -1, 0}, {0, -1, 0}, {2, -1, 2}, {6, -1, 6}, {0, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " lent " + std::to_string(c.lent));
        TestToolManager m;
        m.setCurrentTool(c.current);
        if (c.lent >= 0)
            m.beginTemporaryTool(c.lent);
        m.selectBrushForNewLayer();
        EXPECT_TRUE(m.isCurrentTool(c.after));
        EXPECT_EQ(m.currentTool()->id(), c.lent >= 0 ? c.current : c.after);
    }
}

TEST_F(SketchToolManager, ResumingAfterUndoBringsBackThePendingEdit) {
    installPendingServices();
    static std::vector<bool> holds;
    actionHooks().holdDisplay = [](bool hold) {
        const bool was = holds.empty() ? false : holds.back();
        holds.push_back(hold);
        return was;
    };
    actionHooks().redrawView = [] { toolLog().push_back("redraw"); };
    toolServices().pointerPosition = [](float& x, float& y, float& scale) {
        x = 5.0f;
        y = 6.0f;
        scale = 1.0f;
        return true;
    };
    struct Case {
        const char* name;
        Pending pending;
        bool resumed;
        int current;
        Log done;
    };
    const Case cases[] = {
        {"nothing pending", {}, false, 0, {}},
        {"a selection being transformed",
         {{}, {2}, {}, {}, {}, {}, {}},
         true,
         2,
         {"deactivate 0", "activate 2", "reapply 2"}},
        // The selection tool before the lasso, the lasso before the crop.
        {"a lasso transform and a crop",
         {{}, {8}, {16}, {}, {}, {}, {}},
         true,
         8,
         {"deactivate 0", "activate 8", "reapply 8"}},
        {"a finished crop",
         {{}, {}, {16}, {}, {}, {}, {}},
         true,
         16,
         {"deactivate 0", "activate 16", "redraw"}},
        {"a transform not applied",
         {{}, {}, {}, {}, {4}, {}, {}},
         true,
         4,
         {"deactivate 0", "activate 4", "hover"}},
        // A polyline or a warp is no edit to come back to.
        {"a polyline", {{}, {}, {}, {}, {}, {20}, {}}, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentCanvas canvas(64, 64);
        TestToolManager m;
        struct Hover {
            void onMove(const TpPenEvent&) { toolLog().push_back("hover"); }
            ktRTB::Signal tracking;
        } hover;
        ktRTB::connect(m.penMove, ktRTB::makeFunction(&hover, &Hover::onMove), hover.tracking);
        gPending = c.pending;
        holds.clear();
        toolLog().clear();
        EXPECT_EQ(m.resumeAfterUndo(), c.resumed);
        EXPECT_EQ(toolLog(), c.done);
        EXPECT_TRUE(m.isCurrentTool(c.current));
        if (c.current == 2 || c.current == 8 || c.current == 16) {
            // The view's redraws were held during the switch, then let go.
            EXPECT_EQ(holds, (std::vector<bool>{true, false}));
        }
        if (c.current == 2 || c.current == 8) {
            EXPECT_TRUE(thePaintManager().isInProxy(PaintManager::kCurrent));
        }
    }
}

TEST_F(SketchToolManager, ClosingGuidesTurnsOffSymmetryAndTheShownSnapGuide) {
    static ktTool* shownGuide = nullptr;
    toolServices().activeSnapTool = [] { return shownGuide; };
    TestToolManager m;

    // Nothing shown: the mirror flags stay as the user set them.
    symmetryMirrorX = symmetryMirrorY = true;
    toolLog().clear();
    m.closeGuides();
    EXPECT_TRUE(toolLog().empty());
    EXPECT_TRUE(symmetryMirrorX && symmetryMirrorY);

    (void)m.findTool(15)->activate();
    shownGuide = m.findTool(14);
    (void)shownGuide->activate();
    toolLog().clear();
    m.closeGuides();
    EXPECT_EQ(toolLog(), (Log{"deactivate 15", "deactivate 14"}));
    EXPECT_FALSE(symmetryMirrorX || symmetryMirrorY);

    // The snap guide alone leaves the symmetry tool.
    (void)m.findTool(15)->activate();
    shownGuide = m.findTool(22);
    toolLog().clear();
    m.closeSnapGuide();
    EXPECT_EQ(toolLog(), (Log{"deactivate 22"}));
    EXPECT_TRUE(m.findTool(15)->isActive());
    shownGuide = nullptr;
    symmetryMirrorX = symmetryMirrorY = false;
}

TEST_F(SketchToolManager, SelectionPassThroughsReachOnlyTheCurrentTool) {
    TestToolManager m;
    // Without a selection subsystem: neutral answers.
    EXPECT_FALSE(m.finishSelection());
    EXPECT_TRUE(m.isSelectionIdle());
    m.restoreSelection();
    m.dropSelectionState();

    installPendingServices();
    TpToolServices& s = toolServices();
    s.finishSelection = [](ktTool* t) {
        toolLog().push_back("finish selection " + std::to_string(t->id()));
        return t->id() == 2;
    };
    s.restoreSelection = [](ktTool* t) {
        toolLog().push_back("restore " + std::to_string(t->id()));
    };
    s.dropSelectionState = [](ktTool* t) {
        toolLog().push_back("drop " + std::to_string(t->id()));
    };
    gPending.transforming = {2};
    m.setCurrentTool(2);
    toolLog().clear();
    EXPECT_TRUE(m.finishSelection());
    m.restoreSelection();
    m.dropSelectionState();
    EXPECT_FALSE(m.isSelectionIdle());
    EXPECT_EQ(toolLog(), (Log{"finish selection 2", "restore 2", "drop 2"}));

    // The lasso, current and idle.
    m.setCurrentTool(8);
    EXPECT_TRUE(m.isSelectionIdle());
    EXPECT_FALSE(m.finishSelection());
}

namespace {

// A tool that listens to pen downs; its callback may switch tools.
class ListeningTool : public TpTool {
public:
    ListeningTool(TpSketchToolManager* m, int id) : TpTool(m), id_(id) {}
    bool activate() override {
        if (!isConnected()) {
            down_ = connectCallback(getSketchToolManager()->penDown, this, &ListeningTool::onDown);
            setConnected(true);
        }
        setActive();
        return true;
    }
    bool deactivate() override {
        disconnectCallback(down_);
        setConnected(false);
        setInactive();
        return true;
    }
    int id() const override { return id_; }
    const char* name() const override { return "ListeningTool"; }
    static inline int switchTo = -1;

private:
    void onDown(const TpPenEvent&) {
        toolLog().push_back("down " + std::to_string(id_));
        if (switchTo >= 0)
            getSketchToolManager()->setCurrentTool(switchTo);
    }
    int id_;
    ktRTB::Connection* down_ = nullptr;
};

} // namespace

TEST_F(SketchToolManager, ACallbackMaySwitchToolsWhileItsSignalIsEmitted) {
    TpSketchToolManager::clearToolFactories();
    TpSketchToolManager::setToolFactory(
        0, [](TpSketchToolManager* m) -> TpTool* { return new ListeningTool(m, 0); });
    TpSketchToolManager::setToolFactory(
        5, [](TpSketchToolManager* m) -> TpTool* { return new ListeningTool(m, 5); });
    {
        TestToolManager m;
        ListeningTool::switchTo = 5;
        // The brush hears the press and hands over: its own connection goes
        // mid-call, the pan/zoom tool's new one waits for the next press.
        m.penDown.emit(TpPenEvent(1.0f, 1.0f, 1.0f, 0u, TpPenEvent::Mouse));
        EXPECT_EQ(toolLog(), (Log{"down 0"}));
        EXPECT_TRUE(m.isCurrentTool(5));
        ListeningTool::switchTo = 0;
        m.penDown.emit(TpPenEvent(1.0f, 1.0f, 1.0f, 0u, TpPenEvent::Mouse));
        m.penDown.emit(TpPenEvent(1.0f, 1.0f, 1.0f, 0u, TpPenEvent::Mouse));
        EXPECT_EQ(toolLog(), (Log{"down 0", "down 5", "down 0"}));
        ListeningTool::switchTo = -1;
        // The manager goes with a tool still connected: its connection goes
        // with it.
    }
}

TEST_F(SketchToolManager, TheToolConnectedLastHearsThePenFirst) {
    TpSketchToolManager::clearToolFactories();
    TpSketchToolManager::setToolFactory(
        0, [](TpSketchToolManager* m) -> TpTool* { return new ListeningTool(m, 0); });
    TpSketchToolManager::setToolFactory(
        13, [](TpSketchToolManager* m) -> TpTool* { return new ListeningTool(m, 13); });
    TestToolManager m;
    // The ruler shown after the brush became current hears first; shown
    // again after the brush came back, it hears second.
    (void)m.findTool(13)->activate();
    m.penDown.emit(TpPenEvent(1.0f, 1.0f, 1.0f, 0u, TpPenEvent::Pen));
    EXPECT_EQ(toolLog(), (Log{"down 13", "down 0"}));
    (void)m.findTool(13)->deactivate();
    (void)m.findTool(0)->deactivate();
    (void)m.findTool(13)->activate();
    (void)m.findTool(0)->activate();
    toolLog().clear();
    m.penDown.emit(TpPenEvent(1.0f, 1.0f, 1.0f, 0u, TpPenEvent::Pen));
    EXPECT_EQ(toolLog(), (Log{"down 0", "down 13"}));
}
