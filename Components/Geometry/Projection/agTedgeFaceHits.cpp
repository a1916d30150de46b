/*
 * Finds where a trimming edge meets a face and returns the hits as a ring ordered along the edge,
 * each with its parameter, point and codes for what the edge does before and after it. Control
 * enters at ag_tedge_face_hits, which sends an edge without a 3-D curve to the pole routine, a
 * straight edge on a plane to the line routine, and the rest through curve-surface intersection,
 * refinement, end snapping, merging, boundary classification and, where needed, the overlap pass.
 * The hit ring is the shared state that these steps edit in place. Refinement clears the boundary
 * links that classification sets, so classification has to come later.
 */
#include "Components/Geometry/Projection/agTedgeFaceHits.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Projection/agPoleSideFaceX.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Projection/agTedgeClosest.h"
#include "Components/Geometry/Projection/agTedgeEval.h"
#include "Components/Geometry/Projection/agXcsCompute.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Null stands for a missing face as well as for a record that is not of this surface type, so
// callers need one test for both.
AG_SURFACE* tfhSurface(AG_FACE* f) {
    auto* s = f != nullptr ? static_cast<AG_SURFACE*>(f->srf) : nullptr;
    return s != nullptr && s->id == AG_SURFACE_ID ? s : nullptr;
}

// A curve without a first spline also counts as missing, which lets callers read bs0 without a
// further test.
AG_CURVE* tfhCurve(void* ob) {
    auto* c = static_cast<AG_CURVE*>(ob);
    return c != nullptr && c->id == AG_CURVE_ID && c->bs0 != nullptr ? c : nullptr;
}

// "No boundary edge" has two spellings in a side, null and AG_HIT_UNSET_TEDGE; comparing bedge
// with null alone would take the second for a real edge.
bool tfhHasBedge(const AG_HIT_SIDE* s) {
    return s != nullptr && s->bedge != nullptr && s->bedge != AG_HIT_UNSET_TEDGE;
}

// The tolerance belongs to whichever of the two twins holds the 3-D edge, so E's own e_tol counts
// only when E has the edge. With no edge and no twin the result is 0.
double tfhCarrierTol(AG_TEDGE* E) {
    const AG_TEDGE* c = E->edge != nullptr ? E : E->twin;
    return c != nullptr ? c->e_tol : 0.0;
}

// Frees the hits accepted by drop; the head moves to the first survivor.
template <class F> void tfhRemoveIf(AG_EDGE_HIT** ring, F&& drop) {
    if (ring == nullptr || *ring == nullptr)
        return;
    AG_EDGE_HIT* head = nullptr;
    for (AG_EDGE_HIT* h : agring::members(*ring)) {
        if (drop(h)) {
            AG_EDGE_HIT* x = h;
            ag_edge_hit_free(&x);
        } else if (head == nullptr) {
            head = h;
        }
    }
    *ring = head;
}

// Squared diagonal of the surface's box. 0 means that no size is known, and ag_face_contact_class
// then falls back to an unscaled limit.
double tfhSqDiag(AG_SURFACE* s) {
    AG_BOX* b = s != nullptr ? ag_box_of(s) : nullptr;
    if (b == nullptr)
        return 0.0;
    double d = 0.0;
    for (int k = 0; k < 3; ++k)
        d += (b->max[k] - b->min[k]) * (b->max[k] - b->min[k]);
    return d;
}

bool tfhIsPlane(AG_SURFACE* s) {
    const int t = ag_srf_analytic_type(s);
    return t == 1 || t == 21;
}

// The hit's parameters on E's pedge and the twin's from t, with (u, v) on
// each face; a face without a pedge gets the global projection of P.
void tfhOwnParams(AG_TEDGE* te, double t, const double* P, double* param, double* uv) {
    AG_SURFACE* srf = tfhSurface(ag_tedge_face(te));
    // Unset values go in first, so each early return below leaves a clear "not known" in whatever
    // was not reached.
    param[0] = AG_HIT_UNSET;
    uv[0] = uv[1] = AG_HIT_UNSET;
    if (srf == nullptr)
        return;
    AG_CURVE* pc = tfhCurve(te->pedge);
    if (pc == nullptr) {
        // Without a parameter curve there is nothing to start a local search from, so the foot is
        // searched over the whole surface. The parameter is then just t, negated on a reversed
        // tedge: t 0.3 gives -0.3.
        double q[2] = {0, 0};
        int err = 0;
        if (ag_srf_closest_uv(srf, P, q, &err) != 0) {
            uv[0] = q[0];
            uv[1] = q[1];
        }
        param[0] = te->revedge != 0 ? -t : t;
        return;
    }
    // The signed t is the fallback; the parameter matched by ag_tedge_pedge_params replaces it
    // when that call returns 0.
    double s = te->revedge != 0 ? -t : t;
    double own = 0.0;
    if (ag_tedge_pedge_params(te, t, &own, nullptr) == 0)
        s = own;
    param[0] = s;
    double q[2];
    // If this evaluation fails, the parameter stays set while (u, v) stays unset.
    if (ag_eval_point(s, pc, q) < 0)
        return;
    // The parameter curve's point is taken as it is when the curve is exact and the tedge holds
    // its own 3-D edge. Otherwise it may lie off P, and it serves as the start of a local
    // projection of P.
    if (te->pe_tol != 0.0 || ag_tedge_edge(te) != te->edge)
        (void)ag_srf_project_local(srf, P, &q[0], &q[1], nullptr, ag_tol_point);
    uv[0] = q[0];
    uv[1] = q[1];
}

// The survivor of a merge takes over the code on the side where the removed hit lay, since the
// removed hit's outer code now describes what borders the merged one. Codes 0/3 followed by 3/4,
// with the first kept, become 0/4. A 0 on the removed hit does not overwrite, and just the first
// side of each hit is looked at.
void tfhCodesAfterMerge(AG_EDGE_HIT* keep, AG_EDGE_HIT* gone, bool goneEarlier) {
    if (keep->sides == nullptr || gone->sides == nullptr)
        return;
    if (goneEarlier && gone->sides->before != 0)
        keep->sides->before = gone->sides->before;
    if (!goneEarlier && gone->sides->after != 0)
        keep->sides->after = gone->sides->after;
}

// A pole entry kept as its hit's source gets what the pole vertex needs:
// the unit 3-D direction T in which the intersection leaves the pole (S's
// parameter direction `dir` mapped through S's derivatives there), its
// image in F's parameter plane, and its sense: +1 when the intersection,
// oriented by F's normal x S's normal (the natural normals, S's taken just
// off the pole along dir), runs along T, -1 against it, 0 when that cannot
// be told.
void tfhPoleEntryComplete(AG_POLE_X* e, AG_SURFACE* S, AG_SURFACE* F) {
    double P[3], Su[3], Sv[3], Fu[3], Fv[3], NF[3], NS[3], T[3];
    // When either surface cannot be evaluated the entry keeps what the search gave it.
    if (ag_srf_point_deriv(e->uvS[0], e->uvS[1], S, P, Su, Sv) < 0 ||
        ag_srf_point_deriv(e->uvF[0], e->uvF[1], F, P, Fu, Fv) < 0)
        return;
    // A branch of a double root leaves the pole along the side itself in
    // S's parameter plane, where S does not move: it comes with its 3-D
    // direction and sense, read off the pole.
    if (e->order > 1 && std::fabs(ag_v_len(e->T, 3) - 1) <= 1e-9) {
        // Here T and the sense are already filled in, so all that is left is T's image in F's
        // parameter plane. A zero dirF marks a direction that could not be mapped.
        int st = 0;
        if (ag_dir_to_uv_signed(0, e->T, Fu, Fv, e->dirF, &st) != 0)
            e->dirF[0] = e->dirF[1] = 0;
        return;
    }
    for (int i = 0; i < 3; ++i)
        T[i] = Su[i] * e->dir[0] + Sv[i] * e->dir[1];
    const double len = std::sqrt(T[0] * T[0] + T[1] * T[1] + T[2] * T[2]);
    // A direction that S maps to almost nothing cannot be normalised; T, dirF and sense are then
    // left alone. The negated comparison also catches a NaN length.
    if (!(len > ag_eps))
        return;
    for (int i = 0; i < 3; ++i)
        e->T[i] = T[i] / len;
    int st = 0;
    if (ag_dir_to_uv_signed(0, e->T, Fu, Fv, e->dirF, &st) != 0)
        e->dirF[0] = e->dirF[1] = 0;
    // The unit square stands in when the surface has no corner nodes to read its domain from.
    double ud[2] = {0, 1}, vd[2] = {0, 1};
    if (S->node0 != nullptr && S->noden != nullptr) {
        ud[0] = *S->node0->u, ud[1] = *S->noden->u;
        vd[0] = *S->node0->v, vd[1] = *S->noden->v;
    }
    // At the pole one derivative of S vanishes and the cross product gives no normal, so S's
    // normal is taken a small step along dir. On a domain of 2 by 1 the step is 2e-6. Clamping
    // keeps the point in the domain when dir runs along or out of a border.
    const double step = 1e-6 * std::max(ud[1] - ud[0], vd[1] - vd[0]);
    const double u = std::clamp(e->uvS[0] + step * e->dir[0], ud[0], ud[1]);
    const double v = std::clamp(e->uvS[1] + step * e->dir[1], vd[0], vd[1]);
    if (ag_srf_point_deriv(u, v, S, P, Su, Sv) < 0)
        return;
    ag_v_cross(Su, Sv, NS);
    ag_v_cross(Fu, Fv, NF);
    // O is the direction of the intersection for the order F's normal, then S's normal; swapping
    // the two factors would turn every sense round.
    double O[3];
    ag_v_cross(NF, NS, O);
    const double d = O[0] * e->T[0] + O[1] * e->T[1] + O[2] * e->T[2];
    const double scale = std::sqrt((O[0] * O[0] + O[1] * O[1] + O[2] * O[2]));
    // d / scale is the cosine between O and T. When it is within the angular tolerance of zero, or
    // the normals are parallel and scale is 0, the sense cannot be told and stays 0.
    e->sense = scale > 0 && std::fabs(d) > ag_tol_angle_sin * scale ? (d > 0 ? 1 : -1) : 0;
}

} // namespace

