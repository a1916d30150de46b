/*
 * Carries curves from a surface's (u, v) plane into space. ag_uv_curve_to_srf walks the input's
 * splines: a single straight segment at constant u or v is cut from the surface's own iso-curve,
 * and other splines go to ag_uv_spline_on_srf, which calls ag_uv_curve_image for each knot span.
 * That routine samples start, middle and end through uvciSample and lets the Hermite fitter ask
 * for more points through uvciEval and uvciDist, with a UvciContext as the shared data. The pieces
 * are appended in input order, and a small gap in a closed input's image is then shut.
 */
#include "Components/Geometry/Projection/agUvCurveImage.h"

#include "Components/Geometry/IntersectionCurves/agHermiteFit.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agPcPoint.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct UvciContext {
    void* curve;
    AG_SURFACE* srf;
    // Squared tolerance, compared with squared distances in uvciDist.
    double tol2;
    // The surface's domain u0, v0, u1, v1; valid when hasDomain.
    double dom[4];
    bool hasDomain;
};

// Outside the domain of an open direction the surface's formula still
// evaluates, but the point is not on the surface: such a (u, v) has no
// image. A closed direction wraps, so only open ones are checked.
bool uvciInDomain(const UvciContext* c, const double* uv) {
    // With no known domain the check is skipped and every (u, v) is accepted.
    if (!c->hasDomain)
        return true;
    // The slack grows with the width of the domain: a width of 9 allows 1e-8 beyond either end.
    const double eu = 1e-9 * (1 + std::fabs(c->dom[2] - c->dom[0]));
    const double ev = 1e-9 * (1 + std::fabs(c->dom[3] - c->dom[1]));
    if (c->srf->formu < 1 && (uv[0] < c->dom[0] - eu || uv[0] > c->dom[2] + eu))
        return false;
    if (c->srf->formv < 1 && (uv[1] < c->dom[1] - ev || uv[1] > c->dom[3] + ev))
        return false;
    return true;
}

// The 2-D point and unit direction of the parameter curve at t, from above
// (side > 0) or below.
bool uvciCurveAt(void* ob, double t, int side, double* uv, double* duv) {
    AG_SPLINE* bs = nullptr;
    if (ob == nullptr)
        return false;
    // The first int of the record is its class id and decides the cast; other classes are refused.
    if (*static_cast<int*>(ob) == AG_CURVE_ID) {
        auto* c = static_cast<AG_CURVE*>(ob);
        // A curve needs two lookups, first the spline holding t and then, below, the span within
        // it. At a joint, side decides which neighbour is taken, and so which of two tangents a
        // kink yields.
        if ((side > 0 ? ag_curve_locate_spline_right(t, c) : ag_curve_locate_spline_left(t, c)) <
                0 ||
            c->bs == nullptr)
            return false;
        bs = c->bs;
    } else if (*static_cast<int*>(ob) == AG_SPLINE_ID) {
        bs = static_cast<AG_SPLINE*>(ob);
    } else {
        return false;
    }
    if (bs->dim < 2 ||
        (side > 0 ? ag_spline_locate_span_right(t, bs) : ag_spline_locate_span_left(t, bs)) < 0)
        return false;
    double P[16], D[16];
    if (bs->dim > 16)
        return false;
    double* out[2] = {P, D};
    if (ag_spline_eval(t, 1, bs, out) < 0)
        return false;
    // A zero or NaN speed has no direction, so the sample fails here instead of dividing by it.
    const double L = std::hypot(D[0], D[1]);
    if (!(L > 0) || !std::isfinite(P[0]) || !std::isfinite(P[1]))
        return false;
    uv[0] = P[0];
    uv[1] = P[1];
    duv[0] = D[0] / L;
    duv[1] = D[1] / L;
    return true;
}

bool uvciDomain(void* ob, double* d) {
    if (ob == nullptr)
        return false;
    if (*static_cast<int*>(ob) == AG_CURVE_ID)
        return ag_curve_domain(static_cast<AG_CURVE*>(ob), d) == 0;
    if (*static_cast<int*>(ob) == AG_SPLINE_ID)
        return ag_spline_domain(static_cast<AG_SPLINE*>(ob), d) == 0;
    return false;
}

