/*
 * Keeps intersection nodes in a circular doubly linked ring and refines intersection parameters by
 * Newton iteration. The ring's head is pair->pts, and the searching inserts rely on ascending a
 * from the head on; a node with ovl set starts an overlap that ends at the next node. Inserts find
 * the neighbours of a new node through a cursor, drop it or merge it when it repeats what is
 * there, and leave the cursor near the change for the next insert. The inserts take over the nodes
 * passed in and may free them, so callers must not use such a node afterwards.
 */
#include "Components/Geometry/Projection/agCcxPair.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <algorithm>
#include <cmath>

namespace {

int ccxPairDim(const AG_CCX_PAIR* pair) {
    return pair != nullptr && pair->crvA != nullptr ? pair->crvA->dim : 3;
}

// Compares squared distances, which avoids a square root.
bool ccxSamePoint(const double* P, const double* Q, int dim) {
    return ag_v_dist2(P, Q, dim) <= ag_tol_point2;
}

// Same point and both parameters within the parameter tolerance.
bool ccxSameNode(const AG_CCX_NODE* x, const AG_CCX_NODE* y, int dim) {
    return ccxSamePoint(x->P, y->P, dim) && std::fabs(x->a - y->a) <= ag_tol_param &&
           std::fabs(x->b - y->b) <= ag_tol_param;
}

// Links the chain first..last (already linked first->...->last) right after
// lower, or before upper when there is no lower (the chain's first node
// becoming the head when upper was the head).
void ccxLinkChain(AG_CCX_PAIR* pair, AG_CCX_NODE* first, AG_CCX_NODE* last, AG_CCX_NODE* lower,
                  AG_CCX_NODE* upper) {
    AG_CCX_NODE* before = lower;
    AG_CCX_NODE* after = nullptr;
    if (before != nullptr) {
        after = before->next;
    } else if (upper != nullptr) {
        // For the head, upper->prev is the tail, so the chain goes between tail and head, and the
        // head is moved at the end.
        after = upper;
        before = upper->prev;
    }
    // Without neighbours the chain is closed on itself and becomes the whole ring.
    if (before == nullptr) {
        last->next = first;
        first->prev = last;
        pair->pts = first;
        return;
    }
    before->next = first;
    first->prev = before;
    last->next = after;
    after->prev = last;
    if (lower == nullptr && upper == pair->pts)
        pair->pts = first;
}

// Takes node out of its ring without freeing it.
void ccxDetach(AG_CCX_NODE* node) {
    // A node alone in its ring points to itself, so these assignments leave it unchanged.
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = node->prev = node;
}

struct CcxSpanEval {
    double P[3], D1[3], D2[3];
};

// The vectors are cleared first so that a two-dimensional spline leaves the third component 0 and
// the three-component products stay valid.
void ccxEval(AG_SPLINE* S, double t, CcxSpanEval& e) {
    ag_v_zero(e.P, 3);
    ag_v_zero(e.D1, 3);
    ag_v_zero(e.D2, 3);
    ag_spline_deriv2_at(t, S, e.P, e.D1, e.D2);
}

double ccxDot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Shared stopping test of both iterations: both points moved by no more than
// half the point tolerance and the step before the last was at most four
// times the last one.
struct CcxNewtonStop {
    double prevA[3] = {}, prevB[3] = {};
    double prevStep = 0.0;
    bool havePrev = false;
    bool done(const double* A, const double* B, double step) {
        bool stop = false;
        if (havePrev) {
            const double q = 0.25 * ag_tol_point2;
            stop = ag_v_dist2(A, prevA, 3) <= q && ag_v_dist2(B, prevB, 3) <= q &&
                   prevStep <= 4.0 * step;
        }
        ag_v_copy(A, prevA, 3);
        ag_v_copy(B, prevB, 3);
        prevStep = step;
        havePrev = true;
        return stop;
    }
};

bool ccxUsable(AG_SPLINE* A, AG_SPLINE* B, const double* rangeA, const double* rangeB) {
    return A != nullptr && B != nullptr && rangeA != nullptr && rangeB != nullptr && A->dim >= 2 &&
           A->dim <= 3 && B->dim == A->dim;
}

} // namespace

