#pragma once

#include "Application/Guides/IGuideHandleHost.h"

struct TpPenEvent;

/// One on-canvas handle of a guide: a picture in an overlay element of the
/// canvas view that the pen grabs. Positions are the handle's centre in
/// view pixels of the guide's frame (y down).
/// Ownership: the guide owns its handles while it is shown.
/// Threads: UI thread.
class IRulerManipulator {
public:
    using Point = IGuideHandleHost::Point;
    virtual ~IRulerManipulator() = default;

    /// Loads the pictures and adds the overlay element.
    virtual void create() = 0;
    /// Removes the overlay element and releases the pictures.
    virtual void destroy() = 0;
    /// Overlay opacity 1 / 0.
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void setPosition(Point p) = 0;
    virtual Point position() const = 0;
    /// The pen is on the handle (the closed box of its picture).
    virtual bool hitTest(const TpPenEvent& event) const = 0;
    virtual void beginDrag(const TpPenEvent& event) = 0;
    virtual void drag(const TpPenEvent& event) = 0;
    virtual void endDrag(const TpPenEvent& event) = 0;
    virtual void doubleTap() {}
    /// 0 normal, 1 hover, 2 pressed: the picture shown.
    virtual void setState(int state) = 0;
    virtual int width() const = 0;
};
