/*
 * Sorts each hit of two faces' trimming edges into a case and hands it to the builder for that
 * case. ag_ffx_boundary_vertices walks A's hit groups, then B's; where a hit lies on its own edge,
 * and where its first side record puts it on the other face, picks the case. Builders append
 * records to shared vertex groups and draw ids from one counter. A hit keeps its vertex id in
 * `level`, where 0 means none yet, so hits at one point can share a vertex.
 * ag_ffx_edge_in_face_vertices is a separate entry that works on pairs of neighbouring hits
 * instead of single ones.
 */
#include "Components/Geometry/IntersectionCurves/agFfxVertexDriver.h"

#include "Components/Geometry/IntersectionCurves/agFfxEdgeVertex.h"
#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agEdgeHits.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Projection/agFfxBoundaryVertices.h"
#include "Components/Geometry/Projection/agFfxCrossVertex.h"
#include "Components/Geometry/Projection/agFfxEdgeOnFace.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Surfaces/agShellOrient.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Limit handed to every ring walk here: 1 << 20 = 1048576 members.
constexpr int kVertexDriverRingLimit = 1 << 20;

// Copies the member pointers into a vector first, so a loop over the result does not depend on the
// ring's links while builders run.
template <class T> std::vector<T*> vertexDriverMembers(T* head) {
    return agring::members(head, kVertexDriverRingLimit);
}

// A null holder gives an empty list, so callers can loop without a test of their own.
std::vector<AG_HIT_GROUP*> vertexDriverGroups(AG_HIT_GROUPS* holder) {
    return holder != nullptr ? vertexDriverMembers(holder->first) : std::vector<AG_HIT_GROUP*>{};
}

// A seam edge has its twin on the same face and counts both sides even with twoSides 0; an edge
// shared with another face counts its twin only when twoSides is set. te must not be null.
int vertexDriverSideCount(AG_TEDGE* te, int twoSides) {
    if (te->twin == nullptr)
        return 1;
    // Example: twoSides 0 and a twin on a neighbouring face give 1; the same twin across a seam
    // gives 2.
    return twoSides != 0 || ag_tedge_face(te->twin) == ag_tedge_face(te) ? 2 : 1;
}

bool vertexDriverAtEnd(double t, AG_TEDGE* te) {
    const int e = ag_tedge_param_at_end(t, te);
    return e == -1 || e == 1;
}

// At a pole many (u, v) values share one 3-D point, so directions in (u, v) mean little there. A
// null face counts as not on a pole.
bool vertexDriverOnPole(AG_FACE* face, const double* uv) {
    return face != nullptr &&
           ag_srf_uv_pole_code(static_cast<AG_SURFACE*>(face->srf), uv[0], uv[1]) != 0;
}

