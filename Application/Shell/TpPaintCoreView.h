#pragma once

#include <cstdint>

class ilImage;
struct ViewerParms;

/// The canvas view of one layer stack as the paint core reaches it through
/// the host table: the opaque view handle that host entry 22 answers is a
/// pointer to one of these. The document code's layer-stack view derives
/// from it (this library cannot link the document code) and installs the
/// factory that makes it (`TpPaintHostHooks::createLayerStackView`).
///
/// Ownership: reference counted through retain and release; the stack
/// holds one reference for its life, and the view deletes itself when the
/// last one goes.
/// Threads: the UI thread.
class TpPaintCoreView {
public:
    virtual ~TpPaintCoreView();

    virtual void retain() = 0;
    virtual void release() = 0;
    /// Composites the stack into the display image and shows it at once.
    virtual void redrawNow() = 0;
    /// Rebuilds the display image from the stack.
    virtual void updateDisplay(bool flag) = 0;
    /// Replaces a pending redraw by one after the delay (nothing while the
    /// view's drawing is suspended).
    virtual void requestRedraw(int32_t delayMs) = 0;
    virtual void cancelRedraw() = 0;
    virtual bool canRedraw() { return true; }
    virtual ViewerParms* viewerParms() = 0;
    /// Copies the parameters and rebuilds the display buffers.
    virtual void setViewerParms(ViewerParms* parms) = 0;
    /// The image the view draws into (held by its viewer parameters).
    virtual ilImage* displayImage() = 0;
    /// The handle of the stack the view was made for.
    virtual int32_t stackHandle() const = 0;
};
