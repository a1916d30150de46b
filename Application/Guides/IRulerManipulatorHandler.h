#pragma once

class GuideFrame;

/// What the ruler's handles ask of the ruler. Points are view pixels in
/// the guide's frame (y down).
/// Threads: UI thread.
class IRulerManipulatorHandler {
public:
    struct Point {
        int x = 0, y = 0;
    };
    virtual ~IRulerManipulatorHandler() = default;

    virtual Point centre() const = 0;
    virtual void beginManipulation() = 0;
    virtual void endManipulation() = 0;
    /// The grabbed handle's pen position (rounded, clamped).
    virtual void moveTo(Point p) = 0;
    virtual void rotateTo(Point p) = 0;
    virtual void close() = 0;
    virtual void straighten() = 0;
    virtual void centreInView() = 0;
    /// The frame the handles turn their corners into overlay positions
    /// with.
    virtual const GuideFrame& frame() const = 0;
    /// The canvas window's size the handles stay inside.
    virtual void viewSize(int& width, int& height) const = 0;
};
