#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Small constructions of the intersection-curve builder: where two tangent
/// lines meet, the middle weight of a conic arc through a point, where a
/// chord is crossed, the principal axes of a point cloud from its moments,
/// angle roots of trigonometric polynomials, and the callbacks that
/// evaluate a curve lying on a surface or a curve's distance from a plane.
/// Points and directions are arrays of dim doubles (2 or 3). The
/// reverse-tangent flag is process-wide: it must not change while another
/// thread marches; everything else is reentrant.

/// Curve evaluator of the plane-distance callback: 0 on success.
using AG_CRV_EVAL_FN = int (*)(double t, void* data, double* P, double* D);

struct AG_CRV_PLANE_DIST_REC {
    double Q[3];
    double N[3]; ///< unit
    int dim;
    AG_CRV_EVAL_FN eval;
    void* data;
};

/// A curve in a surface's parameter plane and the surface.
struct AG_CRV_ON_SRF_REC {
    AG_SPLINE* uv;
    AG_SURFACE* srf;
};

/// Interval of the subdividing fitter; the halves' middle slots are the
/// caller's to fill.
struct AG_FIT_INTERVAL {
    int kind;
    double* P0;
    double* Pm;
    double* P1;
    double* T0;
    double* Tm;
    double* T1;
    double* t0;
    double* tm;
    double* t1;
};

struct AG_BETWEEN_REC {
    int result;
    const double* A;
    const double* M;
    const double* B;
    const double* dA; ///< unit
    const double* dB; ///< unit
};

/// While non-zero the marching code negates the tangents its evaluators
/// deliver.
extern int ag_reverse_tangents;

/// 1 and X = P + s U when the lines meet ahead of P and behind Q (s and the
/// parameter on the second line above ten point tolerances); else X the
/// midpoint of P and Q and 0.
int ag_lines_meet(const double* P, const double* U, const double* Q, const double* V, double* X,
                  int dim);
/// Closest points X (first line) and Y (second) of two 3-D lines with unit
/// directions: 1 meeting, 2 passing apart, 0 (both the midpoint of P and Q)
/// parallel, behind or lopsided.
int ag_lines_closest_3d(const double* P, const double* U, const double* Q, const double* V,
                        double* X, double* Y);
int ag_same_sign3(double a, double b, double c);
/// w / (1 + w) of the rational quadratic P, Q, R through S: 1 and the ratio,
/// or 0 with 0.5.
int ag_conic_shoulder(const double* P, const double* Q, const double* R, const double* S,
                      double* ratio);
/// Apex X and middle weight w of the conic from P (tangent U) to S (tangent
/// V) through R.
void ag_conic_weight_2d(const double* P, const double* U, const double* R, const double* S,
                        const double* V, double* X, double* w, int* status);
void ag_conic_weight_3d(const double* P, const double* U, const double* R, const double* S,
                        const double* V, const double* N, double* X, double* w, int* status);
int ag_chord_cross_ratio(const double* P0, const double* P1, int mode, const double* A,
                         const double* B, double x, double* f, double* g);
/// moments: weight, three first sums, then xx, yy, zz, yz, xz, xy sums,
/// about P; the axes and inertia values are taken about Q.
void ag_principal_axes(const double* moments, const double* P, const double* Q, double tol,
                       double* axis1, double* axis2, double* axis3, double* value1, double* value2,
                       double* value3, int* status);
/// Angles in [0, 2 pi) where p(cos a) = +- sin a q(cos a), ascending; -1
/// when p^2 - (1 - x^2) q^2 vanishes. angles holds 2 (2 dp + 2 dq + 2).
int ag_angle_roots(const double* p, int dp, const double* q, int dq, double* angles);
int ag_pt_is_new(const double (*points)[3], int count);
void ag_srf_clamp_open_uv(double* v, AG_SURFACE* srf, double* u);
void ag_set_reverse_tangents(int flag);
double ag_crv_plane_dist_cb(double t, void* record);
int ag_crv_on_srf_cb(double t, void* record, double* P, double* T);
void ag_fit_interval_halves(const AG_FIT_INTERVAL* whole, AG_FIT_INTERVAL* first,
                            AG_FIT_INTERVAL* second);
void ag_between_test(const double* P, double x, const double* T, AG_BETWEEN_REC* rec, int dim);
