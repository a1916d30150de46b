/*
 * Extends B-spline surfaces past their sides in three ways: re-clamping the end polynomial at a
 * new parameter, adding a ruled strip, or adding a band extrapolated from the spans along a side.
 * Sides are numbered 0 for v min, 1 for u max, 2 for v max and 3 for u min. The first way edits
 * the surface in place; the other two build a separate piece and pass it to ag_srf_attach_strip,
 * which matches degrees and knots before joining. That call takes over the piece whether or not
 * the join succeeds, and may replace the caller's surface pointer even when it fails.
 */
#include "Components/Geometry/Projection/agSrfExtend.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineArith.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agSrfGridNav.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfElevate.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/agSrfKnots.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// The grid seen along one direction: "columns" run in the moved
// direction, "rows" across it.
struct ExtAxis {
    bool u;
    AG_SNODE* next(AG_SNODE* n) const { return u ? n->unext : n->vnext; }
    AG_SNODE* prev(AG_SNODE* n) const { return u ? n->uprev : n->vprev; }
    AG_SNODE* across(AG_SNODE* n) const { return u ? n->vnext : n->unext; }
    // Gives a reference to the node's pointer, so extSetEnd can redirect a node to other knot
    // storage as well as read the value.
    double*& knot(AG_SNODE* n) const { return u ? n->u : n->v; }
};

// A degree of at least 1 keeps m - 1, the index of the first domain knot, from going negative. The
// dimension limit of 64 matches the fixed buffers in bandLength.
bool extUsable(const AG_SURFACE* s) {
    return s != nullptr && s->node0 != nullptr && s->noden != nullptr && s->mu >= 1 && s->mv >= 1 &&
           s->nu >= 1 && s->nv >= 1 && s->dim >= 1 && s->dim <= 64;
}

// Moves the end (atEnd) or the start of the direction ax to x.
int extSetEnd(AG_SURFACE* S, const ExtAxis& ax, bool atEnd, double x) {
    if (!extUsable(S) || !std::isfinite(x))
        return 0;
    const int m = ax.u ? S->mu : S->mv;
    const int n = ax.u ? S->nu : S->nv;
    // The first line of nodes in the moved direction (it holds node0).
    AG_SNODE* first = S->node0;
    while (ax.prev(first) != nullptr)
        first = ax.prev(first);
    std::vector<AG_SNODE*> line;
    for (AG_SNODE* q = first; q != nullptr; q = ax.next(q))
        line.push_back(q);
    const int cols = static_cast<int>(line.size());
    // c0 and e index the first and last knot of the domain in the full line, which has m - 1
    // further knots on each side. Degree m = 3 with n = 2 spans has 7 knots, c0 = 2 and e = 4.
    const int c0 = m - 1, e = n + m - 1;
    if (cols != n + 2 * m - 1)
        return 0;
    std::vector<double> K(static_cast<size_t>(cols));
    for (int i = 0; i < cols; ++i) {
        if (ax.knot(line[static_cast<size_t>(i)]) == nullptr)
            return 0;
        K[static_cast<size_t>(i)] = *ax.knot(line[static_cast<size_t>(i)]);
    }
    // x is tested against the inner knot of the end span, not against the present end. The end may
    // therefore move outward or be pulled back inside its own span, and ag_srf_side_extension
    // relies on the second to cut its band.
    if (atEnd ? !(x > K[static_cast<size_t>(e - 1)] + ag_tol_param)
              : !(x < K[static_cast<size_t>(c0 + 1)] - ag_tol_param))
        return 0;
    // The start is the end of the mirrored surface (parameter -u): the same
    // re-clamp then runs on negated, reversed knots.
    const double sgn = atEnd ? 1.0 : -1.0;
    const double xs = sgn * x;
    auto col = [&](int j) { return atEnd ? e + j : c0 - j; };
    // Control points sit on nodes c0 to e + m - 1, so mirroring a point index differs from
    // mirroring a knot index. With m = 3 and n = 2 the end span uses the points on nodes 3 to 6,
    // and the start span those on nodes 5 down to 2.
    auto ptCol = [&](int j) { return atEnd ? e + j : c0 + m - 1 - j; };
    std::vector<double> t(static_cast<size_t>(2 * m));
    for (int j = -m; j <= m - 1; ++j)
        t[static_cast<size_t>(j + m)] = sgn * K[static_cast<size_t>(col(j))];
    const bool rational = S->ratu != 0 || S->ratv != 0;
    // A negative flag marks points stored already multiplied by their weight. Plain points are
    // multiplied when read and divided when written, because knot insertion is linear only in
    // homogeneous coordinates.
    const bool plainStored = rational && S->ratu >= 0 && S->ratv >= 0;
    const int dim = S->dim, w = dim + (rational ? 1 : 0);
    // Every row of points, from node0's row across.
    std::vector<double> P(static_cast<size_t>((m + 1) * w));
    for (AG_SNODE* rowStart = line[static_cast<size_t>(c0)]; rowStart != nullptr;
         rowStart = ax.across(rowStart)) {
        std::vector<AG_SNODE*> row;
        AG_SNODE* q = rowStart;
        // The row must start at the same column as the knot line, so that one column index serves
        // both.
        for (int i = c0; i > 0 && q != nullptr; --i)
            q = ax.prev(q);
        for (; q != nullptr; q = ax.next(q))
            row.push_back(q);
        if (static_cast<int>(row.size()) != cols)
            return 0;
        for (int j = -1; j <= m - 1; ++j) {
            AG_SNODE* nd = row[static_cast<size_t>(ptCol(j))];
            if (nd->Pw == nullptr)
                return 0;
            double* dst = &P[static_cast<size_t>((j + 1) * w)];
            const double wt = rational ? nd->Pw[dim] : 1.0;
            for (int g = 0; g < dim; ++g)
                dst[g] = plainStored ? nd->Pw[g] * wt : nd->Pw[g];
            if (rational)
                dst[dim] = wt;
        }
        // Inserting x m times turns the end span's polynomial into the
        // clamped end of the span [t(-1), x].
        std::vector<double> tt(t);
        // Each row works on a fresh copy of the knots, since the passes below overwrite them.
        auto T = [&](int j) -> double& { return tt[static_cast<size_t>(j + m)]; };
        for (int pass = 0; pass < m; ++pass) {
            // j runs downward so that P(j - 1) still holds the value of the previous pass. Beyond
            // the old end b exceeds 1 and the blend extrapolates: with m = 1, knots 0 and 1,
            // points 0 and 10 and x = 2, b is 2 and the end point becomes 2 * 10 - 1 * 0 = 20.
            for (int j = m - 1; j >= 0; --j) {
                const double den = T(j) - T(j - m);
                const double b = den != 0.0 ? (xs - T(j - m)) / den : 1.0;
                double* Pj = &P[static_cast<size_t>((j + 1) * w)];
                const double* Pp = &P[static_cast<size_t>(j * w)];
                for (int g = 0; g < w; ++g)
                    Pj[g] = b * Pj[g] + (1.0 - b) * Pp[g];
                T(j) = T(j - 1);
            }
            T(0) = xs;
        }
        for (int j = -1; j <= m - 1; ++j) {
            AG_SNODE* nd = row[static_cast<size_t>(ptCol(j))];
            const double* src = &P[static_cast<size_t>((j + 1) * w)];
            const double wt = rational ? src[dim] : 1.0;
            // A point whose new weight is 0 cannot be divided and keeps its homogeneous
            // coordinates.
            for (int g = 0; g < dim; ++g)
                nd->Pw[g] = plainStored && wt != 0.0 ? src[g] / wt : src[g];
            if (rational)
                nd->Pw[dim] = wt;
        }
    }
    // The end knot gets full multiplicity: every node from the end column
    // outward shares the end column's storage, which holds x.
    double* keep = ax.knot(line[static_cast<size_t>(col(0))]);
    // Outer columns may share one knot value between them or with the end column. Each separate
    // pointer is collected once, so nothing is freed twice and keep itself is not freed.
    std::vector<double*> freed;
    for (int j = 1; j <= m - 1; ++j) {
        double* k = ax.knot(line[static_cast<size_t>(col(j))]);
        if (k != keep) {
            bool seen = false;
            for (double* f : freed)
                seen = seen || f == k;
            if (!seen)
                freed.push_back(k);
        }
    }
    *keep = x;
    for (int j = 0; j <= m - 1; ++j) {
        // The line passes through node0's row, and the grid can have rows on both sides of it, so
        // the redirection walks both ways. It has to finish before the old values are freed, or
        // nodes would point at released storage.
        AG_SNODE* top = line[static_cast<size_t>(col(j))];
        for (AG_SNODE* q = top; q != nullptr; q = ax.across(q))
            ax.knot(q) = keep;
        for (AG_SNODE* q = top; q != nullptr; q = ax.u ? q->vprev : q->uprev)
            ax.knot(q) = keep;
    }
    for (double* f : freed)
        ag_dbl_free(&f, 1);
    // The box, pole and form data described the old side, so they are renewed once points and
    // knots are both in place.
    ag_box_reset(S);
    ag_srf_set_poles(S);
    ag_srf_set_forms(S);
    return 1;
}

} // namespace

