#include "Components/Geometry/Kernel/agSplineEval.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agEvalWorkPrivate.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>

namespace {

/// The span's 2m knots (u_1 .. u_2m) from the list round its node N into
/// u; false when the list does not hold them all.
bool splineEvalGatherKnots(AG_CNODE* N, int m, double* u) {
    AG_CNODE* first = N;
    for (int i = 0; i < m - 1; ++i) {
        first = first->prev;
        if (first == nullptr || first->t == nullptr)
            return false;
    }
    AG_CNODE* nd0 = first;
    for (int i = 0; i < 2 * m; ++i) {
        if (nd0 == nullptr || nd0->t == nullptr)
            return false;
        u[i] = *nd0->t;
        nd0 = nd0->next;
    }
    return true;
}

// De Boor's triangle over the span's m + 1 points Q with its 2m knots u
// (u_i is u[i - 1]), then the first nd derivatives by differencing toward
// the far side of the span; Q[0 .. nd] hold the point and the derivatives
// (homogeneous when rational). Both evaluation paths run these same steps,
// so they give the same bits.
template <class Rows>
inline void splineEvalTriangle(Rows& Q, const double* u, int m, int nd, double t, int dimh) {
    for (int r = 1; r <= m; ++r)
        for (int j = 0; j <= m - r; ++j) {
            double a = u[j + r - 1];
            double b = u[m + j];
            double w = std::fabs(b - a) > AG_EPS ? (t - a) / (b - a) : 1.0;
            double* qj = Q[j];
            const double* qn = Q[j + 1];
            for (int k = 0; k < dimh; ++k)
                qj[k] = (1.0 - w) * qj[k] + w * qn[k];
        }
    for (int r = 1; r <= nd; ++r)
        for (int k = nd; k >= r; --k) {
            double e = u[m + k - r] - t;
            double f = std::fabs(e) > AG_EPS ? (m - r + 1) / e : 0.0;
            double* qk = Q[k];
            const double* qp = Q[k - 1];
            for (int i = 0; i < dimh; ++i)
                qk[i] = f * (qk[i] - qp[i]);
        }
}

} // namespace

int ag_rational_derivs(int dim, int nd, double** Q) {
    double w = Q[0][dim];
    if (w == 0.0)
        return -1;
    for (int c = 0; c < dim; ++c)
        Q[0][c] /= w;
    for (int i = 1; i <= nd; ++i) {
        for (int j = 1; j <= i; ++j) {
            double f = ag_binomial(i, j) * Q[j][dim];
            for (int c = 0; c < dim; ++c)
                Q[i][c] -= f * Q[i - j][c];
        }
        for (int c = 0; c < dim; ++c)
            Q[i][c] /= w;
    }
    return 0;
}

