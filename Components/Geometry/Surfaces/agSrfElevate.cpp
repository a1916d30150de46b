#include "Components/Geometry/Surfaces/agSrfElevate.h"

#include "Components/Geometry/Surfaces/agSrfCustomEval.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <cmath>
#include <vector>

using namespace agalg;

namespace {

constexpr int kElevateMaxDegree = 32;

// The knots of a grid line from its first node, one per node.
template <class Next, class Knot>
std::vector<double> elevateKnots(AG_SNODE* first, Next next, Knot knot) {
    std::vector<double> out;
    for (AG_SNODE* n = first; n != nullptr; n = next(n)) {
        if (knot(n) == nullptr)
            return {};
        out.push_back(*knot(n));
    }
    return out;
}

AG_SNODE* elevateCorner(AG_SURFACE* srf) {
    AG_SNODE* c = srf->node0;
    while (c->uprev != nullptr)
        c = c->uprev;
    while (c->vprev != nullptr)
        c = c->vprev;
    return c;
}

} // namespace

namespace {

// The net a raise in u reads, as plain arrays: rows of control points
// along u, each value as the raise takes it (coordinates multiplied by the
// weight, then the weight, for a rational net), with both full knot lists.
// cp holds column after column: the value g of row r in column c at
// cp[c * rows * width + r * width + g].
struct ElevateNet {
    int dim = 0, width = 0, mu = 0, mv = 0, nu = 0, nv = 0;
    bool rational = false;
    std::vector<double> U, V, cp;
};

// The net raised: the new u knots and spans, and the control points row
// after row (v outer) as a surface stores them (coordinates divided by the
// weight again, the weights apart).
struct ElevateRaised {
    int nu = 0;
    std::vector<double> U, P, W;
};

// srf's net when srf can be raised in u (clamped in u, degree below 32,
// finite points, width within the raise's table); false otherwise.
bool elevateReadGrid(AG_SURFACE* srf, ElevateNet& net) {
    if (!srfUsable(srf) || srf->mu >= kElevateMaxDegree || ag_srf_is_clamped_u(srf) != 1)
        return false;
    const int dim = srf->dim, mu = srf->mu, mv = srf->mv, nu = srf->nu, nv = srf->nv;
    const bool rational = srfRational(srf), homogeneous = srfHomogeneous(srf);
    const int width = srfWidth(srf);
    AG_SNODE* corner = elevateCorner(srf);
    net.U = elevateKnots(
        corner, [](AG_SNODE* n) { return n->unext; }, [](AG_SNODE* n) { return n->u; });
    net.V = elevateKnots(
        corner, [](AG_SNODE* n) { return n->vnext; }, [](AG_SNODE* n) { return n->v; });
    if (net.U.size() != static_cast<size_t>(nu + 2 * mu - 1) ||
        net.V.size() != static_cast<size_t>(nv + 2 * mv - 1))
        return false;
    // Each row of control points raised as a polynomial curve in
    // homogeneous coordinates (w x, ..., w): the raise is linear in them.
    if (width > AG_MAX_ELEVATE_WIDTH)
        return false;
    const int rows = nv + mv, cols = nu + mu;
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(rows);
    net.cp.assign(stride * static_cast<size_t>(cols), 0.0);
    int r = 0;
    for (AG_SNODE* rs = srf->node0; rs != nullptr; rs = rs->vnext, ++r) {
        if (r >= rows)
            return false;
        int count = 0;
        for (AG_SNODE* n = rs; n != nullptr && count < cols; n = n->unext, ++count) {
            if (n->Pw == nullptr)
                return false;
            const double w = rational ? n->Pw[dim] : 1.0;
            double* to =
                &net.cp[static_cast<size_t>(count) * stride + static_cast<size_t>(r * width)];
            for (int g = 0; g < dim; ++g)
                to[g] = rational && !homogeneous ? n->Pw[g] * w : n->Pw[g];
            if (rational)
                to[dim] = w;
            // A row's curve takes only finite points.
            for (int g = 0; g < width; ++g)
                if (!std::isfinite(to[g]))
                    return false;
        }
        if (count != cols)
            return false;
    }
    if (r != rows)
        return false;
    net.dim = dim;
    net.width = width;
    net.mu = mu;
    net.mv = mv;
    net.nu = nu;
    net.nv = nv;
    net.rational = rational;
    return true;
}

// All rows raised at once, as the points of one curve of width x rows
// values on the rows' knots, each value with the bits of its own row's
// raise. False when the raise fails.
bool elevateRaise(const ElevateNet& net, ElevateRaised& out) {
    const int dim = net.dim, width = net.width, mu = net.mu, rows = net.nv + net.mv;
    const int cols = net.nu + mu;
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(rows);
    // The rows' knots, as a curve of the first row holds them.
    std::vector<double> first(static_cast<size_t>(width) * static_cast<size_t>(cols));
    for (int i = 0; i < cols; ++i)
        for (int g = 0; g < width; ++g)
            first[static_cast<size_t>(i * width + g)] = net.cp[static_cast<size_t>(i) * stride + g];
    int status = 0;
    AG_SPLINE* bs =
        ag_spline_from_data(mu, net.nu, net.U.data(), width, first.data(), width, 0, &status);
    if (bs == nullptr)
        return false;
    std::vector<double> raised;
    const int newNu =
        ag_spline_elevate_points(bs, static_cast<int>(stride), net.cp.data(), &out.U, &raised);
    ag_spline_free(&bs);
    if (newNu < 0)
        return false;
    const int newCols = newNu + mu + 1;
    out.nu = newNu;
    out.P.clear();
    out.W.clear();
    out.P.reserve(static_cast<size_t>(newCols) * static_cast<size_t>(rows) * dim);
    if (net.rational)
        out.W.reserve(static_cast<size_t>(newCols) * static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row)
        for (int i = 0; i < newCols; ++i) {
            const double* p =
                &raised[static_cast<size_t>(i) * stride + static_cast<size_t>(row * width)];
            const double w = net.rational ? p[dim] : 1.0;
            for (int g = 0; g < dim; ++g)
                out.P.push_back(net.rational ? p[g] / w : p[g]);
            if (net.rational)
                out.W.push_back(w);
        }
    return static_cast<int>(out.P.size()) == newCols * rows * dim;
}

// The surface raised in u made of the raise's arrays, with srf's poles and
// storage form.
AG_SURFACE* elevateBuild(AG_SURFACE* srf, const ElevateNet& net, const ElevateRaised& up) {
    const int rat = net.rational ? 1 : 0;
    AG_SURFACE* R = ag_srf_from_full_knots(net.dim, 0, net.mu + 1, net.mv, up.nu, net.nv, rat, rat,
                                           up.P.data(), net.rational ? up.W.data() : nullptr, 0,
                                           srf->formv, up.U.data(), net.V.data());
    if (R == nullptr)
        return nullptr;
    R->poleu = srf->poleu;
    R->polev = srf->polev;
    if (srfHomogeneous(srf))
        (void)ag_srf_to_homogeneous(R);
    return R;
}

// Both degrees raised through the arrays alone: the u raise's surface is
// not made; the v raise reads the net that surface would hold, turned (v
// along rows), with the values as it would read them (the stored point
// multiplied by its weight again), and the result is made in the surface's
// own orientation. Every test the u raise's surface and the v raise would
// meet is made on the arrays; null when one of them fails (the caller then
// takes the long road, whose answer stands).
AG_SURFACE* elevateBothOnArrays(AG_SURFACE* srf) {
    ElevateNet net;
    ElevateRaised up;
    if (!elevateReadGrid(srf, net) || !elevateRaise(net, up))
        return nullptr;
    const int dim = net.dim, width = net.width, mu = net.mu, mv = net.mv, rows = net.nv + mv;
    const int newCols = up.nu + mu + 1;
    const int rat = net.rational ? 1 : 0;
    // The surface the u raise makes: accepted by its constructor, clamped in
    // v (its knot records shared exactly where the values repeat), of a v
    // degree the raise takes.
    if (!ag_srf_full_knots_ok(dim, mu + 1, mv, up.nu, net.nv, rat, rat, up.P.data(),
                              net.rational ? up.W.data() : nullptr, 0, srf->formv, up.U.data(),
                              net.V.data()) ||
        mv >= kElevateMaxDegree)
        return nullptr;
    const std::vector<double>& V = net.V;
    for (int i = 0; i < mv - 1; ++i)
        if (V[static_cast<size_t>(i)] != V[static_cast<size_t>(mv - 1)] ||
            V[static_cast<size_t>(net.nv + mv + i)] != V[static_cast<size_t>(net.nv + mv - 1)])
            return nullptr;
    // Its net turned: rows along v, one per column of the raised surface.
    ElevateNet turned;
    turned.dim = dim;
    turned.width = width;
    turned.mu = mv;
    turned.mv = mu + 1;
    turned.nu = net.nv;
    turned.nv = up.nu;
    turned.rational = net.rational;
    turned.U = net.V;
    turned.V = up.U;
    const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(newCols);
    turned.cp.assign(stride * static_cast<size_t>(rows), 0.0);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < newCols; ++i) {
            const size_t at = static_cast<size_t>(j) * static_cast<size_t>(newCols) + i;
            const double* P = &up.P[at * static_cast<size_t>(dim)];
            double* to =
                &turned.cp[static_cast<size_t>(j) * stride + static_cast<size_t>(i * width)];
            const double w = net.rational ? up.W[at] : 1.0;
            for (int g = 0; g < dim; ++g)
                to[g] = net.rational ? P[g] * w : P[g];
            if (net.rational)
                to[dim] = w;
            for (int g = 0; g < width; ++g)
                if (!std::isfinite(to[g]))
                    return nullptr;
        }
    ElevateRaised both;
    if (!elevateRaise(turned, both))
        return nullptr;
    // The v raise's rows are the result's columns: its points turned back.
    const int cols2 = both.nu + mv + 1;
    std::vector<double> P(both.P.size()), W(both.W.size());
    for (int i = 0; i < newCols; ++i)
        for (int j = 0; j < cols2; ++j) {
            const size_t from = static_cast<size_t>(i) * static_cast<size_t>(cols2) + j;
            const size_t to = static_cast<size_t>(j) * static_cast<size_t>(newCols) + i;
            for (int g = 0; g < dim; ++g)
                P[to * static_cast<size_t>(dim) + g] = both.P[from * static_cast<size_t>(dim) + g];
            if (net.rational)
                W[to] = both.W[from];
        }
    AG_SURFACE* B =
        ag_srf_from_full_knots(dim, 0, mu + 1, mv + 1, up.nu, both.nu, rat, rat, P.data(),
                               net.rational ? W.data() : nullptr, 0, 0, up.U.data(), both.U.data());
    if (B == nullptr)
        return nullptr;
    B->poleu = srf->poleu;
    B->polev = srf->polev;
    if (srfHomogeneous(srf))
        (void)ag_srf_to_homogeneous(B);
    return B;
}

} // namespace

