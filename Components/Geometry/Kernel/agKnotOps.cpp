/*
 * Inserts and removes knots of splines kept as a linked list of nodes, where a node points to a
 * knot record and a control point and equal neighbouring knots share one record. Insertion picks
 * the open or the periodic way; the periodic one widens the spline, uses the open one and then
 * rebuilds the wrapped nodes. Removal works on the knot at bs->node and goes through
 * ag_spline_remove_knot_at, which picks the plain, periodic or refitting way. bs->node is thus
 * both input and result, and bs->n has to change along with the list.
 */
#include "Components/Geometry/Kernel/agKnotOps.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnots.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <vector>

namespace {

// A minimum above the maximum is no valid interval, which marks the stored box as unset while
// keeping its memory.
void resetBox(AG_SPLINE* bs) {
    if (bs->box != nullptr) {
        bs->box->min[0] = 1;
        bs->box->max[0] = -1;
    }
}

// After this check the knots at both ends may be read without further tests. The current node
// bs->node is not covered.
bool usableForKnotOps(const AG_SPLINE* bs) {
    return bs != nullptr && bs->node0 != nullptr && bs->noden != nullptr && bs->m >= 1 &&
           bs->node0->t != nullptr && bs->noden->t != nullptr;
}

// Deletes a node that is not node0 or noden, with its control data.
void deleteNode(AG_SPLINE* bs, AG_CNODE* nd) {
    // The current node must move off nd before the free, or it would dangle.
    if (bs->node == nd)
        bs->node = nd->next != nullptr ? nd->next : nd->prev;
    ag_cnode_free(&nd, ag_spline_width(bs));
}

// Records for the new knots of a spline still as its block made it come
// from the block's room while it lasts (and the library's own allocation
// is in use), like the spline's other records; else from the allocation
// hook.
double* knotOpsDoubles(agPrivate::SplineBlock* block, int count) {
    // A null from the block, for instance because its room is used up, falls through to the
    // allocation hook.
    void* p = agPrivate::splineBlockTake(block, sizeof(double) * static_cast<size_t>(count));
    return p != nullptr ? static_cast<double*>(p) : ag_dbl_alloc(static_cast<size_t>(count));
}

// ag_cnode_new with the node from the block's room, as above. The links
// into the block's list are written outside the count of node writes: the
// insertion keeps the block's books itself.
AG_CNODE* knotOpsNode(agPrivate::SplineBlock* block, AG_CNODE* next, AG_CNODE* prev, double* Pw,
                      double* t) {
    void* memory = agPrivate::splineBlockTake(block, sizeof(AG_CNODE));
    return memory != nullptr ? agPrivate::cnodeMake(memory, next, prev, Pw, t, false)
                             : ag_cnode_new(next, prev, Pw, t);
}

} // namespace