int ag_spline_eval_core(double t, int nd, AG_SPLINE* bs, double** out, AG_EVAL_WORK* work) {
    if (bs == nullptr)
        return -4;
    if (ag_spline_has_custom_eval(bs))
        return ag_spline_custom_eval(t, nd < 0 ? 0 : nd, bs, out) != 0 ? -3 : 0;
    if (nd < 0)
        nd = 0;
    const int m = bs->m;
    const int dim = bs->dim;
    const bool rational = bs->rat != 0;
    const int dimh = dim + (rational ? 1 : 0);
    if (m < 1 || dim < 1 || bs->rat < -1 || bs->rat > 1 || !std::isfinite(t) || m > work->half ||
        nd > work->half)
        return -1;
    double** Q = work->points;
    const int c = nd < m ? nd : m;
    if (nd > m) {
        if (rational) {
            for (int k = m + 1; k <= nd; ++k)
                ag_v_zero(Q[k], dimh);
        } else {
            for (int k = m + 1; k <= nd; ++k)
                if (out[k] != nullptr)
                    ag_v_zero(out[k], dim);
            nd = m;
        }
    }
    AG_CNODE* N = bs->node;
    if (N == nullptr || N->next == nullptr || N->t == nullptr || N->next->t == nullptr)
        return -1;
    if (*N->t == *N->next->t)
        return -1;

    // Gather the span's 2m knots (u_1 .. u_2m in knots[0 .. 2m-1]) and its
    // m + 1 control points, checking that the list holds them all.
    double* u = work->knots;
    if (!splineEvalGatherKnots(N, m, u))
        return -1;
    const double um = u[m - 1], um1 = u[m];
    const bool reversed = !(t - um <= um1 - t);
    if (reversed) {
        for (int i = 0; i < m; ++i) {
            double x = u[i];
            u[i] = u[2 * m - 1 - i];
            u[2 * m - 1 - i] = x;
        }
    }
    AG_CNODE* p = N;
    for (int j = 0; j <= m; ++j) {
        if (p == nullptr || p->Pw == nullptr)
            return -1;
        double* q = Q[reversed ? m - j : j];
        if (bs->rat == AG_RAT_WEIGHTED) {
            double w = p->Pw[dim];
            for (int k = 0; k < dim; ++k)
                q[k] = w * p->Pw[k];
            q[dim] = w;
        } else {
            ag_v_copy(p->Pw, q, dimh);
        }
        p = p->next;
    }

    splineEvalTriangle(Q, u, m, c, t, dimh);
    int status = 0;
    if (rational)
        status = ag_rational_derivs(dim, nd, Q) == 0 ? 0 : -1;
    for (int k = 0; k <= nd; ++k)
        if (out[k] != nullptr)
            ag_v_copy(Q[k], out[k], dim);
    return status;
}

int ag_spline_eval_list_core(double t, AG_OUT_NODE* list, int nd, AG_EVAL_WORK* work,
                             AG_SPLINE* bs) {
    if (bs == nullptr)
        return -4;
    if (nd < 0)
        nd = 0;
    if (nd > work->half)
        return -1;
    AG_OUT_NODE* e = list;
    for (int k = 0; k <= nd; ++k) {
        work->outputs[k] = e != nullptr ? e->value : nullptr;
        if (e != nullptr)
            e = e->next;
    }
    return ag_spline_eval_core(t, nd, bs, work->outputs, work);
}

