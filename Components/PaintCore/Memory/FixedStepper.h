#pragma once

#include <cstdint>

/// Two-coordinate fixed-point stepper with which warps walk a quad: one
/// stepper down each side edge, one across each destination row. Fixed point
/// is value x 65535 (not 65536): a float v becomes trunc(v x 65535 + 0.5),
/// and the integer pixel of a fixed value is value >> 16, so an exact
/// integer k (1 <= k < 65536) lands on pixel k - 1. A plain value record.
struct FixedStepper {
    int32_t startU = 0, startV = 0;
    int32_t endU = 0, endV = 0;
    int32_t curU = 0, curV = 0;
    int32_t stepU = 0, stepV = 0;

    /// start = current = the fixed start point; end = the fixed end point;
    /// then setSteps(steps).
    void setRange(float uStart, float vStart, float uEnd, float vEnd, float steps);
    /// Per axis, in single precision: trunc(((end - start) / 65535 x (1 /
    /// steps)) x 65535 + 0.5).
    void setSteps(float steps);
    /// Adds the steps to the current point and writes it out.
    void advance(int32_t* u, int32_t* v);
    ~FixedStepper() {}

    static int32_t toFixed(float v);
};

/// The same stepper under the name the warp kernels use.
using EdgeStepper = FixedStepper;
