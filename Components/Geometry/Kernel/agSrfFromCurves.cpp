/*
 * Builds spline surfaces from curves: a hook creates a surface from one knot spline per direction,
 * then control points computed from the curves are written into the net by index. The direct
 * builders (translational, ruled, Hermite, offset strip) read splines of matching layout or make
 * copies match first. Lofting copies its sections into Bezier form, puts their knots at fractions
 * of arc length, adds shared breaks until the spans correspond, and stacks the results as rows of
 * the net. Points travel between splines and surfaces as plain coordinates plus weight, which
 * hides the storage forms.
 */
#include "Components/Geometry/Kernel/agSrfFromCurves.h"

#include "Components/Geometry/Kernel/agArcLength.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineArith.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurfacePrivate.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Widest control point handled: 3-D with a weight.
constexpr int kMaxSurfaceWidth = 4;

// The control nodes of a spline from node0 on (n + m of them).
std::vector<AG_CNODE*> controlNodes(const AG_SPLINE* bs) {
    // With n spans of degree m there are n + m control points, so a cubic with 4 spans yields 7. A
    // chain that ends earlier yields a shorter list.
    std::vector<AG_CNODE*> out;
    AG_CNODE* nd = bs->node0;
    for (int i = 0; i < bs->n + bs->m && nd != nullptr; ++i, nd = nd->next)
        out.push_back(nd);
    return out;
}

// A control point as its coordinates and weight (dim + 1 values). A zero
// weight keeps the stored coordinates (the direction of a point at
// infinity), so nothing is divided by it.
void pointOf(const AG_SPLINE* bs, const AG_CNODE* nd, double* X) {
    const int d = bs->dim;
    // A nonrational point gets weight 1, so callers can multiply weights without asking for the
    // storage form. A homogeneous (4, 6, 2) with weight 2 comes out as (2, 3, 1) and 2.
    const double w = bs->rat != 0 ? nd->Pw[d] : 1.0;
    for (int c = 0; c < d; ++c)
        X[c] = bs->rat == AG_RAT_HOMOGENEOUS && w != 0 ? nd->Pw[c] / w : nd->Pw[c];
    X[d] = w;
}

// Writes coordinates and weight into a surface control point in the
// surface's storage form (the inverse of pointOf).
void store(const AG_SURFACE* s, double* Pw, const double* X) {
    const int d = s->dim;
    // One rational direction is enough for the net to carry weights, and one homogeneous direction
    // for it to hold multiplied coordinates: (2, 3, 1) with weight 2 is then stored as (4, 6, 2,
    // 2).
    const bool rational = s->ratu != 0 || s->ratv != 0;
    const bool homog = s->ratu == AG_RAT_HOMOGENEOUS || s->ratv == AG_RAT_HOMOGENEOUS;
    const double w = X[d];
    for (int c = 0; c < d; ++c)
        Pw[c] = homog && w != 0 ? X[c] * w : X[c];
    if (rational)
        Pw[d] = w;
}

// Control-net node (i along u, j along v) counted from node0.
AG_SNODE* netNode(AG_SURFACE* s, int i, int j) {
    // Walks i links along u, then j links along v, so the cost grows with i + j. Indices past the
    // edge of the net end in null.
    AG_SNODE* n = s->node0;
    for (int a = 0; a < i && n != nullptr; ++a)
        n = n->unext;
    for (int b = 0; b < j && n != nullptr; ++b)
        n = n->vnext;
    return n;
}

// Writes one point of dim coordinates plus weight into the net; reports false, with the surface
// untouched, when the position has no node or no storage.
bool put(AG_SURFACE* s, int i, int j, const double* H) {
    AG_SNODE* n = netNode(s, i, j);
    if (n == nullptr || n->Pw == nullptr)
        return false;
    store(s, n->Pw, H);
    return true;
}

// Takes the u knots from U and the v knots from V; the caller fills in the control points
// afterwards. Returns null without the hook, which the builders pass on as their own failure.
AG_SURFACE* fromKnots(int dim, AG_SPLINE* U, AG_SPLINE* V) {
    return ag_services.srf_from_spline_knots != nullptr
               ? ag_services.srf_from_spline_knots(dim, U, V)
               : nullptr;
}

// Sets every knot record of the spline holding the value `from` to `to`.
void setKnotValue(AG_SPLINE* bs, double from, double to) {
    // Nodes of a multiple knot can share one record, so records already written are remembered.
    // The match on `from` is exact: pass a value read from this spline, not one computed again.
    std::vector<double*> seen;
    // Starts at the first node rather than node0, so that end knots stored before the domain start
    // move along with it.
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next) {
        if (nd->t == nullptr || *nd->t != from ||
            std::find(seen.begin(), seen.end(), nd->t) != seen.end())
            continue;
        seen.push_back(nd->t);
        *nd->t = to;
    }
}

// The distinct knot values of the spline's domain, ascending.
std::vector<double> knotValues(const AG_SPLINE* bs) {
    std::vector<double> out;
    // Stops after noden, so nodes beyond the domain end are not read. The strict comparison drops
    // repeats: 0, 0, 0.5, 1, 1 gives 0, 0.5, 1.
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (out.empty() || *nd->t > out.back())
            out.push_back(*nd->t);
        if (nd == bs->noden)
            break;
    }
    return out;
}