namespace {

constexpr int kSplineEvalSmallDegree = 8;

// The span's 2m knots and m + 1 control points as the list holds them,
// with the checks the small kernel makes before it reads t: false when
// the list does not hold them (the kernel then answers -1).
template <int M>
bool splineEvalSmallGather(AG_SPLINE* bs, AG_CNODE* run, double* knots, const double** points) {
    const int m = M > 0 ? M : bs->m;
    if (bs->rat < -1 || bs->rat > 1)
        return false;
    AG_CNODE* N = bs->node;
    if (N == nullptr || N->next == nullptr || N->t == nullptr || N->next->t == nullptr)
        return false;
    if (*N->t == *N->next->t)
        return false;
    if (run != nullptr) {
        for (int i = 0; i < 2 * m; ++i) {
            if (run[i].t == nullptr)
                return false;
            knots[i] = *run[i].t;
        }
        for (int j = 0; j <= m; ++j) {
            points[j] = run[m - 1 + j].Pw;
            if (points[j] == nullptr)
                return false;
        }
        return true;
    }
    if (!splineEvalGatherKnots(N, m, knots))
        return false;
    AG_CNODE* p = N;
    for (int j = 0; j <= m; ++j) {
        if (p == nullptr || p->Pw == nullptr)
            return false;
        points[j] = p->Pw;
        p = p->next;
    }
    return true;
}

// The small kernel's arithmetic on a gathered span: the point and its
// first nd derivatives at t.
template <int M, int D>
int splineEvalSmallGathered(double t, const AG_SPLINE* bs, int nd, double* const* out,
                            const double* knots, const double* const* points) {
    const int m = M > 0 ? M : bs->m;
    const int dim = D > 0 ? D : bs->dim;
    const bool rational = D > 0 ? false : bs->rat != 0;
    const int dimh = D > 0 ? D : dim + (rational ? 1 : 0);
    if (!std::isfinite(t))
        return -1;
    // In the half of the span nearer its end the triangle runs from the
    // end: knots and points mirrored, chosen by index rather than by a
    // branch (the half is as random as the parameters).
    const double um = knots[m - 1], um1 = knots[m];
    const int flip = !(t - um <= um1 - t) ? 1 : 0;
    double u[2 * kSplineEvalSmallDegree];
    for (int i = 0; i < 2 * m; ++i)
        u[i] = knots[i + flip * (2 * m - 1 - 2 * i)];
    double Q[kSplineEvalSmallDegree + 1][D > 0 ? D : 5];
    for (int j = 0; j <= m; ++j) {
        const double* Pw = points[j + flip * (m - 2 * j)];
        double* q = Q[j];
        if (D == 0 && bs->rat == AG_RAT_WEIGHTED) {
            double w = Pw[dim];
            for (int k = 0; k < dim; ++k)
                q[k] = w * Pw[k];
            q[dim] = w;
        } else {
            for (int k = 0; k < dimh; ++k)
                q[k] = Pw[k];
        }
    }
    splineEvalTriangle(Q, u, m, nd, t, dimh);
    int status = 0;
    if (rational) {
        if (nd == 0) {
            // ag_rational_derivs for order 0 (only D == 0 gets here, where
            // the row has room for the weight).
            double* const q0 = Q[0];
            const double w = q0[dim];
            if (w == 0.0)
                status = -1;
            else
                for (int c = 0; c < dim; ++c)
                    Q[0][c] /= w;
        } else {
            double* rows[kSplineEvalSmallDegree + 1];
            for (int k = 0; k <= nd; ++k)
                rows[k] = Q[k];
            status = ag_rational_derivs(dim, nd, rows) == 0 ? 0 : -1;
        }
    }
    for (int k = 0; k <= nd; ++k)
        if (double* o = out[k]; o != nullptr)
            for (int c = 0; c < dim; ++c)
                o[c] = Q[k][c];
    return status;
}

// splineEvalSmallGathered<3, 3> for the point and first derivative, its
// loops written out, on the knots u and points P already mirrored for t's
// half: each value is made by the same operations on the same operands, so
// the bits are the same.
int splineEvalCubic3Deriv(double t, const double* u, const double* const* P, double* const* out) {
    const double eps = AG_EPS;
    auto weight = [&](double a, double b) {
        return std::fabs(b - a) > eps ? (t - a) / (b - a) : 1.0;
    };
    // De Boor's weights: row r, column j takes a = u[j + r - 1], b = u[3 + j].
    const double w10 = weight(u[0], u[3]), w11 = weight(u[1], u[4]), w12 = weight(u[2], u[5]);
    const double w20 = weight(u[1], u[3]), w21 = weight(u[2], u[4]);
    const double w30 = weight(u[2], u[3]);
    const double e = u[3] - t;
    const double g = std::fabs(e) > eps ? 3 / e : 0.0;
    // Made in local rows first: the outputs may lie anywhere, even over the
    // control points, which the compiler would otherwise check for.
    const double *P0 = P[0], *P1 = P[1], *P2 = P[2], *P3 = P[3];
    double X[3], D[3];
    for (int k = 0; k < 3; ++k) {
        const double q0 = (1.0 - w10) * P0[k] + w10 * P1[k];
        const double q1 = (1.0 - w11) * P1[k] + w11 * P2[k];
        const double q2 = (1.0 - w12) * P2[k] + w12 * P3[k];
        const double r0 = (1.0 - w20) * q0 + w20 * q1;
        const double r1 = (1.0 - w21) * q1 + w21 * q2;
        const double s0 = (1.0 - w30) * r0 + w30 * r1;
        X[k] = s0;
        D[k] = g * (r1 - s0);
    }
    if (double* o = out[0]; o != nullptr)
        for (int k = 0; k < 3; ++k)
            o[k] = X[k];
    if (double* o = out[1]; o != nullptr)
        for (int k = 0; k < 3; ++k)
            o[k] = D[k];
    return 0;
}

// The point and first derivative of the plain cubic in three coordinates
// at bs->node's span: splineEvalSmallCore<3, 3> with nd 1.
int splineEvalCubic3DerivAtNode(double t, AG_SPLINE* bs, double* const* out) {
    double knots[6];
    const double* points[4];
    if (!splineEvalSmallGather<3>(bs, nullptr, knots, points) || !std::isfinite(t))
        return -1;
    const int flip = !(t - knots[2] <= knots[3] - t) ? 1 : 0;
    double u[6];
    for (int i = 0; i < 6; ++i)
        u[i] = knots[i + flip * (5 - 2 * i)];
    const double* P[4];
    for (int j = 0; j < 4; ++j)
        P[j] = points[j + flip * (3 - 2 * j)];
    return splineEvalCubic3Deriv(t, u, P, out);
}

// ag_spline_eval_core for the point and its first nd derivatives (nd at
// most the degree) of a spline of degree at most kSplineEvalSmallDegree and
// at most four coordinates, without the working storage of the general
// kernel: the same checks, the same knots and points, the same operations
// in the same order, so the same bits. out holds nd + 1 outputs, any of
// them null. M is the degree when known at compile time, else 0; D the
// coordinates of a non-rational spline when known at compile time, else 0.
// run, when given, is the node m - 1 before bs->node, the first of 2m nodes
// that lie in an array in list order: the same nodes are read by index
// instead of through the links.
template <int M, int D>
int splineEvalSmallCore(double t, AG_SPLINE* bs, int nd, double* const* out, AG_CNODE* run) {
    double knots[2 * kSplineEvalSmallDegree];
    const double* points[kSplineEvalSmallDegree + 1];
    if (!splineEvalSmallGather<M>(bs, run, knots, points) || !std::isfinite(t))
        return -1;
    return splineEvalSmallGathered<M, D>(t, bs, nd, out, knots, points);
}

template <int M, int D>
int splineEvalSmallPoint(double t, AG_SPLINE* bs, double* P, AG_CNODE* run) {
    double* out[1] = {P};
    return splineEvalSmallCore<M, D>(t, bs, 0, out, run);
}

// The point of bs through the kernel above that fits it, reading the
// span's nodes from run when given (see above): false, with nothing done,
// when the general kernel must evaluate it (degree above
// kSplineEvalSmallDegree, more than four coordinates, an evaluator of its
// own). The non-rational cubic in two and three coordinates has its own.
bool splineEvalSmall(double t, AG_SPLINE* bs, double* P, AG_CNODE* run, int& status) {
    // The plain cubic without attributes, the usual case, decided first.
    if (bs->m == 3 && bs->rat == 0 && bs->attr == nullptr && (bs->dim == 3 || bs->dim == 2)) {
        status = bs->dim == 3 ? splineEvalSmallPoint<3, 3>(t, bs, P, run)
                              : splineEvalSmallPoint<3, 2>(t, bs, P, run);
        return true;
    }
    if (bs->m < 1 || bs->m > kSplineEvalSmallDegree || bs->dim < 1 || bs->dim > 4 ||
        (bs->attr != nullptr && ag_spline_has_custom_eval(bs)))
        return false;
    if (bs->m == 3 && bs->rat == 0)
        status = bs->dim == 3   ? splineEvalSmallPoint<3, 3>(t, bs, P, run)
                 : bs->dim == 2 ? splineEvalSmallPoint<3, 2>(t, bs, P, run)
                                : splineEvalSmallPoint<3, 0>(t, bs, P, run);
    else
        status = bs->m == 3 ? splineEvalSmallPoint<3, 0>(t, bs, P, run)
                            : splineEvalSmallPoint<0, 0>(t, bs, P, run);
    return true;
}

// The point and nd derivatives (1 <= nd <= degree) through the kernel
// above, under the same conditions as splineEvalSmall; false, with nothing
// done, when the general kernel must evaluate them.
bool splineEvalSmallDerivs(double t, int nd, AG_SPLINE* bs, double* const* out, int& status) {
    if (bs->m < 1 || bs->m > kSplineEvalSmallDegree || nd > bs->m || bs->dim < 1 || bs->dim > 4 ||
        (bs->attr != nullptr && ag_spline_has_custom_eval(bs)))
        return false;
    if (bs->m == 3 && bs->rat == 0 && bs->dim == 3 && nd == 1)
        status = splineEvalCubic3DerivAtNode(t, bs, out);
    else if (bs->m == 3 && bs->rat == 0)
        status = bs->dim == 3   ? splineEvalSmallCore<3, 3>(t, bs, nd, out, nullptr)
                 : bs->dim == 2 ? splineEvalSmallCore<3, 2>(t, bs, nd, out, nullptr)
                                : splineEvalSmallCore<3, 0>(t, bs, nd, out, nullptr);
    else
        status = bs->m == 3 ? splineEvalSmallCore<3, 0>(t, bs, nd, out, nullptr)
                            : splineEvalSmallCore<0, 0>(t, bs, nd, out, nullptr);
    return true;
}

} // namespace

