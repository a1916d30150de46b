/*
 * Turns a stretch of a 3-D curve on a surface into a 2-D B-spline in the (u, v) plane.
 * ag_spline_to_pcurve prepares a context and calls ag_pc_fit, which builds a start, an end and a
 * middle sample and hands them to the adaptive Hermite fitter with two callbacks, one for further
 * samples and one for the error test. Before that, the samples are put on consistent sides of a
 * closed surface: seam codes come first, then the seam swaps that depend on them, then the end
 * correction that compares all three samples. The fitted spline is finally thinned of removable
 * knots and replaced by a line when it is straight.
 */
#include "Components/Geometry/Projection/agPcFit.h"

#include "Components/Geometry/IntersectionCurves/agHermiteFit.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Double-precision machine epsilon; ag_pc_end_point uses ten times this, relative to the range, to
// decide that a parameter lies on a side of the domain.
constexpr double kPcFitEps = 2.220446049250313e-16;

// The curve's point and unit tangent at t, from above (side > 0) or from
// below; false when the curve cannot be evaluated or has no tangent there.
bool pcfitCurveAt(AG_SPLINE* bs, double t, int side, double* P, double* T) {
    if (bs == nullptr || !std::isfinite(t))
        return false;
    // Locating the span has to come before the evaluation: at a knot where the curve has a kink,
    // the chosen span decides which of the two tangents comes out.
    if ((side > 0 ? ag_spline_locate_span_right(t, bs) : ag_spline_locate_span_left(t, bs)) < 0)
        return false;
    double D[3];
    double* out[2] = {P, D};
    if (ag_spline_eval(t, 1, bs, out) < 0)
        return false;
    const double L = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
    // The negated comparison refuses a NaN length along with a zero one.
    if (!(L > 0) || !std::isfinite(L))
        return false;
    for (int k = 0; k < 3; ++k)
        T[k] = D[k] / L;
    return std::isfinite(P[0]) && std::isfinite(P[1]) && std::isfinite(P[2]);
}

// The distinct knot values of the surface in u (dir 0) or v (dir 1).
std::vector<double> pcfitKnots(AG_SURFACE* srf, int dir) {
    std::vector<double> out;
    AG_SNODE* n = srf != nullptr ? srf->node0 : nullptr;
    // One budget of 100000 steps is shared by the walk back to the first node and the walk
    // forward, so nodes linked in a ring cannot loop forever.
    int guard = 100000;
    while (n != nullptr && guard-- > 0 && (dir == 0 ? n->uprev : n->vprev) != nullptr)
        n = dir == 0 ? n->uprev : n->vprev;
    for (; n != nullptr && guard-- > 0; n = dir == 0 ? n->unext : n->vnext) {
        const double* k = dir == 0 ? n->u : n->v;
        // Comparing with the last value taken is enough to drop repeated knots, because equal
        // knots are neighbours in an ordered list.
        if (k != nullptr && (out.empty() || *k != out.back()))
            out.push_back(*k);
    }
    return out;
}

// Moves x onto the nearest surface knot within 1e-7 of the direction's
// range; true when it moved.
bool pcfitKnotSnap(AG_PC_CONTEXT* c, int dir, double* x) {
    const double range = dir == 0 ? c->u1 - c->u0 : c->v1 - c->v0;
    // The limit is a parameter distance, not a length in space: a range of 10 gives 1e-6.
    const double lim = 1e-7 * std::fabs(range);
    double best = *x, bd = lim;
    for (double k : pcfitKnots(c->surface, dir)) {
        const double d = std::fabs(k - *x);
        // A knot exactly at the limit still counts, and of two equally near knots the later one
        // wins.
        if (d <= bd) {
            bd = d;
            best = k;
        }
    }
    // A value already equal to its nearest knot is reported as not moved, which spares the caller
    // a new direction.
    if (best == *x)
        return false;
    *x = best;
    return true;
}

