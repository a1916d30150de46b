/*
 * Covers each of two surfaces with a binary tree of boxed knot-span rectangles and records, leaf
 * by leaf, which leaves of the other tree it may meet. ag_bispan_trees_build drives the work:
 * build both trees, mark leaves with close boxes, prepare forms and edges for the marked ones,
 * rebox, then pair, sort and mirror. The marks must last until both trees are prepared, because
 * edge sharing reads them. Sides run 0 to 3 as low v, high u, high v, low u; corners run 0 to 3 as
 * low-low, high u, both high, high v. The remaining functions walk the node grid, find neighbours
 * across sides and seams, and locate parameter points.
 */
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpanForms.h"
#include "Components/Geometry/IntersectionCurves/agPatchEdge.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agSlab.h"
#include "Components/Geometry/Surfaces/agSrfCut.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Grid walks stop after this many steps even on a grid whose links do not
// end where they should.
constexpr int kBispanNodeStepLimit = 1 << 22;

bool bispanNodeGridOk(const AG_SURFACE* srf) {
    return srf != nullptr && srf->node0 != nullptr && srf->noden != nullptr &&
           srf->node0->u != nullptr && srf->node0->v != nullptr && srf->noden->u != nullptr &&
           srf->noden->v != nullptr;
}

// Past the nodes that share this node's knot: the node that starts the
// non-degenerate span.
AG_SNODE* bispanNodeNormU(AG_SNODE* n) {
    // Knots are compared by address, not by value: nodes count as one knot only when they share
    // the same stored number. The loop ends on the last node of such a run, which is the form used
    // for every leaf corner.
    for (int i = 0;
         n != nullptr && n->unext != nullptr && n->unext->u == n->u && i < kBispanNodeStepLimit;
         ++i)
        n = n->unext;
    return n;
}

AG_SNODE* bispanNodeNormV(AG_SNODE* n) {
    for (int i = 0;
         n != nullptr && n->vnext != nullptr && n->vnext->v == n->v && i < kBispanNodeStepLimit;
         ++i)
        n = n->vnext;
    return n;
}

// The address test answers for the shared end knot, and the value test also accepts a node that
// stores an equal or larger knot elsewhere. Both n and the grid ends must have non-null knots.
bool bispanNodeLastU(const AG_SURFACE* srf, const AG_SNODE* n) {
    return n->u == srf->noden->u || *n->u >= *srf->noden->u;
}

bool bispanNodeLastV(const AG_SURFACE* srf, const AG_SNODE* n) {
    return n->v == srf->noden->v || *n->v >= *srf->noden->v;
}

bool bispanNodeFirstU(const AG_SURFACE* srf, const AG_SNODE* n) {
    return n->u == srf->node0->u || *n->u <= *srf->node0->u;
}

bool bispanNodeFirstV(const AG_SURFACE* srf, const AG_SNODE* n) {
    return n->v == srf->node0->v || *n->v <= *srf->node0->v;
}

// One span back: over zero-length spans to the node starting the span
// that ends at n's knot.
AG_SNODE* bispanNodeBackU(AG_SNODE* n) {
    // With knots 0, 1, 1, 2 and n on the second 1, m starts on the first 1, sees the same knot
    // ahead and moves on to 0. The result is the last node of its own run, so it can be compared
    // with a leaf corner.
    AG_SNODE* m = n->uprev;
    for (int i = 0;
         m != nullptr && m->unext != nullptr && m->u == m->unext->u && i < kBispanNodeStepLimit;
         ++i)
        m = m->uprev;
    return m;
}

AG_SNODE* bispanNodeBackV(AG_SNODE* n) {
    AG_SNODE* m = n->vprev;
    for (int i = 0;
         m != nullptr && m->vnext != nullptr && m->v == m->vnext->v && i < kBispanNodeStepLimit;
         ++i)
        m = m->vprev;
    return m;
}

bool bispanNodeIsLeaf(const AG_BISPAN_NODE* n) {
    return n->child0 == nullptr;
}

// A missing box counts as apart, so a node without one is left out of marking and pairing.
bool bispanNodeApart(const AG_BISPAN_NODE* a, const AG_BISPAN_NODE* b, double tol) {
    return a->box == nullptr || b->box == nullptr || ag_box_overlap(a->box, b->box, tol, 3) == 0;
}

// Frees the pairs and their rings but not the leaves they point to, which belong to the other
// tree.
void bispanNodeFreePairs(AG_LEAF_PAIR** list) {
    for (int i = 0; *list != nullptr && i < kBispanNodeStepLimit; ++i) {
        AG_LEAF_PAIR* p = *list;
        *list = p->next;
        for (AG_XCSD*& ring : p->rings)
            ag_xcs_points_free(&ring);
        ag_dealloc(&p, sizeof(AG_LEAF_PAIR));
    }
}

