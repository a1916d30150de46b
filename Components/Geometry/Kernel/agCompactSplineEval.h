#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Geometry/Kernel/agRecords.h"

#include <cstdint>

/// The work object a compact spline evaluates through: the local knots and
/// control points of one span, loaded by the spline, and the de Boor
/// triangle with divided differences (quotient rule for rational rows) that
/// turns them into the point and its derivatives. Evaluators keep their
/// buffers between uses and are recycled through a last-in-first-out pool
/// guarded by the library's lock hooks; with no lock hook installed a
/// released evaluator is deleted.
/// Threads: an evaluator is used by one thread; only the pool is shared.

namespace ktAG {

class agCompactSpline;

class agCompactSplineEval {
public:
    agCompactSplineEval() = default;
    virtual ~agCompactSplineEval();
    agCompactSplineEval(const agCompactSplineEval&) = delete;
    agCompactSplineEval& operator=(const agCompactSplineEval&) = delete;

    /// Sizes the evaluator for a degree and widths (dimh = dim + 1 when the
    /// rows carry a weight).
    void setup(int degree, int dim, int dimh);
    /// Keeps the buffers when rows fit and the widths are unchanged;
    /// otherwise reallocates exactly rows rows of the new widths.
    void reserve(int rows, int dim, int dimh);
    /// Point and derivatives 0..k from the loaded span into outputs (null
    /// entries skipped); derivatives above the degree are zero vectors.
    void compute(int k, double** outputs);

    /// Knot k (-degree .. degree + 1) of the loaded span.
    double& knot(int k) { return knots[k]; }

    bool forward = true;
    int32_t degree = 0;
    int32_t capacity = 0;
    int32_t dim = 0;
    int32_t dimh = 0;
    bool rational = false;
    double t = 0.0;
    int32_t span = 0;
    double* buffer = nullptr;
    double* knots = nullptr;
    double* rowBase = nullptr;
    double** rows = nullptr;
};

/// Idle spline evaluators (pointers), last in first out.
extern ktDynArray splineEvalPool;

agCompactSplineEval* acquireSplineEval(int degree, int dim, int dimh);
void releaseSplineEval(agCompactSplineEval* eval);
agCompactSplineEval* acquireSplineEvalFor(const agCompactSpline* spline);
agCompactSplineEval* acquireSplineEvalForSpline(const AG_SPLINE* bs);

} // namespace ktAG