// Result 0 means the faces cross at the point or could not be evaluated, 1 that they touch, 2 that
// they coincide there; the sign is negative when the oriented normals oppose each other. Two
// planes yield just 0 or 2 in size, since planes that touch also coincide.
int ag_face_contact_class(AG_FACE* A, const double* uvA, AG_FACE* B, const double* uvB) {
    AG_SURFACE* sA = tfhSurface(A);
    AG_SURFACE* sB = tfhSurface(B);
    double P[3], nA[3], nB[3];
    if (sA == nullptr || sB == nullptr || uvA == nullptr || uvB == nullptr ||
        ag_srf_point_unit_normal(uvA[0], uvA[1], sA, P, nA) < 0 ||
        ag_srf_point_unit_normal(uvB[0], uvB[1], sB, P, nB) < 0)
        return 0;
    double d = ag_v_dot(nA, nB, 3);
    // Flipping both faces leaves the relation of the normals unchanged, so the sign turns when
    // exactly one is flipped.
    if ((A->flipnorm != 0) != (B->flipnorm != 0))
        d = -d;
    // The limit on the squared sine is scaled by the smaller surface, so that the tilt allowed
    // shifts a surface by about the point tolerance across its extent. With a diagonal of 100 the
    // sine may be at most a hundredth of ag_tol_point. Without a known size the plain squared
    // tolerance is used.
    const double diag = std::min(tfhSqDiag(sA), tfhSqDiag(sB));
    const double s2 = diag > 0.0 ? ag_tol_point2 / diag : ag_tol_point2;
    double X[3];
    ag_v_cross(nA, nB, X);
    // Both normals have unit length, so the squared length of their cross product is the squared
    // sine of the angle between them.
    const double c2 = ag_v_len2(X, 3);
    if (tfhIsPlane(sA) && tfhIsPlane(sB)) {
        if (c2 > s2)
            return 0;
        if (d > ag_tol_angle_cos)
            return 2;
        if (d < -ag_tol_angle_cos)
            return -2;
        return 0;
    }
    if (c2 > s2)
        return 0;
    const int sigma = d > 0.0 ? 1 : -1;
    int st = 0;
    // A coincidence test that reports a failure counts as mere touching, so the size 2 is given
    // just for a confirmed result.
    const int co = ag_srf_contact_coincident(uvA, sA, uvB, sB, ag_tol_point, &st);
    return st == 0 && co != 0 ? 2 * sigma : sigma;
}

// Measures how far each hit lies from its surface along the edge and rewrites the codes between
// neighbours from that. The flag is 1 when all hits lie on the surface, 2 when all lie off it on
// the same side, which ag_tedge_face_hits takes as no contact, and 0 for a mixture or an early
// return.
void ag_edge_hits_one_side(AG_EDGE_HIT** ring, AG_TEDGE* E, int* flag, int* status) {
    int localFlag = 0;
    int& fl = flag != nullptr ? *flag : localFlag;
    fl = 0;
    if (ring == nullptr || *ring == nullptr || E == nullptr)
        return;
    const std::vector<AG_EDGE_HIT*> hits = agring::members(*ring);
    // The rewrite applies to rings whose codes are all 0, 3 or 4. One hit without a side, or with
    // another code such as 1 or 100, leaves the whole ring as it was with flag 0.
    for (AG_EDGE_HIT* h : hits) {
        const AG_HIT_SIDE* s = h->sides;
        if (s == nullptr)
            return;
        for (int c : {s->before, s->after})
            if (c != 0 && c != 3 && c != 4)
                return;
    }
    AG_CURVE* C = tfhCurve(ag_tedge_edge(E));
    double dom[2];
    if (C == nullptr || ag_curve_domain(C, dom) != 0)
        return;
    std::vector<double> dist(hits.size(), 0.0);
    bool allOn = true, anyOn = false;
    int sign = 0;
    bool signsAgree = true;
    for (size_t i = 0; i < hits.size(); ++i) {
        AG_EDGE_HIT* h = hits[i];
        AG_SURFACE* srf = tfhSurface(h->sides->face);
        // The hit's own t, point and (u, v) are copied, so the iteration that puts the point back
        // on the edge does not move the hit. Should it not converge, X is whatever it last held,
        // starting from the hit's point.
        double t = h->t, X[3];
        ag_v_copy(h->P, X, 3);
        int st = 0;
        (void)ag_tedge_point_newton(h->P, E, 10, dom[0], dom[1], &t, X, &st);
        double u = h->sides->uv[0], v = h->sides->uv[1], Q[3];
        double d =
            srf != nullptr ? ag_srf_normal_dist_local(srf, X, Q, &u, &v, ag_tol_point, &st) : 0.0;
        // The distance is measured against the surface's normal; turning it for a flipped face
        // makes its sign refer to the face's orientation.
        if (h->sides->face != nullptr && h->sides->face->flipnorm != 0)
            d = -d;
        h->sides->bdist = d;
        dist[i] = d;
        const bool on = std::fabs(d) <= ag_tol_point;
        allOn = allOn && on;
        anyOn = anyOn || on;
        // Hits within tolerance have no sign and cannot spoil the agreement of the others, but
        // through anyOn they do rule out flag 2.
        const int sg = on ? 0 : (d > 0 ? 1 : -1);
        if (sg != 0) {
            if (sign != 0 && sg != sign)
                signsAgree = false;
            sign = sg;
        }
    }
    // Each hit passes its own code, 3 on the surface and 2 or -2 off it, to the neighbours it is
    // linked to by a nonzero code. For codes 0/3 and 3/0 with distances 0 and 0.2, the second hit
    // gets before 3 and the first gets after 2. The outer codes of the ring have no neighbour to
    // write them and stay.
    for (size_t i = 0; i < hits.size(); ++i) {
        const bool on = std::fabs(dist[i]) <= ag_tol_point;
        const int code = on ? 3 : (dist[i] > 0 ? 2 : -2);
        AG_HIT_SIDE* s = hits[i]->sides;
        if (s->before != 0 && i > 0 && hits[i - 1]->sides != nullptr)
            hits[i - 1]->sides->after = code;
        if (s->after != 0 && i + 1 < hits.size() && hits[i + 1]->sides != nullptr)
            hits[i + 1]->sides->before = code;
    }
    if (allOn)
        fl = 1;
    else if (!anyOn && signsAgree)
        fl = 2;
    if (status != nullptr)
        *status = 0;
}

