#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agSrfArrayCompat.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <cmath>
#include <utility>
#include <vector>

using namespace agalg;

namespace {

// One direction of the grid: its links and its knot pointer.
struct OrientDir {
    bool v;
    AG_SNODE* next(AG_SNODE* n) const { return v ? n->vnext : n->unext; }
    AG_SNODE* prev(AG_SNODE* n) const { return v ? n->vprev : n->uprev; }
    AG_SNODE* across(AG_SNODE* n) const { return v ? n->unext : n->vnext; }
    AG_SNODE* acrossPrev(AG_SNODE* n) const { return v ? n->uprev : n->vprev; }
    double*& knot(AG_SNODE* n) const { return v ? n->v : n->u; }
};

// The line of nodes through n along the direction, from its first node.
std::vector<AG_SNODE*> orientLine(AG_SNODE* n, const OrientDir& d) {
    while (d.prev(n) != nullptr)
        n = d.prev(n);
    std::vector<AG_SNODE*> out;
    for (; n != nullptr; n = d.next(n))
        out.push_back(n);
    return out;
}

// Every line of the grid along the direction, across from the first one.
std::vector<std::vector<AG_SNODE*>> orientLines(AG_SURFACE* srf, const OrientDir& d) {
    AG_SNODE* n = srf->node0;
    while (d.acrossPrev(n) != nullptr)
        n = d.acrossPrev(n);
    std::vector<std::vector<AG_SNODE*>> out;
    for (; n != nullptr; n = d.across(n))
        out.push_back(orientLine(n, d));
    return out;
}

// The first node of the line through n along the direction.
AG_SNODE* orientLineStart(AG_SNODE* n, const OrientDir& d) {
    while (d.prev(n) != nullptr)
        n = d.prev(n);
    return n;
}

// The first node of the first line: the grid's corner on that side.
AG_SNODE* orientCorner(AG_SURFACE* srf, const OrientDir& d) {
    AG_SNODE* n = srf->node0;
    while (d.acrossPrev(n) != nullptr)
        n = d.acrossPrev(n);
    return orientLineStart(n, d);
}

// Every line along the direction holds n + 2m - 1 nodes, and the first
// line's nodes all have a knot. Walked in place: small grids are edited
// often (a revolve turns its new surface), and lists of the lines cost
// more than the edit.
bool orientGridOk(AG_SURFACE* srf, const OrientDir& d) {
    if (!srfUsable(srf))
        return false;
    const int m = d.v ? srf->mv : srf->mu, n = d.v ? srf->nv : srf->nu;
    const long want = static_cast<long>(n) + 2L * m - 1;
    AG_SNODE* across = srf->node0;
    while (d.acrossPrev(across) != nullptr)
        across = d.acrossPrev(across);
    bool first = true;
    for (; across != nullptr; across = d.across(across)) {
        long len = 0;
        for (AG_SNODE* nd = orientLineStart(across, d); nd != nullptr; nd = d.next(nd)) {
            if (first && d.knot(nd) == nullptr)
                return false;
            if (++len > want)
                return false;
        }
        if (len != want)
            return false;
        first = false;
    }
    return !first;
}

int orientReparam(AG_SURFACE* srf, double a, double b, const OrientDir& d) {
    if (!std::isfinite(a) || !std::isfinite(b) || !(a < b) || !orientGridOk(srf, d))
        return 0;
    const double lo = *d.knot(srf->node0), hi = *d.knot(srf->noden);
    if (!(lo < hi))
        return 0;
    ag_attr_free_all(&srf->attr);
    double* last = nullptr;
    for (AG_SNODE* nd = orientLineStart(srf->node0, d); nd != nullptr; nd = d.next(nd)) {
        double* t = d.knot(nd);
        if (t == last)
            continue;
        const double f = (*t - lo) / (hi - lo);
        *t = a * (1.0 - f) + b * f;
        last = t;
    }
    *d.knot(srf->node0) = a;
    *d.knot(srf->noden) = b;
    return 1;
}

int orientReverse(AG_SURFACE* srf, const OrientDir& d) {
    if (!orientGridOk(srf, d))
        return -1;
    ag_attr_free_all(&srf->attr);
    const int m = d.v ? srf->mv : srf->mu, n = d.v ? srf->nv : srf->nu;
    const auto lines = orientLines(srf, d);
    // The knots: every distinct value negated once, the pointers mirrored
    // so that the sharing pattern is mirrored with them.
    const auto& first = orientLine(srf->node0, d);
    std::vector<double*> ptr;
    for (AG_SNODE* nd : first)
        ptr.push_back(d.knot(nd));
    double* last = nullptr;
    for (double* t : ptr) {
        if (t != last)
            *t = -*t;
        last = t;
    }
    const size_t len = ptr.size();
    for (const auto& line : lines)
        for (size_t i = 0; i < len; ++i)
            d.knot(line[i]) = ptr[len - 1 - i];
    // The control points sit in the n + m columns from node0's column on.
    const size_t c0 = static_cast<size_t>(m - 1);
    const size_t count = static_cast<size_t>(n + m);
    for (const auto& line : lines) {
        if (line[c0]->Pw == nullptr)
            continue;
        for (size_t i = 0; i < count / 2; ++i)
            std::swap(line[c0 + i]->Pw, line[c0 + count - 1 - i]->Pw);
    }
    int& pole = d.v ? srf->polev : srf->poleu;
    pole = ((pole & 1) << 1) | ((pole & 2) >> 1);
    return 0;
}

double orientSnap(AG_SURFACE* srf, double x, double rel, const OrientDir& d) {
    if (!srfUsable(srf) || !std::isfinite(x))
        return x;
    const double lo = *d.knot(srf->node0), hi = *d.knot(srf->noden);
    double best = x, dist = 1e100;
    for (AG_SNODE* nd = srf->node0; nd != nullptr; nd = d.next(nd)) {
        if (d.knot(nd) != nullptr && std::fabs(*d.knot(nd) - x) < dist) {
            dist = std::fabs(*d.knot(nd) - x);
            best = *d.knot(nd);
        }
        if (nd == srf->noden)
            break;
    }
    return dist < rel * (hi - lo) ? best : x;
}

} // namespace