// Detaches the arc length cache from the spline and frees it, if there is one. The cache stores
// one length per span, so it must go once a knot insertion has split a span.
void dropLengthCache(AG_SPLINE* bs) {
    void* old = ag_attr_take(&bs->attr, AG_ATTR_LENGTH_CACHE);
    if (old != nullptr)
        ag_attr_free_value(AG_ATTR_LENGTH_CACHE, &old, sizeof(AG_LENGTH_CACHE));
}

// The parameter of the spline where its arc length from knot value a
// reaches s; false when the search did not converge.
bool paramFrom(AG_SPLINE* bs, double a, double s, double* t) {
    int f = 0;
    // The search counts length from the start of the spline, so the length up to a is added: with
    // 2 units before a, s = 1.5 looks for 3.5.
    const double base = ag_spline_length_to_param(bs, a, AG_TOL_PT10, &f);
    int g = 0;
    double P[3];
    const int r = ag_spline_param_at_length(bs, base + s, AG_TOL_PT10, P, t, &g);
    return f == 0 && g == 0 && r >= 0 && std::isfinite(*t);
}

// Inserts a full-multiplicity knot at t and gives it the value f; false
// when no new knot came of it (t on an existing knot, or a failed insert).
bool breakAt(AG_SPLINE* bs, double t, double f) {
    if (!std::isfinite(t))
        return false;
    // Kept to recognise the new knot afterwards: it is whichever value was not in this list, so
    // the insertion may place it slightly off t.
    const std::vector<double> before = knotValues(bs);
    if (ag_spline_insert_knot(t, bs->m, bs, AG_TOL_T) == 0)
        return false;
    dropLengthCache(bs);
    for (double k : knotValues(bs))
        if (!std::binary_search(before.begin(), before.end(), k)) {
            // The insertion point differs from spline to spline, but the knot must carry the
            // common value f. On splines in Bezier form the neighbouring knots have full
            // multiplicity too, so changing the value only rescales the parameter of the two
            // adjoining spans and keeps the shape.
            setKnotValue(bs, k, f);
            return true;
        }
    return false;
}

// Follows the next links for at most count splines; on a closed ring the count is what ends the
// walk. The loft functions compare the size of the result with the count to detect a chain that is
// too short.
std::vector<AG_SPLINE*> surfaceRingOf(AG_SPLINE* first, int count) {
    std::vector<AG_SPLINE*> out;
    AG_SPLINE* s = first;
    for (int i = 0; i < count && s != nullptr; ++i, s = s->next)
        out.push_back(s);
    return out;
}

// Covers the null test as well, so an optional point or vector can be passed straight in.
bool finite3(const double* P) {
    return P != nullptr && std::isfinite(P[0]) && std::isfinite(P[1]) && std::isfinite(P[2]);
}

} // namespace

// ---------------------------------------------------------------------------
// Surface services

void ag_srf_box_update(AG_SURFACE* srf) {
    if (srf == nullptr || srf->node0 == nullptr || srf->dim < 1)
        return;
    // The box is allocated on first use and stays attached to the surface, so later updates write
    // into the same record.
    if (srf->box == nullptr && (srf->box = ag_box_new(srf->dim)) == nullptr)
        return;
    // A custom surface's net only samples it: its evaluator bounds it.
    if (ag_services.srf_custom_box != nullptr &&
        ag_attr_find(&srf->attr, AG_ATTR_SRF_CUSTOM_EVAL) != nullptr &&
        ag_services.srf_custom_box(srf, 0, srf->box) == 0)
        return;
    // With positive weights a spline surface lies in the convex hull of its control points, so the
    // extent of the net bounds it, though not always tightly.
    const int d = srf->dim;
    const bool rational = srf->ratu != 0 || srf->ratv != 0;
    const bool homog = srf->ratu == AG_RAT_HOMOGENEOUS || srf->ratv == AG_RAT_HOMOGENEOUS;
    // The first usable point sets both corners, which discards the previous box. If no point is
    // usable, the old values stay.
    bool first = true;
    for (AG_SNODE* col = srf->node0; col != nullptr; col = col->unext)
        for (AG_SNODE* n = col; n != nullptr; n = n->vnext) {
            if (n->Pw == nullptr)
                continue;
            // A point at infinity (zero weight, homogeneous) has no place.
            if (rational && homog && n->Pw[d] == 0)
                continue;
            for (int c = 0; c < d; ++c) {
                const double x = rational && homog ? n->Pw[c] / n->Pw[d] : n->Pw[c];
                if (first || x < srf->box->min[c])
                    srf->box->min[c] = x;
                if (first || x > srf->box->max[c])
                    srf->box->max[c] = x;
            }
            first = false;
        }
}