// The surface point and unit space tangent along the parameter curve at t.
bool uvciSample(UvciContext* c, double t, int side, double* S, double* T) {
    double uv[2], duv[2];
    if (!uvciCurveAt(c->curve, t, side, uv, duv) || !uvciInDomain(c, uv))
        return false;
    // Quadrant of the direction of travel, counted counterclockwise, for the evaluator: (1, 0)
    // gives 1, (-1, 0) gives 2, (-1, -1) gives 3 and (0, -1) gives 4.
    const int q = duv[0] >= 0 ? (duv[1] >= 0 ? 1 : 4) : (duv[1] >= 0 ? 2 : 3);
    double Su[3], Sv[3];
    double* out[3] = {S, Su, Sv};
    if (ag_srf_eval_any(uv[0], uv[1], c->srf, q, 1, out) < 0)
        return false;
    // Chain rule: the space tangent is du Su + dv Sv. It can vanish although duv has unit length,
    // for instance where a side of the surface collapses to a point, and then the sample fails.
    for (int k = 0; k < 3; ++k)
        T[k] = duv[0] * Su[k] + duv[1] * Sv[k];
    const double L = ag_v_len(T, 3);
    if (!(L > 0))
        return false;
    for (int k = 0; k < 3; ++k)
        T[k] /= L;
    return true;
}

// Fitter callback for a new parameter. It samples from above, so P and D receive the point and
// unit tangent of the piece that starts at tNew.
int uvciEval(int, int, void* data, int, const int*, const double*, const double*, const double*,
             const double*, const double*, const double*, const double* tNew, double* P,
             double* D) {
    return uvciSample(static_cast<UvciContext*>(data), tNew[0], 1, P, D) ? 0 : -1;
}

// Answers 1 when the approximation is too far off; a distance of exactly the tolerance still
// passes.
int uvciDist(int, int, void* data, int, const int*, const double* truePoint, const double* approx) {
    return ag_v_dist2(truePoint, approx, 3) > static_cast<UvciContext*>(data)->tol2 ? 1 : 0;
}

// Straight within tol (degree above 1) becomes a line over the same domain.
void uvciTidy(AG_SPLINE** bs, double tol) {
    ag_spline_remove_knots(*bs, tol);
    if ((*bs)->m <= 1 || ag_spline_is_straight(*bs, tol) != 1)
        return;
    double a[3], b[3], d[2];
    // If the ends or the domain cannot be read, the fitted spline simply stays as it is.
    if (ag_spline_end_point(*bs, 0, a) < 0 || ag_spline_end_point(*bs, 1, b) < 0 ||
        ag_spline_domain(*bs, d) != 0)
        return;
    if (AG_SPLINE* line = ag_spline_line_on(d[0], d[1], a, b, (*bs)->dim)) {
        ag_spline_free(bs);
        *bs = line;
    }
}

// The exact iso-parameter piece of a straight segment along u (dir 0) or v
// (dir 1); null when it cannot be made.
AG_SPLINE* uvciIsoPiece(AG_SURFACE* srf, int dir, double fixed, double a, double b, double k0,
                        double k1) {
    // With dir 0, u is held at fixed and a, b are v values; with dir 1, v is held and a, b are u
    // values.
    AG_SPLINE* iso =
        dir == 0 ? ag_srf_iso_u(fixed, srf, nullptr) : ag_srf_iso_v(fixed, srf, nullptr);
    if (iso == nullptr)
        return nullptr;
    const double lo = std::min(a, b), hi = std::max(a, b);
    double d[2];
    AG_SPLINE* piece = nullptr;
    // An overhang of up to 1e-10 past the iso-curve's domain is accepted and clamped off by the
    // extraction below; a segment of no length gives no piece.
    if (ag_spline_domain(iso, d) == 0 && lo >= d[0] - 1e-10 && hi <= d[1] + 1e-10 && hi > lo) {
        if (lo <= d[0] + 1e-12 && hi >= d[1] - 1e-12)
            piece = ag_spline_copy(iso, nullptr, nullptr);
        else
            piece = ag_spline_extract(std::max(lo, d[0]), std::min(hi, d[1]), iso);
    }
    ag_spline_free(&iso);
    if (piece == nullptr)
        return nullptr;
    piece->next = piece->prev = nullptr;
    // Extraction needs ascending limits, so a segment from 0.8 to 0.2 is cut as [0.2, 0.8] and
    // turned round here. The reparametrisation then gives it the range k0..k1 of the 2-D segment.
    if (b < a)
        ag_spline_reverse(piece);
    ag_spline_reparam(piece, k0, k1);
    return piece;
}

// Clears the links left from any earlier list before the spline joins out's.
void uvciAppend(AG_CURVE* out, AG_SPLINE* bs) {
    bs->next = bs->prev = nullptr;
    ag_curve_append_spline(out, bs);
}

} // namespace