// Raises the multiplicity of the knot at t to k by repeated single insertion and returns the
// number of nodes added. An added knot puts one node behind the run of equal knots and blends the
// points around it, so the curve keeps its shape. A t outside the domain or within tol of its
// ends, or a multiplicity already reached, gives 0.
int ag_spline_insert_knot_basic(double t, int k, AG_SPLINE* bs, double tol) {
    if (!usableForKnotOps(bs) || !std::isfinite(t))
        return 0;
    const int m = bs->m;
    // Multiplicity m + 1 cuts the spline in two (splitting asks for it);
    // nothing beyond makes sense.
    if (k > m + 1)
        k = m + 1;
    if (t - *bs->node0->t < tol || *bs->noden->t - t < tol)
        return 0;
    ag_spline_locate_span(t, bs);
    AG_CNODE* N = bs->node;
    if (N == nullptr || N->next == nullptr)
        return 0;
    int s = 0;
    AG_CNODE* S = N;
    AG_CNODE* P = N->next;
    double* record = nullptr;
    // Snaps t to the stored value, so the run stays exactly equal and the new nodes can share its
    // record.
    if (t - *N->t < tol) {
        t = *N->t;
        s = 1;
        // Counts the run backwards and ends on the node before it, which becomes S.
        AG_CNODE* q = N->prev;
        while (q != nullptr && q->t != nullptr && *q->t == t) {
            ++s;
            q = q->prev;
        }
        if (q == nullptr)
            return 0;
        S = q;
        P = S->next;
        record = P->t;
    } else if (*N->next->t - t < tol) {
        t = *N->next->t;
        s = 1;
        AG_CNODE* q = N->next->next;
        while (q != nullptr && q->t != nullptr && *q->t == t) {
            ++s;
            q = q->next;
        }
        record = P->t;
    }
    // Left on the node before the run; insertKnotOfForm relies on this when it walks forward.
    bs->node = S;
    // A knot present once, with k = 3, needs two more nodes.
    const int r = k - s;
    if (r <= 0)
        return 0;
    for (int j = 0; j < s && P != nullptr; ++j)
        P = P->next;
    // Number of points the first insertion blends: degree 3 with one knot present gives 2. O0 is
    // the node whose knot opens the leftmost interval used, i - 1 places before S.
    int i = m - s;
    AG_CNODE* O0 = i >= 1 ? ag_cnode_step(S, -(i - 1)) : S;
    if (P == nullptr || O0 == nullptr)
        return 0;
    const int dim = bs->dim;
    const int width = ag_spline_width(bs);
    agPrivate::SplineBlock* block =
        agPrivate::allocHooksAreDefault() ? agPrivate::splineBlockIntact(bs) : nullptr;
    const bool booksBefore = agPrivate::splineBlockListKnown(block);
    // Remembered so that the end can tell how many pieces came out of the block.
    const long liveBefore = block != nullptr ? block->live : 0;
    const bool newRecord = record == nullptr;
    if (record == nullptr) {
        record = knotOpsDoubles(block, 1);
        if (record == nullptr)
            return 0;
        *record = t;
    }
    // The left window of the blending; it moves one node on after an inserted knot.
    AG_CNODE* O = O0;
    int inserted = 0;
    for (int rep = 0; rep < r; ++rep) {
        if (P->prev == nullptr || P->prev->Pw == nullptr)
            break;
        double* Pw = knotOpsDoubles(block, width);
        if (Pw == nullptr)
            break;
        // The new node starts as a copy of its predecessor's point. The blending then runs from
        // left to right, so M still holds its old point while L is computed from it.
        ag_v_copy(P->prev->Pw, Pw, width);
        AG_CNODE* X = knotOpsNode(block, P, P->prev, Pw, record);
        if (X == nullptr) {
            ag_dbl_free(&Pw, static_cast<size_t>(width));
            break;
        }
        ++inserted;
        AG_CNODE* L = X;
        AG_CNODE* M = P;
        AG_CNODE* Ow = O;
        for (int j = 0; j < i && M != nullptr && Ow != nullptr && M->Pw != nullptr; ++j) {
            // Ow and M bound the interval in which t is placed. With knots 2 and 6 and t = 3,
            // alpha is 0.25 and L becomes 0.75 L + 0.25 M. An empty interval leaves L unchanged.
            double denom = *M->t - *Ow->t;
            double alpha = denom != 0.0 ? (t - *Ow->t) / denom : 0.0;
            if (bs->rat == AG_RAT_WEIGHTED) {
                // Weighted points are stored undivided by nothing but their plain coordinates, so
                // the weight is blended first and the point follows by its share. Weights 1 and 3
                // with alpha 0.5 give a = 1.5, w = 2 and b = 0.75.
                double a = alpha * M->Pw[dim];
                double w = (1 - alpha) * L->Pw[dim] + a;
                double b = w != 0.0 ? a / w : 0.0;
                L->Pw[dim] = w;
                for (int c = 0; c < dim; ++c)
                    L->Pw[c] = (1 - b) * L->Pw[c] + b * M->Pw[c];
            } else {
                for (int c = 0; c < width; ++c)
                    L->Pw[c] = (1 - alpha) * L->Pw[c] + alpha * M->Pw[c];
            }
            L = M;
            M = M->next;
            Ow = Ow->next;
        }
        // The knot is now present once more, so the next round blends one point less and starts
        // one node further right.
        O = O->next;
        --i;
    }
    // With s at 0 the record is new, and without an inserted node nothing refers to it.
    if (inserted == 0 && s == 0)
        ag_dbl_free(&record, 1);
    // Each new node, its point and a new knot record came from the block
    // when the block handed out exactly that many pieces.
    if (block != nullptr) {
        const long added = block->live - liveBefore;
        agPrivate::splineBlockListChanged(
            block, booksBefore, added == 2L * inserted + (newRecord && inserted > 0 ? 1 : 0),
            added);
    }
    bs->n += inserted;
    resetBox(bs);
    return inserted;
}

