/*
 * Pairs 3-D curves with their (u, v) curves on a surface, in either direction, and gathers the
 * pairs in a circular list. A 3-D curve is walked from event to event: samples are classified
 * against the domain's sides, seams and poles, the curve is cut where the class changes, and each
 * piece is dropped, given a straight segment along a side, or fitted. In the other direction a (u,
 * v) curve is mapped onto the surface. Classes are bit sets: 1 and 4 for low and high u, 2 and 8
 * for low and high v, 0x10 for running along a side, 0x20 for a pole; -1 is outside and -2 a
 * failure.
 */
#include "Components/Geometry/IntersectionCurves/agPcrvPair.h"

#include "Components/Geometry/Kernel/agArcLength.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agPcFit.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Projection/agUvCurveImage.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agCircle.h"

#include <algorithm>
#include <cmath>

namespace {

// File-wide switch that affects later calls too. When set, inner pieces are also cut at samples
// that touch a side, and pieces shorter than 1e-5 are dropped.
int gPcrvPairSeamChecks = 0;

// Sine of 2 degrees: the on-side distance ratio and the along-side angle.
constexpr double kPcrvPairSin2 = 0.034899497;

struct PcrvPairDomain {
    double u0, v0, u1, v1;
};

// Degree of the first spline, or 3 when there is none; it sets how densely a curve is sampled.
int pcrvPairDegree(AG_CURVE* c) { return c != nullptr && c->bs0 != nullptr ? c->bs0->m : 3; }

// The side test: -1 when the 3-D point lies beyond a side it projects to,
// -2 on failure, else the sides (plus 0x10 when running along one side).
int pcrvPairEdgeTest(const PcrvPairDomain& d, double* uv, const double* P, const double* D,
                     AG_SURFACE* srf, double tol, int sides) {
    if (sides <= 0 || (sides & 15) == 0)
        return -2;
    // The coordinate not named by sides keeps its projected value. su and sv hold the outward
    // sign: sides 6 (high u, low v) gives su = 1 and sv = -1.
    double u = uv[0], v = uv[1];
    int su = 0, sv = 0;
    if (sides & 1) {
        u = d.u0;
        su = -1;
    }
    if (sides & 4) {
        u = d.u1;
        su = 1;
    }
    if (sides & 2) {
        v = d.v0;
        sv = -1;
    }
    if (sides & 8) {
        v = d.v1;
        sv = 1;
    }
    if (su == 0 && sv == 0)
        return -2;
    // Corners are numbered counterclockwise from low u, low v, so high u with low v gives 2 and
    // low u with high v gives 4.
    int quad = 1;
    if (su > 0 && sv > 0)
        quad = 3;
    else if (su > 0)
        quad = 2;
    else if (sv > 0)
        quad = 4;
    double S[3], Su[3], Sv[3], N[3];
    double* out[3] = {S, Su, Sv};
    if (ag_srf_eval_any(u, v, srf, quad, 1, out) < 0)
        return -2;
    ag_v_cross(Su, Sv, N);
    const double nl = ag_v_len(N, 3);
    // Written as a negated comparison so that a NaN length fails as well as a zero one.
    if (!(nl > 0))
        return -2;
    for (double& x : N)
        x /= nl;
    // The caller's uv is put exactly on the side before the distance is judged, so it is changed
    // even when the answer is -1.
    uv[0] = u;
    uv[1] = v;
    double d3[3];
    ag_v_sub(P, S, d3, 3);
    const double dl = ag_v_len(d3, 3);
    double outU[3], outV[3];
    // Both vectors lie in the tangent plane: outU is square to Sv and points to growing u, outV is
    // square to Su and points to growing v. The signs su and sv turn them outward.
    ag_v_cross(Sv, N, outU);
    ag_v_cross(N, Su, outV);
    const double lu = ag_v_len(outU, 3), lv = ag_v_len(outV, 3);
    if (dl > 0) {
        // A point straight above the side has no outward part. To count as beyond, the outward
        // part must exceed both tol and about 2 degrees of the offset: with dl = 1 and tol = 0.001
        // the limit is 0.0349.
        const double lim = std::max(tol, kPcrvPairSin2 * dl);
        if (su != 0 && lu > 0 && su * ag_v_dot(d3, outU, 3) / lu > lim)
            return -1;
        if (sv != 0 && lv > 0 && sv * ag_v_dot(d3, outV, 3) / lv > lim)
            return -1;
    }
    // Without a tangent, or at a corner where two sides meet, there is no single side to run
    // along.
    if (D == nullptr || (su != 0 && sv != 0))
        return sides;
    const double* o = su != 0 ? outU : outV;
    const double ol = su != 0 ? lu : lv;
    const double dd = ag_v_len(D, 3);
    if (!(ol > 0) || !(dd > 0))
        return sides;
    // This is the cosine of the angle to the outward direction, so a value near 0 means that the
    // curve neither leaves nor enters across the side.
    const double c = ag_v_dot(D, o, 3) / (ol * dd);
    return std::fabs(c) <= kPcrvPairSin2 ? sides | 0x10 : sides;
}

// Seam or pole passage between two (u, v) samples: 0 none, 5 / 10 a seam of
// u / v, 33 / 36 (u poles) and 34 / 40 (v poles) a pass by a pole.
int pcrvPairSeamCrossing(AG_SURFACE* srf, const PcrvPairDomain& d, const double* cur, int cls,
                         const double* prev) {
    const bool cu = srf->formu >= 1, cv = srf->formv >= 1;
    if (!cu && !cv && srf->poleu == 0 && srf->polev == 0)
        return 0;
    // Samples in opposite outer quarters are read as a jump over the seam. On a domain 0 to 1,
    // going from 0.9 to 0.1 counts, while 0.7 to 0.1 does not.
    const double qu1 = 0.75 * d.u0 + 0.25 * d.u1, qu3 = 0.25 * d.u0 + 0.75 * d.u1;
    const double qv1 = 0.75 * d.v0 + 0.25 * d.v1, qv3 = 0.25 * d.v0 + 0.75 * d.v1;
    const int c = cls < 0 ? 0 : cls;
    // A curve passing close to a u pole stays in one outer u quarter while v turns quickly, so a
    // change of v quarter is the sign looked for. With v from 0 to 4, a step from 0.9 to 1.1
    // changes quarter. The codes are 0x20 plus the side's bit, 33 for low u and 36 for high u.
    if (srf->poleu != 0 && (c & 5) == 0) {
        const double q = (d.v1 - d.v0) / 4;
        const bool changed = std::floor((prev[1] - d.v0) / q) != std::floor((cur[1] - d.v0) / q);
        if (prev[0] < qu1 && cur[0] < qu1 && changed)
            return 33;
        if (prev[0] > qu3 && cur[0] > qu3 && changed)
            return 36;
    }
    // The same test with u and v exchanged; 34 is 0x20 plus the low v bit, 40 is 0x20 plus the
    // high v bit.
    if (srf->polev != 0 && (c & 10) == 0) {
        const double q = (d.u1 - d.u0) / 4;
        const bool changed = std::floor((prev[0] - d.u0) / q) != std::floor((cur[0] - d.u0) / q);
        if (prev[1] < qv1 && cur[1] < qv1 && changed)
            return 34;
        if (prev[1] > qv3 && cur[1] > qv3 && changed)
            return 40;
    }
    // Near a pole the longitude turns over quickly: a pass by the pole is
    // looked for before a seam crossing.
    if (cu && (c & 5) != 5 &&
        ((prev[0] < qu1 && cur[0] > qu3) || (prev[0] > qu3 && cur[0] < qu1)))
        return 5;
    if (cv && (c & 10) != 10 &&
        ((prev[1] < qv1 && cur[1] > qv3) || (prev[1] > qv3 && cur[1] < qv1)))
        return 10;
    return 0;
}

bool pcrvPairDomainOf(AG_SURFACE* srf, PcrvPairDomain* d) {
    double x[4];
    if (ag_domain(srf, x) != 0)
        return false;
    *d = {x[0], x[1], x[2], x[3]};
    return true;
}

// The parameter where the curve passes the pole nearest to it in [a, b]
// (a pole event), or where it crosses the seam of direction k (a seam
// event): found by bisection so that the cut lies on it.
double pcrvPairRefineSeam(AG_CURVE* curve, AG_SURFACE* srf, const PcrvPairDomain& d, int k,
                          double a, double b, const double* uvA) {
    // Crossing the seam throws the coordinate into the other half of the domain, so the half tells
    // on which side of the cut a sample lies. On 0 to 1 with a start at 0.9, a sample at 0.95
    // moves a and one at 0.05 moves b.
    const double mid = k == 0 ? 0.5 * (d.u0 + d.u1) : 0.5 * (d.v0 + d.v1);
    const bool lowA = uvA[k] < mid;
    double uv[2] = {uvA[0], uvA[1]};
    for (int i = 0; i < 60 && b - a > 1e-15 * (1 + std::fabs(b)); ++i) {
        const double m = 0.5 * (a + b);
        // A fresh projection: one started on the far side would keep to it.
        double P[3], q[2] = {uv[0], uv[1]};
        if (ag_eval_point(m, curve, P) < 0 || ag_srf_project_point(srf, P, 0, q) < 0)
            break;
        if ((q[k] < mid) == lowA) {
            a = m;
            uv[0] = q[0];
            uv[1] = q[1];
        } else {
            b = m;
        }
    }
    // This end lies just past the seam, or is the last bracket's end if a projection failed.
    return b;
}

// Expects the distance to the pole to have one minimum in [a, b]; the bracket from the sampling
// passes is meant to be that narrow. If the pole itself cannot be evaluated the end b is returned.
double pcrvPairRefinePole(AG_CURVE* curve, AG_SURFACE* srf, const PcrvPairDomain& d, int k,
                          int atMax, double a, double b) {
    // The pole point: the collapsed side's point.
    double P[3];
    // A collapsed side has the same point for whatever free coordinate is used, so the middle of
    // the domain serves.
    const double u = k == 0 ? (atMax ? d.u1 : d.u0) : 0.5 * (d.u0 + d.u1);
    const double v = k == 1 ? (atMax ? d.v1 : d.v0) : 0.5 * (d.v0 + d.v1);
    if (ag_srf_eval_point(u, v, srf, P) < 0)
        return b;
    // Golden-section search of the distance to the pole over [a, b].
    const double g = 0.5 * (std::sqrt(5.0) - 1);
    // A failed evaluation counts as very far away, which steers the search off that parameter.
    auto dist = [&](double t) {
        double Q[3];
        return ag_eval_point(t, curve, Q) < 0 ? 1e300 : ag_v_dist(Q, P, 3);
    };
    double x1 = b - g * (b - a), x2 = a + g * (b - a);
    double f1 = dist(x1), f2 = dist(x2);
    for (int i = 0; i < 200 && b - a > 1e-15 * (1 + std::fabs(b)); ++i) {
        // One of the two inner points is reused at each step, because the golden ratio places it
        // correctly in the smaller bracket, so a step costs one new evaluation.
        if (f1 < f2) {
            b = x2;
            x2 = x1;
            f2 = f1;
            x1 = b - g * (b - a);
            f1 = dist(x1);
        } else {
            a = x1;
            x1 = x2;
            f1 = f2;
            x2 = a + g * (b - a);
            f2 = dist(x2);
        }
    }
    return 0.5 * (a + b);
}

// A class on a pole: flagged so by the projection, or on a collapsed side.
bool pcrvPairOnPole(AG_SURFACE* srf, int k) {
    if (k <= 0)
        return false;
    // poleu and polev use bit 1 for the low side and bit 2 for the high side, unlike the class
    // bits. Class 4 is thus on a pole when poleu has bit 2.
    return (k & 0x20) != 0 || ((k & 1) != 0 && (srf->poleu & 1) != 0) ||
           ((k & 4) != 0 && (srf->poleu & 2) != 0) || ((k & 2) != 0 && (srf->polev & 1) != 0) ||
           ((k & 8) != 0 && (srf->polev & 2) != 0);
}

// A cut position: the curve parameter, the surface parameters there, and the class at that point,
// which for a seam crossing is 5 or 10.
struct PcrvPairEvent {
    double t;
    double uv[2];
    int cls;
};

// The next event after `from` on the curve: where its boundary class
// changes, it crosses a seam or passes a pole; returns the piece's class.
int pcrvPairNextEvent(AG_CURVE* curve, AG_SURFACE* srf, const PcrvPairDomain& d, double tol,
                      const PcrvPairEvent& from, double t1, PcrvPairEvent* ev) {
    const int deg = std::max(1, pcrvPairDegree(curve));
    // A cubic gets 10 steps a pass, and each pass that finds an event narrows the bracket to one
    // step, here a tenth.
    const int steps = 3 * deg + 1;
    int c = from.cls;
    double uvE[2] = {from.uv[0], from.uv[1]};
    const int endCls = ag_srf_boundary_class(curve, t1, srf, tol, uvE);
    // A start on a side without the along flag may only touch it. The step shrinks until the class
    // equals that of the start or the passes run out, since a long step could already lie behind
    // the next event. A curve leaving side 1 for the interior ends up with c = 0.
    if (c != -1 && c != 0 && (c & 0x10) == 0) {
        // The class the curve keeps just after the start.
        double h = (t1 - from.t) / steps;
        int after = c;
        for (int pass = 0; pass < 6 && h >= ag_tol_param; ++pass, h /= steps) {
            double q[2] = {from.uv[0], from.uv[1]};
            after = ag_srf_boundary_class(curve, from.t + h, srf, tol, q);
            if (after == c || pass == 5)
                break;
        }
        c = after;
    }
    double a = from.t, b = t1;
    double uvA[2] = {from.uv[0], from.uv[1]};
    int clsA = from.cls;
    double uvB[2] = {uvE[0], uvE[1]};
    int clsB = endCls;
    int seamKind = 0;
    // Six passes as a rule; a pole passage still found in the last of them extends the search, as
    // the limit below becomes 10.
    int maxPass = 5;
    // The last bracket of a pass by a pole: near the pole the (u, v) of the
    // samples is ill-conditioned, so the pole's parameter is searched there.
    int poleKind = 0;
    double poleA = a, poleB = b;
    bool lastEnded = false;
    for (int pass = 0; pass <= maxPass; ++pass) {
        const double h = (b - a) / steps;
        if (h < ag_tol_param)
            break;
        double prevUv[2] = {uvA[0], uvA[1]};
        double prevT = a;
        int prevCls = clsA;
        bool ended = false, pole = false;
        bool poleHit = false;
        for (int i = 1; i <= steps; ++i) {
            // The last sample takes b itself, so rounding in a + i * h cannot miss the end of the
            // bracket.
            const double t = i == steps ? b : a + i * h;
            // Each projection starts from the previous sample's (u, v), which keeps it on the same
            // branch of the surface.
            double q[2] = {prevUv[0], prevUv[1]};
            const int k = ag_srf_boundary_class(curve, t, srf, tol, q);
            int seam = 0;
            // Seams and pole passages are looked for on inner pieces only; a piece along a side or
            // outside is not cut by them.
            if (c == 0)
                seam = pcrvPairSeamCrossing(srf, d, q, k, prevUv);
            // The bracket narrows to this step: from the previous sample to q.
            auto bracket = [&] {
                a = prevT;
                b = t;
                uvA[0] = prevUv[0];
                uvA[1] = prevUv[1];
                clsA = prevCls;
                uvB[0] = q[0];
                uvB[1] = q[1];
                clsB = k;
            };
            // A piece that itself runs on a pole is exempt, otherwise it would be cut at every
            // sample.
            if (pcrvPairOnPole(srf, k) && !pcrvPairOnPole(srf, c)) {
                // The curve reaches a pole: cut exactly there.
                bracket();
                seamKind = 0;
                poleHit = true;
                break;
            }
            if ((seam & 0x20) != 0) {
                // Remembered separately because a finer pass may no longer recognise the passage;
                // the last bracket that showed it is used after the loop.
                poleKind = seam;
                poleA = prevT;
                poleB = t;
                bracket();
                seamKind = seam;
                pole = true;
                if (pass == 5)
                    maxPass = 10;
                break;
            }
            // Matters when the bracket starts on the same side that the sample touches, a case the
            // comparison with clsA below lets pass.
            const bool sideChange =
                gPcrvPairSeamChecks != 0 && c == 0 && k > 0 && (k & 15) != 0;
            // The class must differ from clsA too, since the start can lie on a side while the
            // piece is inner: with clsA = 1 and c = 0, a sample of class 1 close to the start is
            // no event.
            if ((k != c && k != clsA) || seam == 5 || seam == 10 || sideChange) {
                bracket();
                seamKind = seam;
                ended = true;
                lastEnded = true;
                break;
            }
            prevUv[0] = q[0];
            prevUv[1] = q[1];
            prevT = t;
            prevCls = k;
        }
        if (pole)
            continue;
        if (poleHit)
            break;
        if (!ended) {
            lastEnded = false;
            // The whole bracket keeps the piece's class: the event is its end.
            a = b;
            break;
        }
        // A plain seam crossing needs no more passes. Bisection places the cut and the event gets
        // the seam's class, unless a pole was seen earlier or the bracket ends on one.
        if ((seamKind == 5 || seamKind == 10) && poleKind == 0 && !pcrvPairOnPole(srf, clsB)) {
            const double t = pcrvPairRefineSeam(curve, srf, d, seamKind == 5 ? 0 : 1, a, b, uvA);
            double q[2] = {uvB[0], uvB[1]};
            ag_srf_boundary_class(curve, t, srf, tol, q);
            ev->t = t;
            ev->uv[0] = q[0];
            ev->uv[1] = q[1];
            ev->cls = seamKind;
            return c;
        }
    }
    // A recorded pole passage outranks whatever the later passes found.
    if (poleKind != 0) {
        seamKind = poleKind;
        a = poleA;
        b = poleB;
    }
    // A pole passage, or a piece that runs into a pole: the cut goes exactly
    // through the pole.
    if ((seamKind & 0x20) == 0 && pcrvPairOnPole(srf, clsB) && (clsB & 15) != 0) {
        // Turns the side bits into the matching pole code, trying v before u: bit 8 gives 40, bit
        // 2 gives 34, bit 4 gives 36 and bit 1 gives 33.
        const int side = clsB & 15;
        if ((side & 10) != 0 && srf->polev != 0)
            seamKind = (side & 8) != 0 ? 40 : 34;
        else if ((side & 5) != 0 && srf->poleu != 0)
            seamKind = (side & 4) != 0 ? 36 : 33;
    }
    if ((seamKind & 0x20) != 0) {
        // k is the direction whose side is collapsed, 0 for u and 1 for v.
        const int k = (seamKind == 33 || seamKind == 36) ? 0 : 1;
        const int atMax = (seamKind == 36 || seamKind == 40) ? 1 : 0;
        const double t = pcrvPairRefinePole(curve, srf, d, k, atMax, a, b);
        double q[2] = {uvB[0], uvB[1]};
        int cls = ag_srf_boundary_class(curve, t, srf, tol, q);
        if (cls < 0)
            cls = 0x20;
        // At the pole its side value is exact; the free coordinate is
        // extrapolated from inside the pieces later.
        if (k == 0)
            q[0] = atMax ? d.u1 : d.u0;
        else
            q[1] = atMax ? d.v1 : d.v0;
        ev->t = t;
        ev->uv[0] = q[0];
        ev->uv[1] = q[1];
        // The pole bit is set even if the projection did not report it, because the end repair and
        // the start handling recognise a pole by it.
        ev->cls = cls | 0x20;
        return c;
    }
    // A change of class found within the passes' resolution only: the cut
    // goes where the class changes, to the parameter tolerance, so that a
    // piece leaving the domain ends on its side.
    if (lastEnded && clsB != clsA) {
        // a keeps the old class throughout while b takes whatever other class is met, so a third
        // class lying between the two is picked up and clsB stays true to b.
        for (int i = 0; i < 200 && b - a > ag_tol_param; ++i) {
            const double m = 0.5 * (a + b);
            double q[2] = {uvA[0], uvA[1]};
            const int k = ag_srf_boundary_class(curve, m, srf, tol, q);
            if (k == clsA) {
                a = m;
                uvA[0] = q[0];
                uvA[1] = q[1];
            } else {
                b = m;
                uvB[0] = q[0];
                uvB[1] = q[1];
                clsB = k;
            }
        }
    }
    // b is the first parameter known to have the new class, so the next piece starts there with
    // clsB.
    ev->t = b;
    ev->uv[0] = uvB[0];
    ev->uv[1] = uvB[1];
    ev->cls = clsB;
    return c;
}

// (u, v) of the point a fraction f of the piece's length inside its start
// (f > 0) or end.
bool pcrvPairInside(AG_CURVE* piece, AG_SURFACE* srf, double t, const double* near,
                    double* uv) {
    // Callers pass a t slightly inside the piece, where the projection is not ambiguous as it can
    // be on a seam or pole. On false the result in uv must not be used.
    double P[3];
    // A fresh projection: one started at a seam end would keep to its side.
    uv[0] = near[0];
    uv[1] = near[1];
    return ag_eval_point(t, piece, P) >= 0 && ag_srf_project_point(srf, P, 0, uv) >= 0;
}

void pcrvPairSeamSide(AG_SURFACE* srf, const PcrvPairDomain& d, const double* inner,
                      double* end) {
    if (srf->formu >= 1) {
        const double q1 = 0.75 * d.u0 + 0.25 * d.u1, q3 = 0.25 * d.u0 + 0.75 * d.u1;
        if (std::fabs(end[0] - d.u0) <= ag_tol_param || std::fabs(end[0] - d.u1) <= ag_tol_param) {
            if (inner[0] < q1)
                end[0] = d.u0;
            else if (inner[0] > q3)
                end[0] = d.u1;
        }
    }
    if (srf->formv >= 1) {
        const double q1 = 0.75 * d.v0 + 0.25 * d.v1, q3 = 0.25 * d.v0 + 0.75 * d.v1;
        if (std::fabs(end[1] - d.v0) <= ag_tol_param || std::fabs(end[1] - d.v1) <= ag_tol_param) {
            if (inner[1] < q1)
                end[1] = d.v0;
            else if (inner[1] > q3)
                end[1] = d.v1;
        }
    }
}

// Ends of an inner piece: a pole end takes the longitude extrapolated from
// inside; a seam end takes the side the piece lies on.
void pcrvPairFixEnds(AG_CURVE* piece, AG_SURFACE* srf, const PcrvPairDomain& d, double t0,
                     double t1, int c0, int c1, double* uv0, double* uv1) {
    // The inner samples sit one and two of these steps from the end; for a cubic the step is 1/37
    // of the piece.
    const int n = 12 * std::max(1, pcrvPairDegree(piece)) + 1;
    const double h = (t1 - t0) / n;
    for (int e = 0; e < 2; ++e) {
        double* uv = e == 0 ? uv0 : uv1;
        const int c = e == 0 ? c0 : c1;
        const double s = e == 0 ? 1 : -1;
        const double te = e == 0 ? t0 : t1;
        double q1[2], q2[2];
        // If the inner point cannot be projected, this end keeps the value it came with.
        if (!pcrvPairInside(piece, srf, te + s * h, uv, q1))
            continue;
        if (c > 0 && (c & 0x20) != 0 && pcrvPairInside(piece, srf, te + 2 * s * h, q1, q2)) {
            // The free coordinate of a pole: u at a v pole, v at a u pole.
            const bool vPole = (c & 10) != 0 || srf->polev != 0;
            const int k = vPole ? 0 : 1;
            // Linear extrapolation to the end: 0.30 at one step and 0.32 at two steps give 0.28 at
            // the pole.
            uv[k] = 2 * q1[k] - q2[k];
        }
        // Comes after the extrapolation, which can land on the seam value and then needs its side
        // chosen.
        pcrvPairSeamSide(srf, d, q1, uv);
    }
}

// The (u, v) spline(s) of an inner piece from uv0 to uv1, as a 2-D curve.
AG_CURVE* pcrvPairFit(AG_CURVE* piece, AG_SURFACE* srf, const double* uv0, const double* uv1,
                      double tol) {
    AG_CURVE* out = ag_curve_new(2);
    if (out == nullptr)
        return nullptr;
    AG_SPLINE* bs = piece->bs0;
    double start[2] = {uv0[0], uv0[1]};
    // Each spline is fitted on its own parameter range. The end of one fit is handed on as the
    // start of the next, so neighbouring (u, v) splines meet exactly.
    for (int i = 0; i < piece->nbs && bs != nullptr; ++i, bs = bs->next) {
        double dd[2];
        if (ag_spline_domain(bs, dd) != 0) {
            ag_free(&out);
            return nullptr;
        }
        const bool last = i + 1 == piece->nbs;
        double endUv[2] = {uv1[0], uv1[1]};
        // Inner joints are projected starting from the spline's own start; the last end is the uv1
        // given, which already has its pole or seam value settled.
        if (!last) {
            double P[3];
            endUv[0] = start[0];
            endUv[1] = start[1];
            if (ag_spline_end_point(bs, 1, P) < 0 || ag_srf_project_point(srf, P, 1, endUv) < 0) {
                ag_free(&out);
                return nullptr;
            }
        }
        AG_SPLINE* fit = nullptr;
        if (ag_spline_to_pcurve(srf, bs, dd[0], start, nullptr, dd[1], endUv, nullptr, tol, 10,
                                &fit) != 0 ||
            fit == nullptr) {
            if (fit != nullptr)
                ag_spline_free(&fit);
            ag_free(&out);
            return nullptr;
        }
        // Loose ends are cleared before the spline is linked into the new curve.
        fit->next = fit->prev = nullptr;
        ag_curve_append_spline(out, fit);
        start[0] = endUv[0];
        start[1] = endUv[1];
    }
    return out;
}

// Whether the piece collapses into a pole: its class (0x20 plus the pole's
// side bits) and the pole's (u, v), or 0.
int pcrvPairPolePiece(AG_CURVE* piece, AG_SURFACE* srf, const PcrvPairDomain& d, double tol,
                      double* uv) {
    if (srf->poleu == 0 && srf->polev == 0)
        return 0;
    AG_BOX* box = ag_box_of(piece);
    if (box == nullptr)
        return 0;
    double diag[3];
    ag_v_sub(box->max, box->min, diag, 3);
    // A closed loop also has equal ends, so the size of the whole box is tested before the ends
    // are compared with the pole.
    if (ag_v_len(diag, 3) > tol)
        return 0;
    double S[3], E[3];
    if (ag_curve_end_point(piece, 0, S) < 0 || ag_curve_end_point(piece, 1, E) < 0)
        return 0;
    // The corner (u0, v0) lies on both low sides and (u1, v1) on both high sides, so one
    // evaluation serves a u and a v pole. With polev = 2 the first round is skipped and the second
    // can return 0x20 | 8 = 40.
    for (int side = 0; side < 2; ++side) {
        const int bit = side == 0 ? 1 : 2;
        const bool pu = (srf->poleu & bit) != 0, pv = (srf->polev & bit) != 0;
        if (!pu && !pv)
            continue;
        const double u = side == 0 ? d.u0 : d.u1, v = side == 0 ? d.v0 : d.v1;
        double C[3];
        if (ag_srf_eval_point(u, v, srf, C) < 0)
            continue;
        if (ag_v_dist(S, C, 3) <= tol && ag_v_dist(E, C, 3) <= tol) {
            uv[0] = u;
            uv[1] = v;
            return 0x20 | (pu ? (side == 0 ? 1 : 4) : 0) | (pv ? (side == 0 ? 2 : 8) : 0);
        }
    }
    return 0;
}

} // namespace