namespace agPrivate {

bool splineSpanGather(AG_SPLINE* bs, int nd, SplineSpan* span) {
    span->bs = nullptr;
    if (bs == nullptr || nd < 1 || bs->m < 1 || bs->m > kSplineEvalSmallDegree || nd > bs->m ||
        bs->dim < 1 || bs->dim > 4 || (bs->attr != nullptr && ag_spline_has_custom_eval(bs)))
        return false;
    // The kernel ag_spline_eval chooses for these derivatives.
    int kind = 3;
    if (bs->m == 3 && bs->rat == 0)
        kind = bs->dim == 3 ? 0 : bs->dim == 2 ? 1 : 2;
    else if (bs->m == 3)
        kind = 2;
    const bool ok = bs->m == 3 ? splineEvalSmallGather<3>(bs, nullptr, span->knots, span->points)
                               : splineEvalSmallGather<0>(bs, nullptr, span->knots, span->points);
    if (!ok)
        return false;
    span->bs = bs;
    span->nd = nd;
    span->kind = kind;
    if (kind == 0 && nd == 1) {
        // Both halves' mirrored knots and points, as the kernel picks them.
        for (int flip = 0; flip < 2; ++flip) {
            for (int i = 0; i < 6; ++i)
                span->cubicKnots[flip][i] = span->knots[i + flip * (5 - 2 * i)];
            for (int j = 0; j < 4; ++j)
                span->cubicPoints[flip][j] = span->points[j + flip * (3 - 2 * j)];
        }
    }
    return true;
}

int splineSpanEval(const SplineSpan& span, double t, double* const* out) {
    if (span.kind == 0 && span.nd == 1) {
        if (!std::isfinite(t))
            return -1;
        const int flip = !(t - span.knots[2] <= span.knots[3] - t) ? 1 : 0;
        return splineEvalCubic3Deriv(t, span.cubicKnots[flip], span.cubicPoints[flip], out);
    }
    switch (span.kind) {
    case 0:
        return splineEvalSmallGathered<3, 3>(t, span.bs, span.nd, out, span.knots, span.points);
    case 1:
        return splineEvalSmallGathered<3, 2>(t, span.bs, span.nd, out, span.knots, span.points);
    case 2:
        return splineEvalSmallGathered<3, 0>(t, span.bs, span.nd, out, span.knots, span.points);
    default:
        return splineEvalSmallGathered<0, 0>(t, span.bs, span.nd, out, span.knots, span.points);
    }
}

int splineSpanEvalPoint(const SplineSpan& span, double t, double* P) {
    if (span.kind == 0 && span.nd == 1) {
        // The de Boor triangle of the point does not depend on the
        // derivatives asked for: the written-out cubic's point is the one
        // the kernel makes.
        if (!std::isfinite(t))
            return -1;
        const int flip = !(t - span.knots[2] <= span.knots[3] - t) ? 1 : 0;
        double* pd[2] = {P, nullptr};
        return splineEvalCubic3Deriv(t, span.cubicKnots[flip], span.cubicPoints[flip], pd);
    }
    double* out[1] = {P};
    switch (span.kind) {
    case 0:
        return splineEvalSmallGathered<3, 3>(t, span.bs, 0, out, span.knots, span.points);
    case 1:
        return splineEvalSmallGathered<3, 2>(t, span.bs, 0, out, span.knots, span.points);
    case 2:
        return splineEvalSmallGathered<3, 0>(t, span.bs, 0, out, span.knots, span.points);
    default:
        return splineEvalSmallGathered<0, 0>(t, span.bs, 0, out, span.knots, span.points);
    }
}

int splineEvalPointInRun(double t, AG_SPLINE* bs, AG_CNODE* run, double* P) {
    int status = 0;
    if (splineEvalSmall(t, bs, P, run, status))
        return status;
    double* out[1] = {P};
    return ag_spline_eval(t, 0, bs, out);
}

} // namespace agPrivate

