/*
 * Nests boundary loops by containment and turns the nesting into faces, keeps rings of item
 * pointers, gathers or deletes connected faces, and joins face intersection segments into chains.
 * A loop tree grows through ag_loop_tree_insert and ag_loop_tree_add_holes, and
 * ag_loop_tree_make_faces then consumes it, freeing nodes as it goes. ag_shells_intersect first
 * queues the segments of each face and, once the face pairs are done, has ag_chain_build join
 * them. The status pointer is shared down these calls, and a nonzero value stops the work. Loop
 * nodes and item entries live in circular rings, while the chains under a face node form a
 * null-terminated list.
 */
#include "Components/Geometry/Kernel/agLoops.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTopology.h"

#include <vector>

namespace {

constexpr int kMakeFacesRoutine = 6024;

// A null status counts as no failure, so callers that pass none simply run on.
bool loopFailed(const int* status) {
    return status != nullptr && *status != 0;
}

// 1 when boundary a lies inside boundary b (a null b stands for the whole
// plane: the root of a tree).
bool inside(AG_BOUNDARY* a, AG_BOUNDARY* b, int* status) {
    if (b == nullptr)
        return true;
    // Without the containment service no real boundary tests inside another, so inserted loops end
    // up side by side instead of nested.
    if (a == nullptr || ag_services.boundary_inside == nullptr)
        return false;
    // A failed test also reads as false, so callers must look at status before they trust a
    // negative answer.
    return ag_services.boundary_inside(a, b, status) == 1;
}

AG_RING_ITEM* newItem(void* item) {
    auto* r = static_cast<AG_RING_ITEM*>(ag_alloc(sizeof(AG_RING_ITEM)));
    // A new entry links to itself, which makes it a valid ring of one before it is joined to
    // another.
    if (r != nullptr)
        *r = AG_RING_ITEM{r, r, item};
    return r;
}

// Appends a new entry holding item at the end of the ring.
void appendItem(AG_RING_ITEM** head, void* item) {
    if (head == nullptr)
        return;
    if (AG_RING_ITEM* r = newItem(item))
        agring::append(head, r);
}

// Hands a boundary's trimming-edge ring to the edge ring and clears it in
// the boundary.
void giveEdges(AG_BOUNDARY* b, AG_RING_ITEM** edges) {
    if (b->te0 == nullptr)
        return;
    appendItem(edges, b->te0);
    // Cleared so that the edges have one holder; freeing the boundary later must not reach a ring
    // that now belongs to the edge list.
    b->te0 = nullptr;
}

// Appends r to the end of the ring of children held by the parent.
void appendChild(AG_LOOP_NODE* parent, AG_LOOP_NODE* r) {
    agring::append(&parent->children, r);
}

// Takes r out of the parent's children, moving the head on when r was it.
void removeChild(AG_LOOP_NODE* parent, AG_LOOP_NODE* r) {
    // Relies on unlink giving the following node, or null when r was alone.
    // ag_loop_tree_make_faces empties its child rings on that basis.
    AG_LOOP_NODE* next = agring::unlink(r);
    if (parent->children == r)
        parent->children = next;
}

} // namespace

// ---------------------------------------------------------------------------
// Boundary nesting tree

AG_LOOP_NODE* ag_loop_node_new(AG_LOOP_NODE* next, AG_LOOP_NODE* prev, int outer,
                               AG_BOUNDARY* boundary, AG_LOOP_NODE* children) {
    auto* n = static_cast<AG_LOOP_NODE*>(ag_alloc(sizeof(AG_LOOP_NODE)));
    if (n == nullptr)
        return nullptr;
    *n = AG_LOOP_NODE{next, prev, outer, boundary, children};
    // Without neighbours the node becomes a ring of one. Otherwise it is spliced onto the given
    // sides, and a side passed as null stays null, so a closed ring needs both.
    if (next == nullptr && prev == nullptr) {
        n->next = n->prev = n;
        return n;
    }
    if (prev != nullptr)
        prev->next = n;
    if (next != nullptr)
        next->prev = n;
    return n;
}

