#pragma once

#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpTool.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

class TpBrushAction;
class TpSketchToolManager;
namespace ktRTB {
class Connection;
}

/// The brush, tool 0 ("BrushTool"): it turns pen contact on the canvas into
/// painted strokes. Its pen callbacks never paint: each sample goes to the
/// tool's stroke recorder (`TpBrushAction`), which records it as a stroke
/// event and executes it at once; executing an event calls back
/// `beginStroke`, `continueStroke`, `endStroke` or `showPreview`, which
/// drive the paint manager. A recording played back runs the same calls,
/// so a replayed stroke is painted by exactly the code that painted the
/// live one.
///
/// A stroke refuses hidden, locked and text layers, an eraser on a layer
/// whose transparency is locked, a white marker, and blur or sharpen on an
/// empty layer (with the view's warnings, none during playback). A stroke
/// of at most one drag sample ends with a dot; a first sample at full
/// pressure starts a start taper over six samples; a stroke of more than
/// four samples ends with a closing point on its last point.
///
/// Positions of the execution calls are view pixels (y up); the tool keeps
/// its points in canvas coordinates of the current layer stack.
///
/// Ownership: the tool manager owns the one instance.
/// Threads: UI thread.
class TpBrush : public TpTool, public ktPreferenceResetEventHandler {
public:
    static constexpr int kId = 0;

    explicit TpBrush(TpSketchToolManager* manager);
    ~TpBrush() override;

    bool activate() override;
    bool deactivate() override;
    void suspend() override;
    /// The brush cursor over a paintable layer, else the refusal cursor.
    void updateCursor(float x, float y) override;
    int id() const override { return kId; }
    const char* name() const override { return "BrushTool"; }

    void onPreferencesReset(int32_t kinds) override;

    // What executing a stroke event calls (view pixels).
    void beginStroke(float x, float y, uint32_t modifiers);
    void continueStroke(float x, float y, float pressure);
    void endStroke();
    void showPreview(float x, float y);

    /// The colour the brush paints with (the eraser paints transparent
    /// black whatever it is).
    ktColor color() const;
    void setColor(const ktColor& color);

    /// The recorder while the tool is active, else null.
    TpBrushAction* recorder() const { return action_; }
    /// Drag samples accepted in the current stroke.
    int32_t sampleCount() const { return sampleCount_; }

private:
    void onPenDown(const TpPenEvent& event);
    void onPenUp(const TpPenEvent& event);
    void onPenDrag(const TpPenEvent& event);
    void onPenMove(const TpPenEvent& event);
    void onViewChanged();
    void onPointerRested();
    void onPointerLeft();
    void onOverlayMove(const TpPenEvent& event);
    void onPenFlipped();
    void onPenUnflipped();

    /// Disconnects the eight pen connections and hands the recorder to the
    /// action manager.
    void release();
    bool canStartStroke(float x, float y) const;
    /// One point of the stroke (view pixels), its size and opacity from the
    /// pressure.
    void addPoint(float x, float y, float pressure);
    /// The down point, once, before the stroke's first painted point and
    /// at its pressure: the stroke starts where the pen went down.
    void addDownPoint(float pressure);
    /// Takes the stroke's stamp image for the smear modes that carry one.
    void prepareStampImage(float x, float y, int32_t mode, float maxRadius);

    TpBrushAction* action_ = nullptr;
    ktRTB::Connection* connections_[8] = {};
    int32_t sampleCount_ = 0;
    float prevX_ = 0.0f, lastX_ = 0.0f, prevY_ = 0.0f, lastY_ = 0.0f;
    float anchorX_ = 0.0f, anchorY_ = 0.0f;
    bool taperActive_ = false;
    float lastPressure_ = 0.0f;
    float heldX_ = 0.0f, heldY_ = 0.0f, heldPressure_ = 0.0f;
    bool hasHeld_ = false;
    bool downPending_ = false;
    float downX_ = 0.0f, downY_ = 0.0f; ///< view pixels
    int32_t pointsAdded_ = 0;
    bool penDownAccepted_ = false;
    bool wetBufferValid_ = false;
    ilImageRef wetBuffer_;
    bool* showOutline_;
    bool* showOutlineForSmear_;
    bool* showOutlineForEraser_;
    bool* showOutlineForShape_;
    bool* showOutlineForBlur_;
};

/// The tool manager's factory of the brush.
TpTool* makeBrushTool(TpSketchToolManager* manager);
/// Registers the makers of this library's tools (the brush, id 0) with the
/// tool manager; the program calls it at start-up, before the manager is
/// first used.
void registerBrushTools();
