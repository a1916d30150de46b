/*
 * Keeps the bookkeeping for intersecting two faces. Point records are gathered in a pair map, a
 * ring of nodes sorted by two addresses, while points on trimming edges are held in edge lists:
 * one node per edge sorted by address, each with a ring of points in parameter order, each point
 * with a ring of partners. Points enter an edge list through the merge, which relies on incoming
 * points already being in order; snapping then pulls parameters near a domain end exactly onto it,
 * and the lookups find points, partners and shared vertex ids. The last part evaluates faces with
 * their normal flip applied and decides on which side of a third face a wedge lies.
 */
#include "Components/Geometry/Kernel/agFfx.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// These go to ag_status with the error number: code and level are shared, and the routine number
// tells whether the point merge or the wedge test reported.
constexpr int kFfxCode = 904;
constexpr int kFfxLevel = 2;
constexpr int kMergeRoutine = 6896;
constexpr int kWedgeRoutine = 6877;

// Addresses compare as unsigned 64-bit values.
uint64_t key(const void* p) {
    // The built-in < on pointers into unrelated objects has no guaranteed order, so the integers
    // are compared instead. The resulting ring order follows allocation and may differ between
    // runs, so results should not depend on it.
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// Lexicographic order: the second address counts only when the first ones are equal, so (1, 9)
// comes before (2, 0), and (2, 0) before (2, 5).
bool pairLess(const void* a1, const void* b1, const void* a2, const void* b2) {
    return key(a1) < key(a2) || (key(a1) == key(a2) && key(b1) < key(b2));
}

// Splices the whole ring r in front of head (at the end of head's ring).
template <class T> void spliceAtEnd(T** head, T* r) {
    if (r == nullptr)
        return;
    if (*head == nullptr) {
        *head = r;
        return;
    }
    // Both tails are read before any link changes, since r->prev is overwritten on the way. Rings
    // A B and C D become A B C D with A still the head; r must not already be part of head's ring,
    // and afterwards it is no longer a ring of its own.
    T* last = (*head)->prev;
    T* rLast = r->prev;
    last->next = r;
    r->prev = last;
    rLast->next = *head;
    (*head)->prev = rLast;
}

// The parameter domain of the trimming edge's 3-D edge (its own or its
// twin's).
bool edgeDomain(AG_TEDGE* te, double* d) {
    void* edge = ag_tedge_edge(te);
    return edge != nullptr && ag_domain(edge, d) == 0;
}

// Strict comparison: a parameter exactly tol away from an end does not count as near it.
bool nearEnd(double t, const double* d, double tol) {
    return std::fabs(t - d[0]) < tol || std::fabs(t - d[1]) < tol;
}

// A tie goes to the start: on [0, 1] both 0.3 and 0.5 give 0, while 0.6 gives 1. There is no
// distance limit, so callers test nearness first where it matters.
double nearerEnd(double t, const double* d) {
    return std::fabs(t - d[0]) <= std::fabs(t - d[1]) ? d[0] : d[1];
}

// Moves the parameter of a partner with a trimming edge to the nearer end
// of that edge's domain.
void snapPartner(AG_EDGE_PARTNER* p) {
    double d[2];
    if (p->te != nullptr && edgeDomain(p->te, d))
        p->t = nearerEnd(p->t, d);
}

} // namespace

// ---------------------------------------------------------------------------
// Pair map and records

AG_CELL* ag_cell_new(void* head) {
    auto* c = static_cast<AG_CELL*>(ag_alloc(sizeof(AG_CELL)));
    if (c != nullptr)
        c->head = head;
    return c;
}

// Takes over the records ring, which is freed with the node. The node is linked in front of at;
// moving the cell's head when the new node sorts first is left to ag_pair_map_find.
AG_PAIR_NODE* ag_pair_map_node_new(AG_PAIR_NODE* at, void* keyA, void* keyB,
                                   AG_FFX_POINT* records) {
    auto* n = static_cast<AG_PAIR_NODE*>(ag_alloc(sizeof(AG_PAIR_NODE)));
    if (n == nullptr)
        return nullptr;
    *n = AG_PAIR_NODE{nullptr, nullptr, keyA, keyB, records};
    agring::linkBefore(n, at);
    return n;
}

