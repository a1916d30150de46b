/*
 * Finds the points where a curve comes within the header's eps of a surface and gathers them in
 * the ring header->xcsd0. Far pairs are discarded by their boxes; for a plane, cylinder, cone,
 * sphere or torus each Bezier span is put into the implicit equation, whose polynomial gives
 * crossing candidates and whose derivative gives touching ones. Candidates, knot-line crossings
 * and span ends are tested on the real surface, collected per span in a local ring, given their
 * sides, merged and moved to the header. Other surfaces go to ag_xcs_general. The splines'
 * current-node pointer is moved during the work.
 */
#include "Components/Geometry/Projection/agXcsCompute.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/IntersectionCurves/agXcsGeneral.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/IntersectionCurves/agSrfPointTest.h"
#include "Components/Geometry/Projection/agCcxSpecial.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Projection/agXccSpecial.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Vectors shorter than this, ten times the double rounding unit, count as having no direction, so
// no angle test is made with them.
constexpr double kXcZeroLen = 2.220446049250313e-15;
constexpr double kXcTangent = 1.4901161193847656e-08; // 2^-26
// Absolute parameter distance within which a value is replaced by the knot itself, so that later
// comparisons with the knot are exact.
constexpr double kXcSnap = 1e-10;
// Capacity of each coefficient and root array below; it has to hold the largest product formed,
// the torus polynomial of degree 4m with its 4m + 1 coefficients.
constexpr int kXcLen = AG_XCS_LIST_MAX;

bool xcFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// The tangency test: x counts as zero when below 2^-26 absolutely or
// relative to the lengths a and b (b 1 when left out).
int xcTangent(double x, double a, double b) {
    // The looser of the two limits decides. With a = 100 and b = 1 the limit is about 1.5e-6,
    // while with a = 0.01 the absolute 1.5e-8 still applies, so short vectors are not held to a
    // stricter test.
    x = std::fabs(x);
    return x < kXcTangent || x < kXcTangent * a * b ? 1 : 0;
}

double xcT0(const AG_SPLINE* bs) {
    return *bs->node0->t;
}
double xcT1(const AG_SPLINE* bs) {
    return *bs->noden->t;
}

// Has to pass before xcControls is called: the control arrays there and in the callers have a
// fixed size of AG_XCS_MAX_DEGREE + 1.
bool xcSpanUsable(AG_SPLINE* span) {
    return span != nullptr && span->node0 != nullptr && span->noden != nullptr && span->m >= 1 &&
           span->m <= AG_XCS_MAX_DEGREE && ag_ccx_spline_usable(span);
}

// Plain control points and weights of a one-span spline.
int xcControls(AG_SPLINE* span, double (*P)[3], double* w) {
    // Each point takes four doubles whatever its dimension, with the weight straight after the
    // last coordinate. For a planar rational span it is therefore read from rows[4 * i + 2], and z
    // is filled with 0.
    double rows[4 * (AG_XCS_MAX_DEGREE + 1)];
    const int n = ag_span_ctl_rows(span, rows);
    for (int i = 0; i < n; ++i) {
        P[i][0] = rows[4 * i];
        P[i][1] = span->dim > 1 ? rows[4 * i + 1] : 0.0;
        P[i][2] = span->dim > 2 ? rows[4 * i + 2] : 0.0;
        w[i] = span->rat != 0 ? rows[4 * i + span->dim] : 1.0;
    }
    return n;
}

void xcSpanBox(AG_SPLINE* span, double* lo, double* hi);

// Roots of a power-basis polynomial on [0, 1] mapped onto the span;
// -1 when its coefficients add up to at most the point tolerance.
int xcRoots(AG_SPLINE* span, const double* c, int d, double* out) {
    // The result -1 is kept for a polynomial that vanishes everywhere, which for F means the span
    // lies in the surface. The negated comparison sends a NaN sum the same way.
    double sum = 0.0;
    for (int i = 0; i <= d; ++i)
        sum += std::fabs(c[i]);
    if (d < 0 || !(sum > ag_tol_point))
        return -1;
    // A constant that passed the test above is nowhere zero, so it has no roots.
    if (d == 0)
        return 0;
    int n = ag_poly_roots(c, d, 0.0, 1, 1.0, 1, out);
    // A failed root search counts as no roots, because -1 would tell the caller that the span lies
    // in the surface.
    if (n < 0)
        return 0;
    // This may lower n. Losing a doubtful root at a span end costs nothing, since ag_xcs_span_ends
    // tests both ends anyway.
    ag_roots_to_span_exact(span, c, d, out, &n);
    return n;
}

// Whether the power-basis F keeps beyond +-mu over [0, 1]: its Bernstein
// coefficients bound it, so all of them above mu (or below -mu) leave no
// point of the span within the tolerance band of the surface.
bool xcBeyond(const double* F, int d, double mu) {
    // A band of zero, a negative one or NaN switches the test off, and the span then goes through
    // the root search.
    if (d < 0 || !(mu > 0.0))
        return false;
    bool above = true, below = true;
    for (int j = 0; j <= d && (above || below); ++j) {
        double b = 0.0;
        // Converts back to Bernstein form, b_j = sum of C(j,i)/C(d,i) F_i. For F = 3 + t this
        // gives 3 and 4; with mu = 2 both lie above the band, so no root search is needed.
        for (int i = 0; i <= j; ++i)
            b += ag_binomial(j, i) / ag_binomial(d, i) * F[i];
        above = above && b > mu;
        below = below && b < -mu;
    }
    return above || below;
}

// G = F' W^k - F (W^k)' for the tangential candidates, and both lists;
// nothing when F stays beyond the band mu (0: no such test).
bool xcFinish(AG_SPLINE* span, const double* F, int dF, const double* Wk, int dW, double* trans,
              int* ntrans, double* tang, int* ntang, double mu = 0.0) {
    // The true result lets callers tell a span that is out of reach from one that merely has no
    // roots; both have zero counts.
    if (xcBeyond(F, dF, mu)) {
        *ntrans = 0;
        *ntang = 0;
        return true;
    }
    // G is the numerator of the derivative of F / W^k, the function actually measured along a
    // rational span. The extremes of F alone would be shifted by the weights; when all weights are
    // 1, W' is zero and G is simply F'.
    double Fd[kXcLen] = {}, Wd[kXcLen] = {}, a[kXcLen] = {}, b[kXcLen] = {}, G[kXcLen] = {};
    int dFd = -1, dWd = -1, da = -1, db = -1, dG = -1;
    ag_poly_deriv(F, dF, Fd, &dFd);
    ag_poly_deriv(Wk, dW, Wd, &dWd);
    ag_poly_mul(Fd, dFd, Wk, dW, a, &da);
    ag_poly_mul(F, dF, Wd, dWd, b, &db);
    ag_poly_sub(a, da, b, db, G, &dG);
    *ntrans = xcRoots(span, F, dF, trans);
    *ntang = xcRoots(span, G, dG, tang);
    return false;
}

// Power-basis rows of the span: the given per-point values (already
// multiplied by the weight where wanted) converted from Bernstein form.
void xcToPower(double* row, int m) {
    ag_bezier_to_power(row, m);
}