// Works on the first side of each hit, so it expects the ring before sides of different hits are
// joined. Status 1 reports a failed evaluation, and a failure of the closest-point search is
// passed on; the hits handled up to then stay refined, so the caller must discard the ring on a
// nonzero status.
void ag_edge_hits_refine(AG_TEDGE* E, AG_EDGE_HIT** ring, int* status) {
    int localStatus = 0;
    int& st = status != nullptr ? *status : localStatus;
    st = 0;
    if (E == nullptr || ring == nullptr || *ring == nullptr)
        return;
    AG_CURVE* C = tfhCurve(ag_tedge_edge(E));
    double tDom[2];
    if (C == nullptr || ag_curve_domain(C, tDom) != 0) {
        st = 1;
        return;
    }
    // Kind 1 is an exact 3-D edge: its hits keep t and (u, v), and just the point, the parameters
    // on both faces and the contact classes are renewed below.
    const int kind = ag_tedge_exact_kind(E);
    AG_FACE* ownFace = ag_tedge_face(E);
    AG_TEDGE* tw = E->twin;
    AG_FACE* twinFace = ag_tedge_face(tw);
    for (AG_EDGE_HIT* h : agring::members(*ring)) {
        AG_HIT_SIDE* side = h->sides;
        AG_SURFACE* srf = side != nullptr ? tfhSurface(side->face) : nullptr;
        if (srf == nullptr)
            continue;
        double sDom[4];
        if (ag_domain(srf, sDom) != 0) {
            st = 1;
            return;
        }
        // ag_domain delivers both lower bounds before both upper ones, so u takes entries 0 and 2,
        // and v takes 1 and 3.
        const double uDom[2] = {sDom[0], sDom[2]}, vDom[2] = {sDom[1], sDom[3]};
        if (kind != 1) {
            double X[3], T[3], N[3], Sp[3];
            if (ag_eval_deriv(h->t, C, X, T) < 0 ||
                ag_srf_point_unit_normal(side->uv[0], side->uv[1], srf, Sp, N) < 0) {
                st = 1;
                return;
            }
            const double tl = ag_v_len(T, 3);
            // N has unit length, so N . T divided by the length of T is the sine of the angle
            // between edge and surface. Below the tolerance the edge runs along the surface, where
            // a plain closest-point iteration fixes t poorly.
            if (std::fabs(ag_v_dot(N, T, 3)) < tl * ag_tol_point) {
                // Touching: the closest points and the tangency point both
                // refine; the one whose surface point stays nearer the old
                // hit wins.
                double best[6];
                // The negative distance means that no candidate has been accepted yet; the
                // starting values then keep the hit where it was.
                double bestD = -1.0, bestT = h->t, bestUv[2] = {side->uv[0], side->uv[1]};
                for (int pass = 0; pass < 2; ++pass) {
                    double t = h->t, u = side->uv[0], v = side->uv[1], eP[3], sP[3];
                    int s2 = 0;
                    const int r = pass == 0 ? ag_tedge_srf_closest(E, srf, 10, tDom, uDom, vDom, &t,
                                                                   &u, &v, eP, sP, &s2)
                                            : ag_tedge_srf_tangency(E, srf, 10, tDom, uDom, vDom,
                                                                    &t, &u, &v, eP, sP, &s2);
                    // A candidate counts only if its edge point and surface point really meet
                    // within the point tolerance.
                    if (r == 0 || s2 != 0 || ag_v_dist2(eP, sP, 3) > ag_tol_point2)
                        continue;
                    const double d = ag_v_dist2(sP, h->P, 3);
                    if (bestD < 0.0 || d < bestD) {
                        bestD = d;
                        bestT = t;
                        bestUv[0] = u;
                        bestUv[1] = v;
                        ag_v_copy(sP, best, 3);
                    }
                }
                h->t = bestT;
                side->uv[0] = bestUv[0];
                side->uv[1] = bestUv[1];
                // With no accepted candidate the point is still recomputed, so that it agrees with
                // the side's (u, v).
                if (bestD >= 0.0)
                    ag_v_copy(best, h->P, 3);
                else
                    (void)ag_srf_point(side->uv[0], side->uv[1], srf, h->P);
            } else {
                // A hit already at an end of the edge, with edge and surface points meeting, is
                // left alone; iterating could pull it off the end by a small amount.
                const bool atEnd = std::fabs(h->t - tDom[0]) <= 10 * ag_tol_param ||
                                   std::fabs(h->t - tDom[1]) <= 10 * ag_tol_param;
                if (!(atEnd && ag_v_dist2(X, Sp, 3) <= ag_tol_point2)) {
                    double t = h->t, u = side->uv[0], v = side->uv[1], eP[3], sP[3];
                    int s2 = 0;
                    const int r =
                        ag_tedge_srf_closest(E, srf, 10, tDom, uDom, vDom, &t, &u, &v, eP, sP, &s2);
                    if (s2 != 0) {
                        st = s2;
                        return;
                    }
                    // Result 0 with a clean status means that nothing better was found, and the
                    // old hit stands.
                    if (r != 0) {
                        h->t = t;
                        side->uv[0] = u;
                        side->uv[1] = v;
                        ag_v_copy(sP, h->P, 3);
                    }
                }
            }
        }
        if (ownFace != nullptr) {
            (void)ag_srf_point(side->uv[0], side->uv[1], srf, h->P);
            // Both faces are evaluated at the same t and P, so the contact classes for the own and
            // the twin's face refer to one point. P has to be renewed first because it is what
            // gets projected.
            tfhOwnParams(E, h->t, h->P, &h->tt, h->uv);
            side->cc_own = ag_face_contact_class(side->face, side->uv, ownFace, h->uv);
            if (tw != nullptr && twinFace != nullptr) {
                tfhOwnParams(tw, h->t, h->P, &h->tw, h->uv2);
                side->cc_twin = ag_face_contact_class(side->face, side->uv, twinFace, h->uv2);
            } else {
                // The twin runs the opposite way, hence the negated parameter. Without a twin face
                // there is no surface to compare with, and the class stays unset.
                h->tw = tw != nullptr ? -h->tt : 0.0;
                side->cc_twin = AG_HIT_UNSET_INT;
            }
        } else {
            // An edge that bounds no face has no parameter curve position and no contact class at
            // all.
            side->cc_own = side->cc_twin = AG_HIT_UNSET_INT;
            h->uv[0] = h->uv[1] = h->uv2[0] = h->uv2[1] = AG_HIT_UNSET;
            h->tt = h->tw = AG_HIT_UNSET;
        }
        h->mark = 0;
        // The link to F's boundary belonged to the old (u, v); ag_edge_hits_classify_sides has to
        // find it again.
        side->bedge = nullptr;
    }
}

// Moves hits near an end of E, or near an end of a boundary edge of the face, exactly onto that
// end, then joins neighbours that have become one point. The ring has to be in order of t, since
// just adjacent hits are compared.
void ag_edge_hits_snap_ends(AG_TEDGE* E, AG_EDGE_HIT** ring) {
    if (E == nullptr || ring == nullptr || *ring == nullptr)
        return;
    AG_CURVE* C = tfhCurve(ag_tedge_edge(E));
    double dom[2], ends[2][3];
    if (C == nullptr || ag_curve_domain(C, dom) != 0 || ag_eval_point(dom[0], C, ends[0]) < 0 ||
        ag_eval_point(dom[1], C, ends[1]) < 0)
        return;
    // The window in t is wide because the distance in space is tested as well; both must hold
    // before a hit moves.
    const double snap = 1000 * ag_tol_param;
    // t, tt and tw describe one position and have to move together, while unset values stay unset.
    // On a reversed E with a twin, t 2 gives tt -2 and tw 2.
    auto setT = [&](AG_EDGE_HIT* h, double t) {
        h->t = t;
        if (h->tt != AG_HIT_UNSET)
            h->tt = E->revedge != 0 ? -t : t;
        if (h->tw != AG_HIT_UNSET)
            h->tw = E->twin != nullptr ? -h->tt : 0.0;
    };
    for (AG_EDGE_HIT* h : agring::members(*ring)) {
        bool done = false;
        for (int e = 0; e < 2 && !done; ++e)
            if (std::fabs(h->t - dom[e]) <= snap && ag_v_dist2(h->P, ends[e], 3) <= ag_tol_point2) {
                ag_v_copy(ends[e], h->P, 3);
                setT(h, dom[e]);
                done = true;
            }
        // An end of E takes precedence: a hit snapped there is not moved again to an end of the
        // boundary edge. Refinement clears bedge, so this second part matters for hits classified
        // afterwards, such as those of the overlap pass.
        if (done || !tfhHasBedge(h->sides))
            continue;
        AG_CURVE* B = tfhCurve(ag_tedge_edge(h->sides->bedge));
        double bd[2], bp[3];
        if (B == nullptr || ag_curve_domain(B, bd) != 0)
            continue;
        for (int e = 0; e < 2; ++e)
            if (std::fabs(h->sides->bt - bd[e]) <= snap && ag_eval_point(bd[e], B, bp) >= 0 &&
                ag_v_dist2(h->P, bp, 3) <= ag_tol_point2) {
                // Just the point and the boundary edge's parameter move here; t on E stays.
                ag_v_copy(bp, h->P, 3);
                h->sides->bt = bd[e];
                break;
            }
    }
    // Neighbours at one point merge.
    AG_EDGE_HIT* head = *ring;
    AG_EDGE_HIT* p = head;
    // The ring is walked as an open chain that stops at its head, so the last hit is not joined to
    // the first. After a merge the survivor is compared with its next neighbour, which lets a run
    // of several equal hits collapse into one.
    for (int guard = 0; guard < 1000000; ++guard) {
        AG_EDGE_HIT* q = p->next;
        if (q == nullptr || q == p || q == head)
            break;
        AG_SURFACE* srf = p->sides != nullptr ? tfhSurface(p->sides->face) : nullptr;
        double sd[4] = {0, 0, 0, 0};
        if (srf != nullptr)
            (void)ag_domain(srf, sd);
        // Equal points are not enough. The (u, v) must also agree to a fifth of the domain, which
        // keeps apart hits at one point on both sides of a seam: u 0 and u 1 on the domain 0 to 1
        // differ by 1, more than 0.2.
        const bool near =
            ag_v_dist2(p->P, q->P, 3) <= ag_tol_point2 && std::fabs(p->t - q->t) <= ag_tol_point &&
            p->sides != nullptr && q->sides != nullptr &&
            std::fabs(p->sides->uv[0] - q->sides->uv[0]) < 0.2 * (sd[2] - sd[0]) + ag_tol_param &&
            std::fabs(p->sides->uv[1] - q->sides->uv[1]) < 0.2 * (sd[3] - sd[1]) + ag_tol_param;
        if (!near) {
            p = q;
            continue;
        }
        double pc[3], qc[3];
        // Distances are squared and measured from the edge at the hit's own t; a failed evaluation
        // gets a huge value and so counts as off the edge.
        const double dp = ag_eval_point(p->t, C, pc) >= 0 ? ag_v_dist2(pc, p->P, 3) : 1e300;
        const double dq = ag_eval_point(q->t, C, qc) >= 0 ? ag_v_dist2(qc, q->P, 3) : 1e300;
        const bool pOn = dp <= ag_tol_point2, qOn = dq <= ag_tol_point2;
        const bool pb = tfhHasBedge(p->sides), qb = tfhHasBedge(q->sides);
        // A hit on the edge beats one off it. If both are on it, the one tied to a boundary edge
        // wins, because it is fixed by more; if both are off, the one without such a tie wins.
        // Otherwise the nearer one stays, and the earlier one on a tie.
        bool keepP = true;
        if (pOn != qOn)
            keepP = pOn;
        else if (pOn && pb != qb)
            keepP = pb;
        else if (!pOn && pb != qb)
            keepP = !pb;
        else
            keepP = dp <= dq;
        if (keepP) {
            tfhCodesAfterMerge(p, q, false);
            ag_edge_hit_free(&q);
        } else {
            tfhCodesAfterMerge(q, p, true);
            // Whether p is the head must be noted before p is freed; the ring pointer then moves
            // to the survivor.
            const bool wasHead = p == head;
            ag_edge_hit_free(&p);
            if (wasHead) {
                head = q;
                *ring = q;
            }
            p = q;
        }
    }
}

