#include "Components/Geometry/Projection/agFfxCrossVertex.h"

#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Projection/agEdgeHits.h"
#include "Components/Geometry/Projection/agFfxBoundaryVertices.h"
#include "Components/Geometry/Projection/agFfxClassify.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/SurfaceIntersection/agCnormDirections.h"

#include <cstring>

namespace {

AG_FACE* crossVertexFaceOf(AG_TEDGE* te) {
    return te != nullptr && te->owner != nullptr ? te->owner->owner : nullptr;
}

int crossVertexFlip(AG_FACE* face) {
    return face != nullptr && face->flipnorm != 0 ? 1 : 0;
}

// The edge point and its face-side record the edge-point classifier reads,
// filled from a hit as seen from the given edge.
void crossVertexPoint(AG_TEDGE* te, AG_EDGE_HIT* h, AG_EDGE_POINT* E, AG_EDGE_PARTNER* F) {
    const bool own = te->edge != nullptr;
    AG_HIT_SIDE* s = h->sides;
    *E = AG_EDGE_POINT{};
    *F = AG_EDGE_PARTNER{};
    E->next = E->prev = E;
    E->kind = 1;
    E->id = h->level;
    std::memcpy(E->P, h->P, sizeof E->P);
    std::memcpy(E->Q, h->P, sizeof E->Q);
    std::memcpy(E->uv0, own ? h->uv : h->uv2, sizeof E->uv0);
    std::memcpy(E->uv1, own ? h->uv2 : h->uv, sizeof E->uv1);
    E->t = h->t;
    E->t1 = h->t;
    E->t2 = h->t;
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

AG_FFX_SIDE_VERDICT crossVertexVerdict(const AG_FFX_EDGE_CLASS& r) {
    return AG_FFX_SIDE_VERDICT{r.flag, r.onEdge, r.along};
}

// Which face the hit's edge is on decides the roles: A's edges give records
// leaving along T for a left verdict; B's edges are classified along -T, so
// their left verdict arrives.
void crossVertexBuild(bool sideB, AG_TEDGE* edge, AG_EDGE_HIT* hit, int* counter,
                      AG_FFX_VERTEX_GROUP** groups, int* status) {
    if (status == nullptr || *status != 0 || edge == nullptr || hit == nullptr ||
        hit->sides == nullptr || counter == nullptr || groups == nullptr)
        return;
    AG_HIT_SIDE* sr = hit->sides;
    AG_FACE* other = sr->face;
    if (other == nullptr)
        return;
    double Po[3], Suo[3], Svo[3], No[3];
    bool otherFramed = false;
    for (int i = 0; i < 2; ++i) {
        AG_TEDGE* E = i == 0 ? edge : edge->twin;
        if (E == nullptr)
            return;
        AG_FACE* own = crossVertexFaceOf(E);
        if (own == nullptr)
            return;
        const double* uvOwn = i == 0 ? hit->uv : hit->uv2;
        const int cls = i == 0 ? sr->cc_own : sr->cc_twin;
        if (cls == 1 || cls == -1)
            continue; // touching faces: the tangent builder's case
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
        const double* NB = sideB ? N : No;
        double T[3];
        if (ag_v_unit_cross_test(NB, NA, T) != 0)
            return; // parallel or degenerate normals: no direction, nothing built
        AG_FFX_SIDE_VERDICT left{}, right{};
        int st = 0;
        ag_ffx_side_classify(sideB ? 1 : 0, E, hit, E, hit, N, No, &left, &right, &st);
        if (st != 0) {
            *status = st;
            return;
        }
        if (left.flag == 0 && right.flag == 0)
            continue;
        if (hit->level == 0)
            hit->level = ++*counter;
        const int id = hit->level;
        double duvOwn[2], duvOther[2];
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
            r.end = sideB ? -leaving : leaving;
            r.kind = 0;
            std::memcpy(r.uvA, sideB ? sr->uv : uvOwn, sizeof r.uvA);
            std::memcpy(r.uvB, sideB ? uvOwn : sr->uv, sizeof r.uvB);
            std::memcpy(r.duvA, sideB ? duvOther : duvOwn, sizeof r.duvA);
            std::memcpy(r.duvB, sideB ? duvOwn : duvOther, sizeof r.duvB);
            r.lhs = crossVertexFlip(faceA);
            r.rhs = crossVertexFlip(faceB) != 0 ? 0 : 1;
            if (v.side == -1) {
                if (sideB)
                    r.rhs = 1 - r.rhs;
                else
                    r.lhs = 1 - r.lhs;
            }
            if (sideB) {
                r.oteB = v.onEdge != 0 ? E : nullptr;
                r.tB = hit->t;
                r.sideB = v.side;
            } else {
                r.oteA = v.onEdge != 0 ? E : nullptr;
                r.tA = hit->t;
                r.sideA = v.side;
            }
            if (ag_ffx_group_add(groups, faceA, faceB, ag_ffx_vertex_new(&r)) == 0)
                return;
        }
    }
}

} // namespace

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
    AG_EDGE_POINT Ep, Eq;
    AG_EDGE_PARTNER Fp, Fq;
    crossVertexPoint(edge, hit, &Ep, &Fp);
    crossVertexPoint(next, nextHit, &Eq, &Fq);
    AG_FFX_EDGE_CLASS R1{}, R2{};
    int st = 0;
    const int r = ag_ffx_classify_edge_point(side, edge, &Ep, next, &Eq, nOwn, nOther, &R1, &R2, &st);
    if (st != 0 && status != nullptr)
        *status = st;
    if (r != 0)
        return 1;
    *left = crossVertexVerdict(R1);
    *right = crossVertexVerdict(R2);
    return 0;
}

