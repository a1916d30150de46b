#pragma once

#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpScrollBarMessage.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/Platform/Base/Base.h"

#include <cstdint>

class TpLSVBase;
class TpLayerStackView;
class TpSketchToolManager;

/// The controller of the canvas view: it owns the tool manager's use by the
/// view, routes the pen from the canvas window through the receivers that
/// come before the tools (`TpPenReceivers`) to the tool manager's signals,
/// sets the view transform of the current layer stack (zoom, pan, turn,
/// fits), maps coordinates between the screen and the view, holds back
/// repaints, shows tooltips and the canvas cursor, and keeps the
/// preferences and small state that the tools, pads and panes share with
/// the view.
///
/// View coordinates are pixels of the canvas window's client area with y
/// upward from its bottom edge. The platform class (`TpWinSketchViewController`)
/// has the window; without one the view is as large as `setViewSize` says
/// and maps screen coordinates as client coordinates.
///
/// The most recently made view controller is the current one until it is
/// deleted.
///
/// Ownership: the window controller owns it.
/// Threads: UI thread.
class TpSketchViewController {
public:
    /// While it lives the current view controller is busy.
    class BusyScope {
    public:
        BusyScope();
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        bool previous_ = false;
        bool active_ = false;
    };

    TpSketchViewController();
    virtual ~TpSketchViewController();
    TpSketchViewController(const TpSketchViewController&) = delete;
    TpSketchViewController& operator=(const TpSketchViewController&) = delete;

    /// The current view controller, or null before the first view exists.
    static TpSketchViewController* current();

    TpSketchToolManager& toolManager() const;

    // ------------------------------------------------------------------
    // The canvas view and its size.

    /// The canvas view (the view that shows the overlays): the one set, else
    /// the view of the current stack; null while there is none.
    virtual TpLayerStackView* layerStackView() const;
    TpLSVBase* canvasView() const;
    /// Names the view to use (null: the current stack's).
    void setLayerStackView(TpLayerStackView* view);
    /// The layer stack the view shows (-2: the current one).
    int32_t stackHandle() const { return -2; }

    /// The view's client size in pixels.
    int32_t viewWidth() const { return viewWidth_; }
    int32_t viewHeight() const { return viewHeight_; }
    /// A new client size: stored, and the view follows (signals, pads,
    /// lagoon, scroll bars).
    void setViewSize(int32_t width, int32_t height);
    /// The size in view units (the display scale is 1 here).
    int32_t logicalWidth() const;
    int32_t logicalHeight() const;
    /// The window's size with its scroll bars.
    virtual void viewSize(int32_t& width, int32_t& height) const;
    /// The canvas window's rectangle (zeros without a window).
    virtual void viewRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;
    void viewportRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const {
        viewRect(x, y, width, height);
    }
    /// The view's width over its backing width: 1 here, also for a view
    /// without width.
    float displayScale() const;
    float labelScale() const { return 1.0f; }
    float devicePixelFactor() const { return 1.0f; }

    // ------------------------------------------------------------------
    // The view transform.

    /// The view setting of the current stack: zoom, offsets, and a turn
    /// about a centre (see `TpViewGeometry::applyViewSetting`).
    void setView(float zoom, float offsetX, float offsetY, float rotation, float centreX,
                 float centreY);
    void getViewTransform(float& zoom, float& rotation, float& centreX, float& centreY,
                          float& offsetX, float& offsetY) const;
    float zoom() const;
    /// True while there is a current stack, whose transform the view sets.
    bool hasStack() const;
    /// Adds (positive) or subtracts the degrees to the view's turn about the
    /// view's centre; ignored without canvas rotation, during a stroke, and
    /// while the brush resize tool is current.
    void rotateView(bool positive, float degrees);
    /// Shows the whole canvas with a 1 % margin.
    virtual void zoomToFit();
    /// The gesture's fit: the canvas in the view with a 0.99 margin.
    void fitToView();
    /// Shows the canvas at 100 %, centred.
    virtual void actualSize(bool redrawNow);
    /// Recomputes the view from the stack's transform and canvas and
    /// repaints at once (unless held).
    virtual void refitView();
    /// The answers to the gesture messages of the main window.
    void beginGestureTransform();
    void applyGestureTransform(float zoom, float offsetX, float offsetY, float rotation,
                               float centreX, float centreY);
    void endGestureTransform(bool refresh);
    /// True while a pan, zoom or turn of the view is under way.
    static bool isNavigating();

    // ------------------------------------------------------------------
    // Holds and repaints.

