#pragma once

#include "Application/Tools/TpViewPoint.h"
#include "Application/Tools/ktTool.h"

#include "Components/Base/Utility/ktRTBSignal.h"

#include <cstdint>

class TpSketchToolManager;
struct ImageBox;
struct TpPenEvent;

/// The base of the application's tools: the state the shape tools share,
/// the way back to the application's tool manager, and the services every
/// tool uses: connecting its pen callbacks, showing its state in the tool
/// palette and tool pane, the lagoon's mode image, a seconds clock, and the
/// geometry of the shape tools (square and axis constraints, redraws of a
/// shape's box, and whether a shape lies on the visible canvas).
///
/// A tool connects the manager's signals it listens to in `activate`
/// (`connectCallback`, keeping each handle; only while `isConnected` is
/// false, then `setConnected(true)`) and disconnects them in `deactivate`
/// (`disconnectCallback`, then `setConnected(false)`). The order of
/// connection fixes the order its callbacks run in relative to other tools:
/// the tool connected last is called first.
///
/// Everything outside the tool (view, lagoon, palette, pane) is reached
/// through `toolServices()`; without the object a service does nothing or
/// answers false.
///
/// Positions are view pixels as `TpPenEvent::pixelX`, `pixelY` give them.
/// Ownership: the tool manager owns its tools.
/// Threads: UI thread.
class TpTool : public ktTool {
public:
    explicit TpTool(ktToolManager* manager);
    ~TpTool() override;

    /// Active and busy.
    virtual bool isBusy() const { return isActive() && busy_; }
    /// True for the tools activated next to the brush (line, rectangle,
    /// oval, polyline, smooth): the brush stays current and they change how
    /// its strokes are made.
    virtual bool isDrawingTool() const { return false; }
    /// Makes the point's offsets from `anchor` as large as the larger of
    /// the two, keeping their signs (a zero offset counts as positive).
    virtual void constrainToSquare(TpViewPoint& point) const;
    /// Redraws a box of the view (view pixels) together with the box of the
    /// call before it, with a margin of 3 pixels, so that a moving preview
    /// erases its old place and draws its new one in one redraw. The first
    /// call after the view controller changed redraws the whole view. The
    /// box before is shared by all tools.
    virtual void invalidateRect(const ImageBox& box);

    /// The manager as the application's tool manager (null for another).
    TpSketchToolManager* getSketchToolManager() const;

    /// Shows the tool's state (button on or off) in the tool palette when
    /// the palette interface is in use, and in the tool pane when the pane
    /// interface is. Tools call it with true in `activate` and false in
    /// `deactivate`.
    void updateToolUI(bool on) const;
    /// The lagoon's tool indicator shows the image (nothing without one).
    static void showModeImage(const ktString::IString& imageName);
    /// The platform's millisecond tick count in seconds; it wraps with the
    /// tick count (every 49.7 days).
    static double tickSeconds();

    /// The event's position, snapped to the axis through `reference` that
    /// the movement is closer to while Shift is held.
    static void axisConstrainedPoint(const TpPenEvent& event, const TpViewPoint& reference,
                                     TpViewPoint& out);
    /// The movement from `reference` is more horizontal than vertical; ties
    /// count as vertical.
    static bool isMoreHorizontal(const TpPenEvent& event, const TpViewPoint& reference);
    /// Redraws the view rectangle covering `count` points (x, y pairs) at
    /// once; nothing without points or a view.
    static void invalidatePointsBounds(const float* points, int32_t count);
    /// True when every one of `count` points (x, y pairs) lies on the part
    /// of the current stack's canvas that the view shows (inside the view,
    /// and with a turned view inside the view turned the same way); false
    /// without points or a view.
    static bool allPointsOnVisibleCanvas(const float* points, int32_t count);

    /// Forgets the box of the last `invalidateRect`: the canvas view
    /// controller calls it when it changes, so that a box of a closed view
    /// never redraws a region of the next one.
    static void forgetPreviousRedrawBox();

protected:
    void setBusy(bool busy) { busy_ = busy; }

    /// Connects a callback of the tool to a signal of the manager, tracked
    /// in `connections` so that destroying the tool drops it; the tool
    /// keeps the handle for `disconnectCallback`.
    template <class Tool, class... Args>
    ktRTB::Connection* connectCallback(ktRTB::SignalOf<Args...>& signal, Tool* tool,
                                       void (Tool::*method)(Args...)) {
        return ktRTB::connect(signal, ktRTB::makeFunction(tool, method), connections);
    }
    /// Breaks a kept connection (nothing for null) and clears the handle.
    static void disconnectCallback(ktRTB::Connection*& connection);

    // The shape being made (view pixels); the shape tools give each its
    // use, the other tools leave them alone.
    /// Where the shape began: the origin of `constrainToSquare`.
    TpViewPoint anchor;
    /// The shape's current end or opposite corner.
    TpViewPoint endPoint;
    /// The position at pen up.
    TpViewPoint releasePoint;
    /// The last pen position a shape tool accepted.
    TpViewPoint lastPenPoint;
    /// The polyline's finishing tap.
    bool finishTap = false;

    // Double taps of the guides' handles.
    /// When a pen down last grabbed a handle (`tickSeconds`); -1 for never.
    double lastTapTime = -1.0;
    /// The last grab was the second of a double tap.
    bool doubleTap = false;

private:
    bool busy_ = false;
};