void xcNone(int* ntrans, int* ntang) {
    *ntrans = 0;
    *ntang = 0;
}

} // namespace

namespace {

// Scales the bands: F carries a factor W^k, and for positive weights W never exceeds the largest
// one. So |F| above e times that maximum to the power k proves that the unweighted value is above
// e too.
double xcMaxWeight(const double* w, int n) {
    double m = 0.0;
    for (int i = 0; i < n; ++i)
        m = std::max(m, w[i]);
    return m;
}

// Each candidate routine below takes the band half-width e (0 for none):
// a span that keeps farther than e from the surface gives no candidates.
bool xcXPlane(AG_SPLINE* span, const double* O, const double* N, double* trans, int* ntrans,
              double* tang, int* ntang, double e) {
    // Clears both counts before the usability test, so an unusable span leaves empty lists rather
    // than old values.
    xcNone(ntrans, ntang);
    if (!xcSpanUsable(span))
        return false;
    double P[AG_XCS_MAX_DEGREE + 1][3], w[AG_XCS_MAX_DEGREE + 1];
    const int n = xcControls(span, P, w);
    const int m = n - 1;
    double d[kXcLen] = {}, W[kXcLen] = {};
    for (int i = 0; i < n; ++i) {
        double r[3];
        ag_v_sub(P[i], O, r, 3);
        // Signed height over the plane times the weight; N must have unit length for e to be a
        // true distance. Heights 1 and -1 on a straight span with weights 1 become 1 - 2t in power
        // form, with the crossing at t = 0.5.
        d[i] = ag_v_dot(r, N, 3) * w[i];
        W[i] = w[i];
    }
    xcToPower(d, m);
    xcToPower(W, m);
    return xcFinish(span, d, m, W, m, trans, ntrans, tang, ntang, e * xcMaxWeight(w, n));
}

// Builds F = X^2 + Y^2 - r^2 W^2, of degree 2m, where X and Y are the weighted coordinates across
// the axis. The position along the axis drops out, so the cylinder is treated as endless here and
// its real extent is checked later, point by point.
bool xcXCylinder(AG_SPLINE* span, const double* A, const double* D, double r, double* trans,
                 int* ntrans, double* tang, int* ntang, double e) {
    xcNone(ntrans, ntang);
    if (!xcSpanUsable(span))
        return false;
    double T[3], E1[3], E2[3];
    // E1 and E2 span the plane across the axis. Their turn about D does not matter, because only
    // X^2 + Y^2 is used.
    ag_v_frame3(D, T, E1, E2);
    double P[AG_XCS_MAX_DEGREE + 1][3], w[AG_XCS_MAX_DEGREE + 1];
    const int n = xcControls(span, P, w);
    const int m = n - 1;
    double X[kXcLen] = {}, Y[kXcLen] = {}, W[kXcLen] = {};
    for (int i = 0; i < n; ++i) {
        double q[3];
        ag_v_sub(P[i], A, q, 3);
        X[i] = ag_v_dot(q, E1, 3) * w[i];
        Y[i] = ag_v_dot(q, E2, 3) * w[i];
        W[i] = w[i];
    }
    xcToPower(X, m);
    xcToPower(Y, m);
    xcToPower(W, m);
    double F[kXcLen] = {}, s[kXcLen] = {}, W2[kXcLen] = {};
    int dF = -1, ds = -1, dW2 = -1;
    ag_poly_mul(X, m, X, m, F, &dF);
    ag_poly_mul(Y, m, Y, m, s, &ds);
    ag_poly_add(F, dF, s, ds, F, &dF);
    ag_poly_mul(W, m, W, m, W2, &dW2);
    ag_poly_scale(-r * r, W2, dW2, s, &ds);
    ag_poly_add(F, dF, s, ds, F, &dF);
    // A point e outside the surface has (r + e)^2 - r^2 = 2re + e^2, for example 1.01 with r = 5
    // and e = 0.1. Inside, the difference is 2re - e^2, which is smaller, so one bound serves both
    // sides. The weight is squared because F carries W^2.
    const double wm = xcMaxWeight(w, n);
    return xcFinish(span, F, dF, W2, dW2, trans, ntrans, tang, ntang,
                    (2.0 * r * e + e * e) * wm * wm);
}

} // namespace

void ag_span_x_plane(AG_SPLINE* span, const double* O, const double* N, double* trans, int* ntrans,
                     double* tang, int* ntang) {
    xcXPlane(span, O, N, trans, ntrans, tang, ntang, 0.0);
}

void ag_span_x_cylinder(AG_SPLINE* span, const double* A, const double* D, double r, double* trans,
                        int* ntrans, double* tang, int* ntang) {
    xcXCylinder(span, A, D, r, trans, ntrans, tang, ntang, 0.0);
}

// Here a is the radius at A and b the distance from A along D to the apex, so the radius at height
// z is a(b - z)/b. With a = 2 and b = 4 the radius at z = 2 is 1, and both sides of the equation
// give 16. Squaring also admits the mirrored half beyond the apex; the later test against the
// surface sorts such roots out.
void ag_span_x_cone(AG_SPLINE* span, const double* A, const double* D, double a, double b,
                    double* trans, int* ntrans, double* tang, int* ntang) {
    xcNone(ntrans, ntang);
    if (!xcSpanUsable(span))
        return;
    double T[3], E1[3], E2[3];
    ag_v_frame3(D, T, E1, E2);
    double P[AG_XCS_MAX_DEGREE + 1][3], w[AG_XCS_MAX_DEGREE + 1];
    const int n = xcControls(span, P, w);
    const int m = n - 1;
    double X[kXcLen] = {}, Y[kXcLen] = {}, Z[kXcLen] = {}, W[kXcLen] = {};
    for (int i = 0; i < n; ++i) {
        double q[3];
        ag_v_sub(P[i], A, q, 3);
        X[i] = ag_v_dot(q, E1, 3) * w[i];
        Y[i] = ag_v_dot(q, E2, 3) * w[i];
        Z[i] = ag_v_dot(q, D, 3) * w[i];
        W[i] = w[i];
    }
    xcToPower(X, m);
    xcToPower(Y, m);
    xcToPower(Z, m);
    xcToPower(W, m);
    // F = b^2 (X^2 + Y^2) - a^2 (b W - Z)^2
    double F[kXcLen] = {}, s[kXcLen] = {}, g[kXcLen] = {}, W2[kXcLen] = {};
    int dF = -1, ds = -1, dg = -1, dW2 = -1;
    ag_poly_mul(X, m, X, m, F, &dF);
    ag_poly_mul(Y, m, Y, m, s, &ds);
    ag_poly_add(F, dF, s, ds, F, &dF);
    ag_poly_scale(b * b, F, dF, F, &dF);
    ag_poly_scale(b, W, m, g, &dg);
    ag_poly_sub(g, dg, Z, m, g, &dg);
    ag_poly_mul(g, dg, g, dg, s, &ds);
    ag_poly_scale(-a * a, s, ds, s, &ds);
    ag_poly_add(F, dF, s, ds, F, &dF);
    ag_poly_mul(W, m, W, m, W2, &dW2);
    // No band is passed, so a cone span is never reported as out of reach and always goes through
    // the full search.
    xcFinish(span, F, dF, W2, dW2, trans, ntrans, tang, ntang);
}