// Finds or creates: a missing pair gets an empty node at its sorted place, so a null result means
// a null cell or a failed allocation, not an absent pair.
AG_PAIR_NODE* ag_pair_map_find(void* keyA, void* keyB, AG_CELL* cell) {
    if (cell == nullptr)
        return nullptr;
    auto* head = static_cast<AG_PAIR_NODE*>(cell->head);
    if (head == nullptr) {
        AG_PAIR_NODE* n = ag_pair_map_node_new(nullptr, keyA, keyB, nullptr);
        cell->head = n;
        return n;
    }
    // Starting from the head covers the case of no greater node, because linking in front of the
    // head of a ring is the same as appending at its end.
    AG_PAIR_NODE* at = head;
    for (AG_PAIR_NODE* x : agring::members(head)) {
        if (x->keyA == keyA && x->keyB == keyB)
            return x;
        if (pairLess(keyA, keyB, x->keyA, x->keyB)) {
            at = x;
            break;
        }
    }
    // Before the first greater node, or at the end when there is none.
    AG_PAIR_NODE* n = ag_pair_map_node_new(at, keyA, keyB, nullptr);
    // A new smallest and a new largest node are linked at the same spot, between the last node and
    // the head. Only this test tells them apart: the smallest must become the head or the ring
    // would no longer start at its lowest key.
    if (n != nullptr && pairLess(keyA, keyB, head->keyA, head->keyB))
        cell->head = n;
    return n;
}

// The record may be a whole ring, which is appended in its own order and from then on belongs to
// the node. With a null record the call only makes sure that the pair has a node.
void ag_pair_map_add(void* keyA, void* keyB, AG_FFX_POINT* record, AG_CELL* cell) {
    AG_PAIR_NODE* n = ag_pair_map_find(keyA, keyB, cell);
    if (n != nullptr && record != nullptr)
        spliceAtEnd(&n->records, record);
}

namespace {

// Overlay for records of different types: it fits only those whose first two members are next and
// prev, in that order. An AG_IVL, which keeps its links last, must not be passed to the insertion
// below.
struct RingLinks {
    RingLinks* next;
    RingLinks* prev;
};

} // namespace

void ag_ring_insert_before(void* record, void* at) {
    if (record == nullptr || at == nullptr)
        return;
    agring::linkBefore(static_cast<RingLinks*>(record), static_cast<RingLinks*>(at));
}

// Every array argument may be null and then leaves zeros in the record, as the record is cleared
// first. Given the head of a ring, the new record becomes its last one; the head pointer itself is
// not changed.
AG_FFX_POINT* ag_ffx_point_new(AG_FFX_POINT* ring, int idA, int idB, const double* point,
                               const double* dir, int codeA, int codeB, const double* uvA,
                               const double* uvB, const double* duvA, const double* duvB, int flagA,
                               int flagB, AG_TEDGE* edgeA, AG_TEDGE* edgeB, double paramA,
                               double paramB, int i0, int i1) {
    auto* r = static_cast<AG_FFX_POINT*>(ag_alloc(sizeof(AG_FFX_POINT)));
    if (r == nullptr)
        return nullptr;
    *r = AG_FFX_POINT{};
    auto put = [](const double* src, double* dst, int n) {
        if (src != nullptr)
            ag_v_copy(src, dst, n);
    };
    r->idA = idA;
    r->idB = idB;
    put(point, r->point, 3);
    put(dir, r->dir, 3);
    r->codeA = codeA;
    r->codeB = codeB;
    put(uvA, r->uvA, 2);
    put(uvB, r->uvB, 2);
    put(duvA, r->duvA, 2);
    put(duvB, r->duvB, 2);
    r->flagA = flagA;
    r->flagB = flagB;
    r->edgeA = edgeA;
    r->edgeB = edgeB;
    r->paramA = paramA;
    r->paramB = paramB;
    r->i0 = i0;
    r->i1 = i1;
    agring::linkBefore(r, ring);
    return r;
}