int ag_spline_eval(double t, int nd, AG_SPLINE* bs, double** out) {
    if (bs == nullptr)
        return -4;
    if (out == nullptr)
        return -1;
    int status = 0;
    if (nd <= 0 && splineEvalSmall(t, bs, out[0], nullptr, status))
        return status;
    if (nd > 0 && splineEvalSmallDerivs(t, nd, bs, out, status))
        return status;
    return agPrivate::withEvalWork(bs->m, nd, bs->dim, [&](AG_EVAL_WORK& work) {
        return ag_spline_eval_core(t, nd, bs, out, &work);
    });
}

int ag_spline_eval_list(double t, int nd, AG_SPLINE* bs, AG_OUT_NODE* list) {
    if (bs == nullptr)
        return -4;
    return agPrivate::withEvalWork(bs->m, nd, bs->dim, [&](AG_EVAL_WORK& work) {
        return ag_spline_eval_list_core(t, list, nd, &work, bs);
    });
}

int ag_spline_eval_point(double t, AG_SPLINE* bs, double* P) {
    double* out[1] = {P};
    return ag_spline_eval(t, 0, bs, out);
}

int ag_spline_eval_deriv(double t, AG_SPLINE* bs, double* P, double* D1) {
    double* out[2] = {P, D1};
    return ag_spline_eval(t, 1, bs, out);
}

