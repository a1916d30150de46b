/*
 * Cuts a spline surface down to a parameter rectangle, in place or as a new surface, and finds the
 * patch that belongs to a parameter. The net is a grid of linked nodes running from node0 to
 * noden, and S->node marks the current patch that the search and copy calls share. A cut clips the
 * rectangle to the domain, finds the patches at its two corners, keeps or copies the spans between
 * them, clamps the ends to the exact bounds, then renews poles and forms. Nodes of a repeated knot
 * share one knot pointer, so runs and columns are compared by pointer and not by value.
 */
#include "Components/Geometry/Surfaces/agSrfCut.h"

#include "Components/Geometry/Surfaces/agSrfCustomEval.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfKnots.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <cmath>
#include <set>
#include <vector>

using namespace agalg;

namespace {

// A snapshot of the node pointers by position, so that a block can be freed by index without
// following links through nodes already released.
struct CutGrid {
    std::vector<std::vector<AG_SNODE*>> rows; // rows[j][i], from the corner
    // Linear scan by node address; i and j stay untouched when the node is not in the grid.
    bool find(AG_SNODE* nd, int& i, int& j) const {
        for (size_t r = 0; r < rows.size(); ++r)
            for (size_t c = 0; c < rows[r].size(); ++c)
                if (rows[r][c] == nd) {
                    i = static_cast<int>(c);
                    j = static_cast<int>(r);
                    return true;
                }
        return false;
    }
};

// Follows vnext for the rows and unext within each row. False for a net without a corner or with
// rows of unequal length, since the callers index every row with the width of the first.
bool cutGridOf(AG_SURFACE* S, CutGrid& g) {
    g.rows.clear();
    AG_SNODE* c = srfCorner(S);
    size_t width = 0;
    for (AG_SNODE* r = c; r != nullptr; r = r->vnext) {
        std::vector<AG_SNODE*> row;
        for (AG_SNODE* nd = r; nd != nullptr; nd = nd->unext)
            row.push_back(nd);
        if (width == 0)
            width = row.size();
        if (row.size() != width)
            return false;
        g.rows.push_back(std::move(row));
    }
    return !g.rows.empty();
}

// The rectangle clipped to the domain; false when it is empty.
struct CutRect {
    double ulo, uhi, vlo, vhi;
    // Set when the rectangle really shortens the domain in that direction; if not, the ends and
    // the form are left alone.
    bool cutU, cutV;
};

// Rejects bad input and rectangles thinner than the parameter tolerance, both before and after
// clipping. For a u domain of 0 to 10 and bounds -1 to 4, ulo becomes 0, uhi becomes 4, and cutU
// is set because 4 lies below 10 by more than the tolerance.
bool cutPrepare(const double* lo, const double* hi, AG_SURFACE* S, CutRect& r) {
    if (!srfUsable(S) || lo == nullptr || hi == nullptr || !finite2(lo[0], lo[1]) ||
        !finite2(hi[0], hi[1]))
        return false;
    const double tol = ag_tol_param;
    if (lo[0] + tol > hi[0] || hi[1] < lo[1] + tol)
        return false;
    const double umin = *S->node0->u, umax = *S->noden->u;
    const double vmin = *S->node0->v, vmax = *S->noden->v;
    r.ulo = lo[0] > umin ? lo[0] : umin;
    r.vlo = lo[1] > vmin ? lo[1] : vmin;
    r.uhi = hi[0] < umax ? hi[0] : umax;
    r.vhi = hi[1] < vmax ? hi[1] : vmax;
    if (r.ulo + tol > r.uhi || r.vlo + tol > r.vhi)
        return false;
    r.cutU = umin + tol < r.ulo || r.uhi < umax - tol;
    r.cutV = vmin + tol < r.vlo || r.vhi < vmax - tol;
    return true;
}

// The last patch's corner: the node before noden in both directions.
AG_SNODE* cutLastPatch(AG_SURFACE* S) {
    AG_SNODE* nd = S->noden->uprev != nullptr ? S->noden->uprev : S->noden;
    return nd->vprev != nullptr ? nd->vprev : nd;
}

// First node of the run of nodes sharing nd's knot pointer. Equal values in separate storage do
// not count as one run.
AG_SNODE* cutRunStart(AG_SNODE* nd, bool alongU) {
    while ((alongU ? nd->uprev : nd->vprev) != nullptr &&
           (alongU ? nd->uprev->u == nd->u : nd->vprev->v == nd->v))
        nd = alongU ? nd->uprev : nd->vprev;
    return nd;
}

// Last node of the run. Its next node has another knot, which makes it the node where a patch of
// non-zero width starts.
AG_SNODE* cutRunEnd(AG_SNODE* nd, bool alongU) {
    while ((alongU ? nd->unext : nd->vnext) != nullptr &&
           (alongU ? nd->unext->u == nd->u : nd->vnext->v == nd->v))
        nd = alongU ? nd->unext : nd->vnext;
    return nd;
}

} // namespace

