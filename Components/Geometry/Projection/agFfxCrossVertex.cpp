/*
 * Turns points where a trimming edge of one face meets another face into vertex records and adds
 * them to the group of the face pair (A, B). A builder takes the point's frames or derivative
 * grids on both faces, derives a crossing direction, and asks the classifiers whether a crossing
 * leaves or arrives there. Where a verdict is flagged, it gives the point a vertex id and fills
 * the record. Geometry is computed as "own" and "other" face and then mapped to A and B, so one
 * body serves edges of either face. The id counter and the level stored in a hit are shared state
 * that ties records of one vertex together. The first side record of a hit is the one read, so it
 * has to be the right one before a classifier runs.
 */
#include "Components/Geometry/Projection/agFfxCrossVertex.h"

#include "Components/Geometry/IntersectionCurves/agFfxEdgeVertex.h"
#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agEdgeHits.h"
#include "Components/Geometry/Projection/agFfxBoundaryVertices.h"
#include "Components/Geometry/Projection/agFfxClassify.h"
#include "Components/Geometry/Projection/agFfxEdgeOnFace.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/SurfaceIntersection/agCnormDirections.h"
#include "Components/Geometry/Surfaces/agShellOrient.h"

#include <cmath>
#include <cstring>

namespace {

// The edge point and its face-side record the edge-point classifier reads,
// filled from a hit as seen from the given edge.
void crossVertexPoint(AG_TEDGE* te, AG_EDGE_HIT* h, AG_EDGE_POINT* E, AG_EDGE_PARTNER* F) {
    // A te with a non-null edge pointer sees the hit through uv, the other half through uv2. The
    // two contact codes further down swap by the same test, so the point always reads as seen from
    // te.
    const bool own = te->edge != nullptr;
    // Only the head of the side list is read. A hit with records for several faces must have the
    // wanted one moved to the front first, as ag_ffx_hit_side_for does.
    AG_HIT_SIDE* s = h->sides;
    *E = AG_EDGE_POINT{};
    *F = AG_EDGE_PARTNER{};
    // A ring of one element: code that follows next or prev comes back to the same point instead
    // of meeting null. The partner below is linked the same way.
    E->next = E->prev = E;
    E->kind = 1;
    E->id = h->level;
    std::memcpy(E->P, h->P, sizeof E->P);
    std::memcpy(E->Q, h->P, sizeof E->Q);
    std::memcpy(E->uv0, own ? h->uv : h->uv2, sizeof E->uv0);
    std::memcpy(E->uv1, own ? h->uv2 : h->uv, sizeof E->uv1);
    // A hit has a single parameter, so the interval t1..t2 shrinks to that one value.
    E->t = h->t;
    E->t1 = h->t;
    E->t2 = h->t;
    // E points at the caller's F, so both must stay alive together for as long as the classifier
    // uses E.
    E->partners = F;
    F->next = F->prev = F;
    F->face = s->face;
    std::memcpy(F->uv, s->uv, sizeof F->uv);
    F->code0 = s->before;
    F->code1 = s->after;
    F->te = s->bedge;
    F->t = s->bt;
    F->tangency[0] = own ? s->cc_own : s->cc_twin;
    F->tangency[1] = own ? s->cc_twin : s->cc_own;
}

// The id of the vertex where E (hit h) and N (hit hN) of one face side
// meet: one already given there, else the counter's next; stored in both.
int crossVertexTakeId(AG_TEDGE* E, AG_EDGE_HIT* h, AG_TEDGE* N, AG_EDGE_HIT* hN,
                      AG_HIT_GROUPS* hitGroups, int* counter) {
    // A result of 0 means that no id was found for this vertex. With the counter at 7 the vertex
    // then gets 8 and the counter stays at 8; an id that was found leaves the counter alone.
    int id = ag_ffx_vid_search(E, h, N, hN, hitGroups);
    if (id == 0)
        id = ++*counter;
    // Both hits take the id, so a later pass that starts from either edge can read it from the
    // level.
    h->level = id;
    hN->level = id;
    return id;
}

// The classifier's along value becomes the verdict's side. {1, 1, -1} thus means: make the
// crossing, record the edge, and run against the edge's direction.
AG_FFX_SIDE_VERDICT crossVertexVerdict(const AG_FFX_EDGE_CLASS& r) {
    return AG_FFX_SIDE_VERDICT{r.flag, r.onEdge, r.along};
}

// Which face the hit's edge is on decides the roles: A's edges give records
// leaving along T for a left verdict; B's edges are classified along -T, so
// their left verdict arrives.
void crossVertexBuild(bool sideB, AG_TEDGE* edge, AG_EDGE_HIT* hit, AG_HIT_GROUPS* hitGroups,
                      int* counter, AG_FFX_VERTEX_GROUP** groups, int* status) {
    // Unlike the corner and tangent builders, this one needs a status pointer: without one it
    // builds nothing. An error raised earlier also makes it a no-op.
    if (status == nullptr || *status != 0 || edge == nullptr || hit == nullptr ||
        hit->sides == nullptr || counter == nullptr || groups == nullptr)
        return;
    AG_HIT_SIDE* sr = hit->sides;
    AG_FACE* other = sr->face;
    if (other == nullptr)
        return;
    double Po[3], Suo[3], Svo[3], No[3];
    // The other face's frame is the same for both passes, so it is evaluated once, and not at all
    // when both passes go to the tangent builder.
    bool otherFramed = false;
    // Pass 0 works on the edge's face with hit->uv, pass 1 on the twin's face with hit->uv2. The
    // edge passed in must therefore be the half that owns uv, or the frame and the classifier
    // would use different points. Without a twin the routine ends after pass 0 and keeps its
    // records.
    for (int i = 0; i < 2; ++i) {
        AG_TEDGE* E = i == 0 ? edge : edge->twin;
        if (E == nullptr)
            return;
        AG_FACE* own = ag_tedge_face(E);
        if (own == nullptr)
            return;
        const double* uvOwn = i == 0 ? hit->uv : hit->uv2;
        const int cls = i == 0 ? sr->cc_own : sr->cc_twin;
        // Contact code 1 or -1 means the normals give no usable direction, so the second-order
        // builder takes over. Edge and hit are passed twice because the point lies inside one
        // edge, not at a corner.
        if (cls == 1 || cls == -1) {
            if (sideB)
                ag_ffx_tangent_vertex_b(E, hit, E, hit, hitGroups, counter, groups, status);
            else
                ag_ffx_tangent_vertex_a(E, hit, E, hit, hitGroups, counter, groups, status);
            if (*status != 0)
                return;
            continue;
        }
        // A code other than 0, 1 and -1 ends the routine, including a twin pass still to come.
        if (cls != 0)
            return;
        double P[3], Su[3], Sv[3], N[3];
        if (ag_face_point_frame(uvOwn[0], uvOwn[1], own, P, Su, Sv, N) < 0)
            return;
        if (!otherFramed) {
            if (ag_face_point_frame(sr->uv[0], sr->uv[1], other, Po, Suo, Svo, No) < 0)
                return;
            otherFramed = true;
        }
        // A's and B's frames in their roles.
        const double* NA = sideB ? No : N;
        // The direction is taken from B's normal and A's normal in that order, whichever face owns
        // the edge. Using own and other here instead would reverse T for B's edges and with it the
        // meaning of the end codes.
        const double* NB = sideB ? N : No;
        double T[3];
        if (ag_v_unit_cross_test(NB, NA, T) != 0)
            return; // parallel or degenerate normals: no direction, nothing built
        AG_FFX_SIDE_VERDICT left{}, right{};
        int st = 0;
        // The normals go in as own and other, not as A and B; the first argument tells the
        // classifier which role the own face has.
        ag_ffx_side_classify(sideB ? 1 : 0, E, hit, E, hit, N, No, &left, &right, &st);
        if (st != 0) {
            *status = st;
            return;
        }
        // Tested before an id is taken, so a point without a crossing does not use up a number.
        if (left.flag == 0 && right.flag == 0)
            continue;
        // Level 0 means no id yet. With the counter at 4, pass 0 gives the hit 5; the twin pass
        // finds 5 and reuses it, so records on both of the edge's faces name the same vertex.
        if (hit->level == 0)
            hit->level = ++*counter;
        const int id = hit->level;
        double duvOwn[2], duvOther[2];
        // The same 3-D direction is expressed in each face's own (u, v) terms. If either
        // conversion fails, no record of this pass is added.
        ag_dir_to_uv(T, Su, Sv, duvOwn, &st);
        if (st != 0)
            return;
        ag_dir_to_uv(T, Suo, Svo, duvOther, &st);
        if (st != 0)
            return;
        AG_FACE* faceA = sideB ? other : own;
        AG_FACE* faceB = sideB ? own : other;
        for (int k = 0; k < 2; ++k) {
            const AG_FFX_SIDE_VERDICT& v = k == 0 ? left : right;
            if (v.flag == 0)
                continue;
            AG_FFX_VERTEX r{};
            r.vid0 = r.vid1 = id;
            std::memcpy(r.pt, hit->P, sizeof r.pt);
            std::memcpy(r.dir, T, sizeof r.dir);
            const int leaving = k == 0 ? 2 : -2;
            // For an edge of A, left gives 2 and right gives -2. For an edge of B the sign turns:
            // left gives -2 and right gives 2.
            r.end = sideB ? -leaving : leaving;
            r.kind = 0;
            std::memcpy(r.uvA, sideB ? sr->uv : uvOwn, sizeof r.uvA);
            std::memcpy(r.uvB, sideB ? uvOwn : sr->uv, sizeof r.uvB);
            std::memcpy(r.duvA, sideB ? duvOther : duvOwn, sizeof r.duvA);
            std::memcpy(r.duvB, sideB ? duvOwn : duvOther, sizeof r.duvB);
            // At most one of the two flags is true: the one for the face that owns the edge, and
            // only when the crossing runs against that edge.
            ag_ffx_vertex_side_codes(&r, faceA, faceB, v.side == -1 && !sideB,
                                     v.side == -1 && sideB);
            // Only the owning face's edge fields are filled; the other face's keep their zero
            // values, as no edge of that face is involved here. The parameter is stored even when
            // the edge itself is not recorded.
            if (sideB) {
                r.oteB = v.onEdge != 0 ? E : nullptr;
                r.tB = hit->t;
                r.sideB = v.side;
            } else {
                r.oteA = v.onEdge != 0 ? E : nullptr;
                r.tA = hit->t;
                r.sideA = v.side;
            }
            // A zero result from the add ends the whole routine, not just this record.
            if (ag_ffx_group_add(groups, faceA, faceB, ag_ffx_vertex_new(&r)) == 0)
                return;
        }
    }
}

} // namespace

