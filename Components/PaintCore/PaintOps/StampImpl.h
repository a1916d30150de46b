#pragma once

#include "Components/PaintCore/Memory/ImageBox.h"

class PaintOps;
class Stamp;

/// A stamp renderer: places the image of its bound stamp into the target of
/// the paint operations it draws through. SoftPaintOps owns one renderer of
/// each kind it has needed and calls the active one for every stamp position
/// of a run: begin, render for each position, end.
///
/// The brush library implements the renderers (the plain image renderer, the
/// separate-buffer renderer and the feedback renderer) and registers their
/// creators in the brush table; this library only calls them.
/// Ownership: paintOps is not owned. Threads: the painting thread.
class StampImpl {
public:
    explicit StampImpl(PaintOps* ops = nullptr) : paintOps(ops) {}
    virtual ~StampImpl();
    StampImpl(const StampImpl&) = delete;
    StampImpl& operator=(const StampImpl&) = delete;

    /// Renders the bound stamp centred at (x, y) (positions arrive shifted by
    /// -0.5 so that the stamp's centre is the pixel centre) and sets x, y, nx
    /// and ny of changed to the region it changed. 0 on success.
    virtual int render(float x, float y, ImageBox* changed) = 0;
    /// Starts a run of stamps. 0 on success.
    virtual int begin() { return 0; }
    /// Ends a run of stamps.
    virtual void end() {}
    /// A stamp is bound.
    virtual bool isReady() = 0;
    /// stamp is the bound one.
    virtual bool usesStamp(Stamp* stamp) = 0;
    /// Binds stamp (observing it), or unbinds for null; answers isReady.
    virtual bool setStamp(Stamp* stamp) = 0;

    PaintOps* paintOps;
};