// Packs four side tests into two bit fields: sides 3 and 1 give bits 0 and 1 of poleu, sides 0 and
// 2 give bits 0 and 1 of polev. If just sides 0 and 2 are poles, polev is 3 and poleu 0. The
// builders call it after filling the net, since the answer depends on the final points.
void ag_srf_set_poles(AG_SURFACE* srf) {
    if (srf == nullptr || ag_services.srf_side_is_pole == nullptr)
        return;
    srf->poleu = srf->polev = 0;
    const int s0 = ag_services.srf_side_is_pole(srf, 0), s1 = ag_services.srf_side_is_pole(srf, 1);
    const int s2 = ag_services.srf_side_is_pole(srf, 2), s3 = ag_services.srf_side_is_pole(srf, 3);
    srf->poleu = (s3 != 0 ? 1 : 0) | (s1 != 0 ? 2 : 0);
    srf->polev = (s0 != 0 ? 1 : 0) | (s2 != 0 ? 2 : 0);
}

// Estimates the average length of k curves at evenly spaced interior parameters, taken at fixed u
// for direction 1 and at fixed v otherwise. Each knot span is measured by two chords through its
// midpoint, so the estimate does not exceed the true length. A k below 1 counts as 1.
double ag_srf_mean_iso_length(AG_SURFACE* srf, int direction, int k) {
    if (srf == nullptr || srf->node0 == nullptr || srf->noden == nullptr)
        return 0;
    auto iso = direction == 1 ? ag_services.srf_iso_u : ag_services.srf_iso_v;
    if (iso == nullptr)
        return 0;
    if (k < 1)
        k = 1;
    const double a = direction == 1 ? *srf->node0->u : *srf->node0->v;
    const double b = direction == 1 ? *srf->noden->u : *srf->noden->v;
    double total = 0;
    for (int i = 1; i <= k; ++i) {
        // Dividing by k + 1 keeps the curves off the surface edges: k = 4 on [0, 1] samples 0.2,
        // 0.4, 0.6 and 0.8.
        AG_SPLINE* c = iso(a + (b - a) * i / (k + 1), srf, nullptr);
        if (c == nullptr)
            continue;
        const std::vector<double> ks = knotValues(c);
        double P[kMaxSurfaceWidth], M[kMaxSurfaceWidth], Q[kMaxSurfaceWidth];
        for (size_t j = 0; j + 1 < ks.size(); ++j) {
            const double m = (ks[j] + ks[j + 1]) / 2;
            // The span end is evaluated from the left, so that a jump at that knot is not measured
            // as part of this span.
            if (ag_eval_point(ks[j], c, P) < 0 || ag_eval_point(m, c, M) < 0 ||
                ag_eval_point_left(ks[j + 1], c, Q) < 0)
                continue;
            total += ag_v_dist(P, M, c->dim) + ag_v_dist(M, Q, c->dim);
        }
        ag_free(&c);
    }
    return total / k;
}

// Sweeps C along L: net point (i, j) is C_i + L_j - L_0, so the first row is C itself wherever L
// happens to lie. The new surface is returned with its pole flags set, and both splines stay with
// the caller.
AG_SURFACE* ag_srf_translational(AG_SPLINE* C, AG_SPLINE* L) {
    // Three coordinates and a weight fill the fixed buffers, so higher dimensions are refused.
    if (C == nullptr || L == nullptr || C->dim != L->dim || C->dim < 1 || C->dim > 3)
        return nullptr;
    AG_SURFACE* srf = fromKnots(C->dim, C, L);
    if (srf == nullptr)
        return nullptr;
    const int d = C->dim;
    const std::vector<AG_CNODE*> cs = controlNodes(C), ls = controlNodes(L);
    double L0[kMaxSurfaceWidth];
    pointOf(L, ls.front(), L0);
    for (size_t i = 0; i < cs.size(); ++i)
        for (size_t j = 0; j < ls.size(); ++j) {
            double Ci[kMaxSurfaceWidth], Lj[kMaxSurfaceWidth], X[kMaxSurfaceWidth];
            pointOf(C, cs[i], Ci);
            pointOf(L, ls[j], Lj);
            for (int c = 0; c < d; ++c)
                X[c] = Ci[c] + Lj[c] - L0[c];
            // With multiplied weights the rational sum separates into C(u) + L(v) minus L's first
            // control point, so both curves keep their exact shape, circular arcs included.
            X[d] = Ci[d] * Lj[d];
            put(srf, static_cast<int>(i), static_cast<int>(j), X);
        }
    ag_srf_set_poles(srf);
    return srf;
}