// Puts each side's (u, v) in relation to the face's boundary, records the boundary edge it lies
// on, and gives the hit a level taken from its best side.
void ag_edge_hits_classify_sides(AG_EDGE_HIT** ring, double tol) {
    if (ring == nullptr || *ring == nullptr)
        return;
    for (AG_EDGE_HIT* h : agring::members(*ring)) {
        int level = -999;
        bool any = false, someBedge = false;
        for (AG_HIT_SIDE* s : agring::members(h->sides)) {
            int cls = 0, flag = 0;
            AG_TEDGE* be = nullptr;
            double bt = AG_HIT_UNSET, btt = 0.0, dist = 0.0;
            ag_face_classify_uv(s->face, s->uv, tol, &cls, nullptr, &be, &bt, &btt, &dist, &flag);
            s->bdist = dist;
            // Classes 1 and -1 are the ones tied to a boundary edge; for the rest the link is
            // cleared so that no stale edge remains.
            if (cls == 1 || cls == -1) {
                s->bedge = be;
                s->bt = bt;
                someBedge = true;
            } else {
                s->bedge = nullptr;
                s->bt = AG_HIT_UNSET;
            }
            // The level is the class less 4, the largest over all sides: class 3 gives -1, class
            // -1 gives -5 and class -3 gives -7. Callers pass -5, the level of class -1, to
            // ag_edge_hits_prune_level.
            level = any ? std::max(level, cls - 4) : cls - 4;
            any = true;
        }
        if (any)
            h->level = level;
        // Once one side of a hit is tied to the boundary, sides without such a tie are dropped.
        // The head of the side ring has to move before its side is freed.
        if (someBedge && h->sides != nullptr && h->sides->next != h->sides) {
            for (AG_HIT_SIDE* s : agring::members(h->sides))
                if (!tfhHasBedge(s)) {
                    if (s == h->sides)
                        h->sides = s->next;
                    AG_HIT_SIDE* x = s;
                    ag_hit_side_free(&x);
                }
        }
    }
}

// Reduces the list to the point with the smallest distance that is not at an end of the curve, the
// first one on a tie. If all points lie at ends the list becomes empty. The line routine uses it
// once the ends have given no hit.
void ag_xcs_keep_nearest(AG_XCS_HEADER* xcs) {
    if (xcs == nullptr || xcs->xcsd0 == nullptr)
        return;
    AG_CURVE* C = tfhCurve(xcs->crv);
    double dom[2] = {0, 0};
    const bool haveDom = C != nullptr && ag_curve_domain(C, dom) == 0;
    AG_XCSD* keep = nullptr;
    for (AG_XCSD* p : agring::members(xcs->xcsd0)) {
        const bool atEnd = haveDom && (std::fabs(p->t - dom[0]) <= ag_tol_param ||
                                       std::fabs(p->t - dom[1]) <= ag_tol_param);
        if (!atEnd && (keep == nullptr || std::fabs(p->dist) < std::fabs(keep->dist)))
            keep = p;
    }
    for (AG_XCSD* p : agring::members(xcs->xcsd0))
        if (p != keep) {
            AG_XCSD* x = p;
            ag_xcs_pt_unlink_free(&x);
        }
    xcs->xcsd0 = keep;
}

// Sets the codes of a straight edge's hits on a plane. A single hit is a crossing judged by the
// line's direction, while several hits mean that the line lies in the plane and the stretches
// between them are judged.
void ag_line_hits_plane_sides(AG_EDGE_HIT** ring, AG_TEDGE* E, double t0, double t1,
                              const double* P0, const double* P1) {
    if (ring == nullptr || *ring == nullptr || E == nullptr)
        return;
    const std::vector<AG_EDGE_HIT*> hits = agring::members(*ring);
    AG_CURVE* C = tfhCurve(ag_tedge_edge(E));
    if (hits.size() == 1) {
        AG_HIT_SIDE* s = hits[0]->sides;
        AG_SURFACE* srf = s != nullptr ? tfhSurface(s->face) : nullptr;
        double d[4], P[3], N[3];
        // A plane has the same normal everywhere, so the middle of the domain serves for it.
        if (srf != nullptr && ag_domain(srf, d) == 0 &&
            ag_srf_point_unit_normal(0.5 * (d[0] + d[2]), 0.5 * (d[1] + d[3]), srf, P, N) >= 0) {
            double D[3];
            ag_v_sub(P1, P0, D, 3);
            // The sign tells which way the line passes the face. With normal (0, 0, 1) and a line
            // from z 2 to z -1, c is -3: the edge comes from the normal's side, code 1, and leaves
            // on the other, code -1. A flipped face exchanges the two.
            double c = ag_v_dot(N, D, 3);
            if (s->face->flipnorm != 0)
                c = -c;
            if (c < -ag_eps) {
                s->before = 1;
                s->after = -1;
            } else if (c > ag_eps) {
                s->before = -1;
                s->after = 1;
            } else {
                s->before = s->after = 0;
            }
        }
    } else {
        for (size_t i = 0; i + 1 < hits.size(); ++i) {
            AG_HIT_SIDE* a = hits[i]->sides;
            AG_HIT_SIDE* b = hits[i + 1]->sides;
            // A pair already joined by code 4 was settled by the overlap pass and is not judged
            // again.
            if (a == nullptr || b == nullptr || (a->after == 4 && b->before == 4))
                continue;
            AG_SURFACE* srf = tfhSurface(a->face);
            double M[3], uv[2] = {0, 0};
            // The middle of the stretch speaks for all of it: 3 if it projects onto the plane
            // within twice the tolerance and lies in the face, else 0. Any failure on the way also
            // leaves 0.
            int code = 0, st = 0, tang = 0;
            if (C != nullptr && srf != nullptr &&
                ag_eval_point(0.5 * (hits[i]->t + hits[i + 1]->t), C, M) >= 0 &&
                ag_analytic_point_uv_global(srf, M, &uv[0], &uv[1], 2 * ag_tol_point, &st) != 0) {
                double S[3];
                if (ag_srf_point(uv[0], uv[1], srf, S) >= 0 &&
                    ag_v_dist2(S, M, 3) <= 4 * ag_tol_point2 &&
                    ag_face_contains_uv(a->face, uv[0], uv[1], &tang) > 0)
                    code = 3;
            }
            a->after = code;
            b->before = code;
        }
    }
    AG_EDGE_HIT* first = hits.front();
    AG_EDGE_HIT* last = hits.back();
    // A hit within tolerance of a line end takes over that end exactly, with all three parameters
    // set together. With one hit, first and last are the same record and both ends are tried.
    auto snap = [&](AG_EDGE_HIT* h, const double* P, double t) {
        if (ag_v_dist2(h->P, P, 3) > ag_tol_point2)
            return;
        ag_v_copy(P, h->P, 3);
        h->t = t;
        h->tt = E->revedge != 0 ? -t : t;
        h->tw = E->twin != nullptr ? -h->tt : 0.0;
    };
    snap(first, P0, t0);
    snap(last, P1, t1);
    // Nothing of the edge precedes its start or follows its end. A line that starts on the plane
    // and goes down thus turns from 1/-1 into 0/-1.
    if (first->sides != nullptr && std::fabs(first->t - t0) <= ag_tol_param)
        first->sides->before = 0;
    if (last->sides != nullptr && std::fabs(last->t - t1) <= ag_tol_param)
        last->sides->after = 0;
    for (AG_EDGE_HIT* h : hits)
        for (AG_HIT_SIDE* s : agring::members(h->sides)) {
            // 100 marks a code the overlap pass left undecided; it must not reach the caller.
            if (s->before == 100)
                s->before = 0;
            if (s->after == 100)
                s->after = 0;
        }
    // Outside the first and last hit just a crossing's 1 or -1 may remain; a running code there
    // would promise a stretch with no hit to close it.
    if (first->sides != nullptr && first->sides->before != 1 && first->sides->before != -1)
        first->sides->before = 0;
    if (last->sides != nullptr && last->sides->after != 1 && last->sides->after != -1)
        last->sides->after = 0;
}