// Inserts into a spline whose first and last m - 1 spans overlap across the seam. Near the seam
// the list is widened to the left by a copy of its end, the knot goes in there as well as at t,
// and then the old layout is restored. The result counts the nodes added at t, not those added in
// its periodic images.
int ag_spline_insert_knot_periodic(double t, int k, AG_SPLINE* bs, double tol) {
    if (!usableForKnotOps(bs) || !std::isfinite(t))
        return 0;
    const int m = bs->m;
    // Strictly between these two nodes an insertion touches neither the wrapped knots nor the
    // wrapped points, so the open way is enough.
    AG_CNODE* A = ag_cnode_step(bs->node0, m - 1);
    AG_CNODE* B = ag_cnode_step(bs->noden, -(m - 1));
    if (A == nullptr || B == nullptr)
        return 0;
    if (*A->t < t && t < *B->t)
        return ag_spline_insert_knot_basic(t, k, bs, tol);
    if (m < 2)
        return ag_spline_insert_knot_basic(t, k, bs, tol);
    const double p = *bs->noden->t - *bs->node0->t;
    AG_CNODE* oldNode0 = bs->node0;
    const int oldN = bs->n;
    const int width = ag_spline_width(bs);
    // Give the nodes before node0 the control data of their partners before
    // noden, make the first of them node0 and continue the knots backward.
    AG_CNODE* q = bs->node0->prev;
    AG_CNODE* partner = bs->noden->prev;
    for (int j = 0; j < m - 1; ++j) {
        if (q == nullptr || partner == nullptr || partner->Pw == nullptr)
            return 0;
        // Nodes before node0 normally carry a knot only; they need points while they belong to the
        // domain.
        if (q->Pw == nullptr && ag_cnode_set_point(q, width, partner->Pw) == nullptr)
            return 0;
        q = q->prev;
        partner = partner->prev;
    }
    AG_CNODE* first = ag_spline_first_node(bs);
    bs->node0 = first;
    // The widened domain needs m - 1 knots before its new node0. They are taken from one period
    // later: with p = 1, a knot at 0.8 is repeated at -0.2.
    partner = ag_cnode_step(bs->noden, -(m - 1));
    for (int j = 0; j < m - 1; ++j) {
        partner = partner != nullptr ? partner->prev : nullptr;
        if (partner == nullptr || partner->t == nullptr)
            break;
        AG_CNODE* head = ag_spline_first_node(bs);
        AG_CNODE* nd = ag_cnode_new(head, nullptr, nullptr, nullptr);
        if (nd == nullptr)
            break;
        if (p < AG_EPS)
            nd->t = partner->t;
        else
            ag_cnode_set_knot(nd, *partner->t - p);
    }
    int result = ag_spline_insert_knot_basic(t, k, bs, tol);
    // Repeats the insertion at t - p, t - 2p and so on, until one is refused for leaving the
    // widened domain. The test of p keeps a zero period from looping forever.
    for (double tt = t - p; result > 0 && p > 0; tt -= p)
        if (ag_spline_insert_knot_basic(tt, k, bs, tol) == 0)
            break;
    // Back to the old node0 with knot-only nodes before it.
    bs->node0 = oldNode0;
    bs->node = oldNode0;
    // Takes the points off the m - 1 nodes before node0 again and leaves keep on the foremost of
    // them, so that what lies further in front can be freed.
    AG_CNODE* keep = bs->node0->prev;
    for (int j = 0; j < m - 1 && keep != nullptr; ++j) {
        ag_cnode_free_point(keep, width);
        if (j < m - 2)
            keep = keep->prev;
    }
    if (keep != nullptr)
        while (keep->prev != nullptr) {
            AG_CNODE* doomed = ag_spline_first_node(bs);
            ag_cnode_free(&doomed, width);
        }
    // Rebuild the data after noden from the start.
    AG_CNODE* src = bs->node0;
    AG_CNODE* dst = bs->noden;
    for (int j = 0; j < m - 1; ++j) {
        src = src->next;
        dst = dst->next;
        if (src == nullptr || dst == nullptr)
            break;
        // With a period of 1, a knot at 0.25 after node0 reappears as 1.25 after noden.
        double v = *src->t + p;
        if (dst->t != nullptr)
            *dst->t = v;
        // Equal neighbours share one record. dst joins the record of its predecessor, and its own
        // is freed unless the next node still uses it.
        if (dst->prev->t != dst->t && dst->prev->t != nullptr && *dst->prev->t == v) {
            double* own = dst->t;
            bool stillUsed = dst->next != nullptr && dst->next->t == own;
            dst->t = dst->prev->t;
            if (!stillUsed)
                ag_dbl_free(&own, 1);
        }
        if (dst->Pw != nullptr && src->Pw != nullptr)
            ag_v_copy(src->Pw, dst->Pw, width);
    }
    // The insertions above also counted the nodes added left of the old node0, so n is set from
    // the saved value.
    bs->n = oldN + result;
    resetBox(bs);
    ag_spline_locate_span(t - AG_TOL_T, bs);
    return result;
}

namespace {

// Whether an insertion of t into bs takes the periodic way. Only periodic
// or not matters here: whether the ends meet would cost two evaluations
// that also move the current span, and an insertion comes out the same
// whichever node its span search starts from.
bool knotOpsInsertsPeriodic(double t, AG_SPLINE* bs, double tol) {
    const bool periodic = ag_form_is_periodic(bs, AG_TOL_T, AG_TOL_PT) != 0;
    // Refused at an end, the insertion leaves the current span alone: leave
    // it where the end evaluations put it, as callers have always found it.
    if (!periodic && !(t - *bs->node0->t >= tol && *bs->noden->t - t >= tol))
        ag_form_classify(bs, AG_TOL_T, AG_TOL_PT);
    return periodic;
}

int insertKnotOfForm(double t, int k, AG_SPLINE* bs, double tol) {
    const bool periodic = knotOpsInsertsPeriodic(t, bs, tol);
    int r = periodic ? ag_spline_insert_knot_periodic(t, k, bs, tol)
                     : ag_spline_insert_knot_basic(t, k, bs, tol);
    if (r == 0)
        return 0;
    if (*bs->node0->t <= t && t <= *bs->noden->t) {
        // The last node up to noden whose knot is not beyond t. The plain
        // insertion leaves node on the node before the new knots, between
        // node0 and noden: with the knots in order, walking on from there
        // stops where the walk back from noden does.
        AG_CNODE* nd = bs->noden;
        if (!periodic && bs->node != nullptr && bs->node->t != nullptr && *bs->node->t <= t) {
            nd = bs->node;
            while (nd != bs->noden && nd->next != nullptr && nd->next->t != nullptr &&
                   *nd->next->t <= t)
                nd = nd->next;
        } else {
            while (nd != nullptr && nd != bs->node0 && *nd->t > t)
                nd = nd->prev;
        }
        if (nd != nullptr)
            bs->node = nd;
    }
    // A Bezier curve has a single span; with an inner knot the type no longer holds.
    if (bs->ctype == AG_CTYPE_BEZIER || bs->ctype == AG_CTYPE_BEZIER01)
        bs->ctype = 0;
    return r;
}

} // namespace