// Diagonal of the surface's bounding box, or -1 when there is no valid box; the caller must test
// the sign before comparing it with a length.
double pcfitBoxDiag(AG_SURFACE* srf) {
    AG_BOX* box = ag_box_of(srf);
    if (box == nullptr || !ag_box_valid(box))
        return -1;
    return std::sqrt(ag_box_diag2(box, 3));
}

// One point of the segment in space (P, unit tangent T) and in the parameter plane (uv, unit
// direction duv). uCode and vCode are the codes of ag_srf_seam_side: 0 off the seam, 1 running
// into the domain, 2 running out of it, 3 running along the seam. merged is the one code chosen
// from the two and which tells its source, 1 for u and 2 for v. supplied means that the caller
// gave uv, so moving it has to be reported.
struct PcfitSample {
    double t = 0;
    double P[3] = {0, 0, 0};
    double T[3] = {0, 0, 0};
    double uv[2] = {0, 0};
    double duv[2] = {0, 0};
    int uCode = 0, vCode = 0;
    int merged = 0, which = 0;
    bool supplied = false;
};

// Fraction f of the way from one end inward.
double pcfitInward(double t0, double t1, int end, double f) {
    // With t0 = 2, t1 = 6 and f = 0.1 this gives 2.4 from the start and 5.6 from the end.
    return end == 0 ? t0 + f * (t1 - t0) : t1 - f * (t1 - t0);
}

// Sampling callback of the Hermite fitter: projects the curve point at tNew[0], starting from the
// midpoint of the neighbouring samples PLo and PHi, and returns its (u, v) in P and the unit
// direction in D. A negative result reports failure to the fitter.
int pcfitEval(int depth, int, void* data, int, const int*, const double*, const double* PLo,
              const double*, const double*, const double* PHi, const double*, const double* tNew,
              double* P, double* D) {
    auto* c = static_cast<AG_PC_CONTEXT*>(data);
    double X[3], T[3];
    if (!pcfitCurveAt(c->curve, tNew[0], 1, X, T))
        return -1;
    const double mid[2] = {0.5 * (PLo[0] + PHi[0]), 0.5 * (PLo[1] + PHi[1])};
    double uv[2] = {mid[0], mid[1]}, duv[2];
    int code = -1;
    // Mode 1 is tried only below the first level and on surfaces without poles; when it is skipped
    // or fails, mode 0 starts again from the same midpoint.
    if (depth > 1 && c->surface->poleu == 0 && c->surface->polev == 0)
        code = ag_pc_point(c, X, T, 1, uv, duv);
    if (code < 0) {
        uv[0] = mid[0];
        uv[1] = mid[1];
        code = ag_pc_point(c, X, T, 0, uv, duv);
    }
    if (code < 0)
        return -1;
    double alt[2];
    int us = 0, vs = 0;
    // A point on a seam has two valid parameters, and the one nearer the neighbours keeps the 2-D
    // curve from jumping across the domain. In a closed u direction from 0 to 1 with the midpoint
    // at 0.95, a projection to u = 0 is replaced by 1, which is 0.05 away instead of 0.95.
    if (ag_srf_seam_point(c, uv, alt, &us, &vs) != 0) {
        if (us != 0 && std::fabs(alt[0] - mid[0]) < std::fabs(uv[0] - mid[0]))
            uv[0] = alt[0];
        if (vs != 0 && std::fabs(alt[1] - mid[1]) < std::fabs(uv[1] - mid[1]))
            uv[1] = alt[1];
    }
    P[0] = uv[0];
    P[1] = uv[1];
    D[0] = duv[0];
    D[1] = duv[1];
    return 0;
}