namespace {

// With S = |q|^2 and H the height along D, the equation is S^2 - 2(R^2 + r^2)S + 4R^2 H^2 + (R^2 -
// r^2)^2 = 0, each term raised to W^4 for rational spans. Check with R = 3, r = 1 at the outer
// equator: S = 16 and H = 0 give 256 - 320 + 64 = 0.
bool xcXTorus(AG_SPLINE* span, const double* Zc, const double* D, double R, double r, double* trans,
              int* ntrans, double* tang, int* ntang, double e) {
    xcNone(ntrans, ntang);
    if (!xcSpanUsable(span))
        return false;
    double P[AG_XCS_MAX_DEGREE + 1][3], w[AG_XCS_MAX_DEGREE + 1];
    const int n = xcControls(span, P, w);
    const int m = n - 1;
    double Q[3][kXcLen] = {}, H[kXcLen] = {}, W[kXcLen] = {};
    for (int i = 0; i < n; ++i) {
        double q[3];
        ag_v_sub(P[i], Zc, q, 3);
        for (int c = 0; c < 3; ++c)
            Q[c][i] = q[c] * w[i];
        H[i] = ag_v_dot(q, D, 3) * w[i];
        W[i] = w[i];
    }
    for (auto& row : Q)
        xcToPower(row, m);
    xcToPower(H, m);
    xcToPower(W, m);
    double S[kXcLen] = {}, t1[kXcLen] = {}, t2[kXcLen] = {}, W2[kXcLen] = {}, W4[kXcLen] = {};
    int dS = -1, d1 = -1, d2 = -1, dW2 = -1, dW4 = -1;
    // S is summed over all three coordinates and so needs no frame about the axis; only H depends
    // on D.
    for (auto& row : Q) {
        ag_poly_mul(row, m, row, m, t1, &d1);
        ag_poly_add(S, dS, t1, d1, S, &dS);
    }
    ag_poly_mul(W, m, W, m, W2, &dW2);
    ag_poly_mul(W2, dW2, W2, dW2, W4, &dW4);
    double F[kXcLen] = {};
    int dF = -1;
    ag_poly_mul(S, dS, S, dS, F, &dF);
    ag_poly_mul(S, dS, W2, dW2, t1, &d1);
    ag_poly_scale(-2.0 * (R * R + r * r), t1, d1, t1, &d1);
    ag_poly_add(F, dF, t1, d1, F, &dF);
    ag_poly_mul(H, m, H, m, t1, &d1);
    ag_poly_mul(t1, d1, W2, dW2, t2, &d2);
    ag_poly_scale(4.0 * R * R, t2, d2, t2, &d2);
    ag_poly_add(F, dF, t2, d2, F, &dF);
    const double k = R * R - r * r;
    ag_poly_scale(k * k, W4, dW4, t1, &d1);
    ag_poly_add(F, dF, t1, d1, F, &dF);
    // F / W^4 is the product of (d^2 - r^2) for the nearest and for the farthest point of the
    // spine circle. In the band the first factor is at most 2re + e^2, and the second is at most
    // (qmax + R)^2, as no point of the span is farther from the centre than its farthest control
    // point.
    double qmax = 0.0;
    for (int i = 0; i < n; ++i)
        qmax = std::max(qmax, ag_v_dist(P[i], Zc, 3));
    const double wm = xcMaxWeight(w, n), s2 = (qmax + R) * (qmax + R);
    return xcFinish(span, F, dF, W4, dW4, trans, ntrans, tang, ntang,
                    (2.0 * r * e + e * e) * s2 * wm * wm * wm * wm);
}

} // namespace

void ag_span_x_torus(AG_SPLINE* span, const double* Zc, const double* D, double R, double r,
                     double* trans, int* ntrans, double* tang, int* ntang) {
    xcXTorus(span, Zc, D, R, r, trans, ntrans, tang, ntang, 0.0);
}

namespace {

// Raises the flag to 1 when there is no description but never clears it, so callers zero it first.
// The status st is not passed on.
void* xcAnalytic(AG_XCS_HEADER* h, int* flag) {
    int st = 0;
    void* data = ag_srf_analytic_data(static_cast<AG_SURFACE*>(h->srf), &st);
    if (data == nullptr)
        *flag = 1;
    return data;
}

// A failure while adding points becomes 2; on success the flag keeps whatever value it had.
void xcAddLists(AG_SPLINE* span, AG_XCS_HEADER* h, const double* trans, int ntrans,
                const double* tang, int ntang, int* flag) {
    int f = 0;
    ag_xcs_add_at_params(span, h, ntrans, trans, ntang, tang, &f);
    if (f != 0)
        *flag = 2;
}

} // namespace

namespace {

// The plane routine; beyond (when given) tells whether the span keeps
// wholly outside the tolerance band of the surface.
void xcsSpanPlane(AG_SPLINE* span, AG_XCS_HEADER* header, double* trans, int* ntrans, double* tang,
                  int* ntang, int* flag, bool* beyond) {
    *flag = 0;
    xcNone(ntrans, ntang);
    void* a = (xcAnalytic(header, flag));
    if (a == nullptr)
        return;
    double N[3];
    ag_v_copy(static_cast<AG_PLANE_DATA*>(a)->normal, N, 3);
    // The band is a distance, so the normal is brought to unit length on a copy and the surface's
    // own data stays untouched.
    if (ag_v_normalize(N, 3) == 0 || !xcFinite(N, 3)) {
        *flag = 1;
        return;
    }
    // The band is twice eps, while points are accepted within eps. A span is thus dismissed only
    // with a clear margin, and borderline ones still go through the full search.
    const bool far = xcXPlane(span, static_cast<AG_PLANE_DATA*>(a)->origin, N, trans, ntrans, tang,
                              ntang, 2.0 * header->eps);
    if (beyond != nullptr)
        *beyond = far;
    // For a span out of reach both counts are 0, and this call adds nothing.
    xcAddLists(span, header, trans, *ntrans, tang, *ntang, flag);
}

} // namespace

void ag_xcs_span_plane(AG_SPLINE* span, AG_XCS_HEADER* header, double* trans, int* ntrans,
                       double* tang, int* ntang, int* flag) {
    xcsSpanPlane(span, header, trans, ntrans, tang, ntang, flag, nullptr);
}

namespace {

// The cylinder routine; beyond (when given) tells whether the span keeps
// wholly outside the tolerance band of the surface.
void xcsSpanCylinder(AG_SPLINE* span, AG_XCS_HEADER* header, double* trans, int* ntrans,
                     double* tang, int* ntang, int* flag, bool* beyond) {
    *flag = 0;
    xcNone(ntrans, ntang);
    void* a = (xcAnalytic(header, flag));
    if (a == nullptr)
        return;
    double D[3];
    ag_v_copy(static_cast<AG_CYLINDER_DATA*>(a)->axis, D, 3);
    if (ag_v_normalize(D, 3) == 0 || !xcFinite(D, 3)) {
        *flag = 1;
        return;
    }
    const bool far = xcXCylinder(span, static_cast<AG_CYLINDER_DATA*>(a)->C0, D,
                                 static_cast<AG_CYLINDER_DATA*>(a)->radius, trans, ntrans, tang,
                                 ntang, 2.0 * header->eps);
    if (beyond != nullptr)
        *beyond = far;
    xcAddLists(span, header, trans, *ntrans, tang, *ntang, flag);
}

} // namespace

