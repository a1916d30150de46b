/*
 * Imprints a 3-D curve on a trimmed face, cutting the face or its loops along the curve. The curve
 * is first crossed with the face's edges, giving a ring of cuts ordered by curve parameter, and
 * the stretch after each cut is classed as inside, along an edge or outside. Inside stretches
 * become chains of tedges with a 3-D edge and a parameter curve, whose ends are then matched to
 * the face edges they meet. Finally the chains are inserted, which splits faces, joins loops or
 * adds loops. The cut ring owns its chains until an insertion takes one over.
 */
#include "Components/Geometry/Surfaces/agFaceImprint.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Objects/agBoundary.h"
#include "Components/Geometry/Objects/agObjectRecords.h"
#include "Components/Geometry/Projection/agDirInCorner.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Projection/agMonoPedges.h"
#include "Components/Geometry/Projection/agPtNear.h"
#include "Components/Geometry/Projection/agSplineToUv.h"
#include "Components/Geometry/Projection/agSrfParamDirs.h"
#include "Components/Geometry/Projection/agTedgePair.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Surfaces/agEdgeContinuity.h"
#include "Components/Geometry/Surfaces/agFaceSurgery.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Bounds the ring walks at 1,048,576 steps, so a ring whose links do not lead back to its start
// still ends the loop.
constexpr int kFaceImprintWalkLimit = 1 << 20;

// Takes a snapshot of the ring, which lets callers free or change nodes while they iterate. A null
// ring gives an empty list.
std::vector<AG_FACE_CUT*> faceImprintCuts(AG_FACE_CUT* ring) {
    std::vector<AG_FACE_CUT*> out;
    AG_FACE_CUT* c = ring;
    while (c != nullptr && static_cast<int>(out.size()) < kFaceImprintWalkLimit) {
        out.push_back(c);
        c = c->next;
        if (c == ring)
            break;
    }
    return out;
}

// Collects the tedges of all loops of the face, loop by loop. Being a copy, the list does not
// follow later splits, so it must be taken again after the face has been cut.
std::vector<AG_TEDGE*> faceImprintFaceTedges(AG_FACE* face) {
    std::vector<AG_TEDGE*> out;
    AG_BOUNDARY* b = face != nullptr ? face->ob : nullptr;
    for (int nb = 0; b != nullptr && nb < kFaceImprintWalkLimit; ++nb) {
        AG_TEDGE* te = b->te0;
        for (int n = 0; te != nullptr && n < kFaceImprintWalkLimit; ++n) {
            out.push_back(te);
            te = te->next;
            if (te == b->te0)
                break;
        }
        b = b->next;
        if (b == face->ob)
            break;
    }
    return out;
}

bool faceImprintFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Smooth at t: the left and right derivatives parallel (either sense) or
// one of them negligible.
bool faceImprintSmoothAt(AG_CURVE* curve, double t) {
    double P[3], R[3] = {}, L[3] = {};
    // A point that cannot be evaluated counts as smooth, which puts it under the stricter keep
    // rule for new cuts.
    if (ag_eval_deriv(t, curve, P, R) < 0 || ag_eval_deriv_left(t, curve, P, L) < 0)
        return true;
    const double lr = std::sqrt(R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
    const double ll = std::sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]);
    // Also covers two zero derivatives, which would otherwise divide by zero in the cosine.
    if (lr <= ag_eps * ll || ll <= ag_eps * lr)
        return true;
    const double c = (R[0] * L[0] + R[1] * L[1] + R[2] * L[2]) / (lr * ll);
    // For a small angle the cosine is about 1 - sin2 / 2, hence the half: a squared sine of 0.0002
    // accepts cosines from 0.9999 up, or from -0.9999 down.
    const double tol = 0.5 * ag_tol_angle_sin2;
    return c >= 1.0 - tol || c <= tol - 1.0;
}

// Either a near end or a perpendicular foot within tol is enough. Both are looked at because a
// point beyond the curve's end may have no foot on it.
bool faceImprintNearCurve(const double* P, AG_CURVE* curve, double tol) {
    AG_PT_NEAR r{};
    if (ag_curve_point_near(P, curve, nullptr, tol, &r) == 0)
        return false;
    return (r.near_end != 0 && r.end_dist <= tol) || (r.has_foot != 0 && r.foot_dist <= tol);
}

AG_SURFACE* faceImprintSurface(AG_FACE* face) {
    return face != nullptr ? static_cast<AG_SURFACE*>(face->srf) : nullptr;
}

AG_TEDGE* faceImprintLast(AG_BOUNDARY* chain) {
    return chain != nullptr && chain->te0 != nullptr ? chain->te0->prev : nullptr;
}

bool faceImprintPedgeEnd(AG_TEDGE* te, int atEnd, double* uv) {
    auto* pc = te != nullptr ? static_cast<AG_CURVE*>(te->pedge) : nullptr;
    double d[2];
    if (pc == nullptr || ag_curve_domain(pc, d) != 0)
        return false;
    return ag_eval_point(atEnd != 0 ? d[1] : d[0], pc, uv) >= 0 && faceImprintFinite(uv, 2);
}

// Callers test the status for non-zero, so the routine number stands in when ag_status leaves it
// at 0.
void faceImprintReport(int routine, int detail, int unit, int* status) {
    ag_status(routine, detail, unit, 2, status);
    if (status != nullptr && *status == 0)
        *status = routine;
}

} // namespace

// P becomes the successor and Q the predecessor of the new node. With both null the node forms a
// ring of one; passing that node as both P and Q then makes a ring of two. The chain starts out
// empty and is filled later by ag_face_curve_chains.
AG_FACE_CUT* ag_face_cut_new(AG_FACE_CUT* P, AG_FACE_CUT* Q, double t, double s, AG_TEDGE* tedge,
                             double gap, int cls) {
    auto* c = static_cast<AG_FACE_CUT*>(ag_alloc(sizeof(AG_FACE_CUT)));
    if (c == nullptr)
        return nullptr;
    c->t = t;
    c->s = s;
    c->tedge = tedge;
    c->gap = gap;
    c->cls = cls;
    c->chain = nullptr;
    c->next = P != nullptr ? P : c;
    c->prev = Q != nullptr ? Q : c;
    if (P != nullptr)
        P->prev = c;
    if (Q != nullptr)
        Q->next = c;
    return c;
}