// Nonzero when the surface images of the two (u, v) lie farther apart than
// the tolerance.
int pcfitDist(int, int, void* data, int, const int*, const double* truePoint,
              const double* approx) {
    auto* c = static_cast<AG_PC_CONTEXT*>(data);
    double A[3], B[3];
    // An image that cannot be evaluated counts as too far apart, so the approximation is never
    // accepted unchecked.
    if (ag_srf_eval_point(truePoint[0], truePoint[1], c->surface, A) < 0 ||
        ag_srf_eval_point(approx[0], approx[1], c->surface, B) < 0)
        return 1;
    return ag_v_dist2(A, B, 3) > c->tol * c->tol ? 1 : 0;
}

// Refreshes the seam codes after uv or duv changed. Callers pass preferred 2 for the start and 1
// for the end, the codes that mean the sample sits on the wrong copy of the seam: a start that
// leaves the domain going forward, or an end whose direction points inward and so was reached from
// outside.
void pcfitCodes(AG_PC_CONTEXT* c, PcfitSample& s, int preferred) {
    ag_srf_seam_side(c, s.uv, s.duv, &s.uCode, &s.vCode);
    s.merged = ag_seam_code_merge(s.uCode, s.vCode, preferred, &s.which);
}

// An end compared with a sample 10 % of the way towards the middle: when
// the two lie in opposite halves of a closed direction the end moves to
// the other end of that direction. True when it moved.
bool pcfitNearEnd(AG_PC_CONTEXT* c, PcfitSample& e, double tm) {
    // For an end at t = 0 and a middle at t = 5 the sample is taken at 0.5; for an end at t = 10
    // it is taken at 9.5.
    const double ts = e.t + 0.1 * (tm - e.t);
    double X[3], T[3], uv[2] = {e.uv[0], e.uv[1]}, duv[2];
    if (!pcfitCurveAt(c->curve, ts, 1, X, T) || ag_pc_point(c, X, T, 0, uv, duv) < 0)
        return false;
    bool moved = false;
    const int form[2] = {c->surface->formu, c->surface->formv};
    const double lo[2] = {c->u0, c->v0}, hi[2] = {c->u1, c->v1};
    for (int k = 0; k < 2; ++k) {
        if (form[k] == 0)
            continue;
        const double half = 0.5 * (lo[k] + hi[k]);
        const bool atLo = std::fabs(e.uv[k] - lo[k]) < 1e-10;
        const bool atHi = std::fabs(e.uv[k] - hi[k]) < 1e-10;
        // In a closed direction from 0 to 1, an end at 0 whose nearby sample projects to 0.97
        // moves to 1. Only ends within 1e-10 of a side are candidates, so an interior end never
        // moves.
        if (atLo && uv[k] > half) {
            e.uv[k] = hi[k];
            moved = true;
        } else if (atHi && uv[k] < half) {
            e.uv[k] = lo[k];
            moved = true;
        }
    }
    return moved;
}