// Stacks k sections as rows of a net that is linear in v. The u knots come from the first section
// alone, so the sections must already share their knot values; only dimension, degree, span count
// and rational form are compared here.
AG_SURFACE* ag_srf_loft_sections(int k, AG_SPLINE* ring) {
    if (k < 2 || ring == nullptr)
        return nullptr;
    const std::vector<AG_SPLINE*> secs = surfaceRingOf(ring, k);
    if (static_cast<int>(secs.size()) != k)
        return nullptr;
    const AG_SPLINE* f = secs.front();
    for (AG_SPLINE* s : secs)
        if (s->dim != 3 || s->m != f->m || s->n != f->n || s->rat != f->rat)
            return nullptr;
    // v knots spaced by the mean distance of corresponding control points.
    std::vector<std::vector<AG_CNODE*>> cps;
    for (AG_SPLINE* s : secs)
        cps.push_back(controlNodes(s));
    // Each v knot adds the mean distance to the previous section: mean distances of 2 and 3 give
    // the knots 0, 2, 5.
    std::vector<double> vk{0.0};
    for (int j = 1; j < k; ++j) {
        double sum = 0;
        for (size_t i = 0; i < cps[0].size(); ++i) {
            double P[3], Q[3];
            ag_spline_cp_point(secs[static_cast<size_t>(j - 1)], cps[static_cast<size_t>(j - 1)][i],
                               P);
            ag_spline_cp_point(secs[static_cast<size_t>(j)], cps[static_cast<size_t>(j)][i], Q);
            sum += ag_v_dist(P, Q, 3);
        }
        const double step = sum / static_cast<double>(cps[0].size());
        // Coincident neighbours would create a zero-length v span. Written as a negation, the test
        // rejects NaN too.
        if (!(step > 0))
            return nullptr;
        vk.push_back(vk.back() + step);
    }
    int st = 0;
    // V only supplies degree and knots for the v direction, so its k control points can be zeros.
    std::vector<double> dummy(static_cast<size_t>(k * 3), 0.0);
    AG_SPLINE* V = ag_spline_from_data(1, k - 1, vk.data(), 3, dummy.data(), 3, 0, &st);
    if (V == nullptr)
        return nullptr;
    AG_SURFACE* srf = fromKnots(3, secs.front(), V);
    ag_spline_free(&V);
    if (srf == nullptr)
        return nullptr;
    srf->stype = AG_SRF_RULED;
    for (int j = 0; j < k; ++j)
        for (size_t i = 0; i < cps[0].size(); ++i) {
            double H[kMaxSurfaceWidth];
            pointOf(secs[static_cast<size_t>(j)], cps[static_cast<size_t>(j)][i], H);
            put(srf, static_cast<int>(i), j, H);
        }
    // The surface gets the lowest form value among its sections, capped at 2 and with negative
    // results counted as 0: forms 2, 1, 2 give 1.
    int formu = 2;
    for (AG_SPLINE* s : secs)
        formu = std::min(formu, std::max(ag_spline_form(s), 0));
    srf->formu = formu;
    double P[3], Q[3];
    // Stays 1 only if the last section meets the first at each control point within AG_TOL_PT; the
    // loop ends at the first pair that differs.
    srf->formv = 1;
    for (size_t i = 0; i < cps[0].size() && srf->formv == 1; ++i) {
        ag_spline_cp_point(secs.front(), cps.front()[i], P);
        ag_spline_cp_point(secs.back(), cps.back()[i], Q);
        if (!ag_v_eq_tol(P, Q, AG_TOL_PT, 3))
            srf->formv = 0;
    }
    ag_srf_set_poles(srf);
    return srf;
}