void ag_xcs_span_cylinder(AG_SPLINE* span, AG_XCS_HEADER* header, double* trans, int* ntrans,
                          double* tang, int* ntang, int* flag) {
    xcsSpanCylinder(span, header, trans, ntrans, tang, ntang, flag, nullptr);
}

void ag_xcs_span_cone(AG_SPLINE* span, AG_XCS_HEADER* header, double* trans, int* ntrans,
                      double* tang, int* ntang, int* flag) {
    *flag = 0;
    xcNone(ntrans, ntang);
    void* a = (xcAnalytic(header, flag));
    if (a == nullptr)
        return;
    const AG_CONE_DATA& c = *static_cast<AG_CONE_DATA*>(a);
    double D[3];
    // The axis runs from the C0 end to the C1 end, and its length h is needed below to locate the
    // apex.
    ag_v_sub(c.C1, c.C0, D, 3);
    const double h = ag_v_len(D, 3);
    const double eps = header->eps;
    // The comparisons are negated so that NaN radii or heights are refused as well.
    if (!(h > ag_tol_point) || !std::isfinite(h) || !(c.r0 >= 0.0) || !(c.r1 >= 0.0)) {
        *flag = 1;
        return;
    }
    ag_v_scale(1.0 / h, D, D, 3);
    // ag_span_x_cone wants its base at the wider end with the axis pointing to the apex. With r0 =
    // 3, r1 = 1 and h = 4 the apex lies 3 * 4 / 2 = 6 from C0, and the radius at height 4 is 3 * 2
    // / 6 = 1, as it should be.
    if (c.r1 + eps < c.r0) {
        ag_span_x_cone(span, c.C0, D, c.r0, c.r0 * h / (c.r0 - c.r1), trans, ntrans, tang, ntang);
    } else if (c.r1 > c.r0 + eps) {
        // The wider end is C1 here, so the axis is turned round and the base moved there.
        double Dn[3];
        ag_v_scale(-1.0, D, Dn, 3);
        ag_span_x_cone(span, c.C1, Dn, c.r1, c.r1 * h / (c.r1 - c.r0), trans, ntrans, tang, ntang);
    } else {
        // Radii within eps of each other would put the apex extremely far away or divide by zero,
        // so the surface is handled as a cylinder of radius r0.
        ag_span_x_cylinder(span, c.C0, D, c.r0, trans, ntrans, tang, ntang);
    }
    xcAddLists(span, header, trans, *ntrans, tang, *ntang, flag);
}

namespace {

// The sphere routine; beyond (when given) tells whether the span keeps
// wholly outside the tolerance band of the surface.
void xcsSpanSphere(AG_SPLINE* span, AG_XCS_HEADER* header, double* trans, int* ntrans, double* tang,
                   int* ntang, int* flag, bool* beyond) {
    *flag = 0;
    xcNone(ntrans, ntang);
    void* a = (xcAnalytic(header, flag));
    // The span is tested here because xcSpanBox below fills arrays of fixed size.
    if (a == nullptr || !xcSpanUsable(span))
        return;
    const double* Z = static_cast<AG_SPHERE_DATA*>(a)->centre;
    const double r = static_cast<AG_SPHERE_DATA*>(a)->radius;
    // The span's control hull lies in its box: a box wholly outside the
    // sphere's band or wholly inside it meets nothing.
    double lo[3], hi[3], near2 = 0.0, far2 = 0.0;
    xcSpanBox(span, lo, hi);
    for (int c = 0; c < 3; ++c) {
        // dn is the gap from the centre to the box along this axis, 0 when the centre lies between
        // its sides; df reaches to the farther side. A box with x from 3 to 5 and y, z from -1 to
        // 1 about a centre at the origin gives a nearest distance of 3 and a farthest of about
        // 5.2, so radius 2 or 6 cannot be met.
        const double dn = Z[c] < lo[c] ? lo[c] - Z[c] : Z[c] > hi[c] ? Z[c] - hi[c] : 0.0;
        const double df = std::max(std::fabs(Z[c] - lo[c]), std::fabs(hi[c] - Z[c]));
        near2 += dn * dn;
        far2 += df * df;
    }
    const double e = 2.0 * header->eps;
    if (std::sqrt(near2) > r + e || std::sqrt(far2) < r - e) {
        if (beyond != nullptr)
            *beyond = true;
        return;
    }
    // The parameters at distance r from the centre serve as crossings, and those where that
    // distance is extreme serve as touching candidates.
    ag_span_point_roots(span, Z, r, trans, ntrans, tang, ntang);
    xcAddLists(span, header, trans, *ntrans, tang, *ntang, flag);
}

} // namespace

void ag_xcs_span_sphere(AG_SPLINE* span, AG_XCS_HEADER* header, double* trans, int* ntrans,
                        double* tang, int* ntang, int* flag) {
    xcsSpanSphere(span, header, trans, ntrans, tang, ntang, flag, nullptr);
}

namespace {

// The torus routine; beyond (when given) tells whether the span keeps
// wholly outside the tolerance band of the surface.
void xcsSpanTorus(AG_SPLINE* span, AG_XCS_HEADER* header, double* trans, int* ntrans, double* tang,
                  int* ntang, int* flag, bool* beyond) {
    *flag = 0;
    xcNone(ntrans, ntang);
    void* a = (xcAnalytic(header, flag));
    if (a == nullptr)
        return;
    double D[3];
    ag_v_copy(static_cast<AG_TORUS_DATA*>(a)->axis, D, 3);
    if (ag_v_normalize(D, 3) == 0 || !xcFinite(D, 3)) {
        *flag = 1;
        return;
    }
    const bool far = xcXTorus(
        span, static_cast<AG_TORUS_DATA*>(a)->centre, D, static_cast<AG_TORUS_DATA*>(a)->major,
        static_cast<AG_TORUS_DATA*>(a)->minor, trans, ntrans, tang, ntang, 2.0 * header->eps);
    if (beyond != nullptr)
        *beyond = far;
    // Touching candidates lie where the span is closest to the spine
    // circle; the derivative's roots are polished on it.
    for (int i = 0; i < *ntang; ++i)
        ag_span_circle_refine(&tang[i], span, static_cast<AG_TORUS_DATA*>(a)->centre,
                              static_cast<AG_TORUS_DATA*>(a)->major, D, 1e-9, 6);
    // Comes after the polishing, so that the points are built from the improved parameters; the
    // caller gets the same list back for the side test.
    xcAddLists(span, header, trans, *ntrans, tang, *ntang, flag);
}

} // namespace

void ag_xcs_span_torus(AG_SPLINE* span, AG_XCS_HEADER* header, double* trans, int* ntrans,
                       double* tang, int* ntang, int* flag) {
    xcsSpanTorus(span, header, trans, ntrans, tang, ntang, flag, nullptr);
}