int ag_spline_eval_deriv2(double t, AG_SPLINE* bs, double* P, double* D1, double* D2) {
    double* out[3] = {P, D1, D2};
    return ag_spline_eval(t, 2, bs, out);
}

int ag_spline_eval_homogeneous(double t, int nd, AG_SPLINE* bs, AG_OUT_NODE* list) {
    if (bs == nullptr)
        return -4;
    if (bs->rat == 0)
        return ag_spline_eval_list(t, nd, bs, list);
    int rat = bs->rat;
    bs->rat = 0;
    bs->dim += 1;
    int r = ag_spline_eval_list(t, nd, bs, list);
    bs->dim -= 1;
    bs->rat = rat;
    return r;
}

int ag_spline_eval_bezier01(double t, int nd, AG_SPLINE* bs, AG_OUT_NODE* list) {
    if (bs == nullptr)
        return -2;
    AG_CNODE* N = bs->node;
    if (N == nullptr || N->next == nullptr || N->t == nullptr || N->next->t == nullptr)
        return -1;
    double* ta = N->t;
    double* tb = N->next->t;
    double a = *ta, b = *tb;
    bool unit = bs->ctype == AG_CTYPE_BEZIER01;
    if (unit) {
        *ta = 0.0;
        *tb = 1.0;
    }
    double lo = *ta, hi = *tb;
    int r = ag_spline_eval_list(t, nd, bs, list);
    if (unit) {
        *ta = a;
        *tb = b;
    }
    if (r < 0)
        return -1;
    return lo <= t && t <= hi ? 1 : 0;
}

