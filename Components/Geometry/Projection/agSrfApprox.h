#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_SRFS_LIST;

/// Approximation of a surface-like function of (u, v) by a bicubic,
/// non-rational B-spline surface within a tolerance: the surface itself,
/// its offset at a constant distance, its offset scaled by a scalar
/// surface, or the projection of its points onto target surfaces. A knot
/// layout is taken from the base surface, the control points are fitted to
/// samples row by row and then column by column, the error is measured on
/// a grid of about 1000 samples projected onto the approximation, and the
/// knots are refined until the error is within the tolerance or stops
/// improving (at most 4 passes, 6 with the normal check).
/// Memory: the returned approximant is the caller's; a given approximant is
/// reused in place or replaced. Work arrays are freed before returning.
/// Threads: one thread at a time.

/// The function: 1 the base surface, 2 its constant offset, 3 its offset
/// scaled by the scalar surface's first coordinate, 4 its points projected
/// onto the first qualifying target.
struct AG_SRF_FN {
    int type;
    AG_SURFACE* base;
    AG_SURFACE* scalar;
    AG_SRFS_LIST* targets;
    double dist;
};

struct AG_SRF_APPROX_REQ {
    AG_SRF_FN* fn;
    AG_SURFACE* approx; ///< reused when given; replaced by the result
    int uSub;
    int vSub;
    double tol;
    double ntol;       ///< cosine the normals must reach when checked
    double maxErr;     ///< out
    double* normalDev; ///< in/out, or null for no normal check
    double avgErr;     ///< out
    int samples;       ///< out
    int status;        ///< out: 0, or 1 when a fit failed
};

AG_SURFACE* ag_srf_approx_srf(AG_SURFACE* srf, AG_SURFACE* approx, int uSub, int vSub, double tol,
                              double ntol, double* maxErr, double* normalDev, double* avgErr,
                              int* samples, int* status);
AG_SURFACE* ag_srf_approx_offset(AG_SURFACE* srf, AG_SURFACE* approx, AG_SURFACE* scalar,
                                 double dist, int uSub, int vSub, double tol, double* maxErr,
                                 double* avgErr, int* samples, int* status);
AG_SURFACE* ag_srf_approx_refine(AG_SRF_APPROX_REQ* req);
/// 0 with the point (and unit normal when N is given), else non-zero.
int ag_srf_fn_eval(double u, double v, AG_SRF_FN* fn, double* P, double* N);
/// Fits the approximant's control points to samples of the function; *err
/// set to 1 when a column fit fails.
void ag_srf_fit_fn(int (*eval)(double, double, AG_SRF_FN*, double*, double*), AG_SRF_FN* fn,
                   AG_SURFACE* approx, int* err);
/// The approximant (a new one-patch bicubic when null) with its knots laid
/// out from the base and its control points zeroed; null on failure.
AG_SURFACE* ag_srf_approx_layout(AG_SURFACE* approx, AG_SURFACE* base, int a, int b, int c, int d);
void ag_srf_approx_error(AG_SURFACE* approx, AG_SRF_FN* fn, double* maxErr, double* normalDev,
                         double* avgErr, double* uWorst, double* vWorst, int* samples);
