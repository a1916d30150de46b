/*
 * Builds vertex records for a face pair at points where a trimming edge meets the other face's
 * corner, or where two touching faces share a boundary point. The two edge entry points feed one
 * builder that tells it whether the edge belongs to A or B; it finds the corner's two edges and
 * their hits, classifies both boundaries, and adds records to the group of A's face and B's face.
 * Touching and coinciding contacts are handed on to pair builders, one of them defined here. The
 * hits are shared state: their points, ids and first side record are rewritten as the work
 * proceeds, so later steps depend on earlier ones.
 */
#include "Components/Geometry/IntersectionCurves/agFfxEdgeVertex.h"

#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agEdgeHits.h"
#include "Components/Geometry/Projection/agFfxBoundaryVertices.h"
#include "Components/Geometry/Projection/agFfxCrossVertex.h"
#include "Components/Geometry/Projection/agFfxEdgeOnFace.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Surfaces/agShellOrient.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kEdgeVertexRingLimit = 1 << 16;

// The hit's (u, v) on the edge's face: its own slot when the edge has its
// own 3-D curve, else the twin's.
const double* edgeVertexUv(AG_TEDGE* te, AG_EDGE_HIT* h) {
    // The hit holds two (u, v) slots. An edge whose 3-D curve sits on its twin must read the
    // second one, or its point would be evaluated with the twin's parameters.
    return te->edge != nullptr ? h->uv : h->uv2;
}

// How many sides of the edge need classifying. Without a twin it is 1; a twin bounding the same
// face gives 2 whatever the flag says, since the face then meets the edge from both sides; a twin
// on another face counts only when twoSides is set.
int edgeVertexSideCount(AG_TEDGE* te, int twoSides) {
    if (te->twin == nullptr)
        return 1;
    return twoSides != 0 || ag_tedge_face(te->twin) == ag_tedge_face(te) ? 2 : 1;
}

std::vector<AG_HIT_SIDE*> edgeVertexSides(AG_HIT_SIDE* head) {
    // The ring is copied to a vector before the walk because the caller's loop moves h->sides, the
    // ring's head, on each pass.
    return agring::members(head, kEdgeVertexRingLimit);
}