// Returns 1 when the pair was dealt with here, even with no hits or a nonzero status, and 0 when
// the general route must take it. The ring is written on success after an intersection, so the
// caller should pass in a null ring.
int ag_line_edge_plane_face_hits(AG_TEDGE* E, AG_FACE* F, AG_EDGE_HIT** ring, int* status) {
    int localStatus = 0;
    int& st = status != nullptr ? *status : localStatus;
    st = 0;
    AG_CURVE* C = tfhCurve(E != nullptr ? ag_tedge_edge(E) : nullptr);
    AG_SURFACE* srf = tfhSurface(F);
    if (C == nullptr || srf == nullptr || ring == nullptr || C->nbs != 1 || C->bs0->m != 1 ||
        !tfhIsPlane(srf))
        return 0;
    AG_SPLINE* bs = C->bs0;
    AG_CNODE* n0 = bs->node0;
    if (n0 == nullptr || n0->next == nullptr || n0->t == nullptr || n0->next->t == nullptr)
        return 0;
    const double t0 = *n0->t, t1 = *n0->next->t;
    double P0[3], P1[3];
    if (ag_eval_point(t0, C, P0) < 0 || ag_eval_point(t1, C, P1) < 0)
        return 0;
    // The line keeps the range t0 to t1, so the parameters of its intersection points lie on E's
    // own scale.
    AG_CURVE* seg = ag_curve_line_on(t0, t1, P0, P1, 3);
    if (seg == nullptr)
        return 0;
    AG_BOX* sbox = ag_box_of(srf);
    AG_BOX* lbox = ag_box_of(seg);
    if (sbox == nullptr || lbox == nullptr || ag_box_overlap(sbox, lbox, ag_tol_point, 3) == 0) {
        ag_curve_free(&seg);
        // Boxes further apart than the tolerance rule out a hit, which is a finished answer and
        // not a refusal.
        return 1;
    }
    AG_XCS_HEADER* xcs = ag_xcs_header_new(seg, srf, ag_tol_point, nullptr);
    int xst = 0;
    ag_xcs_compute(xcs, &xst);
    if (xst != 0) {
        st = xst;
        ag_xcs_header_free(&xcs);
        ag_curve_free(&seg);
        return 1;
    }
    ag_xcs_pts_tidy(xcs);
    // The segment's ends lying on the plane first.
    AG_XCS_HEADER* ends = ag_xcs_header_new(seg, srf, ag_tol_point, nullptr);
    // Points at either end move from xcs to a header of their own, in their old order. Each point
    // then belongs to exactly one list, and freeing both headers at the end releases each once.
    for (AG_XCSD* p : agring::members(xcs->xcsd0)) {
        if (std::fabs(p->t - t0) > ag_tol_param && std::fabs(p->t - t1) > ag_tol_param)
            continue;
        AG_XCSD* x = p;
        // The head has to move on before the point is unlinked, and becomes null when it was the
        // last one.
        if (xcs->xcsd0 == x)
            xcs->xcsd0 = x->next != x ? x->next : nullptr;
        (void)agring::unlink(x);
        agring::linkAfter(x, ends->xcsd0 != nullptr ? ends->xcsd0->prev : nullptr);
        if (ends->xcsd0 == nullptr)
            ends->xcsd0 = x;
    }
    // With e_tol at 0 the edge counts as exact, so ag_edge_hits_refine keeps the positions found
    // on the line. The change is made on the shared edge record and has to be undone on success
    // and failure alike before returning.
    const double eTolSaved = E->edge != nullptr ? E->e_tol : 0.0;
    if (E->edge != nullptr)
        E->e_tol = 0.0;
    AG_EDGE_HIT* hits = nullptr;
    // Turns the points of one header into hits and takes them through refinement, classification
    // and pruning. The overlap pass belongs to the ends alone, where the line may lie in the
    // plane. False leaves the cause in st, and the caller frees the ring.
    auto buildPass = [&](AG_XCS_HEADER* h, bool withOverlap) -> bool {
        ag_edge_hits_from_xcs(h, F, &hits);
        int rs = 0;
        ag_edge_hits_refine(E, &hits, &rs);
        if (rs != 0) {
            st = rs;
            return false;
        }
        ag_edge_hits_classify_sides(&hits, ag_tol_point);
        if (withOverlap)
            ag_edge_hits_drop_on_boundary(&hits);
        ag_edge_hits_prune_level(&hits, -5);
        if (withOverlap) {
            int fl = 0, os = 0;
            ag_edge_hits_overlap_pass(F, ag_tol_point, &fl, E, &os, &hits);
            if (os != 0) {
                st = os;
                return false;
            }
        }
        return true;
    };
    bool ok = buildPass(ends, true);
    // A line not lying in the plane meets it once, so when the ends and the overlap pass give
    // nothing, the nearest of the remaining points is enough.
    if (ok && hits == nullptr) {
        ag_xcs_keep_nearest(xcs);
        ok = buildPass(xcs, false);
    }
    if (E->edge != nullptr)
        E->e_tol = eTolSaved;
    if (ok) {
        ag_line_hits_plane_sides(&hits, E, t0, t1, P0, P1);
        ag_edge_hits_clear_level(&hits);
        *ring = hits;
    } else {
        ag_edge_hit_ring_free(&hits);
    }
    ag_xcs_header_free(&ends);
    ag_xcs_header_free(&xcs);
    ag_curve_free(&seg);
    return 1;
}

