/*
 * Narrows a surface down to single patches by halving ranges of its knot grid and bounding the
 * control points that act on each half. A root is built first; asking a node for its children
 * splits its range on the first request and keeps the result, until a range of one span by one
 * span is left, for which the Bezier form can be requested. Ranges name a corner grid node and
 * count spans of nonzero length, so repeated knots are stepped over wherever the grid is walked.
 * Nodes own their range and box, and a file-wide counter follows their creation and release.
 */
#include "Components/Geometry/IntersectionCurves/agPatchTree.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"

namespace {

int ptGLiveNodes = 0;

// Compares both the knot pointers and the knot values, exactly and without a tolerance. A node
// with no neighbour counts as degenerate too, since no span starts there.
bool ptUDegenerate(const AG_SNODE* n) {
    return n->unext == nullptr || n->u == n->unext->u || *n->u == *n->unext->u;
}

bool ptVDegenerate(const AG_SNODE* n) {
    return n->vnext == nullptr || n->v == n->vnext->v || *n->v == *n->vnext->v;
}

// Steps over k non-degenerate spans in one direction; *passed counts the
// grid nodes stepped over (degenerate spans included).
AG_SNODE* ptStepSpans(AG_SNODE* n, int k, bool inU, int* passed) {
    // With knots 0, 0, 1, 2 and k = 2 the walk passes three nodes: the step from 0 to 0 does not
    // lower k, the next two do. At the end of the grid it stops on the last node with k unspent.
    int count = 0;
    while (n != nullptr && k > 0) {
        AG_SNODE* next = inU ? n->unext : n->vnext;
        if (next == nullptr)
            break;
        if (!(inU ? ptUDegenerate(n) : ptVDegenerate(n)))
            --k;
        n = next;
        ++count;
    }
    if (passed != nullptr)
        *passed = count;
    return n;
}

// The first node from which a non-degenerate span starts in that
// direction (the node itself when its span is real).
AG_SNODE* ptSkipDegenerate(AG_SNODE* n, bool inU) {
    // The last grid node also counts as degenerate, so the test for a neighbour must come first or
    // the walk would run off the grid into null.
    while (n != nullptr && (inU ? n->unext : n->vnext) != nullptr &&
           (inU ? ptUDegenerate(n) : ptVDegenerate(n)))
        n = inU ? n->unext : n->vnext;
    return n;
}

// Takes over range and box only on success; after a null return the caller still owns both and has
// to free them.
AG_PATCH_NODE* ptNodeNew(AG_PATCH_RANGE* range, AG_BOX* box, AG_PATCH_NODE* parent) {
    auto* n = static_cast<AG_PATCH_NODE*>(ag_alloc(sizeof(AG_PATCH_NODE)));
    if (n == nullptr)
        return nullptr;
    *n = AG_PATCH_NODE{range, box, parent, nullptr, nullptr, 0};
    ++ptGLiveNodes;
    return n;
}

// Releases one node with its range and box. Children are not visited and the parent's pointer is
// not cleared, so callers deal with both beforehand.
void ptNodeRelease(AG_PATCH_NODE* n) {
    ag_dealloc(&n->range, sizeof(AG_PATCH_RANGE));
    ag_box_free(&n->box, 3);
    ag_dealloc(&n, sizeof(AG_PATCH_NODE));
    --ptGLiveNodes;
}

// One control point in plain coordinates (a homogeneous net is divided
// by its weight).
void ptControlPoint(const AG_SURFACE* srf, const AG_SNODE* n, double* P) {
    const int dim = srf->dim < 3 ? srf->dim : 3;
    const bool homogeneous = srf->ratu == AG_RAT_HOMOGENEOUS || srf->ratv == AG_RAT_HOMOGENEOUS;
    // The weight sits just after the dim coordinates. A zero weight leaves the coordinates
    // undivided, and coordinates beyond the surface's dimension become 0, so the box is 3-D for a
    // planar surface too.
    const double w = homogeneous ? n->Pw[srf->dim] : 1.0;
    for (int i = 0; i < 3; ++i)
        P[i] = i < dim ? (w != 0 ? n->Pw[i] / w : n->Pw[i]) : 0.0;
}

} // namespace

int ag_snode_cv_count_u(AG_SNODE* node, int k, int mu) {
    int passed = 0;
    ptStepSpans(node, k, true, &passed);
    // One cubic span between simple knots passes one node and gives 1 + 3 = 4 control points.
    // Repeated knots inside the range raise the count, because their nodes carry control points as
    // well.
    return passed + mu;
}

