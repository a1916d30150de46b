/*
 * Supplies the geometric steps needed while curves are cut into a face's trimming loops: moving
 * curve ends, choosing the face and the vertex sector an edge enters, testing for corners, cutting
 * parameter curves and carrying parameters across a cut. The functions keep no state of their own;
 * they edit the caller's curves and faces in place and hand results back through pointers. They
 * share the loop conventions that a face lies to the left of its loops and that edges with
 * continuity class -2 are slits. In several of them 0 covers both a failure and nothing to do, so
 * callers cannot tell these apart.
 */
#include "Components/Geometry/IntersectionCurves/agFaceSplitHelpers.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Surfaces/agEdgeContinuity.h"

#include <cmath>
#include <utility>

namespace {

// Angle of the 2-D direction d measured counter-clockwise from r, in
// [0, 2 pi).
double fshAngleFrom(const double* r, const double* d) {
    // Cross and dot product share the factor |r||d|, so neither vector needs unit length. For r =
    // (0, 1) and d = (-1, 0) they are 1 and 0, giving 90 degrees.
    double a = std::atan2(r[0] * d[1] - r[1] * d[0], r[0] * d[0] + r[1] * d[1]);
    if (a < 0)
        a += 2 * M_PI;
    return a;
}

bool fshDomain(AG_CURVE* c, double* d) { return c != nullptr && ag_curve_domain(c, d) == 0; }

} // namespace

// Moves the end pole itself onto P, which bends the curve near that end and keeps its parameter
// range. Returns 1 only when the pole moved; an end already closer than tol is left untouched.
int ag_curve_snap_end(AG_CURVE* curve, int end, double tol, const double* P) {
    if (curve == nullptr || curve->bs0 == nullptr || P == nullptr || curve->dim > 16)
        return 0;
    double E[16];
    if (ag_curve_end_point(curve, end, E) < 0)
        return 0;
    if (ag_v_dist(E, P, curve->dim) < tol)
        return 0;
    // The spline pieces form a ring, so the piece before bs0 is the last one and holds the curve's
    // end.
    AG_SPLINE* bs = end == 0 ? curve->bs0 : curve->bs0->prev;
    if (bs == nullptr)
        return 0;
    ag_spline_check_ends(bs, end == 0 ? -1 : 1);
    double* Pw = end == 0 ? bs->node0->Pw : ag_spline_last_point(bs);
    if (Pw == nullptr)
        return 0;
    // Rational poles store coordinates multiplied by the weight. With weight 2, P = (3, 4, 0) must
    // be written as (6, 8, 0) to evaluate to P; the weight stays unchanged.
    const double w = bs->rat < 0 ? Pw[bs->dim] : 1.0;
    for (int k = 0; k < bs->dim; ++k)
        Pw[k] = P[k] * w;
    // Boxes of both the piece and the whole curve were valid for the old pole, so both are
    // dropped.
    ag_box_reset(bs);
    ag_box_reset(curve);
    return 1;
}

double ag_curve_end_param(AG_CURVE* curve, int end) {
    double d[2];
    if (!fshDomain(curve, d))
        return 0;
    return end == 0 ? d[0] : d[1];
}

