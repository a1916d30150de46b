/*
 * Builds, copies, frees, checks and compares B-splines stored as a header and a doubly linked node
 * list. A spline of degree m with n spans has n + 2m - 1 nodes: m - 1 that carry only knots, then
 * n + m with control points, from node0 on. Nodes come from one shared block when it can be had,
 * else from single records, and the routines handle both. Equal knots share one record, so
 * multiplicity is read from pointer identity. The check also relies on the tangent continuity
 * tests, which serve other objects through their class entries as well.
 */
#include "Components/Geometry/Kernel/agSpline.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <climits>
#include <cmath>

namespace {

// One switch for the whole program: it decides whether the structural check includes tangent
// continuity.
int gG1Switch = 1;

bool countsValid(int m, int n) {
    // The node count n + 2m - 1 is formed in 64 bits and kept within half of INT_MAX, so later int
    // arithmetic on it has room.
    return m >= 1 && n >= 1 && m <= AG_MAX_DEGREE &&
           static_cast<long long>(n) + 2LL * m - 1 <= INT_MAX / 2;
}

// The control data fit the limits (counts already valid): computed in 64
// bits, where no product of these ranges overflows.
bool sizeValid(int dim, int m, int n, bool rational) {
    if (dim < 1 || dim > AG_MAX_DIM)
        return false;
    const long long width = static_cast<long long>(dim) + (rational ? 1 : 0);
    // Degree 3, 5 spans and rational 3-D points make (5 + 3) * 4 = 32 control values.
    return (static_cast<long long>(n) + m) * width <= AG_MAX_CONTROL_VALUES;
}

// Frees the nodes of a partly built spline and the spline.
AG_SPLINE* abandon(AG_SPLINE* bs) {
    AG_SPLINE* p = bs;
    // The null result lets a constructor release its work and fail in one return statement.
    ag_free(&p);
    return nullptr;
}

} // namespace

// A positive count goes forward, a negative one back, and 0 returns the node itself. Running off
// either end gives null.
AG_CNODE* ag_cnode_step(AG_CNODE* node, int count) {
    for (; node != nullptr && count > 0; --count)
        node = node->next;
    for (; node != nullptr && count < 0; ++count)
        node = node->prev;
    return node;
}

AG_CNODE* ag_spline_first_node(const AG_SPLINE* bs) {
    if (bs == nullptr || bs->node0 == nullptr)
        return nullptr;
    AG_CNODE* nd = bs->node0;
    // A sound list has m - 1 nodes ahead of node0. The guard stops the walk a little beyond the
    // highest degree, so a damaged or circular list cannot hold it forever.
    for (int guard = 0; nd->prev != nullptr && guard <= AG_MAX_DEGREE + 1; ++guard)
        nd = nd->prev;
    return nd;
}

AG_SPLINE* ag_spline_create() {
    auto* bs = static_cast<AG_SPLINE*>(ag_alloc(sizeof(AG_SPLINE)));
    if (bs == nullptr)
        return nullptr;
    *bs = AG_SPLINE{};
    bs->id = AG_SPLINE_ID;
    // A spline on its own is a ring of one, linked to itself in both directions; insertion and
    // removal count on that.
    bs->next = bs;
    bs->prev = bs;
    // The structural check skips the form test for -2, so a fresh header makes no claim about its
    // form.
    bs->form = -2;
    return bs;
}

// Creates a header without nodes and links it into a ring. With only prev it goes right after
// prev, with only next right before next: in a ring A, B, prev = A gives A, new, B. When both are
// given they are taken to be neighbours, which is not checked.
AG_SPLINE* ag_spline_new_header(int dim, AG_SPLINE* next, AG_SPLINE* prev, int ctype, int m, int n,
                                int rat, int form) {
    auto* bs = static_cast<AG_SPLINE*>(ag_create(AG_SPLINE_ID));
    if (bs == nullptr)
        return nullptr;
    bs->dim = dim;
    bs->ctype = ctype;
    bs->m = m;
    bs->n = n;
    bs->rat = rat;
    bs->form = form;
    if (next == nullptr && prev == nullptr) {
        bs->next = bs->prev = bs;
    } else if (next == nullptr) {
        bs->prev = prev;
        // A neighbour without a link of its own is treated as a ring of one, so the result is a
        // closed ring of two.
        bs->next = prev->next != nullptr ? prev->next : prev;
        bs->next->prev = bs;
        prev->next = bs;
    } else if (prev == nullptr) {
        bs->next = next;
        bs->prev = next->prev != nullptr ? next->prev : next;
        bs->prev->next = bs;
        next->prev = bs;
    } else {
        bs->next = next;
        bs->prev = prev;
        next->prev = bs;
        prev->next = bs;
    }
    return bs;
}