int ag_srf_set_umax(AG_SURFACE* srf, double x) {
    return extSetEnd(srf, ExtAxis{true}, true, x);
}

int ag_srf_set_umin(AG_SURFACE* srf, double x) {
    return extSetEnd(srf, ExtAxis{true}, false, x);
}

int ag_srf_set_vmax(AG_SURFACE* srf, double x) {
    if (extUsable(srf) && std::isfinite(x)) {
        // The v max side stops being a pole once it moves; its closure with
        // v min is gone too.
        const int polev = srf->polev, formv = srf->formv;
        if (srf->polev == 2)
            srf->polev = 0;
        else if (srf->polev == 3)
            srf->polev = 1;
        if (srf->formv == 2)
            srf->formv = 1;
        const int r = extSetEnd(srf, ExtAxis{false}, true, x);
        // extSetEnd can still refuse x, for instance when it lies inside the last span's inner
        // knot, and a refused call must leave the flags as they were.
        if (r == 0) {
            srf->polev = polev;
            srf->formv = formv;
        }
        return r;
    }
    return 0;
}

int ag_srf_set_vmin(AG_SURFACE* srf, double x) {
    return extSetEnd(srf, ExtAxis{false}, false, x);
}

AG_SURFACE* ag_srf_extend_sides(AG_SURFACE* srf, int copy, double f0, double f1, double f2,
                                double f3) {
    if (srf == nullptr)
        return nullptr;
    AG_SURFACE* S = copy != 0 ? ag_srf_copy(srf, nullptr) : srf;
    if (S == nullptr)
        return nullptr;
    double d[4];
    if (ag_domain(S, d) != 0)
        return S;
    const double wu = d[2] - d[0], wv = d[3] - d[1];
    ag_srf_set_umin(S, d[0] - wu * f3);
    ag_srf_set_umax(S, d[2] + wu * f1);
    ag_srf_set_vmin(S, d[1] - wv * f0);
    ag_srf_set_vmax(S, d[3] + wv * f2);
    return S;
}