// Walks down from root, which is taken to contain the node without a test. At each level the node
// takes over the children that lie inside it, goes down into a child that contains it, or joins
// the level as a sibling. Example: the level holds A, B, D and the node contains B and D. A
// matches neither way, B is found inside, D follows from the rest of the scan, and the level ends
// as A, node with B and D below the node.
void ag_loop_tree_insert(AG_LOOP_NODE* node, AG_LOOP_NODE* root, int* status) {
    if (node == nullptr || root == nullptr || loopFailed(status))
        return;
    node->next = node->prev = node;
    AG_LOOP_NODE* P = root;
    for (;;) {
        if (P->children == nullptr) {
            P->children = node;
            return;
        }
        AG_LOOP_NODE* start = P->children;
        AG_LOOP_NODE* C = start;
        AG_LOOP_NODE* deeper = nullptr;
        do {
            const bool cInNode = inside(C->boundary, node->boundary, status);
            if (loopFailed(status))
                return;
            if (cInNode) {
                // The rest of this level after C, up to where the scan began.
                std::vector<AG_LOOP_NODE*> rest;
                // Collected before anything moves, because moving children changes the links being
                // followed. Siblings passed before C need no second test: they were already found
                // not to lie inside the node.
                for (AG_LOOP_NODE* r = C->next; r != start; r = r->next)
                    rest.push_back(r);
                if (C->next == C) {
                    P->children = nullptr;
                } else {
                    removeChild(P, C);
                }
                C->next = C->prev = C;
                appendChild(node, C);
                for (AG_LOOP_NODE* r : rest) {
                    const bool rInNode = inside(r->boundary, node->boundary, status);
                    if (loopFailed(status))
                        return;
                    if (rInNode) {
                        removeChild(P, r);
                        appendChild(node, r);
                    }
                }
                appendChild(P, node);
                return;
            }
            // Asked only after the opposite test failed. If two boundaries each test inside the
            // other, the first test wins and the existing child goes below the new node.
            const bool nodeInC = inside(node->boundary, C->boundary, status);
            if (loopFailed(status))
                return;
            if (nodeInC) {
                deeper = C;
                break;
            }
            C = C->next;
        } while (C != start);
        if (deeper != nullptr) {
            P = deeper;
            continue;
        }
        // No child contains the node or lies inside it. It is linked before the old head and
        // becomes the head, so the former order of the level follows it.
        agring::linkBefore(node, P->children);
        P->children = node;
        return;
    }
}

// Depth-first search for the deepest node containing b; among siblings the first match wins. With
// root over A over H, a boundary inside A but outside H gives A. Null means either not contained
// or failed, and status tells the two apart.
AG_LOOP_NODE* ag_loop_tree_find(AG_BOUNDARY* b, AG_LOOP_NODE* node, int* status) {
    if (node == nullptr || loopFailed(status))
        return nullptr;
    const bool in = inside(b, node->boundary, status);
    if (loopFailed(status) || !in)
        return nullptr;
    for (AG_LOOP_NODE* c : agring::members(node->children)) {
        AG_LOOP_NODE* found = ag_loop_tree_find(b, c, status);
        if (loopFailed(status))
            return nullptr;
        if (found != nullptr)
            return found;
    }
    return node;
}

// Gives the node after the largest one, so a walk that starts there meets the largest last. That
// suits ag_loop_tree_make_faces, which leaves the last top-level loop with the given face.
AG_LOOP_NODE* ag_loop_ring_after_largest(AG_LOOP_NODE* ring, AG_SURFACE* srf) {
    if (ring == nullptr)
        return nullptr;
    AG_LOOP_NODE* best = nullptr;
    int bestMeasure = 0;
    for (AG_LOOP_NODE* n : agring::members(ring)) {
        AG_BOX* box = ag_boundary_param_box(n->boundary);
        const int m = box != nullptr ? ag_srf_box_patch_measure(box->min, box->max, srf) : 0;
        // Strictly greater, so the first of equals wins: measures 4, 9, 9 pick the second node and
        // return the third. If no measure is above zero, the given node serves as the largest.
        if (m > bestMeasure) {
            bestMeasure = m;
            best = n;
        }
    }
    return (best != nullptr ? best : ring)->next;
}

// Dissolves a node whose first child is an outer loop and returns the ring of its children; any
// other node comes back unchanged. The dissolved node is freed, so the caller must go on with the
// returned pointer. With keep at 0 its edges go to the edge ring first, otherwise they stay with
// the discarded boundary.
AG_LOOP_NODE* ag_loop_node_remove(AG_LOOP_NODE* node, int keep, AG_BOUNDARY** discard,
                                  AG_RING_ITEM** edges) {
    if (node == nullptr || node->children == nullptr || node->children->outer != 1)
        return node;
    AG_BOUNDARY* b = node->boundary;
    if (b != nullptr) {
        if (keep == 0)
            giveEdges(b, edges);
        ag_boundary_move_to_ring(b, discard);
    }
    AG_LOOP_NODE* first = node->children;
    agring::unlink(node);
    ag_dealloc(&node, sizeof(AG_LOOP_NODE));
    return first;
}