void ag_ffx_point_ring_free(AG_FFX_POINT** head) {
    agring::freePlainRing(head);
}

// Frees the records first, then takes the node out of its ring. The cell's head is not touched
// here, so whoever frees a single head node has to move the head beforehand. Returns 1 when there
// was nothing to free.
int ag_pair_map_node_free(AG_PAIR_NODE** node) {
    if (node == nullptr || *node == nullptr)
        return 1;
    ag_ffx_point_ring_free(&(*node)->records);
    agring::unlink(*node);
    ag_dealloc(node, sizeof(AG_PAIR_NODE));
    return 0;
}

int ag_pair_map_free_nodes(AG_PAIR_NODE** head) {
    if (head == nullptr)
        return 1;
    agring::freeRing(head, [](AG_PAIR_NODE** n) { ag_pair_map_node_free(n); });
    return 0;
}

int ag_pair_map_free(AG_CELL** cell) {
    if (cell == nullptr || *cell == nullptr)
        return 1;
    // The cell stores its head untyped, so a typed copy is passed on. The nodes must go before the
    // cell, which holds the only way to reach them.
    auto* head = static_cast<AG_PAIR_NODE*>((*cell)->head);
    ag_pair_map_free_nodes(&head);
    ag_dealloc(cell, sizeof(AG_CELL));
    return 0;
}

AG_FFX_SEGMENT* ag_ffx_segment_new() {
    auto* s = static_cast<AG_FFX_SEGMENT*>(ag_alloc(sizeof(AG_FFX_SEGMENT)));
    if (s == nullptr)
        return nullptr;
    *s = AG_FFX_SEGMENT{};
    // Linked to itself, a single segment is already a valid ring and can be spliced or unlinked
    // without a special case.
    s->next = s->prev = s;
    return s;
}

// The faces and the two nte pointers are stored as given; nothing is copied here.
AG_XFF_HEADER* ag_xff_header_new(AG_FACE* fA, AG_FACE* fB, void* nteAdp, void* nteBdp,
                                 double ftol) {
    auto* h = static_cast<AG_XFF_HEADER*>(ag_create(AG_XFF_HEADER_ID));
    if (h == nullptr)
        return nullptr;
    h->fA = fA;
    h->fB = fB;
    h->ftol = ftol;
    h->nteAdp = nteAdp;
    h->nteBdp = nteBdp;
    return h;
}

// The object's own class id selects its record, and an object whose class has no record or no free
// routine is left as it is. The result is 0 in each case, so it does not tell whether anything was
// freed.
int ag_free_ob(void** ob) {
    if (ob == nullptr || *ob == nullptr)
        return 0;
    AG_CLASS_RECORD* rec = ag_class_record_of(ag_class_id(*ob));
    if (rec != nullptr && rec->free != nullptr)
        ag_free(ob);
    return 0;
}

// ---------------------------------------------------------------------------
// Edge point records

AG_EDGE_NODE* ag_edge_node_new(AG_EDGE_NODE* at, AG_TEDGE* k, AG_EDGE_POINT* points) {
    auto* n = static_cast<AG_EDGE_NODE*>(ag_alloc(sizeof(AG_EDGE_NODE)));
    if (n == nullptr)
        return nullptr;
    *n = AG_EDGE_NODE{nullptr, nullptr, k, points};
    agring::linkBefore(n, at);
    return n;
}

// Frees the partners with the point and unlinks it. A node whose points member refers to this
// point is not updated, so the caller moves that head first or passes a point already detached, as
// the merge does.
void ag_edge_point_free(AG_EDGE_POINT** pt) {
    if (pt == nullptr || *pt == nullptr)
        return;
    agring::freePlainRing(&(*pt)->partners);
    agring::unlink(*pt);
    ag_dealloc(pt, sizeof(AG_EDGE_POINT));
}