// The end correction; returns 0, 1 (a supplied end had to move) or 2 (the
// whole segment runs along a seam).
int pcfitEndFix(AG_PC_CONTEXT* c, PcfitSample& s, PcfitSample& m, PcfitSample& e) {
    const int cs = s.merged, ce = e.merged;
    // The middle sample has no merged code; its u code is used first and the v code only when u is
    // off the seam.
    const int cm = m.uCode != 0 ? m.uCode : m.vCode;
    const bool mOnU = m.uCode != 0;
    // With both ends given and all three samples on a seam, the middle may have been projected to
    // the opposite copy, so it takes the start's seam coordinate.
    if (s.supplied && e.supplied && cs != 0 && cm != 0 && ce != 0) {
        if (mOnU)
            m.uv[0] = s.uv[0];
        else
            m.uv[1] = s.uv[1];
    }
    if (cs == 3 && cm == 3 && ce == 3) {
        if (s.supplied && e.supplied)
            return 2;
        // One given end fixes the side: the other end copies its seam coordinate, and its codes
        // are computed again for the new position.
        if (s.supplied || e.supplied) {
            PcfitSample& from = s.supplied ? s : e;
            PcfitSample& to = s.supplied ? e : s;
            const int k = mOnU ? 0 : 1;
            to.uv[k] = from.uv[k];
            pcfitCodes(c, to, &to == &s ? 2 : 1);
            return 0;
        }
        // With neither end given, the side is chosen so that the domain lies to the left of the
        // direction of travel, with u to the right and v upward. Going up in v uses u1 and going
        // down uses u0; going up in u uses v0 and going down uses v1.
        double value;
        if (mOnU)
            value = e.uv[1] > s.uv[1] ? c->u1 : c->u0;
        else
            value = e.uv[0] > s.uv[0] ? c->v0 : c->v1;
        const int k = mOnU ? 0 : 1;
        s.uv[k] = m.uv[k] = e.uv[k] = value;
        return 2;
    }
    // The check against nearby samples needs both ends on a seam and at least one end that was
    // found by projection.
    if (cs == 0 || ce == 0 || (s.supplied && e.supplied))
        return 0;
    int result = 0;
    const double tm = m.t;
    for (PcfitSample* x : {&s, &e}) {
        if (pcfitNearEnd(c, *x, tm)) {
            pcfitCodes(c, *x, x == &s ? 2 : 1);
            // Moving a projected end is silent; only moving a given end changes the result to 1.
            if (x->supplied)
                result = 1;
        }
    }
    return result;
}

// The start (end) sample of a fit; false on failure.
bool pcfitEnd(AG_PC_FIT_REQ* r, int end, PcfitSample& s) {
    AG_PC_CONTEXT* c = r->ctx;
    const double* uvHint = end == 0 ? r->uv0 : r->uv1;
    const double* duvHint = end == 0 ? r->duv0 : r->duv1;
    s.t = end == 0 ? r->t0 : r->t1;
    // Only a given uv marks the end as supplied; a direction hint alone leaves the position free
    // to move.
    s.supplied = uvHint != nullptr;
    if (uvHint != nullptr && duvHint != nullptr) {
        s.uv[0] = uvHint[0];
        s.uv[1] = uvHint[1];
        s.duv[0] = duvHint[0];
        s.duv[1] = duvHint[1];
        // The start takes its tangent from above and the end from below, so both describe the
        // curve inside the segment even when an end falls on a kink.
        if (!pcfitCurveAt(c->curve, s.t, end == 0 ? 1 : -1, s.P, s.T))
            return false;
    } else {
        if (!pcfitCurveAt(c->curve, s.t, end == 0 ? 1 : -1, s.P, s.T))
            return false;
        if (uvHint != nullptr) {
            s.uv[0] = uvHint[0];
            s.uv[1] = uvHint[1];
        }
        const int code = ag_pc_end_point(c, s.P, s.T, r->t0, r->t1, end, uvHint != nullptr ? -1 : 0,
                                         s.uv, s.duv);
        // Code -3, no usable tangent, is tolerated here and the sample keeps whatever position and
        // direction it holds; other negative codes stop the fit.
        if (code < 0 && code != -3)
            return false;
        // A given direction overrides the computed one even when the position had to be found.
        if (duvHint != nullptr) {
            s.duv[0] = duvHint[0];
            s.duv[1] = duvHint[1];
        }
    }
    pcfitCodes(c, s, end == 0 ? 2 : 1);
    return true;
}

// The alternative across the seam for the coordinate whose code was taken.
void pcfitSeamSwap(AG_PC_CONTEXT* c, PcfitSample& s, int preferred) {
    double alt[2];
    int us = 0, vs = 0;
    if (ag_srf_seam_point(c, s.uv, alt, &us, &vs) == 0)
        return;
    // Only the coordinate that supplied the merged code is moved; the other may lie on its own
    // seam and stays.
    const int k = s.which == 1 ? 0 : 1;
    s.uv[k] = alt[k];
    double uv[2] = {s.uv[0], s.uv[1]};
    // Mode -1 keeps the position and only recomputes the direction on the new side. If that fails,
    // the old direction and codes remain.
    if (ag_pc_point(c, s.P, s.T, -1, uv, s.duv) >= 0)
        pcfitCodes(c, s, preferred);
}

} // namespace