namespace {

// The boundary row of side k (from the low end of the running direction)
// and the row next to it inward.
bool stripRows(AG_SURFACE* S, int side, std::vector<AG_SNODE*>& edge,
               std::vector<AG_SNODE*>& inner) {
    const bool alongU = side == 0 || side == 2;
    // n spans of degree m carry n + m control points, which is also why the walks to the far sides
    // below take n + m - 1 steps.
    const int count = alongU ? S->nu + S->mu : S->nv + S->mv;
    // Control points fill the grid from node0 on: the last column (row)
    // lies mu - 1 (mv - 1) nodes beyond noden.
    AG_SNODE* start = S->node0;
    if (side == 1)
        for (int i = 1; i < S->nu + S->mu && start != nullptr; ++i)
            start = start->unext;
    else if (side == 2)
        for (int i = 1; i < S->nv + S->mv && start != nullptr; ++i)
            start = start->vnext;
    if (start == nullptr)
        return false;
    for (AG_SNODE* q = start; q != nullptr && static_cast<int>(edge.size()) < count;
         q = alongU ? q->unext : q->vnext) {
        AG_SNODE* in = side == 0   ? q->vnext
                       : side == 1 ? q->uprev
                       : side == 2 ? q->vprev
                                   : q->unext;
        if (q->Pw == nullptr || in == nullptr || in->Pw == nullptr)
            return false;
        // Both nodes are pushed together, so edge[i] and inner[i] are neighbours across the side.
        // The strip builders subtract them index by index.
        edge.push_back(q);
        inner.push_back(in);
    }
    return static_cast<int>(edge.size()) == count;
}

} // namespace