AG_SURFACE* ag_srf_elevate_u(AG_SURFACE* srf) {
    ElevateNet net;
    ElevateRaised up;
    if (!elevateReadGrid(srf, net) || !elevateRaise(net, up))
        return nullptr;
    return elevateBuild(srf, net, up);
}

AG_SURFACE* ag_srf_elevate_v(AG_SURFACE* srf) {
    if (!srfUsable(srf))
        return nullptr;
    ag_srf_swap_uv(srf);
    AG_SURFACE* R = ag_srf_elevate_u(srf);
    ag_srf_swap_uv(srf);
    if (R != nullptr)
        ag_srf_swap_uv(R);
    return R;
}

AG_SURFACE* ag_srf_elevate_uv(AG_SURFACE* srf) {
    if (AG_SURFACE* B = elevateBothOnArrays(srf))
        return B;
    AG_SURFACE* A = ag_srf_elevate_u(srf);
    if (A == nullptr)
        return nullptr;
    AG_SURFACE* B = ag_srf_elevate_v(A);
    (void)ag_srf_free_direct(&A);
    return B;
}

AG_SURFACE* ag_srf_raise_u_degree(AG_SURFACE* srf) {
    return ag_srf_elevate_u(srf);
}

AG_SURFACE* ag_srf_raise_v_degree(AG_SURFACE* srf) {
    return ag_srf_elevate_v(srf);
}