// Clears both verdicts before anything can fail, so an early return reads as "no crossing".
// Returns 1 for missing input or when the classifier reports failure. The status is written only
// on an error and is not reset on success, so callers start with 0.
int ag_ffx_side_classify(int side, AG_TEDGE* edge, AG_EDGE_HIT* hit, AG_TEDGE* next,
                         AG_EDGE_HIT* nextHit, const double* nOwn, const double* nOther,
                         AG_FFX_SIDE_VERDICT* left, AG_FFX_SIDE_VERDICT* right, int* status) {
    if (left != nullptr)
        *left = AG_FFX_SIDE_VERDICT{};
    if (right != nullptr)
        *right = AG_FFX_SIDE_VERDICT{};
    if (left == nullptr || right == nullptr || edge == nullptr || next == nullptr ||
        hit == nullptr || nextHit == nullptr || hit->sides == nullptr ||
        nextHit->sides == nullptr || nOwn == nullptr || nOther == nullptr)
        return 1;
    // Temporary points and partners live on this stack frame and serve one classifier call. For a
    // point inside an edge the caller passes the same edge and hit twice, and both points come out
    // alike.
    AG_EDGE_POINT Ep, Eq;
    AG_EDGE_PARTNER Fp, Fq;
    crossVertexPoint(edge, hit, &Ep, &Fp);
    crossVertexPoint(next, nextHit, &Eq, &Fq);
    AG_FFX_EDGE_CLASS R1{}, R2{};
    int st = 0;
    const int r =
        ag_ffx_classify_edge_point(side, edge, &Ep, next, &Eq, nOwn, nOther, &R1, &R2, &st);
    if (st != 0 && status != nullptr)
        *status = st;
    // The classifier can return non-zero without setting a status. The verdicts then stay cleared,
    // and a caller that looks only at the status goes on as if there were no crossing.
    if (r != 0)
        return 1;
    *left = crossVertexVerdict(R1);
    *right = crossVertexVerdict(R2);
    return 0;
}

