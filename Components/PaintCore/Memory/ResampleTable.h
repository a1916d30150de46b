#pragma once

#include <cstdint>

/// Per-axis source-coordinate table of the zoom kernels: for every output
/// coordinate from dstStart to dstEnd, the source coordinate it samples in
/// 24.8 fixed point. Owned by its placement (a memory image or a smart
/// image's placement); the data comes from ktMalloc.
struct ResampleTable {
    int32_t* data = nullptr;
    int32_t dstStart = 0;
    int32_t dstEnd = 0;
    uint32_t srcFrom = 0;
    uint32_t srcTo = 0;
    int32_t minFilter = 1; ///< the image's filters when the table was last checked
    int32_t magFilter = 1;
    float scale = 1.0f; ///< zoom factor of the axis

    ResampleTable() = default;
    ResampleTable(const ResampleTable&) = delete;
    ResampleTable& operator=(const ResampleTable&) = delete;
    /// Releases the table (reset).
    ~ResampleTable();

    /// Frees the data and clears the ranges; filters and scale stay.
    void reset();
    /// Resets the table and stores s when s differs from the scale (exact
    /// comparison), so an unchanged factor keeps its table.
    void setScale(float s);
};