namespace {

// The header and the node list of ag_spline_alloc_knots without knots;
// *block receives the block the nodes come from, or null. With link false
// the nodes of a block are left for the caller to fill (node0, noden and
// node are set); nodes of single records are always made and linked.
AG_SPLINE* splineNodesAlloc(int dim, AG_SPLINE* next, AG_SPLINE* prev, int ctype, int m, int n,
                            int rat, int form, bool link, agPrivate::SplineBlock** block) {
    *block = nullptr;
    // Counts are tested before the size, because the size formula relies on them being in range.
    if (dim < 1 || !countsValid(m, n) || !sizeValid(dim, m, n, rat != 0))
        return nullptr;
    AG_SPLINE* bs = ag_spline_new_header(dim, next, prev, ctype, m, n, rat, form);
    if (bs == nullptr)
        return nullptr;
    const int width = dim + (rat != 0 ? 1 : 0);
    *block = agPrivate::splineBlockNew(m, n, width);
    if (*block != nullptr) {
        // The same list from one block: m - 1 knot-only nodes, then the
        // n + m nodes with control points, node0 the first of those.
        AG_CNODE* nodes = (*block)->nodes;
        // For m = 3 and n = 2 there are 7 nodes: 0 and 1 carry only knots, node0 is 2, noden is 4,
        // and 5 and 6 follow it.
        bs->node0 = bs->node = nodes + (m - 1);
        bs->noden = nodes + (m - 1 + n);
        if (!link)
            return bs;
        const int count = n + 2 * m - 1;
        auto* points = static_cast<double*>(agPrivate::splineBlockTakeMany(
            *block, sizeof(double) * static_cast<size_t>(width), n + m));
        for (int i = 0; i < count; ++i) {
            AG_CNODE* nd = nodes + i;
            nd->next = i + 1 < count ? nd + 1 : nullptr;
            nd->prev = i > 0 ? nd - 1 : nullptr;
            nd->t = nullptr;
            // Control point 0 belongs to node m - 1, which is node0; the nodes before it get none.
            nd->Pw = points != nullptr && i >= m - 1
                         ? points + static_cast<size_t>(i - (m - 1)) * width
                         : nullptr;
        }
        return bs;
    }
    // No block was available: the n + m nodes with control points are appended one by one, and the
    // knot-only nodes are put in front afterwards.
    AG_CNODE* last = nullptr;
    for (int i = 0; i < n + m; ++i) {
        double* Pw = ag_dbl_alloc(static_cast<size_t>(width));
        AG_CNODE* nd = Pw != nullptr ? ag_cnode_new(nullptr, last, Pw, nullptr) : nullptr;
        if (nd == nullptr) {
            // No node has taken over this control array yet, so abandoning the spline would not
            // release it.
            ag_dbl_free(&Pw, static_cast<size_t>(width));
            return abandon(bs);
        }
        if (i == 0)
            bs->node0 = bs->node = nd;
        if (i == n)
            bs->noden = nd;
        last = nd;
    }
    for (int i = 0; i < m - 1; ++i) {
        // The first node is looked up anew each time, because the previous round has put another
        // one in front.
        AG_CNODE* first = ag_spline_first_node(bs);
        if (ag_cnode_new(first, nullptr, nullptr, nullptr) == nullptr)
            return abandon(bs);
    }
    return bs;
}

} // namespace

// With knots, m = 3 and n = 4 give 0 0 0 1 2 3 4 4 4, or -2 -1 0 1 2 3 4 5 6 for form 2. Without
// them the knot pointers stay null, and the caller has to set them before the spline is evaluated.
AG_SPLINE* ag_spline_alloc_knots(int dim, AG_SPLINE* next, AG_SPLINE* prev, int ctype, int m, int n,
                                 int rat, int form, int withKnots) {
    agPrivate::SplineBlock* block = nullptr;
    AG_SPLINE* bs = splineNodesAlloc(dim, next, prev, ctype, m, n, rat, form, true, &block);
    if (bs == nullptr)
        return nullptr;
    if (withKnots) {
        // 0, 1, ..., n on node0 .. noden; the outer nodes share the end knots,
        // or continue the unit spacing on a periodic spline.
        AG_CNODE* nd = bs->node0;
        for (int i = 0; i <= n; ++i, nd = nd->next)
            if (agPrivate::splineBlockKnot(block, nd, i) == nullptr)
                return abandon(bs);
        nd = bs->node0->prev;
        for (int i = 1; nd != nullptr; ++i, nd = nd->prev) {
            if (form == 2) {
                if (agPrivate::splineBlockKnot(block, nd, -i) == nullptr)
                    return abandon(bs);
            } else {
                // Sharing the record, not just the value, is what marks the end knot as having
                // multiplicity m.
                ag_cnode_share_knot(nd, bs->node0);
            }
        }
        nd = bs->noden->next;
        for (int i = 1; nd != nullptr; ++i, nd = nd->next) {
            if (form == 2) {
                if (agPrivate::splineBlockKnot(block, nd, n + i) == nullptr)
                    return abandon(bs);
            } else {
                ag_cnode_share_knot(nd, bs->noden);
            }
        }
    }
    return bs;
}

AG_SPLINE* ag_spline_alloc(int dim, AG_SPLINE* next, AG_SPLINE* prev, int ctype, int m, int n,
                           int rat, int form) {
    // Leaves the knots unset, for callers that bring their own.
    return ag_spline_alloc_knots(dim, next, prev, ctype, m, n, rat, form, 0);
}

// Takes degree, span count and knots from the template, while dimension, weight code and form are
// the caller's. Control points are allocated but not copied from the template.
AG_SPLINE* ag_spline_alloc_like(const AG_SPLINE* tmpl, int dim, AG_SPLINE* next, AG_SPLINE* prev,
                                int ctype, int rat, int form, double tol) {
    if (tmpl == nullptr)
        return nullptr;
    AG_SPLINE* bs = ag_spline_alloc(dim, next, prev, ctype, tmpl->m, tmpl->n, rat, form);
    if (bs == nullptr)
        return nullptr;
    agPrivate::SplineBlock* block = agPrivate::splineBlockOf(bs->node0);
    AG_CNODE* src = ag_spline_first_node(tmpl);
    AG_CNODE* dst = ag_spline_first_node(bs);
    AG_CNODE* owner = nullptr;
    for (; src != nullptr && dst != nullptr; src = src->next, dst = dst->next) {
        double v = ag_knot(src);
        // Each knot is compared with the first of its run, not with its neighbour, so a run cannot
        // creep. With tol 0.01, knots 0, 0.008 and 0.016 become 0, 0 and 0.016.
        if (owner != nullptr && std::fabs(v - *owner->t) <= tol) {
            ag_cnode_share_knot(dst, owner);
            continue;
        }
        if (agPrivate::splineBlockKnot(block, dst, v) == nullptr)
            return abandon(bs);
        owner = dst;
    }
    bs->node = bs->node0;
    return bs;
}

