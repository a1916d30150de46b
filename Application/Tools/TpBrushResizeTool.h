#pragma once

#include "Application/Tools/TpTool.h"

#include <cstdint>
#include <memory>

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
class TpBrushResizeTool : public TpTool {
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

private:
    void onStatusTimer();

    std::unique_ptr<ktTimer> statusTimer_;
    ktRTB::Connection* statusConnection_ = nullptr;
    bool sizeMode_ = false;
    bool opacityMode_ = false;
    bool opacityChanged_ = false;
    bool directionDecided_ = false;
};