// Pushes at the head, so a list comes out in reverse order of discovery until it is sorted.
// Returns null and leaves the list unchanged when allocation fails.
AG_LEAF_PAIR* bispanNodePairPush(AG_BISPAN_NODE* owner, AG_BISPAN_NODE* other) {
    auto* p = static_cast<AG_LEAF_PAIR*>(ag_alloc(sizeof(AG_LEAF_PAIR)));
    if (p == nullptr)
        return nullptr;
    *p = AG_LEAF_PAIR{owner->pairs, nullptr, other, {nullptr, nullptr, nullptr, nullptr}};
    if (owner->pairs != nullptr)
        owner->pairs->prev = p;
    owner->pairs = p;
    return p;
}

// Extracts side k of the patch as a curve and wraps it in a new form that the caller must free.
// Sides 0 and 2 run at constant v, sides 1 and 3 at constant u. Null means that the curve or its
// holder could not be made.
AG_SPAN_FORMS* bispanNodeEdgeForm(AG_SURFACE* patch, int k) {
    AG_SPLINE* curve = nullptr;
    switch (k) {
    case 0:
        curve = ag_srf_side_curve_v(0, patch, nullptr);
        break;
    case 1:
        curve = ag_srf_side_curve_u(1, patch, nullptr);
        break;
    case 2:
        curve = ag_srf_side_curve_v(1, patch, nullptr);
        break;
    default:
        curve = ag_srf_side_curve_u(0, patch, nullptr);
        break;
    }
    if (curve == nullptr)
        return nullptr;
    AG_SPAN_FORMS* f = ag_span_forms_new(patch->dim);
    if (f == nullptr) {
        // The holder has not taken the curve over yet, so it has to be released here.
        ag_free(&curve);
        return nullptr;
    }
    f->rational = curve;
    // The holder keeps its capsule tree: the edge's pre-tests ask for it
    // once per pair of leaves.
    f->refs = 1;
    return f;
}

} // namespace

// Moves one non-degenerate span forward. The start of the next span is normalised, so repeated
// steps visit real spans and skip zero-length ones; null means the row has ended.
AG_SNODE* ag_bispan_step_u(AG_SNODE* P) {
    return P != nullptr && P->unext != nullptr ? bispanNodeNormU(P->unext) : nullptr;
}

AG_SNODE* ag_bispan_step_v(AG_SNODE* P) {
    return P != nullptr && P->vnext != nullptr ? bispanNodeNormV(P->vnext) : nullptr;
}

// Skips repeated start knots in both directions, giving the corner of the first bispan with real
// extent.
AG_SNODE* ag_bispan_first_corner(AG_SURFACE* srf) {
    if (!bispanNodeGridOk(srf))
        return nullptr;
    return bispanNodeNormV(bispanNodeNormU(srf->node0));
}

// Counts spans by walking along the first row and first column up to the last knot. The outputs
// are written even on failure, as zeros, and the return value is 1 only when both directions have
// a span.
int ag_bispan_span_counts(AG_SURFACE* srf, int* nu, int* nv) {
    int cu = 0, cv = 0;
    AG_SNODE* first = ag_bispan_first_corner(srf);
    if (first != nullptr) {
        for (AG_SNODE* n = first; n != nullptr && n->u != nullptr && !bispanNodeLastU(srf, n) &&
                                  n->unext != nullptr && cu < kBispanNodeStepLimit;
             n = ag_bispan_step_u(n))
            ++cu;
        for (AG_SNODE* n = first; n != nullptr && n->v != nullptr && !bispanNodeLastV(srf, n) &&
                                  n->vnext != nullptr && cv < kBispanNodeStepLimit;
             n = ag_bispan_step_v(n))
            ++cv;
    }
    // One empty direction means there is no bispan at all, so neither count may stay positive on
    // its own.
    if (cu == 0 || cv == 0)
        cu = cv = 0;
    if (nu != nullptr)
        *nu = cu;
    if (nv != nullptr)
        *nv = cv;
    return cu > 0 ? 1 : 0;
}

// Boxes the single patch that starts at P. Returns 0 for a valid box and -1 otherwise.
int ag_bispan_leaf_box(AG_SURFACE* srf, AG_SNODE* P, AG_BOX* box) {
    if (srf == nullptr || P == nullptr || box == nullptr)
        return -1;
    AG_SNODE* saved = srf->node;
    // The box call takes no node argument and picks its patch through srf->node, so the current
    // node is swapped in and then restored for the caller.
    srf->node = P;
    AG_BOX* b = ag_srf_patch_box(srf, box);
    srf->node = saved;
    return b == box && ag_box_valid(box) ? 0 : -1;
}

