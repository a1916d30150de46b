/*
 * Makes the point records where two surfaces meet, each with a position, a direction and, per
 * surface, a parameter pair with its own direction. Crossings on patch sides go through
 * ag_ssx_boundary_point, which evaluates both surfaces, takes the curve direction from their
 * normals and lets ag_ssx_side_classify choose the kind. At poles, the chain of the branch
 * analysis is copied to a branch ring, filtered for validity and duplicates, and turned into
 * records. Records sit in circular doubly linked rings reached through a head pointer. Evaluation
 * uses each surface's current node: the pole routines save and restore it, while the boundary
 * routine may leave it moved.
 */
#include "Components/Geometry/Surfaces/agSsxPoints.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agPoleBranches.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/agSrfGridNav.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A missing node or knot reads as 0.0, so a caller that must tell this from a real knot at 0 has
// to check the node first.
double agSsxPointsU(const AG_SNODE* n) {
    return n != nullptr && n->u != nullptr ? *n->u : 0.0;
}

double agSsxPointsV(const AG_SNODE* n) {
    return n != nullptr && n->v != nullptr ? *n->v : 0.0;
}

// a sorts before b: by u knot value, then v knot value.
bool agSsxPointsBefore(const AG_SNODE* a, const AG_SNODE* b) {
    // Knot values are compared exactly; v decides only when both u values are equal.
    if (agSsxPointsU(a) != agSsxPointsU(b))
        return agSsxPointsU(a) < agSsxPointsU(b);
    return agSsxPointsV(a) < agSsxPointsV(b);
}

// Finds the record keyed by node, or inserts a new one where it sorts (a
// key of equal values after the existing ones).
template <class T, class Key, class Make>
T* agSsxPointsFindOrInsert(T** ring, AG_SNODE* node, Key key, Make make) {
    T* head = *ring;
    // With records at u = 1 and u = 3, a node at u = 2 stops at the record for 3 and is linked in
    // front of it.
    T* before = nullptr; // the first record that sorts after node
    for (T* r : agring::members(head)) {
        // Identity is the node pointer, not its knot values. The walk goes on after the insertion
        // place is known, because the same node may still follow further on.
        if (key(r) == node)
            return r;
        if (before == nullptr && agSsxPointsBefore(node, key(r)))
            before = r;
    }
    // The record is made only after the search has failed, so a failed allocation leaves the ring
    // as it was.
    T* e = make();
    if (e == nullptr)
        return nullptr;
    if (before != nullptr) {
        agring::linkBefore(e, before);
        // In a circular ring, linking before the head only puts the record at the tail; moving the
        // head pointer is what makes it first.
        if (before == head)
            *ring = e;
    } else {
        agring::append(ring, e);
    }
    return e;
}

// Column and row of a node; false when it is not in the grid.
bool agSsxPointsIndex(AG_SURFACE* S, AG_SNODE* node, int* c, int* r) {
    if (S == nullptr || node == nullptr)
        return false;
    // The index is verified by reading the grid back at that place, which rejects a node that
    // belongs to another surface.
    ag_srf_node_index(S, node, c, r);
    return ag_srf_node_at(S, *c, *r) == node;
}

// Knot value of column i (row j) of the grid.
double agSsxPointsColU(AG_SURFACE* S, int i) {
    // A column shares one u value over all rows, so row 0 is enough to read it.
    return agSsxPointsU(ag_srf_node_at(S, i, 0));
}

double agSsxPointsRowV(AG_SURFACE* S, int j) {
    return agSsxPointsV(ag_srf_node_at(S, 0, j));
}

// The first column (row) after c whose knot value is larger: the patch's
// far side; -1 past the domain.
int agSsxPointsNextCol(AG_SURFACE* S, int c) {
    // Repeated knots are stepped over: with columns at u = 0, 0, 1, 2 the search from column 0
    // returns column 2, not the zero-width neighbour.
    const double u = agSsxPointsColU(S, c);
    for (int i = c + 1; i <= S->nu; ++i)
        if (agSsxPointsColU(S, i) > u)
            return i;
    return -1;
}

int agSsxPointsNextRow(AG_SURFACE* S, int r) {
    const double v = agSsxPointsRowV(S, r);
    for (int j = r + 1; j <= S->nv; ++j)
        if (agSsxPointsRowV(S, j) > v)
            return j;
    return -1;
}

bool agSsxPointsEval(AG_SURFACE* S, AG_SNODE* node, const double* uv, int quadrant, double* P,
                     double* Su, double* Sv, double* Suu, double* Svv) {
    // Puts the surface on the wanted patch before evaluating, which matters on a knot shared by
    // two patches. The old current node is not restored here.
    if (node != nullptr)
        S->node = node;
    double Suv[3];
    // Slots run P, Su, Sv, Suu, Suv, Svv for order 2; the mixed partial needs a place but is
    // dropped.
    double* out[6] = {P, Su, Sv, Suu, Suv, Svv};
    return ag_srf_eval_any(uv[0], uv[1], S, quadrant, 2, out) >= 0;
}

// Quadrant of evaluation from inside the patch: from above in a direction
// when the point is nearer the patch's lower knot.
int agSsxPointsQuadrant(AG_SURFACE* S, AG_SNODE* node, const double* uv) {
    // A node that is not in the grid falls back to quadrant 1, from above in both directions.
    int c = 0, r = 0;
    if (!agSsxPointsIndex(S, node, &c, &r))
        return 1;
    const int c1 = agSsxPointsNextCol(S, c), r1 = agSsxPointsNextRow(S, r);
    const bool upU = c1 < 0 || std::fabs(uv[0] - agSsxPointsColU(S, c)) <
                                   std::fabs(agSsxPointsColU(S, c1) - uv[0]);
    const bool upV = r1 < 0 || std::fabs(uv[1] - agSsxPointsRowV(S, r)) <
                                   std::fabs(agSsxPointsRowV(S, r1) - uv[1]);
    // On a patch of 0..1 by 0..1, the point (0.2, 0.9) is near the lower u knot and the upper v
    // knot, so upU holds, upV does not, and the quadrant is 4.
    return upU ? (upV ? 1 : 4) : (upV ? 2 : 3);
}

