/*
 * Extracts curves from a B-spline surface: at a fixed parameter, along its four sides, and along
 * the sides of its parameter rectangle as 2-D lines. The iso functions go through isoExtract,
 * which locates the span in the fixed direction, takes weights from ag_basis_values and lets
 * ag_snode_row_combine blend one curve point per line of the net. A side spline uses that path
 * when the end knot is not full; otherwise isoSideCopy copies the edge of the net. Variants
 * returning a curve wrap the spline through isoWrap. The gather, de Boor and basis-ratio blocks
 * take no part in that path.
 */
#include "Components/Geometry/Surfaces/agSrfIso.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agSurfaceClass.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace agalg;

namespace {

// Whether a spline handed in for reuse has the running direction's shape
// and knot-sharing pattern; its knot values are then rewritten.
bool isoReusable(AG_SPLINE* bs, AG_SURFACE* S, bool runU) {
    // These properties must agree because a reused spline only gets new knot values and points; it
    // is not resized.
    if (bs == nullptr || bs->id != AG_SPLINE_ID || bs->dim != S->dim ||
        bs->m != (runU ? S->mu : S->mv) || bs->n != (runU ? S->nu : S->nv) ||
        (bs->rat != 0) != ((runU ? S->ratu : S->ratv) != 0))
        return false;
    AG_CNODE* cn = ag_spline_first_node(bs);
    AG_SNODE* sn = srfCorner(S);
    const double* lastS = nullptr;
    const double* lastC = nullptr;
    for (; cn != nullptr && sn != nullptr; cn = cn->next, sn = runU ? sn->unext : sn->vnext) {
        const double* ks = runU ? sn->u : sn->v;
        if (cn->t == nullptr)
            return false;
        // Both lists must start a new knot at the same node. Values are written through cn->t, so
        // a spline sharing one knot where the surface has two would lose the first value. For
        // surface pointers A A B the spline may hold X X Y, but X Y Y is refused.
        if ((ks == lastS) != (cn->t == lastC))
            return false;
        lastS = ks;
        lastC = cn->t;
    }
    // Both chains must end together; otherwise the node counts differ.
    return cn == nullptr && sn == nullptr;
}

// Needs a spline accepted by isoReusable: cn->t is written without a null test, and a shared knot
// just receives the same value once per copy.
void isoCopyKnotValues(AG_SPLINE* bs, AG_SURFACE* S, bool runU) {
    AG_CNODE* cn = ag_spline_first_node(bs);
    AG_SNODE* sn = srfCorner(S);
    for (; cn != nullptr && sn != nullptr; cn = cn->next, sn = runU ? sn->unext : sn->vnext)
        *cn->t = *(runU ? sn->u : sn->v);
}

// The iso curve at fixed u (fixedU) or fixed v.
AG_SPLINE* isoExtract(bool fixedU, double t, AG_SURFACE* S, AG_SPLINE* out) {
    if (!srfUsable(S) || !std::isfinite(t))
        return nullptr;
    // p is the degree across the curve; the curve itself takes the degree of the other direction.
    const int p = fixedU ? S->mu : S->mv;
    const double lo = fixedU ? *S->node0->u : *S->node0->v;
    const double hi = fixedU ? *S->noden->u : *S->noden->v;
    if ((fixedU ? S->formu : S->formv) != 0)
        ag_wrap_param(lo, hi, &t);
    // The other parameter is set to the start of its domain so that the span comes from node0's
    // line. The span found is read from S->node below.
    if (fixedU)
        (void)ag_srf_find_patch(t, *S->node0->v, S);
    else
        (void)ag_srf_find_patch(*S->node0->u, t, S);
    AG_SNODE* span = S->node;
    if (span == nullptr)
        return nullptr;
    AG_SNODE* spanEnd = fixedU ? span->unext : span->vnext;
    if (spanEnd == nullptr)
        return nullptr;
    const double a = fixedU ? *span->u : *span->v;
    const double b = fixedU ? *spanEnd->u : *spanEnd->v;
    const double tol = ag_tol_param;
    // A parameter beyond the domain by more than tol is refused here, after any wrapping.
    if (t < a - tol || t > b + tol)
        return nullptr;
    // Parameters on a knot work from the side of the knot; a full knot
    // gives a row of the net as it stands.
    bool fromRight = false;
    // Number of nodes sharing the knot that t sits on, 0 inside a span. Each copy makes one more
    // basis value vanish, so fewer points have to be blended.
    int r = 0;
    // Copies of a knot are recognised by a shared pointer, not by equal values, and are counted in
    // both directions from nd.
    auto mult = [&](AG_SNODE* nd) {
        const double* k = fixedU ? nd->u : nd->v;
        int count = 0;
        for (AG_SNODE* x = nd; x != nullptr && (fixedU ? x->u : x->v) == k;
             x = fixedU ? x->uprev : x->vprev)
            ++count;
        for (AG_SNODE* x = fixedU ? nd->unext : nd->vnext;
             x != nullptr && (fixedU ? x->u : x->v) == k; x = fixedU ? x->unext : x->vnext)
            ++count;
        return count;
    };
    // Snapping t to the stored knot value makes the basis values of the points left out exactly
    // zero, not merely small.
    if (t - a < tol) {
        t = a;
        r = mult(span);
    } else if (b - t < tol) {
        t = b;
        r = mult(spanEnd);
        fromRight = true;
    } else {
        // Inside a span both sides blend the same p + 1 points; the nearer knot only decides the
        // walking direction.
        fromRight = b - t < t - a;
    }
    if (r > p)
        r = p;
    // For degree 3 this is 4 points inside a span, 3 on a simple knot, 2 on a double one and 1 on
    // a full knot.
    const int count = p - r + 1;
    std::vector<double> basis(static_cast<size_t>(p + 1), 0.0);
    if (r == p) {
        basis[0] = 1.0;
    } else {
        // 2p knots around the span, reversed when working from the right.
        std::vector<const double*> knots(static_cast<size_t>(2 * p));
        // From the left the array starts p - 1 nodes before the span, so entries p - 1 and p are
        // the span's ends. From the right it starts p nodes after and walks back, which swaps
        // those ends. For p = 2 the nodes relative to the span are -1, 0, 1, 2 or 2, 1, 0, -1. The
        // order must match the walk over the control points below.
        AG_SNODE* k = fromRight ? stepU(stepV(span, fixedU ? 0 : p), fixedU ? p : 0)
                                : (fixedU ? stepU(span, -(p - 1)) : stepV(span, -(p - 1)));
        for (int i = 0; i < 2 * p; ++i) {
            if (k == nullptr)
                return nullptr;
            knots[static_cast<size_t>(i)] = fixedU ? k->u : k->v;
            k = fromRight ? (fixedU ? k->uprev : k->vprev) : (fixedU ? k->unext : k->vnext);
        }
        if (ag_basis_values(t, knots.data(), p, count, basis.data()) != 0)
            return nullptr;
    }
    // The first influencing control point: the span's node from the left,
    // p steps on from the right (walking back).
    AG_SNODE* first = fromRight ? (fixedU ? stepU(span, p) : stepV(span, p)) : span;
    if (first == nullptr)
        return nullptr;
    // The span lies in node0's row (column), the first line of points.
    AG_SNODE* start = first;
    if (start->Pw == nullptr)
        return nullptr;
    const bool runRational = (fixedU ? S->ratv : S->ratu) != 0;
    AG_SPLINE* bs = nullptr;
    // An out spline that does not fit is left untouched and a new one is returned, so the caller
    // must compare the result with out to know which it holds.
    if (isoReusable(out, S, !fixedU)) {
        bs = out;
        isoCopyKnotValues(bs, S, !fixedU);
    } else {
        bs = fixedU ? ag_srf_v_knot_spline(S, S->dim) : ag_srf_u_knot_spline(S, S->dim);
        if (bs == nullptr)
            return nullptr;
    }
    // Set on a reused spline too, since isoReusable only checks that both are rational or both are
    // not. The blend below stores divided coordinates followed by the weight.
    bs->rat = runRational ? AG_RAT_WEIGHTED : 0;
    const int kind = srfRatKind(S);
    AG_CNODE* cn = bs->node0;
    // nd steps along the curve while the combine call walks across it from nd: for fixed u, nd
    // follows vnext and the blend runs along u.
    for (AG_SNODE* nd = start; nd != nullptr && cn != nullptr;
         nd = fixedU ? nd->vnext : nd->unext, cn = cn->next) {
        ag_snode_row_combine(nd, S->dim, cn->Pw, count, fromRight ? 0 : 1, kind,
                             runRational ? 1 : 0, fixedU ? 0 : 1, basis.data());
    }
    (void)ag_spline_box_reset(bs);
    return bs;
}

// Takes over the spline: if no curve can be made from it, the spline is freed here and null is
// returned.
AG_CURVE* isoWrap(AG_SPLINE* bs) {
    if (bs == nullptr)
        return nullptr;
    AG_CURVE* c = ag_curve_from_spline(bs);
    if (c == nullptr)
        ag_spline_free(&bs);
    return c;
}

// A clamped boundary line of the net as a spline of the running direction.
AG_SPLINE* isoSideCopy(AG_SURFACE* S, int side) {
    // Sides 0 and 1 run with rising u and v, sides 2 and 3 with falling u and v, so the four sides
    // follow each other round the domain.
    const bool runU = side == 0 || side == 2;
    const bool backwards = side == 2 || side == 3;
    const int m = runU ? S->mu : S->mv, n = runU ? S->nu : S->nv;
    const int rat = runU ? S->ratu : S->ratv;
    const int form = runU ? S->formu : S->formv;
    const bool pointsRational = srfRational(S);
    // The spline keeps the running direction's rational kind; a surface
    // rational only across it gives a polynomial side (weights constant).
    AG_SPLINE* bs =
        ag_spline_alloc(S->dim, nullptr, nullptr, 0, m, n, rat != 0 ? 1 : 0, form == 0 ? -2 : form);
    if (bs == nullptr)
        return nullptr;
    AG_SNODE* line = side == 0   ? S->node0
                     : side == 1 ? srfBottomRight(S)
                     : side == 2 ? srfTopLeft(S)
                                 : S->node0;
    std::vector<AG_SNODE*> pts;
    for (AG_SNODE* nd = line; nd != nullptr; nd = runU ? nd->unext : nd->vnext)
        pts.push_back(nd);
    // Knot nodes of the running direction, from the grid's first line.
    std::vector<AG_SNODE*> knots;
    for (AG_SNODE* nd = srfCorner(S); nd != nullptr; nd = runU ? nd->unext : nd->vnext)
        knots.push_back(nd);
    // Both lists are turned round so that the spline can be filled front to back for each side.
    if (backwards) {
        std::reverse(pts.begin(), pts.end());
        std::reverse(knots.begin(), knots.end());
    }
    const double first = runU ? *S->node0->u : *S->node0->v;
    const double last = runU ? *S->noden->u : *S->noden->v;
    AG_CNODE* cn = ag_spline_first_node(bs);
    const double* lastSrc = nullptr;
    AG_CNODE* owner = nullptr;
    for (size_t i = 0; i < knots.size() && cn != nullptr; ++i, cn = cn->next) {
        const double* k = runU ? knots[i]->u : knots[i]->v;
        // Copies of a knot are neighbours, also after the reversal, so comparing with the previous
        // pointer is enough to carry the sharing over to the spline.
        if (k == lastSrc && owner != nullptr) {
            ag_cnode_share_knot(cn, owner);
            continue;
        }
        // Mirroring within the domain makes reversed knots rise again: over 0 to 1, the list 1,
        // 0.3, 0 becomes 0, 0.7, 1.
        const double value = backwards ? first + last - *k : *k;
        if (ag_cnode_set_knot(cn, value) == nullptr) {
            ag_spline_free(&bs);
            return nullptr;
        }
        owner = cn;
        lastSrc = k;
    }
    // Points start at node0, while the knots above started at the spline's first node; nodes
    // before node0 receive a knot but no point.
    cn = bs->node0;
    for (size_t i = 0; i < pts.size() && cn != nullptr; ++i, cn = cn->next) {
        const double* P = pts[i]->Pw;
        if (P == nullptr || cn->Pw == nullptr) {
            ag_spline_free(&bs);
            return nullptr;
        }
        srfEuclid(S, P, cn->Pw);
        if (bs->rat != 0)
            cn->Pw[S->dim] = pointsRational ? P[S->dim] : 1.0;
    }
    return bs;
}

} // namespace