// Builds the subtree for nu by nv spans starting at corner P, with uoff and voff as its span
// offsets in the whole grid. It splits the longer direction until single bispans remain, then
// joins the boxes on the way up. Any failure below frees what was built and returns null.
AG_BISPAN_NODE* ag_bispan_node_build(AG_SURFACE* srf, AG_SNODE* P, int nu, int nv, int uoff,
                                     int voff, int reserved, double tol, int* serial) {
    if (srf == nullptr || P == nullptr || nu < 1 || nv < 1 || serial == nullptr)
        return nullptr;
    auto* node = static_cast<AG_BISPAN_NODE*>(ag_alloc(sizeof(AG_BISPAN_NODE)));
    if (node == nullptr)
        return nullptr;
    *node = AG_BISPAN_NODE{};
    node->nu = nu;
    node->nv = nv;
    node->uoff = uoff;
    node->voff = voff;
    node->corner = P;
    // Numbers are given before the children are built, so a parent has a lower serial than its
    // descendants and the root gets 1.
    node->serial = ++*serial;
    node->box = ag_box_new(3);
    if (node->box == nullptr) {
        ag_bispan_tree_free(&node);
        return nullptr;
    }
    if (nu == 1 && nv == 1) {
        (void)ag_bispan_leaf_box(srf, P, node->box);
        return node;
    }
    // A tie splits u. The first child takes the larger half: 5 by 2 spans give h = 3, so the
    // children are 3 by 2 and 2 by 2, the second one shifted by 3 in u.
    const bool inU = nu >= nv;
    const int n = inU ? nu : nv;
    const int h = n - n / 2;
    // Q becomes the corner of the second child, h real spans away. If the grid ends early Q is
    // null, the second build returns null and the whole node is given up.
    AG_SNODE* Q = P;
    for (int i = 0; i < h && Q != nullptr; ++i)
        Q = inU ? ag_bispan_step_u(Q) : ag_bispan_step_v(Q);
    node->child0 =
        ag_bispan_node_build(srf, P, inU ? h : nu, inU ? nv : h, uoff, voff, reserved, tol, serial);
    node->child1 =
        ag_bispan_node_build(srf, Q, inU ? n / 2 : nu, inU ? nv : n / 2, inU ? uoff + h : uoff,
                             inU ? voff : voff + h, reserved, tol, serial);
    if (node->child0 == nullptr || node->child1 == nullptr) {
        ag_bispan_tree_free(&node);
        return nullptr;
    }
    // Parent links are set only once both children exist; ag_bispan_next_leaf depends on them to
    // climb.
    node->child0->parent = node;
    node->child1->parent = node;
    ag_box_union(node->child0->box, node->child1->box, node->box, 3);
    return node;
}

AG_BISPAN_NODE* ag_bispan_tree_new(int reserved, double tol, AG_SURFACE* srf) {
    int nu = 0, nv = 0;
    if (ag_bispan_span_counts(srf, &nu, &nv) == 0)
        return nullptr;
    int serial = 0;
    return ag_bispan_node_build(srf, ag_bispan_first_corner(srf), nu, nv, 0, 0, reserved, tol,
                                &serial);
}

// Releases a subtree from the bottom up. Forms, edges and pairs are held by leaves only, so inner
// nodes just pass the call on and then drop their box.
void ag_bispan_tree_free(AG_BISPAN_NODE** root) {
    if (root == nullptr || *root == nullptr)
        return;
    AG_BISPAN_NODE* n = *root;
    if (n->child0 != nullptr || n->child1 != nullptr) {
        ag_bispan_tree_free(&n->child0);
        ag_bispan_tree_free(&n->child1);
    } else {
        // An edge form may also be stored in the neighbouring leaf. Only the leaf with edge_owned
        // set frees it; otherwise it would be freed twice.
        for (int k = 0; k < 4; ++k)
            if (n->edge_owned[k] != 0)
                ag_span_forms_free(&n->edge[k]);
        ag_patch_forms_free(&n->forms);
        bispanNodeFreePairs(&n->pairs);
    }
    ag_box_free(&n->box, 3);
    ag_dealloc(root, sizeof(AG_BISPAN_NODE));
}

// Descends both trees together and drops any two nodes whose boxes lie further apart than tol.
// Leaves that remain are flagged in both trees, and each flag is carried up to the ancestors, so a
// flagged leaf can be reached from the root through flagged nodes alone.
void ag_bispan_trees_mark(AG_BISPAN_NODE* a, AG_BISPAN_NODE* b, double tol) {
    if (a == nullptr || b == nullptr || bispanNodeApart(a, b, tol))
        return;
    const bool la = bispanNodeIsLeaf(a), lb = bispanNodeIsLeaf(b);
    if (la && lb) {
        a->flag = b->flag = 1;
    } else if (la) {
        for (AG_BISPAN_NODE* c : {b->child0, b->child1}) {
            ag_bispan_trees_mark(a, c, tol);
            if (c != nullptr && c->flag != 0)
                b->flag = 1;
        }
    } else if (lb) {
        for (AG_BISPAN_NODE* c : {a->child0, a->child1}) {
            ag_bispan_trees_mark(c, b, tol);
            if (c != nullptr && c->flag != 0)
                a->flag = 1;
        }
    } else {
        for (AG_BISPAN_NODE* ca : {a->child0, a->child1})
            for (AG_BISPAN_NODE* cb : {b->child0, b->child1}) {
                ag_bispan_trees_mark(ca, cb, tol);
                if (ca != nullptr && ca->flag != 0)
                    a->flag = 1;
                if (cb != nullptr && cb->flag != 0)
                    b->flag = 1;
            }
    }
}