void ag_ffx_cross_vertex_a(AG_TEDGE* edge, AG_EDGE_HIT* hit, AG_HIT_GROUPS* hitGroups, int* counter,
                           AG_FFX_VERTEX_GROUP** groups, int* status) {
    crossVertexBuild(false, edge, hit, hitGroups, counter, groups, status);
}

void ag_ffx_cross_vertex_b(AG_TEDGE* edge, AG_EDGE_HIT* hit, AG_HIT_GROUPS* hitGroups, int* counter,
                           AG_FFX_VERTEX_GROUP** groups, int* status) {
    crossVertexBuild(true, edge, hit, hitGroups, counter, groups, status);
}

namespace {

// A corner of one face's boundary between E and N: the two edges are
// classified together; the left record belongs to E, the right one to N.
int crossVertexCorner(bool sideB, AG_EDGE_HIT* h, AG_TEDGE* E, AG_TEDGE* N, AG_EDGE_HIT* hN,
                      AG_HIT_GROUPS* hitGroups, int* counter, AG_FFX_VERTEX_GROUP** groups,
                      int* status) {
    // Step codes: 0 done or nothing to do, 1 and 2 a frame, 3 normals without a usable cross
    // direction, 4 classifier error, 5 missing input, 6 and 7 the (u, v) direction on A and on B.
    // An error already in status returns 0 at once.
    if (status != nullptr && *status != 0)
        return 0;
    if (h == nullptr || hN == nullptr || E == nullptr || N == nullptr || h->sides == nullptr ||
        hN->sides == nullptr || counter == nullptr || groups == nullptr)
        return 5;
    // The other face comes from h's head record alone, while the classifier also reads hN's. Both
    // heads must therefore describe the same face before this is called.
    AG_HIT_SIDE* sr = h->sides;
    AG_FACE* own = ag_tedge_face(E);
    AG_FACE* other = sr->face;
    const double* uvOwn = E->edge != nullptr ? h->uv : h->uv2;
    double P[3], Su[3], Sv[3], Nn[3], Po[3], Suo[3], Svo[3], No[3];
    // Step codes name A's frame 1 and B's 2 whichever face owns the corner.
    const int ownCode = sideB ? 2 : 1;
    // A's frame is tried first in either role: here for a corner of B, in the next test for a
    // corner of A. If both frames would fail, the code is 1 in both cases.
    if (sideB && (other == nullptr ||
                  ag_face_point_frame(sr->uv[0], sr->uv[1], other, Po, Suo, Svo, No) < 0))
        return 1;
    if (own == nullptr || ag_face_point_frame(uvOwn[0], uvOwn[1], own, P, Su, Sv, Nn) < 0)
        return ownCode;
    if (!sideB && (other == nullptr ||
                   ag_face_point_frame(sr->uv[0], sr->uv[1], other, Po, Suo, Svo, No) < 0))
        return 2;
    const double* NA = sideB ? No : Nn;
    const double* NB = sideB ? Nn : No;
    double T[3];
    if (ag_v_unit_cross_test(NB, NA, T) != 0)
        return 3;
    AG_FFX_SIDE_VERDICT left{}, right{};
    int st = 0;
    ag_ffx_side_classify(sideB ? 1 : 0, E, h, N, hN, Nn, No, &left, &right, &st);
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        return 4;
    }
    if (left.flag == 0 && right.flag == 0)
        return 0;
    // Taken only once a verdict is flagged. The id goes into both hits, since the corner is one
    // vertex reached from two edges.
    const int id = crossVertexTakeId(E, h, N, hN, hitGroups, counter);
    const double* SuA = sideB ? Suo : Su;
    const double* SvA = sideB ? Svo : Sv;
    const double* SuB = sideB ? Su : Suo;
    const double* SvB = sideB ? Sv : Svo;
    double duvA[2], duvB[2];
    ag_dir_to_uv(T, SuA, SvA, duvA, &st);
    if (st != 0)
        return 6;
    ag_dir_to_uv(T, SuB, SvB, duvB, &st);
    if (st != 0)
        return 7;
    AG_FACE* faceA = sideB ? other : own;
    AG_FACE* faceB = sideB ? own : other;
    for (int k = 0; k < 2; ++k) {
        const AG_FFX_SIDE_VERDICT& v = k == 0 ? left : right;
        if (v.flag == 0)
            continue;
        // The left record carries E with h's parameter, the right one N with hN's. Point and (u,
        // v) come from h for both, so the two records of a corner coincide exactly.
        AG_TEDGE* te = k == 0 ? E : N;
        const double t = k == 0 ? h->t : hN->t;
        AG_FFX_VERTEX r{};
        r.vid0 = r.vid1 = id;
        std::memcpy(r.pt, h->P, sizeof r.pt);
        std::memcpy(r.dir, T, sizeof r.dir);
        const int leaving = k == 0 ? 2 : -2;
        r.end = sideB ? -leaving : leaving;
        std::memcpy(r.uvA, sideB ? sr->uv : uvOwn, sizeof r.uvA);
        std::memcpy(r.uvB, sideB ? uvOwn : sr->uv, sizeof r.uvB);
        std::memcpy(r.duvA, duvA, sizeof r.duvA);
        std::memcpy(r.duvB, duvB, sizeof r.duvB);
        ag_ffx_vertex_side_codes(&r, faceA, faceB, v.side == -1 && !sideB, v.side == -1 && sideB);
        if (sideB) {
            r.oteB = v.onEdge != 0 ? te : nullptr;
            r.tB = t;
            r.sideB = v.side;
        } else {
            r.oteA = v.onEdge != 0 ? te : nullptr;
            r.tA = t;
            r.sideA = v.side;
        }
        ag_ffx_group_add(groups, faceA, faceB, ag_ffx_vertex_new(&r));
    }
    return 0;
}

} // namespace

