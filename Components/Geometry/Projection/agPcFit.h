#pragma once

#include "Components/Geometry/Projection/agPcPoint.h"

/// Parameter-space curve fitting: for a 3-D curve segment lying on a
/// surface, a 2-D B-spline in the surface's parameter plane whose surface
/// image follows the segment within a tolerance. The adaptive Hermite
/// fitter is given the two end samples and a middle one ((u, v) with the
/// unit direction (du, dv)) and asks for more until the images agree. The
/// ends get the care: a segment starting at a pole takes the pole's side
/// value and the other coordinate extrapolated from a sample a little way
/// along; a segment starting on the seam of a closed surface takes the seam
/// value on the side the segment runs into.
/// Memory: the result spline is the caller's; nothing else outlives a call.
/// Threads: one thread per surface (evaluation moves its current node).

/// One fit: the context (surface, curve, tolerance), the parameter range
/// (clamped into the curve's domain), optional end hints, the depth limit,
/// the output, the strict flag (an end correction of 2 refuses the fit)
/// and an optional place for the end-correction result.
struct AG_PC_FIT_REQ {
    AG_PC_CONTEXT* ctx;
    double t0, t1;
    const double* uv0;
    const double* duv0;
    const double* uv1;
    const double* duv1;
    int depth;
    AG_SPLINE** out;
    int strict;
    int* endResult;
};

/// The holder is a surface, a face (its surface) or a shell of exactly one
/// face; -1 for anything else or a null curve, else the fitter's result
/// (0 success, *out set).
int ag_spline_to_pcurve(void* holder, AG_SPLINE* curve, double t0, const double* uv0,
                        const double* duv0, double t1, const double* uv1, const double* duv1,
                        double tol, int depth, AG_SPLINE** out);
/// -1 for a missing output, a surface or curve not 3-D, a failed sample or
/// a refused end correction; otherwise the fitter's result.
int ag_pc_fit(AG_PC_FIT_REQ* req);
/// The (u, v) and direction of one end (0 start, 1 end) of the segment
/// [t0, t1] at the curve point P with unit tangent T; mode -1 when uv was
/// supplied, 0 when it must be found. Returns the pole code, or -1 / -2.
int ag_pc_end_point(AG_PC_CONTEXT* ctx, const double* P, const double* T, double t0, double t1,
                    int end, int mode, double* uv, double* duv);
/// At an end lying on a seam, moves the seam coordinate across when the
/// curve runs into the other side; 1 when uv changed.
int ag_pc_pole_approach(AG_PC_CONTEXT* ctx, int end, double t0, double t1, double* uv);
