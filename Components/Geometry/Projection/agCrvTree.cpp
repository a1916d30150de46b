/*
 * Halves a curve step by step into a binary tree of boxed pieces, first groups of B-splines and
 * then the spans of one spline. ag_crv_tree_root makes the node for the whole curve;
 * ag_crv_tree_expand splits a node's range, boxes both halves and keeps them as children for later
 * calls. A node owns its range and box, while the splines and span nodes they refer to stay the
 * curve's. ag_crv_tree_free works down from a node without a parent, and a subtree still held
 * through refs is cut loose, to be freed by a later call.
 */
#include "Components/Geometry/Projection/agCrvTree.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agSplineEval.h"

namespace {

// Raised in crvNodeNew and lowered in crvNodeRelease, so it is back at its earlier value once a
// whole tree has been freed.
int gCrvTreeLive = 0;

// Knot values are compared exactly, with no tolerance, so knots that differ only by rounding still
// bound a span of their own.
bool crvSameKnot(const AG_CNODE* a, const AG_CNODE* b) {
    return a->t == b->t || (a->t != nullptr && b->t != nullptr && *a->t == *b->t);
}

// From a span node past the nodes that repeat its knot, so that the result
// starts a span of non-zero length.
AG_CNODE* crvSkipRepeats(AG_CNODE* nd, const AG_SPLINE* bs, int* steps) {
    // With knots 0, 1, 1, 2 a start at the first 1 moves to the second, whose successor differs.
    // noden ends the walk even when further nodes repeat its knot.
    while (nd != nullptr && nd != bs->noden && nd->next != nullptr && crvSameKnot(nd, nd->next)) {
        nd = nd->next;
        if (steps != nullptr)
            ++*steps;
    }
    return nd;
}

// One span forward: to the next node and past nodes sharing its knot.
AG_CNODE* crvNextSpan(AG_CNODE* nd, const AG_SPLINE* bs, int* steps) {
    if (nd == nullptr || nd == bs->noden)
        return nd;
    nd = nd->next;
    if (steps != nullptr)
        ++*steps;
    return crvSkipRepeats(nd, bs, steps);
}

// bs and index arrive by value, so they may be read from r itself, as ag_crv_range_split does when
// it turns a run of one spline into a run of spans.
void crvSpanRange(AG_SPLINE* bs, int index, AG_CRV_RANGE* r) {
    r->spline = bs;
    r->span = crvSkipRepeats(bs->node0, bs, nullptr);
    r->count = ag_spline_num_spans(bs);
    r->index = index;
}

AG_CRV_RANGE* crvRangeNew() {
    auto* r = static_cast<AG_CRV_RANGE*>(ag_alloc(sizeof(AG_CRV_RANGE)));
    if (r != nullptr)
        *r = AG_CRV_RANGE{nullptr, nullptr, 0, 0};
    return r;
}

// Takes over range and box only on success; after a null result the caller still owns both and has
// to free them.
AG_CRV_TREE_NODE* crvNodeNew(AG_CRV_RANGE* range, AG_BOX* box, AG_CRV_TREE_NODE* parent) {
    auto* n = static_cast<AG_CRV_TREE_NODE*>(ag_alloc(sizeof(AG_CRV_TREE_NODE)));
    if (n == nullptr)
        return nullptr;
    *n = AG_CRV_TREE_NODE{range, box, parent, nullptr, nullptr, 0};
    ++gCrvTreeLive;
    return n;
}

void crvNodeRelease(AG_CRV_TREE_NODE* n, int dim) {
    ag_dealloc(&n->range, sizeof(AG_CRV_RANGE));
    ag_box_free(&n->box, dim);
    ag_dealloc(&n, sizeof(AG_CRV_TREE_NODE));
    --gCrvTreeLive;
}

} // namespace

int ag_crv_range_root(AG_CURVE* curve, AG_CRV_RANGE* range) {
    if (curve == nullptr || range == nullptr || curve->bs0 == nullptr || curve->nbs < 1)
        return 0;
    // A single spline becomes a run of spans at once. A range of one spline with a null span would
    // fail the leaf test in ag_crv_tree_expand and could not be split either.
    if (curve->nbs == 1) {
        crvSpanRange(curve->bs0, 1, range);
    } else {
        range->spline = curve->bs0;
        range->span = nullptr;
        range->count = curve->nbs;
        range->index = 1;
    }
    return 1;
}

void ag_crv_range_split(const AG_CRV_RANGE* range, AG_CRV_RANGE** first, AG_CRV_RANGE** second) {
    *first = *second = nullptr;
    if (range == nullptr || range->count < 2)
        return;
    // Rounds up, so 5 gives 3 and 2; with count at least 2 neither half is empty.
    const int h = (range->count + 1) / 2;
    AG_CRV_RANGE* one = crvRangeNew();
    AG_CRV_RANGE* two = crvRangeNew();
    if (one == nullptr || two == nullptr) {
        ag_dealloc(&one, sizeof(AG_CRV_RANGE));
        ag_dealloc(&two, sizeof(AG_CRV_RANGE));
        return;
    }
    if (range->span != nullptr) {
        *one = AG_CRV_RANGE{range->spline, range->span, h, range->index};
        AG_CNODE* nd = range->span;
        // Advances by spans rather than nodes, because count leaves out the zero-length spans
        // between repeated knots.
        for (int i = 0; i < h; ++i)
            nd = crvNextSpan(nd, range->spline, nullptr);
        *two = AG_CRV_RANGE{range->spline, nd, range->count - h, range->index};
    } else {
        AG_SPLINE* bs = range->spline;
        for (int i = 0; i < h; ++i)
            bs = bs->next;
        *one = AG_CRV_RANGE{range->spline, nullptr, h, range->index};
        *two = AG_CRV_RANGE{bs, nullptr, range->count - h, range->index + h};
        // A run of one spline continues as a run of its spans.
        if (one->count == 1)
            crvSpanRange(one->spline, one->index, one);
        if (two->count == 1)
            crvSpanRange(two->spline, two->index, two);
    }
    *first = one;
    *second = two;
}