// A corner of one face's boundary with the point inside the other face.
int vertexDriverCorner(bool bSide, AG_TEDGE* E, AG_EDGE_HIT* h, AG_HIT_GROUPS* hitGroups,
                       int* counter, AG_FFX_VERTEX_GROUP** groups, int twoSides, int* status) {
    // An earlier failure makes this a no-op that returns 0; the caller sees that failure only
    // through *status.
    if (status == nullptr || *status != 0)
        return 0;
    if (E == nullptr || h == nullptr || h->sides == nullptr)
        return 1;
    const int nSides = vertexDriverSideCount(E, twoSides);
    // At most one side is worked on: the first that is not skipped returns on every path below.
    for (int i = 0; i < nSides; ++i) {
        AG_TEDGE* Ei = i == 0 ? E : E->twin;
        if (ag_tedge_param_side(h->t, Ei) == 0)
            continue; // h starts this side: its corner belongs to the edge before
        AG_TEDGE* N = ag_tedge_loop_next(Ei);
        AG_EDGE_HIT* hN = ag_ffx_end_hit(0, N, hitGroups);
        if (N == nullptr || hN == nullptr)
            return 1;
        // A hit carries its data once per side: uv with cc_own for E itself, uv2 with cc_twin for
        // the twin. Both picks must follow the same i, or a seam hit would be classified on one
        // side and placed on the other.
        const double* uv = i == 0 ? h->uv : h->uv2;
        if (vertexDriverOnPole(ag_tedge_face(Ei), uv))
            return 2;
        const int cls = i == 0 ? h->sides->cc_own : h->sides->cc_twin;
        // Class 0: the faces cut at the corner. The builder's own code is folded into 3, whether
        // it came back as a return value or as a raised status.
        if (cls == 0) {
            const int rc =
                bSide
                    ? ag_ffx_corner_cross_vertex_b(h, Ei, N, hN, hitGroups, counter, groups, status)
                    : ag_ffx_corner_cross_vertex(h, Ei, N, hN, hitGroups, counter, groups, status);
            return rc != 0 || *status != 0 ? 3 : 0;
        }
        // Classes 1 and -1: the faces touch here, so their normals give no crossing direction and
        // the tangent builders take over.
        if (cls == 1 || cls == -1) {
            const int rc =
                bSide ? ag_ffx_tangent_vertex_b(Ei, h, N, hN, hitGroups, counter, groups, status)
                      : ag_ffx_tangent_vertex_a(Ei, h, N, hN, hitGroups, counter, groups, status);
            return rc != 0 || *status != 0 ? 4 : 0;
        }
        // What is left is coinciding faces. Only A's corners go on to a builder, so the pass over
        // B's edges adds nothing for them.
        if (bSide)
            return 0;
        const int rc = ag_ffx_edge_on_face_vertex(Ei, h, N, hN, hitGroups, counter, groups, status);
        return rc != 0 || *status != 0 ? 5 : 0;
    }
    // Reached only when h starts every side looked at; the corner is then handled from the hit
    // that ends the edge before.
    return 0;
}

} // namespace

int ag_ffx_corner_vertices_a(AG_TEDGE* E, AG_EDGE_HIT* h, AG_HIT_GROUPS* hitGroups, int* counter,
                             AG_FFX_VERTEX_GROUP** groups, int twoSides, int* status) {
    return vertexDriverCorner(false, E, h, hitGroups, counter, groups, twoSides, status);
}

int ag_ffx_corner_vertices_b(AG_TEDGE* E, AG_EDGE_HIT* h, AG_HIT_GROUPS* hitGroups, int* counter,
                             AG_FFX_VERTEX_GROUP** groups, int twoSides, int* status) {
    return vertexDriverCorner(true, E, h, hitGroups, counter, groups, twoSides, status);
}