// Stopping at the first clear node is enough, because marking leaves no flagged leaf below an
// unflagged ancestor.
void ag_bispan_tree_unmark(AG_BISPAN_NODE* node) {
    if (node == nullptr || node->flag == 0)
        return;
    node->flag = 0;
    if (!bispanNodeIsLeaf(node)) {
        ag_bispan_tree_unmark(node->child0);
        ag_bispan_tree_unmark(node->child1);
    }
}

// Preparation replaces leaf boxes, which leaves the inner boxes out of date. Children are redone
// before their parent so that each union reads current boxes.
void ag_bispan_tree_reboxes(AG_BISPAN_NODE* node) {
    if (node == nullptr || bispanNodeIsLeaf(node))
        return;
    ag_bispan_tree_reboxes(node->child0);
    ag_bispan_tree_reboxes(node->child1);
    if (node->child0 != nullptr && node->child1 != nullptr)
        ag_box_union(node->child0->box, node->child1->box, node->box, 3);
}

// Walks both trees like the marking pass, but records each surviving leaf pair in the list of a
// only; ag_bispan_pairs_mirror adds the reverse entries later. The last child of a one-sided
// descent is handled by the loop instead of a recursive call. A non-zero status stops the walk.
void ag_bispan_trees_pair(AG_BISPAN_NODE* a, AG_BISPAN_NODE* b, double tol, int* status) {
    for (int i = 0; a != nullptr && b != nullptr && i < kBispanNodeStepLimit; ++i) {
        if (bispanNodeApart(a, b, tol))
            return;
        const bool la = bispanNodeIsLeaf(a), lb = bispanNodeIsLeaf(b);
        if (la && lb) {
            // Leaves that were never flagged have no forms and cannot form a pair.
            if (a->forms == nullptr || b->forms == nullptr)
                return;
            AG_PRTREE_NODE* ta = ag_patch_forms_tree(a->forms, status);
            if (status != nullptr && *status != 0)
                return;
            AG_PRTREE_NODE* tb = ag_patch_forms_tree(b->forms, status);
            if (status != nullptr && *status != 0)
                return;
            // A second, finer rejection by slabs. If either tree or slab is missing the test is
            // skipped and the pair is kept, so missing data never discards a possible meeting.
            if (ta != nullptr && tb != nullptr && ta->slab != nullptr && tb->slab != nullptr &&
                ag_slabs_may_meet(ta->slab, tb->slab, tol) == 0)
                return;
            (void)bispanNodePairPush(a, b);
            return;
        }
        if (la) {
            ag_bispan_trees_pair(a, b->child0, tol, status);
            if (status != nullptr && *status != 0)
                return;
            b = b->child1;
        } else if (!lb) {
            for (AG_BISPAN_NODE* ca : {a->child0, a->child1})
                for (AG_BISPAN_NODE* cb : {b->child0, b->child1}) {
                    ag_bispan_trees_pair(ca, cb, tol, status);
                    if (status != nullptr && *status != 0)
                        return;
                }
            return;
        } else {
            ag_bispan_trees_pair(a->child0, b, tol, status);
            if (status != nullptr && *status != 0)
                return;
            a = a->child1;
        }
    }
}

// Orders a list by the partner's corner, first v and then u. Corners (u, v) of (2, 0), (0, 1), (1,
// 0) come out as (1, 0), (2, 0), (0, 1). Equal keys keep their order.
void ag_bispan_pairs_sort(AG_LEAF_PAIR** list) {
    if (list == nullptr || *list == nullptr)
        return;
    std::vector<AG_LEAF_PAIR*> all;
    for (AG_LEAF_PAIR* p = *list; p != nullptr && all.size() < size_t{kBispanNodeStepLimit};
         p = p->next)
        all.push_back(p);
    // Component 0 is v and component 1 is u. A pair without a partner, corner or knot sorts as 0.
    auto key = [](const AG_LEAF_PAIR* p, int c) {
        const AG_SNODE* n = p->tnode != nullptr ? p->tnode->corner : nullptr;
        const double* k = n == nullptr ? nullptr : (c == 0 ? n->v : n->u);
        return k != nullptr ? *k : 0.0;
    };
    std::stable_sort(all.begin(), all.end(), [&](const AG_LEAF_PAIR* x, const AG_LEAF_PAIR* y) {
        if (key(x, 0) != key(y, 0))
            return key(x, 0) < key(y, 0);
        return key(x, 1) < key(y, 1);
    });
    // Both links are rewritten from the sorted positions, which leaves null at the two ends.
    for (size_t i = 0; i < all.size(); ++i) {
        all[i]->prev = i > 0 ? all[i - 1] : nullptr;
        all[i]->next = i + 1 < all.size() ? all[i + 1] : nullptr;
    }
    *list = all.front();
}