// Frees the chains still hanging on the cuts as well. Code that gives a chain to a face must
// therefore set the cut's chain to null first, or the face would be left with freed tedges.
void ag_face_cut_ring_free(AG_FACE_CUT** ring) {
    if (ring == nullptr || *ring == nullptr)
        return;
    for (AG_FACE_CUT* c : faceImprintCuts(*ring)) {
        ag_free(&c->chain);
        ag_dealloc(&c, sizeof(AG_FACE_CUT));
    }
    *ring = nullptr;
}

// Merges the crossings of one edge into the ring, which stays ordered by curve parameter. A
// crossing within ag_tol_param of an existing cut updates that cut at most; others get a node of
// their own if they pass the keep test. The two domain ends already in the ring bound the search.
// *pos carries the position reached over to the next edge.
void ag_face_cut_add_points(AG_CURVE* curve, AG_CCXD* points, double tol, AG_FACE_CUT* ring,
                            AG_FACE_CUT** pos, AG_TEDGE* tedge) {
    if (ring == nullptr || points == nullptr)
        return;
    const double limit = ag_tol_point + tol;
    const double e = ag_tol_param;
    AG_FACE_CUT* r = pos != nullptr && *pos != nullptr ? *pos : ring;
    AG_CCXD* p = points;
    for (int n = 0; p != nullptr && n < kFaceImprintWalkLimit; ++n) {
        // The names swap between the records: the crossing's s is the parameter on the curve and
        // its t the one on the edge, while a cut stores the curve parameter in t and the edge
        // parameter in s.
        const double ct = p->s;
        if (std::isfinite(ct)) {
            // Back first, then forward, so that r ends as the last cut not beyond ct, within the
            // tolerance. Both walks stop at the ring head and do not wrap round.
            for (int k = 0; r != ring && ct < r->t - e && k < kFaceImprintWalkLimit; ++k)
                r = r->prev;
            for (int k = 0; r->next != ring && ct > r->next->t + e && k < kFaceImprintWalkLimit;
                 ++k)
                r = r->next;
            const int together = p->to != 0 ? 1 : 0;
            AG_FACE_CUT* at = nullptr;
            if (std::fabs(ct - r->t) <= e)
                at = r;
            else if (r->next != ring && std::fabs(ct - r->next->t) <= e)
                at = r->next;
            if (at != nullptr) {
                // The existing cut takes the new crossing's data in three cases: the crossing has
                // its overlap flag set and the cut does not, the cut has no edge yet and the
                // crossing is close enough, or the crossing is nearer. Thus a domain end, made
                // with gap 0 and no edge, can still gain an edge.
                if ((at->cls == 0 && together != 0) || (at->tedge == nullptr && p->dist < limit) ||
                    p->dist < at->gap) {
                    at->t = ct;
                    at->s = p->t;
                    at->tedge = tedge;
                    at->gap = p->dist;
                    at->cls = together;
                }
            } else if (r->next != ring || ct > r->t) {
                bool keep = true;
                // At a corner of the curve the crossing is kept as it is. Where the curve is
                // smooth and the two md flags are not both set, it must lie at an end of the edge,
                // have md_B_to_A set and be closer than limit.
                if (faceImprintSmoothAt(curve, ct) && !(p->md_A_to_B != 0 && p->md_B_to_A != 0))
                    keep = ag_tedge_param_at_end(p->t, tedge) != 0 && p->md_B_to_A != 0 &&
                           p->dist < limit;
                if (keep) {
                    AG_FACE_CUT* c =
                        ag_face_cut_new(r->next, r, ct, p->t, tedge, p->dist, together);
                    if (c != nullptr)
                        r = c;
                }
            }
        }
        p = p->next;
        if (p == points)
            break;
    }
    if (pos != nullptr)
        *pos = r;
}

