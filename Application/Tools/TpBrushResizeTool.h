#pragma once

#include "Application/Actions/TpGestureTool.h"
#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpTool.h"

#include <cstdint>
#include <memory>

class TpBrushResizeAction;
class ktTimer;

/// Changes the current brush's size, opacity or slant. This part serves
/// the size steps of the [ and ] hotkeys (`stepSize`) and shows the value
/// being changed as a text on the canvas, hidden again one second after
/// the last step. The brush's values are read and written through the
/// brush editor's parameter slots (the tool services): slot 0 is the size;
/// the opacity and slant slots depend on the brush type.
///
/// Ownership: the tool manager owns it; it owns its status timer.
/// Threads: UI thread.
///
/// Lent at a pen-down (on the brush resize pad's centre, or anywhere while
/// its hotkey is held), the tool records the pen into a "BrushResize"
/// action whose execution calls `beginAdjust`, `adjustTo` and `endAdjust`,
/// so a replayed recording changes the brush alike: sideways (and, with
/// "Enable Brush Resize Opacity", the first mostly sideways move) the size,
/// up and down the opacity, with O held the opacity, with / the slant.
class TpBrushResizeTool : public TpTool, public TpGestureTool {
public:
    static constexpr int kId = 11;
    /// The largest brush size.
    static constexpr float kMaxBrushSize = 255.0f;

    explicit TpBrushResizeTool(ktToolManager* manager);
    /// Registers the tool's maker with the tool manager and has the size
    /// hotkeys reach the process's tool.
    static void registerTool();
    ~TpBrushResizeTool() override;

    int id() const override { return kId; }
    const char* name() const override { return "BrushResizeTool"; }

    /// One size step larger or smaller: 0.1 below size 1, 1 below 10, 5
    /// below 50, 10 below 100, 25 below 200, 50 below 300, else 100; the
    /// result kept within 0.1 and the largest brush size.
    void stepSize(bool larger);
    /// The size a step from `size` gives.
    static float steppedSize(float size, bool larger);
    /// Shows the status text of the value being changed, or hides it.
    void showStatus(bool show);

    /// The status timer (null until the first step); tests tick it.
    ktTimer* statusTimer() const { return statusTimer_.get(); }

    bool activate() override;
    bool deactivate() override;

    // The recorded gesture's execution.
    void beginGesture(TpPuckOffsets* puck) override;
    void endGesture() override {}
    void penDown(float x, float y) override { beginAdjust(x, y); }
    void penDrag(float x, float y) override { adjustTo(x, y); }
    void penUp(float x, float y) override { endAdjust(x, y); }

    void beginAdjust(float x, float y);
    void adjustTo(float x, float y);
    void applyStep(float x, float y);
    void route(float a, float b);
    void changeSize(float d);
    void changeOpacity(float d);
    void changeSlant(float d);
    void endAdjust(float x, float y);
    bool inSizeMode() const { return sizeMode_; }
    bool inOpacityMode() const { return opacityMode_; }

    /// The live pen: recorded into the action (which executes at once).
    void onPenDown(const TpPenEvent& event);
    void onPenDrag(const TpPenEvent& event);
    void onPenUp(const TpPenEvent& event);

private:
    void onStatusTimer();
    void recordDrag(float x, float y);

    ktRTB::Connection* connections_[4] = {};
    TpBrushResizeAction* action_ = nullptr;
    float lastX_ = 0, lastY_ = 0;
    float downX_ = 0, downY_ = 0;
    float prevX_ = 0, prevY_ = 0;
    int32_t activeType_ = -1;
    bool eraserSelected_ = false;

    std::unique_ptr<ktTimer> statusTimer_;
    ktRTB::Connection* statusConnection_ = nullptr;
    bool sizeMode_ = false;
    bool opacityMode_ = false;
    bool opacityChanged_ = false;
    bool directionDecided_ = false;
};