// Call after an edge over old was cut at a into first and first->next. It returns the piece
// holding *e and rewrites *e, and *r on the twin (whose old curve was cut at b), as parameters of
// the new pieces. If the second piece is missing, both values stay as they were.
AG_TEDGE* ag_tedge_split_param_remap(AG_CURVE* old, double a, double b, double* e,
                                     AG_TEDGE* first, double* r, AG_CURVE* twinOld) {
    if (old == nullptr || e == nullptr || first == nullptr)
        return first;
    const double g0 = ag_curve_end_param(old, 0), g1 = ag_curve_end_param(old, 1);
    // A parameter at the cut, within tolerance, counts as the end of the first piece.
    const bool onFirst = *e < a + ag_tol_param;
    AG_TEDGE* q = onFirst ? first : first->next;
    if (q == nullptr)
        return first;
    double pd[2];
    if (fshDomain(static_cast<AG_CURVE*>(q->pedge), pd)) {
        // The fraction along the old part is reapplied to the piece's own domain. With old on [0,
        // 10], a = 4 and *e = 7, f is 3 / 6 = 0.5, the middle of the second piece whatever its
        // domain.
        const double den = onFirst ? a - g0 : g1 - a;
        const double f = den != 0 ? (*e - (onFirst ? g0 : a)) / den : 0;
        *e = (1 - f) * pd[0] + f * pd[1];
    }
    if (r != nullptr && q->twin != nullptr && twinOld != nullptr) {
        const double h0 = ag_curve_end_param(twinOld, 0), h1 = ag_curve_end_param(twinOld, 1);
        // Equal revedge flags mean both parameter curves run the same way, so first matches first.
        // With differing flags, *e on the first piece puts *r above b: twinOld on [0, 10], b = 6,
        // *r = 8 gives f = 2 / 4 = 0.5.
        const bool same = q->revedge == q->twin->revedge;
        // The twin runs the other way: its first part holds the far half.
        const bool lower = onFirst ? same : !same;
        double f = 0;
        if (lower)
            f = b != h0 ? (*r - h0) / (b - h0) : 0;
        else
            f = h1 != b ? (*r - b) / (h1 - b) : 0;
        double wd[2];
        if (fshDomain(static_cast<AG_CURVE*>(q->twin->pedge), wd))
            *r = (1 - f) * wd[0] + f * wd[1];
    }
    return q;
}

// Picks the face, among n starting at faces, that the edge runs through, by testing one point of
// the parameter curve. Returns 1 for a face found by that test. A result of -1 has two meanings,
// told apart by *out: null after a failed inside test, set when the face is only the nearest
// guess.
int ag_faces_find_for_edge(int n, AG_CURVE* pcurve, AG_FACE* faces, AG_CURVE* curve,
                           AG_FACE** out) {
    if (out != nullptr)
        *out = nullptr;
    double d[2], P[2];
    if (faces == nullptr || out == nullptr || n <= 0 || !fshDomain(pcurve, d) ||
        ag_eval_point(0.375 * d[1] + 0.625 * d[0], pcurve, P) < 0)
        return 0;
    // A single candidate is taken without any inside test.
    if (n == 1) {
        *out = faces;
        return 1;
    }
    AG_FACE* f = faces;
    for (int i = 0; i < n && f != nullptr; ++i, f = f->next) {
        int tangential = 0;
        const int in = ag_face_uv_inside(P[0], P[1], f->ob, &tangential);
        if (in < 0)
            return -1;
        if (in == 1) {
            *out = f;
            return 1;
        }
    }
    f = faces;
    for (int i = 0; i < n && f != nullptr; ++i, f = f->next) {
        auto* srf = static_cast<AG_SURFACE*>(f->srf);
        if (srf == nullptr || srf->node0 == nullptr || srf->noden == nullptr)
            continue;
        // Second chance for a point not reported inside: the face is accepted if it contains the
        // points slightly to both sides in u. A u range of 0 to 10 gives a step of 0.01.
        const double a = 0.001 * (*srf->noden->u - *srf->node0->u);
        int t1 = 0, t2 = 0;
        if (ag_face_uv_inside(P[0] - a, P[1], f->ob, &t1) == 1 &&
            ag_face_uv_inside(P[0] + a, P[1], f->ob, &t2) == 1) {
            *out = f;
            return 1;
        }
    }
    // Last resort: the face with a trimming edge ending nearest the 3-D start of the curve. Slit
    // edges and boundaries of negative type do not compete.
    double S[3];
    if (curve == nullptr || ag_curve_end_point(curve, 0, S) < 0)
        return 0;
    double best = -1;
    f = faces;
    for (int i = 0; i < n && f != nullptr; ++i, f = f->next) {
        for (AG_BOUNDARY* b : agring::members(f->ob, 1u << 16)) {
            if (b->btype < 0)
                continue;
            for (AG_TEDGE* te : agring::members(b->te0)) {
                double E[3];
                if (te->gcon != -2 && te->edge != nullptr &&
                    ag_curve_end_point(static_cast<AG_CURVE*>(te->edge), 1, E) >= 0) {
                    const double dist = ag_v_dist(E, S, 3);
                    if (best < 0 || dist < best) {
                        best = dist;
                        *out = f;
                    }
                }
            }
        }
    }
    return *out != nullptr ? -1 : 0;
}