// Builds the ring in two stages. Crossings with all edges come first, then the middle of each
// stretch decides its class, which is stored in the cut that starts it: 0 inside, 1 along an edge,
// 2 outside. A failure frees the ring and returns null. *status is written on failure only, so the
// caller must set it to 0 beforehand.
AG_FACE_CUT* ag_face_curve_cuts(AG_FACE* face, AG_CURVE* curve, double tol, int* status) {
    double dom[2];
    AG_SURFACE* srf = faceImprintSurface(face);
    if (srf == nullptr || curve == nullptr || ag_curve_domain(curve, dom) != 0 ||
        !faceImprintFinite(dom, 2)) {
        if (status != nullptr)
            *status = 1;
        return nullptr;
    }
    // The two domain ends are in the ring from the start, so a curve that meets no edge still has
    // one stretch to classify.
    AG_FACE_CUT* ring = ag_face_cut_new(nullptr, nullptr, dom[0], 0, nullptr, 0, 0);
    if (ring == nullptr || ag_face_cut_new(ring, ring, dom[1], 0, nullptr, 0, 0) == nullptr) {
        ag_face_cut_ring_free(&ring);
        if (status != nullptr)
            *status = 1;
        return nullptr;
    }
    const std::vector<AG_TEDGE*> tedges = faceImprintFaceTedges(face);
    AG_FACE_CUT* pos = ring;
    for (AG_TEDGE* te : tedges) {
        auto* edge = static_cast<AG_CURVE*>(ag_tedge_edge(te));
        if (edge == nullptr)
            continue;
        AG_XCC_HEADER* xcc =
            ag_xcc_new(curve, edge, std::max(te->e_tol + tol, ag_tol_point), nullptr);
        if (xcc == nullptr) {
            ag_face_cut_ring_free(&ring);
            if (status != nullptr)
                *status = 1;
            return nullptr;
        }
        int st = 0;
        ag_xcc_compute(xcc, &st);
        // Status 3 is accepted here and its crossings are used like those of a full success.
        if (st != 0 && st != 3) {
            ag_xcc_free(&xcc);
            ag_face_cut_ring_free(&ring);
            if (status != nullptr)
                *status = st;
            return nullptr;
        }
        ag_face_cut_add_points(curve, xcc->ccxd0, tol, ring, &pos, te);
        ag_xcc_free(&xcc);
    }
    const double q = std::max(tol, ag_tol_point);
    for (AG_FACE_CUT* r : faceImprintCuts(ring)) {
        AG_FACE_CUT* s = r->next;
        if (s == ring)
            break;
        const double tm = 0.5 * (r->t + s->t);
        double M[3];
        if (ag_eval_point(tm, curve, M) < 0) {
            ag_face_cut_ring_free(&ring);
            if (status != nullptr)
                *status = 1;
            return nullptr;
        }
        int cls = -1;
        void* er = r->tedge != nullptr ? ag_tedge_edge(r->tedge) : nullptr;
        void* es = s->tedge != nullptr ? ag_tedge_edge(s->tedge) : nullptr;
        // With both cuts on one edge, the middle of the edge stretch must be near the curve and
        // the middle of the curve stretch near the edge. An arc and its chord share both end
        // points but fail this test, so the arc is not taken as running along the edge.
        if (er != nullptr && er == es) {
            auto* edge = static_cast<AG_CURVE*>(er);
            const double tolE = r->tedge->e_tol + q;
            double E[3];
            if (ag_eval_point(0.5 * (r->s + s->s), edge, E) >= 0 &&
                faceImprintNearCurve(E, curve, tolE) && faceImprintNearCurve(M, edge, tolE))
                cls = 1;
        } else {
            for (AG_TEDGE* te : tedges) {
                auto* edge = static_cast<AG_CURVE*>(ag_tedge_edge(te));
                if (edge != nullptr && faceImprintNearCurve(M, edge, q)) {
                    cls = 1;
                    break;
                }
            }
        }
        // No edge claimed the stretch, so its middle is projected to the surface and tested
        // against the face's loops. A failed projection counts as outside, while a failed inside
        // test abandons the whole ring.
        if (cls < 0) {
            double uv[2] = {0, 0};
            int err = 0;
            if (ag_srf_closest_uv(srf, M, uv, &err) == 0) {
                cls = 2;
            } else {
                int tangential = 0;
                const int in = ag_face_uv_inside(uv[0], uv[1], face->ob, &tangential);
                if (in < 0) {
                    ag_face_cut_ring_free(&ring);
                    if (status != nullptr)
                        *status = 1;
                    return nullptr;
                }
                cls = in == 1 ? 0 : 2;
            }
        }
        // Replaces the overlap flag that the crossings left in this field; from here on cls
        // describes the stretch up to the next cut.
        r->cls = cls;
    }
    return ring;
}

// Moves the cuts to where the curve comes closest to the edge point they were found on, then has
// the curve forced through that point if the gap is within limit. Cuts without an edge are left
// alone. This has to run before the pieces are extracted, since it changes both the cut parameters
// and the curve they are taken from.
void ag_face_cuts_snap(AG_CURVE* curve, AG_FACE_CUT* ring, double tol, int* status) {
    double dom[2];
    if (ring == nullptr || ag_curve_domain(curve, dom) != 0)
        return;
    const double limit = ag_tol_point + tol;
    const double tenth = 0.1 * (dom[1] - dom[0]);
    for (AG_FACE_CUT* r : faceImprintCuts(ring)) {
        if (r->tedge == nullptr)
            continue;
        // At the two ends of the curve a cut that bounds a stretch along an edge stays where it
        // is; the next test does the same for the last cut.
        if (r == ring && r->cls == 1)
            continue;
        if (r->next == ring && r->prev->cls == 1)
            continue;
        void* edge = ag_tedge_edge(r->tedge);
        double X[3];
        if (edge == nullptr || ag_eval_point(r->s, edge, X) < 0 || !faceImprintFinite(X, 3)) {
            faceImprintReport(7449, 1, 904, status);
            return;
        }
        double tc = r->t;
        int flag = 0;
        if (ag_curve_closest_param(curve, X, &tc, &flag) != 0 && std::isfinite(tc)) {
            // On a closed curve the closest parameter may come back at the opposite end of the
            // domain. On [0, 1], a cut at 0.02 with a result of 0.99 is such a jump and keeps its
            // 0.02, as the ring order would break otherwise.
            const bool jump =
                (std::fabs(r->t - dom[0]) < tenth && std::fabs(tc - dom[1]) < tenth) ||
                (std::fabs(r->t - dom[1]) < tenth && std::fabs(tc - dom[0]) < tenth);
            if (!jump && std::fabs(tc - r->t) > 1000 * ag_tol_param)
                r->t = tc;
        }
        double C[3], R[3] = {}, L[3] = {};
        if (ag_eval_deriv(r->t, curve, C, R) < 0)
            continue;
        // Without a left derivative the right one serves for both sides.
        if (ag_eval_deriv_left(r->t, curve, C, L) < 0)
            std::copy(R, R + 3, L);
        if (ag_v_dist(C, X, 3) <= limit) {
            double t = r->t;
            if (ag_curve_force_point(curve, &t, X, L, R) == 0)
                r->t = t;
        }
    }
}

// Once tedge has been split, a second cut recorded on it may belong to the neighbouring piece.
// Example: a forward tedge over [0, 10] split at 4 keeps [0, 4], so a cut at 7 moves on to next. A
// reversed one keeps [4, 10], and a cut at 2 moves on to next. Cuts on other tedges are not
// touched.
void ag_face_cut_shift(AG_TEDGE* tedge, AG_TEDGE** cutTedge, double s) {
    if (tedge == nullptr || cutTedge == nullptr || *cutTedge != tedge)
        return;
    double d[2];
    void* edge = ag_tedge_edge(tedge);
    if (edge == nullptr || ag_domain(edge, d) != 0)
        return;
    if (s < d[0] - ag_tol_param)
        *cutTedge = tedge->revedge != 0 ? tedge->next : tedge->prev;
    else if (s > d[1] + ag_tol_param)
        *cutTedge = tedge->revedge != 0 ? tedge->prev : tedge->next;
}

