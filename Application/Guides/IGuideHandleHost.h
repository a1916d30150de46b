#pragma once

class GuideFrame;

/// What every guide handle needs of the guide that owns it, whatever the
/// guide: the frame that turns the handle's corner into an overlay
/// position, and the canvas window's size the handle stays inside.
/// Points are view pixels in the guide's frame (y down).
/// Threads: UI thread.
class IGuideHandleHost {
public:
    struct Point {
        int x = 0, y = 0;
    };
    virtual ~IGuideHandleHost() = default;

    virtual const GuideFrame& frame() const = 0;
    virtual void viewSize(int& width, int& height) const = 0;
};
