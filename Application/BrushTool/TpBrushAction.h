#pragma once

#include "Application/Actions/ktPersistentAction.h"
#include "Application/BrushTool/TpStrokeEvents.h"

#include "Components/Base/Values/TpBrushParameters.h"

class TpBrush;

/// The brush tool's stroke recorder, the action "Brush": every pen sample
/// the brush tool takes (down, drag, up, hover; view pixels) becomes one
/// stroke event in canvas coordinates of the current layer stack, recorded
/// and executed at once, and executing an event drives the brush tool. A
/// drag or hover sample is recorded as a delta from the last decoded
/// position when it fits (less than 128 pixels either way, a pressure code
/// and a pause that fit 16 bits), else as an absolute point.
///
/// Performing the action (a recording played back) replays its events at
/// their recorded times divided by the playback speed, each down event
/// first making its brush snapshot and colour current.
///
/// Ownership: the brush tool holds its recorder until it hands it to the
/// action manager; the manager owns it then.
/// Threads: UI thread.
class TpBrushAction : public ktPersistentAction {
public:
    /// registerWithManager: joins the action manager's pending list (the
    /// brush tool's recorder and the factory's actions do).
    explicit TpBrushAction(bool registerWithManager);
    ~TpBrushAction() override;

    ktAction* splitForRecording() override;
    /// Replays the events; an action of at most one event replays nothing.
    /// Always true.
    bool perform() override;
    const char* getName() const override { return "Brush"; }
    void handleEvent(ktActionEvent* event) override;
    ktPersistentAction* newInstance() override;

    void recordDown(float x, float y, uint32_t modifiers);
    void recordMove(float x, float y, float pressure);
    void recordUp(float x, float y);
    void recordHover(float x, float y);

    /// The position, pressure and time the events executed so far reached.
    const TpPreviewPointEvent& lastPoint() const { return lastPoint_; }

private:
    /// trunc(the recording clock in ms).
    int64_t recordingMilliseconds() const;

    bool needsAbsolutePreview_ = true;
    TpPreviewPointEvent lastPoint_;
};

/// The brush set that a replayed down event makes current.
TpBrushParameters& replayBrushSnapshot();

/// The brush tool that executes the events: tool 0 of the current canvas
/// view controller's tool manager; null without one.
TpBrush* currentBrushTool();

/// Enters the "Brush" factory into the action registry.
void registerBrushAction();