namespace {

template <bool U> int elevateSplit(AG_SURFACE* A, double x, AG_SURFACE* B) {
    using D = SrfDir<U>;
    if (!srfUsable(A) || !srfUsable(B) || A == B || A->nu != 1 || A->nv != 1 || B->nu != 1 ||
        B->nv != 1 || A->mu != B->mu || A->mv != B->mv || A->dim != B->dim ||
        srfRational(A) != srfRational(B) || !std::isfinite(x))
        return 0;
    const double lo = D::lo(A), hi = D::hi(A);
    double split = x, c = 0.0;
    if (A->stype == AG_CTYPE_BEZIER01) {
        split = lo + x * (hi - lo);
        c = x;
    } else {
        c = (x - lo) / (hi - lo);
    }
    if (!(c > 0.0 && c < 1.0))
        return 0;
    const int m = D::deg(A), dim = A->dim, W = srfWidth(A);
    const int kindA = srfRatKind(A), kindB = srfRatKind(B);
    // Each line of control points along the direction, in (w x, w) when
    // stored plain.
    AG_SNODE* la = A->node0;
    AG_SNODE* lb = B->node0;
    std::vector<double> P(static_cast<size_t>((m + 1) * W)), Q(P.size());
    for (; la != nullptr && lb != nullptr && la->Pw != nullptr && lb->Pw != nullptr;
         la = D::across(la), lb = D::across(lb)) {
        AG_SNODE* n = la;
        for (int k = 0; k <= m; ++k, n = D::next(n))
            for (int g = 0; g < W; ++g)
                P[static_cast<size_t>(k * W + g)] =
                    kindA == 1 && g < dim ? n->Pw[g] * n->Pw[dim] : n->Pw[g];
        for (int i = m; i >= 0; --i) {
            for (int g = 0; g < W; ++g)
                Q[static_cast<size_t>((m - i) * W + g)] = P[static_cast<size_t>(g)];
            for (int j = 0; j < i; ++j)
                for (int g = 0; g < W; ++g)
                    P[static_cast<size_t>(j * W + g)] =
                        (1.0 - c) * P[static_cast<size_t>(j * W + g)] +
                        c * P[static_cast<size_t>((j + 1) * W + g)];
        }
        auto store = [&](AG_SNODE* first, const std::vector<double>& src, int kind) {
            AG_SNODE* t = first;
            for (int k = 0; k <= m; ++k, t = D::next(t)) {
                const double* s = &src[static_cast<size_t>(k * W)];
                for (int g = 0; g < W; ++g)
                    t->Pw[g] = kind == 1 && g < dim && s[dim] != 0.0 ? s[g] / s[dim] : s[g];
            }
        };
        store(la, P, kindA);
        store(lb, Q, kindB);
    }
    // Knots: B spans [lo, split] with A's knots across; A starts at split.
    *D::knot(B->node0) = lo;
    *D::knot(B->noden) = split;
    *(U ? B->node0->v : B->node0->u) = U ? *A->node0->v : *A->node0->u;
    *(U ? B->noden->v : B->noden->u) = U ? *A->noden->v : *A->noden->u;
    *D::knot(A->node0) = split;
    (void)ag_box_reset(A);
    (void)ag_box_reset(B);
    return 1;
}

} // namespace