int ag_ffx_corner_cross_vertex(AG_EDGE_HIT* h, AG_TEDGE* E, AG_TEDGE* N, AG_EDGE_HIT* hN,
                               AG_HIT_GROUPS* hitGroups, int* counter, AG_FFX_VERTEX_GROUP** groups,
                               int* status) {
    return crossVertexCorner(false, h, E, N, hN, hitGroups, counter, groups, status);
}

int ag_ffx_corner_cross_vertex_b(AG_EDGE_HIT* h, AG_TEDGE* E, AG_TEDGE* N, AG_EDGE_HIT* hN,
                                 AG_HIT_GROUPS* hitGroups, int* counter,
                                 AG_FFX_VERTEX_GROUP** groups, int* status) {
    return crossVertexCorner(true, h, E, N, hN, hitGroups, counter, groups, status);
}

// Returns how many distinct directions the touching surfaces share at the point. Missing input, a
// failed search and a negative count all come back as 0; of these only the failed search sets the
// status.
int ag_srf_touch_dirs(AG_DERIV_NODE* gridA, AG_DERIV_NODE* gridB, double* d1, double* d2,
                      int* status) {
    if (gridA == nullptr || gridB == nullptr || d1 == nullptr || d2 == nullptr)
        return 0;
    int st = 0;
    const int n = ag_cnorm_directions(gridA, gridB, d1, d2, &st);
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        return 0;
    }
    if (n == 2) {
        double c[3];
        ag_v_cross(d1, d2, c);
        // For unit vectors the length of the cross product is the sine of their angle: 1 at a
        // right angle, 0 for equal or opposite directions. Below the tolerance the two count as
        // one.
        if (ag_v_len(c, 3) < ag_tol_angle_sin) {
            // With d2 equal to d1, a caller may swap the two or take their cross product without
            // checking the count first.
            std::memcpy(d2, d1, 3 * sizeof(double));
            return 1;
        }
    }
    return n < 0 ? 0 : n;
}

namespace {

AG_FFX_SIDE_VERDICT crossVertexSlot(const AG_FFX_VERTEX_CLASS& r, int k) {
    return AG_FFX_SIDE_VERDICT{r.sign[k], r.onEdge[k], r.along[k]};
}

// The grids may be null: the classifiers then answer from first order.
bool crossVertexTanArgs(AG_TEDGE* edge, AG_EDGE_HIT* hit, AG_TEDGE* next, AG_EDGE_HIT* nextHit,
                        const double* nOwn, const double* nOther) {
    return edge != nullptr && next != nullptr && hit != nullptr && nextHit != nullptr &&
           hit->sides != nullptr && nextHit->sides != nullptr && nOwn != nullptr &&
           nOther != nullptr;
}

} // namespace

int ag_ffx_side_classify_tan1(int side, AG_TEDGE* edge, AG_EDGE_HIT* hit, AG_TEDGE* next,
                              AG_EDGE_HIT* nextHit, const double* d, int b, int c,
                              const double* nOwn, const double* nOther, AG_DERIV_NODE* gridOwn,
                              AG_DERIV_NODE* gridOther, AG_FFX_SIDE_VERDICT* left,
                              AG_FFX_SIDE_VERDICT* right, int* status) {
    // Same contract as ag_ffx_side_classify: verdicts are cleared first, and 1 is returned for
    // missing input or a classifier error. Here flag holds an orientation, so it can be negative,
    // and callers must test it against 0 rather than 1.
    if (left != nullptr)
        *left = AG_FFX_SIDE_VERDICT{};
    if (right != nullptr)
        *right = AG_FFX_SIDE_VERDICT{};
    if (left == nullptr || right == nullptr || d == nullptr ||
        !crossVertexTanArgs(edge, hit, next, nextHit, nOwn, nOther))
        return 1;
    AG_EDGE_POINT Ep, Eq;
    AG_EDGE_PARTNER Fp, Fq;
    crossVertexPoint(edge, hit, &Ep, &Fp);
    crossVertexPoint(next, nextHit, &Eq, &Fq);
    // One direction fills slot 0 only, so slot 1 of both results is not read.
    AG_FFX_VERTEX_CLASS R1{}, R2{};
    int st = 0;
    ag_ffx_classify_vertex(side, edge, &Ep, next, &Eq, d, b, c, nOwn, nOther, gridOwn, gridOther,
                           &R1, &R2, &st);
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        return 1;
    }
    *left = crossVertexSlot(R1, 0);
    *right = crossVertexSlot(R2, 0);
    return 0;
}