// Makes the 3-D edge end where the parameter curve ends: the pedge's end point and direction are
// carried through the surface, and the edge is forced through the result. Here end counts along
// the pedge, so with a reversed edge and pedge [-2, 0], end 0 is edge parameter 2. The result is 3
// when data is missing or an evaluation fails.
int ag_tedge_end_sync(AG_TEDGE* tedge, int end) {
    AG_FACE* face = tedge != nullptr ? ag_tedge_face(tedge) : nullptr;
    AG_SURFACE* srf = faceImprintSurface(face);
    auto* pc = tedge != nullptr ? static_cast<AG_CURVE*>(tedge->pedge) : nullptr;
    auto* edge = tedge != nullptr ? static_cast<AG_CURVE*>(tedge->edge) : nullptr;
    double d[2];
    if (srf == nullptr || pc == nullptr || edge == nullptr || ag_curve_domain(pc, d) != 0)
        return 3;
    const double x = end != 0 ? d[1] : d[0];
    double uv[2], duv[2];
    // At the last parameter the derivative is taken from the left, from the side where the curve
    // exists.
    const int r = end != 0 ? ag_eval_deriv_left(x, pc, uv, duv) : ag_eval_deriv(x, pc, uv, duv);
    double S[3], T[3];
    if (r < 0 || ag_srf_uv_dir_unit(srf, uv[0], uv[1], duv, S, T) == 0)
        return 3;
    // The mapped direction follows the pedge; a reversed edge runs against it.
    if (tedge->revedge != 0)
        for (double& c : T)
            c = -c;
    double t = tedge->revedge != 0 ? -x : x;
    return ag_curve_force_point(edge, &t, S, T, T);
}

// Bends a face edge to pass through the surface point at (u, v), first its parameter curve and
// then its 3-D curve, so that both stay on the same point. *t is a parameter of the 3-D edge and
// may be adjusted. The result is 1 when both succeed; a 0 can come after the parameter curve has
// already been changed.
int ag_tedge_force_uv(AG_TEDGE* tedge, double* t, double* u, double* v, double* P) {
    (void)P;
    if (tedge == nullptr || tedge->pedge == nullptr || t == nullptr || u == nullptr || v == nullptr)
        return 0;
    auto* edge = static_cast<AG_CURVE*>(ag_tedge_edge(tedge));
    AG_SURFACE* srf = faceImprintSurface(ag_tedge_face(tedge));
    if (edge == nullptr || srf == nullptr)
        return 0;
    auto* pc = static_cast<AG_CURVE*>(tedge->pedge);
    double x = tedge->revedge != 0 ? -*t : *t;
    double uv0[2], L[2] = {}, R[2] = {};
    if (ag_eval_deriv(x, pc, uv0, R) < 0)
        return 0;
    if (ag_eval_deriv_left(x, pc, uv0, L) < 0)
        std::copy(R, R + 2, L);
    double uv[2] = {*u, *v};
    if (ag_curve_force_point(pc, &x, uv, L, R) != 0)
        return 0;
    double S[3], T[3];
    if (ag_srf_uv_dir_unit(srf, uv[0], uv[1], R, S, T) == 0)
        return 0;
    if (tedge->revedge != 0)
        for (double& c : T)
            c = -c;
    if (ag_curve_force_point(edge, t, S, T, T) != 0)
        return 0;
    return 1;
}

// Here end counts along the 3-D edge, unlike in ag_tedge_end_sync, and the sign change for a
// reversed edge finds the matching pedge parameter. P takes three coordinates; *u and *v are
// written on success only.
int ag_tedge_end_uv_point(AG_TEDGE* tedge, int end, double* u, double* v, double* P) {
    void* edge = tedge != nullptr ? ag_tedge_edge(tedge) : nullptr;
    double d[2], pd[2];
    if (edge == nullptr || tedge->pedge == nullptr || ag_domain(edge, d) != 0 ||
        ag_domain(tedge->pedge, pd) != 0)
        return 0;
    const double t = end != 0 ? d[1] : d[0];
    const double x = tedge->revedge != 0 ? -t : t;
    // Rounding may put x slightly outside the pedge's domain; within ag_tol_param it is clamped
    // below, beyond that the two curves do not match and the call gives up.
    if (x < pd[0] - ag_tol_param || x > pd[1] + ag_tol_param)
        return 0;
    double uv[2];
    if (ag_eval_point(std::clamp(x, pd[0], pd[1]), tedge->pedge, uv) < 0 ||
        ag_eval_point(t, edge, P) < 0)
        return 0;
    *u = uv[0];
    *v = uv[1];
    return 1;
}

// On a seam both twins lie in the same face, and one 3-D point has two places in the parameter
// plane. With sides at u = 0 and u = 1, a point at u = 0.98 is 0.98 from the first and 0.02 from
// the second, so the twin is chosen. Without this, forcing the wrong side would drag its pedge
// across the face. A tie goes to the twin.
int ag_tedge_twin_nearer(AG_TEDGE* tedge, double t, double u, double v) {
    if (tedge == nullptr || tedge->twin == nullptr || tedge->twin == tedge ||
        ag_tedge_face(tedge->twin) != ag_tedge_face(tedge))
        return 0;
    double a[2], b[2];
    AG_TEDGE* tw = tedge->twin;
    if (ag_eval_point(tedge->revedge != 0 ? -t : t, tedge->pedge, a) < 0 ||
        ag_eval_point(tw->revedge != 0 ? -t : t, tw->pedge, b) < 0)
        return 0;
    const double da = std::fabs(v - a[1]) + std::fabs(u - a[0]);
    const double db = std::fabs(v - b[1]) + std::fabs(u - b[0]);
    return da >= db ? 1 : 0;
}

