#pragma once

#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpTool.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <memory>

class ktTimer;
class TpBrushAction;
class TpBrushParameters;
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

    /// Whether the current brush calls for the outline overlay (hard-to-see
    /// brushes, by the five outline preferences), or it is forced, or
    /// brush input is suspended.
    bool wantsOutline() const;
    /// Forces the outline on (the brush resize tool); answers the previous
    /// setting.
    bool setForceOutline(bool on);
    bool isOutlineForced() const { return forceOutline_; }
    /// Shows, hides or redraws the outline for the active brush at the
    /// current zoom; the image is redrawn only when the on-screen radius,
    /// squish or angle changed.
    void updateOutline();
    /// Takes the outline off the canvas view and drops it.
    void hideOutline();
    /// The outline picture while there is one, else null.
    ilImage* outlineImage() const { return outlineImage_.get(); }

    /// While brush input is suspended a pen-down takes the brush's texture
    /// from the canvas about the view point instead of painting: the
    /// current layer's coverage as the shape (input mode 1) or its colours
    /// (mode 2). A hidden or locked layer and an empty area are refused
    /// with a message, and the brush keeps the textures it had.
    void captureFromCanvas(float x, float y);

    /// Redraws the steady-stroke rope from the pen to the brush.
    void updateRope();
    /// Takes the rope off the canvas view and drops it.
    void hideRope();
    /// The rope picture while a steady stroke shows one, else null.
    ilImage* ropeImage() const { return ropeImage_.get(); }
    /// Whether the stroke under way is steadied.
    bool isSteadyStroke() const { return steadyStroke_; }
    /// Whether the steady stroke's repaint timer runs.
    bool isSteadyTimerRunning() const;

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
    void onSteadyTick();

    /// Disconnects the eight pen connections and hands the recorder to the
    /// action manager.
    void release();
    bool canStartStroke(float x, float y) const;
    /// One point of the stroke (view pixels), its size and opacity from the
    /// pressure.
    void addPoint(float x, float y, float pressure);
    /// Holds a straight line's point (canvas coordinates) to its
    /// direction, deciding the direction once the pen is ten view pixels
    /// away; false when the point is not placed.
    bool constrainToLine(float& x, float& y);
    /// The down point, once, before the stroke's first painted point and
    /// at its pressure: the stroke starts where the pen went down.
    void addDownPoint(float pressure);
    /// Takes the stroke's stamp image for the smear modes that carry one.
    void prepareStampImage(float x, float y, int32_t mode, float maxRadius);
    /// Stops and drops the steady timer and removes the rope.
    void endSteadying();
    /// Puts an overlay picture on the canvas view with its centre at the
    /// view point (moved when shown, else added).
    /// Shows the picture centred on a view point. The hover places it half
    /// a canvas pixel up and left (where the dab lands at that zoom); a
    /// stroke's point is placed without that term.
    void placeOverlay(ilImage* image, float x, float y, bool force, bool halfZoom = true);
    /// While a stroke has laid no stamp yet, the rings go with its points.
    void followStrokeWithOutline(float x, float y);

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
    bool forceOutline_ = false;
    ilImageRef outlineImage_;
    float outlineRadius_ = 0.0f, outlineSquish_ = 0.0f, outlineAngle_ = 0.0f;
    bool steadyStroke_ = false;
    float penViewX_ = 0.0f, penViewY_ = 0.0f;
    ilImageRef ropeImage_;
    /// The box the rope's last line covered (image pixels), cleared before
    /// the next one is drawn: the rest of the image is still clear.
    int32_t ropeBox_[4] = {0, 0, 0, 0};
    std::unique_ptr<ktTimer> steadyTimer_;
    bool timerTicked_ = false;
    /// The straight-line constraint of this stroke (Shift at the pen-down,
    /// or the diagonal-line key held), whether its down point is placed,
    /// and its direction: 0 horizontal or vertical still open, 1 one of the
    /// diagonals still open, 2 vertical, 3 horizontal, 4 rising, 5 falling.
    bool lineMode_ = false;
    bool anchorPlaced_ = false;
    int32_t axisMode_ = 0;
    bool* showOutline_;
    bool* showOutlineForSmear_;
    bool* showOutlineForEraser_;
    bool* showOutlineForShape_;
    bool* showOutlineForBlur_;
};

/// The five outline preferences: "Display Brush Outline" and its variants
/// for smear, eraser, shape and blur brushes.
struct BrushOutlinePreferences {
    bool plain = true, smear = true, eraser = true, shape = true, blur = true;
};
/// Whether a brush calls for the outline: a smear brush or stamp blend
/// style 2 or 4 (smear preference), a faint brush whose largest opacity
/// over its spacing (x 3.33 for marker blending) is below 0.15, an eraser
/// or near-eraser (paint opacity below 0.2), sharpen (13, shape) or blur
/// (12), each with its preference on; or when forced or while brush input
/// is suspended.
bool brushWantsOutline(const TpBrushParameters& brush, const BrushOutlinePreferences& preferences,
                       bool forced, bool inputSuspended);
/// The outline's radius range in view pixels: [2, 640], [1, 896] forced.
bool isOutlineRadiusShown(float radius, bool forced);
/// The side of the square outline image of a radius (view pixels): the
/// truncation of 2R + 4.5, made odd so that the rings have a centre pixel.
int32_t outlineImageSide(float radius);

/// Where the brush editor hears of captures from the canvas. Null
/// entries: a refusal shows its message in a message box; a capture taken
/// ends capture mode and refreshes the brush's views.
struct BrushCaptureListener {
    void (*refused)(const ktString::IString& message) = nullptr;
    void (*taken)() = nullptr;
};
BrushCaptureListener& brushCaptureListener();


/// The application's steady-stroke flag (the smooth tool sets it while it
/// is current): a stroke that begins while it or the "Enable Steady
/// Stroke" preference is on is steadied.
void setSteadyStrokeFlag(bool on);
bool steadyStrokeFlag();
/// The steady stroke's rope length in view pixels: 200 x "Steady Stroke
/// Smoothness", read afresh each time.
float steadyRopeLength();

/// The tool manager's factory of the brush.
TpTool* makeBrushTool(TpSketchToolManager* manager);
/// Registers the makers of this library's tools (the brush, id 0) with the
/// tool manager; the program calls it at start-up, before the manager is
/// first used.
void registerBrushTools();