AG_SPLINE* ag_srf_iso_curve(int direction, double t, AG_SURFACE* srf, AG_SPLINE* out) {
    if (direction != 0 && direction != 1)
        return nullptr;
    return isoExtract(direction == 0, t, srf, out);
}

AG_SPLINE* ag_srf_iso_u(double t, AG_SURFACE* srf, AG_SPLINE* out) {
    return isoExtract(true, t, srf, out);
}

AG_SPLINE* ag_srf_iso_v(double t, AG_SURFACE* srf, AG_SPLINE* out) {
    return isoExtract(false, t, srf, out);
}

AG_CURVE* ag_srf_iso_u_curve(double t, AG_SURFACE* srf, AG_SPLINE* out) {
    return isoWrap(isoExtract(true, t, srf, out));
}

AG_CURVE* ag_srf_iso_v_curve(double t, AG_SURFACE* srf, AG_SPLINE* out) {
    return isoWrap(isoExtract(false, t, srf, out));
}

AG_SPLINE* ag_srf_side_spline(AG_SURFACE* srf, int side) {
    if (!srfUsable(srf) || side < 0 || side > 3 || ag_srf_side_is_pole(srf, side))
        return nullptr;
    const int fixedDeg = side == 0 || side == 2 ? srf->mv : srf->mu;
    AG_SPLINE* bs = nullptr;
    // The outer control points form the edge of the surface only if the end knot's multiplicity
    // reaches the degree across the side, for example 3 copies for degree 3. With fewer, the side
    // has to be evaluated as an iso curve at the end of the domain.
    if (ag_srf_side_knot_mult(srf, side) < fixedDeg) {
        switch (side) {
        case 0:
            bs = ag_srf_iso_v(*srf->node0->v, srf, nullptr);
            break;
        case 1:
            bs = ag_srf_iso_u(*srf->noden->u, srf, nullptr);
            break;
        case 2:
            bs = ag_srf_iso_v(*srf->noden->v, srf, nullptr);
            if (bs != nullptr) {
                // An iso curve follows the rising parameter, so this side is reversed; its start
                // is then set to the domain's start to keep the same interval as side 0.
                ag_spline_reverse(bs);
                ag_spline_shift_start(*srf->node0->u, bs);
            }
            break;
        default:
            bs = ag_srf_iso_u(*srf->node0->u, srf, nullptr);
            if (bs != nullptr) {
                // As for side 2, but the curve runs along v, so the interval starts at the first v
                // knot.
                ag_spline_reverse(bs);
                ag_spline_shift_start(*srf->node0->v, bs);
            }
            break;
        }
    } else {
        bs = isoSideCopy(srf, side);
    }
    if (bs == nullptr)
        return nullptr;
    if (bs->m == 1)
        bs->ctype = AG_CTYPE_LINE;
    else if (bs->m == 2 && ag_services.srf_analytic_type != nullptr) {
        // The service is optional: without it, or for another type, a degree-2 side keeps the
        // ctype it was built with.
        const int type = ag_services.srf_analytic_type(srf);
        if (type >= 2 && type <= 5)
            bs->ctype = AG_CTYPE_CIRCLE;
    }
    return bs;
}