void ag_ffx_cross_vertex_a(AG_TEDGE* edge, AG_EDGE_HIT* hit, AG_HIT_GROUPS* /*otherGroups*/,
                           int* counter, AG_FFX_VERTEX_GROUP** groups, int* status) {
    crossVertexBuild(false, edge, hit, counter, groups, status);
}

void ag_ffx_cross_vertex_b(AG_TEDGE* edge, AG_EDGE_HIT* hit, AG_HIT_GROUPS* /*otherGroups*/,
                           int* counter, AG_FFX_VERTEX_GROUP** groups, int* status) {
    crossVertexBuild(true, edge, hit, counter, groups, status);
}

namespace {

// A corner of one face's boundary between E and N: the two edges are
// classified together; the left record belongs to E, the right one to N.
int crossVertexCorner(bool sideB, AG_EDGE_HIT* h, AG_TEDGE* E, AG_TEDGE* N, AG_EDGE_HIT* hN,
                      int* counter, AG_FFX_VERTEX_GROUP** groups, int* status) {
    if (status != nullptr && *status != 0)
        return 0;
    if (h == nullptr || hN == nullptr || E == nullptr || N == nullptr || h->sides == nullptr ||
        hN->sides == nullptr || counter == nullptr || groups == nullptr)
        return 5;
    AG_HIT_SIDE* sr = h->sides;
    AG_FACE* own = crossVertexFaceOf(E);
    AG_FACE* other = sr->face;
    const double* uvOwn = E->edge != nullptr ? h->uv : h->uv2;
    double P[3], Su[3], Sv[3], Nn[3], Po[3], Suo[3], Svo[3], No[3];
    // Step codes name A's frame 1 and B's 2 whichever face owns the corner.
    const int ownCode = sideB ? 2 : 1;
    if (sideB && (other == nullptr || ag_face_point_frame(sr->uv[0], sr->uv[1], other, Po, Suo,
                                                          Svo, No) < 0))
        return 1;
    if (own == nullptr || ag_face_point_frame(uvOwn[0], uvOwn[1], own, P, Su, Sv, Nn) < 0)
        return ownCode;
    if (!sideB && (other == nullptr || ag_face_point_frame(sr->uv[0], sr->uv[1], other, Po, Suo,
                                                           Svo, No) < 0))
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
    const int id = ag_ffx_vid_search(h, hN, counter);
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
        r.lhs = crossVertexFlip(faceA);
        r.rhs = crossVertexFlip(faceB) != 0 ? 0 : 1;
        if (v.side == -1) {
            if (sideB)
                r.rhs = 1 - r.rhs;
            else
                r.lhs = 1 - r.lhs;
        }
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
                               AG_HIT_GROUPS* /*otherGroups*/, int* counter,
                               AG_FFX_VERTEX_GROUP** groups, int* status) {
    return crossVertexCorner(false, h, E, N, hN, counter, groups, status);
}

int ag_ffx_corner_cross_vertex_b(AG_EDGE_HIT* h, AG_TEDGE* E, AG_TEDGE* N, AG_EDGE_HIT* hN,
                                 AG_HIT_GROUPS* /*otherGroups*/, int* counter,
                                 AG_FFX_VERTEX_GROUP** groups, int* status) {
    return crossVertexCorner(true, h, E, N, hN, counter, groups, status);
}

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
        if (ag_v_len(c, 3) < ag_tol_angle_sin) {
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
    for (int k = 0; k < 2; ++k) {
        left->entry[k] = crossVertexSlot(R1, k);
        right->entry[k] = crossVertexSlot(R2, k);
    }
    return 0;
}