int ag_ffx_corner_corner_vertices(AG_TEDGE* E, AG_EDGE_HIT* h, AG_HIT_GROUPS* groupsA,
                                  AG_HIT_GROUPS* groupsB, int* counter,
                                  AG_FFX_VERTEX_GROUP** groups, int twoSides, int* status) {
    if (status == nullptr || *status != 0)
        return 0;
    if (E == nullptr || h == nullptr || h->sides == nullptr || counter == nullptr ||
        groups == nullptr)
        return 1;
    // Only h's first side record is used; it names both B's edge D and B's face at the corner.
    AG_HIT_SIDE* s = h->sides;
    const int nSides = vertexDriverSideCount(E, twoSides);
    for (int i = 0; i < nSides; ++i) {
        AG_TEDGE* Ei = i == 0 ? E : E->twin;
        if (ag_tedge_param_side(h->t, Ei) == 0)
            continue;
        AG_FACE* fA = ag_tedge_face(Ei);
        const double* uvA = i == 0 ? h->uv : h->uv2;
        AG_TEDGE* EN = ag_tedge_loop_next(Ei);
        AG_EDGE_HIT* hN = ag_ffx_end_hit(0, EN, groupsA);
        if (fA == nullptr || EN == nullptr || hN == nullptr)
            return 1;
        AG_TEDGE* D = s->bedge;
        AG_FACE* fB = s->face;
        if (D == nullptr || fB == nullptr)
            return 2;
        AG_TEDGE* EBa;
        AG_TEDGE* EBl;
        // D may be either of B's two edges at the corner. When bt is not at D's start, D arrives
        // and its loop successor leaves; when it is, D leaves and its predecessor arrives.
        if (ag_tedge_param_side(s->bt, D) != 0) {
            EBa = D;
            EBl = ag_tedge_loop_next(D);
        } else {
            EBl = D;
            EBa = ag_tedge_loop_prev(D);
        }
        // B's corner is seen through two hits: the end hit of the arriving edge and the start hit
        // of the leaving one.
        AG_EDGE_HIT* gA = ag_ffx_end_hit(1, EBa, groupsB);
        AG_EDGE_HIT* gL = ag_ffx_end_hit(0, EBl, groupsB);
        if (gA == nullptr || gL == nullptr)
            return 3;
        // Only the presence of a record matters here: both B hits must know A's face at A's (u,
        // v), as the classifier and builders below work from these hits.
        if (ag_ffx_hit_side_for(gA, fA, uvA) == nullptr ||
            ag_ffx_hit_side_for(gL, fA, uvA) == nullptr)
            return 4;
        double uvB[2] = {s->uv[0], s->uv[1]};
        if (ag_ffx_hit_side_for(hN, fB, uvB) == nullptr)
            return 5;
        // Makes s the first record of h again after the lookups, since the callees below receive h
        // but not s.
        h->sides = s;
        const int cls = i == 0 ? s->cc_own : s->cc_twin;
        if (cls == 1 || cls == -1) {
            const int rc = ag_ffx_tangent_vertex_pair(Ei, h, EN, hN, groupsA, EBa, gA, EBl, gL,
                                                      counter, groups, status);
            return rc != 0 || *status != 0 ? 14 : 0;
        }
        // Neither cutting nor touching: the faces coincide around the corner.
        if (cls != 0) {
            const int rc = ag_ffx_edge_on_face_vertex_pair(Ei, h, EN, hN, groupsA, EBa, gA, EBl, gL,
                                                           counter, groups, status);
            return rc != 0 || *status != 0 ? 15 : 0;
        }
        double PA[3], SuA[3], SvA[3], NA[3], PB[3], SuB[3], SvB[3], NB[3];
        if (ag_face_point_frame(uvA[0], uvA[1], fA, PA, SuA, SvA, NA) < 0)
            return 6;
        if (ag_face_point_frame(uvB[0], uvB[1], fB, PB, SuB, SvB, NB) < 0)
            return 7;
        double T[3];
        // T is the direction of the intersection curve, the unit vector of NB x NA; the order of
        // the factors fixes its sense. Example: NB = (1, 0, 0) and NA = (0, 0, 1) give T = (0, -1,
        // 0). Parallel normals give no direction and end the case with 8.
        if (ag_v_unit_cross_test(NB, NA, T) != 0)
            return 8;
        AG_FFX_SIDE_VERDICT la{}, ra{}, lb{}, rb{};
        int st = 0;
        // Each face's corner is classified against the other's normal, so the second call swaps
        // the roles: B's arriving and leaving edges, with NB before NA.
        ag_ffx_side_classify(0, Ei, h, EN, hN, NA, NB, &la, &ra, &st);
        if (st != 0) {
            *status = st;
            return 9;
        }
        ag_ffx_side_classify(1, EBa, gA, EBl, gL, NB, NA, &lb, &rb, &st);
        if (st != 0) {
            *status = st;
            return 10;
        }
        // The curve needs room in both faces at once. Going along T, A's left side pairs with B's
        // right side; against it, A's right pairs with B's left.
        const bool leaving = la.flag != 0 && rb.flag != 0;
        const bool arriving = ra.flag != 0 && lb.flag != 0;
        // The faces cut, but the curve enters neither common side. Returning before the id lookup
        // keeps the counter untouched.
        if (!leaving && !arriving)
            return 0;
        // An id already known for this corner is reused, so one point does not become two
        // vertices. Otherwise the counter is raised first: from 7 the new id is 8, and 0 stays
        // free to mean none.
        int id = ag_ffx_vid_search(Ei, h, EN, hN, groupsA);
        if (id == 0)
            id = ++*counter;
        // All four hits take the id, because later steps such as vertexDriverStretchEnd read it
        // from `level`.
        for (AG_EDGE_HIT* x : {h, hN, gA, gL})
            x->level = id;
        double duvA[2], duvB[2];
        // The same 3-D direction T is expressed in each surface's own Su, Sv basis, giving one (u,
        // v) direction per face.
        ag_dir_to_uv(T, SuA, SvA, duvA, &st);
        if (st != 0)
            return 12;
        ag_dir_to_uv(T, SuB, SvB, duvB, &st);
        if (st != 0)
            return 13;
        // k = 0 makes the leaving record, k = 1 the arriving one. Both can arise at one corner and
        // then share the id, point and direction.
        for (int k = 0; k < 2; ++k) {
            if (k == 0 ? !leaving : !arriving)
                continue;
            const AG_FFX_SIDE_VERDICT& va = k == 0 ? la : ra;
            const AG_FFX_SIDE_VERDICT& vb = k == 0 ? rb : lb;
            AG_FFX_VERTEX r{};
            r.vid0 = r.vid1 = id;
            std::memcpy(r.pt, h->P, sizeof r.pt);
            std::memcpy(r.dir, T, sizeof r.dir);
            r.end = k == 0 ? 2 : -2;
            std::memcpy(r.uvA, uvA, sizeof r.uvA);
            std::memcpy(r.uvB, uvB, sizeof r.uvB);
            std::memcpy(r.duvA, duvA, sizeof r.duvA);
            std::memcpy(r.duvB, duvB, sizeof r.duvB);
            ag_ffx_vertex_side_codes(&r, fA, fB, va.side == -1, vb.side == -1);
            // The leaving record names the edge A ends here and the edge B starts here; the
            // arriving record names the other two. Each parameter comes from the hit on the same
            // edge, so edge and parameter must change together.
            r.oteA = k == 0 ? Ei : EN;
            r.oteB = k == 0 ? EBl : EBa;
            r.tA = k == 0 ? h->t : hN->t;
            r.tB = k == 0 ? gL->t : gA->t;
            r.sideA = va.side;
            r.sideB = vb.side;
            ag_ffx_group_add(groups, fA, fB, ag_ffx_vertex_new(&r));
        }
        return 0;
    }
    return 0;
}

