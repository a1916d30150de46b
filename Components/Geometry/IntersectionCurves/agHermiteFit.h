#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <cstddef>

/// Adaptive fitting of cubic B-splines to curves that the caller can only
/// evaluate point by point. The caller gives an interval with the point and
/// derivative at its start, middle and end, an evaluator for further
/// points and a tester that says whether an approximation is close enough.
/// Each interval becomes one cubic Bezier segment (handles from the end
/// tangents, fitted through the middle point); the segment is compared
/// with the true curve at up to seven inner points and a failing segment
/// is replaced by its two halves, down to a depth limit. Accepted segments
/// are joined into C1 cubic B-splines.
///
/// A point may be made of n components of dimensions d_1..d_n (D doubles
/// in all), each with its own curve parameter. In plain mode the whole
/// point is one curve and every component's spline shares one knot vector
/// over the caller's interval (of the first component). In three-curve
/// mode (start depth -3 with dimensions 3, 2, 2: a space curve and its two
/// parameter curves) each of the three is fitted and re-knotted on its own
/// over [0, L], L the length of the space curve's control polygon.
///
/// Results of a top-level call: 0 every segment passed; 1 some interval
/// below the top failed and its halves were stored; 1..7 the top interval
/// failed at that check point and was stored at the depth limit, 8 (9 at
/// depth 3 and beyond) its handles could not be formed; 10 the evaluator
/// failed and the current segment was stored; -1 interrupted, nothing
/// stored or unusable input (no splines made).
/// Memory: the accumulator's buffer and large scratch arrays come from the
/// library's allocation hook and are returned before the top-level call
/// ends; the output splines are the caller's.
/// Threads: one thread at a time (the interrupt poll counter is shared).

/// Evaluator: (depth, depth limit, data, n, dims, parameters, point and
/// derivative at the lower end, the same at the upper end, the new
/// parameters (component-wise midpoints), point out, derivative out);
/// negative on failure.
using AG_HERMITE_EVAL = int (*)(int depth, int depthLimit, void* data, int n, const int* dims,
                                const double* tLo, const double* PLo, const double* DLo,
                                const double* tHi, const double* PHi, const double* DHi,
                                const double* tNew, double* P, double* D);
/// Tester: (depth, depth limit, data, n, dims, true point, approximating
/// point), each D doubles; nonzero when the approximation is not good
/// enough.
using AG_HERMITE_TEST = int (*)(int depth, int depthLimit, void* data, int n, const int* dims,
                                const double* truePoint, const double* approx);

struct AG_HERMITE_CB;
/// The worker's own forms of the two callbacks: the record comes first so
/// that a wrapper can reach the caller's functions.
using AG_HERMITE_EVAL_WRAP = int (*)(const AG_HERMITE_CB* cb, int depth, int depthLimit, void* data,
                                     int n, const int* dims, const double* tLo, const double* PLo,
                                     const double* DLo, const double* tHi, const double* PHi,
                                     const double* DHi, const double* tNew, double* P, double* D);
using AG_HERMITE_TEST_WRAP = int (*)(const AG_HERMITE_CB* cb, int depth, int depthLimit, void* data,
                                     int n, const int* dims, const double* truePoint,
                                     const double* approx);

struct AG_HERMITE_CB {
    AG_HERMITE_EVAL_WRAP eval_wrap;
    AG_HERMITE_TEST_WRAP test_wrap;
    AG_HERMITE_TEST tester;
    AG_HERMITE_EVAL evaluator;
};

/// Accepted segments of one top-level call: control points (D doubles
/// each) followed by the parameter values in one buffer.
struct AG_HERMITE_ACC {
    int last;     ///< index of the last parameter stored, -1 when none
    int capacity; ///< parameters the buffer has room for
    int three;    ///< three-curve mode
    int D;        ///< total dimension
    size_t bytes; ///< size of the buffer
    double* params;
    double* buf;
};

/// The plain entry: fills a callbacks record with the standard wrappers
/// and runs the worker from depth 0 (or -3 for the three-curve mode).
int ag_hermite_fit(AG_HERMITE_TEST tester, AG_HERMITE_EVAL evaluator, void* data, int n,
                   const int* dims, const double* lower, const double* upper, const double* t0,
                   const double* P0, const double* D0, const double* tm, const double* Pm,
                   const double* Dm, const double* t1, const double* P1, const double* D1,
                   int depthLimit, int startDepth, AG_SPLINE** out);
/// The recursive worker; depth -3 or up to 0 is a top-level call.
int ag_hermite_fit_rec(const AG_HERMITE_CB* cb, void* data, int n, const int* dims,
                       const double* lower, const double* upper, const double* t0, const double* P0,
                       const double* D0, const double* tm, const double* Pm, const double* Dm,
                       const double* t1, const double* P1, const double* D1, int depthLimit,
                       int depth, AG_SPLINE** out, AG_HERMITE_ACC* acc);
/// Clears the first two words of a callbacks record or accumulator.
void ag_hermite_acc_init(void* record);
/// Stores one accepted segment (parameters of the first component).
/// 0, or -1 when memory runs out.
int ag_hermite_acc_append(int D, const double* P0, const double* B1, const double* B2,
                          const double* P1, const double* tStart, const double* tEnd,
                          AG_HERMITE_ACC* acc);
/// Inner control points of one interval from the end derivatives, fitted
/// through Pm and kept inside the bounds; 0, or -1 when the interval fails.
int ag_hermite_bezier_from_data(const double* P0, int D, int n, const int* dims, int three,
                                const double* lower, const double* upper, const double* t0,
                                const double* t1, const double* D0, const double* P1,
                                const double* D1, const double* Pm, double* B1, double* B2);
/// The output splines of the accumulator; 0, or -1 when one cannot be made
/// (none is then left in out).
int ag_hermite_splines_plain(AG_HERMITE_ACC* acc, int n, const int* dims, double t0, double t1,
                             AG_SPLINE** out);
int ag_hermite_splines_three(AG_HERMITE_ACC* acc, const double* P0, const double* P1,
                             AG_SPLINE** out);
/// Re-knots one of the three curves (coordinates [offset, offset + dim)
/// of the 7-double points) to C1 with double interior knots ending at L.
AG_SPLINE* ag_hermite_reknot_c1(const AG_HERMITE_ACC* acc, int offset, int dim, double L);

/// The callback pair under which the intersection engine calls the fitter.
struct AG_FIT_ADAPTIVE_CB {
    AG_HERMITE_EVAL evaluator;
    AG_HERMITE_TEST agree; ///< 0 when approximation and sample agree
};
/// The engine's adaptive fit: mode 0 plain, -3 three-curve; state may be
/// null or an accumulator the caller keeps. The result is the fitter's.
int ag_fit_adaptive(const AG_FIT_ADAPTIVE_CB* cb, void* context, int n, const int* dims,
                    const double* lower, const double* upper, const double* t0, const double* P0,
                    const double* D0, const double* tm, const double* Pm, const double* Dm,
                    const double* t1, const double* P1, const double* D1, int depthLimit, int mode,
                    AG_SPLINE** out, AG_HERMITE_ACC* state);
int ag_fit_adaptive_cb(AG_HERMITE_EVAL evaluator, AG_HERMITE_TEST agree, void* context, int n,
                       const int* dims, const double* lower, const double* upper, const double* t0,
                       const double* P0, const double* D0, const double* tm, const double* Pm,
                       const double* Dm, const double* t1, const double* P1, const double* D1,
                       int depthLimit, int mode, AG_SPLINE** out, AG_HERMITE_ACC* state);