int ag_uv_curve_image(void* curve, AG_SURFACE* srf, double t0, const double* P0, const double* T0,
                      double t1, const double* P1, const double* T1, double tol, int depth,
                      AG_SPLINE** out) {
    if (out == nullptr)
        return -1;
    *out = nullptr;
    double d[2];
    // The negated comparisons also turn away NaN. The interval must have positive length and lie
    // inside the curve's own domain.
    if (curve == nullptr || srf == nullptr || srf->dim != 3 || !(tol > 0) ||
        !uvciDomain(curve, d) || !(d[0] <= t0 && t0 < t1 && t1 <= d[1]))
        return -1;
    UvciContext c{curve, srf, tol * tol, {0, 0, 0, 0}, false};
    c.hasDomain = ag_domain(srf, c.dom) == 0;
    const double tm = 0.5 * (t0 + t1);
    double S0[3], D0[3], Sm[3], Dm[3], S1[3], D1[3];
    // The start is taken from above and the end from below, so a kink at either end contributes
    // the tangent that belongs to this interval.
    if (!uvciSample(&c, t0, 1, S0, D0) || !uvciSample(&c, tm, 1, Sm, Dm) ||
        !uvciSample(&c, t1, -1, S1, D1))
        return -1;
    // Given end data replaces the samples only after they were computed, so sampling has to
    // succeed even when all four are supplied.
    if (P0 != nullptr)
        ag_v_copy(P0, S0, 3);
    if (T0 != nullptr)
        ag_v_copy(T0, D0, 3);
    if (P1 != nullptr)
        ag_v_copy(P1, S1, 3);
    if (T1 != nullptr)
        ag_v_copy(T1, D1, 3);
    const int dims[1] = {3};
    double a = t0, m = tm, b = t1;
    AG_SPLINE* fit = nullptr;
    const int r = ag_hermite_fit(uvciDist, uvciEval, &c, 1, dims, nullptr, nullptr, &a, S0, D0, &m,
                                 Sm, Dm, &b, S1, D1, depth, 0, &fit);
    // A fit that came with a nonzero result is released, and *out stays null.
    if (r != 0) {
        if (fit != nullptr)
            ag_spline_free(&fit);
        return r;
    }
    if (fit == nullptr)
        return -1;
    uvciTidy(&fit, tol);
    *out = fit;
    return 0;
}

AG_CURVE* ag_uv_spline_on_srf(AG_SPLINE* uv, AG_SURFACE* srf, double tol, int, int* flag) {
    double d[2];
    if (uv == nullptr || srf == nullptr || ag_spline_domain(uv, d) != 0 || !(d[1] > d[0]))
        return nullptr;
    AG_CURVE* out = ag_curve_new(3);
    if (out == nullptr)
        return nullptr;
    // One fit per knot span keeps each fit smooth and the spans' joints exact.
    std::vector<double> knots;
    AG_CNODE* n = uv->node0;
    for (int guard = 0; n != nullptr && guard < (1 << 20); ++guard, n = n->next) {
        // Repeated knots count once: 0, 0, 1, 1, 2 leaves 0, 1, 2 and so two fits.
        if (n->t != nullptr && (knots.empty() || *n->t > knots.back()))
            knots.push_back(*n->t);
        if (n == uv->noden)
            break;
    }
    AG_SPLINE keep = *uv;
    AG_SPLINE* lone = uv;
    AG_SPLINE* sNext = uv->next;
    AG_SPLINE* sPrev = uv->prev;
    // The spline is taken out of its list while it is sampled; both exits below must put the links
    // back, as it belongs to the caller.
    lone->next = lone->prev = nullptr;
    for (size_t i = 0; i + 1 < knots.size(); ++i) {
        AG_SPLINE* piece = nullptr;
        const int r = ag_uv_curve_image(lone, srf, knots[i], nullptr, nullptr, knots[i + 1],
                                        nullptr, nullptr, tol, 10, &piece);
        // The flag is only raised, never cleared, so the caller sets it to 0 beforehand.
        if (r != 0 && flag != nullptr)
            *flag = 1;
        if (piece == nullptr) {
            uv->next = sNext;
            uv->prev = sPrev;
            ag_free(&out);
            return nullptr;
        }
        uvciAppend(out, piece);
    }
    (void)keep;
    uv->next = sNext;
    uv->prev = sPrev;
    return out;
}