// pt, dir, end and kind stay as they are; a caller that needs the sense turned as well does it
// itself, as vertexDriverStretchEnd does.
void ag_ffx_vertex_swap(AG_FFX_VERTEX* v, int flag) {
    if (v == nullptr)
        return;
    std::swap(v->vid0, v->vid1);
    for (int k = 0; k < 2; ++k) {
        std::swap(v->uvA[k], v->uvB[k]);
        std::swap(v->duvA[k], v->duvB[k]);
    }
    std::swap(v->oteA, v->oteB);
    std::swap(v->tA, v->tB);
    std::swap(v->sideA, v->sideB);
    // lhs must be set before rhs is overwritten, as it is the inverse of the old rhs. Example: rhs
    // 1 with flag 1 gives lhs 0 and rhs 1.
    v->lhs = v->rhs != 0 ? 0 : 1;
    v->rhs = flag != 0 ? 1 : 0;
}

namespace {

// The side record of h2 for face whose code before h2 is `before`.
AG_HIT_SIDE* vertexDriverSideBefore(AG_EDGE_HIT* h2, AG_FACE* face, int before) {
    for (AG_HIT_SIDE* s : vertexDriverMembers(h2->sides))
        if (s->face == face && s->before == before)
            return s;
    return nullptr;
}

// One end of a stretch inside the other face: at its start (first) the
// tangents are taken from the right, at its end from the left.
int vertexDriverStretchEnd(AG_TEDGE* E, AG_EDGE_HIT* h, AG_HIT_SIDE* s, AG_HIT_SIDE* sFor,
                           bool first, AG_HIT_GROUPS* groups, AG_HIT_GROUPS* otherGroups,
                           int* counter, AG_FFX_VERTEX_GROUP** vertexGroups, int swap,
                           int* status) {
    AG_FACE* fE = ag_tedge_face(E);
    AG_FACE* fO = s->face;
    int id = h->level;
    // A hit without an id opens a new vertex, and the id is spread to the hits of both faces at
    // this point so that later records there join it. h is then set directly as well.
    if (id == 0) {
        id = ++*counter;
        ag_ffx_hits_assign_vid(groups, id, h->P);
        ag_ffx_hits_assign_vid(otherGroups, id, h->P);
        h->level = id;
    }
    double T[3] = {0, 0, 0};
    // At a kink the two one-sided tangents differ, and only the one on the stretch's own side
    // describes the curve inside the face.
    const int tr =
        first ? ag_eval_tangent(h->t, E->edge, T) : ag_eval_tangent_left(h->t, E->edge, T);
    // One NaN or infinite component makes the sum non-finite, so a single test covers all three.
    if (tr < 0 || !std::isfinite(T[0] + T[1] + T[2]))
        return 1;
    double P[3], Su[3], Sv[3], N[3];
    // The frame is taken at sFor, the record of this end; s belongs to the stretch's start at both
    // ends.
    if (fO == nullptr || ag_face_point_frame(sFor->uv[0], sFor->uv[1], fO, P, Su, Sv, N) < 0)
        return 1;
    AG_FFX_VERTEX r{};
    int st = 0;
    ag_dir_to_uv(T, Su, Sv, r.duvB, &st);
    if (st != 0) {
        *status = st;
        return 1;
    }
    if (ag_face_flip_bit(fO) == 0) {
        r.duvB[0] = -r.duvB[0];
        r.duvB[1] = -r.duvB[1];
    }
    // The pedge's one-sided tangent in the edge's sense along its curve.
    const bool right = first != (E->revedge != 0);
    double d2[3] = {0, 0, 0};
    // A set revedge swaps the side: at a stretch's start with revedge 1 the left tangent of pedge
    // is taken. Without a pedge, duvA stays (0, 0).
    if (E->pedge != nullptr) {
        if ((right ? ag_eval_tangent(h->tt, E->pedge, d2)
                   : ag_eval_tangent_left(h->tt, E->pedge, d2)) < 0)
            return 1;
    }
    r.duvA[0] = d2[0];
    r.duvA[1] = d2[1];
    r.vid0 = r.vid1 = id;
    std::memcpy(r.pt, h->P, sizeof r.pt);
    std::memcpy(r.dir, T, sizeof r.dir);
    // The sign follows edge sense against face flip and turns over between the two ends. Example:
    // revedge 0 and flip 1 give 2 at the start and -2 at the end; with flip 0 it is -2, then 2.
    int end = E->revedge == ag_face_flip_bit(fE) ? -2 : 2;
    r.end = first ? end : -end;
    // Taken from the start's record at both ends, so the two records of a stretch agree in kind.
    r.kind = s->cc_own;
    r.uvA[0] = h->uv[0];
    r.uvA[1] = h->uv[1];
    r.uvB[0] = sFor->uv[0];
    r.uvB[1] = sFor->uv[1];
    ag_ffx_vertex_side_codes(&r, fE, fO);
    r.oteA = E;
    r.tA = h->t;
    if (swap == 0) {
        ag_ffx_group_add(vertexGroups, fE, fO, ag_ffx_vertex_new(&r));
        return 0;
    }
    // The edge belongs to B here. The sense is turned before the slots are exchanged, because
    // ag_ffx_vertex_swap leaves `end` alone.
    if (s->cc_own < 0 || (s->cc_own == 0 && E->revedge != 0))
        r.end = -r.end;
    ag_ffx_vertex_swap(&r, ag_face_flip_bit(fE) != 0 ? 0 : 1);
    // The face order is swapped with the record: the group is keyed by A's face first, which here
    // is the other face.
    ag_ffx_group_add(vertexGroups, fO, fE, ag_ffx_vertex_new(&r));
    return 0;
}

} // namespace

