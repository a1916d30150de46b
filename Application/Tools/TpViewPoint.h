#pragma once

/// A point in view pixels (x from the left edge, y up from the bottom edge
/// of the canvas view). A plain value.
struct TpViewPoint {
    float x = 0.0f;
    float y = 0.0f;
};