int ag_srf_reparam_u(AG_SURFACE* srf, double a, double b) {
    return orientReparam(srf, a, b, OrientDir{false});
}

int ag_srf_reparam_v(AG_SURFACE* srf, double a, double b) {
    return orientReparam(srf, a, b, OrientDir{true});
}

int ag_srf_reparam(AG_SURFACE* srf, int flag, double a, double b) {
    return flag != 0 ? ag_srf_reparam_v(srf, a, b) : ag_srf_reparam_u(srf, a, b);
}

void ag_srf_shift_u(double x, AG_SURFACE* srf) {
    if (srfUsable(srf))
        (void)ag_srf_reparam_u(srf, x, x + (*srf->noden->u - *srf->node0->u));
}

void ag_srf_shift_v(double x, AG_SURFACE* srf) {
    if (srfUsable(srf))
        (void)ag_srf_reparam_v(srf, x, x + (*srf->noden->v - *srf->node0->v));
}

int ag_srf_reverse_u(AG_SURFACE* srf) {
    return orientReverse(srf, OrientDir{false});
}

int ag_srf_reverse_v(AG_SURFACE* srf) {
    return orientReverse(srf, OrientDir{true});
}

void ag_srf_swap_uv(AG_SURFACE* srf) {
    if (!orientGridOk(srf, OrientDir{false}) || !orientGridOk(srf, OrientDir{true}))
        return;
    // Row by row from the corner, each next node read before the node's
    // own links are turned (a node's turn changes no other node).
    for (AG_SNODE* row = orientCorner(srf, OrientDir{false}); row != nullptr;) {
        AG_SNODE* nextRow = row->vnext;
        for (AG_SNODE* nd = row; nd != nullptr;) {
            AG_SNODE* next = nd->unext;
            std::swap(nd->unext, nd->vnext);
            std::swap(nd->uprev, nd->vprev);
            std::swap(nd->u, nd->v);
            nd = next;
        }
        row = nextRow;
    }
    std::swap(srf->mu, srf->mv);
    std::swap(srf->nu, srf->nv);
    std::swap(srf->ratu, srf->ratv);
    std::swap(srf->formu, srf->formv);
    std::swap(srf->poleu, srf->polev);
    ag_attr_free_all(&srf->attr);
}

int ag_srf_domain(AG_SURFACE* srf, double* u, double* v) {
    if (!srfUsable(srf))
        return -1;
    if (u != nullptr) {
        u[0] = *srf->node0->u;
        u[1] = *srf->noden->u;
    }
    if (v != nullptr) {
        v[0] = *srf->node0->v;
        v[1] = *srf->noden->v;
    }
    return 0;
}

