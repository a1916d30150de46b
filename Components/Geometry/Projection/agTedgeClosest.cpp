/*
 * Newton solvers for closest points between an edge and a point, another edge or a surface, for
 * tangency of an edge to a surface, and for the foot of a point on an edge's parameter curve. The
 * first group evaluates the edge with two derivatives, solves the linearised orthogonality
 * conditions, clamps the parameters to their ranges and stops when the points rest and the steps
 * no longer shrink quickly. The foot search instead looks for a sign change of a scalar residual
 * between knots and hands the bracket to a root finder. Parameters are updated in place from the
 * caller's start values, so a good start matters.
 */
#include "Components/Geometry/Projection/agTedgeClosest.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agTedgeEval.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using V3 = std::array<double, 3>;

// Point and two derivatives of the edge at t.
bool tcEval(AG_TEDGE* te, double t, V3& C, V3& D1, V3& D2, int* status) {
    // The evaluator delivers its results through a doubly linked chain, one node for each
    // derivative order; the nodes borrow the storage of C, D1 and D2.
    AG_OUT_NODE n[3];
    n[0] = {&n[1], nullptr, C.data()};
    n[1] = {&n[2], &n[0], D1.data()};
    n[2] = {nullptr, &n[1], D2.data()};
    int st = 0, flag = 0;
    ag_tedge_eval(t, 2, te, 0, n, nullptr, nullptr, nullptr, nullptr, &st, &flag);
    // Status is written on failure alone, so a caller must initialise it.
    if (st != 0 && status != nullptr)
        *status = st;
    return st == 0;
}

bool tcDomain(AG_TEDGE* te, double* d) {
    // The edge pointer is untyped, so the record id is checked before it is used as a curve.
    auto* c = static_cast<AG_CURVE*>(ag_tedge_edge(te));
    return c != nullptr && c->id == AG_CURVE_ID && ag_curve_domain(c, d) == 0;
}

double dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