// The lhs / rhs flags of a record reading from A to B: A's flip and B's
// unflipped state, each inverted when its side code says the intersection
// runs against the edge.
int edgeVertexBuild(bool bSide, AG_TEDGE* E, AG_EDGE_HIT* h, AG_HIT_GROUPS* groupsA,
                    AG_HIT_GROUPS* groupsB, int* counter, AG_FFX_VERTEX_GROUP** groups,
                    int twoSides, int* status) {
    // A null status is treated like one already set: the builder returns 0 and touches no hit,
    // counter or group.
    if (status == nullptr || *status != 0)
        return 0;
    if (E == nullptr || h == nullptr || h->sides == nullptr || counter == nullptr ||
        groups == nullptr)
        return 2;
    // The side flag only swaps roles here: ownGroups belongs to the face set of E, cornerGroups to
    // the boundary that has the corner and is searched for G and J.
    AG_HIT_GROUPS* ownGroups = bSide ? groupsB : groupsA;
    AG_HIT_GROUPS* cornerGroups = bSide ? groupsA : groupsB;
    // Guards the midpoint step below so that it runs once for the hit, not once for each corner
    // and side.
    bool moved = false;
    for (AG_HIT_SIDE* s : edgeVertexSides(h->sides)) {
        AG_FACE* fV = s->face;
        AG_TEDGE* D0 = s->bedge;
        if (fV == nullptr || D0 == nullptr)
            continue;
        // The corner's arriving and leaving edges in its face's sense.
        const int flipV = ag_face_flip_bit(fV);
        AG_TEDGE* arr;
        AG_TEDGE* leave;
        // Where bt falls on D0 decides which of the corner's two edges D0 is; the other is its
        // ring neighbour. A flipped face runs its ring backwards, so next and prev trade places:
        // with D0 arriving, the leaving edge is D0->next when the flip is 0 and D0->prev when it
        // is 1.
        if (ag_tedge_param_side(s->bt, D0) != 0) {
            arr = D0;
            leave = flipV != 0 ? D0->prev : D0->next;
        } else {
            leave = D0;
            arr = flipV != 0 ? D0->next : D0->prev;
        }
        // The arriving edge is asked for the hit at its end (1) and the leaving edge for the one
        // at its start (0). Both must exist and have side records, as the classifiers need them.
        AG_EDGE_HIT* G = ag_ffx_end_hit(1, arr, cornerGroups);
        AG_EDGE_HIT* J = ag_ffx_end_hit(0, leave, cornerGroups);
        if (G == nullptr || J == nullptr || G->sides == nullptr || J->sides == nullptr)
            return 2;
        const int nSides = edgeVertexSideCount(E, twoSides);
        for (int i = 0; i < nSides; ++i) {
            // Pass 0 takes E with the hit's uv, pass 1 its twin with uv2. Each pass may have
            // another face, so frames, verdicts and contact class are worked out anew.
            AG_TEDGE* Ei = i == 0 ? E : E->twin;
            AG_FACE* fE = ag_tedge_face(Ei);
            const double* uvE = i == 0 ? h->uv : h->uv2;
            if (fE == nullptr || ag_ffx_hit_side_for(G, fE, uvE) == nullptr ||
                ag_ffx_hit_side_for(J, fE, uvE) == nullptr)
                return 3;
            // Averaging happens with the first usable corner only, and the later ones just receive
            // the result. With h at x = 1.000 and the first G at 1.002, the common point is 1.001;
            // averaging again for each corner would make it drift after records had been written.
            if (!moved) {
                for (int k = 0; k < 3; ++k)
                    h->P[k] = 0.5 * (h->P[k] + G->P[k]);
                moved = true;
            }
            std::memcpy(G->P, h->P, sizeof G->P);
            std::memcpy(J->P, h->P, sizeof J->P);
            // The classifiers read the hit's first side record.
            h->sides = s;
            // The contact class picks the method: 0 is a crossing handled below, 1 or -1 touching,
            // and other values coinciding. The twin has its own class because the other face can
            // meet its face differently.
            const int cls = i == 0 ? s->cc_own : s->cc_twin;
            if (cls != 0) {
                const bool touching = cls == 1 || cls == -1;
                int rc = 0;
                // The pair builders expect A's edges first, so the argument order depends on which
                // face owns E. The inside of an edge is given as the same edge and hit twice, and
                // the group argument is A's in both orders.
                if (bSide) {
                    if (touching)
                        rc = ag_ffx_tangent_vertex_pair(arr, G, leave, J, cornerGroups, Ei, h, Ei,
                                                        h, counter, groups, status);
                    else
                        rc = ag_ffx_edge_on_face_vertex_pair(arr, G, leave, J, cornerGroups, Ei, h,
                                                             Ei, h, counter, groups, status);
                } else {
                    if (touching)
                        rc = ag_ffx_tangent_vertex_pair(Ei, h, Ei, h, ownGroups, arr, G, leave, J,
                                                        counter, groups, status);
                    else
                        rc = ag_ffx_edge_on_face_vertex_pair(Ei, h, Ei, h, ownGroups, arr, G, leave,
                                                             J, counter, groups, status);
                }
                if (rc != 0 || *status != 0)
                    return touching ? 11 : 12;
                continue;
            }
            double PE[3], SuE[3], SvE[3], NE[3], PV[3], SuV[3], SvV[3], NV[3];
            if (ag_face_point_frame(uvE[0], uvE[1], fE, PE, SuE, SvE, NE) < 0)
                return 4;
            const double* uvG = edgeVertexUv(arr, G);
            if (ag_face_point_frame(uvG[0], uvG[1], fV, PV, SuV, SvV, NV) < 0)
                return 5;
            // From here on, names ending in E and V follow the roles edge and corner, those ending
            // in A and B the faces. Directions and records must use the A and B names to read the
            // same from both entry points.
            const double* NA = bSide ? NV : NE;
            const double* NB = bSide ? NE : NV;
            double T[3];
            // B's normal goes first in both roles, so the line's sense does not depend on which
            // face owns E. Parallel normals give no direction, which contradicts a crossing class
            // and ends the call with 6.
            if (ag_v_unit_cross_test(NB, NA, T) != 0)
                return 6;
            AG_FFX_SIDE_VERDICT le{}, re{}, lv{}, rv{};
            int st = 0;
            // The first argument is 0 for A's boundary and 1 for B's, and the boundary's own face
            // normal comes before the other one. Each call fills a left and a right verdict.
            ag_ffx_side_classify(bSide ? 1 : 0, Ei, h, Ei, h, NE, NV, &le, &re, &st);
            if (st != 0) {
                *status = st;
                return 7;
            }
            ag_ffx_side_classify(bSide ? 0 : 1, arr, G, leave, J, NV, NE, &lv, &rv, &st);
            if (st != 0) {
                *status = st;
                return 8;
            }
            const AG_FFX_SIDE_VERDICT& la = bSide ? lv : le;
            const AG_FFX_SIDE_VERDICT& ra = bSide ? rv : re;
            const AG_FFX_SIDE_VERDICT& lb = bSide ? le : lv;
            const AG_FFX_SIDE_VERDICT& rb = bSide ? re : rv;
            // Verdicts pair crosswise, A's left with B's right and A's right with B's left, and
            // both flags must be nonzero and equal. Flags 1 and 1 give a record; 1 and -1, or 1
            // and 0, give none.
            const bool leaving = la.flag != 0 && rb.flag != 0 && la.flag == rb.flag;
            const bool arriving = ra.flag != 0 && lb.flag != 0 && ra.flag == lb.flag;
            if (!leaving && !arriving)
                continue;
            // Both ids survive when the corner already had its own.
            if (h->level == 0)
                h->level = ++*counter;
            if (G->level == 0)
                G->level = h->level;
            if (J->level == 0)
                J->level = G->level;
            const double* SuA = bSide ? SuV : SuE;
            const double* SvA = bSide ? SvV : SvE;
            const double* SuB = bSide ? SuE : SuV;
            const double* SvB = bSide ? SvE : SvV;
            double duvA[2], duvB[2];
            // The one 3-D direction is expressed in each surface's own (u, v) derivatives, since a
            // record carries a tangent for both parameter planes.
            ag_dir_to_uv(T, SuA, SvA, duvA, &st);
            if (st != 0)
                return 9;
            ag_dir_to_uv(T, SuB, SvB, duvB, &st);
            if (st != 0)
                return 10;
            AG_FACE* faceA = bSide ? fV : fE;
            AG_FACE* faceB = bSide ? fE : fV;
            // Pass 0 writes the leaving record, pass 1 the arriving one. A line that runs through
            // the corner yields both, with the same point and direction but opposite end codes.
            for (int k = 0; k < 2; ++k) {
                if (k == 0 ? !leaving : !arriving)
                    continue;
                const AG_FFX_SIDE_VERDICT& va = k == 0 ? la : ra;
                const AG_FFX_SIDE_VERDICT& vb = k == 0 ? rb : lb;
                AG_FFX_VERTEX r{};
                r.vid0 = bSide ? G->level : h->level;
                r.vid1 = bSide ? h->level : G->level;
                std::memcpy(r.pt, h->P, sizeof r.pt);
                std::memcpy(r.dir, T, sizeof r.dir);
                r.end = k == 0 ? 2 : -2;
                std::memcpy(r.uvA, bSide ? uvG : uvE, sizeof r.uvA);
                std::memcpy(r.uvB, bSide ? uvE : uvG, sizeof r.uvB);
                std::memcpy(r.duvA, duvA, sizeof r.duvA);
                std::memcpy(r.duvB, duvB, sizeof r.duvB);
                r.sideA = va.side;
                r.sideB = vb.side;
                ag_ffx_vertex_side_codes(&r, faceA, faceB, r.sideA == -1, r.sideB == -1);
                // The corner's edge follows the verdict used: a left verdict belongs to the edge
                // before the corner with G's parameter, a right one to the edge after it with J's.
                // The edge side names Ei and h->t in both records.
                if (bSide) {
                    r.oteB = Ei;
                    r.tB = h->t;
                    r.oteA = k == 0 ? arr : leave;
                    r.tA = k == 0 ? G->t : J->t;
                } else {
                    r.oteA = Ei;
                    r.tA = h->t;
                    r.oteB = k == 0 ? leave : arr;
                    r.tB = k == 0 ? J->t : G->t;
                }
                ag_ffx_group_add(groups, faceA, faceB, ag_ffx_vertex_new(&r));
            }
        }
    }
    return 0;
}