void ag_bispan_tree_sort_pairs(AG_BISPAN_NODE* root) {
    for (AG_BISPAN_NODE* L = ag_bispan_first_leaf(root); L != nullptr; L = ag_bispan_next_leaf(L))
        ag_bispan_pairs_sort(&L->pairs);
}

// For each pair from a leaf L of this tree to a partner T, adds a pair from T back to L. Run it
// once per pairing, since a second run would add every reverse entry again.
void ag_bispan_pairs_mirror(AG_BISPAN_NODE* rootA) {
    for (AG_BISPAN_NODE* L = ag_bispan_first_leaf(rootA); L != nullptr; L = ag_bispan_next_leaf(L))
        for (AG_LEAF_PAIR* p = L->pairs; p != nullptr; p = p->next)
            if (p->tnode != nullptr)
                (void)bispanNodePairPush(p->tnode, L);
}

// Finds the leaf whose corner is exactly the node P. P must be normalised like the stored corners;
// for any other node the descent runs off a leaf and returns null.
AG_BISPAN_NODE* ag_bispan_tree_find(AG_BISPAN_NODE* root, AG_SNODE* P) {
    if (P == nullptr || P->u == nullptr || P->v == nullptr)
        return nullptr;
    AG_BISPAN_NODE* n = root;
    for (int i = 0; n != nullptr && i < kBispanNodeStepLimit; ++i) {
        if (n->corner == P) {
            // A first child starts at the same corner as its parent, so a match on an inner node
            // is followed down to the leaf.
            while (n->child0 != nullptr && n->child0->corner == P)
                n = n->child0;
            return bispanNodeIsLeaf(n) ? n : nullptr;
        }
        // The second child differs from its parent's corner in the split direction only. The test
        // in the other direction therefore holds for every P inside this node, and the pair of
        // tests picks the correct half.
        AG_BISPAN_NODE* c1 = n->child1;
        if (c1 != nullptr && c1->corner != nullptr && *P->u >= *c1->corner->u &&
            *P->v >= *c1->corner->v)
            n = c1;
        else
            n = n->child0;
    }
    return nullptr;
}

// Decides which of two adjacent bispans builds their common edge. Each takes its high sides 1 and
// 2, and the low sides 0 and 3 only at the start of the grid, so an inner edge has one owner. Pole
// values 1 and 3 rule out the low side, 2 and 3 the high side.
int ag_bispan_side_owned(AG_SURFACE* srf, AG_SNODE* P, int k) {
    if (!bispanNodeGridOk(srf) || P == nullptr || P->unext == nullptr || P->vnext == nullptr)
        return 0;
    switch (k) {
    case 0:
        if (bispanNodeFirstV(srf, P))
            return srf->polev == 1 || srf->polev == 3 ? 0 : 1;
        return 0;
    case 1:
        // When formu is positive the last high side is the seam, which the first bispan of the row
        // already owns as its side 3.
        if (bispanNodeLastU(srf, P->unext))
            return srf->poleu == 2 || srf->poleu == 3 || srf->formu > 0 ? 0 : 1;
        return 1;
    case 2:
        if (bispanNodeLastV(srf, P->vnext))
            return srf->polev == 2 || srf->polev == 3 || srf->formv > 0 ? 0 : 1;
        return 1;
    case 3:
        if (bispanNodeFirstU(srf, P))
            return srf->poleu == 1 || srf->poleu == 3 ? 0 : 1;
        return 0;
    default:
        return 0;
    }
}