// Links the node in front of ring, which is the tail position when ring is the head. The head
// pointer is left to the caller, and a null P gives a point at the origin.
AG_CCX_NODE* ag_ccx_node_new(AG_CCX_NODE* ring, void*, double a, double b, const double* P,
                             int dim) {
    auto* node = static_cast<AG_CCX_NODE*>(ag_alloc(sizeof(AG_CCX_NODE)));
    if (node == nullptr)
        return nullptr;
    node->a = a;
    node->b = b;
    ag_v_zero(node->P, 3);
    if (P != nullptr)
        ag_v_copy(P, node->P, std::clamp(dim, 0, 3));
    node->ovl = 0;
    if (ring == nullptr) {
        node->next = node->prev = node;
    } else {
        node->next = ring;
        node->prev = ring->prev;
        ring->prev->next = node;
        ring->prev = node;
    }
    return node;
}

// Closes the gap in the ring but knows nothing of pair->pts; ag_ccx_node_unlink_free is the way to
// remove a node that may be the head.
void ag_ccx_node_free(AG_CCX_NODE** node) {
    if (node == nullptr || *node == nullptr)
        return;
    AG_CCX_NODE* n = *node;
    if (n->next != nullptr && n->prev != nullptr)
        ccxDetach(n);
    ag_dealloc(node, sizeof(AG_CCX_NODE));
    *node = nullptr;
}

void ag_ccx_ring_free(AG_CCX_NODE** ring) {
    if (ring == nullptr)
        return;
    while (*ring != nullptr) {
        AG_CCX_NODE* n = *ring;
        *ring = n->next != n ? n->next : nullptr;
        ag_ccx_node_free(&n);
    }
}

// Appends at the tail without ordering or duplicate checks, so the ring may need ag_ccx_nodes_tidy
// before the sorted inserts are used.
AG_CCX_NODE* ag_ccx_pair_append(AG_CCX_PAIR* pair, double a, double b, const double* P, int dim) {
    AG_CCX_NODE* n = ag_ccx_node_new(pair->pts, nullptr, a, b, P, dim);
    if (n != nullptr && pair->pts == nullptr)
        pair->pts = n;
    return n;
}

int ag_ccx_pair_count(const AG_CCX_PAIR* pair) {
    if (pair == nullptr || pair->pts == nullptr)
        return 0;
    int count = 0;
    const AG_CCX_NODE* n = pair->pts;
    do {
        ++count;
        n = n->next;
    } while (n != pair->pts);
    return count;
}

// The sign is reversed against the usual order: the larger a gives -1. b plays no part.
int ag_ccx_node_cmp(const AG_CCX_NODE* x, const AG_CCX_NODE* y) {
    if (x->a > y->a)
        return -1;
    if (x->a < y->a)
        return 1;
    return 0;
}

AG_CCX_NODE* ag_ccx_seek_fwd(const AG_CCX_NODE* x, AG_CCX_NODE** cursor, AG_CCX_NODE* head) {
    AG_CCX_NODE* n = *cursor;
    for (;;) {
        if (n->a >= x->a) {
            *cursor = n;
            return n;
        }
        // The tail has been tested by now, so no node from the cursor on reaches x->a, and the
        // cursor rests on the tail.
        if (n->next == head) {
            *cursor = n;
            return nullptr;
        }
        n = n->next;
    }
}

AG_CCX_NODE* ag_ccx_seek_back(AG_CCX_NODE* head, const AG_CCX_NODE* x, AG_CCX_NODE** cursor) {
    AG_CCX_NODE* n = *cursor;
    for (;;) {
        if (n->a <= x->a) {
            *cursor = n;
            return n;
        }
        // The head has been tested too, so x lies before the whole ring.
        if (n == head) {
            *cursor = head;
            return nullptr;
        }
        n = n->prev;
    }
}