int ag_spline_insert_knot(double t, int k, AG_SPLINE* bs, double tol) {
    if (!usableForKnotOps(bs))
        return 0;
    // A knot of higher multiplicity than the degree leaves a spline that
    // fails its own check; only a split asks for one more, through its own
    // entry below.
    return insertKnotOfForm(t, k < bs->m ? k : bs->m, bs, tol);
}

// At multiplicity m + 1 the last node added gets a plain copy of its neighbour's point, which
// gives both sides of the cut an end point of their own.
int ag_spline_insert_split_knot(double t, AG_SPLINE* bs, double tol) {
    if (!usableForKnotOps(bs))
        return 0;
    return insertKnotOfForm(t, bs->m + 1, bs, tol);
}

// Leaves k to the limit of m + 1 in the insertion itself, and neither moves the current node
// afterwards nor resets a Bezier type, unlike ag_spline_insert_knot.
int ag_spline_add_knot(double t, int k, AG_SPLINE* bs) {
    if (!usableForKnotOps(bs))
        return 0;
    return knotOpsInsertsPeriodic(t, bs, AG_TOL_T)
               ? ag_spline_insert_knot_periodic(t, k, bs, AG_TOL_T)
               : ag_spline_insert_knot_basic(t, k, bs, AG_TOL_T);
}

// Adds nodes for the knot without computing their control points: the points are allocated, no
// values are written and the neighbours stay unblended. The caller has to fill them before the
// spline is evaluated. Returns the number of nodes added, at most up to multiplicity m.
int ag_spline_insert_knot_nodes(double t, int k, AG_SPLINE* bs) {
    if (!usableForKnotOps(bs) || !std::isfinite(t))
        return 0;
    const double tol = AG_TOL_T;
    if (k > bs->m)
        k = bs->m;
    if (t - *bs->node0->t < tol || *bs->noden->t - t < tol)
        return 0;
    ag_spline_locate_span(t, bs);
    AG_CNODE* N = bs->node;
    if (N == nullptr || N->next == nullptr)
        return 0;
    int s = 0;
    double* record = nullptr;
    AG_CNODE* after = N;
    if (t - *N->t < tol) {
        s = 1;
        for (AG_CNODE* q = N->prev; q != nullptr && q->t != nullptr && *q->t == *N->t; q = q->prev)
            ++s;
        record = N->t;
    } else if (*N->next->t - t < tol) {
        s = 1;
        for (AG_CNODE* q = N->next->next; q != nullptr && q->t != nullptr && *q->t == *N->next->t;
             q = q->next)
            ++s;
        // The run starts behind N, so the new nodes go in at its front and share its record.
        record = N->next->t;
        after = N;
    }
    const int r = k - s;
    if (r <= 0)
        return 0;
    if (record == nullptr) {
        record = ag_dbl_alloc(1);
        if (record == nullptr)
            return 0;
        *record = t;
    } else if (record == N->t) {
        // Join the run: insert after its last node, before the next record.
        while (after->next != nullptr && after->next->t == record)
            after = after->next;
        after = after->prev != nullptr ? after : after;
    }
    const int width = ag_spline_width(bs);
    int inserted = 0;
    for (int j = 0; j < r; ++j) {
        double* Pw = ag_dbl_alloc(static_cast<size_t>(width));
        if (Pw == nullptr)
            break;
        // Inserting directly behind the same node keeps the knots in order, since the new nodes
        // all use one record.
        AG_CNODE* nd = ag_cnode_new(after->next, after, Pw, record);
        if (nd == nullptr) {
            ag_dbl_free(&Pw, static_cast<size_t>(width));
            break;
        }
        ++inserted;
    }
    if (inserted == 0 && s == 0)
        ag_dbl_free(&record, 1);
    bs->n += inserted;
    return inserted;
}