// Builds a point record from a curve and a surface parameter pair, or returns null when a
// parameter is not finite, outside its range or cannot be evaluated. The caller owns the result
// until ag_xcs_pt_insert takes it. The flag tells only of a failed distance computation, in which
// case the point is still returned.
AG_XCS_POINT* ag_xcs_pt_new(double t, double u, double v, AG_SPLINE* span, AG_SURFACE* srf,
                            int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (span == nullptr || srf == nullptr || srf->node0 == nullptr || srf->noden == nullptr ||
        !std::isfinite(t) || !std::isfinite(u) || !std::isfinite(v))
        return nullptr;
    const double u0 = *srf->node0->u, u1 = *srf->noden->u;
    const double v0 = *srf->node0->v, v1 = *srf->noden->v;
    // Snapping to the surface's border comes before the patch search, so a parameter off by
    // rounding is looked up exactly on the border.
    if (std::fabs(u - u0) < kXcSnap)
        u = u0;
    else if (std::fabs(u - u1) < kXcSnap)
        u = u1;
    if (std::fabs(v - v0) < kXcSnap)
        v = v0;
    else if (std::fabs(v - v1) < kXcSnap)
        v = v1;
    if (ag_srf_find_patch(u, v, srf) != 1 || srf->node == nullptr)
        return nullptr;
    const double t0 = xcT0(span), t1 = xcT1(span);
    int atT = 0;
    // With t1 = 1 a value of 1 + 1e-12 becomes 1 and passes the range test below, while 1 + 1e-9
    // is refused.
    if (std::fabs(t - t0) < kXcSnap) {
        t = t0;
        atT = 1;
    } else if (std::fabs(t - t1) < kXcSnap) {
        t = t1;
        atT = 1;
    }
    if (t < t0 || t > t1)
        return nullptr;
    // The patch search has left the node of the patch found here. The second snap, to that patch's
    // own knots, also covers inner knot lines and records which of them the point lies on.
    AG_SNODE* nd = srf->node;
    int atU = 0, atV = 0;
    if (nd->unext != nullptr && nd->vnext != nullptr) {
        const double pu0 = *nd->u, pu1 = *nd->unext->u;
        const double pv0 = *nd->v, pv1 = *nd->vnext->v;
        if (std::fabs(u - pu0) < kXcSnap) {
            u = pu0;
            atU = 1;
        } else if (std::fabs(u - pu1) < kXcSnap) {
            u = pu1;
            atU = 1;
        }
        if (std::fabs(v - pv0) < kXcSnap) {
            v = pv0;
            atV = 1;
        } else if (std::fabs(v - pv1) < kXcSnap) {
            v = pv1;
            atV = 1;
        }
    }
    // Evaluated with the snapped parameters, so that position, distance and knot marks agree with
    // each other.
    double C[3] = {}, Cd[3] = {}, S[3] = {}, Su[3] = {}, Sv[3] = {};
    if (ag_spline_eval_deriv(t, span, C, Cd) != 0 || ag_srf_point_deriv(u, v, srf, S, Su, Sv) < 0 ||
        !xcFinite(C, 3) || !xcFinite(S, 3))
        return nullptr;
    // Allocated only after every check that can fail, so the early returns above have nothing to
    // free.
    AG_XCS_POINT* p = ag_xcs_point_alloc();
    if (p == nullptr)
        return nullptr;
    p->t = t;
    p->uv[0] = u;
    p->uv[1] = v;
    ag_v_copy(C, p->C, 3);
    ag_v_copy(S, p->S, 3);
    p->dist = ag_v_dist(C, S, 3);
    p->at_t_knot = atT;
    p->at_u_knot = atU;
    p->at_v_knot = atV;
    double N[3];
    ag_v_cross(Su, Sv, N);
    double lN = ag_v_len(N, 3);
    // Where a side collapses to a pole, one surface derivative vanishes and the cross product with
    // it. The unit normal routine is then asked instead; if it fails too, lN stays tiny and the
    // parallel mark is not computed.
    if (lN < kXcZeroLen) {
        double P[3], U[3];
        if (ag_srf_point_unit_normal(u, v, srf, P, U) >= 0 && xcFinite(U, 3)) {
            ag_v_copy(U, N, 3);
            lN = ag_v_len(N, 3);
        }
    }
    const double lC = ag_v_len(Cd, 3);
    // The curve runs along the surface where its tangent is at right angles to the normal. A
    // vanishing tangent also passes, because its dot product is below the absolute limit.
    if (lN > kXcZeroLen)
        p->parallel = xcTangent(ag_v_dot(Cd, N, 3), lC, lN);
    double g[3];
    ag_v_sub(C, S, g, 3);
    // Set when the gap is at right angles to the curve, so that C is a stationary point of the
    // distance from S.
    if (lC > kXcZeroLen)
        p->md_S_to_C = xcTangent(ag_v_dot(g, Cd, 3), lC, 1.0);
    int err = 0;
    // An independent measure of the distance from C to the surface. If the point's own distance is
    // no larger, S is already a nearest point and both marks are set directly; otherwise the gap
    // is tested against each surface direction separately.
    const double e = std::fabs(ag_srf_signed_dist(C, srf, &err));
    if (err != 0) {
        if (flag != nullptr)
            *flag = 1;
    } else if (p->dist < e + kXcZeroLen) {
        p->md_C_to_su = 1;
        p->md_C_to_sv = 1;
    } else {
        const double lu = ag_v_len(Su, 3), lv = ag_v_len(Sv, 3);
        if (lu > kXcZeroLen)
            p->md_C_to_su = xcTangent(ag_v_dot(g, Su, 3), lu, 1.0);
        if (lv > kXcZeroLen)
            p->md_C_to_sv = xcTangent(ag_v_dot(g, Sv, 3), lv, 1.0);
    }
    return p;
}

// Turns both parameter lists into points of the header's ring by the same steps. Parameters that
// cannot be evaluated or lie off the surface are skipped without a flag, so one bad candidate does
// not stop the rest.
void ag_xcs_add_at_params(AG_SPLINE* span, AG_XCS_HEADER* header, int n, const double* list1, int m,
                          const double* list2, int* flag) {
    *flag = 0;
    auto* srf = static_cast<AG_SURFACE*>(header->srf);
    for (int pass = 0; pass < 2; ++pass) {
        const int count = pass == 0 ? n : m;
        const double* list = pass == 0 ? list1 : list2;
        // A count of -1, reported for a polynomial that vanishes everywhere, makes this loop run
        // zero times.
        for (int i = 0; i < count; ++i) {
            const double t = list[i];
            double C[3] = {};
            if (ag_spline_eval_point(t, span, C) != 0 || !xcFinite(C, 3))
                continue;
            double u = 0.0, v = 0.0, dist = 0.0;
            int err = 0;
            // The implicit equations describe unbounded planes, cylinders and cones, so a root may
            // lie outside the actual surface. This test drops such roots and supplies the u and v
            // that the polynomials do not give.
            const int onr = ag_srf_point_on_uv(srf, C, &u, &v, header->eps, &dist, &err);
            if (onr == 0)
                continue;
            if (err != 0) {
                *flag = 1;
                continue;
            }
            int f = 0;
            AG_XCS_POINT* p = ag_xcs_pt_new(t, u, v, span, srf, &f);
            if (f != 0)
                *flag = 2;
            // A return of 0 means the ring did not take the point, so it is still ours to free.
            if (p != nullptr && ag_xcs_pt_insert(p, header) == 0)
                ag_xcs_pt_unlink_free(&p);
        }
    }
}