// Searches outwards from the cursor, then back from where that stopped. In a ring with a = 1, 3,
// 5, the cursor on 1 and x at 4, the forward search stops at 5 and the backward one at 3. An equal
// a makes both neighbours the same node, and a null neighbour means that x lies beyond that end of
// the ring.
void ag_ccx_bracket(AG_CCX_NODE** cursor, AG_CCX_PAIR* pair, const AG_CCX_NODE* x,
                    AG_CCX_NODE** lower, AG_CCX_NODE** upper) {
    if (*cursor == nullptr || x->a == (*cursor)->a) {
        *lower = *upper = *cursor;
        return;
    }
    AG_CCX_NODE* head = pair->pts;
    if (x->a > (*cursor)->a) {
        *upper = ag_ccx_seek_fwd(x, cursor, head);
        *lower = ag_ccx_seek_back(head, x, cursor);
    } else {
        *lower = ag_ccx_seek_back(head, x, cursor);
        *upper = ag_ccx_seek_fwd(x, cursor, head);
    }
}

void ag_ccx_bracket_head(AG_CCX_PAIR* pair, const AG_CCX_NODE* x, AG_CCX_NODE** lower,
                         AG_CCX_NODE** upper) {
    AG_CCX_NODE* cursor = pair->pts;
    ag_ccx_bracket(&cursor, pair, x, lower, upper);
}

void ag_ccx_node_unlink_free(AG_CCX_NODE* node, AG_CCX_PAIR* pair) {
    if (node == nullptr)
        return;
    // The head has to move on while node->next can still be read.
    if (pair->pts == node)
        pair->pts = node->next != node ? node->next : nullptr;
    ag_ccx_node_free(&node);
}

void ag_ccx_insert(AG_CCX_PAIR* pair, AG_CCX_NODE** cursor, AG_CCX_NODE* node) {
    node->next = node->prev = node;
    if (pair->pts == nullptr) {
        pair->pts = node;
        *cursor = node;
        return;
    }
    if (*cursor == nullptr)
        *cursor = pair->pts;
    const int dim = ccxPairDim(pair);
    AG_CCX_NODE *lower = nullptr, *upper = nullptr;
    ag_ccx_bracket(cursor, pair, node, &lower, &upper);
    // An overlap start below and a node above put the new node inside the overlap, which already
    // covers it.
    if (lower != nullptr &&
        ((upper != nullptr && lower->ovl != 0) || ccxSameNode(node, lower, dim))) {
        ag_ccx_node_free(&node);
        return;
    }
    if (upper != nullptr && ccxSameNode(node, upper, dim)) {
        ag_ccx_node_free(&node);
        return;
    }
    ccxLinkChain(pair, node, node, lower, upper);
    *cursor = node;
}

// Unlike ag_ccx_insert it compares points alone, so a neighbour at the same place but with other
// parameters also causes the new node to be dropped.
void ag_ccx_insert_pt(AG_CCX_PAIR* pair, AG_CCX_NODE* node, int dim) {
    node->next = node->prev = node;
    if (pair->pts == nullptr) {
        pair->pts = node;
        return;
    }
    AG_CCX_NODE *lower = nullptr, *upper = nullptr;
    ag_ccx_bracket_head(pair, node, &lower, &upper);
    if ((lower != nullptr && upper != nullptr && lower->ovl != 0) ||
        (lower != nullptr && ccxSamePoint(node->P, lower->P, dim)) ||
        (upper != nullptr && ccxSamePoint(node->P, upper->P, dim))) {
        ag_ccx_node_free(&node);
        return;
    }
    ccxLinkChain(pair, node, node, lower, upper);
}