int ag_ffx_side_classify_tan2(int side, AG_TEDGE* edge, AG_EDGE_HIT* hit, AG_TEDGE* next,
                              AG_EDGE_HIT* nextHit, const double* d1, const double* d2,
                              const double* nOwn, const double* nOther, AG_DERIV_NODE* gridOwn,
                              AG_DERIV_NODE* gridOther, AG_FFX_SIDE_VERDICT2* left,
                              AG_FFX_SIDE_VERDICT2* right, int* status) {
    // Both slots of both results are cleared before the input checks, so a caller that sees an
    // error still holds empty verdicts.
    if (left != nullptr)
        *left = AG_FFX_SIDE_VERDICT2{};
    if (right != nullptr)
        *right = AG_FFX_SIDE_VERDICT2{};
    if (left == nullptr || right == nullptr || d1 == nullptr || d2 == nullptr ||
        !crossVertexTanArgs(edge, hit, next, nextHit, nOwn, nOther))
        return 1;
    AG_EDGE_POINT Ep, Eq;
    AG_EDGE_PARTNER Fp, Fq;
    crossVertexPoint(edge, hit, &Ep, &Fp);
    crossVertexPoint(next, nextHit, &Eq, &Fq);
    AG_FFX_VERTEX_CLASS R1{}, R2{};
    int st = 0;
    ag_ffx_classify_vertex2(side, edge, &Ep, next, &Eq, d1, d2, nOwn, nOther, gridOwn, gridOther,
                            &R1, &R2, &st);
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        return 1;
    }
    // Two branch directions can give two crossings on each side, so both slots are carried over. A
    // slot with flag 0 is empty.
    for (int k = 0; k < 2; ++k) {
        left->entry[k] = crossVertexSlot(R1, k);
        right->entry[k] = crossVertexSlot(R2, k);
    }
    return 0;
}