// Builds a spline from plain arrays after testing all of them. Status -1 stands for a bad degree,
// -2 for bad counts or size, -3 for bad knots and -4 for a bad dimension or point. Null knots give
// unit spacing with full end multiplicity, and null points give a simple row along the first axis.
AG_SPLINE* ag_spline_from_data(int m, int n, const double* knots, int stride, const double* points,
                               int dim, int rational, int* status) {
    int dummy = 0;
    if (status == nullptr)
        status = &dummy;
    *status = 0;
    if (m < 1 || m > AG_MAX_DEGREE) {
        *status = -1;
        return nullptr;
    }
    if (n < 1 || !countsValid(m, n)) {
        *status = -2;
        return nullptr;
    }
    if (dim < 1 || dim > AG_MAX_DIM) {
        *status = -4;
        return nullptr;
    }
    if (!sizeValid(dim, m, n, rational != 0)) {
        *status = -2;
        return nullptr;
    }
    const int count = n + 2 * m - 1;
    double mergeTol = AG_TOL_T;
    if (knots != nullptr) {
        // Tested before any comparison: a NaN would fail both tests in the run count below and
        // pass as a new, greater knot.
        for (int i = 0; i < count; ++i)
            if (!std::isfinite(knots[i])) {
                *status = -3;
                return nullptr;
            }
        // The spline's domain runs from node0's knot, at index m - 1, to noden's, at index n + m -
        // 1.
        double L = knots[n + m - 1] - knots[m - 1];
        if (L <= AG_TOL_T) {
            *status = -3;
            return nullptr;
        }
        // The tolerance grows with long domains but never shrinks for short ones: a domain of
        // length 100 merges knots within 100 times AG_TOL_T.
        if (L > 1)
            mergeTol = AG_TOL_T * L;
        double d = knots[0];
        int run = 1;
        // Walks the knots in runs, each measured from its first knot d. A knot that falls back by
        // more than the tolerance is refused, and so is a run longer than m, also at the ends:
        // degree 3 takes 0 0 0 but not 0 0 0 0.
        for (int i = 1; i < count; ++i) {
            if (std::fabs(knots[i] - d) <= mergeTol) {
                ++run;
            } else if (knots[i] < d) {
                *status = -3;
                return nullptr;
            } else {
                d = knots[i];
                run = 1;
            }
            if (run > m) {
                *status = -3;
                return nullptr;
            }
        }
    }
    const int width = dim + (rational ? 1 : 0);
    // The stride counts doubles from one point to the next. Zero or less means packed points, so 4
    // for a rational 3-D spline.
    const int step = stride > 0 ? stride : width;
    if (points != nullptr)
        for (int i = 0; i < n + m; ++i)
            for (int k = 0; k < width; ++k)
                if (!std::isfinite(points[static_cast<long>(i) * step + k])) {
                    *status = -4;
                    return nullptr;
                }
    // The code -1 only makes room for the weight here; the points are stored as weighted, and the
    // code is set to match once they are in.
    AG_SPLINE* bs = ag_spline_alloc(dim, nullptr, nullptr, 0, m, n, rational ? -1 : 0, 0);
    if (bs == nullptr) {
        *status = -2;
        return nullptr;
    }
    agPrivate::SplineBlock* block = agPrivate::splineBlockOf(bs->node0);
    AG_CNODE* nd = ag_spline_first_node(bs);
    double prev = knots != nullptr ? knots[0] : 0.0;
    if (agPrivate::splineBlockKnot(block, nd, prev) == nullptr)
        return abandon(bs);
    AG_CNODE* owner = nd;
    int index = 1;
    // For degree 1 no knot-only nodes exist and the first node already is node0.
    bool pastNode0 = nd == bs->node0, pastNoden = false;
    for (nd = nd->next; nd != nullptr; nd = nd->next, ++index) {
        // Without knots: unit steps from node0's successor up to noden.
        bool inner = pastNode0 && !pastNoden;
        if (nd == bs->node0)
            pastNode0 = true;
        if (nd == bs->noden)
            pastNoden = true;
        // The test for inner was made before the flags moved, so node0 itself takes no step and
        // noden still does. Degree 2 with 3 spans gives 0 0 1 2 3 3.
        double v = knots != nullptr ? knots[index] : (inner ? prev + 1.0 : prev);
        // The same rule as in the run count above: within the tolerance of the run's first knot
        // the record is shared, so no run exceeds m.
        if (v > *owner->t + mergeTol) {
            if (agPrivate::splineBlockKnot(block, nd, v) == nullptr)
                return abandon(bs);
            owner = nd;
        } else {
            ag_cnode_share_knot(nd, owner);
        }
        prev = knots != nullptr ? v : *owner->t;
    }
    int i = 0;
    for (nd = bs->node0; nd != nullptr; nd = nd->next, ++i) {
        if (points != nullptr) {
            ag_v_copy(points + static_cast<long>(i) * step, nd->Pw, width);
        } else {
            ag_v_zero(nd->Pw, width);
            // Default points are (i, 0, ...), with weight 1 when rational.
            nd->Pw[0] = i;
            if (rational)
                nd->Pw[dim] = 1.0;
        }
    }
    if (rational)
        bs->rat = AG_RAT_WEIGHTED;
    bs->node = bs->node0;
    return bs;
}