V3 sub(const V3& a, const V3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

V3 add(const V3& a, const V3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

V3 cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dist2(const V3& a, const V3& b) {
    const V3 d = sub(a, b);
    return dot(d, d);
}

// Limits x to [lo, hi] and reports the bound that holds it: -1, 0 or 1. A value exactly on a bound
// counts as held, so 0 in [0, 1] gives side -1.
double clampSide(double x, double lo, double hi, int* side) {
    *side = 0;
    if (x <= lo) {
        *side = -1;
        return lo;
    }
    if (x >= hi) {
        *side = 1;
        return hi;
    }
    return x;
}

// Cramer's rule: unknown c is the determinant with column c replaced by r, over the determinant of
// M.
bool solve3(double M[3][3], const double* r, double* x) {
    auto det3 = [](double A[3][3]) {
        return A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
               A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
               A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
    };
    const double d = det3(M);
    double scale = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            scale = std::max(scale, std::fabs(M[i][j]));
    // A 3x3 determinant grows with the cube of its entries, so the threshold does too. 1000 times
    // the identity gives 1e9 against 1e-5 and passes; diag(1, 1, 1e-15) gives 1e-15 against 1e-14
    // and is refused. The negated test also catches NaN.
    if (!(std::fabs(d) > 1e-14 * scale * scale * scale) || !std::isfinite(d))
        return false;
    for (int c = 0; c < 3; ++c) {
        double A[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                A[i][j] = j == c ? r[i] : M[i][j];
        x[c] = det3(A) / d;
    }
    return true;
}

// Solves three equations for (t, u, v): W = C - S is perpendicular to Su and to Sv, and C1 is
// perpendicular to W (closest points) or to the surface normal (tangency). Returns 1 when
// converged inside the ranges, -1 when settled against a bound, 0 on failure or after n
// iterations; t, u and v may have changed even then.
int srfSolve(bool tangency, AG_TEDGE* te, AG_SURFACE* srf, int n, const double* tDom,
             const double* uDom, const double* vDom, double* t, double* u, double* v,
             double* edgePoint, double* srfPoint, int* status) {
    if (te == nullptr || srf == nullptr || tDom == nullptr || uDom == nullptr || vDom == nullptr ||
        t == nullptr || u == nullptr || v == nullptr)
        return 0;
    const double tol = ag_tol_point2;
    V3 Cprev{}, Sprev{};
    double cur = 1000, prev = 5000;
    int sides[3] = {0, 0, 0}, prevSides[3] = {0, 0, 0};
    for (int it = 0; it < n; ++it) {
        V3 C, C1, C2;
        if (!tcEval(te, *t, C, C1, C2, status))
            return 0;
        AG_DERIV_REC5 rec{};
        AG_DERIV_NODE* g = ag_deriv_rec5_init(&rec);
        if (ag_srf_eval_derivs(*u, *v, 2, 2, srf, g) < 0) {
            if (status != nullptr)
                *status = 1;
            return 0;
        }
        auto at = [&](int i, int j) {
            const double* p = ag_deriv_grid_value(g, i, j);
            return V3{p[0], p[1], p[2]};
        };
        const V3 S = at(0, 0), Su = at(1, 0), Sv = at(0, 1), Suu = at(2, 0), Suv = at(1, 1),
                 Svv = at(0, 2);
        const bool clampedBefore = prevSides[0] != 0 || prevSides[1] != 0 || prevSides[2] != 0;
        // A clamped step can be short without being near a solution, so this exit requires that
        // the previous step touched no bound. The last condition waits until a step is at least a
        // quarter of the one before, when further iterations gain little.
        if (it >= 2 && !clampedBefore && dist2(C, Cprev) <= tol && dist2(S, Sprev) <= tol &&
            cur >= 0.25 * prev) {
            if (edgePoint != nullptr)
                std::copy(C.begin(), C.end(), edgePoint);
            if (srfPoint != nullptr)
                std::copy(S.begin(), S.end(), srfPoint);
            return 1;
        }
        const V3 W = sub(C, S);
        double M[3][3], r[3];
        if (!tangency) {
            // Derivatives of W . C1 with respect to t, u and v; W . C2 enters because C1 itself
            // turns along the edge.
            M[0][0] = dot(C1, C1) + dot(W, C2);
            M[0][1] = -dot(Su, C1);
            M[0][2] = -dot(Sv, C1);
            r[0] = -dot(W, C1);
        } else {
            const V3 N = cross(Su, Sv);
            M[0][0] = dot(C2, N);
            // Product rule on N = Su x Sv, needed because the normal changes as u and v move.
            const V3 Nu = add(cross(Suu, Sv), cross(Su, Suv));
            const V3 Nv = add(cross(Suv, Sv), cross(Su, Svv));
            M[0][1] = dot(C1, Nu);
            M[0][2] = dot(C1, Nv);
            r[0] = -dot(C1, N);
        }
        // Both modes share these rows, the derivatives of W . Su and W . Sv. The minus signs come
        // from S being subtracted in W.
        M[1][0] = dot(C1, Su);
        M[1][1] = -dot(Su, Su) + dot(W, Suu);
        M[1][2] = -dot(Sv, Su) + dot(W, Suv);
        M[2][0] = dot(C1, Sv);
        M[2][1] = -dot(Su, Sv) + dot(W, Suv);
        M[2][2] = -dot(Sv, Sv) + dot(W, Svv);
        r[1] = -dot(W, Su);
        r[2] = -dot(W, Sv);
        double x[3];
        if (!solve3(M, r, x))
            return 0;
        const double t0 = *t, u0 = *u, v0 = *v;
        *t = clampSide(*t + x[0], tDom[0], tDom[1], &sides[0]);
        *u = clampSide(*u + x[1], uDom[0], uDom[1], &sides[1]);
        *v = clampSide(*v + x[2], vDom[0], vDom[1], &sides[2]);
        prev = cur;
        cur = std::fabs(*t - t0) + std::fabs(*u - u0) + std::fabs(*v - v0);
        const bool clamped = sides[0] != 0 || sides[1] != 0 || sides[2] != 0;
        // The same bounds held two steps running and the parameters hardly move: the solution is
        // pinned to the border. The free parameters were solved together with the pinned one, so
        // one side is now projected anew onto the other.
        if (it >= 2 && clamped && cur < 100 * ag_tol_param && sides[0] == prevSides[0] &&
            sides[1] == prevSides[1] && sides[2] == prevSides[2]) {
            V3 E, E1, E2;
            if (!tcEval(te, *t, E, E1, E2, status))
                return 0;
            V3 Sp{};
            if (sides[0] != 0) {
                // The edge ends here: the surface point under its end.
                (void)ag_srf_project_local(srf, E.data(), u, v, nullptr, ag_tol_point);
                *u = std::clamp(*u, uDom[0], uDom[1]);
                *v = std::clamp(*v, vDom[0], vDom[1]);
                ag_srf_point(*u, *v, srf, Sp.data());
            } else {
                // The edge parameter is free and the surface point lies on its border: keep that
                // point and find the nearest edge point to it.
                ag_srf_point(*u, *v, srf, Sp.data());
                double pt[3];
                (void)ag_tedge_point_newton(Sp.data(), te, 10, tDom[0], tDom[1], t, pt, status);
                if (!tcEval(te, *t, E, E1, E2, status))
                    return 0;
            }
            if (edgePoint != nullptr)
                std::copy(E.begin(), E.end(), edgePoint);
            if (srfPoint != nullptr)
                std::copy(Sp.begin(), Sp.end(), srfPoint);
            return -1;
        }
        std::copy(sides, sides + 3, prevSides);
        Cprev = C;
        Sprev = S;
    }
    return 0;
}

// What the residual function receives through its void pointer; the pointers are borrowed for the
// duration of the search.
struct FootData {
    const double* X;
    AG_SURFACE* srf;
    AG_CURVE* pedge;
};

// The distinct knots of a curve, ascending.
std::vector<double> curveKnots(AG_CURVE* c) {
    std::vector<double> out;
    AG_SPLINE* bs = c->bs0;
    do {
        for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
            // Strict growth drops repeated knots, including the one two consecutive splines share.
            // The loop ends at a null link or back at bs0, so open and ring lists both work.
            if (out.empty() || *nd->t > out.back())
                out.push_back(*nd->t);
            if (nd == bs->noden)
                break;
        }
        bs = bs->next;
    } while (bs != nullptr && bs != c->bs0);
    return out;
}

} // namespace

// Newton on W . A1 = 0 and W . B1 = 0 with W = A - B, for at most 10 steps. Running out of steps
// is not reported: t and s then hold the last iterate.
void ag_tedge_tedge_closest(AG_TEDGE* P, AG_TEDGE* Q, double* t, double* s, double* onP,
                            double* onQ, int* status) {
    if (P == nullptr || Q == nullptr || t == nullptr || s == nullptr)
        return;
    double dp[2], dq[2];
    if (!tcDomain(P, dp) || !tcDomain(Q, dq)) {
        if (status != nullptr)
            *status = 1;
        return;
    }
    const double tol = 0.25 * ag_tol_point2;
    double cur = 1000, prev = 5000;
    V3 Pp{}, Qp{};
    for (int it = 0; it < 10; ++it) {
        V3 A, A1, A2, B, B1, B2;
        if (!tcEval(P, *t, A, A1, A2, status) || !tcEval(Q, *s, B, B1, B2, status))
            return;
        // At it = 1 prev is still 1000, so a step below 250 cannot end the loop there; two real
        // steps are normally compared.
        if (it >= 1 && dist2(A, Pp) <= tol && dist2(B, Qp) <= tol && cur >= 0.25 * prev)
            break;
        const V3 W = sub(A, B);
        const double a = dot(A1, A1) + dot(W, A2), b = -dot(A1, B1);
        const double c = dot(A1, B1), d = dot(W, B2) - dot(B1, B1);
        const double det = a * d - b * c;
        // The determinant is measured against its own products. Parallel lines at unit speed give
        // a = 1, b = -1, c = 1, d = -1 and det = 0: there is no unique pair, so the current t and
        // s are kept.
        if (!(std::fabs(det) > ag_eps * (std::fabs(a * d) + std::fabs(b * c))))
            break;
        const double r1 = -dot(W, A1), r2 = -dot(W, B1);
        // For A = (t, 0, 0) and B = (0, s, 1) at t = 2, s = 3: a = 1, b = c = 0, d = -1, r1 = -2,
        // r2 = 3, hence dt = -2 and ds = -3, which reaches the closest pair at once.
        const double dt = (r1 * d - b * r2) / det, ds = (a * r2 - c * r1) / det;
        const double t0 = *t, s0 = *s;
        *t = std::clamp(*t + dt, dp[0], dp[1]);
        *s = std::clamp(*s + ds, dq[0], dq[1]);
        prev = cur;
        cur = std::fabs(*t - t0) + std::fabs(*s - s0);
        Pp = A;
        Qp = B;
    }
    // The loop may end just after an update, so the points are evaluated again at the final
    // parameters.
    V3 A, A1, A2;
    if (onP != nullptr && tcEval(P, *t, A, A1, A2, status))
        std::copy(A.begin(), A.end(), onP);
    if (onQ != nullptr && tcEval(Q, *s, A, A1, A2, status))
        std::copy(A.begin(), A.end(), onQ);
}

// Returns 1 both for an interior foot and for one held at t0 or t1, and 0 on failure or after n
// iterations. The parameter is updated in place as it goes.
int ag_tedge_point_newton(const double* X, AG_TEDGE* te, int n, double t0, double t1, double* t,
                          double* point, int* status) {
    if (X == nullptr || te == nullptr || t == nullptr || !(t1 >= t0))
        return 0;
    const V3 Xv{X[0], X[1], X[2]};
    double cur = 1000, prev = 5000;
    int side = 0, prevSide = 0;
    V3 Cprev{};
    for (int it = 0; it < n; ++it) {
        V3 C, C1, C2;
        if (!tcEval(te, *t, C, C1, C2, status))
            return 0;
        if (it >= 2 && prevSide == 0 && dist2(C, Cprev) <= ag_tol_point2 && cur >= 0.25 * prev) {
            if (point != nullptr)
                std::copy(C.begin(), C.end(), point);
            return 1;
        }
        const V3 W = sub(C, Xv);
        const double c = dot(C1, C1);
        // The floor keeps the divisor positive, so the step runs towards smaller distance. On the
        // unit circle with X = (3, 0), the far point (-1, 0) has c = 1 and W . C2 = -4; b = -3
        // would draw the iteration to that maximum, so 0.5 is used instead.
        double b = dot(W, C2) + c;
        if (b < 0.5 * c)
            b = 0.5 * c;
        // After the floor this happens only where C1 vanishes, and the step would be undefined.
        if (b == 0.0)
            return 0;
        const double tn = clampSide(*t - dot(W, C1) / b, t0, t1, &side);
        const double step = std::fabs(tn - *t);
        if (it >= 2 && side != 0 && side == prevSide && step < 100 * ag_tol_param) {
            *t = tn;
            if (point != nullptr && tcEval(te, *t, C, C1, C2, status))
                std::copy(C.begin(), C.end(), point);
            return 1;
        }
        prev = cur;
        cur = step;
        prevSide = side;
        Cprev = C;
        *t = tn;
    }
    return 0;
}

int ag_tedge_srf_closest(AG_TEDGE* te, AG_SURFACE* srf, int n, const double* tDom,
                         const double* uDom, const double* vDom, double* t, double* u, double* v,
                         double* edgePoint, double* srfPoint, int* status) {
    return srfSolve(false, te, srf, n, tDom, uDom, vDom, t, u, v, edgePoint, srfPoint, status);
}

int ag_tedge_srf_tangency(AG_TEDGE* te, AG_SURFACE* srf, int n, const double* tDom,
                          const double* uDom, const double* vDom, double* t, double* u, double* v,
                          double* edgePoint, double* srfPoint, int* status) {
    return srfSolve(true, te, srf, n, tDom, uDom, vDom, t, u, v, edgePoint, srfPoint, status);
}

// Signed parameter step from x towards the foot of X on the curve S(uv(x)), zero where X - S is
// perpendicular to the tangent. With T = (2, 0, 0) and X - S = (4, 0, 0) it is 8 / 4 = 2. Being in
// parameter units, it can be compared with a parameter tolerance and added to x.
double ag_pedge_foot_residual(double x, void* data) {
    auto* d = static_cast<FootData*>(data);
    double uv[2], duv[2];
    double* out[2] = {uv, duv};
    if (ag_curve_eval_sided(x, d->pedge, 1, 1, out) < 0)
        return 0.0;
    double S[3], Su[3], Sv[3];
    if (ag_srf_point_deriv(uv[0], uv[1], d->srf, S, Su, Sv) < 0)
        return 0.0;
    double T[3], XS[3];
    for (int k = 0; k < 3; ++k) {
        // Chain rule: the 3-D tangent of the surface curve from its (u, v) derivative.
        T[k] = duv[0] * Su[k] + duv[1] * Sv[k];
        XS[k] = d->X[k] - S[k];
    }
    const double tt = ag_v_dot(T, T, 3);
    return tt > 0 ? ag_v_dot(XS, T, 3) / tt : 0.0;
}

// Finds a zero of f near x, accepting x when the residual is already within tol. A non-zero retry
// allows a second pass from an improved start, which overwrites x even if that pass fails too. For
// the retry f must behave as a parameter correction.
int ag_curve_root_bracket(double* x, AG_ROOT_FN f, double tol, void* data, AG_CURVE* curve,
                          int retry) {
    if (x == nullptr || f == nullptr || curve == nullptr || curve->bs0 == nullptr)
        return 0;
    const std::vector<double> knots = curveKnots(curve);
    if (knots.size() < 2 || !std::isfinite(*x))
        return 0;
    // Evaluating f may move the curve's current spline, so it is put back on every exit below.
    AG_SPLINE* savedBs = curve->bs;
    for (int pass = 0; pass < 2; ++pass) {
        const double lo = knots.front(), hi = knots.back();
        const double xx = std::clamp(*x, lo, hi);
        const double fx = f(xx, data);
        if (std::fabs(fx) <= tol) {
            curve->bs = savedBs;
            return 1;
        }
        // Finds the knot interval holding xx; the bound on i puts the end value in the last
        // interval. With knots 0, 1, 2, xx = 2 selects [1, 2].
        size_t i = 0;
        while (i + 2 < knots.size() && xx >= knots[i + 1])
            ++i;
        const double a = knots[i], b = knots[i + 1];
        // The interval is split at xx to try the nearest roots first, then come its neighbours.
        // When xx lies on a knot one half is empty and is skipped.
        std::vector<std::array<double, 2>> tries = {{a, xx}, {xx, b}};
        if (i > 0)
            tries.push_back({knots[i - 1], a});
        if (i + 2 < knots.size())
            tries.push_back({b, knots[i + 2]});
        for (const auto& br : tries) {
            if (!(br[1] > br[0]))
                continue;
            const double fa = f(br[0], data), fb = f(br[1], data);
            if ((fa <= 0 && fb >= 0) || (fa >= 0 && fb <= 0)) {
                *x = ag_root_brent(br[0], br[1], fa, fb, tol, f, data);
                curve->bs = savedBs;
                return 1;
            }
        }
        if (retry == 0 || pass == 1)
            break;
        const bool closed = curve->form > 0;
        double y = xx;
        // Ten fixed-point steps move the start towards a root in an interval the first pass did
        // not try.
        for (int k = 0; k < 10; ++k) {
            y += f(y, data);
            if (closed) {
                const double L = hi - lo;
                // fmod keeps the sign of its first argument, hence the added period and second
                // fmod: on [0, 4], y = -1 becomes 3 and y = 5 becomes 1.
                y = lo + std::fmod(std::fmod(y - lo, L) + L, L);
            } else {
                y = std::clamp(y, lo, hi);
            }
        }
        *x = y;
    }
    curve->bs = savedBs;
    return 0;
}

int ag_tedge_pedge_foot(const double* X, AG_TEDGE* te, double* t, double* point, int ownSense) {
    if (X == nullptr || te == nullptr || t == nullptr || te->pedge == nullptr ||
        te->owner == nullptr || te->owner->owner == nullptr)
        return 0;
    auto* srf = static_cast<AG_SURFACE*>(te->owner->owner->srf);
    auto* pc = static_cast<AG_CURVE*>(te->pedge);
    if (srf == nullptr || srf->id != AG_SURFACE_ID || pc->id != AG_CURVE_ID)
        return 0;
    FootData d{X, srf, pc};
    // For a reversed edge whose parameter is not given in the curve's own sense, the start value
    // is negated to match the parameter curve. Working on a copy leaves the caller's t untouched
    // if the search fails.
    double x = te->revedge != 0 && ownSense == 0 ? -*t : *t;
    if (ag_curve_root_bracket(&x, ag_pedge_foot_residual, ag_tol_param, &d, pc, 1) == 0)
        return 0;
    double uv[2];
    if (ag_eval_point(x, pc, uv) < 0)
        return 0;
    *t = x;
    if (point != nullptr)
        ag_srf_point(uv[0], uv[1], srf, point);
    return 1;
}