AG_CURVE* ag_srf_side_curve(AG_SURFACE* srf, int side) {
    return isoWrap(ag_srf_side_spline(srf, side));
}

AG_CURVE* ag_srf_boundary_curve(AG_SURFACE* srf) {
    if (!srfUsable(srf))
        return nullptr;
    AG_CURVE* c = ag_curve_new(srf->dim);
    if (c == nullptr)
        return nullptr;
    // The order matters: each side starts at the corner where the one before it ends.
    for (int side = 0; side < 4; ++side)
        ag_curve_append_spline(c, ag_srf_side_spline(srf, side));
    return c;
}

AG_SPLINE* ag_srf_uv_side_spline(AG_SURFACE* srf, int side) {
    if (!srfUsable(srf) || side < 0 || side > 3)
        return nullptr;
    const double u0 = *srf->node0->u, v0 = *srf->node0->v;
    const double u1 = *srf->noden->u, v1 = *srf->noden->v;
    // The first corner is repeated so that side 3 can read corners[side + 1].
    const double corners[5][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}, {u0, v0}};
    const double* P = corners[side];
    const double* Q = corners[side + 1];
    // Knots rise even on sides 2 and 3, where the points run backwards, so a parameter matches the
    // one on the side spline. With u from 0 to 2 and v from 0 to 1, side 2 at 0.5 gives (1.5, 1).
    const double k0 = side == 1 || side == 3 ? v0 : u0;
    const double k1 = side == 1 || side == 3 ? v1 : u1;
    AG_SPLINE* bs = ag_spline_alloc(2, nullptr, nullptr, AG_CTYPE_LINE, 1, 1, 0, 0);
    if (bs == nullptr)
        return nullptr;
    if (ag_cnode_set_knot(bs->node0, k0) == nullptr ||
        ag_cnode_set_knot(bs->noden, k1) == nullptr) {
        ag_spline_free(&bs);
        return nullptr;
    }
    ag_v_copy(P, bs->node0->Pw, 2);
    ag_v_copy(Q, bs->noden->Pw, 2);
    (void)ag_spline_box(bs);
    return bs;
}