int ag_ffx_edge_in_face_vertices(AG_HIT_GROUPS* groups, AG_HIT_GROUPS* otherGroups, int* counter,
                                 AG_FFX_VERTEX_GROUP** vertexGroups, int swap, int* status) {
    if (status == nullptr || *status != 0 || counter == nullptr || vertexGroups == nullptr)
        return 0;
    for (AG_HIT_GROUP* g : vertexDriverGroups(groups)) {
        auto* E = static_cast<AG_TEDGE*>(g->key);
        AG_FACE* fE = ag_tedge_face(E);
        if (E == nullptr || E->edge == nullptr || fE == nullptr)
            continue; // no tangent to run along
        const std::vector<AG_EDGE_HIT*> hits = vertexDriverMembers(g->hits);
        // Neighbours in the ring are taken as neighbours along the edge, so the hits must be in
        // order of parameter. The last hit is not paired with the first, and fewer than two hits
        // give nothing.
        for (size_t i = 0; i + 1 < hits.size(); ++i) {
            AG_EDGE_HIT* h = hits[i];
            AG_EDGE_HIT* h2 = hits[i + 1];
            if (vertexDriverOnPole(fE, h->uv))
                continue;
            for (AG_HIT_SIDE* s : vertexDriverMembers(h->sides)) {
                // Code 4, running along the other face's boundary, is accepted only with swap
                // clear, so a stretch that is boundary of both faces is recorded from A's side
                // alone.
                const bool inside =
                    s->after == 3 || (swap == 0 && s->after == 4 && s->bedge != nullptr &&
                                      s->bedge->edge != nullptr);
                if (!inside || s->face == nullptr)
                    continue;
                // The stretch counts only if the next hit arrives with the same code it left with;
                // otherwise the two hits do not bound one stretch.
                AG_HIT_SIDE* s2 = vertexDriverSideBefore(h2, s->face, s->after);
                if (s2 == nullptr)
                    continue;
                // Start first, then end. A failure returns at once, and records added before it
                // stay in vertexGroups.
                if (vertexDriverStretchEnd(E, h, s, s, true, groups, otherGroups, counter,
                                           vertexGroups, swap, status) != 0 ||
                    vertexDriverStretchEnd(E, h2, s, s2, false, groups, otherGroups, counter,
                                           vertexGroups, swap, status) != 0)
                    return 1;
            }
        }
    }
    return 0;
}