// Returns the normalised corner of the bispan across side k, or null at an open border. With a
// non-zero form the search wraps to the other end of the row or column, so a direction with a
// single span gives P itself.
AG_SNODE* ag_bispan_neighbour(AG_SNODE* P, int k, AG_SURFACE* srf) {
    if (!bispanNodeGridOk(srf) || P == nullptr || P->unext == nullptr || P->vnext == nullptr)
        return nullptr;
    // The last bispan of a row (column): the corner whose next corner lies
    // on the last knot.
    auto lastInU = [srf](AG_SNODE* n) {
        for (int i = 0; i < kBispanNodeStepLimit; ++i) {
            AG_SNODE* m = ag_bispan_step_u(n);
            if (m == nullptr || bispanNodeLastU(srf, m))
                break;
            n = m;
        }
        return n;
    };
    auto lastInV = [srf](AG_SNODE* n) {
        for (int i = 0; i < kBispanNodeStepLimit; ++i) {
            AG_SNODE* m = ag_bispan_step_v(n);
            if (m == nullptr || bispanNodeLastV(srf, m))
                break;
            n = m;
        }
        return n;
    };
    switch (k) {
    case 0:
        if (!bispanNodeFirstV(srf, P))
            return bispanNodeBackV(P);
        return srf->formv == 0 ? nullptr : lastInV(P);
    case 1:
        if (!bispanNodeLastU(srf, P->unext))
            return bispanNodeNormU(P->unext);
        if (srf->formu == 0)
            return nullptr;
        // Going backwards, the first node reached on the start knot is the last of its run, so the
        // result is already normalised.
        for (int i = 0; P != nullptr && !bispanNodeFirstU(srf, P) && i < kBispanNodeStepLimit; ++i)
            P = P->uprev;
        return P;
    case 2:
        if (!bispanNodeLastV(srf, P->vnext))
            return bispanNodeNormV(P->vnext);
        if (srf->formv == 0)
            return nullptr;
        for (int i = 0; P != nullptr && !bispanNodeFirstV(srf, P) && i < kBispanNodeStepLimit; ++i)
            P = P->vprev;
        return P;
    case 3:
        if (!bispanNodeFirstU(srf, P))
            return bispanNodeBackU(P);
        return srf->formu == 0 ? nullptr : lastInU(P);
    default:
        return nullptr;
    }
}

// Fills the corner pointers and the four edge forms of a prepared leaf. An edge shared with a
// neighbour is built once and borrowed by the other leaf, which is why this needs the root and the
// marks.
void ag_bispan_leaf_edges(AG_BISPAN_NODE* leaf, AG_SURFACE* srf, AG_BISPAN_NODE* root) {
    if (leaf == nullptr || leaf->forms == nullptr)
        return;
    AG_SURFACE* patch = ag_patch_forms_rational(leaf->forms);
    if (patch == nullptr || patch->node0 == nullptr)
        return;
    AG_SNODE* c = patch->node0;
    // The walk goes round the patch: mu steps along u, mv along v, then mu back, which visits
    // corners 0, 1, 2, 3. The pointers refer to the patch held by leaf->forms and are not owned.
    leaf->corners[0] = c->Pw;
    for (int i = 0; i < patch->mu && c != nullptr; ++i)
        c = c->unext;
    leaf->corners[1] = c != nullptr ? c->Pw : nullptr;
    for (int i = 0; i < patch->mv && c != nullptr; ++i)
        c = c->vnext;
    leaf->corners[2] = c != nullptr ? c->Pw : nullptr;
    for (int i = 0; i < patch->mu && c != nullptr; ++i)
        c = c->uprev;
    leaf->corners[3] = c != nullptr ? c->Pw : nullptr;

    for (int k = 0; k < 4; ++k)
        if (ag_bispan_side_owned(srf, leaf->corner, k) != 0) {
            leaf->edge[k] = bispanNodeEdgeForm(patch, k);
            leaf->edge_owned[k] = leaf->edge[k] != nullptr ? 1 : 0;
        }
    // Hands each owned edge to the leaf across it, where it is the opposite side: side 1 here is
    // side 3 there, and side 2 is side 0. The receiver's edge_owned stays clear.
    for (int k = 0; k < 4; ++k) {
        if (leaf->edge_owned[k] == 0)
            continue;
        AG_BISPAN_NODE* other =
            ag_bispan_tree_find(root, ag_bispan_neighbour(leaf->corner, k, srf));
        if (other != nullptr && other != leaf)
            other->edge[(k + 2) % 4] = leaf->edge[k];
    }
    for (int k = 0; k < 4; ++k) {
        if (leaf->edge_owned[k] != 0 || leaf->edge[k] != nullptr)
            continue;
        AG_SNODE* N = ag_bispan_neighbour(leaf->corner, k, srf);
        if (N == nullptr)
            continue;
        AG_BISPAN_NODE* other = ag_bispan_tree_find(root, N);
        // A flagged neighbour delivers this edge when it is prepared itself. An unflagged one
        // never will be, so the leaf then builds its own copy below and owns it.
        if (other != nullptr && (other->edge[(k + 2) % 4] != nullptr || other->flag != 0))
            continue;
        leaf->edge[k] = bispanNodeEdgeForm(patch, k);
        leaf->edge_owned[k] = leaf->edge[k] != nullptr ? 1 : 0;
    }
}