// ---------------------------------------------------------------------------
// Edge point lists

AG_EDGE_NODE* ag_edge_list_insert(AG_EDGE_NODE** head, AG_TEDGE* k) {
    // Same scheme as the pair map: ascending addresses, an existing node is returned unchanged,
    // and the head moves only for a new smallest key. The key is stored as given, without a switch
    // to the twin, whereas ag_edge_list_find may look up the twin instead.
    if (head == nullptr)
        return nullptr;
    if (*head == nullptr)
        return *head = ag_edge_node_new(nullptr, k, nullptr);
    AG_EDGE_NODE* at = *head;
    for (AG_EDGE_NODE* x : agring::members(*head)) {
        if (x->key == k)
            return x;
        if (key(k) < key(x->key)) {
            at = x;
            break;
        }
    }
    AG_EDGE_NODE* n = ag_edge_node_new(at, k, nullptr);
    if (n != nullptr && key(k) < key((*head)->key))
        *head = n;
    return n;
}

AG_EDGE_NODE* ag_edge_list_find(AG_TEDGE* te, AG_EDGE_NODE** head) {
    if (te == nullptr || head == nullptr || *head == nullptr)
        return nullptr;
    // A trimming edge without a 3-D edge of its own is looked up under its twin, so both sides of
    // a shared edge lead to the same node.
    AG_TEDGE* k = te->edge == nullptr && te->twin != nullptr ? te->twin : te;
    for (AG_EDGE_NODE* n : agring::members(*head)) {
        if (n->key == k)
            return n;
        // Keys ascend, so once a greater one turns up the wanted key cannot follow.
        if (key(n->key) > key(k))
            return nullptr;
    }
    return nullptr;
}

// Returns the first point within tolerance in ring order, which need not be the closest one.
AG_EDGE_POINT* ag_edge_point_at(AG_EDGE_NODE* node, double t) {
    if (node == nullptr)
        return nullptr;
    for (AG_EDGE_POINT* p : agring::members(node->points))
        if (std::fabs(p->t - t) < AG_TOL_T)
            return p;
    return nullptr;
}

// Picks the first or last point on the edge as seen along the loop. The ring follows the edge
// parameter, and the loop runs against it when exactly one of flipnorm and revedge is set. With
// atEnd 0 and both flags clear the last point is returned; setting only revedge gives the first.
AG_EDGE_POINT* ag_edge_end_point(int atEnd, AG_TEDGE* te, AG_EDGE_NODE** head) {
    AG_EDGE_NODE* n = ag_edge_list_find(te, head);
    if (n == nullptr || n->points == nullptr)
        return nullptr;
    AG_FACE* face = ag_tedge_face(te);
    const int flip = face != nullptr ? face->flipnorm : 0;
    const bool same = (flip != 0) == (te->revedge != 0);
    const bool last = (atEnd == 0 && same) || (atEnd == 1 && !same);
    return last ? n->points->prev : n->points;
}

AG_EDGE_PARTNER* ag_edge_point_partner(AG_FACE* face, const double* uv, AG_EDGE_POINT* pt) {
    if (pt == nullptr)
        return nullptr;
    const auto* srf = face != nullptr ? static_cast<AG_SURFACE*>(face->srf) : nullptr;
    const bool closed = srf != nullptr && (srf->formu != 0 || srf->formv != 0);
    for (AG_EDGE_PARTNER* p : agring::members(pt->partners)) {
        if (p->face != face)
            continue;
        // On a surface closed in u or v the same face can meet the point at two parameter
        // positions, as on both sides of a seam, so the face alone does not settle the match.
        // Without uv no partner is accepted there.
        if (closed && (uv == nullptr || !ag_v_eq_tol_l1(p->uv, uv, AG_TOL_T, 2)))
            continue;
        return p;
    }
    return nullptr;
}