// Decides whether the new edge, touching with its end a the vertex between p and p->next, enters
// the face there. This tells apart several loop corners meeting at one point.
int ag_tedge_vertex_test(AG_TEDGE* p, int a, AG_TEDGE* fresh) {
    if (p == nullptr || fresh == nullptr || p->next == nullptr)
        return 0;
    int err = 0;
    // At the tip of a slit the face surrounds the vertex, so every direction enters it.
    if (p->twin == p->next && ag_tedge_gcon(p, &err) == -2)
        return 1;
    auto* cp = static_cast<AG_CURVE*>(p->pedge);
    auto* cn = static_cast<AG_CURVE*>(p->next->pedge);
    auto* cf = static_cast<AG_CURVE*>(fresh->pedge);
    double T1[2], T2[2], T3[2];
    if (cp == nullptr || cn == nullptr || cf == nullptr ||
        ag_eval_tangent_left(ag_curve_end_param(cp, 1), cp, T1) < 0 ||
        ag_eval_tangent(ag_curve_end_param(cn, 0), cn, T3) < 0)
        return 0;
    const double tf = ag_curve_end_param(cf, a);
    if ((a == 0 ? ag_eval_tangent(tf, cf, T2) : ag_eval_tangent_left(tf, cf, T2)) < 0)
        return 0;
    // Tangents within about a degree of a neighbour's count as that
    // neighbour's: such an edge runs along the boundary, not into the face.
    const double x = 0.00017453292519943296;
    if ((ag_v_parallel(T1, T2, x, 2) == -1 && a == 0) || (ag_v_parallel(T1, T2, x, 2) == 1 && a == 1) ||
        (ag_v_parallel(T3, T2, x, 2) == 1 && a == 0) || (ag_v_parallel(T3, T2, x, 2) == -1 && a == 1))
        return 0;
    // The face lies on the left of its loops: its sector at the vertex turns
    // counter-clockwise from the successor's direction to the way back
    // along p. The new edge leaves the vertex along T2 (start) or -T2 (end).
    const double back[2] = {-T1[0], -T1[1]};
    // Example: T1 = (1, 0) and T3 = (0, 1) form a square's corner with a sector of 90 degrees. D =
    // (-1, 1) lies at 45 degrees and passes; D = (1, 0) lies at 270 and fails.
    const double D[2] = {a == 0 ? T2[0] : -T2[0], a == 0 ? T2[1] : -T2[1]};
    const double sector = fshAngleFrom(T3, back);
    const double along = fshAngleFrom(T3, D);
    return along > 0 && along < sector ? 1 : 0;
}

// Compares the tangents just after and just before t. c is the cosine of the largest turn allowed,
// so 0.9962 permits about 5 degrees. The 3-D curve is preferred; without it the tangent comes from
// the parameter curve and the surface. A failed evaluation answers 0, like a corner.
int ag_curve_tangent_continuous(double c, double t, AG_SURFACE* srf, AG_CURVE* curve,
                                AG_CURVE* pcurve) {
    double Tp[3], Tm[3];
    if (curve != nullptr) {
        const int r = ag_eval_tangent(t, curve, Tp);
        if (r < 0)
            return 0;
        if (r == 0)
            return 1;
        if (ag_eval_tangent_left(t, curve, Tm) < 0)
            return 0;
        return ag_v_dot(Tp, Tm, 3) >= c ? 1 : 0;
    }
    if (pcurve == nullptr || srf == nullptr)
        return 0;
    for (int side = 0; side < 2; ++side) {
        double uv[2], duv[2];
        const int r = side == 0 ? ag_eval_deriv(t, pcurve, uv, duv)
                                : ag_eval_deriv_left(t, pcurve, uv, duv);
        if (r < 0)
            return 0;
        if (r == 0 && side == 0)
            return 1;
        double P[3], Su[3], Sv[3];
        if (ag_srf_eval_deriv(uv[0], uv[1], srf, P, Su, Sv) < 0)
            return 0;
        double* T = side == 0 ? Tp : Tm;
        // Chain rule: the 3-D tangent is the (u, v) velocity applied to the surface's partial
        // derivatives. It is scaled to unit length below so that the dot product is a cosine; a
        // vanishing tangent has no direction and gives 0.
        for (int k = 0; k < 3; ++k)
            T[k] = duv[0] * Su[k] + duv[1] * Sv[k];
        const double L = ag_v_len(T, 3);
        if (L <= ag_eps10)
            return 0;
        for (int k = 0; k < 3; ++k)
            T[k] /= L;
    }
    return ag_v_dot(Tp, Tm, 3) >= c ? 1 : 0;
}