// The ends need their own test because a curve can stop within eps without crossing: a segment
// ending half an eps above a plane has no root at all.
void ag_xcs_span_ends(AG_SPLINE* span, AG_XCS_HEADER* header, int* flag) {
    const double ends[2] = {xcT0(span), xcT1(span)};
    ag_xcs_add_at_params(span, header, 2, ends, 0, nullptr, flag);
}

namespace {

// The knot-line iso curves of a surface, extracted once for all the spans
// of a curve, each with its box.
struct XcIso {
    // Freed by the destructor of XcIsoSet; copies of this record share the pointer and must not
    // free it.
    AG_SPLINE* bs;
    int dir; ///< 0: fixed u, 1: fixed v
    double knot;
    double lo[3], hi[3];
};

struct XcIsoSet {
    std::vector<XcIso> isos;
    // Tells a set not yet extracted from one that turned out empty, so a surface without usable
    // knot lines is not searched again for every span.
    bool built = false;
    XcIsoSet() = default;
    // Copying is forbidden because two sets would free the same splines.
    XcIsoSet(const XcIsoSet&) = delete;
    XcIsoSet& operator=(const XcIsoSet&) = delete;
    ~XcIsoSet() {
        for (XcIso& c : isos)
            ag_spline_free(&c.bs);
    }
};

void xcIsoBuild(AG_SURFACE* srf, XcIsoSet* set) {
    set->built = true;
    if (srf == nullptr || srf->node0 == nullptr || srf->noden == nullptr)
        return;
    for (int dir = 0; dir < 2; ++dir) {
        // Bit 1 marks a pole at the first knot of this direction and bit 2 one at the last.
        const int pole = dir == 0 ? srf->poleu : srf->polev;
        double* first = dir == 0 ? srf->node0->u : srf->node0->v;
        double* last = dir == 0 ? srf->noden->u : srf->noden->v;
        const double* prev = nullptr;
        for (AG_SNODE* nd = srf->node0; nd != nullptr; nd = dir == 0 ? nd->unext : nd->vnext) {
            double* knot = dir == 0 ? nd->u : nd->v;
            if (knot == nullptr)
                break;
            // Compares addresses, not values: neighbouring nodes that share one stored knot give
            // one iso curve.
            if (knot == prev)
                continue;
            prev = knot;
            const bool atFirst = knot == first, atLast = knot == last;
            // A side collapsed to a pole has no iso curve worth crossing.
            if (!((atFirst && (pole & 1) != 0) || (atLast && (pole & 2) != 0))) {
                AG_SPLINE* iso = dir == 0 ? ag_srf_iso_u(*knot, srf, nullptr)
                                          : ag_srf_iso_v(*knot, srf, nullptr);
                if (iso != nullptr) {
                    // ag_xcc_special chooses its method by this class. Anything above degree 1 is
                    // offered as a circle; a span that proves not to be one is handed on to the
                    // general curve method there.
                    iso->ctype = iso->m == 1 ? AG_CTYPE_LINE : AG_CTYPE_CIRCLE;
                    XcIso c{iso, dir, *knot, {}, {}};
                    // Without a box the curve gets an unbounded one, so it is always intersected
                    // rather than skipped.
                    if (ag_spline_box_get(iso, c.lo, c.hi) != 0) {
                        for (int k = 0; k < 3; ++k) {
                            c.lo[k] = -HUGE_VAL;
                            c.hi[k] = HUGE_VAL;
                        }
                    }
                    set->isos.push_back(c);
                }
            }
            if (atLast)
                break;
        }
    }
}

// Intersects the span with each knot line near it, so that points where the curve passes from one
// patch to the next are found with their exact knot value. The set is filled on first use; lo and
// hi may be null, which turns the box test off.
void xcKnotLinesWith(AG_SPLINE* span, AG_XCS_HEADER* header, XcIsoSet* set, const double* lo,
                     const double* hi, int* flag) {
    *flag = 0;
    auto* srf = static_cast<AG_SURFACE*>(header->srf);
    if (!set->built)
        xcIsoBuild(srf, set);
    if (set->isos.empty())
        return;
    // Bare one-spline curves on the stack, just enough for the curve/curve header. B stays the
    // span, while A is pointed at each iso curve in turn.
    AG_CURVE crvA{}, crvB{};
    crvA.id = crvB.id = AG_CURVE_ID;
    crvA.dim = crvB.dim = 3;
    crvA.nbs = crvB.nbs = 1;
    crvB.bs0 = crvB.bs = span;
    AG_XCC_HEADER* xcc = nullptr;
    const double e = header->eps + ag_tol_point;
    for (XcIso& c : set->isos) {
        AG_BOX a{const_cast<double*>(lo), const_cast<double*>(hi)}, b{c.lo, c.hi};
        if (lo != nullptr && ag_box_dist2(&a, &b, 3) > e * e)
            continue;
        // Created for the first knot line that passes the box test, so a span far from all of them
        // allocates nothing.
        if (xcc == nullptr) {
            xcc = ag_xcc_new(&crvA, &crvB, header->eps, nullptr);
            if (xcc == nullptr) {
                *flag = 1;
                return;
            }
        }
        crvA.bs0 = crvA.bs = c.bs;
        crvA.dim = c.bs->dim;
        int f = 0;
        ag_xcc_special(xcc, &f);
        if (f != 0)
            *flag = 1;
        AG_CCXD* ring = xcc->ccxd0;
        if (ring != nullptr) {
            AG_CCXD* q = ring;
            do {
                // s belongs to the iso curve and t to the span. The fixed surface parameter is
                // taken from the stored knot, and s supplies the other one.
                const double s = q->s, t = q->t;
                int pf = 0;
                AG_XCS_POINT* p = c.dir == 0 ? ag_xcs_pt_new(t, c.knot, s, span, srf, &pf)
                                             : ag_xcs_pt_new(t, s, c.knot, span, srf, &pf);
                if (pf != 0)
                    *flag = 2;
                if (p != nullptr && ag_xcs_pt_insert(p, header) == 0)
                    ag_xcs_pt_unlink_free(&p);
                q = q->next;
            } while (q != ring);
        }
        // The header is used again for the next knot line, so its ring has to be emptied; old
        // points would otherwise be paired with the wrong knot.
        ag_xpt_ring_free(&xcc->ccxd0);
    }
    if (xcc != nullptr) {
        // Both curves live on this stack and borrow their splines, so they are detached before the
        // header is freed.
        xcc->crvA = xcc->crvB = nullptr;
        ag_xcc_free(&xcc);
    }
}

// The span's control hull box.
void xcSpanBox(AG_SPLINE* span, double* lo, double* hi) {
    // For positive weights the span lies in the hull of its control points, so this box is sure to
    // contain it, though it may be larger than needed.
    double P[AG_XCS_MAX_DEGREE + 1][3], w[AG_XCS_MAX_DEGREE + 1];
    const int n = xcControls(span, P, w);
    for (int c = 0; c < 3; ++c) {
        lo[c] = HUGE_VAL;
        hi[c] = -HUGE_VAL;
    }
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], P[i][c]);
            hi[c] = std::max(hi[c], P[i][c]);
        }
}

} // namespace