// Shrinks the net in place so that p becomes node0 and q becomes noden, freeing the nodes and
// knots outside. Both must be nodes of S with q beyond p in both directions; otherwise S is left
// unchanged.
void ag_srf_keep_block(AG_SNODE* p, AG_SNODE* q, AG_SURFACE* S) {
    if (!srfUsable(S) || p == nullptr || q == nullptr)
        return;
    CutGrid g;
    int ip = 0, jp = 0, iq = 0, jq = 0;
    if (!cutGridOf(S, g) || !g.find(p, ip, jp) || !g.find(q, iq, jq))
        return;
    const int mu = S->mu, mv = S->mv;
    // The block needs mu - 1 extra columns on each side: knot-only ones before p, and ones with
    // control points from q on. With mu = 3, ip = 2 and iq = 5 it spans columns 0 to 7, and the
    // points in columns 2 to 7 are the nu + mu = 6 that three spans need.
    const int c0 = ip - (mu - 1), c1 = iq + (mu - 1);
    const int r0 = jp - (mv - 1), r1 = jq + (mv - 1);
    const int cols = static_cast<int>(g.rows[0].size()), rows = static_cast<int>(g.rows.size());
    if (iq <= ip || jq <= jp || c0 < 0 || r0 < 0 || c1 >= cols || r1 >= rows)
        return;
    const size_t width = static_cast<size_t>(srfWidth(S));
    // One knot value serves a whole column or row, so sets make sure it is freed once. They are
    // filled while all nodes still exist, because the knot pointers are read from the nodes.
    std::set<double*> keepU, keepV, dropKnots;
    for (int i = c0; i <= c1; ++i)
        keepU.insert(g.rows[0][static_cast<size_t>(i)]->u);
    for (int j = r0; j <= r1; ++j)
        keepV.insert(g.rows[static_cast<size_t>(j)][0]->v);
    // A dropped column can belong to the same run as a kept one; its knot is then still in use and
    // must stay.
    for (int i = 0; i < cols; ++i)
        if (keepU.count(g.rows[0][static_cast<size_t>(i)]->u) == 0)
            dropKnots.insert(g.rows[0][static_cast<size_t>(i)]->u);
    for (int j = 0; j < rows; ++j)
        if (keepV.count(g.rows[static_cast<size_t>(j)][0]->v) == 0)
            dropKnots.insert(g.rows[static_cast<size_t>(j)][0]->v);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            AG_SNODE* nd = g.rows[static_cast<size_t>(j)][static_cast<size_t>(i)];
            const bool kept = i >= c0 && i <= c1 && j >= r0 && j <= r1;
            if (!kept) {
                if (nd->Pw != nullptr)
                    ag_dbl_free(&nd->Pw, width);
                ag_dealloc(&nd, sizeof(AG_SNODE));
                continue;
            }
            // Knot-only nodes left of and below the new node0.
            if ((i < ip || j < jp) && nd->Pw != nullptr)
                ag_dbl_free(&nd->Pw, width);
            // The neighbours across the block's border are freed in this same loop, so the border
            // links must be cut.
            if (i == c0)
                nd->uprev = nullptr;
            if (i == c1)
                nd->unext = nullptr;
            if (j == r0)
                nd->vprev = nullptr;
            if (j == r1)
                nd->vnext = nullptr;
        }
    for (double* k : dropKnots)
        ag_dbl_free(&k, 1);
    // The former current patch may be among the freed nodes, so node is moved along with node0.
    S->node0 = S->node = p;
    S->noden = q;
    S->nu = iq - ip;
    S->nv = jq - jp;
}

