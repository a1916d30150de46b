#pragma once

#include <cstdint>

class TpSketchToolManager;

/// The controller of the canvas view: it owns the tool manager's use by the
/// view (the manager is made when the first view controller is), knows the
/// view's size, holds back repaints while a command changes the canvas in
/// several steps, and fits the canvas into the view.
///
/// The most recently made view controller is the current one until it is
/// deleted.
///
/// Ownership: the window controller owns it.
/// Threads: UI thread.
class TpSketchViewController {
public:
    TpSketchViewController();
    virtual ~TpSketchViewController();
    TpSketchViewController(const TpSketchViewController&) = delete;
    TpSketchViewController& operator=(const TpSketchViewController&) = delete;

    /// The current view controller, or null before the first view exists.
    static TpSketchViewController* current();

    TpSketchToolManager& toolManager() const;

    /// The view's client size in pixels.
    int32_t viewWidth() const { return viewWidth_; }
    int32_t viewHeight() const { return viewHeight_; }
    void setViewSize(int32_t width, int32_t height);

    /// Sets the display-hold flag and answers its previous value; while
    /// held, `refitView` and `redraw` do nothing.
    bool holdDisplay(bool hold);
    bool isDisplayHeld() const { return held_; }

    /// Set when the canvas size changed and the layout must follow.
    void setLayoutChanged(bool changed) { layoutChanged_ = changed; }
    bool layoutChanged() const { return layoutChanged_; }

    /// Recomputes the view from the canvas and repaints (unless held).
    virtual void refitView();
    /// Repaints the view (unless held).
    virtual void redraw();
    /// Fits the whole canvas into the view with a 1 % margin.
    virtual void zoomToFit();
    /// Shows the canvas at 100 %, centred.
    virtual void actualSize(bool redrawNow);

    /// How often the view was refitted or redrawn (the canvas view counts
    /// its repaints).
    int32_t repaintCount() const { return repaints_; }

private:
    int32_t viewWidth_ = 0;
    int32_t viewHeight_ = 0;
    bool held_ = false;
    bool layoutChanged_ = false;
    int32_t repaints_ = 0;
};
