#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Geometry/Kernel/agRecords.h"

#include <cstdint>

/// The work object of compact surfaces: a square grid of control points of
/// one patch with its local knots in u and v, and the tensor de Boor
/// triangles with divided differences (two-variable quotient rule for
/// rational grids, total orders up to 4) that give the point and its
/// partial derivatives in the order S, Su, Sv, Suu, Suv, Svv, ... Elements
/// hold four doubles: three coordinates with or without a weight, or four
/// without one; other widths are refused. Pooled like the spline evaluator.
/// Threads: an evaluator is used by one thread; only the pool is shared.

namespace ktAG {

class agCompactSurface;

class agCompactSurfaceEval {
public:
    agCompactSurfaceEval() = default;
    virtual ~agCompactSurfaceEval();
    agCompactSurfaceEval(const agCompactSurfaceEval&) = delete;
    agCompactSurfaceEval& operator=(const agCompactSurfaceEval&) = delete;

    /// Sizes the evaluator; false (nothing changed) for widths other than
    /// dim 3 with dimh 3 or 4, or dim 4 with dimh 4.
    bool setup(int mu, int mv, int dim, int dimh);
    /// Grows the grid to side x side; never shrinks.
    void reserve(int side);
    /// Derivatives of total order 0..k into outputs, entry s(s + 1)/2 + j
    /// holding u-order s - j and v-order j; null entries skipped.
    void compute(int k, double** outputs);

    double* element(int a, int b) { return rows[a] + b * elementStride; }

    bool uForward = true;
    bool vForward = true;
    int32_t mu = 0;
    int32_t mv = 0;
    int32_t capacity = 0;
    int32_t dim = 0;
    int32_t dimh = 0;
    bool rational = false;
    double u = 0.0;
    double v = 0.0;
    int32_t uSpan = 0;
    int32_t vSpan = 0;
    double* buffer = nullptr;
    double* uKnots = nullptr;
    double* vKnots = nullptr;
    double* grid = nullptr;
    double** rows = nullptr;
    int32_t rowStride = 0;
    int32_t elementStride = 4;
};

/// Idle surface evaluators (pointers), last in first out.
extern ktDynArray surfaceEvalPool;

/// Null when the widths are refused.
agCompactSurfaceEval* acquireSurfaceEval(int mu, int mv, int dim, int dimh);
void releaseSurfaceEval(agCompactSurfaceEval* eval);
agCompactSurfaceEval* acquireSurfaceEvalForSurface(const AG_SURFACE* srf);

} // namespace ktAG