void ag_xcs_knot_lines(AG_SPLINE* span, AG_XCS_HEADER* header, int* flag) {
    *flag = 0;
    // Checked first because the box is built in arrays sized for the largest allowed degree.
    if (!xcSpanUsable(span))
        return;
    XcIsoSet set;
    double lo[3], hi[3];
    xcSpanBox(span, lo, hi);
    xcKnotLinesWith(span, header, &set, lo, hi, flag);
}

namespace {

// Near a touching the curve stays within eps of the surface over a short
// stretch (its width grows like the square root of eps), so the poorly
// conditioned double root of the transversal list can land there beside
// the touching point found from the tangential list. Such a pair, the
// curve on the same side before and after it and within the surface
// between, is one touching: the tangential point stays.
void xcMergeTouching(AG_XCS_HEADER* h) {
    // For eps = 1e-6 the reach is 1e-3, far wider than the tolerance itself, to match the length
    // over which a touching curve stays close.
    const double reach = std::sqrt(h->eps);
    bool again = true;
    while (again && h->xcsd0 != nullptr && h->xcsd0->next != h->xcsd0) {
        again = false;
        AG_XCS_POINT* X = h->xcsd0;
        do {
            if ((X->from == 1 || X->from == -1) && X->to == 0) {
                // The run of points after X within reach of it, up to the
                // first that leaves to X's side.
                AG_XCS_POINT* last = nullptr;
                // The first tangential point of the run is the one to keep, and X itself
                // qualifies. A run without any is left alone, since it may be a real entry and
                // exit.
                AG_XCS_POINT* keep = X->parallel != 0 ? X : nullptr;
                for (AG_XCS_POINT* Y = X->next; Y != h->xcsd0 && ag_v_dist(X->C, Y->C, 3) <= reach;
                     Y = Y->next) {
                    if (keep == nullptr && Y->parallel != 0)
                        keep = Y;
                    // For example X with sides 1, 0 and Y with 0, 1 form a pair, and the point
                    // kept ends with 1, 1. Had Y left with another value than X's, the curve would
                    // have changed sides and nothing would be merged.
                    if (Y->from == 0 && Y->to == X->from) {
                        last = Y;
                        break;
                    }
                }
                if (last != nullptr && keep != nullptr) {
                    const int from = X->from, to = last->to;
                    AG_XCS_POINT* Y = X;
                    // Walks from X to last inclusive. The next pointer is read before a point is
                    // freed, and the ring's head is moved to the kept point if the head itself
                    // goes.
                    for (bool more = true; more;) {
                        more = Y != last;
                        AG_XCS_POINT* next = Y->next;
                        if (Y != keep) {
                            if (h->xcsd0 == Y)
                                h->xcsd0 = keep;
                            ag_xcs_pt_unlink_free(&Y);
                        }
                        Y = next;
                    }
                    keep->from = from;
                    keep->to = to;
                    // The ring has changed under the walk, so the scan starts again from its head.
                    // Each restart has removed at least one point, so this ends.
                    again = true;
                    break;
                }
            }
            X = X->next;
        } while (X != h->xcsd0);
    }
}

} // namespace

namespace {

// Does all the work for one span. The flag names the last stage that failed: 1 candidates, 2 knot
// lines, 3 ends, 4 sides; a failure does not stop the later stages.
void xcSpanAnalytic(AG_SPLINE* span, AG_XCS_HEADER* header, XcIsoSet* isos, int* flag) {
    *flag = 0;
    // The points go to a private ring first, so that the side test and the merging see this span's
    // points alone and not those of its neighbours.
    AG_XCS_HEADER local{AG_XCS_HEADER_ID, header->eps, header->crv, header->srf, nullptr};
    auto* srf = static_cast<AG_SURFACE*>(header->srf);
    double trans[kXcLen], tang[kXcLen];
    int ntrans = 0, ntang = 0, f = 0;
    bool beyond = false;
    switch (ag_srf_analytic_type(srf)) {
    case 1:
    case 21:
        xcsSpanPlane(span, &local, trans, &ntrans, tang, &ntang, &f, &beyond);
        break;
    case 2:
        xcsSpanCylinder(span, &local, trans, &ntrans, tang, &ntang, &f, &beyond);
        break;
    case 3:
        ag_xcs_span_cone(span, &local, trans, &ntrans, tang, &ntang, &f);
        break;
    case 4:
        xcsSpanSphere(span, &local, trans, &ntrans, tang, &ntang, &f, &beyond);
        break;
    case 5:
        xcsSpanTorus(span, &local, trans, &ntrans, tang, &ntang, &f, &beyond);
        break;
    default:
        return;
    }
    if (f != 0)
        *flag = 1;
    // A span that keeps outside the surface's band comes within the
    // tolerance of no knot line (they lie on the surface) and of no point
    // of it at its ends: nothing more can be found on it.
    if (beyond)
        return;
    double lo[3], hi[3];
    xcSpanBox(span, lo, hi);
    xcKnotLinesWith(span, &local, isos, lo, hi, &f);
    if (f != 0)
        *flag = 2;
    ag_xcs_span_ends(span, &local, &f);
    if (f != 0)
        *flag = 3;
    // The roots come from separate searches and the torus ones are moved by polishing, so both
    // lists are put in ascending order for the side test. Counts of -1 and 0 skip the sort.
    if (ntrans > 1)
        std::sort(trans, trans + ntrans);
    if (ntang > 1)
        std::sort(tang, tang + ntang);
    // Has to run before the merging, which decides by the from and to values of the points.
    ag_xcs_pt_sides(local.xcsd0, header->eps, span, srf, trans, ntrans, tang, ntang, &f);
    if (f != 0)
        *flag = 4;
    xcMergeTouching(&local);
    ag_xcs_move_pts(header, &local.xcsd0);
    // Works on the header's whole ring, after the move, so close points from neighbouring spans
    // are thinned too.
    ag_xcs_span_post(span, srf, &header->xcsd0, header->eps);
}

} // namespace

void ag_xcs_span_analytic(AG_SPLINE* span, AG_XCS_HEADER* header, int* flag) {
    // This set lasts for one call; ag_xcs_spline_analytic shares one among all its spans and so
    // extracts the knot lines only once.
    XcIsoSet isos;
    xcSpanAnalytic(span, header, &isos, flag);
}