// Decides between the two copies of a seam point by looking at where the curve goes next. It gives
// 0, leaving uv alone, unless the end lies on a seam and a sample further in projects as a regular
// point off the seam.
int ag_pc_pole_approach(AG_PC_CONTEXT* ctx, int end, double t0, double t1, double* uv) {
    if (ctx == nullptr || ctx->surface == nullptr || ctx->curve == nullptr || uv == nullptr)
        return 0;
    AG_SURFACE* srf = ctx->surface;
    if (srf->formu == 0 && srf->formv == 0)
        return 0;
    double alt[2];
    int us = 0, vs = 0;
    if (ag_srf_seam_point(ctx, uv, alt, &us, &vs) == 0)
        return 0;
    double suv[2] = {uv[0], uv[1]};
    int code = -1;
    // At most two samples are taken, at 1 % and 10 % of the segment. The second is needed only
    // when the first was still close enough to a side to be snapped onto it.
    for (double f = 0.01; f < 0.5; f *= 10) {
        double X[3], T[3], duv[2];
        if (!pcfitCurveAt(ctx->curve, pcfitInward(t0, t1, end, f), 1, X, T))
            return 0;
        suv[0] = uv[0];
        suv[1] = uv[1];
        code = ag_pc_point(ctx, X, T, 0, suv, duv);
        if (code < 0)
            return 0;
        if (ag_srf_pole_snap(ctx->tol, 0, X, suv, 1, 1, nullptr, srf) == 0)
            break;
    }
    if (code != 0)
        return 0;
    // A sample that is itself on a seam cannot tell the two sides apart.
    int sus = 0, svs = 0;
    if (ag_srf_seam_point(ctx, suv, nullptr, &sus, &svs) != 0)
        return 0;
    int moved = 0;
    // With u closed from 0 to 1, an end at 0 and a sample at 0.9, the copy at 1 is 0.1 away
    // against 0.9, so u becomes 1.
    if (us != 0 && std::fabs(alt[0] - suv[0]) < std::fabs(uv[0] - suv[0])) {
        uv[0] = alt[0];
        moved = 1;
    }
    if (vs != 0 && std::fabs(alt[1] - suv[1]) < std::fabs(uv[1] - suv[1])) {
        uv[1] = alt[1];
        moved = 1;
    }
    return moved;
}

