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

    /// Rebuilds the table for the source range [from, to] of an axis of
    /// `size` pixels: entry i holds, in 24.8 fixed point, the source
    /// coordinate (dstStart + i) / scale - 0.5, clamped to low below and to
    /// size - 2 above (size - 1 when the axis magnifies under a nearest
    /// reduction filter or reduces under a nearest magnification filter).
    /// An empty range (to <= from) leaves the table empty. False, with the
    /// table empty, when its memory cannot be had.
    bool build(uint32_t from, uint32_t to, int32_t low, int32_t size);
    /// Rebuilds only when from lies before the recorded start or the
    /// recorded end lies before to. A build records no end, so every
    /// request with a positive end rebuilds; only the filters and the
    /// allocation's owner carry over between renders.
    bool ensure(uint32_t from, uint32_t to, int32_t low, int32_t size);
    /// Number of entries (0 when empty).
    int32_t count() const { return data ? dstEnd - dstStart + 1 : 0; }
    /// The entry of output coordinate d, the nearest entry for a coordinate
    /// outside the table; 0 for an empty table.
    int32_t at(int32_t d) const;
};