AG_CURVE* ag_srf_uv_side_curve(AG_SURFACE* srf, int side) {
    return isoWrap(ag_srf_uv_side_spline(srf, side));
}

AG_CURVE* ag_srf_uv_boundary_curve(AG_SURFACE* srf) {
    if (!srfUsable(srf))
        return nullptr;
    AG_CURVE* c = ag_curve_new(2);
    if (c == nullptr)
        return nullptr;
    // Pole sides are not left out here, as they still have a line in the parameter plane; this
    // curve can therefore have more pieces than the one from ag_srf_boundary_curve.
    for (int side = 0; side < 4; ++side)
        ag_curve_append_spline(c, ag_srf_uv_side_spline(srf, side));
    return c;
}

AG_CURVE* ag_boundary_set_side_edge(int side, AG_BOUNDARY* boundary, AG_SURFACE* srf) {
    if (boundary == nullptr || boundary->id != AG_BOUNDARY_ID || boundary->te0 == nullptr ||
        side < 0 || side > 3)
        return nullptr;
    // The edge is found by counting from te0, so the boundary must list its edges in side order.
    // The search comes before the curve is built, so a chain that is too short creates nothing.
    AG_TEDGE* te = boundary->te0;
    for (int i = 0; i < side && te != nullptr; ++i)
        te = te->next;
    if (te == nullptr)
        return nullptr;
    // The result is null for a pole side or a refused surface, and the edge is then set to null as
    // well.
    AG_CURVE* c = ag_srf_side_curve(srf, side);
    te->edge = c;
    te->e_tol = 0.0;
    te->revedge = 0;
    return c;
}

