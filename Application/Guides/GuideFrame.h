#pragma once

#include "Application/Tools/TpPenEvent.h"

#include <cstdint>

/// The one place where a guide's own frame meets the canvas view's. Guides
/// keep their geometry in view pixels with y growing downward from the top
/// edge of the canvas window (their layouts, angles and read-out placement
/// read naturally that way); pen events, stroke points, overlay corners and
/// images count y upward from the bottom edge. Every value that crosses
/// that boundary goes through one of these conversions, in both
/// directions, so that no guide flips a coordinate on its own.
/// A plain value; the guide renews the height whenever the window changes.
class GuideFrame {
public:
    GuideFrame() = default;
    explicit GuideFrame(int32_t height) : height_(height) {}

    void setHeight(int32_t height) { height_ = height; }
    int32_t height() const { return height_; }

    /// A y of one frame in the other (the map is its own inverse).
    float flipY(float y) const { return static_cast<float>(height_) - y; }
    /// The pen's pixel position in the guide's frame (x × scale, H − y ×
    /// scale).
    void penPixel(const TpPenEvent& event, float& x, float& y) const {
        x = event.pixelX();
        y = flipY(event.pixelY());
    }
    /// The pen's pixel position rounded as the handles count it: 0.5 added,
    /// then truncated toward zero.
    void roundedPenPixel(const TpPenEvent& event, int32_t& x, int32_t& y) const {
        float fx = 0.0f, fy = 0.0f;
        penPixel(event, fx, fy);
        x = static_cast<int32_t>(fx + 0.5f);
        y = static_cast<int32_t>(fy + 0.5f);
    }
    /// The lower-left corner's y of an overlay whose top edge is at `top`
    /// in the guide's frame: H − top − image height.
    int32_t overlayBottom(int32_t top, int32_t imageHeight) const {
        return height_ - top - imageHeight;
    }
    /// An angle measured in the guide's frame (clockwise on screen) as the
    /// image library turns pictures (counter-clockwise with y up).
    static float imageAngle(float degrees) { return -degrees; }
    /// The direction of a vector in the guide's frame, in [0, 2π): straight
    /// down is π/2 (1.5707964), straight up 3π/2 (4.712389).
    static double directionOf(float vx, float vy);

private:
    int32_t height_ = 0;
};
