#pragma once

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSplineEval.h"

#include <cstddef>
#include <cstdint>

namespace agPrivate {

/// Working storage of one evaluation: L = max(6, m, nd), D = max(4, dim).
/// Each block of at most 65536 bytes lives in the frame of this function;
/// larger ones come from the work-block hook and are released before it
/// returns. A block that cannot be had, or orders beyond the evaluator's
/// limit, give -1 without calling f.
template <class F> __attribute__((noinline)) int withEvalWork(int m, int nd, int dim, F&& f) {
    if (m < 0 || dim < 1 || m > AG_MAX_EVAL_ORDER || nd > AG_MAX_EVAL_ORDER)
        return -1;
    int L = 6;
    if (m > L)
        L = m;
    if (nd > L)
        L = nd;
    int D = dim > 4 ? dim : 4;
    if (D > (1 << 20))
        return -1;
    const size_t ptrBytes = sizeof(double*) * static_cast<size_t>(L + 1);
    const size_t pointBytes =
        sizeof(double) * static_cast<size_t>(L + 1) * static_cast<size_t>(D + 1);
    const size_t knotBytes = sizeof(double) * 2 * static_cast<size_t>(L);
    constexpr size_t kStackLimit = 65536;
    AG_WORK_BLOCK* chain = nullptr;
    bool failed = false;
    auto block = [&](size_t bytes, void* stack) -> void* {
        if (stack != nullptr)
            return stack;
        void* p = ag_work_alloc(&chain, bytes);
        if (p == nullptr)
            failed = true;
        return p;
    };
    auto* outputs = static_cast<double**>(
        block(ptrBytes, ptrBytes <= kStackLimit ? __builtin_alloca(ptrBytes) : nullptr));
    auto* points = static_cast<double**>(
        block(ptrBytes, ptrBytes <= kStackLimit ? __builtin_alloca(ptrBytes) : nullptr));
    auto* pointBlock = static_cast<double*>(
        block(pointBytes, pointBytes <= kStackLimit ? __builtin_alloca(pointBytes) : nullptr));
    auto* knots = static_cast<double*>(
        block(knotBytes, knotBytes <= kStackLimit ? __builtin_alloca(knotBytes) : nullptr));
    int r = -1;
    if (!failed) {
        for (int i = 0; i <= L; ++i) {
            points[i] = pointBlock + static_cast<size_t>(i) * static_cast<size_t>(D + 1);
            outputs[i] = nullptr;
        }
        AG_EVAL_WORK work{points, outputs, knots, L};
        r = f(work);
    }
    ag_work_free_all(&chain);
    return r;
}

/// ag_spline_eval of the point alone at t on the span at bs->node, when
/// the 2m nodes from run (m - 1 before bs->node) lie in an array in list
/// order, as the nodes of an intact spline block do: the same bits, with
/// the nodes read by index.
int splineEvalPointInRun(double t, AG_SPLINE* bs, AG_CNODE* run, double* P);

/// A span of a spline gathered once (its knots and control points read
/// from the list) for many evaluations of the point and its first nd
/// derivatives, as a search inside one span makes them.
struct SplineSpan {
    AG_SPLINE* bs = nullptr; ///< null when not gathered
    int nd = 0;
    int kind = 0; ///< which form of the small kernel evaluates it
    double knots[16];
    const double* points[9];
    /// The plain cubic in three coordinates: the six knots and four points
    /// in each half's order (1: mirrored, for the half nearer the end).
    double cubicKnots[2][6];
    const double* cubicPoints[2][4];
};

/// Gathers the span at bs->node for nd derivatives: false, with nothing
/// gathered, when ag_spline_eval would not take its small kernel for that
/// spline or the list does not hold the span (ag_spline_eval then gives the
/// answer). Valid while the spline's knots and points are left as they are.
bool splineSpanGather(AG_SPLINE* bs, int nd, SplineSpan* span);
/// ag_spline_eval(t, span.nd, span.bs, out) with bs->node at the gathered
/// span, on the gathered knots and points: the same operations, the same
/// bits and the same status.
int splineSpanEval(const SplineSpan& span, double t, double* const* out);
/// ag_spline_eval(t, 0, span.bs, {P}) with bs->node at the gathered span:
/// the point alone, by the kernel that evaluation takes, on the gathered
/// knots and points (the same bits and the same status).
int splineSpanEvalPoint(const SplineSpan& span, double t, double* P);

} // namespace agPrivate
