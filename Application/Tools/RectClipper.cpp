/*
 * Cuts a polygon down to a rectangle and, separately, tests whether a point lies in a polygon.
 * clip feeds the vertices to push, which calls itself for the next stage with what the current one
 * lets through, so no polygon is stored between stages. Stage state, edges and the output pointer
 * live in the object and hold for one clip call only.
 */
#include "Application/Tools/RectClipper.h"

#include <cmath>
#include <cstddef>

namespace {

// The stages in chain order and the edge each keeps the points on the
// inner side of.
enum ClipStage { kClipRight = 0, kClipTop = 1, kClipLeft = 2, kClipBottom = 3 };

} // namespace

void RectClipper::clip(const std::vector<TpViewPoint>& polygon, float x, float y, float width,
                       float height, std::vector<TpViewPoint>& out) {
    // Emptied before polygon is read, so the two must be different vectors.
    out.clear();
    out_ = &out;
    edges_[kClipRight] = x + width;
    edges_[kClipTop] = y + height;
    edges_[kClipLeft] = x;
    edges_[kClipBottom] = y;
    // Otherwise a stage would close onto the first vertex of the previous clip.
    for (Stage& stage : stages_)
        stage = Stage();
    for (const TpViewPoint& point : polygon)
        push(kClipRight, point);
    // Each stage closes its part with its own first point; what that lets
    // through runs down the rest of the chain before the next stage closes.
    for (int stage = kClipRight; stage <= kClipBottom; ++stage) {
        if (stages_[stage].started)
            push(stage, stages_[stage].first);
    }
    out_ = nullptr;
}

bool RectClipper::inside(int stage, const TpViewPoint& point) const {
    switch (stage) {
    case kClipRight:
        return point.x <= edges_[kClipRight];
    case kClipTop:
        return point.y <= edges_[kClipTop];
    case kClipLeft:
        return point.x >= edges_[kClipLeft];
    default:
        return point.y >= edges_[kClipBottom];
    }
}

TpViewPoint RectClipper::crossing(int stage, const TpViewPoint& a, const TpViewPoint& b) const {
    const float e = edges_[stage];
    // The divisor is not zero, as push asks only when a and b lie on different sides. With e = 10,
    // (8, 0) to (12, 4) crosses at (10, 2).
    if (stage == kClipRight || stage == kClipLeft)
        return {e, a.y + (e - a.x) * (b.y - a.y) / (b.x - a.x)};
    return {a.x + (e - a.y) * (b.x - a.x) / (b.y - a.y), e};
}

void RectClipper::push(int stage, const TpViewPoint& point) {
    if (stage > kClipBottom) {
        out_->push_back(point);
        return;
    }
    Stage& s = stages_[stage];
    const bool in = inside(stage, point);
    if (!s.started) {
        // The first vertex is only kept here; it is passed on, if inside, when clip pushes it
        // again to close the stage.
        s.started = true;
        s.first = point;
    } else if (in) {
        if (!s.previousInside)
            push(stage + 1, crossing(stage, s.previous, point));
        push(stage + 1, point);
    } else if (s.previousInside) {
        push(stage + 1, crossing(stage, s.previous, point));
    }
    s.previous = point;
    s.previousInside = in;
}

bool pointInPolygon(const std::vector<TpViewPoint>& polygon, const TpViewPoint& p) {
    const size_t n = polygon.size();
    bool inside = false;
    for (size_t j = 0; j < n; ++j) {
        const TpViewPoint& a = polygon[j];
        const TpViewPoint& b = polygon[(j + 1) % n];
        const float minX = a.x < b.x ? a.x : b.x;
        const float maxX = a.x < b.x ? b.x : a.x;
        // Half open, so a corner shared by edges spanning 0 to 5 and 5 to 10 counts once at x = 5.
        if (!(minX < p.x && p.x <= maxX))
            continue;
        if (!(a.y > p.y || p.y <= b.y))
            continue;
        if (std::fabs(b.x - a.x) < 1e-6f)
            continue;
        const float height = a.y + (p.x - a.x) * (b.y - a.y) / (b.x - a.x);
        if (height >= p.y)
            inside = !inside;
    }
    return inside;
}