// Expects S already linked forward to its end E. The place is found from S->a alone. A neighbour C
// at the same point as S is then joined or replaced, and the node after E is treated in the same
// way. check marks a point where two overlaps may meet yet stay separate; null means that touching
// overlaps merge.
void ag_ccx_insert_overlap(AG_CCX_PAIR* pair, AG_CCX_NODE** cursor, AG_CCX_NODE* S,
                           const double* check) {
    AG_CCX_NODE* E = S->next;
    S->ovl = 1;
    if (pair->pts == nullptr) {
        S->next = E;
        E->prev = S;
        E->next = S;
        S->prev = E;
        pair->pts = S;
        *cursor = S;
        return;
    }
    if (*cursor == nullptr)
        *cursor = pair->pts;
    const int dim = ccxPairDim(pair);
    const double joinTol = 100.0 * ag_tol_param;
    AG_CCX_NODE *lower = nullptr, *upper = nullptr;
    ag_ccx_bracket(cursor, pair, S, &lower, &upper);
    AG_CCX_NODE* C = nullptr;
    if (upper != nullptr && ccxSamePoint(upper->P, S->P, dim))
        C = upper;
    else if (lower != nullptr && ccxSamePoint(lower->P, S->P, dim))
        C = lower;
    if (C == nullptr) {
        ccxLinkChain(pair, S, E, lower, upper);
    } else if (C != pair->pts && C->prev->ovl != 0) {
        // C ends an earlier overlap: the two join.
        if (check != nullptr && ccxSamePoint(check, C->P, dim) &&
            std::fabs(C->a - S->a) < joinTol) {
            // Both overlaps stay, and the shared point gets one common a so that they meet
            // exactly. With a = 2 and 4 both would become 3, though joinTol only admits tiny
            // differences.
            const double mean = 0.5 * (C->a + S->a);
            C->a = S->a = mean;
            ccxLinkChain(pair, S, E, C, nullptr);
        } else {
            // E takes the place of C as the end of the earlier overlap, so S is no longer needed.
            // E must be cut loose from S before S is freed.
            E->next = E->prev = E;
            ccxLinkChain(pair, E, E, C, nullptr);
            ag_dealloc(&S, sizeof(AG_CCX_NODE));
            ag_ccx_node_unlink_free(C, pair);
        }
    } else {
        // Linking before removing C also covers C as the head, because the head then moves on to
        // S.
        ccxLinkChain(pair, S, E, C, nullptr);
        ag_ccx_node_unlink_free(C, pair);
    }
    *cursor = E;
    AG_CCX_NODE* N = E->next;
    // Nothing follows E, or the next node lies clearly beyond it.
    if (N == pair->pts || (N->a > E->a && !ccxSamePoint(N->P, E->P, dim)))
        return;
    if (N->ovl != 0 && check != nullptr && ccxSamePoint(check, N->P, dim)) {
        if (std::fabs(N->a - E->a) < joinTol)
            N->a = E->a = 0.5 * (N->a + E->a);
    } else if (N->ovl != 0) {
        *cursor = E->prev;
        ag_ccx_node_unlink_free(E, pair);
        ag_ccx_node_unlink_free(N, pair);
    } else {
        ag_ccx_node_unlink_free(N, pair);
    }
}