namespace {

// The outer-loop node under which a hole goes: the deepest outer loop of
// node's subtree that contains b, or null.
AG_LOOP_NODE* deepestOuter(AG_BOUNDARY* b, AG_LOOP_NODE* node, int* status) {
    const bool in = inside(b, node->boundary, status);
    if (loopFailed(status) || !in)
        return nullptr;
    for (AG_LOOP_NODE* c : agring::members(node->children)) {
        AG_LOOP_NODE* found = deepestOuter(b, c, status);
        if (loopFailed(status))
            return nullptr;
        if (found != nullptr)
            return found;
    }
    // A hole node never receives another hole. If b lies in hole H of outer loop A, H gives null
    // here, A finds no deeper match and returns itself, and b becomes a sibling of H. This keeps
    // outer loops and holes alternating, as ag_loop_tree_make_faces demands.
    return node->outer == 1 ? node : nullptr;
}

// The parameter rectangle of a boundary's box.
bool rectOf(AG_BOUNDARY* b, double* lo, double* hi) {
    AG_BOX* box = ag_boundary_param_box(b);
    if (box == nullptr)
        return false;
    lo[0] = box->min[0];
    lo[1] = box->min[1];
    hi[0] = box->max[0];
    hi[1] = box->max[1];
    return true;
}

// A copy of the face's surface, restricted to the rectangle (clamped to the
// domain and widened to patch boundaries) when trimming.
void* surfaceFor(AG_FACE* face, bool trim, const double* lo, const double* hi) {
    auto* srf = static_cast<AG_SURFACE*>(face->srf);
    if (srf == nullptr)
        return nullptr;
    if (trim && ag_services.srf_sub_surface != nullptr) {
        double ua = lo[0], ub = hi[0], va = lo[1], vb = hi[1];
        // The box corners are split into a u interval and a v interval for widening, then rebuilt
        // as corners. If the widening or the cut yields nothing, control falls through to a copy
        // of the whole surface.
        if (ag_srf_uv_window_expand(srf, &ua, &ub, &va, &vb) == 0) {
            const double l[2] = {ua, va}, h[2] = {ub, vb};
            if (AG_SURFACE* sub = ag_services.srf_sub_surface(l, h, srf))
                return sub;
        }
    }
    return ag_copy(srf);
}

} // namespace

// Makes one face per outer loop. Children of an outer loop are its holes, and children of a hole
// are islands, which recurse as outer loops of their own. Two top loops, the first with a hole
// that holds an island, give three faces: new ones for the island and the first loop, and the
// given face for the second. The result is null on every path, so success shows only in status.
AG_LOOP_NODE* ag_loop_tree_make_faces(AG_FACE* face, AG_LOOP_NODE* node, int trim, int depth,
                                      int* status) {
    if (face == nullptr || node == nullptr || loopFailed(status))
        return nullptr;
    // A copy of the ring, because its nodes are unlinked and freed inside the loop.
    const std::vector<AG_LOOP_NODE*> ring = agring::members(node);
    for (size_t i = 0; i < ring.size(); ++i) {
        AG_LOOP_NODE* n = ring[i];
        auto fail = [&](int code) {
            ag_status(kMakeFacesRoutine, code, 904, 2, status);
            return nullptr;
        };
        // Levels must alternate: ring members are outer loops (else code 1) and their children are
        // holes (else code 2). A node that is its own child gives code 3.
        if (n->outer != 1)
            return fail(1);
        AG_BOUNDARY* outer = n->boundary;
        if (outer != nullptr) {
            AG_BOUNDARY* alone = nullptr;
            // Moving the loop into an empty ring separates it from its former neighbours, so that
            // the ring passed to the face holds just this loop and the holes added below.
            ag_boundary_move_to_ring(outer, &alone);
        }
        if (n->children == n)
            return fail(3);
        for (AG_LOOP_NODE* c : agring::members(n->children))
            if (c->outer != 0)
                return fail(2);
        while (n->children != nullptr) {
            AG_LOOP_NODE* c = n->children;
            if (c->boundary != nullptr && outer != nullptr)
                ag_boundary_move_to_ring(c->boundary, &outer);
            if (c->children != nullptr) {
                // Islands are built before their hole node is freed. A depth above 0 makes them
                // all new faces, which leaves the given face to the top level.
                ag_loop_tree_make_faces(face, c->children, trim, depth + 1, status);
                if (loopFailed(status))
                    return nullptr;
                c->children = nullptr;
            }
            removeChild(n, c);
            ag_dealloc(&c, sizeof(AG_LOOP_NODE));
        }
        double lo[2] = {0, 0}, hi[2] = {0, 0};
        const bool haveRect = rectOf(outer, lo, hi);
        AG_FACE* result = nullptr;
        // The given face must come last: its surface may be trimmed in place below, while the
        // surfaces of the other faces are taken from it untrimmed. The islands of this last loop
        // have also been built by now.
        if (depth == 0 && i + 1 == ring.size()) {
            // The given face takes the last loop.
            face->ob = outer;
            for (AG_BOUNDARY* b : agring::members(outer))
                b->owner = face;
            if (trim != 0 && haveRect && ag_services.srf_trim_to_domain != nullptr)
                ag_services.srf_trim_to_domain(lo, hi, static_cast<AG_SURFACE*>(face->srf));
            result = face;
        } else {
            void* srf = surfaceFor(face, trim != 0 && haveRect, lo, hi);
            result = ag_face_new(nullptr, face, face->owner, srf, face->flipnorm, 0, outer);
        }
        // The loops, and perhaps the surface, have changed, so an earlier box no longer describes
        // the face.
        if (result != nullptr)
            ag_box_reset(result);
        n->children = nullptr;
        agring::unlink(n);
        ag_dealloc(&n, sizeof(AG_LOOP_NODE));
    }
    return nullptr;
}