// Cuts S itself. The block of whole spans is isolated first; the clamps then bring its ends to
// bounds that lie inside a span. A rejected rectangle leaves S as it was.
void ag_srf_trim_to_domain(const double* lo, const double* hi, AG_SURFACE* S) {
    CutRect r{};
    if (!cutPrepare(lo, hi, S, r))
        return;
    const double tol = ag_tol_param;
    S->node = cutLastPatch(S);
    (void)ag_srf_find_patch(r.ulo, r.vlo, S);
    // The guards against noden's knot here, and against p's knot for the upper bound, keep at
    // least one span in each direction.
    AG_SNODE* p = S->node;
    // A lower bound on the far knot of its patch starts at the next patch.
    if (*p->unext->u - r.ulo < tol && p->unext->u != S->noden->u) {
        // Snapping to the knot avoids a sliver span thinner than the tolerance. With knots 0, 1, 2
        // and a bound just under 1 by less than the tolerance, the cut starts at 1.
        r.ulo = *p->unext->u;
        p = cutRunEnd(p->unext, true);
    }
    if (*p->vnext->v - r.vlo < tol && p->vnext->v != S->noden->v) {
        r.vlo = *p->vnext->v;
        p = cutRunEnd(p->vnext, false);
    }
    S->node = p;
    (void)ag_srf_find_patch(r.uhi, r.vhi, S);
    AG_SNODE* c = S->node;
    // The corner diagonally opposite c, and so the end of the last patch to keep.
    AG_SNODE* q = c->unext->vnext;
    // An upper bound on the near knot of its patch ends at the previous one.
    if (r.uhi - *c->u < tol && c->u != p->u) {
        r.uhi = *c->u;
        // Stepping back from q lands on c's knot; the run's first node is taken so that the
        // repeats of that knot do not count as spans.
        q = cutRunStart(q->uprev, true);
    }
    if (r.vhi - *c->v < tol && c->v != p->v) {
        r.vhi = *c->v;
        q = cutRunStart(q->vprev, false);
    }
    if (q == nullptr)
        return;
    ag_srf_keep_block(p, q, S);
    if (r.cutU) {
        ag_srf_clamp_u(r.ulo, r.uhi, S);
        // A surface shortened in u no longer closes over its old period, so the old form must not
        // survive the cut.
        S->formu = 0;
    }
    if (r.cutV) {
        ag_srf_clamp_v(r.vlo, r.vhi, S);
        S->formv = 0;
    }
    // The size test uses the rectangle as passed in, not the clipped one.
    if (S->stype != 0 && std::fabs(lo[0] - hi[0]) + std::fabs(lo[1] - hi[1]) <= 100.0 * tol)
        S->stype = 0;
    (void)ag_box_reset(S);
    ag_srf_set_poles(S);
    ag_srf_set_forms(S);
}

// Leaves the net of S in place and clamps a copy; S->node is moved along the way. The caller
// receives the new surface, or null when the rectangle is rejected or the copy fails.
AG_SURFACE* ag_srf_sub_rect(const double* lo, const double* hi, AG_SURFACE* S) {
    CutRect r{};
    if (!cutPrepare(lo, hi, S, r))
        return nullptr;
    S->node = cutLastPatch(S);
    (void)ag_srf_find_patch(r.ulo, r.vlo, S);
    AG_SNODE* p = S->node;
    (void)ag_srf_find_patch(r.uhi, r.vhi, S);
    AG_SNODE* q = S->node->unext->vnext;
    int nu = 0, nv = 0;
    // Spans are counted by walking from p until q's knot pointer turns up, so repeated knots add
    // to the count.
    for (AG_SNODE* nd = p; nd != nullptr && nd->u != q->u; nd = nd->unext)
        ++nu;
    for (AG_SNODE* nd = p; nd != nullptr && nd->v != q->v; nd = nd->vnext)
        ++nv;
    // q's knot may head a run; the copy ends at the run's first node.
    if (nu < 1 || nv < 1)
        return nullptr;
    // The copy calls are given just span counts and S, so the starting patch reaches them through
    // S->node.
    S->node = p;
    // A copy cut in u gets its poles and forms once, after the cut: the
    // forms are then worked out from the cut copy alone whatever the
    // uncut copy's were. A one-patch bilinear copy keeps the plane type its
    // uncut net is given.
    const bool finishOnce =
        r.cutU && !(S->mu == 1 && S->mv == 1 && nu == 1 && nv == 1 && !srfRational(S) &&
                    S->stype == 0);
    AG_SURFACE* C =
        finishOnce ? ag_srf_copy_spans_unfinished(nu, nv, S) : ag_srf_copy_spans(nu, nv, S);
    if (C == nullptr)
        return nullptr;
    if (r.cutU) {
        ag_srf_clamp_u(r.ulo, r.uhi, C);
        C->formu = 0;
    }
    if (r.cutV) {
        ag_srf_clamp_v(r.vlo, r.vhi, C);
        C->formv = 0;
    }
    ag_srf_set_poles(C);
    ag_srf_set_forms(C);
    return C;
}