// A custom surface is split by its evaluator's own split, which splits the
// net with the record hidden and re-samples both parts.
int ag_srf_bezier_split_u(AG_SURFACE* A, double x, AG_SURFACE* B) {
    if (ag_srf_has_custom_eval(A) != 0)
        return ag_srf_custom_split(A, 0, x, B) == 0 ? 1 : 0;
    return elevateSplit<true>(A, x, B);
}

int ag_srf_bezier_split_v(AG_SURFACE* A, double x, AG_SURFACE* B) {
    if (ag_srf_has_custom_eval(A) != 0)
        return ag_srf_custom_split(A, 1, x, B) == 0 ? 1 : 0;
    return elevateSplit<false>(A, x, B);
}

namespace {

// The grid as arrays: all knots of both directions, and the plain control
// points (weights after them) row after row.
struct JoinArrays {
    std::vector<double> U, V, P, W;
};

JoinArrays joinRead(AG_SURFACE* S) {
    JoinArrays a;
    const int dim = S->dim;
    const bool rational = srfRational(S), homogeneous = srfHomogeneous(S);
    AG_SNODE* corner = elevateCorner(S);
    for (AG_SNODE* n = corner; n != nullptr; n = n->unext)
        a.U.push_back(*n->u);
    for (AG_SNODE* n = corner; n != nullptr; n = n->vnext)
        a.V.push_back(*n->v);
    for (AG_SNODE* r = S->node0; r != nullptr && r->Pw != nullptr; r = r->vnext)
        for (AG_SNODE* n = r; n != nullptr && n->Pw != nullptr; n = n->unext) {
            const double w = rational ? n->Pw[dim] : 1.0;
            for (int g = 0; g < dim; ++g)
                a.P.push_back(homogeneous ? n->Pw[g] / w : n->Pw[g]);
            if (rational)
                a.W.push_back(w);
        }
    return a;
}

} // namespace