namespace {

// The control nodes of a spline in order (those before node0 first).
std::vector<AG_CNODE*> stripControl(const AG_SPLINE* bs) {
    // A null spline gives an empty list, which lets callers compare sizes without testing the
    // pointer first.
    std::vector<AG_CNODE*> out;
    for (AG_CNODE* q = bs != nullptr ? ag_spline_first_node(bs) : nullptr; q != nullptr;
         q = q->next)
        if (q->Pw != nullptr)
            out.push_back(q);
    return out;
}

// A polynomial spline of dimension dim on C's knots whose control points
// come from the surface rows: the homogeneous coordinates (weight false) or
// the weights (weight true) of the nodes.
AG_SPLINE* stripRowSpline(const AG_SURFACE* S, AG_SPLINE* C, const std::vector<AG_SNODE*>& row,
                          bool weight) {
    AG_SPLINE* R = ag_spline_alloc_like(C, weight ? 1 : 3, nullptr, nullptr, 0, 0, 0, 0.0);
    const std::vector<AG_CNODE*> cn = stripControl(R);
    if (R == nullptr || cn.size() != row.size()) {
        if (R != nullptr)
            ag_spline_free(&R);
        return nullptr;
    }
    // Plain points are multiplied by their weight here: (2, 0, 0) with weight 0.5 gives the
    // homogeneous point (1, 0, 0).
    const bool homogeneous = S->ratu < 0 || S->ratv < 0;
    for (size_t i = 0; i < row.size(); ++i) {
        const double* P = row[i]->Pw;
        const double w = P[3];
        if (weight)
            cn[i]->Pw[0] = w;
        else
            for (int g = 0; g < 3; ++g)
                cn[i]->Pw[g] = homogeneous ? P[g] : P[g] * w;
    }
    ag_box_reset(R);
    return R;
}

// The homogeneous rational spline num / den of two polynomial splines of
// one knot structure.
AG_SPLINE* stripQuotient(AG_SPLINE* num, AG_SPLINE* den) {
    const std::vector<AG_CNODE*> a = stripControl(num), w = stripControl(den);
    AG_SPLINE* R = ag_spline_alloc_like(num, 3, nullptr, nullptr, 0, AG_RAT_HOMOGENEOUS, 0, 0.0);
    const std::vector<AG_CNODE*> r = stripControl(R);
    if (R == nullptr || a.size() != w.size() || r.size() != a.size()) {
        if (R != nullptr)
            ag_spline_free(&R);
        return nullptr;
    }
    for (size_t i = 0; i < r.size(); ++i) {
        for (int g = 0; g < 3; ++g)
            r[i]->Pw[g] = a[i]->Pw[g];
        r[i]->Pw[3] = w[i]->Pw[0];
    }
    ag_box_reset(R);
    return R;
}

// The ruled strip of a rational surface, built exactly: with E, I the
// homogeneous boundary and inner rows and we, wi their weights (splines on
// the boundary curve's knots), the cross difference is D = N / we^2 with
// N = wi E - we I, and the moved boundary C + s D = (we E + s N) / we^2.
// The strip runs from (E, we) to that moved boundary in homogeneous space.
AG_SURFACE* stripRational(AG_SURFACE* S, int side, double x, const double* d,
                          const std::vector<AG_SNODE*>& edge, const std::vector<AG_SNODE*>& inner) {
    // Taken as curves, E / we - I / wi equals N / (we wi). Dividing N by we^2 instead only
    // rescales it by wi / we, which keeps the direction for positive weights and gives the moved
    // boundary a single denominator. C is needed just for its knots and degree and is freed once
    // the row splines exist.
    AG_SPLINE* C = side == 0   ? ag_srf_iso_v(d[1], S, nullptr)
                   : side == 1 ? ag_srf_iso_u(d[2], S, nullptr)
                   : side == 2 ? ag_srf_iso_v(d[3], S, nullptr)
                               : ag_srf_iso_u(d[0], S, nullptr);
    if (C == nullptr)
        return nullptr;
    AG_SPLINE* E = stripRowSpline(S, C, edge, false);
    AG_SPLINE* I = stripRowSpline(S, C, inner, false);
    AG_SPLINE* we = stripRowSpline(S, C, edge, true);
    AG_SPLINE* wi = stripRowSpline(S, C, inner, true);
    // The constant 1 on the same knots: its products give E and we on the
    // knots and degree of the other products.
    AG_SPLINE* one = stripRowSpline(S, C, edge, true);
    for (AG_CNODE* q : stripControl(one))
        q->Pw[0] = 1;
    ag_spline_free(&C);
    AG_SPLINE* wiE = nullptr;
    AG_SPLINE* weI = nullptr;
    AG_SPLINE* weE = nullptr;
    AG_SPLINE* W = nullptr;
    AG_SPLINE* E1 = nullptr;
    AG_SPLINE* we1 = nullptr;
    if (E != nullptr && I != nullptr && we != nullptr && wi != nullptr && one != nullptr) {
        wiE = ag_spline_scalar_product(wi, E);
        weI = ag_spline_scalar_product(we, I);
        weE = ag_spline_scalar_product(we, E);
        W = ag_spline_scalar_product(we, we);
        E1 = ag_spline_scalar_product(one, E);
        we1 = ag_spline_scalar_product(one, we);
    }
    AG_SURFACE* strip = nullptr;
    // The sizes are compared below because the four products are combined point by point, which
    // makes sense only if they share one knot structure.
    const std::vector<AG_CNODE*> pa = stripControl(wiE), pb = stripControl(weI),
                                 pe = stripControl(weE), pw = stripControl(W);
    if (wiE != nullptr && weI != nullptr && weE != nullptr && W != nullptr && E1 != nullptr &&
        we1 != nullptr && !pa.empty() && pa.size() == pb.size() && pa.size() == pe.size() &&
        pa.size() == pw.size()) {
        // N = wi E - we I in place of wi E.
        for (size_t i = 0; i < pa.size(); ++i)
            for (int g = 0; g < 3; ++g)
                pa[i]->Pw[g] -= pb[i]->Pw[g];
        // From here on wiE holds N. Its points were changed in place, so the box is reset.
        ag_box_reset(wiE);
        double dd[2], mean = 0.0;
        bool ok = ag_domain(wiE, dd) == 0;
        for (int i = 0; ok && i <= 10; ++i) {
            // Eleven evenly spaced samples of |N| / we^2, the length of D, give the mean that
            // turns x into a scale factor.
            const double t = dd[0] + i * (dd[1] - dd[0]) / 10.0;
            double Nt[3], Wt[1];
            ok = ag_eval_point(t, wiE, Nt) >= 0 && ag_eval_point(t, W, Wt) >= 0 && Wt[0] != 0;
            if (ok)
                mean += std::sqrt(Nt[0] * Nt[0] + Nt[1] * Nt[1] + Nt[2] * Nt[2]) / Wt[0];
        }
        mean /= 11.0;
        // A mean within the point tolerance says that edge and inner row practically coincide, so
        // there is no direction to extend in and the result stays null.
        if (ok && mean > ag_tol_point) {
            // The boundary keeps the surface's own weights, so the strip
            // joins it; the rulings stay straight (a line in homogeneous
            // space is one in space) and leave the side along D.
            AG_SPLINE* Cq = stripQuotient(E1, we1);
            // weE turns into the numerator of the moved boundary, we E + s N. With a mean length
            // of 2 and x = 5, s is 2.5. Cq was formed from the separate products E1 and we1, so
            // this edit does not reach it.
            const double sc = x / mean;
            for (size_t i = 0; i < pe.size(); ++i)
                for (int g = 0; g < 3; ++g)
                    pe[i]->Pw[g] += sc * pa[i]->Pw[g];
            ag_box_reset(weE);
            AG_SPLINE* Mq = stripQuotient(weE, W);
            if (Cq != nullptr && Mq != nullptr) {
                // The surface's own boundary is placed at its own parameter and the moved one x
                // away, which puts Mq first on the two low sides. The last argument is 1 where the
                // strip runs in v and 0 where it runs in u.
                switch (side) {
                case 0:
                    strip = ag_srf_ruled(Mq, Cq, d[1] - x, d[1], 1);
                    break;
                case 1:
                    strip = ag_srf_ruled(Cq, Mq, d[2], d[2] + x, 0);
                    break;
                case 2:
                    strip = ag_srf_ruled(Cq, Mq, d[3], d[3] + x, 1);
                    break;
                default:
                    strip = ag_srf_ruled(Mq, Cq, d[0] - x, d[0], 0);
                    break;
                }
            }
            if (Cq != nullptr)
                ag_spline_free(&Cq);
            if (Mq != nullptr)
                ag_spline_free(&Mq);
        }
    }
    // Single exit for the splines: whatever was built is released here, including after a failed
    // product.
    for (AG_SPLINE** p : {&E, &I, &we, &wi, &one, &wiE, &weI, &weE, &W, &E1, &we1})
        if (*p != nullptr)
            ag_spline_free(p);
    return strip;
}

} // namespace

