#pragma once

#include <cstdint>

/// The cubic B-spline weights of the filtered render kernels: one table of
/// 256 entries indexed by the fraction byte of a sample position. Entry i
/// holds four byte weights out of 256 for the fraction (i + 0.5) / 256:
/// byte 0 for the tap one step before the sample position, byte 1 at it,
/// byte 2 one after and byte 3 two after. Every entry sums to exactly 256, so
/// a uniform region stays uniform.
///
/// Built once per process on first use and never freed.
/// Threads: the first build is not locked; renders run on one thread at a
/// time (the UI thread, or the worker while it waits).

/// Fills the table and marks it built.
void buildBSplineWeights();
/// Builds the table unless it is built.
void ensureBSplineWeights();
/// The table (ensure first).
const uint32_t* bsplineWeights();