// Returns an id already given to the vertex shared by the two edges, or 0 when there is none. The
// points' own ids come first, A before B; only then are the other edges around the vertex
// searched.
int ag_ffx_vertex_id(AG_TEDGE* edgeA, AG_EDGE_POINT* ptA, AG_TEDGE* edgeB, AG_EDGE_POINT* ptB,
                     AG_EDGE_NODE** list) {
    if (ptA != nullptr && ptA->id != 0)
        return ptA->id;
    if (ptB != nullptr && ptB->id != 0)
        return ptB->id;
    if (edgeA == edgeB || ptA == ptB || edgeA == nullptr || edgeB == nullptr)
        return 0;
    // Walks round the vertex from one edge to the next through twins; the
    // step bound only stops a malformed loop structure.
    constexpr int kMaxSteps = 4096;
    // Crossing to the twin and stepping back gives the next edge that ends at the vertex, hence
    // the lookup with 0, which selects the point at the edge's loop end.
    AG_TEDGE* cur = edgeA->twin != nullptr ? ag_tedge_prev_with_edge(edgeA->twin) : nullptr;
    for (int i = 0; cur != nullptr && cur->twin != edgeB; ++i) {
        if (i == kMaxSteps)
            return 0;
        AG_EDGE_POINT* p = ag_edge_end_point(0, cur, list);
        if (p != nullptr && p->id != 0)
            return p->id;
        cur = cur->twin != nullptr ? ag_tedge_prev_with_edge(cur->twin) : nullptr;
    }
    // A non-null cur means the walk reached edgeB without finding an id, so no edges remain to be
    // searched. A null one means it ran out at an edge without a twin, and the rest is reached
    // from edgeB in the opposite direction.
    if (cur != nullptr)
        return 0;
    // The mirrored walk steps forward after crossing, so these edges start at the vertex and the
    // lookup uses 1.
    cur = edgeB->twin != nullptr ? ag_tedge_next_with_edge(edgeB->twin) : nullptr;
    for (int i = 0; cur != nullptr && cur->twin != edgeA; ++i) {
        if (i == kMaxSteps)
            return 0;
        AG_EDGE_POINT* p = ag_edge_end_point(1, cur, list);
        if (p != nullptr && p->id != 0)
            return p->id;
        cur = cur->twin != nullptr ? ag_tedge_next_with_edge(cur->twin) : nullptr;
    }
    return 0;
}

// Merges two rings sorted by parameter and takes over the incoming points. With points at 0.2 and
// 0.8 and incoming 0.1, 0.8 and 0.9, 0.1 becomes the new head, the two points at 0.8 become one,
// and 0.9 is appended. On a prior or new error the incoming ring stays with the caller.
void ag_edge_points_merge(AG_TEDGE* k, AG_EDGE_POINT** incoming, AG_EDGE_NODE** list, int* status) {
    if (incoming == nullptr || *incoming == nullptr || (status != nullptr && *status != 0))
        return;
    AG_EDGE_NODE* node = ag_edge_list_insert(list, k);
    if (node == nullptr) {
        ag_status(kMergeRoutine, 1, kFfxCode, kFfxLevel, status);
        return;
    }
    if (node->points == nullptr) {
        node->points = *incoming;
        *incoming = nullptr;
        return;
    }
    const double b = 1000 * AG_TOL_T;
    // The members are collected before the links are reset, since the reset destroys the ring.
    // Each point then stands alone, so linking or freeing one cannot disturb those still waiting.
    std::vector<AG_EDGE_POINT*> xs = agring::members(*incoming);
    *incoming = nullptr;
    for (AG_EDGE_POINT* x : xs)
        x->next = x->prev = x;
    AG_EDGE_POINT* S = node->points;
    size_t i = 0;
    while (i < xs.size()) {
        AG_EDGE_POINT* X = xs[i];
        if (X->t < S->t - b) {
            agring::linkBefore(X, S);
            if (S == node->points)
                node->points = X;
            ++i;
        } else if (X->t < S->t + b) {
            AG_EDGE_PARTNER* xp = X->partners;
            AG_EDGE_PARTNER* sp = S->partners;
            double d[2];
            // Decided before the splice, while each point still has its own partners. The incoming
            // point's position and parameters win when its first partner lies at an end of that
            // partner's edge, because an end is an exact place to settle on.
            const bool takeX = xp != nullptr && sp != nullptr && xp->te != nullptr &&
                               sp->te != nullptr && edgeDomain(xp->te, d) &&
                               nearEnd(xp->t, d, AG_TOL_T);
            spliceAtEnd(&S->partners, X->partners);
            // Cleared so that freeing X below does not free the partners that S now holds.
            X->partners = nullptr;
            if (takeX) {
                ag_v_copy(X->P, S->P, 3);
                ag_v_copy(X->Q, S->Q, 3);
                S->t = X->t;
                S->t1 = X->t1;
                S->t2 = X->t2;
                for (AG_EDGE_PARTNER* p : agring::members(S->partners))
                    snapPartner(p);
            }
            ag_edge_point_free(&X);
            ++i;
        } else if (S->next == node->points) {
            // X and everything after it go to the end, in order.
            for (; i < xs.size(); ++i)
                agring::linkBefore(xs[i], node->points);
        } else {
            // S only moves forward, which is enough because the incoming parameters ascend. It
            // also stays put after a merge, so several incoming points can join the same S.
            S = S->next;
        }
    }
}