// Builds the strip without touching srf; the caller owns the result. x must be positive and serves
// twice, as the mean width in space and as the parameter width of the strip. Null comes back for a
// surface that is not 3-D, an unreadable domain, or a side whose edge and inner rows coincide.
AG_SURFACE* ag_srf_side_strip(AG_SURFACE* srf, int side, double x) {
    if (!extUsable(srf) || srf->dim != 3 || side < 0 || side > 3 || !(x > 0.0) || !std::isfinite(x))
        return nullptr;
    double d[4];
    if (ag_domain(srf, d) != 0)
        return nullptr;
    std::vector<AG_SNODE*> edge, inner;
    if (!stripRows(srf, side, edge, inner))
        return nullptr;
    if (srf->ratu != 0 || srf->ratv != 0)
        return stripRational(srf, side, x, d, edge, inner);
    AG_SPLINE* C = side == 0   ? ag_srf_iso_v(d[1], srf, nullptr)
                   : side == 1 ? ag_srf_iso_u(d[2], srf, nullptr)
                   : side == 2 ? ag_srf_iso_v(d[3], srf, nullptr)
                               : ag_srf_iso_u(d[0], srf, nullptr);
    if (C == nullptr)
        return nullptr;
    // D is duplicated from C for its knots and degree. Its points first take the cross
    // differences, then the moved boundary C + s D.
    AG_SPLINE* D = ag_spline_dup(C);
    AG_SURFACE* strip = nullptr;
    std::vector<AG_CNODE*> cn, dn;
    for (AG_CNODE* q = C->node0; q != nullptr; q = q->next)
        if (q->Pw != nullptr)
            cn.push_back(q);
    // A spline's control nodes may start before node0 (the clamped start).
    for (AG_CNODE* q = C->node0 != nullptr ? C->node0->prev : nullptr; q != nullptr; q = q->prev)
        if (q->Pw != nullptr)
            cn.insert(cn.begin(), q);
    if (D != nullptr) {
        for (AG_CNODE* q = D->node0; q != nullptr; q = q->next)
            if (q->Pw != nullptr)
                dn.push_back(q);
        for (AG_CNODE* q = D->node0 != nullptr ? D->node0->prev : nullptr; q != nullptr;
             q = q->prev)
            if (q->Pw != nullptr)
                dn.insert(dn.begin(), q);
    }
    // The edge nodes and the control points of both curves are paired by index, so the counts must
    // agree before anything is written.
    if (D != nullptr && cn.size() == edge.size() && dn.size() == edge.size()) {
        for (size_t i = 0; i < edge.size(); ++i)
            for (int g = 0; g < 3; ++g)
                dn[i]->Pw[g] = edge[i]->Pw[g] - inner[i]->Pw[g];
        // The mean length of the cross differences along the side scales
        // them to the asked width.
        double dd[2];
        double mean = 0.0;
        if (ag_domain(D, dd) == 0) {
            for (int i = 0; i <= 10; ++i) {
                const double t = dd[0] + i * (dd[1] - dd[0]) / 10.0;
                double P[3];
                ag_spline_locate_span(t, D);
                if (ag_spline_eval_point(t, D, P) == 0)
                    mean += std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]);
            }
            mean /= 11.0;
        }
        if (mean > ag_tol_point) {
            // If edge minus inner is (2, 0, 0) all along the side and x = 5, the mean is 2 and s
            // is 2.5, so the boundary moves by (5, 0, 0). Where the differences vary in length the
            // local width varies with them, and x holds only on average.
            const double s = x / mean;
            for (size_t i = 0; i < edge.size(); ++i)
                for (int g = 0; g < 3; ++g)
                    dn[i]->Pw[g] = cn[i]->Pw[g] + s * dn[i]->Pw[g];
            ag_box_reset(D);
            // Low sides rule from the moved curve D up to C, high sides from C out to D, so the
            // parameter rises throughout and the strip's domain meets the surface's at the shared
            // side.
            switch (side) {
            case 0:
                strip = ag_srf_ruled(D, C, d[1] - x, d[1], 1);
                break;
            case 1:
                strip = ag_srf_ruled(C, D, d[2], d[2] + x, 0);
                break;
            case 2:
                strip = ag_srf_ruled(C, D, d[3], d[3] + x, 1);
                break;
            default:
                strip = ag_srf_ruled(D, C, d[0] - x, d[0], 0);
                break;
            }
        }
    }
    ag_spline_free(&C);
    if (D != nullptr)
        ag_spline_free(&D);
    return strip;
}

namespace {

// Interior breakpoints of a surface in u (v) with their multiplicities.
std::vector<std::pair<double, int>> attachInteriorKnots(const AG_SURFACE* X, bool inU) {
    std::vector<std::pair<double, int>> out;
    const double lo = inU ? *X->node0->u : *X->node0->v;
    const double hi = inU ? *X->noden->u : *X->noden->v;
    // Starts at node0, so the extra knots before the domain are not visited, and stops at the
    // first knot reaching the domain end. Knots 0, 1, 1, 2 give one entry, 1 with multiplicity 2.
    // Equality is exact within one surface; the tolerance comes in only when two surfaces are
    // compared.
    for (const AG_SNODE* nd = X->node0; nd != nullptr; nd = inU ? nd->unext : nd->vnext) {
        const double t = inU ? *nd->u : *nd->v;
        if (t >= hi)
            break;
        if (t <= lo)
            continue;
        if (!out.empty() && out.back().first == t)
            ++out.back().second;
        else
            out.emplace_back(t, 1);
    }
    return out;
}

// Inserts into each surface the breakpoints (and multiplicities) of the
// other along the side, which changes neither; false when an insertion is
// refused.
bool attachMatchKnots(AG_SURFACE* S, AG_SURFACE* T, bool inU) {
    const double tol = 1e-12 * (1 + std::fabs(inU ? *S->noden->u : *S->noden->v));
    // Both lists are taken before any insertion, so the two loops compare the original knots and
    // the second does not react to what the first inserted.
    const auto ks = attachInteriorKnots(S, inU), kt = attachInteriorKnots(T, inU);
    auto multiplicity = [tol](const std::vector<std::pair<double, int>>& k, double t) {
        for (const auto& e : k)
            if (std::fabs(e.first - t) <= tol)
                return e.second;
        return 0;
    };
    // The insertion takes the multiplicity to reach and answers how many
    // it inserted.
    auto raise = [inU, tol](AG_SURFACE* X, double t, int have, int want) {
        // If S has 0.5 once and T has it twice, have is 1 and want is 2, so exactly one insertion
        // must be reported. Any other count means the knot sets would still differ, and the match
        // fails.
        const int done =
            inU ? ag_srf_insert_knot_u(t, want, X, tol) : ag_srf_insert_knot_v(t, want, X, tol);
        return done == want - have;
    };
    for (const auto& e : kt)
        if (const int have = multiplicity(ks, e.first); have < e.second)
            if (!raise(S, e.first, have, e.second))
                return false;
    for (const auto& e : ks)
        if (const int have = multiplicity(kt, e.first); have < e.second)
            if (!raise(T, e.first, have, e.second))
                return false;
    return true;
}

} // namespace

