/*
 * Finds the point of a spline surface nearest to P by branch and bound over a tree of knot-span
 * blocks, each split in four down to single bispans. A query first tightens its distance bound on
 * the part of the tree already built, then splits and marks the blocks that can still matter, then
 * searches the marked leaves and checks them again on their Bezier patches. Two local iterations
 * over the whole surface finish the answer. The passes talk through each node's state and distance
 * limits and the query's best distance, so their order matters. A tree can be kept by the caller
 * for further points, and then has to be freed by the caller.
 */
#include "Components/Geometry/IntersectionCurves/agBispanTree.h"

#include "Components/Geometry/IntersectionCurves/agPatchTree.h"
#include "Components/Geometry/IntersectionCurves/agSrfCpDescent.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Projection/agSrfProjectBox.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Nodes allocated and not yet freed, over all trees; reusing a node in place does not change it.
int btLive = 0;

// A node stays worth visiting while the bound exceeds its box distance.
constexpr double btBoundFactor = 1.000001;

// The small factor keeps a box whose distance merely ties with the bound: with d = 1 a box at
// 1.0000005 is still visited. A bound of 0 rules out every node.
bool btWorth(const AG_BSP_NODE* n, double d) {
    return d * btBoundFactor > n->dmin;
}

// Kinds: -2 an empty block, -1 not split yet, 0 split, 1 split with a leaf among its children or
// with nothing left to split below, 2 a single bispan, which is a leaf.
bool btNonEmpty(const AG_BSP_NODE* n) {
    return n != nullptr && n->kind != -2;
}

double btKnot(const double* k) {
    return k != nullptr ? *k : 0.0;
}

// The node from which the real (non-zero-length) span starts: past the
// nodes sharing this node's knot.
AG_SNODE* btNormalU(AG_SNODE* n) {
    while (n != nullptr && n->unext != nullptr && btKnot(n->unext->u) == btKnot(n->u))
        n = n->unext;
    return n;
}

AG_SNODE* btNormalV(AG_SNODE* n) {
    while (n != nullptr && n->vnext != nullptr && btKnot(n->vnext->v) == btKnot(n->v))
        n = n->vnext;
    return n;
}

// Moves on by k real spans, counting a repeated knot once, and stops at the last node if the chain
// is shorter.
AG_SNODE* btStepU(AG_SNODE* n, int k) {
    n = btNormalU(n);
    for (int i = 0; i < k && n != nullptr && n->unext != nullptr; ++i)
        n = btNormalU(n->unext);
    return n;
}

AG_SNODE* btStepV(AG_SNODE* n, int k) {
    n = btNormalV(n);
    for (int i = 0; i < k && n != nullptr && n->vnext != nullptr; ++i)
        n = btNormalV(n->vnext);
    return n;
}

// The box of the control points of a grid block (cu columns, cv rows from
// first), made plain for a homogeneous net.
bool btGridBox(const AG_SURFACE* srf, AG_SNODE* first, int cu, int cv, double* lo, double* hi) {
    const bool homogeneous = srf->ratu == AG_RAT_HOMOGENEOUS || srf->ratv == AG_RAT_HOMOGENEOUS;
    bool any = false;
    AG_SNODE* row = first;
    for (int j = 0; j < cv && row != nullptr; ++j, row = row->vnext) {
        AG_SNODE* n = row;
        for (int i = 0; i < cu && n != nullptr; ++i, n = n->unext) {
            if (n->Pw == nullptr)
                continue;
            // Homogeneous points store the coordinates multiplied by the weight, so (4, 2, 0) with
            // weight 2 counts as (2, 1, 0). A zero weight leaves them undivided.
            const double w = homogeneous ? n->Pw[srf->dim] : 1.0;
            for (int c = 0; c < 3; ++c) {
                const double x = homogeneous && w != 0 ? n->Pw[c] / w : n->Pw[c];
                if (!any || x < lo[c])
                    lo[c] = x;
                if (!any || x > hi[c])
                    hi[c] = x;
            }
            any = true;
        }
    }
    // When no control point was found, lo and hi have not been written.
    return any;
}