// Sum of absolute components, a length measure without a square root, used for the near-zero tests
// on partials and on the normals' cross product.
double agSsxPointsL1(const double* a) {
    return std::fabs(a[0]) + std::fabs(a[1]) + std::fabs(a[2]);
}

// Triple product a . (b x c), the determinant of the matrix whose rows are a, b and c.
double agSsxPointsDet(const double* a, const double* b, const double* c) {
    double x[3];
    ag_v_cross(b, c, x);
    return ag_v_dot(a, x, 3);
}

} // namespace

// ---------------------------------------------------------------------------
// Patch-pair index

int ag_bispan_point_insert(AG_BISPAN_INDEX* index, AG_SNODE* nodeA, AG_SNODE* nodeB,
                           AG_BISPAN_PAIR** pair) {
    // Cleared first, so each failing return leaves the caller with a null pair.
    if (pair != nullptr)
        *pair = nullptr;
    if (index == nullptr || nodeA == nullptr || nodeB == nullptr)
        return -1;
    // The index has two levels: a ring of entries keyed by the node on A, each holding a ring of
    // pairs keyed by the node on B. Inserting a known pair finds both records again and returns
    // the existing one with 0.
    AG_BISPAN_ENTRY* entry = agSsxPointsFindOrInsert(
        &index->ring, nodeA, [](AG_BISPAN_ENTRY* e) { return e->keyA; },
        [&]() -> AG_BISPAN_ENTRY* {
            auto* e = static_cast<AG_BISPAN_ENTRY*>(ag_alloc(sizeof(AG_BISPAN_ENTRY)));
            if (e != nullptr) {
                // The zero fill leaves the entry's pair ring empty, which the second search below
                // relies on.
                std::memset(e, 0, sizeof(AG_BISPAN_ENTRY));
                e->holder = index;
                e->keyA = nodeA;
            }
            return e;
        });
    if (entry == nullptr)
        return -1;
    AG_BISPAN_PAIR* p = agSsxPointsFindOrInsert(
        &entry->pairs, nodeB, [](AG_BISPAN_PAIR* q) { return q->keyB; },
        [&]() -> AG_BISPAN_PAIR* {
            auto* q = static_cast<AG_BISPAN_PAIR*>(ag_alloc(sizeof(AG_BISPAN_PAIR)));
            if (q != nullptr) {
                std::memset(q, 0, sizeof(AG_BISPAN_PAIR));
                q->entry = entry;
                q->keyB = nodeB;
            }
            return q;
        });
    if (p == nullptr)
        return -1;
    if (pair != nullptr)
        *pair = p;
    return 0;
}

void ag_bispan_index_free(AG_BISPAN_INDEX* index) {
    if (index == nullptr)
        return;
    // Each entry's pairs go before the entry that holds their ring head. The index structure
    // itself is not freed and stays with the caller.
    agring::freeRing(&index->ring, [](AG_BISPAN_ENTRY** e) {
        agring::freePlainRing(&(*e)->pairs);
        ag_dealloc(e, sizeof(AG_BISPAN_ENTRY));
    });
}

// ---------------------------------------------------------------------------
// Patch sides

int ag_patch_side_uv(AG_SURFACE* S, AG_SNODE* node, int side, double t, double* uv) {
    int c = 0, r = 0;
    // The index call comes last in the condition and fills c and r, so they are meaningful only
    // once the whole test has passed.
    if (uv == nullptr || side < 0 || side > 3 || !agSsxPointsIndex(S, node, &c, &r))
        return -1;
    const int c1 = agSsxPointsNextCol(S, c), r1 = agSsxPointsNextRow(S, r);
    // A node on the last column or row has no larger knot after it, so it spans no patch and is
    // refused.
    if (c1 < 0 || r1 < 0)
        return -1;
    // t runs along the side and the other coordinate is fixed to the side's knot. For a patch u
    // 0..1, v 2..3, side 1 with t = 2.5 gives (1, 2.5). t is not checked against the patch's
    // range.
    switch (side) {
    case 0:
        uv[0] = t;
        uv[1] = agSsxPointsRowV(S, r);
        break;
    case 1:
        uv[0] = agSsxPointsColU(S, c1);
        uv[1] = t;
        break;
    case 2:
        uv[0] = t;
        uv[1] = agSsxPointsRowV(S, r1);
        break;
    default:
        uv[0] = agSsxPointsColU(S, c);
        uv[1] = t;
        break;
    }
    return 0;
}

int ag_patch_side_on_boundary(AG_SNODE* node, int side, AG_SURFACE* S) {
    int c = 0, r = 0;
    if (side < 0 || side > 3 || !agSsxPointsIndex(S, node, &c, &r))
        return 0;
    switch (side) {
    case 0:
        // Values are compared instead of indices, so a node at a repeated end knot also counts as
        // lying on the boundary.
        return agSsxPointsV(node) == agSsxPointsV(S->node0) ? 1 : 0;
    case 1: {
        const int c1 = agSsxPointsNextCol(S, c);
        // The conditional operator binds more loosely than ||, so both tests together choose
        // between 1 and 0. The far side is the next distinct knot, not the next column.
        return c1 < 0 || agSsxPointsColU(S, c1) == agSsxPointsU(S->noden) ? 1 : 0;
    }
    case 2: {
        const int r1 = agSsxPointsNextRow(S, r);
        return r1 < 0 || agSsxPointsRowV(S, r1) == agSsxPointsV(S->noden) ? 1 : 0;
    }
    default:
        return agSsxPointsU(node) == agSsxPointsU(S->node0) ? 1 : 0;
    }
}

