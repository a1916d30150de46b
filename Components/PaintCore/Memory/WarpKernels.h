#pragma once

#include <cstdint>
#include <memory>

#include "Components/PaintCore/Memory/RenderKernels.h"
#include "Components/PaintCore/Memory/QuadSolver.h"

/// The quad warp of the in-memory image: every pixel (j, i) of an outW x
/// outH output (rows of outW pixels) is mapped through a solver to a source
/// point and sampled there. Pixels the quad does not cover, and pixels whose
/// source point falls outside the part of the image the filter needs, are
/// left as they are, so the caller prepares the output first.
/// Threads: no state; the weight table must be built for the cubic kernels.

/// The solver warpQuad uses: a corner-pin solver for a quad that is not a
/// parallelogram unless forcePerspective, else a perspective solver.
std::unique_ptr<QuadSolver> makeWarpSolver(const ktQuad& quad, float imageW, float imageH,
                                           bool forcePerspective, double exponentX,
                                           double exponentY);

int32_t warpNearest4(const RenderSource& src, const QuadSolver& solver, void* buffer, int32_t outW,
                     int32_t outH);
int32_t warpNearest1(const RenderSource& src, const QuadSolver& solver, void* buffer, int32_t outW,
                     int32_t outH);
int32_t warpBilinear4(const RenderSource& src, const QuadSolver& solver, void* buffer, int32_t outW,
                      int32_t outH);
int32_t warpBilinear1(const RenderSource& src, const QuadSolver& solver, void* buffer, int32_t outW,
                      int32_t outH);
int32_t warpBicubic4(const RenderSource& src, const QuadSolver& solver, void* buffer, int32_t outW,
                     int32_t outH);
int32_t warpBicubic1(const RenderSource& src, const QuadSolver& solver, void* buffer, int32_t outW,
                     int32_t outH);