// Takes ownership of T on every path: it is freed on failure and becomes part of the result on
// success. Returns 0 when joined, 1 otherwise. After a failure *srf is still the caller's surface
// in shape, but it may be a new object with a higher degree or more knots, so pointers saved
// before the call must not be used.
int ag_srf_attach_strip(AG_SURFACE** srf, int side, AG_SURFACE* T) {
    if (T == nullptr)
        return 1;
    if (srf == nullptr || *srf == nullptr || side < 0 || side > 3) {
        ag_srf_free(&T);
        return 1;
    }
    AG_SURFACE* S = *srf;
    // A rational strip comes homogeneous: its points are brought into the
    // surface's stored form rather than relabelled.
    const bool tRational = T->ratu != 0 || T->ratv != 0;
    if (tRational && (S->ratu > 0 || S->ratv > 0))
        ag_srf_to_nonhomogeneous(T);
    else if (tRational && (S->ratu < 0 || S->ratv < 0))
        ag_srf_to_homogeneous(T);
    T->ratu = S->ratu;
    T->ratv = S->ratv;
    // An elevation may return a new surface, in which case the old one is freed and X, a
    // reference, follows the new one. On failure X is left as it was. This is why *srf is stored
    // again before ok is tested.
    auto raise = [](AG_SURFACE*& X, bool inU) {
        AG_SURFACE* Y = inU ? ag_srf_elevate_u(X) : ag_srf_elevate_v(X);
        if (Y == nullptr)
            return false;
        if (Y != X)
            ag_srf_free(&X);
        X = Y;
        return true;
    };
    bool ok = true;
    // Degrees are made equal before knots because degree elevation itself raises the multiplicity
    // of the knots. For each direction at most one of the two loops runs.
    while (ok && T->mu < S->mu)
        ok = raise(T, true);
    while (ok && T->mv < S->mv)
        ok = raise(T, false);
    while (ok && S->mu < T->mu)
        ok = raise(S, true);
    while (ok && S->mv < T->mv)
        ok = raise(S, false);
    // The two must share the knots along the side: a rational strip is
    // built from spline products whose breakpoints have higher multiplicity.
    if (ok)
        ok = attachMatchKnots(S, T, side == 0 || side == 2);
    *srf = S;
    if (!ok) {
        ag_srf_free(&T);
        return 1;
    }
    // The join consumes its second argument; when it is still there the
    // two did not meet and nothing was joined.
    if (side == 0 || side == 3) {
        // On the low sides the strip precedes the surface in the parameter, so T is the receiving
        // surface and S is the one consumed; *srf then has to change to T. On the high sides S
        // receives and the pointer stays.
        AG_SURFACE* second = S;
        if (side == 0)
            ag_srf_join_v(T, &second);
        else
            ag_srf_join_u(T, &second);
        if (second != nullptr) {
            ag_srf_free(&T);
            return 1;
        }
        *srf = T;
        return 0;
    }
    AG_SURFACE* second = T;
    if (side == 1)
        ag_srf_join_u(S, &second);
    else
        ag_srf_join_v(S, &second);
    if (second != nullptr) {
        ag_srf_free(&second);
        return 1;
    }
    return 0;
}

// Builds the ruled strip and joins it; 0 on success, 1 when no strip could be made or the join
// failed.
int ag_srf_extend_ruled(AG_SURFACE** srf, int side, double x) {
    if (srf == nullptr || *srf == nullptr)
        return 1;
    AG_SURFACE* T = ag_srf_side_strip(*srf, side, x);
    if (T == nullptr)
        return 1;
    return ag_srf_attach_strip(srf, side, T);
}