namespace {

// The width values of a control point; W the width when known at compile
// time, else 0.
template <int W> void splineCopyPoint(const double* from, double* to, int width) {
    for (int k = 0; k < (W > 0 ? W : width); ++k)
        to[k] = from[k];
}

// ag_spline_dup's copy into the unfilled nodes of block in one pass: each
// node linked, its control point and knot record carved from the block in
// the order the separate steps carve them (points, box, knots), and filled
// from src as the walk below fills them. False when a knot record could not
// be had; the nodes are all linked even then.
template <int W>
bool splineDupIntoBlock(const AG_SPLINE* src, AG_SPLINE* bs, agPrivate::SplineBlock* block) {
    const int m = bs->m, n = bs->n, count = n + 2 * m - 1;
    const int width = ag_spline_width(bs);
    AG_CNODE* nodes = block->nodes;
    auto* points = static_cast<double*>(
        agPrivate::splineBlockTakeMany(block, sizeof(double) * static_cast<size_t>(width), n + m));
    // The box is carved before the knots because they are written straight into the space from
    // used onward, and anything carved later would overlap them.
    if (src->box != nullptr) {
        bs->box = agPrivate::splineBlockBox(block, src->dim);
        if (bs->box != nullptr)
            ag_box_copy(src->box, bs->box, src->dim);
    }
    bool ok = src->box == nullptr || bs->box != nullptr;
    // Knot records follow in the block's room, one per node at most.
    auto* knots = reinterpret_cast<double*>(reinterpret_cast<char*>(block) + block->used);
    // How many whole doubles still fit behind the points and the box.
    const long room = static_cast<long>((block->bytes - block->used) / sizeof(double));
    long made = 0;
    AG_CNODE* s = ag_spline_first_node(src);
    for (int i = 0; i < count; ++i) {
        AG_CNODE* d = nodes + i;
        d->next = i + 1 < count ? d + 1 : nullptr;
        d->prev = i > 0 ? d - 1 : nullptr;
        d->t = nullptr;
        d->Pw = points != nullptr && i >= m - 1 ? points + static_cast<size_t>(i - (m - 1)) * width
                                                : nullptr;
        // After a failure the loop goes on only to link the remaining nodes, so that the caller
        // can free the list in the normal way.
        if (s == nullptr || !ok)
            continue;
        // The source's sharing is reproduced by pointer, so equal values in separate records stay
        // separate. The copy needs a predecessor of its own to share with, hence the test on i.
        if (s->prev != nullptr && s->t == s->prev->t && i > 0) {
            d->t = d[-1].t;
        } else if (s->t != nullptr) {
            if (made < room) {
                knots[made] = *s->t;
                d->t = knots + made;
                ++made;
            } else if (agPrivate::splineBlockKnotApart(d, *s->t) == nullptr) {
                ok = false;
            }
        }
        if (s->Pw != nullptr && d->Pw != nullptr)
            splineCopyPoint<W>(s->Pw, d->Pw, width);
        s = agPrivate::splineBlockNextNode(s);
    }
    // The knots were written without the block's own routines, so its used bytes and live count
    // are brought up to date here in one go.
    block->used += static_cast<size_t>(made) * sizeof(double);
    block->live += made;
    bs->node = bs->node0;
    return ok;
}

} // namespace

// Returns a copy standing alone in its own ring, or null. It takes the quickest way open: copying
// an intact block whole, filling a new block in one pass, or copying node by node into single
// records.
AG_SPLINE* ag_spline_dup(const AG_SPLINE* src) {
    if (src == nullptr || src->node0 == nullptr)
        return nullptr;
    agPrivate::SplineBlock* block = nullptr;
    AG_SPLINE* bs = splineNodesAlloc(src->dim, nullptr, nullptr, src->ctype, src->m, src->n,
                                     src->rat, src->form, false, &block);
    if (bs == nullptr)
        return nullptr;
    if (block != nullptr) {
        // A source laid out by the block constructors is copied whole.
        if (agPrivate::splineBlockCopyList(agPrivate::splineBlockIntact(src), block, src, bs,
                                           ag_spline_width(bs))) {
            // The whole-block copy may leave the box unset, in which case it is made here.
            if (src->box != nullptr && bs->box == nullptr) {
                bs->box = agPrivate::splineBlockBox(block, src->dim);
                if (bs->box == nullptr)
                    return abandon(bs);
                ag_box_copy(src->box, bs->box, src->dim);
            }
            bs->node = bs->node0;
            return bs;
        }
        const int width = ag_spline_width(bs);
        // The common widths get a copy loop with a fixed count: 2 for plane points, 3 for space or
        // weighted plane points, 4 for weighted space points. Other widths use the run-time value.
        const bool ok = width == 3   ? splineDupIntoBlock<3>(src, bs, block)
                        : width == 4 ? splineDupIntoBlock<4>(src, bs, block)
                        : width == 2 ? splineDupIntoBlock<2>(src, bs, block)
                                     : splineDupIntoBlock<0>(src, bs, block);
        return ok ? bs : abandon(bs);
    }
    if (src->box != nullptr) {
        bs->box = ag_box_new(src->dim);
        if (bs->box == nullptr)
            return abandon(bs);
        ag_box_copy(src->box, bs->box, src->dim);
    }
    AG_CNODE* s = ag_spline_first_node(src);
    AG_CNODE* d = ag_spline_first_node(bs);
    const int width = ag_spline_width(src);
    for (; s != nullptr && d != nullptr; s = s->next, d = d->next) {
        // Keeps multiplicity: nodes that share a record in the source share one in the copy.
        if (s->prev != nullptr && s->t == s->prev->t && d->prev != nullptr)
            ag_cnode_share_knot(d, d->prev);
        else if (s->t != nullptr && ag_cnode_set_knot(d, *s->t) == nullptr)
            return abandon(bs);
        if (s->Pw != nullptr && d->Pw != nullptr)
            for (int k = 0; k < width; ++k)
                d->Pw[k] = s->Pw[k];
    }
    bs->node = bs->node0;
    return bs;
}

