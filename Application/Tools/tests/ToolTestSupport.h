#pragma once

// Stand-in tools for every id of the application's tool manager, each
// logging what the manager asks of it, and a manager of the test's own
// built from them.

#include "Application/Actions/TpActionHooks.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpTool.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace ToolTestSupport {

/// What the stand-ins did, in order ("built 3", "activate 0", ...).
inline std::vector<std::string>& toolLog() {
    static std::vector<std::string> log;
    return log;
}

struct StandInSpec {
    int id;
    const char* name;
    int temporaryKey;
    bool drawing;
};

/// Every tool of the manager, in its building order.
inline constexpr StandInSpec kStandInTools[] = {
    {0, "BrushTool", 0, false},        {2, "SelectTool", 0, false},
    {9, "EyeDropperTool", 1, false},   {5, "PanZoomTool", 2, false},
    {3, "ScrollTool", 0, false},       {4, "TransformLayerTool", 3, false},
    {23, "WarpTool", 0, false},        {1, "TpMM", 0, false},
    {8, "LassoTool", 0, false},        {11, "BrushResizeTool", 0, false},
    {6, "FloodFillTool", 0, false},    {7, "FloodFillAllTool", 0, false},
    {13, "RulerTool", 0, false},       {14, "EllipseTool", 0, false},
    {22, "FrenchCurveTool", 0, false}, {15, "SymmetryTool", 0, false},
    {16, "CropTool", 0, false},        {17, "LineTool", 0, true},
    {18, "RectangleTool", 0, true},    {19, "OvalTool", 0, true},
    {20, "PolylineTool", 0, true},     {24, "SmoothTool", 0, true},
};

class StandInTool : public TpTool {
public:
    StandInTool(TpSketchToolManager* manager, const StandInSpec& spec)
        : TpTool(manager), spec_(spec) {
        setTemporaryKey(spec.temporaryKey);
        toolLog().push_back("built " + std::to_string(spec.id));
    }
    bool activate() override {
        toolLog().push_back("activate " + std::to_string(spec_.id));
        if (onActivate)
            onActivate();
        if (refuses)
            return false;
        setActive();
        return true;
    }
    bool deactivate() override {
        toolLog().push_back("deactivate " + std::to_string(spec_.id));
        setInactive();
        return true;
    }
    int id() const override { return spec_.id; }
    const char* name() const override { return spec_.name; }
    bool isDrawingTool() const override { return spec_.drawing; }
    void makeBusy(bool busy) { setBusy(busy); }

    bool refuses = false;
    /// Runs inside `activate`, before it answers.
    void (*onActivate)() = nullptr;

private:
    StandInSpec spec_;
};

template <size_t Index> TpTool* makeStandInTool(TpSketchToolManager* manager) {
    return new StandInTool(manager, kStandInTools[Index]);
}

template <size_t... Index> void registerStandInTools(std::index_sequence<Index...>) {
    (TpSketchToolManager::setToolFactory(kStandInTools[Index].id, &makeStandInTool<Index>), ...);
}

/// A manager of the test's own (the process-wide one is left alone).
class TestToolManager : public TpSketchToolManager {
public:
    TestToolManager() = default;
    StandInTool* standIn(int id) const { return dynamic_cast<StandInTool*>(findTool(id)); }
};

/// Registers a stand-in for every id, and leaves the makers, the service
/// tables and the log empty again afterwards.
class ToolManagerFixture : public testing::Test {
protected:
    void SetUp() override {
        TpSketchToolManager::clearToolFactories();
        registerStandInTools(std::make_index_sequence<std::size(kStandInTools)>());
        toolLog().clear();
    }
    void TearDown() override {
        TpSketchToolManager::clearToolFactories();
        toolServices() = TpToolServices();
        actionHooks() = TpActionHooks();
        toolLog().clear();
    }
};

/// A current layer stack of the process's paint manager with a canvas of
/// the given size, one layer, and a view transform of the test's; gone
/// again at the end of the scope.
class CurrentCanvas {
public:
    CurrentCanvas(int32_t width, int32_t height) {
        PaintManager& manager = thePaintManager();
        undoWas_ = manager.setUndoSuspended(true);
        handle_ = manager.createStack(nullptr);
        EXPECT_GE(handle_, 0);
        LayerStack* stack = manager.getStack(handle_);
        if (!stack)
            return;
        // The canvas is as large as the stack's display.
        stack->displayImage = ilImageRef(new ilDKMemoryImg(
            ilSize(width, height, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
        (void)stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, PaintManager::kCurrent,
                              false, 0, 0, false);
    }
    ~CurrentCanvas() {
        PaintManager& manager = thePaintManager();
        if (manager.isInProxy(PaintManager::kCurrent))
            (void)manager.exitProxy(PaintManager::kCurrent);
        manager.deleteStack(handle_);
        manager.setUndoSuspended(undoWas_);
    }
    CurrentCanvas(const CurrentCanvas&) = delete;
    CurrentCanvas& operator=(const CurrentCanvas&) = delete;

    /// Zoom, pan (the view point of the canvas origin before the turn) and
    /// a turn in degrees about (cx, cy).
    static void setView(float zoom, float panX, float panY, float rotation = 0.0f, float cx = 0.0f,
                        float cy = 0.0f) {
        CanvasTransform t;
        t.reset();
        t.sx = t.sy = zoom;
        t.tx = -panX;
        t.ty = -panY;
        t.cx = cx;
        t.cy = cy;
        t.rotation = rotation;
        t.update();
        thePaintManager().setStackTransform(t, PaintManager::kCurrent);
    }

private:
    int32_t handle_ = -1;
    bool undoWas_ = false;
};

} // namespace ToolTestSupport