namespace {

// Turns a band so that side k becomes its u max side (undo reverses it).
void bandTurn(AG_SURFACE* B, int side, bool undo) {
    // Side 0 takes two steps: the swap turns v min into u min and the reversal turns that into u
    // max. Undoing them has to run in the opposite order. The swap for side 2 and the reversal for
    // side 3 are their own inverses, and side 1 needs no turn.
    if (side == 0) {
        if (!undo) {
            ag_srf_swap_uv(B);
            ag_srf_reverse_u(B);
        } else {
            ag_srf_reverse_u(B);
            ag_srf_swap_uv(B);
        }
    } else if (side == 2) {
        ag_srf_swap_uv(B);
    } else if (side == 3) {
        ag_srf_reverse_u(B);
    }
}

// Homogeneous points of a one-span band: rows x (mu + 1) columns.
struct BandNet {
    // w is the number of values per point, dim plus one for the weight if rational. plain records
    // that the surface stores points divided by their weight, so bandWrite can restore that form.
    int rows = 0, cols = 0, w = 0, dim = 0;
    bool rational = false, plain = false;
    std::vector<double> P;
    // i counts columns along u and j counts rows across. With 4 columns and w = 4, at(1, 2) starts
    // at (2 * 4 + 1) * 4 = 36.
    double* at(int i, int j) { return &P[static_cast<size_t>((j * cols + i) * w)]; }
};

bool bandRead(AG_SURFACE* B, BandNet& net) {
    net.dim = B->dim;
    net.rational = B->ratu != 0 || B->ratv != 0;
    net.plain = net.rational && B->ratu >= 0 && B->ratv >= 0;
    net.w = net.dim + (net.rational ? 1 : 0);
    // One span of degree mu has mu + 1 control points, so the band must be a single span wide in
    // u.
    net.cols = B->mu + 1;
    net.rows = B->nv + B->mv;
    net.P.assign(static_cast<size_t>(net.rows * net.cols * net.w), 0.0);
    for (int j = 0; j < net.rows; ++j)
        for (int i = 0; i < net.cols; ++i) {
            AG_SNODE* nd = ag_srf_node_at(B, i, j);
            if (nd == nullptr || nd->Pw == nullptr)
                return false;
            double* p = net.at(i, j);
            const double wt = net.rational ? nd->Pw[net.dim] : 1.0;
            for (int g = 0; g < net.dim; ++g)
                p[g] = net.plain ? nd->Pw[g] * wt : nd->Pw[g];
            if (net.rational)
                p[net.dim] = wt;
        }
    return true;
}

// Relies on an earlier successful bandRead of the same band: that call established that each of
// these nodes exists and has a point, and they are not tested again here.
void bandWrite(AG_SURFACE* B, BandNet& net) {
    for (int j = 0; j < net.rows; ++j)
        for (int i = 0; i < net.cols; ++i) {
            AG_SNODE* nd = ag_srf_node_at(B, i, j);
            const double* p = net.at(i, j);
            const double wt = net.rational ? p[net.dim] : 1.0;
            for (int g = 0; g < net.dim; ++g)
                nd->Pw[g] = net.plain && wt != 0.0 ? p[g] / wt : p[g];
            if (net.rational)
                nd->Pw[net.dim] = wt;
        }
}

// Mean length of the rows' control polygons in u.
double bandLength(AG_SURFACE* B) {
    BandNet net;
    if (!bandRead(B, net))
        return 0.0;
    double sum = 0.0;
    for (int j = 0; j < net.rows; ++j)
        for (int i = 1; i < net.cols; ++i) {
            double a[64], b[64], s = 0.0;
            const double* p = net.at(i - 1, j);
            const double* q = net.at(i, j);
            const double wa = net.rational ? p[net.dim] : 1.0, wb = net.rational ? q[net.dim] : 1.0;
            for (int g = 0; g < net.dim && g < 64; ++g) {
                a[g] = p[g] / wa;
                b[g] = q[g] / wb;
                s += (a[g] - b[g]) * (a[g] - b[g]);
            }
            sum += std::sqrt(s);
        }
    return sum / net.rows;
}

// A new one-span surface of u degree m from the first m + 1 columns.
AG_SURFACE* bandRebuild(AG_SURFACE* B, BandNet& net, int m) {
    double d[4];
    if (ag_domain(B, d) != 0)
        return nullptr;
    // A single span of degree m has 2m knots, m at each end of the domain. The v knots are copied
    // unchanged from the band, starting at index 1 - mv to include those before the domain.
    std::vector<double> U(static_cast<size_t>(m), d[0]);
    U.insert(U.end(), static_cast<size_t>(m), d[2]);
    std::vector<double> V;
    for (int j = 1 - B->mv; j <= B->nv + B->mv - 1; ++j) {
        AG_SNODE* nd = ag_srf_node_at(B, 0, j);
        if (nd == nullptr || nd->v == nullptr)
            return nullptr;
        V.push_back(*nd->v);
    }
    std::vector<double> P, W;
    // Points are handed over divided by their weights, with the weights in a separate array. B is
    // only read; freeing it stays with the caller.
    for (int j = 0; j < net.rows; ++j)
        for (int i = 0; i <= m; ++i) {
            const double* p = net.at(i, j);
            const double wt = net.rational ? p[net.dim] : 1.0;
            for (int g = 0; g < net.dim; ++g)
                P.push_back(p[g] / wt);
            W.push_back(wt);
        }
    AG_SURFACE* R = ag_srf_from_full_knots(
        net.dim, 0, m, B->mv, 1, B->nv, B->ratu != 0 ? 1 : 0, B->ratv != 0 ? 1 : 0, P.data(),
        net.rational ? W.data() : nullptr, 0, 0, U.data(), V.data());
    if (R != nullptr)
        ag_srf_set_poles(R);
    return R;
}

} // namespace