namespace {

double evalFirstKnot(const AG_SPLINE* bs) {
    return ag_knot(bs->node0);
}
double evalLastKnot(const AG_SPLINE* bs) {
    return ag_knot(bs->noden);
}

// The node starts a span of non-zero length.
bool startsSpan(const AG_CNODE* nd) {
    return nd != nullptr && nd->next != nullptr && nd->t != nullptr && nd->next->t != nullptr &&
           nd->t != nd->next->t && *nd->t != *nd->next->t;
}

AG_SPLINE* lastEvalSpline(AG_CURVE* curve) {
    if (curve->nbs <= 1)
        return curve->bs0;
    if (curve->bs0->prev != nullptr)
        return curve->bs0->prev;
    AG_SPLINE* s = curve->bs0;
    for (int i = 0; i < curve->nbs - 1 && s != nullptr; ++i)
        s = s->next;
    return s;
}

} // namespace

int ag_curve_locate_param(AG_CURVE* curve, double* tp) {
    if (curve == nullptr || curve->bs0 == nullptr || tp == nullptr)
        return -1;
    double t = *tp;
    if (std::isnan(t))
        return -1;
    // Fast path: the current span already holds t.
    AG_SPLINE* S = curve->bs;
    if (S != nullptr && startsSpan(S->node) && S->node0 != nullptr && S->noden != nullptr) {
        AG_CNODE* N = S->node;
        if (t >= *N->t && t <= *N->next->t && t >= evalFirstKnot(S) && t <= evalLastKnot(S) &&
            evalFirstKnot(S) <= *N->t && *N->t < evalLastKnot(S))
            return 1;
    }
    if (curve->bs == nullptr)
        curve->bs = curve->bs0;
    AG_SPLINE* F = curve->bs0;
    AG_SPLINE* Lst = lastEvalSpline(curve);
    if (Lst == nullptr || F->node0 == nullptr || Lst->noden == nullptr)
        return -1;
    double t0 = evalFirstKnot(F);
    double t1 = evalLastKnot(Lst);
    bool several = curve->nbs > 1 && F != Lst;
    if (ag_curve_form(curve) > 0) {
        ag_wrap_param(t0, t1, &t);
    } else if (!several && ag_spline_form(F) > 0) {
        ag_wrap_param(t0, t1, &t);
    }
    if (!several) {
        S = F;
    } else if (t >= evalFirstKnot(Lst)) {
        S = Lst;
    } else if (t < evalLastKnot(F)) {
        S = F;
    } else {
        S = curve->bs;
        for (int guard = 0; guard <= curve->nbs + 1 && S != nullptr; ++guard) {
            if (t >= evalLastKnot(S) && S->next != nullptr && S != Lst)
                S = S->next;
            else if (t < evalFirstKnot(S) && S->prev != nullptr && S != F)
                S = S->prev;
            else
                break;
        }
        if (S == nullptr)
            return -1;
    }
    curve->bs = S;
    // Span within S: right-sided at interior knots.
    AG_CNODE* N = nullptr;
    if (S->node0 == nullptr || S->noden == nullptr || S->node0->next == nullptr)
        return -1;
    AG_CNODE* beforeEnd = S->noden->prev;
    if (S->n < 2) {
        N = S->node0;
    } else if (t < ag_knot(S->node0->next)) {
        N = S->node0;
    } else if (beforeEnd != nullptr && t >= ag_knot(beforeEnd)) {
        N = beforeEnd;
    } else {
        N = startsSpan(S->node) ? S->node : S->node0;
        int guard = S->n + 2 * S->m + 2;
        while (guard-- > 0) {
            if (N->next != nullptr && N->next != S->noden && t >= ag_knot(N->next))
                N = N->next;
            else if (t < ag_knot(N) && N->prev != nullptr && N != S->node0)
                N = N->prev;
            else
                break;
        }
    }
    S->node = N;
    *tp = t;
    return t0 <= t && t <= t1 ? 1 : 0;
}