namespace {

// What one tangent-vertex record needs beyond the shared frame.
struct CrossVertexTanCtx {
    bool sideB;
    AG_FACE* faceA;
    AG_FACE* faceB;
    AG_EDGE_HIT* h;
    // This and the pointers below are borrowed: they point into the hit, its side record and the
    // derivative records on the builder's stack. The context must not outlive that call.
    const double* uvOwn;
    const double* uvOther;
    const double* SuOwn;
    const double* SvOwn;
    const double* SuOther;
    const double* SvOther;
    // The contact code from the side record. It goes into each record built from this context,
    // where plain crossings store 0.
    int kind;
    // Stays 0 until a flagged verdict makes an id necessary; it must be set before the first
    // record is written.
    int id;
    AG_FFX_VERTEX_GROUP** groups;
};

// One record in direction dir (negated when sign < 0); false when a (u, v)
// direction cannot be had.
bool crossVertexTanRecord(const CrossVertexTanCtx& c, const double* dir, int sign, bool left,
                          const AG_FFX_SIDE_VERDICT& v, AG_TEDGE* te, double t) {
    AG_FFX_VERTEX r{};
    r.vid0 = r.vid1 = c.id;
    std::memcpy(r.pt, c.h->P, sizeof r.pt);
    for (int i = 0; i < 3; ++i)
        r.dir[i] = sign < 0 ? -dir[i] : dir[i];
    double duvOwn[2], duvOther[2];
    int st = 0;
    // Uses r.dir after the sign was applied, not dir, so the (u, v) directions point the same way
    // as the 3-D one.
    ag_dir_to_uv(r.dir, c.SuOwn, c.SvOwn, duvOwn, &st);
    if (st != 0)
        return false;
    ag_dir_to_uv(r.dir, c.SuOther, c.SvOther, duvOther, &st);
    if (st != 0)
        return false;
    const int leaving = left ? 2 : -2;
    // Left and right set the end code, independent of sign. A left record on A with a negative
    // sign has the reversed direction but still end 2.
    r.end = c.sideB ? -leaving : leaving;
    r.kind = c.kind;
    std::memcpy(r.uvA, c.sideB ? c.uvOther : c.uvOwn, sizeof r.uvA);
    std::memcpy(r.uvB, c.sideB ? c.uvOwn : c.uvOther, sizeof r.uvB);
    std::memcpy(r.duvA, c.sideB ? duvOther : duvOwn, sizeof r.duvA);
    std::memcpy(r.duvB, c.sideB ? duvOwn : duvOther, sizeof r.duvB);
    ag_ffx_vertex_side_codes(&r, c.faceA, c.faceB, v.side == -1 && !c.sideB,
                             v.side == -1 && c.sideB);
    if (c.sideB) {
        r.oteB = v.onEdge != 0 ? te : nullptr;
        r.tB = t;
        r.sideB = v.side;
    } else {
        r.oteA = v.onEdge != 0 ? te : nullptr;
        r.tA = t;
        r.sideA = v.side;
    }
    ag_ffx_group_add(c.groups, c.faceA, c.faceB, ag_ffx_vertex_new(&r));
    return true;
}

// Builds records where the faces are tangent, so the direction comes from second derivatives. Step
// codes: 0 done or nothing to do, 1 missing input or no grid, 2 direction search failed, 3 and 5
// classifier error, 4 side codes unusable, 6 no (u, v) direction. Only 3 and 5 write the status.
int crossVertexTangent(bool sideB, AG_TEDGE* E, AG_EDGE_HIT* h, AG_TEDGE* E2, AG_EDGE_HIT* h2,
                       AG_HIT_GROUPS* hitGroups, int* counter, AG_FFX_VERTEX_GROUP** groups,
                       int* status) {
    if (status != nullptr && *status != 0)
        return 0;
    if (E == nullptr || h == nullptr || E2 == nullptr || h2 == nullptr || h->sides == nullptr ||
        counter == nullptr || groups == nullptr)
        return 1;
    AG_HIT_SIDE* sr = h->sides;
    AG_FACE* own = ag_tedge_face(E);
    AG_FACE* other = sr->face;
    const double* uvOwn = E->edge != nullptr ? h->uv : h->uv2;
    const int kind = E->edge != nullptr ? sr->cc_own : sr->cc_twin;
    AG_DERIV_REC2 recOwn{}, recOther{};
    // The node pointers refer to the records above, which stay on the stack until the end. Their
    // d[1] and d[2] later serve as the u and v tangents, so no separate frame is evaluated.
    AG_DERIV_NODE* gOwn = ag_deriv_rec2_init(&recOwn);
    AG_DERIV_NODE* gOther = ag_deriv_rec2_init(&recOther);
    double nOwn[3], nOther[3];
    if (own == nullptr || other == nullptr || !ag_face_point_grid(uvOwn, own, gOwn, nOwn) ||
        !ag_face_point_grid(sr->uv, other, gOther, nOther))
        return 1;
    AG_FACE* faceA = sideB ? other : own;
    AG_FACE* faceB = sideB ? own : other;
    const double* NA = sideB ? nOther : nOwn;
    double d1[3], d2[3];
    int st = 0;
    // The grids are handed over as A then B, whichever face owns the edge.
    const int n = ag_srf_touch_dirs(sideB ? gOther : gOwn, sideB ? gOwn : gOther, d1, d2, &st);
    if (st != 0)
        return 2;
    if (n == 0)
        return 0;
    // The order of the pair matters below, where left records use d1 and right records d2. Faces
    // whose flip bits differ exchange the two; when d1 and d2 are equal this changes nothing.
    if (ag_face_flip_bit(faceA) != ag_face_flip_bit(faceB)) {
        double tmp[3];
        std::memcpy(tmp, d1, sizeof tmp);
        std::memcpy(d1, d2, sizeof tmp);
        std::memcpy(d2, tmp, sizeof tmp);
    }
    double c12[3];
    ag_v_cross(d1, d2, c12);
    // Two branches need a count of 2 and a clear angle between them, measured along A's normal.
    // The absolute value makes the test independent of the swap above. If it fails, the point is
    // handled as a single branch along d1.
    const bool two = n == 2 && std::fabs(ag_v_dot(c12, NA, 3)) >= ag_tol_angle_sin;
    CrossVertexTanCtx c{sideB,       faceA,         faceB,         h,    uvOwn, sr->uv, recOwn.d[1],
                        recOwn.d[2], recOther.d[1], recOther.d[2], kind, 0,     groups};
    const int side = sideB ? 1 : 0;
    if (two) {
        AG_FFX_SIDE_VERDICT2 L{}, R{};
        ag_ffx_side_classify_tan2(side, E, h, E2, h2, d1, d2, nOwn, nOther, gOwn, gOther, &L, &R,
                                  &st);
        if (st != 0) {
            if (status != nullptr)
                *status = st;
            return 3;
        }
        // One flagged slot among the four is enough to go on; with none, no id is used up.
        bool any = false;
        for (int k = 0; k < 2; ++k)
            any = any || L.entry[k].flag != 0 || R.entry[k].flag != 0;
        if (!any)
            return 0;
        c.id = crossVertexTakeId(E, h, E2, h2, hitGroups, counter);
        // The slot does not choose the direction: both left slots go with d1 and both right slots
        // with d2. The slot's flag gives the sense, so -1 in a left slot makes a record along -d1.
        for (int k = 0; k < 2; ++k) {
            if (L.entry[k].flag != 0 &&
                !crossVertexTanRecord(c, d1, L.entry[k].flag, true, L.entry[k], E, h->t))
                return 6;
            if (R.entry[k].flag != 0 &&
                !crossVertexTanRecord(c, d2, R.entry[k].flag, false, R.entry[k], E2, h2->t))
                return 6;
        }
        return 0;
    }
    // One direction: both surfaces must bend away from each other across it.
    int code = 0, code2 = 0, failed = 0;
    // 1 when the two normals point into the same half-space. Normals (0, 0, 1) and (0, 0, -1) have
    // the dot product -1 and give 0; so do perpendicular ones.
    const int agree = ag_v_dot(nOwn, nOther, 3) > 0.0 ? 1 : 0;
    ag_srf_pair_side_classify(d1, agree, ag_face_flip_bit(own), uvOwn,
                              static_cast<AG_SURFACE*>(own->srf), ag_face_flip_bit(other), sr->uv,
                              static_cast<AG_SURFACE*>(other->srf), &code, &code2, &failed);
    // The codes are passed on as the side signs b and c, which have to be 2 or -2. Any other value
    // stops here, before an id is taken.
    if (failed != 0 || (code != 2 && code != -2) || (code2 != 2 && code2 != -2))
        return 4;
    AG_FFX_SIDE_VERDICT l{}, r{};
    ag_ffx_side_classify_tan1(side, E, h, E2, h2, d1, code, code2, nOwn, nOther, gOwn, gOther, &l,
                              &r, &st);
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        return 5;
    }
    if (l.flag == 0 && r.flag == 0)
        return 0;
    c.id = crossVertexTakeId(E, h, E2, h2, hitGroups, counter);
    // Both records lie on the same branch, so they share one sense. With flags 1 and -1 the sign
    // is -1 and both records run along -d1; they differ in their end code.
    const int sign = l.flag < 0 || r.flag < 0 ? -1 : 1;
    if (l.flag != 0 && !crossVertexTanRecord(c, d1, sign, true, l, E, h->t))
        return 6;
    if (r.flag != 0 && !crossVertexTanRecord(c, d1, sign, false, r, E2, h2->t))
        return 6;
    return 0;
}

} // namespace