void ag_crv_range_box(AG_BOX* box, const AG_CRV_RANGE* range, int dim) {
    if (box == nullptr || range == nullptr || range->spline == nullptr)
        return;
    if (range->span == nullptr) {
        AG_SPLINE* bs = range->spline;
        for (int i = 0; i < range->count && bs != nullptr; ++i, bs = bs->next) {
            AG_BOX* b = ag_box_of(bs);
            if (b == nullptr)
                continue;
            if (i == 0)
                ag_box_copy(b, box, dim);
            else
                ag_box_union(box, b, box, dim);
        }
        return;
    }
    AG_SPLINE* bs = range->spline;
    int steps = 0;
    AG_CNODE* nd = range->span;
    for (int i = 0; i < range->count; ++i)
        nd = crvNextSpan(nd, bs, &steps);
    double P[16];
    nd = range->span;
    // Each node step adds one control point: with m = 3, two spans without repeated knots take 2
    // steps and so 3 + 2 = 5 points. Repeats passed at the far end are counted too, which can only
    // enlarge the box.
    const int points = bs->m + steps;
    for (int i = 0; i < points && nd != nullptr && nd->Pw != nullptr; ++i, nd = nd->next) {
        ag_spline_cp_point(bs, nd, P);
        if (i == 0) {
            for (int k = 0; k < dim; ++k)
                box->min[k] = box->max[k] = P[k];
        } else {
            ag_box_add_point(box, P, box, dim);
        }
    }
}

AG_CRV_TREE_NODE* ag_crv_tree_root(AG_CURVE* curve) {
    if (curve == nullptr)
        return nullptr;
    AG_CRV_RANGE* range = crvRangeNew();
    if (range == nullptr)
        return nullptr;
    AG_BOX* cbox = ag_box_of(curve);
    AG_BOX* box = ag_box_new(curve->dim);
    if (ag_crv_range_root(curve, range) == 0 || cbox == nullptr || box == nullptr) {
        ag_dealloc(&range, sizeof(AG_CRV_RANGE));
        ag_box_free(&box, curve->dim);
        return nullptr;
    }
    // The node frees its box on release, so it needs a copy rather than the curve's own box.
    ag_box_copy(cbox, box, curve->dim);
    AG_CRV_TREE_NODE* n = crvNodeNew(range, box, nullptr);
    if (n == nullptr) {
        ag_dealloc(&range, sizeof(AG_CRV_RANGE));
        ag_box_free(&box, curve->dim);
    }
    return n;
}

AG_CRV_TREE_NODE* ag_crv_tree_new(AG_CURVE* curve) {
    return ag_crv_tree_root(curve);
}

int ag_crv_tree_expand(AG_CRV_TREE_NODE* node, int* count, AG_CRV_TREE_NODE** nodes, int dim) {
    const AG_CRV_RANGE* r = node->range;
    if (r->span != nullptr && r->count <= 1) {
        *count = 1;
        nodes[0] = node;
        return 1;
    }
    if (node->child0 == nullptr || node->child1 == nullptr) {
        AG_CRV_RANGE *one = nullptr, *two = nullptr;
        ag_crv_range_split(r, &one, &two);
        AG_BOX* b1 = one != nullptr ? ag_box_new(dim) : nullptr;
        AG_BOX* b2 = two != nullptr ? ag_box_new(dim) : nullptr;
        AG_CRV_TREE_NODE* c1 = b1 != nullptr ? crvNodeNew(one, b1, node) : nullptr;
        // Made only after the other allocations have succeeded, so the test of c2 alone catches a
        // failure at any earlier step.
        AG_CRV_TREE_NODE* c2 = b2 != nullptr && c1 != nullptr ? crvNodeNew(two, b2, node) : nullptr;
        if (c2 == nullptr) {
            if (c1 != nullptr) {
                // c1 already points to one and b1, which are freed below; clearing its members
                // keeps crvNodeRelease from freeing them a first time. The node's own child
                // pointers are still null, so a later call can try again.
                c1->range = nullptr;
                c1->box = nullptr;
                crvNodeRelease(c1, dim);
            }
            ag_dealloc(&one, sizeof(AG_CRV_RANGE));
            ag_dealloc(&two, sizeof(AG_CRV_RANGE));
            ag_box_free(&b1, dim);
            ag_box_free(&b2, dim);
            *count = 0;
            return -1;
        }
        ag_crv_range_box(b1, one, dim);
        ag_crv_range_box(b2, two, dim);
        node->child0 = c1;
        node->child1 = c2;
    }
    *count = 2;
    nodes[0] = node->child0;
    nodes[1] = node->child1;
    return 0;
}

void ag_crv_tree_free(AG_CRV_TREE_NODE* node, int dim) {
    // refs is only read here. Whoever gives up the last hold on a node has to lower refs and call
    // this again, or the node stays allocated.
    if (node == nullptr || node->refs > 0 || node->parent != nullptr)
        return;
    AG_CRV_TREE_NODE* kids[2] = {node->child0, node->child1};
    for (AG_CRV_TREE_NODE* c : kids) {
        if (c == nullptr)
            continue;
        // Cleared before the call, since a child with a parent is refused. A child that is still
        // held then lives on as the root of its own subtree, without a pointer to the node
        // released below.
        c->parent = nullptr;
        ag_crv_tree_free(c, dim);
    }
    crvNodeRelease(node, dim);
}

int ag_crv_tree_live_nodes() {
    return gCrvTreeLive;
}