namespace {

// Splits one tedge at edge parameter t; the new tedge follows it.
AG_TEDGE* faceImprintSplitOne(AG_TEDGE* te, double t, int* status) {
    auto* edge = static_cast<AG_CURVE*>(te->edge);
    double X[3], T[3];
    if (edge == nullptr || ag_eval_deriv(t, edge, X, T) < 0)
        return nullptr;
    double tp = 0, P[3], Tout[3], uv[2], duv[2];
    int st = 0;
    const int dir = te->revedge != 0 ? -1 : 1;
    // A result of 1 with st still 0 is needed to go on; otherwise the caller sees a non-zero
    // status and tedge is not split.
    if (ag_tedge_cut_point(te, t, dir, ag_tol_point, X, T, &tp, P, Tout, uv, duv, &st) != 1 ||
        st != 0) {
        *status = st != 0 ? st : 1;
        return nullptr;
    }
    AG_TEDGE* n = ag_tedge_split(te, tp, t, uv, duv, P, Tout, &st);
    if (n == nullptr || st != 0) {
        *status = st != 0 ? st : 1;
        return nullptr;
    }
    return n;
}

double faceImprintEdgeMid(AG_TEDGE* te) {
    double d[2];
    void* e = ag_tedge_edge(te);
    if (e == nullptr || ag_domain(e, d) != 0)
        return NAN;
    return 0.5 * (d[0] + d[1]);
}

} // namespace

// Splits a tedge, and its twin with it, at parameter t of the 3-D edge. A parameter further than
// ag_tol_param outside the domain is refused with a status, and one within that tolerance of an
// end splits nothing. When a split is made, the tedge passed in is returned and now ends at the
// cut, with the new piece as its next.
AG_TEDGE* ag_tedge_cut_at(double t, AG_TEDGE* tedge, double* P, int* status) {
    (void)P;
    void* edge = tedge != nullptr ? ag_tedge_edge(tedge) : nullptr;
    double d[2];
    if (edge == nullptr || ag_domain(edge, d) != 0) {
        faceImprintReport(6958, 2, 909, status);
        return nullptr;
    }
    const double e = ag_tol_param;
    if (!std::isfinite(t) || t < d[0] - e || t > d[1] + e) {
        faceImprintReport(6958, 1, 909, status);
        return nullptr;
    }
    if (t < d[0] + e)
        return tedge->revedge != 0 ? tedge : tedge->next;
    if (t > d[1] - e)
        return tedge->revedge != 0 ? tedge->next : tedge;
    // The class is kept aside and given to all the pieces at the end, since cutting an edge does
    // not change how smoothly its faces meet.
    const int gcon = tedge->gcon;
    AG_TEDGE* tw = tedge->twin != tedge ? tedge->twin : nullptr;
    if (tw != nullptr) {
        // Twins may share one 3-D edge held by either of them. The split works on te->edge
        // directly, so each side needs its own copy, and the twin links are undone while the two
        // sides are cut separately.
        if (tedge->edge == nullptr)
            tedge->edge = ag_copy(tw->edge);
        else if (tw->edge == nullptr)
            tw->edge = ag_copy(tedge->edge);
        tedge->twin = nullptr;
        tw->twin = nullptr;
    }
    int st = 0;
    AG_TEDGE* n1 = faceImprintSplitOne(tedge, t, &st);
    AG_TEDGE* n2 = (n1 != nullptr && tw != nullptr) ? faceImprintSplitOne(tw, t, &st) : nullptr;
    if (n1 == nullptr || (tw != nullptr && n2 == nullptr)) {
        if (status != nullptr)
            *status = st != 0 ? st : 1;
        return nullptr;
    }
    if (tw != nullptr) {
        // Pair the pieces that cover the same stretch of the 3-D edge; one
        // of each pair gives its copy of the edge up.
        AG_TEDGE* mine[2] = {tedge, n1};
        AG_TEDGE* theirs[2] = {tw, n2};
        for (AG_TEDGE* a : mine) {
            // Twins can run in opposite directions, so the pieces are paired by the middle of
            // their edge range and not by position. Edge [0, 10] cut at 4 gives middles 2 and 7: a
            // forward tedge keeps 2 while its reversed twin keeps 7, so tedge pairs with n2 and n1
            // with tw.
            const double ma = faceImprintEdgeMid(a);
            AG_TEDGE* best = nullptr;
            for (AG_TEDGE* b : theirs)
                if (best == nullptr || std::fabs(faceImprintEdgeMid(b) - ma) <
                                           std::fabs(faceImprintEdgeMid(best) - ma))
                    best = b;
            a->twin = best;
            best->twin = a;
            // The links are set before the copy goes, so the piece can still reach its 3-D edge
            // through its twin.
            ag_free(&best->edge);
        }
    }
    for (AG_TEDGE* x : {tedge, n1, tw, n2})
        if (x != nullptr)
            x->gcon = gcon;
    return tedge;
}

