#include "Components/PaintCore/Memory/PolygonClip.h"

#include <cstddef>

namespace {

// One stage of the clip: the half-plane on one side of a horizontal or
// vertical line.
struct Stage {
    bool alongX;
    float limit;
    bool keepAbove; // inside when the value is >= limit, else <= limit

    float value(const PolygonPoint& p) const { return alongX ? p.x : p.y; }
    bool inside(const PolygonPoint& p) const {
        return keepAbove ? value(p) >= limit : value(p) <= limit;
    }
    // The point of the edge a-b on the stage's line (a and b on opposite
    // sides, so the two values differ).
    PolygonPoint crossing(const PolygonPoint& a, const PolygonPoint& b) const {
        const float t = (limit - value(a)) / (value(b) - value(a));
        if (alongX)
            return {limit, a.y + t * (b.y - a.y)};
        return {a.x + t * (b.x - a.x), limit};
    }
};

bool same(const PolygonPoint& a, const PolygonPoint& b) {
    return a.x == b.x && a.y == b.y;
}

// A point on a stage's line is inside it and also the crossing of the edge
// that leaves through it: such repeats are kept once.
void append(std::vector<PolygonPoint>& out, const PolygonPoint& p) {
    if (out.empty() || !same(out.back(), p))
        out.push_back(p);
}

void clipStage(const std::vector<PolygonPoint>& in, const Stage& stage,
               std::vector<PolygonPoint>& out) {
    out.clear();
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        const PolygonPoint& current = in[i];
        const PolygonPoint& previous = in[(i + n - 1) % n];
        const bool currentIn = stage.inside(current);
        if (currentIn != stage.inside(previous))
            append(out, stage.crossing(previous, current));
        if (currentIn)
            append(out, current);
    }
    if (out.size() > 1 && same(out.back(), out.front()))
        out.pop_back();
}

} // namespace

void clipPolygonToRect(const std::vector<PolygonPoint>& polygon, float x, float y, float width,
                       float height, std::vector<PolygonPoint>& out) {
    const Stage stages[4] = {
        {false, y, true}, {true, x, true}, {false, y + height, false}, {true, x + width, false}};
    std::vector<PolygonPoint> a = polygon, b;
    for (const Stage& stage : stages) {
        if (a.empty())
            break;
        clipStage(a, stage, b);
        a.swap(b);
    }
    out = a;
}