int ag_patch_across_side(AG_SURFACE* S, AG_SNODE* node, int side, AG_SNODE** node2, int* side2) {
    // Callers see -1 here when there is no neighbour; *node2 is written only on success.
    if (side2 != nullptr)
        *side2 = -1;
    int c = 0, r = 0;
    if (node2 == nullptr || side < 0 || side > 3 || !agSsxPointsIndex(S, node, &c, &r))
        return 0;
    // One walk for the whole library: the bispan trees' neighbour (zero
    // width spans stepped over, seams of closed directions crossed).
    AG_SNODE* n2 = ag_bispan_neighbour(node, side, S);
    if (n2 == nullptr)
        return 0;
    *node2 = n2;
    // Sides are numbered around the patch, so the opposite one is two further on: leaving through
    // side 1 (umax) enters the neighbour through side 3 (umin).
    if (side2 != nullptr)
        *side2 = (side + 2) % 4;
    return 1;
}

// ---------------------------------------------------------------------------
// Side crossings

int ag_ssx_segment_class(const AG_SSX_BSEG* seg, void* C, AG_SURFACE* S) {
    if (seg == nullptr)
        return 0;
    // n counts how many of f2 and f3 are set. With f1 set, n = 2, 1, 0 gives class 1, 2, 3; with
    // f1 clear, n = 2 gives 2 and n = 1 gives 4. Only f1 clear and n = 0 goes on to f4 and the
    // geometry.
    const int n = (seg->f2 != 0 ? 1 : 0) + (seg->f3 != 0 ? 1 : 0);
    if (seg->f1 != 0)
        return n == 2 ? 1 : n == 1 ? 2 : 3;
    if (n == 2)
        return 2;
    if (n == 1)
        return 4;
    if (seg->f4 != 0)
        return 5;
    double P[3], T[3], N[3];
    if (C == nullptr || S == nullptr || ag_curve_point_tangent_at(seg->t, C, P, T) < 0 ||
        ag_srf_unit_normal(seg->uv[0], seg->uv[1], S, 1, N) < 0)
        return 0;
    // A curve tangent at right angles to the surface normal lies in the tangent plane, so the
    // curve touches the surface there: class 5. A failed evaluation above gives 0, the same as no
    // contact.
    return std::fabs(ag_v_dot(T, N, 3)) < 0.0001 ? 5 : 0;
}

int ag_ssx_side_classify(AG_SURFACE* A, AG_SURFACE* B, AG_SNODE* nodeA, AG_SNODE* nodeB, int onA,
                         int side, const AG_SSX_BSEG* seg) {
    // The result is 1 or -1 for a crossing by its sense, 4 when the side runs along the other
    // surface's tangent plane, and 3 when no decision is possible.
    if (seg == nullptr || A == nullptr || B == nullptr)
        return 3;
    if (seg->flag != 0)
        return 3;
    // X owns the patch side and Y is the surface it crosses. seg->t is the parameter along X's
    // side, and seg->uv lies on Y.
    AG_SURFACE* X = onA != 0 ? A : B;
    AG_SURFACE* Y = onA != 0 ? B : A;
    AG_SNODE* nodeX = onA != 0 ? nodeA : nodeB;
    double uv[2];
    if (ag_patch_side_uv(X, nodeX, side, seg->t, uv) != 0)
        return 3;
    double P[3], Su[3], Sv[3], Suu[3], Svv[3];
    if (!agSsxPointsEval(X, nodeX, uv, agSsxPointsQuadrant(X, nodeX, uv), P, Su, Sv, Suu, Svv))
        return 3;
    double D[3];
    // D follows the patch outline counterclockwise in the parameter plane: +u on side 0, +v on
    // side 1, -u on side 2, -v on side 3. The patch is therefore to the left of D on each side,
    // which gives the sign of d one meaning for all four.
    switch (side) {
    case 0:
        ag_v_copy(Su, D, 3);
        break;
    case 1:
        ag_v_copy(Sv, D, 3);
        break;
    case 2:
        ag_v_negate(Su, D, 3);
        break;
    default:
        ag_v_negate(Sv, D, 3);
        break;
    }
    const double len = ag_v_len(D, 3);
    // Written as a negated comparison so that a NaN length is refused too, along with a side that
    // has shrunk to a point.
    if (!(len >= ag_tol_point))
        return 3;
    double N[3];
    if (ag_srf_unit_normal(seg->uv[0], seg->uv[1], Y, 1, N) < 0)
        return 3;
    double d = ag_v_dot(D, N, 3);
    // ag_ssx_boundary_point directs the curve along NB x NA, which is antisymmetric in the
    // surfaces. Negating for a side of A makes d positive where the curve enters the patch and
    // negative where it leaves, whichever surface owns the side.
    if (onA != 0)
        d = -d;
    // Scaling by len makes this a test on the angle, independent of how the side is parameterized.
    // For a side of A with D . N = 0.5 and a smaller bound, d = -0.5 and the code is 1; the same
    // dot on a side of B gives -1.
    const double bound = ag_sqrt_eps * len;
    return d < -bound ? 1 : d > bound ? -1 : 4;
}