// Frees the box, the attributes and the nodes, takes the spline out of its ring and frees the
// header last, since its dimension and weight code are needed to release the rest. A null argument
// does nothing; the result is 0 either way.
int ag_spline_destroy(AG_SPLINE** bsp) {
    if (bsp == nullptr || *bsp == nullptr)
        return 0;
    AG_SPLINE* bs = *bsp;
    ag_box_free(&bs->box, bs->dim);
    if (bs->attr != nullptr)
        ag_attr_free_all(&bs->attr);
    AG_SPLINE* next = bs->next;
    AG_SPLINE* prev = bs->prev;
    // A spline alone in its ring has no neighbour to mend. In a ring of two, the remaining spline
    // ends up linked to itself both ways.
    if (next != nullptr && next != bs)
        next->prev = prev != bs ? prev : next;
    if (prev != nullptr && prev != bs)
        prev->next = next != bs ? next : prev;
    AG_CNODE* nd = bs->node0 != nullptr ? bs->node0 : bs->noden;
    if (nd != nullptr) {
        // Once any block exists, nodes may lie inside one, and those have to go through the
        // routine that knows blocks.
        if (agPrivate::splineBlocksExist())
            agPrivate::splineBlockListFree(&nd, ag_spline_width(bs));
        else
            ag_cnode_list_free(&nd, ag_spline_width(bs));
    }
    ag_dealloc(bsp, sizeof(AG_SPLINE));
    return 0;
}

// Adds up the records as if each were allocated singly, so a block's own overhead is not in the
// sum. A cubic span with full end knots and plain 3-D points counts 6 nodes, 2 knots and 4 points
// of 3 doubles.
size_t ag_spline_size(const AG_SPLINE* bs) {
    if (bs == nullptr)
        return 0;
    size_t size = sizeof(AG_SPLINE);
    const size_t pw = sizeof(double) * static_cast<size_t>(ag_spline_width(bs));
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next) {
        size += sizeof(AG_CNODE);
        // A shared knot is counted at the first node of its run only.
        if (nd->t != nullptr && (nd->prev == nullptr || nd->prev->t != nd->t))
            size += sizeof(double);
        if (nd->Pw != nullptr)
            size += pw;
    }
    return size + ag_box_mem_size(bs->box, bs->dim);
}

// ---------------------------------------------------------------------------
// Structural check.