// Moves the four corners and the end knots of a one-patch bilinear plane so that each (u, v) still
// gives the same point. The rectangle is not clipped, so the plane may grow as well as shrink.
void ag_plane_srf_reparam_rect(AG_SURFACE* S, const double* lo, const double* hi) {
    if (!srfUsable(S) || lo == nullptr || hi == nullptr || S->dim != 3 || !finite2(lo[0], lo[1]) ||
        !finite2(hi[0], hi[1]))
        return;
    // The service entry decides when it is set; stype is consulted just when it is not.
    const bool plane = ag_services.srf_analytic_type != nullptr
                           ? ag_services.srf_analytic_type(S) == 1
                           : (S->stype == 1 || S->stype == 21);
    if (!plane || S->mu != 1 || S->mv != 1 || S->nu != 1 || S->nv != 1 || srfRational(S))
        return;
    if (hi[0] - lo[0] < ag_tol_point || hi[1] - lo[1] < ag_tol_point)
        return;
    AG_SNODE* n00 = S->node0;
    double* P00 = n00->Pw;
    double* P10 = n00->unext->Pw;
    double* P01 = n00->vnext->Pw;
    double* P11 = S->noden->Pw;
    const double umin = *n00->u, umax = *S->noden->u, vmin = *n00->v, vmax = *S->noden->v;
    double du[3], dv[3], Q00[3];
    for (int g = 0; g < 3; ++g) {
        du[g] = (P10[g] - P00[g]) / (umax - umin);
        dv[g] = (P01[g] - P00[g]) / (vmax - vmin);
    }
    // Worked out before any corner is overwritten. For u from 0 to 2 with x from 0 to 4, du is 2;
    // new bounds 1 to 3 give x = 2 at the start and 2 + 2 * 2 = 6 at the end.
    for (int g = 0; g < 3; ++g)
        Q00[g] = P00[g] + (lo[0] - umin) * du[g] + (lo[1] - vmin) * dv[g];
    for (int g = 0; g < 3; ++g) {
        P00[g] = Q00[g];
        P10[g] = Q00[g] + (hi[0] - lo[0]) * du[g];
        P01[g] = Q00[g] + (hi[1] - lo[1]) * dv[g];
        P11[g] = P10[g] + (hi[1] - lo[1]) * dv[g];
    }
    *n00->u = lo[0];
    *n00->v = lo[1];
    *S->noden->u = hi[0];
    *S->noden->v = hi[1];
    (void)ag_box_reset(S);
}

// Chooses the patch that a move from (u, v) along (du, dv) enters. On a knot line the neighbour
// ahead is taken; a component no larger than the tolerance counts as no move. The answer is 0 when
// the move leaves the domain, though the other direction may still step.
int ag_srf_find_patch_dir(double u, double v, double du, double dv, AG_SURFACE* S) {
    if (!srfUsable(S) || !finite2(u, v) || !finite2(du, dv))
        return 0;
    int r = ag_srf_find_patch(u, v, S);
    AG_SNODE* N = S->node;
    const double tol = ag_tol_param;
    if (u < *N->u + tol && du < -tol) {
        if (N->u == S->node0->u)
            r = 0;
        else
            N = cutRunStart(N, true)->uprev;
    } else if (u > *N->unext->u - tol && du > tol) {
        if (N->unext->u == S->noden->u)
            r = 0;
        else
            N = cutRunEnd(N->unext, true);
    }
    if (v < *N->v + tol && dv < -tol) {
        if (N->v == S->node0->v)
            r = 0;
        else
            N = cutRunStart(N, false)->vprev;
    } else if (v > *N->vnext->v - tol && dv > tol) {
        if (N->vnext->v == S->noden->v)
            r = 0;
        else
            N = cutRunEnd(N->vnext, false);
    }
    S->node = N;
    return r;
}