int ag_ssx_side_classify_edge(AG_SURFACE* A, AG_SURFACE* B, AG_SNODE* nodeA, AG_SNODE* nodeB,
                              int onA, int side, int code) {
    if (code == 4 || (code != 1 && code != -1))
        return code;
    AG_SURFACE* X = onA != 0 ? A : B;
    AG_SNODE* nodeX = onA != 0 ? nodeA : nodeB;
    // Only the crossing codes change: on the edge of the whole domain 1 becomes 2 and -1 becomes
    // -2, while inner patch sides keep the plain code.
    if (ag_patch_side_on_boundary(nodeX, side, X) != 0)
        return code * 2;
    return code;
}

AG_SSX_POINT* ag_ssx_boundary_point(AG_SURFACE* A, AG_SURFACE* B, AG_SNODE* nodeA, AG_SNODE* nodeB,
                                    int onA, int side, const AG_SSX_BSEG* seg, const double* uvA,
                                    const double* uvB, void* owner, int data, int* err) {
    // err reports only the unit direction and parameter direction steps. The other failures return
    // null with *err left at 0, so a caller must test the pointer.
    if (err != nullptr)
        *err = 0;
    if (A == nullptr || B == nullptr || uvA == nullptr || uvB == nullptr || A->dim != 3 ||
        B->dim != 3)
        return nullptr;
    const double* uv[2] = {uvA, uvB};
    AG_SURFACE* S[2] = {A, B};
    AG_SNODE* nodes[2] = {nodeA, nodeB};
    double P[2][3], Su[2][3], Sv[2][3], N[2][3];
    for (int k = 0; k < 2; ++k) {
        if (!std::isfinite(uv[k][0]) || !std::isfinite(uv[k][1]))
            return nullptr;
        // The same quadrant serves the partials and the normal, so both describe the surface from
        // inside this patch, even on a crease.
        const int q = agSsxPointsQuadrant(S[k], nodes[k], uv[k]);
        double Suu[3], Svv[3];
        if (!agSsxPointsEval(S[k], nodes[k], uv[k], q, P[k], Su[k], Sv[k], Suu, Svv))
            return nullptr;
        // At a pole a first partial vanishes: the second one gives the
        // direction in which the surface leaves it.
        if (agSsxPointsL1(Su[k]) < ag_tol_point)
            ag_v_copy(Suu, Su[k], 3);
        if (agSsxPointsL1(Sv[k]) < ag_tol_point)
            ag_v_copy(Svv, Sv[k], 3);
        // When the second partial vanishes as well, no direction is left for this parameter and
        // the point is given up.
        if (agSsxPointsL1(Su[k]) < ag_tol_point || agSsxPointsL1(Sv[k]) < ag_tol_point)
            return nullptr;
        // The evaluation may have moved the current node; the normal has to be taken on the same
        // patch.
        if (nodes[k] != nullptr)
            S[k]->node = nodes[k];
        if (ag_srf_unit_normal(uv[k][0], uv[k][1], S[k], q, N[k]) < 0) {
            double X[3];
            // The fallback normal uses the partials after any replacement by second ones, so it
            // can still exist where Su x Sv is zero.
            ag_v_cross(Su[k], Sv[k], X);
            int flag = 0;
            ag_v_unit_or_axis(X, N[k], 3, &flag);
            if (flag != 0)
                return nullptr;
        }
    }
    double D[3];
    // The curve lies in both tangent planes, so its direction is the cross product of the normals.
    // Its length is the sine of the angle between them, and nearly parallel normals give no usable
    // direction.
    ag_v_cross(N[1], N[0], D);
    if (agSsxPointsL1(D) <= ag_sqrt_eps)
        return nullptr;
    auto* pt = static_cast<AG_SSX_POINT*>(ag_alloc(sizeof(AG_SSX_POINT)));
    if (pt == nullptr)
        return nullptr;
    std::memset(pt, 0, sizeof(AG_SSX_POINT));
    // Linked to itself, the record is already a ring of one and can be appended or joined.
    pt->next = pt->prev = pt;
    pt->pair = static_cast<AG_SSX_SPAB*>(owner);
    pt->V_id = data;
    int flag = 0;
    ag_v_unit_or_axis(D, pt->dV, 3, &flag);
    if (flag != 0) {
        if (err != nullptr)
            *err = flag;
        ag_dealloc(&pt, sizeof(AG_SSX_POINT));
        return nullptr;
    }
    // The two surface points need not coincide exactly; the record keeps the middle of them.
    ag_v_midpoint(P[0], P[1], pt->V, 3);
    AG_SSX_SIDE* sides[2] = {&pt->sideA, &pt->sideB};
    for (int k = 0; k < 2; ++k) {
        sides[k]->patch = nodes[k];
        sides[k]->pV[0] = uv[k][0];
        sides[k]->pV[1] = uv[k][1];
        int st = 0;
        // Expresses the space direction in each surface's own partials, so the record also tells
        // which way to step in both parameter planes.
        ag_dir_to_uv(pt->dV, Su[k], Sv[k], sides[k]->dpV, &st);
        if (st != 0) {
            if (err != nullptr)
                *err = st;
            ag_dealloc(&pt, sizeof(AG_SSX_POINT));
            return nullptr;
        }
    }
    // onA of -1 means the point belongs to no patch side, so it gets kind 4 without a
    // classification, and side and seg are not read.
    pt->s_e_i = onA == -1 ? 4 : ag_ssx_side_classify(A, B, nodeA, nodeB, onA, side, seg);
    return pt;
}

