/*
 * Finds the intersections of two curves and leaves them as a sorted ring of nodes. Pairs of single
 * splines are tried in closed form first; what that does not settle goes to a walk over the
 * subdivision trees of both curves, which discards pairs with distant boxes and hands pairs of
 * leaves to the span intersection. The walk keeps its pending pairs on an explicit stack, and the
 * reference counts in the tree nodes tell which of them are still waiting. A final tidy step
 * removes repeats and restores the order.
 */
#include "Components/Geometry/Projection/agCcxCompute.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agCcxPair.h"
#include "Components/Geometry/Projection/agCcxSpecial.h"
#include "Components/Geometry/Projection/agCrvTree.h"
#include "Components/Geometry/Surfaces/agSpanIntersect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr double kCcxTidyParam = 1e-10;
// Compares parameters only, so two passes through one point at different parameters are not near.
bool ccxNear(const AG_CCX_NODE* x, const AG_CCX_NODE* y) {
    return std::fabs(x->a - y->a) <= kCcxTidyParam && std::fabs(x->b - y->b) <= kCcxTidyParam;
}

// Duplicate pass of the tidy step.
void ccxTidyDuplicates(AG_CCX_PAIR* pair) {
    if (pair->pts == nullptr)
        return;
    AG_CCX_NODE* cur = pair->pts;
    do {
        for (;;) {
            AG_CCX_NODE* nx = cur->next;
            if (nx == cur || !ccxNear(cur, nx))
                break;
            // Two overlap starts are both kept, since removing one would leave its end node
            // without a start.
            if (nx->ovl != 0 && cur->ovl != 0)
                break;
            // The overlap start survives. If cur was the head, the unlinking has already made nx
            // the head, so the loop still ends there.
            if (nx->ovl != 0) {
                ag_ccx_node_unlink_free(cur, pair);
                cur = nx;
            } else {
                ag_ccx_node_unlink_free(nx, pair);
            }
        }
        cur = cur->next;
    } while (pair->pts != nullptr && cur != pair->pts);
}

// One sort pass; 1 when it changed the ring.
int ccxTidySortPass(AG_CCX_PAIR* pair, int dim) {
    if (pair->pts == nullptr)
        return 0;
    int changed = 0;
    AG_CCX_NODE* N = pair->pts;
    while (N->next != pair->pts) {
        AG_CCX_NODE* M = N->next;
        // An overlap end stays behind its start like the start itself.
        const bool fixedN = N->ovl != 0 || (N != pair->pts && N->prev->ovl != 0);
        // M is fixed when it starts an overlap or when N does, because M is then the end of that
        // overlap.
        const bool fixedM = M->ovl != 0 || N->ovl != 0;
        if (fixedN || fixedM) {
            N = M;
            continue;
        }
        // The ring is shorter now, so the pass ends and reports a change, and the caller starts
        // again from the head.
        if (ccxNear(N, M) || ag_v_dist2(N->P, M->P, dim) < ag_tol_point2) {
            ag_ccx_node_unlink_free(M, pair);
            return 1;
        }
        // The near test has failed, so equal a means that the b values differ by more than
        // kCcxTidyParam. Adding the tolerance therefore cannot swap a pair back and forth.
        if (M->a < N->a - kCcxTidyParam ||
            (std::fabs(M->a - N->a) <= kCcxTidyParam && M->b < N->b + kCcxTidyParam)) {
            // M moves in front of N.
            N->next = M->next;
            M->next->prev = N;
            M->prev = N->prev;
            N->prev->next = M;
            M->next = N;
            N->prev = M;
            if (pair->pts == N)
                pair->pts = M;
            // N stays current and meets its next neighbour, so a large value travels on in one
            // pass: 3, 1, 2 becomes 1, 3, 2 and then 1, 2, 3.
            changed = 1;
            continue;
        }
        N = M;
    }
    return changed;
}

} // namespace

AG_SPLINE* ag_ccx_leaf_span(AG_CRV_TREE_NODE* leaf) {
    AG_CRV_RANGE* r = leaf->range;
    AG_SPLINE* bs = r->spline;
    // The span copy works on the spline's current node, so that node is switched for the call and
    // put back before the result is tested.
    AG_CNODE* saved = bs->node;
    bs->node = r->span;
    AG_SPLINE* S = ag_spline_span_bezier(bs, nullptr);
    bs->node = saved;
    if (S == nullptr)
        return nullptr;
    if (S->rat == AG_RAT_HOMOGENEOUS)
        ag_spline_to_nonhomogeneous(S);
    S->ctype = bs->ctype;
    S->node = S->node0;
    ag_box_reset(S);
    return S;
}