    /// Sets the view's update hold and answers its previous value; while
    /// held, `refitView`, `redraw` and `redrawCanvas` do nothing, and the
    /// paint core's idle work waits.
    bool holdDisplay(bool hold);
    bool holdUpdates(bool hold) { return holdDisplay(hold); }
    bool isDisplayHeld() const { return held_; }
    bool areUpdatesHeld() const { return held_; }
    /// Repaints the view (unless held).
    virtual void redraw();
    /// Marks the whole canvas dirty and repaints (unless held).
    void redrawCanvas();
    /// Invalidates the whole window and updates it at once.
    void repaint();
    /// Invalidates the window rows of a view box; they paint with the next
    /// update.
    void invalidateViewBox(const ImageBox& box);
    /// The canvas and the scroll bars follow the stack.
    void updateView();
    /// How often the view was repainted through the controller.
    int32_t repaintCount() const { return repaints_; }

    /// Set when the canvas size changed and the layout must follow.
    void setLayoutChanged(bool changed) { layoutChanged_ = changed; }
    bool layoutChanged() const { return layoutChanged_; }

    // ------------------------------------------------------------------
    // Coordinates.

    /// Screen pixels (rounded half away from zero) to view pixels.
    void screenToView(float& x, float& y) const;
    /// View pixels to screen pixels (rounded half away from zero).
    void viewToScreen(float& x, float& y) const;
    /// The pointer in view pixels; false when it cannot be told.
    bool pointerPosition(float& x, float& y) const;

    // ------------------------------------------------------------------
    // Cursor and tooltips.

    /// Shows the cursor of a kind (`TpCanvasCursor`) over the canvas.
    void setCursor(int32_t kind);
    int32_t cursorKind() const { return cursorKind_; }

    /// Tooltip text: shown after 1500 ms, or at once while one is shown or
    /// about to be hidden; an unchanged text does nothing.
    void showTooltip(const ktString::IString& text);
    /// Hides at once, or after 500 ms (a pending show is cancelled).
    void hideTooltip(bool immediate);
    bool isTooltipShown() const { return tooltipShown_; }
    const ktString::IString& tooltipText() const { return tooltipText_; }

    // ------------------------------------------------------------------
    // Busy state.

    /// Answers the previous value. While busy no pen or view signal is
    /// emitted; clearing refreshes the panes.
    virtual bool setBusy(bool busy);
    bool isBusy() const { return busy_; }

    // ------------------------------------------------------------------
    // Scroll bars.

    /// Shows or hides the window's scroll bars ("UseScrollBar").
    void setScrollBarsVisible(bool visible);
    bool scrollBarsVisible() const { return scrollBarsVisible_; }
    /// Both bars from the current view: the canvas plus half a view on
    /// every side is the range, the view the page.
    void updateScrollBars();
    /// Moves the view so that the bar shows the message's state.
    void applyScrollBarMessage(const TpScrollBarMessage& message);
    /// A bar of the window moved: the tool manager's signal, or (with no
    /// listener) the move applied at once.
    void scrollBarMoved(const TpScrollBarMessage& message);
    /// The mouse wheel turned by `delta` (120 a notch, positive away from
    /// the user); sideways with Shift held.
    void wheelTurned(int32_t delta, bool sideways);

    // ------------------------------------------------------------------
    // Pen.

    void penDown(const TpPenEvent& event);
    void penDrag(const TpPenEvent& event);
    void penMove(const TpPenEvent& event);
    void penUp(const TpPenEvent& event);
    /// The right button opens the requested marking menu.
    void rightButtonDown(const TpPenEvent& event);
    void pointerLeft();
    void pointerRested();
    /// The pen's eraser end is in use (or no more).
    void setPenFlipped(bool flipped);
    bool isPenFlipped() const { return penFlipped_; }
    void discardPendingInput();
    void discardQueuedPenMessages();
    /// The pen devices read their settings again.
    virtual void refreshPenDevices();

    /// The marking menu to open at the next pen down (cleared at every pen
    /// up); number 0..6.
    void requestMarkingMenu(int32_t number);
    /// The next pen down reaches the tools again (the number stays for the
    /// right button).
    void withdrawMarkingMenuRequest() { markingMenuRequested_ = false; }
    bool isMarkingMenuRequested() const { return markingMenuRequested_; }
    int32_t markingMenuNumber() const { return markingMenuNumber_; }

    // ------------------------------------------------------------------
    // Symmetry, lagoon, preferences.

    void toggleSymmetryX();
    void toggleSymmetryY();
    static bool isSymmetryXOn();
    static bool isSymmetryYOn();

