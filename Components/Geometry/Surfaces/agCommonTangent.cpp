/*
 * Finds the two parameters at which one straight line touches both splines, leaving the iteration
 * itself to ag_param_solve. The entry point fills a solver record with the splines, the starting
 * parameters and two callbacks. The evaluation computes the touching points, an error measure and
 * the next Newton parameters, which it parks in TangentData; the step copies those into the record
 * as targets. A step therefore depends on the evaluation made before it.
 */
#include "Components/Geometry/Surfaces/agCommonTangent.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agParamSolve.h"
#include "Components/Geometry/Surfaces/agSolvers.h"

#include <cmath>

namespace {

struct TangentData {
    int dim;
    const double* c;
    double t1;
    double t2;
    double scale;
    double* PA;
    double* PB;
};

// X rotated a quarter turn in the plane of view.
void tangentPerp(const TangentData& d, const double* X, double* out) {
    // Same as the cross product with c = (0, 0, 1), so both branches turn the same way: (3, 4)
    // becomes (4, -3).
    if (d.dim == 2) {
        out[0] = X[1];
        out[1] = -X[0];
        out[2] = 0.0;
    } else {
        ag_v_cross(X, d.c, out);
    }
}

double tangentDot(const double* a, const double* b, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

} // namespace

int ag_cc_tangent_eval(AG_PARAM_SOLVE* rec) {
    auto* d = static_cast<TangentData*>(rec->data);
    const int n = d->dim;
    double A[3] = {}, A1[3] = {}, A2[3] = {}, B[3] = {}, B1[3] = {}, B2[3] = {};
    if (ag_spline_eval_deriv2(rec->splt[0], rec->spl[0], A, A1, A2) != 0 ||
        ag_spline_eval_deriv2(rec->splt[1], rec->spl[1], B, B1, B2) != 0) {
        rec->status = 1;
        return 0;
    }
    ag_v_copy(A, d->PA, n);
    ag_v_copy(B, d->PB, n);
    double D[3] = {}, Dp[3], A1p[3], B1p[3];
    for (int i = 0; i < n; ++i)
        D[i] = A[i] - B[i];
    tangentPerp(*d, D, Dp);
    tangentPerp(*d, A1, A1p);
    tangentPerp(*d, B1, B1p);
    double xy[2];
    // Newton step for two conditions, A1 parallel to B1 and B1 parallel to D. With steps x and y:
    // -(A2.B1p)x + (B2.A1p)y = A1.B1p and (A1.B1p)x - (B2.Dp)y = B1.Dp.
    const int solved =
        ag_solve2x2(xy, -tangentDot(A2, B1p, n), tangentDot(B2, A1p, n), tangentDot(A1, B1p, n),
                    tangentDot(A1, B1p, n), -tangentDot(B2, Dp, n), tangentDot(B1, Dp, n));
    const double a2 = tangentDot(A1, A1, n), b2 = tangentDot(B1, B1, n), d2 = tangentDot(D, D, n);
    // A zero tangent or coincident points would divide by zero below; the negated test also
    // catches NaN.
    if (solved == 0 || !(a2 * b2 * d2 > 0.0)) {
        rec->status = 1;
        return 0;
    }
    d->t1 = rec->splt[0] + xy[0];
    d->t2 = rec->splt[1] + xy[1];
    const double ea = tangentDot(A1, Dp, n), eb = tangentDot(B1, Dp, n);
    // In 2-D this sums the squared sines between D and the two tangents: D = (3, 4) and A1 = (1,
    // 0) give ea = 4 and a share of 16/25.
    rec->measure = (ea * ea / a2 + eb * eb / b2) * d->scale / d2;
    return 0;
}

int ag_cc_tangent_step(AG_PARAM_SOLVE* rec) {
    auto* d = static_cast<TangentData*>(rec->data);
    rec->status = 0;
    rec->spltarget[0] = d->t1;
    rec->spltarget[1] = d->t2;
    return 0;
}

int ag_cc_common_tangent(AG_SPLINE* A, double* t1, AG_SPLINE* B, double* t2, const double* c,
                         double* PA, double* PB) {
    if (A == nullptr || B == nullptr || t1 == nullptr || t2 == nullptr || PA == nullptr ||
        PB == nullptr || A->dim != B->dim || (A->dim != 2 && A->dim != 3) ||
        (A->dim == 3 && c == nullptr))
        return -1;
    TangentData data{A->dim, c, *t1, *t2, 1.0 / ag_sqrt_eps, PA, PB};
    AG_PARAM_SOLVE rec{};
    rec.nspl = 2;
    rec.spl[0] = A;
    rec.spl[1] = B;
    rec.splform[0] = ag_spline_form(A);
    rec.splform[1] = ag_spline_form(B);
    rec.splt[0] = *t1;
    rec.splt[1] = *t2;
    rec.step = ag_cc_tangent_step;
    rec.evaluate = ag_cc_tangent_eval;
    rec.passes = 20;
    // A few steps beyond convergence polish the touching points to rounding.
    rec.steps = 3;
    rec.data = &data;
    const int r = ag_param_solve(&rec);
    *t1 = rec.splt[0];
    *t2 = rec.splt[1];
    return r;
}