// Stores the two pointers without copying the curves. The new pair links to itself, a valid ring
// of one.
AG_PCRV_PAIR* ag_pcrv_pair_new(AG_CURVE* pcurve, AG_CURVE* curve) {
    auto* p = static_cast<AG_PCRV_PAIR*>(ag_alloc(sizeof(AG_PCRV_PAIR)));
    if (p == nullptr)
        return nullptr;
    p->next = p->prev = p;
    p->pcurve = pcurve;
    p->curve = curve;
    return p;
}

// Inserts before the head, which is the end of the ring, so pairs stay in curve order and the head
// does not move. With a null ring the pair is returned unlinked.
AG_PCRV_PAIR* ag_pcrv_ring_append(AG_PCRV_PAIR** ring, AG_CURVE* pcurve, AG_CURVE* curve) {
    AG_PCRV_PAIR* p = ag_pcrv_pair_new(pcurve, curve);
    if (p == nullptr || ring == nullptr)
        return p;
    if (*ring == nullptr) {
        *ring = p;
    } else {
        AG_PCRV_PAIR* head = *ring;
        p->next = head;
        p->prev = head->prev;
        head->prev->next = p;
        head->prev = p;
    }
    return p;
}

void ag_pcrv_ring_free(AG_PCRV_PAIR** ring, int freeCurves) {
    if (ring == nullptr || *ring == nullptr)
        return;
    AG_PCRV_PAIR* head = *ring;
    // Opening the ring behind its last pair gives the walk a null to stop at; otherwise it would
    // come back to the freed head.
    head->prev->next = nullptr;
    for (AG_PCRV_PAIR* p = head; p != nullptr;) {
        // Read before the pair is freed.
        AG_PCRV_PAIR* next = p->next;
        if (freeCurves != 0) {
            if (p->pcurve != nullptr)
                ag_free(&p->pcurve);
            if (p->curve != nullptr)
                ag_free(&p->curve);
        }
        ag_dealloc(&p, sizeof(AG_PCRV_PAIR));
        p = next;
    }
    *ring = nullptr;
}