int ag_ssx_point_refine(AG_SURFACE* A, AG_SURFACE* B, const double* uvA0, const double* uvB0,
                        const double* PA0, const double* PB0, double* uvA, double* uvB, double* PA,
                        double* PB, double* d) {
    if (A == nullptr || B == nullptr || uvA0 == nullptr || uvB0 == nullptr || PA0 == nullptr ||
        PB0 == nullptr || uvA == nullptr || uvB == nullptr || PA == nullptr || PB == nullptr)
        return 0;
    // The results start as copies of the input. After a 0 from within the loop, uvA and uvB may
    // hold a partly moved iterate.
    ag_v_copy(uvA0, uvA, 2);
    ag_v_copy(uvB0, uvB, 2);
    ag_v_copy(PA0, PA, 3);
    ag_v_copy(PB0, PB, 3);
    double M[3];
    // M stays fixed through all steps. Its plane holds the solution near the start, since the two
    // tangent planes alone leave it free to slide along their common line.
    ag_v_midpoint(PA0, PB0, M, 3);
    double domA[4], domB[4];
    if (ag_domain(A, domA) != 0 || ag_domain(B, domB) != 0)
        return 0;
    const double tol = ag_tol_point * 0.01;
    AG_SURFACE* S[2] = {A, B};
    double* uv[2] = {uvA, uvB};
    const double* dom[2] = {domA, domB};
    for (int step = 1; step <= 17; ++step) {
        double P[2][3], Su[2][3], Sv[2][3], N[2][3];
        for (int k = 0; k < 2; ++k) {
            if (ag_srf_eval_deriv(uv[k][0], uv[k][1], S[k], P[k], Su[k], Sv[k]) < 0)
                return 0;
            ag_v_cross(Su[k], Sv[k], N[k]);
            // The normals keep their full length here, so this refuses poles and parallel partials
            // as well as NaN.
            if (!(ag_v_len(N[k], 3) > ag_eps))
                return 0;
        }
        double L[3];
        ag_v_cross(N[0], N[1], L);
        // The point of both tangent planes in the plane through M normal to
        // their common line.
        const double det = agSsxPointsDet(N[0], N[1], L);
        // Since L = N0 x N1, det equals |L| squared, and the test reduces to the sine of the angle
        // between the normals being above ag_eps. The lengths on the right make it independent of
        // scale.
        if (!(std::fabs(det) > ag_eps * ag_v_len(N[0], 3) * ag_v_len(N[1], 3) * ag_v_len(L, 3)))
            return 0;
        const double r[3] = {ag_v_dot(N[0], P[0], 3), ag_v_dot(N[1], P[1], 3), ag_v_dot(L, M, 3)};
        // Cramer's rule on the rows N0, N1, L.
        double X[3];
        // For the planes z = 0 and y = 0 with M = (2, 0.1, 0.1): L = (-1, 0, 0), det = 1, r = (0,
        // 0, -2) and X = (2, 0, 0), the point on the x axis level with M.
        for (int i = 0; i < 3; ++i) {
            double c0[3] = {N[0][0], N[1][0], L[0]};
            double c1[3] = {N[0][1], N[1][1], L[1]};
            double c2[3] = {N[0][2], N[1][2], L[2]};
            double* cols[3] = {c0, c1, c2};
            cols[i][0] = r[0];
            cols[i][1] = r[1];
            cols[i][2] = r[2];
            // det of the matrix with columns c0, c1, c2.
            double x[3];
            ag_v_cross(c1, c2, x);
            X[i] = ag_v_dot(c0, x, 3) / det;
        }
        // Done when both surface points already agree with X. The test comes before the update, so
        // a start that is good enough returns 1 with its parameters unchanged.
        if (ag_v_dist(X, P[0], 3) <= tol && ag_v_dist(X, P[1], 3) <= tol) {
            for (int k = 0; k < 2; ++k)
                if (ag_srf_eval_point(uv[k][0], uv[k][1], S[k], k == 0 ? PA : PB) < 0)
                    return 0;
            // Measures how far the solution on A has moved from the starting midpoint.
            if (d != nullptr)
                *d = ag_v_dist(PA, M, 3);
            return step;
        }
        for (int k = 0; k < 2; ++k) {
            // Least-squares step: X - P = du Su + dv Sv.
            double W[3];
            ag_v_sub(X, P[k], W, 3);
            const double a = ag_v_dot(Su[k], Su[k], 3), b = ag_v_dot(Su[k], Sv[k], 3),
                         c = ag_v_dot(Sv[k], Sv[k], 3);
            const double e = ag_v_dot(W, Su[k], 3), f = ag_v_dot(W, Sv[k], 3);
            const double den = a * c - b * b;
            if (!(std::fabs(den) > 0.0))
                return 0;
            // Solves the 2 by 2 normal equations. With Su = (2,0,0), Sv = (0,1,0) and W = (1,3,0):
            // a = 4, b = 0, c = 1, e = 2, f = 3, den = 4, so du = 0.5 and dv = 3.
            uv[k][0] += (e * c - f * b) / den;
            uv[k][1] += (a * f - b * e) / den;
            // The domain is stored as umin, vmin, umax, vmax. Steps past an end are held there, so
            // a closed direction is not wrapped across its seam.
            uv[k][0] = std::clamp(uv[k][0], dom[k][0], dom[k][2]);
            uv[k][1] = std::clamp(uv[k][1], dom[k][1], dom[k][3]);
            // std::clamp lets NaN through, so this check is needed after it.
            if (!std::isfinite(uv[k][0]) || !std::isfinite(uv[k][1]))
                return 0;
        }
    }
    // No agreement within 17 steps.
    return 0;
}

AG_SSX_POINT* ag_ssx_nearest_point(AG_SSX_POINT* ring, const AG_SSX_BSEG* seg, double* d) {
    if (ring == nullptr || seg == nullptr)
        return nullptr;
    double M[3];
    ag_v_midpoint(seg->pa, seg->pb, M, 3);
    AG_SSX_POINT* best = nullptr;
    double bestD = 0.0;
    for (AG_SSX_POINT* p : agring::members(ring)) {
        const double dd = ag_v_dist(p->V, M, 3);
        // The strict comparison keeps the first of equally near records, and the null test accepts
        // the first record whatever its distance.
        if (best == nullptr || dd < bestD) {
            best = p;
            bestD = dd;
        }
    }
    // Not reached for an empty ring or a null segment, so *d then keeps its old value.
    if (d != nullptr)
        *d = bestD;
    return best;
}