// Finds a unit vector across the curve's tangent at t. Mode 1 points from the curve toward P;
// other modes take the plane normal, then the cross product of the derivatives, then a coordinate
// axis. Returns 0 on success and -1 on bad input, a vanishing tangent or a vanishing result.
int ag_offset_start_dir(AG_SPLINE* C, double t, int mode, const double* P, double* out) {
    if (C == nullptr || C->dim != 3 || out == nullptr || !std::isfinite(t))
        return -1;
    double X[3], D1[3], D2[3], T[3], V[3];
    if (ag_spline_eval_deriv2(t, C, X, D1, D2) < 0 || ag_v_unit_tol(D1, T, 3, AG_EPS10) == 0)
        return -1;
    if (mode == 1) {
        if (!finite3(P))
            return -1;
        double R[3];
        ag_v_sub(P, X, R, 3);
        // Removes the part along the tangent: R = (3, 4, 0) with T = (1, 0, 0) leaves (0, 4, 0). A
        // point P on the tangent line leaves nothing, and the final normalisation then fails.
        ag_v_sub_scaled(R, ag_v_dot(R, T, 3), T, V, 3);
    } else {
        double N[3];
        if (ag_spline_plane_normal(C, N) == 1) {
            ag_v_copy(N, V, 3);
        } else {
            // This product vanishes where the second derivative is parallel to the tangent or
            // zero, as at an inflection, hence the fallback below.
            ag_v_cross(D2, D1, V);
            if (ag_v_len(V, 3) < AG_TOL_PT) {
                // The coordinate axis least aligned with the tangent, made
                // perpendicular to it.
                int k = 0;
                for (int c = 1; c < 3; ++c)
                    if (std::fabs(T[c]) < std::fabs(T[k]))
                        k = c;
                double E[3] = {0, 0, 0};
                E[k] = 1;
                ag_v_sub_scaled(E, T[k], T, V, 3);
            }
        }
    }
    return ag_v_unit_tol(V, out, 3, AG_EPS10) != 0 ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Builders

AG_SURFACE* ag_srf_ruled(AG_SPLINE* A, AG_SPLINE* B, double va, double vb, int direction) {
    if (A == nullptr || B == nullptr || A->dim != 3 || B->dim != 3 ||
        (direction != 0 && direction != 1) || !std::isfinite(va) || !std::isfinite(vb) || vb < va)
        return nullptr;
    // A one-span line serves as the knot source for the ruling direction. It takes on A's rational
    // form so that both knot splines agree, and is freed once the surface exists.
    AG_SPLINE* L = ag_spline_new_bezier(1, A->rat != 0 ? 1 : 0, 0, 3);
    if (L == nullptr)
        return nullptr;
    L->rat = A->rat;
    AG_SURFACE* srf = direction == 1 ? fromKnots(3, A, L) : fromKnots(3, L, A);
    ag_spline_free(&L);
    if (srf == nullptr)
        return nullptr;
    const std::vector<AG_CNODE*> a = controlNodes(A), b = controlNodes(B);
    // Points are paired by index and the knots come from A alone, so B should have the same degree
    // and knots for the far edge to reproduce it.
    const size_t count = std::min(a.size(), b.size());
    for (size_t i = 0; i < count; ++i) {
        double HA[kMaxSurfaceWidth], HB[kMaxSurfaceWidth];
        pointOf(A, a[i], HA);
        pointOf(B, b[i], HB);
        const int k = static_cast<int>(i);
        // For direction 1 the curves run along u and the rulings along v; for direction 0 the
        // roles are swapped.
        if (direction == 1) {
            put(srf, k, 0, HA);
            put(srf, k, 1, HB);
        } else {
            put(srf, 0, k, HA);
            put(srf, 1, k, HB);
        }
    }
    // The rulings run along the linear direction.
    const int cross = direction == 1 ? 1 : 0;
    double lo = va, hi = vb;
    // Equal bounds request a range that follows the geometry: from 0 to the mean length of four
    // sampled rulings, or to 1 if that length is not positive. The value of va itself is then not
    // used.
    if (va == vb) {
        lo = 0;
        hi = ag_srf_mean_iso_length(srf, direction == 1 ? 1 : 0, 4);
        if (!(hi > 0))
            hi = 1;
    }
    agsrf::mapKnots(srf, cross, lo, hi);
    ag_srf_set_poles(srf);
    return srf;
}

// Builds a line along s * V over the sorted interval and lets the translational builder sweep C
// along it. Exchanging t0 and t1 changes nothing; equal, infinite or NaN bounds give null.
AG_SURFACE* ag_srf_extrude(AG_SPLINE* C, const double* V, double s, double t0, double t1) {
    if (C == nullptr || C->dim != 3 || !finite3(V) || !std::isfinite(s))
        return nullptr;
    const double lo = std::min(t0, t1), hi = std::max(t0, t1);
    if (!(hi > lo) || !std::isfinite(hi - lo))
        return nullptr;
    const double O[3] = {0, 0, 0}, E[3] = {s * V[0], s * V[1], s * V[2]};
    AG_SPLINE* L = ag_spline_line_on(lo, hi, O, E, 3);
    if (L == nullptr)
        return nullptr;
    AG_SURFACE* srf = ag_srf_translational(C, L);
    ag_spline_free(&L);
    return srf;
}

// Blends from A to B with a cubic Bezier across the strip, one row of control points at a time. TA
// and TB hold the tips of the cross derivatives, not the vectors: the derivative at va is TA - A,
// at vb it is TB - B. The four splines must be nonrational with equal layout, and A's knots are
// used for all of them.
AG_SURFACE* ag_srf_hermite4(AG_SPLINE* A, AG_SPLINE* TA, AG_SPLINE* B, AG_SPLINE* TB, double va,
                            double vb, int keep) {
    for (AG_SPLINE* s : {A, TA, B, TB})
        if (s == nullptr || s->rat != 0 || s->m != A->m || s->n != A->n || s->dim != A->dim)
            return nullptr;
    if (A->dim < 1 || A->dim > 3 || !std::isfinite(va) || !std::isfinite(vb) || !(vb > va))
        return nullptr;
    const double h = (vb - va) / 3;
    AG_SPLINE* cubic = ag_spline_new_bezier(3, 0, 0, A->dim);
    if (cubic == nullptr)
        return nullptr;
    ag_spline_reparam(cubic, va, vb);
    AG_SURFACE* srf = keep != 0 ? fromKnots(A->dim, A, cubic) : fromKnots(A->dim, cubic, A);
    ag_spline_free(&cubic);
    if (srf == nullptr)
        return nullptr;
    const int d = A->dim;
    const std::vector<AG_CNODE*> a = controlNodes(A), ta = controlNodes(TA), b = controlNodes(B),
                                 tb = controlNodes(TB);
    for (size_t i = 0; i < a.size(); ++i) {
        double rows[4][kMaxSurfaceWidth];
        for (int c = 0; c < d; ++c) {
            rows[0][c] = a[i]->Pw[c];
            // A cubic Bezier starts with derivative 3 (row1 - row0) / (vb - va). With vb - va =
            // 1.5, h is 0.5; A = 0 and TA = 2 give row1 = 1, and 3 * 1 / 1.5 = 2 = TA - A.
            rows[1][c] = (1 - h) * a[i]->Pw[c] + h * ta[i]->Pw[c];
            rows[2][c] = (1 + h) * b[i]->Pw[c] - h * tb[i]->Pw[c];
            rows[3][c] = b[i]->Pw[c];
        }
        for (int j = 0; j < 4; ++j) {
            rows[j][d] = 1;
            if (keep != 0)
                put(srf, static_cast<int>(i), j, rows[j]);
            else
                put(srf, j, static_cast<int>(i), rows[j]);
        }
    }
    ag_srf_box_update(srf);
    ag_srf_set_poles(srf);
    return srf;
}

// Lays a strip between C and a curve at distance d from it. A unit direction is carried along C
// through 100 samples, the shifted samples become a translated copy or a fitted cubic, and a ruled
// surface joins that to a copy of C. C itself is not altered.
AG_SURFACE* ag_srf_offset_strip(AG_SPLINE* C, double d, int mode, const double* P) {
    if (C == nullptr || C->dim != 3 || C->node0 == nullptr || C->noden == nullptr ||
        !std::isfinite(d))
        return nullptr;
    const double t0 = *C->node0->t, t1 = *C->noden->t;
    double D[3];
    if (!(t1 > t0) || ag_offset_start_dir(C, t0, mode, P, D) != 0)
        return nullptr;
    constexpr int kSamples = 100;
    std::vector<double> params(kSamples), pts(kSamples * 3);
    double D0[3], maxChange = 0;
    ag_v_copy(D, D0, 3);
    for (int i = 0; i < kSamples; ++i) {
        const double f = static_cast<double>(i) / (kSamples - 1);
        // The two ends are taken as stored instead of interpolated, so rounding cannot push a
        // sample outside the domain.
        const double t = i == 0 ? t0 : i == kSamples - 1 ? t1 : (1 - f) * t0 + f * t1;
        params[static_cast<size_t>(i)] = t;
        double X[3], D1[3], T[3];
        if (ag_spline_eval_deriv(t, C, X, D1) < 0 || ag_v_unit_tol(D1, T, 3, AG_EPS10) == 0)
            return nullptr;
        if (i > 0) {
            // The direction carried along: its part across the tangent,
            // renormalised.
            const double c = ag_v_dot(D, T, 3);
            // D and T are unit vectors, so the part of D across T has length sqrt(1 - c * c): c =
            // 0.6 gives 0.8. The absolute value absorbs a slightly negative rounding result; a
            // length near zero means the direction has turned into the tangent and cannot be
            // carried on.
            const double s = std::sqrt(std::fabs(1 - c * c));
            if (!(s > AG_EPS10))
                return nullptr;
            double Dn[3];
            for (int k = 0; k < 3; ++k)
                Dn[k] = (D[k] - c * T[k]) / s;
            // Records the largest turn between neighbouring samples, which later decides between a
            // plain translation and a fit.
            maxChange = std::max(maxChange, ag_v_dist(Dn, D, 3));
            ag_v_copy(Dn, D, 3);
        }
        for (int k = 0; k < 3; ++k)
            pts[static_cast<size_t>(i * 3 + k)] = X[k] + d * D[k];
    }
    AG_SPLINE* offset = nullptr;
    if (maxChange < AG_TOL_PT) {
        const double v[3] = {d * D0[0], d * D0[1], d * D0[2]};
        offset = ag_spline_translated(C, v);
    } else {
        if (ag_services.spline_fit_points == nullptr)
            return nullptr;
        const int n = std::clamp(ag_spline_num_spans(C), 4, 50);
        // The end knots appear three times for degree 3, giving n + 5 knots and n + 3 control
        // points. For n = 4 on [0, 1]: 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1 with 7 points.
        std::vector<double> knots;
        for (int i = 0; i < 2; ++i)
            knots.push_back(t0);
        for (int i = 0; i <= n; ++i)
            knots.push_back(i == n ? t1 : t0 + (t1 - t0) * i / n);
        for (int i = 0; i < 2; ++i)
            knots.push_back(t1);
        std::vector<double> zeros(static_cast<size_t>((n + 3) * 3), 0.0);
        int st = 0;
        offset = ag_spline_from_data(3, n, knots.data(), 3, zeros.data(), 3, 0, &st);
        std::vector<double*> ptrs(kSamples);
        for (int i = 0; i < kSamples; ++i)
            ptrs[static_cast<size_t>(i)] = &pts[static_cast<size_t>(i * 3)];
        if (offset == nullptr ||
            ag_services.spline_fit_points(offset, kSamples, ptrs.data(), params.data(), nullptr,
                                          nullptr, nullptr, nullptr, 0.02, 0) != 0) {
            ag_spline_free(&offset);
            return nullptr;
        }
    }
    if (offset == nullptr)
        return nullptr;
    AG_SPLINE* copy = ag_spline_copy(C, nullptr, nullptr);
    AG_SURFACE* srf = nullptr;
    if (copy != nullptr) {
        // Both splines go onto [0, 1] before they are made compatible, so that equal knot values
        // mean corresponding places; the range is set again afterwards for the ruled builder.
        ag_spline_reparam(copy, 0, 1);
        ag_spline_reparam(offset, 0, 1);
        if (ag_splines_make_compatible_tol(copy, offset) == 0) {
            ag_spline_reparam(copy, 0, 1);
            ag_spline_reparam(offset, 0, 1);
            srf = ag_srf_ruled(copy, offset, 0, 1, 1);
        }
    }
    ag_spline_free(&copy);
    ag_spline_free(&offset);
    return srf;
}

// ---------------------------------------------------------------------------
// Lofting

void ag_spline_knots_by_length(const AG_LENGTH_CACHE* cache, AG_SPLINE* bs, double* smallest) {
    if (cache == nullptr || bs == nullptr || cache->first == nullptr || !(cache->total > 0))
        return;
    const double L = cache->total;
    std::vector<AG_LENGTH_SPAN*> spans;
    // The span list may be a closed ring or end in null, and the loop handles either.
    for (AG_LENGTH_SPAN* e = cache->first; e != nullptr;) {
        spans.push_back(e);
        e = e->next;
        if (e == cache->first)
            break;
    }
    // New values go through the knot records; collect them first so that
    // a record is set once.
    std::vector<std::pair<double*, double>> values{{bs->node0->t, 0.0}};
    double run = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        run += spans[i]->length;
        // The caller's minimum is only ever lowered, so one variable can collect the shortest
        // fraction over several splines; it has to start at a large value such as 1.
        const double f = spans[i]->length / L;
        if (smallest != nullptr && f < *smallest)
            *smallest = f;
        // A span ends at the start node of the next one. The last knot is set to exactly 1 to
        // avoid summation error: lengths 2, 3, 5 give the knots 0, 0.2, 0.5, 1.
        AG_CNODE* end = i + 1 < spans.size() ? spans[i + 1]->node : bs->noden;
        values.emplace_back(end->t, i + 1 < spans.size() ? run / L : 1.0);
    }
    for (auto& [k, v] : values)
        *k = v;
}