// Returns the value now in force, 0 or 1, not the previous one.
int ag_pcurve_set_seam_checks(int flag) {
    gPcrvPairSeamChecks = flag != 0 ? 1 : 0;
    return gPcrvPairSeamChecks;
}

// uv is read as well as written: it is the starting point of the projection and receives its
// result, so callers pass the (u, v) of a nearby sample.
int ag_srf_boundary_class(AG_CURVE* curve, double t, AG_SURFACE* srf, double tol, double* uv) {
    PcrvPairDomain d;
    double P[3], D[3];
    if (curve == nullptr || srf == nullptr || uv == nullptr || !pcrvPairDomainOf(srf, &d) ||
        ag_eval_deriv(t, curve, P, D) < 0)
        return -2;
    const int st = ag_srf_project_point(srf, P, 1, uv);
    if (st < 0)
        return -2;
    int cls = st >= 1 ? 0x20 : 0;
    const double e = ag_tol_param;
    // In a closed direction the low and high sides are one seam, so touching either sets both
    // bits: 5 for u, 10 for v.
    int bits = 0;
    if (std::fabs(uv[0] - d.u0) <= e)
        bits |= srf->formu >= 1 ? 5 : 1;
    else if (std::fabs(uv[0] - d.u1) <= e)
        bits |= srf->formu >= 1 ? 5 : 4;
    if (std::fabs(uv[1] - d.v0) <= e)
        bits |= srf->formv >= 1 ? 10 : 2;
    else if (std::fabs(uv[1] - d.v1) <= e)
        bits |= srf->formv >= 1 ? 10 : 8;
    cls |= bits;
    if (bits == 0)
        return cls;
    // Sides to try in turn. The point is outside only if each of them reports it beyond, because
    // on a seam it may be beyond one side and within the other. On two seams at once the four
    // corners 3, 6, 9 and 12 are tried. At a pole on a v side the two u sides are tried instead,
    // and the other way round.
    int tests[4] = {bits, 0, 0, 0};
    int nt = 1;
    const bool pole = (cls & 0x20) != 0;
    if (bits == 15) {
        tests[0] = 3;
        tests[1] = 6;
        tests[2] = 9;
        tests[3] = 12;
        nt = 4;
    } else if (bits == 5 || (pole && (bits & 10) != 0 && (bits & 5) == 0)) {
        tests[0] = 1;
        tests[1] = 4;
        nt = 2;
    } else if (bits == 10 || (pole && (bits & 5) != 0 && (bits & 10) == 0)) {
        tests[0] = 2;
        tests[1] = 8;
        nt = 2;
    }
    double q[2] = {uv[0], uv[1]};
    for (int i = 0; i < nt; ++i) {
        // Each trial starts from the projected values, since the side test overwrites q.
        q[0] = uv[0];
        q[1] = uv[1];
        const int r = pcrvPairEdgeTest(d, q, P, D, srf, tol, tests[i]);
        // The class keeps its own bits, not those of the side tried, and uv stays as projected. A
        // side test that failed counts as running along the side.
        if (r != -1)
            return cls | (r > 0 ? (r & 0x10) : 0x10);
    }
    // For a point outside, the caller gets the (u, v) snapped to the last side tried.
    uv[0] = q[0];
    uv[1] = q[1];
    return -1;
}