// Works in two stages. A regular projection is first tidied by snapping to sides, knots and the
// seam copy the curve runs into; a result that is a pole, lacks a tangent or has degenerate
// partials is then repaired from a regular sample further along the segment. In mode -1 the
// position in uv is left untouched and only duv may change.
int ag_pc_end_point(AG_PC_CONTEXT* ctx, const double* P, const double* T, double t0, double t1,
                    int end, int mode, double* uv, double* duv) {
    if (ctx == nullptr || ctx->surface == nullptr || uv == nullptr || duv == nullptr)
        return -1;
    AG_SURFACE* srf = ctx->surface;
    double w[2] = {uv[0], uv[1]};
    int code = ag_pc_point(ctx, P, T, mode, w, duv);
    if (code == -1 || code == -2)
        return code;
    if (code == 0) {
        if (mode == -1)
            return 0;
        double dist = ctx->tol;
        int exact = 0;
        const double diag = pcfitBoxDiag(srf);
        // On a surface small against the tolerance, snapping at full tolerance could pull distant
        // points onto a side. With a tolerance of 0.01 and a diagonal of 0.05 the distance becomes
        // 0.005, and exact keeps it from being doubled in closed directions.
        if (diag >= 0 && diag < 10 * ctx->tol) {
            dist = 0.1 * diag;
            exact = 1;
        }
        int pole = 0;
        bool moved = ag_srf_pole_snap(dist, exact, P, w, 1, 1, &pole, srf) != 0;
        // The snap stands before the || so that it runs even when something has already moved; the
        // other order would skip it.
        moved = pcfitKnotSnap(ctx, 0, &w[0]) || moved;
        moved = pcfitKnotSnap(ctx, 1, &w[1]) || moved;
        if (srf->formu != 0 || srf->formv != 0)
            moved = ag_pc_pole_approach(ctx, end, t0, t1, w) != 0 || moved;
        if (moved) {
            double d2[2];
            // The partials differ at the new position, so the direction is computed again; if that
            // fails, the earlier one stays.
            if (ag_pc_point(ctx, P, T, -1, w, d2) >= 0) {
                duv[0] = d2[0];
                duv[1] = d2[1];
            }
        }
        uv[0] = w[0];
        uv[1] = w[1];
        // A snap onto a pole side turns the regular point into a pole case, which continues below.
        code = pole;
        if (code == 0)
            return 0;
    }
    if (code == -3) {
        // Without a tangent the pole code is derived from the side w lies on; the codes match
        // pcPoleCode: 1 at u0, 2 at v1, 3 at u1, 4 at v0.
        const double e = 10 * kPcFitEps;
        if (srf->polev != 0 && std::fabs(w[1] - ctx->v0) <= e * (ctx->v1 - ctx->v0))
            code = 4;
        else if (srf->poleu != 0 && std::fabs(w[0] - ctx->u1) <= e * (ctx->u1 - ctx->u0))
            code = 3;
        else if (srf->polev != 0 && std::fabs(w[1] - ctx->v1) <= e * (ctx->v1 - ctx->v0))
            code = 2;
        else if (srf->poleu != 0 && std::fabs(w[0] - ctx->u0) <= e * (ctx->u1 - ctx->u0))
            code = 1;
    }
    // Sample inward until a sample projects as a regular point.
    double su[2] = {w[0], w[1]}, sd[2] = {0, 0};
    int last = -4;
    // The fractions double from 0.0001 up to 0.4096, at most 13 samples, so the first regular one
    // lies as near the end as possible.
    for (double f = 1e-4; f < 0.5; f *= 2) {
        double X[3], Ts[3];
        if (!pcfitCurveAt(ctx->curve, pcfitInward(t0, t1, end, f), 1, X, Ts))
            return code;
        double a[2] = {w[0], w[1]};
        last = ag_pc_point(ctx, X, Ts, 0, a, sd);
        if (last == -1 || last == -2)
            return code;
        su[0] = a[0];
        su[1] = a[1];
        if (last == 0)
            break;
    }
    // A degenerate tangent (5) is still usable for the repair, but a sample on a pole or without a
    // tangent is not.
    if (last != 0 && last != 5)
        return code;
    double fixed[2] = {w[0], w[1]};
    if (code == 1 || code == 3) {
        const double up = code == 1 ? ctx->u0 : ctx->u1;
        fixed[0] = up;
        // Extends the line through the sample to the pole side. With the pole at u = 0, a sample
        // at (0.1, 0.4) and direction (0.8, 0.6), v becomes 0.4 - 0.6 * 0.1 / 0.8 = 0.325. A
        // direction almost parallel to the pole side would divide by nearly zero, so the sample's
        // v is taken as it is.
        fixed[1] = std::fabs(sd[0]) < 1e-4 ? su[1] : su[1] + sd[1] * (up - su[0]) / sd[0];
        // In a closed direction values within 0.1 % of a side go onto the seam; in an open one the
        // margin is 0 and this only clamps to the domain.
        const double m = srf->formv != 0 ? 0.001 * (ctx->v1 - ctx->v0) : 0;
        if (fixed[1] < ctx->v0 + m)
            fixed[1] = ctx->v0;
        else if (fixed[1] > ctx->v1 - m)
            fixed[1] = ctx->v1;
        pcfitKnotSnap(ctx, 1, &fixed[1]);
    } else if (code == 2 || code == 4) {
        const double vp = code == 4 ? ctx->v0 : ctx->v1;
        fixed[1] = vp;
        fixed[0] = std::fabs(sd[1]) < 1e-4 ? su[0] : su[0] + sd[0] * (vp - su[1]) / sd[1];
        const double m = srf->formu != 0 ? 0.001 * (ctx->u1 - ctx->u0) : 0;
        if (fixed[0] < ctx->u0 + m)
            fixed[0] = ctx->u0;
        else if (fixed[0] > ctx->u1 - m)
            fixed[0] = ctx->u1;
        pcfitKnotSnap(ctx, 0, &fixed[0]);
    } else if (code == 5) {
        // A unit component above 0.7 means the curve runs at least about as much in this direction
        // as in the other, so only this coordinate is snapped to its pole side.
        if (srf->polev != 0 && std::fabs(sd[1]) > 0.7) {
            fixed[0] = su[0];
            ag_srf_pole_snap(ctx->tol, 0, P, fixed, 0, 1, nullptr, srf);
        }
        if (srf->poleu != 0 && std::fabs(sd[0]) > 0.7)
            ag_srf_pole_snap(ctx->tol, 0, P, fixed, 1, 0, nullptr, srf);
    } else if (code == -3) {
        fixed[0] = su[0];
        fixed[1] = su[1];
    }
    double d2[2];
    if (ag_pc_point(ctx, P, T, -1, fixed, d2) >= 0) {
        duv[0] = d2[0];
        duv[1] = d2[1];
    }
    if (mode != -1) {
        uv[0] = fixed[0];
        uv[1] = fixed[1];
    }
    return code;
}