double ag_srf_snap_u(AG_SURFACE* srf, double u, double rel) {
    return orientSnap(srf, u, rel, OrientDir{false});
}

double ag_srf_snap_v(AG_SURFACE* srf, double v, double rel) {
    return orientSnap(srf, v, rel, OrientDir{true});
}

namespace {

double orientDist(AG_SURFACE* srf, double u, double v, const double* X) {
    double P[3] = {0, 0, 0};
    if (ag_srf_point(u, v, srf, P) < 0)
        return 1e300;
    double d = 0.0;
    for (int g = 0; g < 3; ++g)
        d += (P[g] - X[g]) * (P[g] - X[g]);
    return std::sqrt(d);
}

} // namespace

int ag_srf_orient_corners(AG_SURFACE* srf, const double* P, const double* Q) {
    if (!srfUsable(srf) || srf->dim != 3 || P == nullptr || Q == nullptr)
        return -1;
    double u[2], v[2];
    (void)ag_srf_domain(srf, u, v);
    const double d00 = orientDist(srf, u[0], v[0], P), d10 = orientDist(srf, u[1], v[0], P);
    const double d11 = orientDist(srf, u[1], v[1], P), d01 = orientDist(srf, u[0], v[1], P);
    if (std::fmin(std::fmin(d00, d10), std::fmin(d11, d01)) > ag_tol_point)
        return -1;
    bool ru = false, rv = false;
    if (d01 < d00 && d01 < d10 && d01 < d11) {
        rv = true;
    } else if (d11 < std::fmin(d00, d10)) {
        ru = rv = true;
    } else if (!(d10 >= d00)) {
        ru = true;
    }
    if (ru)
        (void)ag_srf_reverse_u(srf);
    if (rv)
        (void)ag_srf_reverse_v(srf);
    (void)ag_srf_domain(srf, u, v);
    const double e10 = orientDist(srf, u[1], v[0], Q), e11 = orientDist(srf, u[1], v[1], Q);
    const double e01 = orientDist(srf, u[0], v[1], Q);
    const bool e01Nearest = e01 < std::fmin(e10, e11);
    const bool e11Nearest = !e01Nearest && e11 < e10;
    if (std::fmin(std::fmin(e10, e11), e01) > ag_tol_point || e11Nearest) {
        if (rv)
            (void)ag_srf_reverse_v(srf);
        if (ru)
            (void)ag_srf_reverse_u(srf);
        return -1;
    }
    const double lu = u[1] - u[0], lv = v[1] - v[0];
    if (e01Nearest)
        ag_srf_swap_uv(srf);
    // The lengths measured before any exchange.
    (void)ag_srf_reparam_u(srf, 0.0, lu);
    (void)ag_srf_reparam_v(srf, 0.0, lv);
    return 0;
}

int ag_srf_pair_match(AG_SURFACE** A, AG_SURFACE** B, int* code) {
    int failed = 0;
    if (A == nullptr || B == nullptr || !srfUsable(*A) || !srfUsable(*B) || *A == *B) {
        if (code != nullptr)
            *code = 0;
        return -1;
    }
    // As a column of two the u knots are shared and B's v domain is placed
    // after A's; as a row of two the v knots are shared. Each arrangement
    // runs clamping, degrees, rational form, domains and knots.
    AG_SURFACE* top[1] = {*A};
    AG_SURFACE* bottom[1] = {*B};
    AG_SURFACE** column[2] = {top, bottom};
    int status = 0;
    ag_srf_array_compat(column, 1, 2, -7, &status);
    if (status != 0)
        failed = 1;
    AG_SURFACE* pair[2] = {*A, *B};
    AG_SURFACE** row[1] = {pair};
    ag_srf_array_compat(row, 2, 1, -7, &status);
    if (status != 0 && failed == 0)
        failed = 2;
    (void)ag_box_reset(*A);
    (void)ag_box_reset(*B);
    double u[2], v[2];
    (void)ag_srf_domain(*A, u, v);
    (void)ag_srf_reparam_u(*B, u[0], u[1]);
    (void)ag_srf_reparam_v(*B, v[0], v[1]);
    if (code != nullptr)
        *code = failed;
    return failed != 0 ? -1 : 0;
}