int ag_ffx_tangent_vertex_a(AG_TEDGE* E, AG_EDGE_HIT* h, AG_TEDGE* E2, AG_EDGE_HIT* h2,
                            AG_HIT_GROUPS* hitGroups, int* counter, AG_FFX_VERTEX_GROUP** groups,
                            int* status) {
    return crossVertexTangent(false, E, h, E2, h2, hitGroups, counter, groups, status);
}

int ag_ffx_tangent_vertex_b(AG_TEDGE* E, AG_EDGE_HIT* h, AG_TEDGE* E2, AG_EDGE_HIT* h2,
                            AG_HIT_GROUPS* hitGroups, int* counter, AG_FFX_VERTEX_GROUP** groups,
                            int* status) {
    return crossVertexTangent(true, E, h, E2, h2, hitGroups, counter, groups, status);
}

// Finds the side record for a face and moves the list head to it, which is how callers choose what
// the classifiers read next. Returns null and leaves the head alone when the face has no record.
AG_HIT_SIDE* ag_ffx_hit_side_for(AG_EDGE_HIT* h, AG_FACE* face, const double* uv) {
    if (h == nullptr || h->sides == nullptr || face == nullptr)
        return nullptr;
    AG_HIT_SIDE* first = nullptr;
    AG_HIT_SIDE* match = nullptr;
    int count = 0;
    AG_HIT_SIDE* s = h->sides;
    // Limits the walk to 100000 steps in case the links never lead back to the head; a null link
    // also ends it.
    int guard = 0;
    do {
        if (s->face == face) {
            ++count;
            if (first == nullptr)
                first = s;
            // The distance is the sum of both differences: 0.6 of the tolerance in u and again in
            // v makes 1.2 and does not match.
            if (match == nullptr && uv != nullptr &&
                std::fabs(s->uv[0] - uv[0]) + std::fabs(s->uv[1] - uv[1]) <= ag_tol_param)
                match = s;
        }
        s = s->next;
    } while (s != nullptr && s != h->sides && ++guard < 100000);
    // The (u, v) test matters only when the face occurs more than once, as when it meets itself
    // along a seam. With records at (0, 0) and (1, 0), a query at (1, 0) takes the second. A
    // single record is taken even if its (u, v) is off, and without a match the first one wins.
    AG_HIT_SIDE* found = count > 1 && match != nullptr ? match : first;
    if (found != nullptr)
        h->sides = found;
    return found;
}

namespace {

int crossVertexSideCount(AG_TEDGE* te, int twoSides) {
    // The twin's side is counted when the caller asks for it or when both halves bound the same
    // face. In that case the point has two (u, v) positions on one face, and each needs its own
    // pass.
    if (te->twin == nullptr)
        return 1;
    return twoSides != 0 || ag_tedge_face(te->twin) == ag_tedge_face(te) ? 2 : 1;
}

} // namespace