    /// The current colour with alpha 1; white becomes (and stays) black.
    ktColor lagoonColor();
    void setLagoonColor(const ktColor& colour) { lagoonColor_ = colour; }
    /// Full screen, then the lagoon's handedness and nub mode.
    void setLagoonLayout(bool isNub, bool isFullScreen, bool isLeftHanded);

    int32_t& showBrushCursor() const { return *showBrushCursor_; }
    bool& useScrollBar() const { return *useScrollBar_; }
    bool& autoCollapse() const { return *autoCollapse_; }
    int32_t& prefStartPage() const { return *prefStartPage_; }
    bool& isFullScreen() const { return *isFullScreen_; }
    bool& isNub() const { return *isNub_; }
    bool& displayLayerThumbnail() const { return *displayLayerThumbnail_; }
    bool& displayLayerTextName() const { return *displayLayerTextName_; }
    int32_t& initialBrushId() const { return *initialBrushId_; }
    int32_t& initialNuvexId() const { return *initialNuvexId_; }
    int32_t& initialNuvexGroupId() const { return *initialNuvexGroupId_; }
    /// Stores the marker colour picked last and the view it was picked in.
    void setNuvexSelection(int32_t index, int32_t viewId);

    // ------------------------------------------------------------------
    // Warnings of the brush.

    void warnLockedTransparency();
    void warnWhiteMarker();
    void warnEmptyLayerForBlur();

    // ------------------------------------------------------------------
    // Signals.

    /// Emits the tool manager's view-changed signal (not while busy).
    void notifyViewChanged();
    /// The window controller whose view this is follows the transform
    /// (its title's zoom figure).
    void tellWindowOfView();
    /// After every zoom, pan and turn of the view.
    ktRTB::SignalOf<> transformChanged;
    /// When the display scale changed (on a resize).
    ktRTB::SignalOf<> displayChanged;
    ktRTB::SignalOf<> scaleChanged;
    /// The view changed size.
    ktRTB::SignalOf<> resized;
    /// The pen moved over the canvas.
    ktRTB::SignalOf<> penMoved;

protected:
    // What the platform class answers for its window.

    /// Client to screen coordinates and back (identity without a window).
    virtual void clientToScreen(int32_t& x, int32_t& y) const;
    virtual void screenToClient(int32_t& x, int32_t& y) const;
    /// The pointer in client coordinates.
    virtual bool pointerClientPosition(int32_t& x, int32_t& y) const;
    /// Shows the cursor resource (null: the standard arrow).
    virtual void showCursor(const char16_t* file);
    /// Shows the tooltip text, or hides it (null).
    virtual void presentTooltip(const ktString::IString* text);
    /// Shows or hides the bars; sets one bar (position and visible part as
    /// fractions).
    virtual void showScrollBars(bool visible);
    virtual void setScrollBar(bool vertical, float position, float visibleFraction);
    /// Whether the canvas can be turned (rotation on, driver usable).
    virtual bool canRotate() const;

private:
    static void onTooltipTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
    void stopTooltipTimer();
    void startTooltipTimer(uint32_t delayMs, bool show);
    void tooltipTimerFired(uintptr_t id);

    bool emitsSignals() const { return !busy_; }
    bool drawingToolOnTextLayer() const;
    void refuseOnTextLayer();
    /// The canvas box the transform maps (the current stack's canvas
    /// bounds); false without a stack.
    bool canvasBox(float& x, float& y, float& width, float& height) const;
    void placeView(float zoom, float offsetX, float offsetY);
    void followViewSize();
    void afterViewChange();

    int32_t viewWidth_ = 0;
    int32_t viewHeight_ = 0;
    bool held_ = false;
    bool layoutChanged_ = false;
    int32_t repaints_ = 0;
    bool busy_ = false;
    float lastDisplayScale_ = 1.0f;
    TpLayerStackView* view_ = nullptr;

    int32_t cursorKind_ = 0;

    ktString::IString tooltipText_;
    bool tooltipShown_ = false;
    uintptr_t tooltipTimer_ = 0;
    bool tooltipTimerShows_ = false;

    bool scrollBarsVisible_ = false;

    bool penFlipped_ = false;
    bool markingMenuRequested_ = false;
    int32_t markingMenuNumber_ = 0;

    ktColor lagoonColor_{0.0f, 0.0f, 0.0f, 1.0f};

    int32_t* showBrushCursor_;
    bool* useScrollBar_;
    bool* autoCollapse_;
    int32_t* prefStartPage_;
    bool* isFullScreen_;
    bool* isNub_;
    bool* displayLayerThumbnail_;
    bool* displayLayerTextName_;
    int32_t* initialBrushId_;
    int32_t* initialNuvexId_;
    int32_t* initialNuvexGroupId_;
};