// Visits flagged leaves only, skipping whole unflagged subtrees, and stops at the first non-zero
// status.
void ag_bispan_leaf_prepare(AG_SURFACE* srf, AG_BISPAN_NODE* node, AG_BISPAN_NODE* root,
                            int* status) {
    if (srf == nullptr || node == nullptr || node->flag == 0)
        return;
    if (!bispanNodeIsLeaf(node)) {
        ag_bispan_leaf_prepare(srf, node->child0, root, status);
        if (status != nullptr && *status != 0)
            return;
        ag_bispan_leaf_prepare(srf, node->child1, root, status);
        return;
    }
    AG_SNODE* saved = srf->node;
    srf->node = node->corner;
    ag_bispan_patch_forms(srf, &node->forms, status);
    srf->node = saved;
    if (status != nullptr && *status != 0)
        return;
    AG_SURFACE* patch = ag_patch_forms_rational(node->forms);
    // From here on the leaf box is taken from the patch in the forms; the inner boxes catch up in
    // ag_bispan_tree_reboxes.
    if (patch != nullptr)
        (void)ag_bispan_leaf_box(patch, patch->node0, node->box);
    ag_bispan_leaf_edges(node, srf, root);
}

// Runs the whole sequence and hands the finished trees to the caller, who frees them with
// ag_bispan_tree_free. On failure both trees are freed and the root outputs are left unwritten. A
// null status is replaced by a local one so that the steps can still stop on errors.
void ag_bispan_trees_build(AG_SURFACE* A, AG_SURFACE* B, int reserved, double tol,
                           AG_BISPAN_NODE** rootA, AG_BISPAN_NODE** rootB, int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    AG_BISPAN_NODE* ta = ag_bispan_tree_new(reserved, tol, A);
    AG_BISPAN_NODE* tb = ag_bispan_tree_new(reserved, tol, B);
    auto fail = [&]() {
        ag_bispan_tree_free(&ta);
        ag_bispan_tree_free(&tb);
    };
    if (ta == nullptr || tb == nullptr) {
        fail();
        return;
    }
    ag_bispan_trees_mark(ta, tb, tol);
    ag_bispan_leaf_prepare(A, ta, ta, st);
    if (*st == 0)
        ag_bispan_leaf_prepare(B, tb, tb, st);
    if (*st != 0) {
        fail();
        return;
    }
    // Clearing has to wait until both trees are prepared, since ag_bispan_leaf_edges reads a
    // neighbour's flag to decide who builds an edge.
    ag_bispan_tree_unmark(ta);
    ag_bispan_tree_unmark(tb);
    ag_bispan_tree_reboxes(ta);
    ag_bispan_tree_reboxes(tb);
    ag_bispan_trees_pair(ta, tb, tol, st);
    if (*st != 0) {
        fail();
        return;
    }
    // Tree A is sorted before mirroring; tree B has no pairs until the mirror has run, so its sort
    // must come last.
    ag_bispan_tree_sort_pairs(ta);
    ag_bispan_pairs_mirror(ta);
    ag_bispan_tree_sort_pairs(tb);
    if (rootA != nullptr)
        *rootA = ta;
    else
        ag_bispan_tree_free(&ta);
    if (rootB != nullptr)
        *rootB = tb;
    else
        ag_bispan_tree_free(&tb);
}

// Goes down the first children; a leaf is returned unchanged and null stays null.
AG_BISPAN_NODE* ag_bispan_first_leaf(AG_BISPAN_NODE* node) {
    for (int i = 0; node != nullptr && node->child0 != nullptr && node->child1 != nullptr &&
                    i < kBispanNodeStepLimit;
         ++i)
        node = node->child0;
    return node;
}

// Climbs until it leaves a first child, then enters the sibling's first leaf. Since it follows
// parent links, a walk begun inside a subtree carries on through the rest of the tree.
AG_BISPAN_NODE* ag_bispan_next_leaf(AG_BISPAN_NODE* leaf) {
    for (int i = 0; leaf != nullptr && i < kBispanNodeStepLimit; ++i) {
        AG_BISPAN_NODE* parent = leaf->parent;
        if (parent == nullptr)
            return nullptr;
        if (leaf != parent->child1 && parent->child1 != nullptr)
            return ag_bispan_first_leaf(parent->child1);
        leaf = parent;
    }
    return nullptr;
}

int ag_bispan_leaf_count(AG_BISPAN_NODE* root) {
    int n = 0;
    for (AG_BISPAN_NODE* L = ag_bispan_first_leaf(root); L != nullptr && n < kBispanNodeStepLimit;
         L = ag_bispan_next_leaf(L))
        ++n;
    return n;
}

// Corners 1 and 2 take the high u and corners 2 and 3 the high v. Invalid arguments leave the
// outputs untouched.
void ag_bispan_corner_uv(AG_SNODE* P, int k, double* u, double* v) {
    if (P == nullptr || P->unext == nullptr || P->vnext == nullptr || u == nullptr ||
        v == nullptr || k < 0 || k > 3)
        return;
    *u = (k == 1 || k == 2) ? *P->unext->u : *P->u;
    *v = (k == 2 || k == 3) ? *P->vnext->v : *P->v;
}