// Finds the stretches in which E runs on F's surface and cuts them where they pass F's boundary.
// Each piece inside gets a hit at both ends, with code 4 on the inner side. A failed intersection
// returns its status and an empty ring.
void ag_edge_overlap_hits(AG_TEDGE* E, AG_FACE* F, double tol, AG_EDGE_HIT** out, int* flag,
                          int* status) {
    if (flag != nullptr)
        *flag = 0;
    if (status != nullptr)
        *status = 0;
    if (out == nullptr)
        return;
    *out = nullptr;
    AG_CURVE* C = tfhCurve(E != nullptr ? ag_tedge_edge(E) : nullptr);
    AG_SURFACE* srf = tfhSurface(F);
    if (C == nullptr || srf == nullptr)
        return;
    AG_XCS_HEADER* xcs = ag_xcs_header_new(C, srf, tfhCarrierTol(E) + tol, nullptr);
    int xst = 0;
    ag_xcs_compute(xcs, &xst);
    if (xst != 0) {
        if (status != nullptr)
            *status = xst;
        ag_xcs_header_free(&xcs);
        return;
    }
    ag_xcs_pts_tidy(xcs);
    struct Stretch {
        double ta, tb;
        double uva[2];
    };
    std::vector<Stretch> stretches;
    // Two neighbouring points bound a stretch when the first has to 0 and the second has from 0.
    // Values are copied out because the points are freed with the header just below.
    const std::vector<AG_XCSD*> pts = agring::members(xcs->xcsd0);
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        if (pts[i]->to == 0 && pts[i + 1]->from == 0)
            stretches.push_back({pts[i]->t, pts[i + 1]->t, {pts[i]->uv[0], pts[i]->uv[1]}});
    ag_xcs_header_free(&xcs);
    // Within each stretch, where the edge's (u, v) passes the face's
    // boundary: a sampled inside/outside state, each change bisected.
    constexpr int kSamples = 48;
    // Gives 1 in the face, 0 outside and -1 when the edge cannot be evaluated. uv is both the
    // start of the local projection and its result, so the caller must supply a value from nearby.
    auto stateAt = [&](double t, double* uv, double* P) -> int {
        if (ag_eval_point(t, C, P) < 0)
            return -1;
        (void)ag_srf_project_local(srf, P, &uv[0], &uv[1], nullptr, ag_tol_point);
        // On the boundary within the tolerance counts as in the face, so
        // an edge running along the boundary is one stretch.
        int cls = 0, cf = 0;
        ag_face_classify_uv(F, uv, tol, &cls, nullptr, nullptr, nullptr, nullptr, nullptr, &cf);
        return cls >= -1 && cls != 4 ? 1 : 0;
    };
    // Appends at the end of the ring; since stretches and samples run in order of t, the ring
    // stays sorted without a search.
    auto addHit = [&](double t, const double* P, const double* uv, int before, int after) {
        AG_EDGE_HIT* last = *out != nullptr ? (*out)->prev : nullptr;
        AG_HIT_SIDE* s = ag_hit_side_new(nullptr, F, uv, AG_HIT_UNSET_INT, AG_HIT_UNSET_INT, before,
                                         after, AG_HIT_UNSET_TEDGE, AG_HIT_UNSET);
        if (s == nullptr)
            return;
        int cls = 0, cf = 0;
        AG_TEDGE* be = nullptr;
        double bt = AG_HIT_UNSET, btt = 0.0, bd = 0.0;
        ag_face_classify_uv(F, uv, tol, &cls, nullptr, &be, &bt, &btt, &bd, &cf);
        s->bdist = bd;
        s->bedge = cls == 1 || cls == -1 ? be : nullptr;
        s->bt = cls == 1 || cls == -1 ? bt : AG_HIT_UNSET;
        AG_EDGE_HIT* h = ag_edge_hit_new(last, 2, P, nullptr, t, AG_HIT_UNSET, AG_HIT_UNSET, 0, s);
        // The side was not taken over by a hit, so it has to be freed here.
        if (h == nullptr) {
            ag_hit_side_free(&s);
            return;
        }
        if (*out == nullptr)
            *out = h;
    };
    for (const Stretch& sg : stretches) {
        double uv[2] = {sg.uva[0], sg.uva[1]}, P[3];
        int prev = stateAt(sg.ta, uv, P);
        if (prev < 0)
            continue;
        // A stretch's ends count only where they lie in the face.
        if (prev == 1)
            addHit(sg.ta, P, uv, 100, 4);
        double tPrev = sg.ta;
        double uvPrev[2] = {uv[0], uv[1]};
        for (int k = 1; k <= kSamples; ++k) {
            // Even steps: a stretch from 0 to 4.8 is tested every 0.1. Each projection starts from
            // the previous sample's (u, v), which keeps it on the same part of the surface.
            const double t = sg.ta + (sg.tb - sg.ta) * k / kSamples;
            double uvk[2] = {uvPrev[0], uvPrev[1]}, Pk[3];
            const int s = stateAt(t, uvk, Pk);
            if (s < 0)
                break;
            if (s != prev) {
                double a = tPrev, b = t;
                double uvm[2] = {uvPrev[0], uvPrev[1]}, Pm[3];
                // Bisection keeps a in the old state and b in the new one. uvm follows a, so each
                // projection starts from a nearby point that is known to fit. It ends at the
                // parameter tolerance or after 60 halvings.
                for (int it = 0; it < 60 && b - a > ag_tol_param; ++it) {
                    const double m = 0.5 * (a + b);
                    double uvt[2] = {uvm[0], uvm[1]};
                    const int sm = stateAt(m, uvt, Pm);
                    if (sm == prev) {
                        a = m;
                        uvm[0] = uvt[0];
                        uvm[1] = uvt[1];
                    } else {
                        b = m;
                    }
                }
                const double tc = 0.5 * (a + b);
                (void)stateAt(tc, uvm, Pm);
                // The states differ here, so one code is 4 and the other 0: leaving the face gives
                // 4/0, entering it gives 0/4.
                addHit(tc, Pm, uvm, prev == 1 ? 4 : 0, s == 1 ? 4 : 0);
                prev = s;
            }
            tPrev = t;
            uvPrev[0] = uvk[0];
            uvPrev[1] = uvk[1];
            // A stretch still inside at its last sample is closed at its end; one that is outside
            // was closed at the last change.
            if (k == kSamples && s == 1)
                addHit(sg.tb, Pk, uvk, 4, 100);
        }
    }
}

// Works the overlap hits into the ordinary ring and joins what coincides. It takes over the
// overlap ring and sets the caller's pointer to null, so the caller no longer owns those hits.
void ag_edge_hits_merge_overlap(AG_EDGE_HIT** overlap, AG_EDGE_HIT** ring, double tol, int* flag,
                                int* status) {
    (void)flag;
    if (status != nullptr)
        *status = 0;
    if (overlap == nullptr || ring == nullptr || *overlap == nullptr)
        return;
    AG_EDGE_HIT* O = *overlap;
    *overlap = nullptr;
    if (*ring == nullptr) {
        *ring = O;
        ag_edge_hits_merge_equal(ring);
    } else if (O->next == O && O->sides != nullptr && O->sides->before == 4 &&
               O->sides->after == 4) {
        // A lone overlap hit with 4 on both sides says that the edge lies in the face all round,
        // so the ordinary hits have nothing to add and are discarded.
        ag_edge_hit_ring_free(ring);
        *ring = O;
    } else {
        AG_HIT_SIDE* s0 = (*ring)->sides;
        AG_SURFACE* srf = s0 != nullptr ? tfhSurface(s0->face) : nullptr;
        double d[4] = {0, 0, 0, 0};
        if (srf != nullptr)
            (void)ag_domain(srf, d);
        // Sides match within one hundredth of the domain in each direction, so that hits at one t
        // on distant parts of the surface stay separate.
        const double g = 0.01 * (d[2] - d[0]), hh = 0.01 * (d[3] - d[1]);
        for (AG_EDGE_HIT* o : agring::members(O)) {
            (void)agring::unlink(o);
            AG_EDGE_HIT* into = nullptr;
            AG_HIT_SIDE* replaced = nullptr;
            for (AG_EDGE_HIT* m : agring::members(*ring)) {
                if (std::fabs(m->t - o->t) > ag_tol_point)
                    continue;
                for (AG_HIT_SIDE* s : agring::members(m->sides))
                    if (o->sides != nullptr && std::fabs(s->uv[0] - o->sides->uv[0]) <= g &&
                        std::fabs(s->uv[1] - o->sides->uv[1]) <= hh) {
                        into = m;
                        replaced = s;
                        break;
                    }
                if (into != nullptr)
                    break;
            }
            if (into != nullptr) {
                AG_HIT_SIDE* os = o->sides;
                // The overlap's 4 holds, and an undecided or empty code is filled from the
                // ordinary side: 100/4 over -1/3 becomes -1/4.
                if (os->before != 4)
                    os->before = replaced->before;
                if (os->after != 4)
                    os->after = replaced->after;
                // The overlap side takes the replaced side's place.
                (void)agring::unlink(os);
                // Detached first, so that freeing the overlap hit does not take the moved side
                // with it.
                o->sides = nullptr;
                agring::linkAfter(os, replaced);
                if (into->sides == replaced)
                    into->sides = os;
                AG_HIT_SIDE* x = replaced;
                ag_hit_side_free(&x);
                // Level 2 lets a hit confirmed by the overlap win against lower ones in the merge
                // below; it is lowered to 1 at the end.
                into->level = 2;
                ag_edge_hit_free(&o);
            } else {
                // With no match the hit goes after the last one whose t is not larger. If there is
                // none it is linked behind the tail, which in a ring is before the head, and
                // becomes the new head.
                AG_EDGE_HIT* after = nullptr;
                for (AG_EDGE_HIT* m : agring::members(*ring))
                    if (m->t <= o->t)
                        after = m;
                if (after == nullptr) {
                    agring::linkAfter(o, (*ring)->prev);
                    *ring = o;
                } else {
                    agring::linkAfter(o, after);
                }
            }
        }
    }
    // Hits without an overlap keep their boundary link just within the point tolerance, which is
    // stricter than the tolerance the sides may have been classified with.
    for (AG_EDGE_HIT* h : agring::members(*ring))
        if (h->level < 1)
            for (AG_HIT_SIDE* s : agring::members(h->sides))
                if (tfhHasBedge(s) && std::fabs(s->bdist) > ag_tol_point) {
                    s->bedge = nullptr;
                    s->bt = AG_HIT_UNSET;
                }
    ag_edge_hits_merge_equal(ring);
    ag_hit_sides_merge_equal(ring);
    if (*ring != nullptr)
        ag_edge_hits_pending_to_on(*ring);
    // Neighbours at one point.
    AG_CURVE* C = nullptr;
    double dom[2] = {0, 1};
    if (*ring != nullptr && (*ring)->sides != nullptr) {
        // The curve is the caller's edge; its range comes from the hits.
        std::vector<AG_EDGE_HIT*> hs = agring::members(*ring);
        dom[0] = hs.front()->t;
        dom[1] = hs.back()->t;
    }
    // The span of the hits stands for the edge's range; the merge below allows a tenth of it in t.
    // For hits from 0 to 5 that is 0.5, so the two ends of a closed edge stay apart although their
    // points agree.
    const double range = std::max(dom[1] - dom[0], 0.0);
    if (*ring != nullptr) {
        AG_EDGE_HIT* head = *ring;
        AG_EDGE_HIT* p = head;
        for (int guard = 0; guard < 1000000; ++guard) {
            AG_EDGE_HIT* q = p->next;
            if (q == nullptr || q == p || q == head)
                break;
            if (!(ag_v_dist2(p->P, q->P, 3) <= ag_tol_point2 &&
                  std::fabs(q->t - p->t) <= 0.1 * range + ag_tol_param)) {
                p = q;
                continue;
            }
            const bool pb = tfhHasBedge(p->sides), qb = tfhHasBedge(q->sides);
            // The later hit wins if it alone has a boundary edge, or if both or neither have one
            // and its level is not lower. The removed hit passes its outer code on.
            const bool laterWins = (pb && qb && q->level >= p->level) || (!pb && qb) ||
                                   (!pb && !qb && q->level >= p->level);
            if (laterWins) {
                tfhCodesAfterMerge(q, p, true);
                const bool wasHead = p == head;
                ag_edge_hit_free(&p);
                if (wasHead) {
                    head = q;
                    *ring = q;
                }
                p = q;
            } else {
                tfhCodesAfterMerge(p, q, false);
                ag_edge_hit_free(&q);
            }
        }
        for (AG_EDGE_HIT* h : agring::members(*ring))
            if (h->level == 2)
                h->level = 1;
    }
    (void)C;
    (void)tol;
}