namespace {

// Collects failures: the plain check stops at the first, the reporting check
// prints each and goes on.
struct CheckRun {
    AG_SPLINE* bs;
    bool report;
    int level;
    int first = 0;
    bool stop() const { return !report && first != 0; }
    // Notes the first message number and returns whether the caller should leave. That is true in
    // the plain check and false when reporting, which is why each test has the shape "bad and
    // fail, then return".
    bool fail(int message) {
        if (first == 0)
            first = message;
        if (report)
            ag_print_message(bs, message, level);
        return stop();
    }
};

// Tests the header, node counts, knots, weights, form, curve type and tangents in that order,
// since later tests walk what the earlier ones established. Returns true when nothing was found.
// The weight and type tests change the spline's current node or type for a moment and put it back.
bool checkSpline(CheckRun& run) {
    AG_SPLINE* bs = run.bs;
    const int m = bs->m, n = bs->n;
    if (ag_class_verify(AG_SPLINE_ID, AG_POB1_ID, "AG_SPLINE",
                        static_cast<int>(sizeof(AG_SPLINE))) &&
        run.fail(1))
        return false;
    bool haveNode0 = bs->node0 != nullptr, haveNoden = bs->noden != nullptr;
    if (!haveNode0 && run.fail(2))
        return false;
    if (!haveNoden && run.fail(3))
        return false;
    if (bs->dim < 1 && run.fail(4))
        return false;
    if (m < 1 && run.fail(5))
        return false;
    if (n < 1 && run.fail(6))
        return false;
    if ((bs->rat < -1 || bs->rat > 1) && run.fail(7))
        return false;
    if ((bs->form < -2 || bs->form > 2) && run.fail(8))
        return false;
    if ((bs->ctype < 0 || bs->ctype > 255) && run.fail(9))
        return false;
    // The remaining tests read the nodes with these fields: a bad header ends
    // the walk, in the reporting check too.
    if (run.first != 0 && run.first != 1)
        return false;

    // Node counts.
    AG_CNODE* nd = bs->node0;
    // Exactly m - 1 nodes must precede node0: message 10 means too few, 11 too many.
    int before = 0;
    while (before < m - 1 && nd->prev != nullptr) {
        nd = nd->prev;
        ++before;
    }
    bool countsOk = true;
    if (before < m - 1) {
        countsOk = false;
        if (run.fail(10))
            return false;
    } else if (nd->prev != nullptr) {
        countsOk = false;
        if (run.fail(11))
            return false;
    }
    // A list that ends at node0 has no span, so the walks below would have nothing to cover.
    if (bs->node0->next == nullptr) {
        if (run.fail(12))
            return false;
        return run.first == 0;
    }
    nd = bs->node0;
    int after = 0;
    // Taking n steps from node0 must arrive at noden: 13 when the list ends early, 14 when another
    // node is reached.
    while (after < n && nd->next != nullptr) {
        nd = nd->next;
        ++after;
    }
    if (after < n) {
        countsOk = false;
        if (run.fail(13))
            return false;
    } else if (nd != bs->noden) {
        countsOk = false;
        if (run.fail(14))
            return false;
    }
    nd = bs->noden;
    int tail = 0;
    // The mirror of the test ahead of node0: m - 1 nodes after noden, with 15 for too few and 16
    // for too many.
    while (tail < m - 1 && nd->next != nullptr) {
        nd = nd->next;
        ++tail;
    }
    if (tail < m - 1) {
        countsOk = false;
        if (run.fail(15))
            return false;
    } else if (nd->next != nullptr) {
        countsOk = false;
        if (run.fail(16))
            return false;
    }
    AG_CNODE* firstNode = ag_spline_first_node(bs);
    // A null current node is accepted; one that is set must belong to this list.
    if (bs->node != nullptr) {
        bool found = false;
        for (AG_CNODE* q = firstNode; q != nullptr; q = q->next)
            if (q == bs->node) {
                found = true;
                break;
            }
        if (!found && run.fail(17))
            return false;
    }
    // The knot and weight tests count on complete runs of nodes, so a wrong count ends the walk
    // here even when reporting.
    if (!countsOk)
        return run.first == 0;

    // Knots.
    bool knotsOk = true;
    for (AG_CNODE* q = firstNode; q != nullptr; q = q->next)
        if (q->t == nullptr) {
            knotsOk = false;
            if (run.fail(18))
                return false;
            break;
        }
    if (!knotsOk)
        return run.first == 0;
    // Written as a negated comparison so that a NaN knot fails as well.
    if (!(*bs->noden->t > *bs->node0->t) && run.fail(19))
        return false;

    bool startFull = false, endFull = false, badWeight = false;
    AG_CNODE* lastNode = ag_cnode_step(bs->noden, m - 1);
    bool reported20 = false, reported21 = false;
    for (AG_CNODE* q = firstNode; q != nullptr;) {
        AG_CNODE* runEnd = q;
        int len = 1;
        // A run is a stretch of nodes sharing one record; its length is the knot's multiplicity.
        while (runEnd->next != nullptr && runEnd->next->t == q->t) {
            runEnd = runEnd->next;
            ++len;
        }
        if (len > m && !reported20) {
            reported20 = true;
            if (run.fail(20))
                return false;
        }
        AG_CNODE* nextRun = runEnd->next;
        // Different records must differ by more than AG_TOL_T, so equal knots stored apart are
        // reported too. Messages 20 and 21 each appear once at most.
        if (nextRun != nullptr && !(*nextRun->t - *q->t > AG_TOL_T) && !reported21) {
            reported21 = true;
            if (run.fail(21))
                return false;
        }
        // At a knot of multiplicity m the curve passes through the control point of the run's last
        // node, so that point's weight is the curve's own weight there and has to be positive.
        if (bs->rat == AG_RAT_HOMOGENEOUS && !badWeight && len == m) {
            if (runEnd == bs->node0)
                startFull = true;
            if (runEnd == lastNode)
                endFull = true;
            if (runEnd->Pw != nullptr && !(runEnd->Pw[bs->dim] > 0.0))
                badWeight = true;
        }
        q = nextRun;
    }

    // Control points and weights.
    for (AG_CNODE* q = bs->node0; q != nullptr; q = q->next)
        if (q->Pw == nullptr) {
            if (run.fail(22))
                return false;
            return run.first == 0;
        }
    if (bs->rat == AG_RAT_WEIGHTED) {
        // Plain weights must be positive at every control point, whereas homogeneous ones are
        // tested only where they give the curve's weight.
        for (AG_CNODE* q = bs->node0; q != nullptr; q = q->next)
            if (!(q->Pw[bs->dim] > 0.0)) {
                if (run.fail(23))
                    return false;
                break;
            }
    } else if (bs->rat == AG_RAT_HOMOGENEOUS) {
        if (badWeight) {
            if (run.fail(26))
                return false;
        } else if (bs->dim < 64) {
            // The buffer holds 64 coordinates and a weight, hence the limit on the dimension. The
            // evaluator works on the current node, which is therefore saved and moved.
            AG_CNODE* saved = bs->node;
            double value[65];
            AG_OUT_NODE out{nullptr, nullptr, value};
            // An end without full multiplicity has no control point on the curve, so its weight is
            // found by evaluating there.
            if (!startFull) {
                bs->node = bs->node0;
                if (ag_spline_eval_homogeneous(*bs->node0->t, 0, bs, &out) != 0 ||
                    !(value[bs->dim] > 0.0)) {
                    bs->node = saved;
                    if (run.fail(24))
                        return false;
                }
            }
            if (!endFull) {
                // The last span starts at the node before noden.
                bs->node = bs->noden->prev;
                if (ag_spline_eval_homogeneous(*bs->noden->t, 0, bs, &out) != 0 ||
                    !(value[bs->dim] > 0.0)) {
                    bs->node = saved;
                    if (run.fail(25))
                        return false;
                }
            }
            bs->node = saved;
        }
    }

    // Form.
    if (bs->form != -2) {
        int f = ag_form_classify(bs, AG_TOL_T, AG_TOL_PT);
        bool ok = f == bs->form;
        // For degree 1 the plain check lets codes 1 and 2 stand for each other; the reporting
        // check wants the exact code.
        if (!run.report && f > 0 && m == 1)
            ok = bs->form == 1 || bs->form == 2;
        if (!ok && run.fail(27))
            return false;
    }

    // Curve types.
    if (bs->ctype >= AG_CTYPE_POWER && bs->ctype <= AG_CTYPE_BEZIER01) {
        int ctype = bs->ctype;
        // The type is set to 0 during the call so that the answer rests on the nodes and not on
        // the very code being tested.
        bs->ctype = 0;
        int bezier = ag_spline_is_bezier(bs);
        bs->ctype = ctype;
        if (!bezier && run.fail(28))
            return false;
    }
    if (bs->ctype == AG_CTYPE_C2_CUBIC && m != 3 && run.fail(29))
        return false;
    const int c = bs->ctype;
    bool allowed = (c >= 0 && c <= 5) || c == 10 || (c >= 101 && c <= 104);
    if (!allowed && run.fail(30))
        return false;
    // Degree 1 is exempt, as a polyline has corners by nature.
    if (m >= 2 && gG1Switch && !ag_is_g1(bs) && run.fail(31))
        return false;
    return run.first == 0;
}

} // namespace