// Tells whether the chain fits between tedge and its successor at the corner where tedge ends. Two
// such corners can share one point in the parameter plane, and the chain has to go into the one
// that it really enters.
int ag_face_tedge_corner_ok(AG_TEDGE* chainTedge, AG_TEDGE* tedge, int atEnd) {
    if (chainTedge == nullptr || tedge == nullptr)
        return 0;
    // At the free tip of a cut inside the face, the next tedge is the other side of the same cut.
    // The corner then takes the whole turn round the tip, so the chain fits whatever its
    // direction.
    if (tedge->twin != nullptr && tedge->twin == tedge->next) {
        int err = 0;
        if (ag_tedge_gcon(tedge, &err) == -2)
            return 1;
    }
    AG_SURFACE* srf = faceImprintSurface(ag_tedge_face(tedge));
    AG_TEDGE* nx = tedge->next;
    void* e1 = ag_tedge_edge(chainTedge);
    void* e2 = ag_tedge_edge(tedge);
    void* e3 = nx != nullptr ? ag_tedge_edge(nx) : nullptr;
    double uv[2], d1[2], d2[2], d3[2];
    if (srf == nullptr || e1 == nullptr || e2 == nullptr || e3 == nullptr ||
        !faceImprintPedgeEnd(tedge, 1, uv) || ag_domain(e1, d1) != 0 || ag_domain(e2, d2) != 0 ||
        ag_domain(e3, d3) != 0)
        return 0;
    double S[3], N[3];
    if (ag_srf_point_unit_normal(uv[0], uv[1], srf, S, N) < 0 || !faceImprintFinite(N, 3))
        return 0;
    const int r1 = chainTedge->revedge != 0 ? 1 : 0;
    const int r2 = tedge->revedge != 0 ? 1 : 0;
    const int r3 = nx->revedge != 0 ? 1 : 0;
    // The chain leaves the corner at its start and reaches it at its end.
    const double t1 = (atEnd != 0) != (r1 != 0) ? d1[1] : d1[0];
    const double t2 = r2 != 0 ? d2[0] : d2[1];
    const double t3 = r3 != 0 ? d3[1] : d3[0];
    int onA = 0, onB = 0, st = 0;
    const int r = ag_curve_dir_in_corner(atEnd != 0 ? 1 : 0, N, r1, t1, e1, r2, t2, e2, r3, t3, e3,
                                         &onA, &onB, &st);
    return r == 1 ? 1 : 0;
}

// Looks for the face tedge whose end meets the chain's start or end in the parameter plane. With
// check 0 the first match is returned and *flag becomes -1; otherwise matches that fail the corner
// test are passed over. Comparing (u, v) and not 3-D points keeps the two sides of a seam apart.
AG_TEDGE* ag_face_tedge_ending_at(int atEnd, int check, AG_FACE* face, AG_TEDGE* chainTedge,
                                  int* flag) {
    double P[2];
    if (!faceImprintPedgeEnd(chainTedge, atEnd, P))
        return nullptr;
    for (AG_TEDGE* te : faceImprintFaceTedges(face)) {
        double Q[2];
        if (!faceImprintPedgeEnd(te, 1, Q) || ag_v_dist(P, Q, 2) > ag_tol_point)
            continue;
        if (check == 0) {
            if (flag != nullptr)
                *flag = -1;
            return te;
        }
        if (ag_face_tedge_corner_ok(chainTedge, te, atEnd) != 0)
            return te;
    }
    return nullptr;
}

// Turns a curve piece into an open chain with one tedge per spline, holding a copy of the spline
// as 3-D edge and its image in the parameter plane as pedge. The curve passed in keeps its own
// splines and may be freed afterwards. A failure on one spline frees the whole ring and gives
// null.
AG_BOUNDARY* ag_face_curve_boundary(AG_CURVE* piece, AG_FACE* face, double tol, double tol2) {
    AG_SURFACE* srf = faceImprintSurface(face);
    if (piece == nullptr || piece->bs0 == nullptr || srf == nullptr)
        return nullptr;
    AG_TEDGE* ring = nullptr;
    AG_SPLINE* bs = piece->bs0;
    for (int i = 0; i < piece->nbs && bs != nullptr; ++i, bs = bs->next) {
        int st = 0;
        AG_SPLINE* img = ag_spline_to_uv(bs, srf, std::max(tol, ag_tol_point),
                                         std::max(tol2, ag_tol_point), &st);
        auto* copy = static_cast<AG_SPLINE*>(ag_copy(bs));
        AG_TEDGE* te = nullptr;
        if (img != nullptr && st == 0 && copy != nullptr) {
            // The copy becomes a ring of one, so the new edge curve holds this spline alone and
            // does not reach into the source's ring.
            copy->next = copy->prev = copy;
            AG_CURVE* ec = ag_curve_from_spline(copy);
            AG_CURVE* pc = ag_curve_from_spline(img);
            te = ag_tedge_new(ring, nullptr, nullptr, ec, std::max(tol, ag_tol_point), 0, -1, 0, pc,
                              std::max(tol2, ag_tol_point), nullptr);
            if (te == nullptr) {
                ag_free(&ec);
                ag_free(&pc);
            }
        } else {
            ag_free(&img);
            ag_free(&copy);
        }
        if (te == nullptr) {
            ag_ring_free_all(reinterpret_cast<void**>(&ring));
            return nullptr;
        }
        // The first tedge stays the ring head and later ones go in before it, so te0 is the
        // chain's start and te0->prev its end.
        if (ring == nullptr)
            ring = te;
    }
    // Point-in-face and orientation tests read monotone parameter curves.
    int st = 0;
    ag_te_pedges_mono(ring, ring->prev, srf, &st);
    AG_BOUNDARY* b = st == 0 ? ag_boundary_new(nullptr, nullptr, nullptr, -1, ring) : nullptr;
    if (b == nullptr)
        ag_ring_free_all(reinterpret_cast<void**>(&ring));
    return b;
}