// ---------------------------------------------------------------------------
// Records at poles

namespace {

// One entry must be 1 and the other -1: (1, -1) passes, while (1, 1) and (0, -1) do not.
bool agSsxPointsSignPair(const int* w) {
    return (w[0] == 1 && w[1] == -1) || (w[0] == -1 && w[1] == 1);
}

// s of the duplicate test and of the record's kind: the orientation read
// as it is (mode set) or the other way round.
bool agSsxPointsPoleSense(const AG_SSX_BRANCH* b, int mode) {
    return mode != 0 ? b->orient == 1 : b->orient != 1;
}

// The lower-left node of S's patch holding uv; S's current node is kept.
AG_SNODE* agSsxPointsPatchAt(AG_SURFACE* S, const double* uv) {
    // The patch search answers by moving the current node, so the node is read from there and the
    // old one put back, also when the search fails.
    AG_SNODE* saved = S->node;
    AG_SNODE* n = ag_srf_find_patch(uv[0], uv[1], S) >= 0 ? S->node : nullptr;
    S->node = saved;
    return n;
}

bool agSsxPointsPoleDuplicate(AG_SSX_POINT* ring, const AG_SSX_BRANCH* b, int mode) {
    for (AG_SSX_POINT* p : agring::members(ring))
        if (ag_ssx_dir_duplicate(p, b, mode) != 0)
            return true;
    return false;
}

// A lone record of kind -2 (sense holds) or 2 (direction and parameter
// directions negated) at P; the sides are left to the caller but for
// their parameter directions.
AG_SSX_POINT* agSsxPointsPoleRecord(bool sense, const AG_SSX_BRANCH* b, const double* P,
                                    const double* duvA, const double* duvB, void* owner, int data) {
    auto* pt = static_cast<AG_SSX_POINT*>(ag_alloc(sizeof(AG_SSX_POINT)));
    if (pt == nullptr)
        return nullptr;
    std::memset(pt, 0, sizeof(AG_SSX_POINT));
    pt->next = pt->prev = pt;
    pt->pair = static_cast<AG_SSX_SPAB*>(owner);
    pt->V_id = data;
    // The kind and the sign of the directions are set together, and ag_ssx_dir_duplicate reads
    // them back by the same rule; change both or neither.
    pt->s_e_i = sense ? -2 : 2;
    const double sign = sense ? 1.0 : -1.0;
    ag_v_copy(P, pt->V, 3);
    for (int k = 0; k < 3; ++k)
        pt->dV[k] = sign * b->dir[k];
    for (int k = 0; k < 2; ++k) {
        pt->sideA.dpV[k] = sign * duvA[k];
        pt->sideB.dpV[k] = sign * duvB[k];
    }
    return pt;
}

template <class F> void agSsxPointsEachBranch(const AG_SSX_BRANCH* ring, F f) {
    // f returns true to go on, including for a branch it skips, and false to end the walk.
    for (const AG_SSX_BRANCH* b : agring::members(ring))
        if (!f(b))
            return;
}

} // namespace

int ag_ssx_branch_valid(const AG_SSX_BRANCH* branch, int both_pairs) {
    // Needs a set orientation, state 1 and no error. ag_ssx_branches_from_pole gives a degenerate
    // branch state 0, so such branches stop here.
    if (branch == nullptr || branch->orient == 0 || branch->state != 1 || branch->error != 0)
        return 0;
    if (!agSsxPointsSignPair(branch->sides1))
        return 0;
    // The second sign pair counts only when both_pairs is set, as it is for two poles meeting; a
    // single pole checks the first pair alone.
    return both_pairs == 0 || agSsxPointsSignPair(branch->sides2) ? 1 : 0;
}

int ag_ssx_dir_duplicate(const AG_SSX_POINT* pt, const AG_SSX_BRANCH* branch, int mode) {
    if (pt == nullptr || branch == nullptr)
        return 0;
    const bool sense = agSsxPointsPoleSense(branch, mode);
    // Records of opposite kinds are not duplicates, even along the same line.
    if (sense ? !(pt->s_e_i < 0) : !(pt->s_e_i > 0))
        return 0;
    const double sign = sense ? 1.0 : -1.0;
    double d[3];
    for (int k = 0; k < 3; ++k)
        d[k] = sign * branch->dir[k];
    // The branch direction gets the sign its record would have, then is compared by the cosine of
    // the angle, which presumes unit vectors. Positions are not compared, so the ring must hold
    // records of one and the same point.
    return ag_v_dot(d, pt->dV, 3) > ag_tol_angle_cos ? 1 : 0;
}