// Builds and reconciles the three samples, runs the fitter and simplifies its result. The output
// is cleared before the remaining checks, so a failed call leaves it null. The clamped range is
// written back into the request.
int ag_pc_fit(AG_PC_FIT_REQ* r) {
    if (r == nullptr || r->out == nullptr || r->ctx == nullptr)
        return -1;
    *r->out = nullptr;
    AG_PC_CONTEXT* c = r->ctx;
    if (c->surface == nullptr || c->curve == nullptr || c->surface->dim != 3 ||
        c->curve->dim != 3 || !(c->tol > 0))
        return -1;
    double d[2];
    if (ag_spline_domain(c->curve, d) != 0 || !std::isfinite(r->t0) || !std::isfinite(r->t1))
        return -1;
    r->t0 = std::clamp(r->t0, d[0], d[1]);
    r->t1 = std::clamp(r->t1, d[0], d[1]);
    if (!(r->t1 > r->t0))
        return -1;
    const double tm = 0.5 * (r->t0 + r->t1);
    PcfitSample s, e, m;
    if (!pcfitEnd(r, 0, s) || !pcfitEnd(r, 1, e))
        return -1;
    m.t = tm;
    if (!pcfitCurveAt(c->curve, tm, 1, m.P, m.T))
        return -1;
    // The average of the ends is only the starting guess for the projection that follows.
    m.uv[0] = 0.5 * (s.uv[0] + e.uv[0]);
    m.uv[1] = 0.5 * (s.uv[1] + e.uv[1]);
    if (ag_pc_point(c, m.P, m.T, 0, m.uv, m.duv) < 0)
        return -1;
    // When an end runs along a seam the middle probably does too, and snapping it onto the side
    // lets pcfitEndFix recognise that case.
    if (s.uCode == 3 || s.vCode == 3 || e.uCode == 3 || e.vCode == 3)
        ag_srf_pole_snap(c->tol, 0, m.P, m.uv, 1, 1, nullptr, c->surface);
    pcfitKnotSnap(c, 0, &m.uv[0]);
    pcfitKnotSnap(c, 1, &m.uv[1]);
    ag_srf_seam_side(c, m.uv, m.duv, &m.uCode, &m.vCode);
    // A start that would leave the domain and an end that was reached from outside it sit on the
    // wrong copy of the seam. Given ends are not touched here.
    if (!s.supplied && s.merged == 2)
        pcfitSeamSwap(c, s, 2);
    if (!e.supplied && e.merged == 1)
        pcfitSeamSwap(c, e, 1);
    const int fix = pcfitEndFix(c, s, m, e);
    // The correction result is stored before the strict check, so the caller can read it even when
    // the fit is refused.
    if (r->endResult != nullptr)
        *r->endResult = fix;
    if (r->strict != 0 && fix == 2)
        return -1;
    const int dims[1] = {2};
    const double lower[2] = {c->u0, c->v0}, upper[2] = {c->u1, c->v1};
    double t0 = r->t0, t1 = r->t1, tmid = tm;
    AG_SPLINE* out = nullptr;
    const int res = ag_hermite_fit(pcfitDist, pcfitEval, c, 1, dims, lower, upper, &t0, s.uv, s.duv,
                                   &tmid, m.uv, m.duv, &t1, e.uv, e.duv, r->depth, 0, &out);
    // A fitter that reports success without a spline still counts as failure, and a partial result
    // is freed.
    if (res != 0 || out == nullptr) {
        if (out != nullptr)
            ag_spline_free(&out);
        return res != 0 ? res : -1;
    }
    ag_spline_remove_knots(out, 2e-10);
    // A straight result with more than one span becomes a single line over the same domain; the
    // fitted spline is freed only once the line exists.
    if (out->m > 1 && ag_spline_is_straight(out, 2e-10) == 1) {
        double a[2], b[2], dom[2];
        if (ag_spline_end_point(out, 0, a) >= 0 && ag_spline_end_point(out, 1, b) >= 0 &&
            ag_spline_domain(out, dom) == 0) {
            if (AG_SPLINE* line = ag_spline_line_on(dom[0], dom[1], a, b, 2)) {
                ag_spline_free(&out);
                out = line;
            }
        }
    }
    if (fix == 1)
        ag_spline_reverse_keep_start(out);
    *r->out = out;
    return 0;
}

