/*
 * Works out the view's offset, zoom and rotation from two finger positions. begin must come first:
 * it stores the view and both fingers as the reference, and update computes from that reference
 * rather than from its last result, so rounding does not build up. lastPosted moves only when a
 * change is worth posting, so small steps add up until they pass a limit.
 */
#include "Application/Input/TransformTracker.h"

#include "Components/Base/Utility/ktLinearVector.h"

#include <cmath>
#include <numbers>

namespace {

constexpr float kRadiansPerDegree = std::numbers::pi_v<float> / 180.0f;

// Turns (a, b) by t radians; angles below the linear tolerance leave it.
void rotateByAngle(float t, float& a, float& b) {
    if (std::fabs(t) < 1e-6f)
        return;
    const float c = static_cast<float>(std::cos(double(t)));
    const float s = static_cast<float>(std::sin(double(t)));
    // A positive t turns clockwise with y up: (1, 0) by a quarter turn gives (0, -1).
    const float na = a * c + b * s;
    const float nb = b * c - a * s;
    a = na;
    b = nb;
}

} // namespace

// Answers a reference so that a clamp is installed by assigning to it; while null, the zoom is not
// limited.
void (*&TransformTracker::zoomClamp())(float&) {
    static void (*clamp)(float&) = nullptr;
    return clamp;
}

void TransformTracker::begin(const TpGestureStartView& view, const TouchContact& a,
                             const TouchContact& b) {
    start = current = lastPosted = view.transform;
    startPointA[0] = a.x;
    startPointA[1] = a.y;
    startPointB[0] = b.x;
    startPointB[1] = b.y;
    startDistance = ktLinear::distance2f(ktLinear::Point2f(a.x, a.y), ktLinear::Point2f(b.x, b.y));
    rotationAllowed = view.rotationAllowed;
}

bool TransformTracker::update(float ax, float ay, float bx, float by) {
    const float rot0 = start.rotation;
    const float cx = start.centreX;
    const float cy = start.centreY;

    float angle = rot0;
    if (rotationAllowed) {
        const float d = ktLinear::angle2f(
            ktLinear::Vector2f(startPointB[0] - startPointA[0], startPointB[1] - startPointA[1]),
            ktLinear::Vector2f(bx - ax, by - ay));
        angle = d / kRadiansPerDegree + rot0;
        // A turn of 12 from 350 degrees gives 362, then 2, which snaps to 0.
        if (angle > 360.0f)
            angle -= 360.0f;
        if (std::fabs(angle) < 3.0f || std::fabs(angle - 360.0f) < 3.0f)
            angle = 0.0f;
        else if (std::fabs(angle - 180.0f) < 3.0f)
            angle = 180.0f;
    }

    // Fingers that began on one pixel give no ratio: the zoom stays.
    const float distance =
        ktLinear::distance2f(ktLinear::Point2f(ax, ay), ktLinear::Point2f(bx, by));
    const float ratio = startDistance < 1e-6f ? 1.0f : distance / startDistance;
    float zoom = ratio * start.zoom;
    if (void (*clamp)(float&) = zoomClamp())
        clamp(zoom);

    // Finger A is the anchor. Example without rotation: offset 0, finger A resting at 100, ratio
    // 2. The point under it would go to 200, so the offset grows by 100 and, with the zoom
    // unclamped, the point stays under the finger.
    float px = -start.offsetX - cx;
    float py = -start.offsetY - cy;
    rotateByAngle(-rot0 * kRadiansPerDegree, px, py);
    px += cx;
    py += cy;
    const float ux = (startPointA[0] - px) * ratio + px - cx;
    const float uy = (startPointA[1] - py) * ratio + py - cy;
    float wx = ux;
    float wy = uy;
    rotateByAngle((rot0 - angle) * kRadiansPerDegree, wx, wy);
    wx += cx;
    wy += cy;
    float fx = wx - ax;
    float fy = wy - ay;
    rotateByAngle(angle * kRadiansPerDegree, fx, fy);

    current = ViewTransform{start.offsetX + fx, start.offsetY + fy, zoom, angle, cx, cy};
    if (nearlyEqual(lastPosted, current))
        return false;
    lastPosted = current;
    return true;
}

bool TransformTracker::nearlyEqual(const ViewTransform& last, const ViewTransform& now) {
    // Zoom is compared relative to the last one posted: 2.00 to 2.01 is 0.5 % and held back, 2.03
    // is 1.5 % and posted.
    return std::fabs(now.offsetX - last.offsetX) <= 2.0f &&
           std::fabs(now.offsetY - last.offsetY) <= 2.0f &&
           std::fabs(now.zoom - last.zoom) / last.zoom <= 0.01f &&
           std::fabs(now.rotation - last.rotation) <= 1.0f;
}