// Lowers *d using only boxes that already exist, without splitting. States here: 0 waiting, 1
// still worth a visit, -1 ruled out.
void btBoundPass(AG_BSP_NODE* node, const double* P, double* d) {
    if (node->kind == 0 || node->kind == 1) {
        for (AG_BSP_NODE* ch : node->children)
            if (btNonEmpty(ch)) {
                ag_bsp_node_bounds(ch, P);
                ch->state = btWorth(ch, *d) ? 0 : -1;
            }
        // The child with the smallest dmax goes first because it is likely to lower the bound
        // most, and each drop can rule out siblings before they are visited.
        for (;;) {
            AG_BSP_NODE* pick = nullptr;
            for (AG_BSP_NODE* ch : node->children)
                if (btNonEmpty(ch) && ch->state == 0 && btWorth(ch, *d) &&
                    (pick == nullptr || ch->dmax < pick->dmax))
                    pick = ch;
            if (pick == nullptr)
                break;
            btBoundPass(pick, P, d);
            if (pick->state == 0)
                pick->state = 1;
        }
        bool any = false;
        double dmin = 0, dmax = 0;
        for (AG_BSP_NODE* ch : node->children) {
            if (!btNonEmpty(ch))
                continue;
            // Children accepted early are tested again, since later siblings may have lowered the
            // bound.
            ch->state = ch->state != -1 && btWorth(ch, *d) ? 1 : -1;
            if (ch->state == 1) {
                // The nearest possible point is that of the best child, and some surface point
                // lies within the smallest dmax. Children with limits 2 to 7 and 3 to 5 give the
                // node 2 to 5.
                dmin = any ? std::min(dmin, ch->dmin) : ch->dmin;
                dmax = any ? std::min(dmax, ch->dmax) : ch->dmax;
                any = true;
            }
        }
        if (any) {
            node->dmin = dmin;
            node->dmax = dmax;
            node->state = 1;
        } else {
            node->state = -1;
        }
        return;
    }
    ag_bsp_node_bounds(node, P);
    node->state = btWorth(node, *d) ? 1 : -1;
    // The box encloses its piece of surface, so some point of it is no farther than dmax.
    if (node->dmax < *d)
        *d = node->dmax;
}

// For a subtree that needs no further splitting: everything not ruled out is marked 2, ready for
// evaluation.
void btSubtreeToEvaluate(AG_BSP_NODE* node, double* d) {
    node->state = 2;
    if (node->dmax < *d)
        *d = node->dmax;
    if (node->kind != 0 && node->kind != 1)
        return;
    for (AG_BSP_NODE* ch : node->children)
        if (btNonEmpty(ch) && ch->state != -1)
            btSubtreeToEvaluate(ch, d);
}

void btMarkPass(AG_BSP_NODE* node, AG_SURFACE* srf, const double* P, double* d) {
    if (!btWorth(node, *d)) {
        node->state = -1;
        return;
    }
    // Taken before the split, because splitting can set kind to 1 while a child still needs work:
    // a 3 by 1 block yields a leaf and an unsplit 2 by 1 block. Testing kind afterwards would stop
    // above that block.
    const bool wasUnsplit = node->kind == -1;
    if (wasUnsplit && ag_bsp_node_split(node, srf, P) != 0) {
        node->state = -1; // out of memory: this region cannot be searched
        return;
    }
    if (!wasUnsplit && node->kind != 0) {
        btSubtreeToEvaluate(node, d);
        return;
    }
    for (AG_BSP_NODE* ch : node->children)
        if (btNonEmpty(ch)) {
            ag_bsp_node_bounds(ch, P);
            ch->state = btWorth(ch, *d) ? 1 : -1;
            if (ch->state == 1 && ch->dmax < *d)
                *d = ch->dmax;
        }
    for (;;) {
        AG_BSP_NODE* pick = nullptr;
        for (AG_BSP_NODE* ch : node->children)
            if (btNonEmpty(ch) && ch->state == 1 && (pick == nullptr || ch->dmax < pick->dmax))
                pick = ch;
        if (pick == nullptr)
            break;
        if (pick->dmax < *d)
            *d = pick->dmax;
        // Leaving state 1 keeps this loop from picking the child again; the recursion sets it to
        // -1 if nothing below is worth evaluating.
        pick->state = 2;
        btMarkPass(pick, srf, P, d);
        // The recursion may have lowered the bound, so siblings still waiting are tested again.
        for (AG_BSP_NODE* ch : node->children)
            if (btNonEmpty(ch) && ch->state == 1 && !btWorth(ch, *d))
                ch->state = -1;
    }
    bool any = false, complete = true, toEvaluate = false;
    double dmin = 0, dmax = 0;
    for (AG_BSP_NODE* ch : node->children) {
        if (!btNonEmpty(ch))
            continue;
        dmin = any ? std::min(dmin, ch->dmin) : ch->dmin;
        dmax = any ? std::min(dmax, ch->dmax) : ch->dmax;
        any = true;
        // A child ruled out before being split keeps this node at kind 0, so a later query for
        // another point can go on splitting there.
        if (ch->kind != 1 && ch->kind != 2)
            complete = false;
        if (ch->state == 2)
            toEvaluate = true;
    }
    if (any) {
        node->dmin = dmin;
        node->dmax = dmax;
    }
    node->kind = complete ? 1 : 0;
    node->state = toEvaluate ? 2 : -1;
}