int ag_spline_to_pcurve(void* holder, AG_SPLINE* curve, double t0, const double* uv0,
                        const double* duv0, double t1, const double* uv1, const double* duv1,
                        double tol, int depth, AG_SPLINE** out) {
    if (holder == nullptr || curve == nullptr || out == nullptr)
        return -1;
    AG_SURFACE* srf = nullptr;
    // The kind of holder is read through an int pointer, which requires the id to be the first
    // member of each of these structures.
    const int id = *static_cast<int*>(holder);
    if (id == AG_SURFACE_ID) {
        srf = static_cast<AG_SURFACE*>(holder);
    } else if (id == AG_FACE_ID) {
        srf = static_cast<AG_SURFACE*>(static_cast<AG_FACE*>(holder)->srf);
    } else if (id == AG_SHELL_ID) {
        AG_FACE* f = static_cast<AG_SHELL*>(holder)->face0;
        // Faces form a ring, so a face that is its own successor is the only one in the shell.
        if (f != nullptr && f->next == f)
            srf = static_cast<AG_SURFACE*>(f->srf);
    }
    if (srf == nullptr || srf->id != AG_SURFACE_ID)
        return -1;
    AG_PC_CONTEXT ctx;
    if (ag_pc_ctx_init(&ctx, srf) != 0)
        return -1;
    // These two fields are set after ag_pc_ctx_init, which resets the whole context and its
    // default tolerance.
    ctx.curve = curve;
    ctx.tol = tol;
    AG_PC_FIT_REQ req{&ctx, t0, t1, uv0, duv0, uv1, duv1, depth, out, 0, nullptr};
    return ag_pc_fit(&req);
}