// Continues the side's own polynomial past the side and returns it as a new surface owned by the
// caller. If |n| is below the degree across the side, that degree is cut to |n|; a positive n
// leaves it there, a negative n raises it back to the original. A larger |n| keeps the full
// polynomial. A positive x asks for a mean control polygon length; otherwise the piece has the
// parameter width of the span it came from.
AG_SURFACE* ag_srf_side_extension(AG_SURFACE* srf, int side, int n, double x) {
    if (n == 0 || !extUsable(srf) || side < 0 || side > 3 || !std::isfinite(x))
        return nullptr;
    AG_SNODE* saved = srf->node;
    AG_SURFACE* B = nullptr;
    if (side == 0 || side == 3) {
        // ag_srf_copy_spans has no start argument, so srf->node is set to the corner of the wanted
        // spans for the call and put back afterwards, with node0 standing in if it was null.
        srf->node = srf->node0;
        B = side == 0 ? ag_srf_copy_spans(srf->nu, 1, srf) : ag_srf_copy_spans(1, srf->nv, srf);
    } else if (side == 1) {
        srf->node = ag_srf_node_at(srf, srf->nu - 1, 0);
        B = srf->node != nullptr ? ag_srf_copy_spans(1, srf->nv, srf) : nullptr;
    } else {
        srf->node = ag_srf_node_at(srf, 0, srf->nv - 1);
        B = srf->node != nullptr ? ag_srf_copy_spans(srf->nu, 1, srf) : nullptr;
    }
    srf->node = saved != nullptr ? saved : srf->node0;
    if (B == nullptr)
        return nullptr;
    bandTurn(B, side, false);
    double d[4];
    // Extends first, then cuts away the original span. A domain of 1 to 3 grows to 1 to 5 and is
    // then cut to 3 to 5. The reverse order would be refused, because the start cannot be moved up
    // to the present end of the only span.
    if (ag_domain(B, d) != 0 || ag_srf_set_umax(B, 2.0 * d[2] - d[0]) != 1 ||
        ag_srf_set_umin(B, d[2]) != 1) {
        ag_srf_free(&B);
        return nullptr;
    }
    const int mu = B->mu, an = n < 0 ? -n : n;
    if (an < mu) {
        BandNet net;
        if (!bandRead(B, net)) {
            ag_srf_free(&B);
            return nullptr;
        }
        for (int r = 0; r < net.rows; ++r) {
            auto P = [&](int k) { return net.at(k, r); };
            // Inverse degree elevation anchored at the joint keeps the
            // point and the first derivative there.
            for (int j = mu; j >= an + 1; --j)
                for (int k = 1; k <= j - 1; ++k) {
                    const double a = double(k) / double(j - k);
                    double* pk = P(k);
                    const double* pp = P(k - 1);
                    for (int g = 0; g < net.w; ++g)
                        pk[g] = (1.0 + a) * pk[g] - a * pp[g];
                }
            if (n < 0)
                for (int j = an; j <= mu - 1; ++j) {
                    double* top = P(j + 1);
                    const double* pj = P(j);
                    for (int g = 0; g < net.w; ++g)
                        top[g] = pj[g];
                    for (int k = j; k >= 1; --k) {
                        const double a = double(k) / double(j + 1);
                        double* pk = P(k);
                        const double* pp = P(k - 1);
                        for (int g = 0; g < net.w; ++g)
                            pk[g] = a * pp[g] + (1.0 - a) * pk[g];
                    }
                }
        }
        // A negative n ends at the original degree, so the points fit back into the band's own
        // nodes. A positive one has fewer columns and needs a new surface.
        if (n < 0) {
            bandWrite(B, net);
            ag_box_reset(B);
        } else {
            AG_SURFACE* R = bandRebuild(B, net, an);
            ag_srf_free(&B);
            if (R == nullptr)
                return nullptr;
            B = R;
        }
    }
    if (x > 0.0) {
        double dd[4];
        ag_domain(B, dd);
        // Searches for the end parameter whose polygon length is x, with the joint s fixed. lo and
        // hi bracket the answer with their lengths; lo starts at the joint, where the length is 0.
        const double s = dd[0];
        double lo = s, Llo = 0.0, hi = 0.0, Lhi = 0.0, e = dd[2];
        bool haveHi = false;
        for (int step = 1; step <= 10; ++step) {
            const double L = bandLength(B);
            if (!(L > 0.0))
                break;
            // The error is relative to the measured length. From the fourth step on 0.001 is
            // accepted, and after ten steps the last end tried is kept.
            const double err = std::fabs(1.0 - std::fabs(x / L));
            if (err < 1e-10 || (step >= 4 && err < 0.001))
                break;
            if (L >= x) {
                hi = e;
                Lhi = L;
                haveHi = true;
            } else {
                lo = e;
                Llo = L;
            }
            double next;
            // Until some end proves too long, the parameter is scaled in proportion to the length;
            // afterwards the bracket is interpolated linearly. With s = 3, e = 5, L = 4 and x = 2
            // the first end is already too long, so next = 3 + 2 * (2 - 0) / (4 - 0) = 4.
            if (!haveHi) {
                next = s + (e - s) * x / L;
            } else {
                if (Lhi - Llo < x * 1e-10)
                    break;
                next = lo + (hi - lo) * (x - Llo) / (Lhi - Llo);
            }
            if (ag_srf_set_umax(B, next) != 1)
                break;
            e = next;
        }
    }
    // Turning back returns the joint, which is the low u end of the turned band, to the side that
    // meets the original surface.
    bandTurn(B, side, true);
    return B;
}

// Same contract as ag_srf_extend_ruled, but the piece continues the surface's own polynomial
// instead of straight rulings, and x may be zero or negative to skip the length search.
int ag_srf_extend_smooth(AG_SURFACE** srf, int side, int n, double x) {
    if (srf == nullptr || *srf == nullptr)
        return 1;
    AG_SURFACE* T = ag_srf_side_extension(*srf, side, n, x);
    if (T == nullptr)
        return 1;
    return ag_srf_attach_strip(srf, side, T);
}