int ag_ffx_edge_edge_vertices(AG_TEDGE* eA, AG_EDGE_HIT* hA, AG_TEDGE* eB, AG_EDGE_HIT* hB,
                              int* counter, AG_FFX_VERTEX_GROUP** groups, int twoSides,
                              int* status) {
    // Step codes: 0 done or status already set, 1 and 4 a frame on A or B, 2 missing input or no
    // side record, 3 contact codes differ, 5 no cross direction, 6 and 7 classifier on A or B, 8
    // edge-on-face pair, 9 and 10 (u, v) direction, 11 tangent pair. A failure in a later face
    // pair leaves the records of earlier ones in the groups.
    if (status != nullptr && *status != 0)
        return 0;
    if (eA == nullptr || hA == nullptr || eB == nullptr || hB == nullptr || counter == nullptr ||
        groups == nullptr)
        return 2;
    // Moves both hits to their midpoint for good, so records reached from either edge share one
    // point: z values 0 and 0.002 both become 0.001. The sum is formed before either is
    // overwritten.
    for (int k = 0; k < 3; ++k)
        hA->P[k] = hB->P[k] = 0.5 * (hA->P[k] + hB->P[k]);
    const int nA = crossVertexSideCount(eA, twoSides);
    const int nB = crossVertexSideCount(eB, twoSides);
    // Visits up to four face pairs, two sides of A's edge times two of B's. Index 0 is the edge
    // passed in and reads uv, index 1 its twin and reads uv2.
    for (int i = 0; i < nA; ++i) {
        AG_TEDGE* EA = i == 0 ? eA : eA->twin;
        AG_FACE* faceA = ag_tedge_face(EA);
        const double* uvA = i == 0 ? hA->uv : hA->uv2;
        for (int j = 0; j < nB; ++j) {
            AG_TEDGE* EB = j == 0 ? eB : eB->twin;
            AG_FACE* faceB = ag_tedge_face(EB);
            const double* uvB = j == 0 ? hB->uv : hB->uv2;
            // Repeated for each face pair because the search moves the list heads the classifiers
            // rely on. A's hit is searched for B's face with B's (u, v), and the other way round.
            AG_HIT_SIDE* sA = ag_ffx_hit_side_for(hA, faceB, uvB);
            AG_HIT_SIDE* sB = ag_ffx_hit_side_for(hB, faceA, uvA);
            if (sA == nullptr || sB == nullptr)
                return 2;
            const int cA = i == 0 ? sA->cc_own : sA->cc_twin;
            const int cB = j == 0 ? sB->cc_own : sB->cc_twin;
            // Both codes describe the contact of the same two faces at one point, seen from either
            // edge. If they differ, no common case can be chosen.
            if (cA != cB)
                return 3;
            // Codes 1 and -1 go to the tangent pair builder, other non-zero codes to the
            // edge-on-face one, and 0 goes on below. The helpers count as failed if they return
            // non-zero or raise the status.
            if (cA == 1 || cA == -1) {
                if (ag_ffx_tangent_vertex_pair(EA, hA, EA, hA, nullptr, EB, hB, EB, hB, counter,
                                               groups, status) != 0 ||
                    (status != nullptr && *status != 0))
                    return 11;
                continue;
            }
            if (cA != 0) {
                if (ag_ffx_edge_on_face_vertex_pair(EA, hA, EA, hA, nullptr, EB, hB, EB, hB,
                                                    counter, groups, status) != 0 ||
                    (status != nullptr && *status != 0))
                    return 8;
                continue;
            }
            double PA[3], SuA[3], SvA[3], NA[3], PB[3], SuB[3], SvB[3], NB[3];
            if (ag_face_point_frame(uvA[0], uvA[1], faceA, PA, SuA, SvA, NA) < 0)
                return 1;
            if (ag_face_point_frame(uvB[0], uvB[1], faceB, PB, SuB, SvB, NB) < 0)
                return 4;
            double T[3];
            if (ag_v_unit_cross_test(NB, NA, T) != 0)
                return 5;
            // The classifiers read each hit's side records from the edge's
            // point of view; the heads were chosen above.
            AG_FFX_SIDE_VERDICT la{}, ra{}, lb{}, rb{};
            int st = 0;
            ag_ffx_side_classify(0, EA, hA, EA, hA, NA, NB, &la, &ra, &st);
            if (st != 0) {
                if (status != nullptr)
                    *status = st;
                return 6;
            }
            ag_ffx_side_classify(1, EB, hB, EB, hB, NB, NA, &lb, &rb, &st);
            if (st != 0) {
                if (status != nullptr)
                    *status = st;
                return 7;
            }
            // B's verdicts are crosswise because its edge is classified along -T: A's left belongs
            // with B's right. The crossing must be confirmed by both edges with equal flags. If
            // la.flag is 1 and rb.flag is 0, the curve does not leave here on both faces and no
            // record is made.
            const bool leave = la.flag != 0 && rb.flag != 0 && la.flag == rb.flag;
            const bool arrive = ra.flag != 0 && lb.flag != 0 && ra.flag == lb.flag;
            if (!leave && !arrive)
                continue;
            const int id = ag_ffx_vid_search(hA, hA, counter);
            // The id is looked up through hA, so it has to be copied to keep both hits on one
            // vertex.
            hB->level = id;
            double duvA[2], duvB[2];
            ag_dir_to_uv(T, SuA, SvA, duvA, &st);
            if (st != 0)
                return 9;
            ag_dir_to_uv(T, SuB, SvB, duvB, &st);
            if (st != 0)
                return 10;
            for (int k = 0; k < 2; ++k) {
                if (k == 0 ? !leave : !arrive)
                    continue;
                const AG_FFX_SIDE_VERDICT& va = k == 0 ? la : ra;
                const AG_FFX_SIDE_VERDICT& vb = k == 0 ? rb : lb;
                AG_FFX_VERTEX r{};
                r.vid0 = r.vid1 = id;
                std::memcpy(r.pt, hA->P, sizeof r.pt);
                std::memcpy(r.dir, T, sizeof r.dir);
                // No sign change for B here: the choice of verdicts above already accounts for it,
                // and the code is given as A sees it.
                r.end = k == 0 ? 2 : -2;
                std::memcpy(r.uvA, uvA, sizeof r.uvA);
                std::memcpy(r.uvB, uvB, sizeof r.uvB);
                std::memcpy(r.duvA, duvA, sizeof r.duvA);
                std::memcpy(r.duvB, duvB, sizeof r.duvB);
                ag_ffx_vertex_side_codes(&r, faceA, faceB, va.side == -1, vb.side == -1);
                // Both edges are recorded whatever onEdge says, because the vertex lies on both of
                // them. The builders for a single edge record it only when onEdge is set.
                r.oteA = EA;
                r.oteB = EB;
                r.tA = hA->t;
                r.tB = hB->t;
                r.sideA = va.side;
                r.sideB = vb.side;
                ag_ffx_group_add(groups, faceA, faceB, ag_ffx_vertex_new(&r));
            }
        }
    }
    return 0;
}