// Takes over curve once the null checks are passed: it is cut up, freed or handed to the ring, so
// the caller must not use it again. After a failure, pairs added earlier remain in the ring.
int ag_crv_to_srf_pcurves(AG_CURVE* curve, AG_SURFACE* srf, int keep3d, double tol,
                          AG_PCRV_PAIR** ring) {
    if (curve == nullptr || srf == nullptr || ring == nullptr)
        return -1;
    // formu and formv decide how seams are classified, so the forms are set before the first class
    // is taken.
    ag_srf_set_forms(srf);
    PcrvPairDomain d;
    double cd[2];
    if (!pcrvPairDomainOf(srf, &d) || ag_curve_domain(curve, cd) != 0) {
        ag_free(&curve);
        return -1;
    }
    tol = std::max(tol, ag_tol_point);
    PcrvPairEvent cur{cd[0], {0.5 * (d.u0 + d.u1), 0.5 * (d.v0 + d.v1)}, 0};
    {
        double P[3];
        // A fresh projection gives the classification, which starts from the (u, v) it receives, a
        // good first guess instead of the domain's middle.
        if (ag_eval_point(cd[0], curve, P) >= 0)
            ag_srf_project_point(srf, P, 0, cur.uv);
    }
    cur.cls = ag_srf_boundary_class(curve, cd[0], srf, tol, cur.uv);
    // Only a failure stops here. A start outside, -1, is allowed, and that stretch is dropped in
    // the loop.
    if (cur.cls == -2) {
        ag_free(&curve);
        return -1;
    }
    int result = 0;
    // A curve starting on a pole first leaves it: that event lies on the
    // start and cuts off nothing. The start keeps the pole's class and
    // (u, v) so that its longitude is extrapolated as at any pole end.
    bool startOnPole = false;
    PcrvPairEvent poleStart = cur;
    // The count limits the number of cuts, so events that hardly advance cannot keep the loop
    // running for ever.
    for (int guard = 0; curve != nullptr && guard < 10000; ++guard) {
        double rd[2];
        if (ag_curve_domain(curve, rd) != 0)
            break;
        PcrvPairEvent ev{};
        int pieceCls = pcrvPairNextEvent(curve, srf, d, tol, cur, rd[1], &ev);
        AG_CURVE* piece = nullptr;
        // An event this close to the end would leave a sliver, so the whole remainder becomes the
        // piece.
        const bool atEnd = ev.t >= rd[1] - ag_tol_param;
        if (!atEnd && ev.t <= rd[0] + ag_tol_param && !startOnPole && guard == 0 &&
            pcrvPairOnPole(srf, cur.cls)) {
            startOnPole = true;
            poleStart = cur;
            // Continues with the class found after leaving the pole, but from the curve's true
            // start, so nothing is cut off.
            cur = ev;
            cur.t = rd[0];
            continue;
        }
        if (atEnd) {
            piece = curve;
            // Ends the loop and leaves the piece as sole owner, so the final cleanup does not free
            // it again.
            curve = nullptr;
            ev.t = rd[1];
        } else {
            // The split hands back the part before ev.t, while curve goes on as the rest.
            piece = ag_curve_split(curve, ev.t);
            if (piece == nullptr || piece == curve) {
                result = -1;
                break;
            }
        }
        double t0 = cur.t, t1 = ev.t;
        double uv0[2] = {cur.uv[0], cur.uv[1]}, uv1[2] = {ev.uv[0], ev.uv[1]};
        int c0 = cur.cls, c1 = ev.cls;
        if (startOnPole) {
            startOnPole = false;
            uv0[0] = poleStart.uv[0];
            uv0[1] = poleStart.uv[1];
            c0 = poleStart.cls;
        }
        // A tiny piece lying on a pole can look like an inner one; it gets the pole's class here
        // and is dropped below.
        if (pieceCls >= 0 && (pieceCls & 0x20) == 0) {
            double puv[2];
            const int pc = pcrvPairPolePiece(piece, srf, d, tol, puv);
            if (pc != 0) {
                pieceCls = c0 = c1 = pc;
                uv0[0] = uv1[0] = puv[0];
                uv0[1] = uv1[1] = puv[1];
            }
        }
        // Done before the exits below, so a dropped piece still moves the start of the next one
        // forward.
        cur = ev;
        if (gPcrvPairSeamChecks != 0) {
            int count = 0;
            if (ag_curve_length(piece, 1e-5, &count) < 1e-5) {
                ag_free(&piece);
                continue;
            }
        }
        AG_CURVE* pc = nullptr;
        // Pieces outside the domain or collapsed into a pole have no useful (u, v) curve and yield
        // no pair.
        if (pieceCls == -1 || (pieceCls > 0 && (pieceCls & 0x20) != 0)) {
            ag_free(&piece);
            continue;
        }
        if (pieceCls > 0 && (pieceCls & 15) != 0) {
            // Along a side: both ends on it, a straight (u, v) segment.
            const int s = pieceCls & 15;
            // When both bits of a direction are set, as in 5, the low side is taken for now, and
            // the inner samples below move the end to the high side if the piece lies there.
            for (double* uv : {uv0, uv1}) {
                if (s & 1)
                    uv[0] = d.u0;
                if (s & 4)
                    uv[0] = (s & 1) ? uv[0] : d.u1;
                if (s & 2)
                    uv[1] = d.v0;
                if (s & 8)
                    uv[1] = (s & 2) ? uv[1] : d.v1;
            }
            const int n = 12 * std::max(1, pcrvPairDegree(piece)) + 1;
            const double h = (t1 - t0) / n;
            double q[2];
            if (pcrvPairInside(piece, srf, t0 + h, uv0, q))
                pcrvPairSeamSide(srf, d, q, uv0);
            if (pcrvPairInside(piece, srf, t1 - h, uv1, q))
                pcrvPairSeamSide(srf, d, q, uv1);
            // The segment runs over t0 to t1, the same parameter range as the 3-D piece.
            pc = ag_curve_line_on(t0, t1, uv0, uv1, 2);
        } else {
            // The ends must be settled before the fit, which runs from uv0 to uv1.
            pcrvPairFixEnds(piece, srf, d, t0, t1, c0, c1, uv0, uv1);
            pc = pcrvPairFit(piece, srf, uv0, uv1, tol);
        }
        if (pc == nullptr) {
            ag_free(&piece);
            result = -1;
            break;
        }
        // With keep3d 0 the 3-D piece is replaced by the surface image of its (u, v) curve. If
        // that image is empty or reports status 1, the original piece stays.
        if (keep3d == 0) {
            int st = 0;
            AG_CURVE* fitted = ag_uv_curve_to_srf(srf, pc, tol, &st);
            if (fitted != nullptr && fitted->nbs > 0 && st != 1) {
                ag_free(&piece);
                piece = fitted;
            } else if (fitted != nullptr) {
                ag_free(&fitted);
            }
        }
        ag_pcrv_ring_append(ring, pc, piece);
    }
    if (curve != nullptr)
        ag_free(&curve);
    return result;
}