int ag_snode_cv_count_v(AG_SNODE* node, int k, int mv) {
    int passed = 0;
    ptStepSpans(node, k, false, &passed);
    return passed + mv;
}

void ag_patch_range_init(AG_PATCH_RANGE* range, AG_SURFACE* srf) {
    if (range == nullptr)
        return;
    *range = AG_PATCH_RANGE{nullptr, 0, 0};
    if (srf == nullptr)
        return;
    // The corner is moved past repeated knots in u and then in v, so that the first real patch
    // starts at it.
    range->node = ptSkipDegenerate(ptSkipDegenerate(srf->node0, true), false);
    range->uspans = ag_srf_num_spans_u(srf);
    range->vspans = ag_srf_num_spans_v(srf);
}

void ag_patch_range_split(AG_PATCH_RANGE** halves, const AG_PATCH_RANGE* range) {
    halves[0] = halves[1] = nullptr;
    if (range == nullptr || (range->uspans <= 1 && range->vspans <= 1))
        return;
    auto* a = static_cast<AG_PATCH_RANGE*>(ag_alloc(sizeof(AG_PATCH_RANGE)));
    auto* b = static_cast<AG_PATCH_RANGE*>(ag_alloc(sizeof(AG_PATCH_RANGE)));
    if (a == nullptr || b == nullptr) {
        ag_dealloc(&a, sizeof(AG_PATCH_RANGE));
        ag_dealloc(&b, sizeof(AG_PATCH_RANGE));
        return;
    }
    // The direction with more spans is halved and u wins a tie. As one count is at least 2 here,
    // neither half can be empty: 5 spans become 3 and 2.
    const bool inU = !(range->uspans < range->vspans);
    const int total = inU ? range->uspans : range->vspans;
    const int first = (total + 1) / 2;
    *a = *range;
    *b = *range;
    // The upper half must begin on a real span, so repeated knots at the cut are skipped. The
    // lower half keeps the original corner.
    AG_SNODE* corner = ptSkipDegenerate(ptStepSpans(range->node, first, inU, nullptr), inU);
    if (inU) {
        a->uspans = first;
        b->uspans = total - first;
    } else {
        a->vspans = first;
        b->vspans = total - first;
    }
    b->node = corner;
    halves[0] = a;
    halves[1] = b;
}

void ag_patch_range_box(const AG_PATCH_RANGE* range, AG_BOX* box, AG_SURFACE* srf) {
    if (range == nullptr || range->node == nullptr || box == nullptr || srf == nullptr)
        return;
    const int cu = ag_snode_cv_count_u(range->node, range->uspans, srf->mu);
    const int cv = ag_snode_cv_count_v(range->node, range->vspans, srf->mv);
    double P[3];
    // The first point overwrites the box and later ones enlarge it, so old contents do not matter.
    // If no control point is found the box stays as it was.
    bool first = true;
    AG_SNODE* row = range->node;
    for (int j = 0; j < cv && row != nullptr; ++j, row = row->vnext) {
        AG_SNODE* n = row;
        for (int i = 0; i < cu && n != nullptr; ++i, n = n->unext) {
            if (n->Pw == nullptr)
                continue;
            ptControlPoint(srf, n, P);
            if (first) {
                for (int c = 0; c < 3; ++c)
                    box->min[c] = box->max[c] = P[c];
                first = false;
            } else {
                ag_box_add_point(box, P, box, 3);
            }
        }
    }
}

AG_PATCH_NODE* ag_patch_tree_new(AG_SURFACE* srf) {
    if (srf == nullptr || srf->node0 == nullptr)
        return nullptr;
    auto* range = static_cast<AG_PATCH_RANGE*>(ag_alloc(sizeof(AG_PATCH_RANGE)));
    AG_BOX* box = range != nullptr ? ag_box_new(3) : nullptr;
    AG_PATCH_NODE* n = box != nullptr ? ptNodeNew(range, box, nullptr) : nullptr;
    // A failure at any of the three allocations ends here, where range and box still belong to
    // this function.
    if (n == nullptr) {
        ag_dealloc(&range, sizeof(AG_PATCH_RANGE));
        ag_box_free(&box, 3);
        return nullptr;
    }
    ag_patch_range_init(range, srf);
    AG_BOX* own = srf->dim == 3 ? ag_box_of(srf) : nullptr;
    if (own != nullptr && ag_box_valid(own))
        ag_box_copy(own, box, 3);
    else
        ag_patch_range_box(range, box, srf);
    return n;
}

