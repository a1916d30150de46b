#pragma once

#include <vector>

/// A point of a polygon in the plane, single precision.
struct PolygonPoint {
    float x = 0.0f;
    float y = 0.0f;
};

/// Clips a polygon (points in order, closed from the last back to the
/// first) to the axis-aligned rectangle (x, y, width, height), in four
/// stages: y >= top, x >= left, y <= top + height, x <= left + width. Each
/// stage passes on the points inside it and the crossings of the edges that
/// cross its line. The clipped polygon, in order, replaces `out`; fewer than
/// 3 points means nothing of the polygon lies in the rectangle.
/// Threads: any; a pure function.
void clipPolygonToRect(const std::vector<PolygonPoint>& polygon, float x, float y, float width,
                       float height, std::vector<PolygonPoint>& out);