void ag_loop_tree_add_holes(AG_BOUNDARY* ring, AG_LOOP_NODE* tree, AG_BOUNDARY** discard,
                            AG_RING_ITEM** edges, int* status) {
    if (loopFailed(status))
        return;
    // The walk uses a collected list, so moving a boundary to the discard ring does not disturb
    // it. Boundaries that find a place stay in their ring as well and are merely referred to by
    // the tree.
    for (AG_BOUNDARY* b : agring::members(ring)) {
        if (b->btype != 1)
            continue;
        AG_LOOP_NODE* under = nullptr;
        for (AG_LOOP_NODE* top : agring::members(tree)) {
            under = deepestOuter(b, top, status);
            if (loopFailed(status))
                return;
            if (under != nullptr)
                break;
        }
        if (under != nullptr) {
            AG_LOOP_NODE* hole = ag_loop_node_new(nullptr, nullptr, 0, b, nullptr);
            if (hole != nullptr)
                appendChild(under, hole);
        } else {
            // No outer loop contains this hole. Its edges are handed over before the boundary goes
            // to the discard ring, so the two can be dealt with separately.
            giveEdges(b, edges);
            ag_boundary_move_to_ring(b, discard);
        }
    }
}

// ---------------------------------------------------------------------------
// Item rings

AG_RING_ITEM* ag_ring_add_after_head(void* item, AG_RING_ITEM** head) {
    if (head == nullptr)
        return nullptr;
    AG_RING_ITEM* r = newItem(item);
    if (r == nullptr)
        return nullptr;
    // The head stays in place and the newcomer becomes second, so adding 1, 2, 3 to an empty ring
    // gives the order 1, 3, 2.
    if (*head == nullptr)
        *head = r;
    else
        agring::linkAfter(r, *head);
    return r;
}

namespace {

AG_RING_ITEM* findItem(AG_RING_ITEM* head, void* item) {
    for (AG_RING_ITEM* r : agring::members(head))
        if (r->item == item)
            return r;
    return nullptr;
}

} // namespace

int ag_ring_contains_not(AG_RING_ITEM** head, void* item) {
    // The whole "or" is evaluated before the choice, so a null head pointer also answers 1, not
    // contained.
    return head == nullptr || findItem(*head, item) == nullptr ? 1 : 0;
}

// Items are compared by address. New ones go to the end, which ag_faces_delete_connected needs
// while it walks a growing ring.
void ag_ring_add_unique(void* item, AG_RING_ITEM** head) {
    if (head != nullptr && findItem(*head, item) == nullptr)
        appendItem(head, item);
}

// The head moves to the entry before the removed one, even when the head itself was not removed:
// taking 3 from 1, 2, 3 leaves the head at 2. It is null when the last entry goes.
// ag_ring_remove_item_next differs in moving the head only if the head was removed, and then
// forward.
void ag_ring_remove_item(void* item, AG_RING_ITEM** head) {
    if (head == nullptr)
        return;
    AG_RING_ITEM* r = findItem(*head, item);
    if (r == nullptr)
        return;
    *head = r->prev != r ? r->prev : nullptr;
    agring::unlink(r);
    ag_dealloc(&r, sizeof(AG_RING_ITEM));
}