AG_SSX_POINT* ag_ssx_pole_pair_records(AG_SURFACE* A, AG_SURFACE* B, const AG_SSX_BRANCH* branches,
                                       void* owner, int data) {
    if (A == nullptr || B == nullptr || branches == nullptr)
        return nullptr;
    AG_SSX_POINT* ring = nullptr;
    bool failed = false;
    AG_SNODE* savedA = A->node;
    AG_SNODE* savedB = B->node;
    agSsxPointsEachBranch(branches, [&](const AG_SSX_BRANCH* b) {
        // Duplicates are looked up in the ring built so far, so the first of several equal
        // branches wins.
        if (ag_ssx_branch_valid(b, 1) == 0 || agSsxPointsPoleDuplicate(ring, b, 1))
            return true;
        double PA[3], PB[3], P[3];
        AG_SNODE* nodeA = agSsxPointsPatchAt(A, b->uvA);
        AG_SNODE* nodeB = agSsxPointsPatchAt(B, b->uvB);
        if (nodeA == nullptr || nodeB == nullptr ||
            ag_srf_eval_point(b->uvA[0], b->uvA[1], A, PA) < 0 ||
            ag_srf_eval_point(b->uvB[0], b->uvB[1], B, PB) < 0) {
            // A failed evaluation or allocation drops the whole result: the walk ends and the ring
            // is freed below. The caller gets all records or null.
            failed = true;
            return false;
        }
        ag_v_midpoint(PA, PB, P, 3);
        AG_SSX_POINT* pt =
            agSsxPointsPoleRecord(agSsxPointsPoleSense(b, 1), b, P, b->duvA, b->duvB, owner, data);
        if (pt == nullptr) {
            failed = true;
            return false;
        }
        pt->sideA.patch = nodeA;
        ag_v_copy(b->uvA, pt->sideA.pV, 2);
        pt->sideA.sing = 1;
        pt->sideB.patch = nodeB;
        ag_v_copy(b->uvB, pt->sideB.pV, 2);
        ag_ssx_ring_append(pt, &ring);
        return true;
    });
    // Restored on the failing path too, so the caller's current patches are unaffected.
    A->node = savedA;
    B->node = savedB;
    if (failed)
        ag_ssx_point_ring_free(&ring);
    return ring;
}

int ag_ssx_pole_records(int onX, AG_SURFACE* A, AG_SURFACE* B, AG_SNODE* nodeS, const double* uvS,
                        const AG_SSX_BRANCH* branches, void* owner, int data, AG_SSX_POINT** ring) {
    if (A == nullptr || B == nullptr || uvS == nullptr || ring == nullptr || branches == nullptr)
        return 0;
    AG_SURFACE* X = onX != 0 ? A : B;
    AG_SURFACE* S = onX != 0 ? B : A;
    double P[3];
    AG_SNODE* savedS = S->node;
    // The position comes from the regular surface S and is shared by all the records, so it is
    // evaluated once before the walk.
    const int evaluated = ag_srf_eval_point(uvS[0], uvS[1], S, P);
    S->node = savedS;
    if (evaluated < 0)
        return 0;
    int made = 0;
    agSsxPointsEachBranch(branches, [&](const AG_SSX_BRANCH* b) {
        // The caller's ring is searched, so records from earlier calls also suppress duplicates.
        // onX doubles as the mode, which reverses the sense of a branch when the pole is on B.
        if (ag_ssx_branch_valid(b, 0) == 0 || agSsxPointsPoleDuplicate(*ring, b, onX))
            return true;
        const double* uvX = onX != 0 ? b->uvA : b->uvB;
        AG_SNODE* nodeX = agSsxPointsPatchAt(X, uvX);
        // Without a patch only this branch is skipped. A failed allocation further down ends the
        // walk but keeps the records already made.
        if (nodeX == nullptr)
            return true;
        AG_SSX_POINT* pt = agSsxPointsPoleRecord(agSsxPointsPoleSense(b, onX), b, P, b->duvA,
                                                 b->duvB, owner, data);
        if (pt == nullptr)
            return false;
        // The pole's side may be A or B, while duvA and duvB are already in pair order and need no
        // exchange.
        AG_SSX_SIDE* sx = onX != 0 ? &pt->sideA : &pt->sideB;
        AG_SSX_SIDE* ss = onX != 0 ? &pt->sideB : &pt->sideA;
        sx->patch = nodeX;
        ag_v_copy(uvX, sx->pV, 2);
        sx->sing = 1;
        ss->patch = nodeS;
        ag_v_copy(uvS, ss->pV, 2);
        ag_ssx_ring_append(pt, ring);
        ++made;
        return true;
    });
    return made;
}

AG_SSX_BRANCH* ag_ssx_branches_from_pole(const AG_POLE_BRANCH* chain, int swap) {
    AG_SSX_BRANCH* ring = nullptr;
    int guard = 0;
    // The counter bounds the walk at about a million branches, so a chain linked back into itself
    // still ends.
    for (const AG_POLE_BRANCH* p = chain; p != nullptr && ++guard < (1 << 20); p = p->next) {
        auto* b = static_cast<AG_SSX_BRANCH*>(ag_alloc(sizeof(AG_SSX_BRANCH)));
        if (b == nullptr) {
            // A partial copy is not returned; null stands for an empty chain and for failure
            // alike.
            ag_ssx_branch_ring_free(&ring);
            return nullptr;
        }
        std::memset(b, 0, sizeof(AG_SSX_BRANCH));
        b->orient = p->side;
        b->error = p->degenerate;
        b->state = p->degenerate != 0 ? 0 : 1;
        b->sides1[0] = p->c[2];
        b->sides1[1] = p->c[3];
        b->sides2[0] = p->c[4];
        b->sides2[1] = p->c[5];
        // Parameters and their directions change places together, so each stays with its surface.
        // The space direction and the sign pairs are copied unchanged.
        ag_v_copy(swap != 0 ? p->uvB : p->uvA, b->uvA, 2);
        ag_v_copy(swap != 0 ? p->uvA : p->uvB, b->uvB, 2);
        ag_v_copy(swap != 0 ? p->dirB : p->dirA, b->duvA, 2);
        ag_v_copy(swap != 0 ? p->dirA : p->dirB, b->duvB, 2);
        ag_v_copy(p->T, b->dir, 3);
        b->next = b->prev = b;
        ag_ring_append(reinterpret_cast<void**>(&ring), b);
    }
    return ring;
}

void ag_ssx_branch_ring_free(AG_SSX_BRANCH** ring) {
    agring::freePlainRing(ring);
}