// Cuts *pcurve in place: *first receives the part before the cut and *pcurve keeps the rest. When
// curve is given, t is a parameter of that 3-D curve and is first carried over by projecting its
// point to (u, v) and then onto *pcurve.
int ag_pcurve_split_at(AG_FACE* face, double t, AG_CURVE* curve, AG_CURVE** pcurve,
                       AG_CURVE** first) {
    if (first != nullptr)
        *first = nullptr;
    if (pcurve == nullptr || *pcurve == nullptr || first == nullptr)
        return 0;
    if (curve != nullptr) {
        auto* srf = face != nullptr ? static_cast<AG_SURFACE*>(face->srf) : nullptr;
        double P[3], uv[2] = {0, 0};
        double x = t;
        if (srf == nullptr || ag_eval_point(t, curve, P) < 0 ||
            ag_srf_project_point(srf, P, 0, uv) < 0 ||
            ag_crv_project_point(*pcurve, uv, 0, &x) != 0)
            return 0;
        t = x;
    }
    const double s = ag_curve_end_param(*pcurve, 0), e = ag_curve_end_param(*pcurve, 1);
    // Cuts at or next to an end are refused, since they would leave a piece of no length. The
    // negated form also rejects a NaN.
    if (!(t > s + ag_tol_param) || !(t < e - ag_tol_param))
        return 0;
    auto* part = static_cast<AG_CURVE*>(ag_split(*pcurve, t));
    if (part == nullptr || part == *pcurve)
        return 0;
    // Both parts get their share of the old range back, so parameters taken before the cut remain
    // valid: [0, 10] cut at 4 becomes [0, 4] and [4, 10].
    ag_curve_reparam(part, s, t);
    ag_curve_reparam(*pcurve, t, e);
    *first = part;
    return 1;
}

// Sums five chords between points at equal parameter steps, an estimate that never exceeds the
// true length. The inner points keep a closed edge, whose ends coincide, from measuring zero.
double ag_tedl_edge_length(AG_TEDL* rec) {
    if (rec == nullptr || rec->te == nullptr || rec->te->edge == nullptr)
        return 0;
    auto* c = static_cast<AG_CURVE*>(rec->te->edge);
    double d[2], P[6][3];
    if (!fshDomain(c, d) || ag_curve_end_point(c, 0, P[0]) < 0 ||
        ag_curve_end_point(c, 1, P[5]) < 0)
        return 0;
    for (int i = 1; i <= 4; ++i)
        if (ag_eval_point(d[0] + i * (d[1] - d[0]) / 5, c, P[i]) < 0)
            return 0;
    double L = 0;
    for (int i = 0; i < 5; ++i)
        L += ag_v_dist(P[i], P[i + 1], 3);
    return L;
}

int ag_faces_count_slit_pairs(int n, AG_FACE* faces) {
    int count = 0;
    AG_FACE* f = faces;
    for (int i = 0; i < n && f != nullptr; ++i, f = f->next) {
        for (AG_BOUNDARY* b : agring::members(f->ob, 1u << 16))
            for (AG_TEDGE* te : agring::members(b->te0, 1u << 20))
                if (te->gcon == -2)
                    ++count;
    }
    // Each slit contributes two edges, one per direction, so four marked edges make two pairs.
    return count / 2;
}

// Exchanges what the two records describe while each keeps its place in the face ring, so pointers
// to the records stay valid but now mean the other geometry.
void ag_faces_swap_geometry(AG_FACE* a, AG_FACE* b) {
    if (a == nullptr || b == nullptr || a == b)
        return;
    std::swap(a->srf, b->srf);
    std::swap(a->ob, b->ob);
    std::swap(a->box, b->box);
    // The loops moved with the swap, so their owner pointers must be turned to the record that now
    // holds them.
    for (AG_FACE* f : {a, b})
        for (AG_BOUNDARY* bd : agring::members(f->ob, 1u << 16))
            bd->owner = f;
}