AG_CURVE* ag_uv_curve_to_srf(AG_SURFACE* srf, AG_CURVE* curve, double tol, int* status) {
    int dummy = 0;
    if (status == nullptr)
        status = &dummy;
    *status = 0;
    AG_CURVE* out = ag_curve_new(3);
    if (out == nullptr || srf == nullptr || curve == nullptr || curve->bs0 == nullptr) {
        if (out != nullptr)
            *status = 2;
        return out;
    }
    const bool closed = ag_curve_form(curve) == 1;
    AG_SPLINE* bs = curve->bs0;
    // The count nbs ends the walk, since the splines may be linked in a ring.
    for (int i = 0; i < curve->nbs && bs != nullptr; ++i, bs = bs->next) {
        double kd[2];
        if (bs->dim < 2 || ag_spline_domain(bs, kd) != 0)
            continue;
        if (bs->m == 1 && bs->n == 1) {
            double A[16], B[16];
            if (bs->dim > 16 || ag_spline_end_point(bs, 0, A) < 0 ||
                ag_spline_end_point(bs, 1, B) < 0)
                continue;
            AG_SPLINE* piece = nullptr;
            bool iso = false;
            // From (0.5, 0.2) to (0.5, 0.9), for example, u is constant, so the piece is the
            // iso-curve u = 0.5 for v from 0.2 to 0.9.
            if (std::fabs(A[0] - B[0]) < 1e-10) {
                iso = true;
                piece = uvciIsoPiece(srf, 0, A[0], A[1], B[1], kd[0], kd[1]);
            } else if (std::fabs(A[1] - B[1]) < 1e-10) {
                iso = true;
                piece = uvciIsoPiece(srf, 1, A[1], A[0], B[0], kd[0], kd[1]);
            }
            // An iso segment does not go on to the fit, even without a piece; one whose ends
            // coincide adds nothing.
            if (iso) {
                if (piece != nullptr)
                    uvciAppend(out, piece);
                continue;
            }
        }
        int flag = 0;
        AG_CURVE* mapped = ag_uv_spline_on_srf(bs, srf, tol, 0, &flag);
        if (flag != 0)
            *status = 1;
        if (mapped == nullptr)
            continue;
        // Moves the splines over one by one. Each is unlinked from its neighbours first, because
        // uvciAppend wipes the links needed for that.
        while (mapped->bs0 != nullptr && mapped->nbs > 0) {
            AG_SPLINE* x = mapped->bs0;
            if (x->next == x || x->next == nullptr) {
                mapped->bs0 = nullptr;
            } else {
                mapped->bs0 = x->next;
                x->prev->next = x->next;
                x->next->prev = x->prev;
            }
            --mapped->nbs;
            uvciAppend(out, x);
        }
        // The emptied curve is freed without the splines, which now belong to out.
        mapped->bs0 = mapped->bs = nullptr;
        mapped->nbs = 0;
        ag_free(&mapped);
    }
    out->form = -2;
    if (closed && out->bs0 != nullptr && ag_curve_form(out) == 0) {
        double P0[3], P1[3];
        if (ag_curve_end_point(out, 0, P0) >= 0 && ag_curve_end_point(out, 1, P1) >= 0) {
            // The limit is for a squared distance: a squared box diagonal of 0.25 gives 2.5e-5, a
            // gap of 0.005, or one hundredth of the diagonal. From a diagonal of 1 upwards the gap
            // stays at 0.01.
            double d = 1e-4;
            AG_BOX* box = ag_box_of(out);
            if (box != nullptr && ag_box_valid(box)) {
                const double D = ag_box_diag2(box, 3);
                d = D < 1 ? D * 1e-4 : 1e-4;
            }
            d = std::max(d, 2.220446049250313e-16);
            if (ag_v_dist2(P0, P1, 3) <= d) {
                AG_SPLINE* first = out->bs0;
                AG_SPLINE* last = first->prev != nullptr ? first->prev : first;
                double* a = first->node0->Pw;
                double* b = ag_spline_last_point(last);
                if (a != nullptr && b != nullptr) {
                    // Rational control points are stored multiplied by their weight, so the
                    // midpoint is formed from the divided values and multiplied back. A stored 2.0
                    // with weight 2 and a 1.002 with weight 1 meet at 1.001, stored as 2.002 and
                    // 1.001.
                    const double wa = first->rat < 0 ? a[3] : 1, wb = last->rat < 0 ? b[3] : 1;
                    for (int k = 0; k < 3; ++k) {
                        const double m = 0.5 * (a[k] / wa + b[k] / wb);
                        a[k] = m * wa;
                        b[k] = m * wb;
                    }
                    // The end control points have moved, so the boxes computed from the old ones
                    // are dropped.
                    for (AG_SPLINE* s : {first, last})
                        if (s->box != nullptr)
                            ag_box_free(&s->box, 3);
                    if (out->box != nullptr)
                        ag_box_free(&out->box, 3);
                    first->form = last->form = -2;
                }
                out->form = 1;
            }
        }
    }
    // Overrides an earlier 1, and applies to an open input as well, whose image is normally open
    // too.
    if (ag_curve_form(out) < 1)
        *status = 2;
    return out;
}
