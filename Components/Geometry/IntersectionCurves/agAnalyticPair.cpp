/*
 * Classifies how pairs of analytic surfaces (planes, cylinders, cones, tori) meet before general
 * curve tracing is needed, and answers with an integer code plus points and directions for simple
 * cases. The small vector helpers feed the pair tests, which normalise axes and normals, reject
 * pairs that are too far apart, split off parallel or coincident positions and then grade the rest
 * against tolerances. The plane and cone test first classifies the cone's two end circles and
 * combines those two codes. Unusable input gives 0 in some tests and -1 in others, so callers must
 * read each code set separately.
 */
#include "Components/Geometry/IntersectionCurves/agAnalyticPair.h"

#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/SurfaceIntersection/agCirclePlane.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <algorithm>
#include <cmath>

namespace {

double apDot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Goes through locals so that out may be the same array as a or b.
void apCross(const double* a, const double* b, double* out) {
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

bool apFinite3(const double* a) {
    return std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
}

// The unit direction of a; false when shorter than minLen or not finite.
bool apUnit(const double* a, double* out, double minLen = 0.0) {
    if (!apFinite3(a))
        return false;
    const double n = std::sqrt(apDot(a, a));
    // The negated comparisons also refuse a NaN length, and the second one keeps a zero vector
    // from being divided by its length when a caller passes a negative minLen.
    if (!(n > minLen) || !(n > 0.0))
        return false;
    for (int k = 0; k < 3; ++k)
        out[k] = a[k] / n;
    return true;
}

// Computes c + s d. A null out is skipped, which lets the pair tests take optional result
// pointers, and the locals let out alias c or d.
void apAlong(const double* c, double s, const double* d, double* out) {
    if (out == nullptr)
        return;
    const double x = c[0] + s * d[0], y = c[1] + s * d[1], z = c[2] + s * d[2];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void apSet(double* out, const double* a) {
    if (out != nullptr)
        for (int k = 0; k < 3; ++k)
            out[k] = a[k];
}

double apDist(const double* a, const double* b) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(apDot(d, d));
}

// Half-width of the distance band in which two cylinders count as tangent. It is at least
// ag_tol_point; the second term grows as the radii shrink, so it can take over for small
// cylinders.
double apBand(double r1, double r2) {
    return std::max(ag_tol_point, ag_tol_point2 / (4 * (r1 + r2)));
}

// Besides validating, this leaves the unit axis in a, which the callers use in place of the stored
// axis. A null pointer is accepted and reported as unusable.
bool apCylUsable(const AG_CYLINDER_DATA* C, double* a) {
    return C != nullptr && apFinite3(C->C0) && apUnit(C->axis, a) && std::isfinite(C->radius) &&
           C->radius > 0.0 && std::isfinite(C->height) && C->height > 0.0;
}

// Squared distance of the segments p + s u (s in [0, a]) and q + t v
// (t in [0, b]), u and v unit.
double apSegmentGap2(const double* p, const double* u, double a, const double* q, const double* v,
                     double b) {
    const double w[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
    const double c = apDot(u, v), du = apDot(u, w), dv = apDot(v, w);
    const double den = 1 - c * c;
    // Start from the closest point of the infinite lines, or from s = 0 when they are nearly
    // parallel and den would be a useless divisor. Each later step takes the best parameter for
    // the other one held fixed and clamps it, so an end that was cut off on one segment moves the
    // point on the other.
    double s = den > 1e-14 ? std::clamp((c * dv - du) / den, 0.0, a) : 0.0;
    double t = std::clamp(dv + s * c, 0.0, b);
    s = std::clamp(t * c - du, 0.0, a);
    t = std::clamp(dv + s * c, 0.0, b);
    double d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = w[k] + s * u[k] - t * v[k];
    return apDot(d, d);
}

// Corners in order round the patch: first node, its u neighbour, last node, its v neighbour. Both
// neighbours must exist, which ag_plane_pair_test checks before calling.
void apPlaneCorners(AG_SURFACE* S, double corners[4][3]) {
    AG_SNODE* nodes[4] = {S->node0, S->node0->unext, S->noden, S->node0->vnext};
    for (int k = 0; k < 4; ++k)
        agalg::srfEuclid(S, nodes[k]->Pw, corners[k]);
}

} // namespace

// Returns -1 for unusable input, 0 for no intersection, 1 for a line through P with unit direction
// D, and 2 for coincident planes. dist is written only when the planes are parallel, so a caller
// must not read it after the other results.
int ag_plane_pair_test(AG_SURFACE* A, AG_SURFACE* B, double tol, double* P, double* D, double* dist,
                       int* status) {
    if (status != nullptr)
        *status = 0;
    const int typeA = ag_srf_analytic_type(A), typeB = ag_srf_analytic_type(B);
    if ((typeA != 1 && typeA != 21) || (typeB != 1 && typeB != 21) || !agalg::srfUsable(A) ||
        !agalg::srfUsable(B) || A->dim != 3 || B->dim != 3 || A->node0->unext == nullptr ||
        A->node0->vnext == nullptr || B->node0->unext == nullptr || B->node0->vnext == nullptr)
        return -1;
    const auto* pa = static_cast<const AG_PLANE_DATA*>(ag_srf_analytic_data(A, status));
    const auto* pb = static_cast<const AG_PLANE_DATA*>(ag_srf_analytic_data(B, status));
    double nA[3], nB[3];
    if (pa == nullptr || pb == nullptr || !apUnit(pa->normal, nA) || !apUnit(pb->normal, nB))
        return -1;
    double cA[4][3], cB[4][3];
    apPlaneCorners(A, cA);
    apPlaneCorners(B, cB);
    // Signed distances of each patch's corners from the other plane.
    double loA = HUGE_VAL, hiA = -HUGE_VAL, loB = HUGE_VAL, hiB = -HUGE_VAL;
    for (int k = 0; k < 4; ++k) {
        const double a[3] = {cA[k][0] - pb->origin[0], cA[k][1] - pb->origin[1],
                             cA[k][2] - pb->origin[2]};
        const double b[3] = {cB[k][0] - pa->origin[0], cB[k][1] - pa->origin[1],
                             cB[k][2] - pa->origin[2]};
        // da measures a corner of A from plane B and db a corner of B from plane A. Unit normals
        // make both true distances.
        const double da = apDot(a, nB), db = apDot(b, nA);
        loA = std::min(loA, da);
        hiA = std::max(hiA, da);
        loB = std::min(loB, db);
        hiB = std::max(hiB, db);
    }
    // Parallel planes: the farthest corner in either direction decides, so patches tilted slightly
    // within the angle tolerance still have to agree at their extremes. The absolute value accepts
    // opposite normals.
    if (std::fabs(apDot(nA, nB)) > ag_tol_angle_cos) {
        const double far =
            std::max({std::fabs(loA), std::fabs(hiA), std::fabs(loB), std::fabs(hiB)});
        if (dist != nullptr)
            *dist = far;
        return tol > far ? 2 : 0;
    }
    // A negative product means corners lie strictly on both sides of the other plane. The pair is
    // dismissed when neither patch straddles the other, so result 1 describes the line of the
    // planes and does not prove that the patches themselves reach each other.
    if (!(loA * hiA < 0) && !(loB * hiB < 0))
        return 0;
    double cr[3], d[3], w[3];
    apCross(nB, nA, cr);
    if (!apUnit(cr, d, ag_eps10))
        return -1;
    // w lies in plane A at right angles to the line, so walking along it from A's origin reaches
    // plane B. With A as z = 0 through the origin and B as x = 3 with normal (1,0,0), d is
    // (0,-1,0), w is (1,0,0), nw is 1 and P becomes (3,0,0).
    apCross(nA, d, w);
    const double nw = apDot(nB, w);
    if (std::fabs(nw) < ag_eps10)
        return -1;
    const double ob[3] = {pb->origin[0] - pa->origin[0], pb->origin[1] - pa->origin[1],
                          pb->origin[2] - pa->origin[2]};
    apAlong(pa->origin, apDot(ob, nB) / nw, w, P);
    apSet(D, d);
    return 1;
}

// Returns 0 for no contact or unusable input, 1 for a general intersection, 2 for a single
// touching point V, 3 or 4 for one tangent line from P to Q, 5 for two lines (P, Q, R and S, T,
// U), and 6 for coincident cylinders. dev is zeroed first and gets a real value only when the axes
// are parallel and their extents overlap.
int ag_cyl_pair_test(const AG_CYLINDER_DATA* A, const AG_CYLINDER_DATA* B, double tol, double* P,
                     double* Q, double* R, double* S, double* T, double* U, double* V,
                     double* dev) {
    if (dev != nullptr)
        *dev = 0.0;
    double aA[3], aB[3];
    if (!apCylUsable(A, aA) || !apCylUsable(B, aB) || !std::isfinite(tol))
        return 0;
    const double rA = A->radius, rB = B->radius, LA = A->height, LB = B->height;
    const double reach = rA + rB + tol;
    // A point on the side of a cylinder is within its radius of the axis segment, so segments
    // farther apart than both radii plus tol rule out contact. Squares are compared to save the
    // root.
    if (apSegmentGap2(A->C0, aA, LA, B->C0, aB, LB) > reach * reach)
        return 0;
    const double b = apBand(rA, rB);
    const bool sameSense = A->sense == B->sense;
    const double c = apDot(aA, aB);
    if (std::fabs(c) > 1 - ag_sqrt_eps) {
        double B1[3];
        apAlong(B->C0, LB, aB, B1);
        const double d0[3] = {B->C0[0] - A->C0[0], B->C0[1] - A->C0[1], B->C0[2] - A->C0[2]};
        const double d1[3] = {B1[0] - A->C0[0], B1[1] - A->C0[1], B1[2] - A->C0[2]};
        // Extent of B measured along A's axis. The swap handles axes that point opposite ways.
        double lo = apDot(d0, aA), hi = apDot(d1, aA);
        if (lo > hi)
            std::swap(lo, hi);
        if (hi < -tol || lo > LA + tol)
            return 0;
        // Clip to A's own length: with LA = 10 and B covering -2 to 4, the common stretch is 0 to
        // 4. If the two ranges miss each other by less than tol, lo can end up slightly above hi.
        lo = std::max(lo, 0.0);
        hi = std::min(hi, LA);
        double v[3], E[3], w[3], W[3];
        apAlong(A->C0, lo, aA, v);
        apAlong(A->C0, hi, aA, E);
        // Feet on B's axis line.
        const double vb[3] = {v[0] - B->C0[0], v[1] - B->C0[1], v[2] - B->C0[2]};
        const double eb[3] = {E[0] - B->C0[0], E[1] - B->C0[1], E[2] - B->C0[2]};
        apAlong(B->C0, apDot(vb, aB), aB, w);
        apAlong(B->C0, apDot(eb, aB), aB, W);
        // F averages the axis distance at both ends of the common stretch, since the axes may be
        // parallel only within tolerance.
        const double F = (apDist(v, w) + apDist(E, W)) / 2;
        const double deviation = F + std::fabs(rA - rB);
        if (dev != nullptr)
            *dev = deviation;
        if (tol > deviation)
            return 6;
        const double M = std::fabs(rA - rB);
        // The smaller cylinder lies inside the larger without reaching its wall.
        if (F < M - b)
            return 0;
        double s[3];
        // An offset of about rA from A's axis towards B's axis.
        for (int k = 0; k < 3; ++k)
            s[k] = (w[k] - v[k]) * rA / F;
        if (F < M + b) {
            // Internal tangency. With rA = 5, rB = 2 and F = 3 the contact is 5 from A's axis on
            // B's side; with rA = 2 and rB = 5 it is 2 from A's axis on the side away from B,
            // which is 5 from B's axis.
            const double sign = rB < rA ? 1.0 : -1.0;
            apAlong(v, sign, s, P);
            apAlong(E, sign, s, Q);
            return sameSense ? 3 : 4;
        }
        if (F < rA + rB - b) {
            // g is the fraction of the way from v to w at which the common chord crosses the line
            // of centres, and kk below is half that chord. For rA = 5, rB = 3 and F = 4, g is 1,
            // so N sits on w, and kk = sqrt(25 - 16) = 3.
            const double g = (rA + rB) * (rA - rB) / (2 * F * F) + 0.5;
            double N[3], wv[3], e[3], ue[3];
            for (int k = 0; k < 3; ++k) {
                N[k] = v[k] + g * (w[k] - v[k]);
                wv[k] = w[k] - v[k];
            }
            apUnit(wv, ue);
            apCross(ue, aA, e);
            const double kk = std::sqrt(std::max(0.0, rA * rA - (g * F) * (g * F)));
            const double span[3] = {E[0] - v[0], E[1] - v[1], E[2] - v[2]};
            double p[3], q[3], s2[3], t2[3], r1[3], u1[3];
            apAlong(N, kk, e, p);
            apAlong(p, 1.0, span, q);
            apAlong(N, -kk, e, s2);
            apAlong(s2, 1.0, span, t2);
            apSet(r1, aA);
            apSet(u1, aA);
            const double pw[3] = {p[0] - w[0], p[1] - w[1], p[2] - w[2]};
            const double pv[3] = {p[0] - v[0], p[1] - v[1], p[2] - v[2]};
            double x[3];
            apCross(pw, pv, x);
            // With e built as ue x aA, sigma comes out close to F * kk, 12 for the numbers 4 and
            // 3. It is therefore positive while the chord has length, and the senses then settle
            // which line is reversed.
            const double sigma = apDot(x, aA);
            // One of the two lines runs against the axis so that the
            // resulting edges are oriented consistently for the callers.
            if ((sigma > 0) == sameSense) {
                // Reversing a line means exchanging its ends and negating its direction together;
                // doing just one would leave the direction pointing from end to start.
                std::swap_ranges(s2, s2 + 3, t2);
                for (double& cc : u1)
                    cc = -cc;
            } else {
                std::swap_ranges(p, p + 3, q);
                for (double& cc : r1)
                    cc = -cc;
            }
            apSet(P, p);
            apSet(Q, q);
            apSet(R, r1);
            apSet(S, s2);
            apSet(T, t2);
            apSet(U, u1);
            return 5;
        }
        // External tangency. The contact lies between the axes, and the codes 3 and 4 are
        // exchanged compared with the internal case.
        if (F < rA + rB + b) {
            apAlong(v, 1.0, s, P);
            apAlong(E, 1.0, s, Q);
            return sameSense ? 4 : 3;
        }
        return 0;
    }
    // Common perpendicular of the two axis lines.
    const double w0[3] = {A->C0[0] - B->C0[0], A->C0[1] - B->C0[1], A->C0[2] - B->C0[2]};
    const double du = apDot(aA, w0), dv = apDot(aB, w0);
    const double den = 1 - c * c;
    // Parameters of the perpendicular's feet on the two axis lines. den cannot vanish here because
    // near-parallel axes were handled above.
    const double tA = (c * dv - du) / den, tB = (dv - c * du) / den;
    // The distance between the axis lines can decide the case only if both feet fall within the
    // cylinders' lengths. Otherwise the general answer 1 is given.
    if (tA > -tol && tA < LA + tol && tB > -tol && tB < LB + tol) {
        double fA[3], fB[3];
        apAlong(A->C0, tA, aA, fA);
        apAlong(B->C0, tB, aB, fB);
        const double d = apDist(fA, fB);
        if (d < rA + rB - b)
            return 1;
        if (d < rA + rB + b) {
            const double fd[3] = {fB[0] - fA[0], fB[1] - fA[1], fB[2] - fA[2]};
            // The touching point is rA away from A's axis on the way to B's: with rA = 2, rB = 3
            // and d = 5 it lies at two fifths of the perpendicular.
            apAlong(fA, rA / d, fd, V);
            return 2;
        }
        return 0;
    }
    return 1;
}

// Returns 1 when the cones agree within tol over their common stretch, otherwise 0, also for
// unusable input. dev is written only once the axes are parallel and the extents overlap, so it
// stays untouched on an earlier return.
int ag_cone_pair_coincide(int* status, AG_SURFACE* A, AG_SURFACE* B, double tol, double* dev) {
    if (status != nullptr)
        *status = 0;
    if (ag_srf_analytic_type(A) != 3 || ag_srf_analytic_type(B) != 3 || !std::isfinite(tol))
        return 0;
    const auto* ca = static_cast<const AG_CONE_DATA*>(ag_srf_analytic_data(A, status));
    const auto* cb = static_cast<const AG_CONE_DATA*>(ag_srf_analytic_data(B, status));
    if (ca == nullptr || cb == nullptr)
        return 0;
    // Each cone seen from its larger end towards its smaller one.
    double dA[3], dB[3];
    const double sa[3] = {ca->C0[0] - ca->C1[0], ca->C0[1] - ca->C1[1], ca->C0[2] - ca->C1[2]};
    const double sb[3] = {cb->C0[0] - cb->C1[0], cb->C0[1] - cb->C1[1], cb->C0[2] - cb->C1[2]};
    const double hA = std::sqrt(apDot(sa, sa)), hB = std::sqrt(apDot(sb, sb));
    if (!apUnit(sa, dA) || !apUnit(sb, dB) || !apFinite3(ca->C1) || !apFinite3(cb->C1) ||
        !std::isfinite(ca->r0 + ca->r1 + cb->r0 + cb->r1))
        return 0;
    // The absolute value lets cones that taper in opposite directions through; their radii are
    // then compared below.
    if (std::fabs(apDot(dA, dB)) < 1 - ag_sqrt_eps)
        return 0;
    const double b0[3] = {cb->C1[0] - ca->C1[0], cb->C1[1] - ca->C1[1], cb->C1[2] - ca->C1[2]};
    const double b1[3] = {cb->C0[0] - ca->C1[0], cb->C0[1] - ca->C1[1], cb->C0[2] - ca->C1[2]};
    double lo = apDot(b0, dA), hi = apDot(b1, dA);
    if (lo > hi)
        std::swap(lo, hi);
    if (hi < -tol || lo > hA + tol)
        return 0;
    lo = std::max(lo, 0.0);
    hi = std::min(hi, hA);
    double worst = 0.0;
    // The axis distance and the radius difference are both convex along the axis, so their sum is
    // largest at an end of the common stretch and two samples suffice.
    for (double x : {lo, hi}) {
        double X[3], F[3];
        apAlong(ca->C1, x, dA, X);
        const double xb[3] = {X[0] - cb->C1[0], X[1] - cb->C1[1], X[2] - cb->C1[2]};
        const double y = apDot(xb, dB);
        apAlong(cb->C1, y, dB, F);
        // Radii are interpolated linearly from C1: with r1 = 4, r0 = 2 and hA = 10, x = 5 gives 3.
        // y is not clamped, so B's radius may be extrapolated slightly past its end.
        const double rA = ca->r1 + (ca->r0 - ca->r1) * x / hA;
        const double rB = cb->r1 + (cb->r0 - cb->r1) * y / hB;
        worst = std::max(worst, apDist(X, F) + std::fabs(rA - rB));
    }
    if (dev != nullptr)
        *dev = worst;
    return tol > worst ? 1 : 0;
}

// Returns 1 when centre offset, minor radius difference and major radius difference add up to less
// than tol, otherwise 0. Axes may point opposite ways. dev is left alone if the tori are unusable
// or their axes differ.
int ag_torus_pair_coincide(AG_SURFACE* A, AG_SURFACE* B, int* status, double tol, double* dev) {
    if (status != nullptr)
        *status = 0;
    if (ag_srf_analytic_type(A) != 5 || ag_srf_analytic_type(B) != 5 || !std::isfinite(tol))
        return 0;
    const auto* ta = static_cast<const AG_TORUS_DATA*>(ag_srf_analytic_data(A, status));
    const auto* tb = static_cast<const AG_TORUS_DATA*>(ag_srf_analytic_data(B, status));
    double aA[3], aB[3];
    if (ta == nullptr || tb == nullptr || !apUnit(ta->axis, aA) || !apUnit(tb->axis, aB) ||
        !apFinite3(ta->centre) || !apFinite3(tb->centre))
        return 0;
    for (const AG_TORUS_DATA* t : {ta, tb})
        if (!(t->minor > 0.0) || !(t->minor < t->major) || !std::isfinite(t->major))
            return 0;
    if (std::fabs(apDot(aA, aB)) < 1 - ag_sqrt_eps)
        return 0;
    const double deviation = apDist(ta->centre, tb->centre) + std::fabs(ta->minor - tb->minor) +
                             std::fabs(ta->major - tb->major);
    if (dev != nullptr)
        *dev = deviation;
    return deviation < tol ? 1 : 0;
}

// Returns 0 for no contact or unusable input, 1 for an oblique cut, 2 for a cut square to the
// axis, 3 or 4 for one tangent line, 5 for two lines and -1 if a line has no usable length. V is
// set for the cuts, while P, Q, R and S, T, U are set for the lines.
int ag_plane_cyl_test(const AG_PLANE_DATA* pl, const AG_CYLINDER_DATA* C, double tol, double* P,
                      double* Q, double* R, double* S, double* T, double* U, double* V) {
    double a[3], n[3];
    if (pl == nullptr || !apFinite3(pl->origin) || !apUnit(pl->normal, n) || !apCylUsable(C, a) ||
        !std::isfinite(tol))
        return 0;
    const double r = C->radius, L = C->height;
    double C1[3];
    apAlong(C->C0, L, a, C1);
    const double o0[3] = {C->C0[0] - pl->origin[0], C->C0[1] - pl->origin[1],
                          C->C0[2] - pl->origin[2]};
    const double o1[3] = {C1[0] - pl->origin[0], C1[1] - pl->origin[1], C1[2] - pl->origin[2]};
    const double d = apDot(o0, n), f = apDot(o1, n), g = r + tol;
    // Both axis ends lie on the same side, farther off than the radius plus tol, so the side
    // between them cannot reach the plane.
    if ((d > g && f > g) || (d < -g && f < -g))
        return 0;
    const double an = apDot(a, n);
    // Parallel needs the slope to be small both by itself and relative to the radius, so a thin
    // cylinder must be straighter to qualify.
    if (std::fabs(an) <= ag_sqrt_eps && std::fabs(an) <= ag_sqrt_eps * r) {
        auto touching = [&](double x) {
            const double gap = std::fabs(r - std::fabs(x));
            // For a small gap, gap * 8 * r is about the square of the distance between the two cut
            // lines. With r = 1 and |x| = 0.9995 it gives 0.004, against 0.003999 exactly. Lines
            // that close are merged into one tangent line.
            return gap < ag_tol_point || gap * 8 * r < ag_tol_point2;
        };
        if (touching(d) && touching(f)) {
            // n points to the positive side, so the contact is reached by going against n when the
            // axis is above the plane.
            const double sigma = d > 0 ? -r : r;
            double p[3], q[3], pq[3], rr[3];
            apAlong(C->C0, sigma, n, p);
            apAlong(C1, sigma, n, q);
            for (int k = 0; k < 3; ++k)
                pq[k] = q[k] - p[k];
            if (!apUnit(pq, rr, ag_tol_point))
                return -1;
            apSet(P, p);
            apSet(Q, q);
            apSet(R, rr);
            return (d < 0) != (C->sense == 1) ? 4 : 3;
        }
        double e[3], F0[3], F1[3];
        apCross(n, a, e);
        // Half the chord cut from each end circle: r = 5 and d = 3 give 4. The clamp to zero
        // covers an end that lies slightly beyond the radius.
        const double k0 = std::sqrt(std::max(0.0, r * r - d * d));
        const double k1 = std::sqrt(std::max(0.0, r * r - f * f));
        apAlong(C->C0, -d, n, F0);
        apAlong(C1, -f, n, F1);
        double p[3], t[3], q[3], s[3];
        apAlong(F0, k0, e, p);
        apAlong(F0, -k0, e, t);
        apAlong(F1, k1, e, q);
        apAlong(F1, -k1, e, s);
        // The first line runs from the C0 end to the C1 end and the second runs back. A sense of
        // -1 reverses both, so they stay opposed, and U can always be the negative of R.
        if (C->sense == -1) {
            std::swap_ranges(p, p + 3, q);
            std::swap_ranges(s, s + 3, t);
        }
        double pq[3], rr[3];
        for (int k = 0; k < 3; ++k)
            pq[k] = q[k] - p[k];
        if (!apUnit(pq, rr))
            return -1;
        apSet(P, p);
        apSet(Q, q);
        apSet(S, s);
        apSet(T, t);
        apSet(R, rr);
        if (U != nullptr)
            for (int k = 0; k < 3; ++k)
                U[k] = -rr[k];
        return 5;
    }
    // Axis parameter where the plane crosses. an is nonzero here, since a zero would have taken
    // the parallel branch above.
    const double t = -d / an;
    const int kind = std::fabs(an) > 1 - ag_sqrt_eps ? 2 : 1;
    if (t >= 0 && t <= L) {
        apAlong(C->C0, t, a, V);
        return kind;
    }
    // The axis crosses the plane outside the cylinder, so the nearer end is projected onto the
    // plane. V receives that foot even when its distance from the axis then turns the answer into
    // 0.
    const double* E = t < 0 ? C->C0 : C1;
    const double e = t < 0 ? d : f;
    double foot[3];
    apAlong(E, -e, n, foot);
    // Distance of the foot from the axis line.
    const double fe[3] = {foot[0] - C->C0[0], foot[1] - C->C0[1], foot[2] - C->C0[2]};
    double onAxis[3];
    apAlong(C->C0, apDot(fe, a), a, onAxis);
    apSet(V, foot);
    return apDist(foot, onAxis) > g ? 0 : kind;
}

// Places an end circle relative to a plane. A circle parallel to it gives 0 in the plane, 1 above
// or 2 below. Otherwise 3 is wholly above, 4 touching from above, 5 cut at two points, 6 touching
// from below and 7 wholly below; -1 is failure. M must have room for six doubles, two points in a
// row.
int ag_cone_end_circle_test(const double* C, double rho, double tol, double s, double* M,
                            const double* axis, const double* n, const double* O) {
    double a[3], nn[3];
    if (C == nullptr || M == nullptr || axis == nullptr || n == nullptr || O == nullptr ||
        !apFinite3(C) || !apFinite3(O) || !apUnit(axis, a) || !apUnit(n, nn) ||
        !std::isfinite(rho) || !std::isfinite(tol) || !std::isfinite(s))
        return -1;
    const double k = apDot(a, nn);
    const double co[3] = {C[0] - O[0], C[1] - O[1], C[2] - O[2]};
    const double f = apDot(co, nn);
    // s is a sine tolerance and 1 - s * s / 2 approximates the matching cosine: s = 0.01 gives
    // 0.99995.
    if (std::fabs(k) > 1 - s * s / 2)
        return f > tol ? 1 : f < -tol ? 2 : 0;
    switch (ag_circle_plane_points(C, a, rho, O, nn, ag_sqrt_eps, tol, M, M + 3)) {
    case 2:
        return 5;
    case 1:
        // A single common point needs the centre clearly on one side. Within tol of the plane, the
        // side is undecidable and the test fails.
        return f > tol ? 4 : f < -tol ? 6 : -1;
    default:
        return f > tol ? 3 : f < -tol ? 7 : -1;
    }
}

// Returns -1 on failure, 0 for no contact, 1 for an ellipse, 2 for a circle, 3 for a parabola, 4
// for a hyperbola, 5 or 6 for one ruling, 7 for two rulings, 8 for the apex alone and 9 for a
// single point on an end circle.
int ag_plane_cone_test(const AG_PLANE_DATA* pl, const AG_CONE_DATA* K, double tol, double* P,
                       double* Q, double* R, double* S, double* T, double* U, double* V) {
    double n[3], axis[3];
    if (pl == nullptr || K == nullptr || !apFinite3(pl->origin) || !apUnit(pl->normal, n) ||
        !apFinite3(K->C0) || !apFinite3(K->C1) || !apUnit(K->axis, axis) || !std::isfinite(K->r0) ||
        !std::isfinite(K->r1) || !std::isfinite(K->height) || !(K->height > 0.0) || K->r0 < 0.0 ||
        K->r1 < 0.0 || !std::isfinite(tol))
        return -1;
    if (K->r0 < tol && K->r1 < tol)
        return -1;
    // From the smaller end c towards the larger end c2.
    const bool flip = K->r0 > K->r1;
    const double* c = flip ? K->C1 : K->C0;
    const double* c2 = flip ? K->C0 : K->C1;
    const double rs = flip ? K->r1 : K->r0, rb = flip ? K->r0 : K->r1, h = K->height;
    double d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = flip ? -axis[k] : axis[k];
    const bool senseUp = K->sense == 1;
    const double co[3] = {c[0] - pl->origin[0], c[1] - pl->origin[1], c[2] - pl->origin[2]};
    const double g = apDot(co, n), k = apDot(d, n);
    // The unit direction from X to Y; false (the test fails) when shorter
    // than tol.
    auto direction = [&](const double* X, const double* Y, double* out) {
        const double xy[3] = {Y[0] - X[0], Y[1] - X[1], Y[2] - X[2]};
        return apUnit(xy, out, tol);
    };
    if (std::fabs(k) > ag_tol_angle_cos) {
        // The plane is square to the axis and meets it at parameter m from the small end. Values
        // up to tol outside are pulled back to the end, and an end of radius below tol counts as
        // the apex.
        double m = -g / k;
        if (m < -tol || m > h + tol)
            return 0;
        m = std::clamp(m, 0.0, h);
        apAlong(c, m, d, V);
        return (m < tol && rs < tol) || (m > h - tol && rb < tol) ? 8 : 2;
    }
    double Mb[6], Ms[6];
    const int ob = ag_cone_end_circle_test(c2, rb, tol, ag_tol_angle_sin, Mb, d, n, pl->origin);
    int os;
    // A small end narrower than tol is treated as a point. It has no circle to test, so its
    // distance from the plane alone supplies the code 3 or 7.
    if (rs >= tol) {
        os = ag_cone_end_circle_test(c, rs, tol, ag_tol_angle_sin, Ms, d, n, pl->origin);
        if (os < 3 || os > 7)
            return -1;
    } else if (g >= tol) {
        os = 3;
    } else if (g <= -tol) {
        os = 7;
    } else {
        // The plane passes through the apex.
        apSet(V, c);
        // The large circle lies wholly on one side, so the plane touches the cone at the apex
        // alone.
        if (ob == 3 || ob == 7)
            return 8;
        if (ob == 4 || ob == 6) {
            double r[3];
            if (!direction(c, Mb, r))
                return -1;
            apSet(P, c);
            apSet(Q, Mb);
            apSet(R, r);
            return (ob == 4) != senseUp ? 5 : 6;
        }
        if (ob == 5) {
            // One ruling runs into the apex and the other out of it. When senseUp is false both
            // are reversed, by swapping pointers and not coordinates.
            const double *p = Mb, *q = c, *s2 = c, *t = Mb + 3;
            if (!senseUp) {
                std::swap(p, q);
                std::swap(s2, t);
            }
            double r[3], u[3];
            if (!direction(p, q, r) || !direction(s2, t, u))
                return -1;
            apSet(P, p);
            apSet(Q, q);
            apSet(R, r);
            apSet(S, s2);
            apSet(T, t);
            apSet(U, u);
            return 7;
        }
        return -1;
    }
    if (ob < 3 || ob > 7)
        return -1;
    // Both ends lie wholly on the same side, and the cone between them does too.
    if (os == ob && (os == 3 || os == 7))
        return 0;
    // One end touches the plane while the other stays clear on the same side, so the contact is
    // that single point.
    if ((os == 4 && ob == 3) || (os == 6 && ob == 7)) {
        apSet(V, Ms);
        return 9;
    }
    if ((ob == 4 && os == 3) || (ob == 6 && os == 7)) {
        apSet(V, Mb);
        return 9;
    }
    // Both circles touch from the same side, so the plane is tangent along the ruling that joins
    // the two contact points.
    if (os == ob && (os == 4 || os == 6)) {
        double r[3];
        if (!direction(Ms, Mb, r))
            return -1;
        apSet(P, Ms);
        apSet(Q, Mb);
        apSet(R, r);
        return (ob == 4) != senseUp ? 5 : 6;
    }
    if (os == 5 && ob == 5) {
        // Distance of a small-end point from the plane through the axis and
        // a large-end point.
        auto offMeridian = [&](const double* X, const double* Y, double* dist) {
            const double cy[3] = {Y[0] - c[0], Y[1] - c[1], Y[2] - c[2]};
            double m[3], mu[3];
            apCross(d, cy, m);
            if (!apUnit(m, mu, tol))
                return false;
            const double cx[3] = {X[0] - c[0], X[1] - c[1], X[2] - c[2]};
            *dist = std::fabs(apDot(cx, mu));
            return true;
        };
        double e0 = 0, e1 = 0;
        // First point is paired with first and second with second, so this relies on
        // ag_circle_plane_points ordering its results alike for both end circles.
        if (!offMeridian(Ms, Mb, &e0) || !offMeridian(Ms + 3, Mb + 3, &e1))
            return -1;
        // If each small-end point lies in the axial plane of its partner, the cuts are straight
        // rulings and not a conic.
        if (e0 < tol && e1 < tol) {
            const double *p = Mb, *q = Ms, *s2 = Ms + 3, *t = Mb + 3;
            if (!senseUp) {
                std::swap(p, q);
                std::swap(s2, t);
            }
            double r[3], u[3];
            if (!direction(p, q, r) || !direction(s2, t, u))
                return -1;
            apSet(P, p);
            apSet(Q, q);
            apSet(R, r);
            apSet(S, s2);
            apSet(T, t);
            apSet(U, u);
            return 7;
        }
    }
    // A conic: V on the axis where it meets the plane, else the mean of the
    // ends' points on the plane.
    const double m = k != 0.0 ? -g / k : HUGE_VAL;
    if (std::fabs(k) > ag_tol_angle_sin && m > -ag_eps10 && m < h + ag_eps10) {
        apAlong(c, std::clamp(m, 0.0, h), d, V);
    } else {
        double sum[3] = {0, 0, 0};
        int count = 0;
        bool meets = false;
        auto take = [&](int o, const double* pts) {
            // Number of valid points behind a code: two for 5, one for a touching circle, none
            // when the circle is clear of the plane. This keeps unset entries of Ms and Mb out of
            // the mean.
            const int used = o == 5 ? 2 : (o == 4 || o == 6) ? 1 : 0;
            meets = meets || used > 0;
            for (int i = 0; i < used; ++i) {
                for (int j = 0; j < 3; ++j)
                    sum[j] += pts[3 * i + j];
                ++count;
            }
        };
        take(os, Ms);
        take(ob, Mb);
        if (!meets || count < 2)
            return -1;
        const double mean[3] = {sum[0] / count, sum[1] / count, sum[2] / count};
        apSet(V, mean);
    }
    const double slope = (rb - rs) / h;
    // N compares the plane's tilt with the cone's opening and equals 1 when the plane is parallel
    // to a ruling. With slope = 1, k = 0.8 gives 0.72, an ellipse, and k = 0.6 gives 1.28, a
    // hyperbola. Values within ag_eps10 of 1 count as a parabola.
    const double N = (slope * slope + 1) * (1 - k * k);
    if (N < 1 - ag_eps10)
        return 1;
    if (N > 1 + ag_eps10)
        return 4;
    return 3;
}
