#pragma once

#include <cstdint>

/// The cursors of the canvas window, by the kinds the tools ask for.
namespace TpCanvasCursor {

enum Kind : int32_t {
    Brush = 0,
    Select = 1,
    Lasso = 2,
    Pan = 3,
    Move = 4,
    Rotate = 5,
    Scale = 6,
    Zoom = 7,
    Resize = 8,
    Arrow = 9,
    Crop = 10,
    EyeDropper = 11,
    Refusal = 13,
    FloodFill = 14,
    WarpMove = 15,
    WarpRotate = 16,
};

/// The cursor resource of a kind, or null for the standard arrow (kind 9
/// and every kind without a cursor of its own). The brush cursor follows
/// the "Show Brush Cursor" preference: 0 never (the empty cursor), 1
/// always, 2 unless ink input runs (whose pen shows its own cursor).
const char16_t* fileOf(int32_t kind, int32_t showBrushCursor, bool inkActive);

} // namespace TpCanvasCursor