void ag_ring_remove_item_next(void* item, AG_RING_ITEM** head) {
    if (head == nullptr)
        return;
    AG_RING_ITEM* r = findItem(*head, item);
    if (r == nullptr)
        return;
    AG_RING_ITEM* next = agring::unlink(r);
    if (*head == r)
        *head = next;
    *r = AG_RING_ITEM{nullptr, nullptr, nullptr};
    ag_dealloc(&r, sizeof(AG_RING_ITEM));
}

void ag_ring_free(AG_RING_ITEM** head) {
    agring::freePlainRing(head);
}

// Each item must be an edge of a ring that this list owns. A loop may appear through one entry
// only, or its edges would be freed twice.
void ag_ring_free_edge_loops(AG_RING_ITEM** head) {
    agring::freeRing(head, [](AG_RING_ITEM** r) {
        auto* edges = static_cast<AG_TEDGE*>((*r)->item);
        agring::freeRing(&edges, [](AG_TEDGE** te) { ag_free(te); });
        ag_dealloc(r, sizeof(AG_RING_ITEM));
    });
}

// Drops later entries that name another edge of a loop already listed. With a loop e1, e2, e3 and
// entries e1, e3, f1, the entry e3 goes and e1, f1 remain.
void ag_ring_drop_loop_duplicates(AG_RING_ITEM** head) {
    if (head == nullptr || *head == nullptr)
        return;
    for (AG_RING_ITEM* A = *head;;) {
        auto* loop = static_cast<AG_TEDGE*>(A->item);
        std::vector<AG_TEDGE*> others;
        for (AG_TEDGE* e : agring::members(loop))
            if (e != loop)
                others.push_back(e);
        // The scan covers only entries between A and the head, so the head is never removed and
        // remains a valid stop mark for both loops.
        for (AG_RING_ITEM* B = A->next; B != *head;) {
            AG_RING_ITEM* after = B->next;
            bool dup = false;
            for (AG_TEDGE* e : others)
                dup = dup || B->item == e;
            if (dup) {
                agring::unlink(B);
                ag_dealloc(&B, sizeof(AG_RING_ITEM));
            }
            B = after;
        }
        A = A->next;
        if (A == *head)
            break;
    }
}

// Result 1 means an edge of a loop in ringA is itself an item of ringB, 2 means a loop has broken
// links, and 0 means neither was found. The first finding ends the check.
void ag_ring_check_loops(AG_RING_ITEM* ringA, AG_RING_ITEM* ringB, int* result) {
    if (result == nullptr)
        return;
    *result = 0;
    for (AG_RING_ITEM* a : agring::members(ringA)) {
        auto* first = static_cast<AG_TEDGE*>(a->item);
        AG_TEDGE* e = first;
        while (e != nullptr) {
            if (findItem(ringB, e) != nullptr) {
                *result = 1;
                return;
            }
            // Checking the back link also makes the walk end. If a leads to b, b to c and c back
            // to b, then b's prev is a rather than c, which is reported instead of circling
            // forever.
            if (e->next == nullptr || e->next->prev != e) {
                *result = 2;
                return;
            }
            e = e->next;
            if (e == first)
                break;
        }
    }
}

// ---------------------------------------------------------------------------
// Face sets

void ag_faces_collect_neighbours(AG_RING_ITEM* loops, AG_RING_ITEM** faces) {
    for (AG_RING_ITEM* l : agring::members(loops))
        for (AG_TEDGE* e : agring::members(static_cast<AG_TEDGE*>(l->item))) {
            AG_TEDGE* twin = e->twin;
            if (twin == nullptr)
                continue;
            AG_FACE* other = ag_tedge_face(twin);
            // Twins on the same face, such as a seam, keep their links. Otherwise only the
            // neighbour's link back is cut, while e still points to its twin.
            if (other != nullptr && other != ag_tedge_face(e)) {
                ag_ring_add_unique(other, faces);
                twin->twin = nullptr;
            }
        }
}