// Looks for a touching contact: it solves for a gap D perpendicular to B's tangent and for
// parallel tangents, using second derivatives. The normals are held fixed within an iteration. The
// ranges must be ascending, and s and t stay unwritten on unusable input or a non-finite step.
int ag_span_pair_newton2(AG_SPLINE* A, AG_SPLINE* B, int limit, const double* rangeA,
                         const double* rangeB, double s0, double t0, double* s, double* t) {
    if (!ccxUsable(A, B, rangeA, rangeB))
        return 0;
    const bool threeD = A->dim == 3;
    double ss = std::clamp(s0, rangeA[0], rangeA[1]);
    double tt = std::clamp(t0, rangeB[0], rangeB[1]);
    CcxSpanEval ea, eb;
    CcxNewtonStop stop;
    for (int it = 0; it < limit; ++it) {
        ccxEval(A, ss, ea);
        ccxEval(B, tt, eb);
        double D[3], nA[3], nB[3];
        ag_v_sub(eb.P, ea.P, D, 3);
        if (threeD) {
            double c[3];
            ag_v_cross(ea.D1, eb.D1, c);
            ag_v_cross(ea.D1, c, nA);
            ag_v_cross(eb.D1, c, nB);
        } else {
            ag_v3_set(nA, ea.D1[1], -ea.D1[0], 0.0);
            ag_v3_set(nB, eb.D1[1], -eb.D1[0], 0.0);
        }
        const double a11 = ccxDot(eb.D2, D) + ccxDot(eb.D1, eb.D1);
        const double AB = ccxDot(ea.D1, eb.D1);
        const double A2nB = ccxDot(ea.D2, nB);
        const double B2nA = ccxDot(eb.D2, nA);
        const double det = A2nB * a11 - AB * B2nA;
        // The determinant is compared with the size of its own terms, so the test does not depend
        // on scale, and the negation also catches NaN. Leaving the loop still lets the current
        // parameters pass the final distance test.
        if (!(std::fabs(det) > (std::fabs(AB * B2nA) + std::fabs(A2nB * a11)) * AG_EPS))
            break;
        const double BD = ccxDot(eb.D1, D);
        const double AnB = ccxDot(ea.D1, nB);
        const double ns = std::clamp(ss + (-BD * B2nA - a11 * AnB) / det, rangeA[0], rangeA[1]);
        const double nt = std::clamp(tt + (-AB * AnB - BD * A2nB) / det, rangeB[0], rangeB[1]);
        const double step = std::fabs(ns - ss) + std::fabs(nt - tt);
        ss = ns;
        tt = nt;
        // The clamp lets NaN through, so it has to be caught here.
        if (!std::isfinite(ss) || !std::isfinite(tt))
            return 0;
        if (stop.done(ea.P, eb.P, step))
            break;
    }
    // The last step moved the parameters, so the points are evaluated again and the answer belongs
    // to the returned values.
    ccxEval(A, ss, ea);
    ccxEval(B, tt, eb);
    *s = ss;
    *t = tt;
    return ag_v_dist2(ea.P, eb.P, 3) <= ag_tol_point2 ? 1 : 0;
}

// Looks for a crossing from first derivatives alone: both curves are replaced by their tangents
// and the gap D is closed along them. For tangents (1,0) and (0,1) and D = (2,-3), det is -1 and
// the steps are 2 and 3, so both reach the same point.
int ag_span_pair_newton1(AG_SPLINE* A, AG_SPLINE* B, int limit, const double* rangeA,
                         const double* rangeB, double s0, double t0, double* s, double* t) {
    if (!ccxUsable(A, B, rangeA, rangeB))
        return 0;
    double ss = std::clamp(s0, rangeA[0], rangeA[1]);
    double tt = std::clamp(t0, rangeB[0], rangeB[1]);
    CcxSpanEval ea, eb;
    CcxNewtonStop stop;
    bool evaluated = false;
    for (int it = 0; it < limit; ++it) {
        ccxEval(A, ss, ea);
        ccxEval(B, tt, eb);
        evaluated = true;
        double D[3];
        ag_v_sub(eb.P, ea.P, D, 3);
        const double AB = ccxDot(ea.D1, eb.D1);
        const double AA = ccxDot(ea.D1, ea.D1);
        const double BB = ccxDot(eb.D1, eb.D1);
        const double det = AB * AB - AA * BB;
        // Parallel or vanishing tangents make det zero. The current parameters are handed back
        // with 0, so the caller can still use them as a start elsewhere.
        if (!(std::fabs(det) > (AA * BB + AB * AB) * AG_EPS)) {
            *s = ss;
            *t = tt;
            return 0;
        }
        const double DA = ccxDot(D, ea.D1);
        const double DB = ccxDot(D, eb.D1);
        const double ns = std::clamp(ss + (DB * AB - DA * BB) / det, rangeA[0], rangeA[1]);
        const double nt = std::clamp(tt + (AA * DB - DA * AB) / det, rangeB[0], rangeB[1]);
        const double step = std::fabs(ns - ss) + std::fabs(nt - tt);
        ss = ns;
        tt = nt;
        if (!std::isfinite(ss) || !std::isfinite(tt))
            return 0;
        if (stop.done(ea.P, eb.P, step))
            break;
    }
    *s = ss;
    *t = tt;
    // The distance belongs to the last evaluated points, one step before the returned parameters.
    // With a limit of 0 or less nothing was evaluated, and the answer is 0.
    return evaluated && ag_v_dist2(ea.P, eb.P, 3) <= ag_tol_point2 ? 1 : 0;
}