int ag_srf_joins_u(AG_SURFACE* A, AG_SURFACE* B) {
    if (!srfUsable(A) || !srfUsable(B) || A == B || A->mu != B->mu || A->mv != B->mv ||
        A->nv != B->nv || A->ratu != B->ratu || A->ratv != B->ratv)
        return 0;
    AG_SNODE* a = A->noden;
    while (a->unext != nullptr)
        a = a->unext;
    while (a->vnext != nullptr)
        a = a->vnext;
    AG_SNODE* b = B->node0;
    while (b->vnext != nullptr)
        b = b->vnext;
    const int dim = A->dim;
    for (; a != nullptr && b != nullptr; a = a->vprev, b = b->vprev) {
        if (a->v == nullptr || b->v == nullptr || !(std::fabs(*a->v - *b->v) <= ag_tol_param))
            return 0;
        if (a->Pw != nullptr && b->Pw != nullptr) {
            double pa[8], pb[8], d2 = 0.0;
            srfEuclid(A, a->Pw, pa);
            srfEuclid(B, b->Pw, pb);
            for (int g = 0; g < dim && g < 8; ++g)
                d2 += (pa[g] - pb[g]) * (pa[g] - pb[g]);
            if (!(d2 <= ag_tol_point2))
                return 0;
        }
    }
    return a == nullptr && b == nullptr ? 1 : 0;
}

int ag_srf_joins_v(AG_SURFACE* A, AG_SURFACE* B) {
    if (!srfUsable(A) || !srfUsable(B) || A == B)
        return 0;
    ag_srf_swap_uv(A);
    ag_srf_swap_uv(B);
    const int r = ag_srf_joins_u(A, B);
    ag_srf_swap_uv(A);
    ag_srf_swap_uv(B);
    return r;
}