// Does nothing for a null ob or a null *ob, so it can be called on a result that was refused.
void ag_iso_curve_free(void** ob) {
    if (ob != nullptr && *ob != nullptr)
        ag_free(ob);
}

void ag_srf_side_spline_free(void** ob) {
    if (ob != nullptr && *ob != nullptr)
        ag_free(ob);
}

int ag_snode_row_gather(int countMinus1, AG_SNODE* first, int forward, int kind, int alongU,
                        double* out, int dim) {
    const int count = countMinus1 + 1;
    if (first == nullptr || out == nullptr || count < 1 || dim < 1 || dim + (kind != 0 ? 1 : 0) > 4)
        return -1;
    AG_SNODE* nd = first;
    for (int i = 0; i < count; ++i) {
        if (nd == nullptr || nd->Pw == nullptr)
            return -1;
        // Backwards, the first node goes to the last slot: with three nodes it starts at out[8].
        // Slots already written stay so when a later node fails, so out must not be used after -1.
        double* slot = out + 4 * (forward != 0 ? i : count - 1 - i);
        const double* P = nd->Pw;
        if (kind == 1) {
            // Weighted form makes the later blending linear: the point (2, 3) with weight 0.5
            // becomes (1, 1.5, 0.5).
            for (int g = 0; g < dim; ++g)
                slot[g] = P[g] * P[dim];
            slot[dim] = P[dim];
        } else {
            for (int g = 0; g < dim + (kind != 0 ? 1 : 0); ++g)
                slot[g] = P[g];
        }
        nd = alongU != 0 ? nd->unext : nd->vnext;
    }
    return 0;
}

int ag_row_deboor(double t, int mult, const double* knots, double* work, int degree, int rational,
                  double* out, int dim) {
    if (knots == nullptr || work == nullptr || out == nullptr || degree < 1 || dim < 1 ||
        dim + (rational != 0 ? 1 : 0) > 4)
        return -1;
    if (mult < 0)
        mult = 0;
    const int G = dim + (rational != 0 ? 1 : 0);
    // Slot i becomes a mix of slots i and i + 1; rising i means slot i + 1 still holds the level
    // before when it is read. The result ends in slot 0. The last mult levels can be skipped when
    // t is the left end of the span with that multiplicity, since a is 0 there for slot 0.
    for (int r = 0; r < degree - mult; ++r)
        for (int i = 0; i < degree - r; ++i) {
            const double d = knots[degree + i] - knots[r + i];
            // A zero knot distance takes the next slot whole instead of dividing by zero. For
            // degree 2, knots 0, 0, 1, 1, values 0, 1, 0 and t = 0.5, the first level gives 0.5,
            // 0.5 and the second 0.5.
            const double a = d == 0.0 ? 1.0 : (t - knots[r + i]) / d;
            for (int g = 0; g < G; ++g)
                work[4 * i + g] = a * work[4 * (i + 1) + g] + (1.0 - a) * work[4 * i + g];
        }
    double w = rational != 0 ? work[dim] : 1.0;
    if (w == 0.0)
        w = 1.0;
    for (int g = 0; g < dim; ++g)
        out[g] = work[g] / w;
    return 0;
}

