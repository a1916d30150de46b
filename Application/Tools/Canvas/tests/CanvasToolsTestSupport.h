#pragma once

#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"

#include "Components/PaintCore/Memory/PaintHostCallbacks.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LayerStack;
class TpPuck;

namespace canvastools {

/// The puck pictures of the tests: plain images whose width tells which
/// picture it is (`pictureWidth`), loaded by name instead of from the
/// resource pack; the scale the loader was asked for is noted.
int32_t pictureWidth(const std::u16string& name);
/// The name of the picture of that width, or "" for none.
std::u16string pictureNamed(int32_t width);
struct PictureScope {
    PictureScope();
    ~PictureScope();
};

/// A canvas view controller of the given view size with a memory-backed
/// canvas view that renders nothing, made current for one test, with the
/// paint manager over one stack (canvas `canvasWidth` x `canvasHeight`) and
/// host timers that only note what they were asked: `fireTimer` runs a
/// started timer's callback.
class CanvasViewScope {
public:
    CanvasViewScope(int32_t viewWidth, int32_t viewHeight, int32_t canvasWidth = 64,
                    int32_t canvasHeight = 64);
    ~CanvasViewScope();
    CanvasViewScope(const CanvasViewScope&) = delete;
    CanvasViewScope& operator=(const CanvasViewScope&) = delete;

    /// The pictures drawn above the canvas, by name, with their corners.
    struct Shown {
        std::u16string name;
        int32_t x = 0, y = 0;
        float opacity = 1.0f;
    };
    std::vector<Shown> shownPictures();

    /// Runs the callback of the running timer; false when none runs.
    static bool fireTimer();
    /// Timers started and still running, with their intervals.
    static int32_t runningTimers();
    static int32_t lastInterval();

    TpSketchViewController controller;
    TpLayerStackView* view = nullptr;
    LayerStack* stack = nullptr;

private:
    TpLayerStackView::StackRenderer previousRenderer_ = nullptr;
    std::vector<uint32_t> display_;
    ilImageRef displayImage_;
};

/// Takes a puck off the canvas and makes it start as the tools first show
/// it: at the pen, over no region. The tools outlive the tests, and a puck
/// keeps its distance from the pen from the last time it was hidden.
void puckAtThePen(TpPuck& puck);

} // namespace canvastools