// The side fixes one parameter and the other is halved: for u from 0 to 2 and v from 0 to 1, side
// 1 gives (2, 0.5).
void ag_bispan_side_mid(AG_SNODE* P, int k, double* u, double* v) {
    if (P == nullptr || P->unext == nullptr || P->vnext == nullptr || u == nullptr ||
        v == nullptr || k < 0 || k > 3)
        return;
    const double u0 = *P->u, u1 = *P->unext->u, v0 = *P->v, v1 = *P->vnext->v;
    *u = k == 1 ? u1 : k == 3 ? u0 : 0.5 * (u0 + u1);
    *v = k == 0 ? v0 : k == 2 ? v1 : 0.5 * (v0 + v1);
}

// Reports whether (u, v) lies on a corner or a side of the bispan. At most one result is set: a
// corner hit leaves side at -1, and an interior point leaves both at -1. The tolerance is absolute
// in parameter units and does not scale with the span.
void ag_bispan_uv_locate(AG_SNODE* P, double u, double v, int* corner, int* side) {
    int c = -1, s = -1;
    if (P != nullptr && P->unext != nullptr && P->vnext != nullptr) {
        const double tol = 2.220446049250313e-15;
        const double u0 = *P->u, u1 = *P->unext->u, v0 = *P->v, v1 = *P->vnext->v;
        const bool atV0 = std::fabs(v - v0) <= tol, atV1 = std::fabs(v - v1) <= tol;
        if (std::fabs(u - u0) <= tol) {
            c = atV0 ? 0 : atV1 ? 3 : -1;
            s = c < 0 ? 3 : -1;
        } else if (std::fabs(u - u1) <= tol) {
            c = atV0 ? 1 : atV1 ? 2 : -1;
            s = c < 0 ? 1 : -1;
        } else {
            s = atV0 ? 0 : atV1 ? 2 : -1;
        }
    }
    if (corner != nullptr)
        *corner = c;
    if (side != nullptr)
        *side = s;
}

// Lists the bispans that share the point (u, v) of P, with P first, and returns their number. A
// corner can give four, so nodes needs room for 4 entries and uv for 8 numbers. Each entry has its
// own parameters, because the same point may have different values across a seam.
int ag_bispans_at_uv(AG_SURFACE* srf, AG_SNODE* P, double u, double v, AG_SNODE** nodes,
                     double* uv) {
    if (srf == nullptr || P == nullptr || nodes == nullptr || uv == nullptr)
        return 0;
    int n = 0;
    auto add = [&](AG_SNODE* N, double nu, double nv) {
        nodes[n] = N;
        uv[2 * n] = nu;
        uv[2 * n + 1] = nv;
        ++n;
    };
    add(P, u, v);
    int corner = -1, side = -1;
    ag_bispan_uv_locate(P, u, v, &corner, &side);
    if (corner >= 0) {
        // Around corner k: the bispans across the two sides meeting there
        // (first, second) at their own corners, and the diagonal one,
        // reached across the first neighbour's side on the second line.
        static const int kSides[4][2] = {{3, 0}, {1, 0}, {1, 2}, {3, 2}};
        // Column i is the corner at which neighbour i sees the point. For corner 0, the bispan
        // across side 3 sees it as corner 1, the one across side 0 as corner 3 and the diagonal
        // one as corner 2.
        static const int kCorners[4][3] = {{1, 3, 2}, {0, 2, 3}, {3, 1, 0}, {2, 0, 1}};
        AG_SNODE* first = ag_bispan_neighbour(P, kSides[corner][0], srf);
        AG_SNODE* second = ag_bispan_neighbour(P, kSides[corner][1], srf);
        AG_SNODE* diagonal =
            first != nullptr ? ag_bispan_neighbour(first, kSides[corner][1], srf) : nullptr;
        const AG_SNODE* around[3] = {first, second, diagonal};
        for (int i = 0; i < 3; ++i) {
            if (around[i] == nullptr || around[i] == P)
                continue;
            double cu = u, cv = v;
            ag_bispan_corner_uv(const_cast<AG_SNODE*>(around[i]), kCorners[corner][i], &cu, &cv);
            add(const_cast<AG_SNODE*>(around[i]), cu, cv);
        }
    } else if (side >= 0) {
        // Only the parameter across the side is taken from the neighbour. If u is closed over 0 to
        // 1, a point at u = 1 on side 1 is listed again at u = 0 with the same v.
        AG_SNODE* N = ag_bispan_neighbour(P, side, srf);
        if (N != nullptr && N != P && N->unext != nullptr && N->vnext != nullptr) {
            switch (side) {
            case 0:
                add(N, u, *N->vnext->v);
                break;
            case 1:
                add(N, *N->u, v);
                break;
            case 2:
                add(N, u, *N->v);
                break;
            default:
                add(N, *N->unext->u, v);
                break;
            }
        }
    }
    return n;
}