int ag_curve_eval_located(double t, int nd, AG_CURVE* curve, AG_OUT_NODE* list) {
    double tt = t;
    int r = ag_curve_locate_param(curve, &tt);
    if (r < 0)
        return -1;
    if (ag_spline_eval_list(tt, nd, curve->bs, list) < 0)
        return -1;
    return r;
}

AG_CURVE* ag_curve_wrap_spline(AG_SPLINE* bs) {
    static AG_CURVE view;
    if (bs == nullptr)
        return nullptr;
    view.id = AG_CURVE_ID;
    view.dim = bs->dim;
    view.nbs = 1;
    view.form = ag_spline_form(bs) > 0 ? 1 : 0;
    view.bs0 = bs;
    view.bs = bs;
    view.box = bs->box != nullptr ? ag_box_of(bs) : nullptr;
    return &view;
}

int ag_spline_eval_located(double t, int nd, AG_SPLINE* bs, AG_OUT_NODE* list) {
    AG_CURVE* view = ag_curve_wrap_spline(bs);
    if (view == nullptr)
        return -1;
    return ag_curve_eval_located(t, nd, view, list);
}

int ag_curve_point_at(double t, void* ob, double* P) {
    return ag_eval_point(t, ob, P);
}
int ag_spline_point_at(double t, void* ob, double* P) {
    return ag_eval_point(t, ob, P);
}
int ag_curve_deriv_at(double t, void* ob, double* P, double* D1) {
    return ag_eval_deriv(t, ob, P, D1);
}
int ag_spline_deriv_at(double t, void* ob, double* P, double* D1) {
    return ag_eval_deriv(t, ob, P, D1);
}
int ag_spline_deriv2_at(double t, void* ob, double* P, double* D1, double* D2) {
    return ag_eval_deriv2(t, ob, P, D1, D2);
}
int ag_curve_tangent_at(double t, void* ob, double* T) {
    return ag_eval_tangent(t, ob, T);
}
int ag_curve_point_tangent_at(double t, void* ob, double* P, double* T) {
    return ag_eval_frame(t, ob, 1, P, T, nullptr);
}
int ag_spline_point_tangent_at(double t, void* ob, double* P, double* T) {
    return ag_eval_frame(t, ob, 1, P, T, nullptr);
}
int ag_spline_frame_at(double t, void* ob, double* P, double* T, double* K) {
    return ag_eval_frame(t, ob, 1, P, T, K);
}

void ag_spline_cp_point(const AG_SPLINE* bs, const AG_CNODE* nd, double* P) {
    for (int i = 0; i < bs->dim; ++i)
        P[i] = bs->rat == AG_RAT_HOMOGENEOUS ? nd->Pw[i] / nd->Pw[bs->dim] : nd->Pw[i];
}

int ag_spline_end_point(AG_SPLINE* bs, int which, double* P) {
    if (bs == nullptr || P == nullptr || bs->node0 == nullptr || bs->noden == nullptr)
        return 0;
    if (which == 0) {
        if (ag_spline_end_clamped(bs, 0) && bs->node0->Pw != nullptr) {
            ag_spline_cp_point(bs, bs->node0, P);
            return 0;
        }
        bs->node = bs->node0;
        return ag_spline_eval_point(ag_knot(bs->node0), bs, P);
    }
    if (ag_spline_end_clamped(bs, 1)) {
        AG_CNODE* last = ag_cnode_step(bs->noden, bs->m - 1);
        if (last != nullptr && last->Pw != nullptr) {
            ag_spline_cp_point(bs, last, P);
            return 0;
        }
    }
    bs->node = bs->noden->prev;
    return ag_spline_eval_point(ag_knot(bs->noden), bs, P);
}

int ag_curve_end_point(AG_CURVE* curve, int which, double* P) {
    if (curve == nullptr || curve->bs0 == nullptr)
        return 0;
    AG_SPLINE* bs = which == 0 ? curve->bs0 : lastEvalSpline(curve);
    return ag_spline_end_point(bs, which, P);
}