void ag_srf_join_u(AG_SURFACE* A, AG_SURFACE** B) {
    if (A == nullptr || B == nullptr || *B == nullptr || ag_srf_joins_u(A, *B) != 1 || A->dim > 8 ||
        ag_srf_is_clamped_u(A) != 1 || ag_srf_is_clamped_u(*B) != 1)
        return;
    AG_SURFACE* S = *B;
    const int mu = A->mu, dim = A->dim;
    const JoinArrays a = joinRead(A), b = joinRead(S);
    const double shift = *A->noden->u - *S->node0->u;
    // m copies of A's start, A's interior knots, m copies of the joint, B's
    // interior knots moved onto A's end, m copies of B's end.
    std::vector<double> U(a.U.begin(), a.U.end());
    for (size_t i = static_cast<size_t>(mu); i < b.U.size(); ++i)
        U.push_back(b.U[i] + shift);
    const int cuA = A->nu + mu, cuB = S->nu + mu, rows = A->nv + A->mv;
    const int n = A->nu + S->nu + mu - 1;
    if (static_cast<int>(U.size()) != n + 2 * mu - 1)
        return;
    const bool rational = srfRational(A);
    std::vector<double> P, W;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cuA; ++i) {
            const size_t k = static_cast<size_t>(j * cuA + i);
            P.insert(P.end(), a.P.begin() + static_cast<long>(k * dim),
                     a.P.begin() + static_cast<long>((k + 1) * dim));
            if (rational)
                W.push_back(a.W[k]);
        }
        for (int i = 1; i < cuB; ++i) {
            const size_t k = static_cast<size_t>(j * cuB + i);
            P.insert(P.end(), b.P.begin() + static_cast<long>(k * dim),
                     b.P.begin() + static_cast<long>((k + 1) * dim));
            if (rational)
                W.push_back(b.W[k]);
        }
    }
    const int rat = rational ? 1 : 0;
    AG_SURFACE* R =
        ag_srf_from_full_knots(dim, 0, mu, A->mv, n, A->nv, rat, rat, P.data(),
                               rational ? W.data() : nullptr, 0, A->formv, U.data(), a.V.data());
    if (R == nullptr)
        return;
    R->poleu = (A->poleu & 1) | (S->poleu & 2);
    R->polev = A->polev;
    if (srfHomogeneous(A))
        (void)ag_srf_to_homogeneous(R);
    if (ag_srf_exchange(A, R) != 1) {
        (void)ag_srf_free_direct(&R);
        return;
    }
    (void)ag_srf_free_direct(&R);
    (void)ag_srf_free_direct(B);
    *B = nullptr;
}

void ag_srf_join_v(AG_SURFACE* A, AG_SURFACE** B) {
    if (A == nullptr || B == nullptr || *B == nullptr || ag_srf_joins_v(A, *B) != 1)
        return;
    ag_srf_swap_uv(A);
    ag_srf_swap_uv(*B);
    ag_srf_join_u(A, B);
    ag_srf_swap_uv(A);
    if (*B != nullptr)
        ag_srf_swap_uv(*B);
}