AG_SSX_POINT* ag_ssx_pole_pair_points(AG_SURFACE* A, AG_SURFACE* B, int sa, int sb, void* owner,
                                      int data) {
    if (A == nullptr || B == nullptr)
        return nullptr;
    int status = 0;
    AG_POLE_BRANCH* chain = ag_srf_pole_pole_branches(A, sa, B, sb, &status);
    // A chain that comes with a non-zero status is still owned here and has to be freed.
    if (status != 0 || chain == nullptr) {
        ag_pole_branch_chain_free(&chain);
        return nullptr;
    }
    AG_SSX_BRANCH* branches = ag_ssx_branches_from_pole(chain, 0);
    // The branches hold copies of the values, so the chain can go before they are used.
    ag_pole_branch_chain_free(&chain);
    AG_SSX_POINT* ring =
        branches != nullptr ? ag_ssx_pole_pair_records(A, B, branches, owner, data) : nullptr;
    ag_ssx_branch_ring_free(&branches);
    return ring;
}

AG_SSX_POINT* ag_ssx_pole_points(int onX, AG_SURFACE* A, AG_SURFACE* B, AG_SNODE* node, int side,
                                 const double* uv, void* owner, int data) {
    if (A == nullptr || B == nullptr || node == nullptr || uv == nullptr)
        return nullptr;
    AG_SURFACE* X = onX != 0 ? A : B;
    AG_SURFACE* S = onX != 0 ? B : A;
    AG_SNODE* nodes[4];
    double uvs[8];
    // A point on a knot line or corner belongs to several patches. Each is analysed on its own,
    // with its parameters at uvs[2c] and uvs[2c + 1]; the third patch, for example, uses uvs[4]
    // and uvs[5].
    const int n = ag_bispans_at_uv(S, node, uv[0], uv[1], nodes, uvs);
    AG_SNODE* savedS = S->node;
    AG_SNODE* savedX = X->node;
    AG_SSX_POINT* ring = nullptr;
    for (int c = 0; c < n && c < 4; ++c) {
        // Selects the patch from which the analysis starts on S; both surfaces are put back
        // straight after it.
        S->node = nodes[c];
        int status = 0;
        AG_POLE_BRANCH* chain =
            ag_srf_pole_branches(X, side, S, uvs[2 * c], uvs[2 * c + 1], &status);
        S->node = savedS;
        X->node = savedX;
        if (status != 0 || chain == nullptr) {
            ag_pole_branch_chain_free(&chain);
            // One patch without a result does not stop the others.
            continue;
        }
        // The analysis's first surface is X: B of the pair when onX is 0.
        AG_SSX_BRANCH* branches = ag_ssx_branches_from_pole(chain, onX != 0 ? 0 : 1);
        ag_pole_branch_chain_free(&chain);
        // The same ring goes in for each patch, so a branch found again from a neighbouring patch
        // is recognized as a duplicate.
        if (branches != nullptr)
            ag_ssx_pole_records(onX, A, B, nodes[c], uvs + 2 * c, branches, owner, data, &ring);
        ag_ssx_branch_ring_free(&branches);
    }
    S->node = savedS;
    X->node = savedX;
    return ring;
}

AG_SSX_POINT* ag_ssx_points_pole(int regular, AG_SURFACE* A, AG_SURFACE* B, AG_SNODE* node,
                                 int side, const double* uv, AG_SSX_POINT* ring, int V_id) {
    AG_SSX_POINT* made =
        ag_ssx_pole_points(regular != 0 ? 1 : 0, A, B, node, side, uv, nullptr, V_id);
    // ring is a local copy of the caller's head, so the caller must go on with the returned one.
    // When nothing was made, that is the ring it passed in.
    return made != nullptr ? ag_ssx_ring_adopt(made, &ring) : ring;
}

AG_SSX_POINT* ag_ssx_points_pole_pole(AG_SURFACE* A, AG_SURFACE* B, int sa, int sb,
                                      AG_SSX_POINT* ring, int V_id) {
    AG_SSX_POINT* made = ag_ssx_pole_pair_points(A, B, sa, sb, nullptr, V_id);
    // As in ag_ssx_points_pole, the return value is the new head, and the old ring comes back when
    // there are no new points.
    return made != nullptr ? ag_ssx_ring_adopt(made, &ring) : ring;
}

// ---------------------------------------------------------------------------
// Rings

void ag_ring_append(void** head, void* e) {
    // Gives access to the links without knowing the record type. It works only for records whose
    // first two members are next and prev, in that order.
    struct Links {
        Links* next;
        Links* prev;
    };
    if (head == nullptr || e == nullptr)
        return;
    agring::append(reinterpret_cast<Links**>(head), static_cast<Links*>(e));
}

AG_SSX_POINT* ag_ssx_ring_adopt(AG_SSX_POINT* e, AG_SSX_POINT** holder) {
    // Without a holder nothing is taken over, and e stays with the caller.
    if (holder == nullptr)
        return nullptr;
    if (e == nullptr)
        return *holder;
    // A record that is not linked yet becomes a ring of one, because the join needs both links
    // set.
    if (e->next == nullptr || e->prev == nullptr)
        e->next = e->prev = e;
    return ag_ssx_ring_join(holder, e);
}

int ag_ssx_ring_has_data(const AG_SSX_POINT* head, int key) {
    // An empty ring has no members, so the answer is 0.
    for (const AG_SSX_POINT* p : agring::members(head))
        if (p->V_id == key)
            return 1;
    return 0;
}

int ag_ssx_ring_move_data(int key, int all, AG_SSX_POINT** from, AG_SSX_POINT** to) {
    return ag_ssx_ring_take_vertex(key, all, from, to);
}