// Makes the chosen ends fully multiple: side -1 is the start, 1 the end, 0 both. Returns 1 for bad
// arguments, 2 for an unusable start and 3 for an unusable end. Both ends are checked before
// either is changed, so these results leave the spline as it was.
int ag_spline_check_ends(AG_SPLINE* bs, int side) {
    if (bs == nullptr || side < -1 || side > 1 || bs->m <= 0)
        return 1;
    const int m = bs->m;
    // Starting at m means that a side not asked for counts as complete and is left alone.
    int cs = m, ce = m;
    if (side <= 0) {
        if (bs->node0 == nullptr || bs->node0->next == nullptr || bs->node0->t == nullptr)
            return 2;
        // Counts nodes that share the end's record, not ones that merely have the same value.
        cs = 1;
        for (AG_CNODE* q = bs->node0->prev; q != nullptr && q->t == bs->node0->t; q = q->prev)
            ++cs;
        if (cs > m)
            return 2;
        // With too low a multiplicity the next knot has to lie clearly beyond the end; otherwise
        // the first span is nearly empty.
        if (cs < m && *bs->node0->next->t - AG_TOL_T <= *bs->node0->t)
            return 2;
    }
    if (side >= 0) {
        if (bs->noden == nullptr || bs->noden->prev == nullptr || bs->noden->t == nullptr)
            return 3;
        ce = 1;
        for (AG_CNODE* q = bs->noden->next; q != nullptr && q->t == bs->noden->t; q = q->next)
            ++ce;
        if (ce > m)
            return 3;
        if (ce < m && *bs->noden->prev->t + AG_TOL_T >= *bs->noden->t)
            return 3;
    }
    if (side <= 0 && cs < m)
        ag_spline_set_start(bs, *bs->node0->t);
    if (side >= 0 && ce < m)
        ag_spline_set_end(bs, *bs->noden->t);
    // Form 2 is the one ag_spline_remove_knot_at handles as periodic.
    if (bs->form == 2)
        bs->form = 1;
    return 0;
}

// Deletes empty spans at both ends and returns the number of deleted nodes, or -1 for an unusable
// spline or an empty domain. A round deletes the outermost node of the list and moves the domain
// end one node inward, which keeps the number of nodes outside the domain unchanged. The loops
// stop next to the opposite end, so one span remains.
int ag_spline_trim_degenerate_ends(AG_SPLINE* bs) {
    if (!usableForKnotOps(bs))
        return -1;
    if (*bs->node0->t == *bs->noden->t)
        return -1;
    int deleted = 0;
    while (bs->node0->next != nullptr && bs->node0->next != bs->noden &&
           *bs->node0->next->t == *bs->node0->t) {
        AG_CNODE* first = ag_spline_first_node(bs);
        AG_CNODE* next0 = bs->node0->next;
        if (first == bs->node0) {
            bs->node0 = next0;
            ag_cnode_free(&first, ag_spline_width(bs));
        } else {
            // The first node carries no control point; node0's point goes.
            ag_cnode_free(&first, ag_spline_width(bs));
            ag_cnode_free_point(bs->node0, ag_spline_width(bs));
            bs->node0 = next0;
        }
        bs->n--;
        ++deleted;
    }
    while (bs->noden->prev != nullptr && bs->noden->prev != bs->node0 &&
           *bs->noden->prev->t == *bs->noden->t) {
        AG_CNODE* last = bs->noden;
        while (last->next != nullptr)
            last = last->next;
        AG_CNODE* prevN = bs->noden->prev;
        // noden itself is the outermost node here, so it moves before the node is freed.
        if (last == bs->noden)
            bs->noden = prevN;
        ag_cnode_free(&last, ag_spline_width(bs));
        if (bs->noden != prevN)
            bs->noden = prevN;
        bs->n--;
        ++deleted;
    }
    // The old current node may be among the deleted ones.
    bs->node = bs->node0;
    return deleted;
}

// First trims the ends, then deletes inner nodes beyond multiplicity m: for m = 3 a run of five
// equal knots loses two. The points are not recomputed.
int ag_spline_limit_multiplicity(AG_SPLINE* bs) {
    int deleted = ag_spline_trim_degenerate_ends(bs);
    if (deleted < 0)
        return -1;
    AG_CNODE* nd = bs->node0->next;
    int run = 1;
    while (nd != nullptr && nd != bs->noden) {
        // Read before nd can be deleted.
        AG_CNODE* next = nd->next;
        if (nd->prev != nullptr && *nd->prev->t == *nd->t) {
            ++run;
            if (run > bs->m) {
                // Keep sharing intact: the deleted node's record stays with the run.
                deleteNode(bs, nd);
                bs->n--;
                ++deleted;
                // Keeps the count at m, so a further equal knot is deleted too.
                --run;
            }
        } else {
            run = 1;
        }
        nd = next;
    }
    bs->node = bs->node0;
    return deleted;
}

// ---------------------------------------------------------------------------
// Knot removal.