namespace {

void elevateLinkPair(AG_SNODE* a, AG_SNODE* b) {
    if (a->vnext == nullptr && b->vprev == nullptr) {
        a->vnext = b;
        b->vprev = a;
    }
}

// Frees nodes made for a line that could not be completed (their knots
// belong to the grid).
void elevateDropNodes(std::vector<AG_SNODE*>& nodes, size_t width) {
    for (AG_SNODE*& n : nodes) {
        if (n->Pw != nullptr)
            ag_dbl_free(&n->Pw, width);
        ag_dealloc(&n, sizeof(AG_SNODE));
    }
    nodes.clear();
}

int elevateBezierU(AG_SURFACE* S) {
    if (S->nu != 1 || ag_srf_is_clamped_u(S) != 1)
        return 0;
    const int m = S->mu;
    const size_t width = static_cast<size_t>(srfWidth(S));
    AG_SNODE* first = elevateCorner(S);
    AG_SNODE* last = first;
    while (last->unext != nullptr)
        last = last->unext;
    // Every node is had before the grid changes, so a failure leaves it
    // as it was.
    std::vector<AG_SNODE*> front, back;
    for (AG_SNODE *f = first, *l = last; f != nullptr && l != nullptr; f = f->vnext, l = l->vnext) {
        AG_SNODE* a = ag_snode_new(nullptr, nullptr, nullptr, nullptr, nullptr, f->u, f->v);
        double* Pw = l->Pw != nullptr ? ag_dbl_alloc(width) : nullptr;
        AG_SNODE* b = (l->Pw == nullptr || Pw != nullptr)
                          ? ag_snode_new(nullptr, nullptr, nullptr, nullptr, Pw, l->u, l->v)
                          : nullptr;
        if (a != nullptr)
            front.push_back(a);
        if (b != nullptr)
            back.push_back(b);
        else if (Pw != nullptr)
            ag_dbl_free(&Pw, width);
        if (a == nullptr || b == nullptr) {
            elevateDropNodes(front, width);
            elevateDropNodes(back, width);
            return 0;
        }
    }
    const bool plain = srfRatKind(S) == 1;
    if (plain)
        (void)ag_srf_to_homogeneous(S);
    size_t k = 0;
    for (AG_SNODE *f = first, *l = last; f != nullptr; f = f->vnext, l = l->vnext, ++k) {
        front[k]->unext = f;
        f->uprev = front[k];
        back[k]->uprev = l;
        l->unext = back[k];
        if (k > 0) {
            front[k - 1]->vnext = front[k];
            front[k]->vprev = front[k - 1];
            back[k - 1]->vnext = back[k];
            back[k]->vprev = back[k - 1];
        }
    }
    // Rows of control points: Q0 = P0, Qi = i/(m+1) P(i-1) + (1 - i/(m+1))
    // Pi, Q(m+1) = Pm, worked from the end so each Pi is read before it is
    // overwritten.
    const int n = srfWidth(S);
    for (AG_SNODE* r = S->node0; r != nullptr; r = r->vnext) {
        std::vector<AG_SNODE*> row;
        for (AG_SNODE* q = r; q != nullptr; q = q->unext)
            row.push_back(q);
        if (row.size() != static_cast<size_t>(m + 2))
            continue;
        for (int g = 0; g < n; ++g)
            row[static_cast<size_t>(m + 1)]->Pw[g] = row[static_cast<size_t>(m)]->Pw[g];
        for (int i = m; i >= 1; --i) {
            const double a = static_cast<double>(i) / (m + 1);
            double* Pi = row[static_cast<size_t>(i)]->Pw;
            const double* Pp = row[static_cast<size_t>(i - 1)]->Pw;
            for (int g = 0; g < n; ++g)
                Pi[g] = a * Pp[g] + (1.0 - a) * Pi[g];
        }
    }
    S->mu = m + 1;
    if (plain)
        ag_srf_to_nonhomogeneous(S);
    ag_attr_free_all(&S->attr);
    S->node = S->node0;
    (void)ag_box_reset(S);
    return 1;
}

} // namespace

int ag_srf_bezier_elevate(AG_SURFACE* srf, int dir) {
    if (!srfUsable(srf) || (dir != 0 && dir != 1))
        return 0;
    if (dir == 0)
        return elevateBezierU(srf);
    ag_srf_swap_uv(srf);
    const int r = elevateBezierU(srf);
    ag_srf_swap_uv(srf);
    return r;
}

void ag_snode_link_rows(AG_SNODE* a, AG_SNODE* b) {
    if (a == nullptr || b == nullptr)
        return;
    for (AG_SNODE *p = a, *q = b; p != nullptr && q != nullptr; p = p->uprev, q = q->uprev)
        elevateLinkPair(p, q);
    for (AG_SNODE *p = a->unext, *q = b->unext; p != nullptr && q != nullptr;
         p = p->unext, q = q->unext)
        elevateLinkPair(p, q);
}

namespace {

// The row through n from its first node.
std::vector<AG_SNODE*> elevateRowNodes(AG_SNODE* n) {
    while (n->uprev != nullptr)
        n = n->uprev;
    std::vector<AG_SNODE*> out;
    for (; n != nullptr; n = n->unext)
        out.push_back(n);
    return out;
}

} // namespace

