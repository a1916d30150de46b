#pragma once

#include <cstdint>

class ktDictionary;

/// Where a tool's on-canvas puck (the handle it shows for its gesture) sat
/// when a gesture began, in view pixels. The pan-zoom and layer-transform
/// actions carry it so that a replayed gesture puts the puck where it was;
/// their dictionaries hold it as "puckOffsetX" and "puckOffsetY" (int).
/// A plain value.
struct TpPuckOffsets {
    int32_t x = 0;
    int32_t y = 0;

    /// Writes both keys.
    void write(ktDictionary& parameters) const;
    /// Reads each key that holds a number; the other keeps its value.
    void read(const ktDictionary& parameters);
};