// Runs the steps in their required order: find and class the cuts, snap them and drop duplicates
// if refine is set, build a chain for each inside stretch, then match the ends. It returns the
// ring with its chains, which the caller frees. Null with an untouched status means there is no
// usable curve.
AG_FACE_CUT* ag_face_curve_chains(AG_FACE* face, AG_CURVE* curve, double tol, double tol2,
                                  int refine, int* status) {
    if (curve == nullptr || ag_curve_form(curve) < 0)
        return nullptr;
    int st = 0;
    AG_FACE_CUT* ring = ag_face_curve_cuts(face, curve, tol, &st);
    if (st != 0 || ring == nullptr) {
        ag_face_cut_ring_free(&ring);
        if (st != 0)
            faceImprintReport(6189, 1, 904, status);
        return nullptr;
    }
    double dom[2];
    ag_curve_domain(curve, dom);
    if (refine != 0) {
        ag_face_cuts_snap(curve, ring, tol, &st);
        if (st != 0) {
            ag_face_cut_ring_free(&ring);
            faceImprintReport(6189, 2, 904, status);
            return nullptr;
        }
        for (AG_FACE_CUT* r = ring->next; r != ring;) {
            AG_FACE_CUT* nx = r->next;
            // Snapping can bring two cuts to the same parameter, and an empty stretch cannot be
            // extracted. The later one is dropped, except at the end of the ring, where the
            // earlier one goes so that the curve's end stays. The ring head is not removed.
            if (std::fabs(r->t - r->prev->t) <= ag_tol_param) {
                AG_FACE_CUT* gone = nx == ring ? r->prev : r;
                if (gone == ring)
                    break;
                gone->prev->next = gone->next;
                gone->next->prev = gone->prev;
                ag_free(&gone->chain);
                ag_dealloc(&gone, sizeof(AG_FACE_CUT));
            }
            r = nx;
        }
    }
    for (AG_FACE_CUT* r : faceImprintCuts(ring)) {
        AG_FACE_CUT* s = r->next;
        if (s == ring || r->cls != 0)
            continue;
        // A stretch over the full domain uses the caller's curve itself, which is why the piece is
        // freed below only when it was extracted.
        const bool whole = r->t <= dom[0] + 1e-10 && s->t >= dom[1] - 1e-10;
        AG_CURVE* piece = whole ? curve : ag_curve_extract(curve, r->t, s->t);
        r->chain = piece != nullptr ? ag_face_curve_boundary(piece, face, tol, tol2) : nullptr;
        if (!whole)
            ag_free(&piece);
        if (r->chain == nullptr) {
            ag_face_cut_ring_free(&ring);
            faceImprintReport(6189, 3, 904, status);
            return nullptr;
        }
    }
    for (AG_FACE_CUT* r : faceImprintCuts(ring)) {
        if (r->chain == nullptr)
            continue;
        AG_FACE_CUT* s = r->next;
        AG_TEDGE* first = r->chain->te0;
        AG_TEDGE* last = faceImprintLast(r->chain);
        // The chain's own ends are put on the surface first, because the face edges are then
        // pulled to those ends. In the other order the edges would be matched to points that still
        // move.
        ag_tedge_end_sync(first, 0);
        ag_tedge_end_sync(last, 1);
        double u = 0, v = 0, P[3];
        if (r->tedge != nullptr && ag_tedge_end_uv_point(first, 0, &u, &v, P) != 0) {
            // The cut may have been recorded on the far side of a seam; change to the twin lying
            // next to the chain's end before bending it.
            if (ag_tedge_twin_nearer(r->tedge, r->s, u, v) != 0)
                r->tedge = r->tedge->twin;
            ag_tedge_force_uv(r->tedge, &r->s, &u, &v, P);
        }
        if (s->tedge != nullptr && ag_tedge_end_uv_point(last, 1, &u, &v, P) != 0) {
            if (ag_tedge_twin_nearer(s->tedge, s->s, u, v) != 0)
                s->tedge = s->tedge->twin;
            ag_tedge_force_uv(s->tedge, &s->s, &u, &v, P);
        }
    }
    return ring;
}

// Returns the number of splits, or -1 when nothing was imprinted. A 0 is ambiguous: it stands for
// a failure if *status is set, and otherwise for a change that split no face. Chains not taken
// over by the face are freed with the ring.
int ag_face_imprint_curve(AG_FACE* face, AG_CURVE* curve, double tol, double tol2, int* status) {
    int st = 0;
    AG_FACE_CUT* ring = ag_face_curve_chains(face, curve, tol, tol2, 1, &st);
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        return 0;
    }
    if (ring == nullptr)
        return -1;
    int split = 0, merged = 0, other = 0;
    const int r = ag_face_insert_chains(face, ring, &split, &merged, &other, &st);
    ag_face_cut_ring_free(&ring);
    if (st != 0 && status != nullptr)
        *status = st;
    return r;
}