// Compares where the splines reach the same fraction of length inside the span of `first` that
// contains f. If their parameters spread too far, each spline is broken at its own parameter, the
// break is named f, and both halves are treated the same way. Only the outermost call fills
// params; a raised flag stops further splitting.
void ag_splines_match_lengths(double f, int count, AG_SPLINE* first, const double* lengths,
                              double x, double* params, int* flag) {
    if (first == nullptr || lengths == nullptr || count < 1)
        return;
    const std::vector<AG_SPLINE*> ss = surfaceRingOf(first, count);
    const std::vector<double> ks = knotValues(first);
    double a = 0, b = 0;
    bool found = false;
    for (size_t i = 0; i + 1 < ks.size(); ++i)
        if (ks[i] < f && f < ks[i + 1]) {
            a = ks[i];
            b = ks[i + 1];
            found = true;
        }
    // An f on a knot or outside the domain belongs to no open span, so there is nothing to split.
    if (!found)
        return;
    // Each spline's parameter at the fraction g of its length.
    auto paramsAt = [&](double g, std::vector<double>& out) {
        // Knot values are fractions of length, so (g - a) * length is the distance past the knot
        // a: from 0.2 to 0.35 on a length of 40 it is 6. The result is the spread between the
        // largest and smallest parameter.
        out.assign(ss.size(), 0.0);
        double lo = 0, hi = 0;
        for (size_t i = 0; i < ss.size(); ++i) {
            if (!paramFrom(ss[i], a, (g - a) * lengths[i], &out[i]) && flag != nullptr)
                *flag = 1;
            lo = i == 0 ? out[i] : std::min(lo, out[i]);
            hi = i == 0 ? out[i] : std::max(hi, out[i]);
        }
        return hi - lo;
    };
    std::vector<double> at;
    if (paramsAt(f, at) < 0.9 * x) {
        std::vector<double> left, right;
        // Agreement at f alone may be a coincidence, so the midpoints of both halves must agree
        // too before the span is left whole.
        const double sl = paramsAt((a + f) / 2, left);
        // The right half is measured from a as well.
        const double sr = paramsAt((f + b) / 2, right);
        if (sl < 0.9 * x && sr < 0.9 * x) {
            if (params != nullptr)
                std::copy(at.begin(), at.end(), params);
            return;
        }
    }
    for (size_t i = 0; i < ss.size(); ++i)
        if (!breakAt(ss[i], at[i], f) && flag != nullptr)
            *flag = 1;
    if (params != nullptr)
        std::copy(at.begin(), at.end(), params);
    if (flag != nullptr && *flag != 0)
        return;
    // f is now a knot, so each midpoint lies inside a span of its own: f = 0.5 on [0, 1] continues
    // with 0.25 and 0.75.
    ag_splines_match_lengths((a + f) / 2, count, first, lengths, x, nullptr, flag);
    ag_splines_match_lengths((f + b) / 2, count, first, lengths, x, nullptr, flag);
}