int ag_patch_node_children(AG_SURFACE* srf, AG_PATCH_NODE* node, int* count,
                           AG_PATCH_NODE** children) {
    const AG_PATCH_RANGE* r = node->range;
    // A tightened leaf has uspans 0 and still passes this test, so it remains a leaf.
    if (r->uspans <= 1 && r->vspans <= 1) {
        *count = 1;
        children[0] = node;
        return 1;
    }
    if (node->child0 == nullptr) {
        AG_PATCH_RANGE* halves[2] = {nullptr, nullptr};
        ag_patch_range_split(halves, r);
        AG_PATCH_NODE* kids[2] = {nullptr, nullptr};
        for (int k = 0; k < 2 && halves[k] != nullptr; ++k) {
            AG_BOX* box = ag_box_new(3);
            kids[k] = box != nullptr ? ptNodeNew(halves[k], box, node) : nullptr;
            if (kids[k] == nullptr) {
                ag_box_free(&box, 3);
                break;
            }
            // The node owns this half now; clearing the entry keeps the cleanup below from freeing
            // it a second time.
            halves[k] = nullptr;
            ag_patch_range_box(kids[k]->range, kids[k]->box, srf);
        }
        // Children are attached as a pair or not at all, which is why testing child0 alone is
        // enough above. After a failure the node is unchanged and can be split again later.
        if (kids[0] == nullptr || kids[1] == nullptr) {
            for (AG_PATCH_NODE* k : kids)
                if (k != nullptr)
                    ptNodeRelease(k);
            for (AG_PATCH_RANGE* h : halves)
                if (h != nullptr)
                    ag_dealloc(&h, sizeof(AG_PATCH_RANGE));
            *count = 0;
            return -1;
        }
        node->child0 = kids[0];
        node->child1 = kids[1];
    }
    *count = 2;
    children[0] = node->child0;
    children[1] = node->child1;
    return 0;
}

int ag_patch_node_forms(AG_PATCH_NODE* leaf, AG_SURFACE* srf, AG_PATCH_FORMS** forms, int* err) {
    int local = 0;
    int& e = err != nullptr ? *err : local;
    if (forms == nullptr)
        return 0;
    *forms = ag_patch_forms_new();
    if (*forms == nullptr) {
        e = 1;
        return 0;
    }
    // The holder already exists at this point, so the caller has one to free even when the call
    // fails.
    if (leaf == nullptr || srf == nullptr || leaf->range->node == nullptr) {
        e = 1;
        return 0;
    }
    AG_SNODE* corner = leaf->range->node;
    // Moves the surface's current node to the leaf's corner, which is how the patch to extract is
    // selected; the surface's earlier position is lost.
    srf->node = corner;
    int status = 0;
    AG_SURFACE* bez = ag_srf_patch_bezier(srf, nullptr, &status);
    if (status != 0 || bez == nullptr) {
        e = status != 0 ? status : 1;
        return 0;
    }
    (*forms)->bezier = bez;
    AG_SURFACE* patch = ag_patch_forms_rational(*forms);
    if (patch == nullptr) {
        e = 1;
        return 0;
    }
    patch->stype = 103;
    if (bez != patch)
        bez->stype = 103;
    // Setting uspans to 0 marks the box as done: the first successful call returns 1, and later
    // calls still deliver the forms but return 0.
    if (leaf->range->uspans != 0) {
        AG_BOX* own = ag_box_of(patch);
        if (own != nullptr && ag_box_valid(own))
            ag_box_copy(own, leaf->box, 3);
        leaf->range->uspans = 0;
        return 1;
    }
    return 0;
}

void ag_patch_tree_free(AG_PATCH_NODE* node) {
    if (node == nullptr || node->use != 0 || node->parent != nullptr)
        return;
    AG_PATCH_NODE* kids[2] = {node->child0, node->child1};
    for (AG_PATCH_NODE* k : kids)
        if (k != nullptr) {
            // The parent link has to go first, since the recursive call refuses a node that has
            // one. A child in use survives as a root of its own and can be freed once its use
            // count is back to 0.
            k->parent = nullptr;
            ag_patch_tree_free(k);
        }
    ptNodeRelease(node);
}

int ag_patch_tree_live_nodes() {
    return ptGLiveNodes;
}