// Acts only when the partner lies near an end of its edge. Then each point in the list at position
// P moves to the nearer end of its own edge, however far its parameter is from it: equal position
// in space is the criterion, not the parameter.
void ag_edge_point_snap(AG_EDGE_PARTNER* partner, const double* P, AG_EDGE_NODE** list,
                        AG_FACE* face) {
    double d[2];
    if (partner == nullptr || P == nullptr || list == nullptr || partner->te == nullptr ||
        !edgeDomain(partner->te, d) || !nearEnd(partner->t, d, AG_TOL_PT))
        return;
    for (AG_EDGE_NODE* n : agring::members(*list)) {
        double nd[2];
        const bool hasDomain = edgeDomain(n->key, nd);
        for (AG_EDGE_POINT* q : agring::members(n->points)) {
            if (!ag_v_eq_tol(q->P, P, AG_TOL_PT, 3))
                continue;
            if (hasDomain)
                q->t = nearerEnd(q->t, nd);
            for (AG_EDGE_PARTNER* p : agring::members(q->partners))
                if (p->face == face)
                    snapPartner(p);
        }
    }
}

void ag_edge_points_snap(AG_EDGE_NODE** listA, AG_EDGE_NODE** listB) {
    if (listA == nullptr || listB == nullptr)
        return;
    // The two passes swap the roles of the lists, so end points found on either side correct the
    // other. The second pass already sees the parameters moved by the first.
    for (int pass = 0; pass < 2; ++pass) {
        AG_EDGE_NODE** first = pass == 0 ? listA : listB;
        AG_EDGE_NODE** other = pass == 0 ? listB : listA;
        for (AG_EDGE_NODE* n : agring::members(*first)) {
            double d[2];
            if (!edgeDomain(n->key, d))
                continue;
            AG_FACE* face = ag_tedge_face(n->key);
            for (AG_EDGE_POINT* p : agring::members(n->points)) {
                if (!nearEnd(p->t, d, AG_TOL_T))
                    continue;
                for (AG_EDGE_PARTNER* q : agring::members(p->partners))
                    if (q->te != nullptr)
                        ag_edge_point_snap(q, p->P, other, face);
            }
        }
    }
}