// State of one query: d and uv are the best distance and its parameters so far, gu and gv go to
// the grid search on each leaf, and root lends its work patch. uv means nothing until some point
// has been accepted.
struct BtQuery {
    AG_SURFACE* srf;
    const double* P;
    int gu;
    int gv;
    double d;
    double uv[2];
    AG_BSP_NODE* root;
    AG_BSP_NODE* pending; ///< the leaves searched, last first
};

// The descent over a leaf starts from a grid and may settle on the
// farther of two minima of a patch that folds (or on one no nearer than the
// best so far while a nearer one is there): a leaf of one bispan is checked
// by branch and bound over its Bezier patch for a point nearer than both
// its own answer (when it has one) and the best of all. 1 when one was
// found ((u, v) and *e written).
int btLeafCheck(BtQuery* q, AG_BSP_NODE* node, double* u, double* v, double* e) {
    if (node->nu != 1 || node->nv != 1 || node->corner == nullptr)
        return 0;
    AG_SURFACE* S = q->srf;
    // An infinite *e says that the leaf search had no answer; the check then starts from the
    // middle of the rectangle, so {0, 0, 1, 2} gives (0.5, 1).
    const bool own = std::isfinite(*e);
    double uv[2] = {own ? *u : 0.5 * (node->domain[0] + node->domain[2]),
                    own ? *v : 0.5 * (node->domain[1] + node->domain[3])};
    // The patch check works with squared distances: with *e = 3 and a best of 2 it has to beat 4.
    const double bound = own ? std::min(*e, q->d) : q->d;
    double d2 = bound * bound;
    if (!std::isfinite(d2))
        return 0;
    // One Bezier patch kept on the root serves all leaves, and later queries on the same tree. It
    // is replaced when the degrees, rational kinds or dimension no longer match the surface.
    AG_SURFACE*& work = q->root->work;
    if (work != nullptr && (work->mu != S->mu || work->mv != S->mv || work->ratu != S->ratu ||
                            work->ratv != S->ratv || work->dim != S->dim))
        ag_srf_free(&work);
    if (work == nullptr)
        work = ag_srf_new_bezier(S->mu, S->mv, S->ratu, S->ratv, S->dim);
    if (work == nullptr)
        return 0;
    // The extraction is told its bispan through S->node, so the field is set to the leaf's corner
    // and put back before the result is tested.
    AG_SNODE* held = S->node;
    S->node = node->corner;
    int err = 0;
    AG_SURFACE* B = ag_srf_patch_bezier(S, work, &err);
    S->node = held;
    if (B == nullptr)
        return 0;
    B->node = B->node0;
    if (ag_srf_patch_closest_check(B, q->P, uv, &d2) != 1)
        return 0;
    *u = uv[0];
    *v = uv[1];
    *e = std::sqrt(d2);
    return 1;
}