// What one record of the touching pair carries beyond the shared frame.
struct EdgeVertexTanRec {
    // 2 for a record leaving the vertex, -2 for one arriving; the value goes unchanged into the
    // vertex record.
    int end;
    double dir[3];
    AG_TEDGE* oteA;
    AG_TEDGE* oteB;
    double tA;
    double tB;
    int sideA;
    int sideB;
};

// Copies d, reversed only for a negative sign; zero counts as positive.
void edgeVertexSigned(const double* d, int sign, double* out) {
    for (int k = 0; k < 3; ++k)
        out[k] = sign < 0 ? -d[k] : d[k];
}

} // namespace

int ag_ffx_edge_vertex_vertices_a(AG_TEDGE* E, AG_EDGE_HIT* h, AG_HIT_GROUPS* groupsA,
                                  AG_HIT_GROUPS* groupsB, int* counter,
                                  AG_FFX_VERTEX_GROUP** groups, int twoSides, int* status) {
    return edgeVertexBuild(false, E, h, groupsA, groupsB, counter, groups, twoSides, status);
}

int ag_ffx_edge_vertex_vertices_b(AG_TEDGE* E, AG_EDGE_HIT* h, AG_HIT_GROUPS* groupsA,
                                  AG_HIT_GROUPS* groupsB, int* counter,
                                  AG_FFX_VERTEX_GROUP** groups, int twoSides, int* status) {
    return edgeVertexBuild(true, E, h, groupsA, groupsB, counter, groups, twoSides, status);
}