// Follows X's first partner to the point recorded on that partner's edge and accepts it only if it
// refers back to this edge and its first partner's parameter agrees with X's.
AG_EDGE_POINT* ag_edge_partner_match(AG_TEDGE* edge, AG_EDGE_POINT* X, AG_EDGE_NODE** list) {
    if (X == nullptr || X->partners == nullptr || X->partners->te == nullptr)
        return nullptr;
    AG_EDGE_PARTNER* xp = X->partners;
    AG_EDGE_POINT* Y = ag_edge_point_at(ag_edge_list_find(xp->te, list), xp->t);
    if (Y == nullptr || Y->partners == nullptr ||
        std::fabs(Y->partners->t - X->t) > 1000 * AG_TOL_T)
        return nullptr;
    for (AG_EDGE_PARTNER* p : agring::members(Y->partners))
        if (p->te == edge) {
            // Turns the ring so that the partner on this edge comes first, which lets the caller
            // read it from Y->partners. No links change, but the list is modified by this lookup.
            Y->partners = p;
            return Y;
        }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Face evaluation and classification

int ag_face_point_frame(double u, double v, AG_FACE* face, double* P, double* Su, double* Sv,
                        double* N) {
    if (face == nullptr || ag_services.srf_point_frame == nullptr)
        return -1;
    const int r =
        ag_services.srf_point_frame(u, v, static_cast<AG_SURFACE*>(face->srf), P, Su, Sv, N);
    // Only the normal is turned. Su and Sv stay those of the surface, so on a flipped face N
    // points against the surface's own normal. A negative result means failure and leaves N
    // unflipped.
    if (r >= 0 && face->flipnorm != 0 && N != nullptr)
        ag_v_negate(N, N, 3);
    return r;
}

int ag_face_point_normal(double u, double v, AG_FACE* face, double* P, double* N) {
    return ag_face_point_frame(u, v, face, P, nullptr, nullptr, N);
}

bool ag_face_point_grid(const double* uv, AG_FACE* face, AG_DERIV_NODE* g, double* N) {
    if (uv == nullptr || face == nullptr || g == nullptr || g->unext == nullptr ||
        g->vnext == nullptr || ag_services.srf_point_grid_frame == nullptr)
        return false;
    // The first-order nodes were checked above, but nodes two steps from g may be absent, in which
    // case null is passed in place of their value array.
    auto val = [](AG_DERIV_NODE* n) { return n != nullptr ? n->value : nullptr; };
    AG_DERIV_NODE* gu = g->unext;
    AG_DERIV_NODE* gv = g->vnext;
    if (ag_services.srf_point_grid_frame(uv[0], uv[1], static_cast<AG_SURFACE*>(face->srf), val(g),
                                         val(gu), val(gv), val(gu->unext), val(gu->vnext),
                                         val(gv->vnext), N) < 0)
        return false;
    if (face->flipnorm != 0 && N != nullptr)
        ag_v_negate(N, N, 3);
    return true;
}

void ag_curve_tangent_signed(int reverse, double t, void* curve, double* out) {
    if (curve == nullptr || out == nullptr)
        return;
    double P[8];
    const int dim = ag_dim(curve);
    // P is scratch space for the unused position and holds eight values, so higher dimensions are
    // refused. The caller's out must have room for dim values.
    if (dim < 1 || dim > 8 || ag_curve_deriv_at(t, curve, P, out) < 0)
        return;
    if (reverse != 0)
        ag_v_negate(out, out, dim);
}

namespace {

// Compares the faces by a surface measure along T when the directions alone cannot separate them.
// A failure also yields 0, so the status has to be read before 0 is taken as an answer.
struct Wedge {
    const double* T;
    AG_FACE* faces[3];
    const double* uvs[3];
    int* status;
    bool failed = false;

    int fail(int code) {
        ag_status(kWedgeRoutine, code, kFfxCode, kFfxLevel, status);
        failed = true;
        return 0;
    }
    bool pole(int i) {
        int flags[4] = {0, 0, 0, 0};
        AG_FACE* f = faces[i];
        return f != nullptr && ag_services.srf_uv_on_pole != nullptr &&
               ag_services.srf_uv_on_pole(f, uvs[i][0], uvs[i][1], flags) != 0;
    }
    // The surface measure of face i along sign x T; false on failure.
    bool measure(int i, double sign, double* value) {
        AG_FACE* f = faces[i];
        if (f == nullptr || uvs[i] == nullptr || ag_services.srf_dir_measure == nullptr)
            return false;
        const double D[3] = {sign * T[0], sign * T[1], sign * T[2]};
        int st = 0;
        ag_services.srf_dir_measure(uvs[i], D, 0, f->flipnorm, static_cast<AG_SURFACE*>(f->srf),
                                    value, &st);
        return st == 0 && std::isfinite(*value);
    }
    // Tie between faces 2 and 3, used when R is tangent to face 3. They are measured along
    // opposite directions, T and -T, hence the sum here and the difference in s13, where both use
    // -T. A pole is refused before measuring.
    int s23() {
        if (pole(1) || pole(2))
            return fail(3);
        double k2 = 0, k3 = 0;
        if (!measure(1, 1, &k2) || !measure(2, -1, &k3))
            return fail(2);
        return k2 + k3 > 0 ? 1 : 0;
    }
    int s13(int strict) {
        if (pole(0) || pole(2))
            return fail(3);
        double k1 = 0, k3 = 0;
        if (!measure(0, -1, &k1) || !measure(2, -1, &k3))
            return fail(2);
        const double a = k1 - k3;
        // A nonzero strict accepts more, not less: it also counts near-equal measures as inside.
        // For a = 0 the result is 1 with strict set and 0 without.
        return a > AG_TOL_PT || (strict != 0 && a > -AG_TOL_PT) ? 1 : 0;
    }
};

} // namespace

int ag_ffx_wedge_test(int strict, const double* T, const double* Q, const double* R, AG_FACE* face1,
                      AG_FACE* face2, AG_FACE* face3, const double* uv1, const double* uv2,
                      const double* uv3, int* status) {
    if (status != nullptr && *status != 0)
        return 0;
    // Without a third face nothing limits the wedge, so it passes without any evaluation.
    if (face3 == nullptr)
        return 1;
    Wedge w{T, {face1, face2, face3}, {uv1, uv2, uv3}, status};
    double P[3], N[3];
    if (T == nullptr || Q == nullptr || R == nullptr || uv3 == nullptr ||
        ag_face_point_normal(uv3[0], uv3[1], face3, P, N) < 0)
        return w.fail(1);
    const double e = AG_SQRT_EPS;
    // X gives the turn from Q to R about T, and Y lies in face 3's tangent plane across T when T
    // is tangent to that face. The signs of c and g tell on which side of the plane through T and
    // N the directions R and Q lie; within e a side counts as undecided.
    double X[3], Y[3];
    ag_v_cross(T, Q, X);
    ag_v_cross(T, N, Y);
    const double c = ag_v_dot(Y, R, 3);
    const double g = ag_v_dot(Y, Q, 3);
    // For a turn below half a circle, one of c and g being negative is enough. With T = (0,0,1), N
    // = (0,1,0), Q = (1,0,0) and R = (-0.6,0.8,0), X·R is 0.8, c is 0.6 and g is -1, so the answer
    // is 1.
    if (ag_v_dot(X, R, 3) > 0) {
        if (c < -e)
            return 1;
        if (c <= e)
            return ag_v_dot(R, N, 3) > 0 ? 1 : w.s23();
        if (g < -e)
            return 1;
        if (g > e)
            return 0;
        return w.s13(strict);
    }
    // For the remaining turns both c and g must be negative. Swapping Q and R in the example above
    // gives X·R = -0.8, c = -1 and g = 0.6, so the answer becomes 0.
    if (c > e)
        return 0;
    if (c < -e) {
        if (g > e)
            return 0;
        if (g < -e)
            return 1;
        return w.s13(strict);
    }
    // R lies in the plane of T and N: on the side of N the answer is the opposite of the one in
    // the first branch, and otherwise faces 2 and 3 are compared by measure.
    return ag_v_dot(R, N, 3) > 0 ? 0 : w.s23();
}