// Returns 0 for a sound spline, the number of the first failed test, or -1 for null.
int ag_spline_check(AG_SPLINE* bs) {
    if (bs == nullptr)
        return -1;
    CheckRun run{bs, false, 0};
    checkSpline(run);
    return run.first;
}

// Prints each failure at the given level and returns 100 if there was one or the spline is null,
// else 0.
int ag_spline_check_report(AG_SPLINE* bs, int level) {
    if (bs == nullptr)
        return 100;
    CheckRun run{bs, true, level};
    checkSpline(run);
    return run.first != 0 ? 100 : 0;
}

// Returns 0 for equal splines, else a code for the first difference met. Degree, span count and
// weight code are compared before the nodes, so one count and one width then serve for both lists.
// Neither argument may be null.
int ag_spline_compare(AG_SPLINE* a, AG_SPLINE* b) {
    if (a->dim != b->dim)
        return 1;
    if (a->ctype != b->ctype)
        return 2;
    if (ag_spline_form(a) != ag_spline_form(b))
        return 3;
    if (a->m != b->m)
        return 4;
    if (a->n != b->n)
        return 5;
    if (a->rat != b->rat)
        return 6;
    if (a->node0 == nullptr || a->noden == nullptr || b->node0 == nullptr || b->noden == nullptr)
        return 10;
    double La = ag_knot(a->noden) - ag_knot(a->node0);
    double Lb = ag_knot(b->noden) - ag_knot(b->node0);
    // Scaled by the longer of the two domains: for length 100, knots may differ by 100 times
    // AG_TOL_T.
    double tol = Lb > La ? AG_TOL_T * std::fabs(Lb) : AG_TOL_T * std::fabs(La);
    if (!(std::fabs(Lb - La) <= tol))
        return 7;
    AG_CNODE* p = ag_spline_first_node(a);
    AG_CNODE* q = ag_spline_first_node(b);
    int count = a->n + 2 * a->m - 1;
    bool runStart = true;
    while (count > 0) {
        if (p == nullptr || q == nullptr || p->t == nullptr || q->t == nullptr)
            return 10;
        // One comparison per run is enough, because the other nodes of a's run share the same
        // record.
        if (runStart && !(std::fabs(*p->t - *q->t) <= tol))
            return 8;
        bool pShares = p->next != nullptr && p->next->t == p->t;
        bool qShares = q->next != nullptr && q->next->t == q->t;
        if (pShares && !qShares)
            return 9;
        runStart = !pShares;
        p = p->next;
        q = q->next;
        --count;
    }
    double D = 1.0;
    if (a->box != nullptr)
        D = ag_box_diag2(a->box, a->dim);
    else if (b->box != nullptr)
        D = ag_box_diag2(b->box, b->dim);
    // A squared tolerance that grows with the box of a, or of b if a has none, but never falls
    // below AG_EPS: 25 gives 25 times AG_EPS, 0.5 gives AG_EPS.
    double tol2 = (D > 1.0 ? D : 1.0) * AG_EPS;
    const int width = ag_spline_width(a);
    p = a->node0;
    q = b->node0;
    for (int i = 0; i < a->n + a->m; ++i) {
        if (p == nullptr || q == nullptr || p->Pw == nullptr || q->Pw == nullptr)
            return 11;
        if (!ag_v_eq_tol2(p->Pw, q->Pw, tol2, width))
            return 11;
        p = p->next;
        q = q->next;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Tangent continuity.

void ag_g1_check_off() {
    // Affects every later structural check until switched on again; ag_is_g1 itself does not look
    // at the switch.
    gG1Switch = 0;
}
void ag_g1_check_on() {
    gG1Switch = 1;
}
int ag_g1_check_is_on() {
    return gG1Switch;
}

namespace {

// Compares the tangents from the right and the left at each interior knot and returns 1 when all
// pairs agree within AG_COS_ANG. An evaluation or allocation failure also gives 0.
int g1OneParameter(void* ob) {
    int dim = ag_dim(ob);
    if (dim < 1)
        return 0;
    int spans = ag_num_spans(ob);
    if (spans < 1)
        return 0;
    double fixed[128];
    double* knots = fixed;
    double* heap = nullptr;
    // Up to 126 spans the knots fit the stack buffer; from 127 on they go to the heap.
    if (spans + 1 > 127) {
        heap = ag_dbl_alloc(static_cast<size_t>(spans) + 1);
        if (heap == nullptr)
            return 0;
        knots = heap;
    }
    int result = 1;
    int count = ag_knots(ob, knots);
    if (count < 1 || count > spans + 1) {
        result = 0;
    } else {
        double local[2 * 16];
        double* work = local;
        double* wheap = nullptr;
        if (dim > 16) {
            wheap = ag_dbl_alloc(2 * static_cast<size_t>(dim));
            work = wheap;
        }
        if (work == nullptr) {
            result = 0;
        } else {
            // The end knots are left out, so the joint of a closed curve is not tested. A single
            // span has no interior knot and passes.
            for (int i = 1; i < count - 1 && result; ++i) {
                double* TR = work;
                double* TL = work + dim;
                if (ag_eval_tangent(knots[i], ob, TR) < 0 ||
                    ag_eval_tangent_left(knots[i], ob, TL) < 0 ||
                    ag_v_dot(TR, TL, dim) < AG_COS_ANG)
                    result = 0;
            }
        }
        if (wheap != nullptr)
            ag_dbl_free(&wheap, 2 * static_cast<size_t>(dim));
    }
    if (heap != nullptr)
        ag_dbl_free(&heap, static_cast<size_t>(spans) + 1);
    return result;
}

// Unit normal of a surface-like object from one quadrant.
bool quadrantNormal(AG_CLASS_RECORD* rec, void* ob, double u, double v, int quadrant, double* N) {
    double P[3], Su[3], Sv[3];
    double* out[3] = {P, Su, Sv};
    if (rec->eval2(u, v, ob, quadrant, 1, out) < 0)
        return false;
    ag_v_cross(Su, Sv, N);
    // Where the two partials are parallel or zero there is no normal to scale, and the point
    // counts as failed.
    return ag_v_normalize(N, 3) == 1;
}

// Works through the class record's two-parameter entries, so any class that supplies them can be
// tested. Only dimension 3 is accepted because normals come from a cross product.
int g1TwoParameter(void* ob) {
    if (ag_dim(ob) != 3)
        return 0;
    AG_CLASS_RECORD* rec = ag_class_record_of(ag_class_id(ob));
    if (rec == nullptr || rec->num_spans2 == nullptr || rec->knots2 == nullptr ||
        rec->eval2 == nullptr)
        return 0;
    int nu = 0, nv = 0;
    rec->num_spans2(ob, &nu, &nv);
    if (nu < 1 || nv < 1)
        return 0;
    // A single patch has no inner joint at which the normal could break.
    if (nu == 1 && nv == 1)
        return 1;
    double* ku = ag_dbl_alloc(static_cast<size_t>(nu) + 1);
    double* kv = ag_dbl_alloc(static_cast<size_t>(nv) + 1);
    int result = ku != nullptr && kv != nullptr ? 1 : 0;
    if (result) {
        rec->knots2(ob, ku, kv);
        // A direction with one span is tested at its midpoint.
        int cu = nu == 1 ? 1 : nu - 1, cv = nv == 1 ? 1 : nv - 1;
        // Three u spans and one v span give two test points: the inner u knots, each at the middle
        // of v. With several spans both ways the inner knot crossings are tested, not the
        // stretches between them.
        for (int i = 0; i < cu && result; ++i)
            for (int j = 0; j < cv && result; ++j) {
                double u = nu == 1 ? (ku[0] + ku[1]) / 2 : ku[i + 1];
                double v = nv == 1 ? (kv[0] + kv[1]) / 2 : kv[j + 1];
                double N1[3], Nq[3];
                if (!quadrantNormal(rec, ob, u, v, 1, N1)) {
                    result = 0;
                    break;
                }
                // Quadrant 1 is the reference for the other three. The break leaves this loop
                // only; the cleared result ends the outer two.
                for (int q = 2; q <= 4; ++q)
                    if (!quadrantNormal(rec, ob, u, v, q, Nq) || ag_v_dot(N1, Nq, 3) < AG_COS_ANG) {
                        result = 0;
                        break;
                    }
            }
    }
    ag_dbl_free(&ku, static_cast<size_t>(nu) + 1);
    ag_dbl_free(&kv, static_cast<size_t>(nv) + 1);
    return result;
}

} // namespace

// Picks the curve or the surface test by the object's class. Null and objects of neither kind give
// 0.
int ag_is_g1(void* ob) {
    if (ob == nullptr)
        return 0;
    if (ag_ob_is_a(ob, AG_POB1_ID))
        return g1OneParameter(ob);
    if (ag_ob_is_a(ob, AG_POB2_ID))
        return g1TwoParameter(ob);
    return 0;
}

// Tests a single parameter against the caller's own cosine limit. Dimensions above 64 give 0, as
// the tangents are kept in fixed arrays.
int ag_is_g1_at(void* ob, double t, double cosine) {
    int dim = ag_dim(ob);
    if (dim < 1 || dim > 64)
        return 0;
    double TR[64], TL[64];
    int r = ag_eval_tangent(t, ob, TR);
    if (r < 0)
        return 0;
    // A result of 0 from the right-hand tangent counts as smooth, and the left side is not asked.
    if (r == 0)
        return 1;
    if (ag_eval_tangent_left(t, ob, TL) < 0)
        return 0;
    return ag_v_dot(TR, TL, dim) >= cosine ? 1 : 0;
}