int ag_ffx_boundary_vertices(AG_HIT_GROUPS* groupsA, AG_HIT_GROUPS* groupsB, int* counter,
                             AG_FFX_VERTEX_GROUP** groups, int twoSides) {
    if (counter == nullptr || groups == nullptr)
        return 0;
    int result = 0;
    int status = 0;
    // A builder's failure (its step code or a raised status) marks the case
    // and the stage goes on with the next hit.
    const auto note = [&](int code, int rc) {
        if (rc != 0 || status != 0)
            result = code;
        // Cleared after each case, since a builder entered with a status already set would do
        // nothing.
        status = 0;
    };
    // A's edges come first. Cases where both faces have a hit of their own, corner on corner and
    // edge on edge, are built in this pass and skipped in B's.
    for (int side = 0; side < 2; ++side) {
        const bool bSide = side == 1;
        AG_HIT_GROUPS* own = bSide ? groupsB : groupsA;
        AG_HIT_GROUPS* other = bSide ? groupsA : groupsB;
        for (AG_HIT_GROUP* g : vertexDriverGroups(own)) {
            auto* E = static_cast<AG_TEDGE*>(g->key);
            if (E == nullptr)
                continue;
            // Neither the edge nor its twin has a 3-D curve, so the hits cannot be told apart one
            // by one; the whole group goes to one builder.
            if (E->edge == nullptr && (E->twin == nullptr || E->twin->edge == nullptr)) {
                note(7, ag_ffx_singular_edge_vertices(g, bSide ? -1 : 1, own, counter, groups,
                                                      &status));
                continue;
            }
            for (AG_EDGE_HIT* h : vertexDriverMembers(g->hits)) {
                AG_HIT_SIDE* s = h->sides;
                if (s == nullptr)
                    continue;
                const bool atEnd = vertexDriverAtEnd(h->t, E);
                if (atEnd) {
                    // A corner on the inside of one of the other face's edges builds nothing here:
                    // seen from that edge it is an interior hit at a corner, case 4 below.
                    if (s->bedge != nullptr) {
                        if (!bSide && vertexDriverAtEnd(s->bt, s->bedge))
                            note(6, ag_ffx_corner_corner_vertices(E, h, groupsA, groupsB, counter,
                                                                  groups, twoSides, &status));
                    } else if (bSide) {
                        note(5, ag_ffx_corner_vertices_b(E, h, own, counter, groups, twoSides,
                                                         &status));
                    } else {
                        note(5, ag_ffx_corner_vertices_a(E, h, own, counter, groups, twoSides,
                                                         &status));
                    }
                    continue;
                }
                if (s->bedge == nullptr) {
                    if (bSide)
                        ag_ffx_cross_vertex_b(E, h, own, counter, groups, &status);
                    else
                        ag_ffx_cross_vertex_a(E, h, own, counter, groups, &status);
                    // The crossing builders' return values are not used, so only a raised status
                    // can mark case 1.
                    note(1, 0);
                    continue;
                }
                if (vertexDriverAtEnd(s->bt, s->bedge)) {
                    if (bSide)
                        note(4, ag_ffx_edge_vertex_vertices_b(E, h, groupsA, groupsB, counter,
                                                              groups, twoSides, &status));
                    else
                        note(4, ag_ffx_edge_vertex_vertices_a(E, h, groupsA, groupsB, counter,
                                                              groups, twoSides, &status));
                    continue;
                }
                // Both faces may have recorded this edge-on-edge meeting. A matching hit on the
                // other side tells that case from a one-sided one.
                AG_EDGE_HIT* m = ag_ffx_matching_hit(E, h, other);
                if (m != nullptr) {
                    // Both edges' hits: handled once, from A's side.
                    if (!bSide) {
                        AG_TEDGE* eB = s->bedge;
                        // When B's edge has no 3-D curve of its own, the twin that carries one
                        // stands for it.
                        if (eB->edge == nullptr && eB->twin != nullptr)
                            eB = eB->twin;
                        note(3, ag_ffx_edge_edge_vertices(E, h, eB, m, counter, groups, twoSides,
                                                          &status));
                    }
                    continue;
                }
                // Only one face recorded the meeting. It is treated as a plain crossing unless
                // bdist is at or below -ag_eps10, where nothing is built.
                if (s->bdist > -ag_eps10) {
                    if (bSide)
                        ag_ffx_cross_vertex_b(E, h, own, counter, groups, &status);
                    else
                        ag_ffx_cross_vertex_a(E, h, own, counter, groups, &status);
                    note(1, 0);
                }
            }
        }
    }
    // Must follow both passes, as records of one vertex id can come from either face's edges.
    ag_ffx_vertex_average(*groups);
    return result;
}