int ag_ffx_tangent_vertex_pair(AG_TEDGE* pA, AG_EDGE_HIT* hA1, AG_TEDGE* qA, AG_EDGE_HIT* hA2,
                               AG_HIT_GROUPS* hitGroups, AG_TEDGE* rB, AG_EDGE_HIT* hB1,
                               AG_TEDGE* sB, AG_EDGE_HIT* hB2, int* counter,
                               AG_FFX_VERTEX_GROUP** groups, int* status) {
    // Here a null status is allowed and the work goes on, with failures told by the return code
    // alone.
    if (status != nullptr && *status != 0)
        return 0;
    if (pA == nullptr || hA1 == nullptr || qA == nullptr || hA2 == nullptr || rB == nullptr ||
        hB1 == nullptr || sB == nullptr || hB2 == nullptr || counter == nullptr ||
        groups == nullptr)
        return 1;
    // The faces come from pA and rB only. The caller must pass qA and sB from the same two
    // boundaries, because their hits are classified against these faces too.
    AG_FACE* fA = ag_tedge_face(pA);
    AG_FACE* fB = ag_tedge_face(rB);
    if (fA == nullptr || fB == nullptr || fA->srf == nullptr || fB->srf == nullptr)
        return 1;
    const double* uvA = edgeVertexUv(pA, hA1);
    const double* uvB = edgeVertexUv(rB, hB1);
    AG_DERIV_REC2 recA{}, recB{};
    // Second-order grids are needed because the normals of touching faces are parallel and their
    // cross product gives no direction; the crossing directions come from how the surfaces curve.
    AG_DERIV_NODE* gA = ag_deriv_rec2_init(&recA);
    AG_DERIV_NODE* gB = ag_deriv_rec2_init(&recB);
    double NA[3], NB[3];
    if (!ag_face_point_grid(uvA, fA, gA, NA) || !ag_face_point_grid(uvB, fB, gB, NB))
        return 1;
    double d1[3], d2[3];
    int st = 0;
    const int n = ag_srf_touch_dirs(gA, gB, d1, d2, &st);
    if (st != 0)
        return 2;
    if (n == 0)
        return 0;
    // The order matters because, with two directions, leaving records run along d1 and arriving
    // ones along d2. Faces of unlike flip see the two in exchanged order.
    if (ag_face_flip_bit(fA) != ag_face_flip_bit(fB)) {
        double tmp[3];
        std::memcpy(tmp, d1, sizeof tmp);
        std::memcpy(d1, d2, sizeof tmp);
        std::memcpy(d2, tmp, sizeof tmp);
    }
    // The classifiers read each hit's first side record: the other face's.
    for (AG_EDGE_HIT* x : {hA1, hA2})
        if (ag_ffx_hit_side_for(x, fB, uvB) == nullptr)
            return 3;
    for (AG_EDGE_HIT* x : {hB1, hB2})
        if (ag_ffx_hit_side_for(x, fA, uvA) == nullptr)
            return 3;
    AG_HIT_SIDE* sA = hA1->sides;
    // The class is chosen by the same rule as the (u, v) slot, own when the edge has its 3-D curve
    // and twin otherwise, and goes into each record as its kind.
    const int kind = pA->edge != nullptr ? sA->cc_own : sA->cc_twin;
    double c12[3];
    ag_v_cross(d1, d2, c12);
    // For unit directions in the tangent plane this product is the sine of the angle between them:
    // 1 at a right angle, 0 when they coincide. Two directions closer than the angular tolerance
    // are handled as one.
    const bool two = n == 2 && std::fabs(ag_v_dot(c12, NA, 3)) >= ag_tol_angle_sin;
    // Records are gathered before any id is assigned, so a vertex that yields none leaves the
    // counter and the hits' ids as they were.
    std::vector<EdgeVertexTanRec> recs;
    const auto leavingRec = [&](const double* d, int sign, int sideA, int sideB) {
        EdgeVertexTanRec r{2, {}, pA, sB, hA1->t, hB2->t, sideA, sideB};
        edgeVertexSigned(d, sign, r.dir);
        recs.push_back(r);
    };
    const auto arrivingRec = [&](const double* d, int sign, int sideA, int sideB) {
        EdgeVertexTanRec r{-2, {}, qA, rB, hA2->t, hB1->t, sideA, sideB};
        edgeVertexSigned(d, sign, r.dir);
        recs.push_back(r);
    };
    if (two) {
        AG_FFX_SIDE_VERDICT2 LA{}, RA{}, LB{}, RB{};
        ag_ffx_side_classify_tan2(0, pA, hA1, qA, hA2, d1, d2, NA, NB, gA, gB, &LA, &RA, &st);
        if (st != 0) {
            if (status != nullptr)
                *status = st;
            return 12;
        }
        // B's boundary reads the directions from its own side, as the
        // transversal classifier reads unit(NA x NB): its entries come back
        // with the opposite sign for the same line.
        double m1[3], m2[3];
        edgeVertexSigned(d1, -1, m1);
        edgeVertexSigned(d2, -1, m2);
        ag_ffx_side_classify_tan2(1, rB, hB1, sB, hB2, m1, m2, NB, NA, gB, gA, &LB, &RB, &st);
        if (st != 0) {
            if (status != nullptr)
                *status = st;
            return 13;
        }
        // Each of A's two entries is tried against each of B's. B was classified along reversed
        // directions, so agreement shows as opposite flags. With A's flags 1 and 0 and B's -1 and
        // 1, only the first of each match and one record runs along +d1; an A flag of -1 would
        // match B's 1 and run along -d1.
        for (int k = 0; k < 2; ++k)
            for (int m = 0; m < 2; ++m) {
                const AG_FFX_SIDE_VERDICT& a = LA.entry[k];
                const AG_FFX_SIDE_VERDICT& b = RB.entry[m];
                if (a.flag != 0 && b.flag == -a.flag)
                    leavingRec(d1, a.flag, a.side, b.side);
            }
        // The same matching for arriving records, with the sides exchanged and the second
        // direction used.
        for (int k = 0; k < 2; ++k)
            for (int m = 0; m < 2; ++m) {
                const AG_FFX_SIDE_VERDICT& a = RA.entry[k];
                const AG_FFX_SIDE_VERDICT& b = LB.entry[m];
                if (a.flag != 0 && b.flag == -a.flag)
                    arrivingRec(d2, a.flag, a.side, b.side);
            }
    } else {
        // One direction: both surfaces must bend away from each other across
        // it, seen from either face.
        const int agree = ag_v_dot(NA, NB, 3) > 0.0 ? 1 : 0;
        auto* srfA = static_cast<AG_SURFACE*>(fA->srf);
        auto* srfB = static_cast<AG_SURFACE*>(fB->srf);
        int ca = 0, ca2 = 0, cb = 0, cb2 = 0, failed = 0;
        ag_srf_pair_side_classify(d1, agree, ag_face_flip_bit(fA), uvA, srfA, ag_face_flip_bit(fB),
                                  uvB, srfB, &ca, &ca2, &failed);
        if (failed != 0 || (ca != 2 && ca != -2) || (ca2 != 2 && ca2 != -2))
            return 4;
        // The same test from B's side: the surfaces, flips and (u, v) are exchanged while the
        // direction and the agreement stay. Each of the four results must be 2 or -2, or the
        // one-direction classifier would have no clear side to work with.
        ag_srf_pair_side_classify(d1, agree, ag_face_flip_bit(fB), uvB, srfB, ag_face_flip_bit(fA),
                                  uvA, srfA, &cb, &cb2, &failed);
        if (failed != 0 || (cb != 2 && cb != -2) || (cb2 != 2 && cb2 != -2))
            return 7;
        AG_FFX_SIDE_VERDICT lA{}, rA{}, lB{}, rBv{};
        ag_ffx_side_classify_tan1(0, pA, hA1, qA, hA2, d1, ca, ca2, NA, NB, gA, gB, &lA, &rA, &st);
        if (st != 0) {
            if (status != nullptr)
                *status = st;
            return 5;
        }
        double m1[3];
        edgeVertexSigned(d1, -1, m1);
        ag_ffx_side_classify_tan1(1, rB, hB1, sB, hB2, m1, cb, cb2, NB, NA, gB, gA, &lB, &rBv, &st);
        if (st != 0) {
            if (status != nullptr)
                *status = st;
            return 8;
        }
        // A's flag leads when B also has one or A has a side code. B's flag alone counts only with
        // a side code, and is negated because B read the reversed direction: A's 0 with B's 1 and
        // a nonzero side gives -1. A's 1 with no B flag and no side code gives no record.
        int signL = 0, signR = 0;
        if (lA.flag != 0 && (rBv.flag != 0 || lA.side != 0))
            signL = lA.flag;
        else if (lA.flag == 0 && rBv.flag != 0 && rBv.side != 0)
            signL = -rBv.flag;
        if (rA.flag != 0 && (lB.flag != 0 || rA.side != 0))
            signR = rA.flag;
        else if (rA.flag == 0 && lB.flag != 0 && lB.side != 0)
            signR = -lB.flag;
        // One line through the vertex: both records run along it in the
        // sense the arriving record (else the leaving one) gives.
        const int sign = signR != 0 ? signR : signL;
        if (signL != 0)
            leavingRec(d1, sign, lA.side, rBv.side);
        if (signR != 0)
            arrivingRec(d1, sign, rA.side, lB.side);
    }
    if (recs.empty())
        return 0;
    // An id already present at A's corner is reused so that records made from neighbouring edges
    // meet in one vertex. One id serves all records of this call.
    int id = ag_ffx_vid_search(pA, hA1, qA, hA2, hitGroups);
    if (id == 0)
        id = ++*counter;
    // The id replaces whatever the four hits held, B's included, so later searches at this point
    // find the same vertex.
    for (AG_EDGE_HIT* x : {hA1, hA2, hB1, hB2})
        x->level = id;
    for (const EdgeVertexTanRec& t : recs) {
        AG_FFX_VERTEX r{};
        r.vid0 = r.vid1 = id;
        std::memcpy(r.pt, hA1->P, sizeof r.pt);
        std::memcpy(r.dir, t.dir, sizeof r.dir);
        r.end = t.end;
        r.kind = kind;
        std::memcpy(r.uvA, uvA, sizeof r.uvA);
        std::memcpy(r.uvB, uvB, sizeof r.uvB);
        // Entries 1 and 2 of the grid serve as the surface's u and v derivatives. The conversion
        // runs for each record because its direction may be reversed or be the second one. A
        // failure here leaves the records already added in the group.
        ag_dir_to_uv(r.dir, recA.d[1], recA.d[2], r.duvA, &st);
        if (st != 0)
            return 9;
        ag_dir_to_uv(r.dir, recB.d[1], recB.d[2], r.duvB, &st);
        if (st != 0)
            return 10;
        r.oteA = t.oteA;
        r.oteB = t.oteB;
        r.tA = t.tA;
        r.tB = t.tB;
        r.sideA = t.sideA;
        r.sideB = t.sideB;
        ag_ffx_vertex_side_codes(&r, fA, fB, r.sideA == -1, r.sideB == -1);
        ag_ffx_group_add(groups, fA, fB, ag_ffx_vertex_new(&r));
    }
    return 0;
}