// Adds the stretches in which E runs on F's surface to the ordinary hits, then checks the codes
// between neighbours. A failed search leaves the ring as it was and reports the status.
void ag_edge_hits_overlap_pass(AG_FACE* F, double tol, int* flag, AG_TEDGE* E, int* status,
                               AG_EDGE_HIT** ring) {
    int localStatus = 0;
    int& st = status != nullptr ? *status : localStatus;
    st = 0;
    AG_EDGE_HIT* O = nullptr;
    int fl = 0;
    ag_edge_overlap_hits(E, F, tol, &O, &fl, &st);
    if (st != 0) {
        ag_edge_hit_ring_free(&O);
        return;
    }
    if (fl != 0) {
        if (flag != nullptr)
            *flag = fl;
        ag_edge_hit_ring_free(&O);
        return;
    }
    if (O == nullptr)
        return;
    // Ends are made exact before merging, since the merge pairs hits by nearly equal t.
    ag_edge_hits_snap_ends(E, &O);
    ag_edge_hits_merge_overlap(&O, ring, tol, flag, &st);
    ag_edge_hit_ring_free(&O);
    // Between two hits that run within the face, the middle decides.
    AG_CURVE* C = tfhCurve(ag_tedge_edge(E));
    if (C == nullptr || ring == nullptr || *ring == nullptr)
        return;
    // Collected after the merge, because hits freed there must not be in the list.
    const std::vector<AG_EDGE_HIT*> hs = agring::members(*ring);
    for (size_t i = 0; i + 1 < hs.size(); ++i) {
        AG_HIT_SIDE* a = hs[i]->sides;
        AG_HIT_SIDE* b = hs[i + 1]->sides;
        if (a == nullptr || b == nullptr || a->after != 3)
            continue;
        AG_SURFACE* srf = tfhSurface(a->face);
        double M[3];
        if (srf == nullptr || ag_eval_point(0.5 * (hs[i]->t + hs[i + 1]->t), C, M) < 0)
            continue;
        // The mean of both hits' (u, v) is the start for projecting the edge's middle point.
        double uv[2] = {0.5 * (a->uv[0] + b->uv[0]), 0.5 * (a->uv[1] + b->uv[1])};
        (void)ag_srf_project_local(srf, M, &uv[0], &uv[1], nullptr, ag_tol_point);
        int cls = 0, cf = 0;
        ag_face_classify_uv(a->face, uv, tol, &cls, nullptr, nullptr, nullptr, nullptr, nullptr,
                            &cf);
        // The middle lies outside the face, beyond its boundary zone (class -1), so the supposed
        // run inside is withdrawn on both of its ends, for all sides.
        if (cls < -1) {
            for (AG_HIT_SIDE* s : agring::members(a))
                s->after = 0;
            for (AG_HIT_SIDE* s : agring::members(b))
                s->before = 0;
        }
    }
    double dom[2];
    // A curve with a form above 0 keeps the codes at its range ends; on the others nothing lies
    // beyond the ends, and the codes there are cleared.
    if (C->form <= 0 && ag_curve_domain(C, dom) == 0) {
        if (hs.front()->sides != nullptr && std::fabs(hs.front()->t - dom[0]) <= ag_tol_param)
            hs.front()->sides->before = 0;
        if (hs.back()->sides != nullptr && std::fabs(hs.back()->t - dom[1]) <= ag_tol_param)
            hs.back()->sides->after = 0;
    }
}

// Hits of an edge that is a single point P, a collapsed side of its own surface, with F. Each hit
// is a direction in which the intersection leaves the pole. Code 91 means F has no surface, 92
// that P could not be located or classified on it, and 93 that the search failed; code 0 with an
// empty ring means no contact.
void ag_pole_edge_face_hits(int* code, int side, const double* P, AG_TEDGE* E, AG_FACE* F,
                            double tol, AG_EDGE_HIT** ring, int* status) {
    int localCode = 0, localStatus = 0;
    int& cd = code != nullptr ? *code : localCode;
    int& st = status != nullptr ? *status : localStatus;
    cd = 0;
    st = 0;
    if (ring != nullptr)
        *ring = nullptr;
    AG_SURFACE* srf = tfhSurface(F);
    if (srf == nullptr) {
        cd = 91;
        return;
    }
    if (P == nullptr || E == nullptr || side < 1 || side > 4)
        return;
    double uv[2] = {0, 0}, S[3];
    int err = 0;
    if (ag_srf_closest_uv(srf, P, uv, &err) == 0) {
        if (err != 0)
            cd = 92;
        return;
    }
    // P lies off F's surface by more than the tolerance, which is a plain miss and no failure.
    if (ag_srf_point(uv[0], uv[1], srf, S) < 0 || ag_v_dist2(S, P, 3) > tol * tol)
        return;
    int cls = 0, cf = 0;
    AG_TEDGE* bedge = nullptr;
    double bt = 0, btt = 0, bdist = 0;
    ag_face_classify_uv(F, uv, tol, &cls, nullptr, &bedge, &bt, &btt, &bdist, &cf);
    if (cf == 2 || cls == 0 || cls == 4) {
        cd = 92;
        return;
    }
    if (cls == -3 || cls == -4)
        return;

    // The collapsed side's coordinate range, from E's parameter curve (one
    // polynomial span parametrised by that coordinate).
    AG_SURFACE* own = static_cast<AG_SURFACE*>(ag_face_surface(ag_tedge_face(E)));
    auto* pc = static_cast<AG_CURVE*>(E->pedge);
    // Sides 1 and 3 run along u and sides 2 and 4 along v; k picks that coordinate here and for
    // the surface range below.
    const int k = side == 1 || side == 3 ? 0 : 1;
    double dom[2] = {0, 0}, A[2] = {0, 0}, B[2] = {0, 0};
    const bool usable = own != nullptr && own->node0 != nullptr && own->noden != nullptr &&
                        pc != nullptr && pc->nbs == 1 && pc->bs0 != nullptr && pc->bs0->rat == 0 &&
                        pc->bs0->n == 1 && ag_curve_domain(pc, dom) == 0 &&
                        ag_eval_point(dom[0], pc, A) >= 0 && ag_eval_point(dom[1], pc, B) >= 0;
    const double tolK = 1e3 * ag_tol_param;
    // The knots are the side's coordinates in increasing order (negated on
    // a reversed domain); sides 3 and 4 run from the larger to the smaller.
    const double cLo = std::min(A[k], B[k]), cHi = std::max(A[k], B[k]);
    // For a side covering 0.2 to 0.7 the curve's range must be 0.2 to 0.7, or -0.7 to -0.2 when
    // reversed. Otherwise a coordinate found on the side could not serve as the edge's parameter.
    if (!usable || !((std::fabs(dom[0] - cLo) <= tolK && std::fabs(dom[1] - cHi) <= tolK) ||
                     (std::fabs(dom[0] + cHi) <= tolK && std::fabs(dom[1] + cLo) <= tolK))) {
        ag_status(7396, 1, 904, 2, &st);
        return;
    }
    const double lowEnd = k == 0 ? *own->node0->u : *own->node0->v;
    const double highEnd = k == 0 ? *own->noden->u : *own->noden->v;
    // The range is widened by a tolerance in proportion to the surface's, so that a direction
    // right at an end of E is not lost to rounding, and then held within the surface.
    const double widen = ag_tol_param * (highEnd - lowEnd);
    const double lo = std::max(lowEnd, std::min(A[k], B[k]) - widen);
    const double hi = std::min(highEnd, std::max(A[k], B[k]) + widen);

    // Sides 1..4 of the edge are the natural sides 0..3 of the search.
    int xst = 0;
    AG_POLE_X* entries = ag_pole_side_face_x(own, side - 1, srf, uv[0], uv[1], &xst);
    if (xst != 0) {
        ag_pole_x_list_free(&entries);
        cd = 93;
        return;
    }
    // The edge runs along the side towards larger coordinates on sides 1
    // and 2, towards smaller ones on sides 3 and 4 (the entries' order).
    const bool down = side >= 3;
    const double startC = down ? hi : lo, endC = down ? lo : hi;
    // Zero vectors stand for missing neighbours: the cross product is then 0, and the test at the
    // ends rejects nothing.
    double Tprev[2] = {0, 0}, Tnext[2] = {0, 0}, Q[2];
    double pd[2];
    // The neighbours' tangents are taken where they touch E, so the previous one needs the
    // derivative from the left at its last parameter and the next one the derivative at its first.
    if (E->prev != nullptr && E->prev->pedge != nullptr &&
        ag_curve_domain(static_cast<AG_CURVE*>(E->prev->pedge), pd) == 0)
        ag_eval_deriv_left(pd[1], E->prev->pedge, Q, Tprev);
    if (E->next != nullptr && E->next->pedge != nullptr &&
        ag_curve_domain(static_cast<AG_CURVE*>(E->next->pedge), pd) == 0)
        ag_eval_deriv(pd[0], E->next->pedge, Q, Tnext);
    AG_EDGE_HIT* hits = nullptr;
    for (AG_POLE_X* e : agring::members(entries)) {
        if (e->c < lo || e->c > hi || e->mark != 1)
            continue;
        // At an end of E the intersection must leave into the face, not
        // turn against the neighbouring edge.
        const bool atStart = std::fabs(e->c - startC) <= widen;
        const bool atEnd = std::fabs(e->c - endC) <= widen;
        // The sign of the cross product tells on which side of the neighbour's tangent the
        // direction lies; a negative one leaves the face. Mark 2 records an entry turned down for
        // this reason.
        if ((atStart && e->dir[0] * Tprev[1] - e->dir[1] * Tprev[0] < 0) ||
            (atEnd && e->dir[0] * Tnext[1] - e->dir[1] * Tnext[0] < 0)) {
            e->mark = 2;
            continue;
        }
        // A root of higher order doubles the codes, and a flipped face turns their sign: before 1
        // with order 2 on a flipped face becomes -2.
        const int scale = e->order > 1 ? 2 : 1;
        const int flip = F->flipnorm != 0 ? -1 : 1;
        AG_HIT_SIDE* s =
            ag_hit_side_new(nullptr, F, uv, 0, 0, flip * scale * e->before, flip * scale * e->after,
                            cls == 3 ? nullptr : bedge, cls == 3 ? AG_HIT_UNSET : bt);
        if (s == nullptr)
            continue;
        // A point inside the face (class 3) has no boundary edge; its distance is then set to a
        // plain 1.0 and not measured.
        s->bdist = cls == 3 ? 1.0 : bdist;
        const double uvs[4] = {e->uvS[0], e->uvS[1], AG_HIT_UNSET, AG_HIT_UNSET};
        AG_EDGE_HIT* h = ag_edge_hit_new(hits != nullptr ? hits->prev : nullptr, 0, P, uvs, e->c,
                                         e->c, AG_HIT_UNSET, 0, s);
        if (h == nullptr) {
            ag_hit_side_free(&s);
            continue;
        }
        if (hits == nullptr)
            hits = h;
        // The entry stays with its hit as the hit's source.
        if (entries == e)
            entries = e->next != e ? e->next : nullptr;
        // The entry is taken out of the list and closed into a ring of its own, so that freeing
        // the remaining list does not release what the hit still points to.
        e->prev->next = e->next;
        e->next->prev = e->prev;
        e->next = e->prev = e;
        tfhPoleEntryComplete(e, own, srf);
        h->src = e;
    }
    ag_pole_x_list_free(&entries);
    if (ring != nullptr)
        *ring = hits;
    else
        ag_edge_hit_ring_free(&hits);
}