// Inserts the chains one after the other, each into the face as the earlier ones have left it. The
// ends decide what happens: both on edges split a face or join two loops, one on an edge adds a
// slit to that loop, and none makes a loop of its own. Earlier insertions are not undone when a
// later one fails.
int ag_face_insert_chains(AG_FACE* faces, AG_FACE_CUT* cuts, int* split, int* merged, int* other,
                          int* status) {
    int nSplit = 0, nMerged = 0, nOther = 0;
    // Reports the counts on every way out, so after a failure the caller still learns what had
    // been changed.
    auto finish = [&](int result) {
        if (split != nullptr)
            *split = nSplit;
        if (merged != nullptr)
            *merged = nMerged;
        if (other != nullptr)
            *other = nOther;
        return result;
    };
    if (faces == nullptr)
        return finish(-1);
    for (AG_FACE_CUT* c : faceImprintCuts(cuts)) {
        AG_BOUNDARY* chain = c->chain;
        if (chain == nullptr || chain->te0 == nullptr)
            continue;
        AG_TEDGE* cf = chain->te0;
        AG_TEDGE* cl = faceImprintLast(chain);
        double P0[3], P1[3], uvm[2];
        double d0[2], d1[2], pd[2];
        void* e0 = ag_tedge_edge(cf);
        void* e1 = ag_tedge_edge(cl);
        if (e0 == nullptr || e1 == nullptr || ag_domain(e0, d0) != 0 || ag_domain(e1, d1) != 0 ||
            ag_eval_point(d0[0], e0, P0) < 0 || ag_eval_point(d1[1], e1, P1) < 0 ||
            ag_domain(cf->pedge, pd) != 0 ||
            ag_eval_point(0.5 * (pd[0] + pd[1]), cf->pedge, uvm) < 0)
            continue;
        const bool closed = ag_v_dist(P0, P1, 3) <= ag_tol_point;
        // A closed chain is typed by the way it runs, even when it encloses
        // less than the area tolerance (a small circle).
        chain->btype = closed ? ag_boundary_classify(chain) : -1;
        // The face the chain lies in.
        AG_FACE* face = nullptr;
        bool onEdge = false;
        AG_FACE* f = faces;
        // Faces split off so far are looked for directly after the first one in the list, hence
        // nSplit + 1 candidates: after two splits, three faces are tested.
        for (int i = 0; i <= nSplit && f != nullptr; ++i, f = f->next) {
            int tang = 0;
            if (nSplit > 0) {
                if (ag_face_uv_inside(uvm[0], uvm[1], f->ob, &tang) > 0) {
                    face = f;
                    break;
                }
                continue;
            }
            // Both sides of the chain's middle inside: the chain crosses
            // this face rather than running along its edge.
            AG_SURFACE* srf = faceImprintSurface(f);
            double ud[2], vd[2];
            double du = 0;
            // The side points lie a thousandth of the u range away: 0.01 on a range of 10. If the
            // domain cannot be read, du stays 0 and both tests use the middle itself.
            if (srf != nullptr && ag_srf_domain(srf, ud, vd) == 0)
                du = 0.001 * (ud[1] - ud[0]);
            if (ag_face_uv_inside(uvm[0] - du, uvm[1], f->ob, &tang) > 0 &&
                ag_face_uv_inside(uvm[0] + du, uvm[1], f->ob, &tang) > 0) {
                face = f;
                break;
            }
            AG_TEDGE* at = nullptr;
            double tt = 0;
            int err = 0;
            // Second chance for a chain that starts on the face's border, unless that edge is a
            // cut inside the face or its loop has no type. The corner test is then switched off,
            // as onEdge shows below.
            if (ag_face_point_on_edge(P0, f, &at, &tt, &err) != 0 && at != nullptr &&
                at->gcon != -2 && at->owner != nullptr && at->owner->btype >= 0) {
                face = f;
                onEdge = true;
                break;
            }
        }
        // Before the first split the chain can be given to the first face without proof; after
        // one, that guess could pick the wrong side, so an unplaced chain is skipped.
        if (face == nullptr && nSplit == 0)
            face = faces;
        if (face == nullptr)
            continue;
        // The cut needs two sides: the chain serves one and this reversed copy the other.
        AG_BOUNDARY* h = ag_boundary_reversed_copy(chain);
        if (h == nullptr) {
            if (status != nullptr)
                *status = 1;
            return finish(0);
        }
        AG_TEDGE *a0 = nullptr, *a1 = nullptr;
        double s0 = 0, s1 = 0;
        int err = 0;
        const bool on0 = ag_face_point_on_edge(P0, face, &a0, &s0, &err) != 0 && a0 != nullptr;
        const bool on1 = ag_face_point_on_edge(P1, face, &a1, &s1, &err) != 0 && a1 != nullptr;
        int st = 0;
        bool hUsed = false;
        if (on0 && on1) {
            ag_tedge_cut_at(s0, a0, P0, &st);
            if (st == 0) {
                // Both ends may lie on the same tedge, and the first cut has just shortened it; a1
                // must name the piece that now holds s1 before the second cut is made.
                ag_face_cut_shift(a0, &a1, s1);
                ag_tedge_cut_at(s1, a1, P1, &st);
            }
            if (st != 0) {
                ag_free(&h);
                if (status != nullptr)
                    *status = st;
                return finish(0);
            }
            int flag = 0;
            AG_TEDGE* J = ag_face_tedge_ending_at(0, onEdge ? 0 : 1, face, cf, &flag);
            AG_TEDGE* H = ag_face_tedge_ending_at(1, onEdge ? 0 : 1, face, cl, &flag);
            // A chain between two points of one loop divides the face. Between two different loops
            // it joins them into one and no new face arises.
            if (J != nullptr && H != nullptr && J->owner == H->owner) {
                nSplit += ag_face_split_by_chains_trim(onEdge ? 1 : 0, chain, h, J, H, &st);
            } else if (J != nullptr && H != nullptr) {
                nMerged += ag_boundaries_merge_by_chains(chain, h, J, H);
            } else if (J != nullptr) {
                nOther += ag_boundary_insert_chains(chain, h, J);
            } else if (H != nullptr) {
                // The order is swapped because the pair must start from the face's vertex: the
                // chain ends at H, so its reversed copy is the one that starts there.
                nOther += ag_boundary_insert_chains(h, chain, H);
            } else {
                nOther += ag_face_add_inner_loop(face, chain, h);
                // The face has taken the chain over; clearing the pointer keeps the caller's ring
                // free from releasing it.
                c->chain = nullptr;
            }
        } else if (on0 || on1) {
            AG_TEDGE* a = on0 ? a0 : a1;
            ag_tedge_cut_at(on0 ? s0 : s1, a, on0 ? P0 : P1, &st);
            if (st != 0) {
                ag_free(&h);
                if (status != nullptr)
                    *status = st;
                return finish(0);
            }
            int flag = 0;
            AG_TEDGE* V = ag_face_tedge_ending_at(on0 ? 0 : 1, 1, face, on0 ? cf : cl, &flag);
            if (V != nullptr) {
                nOther += on0 ? ag_boundary_insert_chains(chain, h, V)
                              : ag_boundary_insert_chains(h, chain, V);
            } else {
                nOther += ag_face_add_inner_loop(face, chain, h);
                c->chain = nullptr;
            }
        } else {
            // No end touches an edge. In both typed cases the clockwise loop is passed first and
            // the counter-clockwise one second, so a chain of type 0 changes places with its
            // reversed copy. Both loops then belong to the faces, and hUsed stops h from being
            // freed.
            if (chain->btype == 1) {
                nSplit += ag_face_split_by_loop_trim(face, chain, h, &st);
                hUsed = true;
            } else if (chain->btype == 0) {
                nSplit += ag_face_split_by_loop_trim(face, h, chain, &st);
                hUsed = true;
            } else {
                nOther += ag_face_add_inner_loop(face, chain, h);
            }
            c->chain = nullptr;
        }
        if (!hUsed)
            ag_free(&h);
        if (st != 0) {
            if (status != nullptr)
                *status = st;
            return finish(0);
        }
    }
    // -1 means that no chain changed anything; a merge or an added loop without a split gives 0.
    const bool changed = nSplit + nMerged + nOther > 0;
    return finish(changed ? nSplit : -1);
}