int ag_tree_pair_push(AG_CRV_TREE_NODE* A, AG_CRV_TREE_NODE* B, AG_TREE_PAIR** stack) {
    auto* p = static_cast<AG_TREE_PAIR*>(ag_alloc(sizeof(AG_TREE_PAIR)));
    if (p == nullptr)
        return 0;
    p->next = *stack;
    p->A = A;
    p->B = B;
    ++A->refs;
    ++B->refs;
    *stack = p;
    return 1;
}

int ag_tree_pair_pop(AG_TREE_PAIR** stack, AG_CRV_TREE_NODE** A, AG_CRV_TREE_NODE** B) {
    AG_TREE_PAIR* p = *stack;
    if (p == nullptr) {
        *A = *B = nullptr;
        return 0;
    }
    *stack = p->next;
    *A = p->A;
    *B = p->B;
    // The counts drop before the caller has used the nodes, so it must finish with them or push
    // them again before freeing them.
    --p->A->refs;
    --p->B->refs;
    ag_dealloc(&p, sizeof(AG_TREE_PAIR));
    return 1;
}

void ag_ccx_span_pair(AG_CRV_TREE_NODE* leafA, AG_CRV_TREE_NODE* leafB, AG_CCX_PAIR* pair, int dim,
                      int* flag) {
    *flag = 0;
    AG_CRV_RANGE* ra = leafA->range;
    AG_CRV_RANGE* rb = leafB->range;
    // A span of a curve of several spans is first checked against the other
    // span's box; a lone span's box is the curve's, already compared.
    const int boxes = ra->spline->n != 1 || rb->spline->n != 1 ? 1 : 0;
    AG_SPAN_REF refA{ra->spline, ra->span != nullptr ? ra->span : ra->spline->node0, boxes};
    AG_SPAN_REF refB{rb->spline, rb->span != nullptr ? rb->span : rb->spline->node0, boxes};
    int err = 0;
    ag_span_pair_intersect(&refA, &refB, pair, dim, &err);
    if (err != 0)
        *flag = err;
}

// Both roots start the walk even when they come from kept trees. Any failure in a leaf pair is
// reduced to flag 1.
void ag_ccx_subdivide(AG_CCX_PAIR* pair, AG_CRV_TREE_NODE** treeA, AG_CRV_TREE_NODE** treeB,
                      int keepA, int keepB, int* flag) {
    *flag = 0;
    const int dim = pair->crvA->dim;
    AG_BOX* bA = ag_box_of(pair->crvA);
    AG_BOX* bB = ag_box_of(pair->crvB);
    // The negated comparison also returns when the distance is NaN.
    if (bA == nullptr || bB == nullptr || !(ag_box_dist2(bA, bB, dim) <= ag_tol_point2))
        return;
    auto rootOf = [](AG_CURVE* crv, AG_CRV_TREE_NODE** kept, int keep) {
        if (kept != nullptr && *kept != nullptr)
            return *kept;
        AG_CRV_TREE_NODE* root = ag_crv_tree_root(crv);
        if (root == nullptr)
            return root;
        if (kept != nullptr) {
            // The starting count stays on top of the counts from pending pairs, so a root kept
            // with keep 1 does not fall to zero when its last pair is popped.
            root->refs = keep;
            *kept = keep >= 1 ? root : nullptr;
        }
        return root;
    };
    AG_CRV_TREE_NODE* rA = rootOf(pair->crvA, treeA, keepA);
    AG_CRV_TREE_NODE* rB = rootOf(pair->crvB, treeB, keepB);
    auto leaf = [](AG_CRV_TREE_NODE* X, AG_CRV_TREE_NODE* Y, void* context) {
        auto* p = static_cast<AG_CCX_PAIR*>(context);
        int f = 0;
        ag_ccx_span_pair(X, Y, p, p->crvA->dim, &f);
        return f != 0 ? 1 : 0;
    };
    ag_tree_pair_walk(rA, rB, dim, ag_tol_point2, leaf, pair, 1, flag);
}