int ag_spline_remove_knot(AG_SPLINE* bs, double tol, int mode) {
    // Works on the knot at bs->node: mode 0 tests whether it can go within tol, mode 1 removes it
    // if so, mode 2 removes it regardless of tol. The result is 1 for removable or removed. The
    // limits fit the local arrays: m up to 63 needs 127 knots and 65 points, and a point has at
    // most 4 numbers.
    if (!usableForKnotOps(bs) || mode < 0 || mode > 2)
        return 0;
    const int m = bs->m;
    const int dim = bs->dim;
    const int dimh = ag_spline_width(bs);
    if (dimh > 4 || m > 63)
        return 0;
    AG_CNODE* N = bs->node;
    if (N == nullptr || N->t == nullptr || N->t == bs->node0->t || N->t == bs->noden->t)
        return 0;
    const double u = *N->t;
    if (!(u > *bs->node0->t && u < *bs->noden->t))
        return 0;
    // The index arithmetic below expects N to be the first node of its run.
    while (N->prev != nullptr && N->prev->t == N->t)
        N = N->prev;
    // A neighbour that survives the removal, from which the current node is set at the end.
    AG_CNODE* after = N->next != nullptr && N->next->t == N->t ? N->next : N->prev;
    double v[2 * 63 + 1];
    // Shifted so that vk[0] is the knot to remove, vk[-i] the i-th knot before it and vk[i] the
    // i-th after it.
    double* vk = v + m; // v_-m .. v_m
    AG_CNODE* q = N;
    for (int i = 1; i <= m; ++i) {
        q = q->prev;
        if (q == nullptr || q->t == nullptr)
            return 0;
        vk[-i] = *q->t;
    }
    q = N;
    for (int i = 0; i <= m; ++i) {
        if (q == nullptr || q->t == nullptr)
            return 0;
        vk[i] = *q->t;
        q = q->next;
    }
    // W[0] is the point before N, W[1] that of N, and W[m + 1] the first point behind the affected
    // ones.
    double W[65][4];
    q = N->prev;
    for (int j = 0; j <= m + 1; ++j) {
        if (q == nullptr || q->Pw == nullptr)
            return 0;
        for (int c = 0; c < dimh; ++c)
            W[j][c] = q->Pw[c];
        // Multiplied by the weight, because removal is linear only in homogeneous coordinates.
        if (bs->rat == AG_RAT_WEIGHTED)
            for (int c = 0; c < dim; ++c)
                W[j][c] *= q->Pw[dim];
        q = q->next;
    }
    // Undoes an insertion from left to right: W[i + 1] is the blend of two old points, and the
    // left one is already known, so the right one follows by extrapolation. With vk[i - m] = 0, u
    // = 1 and vk[i + 1] = 2, alpha is 2 and the new point lies twice as far from W[i].
    for (int i = 0; i < m; ++i) {
        double denom = u - vk[i - m];
        if (denom == 0.0)
            return 0;
        double alpha = (vk[i + 1] - vk[i - m]) / denom;
        for (int c = 0; c < dimh; ++c)
            W[i + 1][c] = W[i][c] + alpha * (W[i + 1][c] - W[i][c]);
        // A weight at or below zero could not be divided out again.
        if (bs->rat != 0 && W[i + 1][dim] < AG_EPS)
            return 0;
    }
    // The last recovered point has to agree with the untouched point that follows; their distance
    // is the error the removal would make.
    double d = ag_v_dist_l1(W[m], W[m + 1], dimh);
    if (mode == 0)
        return d <= tol ? 1 : 0;
    if (mode == 1 && !(d <= tol))
        return 0;
    // Remove N and store the new points into the m - 1 nodes that followed it.
    AG_CNODE* follow = N->next;
    // Cleared so that it does not dangle after the free; it is set again below.
    if (bs->node == N)
        bs->node = nullptr;
    AG_CNODE* dead = N;
    ag_cnode_free(&dead, dimh);
    bs->n--;
    q = follow;
    // The recovered points 1 to m - 1 go into the nodes behind N. The one after them already holds
    // its final point.
    for (int j = 1; j <= m - 1 && q != nullptr; ++j, q = q->next) {
        if (q->Pw == nullptr)
            break;
        for (int c = 0; c < dimh; ++c)
            q->Pw[c] = W[j][c];
        if (bs->rat == AG_RAT_WEIGHTED)
            for (int c = 0; c < dim; ++c)
                q->Pw[c] /= q->Pw[dim];
    }
    // Ends on the last node of its run, so a caller walking the list can go on with node->next.
    AG_CNODE* cur = after;
    while (cur != nullptr && cur != bs->noden && cur->next != nullptr && cur->next->t == cur->t)
        cur = cur->next;
    bs->node = cur;
    resetBox(bs);
    return 1;
}

// Tells whether the knot at bs->node is far enough from the seam for the plain removal. c counts
// the nodes in front of its run, including those before node0. With m = 3 and n = 10, c must be 6
// or 7.
int ag_spline_knot_interior(AG_SPLINE* bs) {
    if (bs == nullptr || bs->node == nullptr || bs->n < bs->m)
        return 0;
    AG_CNODE* N = bs->node;
    while (N->prev != nullptr && N->prev->t == N->t)
        N = N->prev;
    int c = 0;
    for (AG_CNODE* q = N->prev; q != nullptr; q = q->prev)
        ++c;
    return c >= 2 * bs->m && bs->n - bs->m >= c ? 1 : 0;
}