AG_SNODE* ag_snode_row_elevate(AG_SURFACE* S, AG_SURFACE* R, int with_points, int* count) {
    if (count != nullptr)
        *count = 0;
    if (!srfUsable(S) || R == nullptr || R->node == nullptr || S->mu >= kElevateMaxDegree)
        return nullptr;
    const int m = S->mu, dim = S->dim, kind = srfRatKind(S);
    const size_t width = static_cast<size_t>(srfWidth(S));
    const std::vector<AG_SNODE*> row = elevateRowNodes(R->node);
    // Group ends: the last node of every run sharing a u knot pointer.
    std::vector<size_t> ends;
    for (size_t i = 0; i < row.size(); ++i) {
        if (row[i]->u == nullptr)
            return nullptr;
        if (i + 1 == row.size() || row[i + 1]->u != row[i]->u)
            ends.push_back(i);
    }
    // Clamped ends: the first and last runs hold the degree's multiplicity.
    const int n = static_cast<int>(row.size()) - 2 * m + 1;
    if (n < 1 || ends.size() < 2 || ends.front() + 1 != static_cast<size_t>(m) ||
        row.size() - ends[ends.size() - 2] - 1 != static_cast<size_t>(m))
        return nullptr;
    std::vector<double> raised;
    if (with_points != 0) {
        // The row as a curve in homogeneous coordinates, raised as a whole.
        std::vector<double> U, P;
        for (AG_SNODE* x : row)
            U.push_back(*x->u);
        for (size_t i = static_cast<size_t>(m - 1); i < row.size(); ++i) {
            const double* Pw = row[i]->Pw;
            if (Pw == nullptr)
                return nullptr;
            const double w = kind != 0 ? Pw[dim] : 1.0;
            for (int g = 0; g < dim; ++g)
                P.push_back(kind == 1 ? Pw[g] * w : Pw[g]);
            if (kind != 0)
                P.push_back(w);
        }
        int status = 0;
        AG_SPLINE* bs = ag_spline_from_data(m, n, U.data(), static_cast<int>(width), P.data(),
                                            static_cast<int>(width), 0, &status);
        if (bs == nullptr)
            return nullptr;
        AG_SPLINE* up = ag_spline_elevate(bs);
        ag_spline_free(&bs);
        if (up == nullptr)
            return nullptr;
        for (AG_CNODE* c = up->node0; c != nullptr && c->Pw != nullptr; c = c->next) {
            const double w = kind != 0 ? c->Pw[dim] : 1.0;
            for (int g = 0; g < dim; ++g)
                raised.push_back(kind == 1 ? c->Pw[g] / w : c->Pw[g]);
            if (kind != 0)
                raised.push_back(w);
        }
        ag_spline_free(&up);
        if (raised.size() != (row.size() + ends.size() - static_cast<size_t>(m)) * width)
            return nullptr;
    }
    // Every new node is had before the row changes.
    std::vector<AG_SNODE*> fresh;
    for (size_t g = 0; g < ends.size(); ++g) {
        double* Pw = with_points != 0 ? ag_dbl_alloc(width) : nullptr;
        AG_SNODE* x = (with_points == 0 || Pw != nullptr)
                          ? ag_snode_new(nullptr, nullptr, nullptr, nullptr, Pw, nullptr, nullptr)
                          : nullptr;
        if (x == nullptr) {
            if (Pw != nullptr)
                ag_dbl_free(&Pw, width);
            elevateDropNodes(fresh, width);
            return nullptr;
        }
        fresh.push_back(x);
    }
    for (size_t g = 0; g < ends.size(); ++g) {
        AG_SNODE* a = row[ends[g]];
        AG_SNODE* x = fresh[g];
        x->u = a->u;
        x->v = a->v;
        x->uprev = a;
        x->unext = a->unext;
        if (a->unext != nullptr)
            a->unext->uprev = x;
        a->unext = x;
    }
    // The nodes of the first run become knot-only; the new node after it
    // is the row's first control point.
    AG_SNODE* first = fresh.front();
    for (AG_SNODE* x = first->uprev; x != nullptr; x = x->uprev)
        if (x->Pw != nullptr)
            ag_dbl_free(&x->Pw, width);
    if (with_points != 0) {
        size_t k = 0;
        for (AG_SNODE* x = first; x != nullptr; x = x->unext, k += width)
            for (size_t g = 0; g < width; ++g)
                x->Pw[g] = raised[k + g];
    }
    if (count != nullptr)
        *count = static_cast<int>(ends.size());
    return first;
}