double ag_basis_ratio(double t, const double* a, const double* b, int side) {
    // The pointer test must come before the value test, as one shared knot gives 1 for both sides.
    // In the other cases the two sides add up to 1: a = 4, b = 2, t = 2.5 gives 0.25 and 0.75.
    if (a == nullptr || b == nullptr || a == b)
        return 1.0;
    if (*a == *b)
        return side != 0 ? 1.0 : 0.0;
    return side != 0 ? (*a - t) / (*a - *b) : (t - *b) / (*a - *b);
}

int ag_basis_values(double t, const double* const* knots, int degree, int count, double* out) {
    if (knots == nullptr || out == nullptr || degree < 0 || count < 1 || count > degree + 1)
        return -1;
    std::vector<double> N(static_cast<size_t>(degree + 1), 0.0);
    std::vector<double> left(static_cast<size_t>(degree + 1)),
        right(static_cast<size_t>(degree + 1));
    N[0] = 1.0;
    // Raises the degree step by step in place. For degree 2, knots 0, 0, 1, 1 and t = 0.25, N goes
    // from 1 to 0.75, 0.25 and then 0.5625, 0.375, 0.0625.
    for (int j = 1; j <= degree; ++j) {
        left[static_cast<size_t>(j)] = t - *knots[degree - j];
        right[static_cast<size_t>(j)] = *knots[degree - 1 + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            // With a reversed knot array every distance changes sign, and den with them, so the
            // products are unaffected. A zero den drops the term.
            const double den = right[static_cast<size_t>(r + 1)] + left[static_cast<size_t>(j - r)];
            const double temp = den != 0.0 ? N[static_cast<size_t>(r)] / den : 0.0;
            N[static_cast<size_t>(r)] = saved + right[static_cast<size_t>(r + 1)] * temp;
            saved = left[static_cast<size_t>(j - r)] * temp;
        }
        N[static_cast<size_t>(j)] = saved;
    }
    for (int i = 0; i < count; ++i)
        out[i] = N[static_cast<size_t>(i)];
    return 0;
}

void ag_snode_row_combine(AG_SNODE* first, int dim, double* out, int count, int forward, int kind,
                          int keepWeight, int alongV, const double* basis) {
    if (first == nullptr || out == nullptr || basis == nullptr || dim < 1 || count < 1)
        return;
    // Sums are kept aside, so a node without a point returns with out untouched. A chain that ends
    // early still writes the sum reached so far.
    std::vector<double> acc(static_cast<size_t>(dim), 0.0);
    double wsum = 0.0;
    AG_SNODE* nd = first;
    for (int i = 0; i < count && nd != nullptr; ++i) {
        const double* P = nd->Pw;
        if (P == nullptr)
            return;
        const double N = basis[i];
        if (kind == 0) {
            for (int g = 0; g < dim; ++g)
                acc[static_cast<size_t>(g)] += N * P[g];
        } else {
            const double w = P[dim];
            // Only kind 1 still needs the weight multiplied in. Points x = 0 with weight 1 and x =
            // 4 with weight 3, each with basis value 0.5, sum to 6 over a weight of 2 and give 3.
            for (int g = 0; g < dim; ++g)
                acc[static_cast<size_t>(g)] += N * (kind == 1 ? P[g] * w : P[g]);
            wsum += N * w;
        }
        nd = alongV != 0 ? (forward != 0 ? nd->vnext : nd->vprev)
                         : (forward != 0 ? nd->unext : nd->uprev);
    }
    // A zero weight sum leaves the coordinates undivided.
    if (kind != 0 && wsum != 0.0)
        for (double& a : acc)
            a /= wsum;
    for (int g = 0; g < dim; ++g)
        out[g] = acc[static_cast<size_t>(g)];
    if (kind != 0 && keepWeight != 0)
        out[dim] = wsum;
}