// Only a point nearer than the best of all leaves matters, so the leaves
// are checked once that is known, and only those whose box comes under
// it: most leaves a query searches lie wholly beyond it. 1 when a check
// found a point nearer than the best (then written to q).
int btCheckLeaves(BtQuery* q) {
    int better = 0;
    for (AG_BSP_NODE* n = q->pending; n != nullptr; n = n->pending) {
        // Compares with the saved box distance, because evaluation may have overwritten dmin with
        // the distance it found. As q->d drops, later leaves in the list fall out as well.
        if (!(q->d * btBoundFactor > n->lower))
            continue;
        double u = n->found[0], v = n->found[1], e = n->found[2];
        if (btLeafCheck(q, n, &u, &v, &e) == 1 && e < q->d) {
            q->d = e;
            q->uv[0] = u;
            q->uv[1] = v;
            better = 1;
        }
    }
    return better;
}

// Returns 1 when something in this subtree beat the best distance at the time it was searched,
// with the result already in q.
int btEvalPass(AG_BSP_NODE* node, BtQuery* q) {
    if (node->kind < 0 || node->state == -1 || !btWorth(node, q->d))
        return 0;
    if (node->kind == 2) {
        double u = 0, v = 0, e = std::numeric_limits<double>::infinity();
        const int r =
            ag_srf_closest_point_grid(q->srf, node->domain, q->P, q->gu, q->gv, &u, &v, &e);
        node->found[0] = u;
        node->found[1] = v;
        // Infinity records that the search gave nothing; such a leaf still joins the list and can
        // be answered by the later check.
        node->found[2] = r != 0 ? e : std::numeric_limits<double>::infinity();
        node->lower = node->dmin;
        node->pending = q->pending;
        q->pending = node;
        if (r != 0 && std::isfinite(e) && e < q->d) {
            // The leaf's limits collapse to the distance actually found, which is why the box
            // distance was saved in lower beforehand.
            node->dmin = node->dmax = e;
            q->d = e;
            q->uv[0] = u;
            q->uv[1] = v;
            node->state = 3;
            return 1;
        }
        node->state = -1;
        return 0;
    }
    // The bound may have dropped since marking, so each round tests the marked children again and
    // takes the one with the smallest dmax.
    for (;;) {
        AG_BSP_NODE* pick = nullptr;
        for (AG_BSP_NODE* ch : node->children) {
            if (ch == nullptr || ch->state != 2)
                continue;
            if (!btNonEmpty(ch) || !btWorth(ch, q->d)) {
                ch->state = -1;
                continue;
            }
            if (pick == nullptr || ch->dmax < pick->dmax)
                pick = ch;
        }
        if (pick == nullptr)
            break;
        btEvalPass(pick, q);
        // A visited child must not stay at 2, or it would be picked again; it ends at 3 when it
        // improved the best, else at -1.
        if (pick->state != -1)
            pick->state = 3;
    }
    node->state = -1;
    for (AG_BSP_NODE* ch : node->children)
        if (btNonEmpty(ch) && ch->state == 3)
            node->state = 3;
    return node->state == 3 ? 1 : 0;
}

// The search needs a three-dimensional surface whose first and last nodes both carry u and v
// knots, since these give the parameter range.
bool btSurfaceOk(const AG_SURFACE* srf) {
    return srf != nullptr && srf->dim == 3 && srf->node0 != nullptr && srf->noden != nullptr &&
           srf->node0->u != nullptr && srf->node0->v != nullptr && srf->noden->u != nullptr &&
           srf->noden->v != nullptr;
}

} // namespace

int ag_bsp_live_nodes() {
    return btLive;
}

// Per axis, with the box from 1 to 3: P at 5 has near distance 2 and far distance 4; P at 2 lies
// inside, with near 0 and far 1. The squares add up over the axes, so dmin is 0 only when P lies
// in the box.
void ag_bsp_node_bounds(AG_BSP_NODE* node, const double* P) {
    double n2 = 0, f2 = 0;
    for (int c = 0; c < 3; ++c) {
        const double p = P[c], lo = node->box_min[c], hi = node->box_max[c];
        double nearD = 0, farD = 0;
        if (p < lo) {
            nearD = p - lo;
            farD = p - hi;
        } else if (p > hi) {
            nearD = p - hi;
            farD = p - lo;
        } else {
            farD = std::max(p - lo, hi - p);
        }
        n2 += nearD * nearD;
        f2 += farD * farD;
    }
    node->dmin = std::sqrt(n2);
    node->dmax = std::sqrt(f2);
}

