#pragma once

#include "Application/Shell/TpPaintCoreView.h"
#include "Application/Shell/Win32/ViewerParms.h"

#include <cstdint>

/// The canvas view of a document's layer stack while no window shows it:
/// the stack composites into a display image held in memory, the size of
/// the canvas. The display image's bounds are the stack's canvas bounds, so
/// strokes, the composite and saves cover exactly the canvas. Redraw
/// requests have nothing to show and do nothing.
///
/// Ownership: reference counted through retain and release; the stack holds
/// one reference for its life and the view deletes itself when the last one
/// goes. Threads: the UI thread.
class TpLayerStackView : public TpPaintCoreView {
public:
    /// The paint core's view factory: a view for the stack, keeping a copy
    /// of the parameters (a display image in them is shared).
    static TpPaintCoreView* create(int32_t stackHandle, ViewerParms* parms);

    /// Gives the current stack's view a new, transparent display image of
    /// the canvas size (1..30000 a side) and lets the stack take it; false
    /// when there is no current stack, the size is out of range or the
    /// memory is not there.
    static bool setCurrentCanvasSize(int32_t width, int32_t height);

    void retain() override;
    void release() override;
    void redrawNow() override {}
    void updateDisplay(bool) override {}
    void requestRedraw(int32_t) override {}
    void cancelRedraw() override {}
    ViewerParms* viewerParms() override { return &parms_; }
    void setViewerParms(ViewerParms* parms) override;
    ilImage* displayImage() override { return parms_.displayImage.get(); }
    int32_t stackHandle() const override { return stackHandle_; }

private:
    TpLayerStackView(int32_t stackHandle, ViewerParms* parms);

    int32_t stackHandle_;
    int32_t references_ = 0;
    ViewerParms parms_;
};