// Does not clear *flag, so the caller must. A failure does not end the loop: the stack is drained
// so that each count raised by a push is lowered again.
void ag_tree_pair_walk(AG_CRV_TREE_NODE* rA, AG_CRV_TREE_NODE* rB, int dim, double d2,
                       int (*leaf)(AG_CRV_TREE_NODE* X, AG_CRV_TREE_NODE* Y, void* context),
                       void* context, int shortFlag, int* flag) {
    AG_TREE_PAIR* stack = nullptr;
    if (rA == nullptr || rB == nullptr || ag_tree_pair_push(rA, rB, &stack) == 0) {
        ag_crv_tree_free(rA, dim);
        ag_crv_tree_free(rB, dim);
        *flag = 1;
        return;
    }
    AG_CRV_TREE_NODE *X = nullptr, *Y = nullptr;
    while (ag_tree_pair_pop(&stack, &X, &Y) != 0) {
        if (ag_box_dist2(X->box, Y->box, dim) < d2) {
            AG_CRV_TREE_NODE *xs[2] = {}, *ys[2] = {};
            int nx = 0, ny = 0;
            const int lx = ag_crv_tree_expand(X, &nx, xs, dim);
            const int ly = ag_crv_tree_expand(Y, &ny, ys, dim);
            if (lx < 0 || ly < 0) {
                *flag = shortFlag;
            } else if (lx == 1 && ly == 1) {
                if (const int f = leaf(X, Y, context); f != 0)
                    *flag = f;
            } else {
                // When one box lies inside the other, that node stays whole and only the larger
                // one is split. With two children on each side this pushes 2 pairs instead of 4.
                if (lx == 0 && ly == 0) {
                    if (ag_box_in_box(X->box, Y->box, dim) != 0) {
                        nx = 1;
                        xs[0] = X;
                    } else if (ag_box_in_box(Y->box, X->box, dim) != 0) {
                        ny = 1;
                        ys[0] = Y;
                    }
                }
                for (int i = 0; i < nx; ++i)
                    for (int j = 0; j < ny; ++j)
                        if (ag_tree_pair_push(xs[i], ys[j], &stack) == 0)
                            *flag = shortFlag;
            }
        }
        // The pushes come first, so a node that went back on the stack whole is counted again by
        // the time it gets here.
        ag_crv_tree_free(X, dim);
        ag_crv_tree_free(Y, dim);
    }
}

void ag_ccx_nodes_tidy(AG_CCX_PAIR* pair) {
    if (pair == nullptr || pair->pts == nullptr)
        return;
    const int dim = pair->crvA != nullptr ? pair->crvA->dim : 3;
    ccxTidyDuplicates(pair);
    // Every pass either removes a node or lowers the number of pairs out of
    // order, so the passes end; the bound only guards against a cycle.
    const int n = ag_ccx_pair_count(pair);
    for (long guard = 0; guard <= 4L * n * n + 4; ++guard) {
        if (ccxTidySortPass(pair, dim) == 0)
            break;
        // Sorting brings new neighbours together, so repeats are looked for again after each
        // changed pass.
        ccxTidyDuplicates(pair);
    }
}

// The same curve object on both sides gives an empty answer with status 0. A later failure
// replaces an earlier status, so 3 can hide 2.
void ag_ccx_compute(AG_CCX_PAIR* pair, int* status) {
    *status = 0;
    if (pair == nullptr || pair->crvA == nullptr || pair->crvB == nullptr ||
        pair->crvA == pair->crvB)
        return;
    const int dim = pair->crvA->dim;
    AG_BOX* bA = ag_box_of(pair->crvA);
    AG_BOX* bB = ag_box_of(pair->crvB);
    if (bA == nullptr || bB == nullptr || ag_box_overlap(bA, bB, 2.0 * ag_tol_point, dim) == 0)
        return;
    if (ag_curve_form(pair->crvA) < 0 || ag_curve_form(pair->crvB) < 0) {
        *status = 1;
        return;
    }
    bool general = true;
    if (pair->crvA->nbs == 1 && pair->crvB->nbs == 1) {
        AG_SPLINE* sA = pair->crvA->bs0;
        AG_SPLINE* sB = pair->crvB->bs0;
        int flag = 0;
        const int handled = ag_ccx_special(sA, sB, pair, &flag);
        if (flag != 0)
            *status = 2;
        // An empty closed-form answer is not taken as final when either spline has n == 1 and m at
        // most 2; the general search then runs as well.
        const bool lowSingle = (sA->n == 1 && sA->m <= 2) || (sB->n == 1 && sB->m <= 2);
        general = handled == 0 || (pair->pts == nullptr && lowSingle);
    }
    if (general) {
        int flag = 0;
        ag_ccx_subdivide(pair, nullptr, nullptr, 0, 0, &flag);
        if (flag != 0)
            *status = 3;
    }
    // Runs after a failure too, so the nodes found so far are still sorted and free of repeats.
    ag_ccx_nodes_tidy(pair);
}