int ag_spline_remove_knot_at(AG_SPLINE* bs, double tol, int mode) {
    if (bs == nullptr)
        return 0;
    AG_CNODE* saved = bs->node;
    int form = ag_spline_form(bs);
    // Finding the form may move the current node, which selects the knot to remove.
    bs->node = saved;
    if (mode != 0 && form == 2 && !ag_spline_knot_interior(bs)) {
        if (mode == 1) {
            // Near the seam the error is tested first without changing anything, and then the
            // removal is forced with mode 2.
            int ok = ag_spline_remove_knot(bs, tol, 0);
            bs->node = saved;
            return ok ? ag_spline_remove_knot_periodic(bs, tol, 2) : 0;
        }
        return ag_spline_remove_knot_periodic(bs, tol, mode);
    }
    return ag_spline_remove_knot(bs, tol, mode);
}

// Splits a run of shared knots behind node: the followers get a new record of the same value, so
// either side can change without the other. Without memory the run stays shared.
void ag_knot_unshare_next(AG_CNODE* node) {
    if (node == nullptr || node->next == nullptr || node->next->t != node->t || node->t == nullptr)
        return;
    double* fresh = ag_dbl_alloc(1);
    if (fresh == nullptr)
        return;
    *fresh = *node->t;
    double* old = node->t;
    for (AG_CNODE* q = node->next; q != nullptr && q->t == old; q = q->next)
        q->t = fresh;
}

// Joins the following run to node's record, so its knots take over node's value. The old record
// may be freed because its users are expected to be neighbours, all redirected by the loop.
void ag_knot_share_next(AG_CNODE* node) {
    if (node == nullptr || node->next == nullptr || node->next->t == node->t)
        return;
    double* old = node->next->t;
    for (AG_CNODE* q = node->next; q != nullptr && q->t == old; q = q->next)
        q->t = node->t;
    ag_dbl_free(&old, 1);
}

// Makes the list periodic again after a removal near u, by copying points and knots from the first
// inner node not before u to their images one period later and earlier.
void ag_spline_periodic_refresh(AG_SPLINE* bs, double u) {
    if (!usableForKnotOps(bs))
        return;
    const double p = *bs->noden->t - *bs->node0->t;
    double q = 0.0;
    ag_get_param_tol(&q);
    const int n = bs->n, m = bs->m;
    const int c = m < n ? m : n;
    const int width = ag_spline_width(bs);
    AG_CNODE* R = bs->node0->next;
    while (R != nullptr && R != bs->noden && *R->t < u - q)
        R = R->next;
    if (R == nullptr)
        return;
    // Forward copy.
    AG_CNODE* S = ag_cnode_step(R, n);
    AG_CNODE* r = R;
    while (S != nullptr) {
        for (int pos = 0; pos < n && S != nullptr && r != nullptr; ++pos) {
            // At most m points per period can have changed; the others are just stepped over.
            if (pos < c) {
                if (r->Pw != nullptr && S->Pw != nullptr)
                    ag_v_copy(r->Pw, S->Pw, width);
                // If a new knot value starts at r while S still shares its predecessor's record,
                // writing to S would move the predecessor as well.
                if (r->prev != nullptr && r->t != r->prev->t && S->prev != nullptr &&
                    S->prev->t == S->t)
                    ag_knot_unshare_next(S->prev);
                if (S->t != nullptr && r->t != nullptr)
                    *S->t = *r->t + p;
            }
            r = r->next;
            S = S->next;
        }
    }
    // Backward copy.
    AG_CNODE* Rb = ag_cnode_step(R, c);
    if (Rb == nullptr)
        Rb = ag_spline_last_node(bs);
    // This lies n nodes before R + c, so the pair walks back one period apart to the front of the
    // list.
    AG_CNODE* Sb = ag_cnode_step(R, -(n - c));
    while (Sb != nullptr && Rb != nullptr) {
        if (Sb->Pw != nullptr && Rb->Pw != nullptr)
            ag_v_copy(Rb->Pw, Sb->Pw, width);
        if (Rb->prev != nullptr && Rb->t != Rb->prev->t && Sb->prev != nullptr &&
            Sb->prev->t == Sb->t)
            ag_knot_unshare_next(Sb->prev);
        if (Sb->t != nullptr && Rb->t != nullptr)
            *Sb->t = *Rb->t - p;
        Sb = Sb->prev;
        Rb = Rb->prev;
    }
}

// Rewrites the knots outside the domain from those inside, forwards from noden and backwards from
// node0, one period apart. The control points are not touched.
void ag_spline_periodic_knots(AG_SPLINE* bs) {
    if (!usableForKnotOps(bs))
        return;
    const double p = *bs->noden->t - *bs->node0->t;
    AG_CNODE* S = bs->noden;
    AG_CNODE* R = bs->node0;
    for (; S != nullptr && R != nullptr; S = S->next, R = R->next) {
        // The sharing is copied before the value is written, so the write reaches exactly the
        // nodes that belong to the run.
        if (S->next != nullptr && R->next != nullptr) {
            if (R->next->t == R->t)
                ag_knot_share_next(S);
            else
                ag_knot_unshare_next(S);
        }
        *S->t = *R->t + p;
    }
    AG_CNODE* Q = bs->node0;
    AG_CNODE* P = bs->noden;
    for (; Q != nullptr && P != nullptr; Q = Q->prev, P = P->prev) {
        if (Q->prev != nullptr && P->prev != nullptr) {
            if (P->prev->t == P->t)
                ag_knot_share_next(Q->prev);
            else
                ag_knot_unshare_next(Q->prev);
        }
        *Q->t = *P->t - p;
    }
}