// Finds the patch without touching S->node. In a direction with a non-zero form the caller's
// parameter is itself rewritten into the period; otherwise a value outside the domain ends at the
// first or last patch.
AG_SNODE* ag_srf_locate_node(AG_SURFACE* S, double* u, double* v) {
    if (!srfUsable(S) || u == nullptr || v == nullptr || !finite2(*u, *v))
        return nullptr;
    const double umin = *S->node0->u, umax = *S->noden->u;
    const double vmin = *S->node0->v, vmax = *S->noden->v;
    auto wrap = [](double& t, double a, double b) {
        if (t < a || t >= b) {
            // fmod keeps the sign of its first argument, hence the correction. On 0 to 4, t = -1
            // gives -1, then 3, while t = 4 gives 0.
            double f = std::fmod(t - a, b - a);
            if (f < 0.0)
                f += b - a;
            t = a + f;
        }
    };
    if (S->formu != 0)
        wrap(*u, umin, umax);
    if (S->formv != 0)
        wrap(*v, vmin, vmax);
    // Walk from node0 to the patch: the first knot line above t ends it.
    AG_SNODE* nd = S->node0;
    // A parameter equal to a knot goes to the patch above it. Stopping before noden's knot keeps
    // the result a patch start even at the domain's end.
    while (nd->unext != nullptr && nd->unext->u != S->noden->u && *nd->unext->u <= *u)
        nd = nd->unext;
    nd = cutRunEnd(nd, true);
    while (nd->vnext != nullptr && nd->vnext->v != S->noden->v && *nd->vnext->v <= *v)
        nd = nd->vnext;
    return cutRunEnd(nd, false);
}

// Bounds the current patch by its (mu + 1) by (mv + 1) control points, whose convex hull contains
// the patch when the weights are positive. A null box is replaced by a new one; the contents of a
// given box are overwritten, not merged.
AG_BOX* ag_srf_patch_box(AG_SURFACE* S, AG_BOX* box) {
    if (!srfUsable(S) || S->node == nullptr)
        return box;
    AG_BOX* b = box != nullptr ? box : ag_box_new(S->dim);
    if (b == nullptr)
        return nullptr;
    // A custom patch's net only samples it: its evaluator bounds it.
    if (ag_srf_has_custom_eval(S) != 0 && ag_srf_custom_box(S, 1, b) == 0)
        return b;
    std::vector<double> P(static_cast<size_t>(S->dim));
    // The first point sets both bounds, so the box's previous contents have no influence.
    bool first = true;
    AG_SNODE* col = S->node;
    for (int i = 0; i <= S->mu && col != nullptr; ++i, col = col->unext) {
        AG_SNODE* nd = col;
        for (int j = 0; j <= S->mv && nd != nullptr; ++j, nd = nd->vnext) {
            if (nd->Pw == nullptr)
                continue;
            srfEuclid(S, nd->Pw, P.data());
            for (int g = 0; g < S->dim; ++g) {
                if (first || P[static_cast<size_t>(g)] < b->min[g])
                    b->min[g] = P[static_cast<size_t>(g)];
                if (first || P[static_cast<size_t>(g)] > b->max[g])
                    b->max[g] = P[static_cast<size_t>(g)];
            }
            first = false;
        }
    }
    return b;
}

AG_SURFACE* ag_srf_sub_surface(const double* lo, const double* hi, AG_SURFACE* srf) {
    return ag_srf_sub_rect(lo, hi, srf);
}

// A surface that is not a one-patch, non-rational bilinear plane in three dimensions is left
// unchanged.
void ag_plane_fit_domain(AG_SURFACE* srf, const double* lo, const double* hi) {
    ag_plane_srf_reparam_rect(srf, lo, hi);
}