// Reads kind, nu, nv and corner, so these must be set first. Only a leaf gets its parameter
// rectangle; for larger blocks the domain stays at zeros.
void ag_bsp_node_box(AG_BSP_NODE* node, AG_SURFACE* srf) {
    AG_SNODE* corner = node->corner;
    node->flag = 1;
    std::fill(node->domain, node->domain + 4, 0.0);
    if (node->kind == 2) {
        AG_SNODE* un = btNormalU(corner->unext);
        AG_SNODE* vn = btNormalV(corner->vnext);
        node->domain[0] = btKnot(corner->u);
        node->domain[1] = btKnot(corner->v);
        node->domain[2] = un != nullptr ? btKnot(un->u) : node->domain[0];
        node->domain[3] = vn != nullptr ? btKnot(vn->v) : node->domain[1];
        // The Bezier points of a single bispan hug the surface more closely than the spline's
        // control points and give a tighter box. If the patch cannot be made, the code below falls
        // back to the spline's control points.
        AG_SNODE* saved = srf->node;
        srf->node = corner;
        int err = 0;
        AG_SURFACE* patch = ag_srf_patch_bezier(srf, nullptr, &err);
        srf->node = saved;
        if (patch != nullptr) {
            const bool ok = btGridBox(patch, patch->node0, patch->mu + 1, patch->mv + 1,
                                      node->box_min, node->box_max);
            ag_srf_free(&patch);
            if (ok)
                return;
        }
    }
    // The control points acting on the node's spans.
    const int cu = ag_snode_cv_count_u(corner, node->nu, srf->mu);
    const int cv = ag_snode_cv_count_v(corner, node->nv, srf->mv);
    if (!btGridBox(srf, corner, cu, cv, node->box_min, node->box_max)) {
        std::fill(node->box_min, node->box_min + 3, 0.0);
        std::fill(node->box_max, node->box_max + 3, 0.0);
    }
}

int ag_bsp_node_init(AG_BSP_NODE** node, AG_BSP_NODE* parent, AG_SURFACE* srf, int nu, int nv,
                     AG_SNODE* corner) {
    // An empty block is not an error: a missing node stays missing, and an existing one is marked
    // empty, so its memory remains for later use.
    if (nu <= 0 || nv <= 0 || corner == nullptr) {
        if (*node != nullptr)
            (*node)->kind = -2;
        return 0;
    }
    // A node already there is refilled in place and keeps its child pointers, so setting up a tree
    // again reuses its memory.
    if (*node == nullptr) {
        auto* n = static_cast<AG_BSP_NODE*>(ag_alloc(sizeof(AG_BSP_NODE)));
        if (n == nullptr)
            return -1;
        // Null children and a null work patch are what the free routine and later splits rely on.
        std::memset(static_cast<void*>(n), 0, sizeof(AG_BSP_NODE));
        ++btLive;
        *node = n;
    }
    AG_BSP_NODE* n = *node;
    n->parent = parent;
    n->nu = nu;
    n->nv = nv;
    n->corner = corner;
    n->state = 0;
    n->flag = 0;
    // Must be set before the box is computed, which treats single bispans differently.
    n->kind = nu == 1 && nv == 1 ? 2 : -1;
    n->dmin = n->dmax = 0;
    ag_bsp_node_box(n, srf);
    return 0;
}

int ag_bsp_tree_root(AG_SURFACE* srf, AG_BSP_NODE** tree) {
    if (!btSurfaceOk(srf))
        return -1;
    const double umax = btKnot(srf->noden->u), vmax = btKnot(srf->noden->v);
    // Counts spans of non-zero length only: knots 0 0 0 1 2 2 2 give nu = 2.
    int nu = 0, nv = 0;
    for (AG_SNODE* n = btNormalU(srf->node0);
         n != nullptr && btKnot(n->u) < umax && n->unext != nullptr; n = btNormalU(n->unext))
        ++nu;
    for (AG_SNODE* n = btNormalV(srf->node0);
         n != nullptr && btKnot(n->v) < vmax && n->vnext != nullptr; n = btNormalV(n->vnext))
        ++nv;
    if (nu == 0 || nv == 0)
        return -1;
    AG_SNODE* corner = btNormalV(btNormalU(srf->node0));
    return ag_bsp_node_init(tree, nullptr, srf, nu, nv, corner);
}