// Removes the knot at bs->node by sampling the curve, deleting the node and fitting the remaining
// spline to the samples through the fitting service. This serves periodic splines with fewer spans
// than the degree.
int ag_spline_remove_knot_refit(AG_SPLINE* bs) {
    if (!usableForKnotOps(bs) || ag_services.spline_fit_points == nullptr)
        return 0;
    AG_CNODE* N = bs->node;
    if (N == nullptr || N->t == nullptr || !(*bs->node0->t < *N->t && *N->t < *bs->noden->t))
        return 0;
    while (N->prev != nullptr && N->prev->t == N->t)
        N = N->prev;
    int count = 0;
    double* grev = ag_spline_greville(bs, nullptr, &count);
    if (grev == nullptr)
        return 0;
    int fine = 0;
    double* params = ag_params_subdivide(nullptr, &fine, grev, count, 2);
    ag_dbl_free(&grev, static_cast<size_t>(count));
    if (params == nullptr)
        return 0;
    // Keeps the parameters inside the domain, packed to the front of the same array. The allocated
    // size stays fine, which is what the free below needs.
    const double lo = *bs->node0->t + AG_TOL_T, hi = *bs->noden->t - AG_TOL_T;
    int kept = 0;
    for (int i = 0; i < fine; ++i)
        if (params[i] >= lo && params[i] <= hi)
            params[kept++] = params[i];
    const int rat = bs->rat;
    if (rat == AG_RAT_WEIGHTED)
        ag_spline_to_homogeneous(bs);
    const int savedRat = bs->rat;
    if (savedRat != 0) {
        // Treated as a plain spline with one more dimension, a rational spline evaluates to its
        // homogeneous coordinates: dimension 3 is sampled and fitted as 4.
        bs->rat = 0;
        bs->dim += 1;
    }
    const int dim = bs->dim;
    std::vector<double> start(static_cast<size_t>(dim));
    double** rows = kept > 0 ? ag_dbl_rows_alloc(kept, dim) : nullptr;
    // The samples must be taken before the node is deleted, while the spline still has its old
    // shape. If one fails, no knot is removed.
    bool ok = kept > 0 && rows != nullptr && ag_eval_point(*bs->node0->t, bs, start.data()) >= 0;
    for (int i = 0; ok && i < kept; ++i)
        ok = ag_eval_point(params[i], bs, rows[i]) >= 0;
    if (ok) {
        AG_CNODE* next = N->next;
        // Moves the current node to the end of a surviving run, since N is about to be freed.
        bs->node = next != nullptr && next->t == N->t ? next : N->prev;
        while (bs->node != nullptr && bs->node->next != nullptr &&
               bs->node->next->t == bs->node->t && bs->node != bs->noden)
            bs->node = bs->node->next;
        deleteNode(bs, N);
        bs->n--;
        ag_spline_periodic_knots(bs);
        ag_services.spline_fit_points(bs, kept, rows, params, start.data(), nullptr, nullptr,
                                      nullptr, -1, -1);
    }
    ag_dbl_rows_free(&rows, kept, dim);
    ag_dbl_free(&params, static_cast<size_t>(fine));
    // Undone in reverse order: dimension and type are restored before the conversion back to
    // weighted points.
    if (savedRat != 0) {
        bs->dim -= 1;
        bs->rat = savedRat;
    }
    if (rat == AG_RAT_WEIGHTED)
        ag_spline_to_nonhomogeneous(bs);
    resetBox(bs);
    return ok ? 1 : 0;
}

int ag_spline_remove_knot_periodic(AG_SPLINE* bs, double tol, int mode) {
    if (bs == nullptr)
        return 0;
    // With fewer spans than the degree a knot's influence overlaps its own periodic image, so the
    // points can't be recovered one by one and are fitted instead.
    if (bs->n < bs->m)
        return ag_spline_remove_knot_refit(bs);
    if (bs->node == nullptr || bs->node->t == nullptr)
        return 0;
    // Read now, because the removal may free the node.
    double u = *bs->node->t;
    if (ag_spline_remove_knot(bs, tol, mode) == 0)
        return 0;
    ag_spline_periodic_refresh(bs, u);
    return 1;
}

// Tries to remove the inner knots from start to end and returns 1 if at least one went. tol bounds
// a single removal, not the sum of them.
int ag_spline_remove_knots(AG_SPLINE* bs, double tol) {
    if (!usableForKnotOps(bs))
        return 0;
    int any = 0;
    AG_CNODE* nd = bs->node0->next;
    while (nd != nullptr && nd != bs->noden) {
        bs->node = nd;
        // Repeats until refused, so a multiple knot can lose several copies. Once its last copy is
        // gone, the current node is on the knot before, which is then tried again.
        while (ag_spline_remove_knot_at(bs, tol, 1) == 1)
            any = 1;
        if (bs->node == nullptr)
            break;
        nd = bs->node->next;
    }
    bs->node = bs->node0;
    return any;
}
