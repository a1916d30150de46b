#pragma once

#include <cstdint>

/// A move of one of the canvas window's scroll bars, as the scroll-bar
/// signal of the tool manager carries it. A plain value.
struct TpScrollBarMessage {
    /// Kinds of move.
    enum Kind : int32_t {
        LineUp = 1,
        LineDown = 2,
        PageUp = 3,
        PageDown = 4,
        ThumbPosition = 5, ///< the thumb was released at `position`
        ThumbTrack = 6,    ///< the thumb is being dragged, at `position`
    };

    TpScrollBarMessage() = default;
    TpScrollBarMessage(int32_t b, int32_t k, float p) : bar(b), kind(k), position(p) {}

    /// 0 the horizontal bar, 1 the vertical one.
    int32_t bar = 0;
    int32_t kind = 0;
    /// How far the thumb is along its way, 0..1 (0 left or top).
    float position = 0.0f;
};