// On return the ring is either null or a list owned by the caller. A nonzero status comes with no
// hits, and a zero status with a null ring means that no contact was kept.
void ag_tedge_face_hits(AG_TEDGE* E, AG_FACE* F, double tol, AG_EDGE_HIT** ring, int* flag,
                        int* status) {
    int localFlag = 0, localStatus = 0;
    int& fl = flag != nullptr ? *flag : localFlag;
    int& st = status != nullptr ? *status : localStatus;
    fl = 0;
    st = 0;
    if (ring != nullptr)
        *ring = nullptr;
    // Written as a negation so that a NaN is raised to the point tolerance as well.
    if (!(tol >= ag_tol_point))
        tol = ag_tol_point;
    if (E == nullptr || F == nullptr || ring == nullptr || tfhSurface(F) == nullptr) {
        fl = 1;
        return;
    }
    AG_CURVE* C = tfhCurve(ag_tedge_edge(E));
    if (C == nullptr) {
        double P[3];
        // Without a 3-D curve the edge can still be a collapsed side; a side of 0 means it is not,
        // and there are no hits.
        const int side = ag_q_te_sing(E, 0, P);
        if (side != 0)
            ag_pole_edge_face_hits(&fl, side, P, E, F, tol, ring, &st);
        return;
    }
    AG_EDGE_HIT* hits = nullptr;
    int lst = 0;
    // Hits and status are taken over when the line routine has dealt with the pair; 0 sends it on
    // to the general route.
    if (ag_line_edge_plane_face_hits(E, F, &hits, &lst) != 0) {
        st = lst;
        if (st == 0)
            *ring = hits;
        else
            ag_edge_hit_ring_free(&hits);
        return;
    }
    AG_SURFACE* srf = tfhSurface(F);
    // The edge may lie off its true course by its own tolerance, so that is added to the caller's
    // for the search.
    AG_XCS_HEADER* xcs = ag_xcs_header_new(C, srf, tfhCarrierTol(E) + tol, nullptr);
    int xst = 0;
    ag_xcs_compute(xcs, &xst);
    if (xst != 0 || xcs->xcsd0 == nullptr) {
        st = xst;
        ag_xcs_header_free(&xcs);
        return;
    }
    // Has to be read while the intersection list exists; it decides further down whether the
    // overlap pass is needed.
    const int onSide = ag_xcs_has_on_side(xcs);
    ag_xcs_pts_tidy(xcs);
    ag_edge_hits_from_xcs(xcs, F, &hits);
    ag_xcs_header_free(&xcs);
    int osFlag = 0;
    ag_edge_hits_one_side(&hits, E, &osFlag, &st);
    if (osFlag == 2) {
        ag_edge_hit_ring_free(&hits);
        fl = 2;
        return;
    }
    ag_edge_hits_refine(E, &hits, &st);
    if (st != 0) {
        ag_edge_hit_ring_free(&hits);
        return;
    }
    // Snapping makes points at ends identical, which lets the two merges after it recognise equal
    // hits and sides; classification then works on the joined sides.
    ag_edge_hits_snap_ends(E, &hits);
    ag_edge_hits_merge_equal(&hits);
    ag_hit_sides_merge_equal(&hits);
    ag_edge_hits_classify_sides(&hits, tol);
    if (onSide != 0) {
        ag_edge_hits_overlap_pass(F, tol, &fl, E, &st, &hits);
        if (st != 0) {
            ag_edge_hit_ring_free(&hits);
            return;
        }
    }
    ag_edge_hits_prune_level(&hits, -5);
    double dom[2];
    if (hits != nullptr && ag_curve_domain(C, dom) == 0) {
        AG_EDGE_HIT* first = hits;
        AG_EDGE_HIT* last = hits->prev;
        // Outside the first and last hit a code is cleared at an end of the edge, when it is the
        // undecided 100, or when the side lies on the boundary and its code is larger than 2 in
        // size. A crossing code such as 1 survives if the hit is not at an end.
        const bool firstAtStart = std::fabs(first->t - dom[0]) <= ag_tol_param;
        for (AG_HIT_SIDE* s : agring::members(first->sides))
            if (firstAtStart || s->before == 100 || (tfhHasBedge(s) && std::abs(s->before) > 2))
                s->before = 0;
        const bool lastAtEnd = std::fabs(last->t - dom[1]) <= ag_tol_param;
        for (AG_HIT_SIDE* s : agring::members(last->sides))
            if (lastAtEnd || s->after == 100 || (tfhHasBedge(s) && std::abs(s->after) > 2))
                s->after = 0;
    }
    for (AG_EDGE_HIT* h : agring::members(hits))
        for (AG_HIT_SIDE* s : agring::members(h->sides))
            if (s->cc_own == 1 || s->cc_own == -1 || s->cc_twin == 1 || s->cc_twin == -1) {
                if (s->before == 1 || s->before == -1)
                    s->before *= 2;
                if (s->after == 1 || s->after == -1)
                    s->after *= 2;
            }
    ag_edge_hits_clear_level(&hits);
    *ring = hits;
}
