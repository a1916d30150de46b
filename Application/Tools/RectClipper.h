#pragma once

#include "Application/Tools/TpViewPoint.h"

#include <vector>

/// Clips a closed polygon against an axis-aligned rectangle (Sutherland and
/// Hodgman): the vertices run one by one through a chain of four edge
/// stages, the right edge, the top edge, the left edge and the bottom edge
/// in that order; a point on an edge counts as inside. When the input
/// ends, each stage in turn closes its part of the polygon with its own
/// first vertex.
///
/// A value; one clip at a time. Threads: any.
class RectClipper {
public:
    /// Clips `polygon` to the rectangle (x, y, width, height) into `out`,
    /// which is emptied first; `out` is empty when nothing remains.
    void clip(const std::vector<TpViewPoint>& polygon, float x, float y, float width, float height,
              std::vector<TpViewPoint>& out);

private:
    struct Stage {
        TpViewPoint first;
        TpViewPoint previous;
        bool previousInside = false;
        bool started = false;
    };

    void push(int stage, const TpViewPoint& point);
    bool inside(int stage, const TpViewPoint& point) const;
    TpViewPoint crossing(int stage, const TpViewPoint& a, const TpViewPoint& b) const;

    Stage stages_[4];
    float edges_[4] = {};
    std::vector<TpViewPoint>* out_ = nullptr;
};

/// Even-odd test of the upward ray from `p`: inside when the ray meets an
/// odd count of edges. An edge counts when p.x lies in (min x, max x], not
/// both of its ends lie below p, it is at least 1e-6 wide, and its height
/// at p.x is at least p.y. So of a square's edges the right and top ones
/// hold their points, the left and bottom ones do not.
bool pointInPolygon(const std::vector<TpViewPoint>& polygon, const TpViewPoint& p);