// Returns a new ring of copies with common degree, rational form and knots, which the caller
// frees; the input list is not changed. A sweep from 0 upward merges the knots of the copies span
// by span. Null means failure, while flag 1 reports a search that did not converge.
AG_SPLINE* ag_splines_compatible_by_length(AG_SPLINE_LIST* list, double x, int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (list == nullptr || list->dim != 3 || list->n < 2 || list->bs0 == nullptr)
        return nullptr;
    if (!(x > 0))
        x = 0.05;
    const std::vector<AG_SPLINE*> src = surfaceRingOf(list->bs0, list->n);
    if (static_cast<int>(src.size()) != list->n)
        return nullptr;
    AG_SPLINE* ring = nullptr;
    auto fail = [&ring]() -> AG_SPLINE* {
        ag_free_chain(&ring);
        return nullptr;
    };
    std::vector<double> lengths;
    int maxDeg = 0;
    bool rational = false;
    double smallest = 1, mean = 0;
    for (AG_SPLINE* s : src) {
        if (s == nullptr || s->dim != 3)
            return fail();
        // Linking between the ring's last element and its head appends the copy, which keeps the
        // sections in list order.
        AG_SPLINE* c = ag_spline_copy(s, ring, ring != nullptr ? ring->prev : nullptr);
        if (c == nullptr)
            return fail();
        if (ring == nullptr)
            ring = c;
        ag_spline_to_bezier_form(c);
        // The copy must not keep an older cache: the length call below has to measure this Bezier
        // form, and its cache is then read to place the knots.
        dropLengthCache(c);
        int notConverged = 0;
        const double L = ag_spline_length(c, AG_TOL_PT, &notConverged);
        if (notConverged != 0 && flag != nullptr)
            *flag = 1;
        if (!(L > 0))
            return fail();
        ag_spline_knots_by_length(
            static_cast<AG_LENGTH_CACHE*>(ag_attr_find(&c->attr, AG_ATTR_LENGTH_CACHE)), c,
            &smallest);
        lengths.push_back(L);
        maxDeg = std::max(maxDeg, c->m);
        rational = rational || c->rat != 0;
        mean += L / static_cast<double>(src.size());
    }
    const std::vector<AG_SPLINE*> ss = surfaceRingOf(ring, list->n);
    // Knots closer than w are merged instead of split. x = 0.05 gives 0.005, and half the shortest
    // span is the upper limit, so that merging cannot swallow a span.
    double w = x > 0.1 ? 0.01 : 0.1 * x;
    w = std::min(w, smallest / 2);
    const int count = list->n;
    double prev = 0;
    for (int guard = 0; guard < 100000; ++guard) {
        // With knots 0, 0.3, 1 and 0, 0.302, 1 and w = 0.005, the first pass picks f = 0.3 and
        // pulls 0.302 onto it. A knot at 0.6 in just one spline would instead make the other break
        // there.
        std::vector<double> next(ss.size());
        double f = 2;
        for (size_t i = 0; i < ss.size(); ++i) {
            const std::vector<double> ks = knotValues(ss[i]);
            auto it = std::upper_bound(ks.begin(), ks.end(), prev);
            next[i] = it != ks.end() ? *it : ks.back();
            f = std::min(f, next[i]);
        }
        // No knot left beyond prev means the sweep cannot advance.
        if (!(f > prev))
            return fail();
        bool atEnd = false;
        for (size_t i = 0; i < ss.size(); ++i) {
            const double last = knotValues(ss[i]).back();
            // A spline's end knot is never pulled inside its domain.
            if (next[i] - f <= w && (next[i] < last || next[i] == f)) {
                setKnotValue(ss[i], next[i], f);
                lengths[i] *= 1 - (next[i] - f);
            } else {
                double t = 0;
                if (!paramFrom(ss[i], prev, (f - prev) * lengths[i], &t)) {
                    if (flag != nullptr)
                        *flag = 1;
                }
                if (!breakAt(ss[i], t, f))
                    return fail();
            }
            if (f >= knotValues(ss[i]).back())
                atEnd = true;
        }
        // The span from prev to f now exists in each copy, so it can be tested at its midpoint and
        // refined.
        if (f - prev > AG_TOL_T)
            ag_splines_match_lengths((prev + f) / 2, count, ring, lengths.data(), x, nullptr, flag);
        if (atEnd)
            break;
        prev = f;
    }
    const int spans = ag_spline_num_spans(ss.front());
    for (AG_SPLINE* s : ss)
        if (ag_spline_num_spans(s) != spans)
            return fail();
    for (AG_SPLINE* s : ss) {
        // Raising the degree waits until the breaks are in place, and works on each Bezier span.
        // Sections are then made rational if one of them is, because the loft demands equal forms.
        while (s->m < maxDeg)
            if (ag_bezier_spline_elevate(s) == 0)
                return fail();
        if (rational && s->rat == 0)
            ag_spline_make_rational(s);
        dropLengthCache(s);
        // The common range ends at the mean section length, so the parameter advances roughly like
        // distance along the curves.
        ag_spline_reparam(s, 0, mean);
    }
    return ring;
}

// Matches the sections by arc length, lofts them and frees the temporary ring. A status of 1 can
// accompany a valid surface and says that a length search did not converge; if no matching ring
// can be built, the result is null with status 0.
AG_SURFACE* ag_srf_ruled_loft(AG_SPLINE_LIST* list, double x, int* status) {
    if (status != nullptr)
        *status = 0;
    if (!(x > 0))
        x = 0.05;
    int flag = 0;
    AG_SPLINE* ring = ag_splines_compatible_by_length(list, x, &flag);
    if (ring == nullptr)
        return nullptr;
    if (flag != 0 && status != nullptr)
        *status = 1;
    AG_SURFACE* srf = ag_srf_loft_sections(list->n, ring);
    ag_free_chain(&ring);
    return srf;
}
