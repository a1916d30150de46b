#pragma once

#include "Application/Guides/IGuideHandleHost.h"

/// What the ruler's handles ask of the ruler. Points are view pixels in
/// the guide's frame (y down).
/// Threads: UI thread.
class IRulerManipulatorHandler : public IGuideHandleHost {
public:
    virtual Point centre() const = 0;
    virtual void beginManipulation() = 0;
    virtual void endManipulation() = 0;
    /// The grabbed handle's pen position (rounded, clamped).
    virtual void moveTo(Point p) = 0;
    virtual void rotateTo(Point p) = 0;
    virtual void close() = 0;
    virtual void straighten() = 0;
    virtual void centreInView() = 0;
};