int ag_bsp_node_split(AG_BSP_NODE* node, AG_SURFACE* srf, const double* P) {
    if (node == nullptr || node->kind != -1)
        return 0;
    // The first half takes the odd span: 5 spans become 3 and 2, and a single one becomes 1 and 0,
    // whose children stay empty. The children run round the block: own corner, next in u,
    // diagonal, next in v.
    const int hu = node->nu - node->nu / 2, hv = node->nv - node->nv / 2;
    const int lu = node->nu / 2, lv = node->nv / 2;
    AG_SNODE* cu = btStepU(node->corner, hu);
    AG_SNODE* cv = btStepV(node->corner, hv);
    AG_SNODE* cuv = btStepV(cu, hv);
    const int spans[4][2] = {{hu, hv}, {lu, hv}, {lu, lv}, {hu, lv}};
    AG_SNODE* corners[4] = {node->corner, cu, cuv, cv};
    node->kind = 0;
    for (int k = 0; k < 4; ++k) {
        if (ag_bsp_node_init(&node->children[k], node, srf, spans[k][0], spans[k][1], corners[k]) !=
            0) {
            // Back to unsplit, so that a later attempt can repeat the split; children already made
            // stay attached and are reused or freed with the tree.
            node->kind = -1;
            return -1;
        }
        AG_BSP_NODE* ch = node->children[k];
        if (btNonEmpty(ch) && spans[k][0] > 0 && spans[k][1] > 0) {
            if (ch->kind == 2)
                node->kind = 1;
            ag_bsp_node_bounds(ch, P);
        }
    }
    return 0;
}

// Clears only the states. Splits and boxes do not depend on P, and keeping them is what makes a
// second query on the same tree cheaper.
void ag_bsp_tree_reset(AG_BSP_NODE* node) {
    if (!btNonEmpty(node))
        return;
    node->state = 0;
    if (node->kind == 0 || node->kind == 1)
        for (AG_BSP_NODE* ch : node->children)
            ag_bsp_tree_reset(ch);
}

// Children go before their parent; a null tree or child is skipped. The work patch goes with the
// node that holds it, which in a query is the root.
void ag_bsp_tree_free(AG_BSP_NODE** tree) {
    if (tree == nullptr || *tree == nullptr)
        return;
    for (AG_BSP_NODE*& ch : (*tree)->children)
        ag_bsp_tree_free(&ch);
    if ((*tree)->work != nullptr)
        ag_srf_free(&(*tree)->work);
    ag_dealloc(tree, sizeof(AG_BSP_NODE));
    --btLive;
    *tree = nullptr;
}

