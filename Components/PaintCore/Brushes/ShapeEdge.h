#pragma once

/// One straight edge of an outline, from (x, y) to (x + dx, y + dy). A
/// closed outline is all its edges, in any order and orientation.
struct ShapeEdge {
    float x;
    float y;
    float dx;
    float dy;
};