// Spreads from the given faces across twin edges, then deletes every face reached. From F1 alone,
// F1 adds F2, F2 adds F3, and the walk stops on returning to F1. The items must be non-null faces.
// Afterwards the entries remain with null items, so the caller still has to free the ring and must
// not pass it here again.
void ag_faces_delete_connected(AG_RING_ITEM** faces) {
    if (faces == nullptr || *faces == nullptr)
        return;
    // The ring grows while it is walked.
    AG_RING_ITEM* r = *faces;
    do {
        auto* f = static_cast<AG_FACE*>(r->item);
        for (AG_BOUNDARY* b : agring::members(f->ob))
            for (AG_TEDGE* e : agring::members(b->te0)) {
                AG_TEDGE* twin = e->twin;
                if (twin == nullptr)
                    continue;
                if (AG_FACE* g = ag_tedge_face(twin))
                    ag_ring_add_unique(g, faces);
                // Both directions are cut, so no edge keeps a pointer to a twin that is about to
                // be freed, and the neighbour does not lead back here.
                twin->twin = nullptr;
                e->twin = nullptr;
            }
        r = r->next;
    } while (r != *faces);
    // Deletion waits for the first pass to finish, since that pass looks up faces through the
    // edges of their neighbours.
    for (AG_RING_ITEM* item : agring::members(*faces)) {
        auto* f = static_cast<AG_FACE*>(item->item);
        AG_SHELL* shell = f->owner;
        // Read before unlinking. The shell's first face moves to the previous one, or to null when
        // this was its only face.
        AG_FACE* prev = f->prev != f ? f->prev : nullptr;
        agring::unlink(f);
        if (shell != nullptr && shell->face0 == f)
            shell->face0 = prev;
        f->owner = nullptr;
        ag_free(&f);
        item->item = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Segment chains

namespace {

void detach(AG_FFX_SEGMENT* s) {
    s->next = s->prev = nullptr;
    if (s->bs != nullptr)
        s->bs->next = s->bs->prev = nullptr;
}

// Links b after a, and their B-splines likewise.
void linkSegments(AG_FFX_SEGMENT* a, AG_FFX_SEGMENT* b) {
    a->next = b;
    b->prev = a;
    // The splines carry their own links in parallel with the segments. Where either side has no
    // spline, the spline list has a gap while the segment list runs on.
    if (a->bs != nullptr && b->bs != nullptr) {
        a->bs->next = b->bs;
        b->bs->prev = a->bs;
    }
}

AG_FFX_SEGMENT* seg(void* p) {
    return static_cast<AG_FFX_SEGMENT*>(p);
}

// Takes a chain node out of a null-terminated list held by *head.
void listRemove(AG_CHAIN_NODE** head, AG_CHAIN_NODE* n) {
    if (*head == n)
        *head = n->next;
    if (n->prev != nullptr)
        n->prev->next = n->next;
    if (n->next != nullptr)
        n->next->prev = n->prev;
    n->next = n->prev = nullptr;
}

} // namespace

AG_CHAIN_NODE* ag_chain_node_new(AG_CHAIN_NODE* next, AG_CHAIN_NODE* prev, void* first,
                                 void* last) {
    auto* n = static_cast<AG_CHAIN_NODE*>(ag_alloc(sizeof(AG_CHAIN_NODE)));
    if (n == nullptr)
        return nullptr;
    *n = AG_CHAIN_NODE{next, prev, first, last};
    // Unlike ag_loop_node_new, a node without neighbours keeps null links, because chain lists end
    // at null.
    if (prev != nullptr)
        prev->next = n;
    if (next != nullptr)
        next->prev = n;
    return n;
}

void ag_chain_free(AG_CHAIN_NODE** node, int freeCurves) {
    if (node == nullptr || *node == nullptr)
        return;
    AG_CHAIN_NODE* n = *node;
    if (n->prev != nullptr && n->prev->next == n)
        n->prev->next = n->next;
    if (n->next != nullptr && n->next->prev == n)
        n->next->prev = n->prev;
    AG_FFX_SEGMENT* last = seg(n->last);
    for (AG_FFX_SEGMENT* s = seg(n->first); s != nullptr;) {
        // The successor is read before s is freed. The walk stops at the chain's last segment, at
        // null, or when the links lead back to the first.
        AG_FFX_SEGMENT* next = s == last || s->next == seg(n->first) ? nullptr : s->next;
        if (freeCurves != 0 && s->bs != nullptr) {
            // The spline becomes a ring of one, so it is freed without links to its neighbours in
            // the chain. With freeCurves at 0 the splines outlive their segments.
            s->bs->next = s->bs->prev = s->bs;
            ag_free(&s->bs);
        }
        ag_dealloc(&s, sizeof(AG_FFX_SEGMENT));
        s = next;
    }
    ag_dealloc(node, sizeof(AG_CHAIN_NODE));
}

void ag_chain_list_free(AG_CHAIN_NODE** head, int freeCurves) {
    if (head == nullptr)
        return;
    agring::freeRing(head, [freeCurves](AG_CHAIN_NODE** faceNode) {
        // A face node holds the face in first and its list of chains in last. Before
        // ag_chain_build runs, last is instead a single holder of queued segments, which is
        // released the same way, so lists from an interrupted ag_shells_intersect can be freed
        // here too.
        auto* chains = static_cast<AG_CHAIN_NODE*>((*faceNode)->last);
        while (chains != nullptr) {
            AG_CHAIN_NODE* next = chains->next;
            ag_chain_free(&chains, freeCurves);
            chains = next;
        }
        ag_dealloc(faceNode, sizeof(AG_CHAIN_NODE));
    });
}

// Looks for a chain A ending where s starts and a chain B starting where s ends. With chains 1 to
// 2 and 3 to 4, a segment 2 to 3 finds both, giving one chain 1 to 4 and freeing B's node. With
// one match s extends that chain, and with none it starts its own. Vertices are compared by
// address, and a closed flag on either side of a joint prevents the join.
void ag_chain_add_segment(AG_FFX_SEGMENT* s, int mayAppend, int mayPrepend,
                          AG_CHAIN_NODE* faceNode) {
    if (s == nullptr || faceNode == nullptr)
        return;
    detach(s);
    auto* list = static_cast<AG_CHAIN_NODE*>(faceNode->last);
    if (list == nullptr) {
        faceNode->last = ag_chain_node_new(nullptr, nullptr, s, s);
        return;
    }
    AG_CHAIN_NODE* A = nullptr;
    AG_CHAIN_NODE* B = nullptr;
    // A segment that starts and ends at one vertex is already a complete loop, so the search is
    // skipped and it becomes its own chain.
    if (!(mayAppend != 0 && mayPrepend != 0 && s->v0 == s->v1)) {
        for (AG_CHAIN_NODE* c = list; c != nullptr && !(A != nullptr && B != nullptr);
             c = c->next) {
            AG_FFX_SEGMENT* cl = seg(c->last);
            AG_FFX_SEGMENT* cf = seg(c->first);
            if (A == nullptr && mayAppend != 0 && cl->v1 == s->v0 && s->closed0 == 0 &&
                cl->closed1 == 0)
                A = c;
            if (B == nullptr && mayPrepend != 0 && cf->v0 == s->v1 && s->closed1 == 0 &&
                cf->closed0 == 0)
                B = c;
        }
    }
    if (A != nullptr) {
        linkSegments(seg(A->last), s);
        if (B == nullptr) {
            A->last = s;
        } else if (B != A) {
            linkSegments(s, seg(B->first));
            A->last = B->last;
            // B may be the first chain in the list, so the face node's own pointer is passed as
            // the head and moves on if needed.
            listRemove(reinterpret_cast<AG_CHAIN_NODE**>(&faceNode->last), B);
            ag_dealloc(&B, sizeof(AG_CHAIN_NODE));
        } else {
            // The chain closes on itself: it stays a list from first to last
            // whose two ends meet at one vertex.
            A->last = s;
            s->next = nullptr;
            seg(A->first)->prev = nullptr;
            if (s->bs != nullptr)
                s->bs->next = nullptr;
            if (seg(A->first)->bs != nullptr)
                seg(A->first)->bs->prev = nullptr;
        }
        return;
    }
    if (B != nullptr) {
        linkSegments(s, seg(B->first));
        B->first = s;
        return;
    }
    // Inserted second, behind the first chain, so the pointer held by the face node stays valid.
    ag_chain_node_new(list->next, list, s, s);
}

// Tells whether the joint at one end of s is unambiguous, counting chains and waiting segments
// that could continue there. For s from 1 to 2 with 2 to 3 and 2 to 4 waiting, the count at the
// end is 2, so the chain must break at vertex 2. A closed segment counts itself once.
bool ag_chain_vertex_unique(AG_FFX_SEGMENT* s, AG_FFX_SEGMENT* remaining, int atEnd,
                            AG_CHAIN_NODE* chains) {
    if (s == nullptr)
        return true;
    void* V = atEnd != 0 ? s->v1 : s->v0;
    int count = s->v0 == s->v1 ? 1 : 0;
    // Lists end at null (a ring is walked once).
    for (AG_CHAIN_NODE* c = chains; c != nullptr; c = c->next == chains ? nullptr : c->next)
        if ((atEnd != 0 ? seg(c->first)->v0 : seg(c->last)->v1) == V)
            ++count;
    for (AG_FFX_SEGMENT* r = remaining; r != nullptr; r = r->next == remaining ? nullptr : r->next)
        if ((atEnd != 0 ? r->v0 : r->v1) == V)
            ++count;
    return count <= 1;
}

// Replaces each face's queued segments with chains. Run it once per queued set: afterwards last
// points to finished chains, and a second run would take the first of them for the holder.
void ag_chain_build(AG_CHAIN_NODE* faceNodes) {
    for (AG_CHAIN_NODE* fn : agring::members(faceNodes)) {
        auto* holder = static_cast<AG_CHAIN_NODE*>(fn->last);
        // A face node is created even when an intersection gave the face no segments, so there may
        // be nothing to join.
        if (holder == nullptr)
            continue;
        AG_FFX_SEGMENT* pending = seg(holder->first);
        ag_dealloc(&holder, sizeof(AG_CHAIN_NODE));
        fn->last = nullptr;
        while (pending != nullptr) {
            AG_FFX_SEGMENT* s = pending;
            // Advanced first, because adding s clears its links. The segments still pending then
            // exclude s when the vertices are counted.
            pending = s->next;
            auto* chains = static_cast<AG_CHAIN_NODE*>(fn->last);
            const bool mayAppend = ag_chain_vertex_unique(s, pending, 0, chains);
            const bool mayPrepend = ag_chain_vertex_unique(s, pending, 1, chains);
            ag_chain_add_segment(s, mayAppend ? 1 : 0, mayPrepend ? 1 : 0, fn);
        }
    }
}

AG_CHAIN_NODE* ag_chain_face_node(void* face, AG_CHAIN_NODE** head) {
    if (head == nullptr)
        return nullptr;
    for (AG_CHAIN_NODE* n : agring::members(*head))
        if (n->first == face)
            return n;
    auto* n = static_cast<AG_CHAIN_NODE*>(ag_alloc(sizeof(AG_CHAIN_NODE)));
    if (n == nullptr)
        return nullptr;
    *n = AG_CHAIN_NODE{nullptr, nullptr, face, nullptr};
    agring::append(head, n);
    return n;
}

// Each segment is pushed at the front, so a ring 1, 2 queued on an empty holder is stored as 2, 1.
// Later calls for the same face add to the same holder.
void ag_chain_queue_segments(AG_FFX_SEGMENT* ring, AG_CHAIN_NODE* faceNode) {
    if (ring == nullptr || faceNode == nullptr)
        return;
    auto* holder = static_cast<AG_CHAIN_NODE*>(faceNode->last);
    if (holder == nullptr) {
        holder = ag_chain_node_new(nullptr, nullptr, nullptr, nullptr);
        if (holder == nullptr)
            return;
        faceNode->last = holder;
    }
    for (AG_FFX_SEGMENT* s : agring::members(ring)) {
        detach(s);
        s->next = seg(holder->first);
        if (s->next != nullptr)
            s->next->prev = s;
        holder->first = s;
    }
}

void ag_shells_intersect(AG_SHELL* a, AG_SHELL* b, AG_CELL* pairs, void* context, double tol,
                         AG_CHAIN_NODE** facesA, AG_CHAIN_NODE** facesB, int* status) {
    if (facesA == nullptr || facesB == nullptr)
        return;
    *facesA = *facesB = nullptr;
    if (a == nullptr || b == nullptr || loopFailed(status) ||
        ag_services.face_face_intersect == nullptr)
        return;
    auto boxOf = [](AG_FACE* f) {
        AG_BOX* box = ag_box_of(f);
        // Falls back to the box stored in the face when the one obtained is missing or not valid.
        return box != nullptr && ag_box_valid(box) ? box : f->box;
    };
    for (AG_FACE* fa : agring::members(a->face0))
        for (AG_FACE* fb : agring::members(b->face0)) {
            AG_BOX* ba = boxOf(fa);
            AG_BOX* bb = boxOf(fb);
            // Skips pairs whose boxes are apart, which spares the costly intersection. The margin
            // of twice the point tolerance keeps faces that barely touch.
            if (ba == nullptr || bb == nullptr || ag_box_overlap(ba, bb, 2 * AG_TOL_PT, 3) == 0)
                continue;
            AG_PAIR_NODE* node = ag_pair_map_find(fa, fb, pairs);
            void* segsA = nullptr;
            void* segsB = nullptr;
            ag_services.face_face_intersect(context, node, tol, &segsA, &segsB, status);
            // Whatever came back is queued before stopping, so that the
            // caller's lists own it.
            ag_chain_queue_segments(seg(segsA), ag_chain_face_node(fa, facesA));
            ag_chain_queue_segments(seg(segsB), ag_chain_face_node(fb, facesB));
            if (loopFailed(status))
                return;
            // A zero answer asks to stop. Status becomes 1, and the segments found so far stay
            // queued and unjoined in the caller's lists.
            if (ag_services.progress_check != nullptr && ag_services.progress_check(0) == 0) {
                if (status != nullptr)
                    *status = 1;
                return;
            }
        }
    // Joining waits for the last pair because a face collects segments from several partners, and
    // ag_chain_vertex_unique can judge a vertex only when all of them are present.
    ag_chain_build(*facesA);
    ag_chain_build(*facesB);
}