int ag_bsp_tree_closest(AG_SURFACE* srf, const double* P, double* d, int gu, int gv,
                        AG_BSP_NODE** tree, int keep, int reuse, double* uv) {
    if (!btSurfaceOk(srf) || P == nullptr || d == nullptr || tree == nullptr || uv == nullptr ||
        !std::isfinite(P[0]) || !std::isfinite(P[1]) || !std::isfinite(P[2]))
        return 0;
    // With keep set, *d is read as the distance to beat; the negated test also refuses NaN.
    if (keep != 0 && !(*d >= 0))
        return 0;
    BtQuery q{srf, P, std::max(gu, 1), std::max(gv, 1), *d, {0, 0}, nullptr, nullptr};
    // Without reuse, an existing root is set up afresh from the surface, in the same memory.
    if (*tree != nullptr && reuse != 0)
        ag_bsp_tree_reset(*tree);
    else if (ag_bsp_tree_root(srf, tree) != 0)
        return 0;
    AG_BSP_NODE* root = *tree;
    if (!btNonEmpty(root))
        return 0;
    q.root = root;
    ag_bsp_node_bounds(root, P);
    // Without a distance from the caller, the far corner of the root's box is the first bound.
    if (keep == 0)
        q.d = root->dmax;
    btBoundPass(root, P, &q.d);
    btMarkPass(root, srf, P, &q.d);
    // The two passes lowered q.d to box limits where no point is known yet. With keep set,
    // evaluation starts again from the caller's distance, so a leaf's point counts as soon as it
    // is nearer than that.
    if (keep != 0)
        q.d = *d;
    const int searched = btEvalPass(root, &q);
    // The leaf check stands first so that it runs even when evaluation already found something;
    // swapping the operands would skip it. If neither found a nearer point, *d and uv stay as the
    // caller left them.
    if (btCheckLeaves(&q) == 0 && searched == 0)
        return 0;
    // Each leaf is searched inside its own rectangle: an answer on a side
    // shared with another leaf may be the foot of a minimum across it.
    // The local iteration over the whole surface, and the second-order step
    // where it stops short, finish from there; each is kept when strictly
    // nearer.
    double u = q.uv[0], v = q.uv[1], Q[3];
    AG_SNODE* held = srf->node;
    // Works on copies of the parameters, so a result that is no nearer leaves q.uv alone.
    if (ag_srf_project_local(srf, P, &u, &v, Q, -1) != 0) {
        const double e = std::sqrt((Q[0] - P[0]) * (Q[0] - P[0]) + (Q[1] - P[1]) * (Q[1] - P[1]) +
                                   (Q[2] - P[2]) * (Q[2] - P[2]));
        if (e < q.d) {
            q.d = e;
            q.uv[0] = u;
            q.uv[1] = v;
        }
    }
    double nuv[2], N[3], rc = 0;
    // Starts from the best parameters so far, including any gain from the local iteration just
    // above.
    if (ag_srf_project_box(srf, P, q.uv, nullptr, nullptr, nuv, Q, N, &rc) >= 0) {
        const double e = std::sqrt((Q[0] - P[0]) * (Q[0] - P[0]) + (Q[1] - P[1]) * (Q[1] - P[1]) +
                                   (Q[2] - P[2]) * (Q[2] - P[2]));
        if (e < q.d) {
            q.d = e;
            q.uv[0] = nuv[0];
            q.uv[1] = nuv[1];
        }
    }
    // Puts the surface's current node back to what it was before the two refinements.
    srf->node = held;
    *d = q.d;
    uv[0] = q.uv[0];
    uv[1] = q.uv[1];
    return 1;
}

int ag_srf_closest_point_tree(AG_SURFACE* srf, const double* P, double* d, AG_BSP_NODE** tree,
                              int keep, int reuse, double* uv) {
    if (srf == nullptr)
        return 0;
    // The surface degrees serve as grid counts, so higher degrees are sampled more densely in each
    // leaf.
    return ag_bsp_tree_closest(srf, P, d, srf->mu, srf->mv, tree, keep, reuse, uv);
}

int ag_srf_closest_point_req(AG_SRF_CP_REQ* req) {
    if (req == nullptr || !btSurfaceOk(req->srf) || req->P == nullptr)
        return 0;
    // A non-null mode goes straight to one descent over the full parameter rectangle, without
    // building a tree; req->keep plays no part there.
    if (req->mode != nullptr) {
        const double rect[4] = {btKnot(req->srf->node0->u), btKnot(req->srf->node0->v),
                                btKnot(req->srf->noden->u), btKnot(req->srf->noden->v)};
        return ag_srf_closest_point_descend(req->srf, rect, req->P, &req->uv[0], &req->uv[1], -1,
                                            &req->dist);
    }
    AG_BSP_NODE* tree = nullptr;
    // req->dist goes in as well as out: with keep set it must hold the distance to beat.
    const int r =
        ag_srf_closest_point_tree(req->srf, req->P, &req->dist, &tree, req->keep, 0, req->uv);
    // Freed whatever the result, since a search that finds nothing may still have built nodes.
    ag_bsp_tree_free(&tree);
    req->mode = nullptr;
    return r;
}