void ag_xcs_spline_analytic(AG_SPLINE* bs, AG_XCS_HEADER* header, int* flag) {
    *flag = 0;
    if (bs == nullptr || bs->node0 == nullptr || bs->noden == nullptr)
        return;
    // First and last node are the same, so there is no span to process.
    if (bs->node0 == bs->noden) {
        bs->node = bs->node0;
        return;
    }
    if (!ag_ccx_spline_usable(bs) || bs->m > AG_XCS_MAX_DEGREE) {
        *flag = 1;
        return;
    }
    auto* srf = static_cast<AG_SURFACE*>(header->srf);
    AG_BOX* sbox = ag_box_of(srf);
    const double e = header->eps + ag_tol_point;
    AG_SPLINE* copy = nullptr;
    XcIsoSet isos;
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next) {
        // Repeated knots give spans of zero length, which are skipped. Knots 0, 0, 1, 1, 2 leave
        // only 0 to 1 and 1 to 2.
        if (nd->next == nullptr || nd->t == nullptr || nd->next->t == nullptr ||
            !(*nd->next->t > *nd->t))
            continue;
        // ag_spline_span_bezier extracts the span at the current node, so this has to be set
        // before each call.
        bs->node = nd;
        // The previous copy is offered for reuse to save an allocation per span. If that fails it
        // is freed and a fresh copy is tried once before the span is given up.
        AG_SPLINE* got = ag_spline_span_bezier(bs, copy);
        if (got == nullptr && copy != nullptr) {
            ag_spline_free(&copy);
            got = ag_spline_span_bezier(bs, nullptr);
        }
        copy = got;
        if (copy == nullptr) {
            *flag = 1;
            continue;
        }
        // The span's control hull box against the surface's box.
        double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        double P[AG_XCS_MAX_DEGREE + 1][3], w[AG_XCS_MAX_DEGREE + 1];
        const int n = xcControls(copy, P, w);
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], P[i][c]);
                hi[c] = std::max(hi[c], P[i][c]);
            }
        AG_BOX cbox{lo, hi};
        // Spans farther than the tolerance from the surface's box are skipped before any
        // polynomial is built; squares are compared to avoid a root.
        if (sbox != nullptr && ag_box_dist2(&cbox, sbox, 3) > e * e)
            continue;
        int f = 0;
        xcSpanAnalytic(copy, header, &isos, &f);
        // Keeps the stage number of the last span that failed; a later good span does not clear
        // it.
        if (f != 0)
            *flag = f;
    }
    if (copy != nullptr)
        ag_spline_free(&copy);
    // The loop has moved the current node, so it is set back to the first one.
    bs->node = bs->node0;
}

void ag_xcs_compute(AG_XCS_HEADER* header, int* status) {
    ag_xcs_compute_trees(header, status, nullptr, nullptr);
}

// Status is 0 on success and for pairs that are out of reach, 1 when a closed-form spline failed
// and 2 when the general method did. The tree arguments matter for the general method only and may
// be null.
void ag_xcs_compute_trees(AG_XCS_HEADER* header, int* status, void** curveTree,
                          void** surfaceTree) {
    int dummy = 0;
    if (status == nullptr)
        status = &dummy;
    *status = 0;
    if (header == nullptr || header->crv == nullptr || header->srf == nullptr)
        return;
    // An unusable tolerance is replaced in the header itself, so the steps that read it later, and
    // the caller, see the new value.
    if (!(header->eps > 0.0) || !std::isfinite(header->eps))
        header->eps = ag_tol_point;
    auto* crv = static_cast<AG_CURVE*>(header->crv);
    auto* srf = static_cast<AG_SURFACE*>(header->srf);
    if (crv->id != AG_CURVE_ID || crv->bs0 == nullptr || srf->node0 == nullptr)
        return;
    const double e = header->eps + ag_tol_point;
    AG_BOX* cbox = ag_box_of(crv);
    AG_BOX* sbox = ag_box_of(srf);
    if (cbox != nullptr && sbox != nullptr && ag_box_dist2(cbox, sbox, 3) > e * e)
        return;
    AG_SPLINE* bs0 = crv->bs0;
    // A lone straight segment can be tested more sharply than by its box. One from (0, 0) to (10,
    // 10) has a box covering the whole square, yet it passes well clear of a small surface near
    // (9, 1).
    if (sbox != nullptr && crv->nbs == 1 && bs0->m == 1 && bs0->n == 1 && bs0->rat == 0 &&
        bs0->attr == nullptr && ag_ccx_spline_usable(bs0)) {
        double P0[3] = {}, P1[3] = {};
        ag_spline_cp_point(bs0, bs0->node0, P0);
        ag_spline_cp_point(bs0, bs0->node0->next, P1);
        if (ag_box_segment_test(sbox, P0, P1, 3, e) == 0)
            return;
    }
    const int type = ag_srf_analytic_type(srf);
    bool processed = false;
    if (type == 1 || type == 2 || type == 3 || type == 4 || type == 5 || type == 21) {
        // The closed forms read the surface's description for every span
        // and point and change no surface: it is checked against the net
        // once.
        AG_SRF_ANALYTIC_SCOPE checkedOnce;
        AG_SPLINE* bs = bs0;
        do {
            AG_BOX* bbox = ag_box_of(bs);
            if (sbox == nullptr || bbox == nullptr || ag_box_dist2(bbox, sbox, 3) <= e * e) {
                int f = 0;
                ag_xcs_spline_analytic(bs, header, &f);
                if (f != 0)
                    *status = 1;
                processed = true;
            }
            // The splines may form a ring or a chain ending in null; both stop the loop.
            bs = bs->next;
        } while (bs != nullptr && bs != bs0);
    }
    // An analytic surface whose splines were all too far also arrives with processed false. The
    // type is tested again so that it does not start the general subdivision for nothing.
    if (!processed &&
        !(type == 1 || type == 2 || type == 3 || type == 4 || type == 5 || type == 21)) {
        // Surfaces without an analytic description go to the general
        // span/patch subdivision.
        int f = 0;
        ag_xcs_general(header, reinterpret_cast<AG_CRV_TREE_NODE**>(curveTree),
                       reinterpret_cast<AG_PATCH_NODE**>(surfaceTree), curveTree != nullptr,
                       surfaceTree != nullptr, &f);
        ag_xcs_boundary_sides(header);
        if (f != 0)
            *status = 2;
    }
    // Runs after either method, once the ring holds the points of all splines.
    ag_xcs_mark_ends(header);
}

// ---------------------------------------------------------------------------
// The span post-step.

AG_XCS_POINT** ag_xcs_span_post(AG_SPLINE* span, AG_SURFACE* srf, AG_XCS_POINT** ring, double eps) {
    (void)span;
    (void)srf;
    if (ring == nullptr || *ring == nullptr)
        return ring;
    // Three consecutive points within eps of one another: the middle one
    // says nothing the outer two do not.
    bool changed = true;
    // Each pass removes at most one point and then starts again from the head, so the walk never
    // continues from a freed point.
    while (changed) {
        changed = false;
        AG_XCS_POINT* P = *ring;
        // With one or two points in the ring there is no middle one.
        if (P->next == P || P->next->next == P)
            break;
        do {
            AG_XCS_POINT* Q = P->next;
            AG_XCS_POINT* S = Q->next;
            // Neither Q nor S may be the head, so a triple never wraps from the end of the curve
            // to its start, and t must rise strictly. Q must also have the curve on the surface on
            // both sides, so entries and exits are kept. With eps = 1e-3, such points at 0, 4e-4
            // and 8e-4 along a line lose the middle one.
            if (Q != *ring && S != *ring && Q->t > P->t && S->t > Q->t &&
                ag_v_dist(P->C, Q->C, 3) < eps && ag_v_dist(Q->C, S->C, 3) < eps &&
                Q->from == Q->to && Q->from == 0) {
                ag_xcs_pt_unlink_free(&Q);
                changed = true;
                break;
            }
            P = P->next;
        } while (P != *ring);
    }
    return ring;
}