// Works on copies, because the single-curve routine consumes its input; the list's curves stay
// intact. A curve that fails sets the result to 1 and the rest are still processed.
int ag_crvs_to_srf_pcurves(AG_CRVS_LIST* list, AG_SURFACE* srf, int keep3d, double tol,
                           AG_PCRV_PAIR** ring) {
    if (list == nullptr || list->crvs0 == nullptr)
        return 0;
    int failed = 0;
    AG_LINK* l = list->crvs0;
    for (int i = 0; i < list->n; ++i) {
        if (l == nullptr || l->ob == nullptr)
            return 0;
        auto* c = static_cast<AG_CURVE*>(ag_copy(l->ob));
        if (c == nullptr)
            return 0;
        if (ag_crv_to_srf_pcurves(c, srf, keep3d, tol, ring) != 0)
            failed = 1;
        l = l->next;
    }
    return failed;
}

// Takes over pcurve: on success the new pair holds it, on failure it is freed and 1 is returned. A
// null surface or an image without splines counts as failure.
int ag_pcrv_to_srf_crv(AG_CURVE* pcurve, AG_SURFACE* srf, double tol, AG_PCRV_PAIR** ring) {
    if (pcurve == nullptr)
        return 1;
    int st = 0;
    AG_CURVE* c = srf != nullptr ? ag_uv_curve_to_srf(srf, pcurve, std::max(tol, ag_tol_point), &st)
                                 : nullptr;
    if (c == nullptr || c->nbs == 0) {
        if (c != nullptr)
            ag_free(&c);
        ag_free(&pcurve);
        return 1;
    }
    ag_pcrv_ring_append(ring, pcurve, c);
    return 0;
}

int ag_pcrvs_to_srf_crvs(AG_CRVS_LIST* list, AG_SURFACE* srf, double tol, AG_PCRV_PAIR** ring) {
    if (list == nullptr || list->crvs0 == nullptr)
        return 0;
    // Changes the caller's list itself. The first link and the count are read after it, so the
    // loop sees the list as split.
    ag_crvs_list_split_at_corners(list);
    int failed = 0;
    AG_LINK* l = list->crvs0;
    for (int i = 0; i < list->n && l != nullptr; ++i, l = l->next) {
        // The copy goes to a routine that keeps or frees it, so the list's own curve is left
        // alone.
        auto* c = static_cast<AG_CURVE*>(ag_copy(l->ob));
        if (c == nullptr || ag_pcrv_to_srf_crv(c, srf, tol, ring) != 0)
            failed = 1;
    }
    return failed;
}
