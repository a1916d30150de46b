/*
 * Writes a surface to a stream and rebuilds it from one. The record is twelve integers, the u knot
 * pairs, the v knot pairs, the control points row by row from the bottom, and the box; both
 * functions must keep this order. Writing checks the whole grid before the first value goes out.
 * Reading takes in all the data first, then makes the bottom row, the left column and the
 * remaining rows, and attaches the control points last, once gridOf has accepted the links.
 */
#include "Components/Geometry/Objects/agSurfaceClassPrivate.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agStream.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agSurfaceGridPrivate.h"

#include <cstdint>
#include <vector>

namespace {

// Knots of one direction as (multiplicity, value) pairs along a row or a
// column; false when the line is shorter than count or a pointer is null.
bool srfKnotPairs(AG_SNODE* start, bool uDir, int count, std::vector<int>& mult,
                  std::vector<double>& value) {
    // A run ends where the knot pointer changes, even if the next value is equal. Storing runs
    // rather than single knots lets read give each run one shared value again.
    AG_SNODE* nd = start;
    int seen = 0;
    while (seen < count) {
        if (nd == nullptr)
            return false;
        double* k = uDir ? nd->u : nd->v;
        if (k == nullptr)
            return false;
        int m = 0;
        // The seen < count test keeps a run from going past the expected number of nodes.
        while (nd != nullptr && seen < count && (uDir ? nd->u : nd->v) == k) {
            ++m;
            ++seen;
            nd = uDir ? nd->unext : nd->vnext;
        }
        mult.push_back(m);
        value.push_back(*k);
    }
    return true;
}

// Reads (multiplicity, value) pairs until they add up to total; each
// multiplicity 1..degree. False on a short read or a bad count.
bool srfReadPairs(void* stream, int degree, int total, std::vector<int>& mult,
                  std::vector<double>& value) {
    // The pairs must meet total exactly. With degree 3 and two spans total is 2 + 6 - 1 = 7, so
    // multiplicities 3, 1, 3 are accepted, while 3, 3, 3 fails at the third pair with a sum of 9.
    int sum = 0;
    while (sum < total) {
        int m = 0;
        double v = 0.0;
        if (ag_fread_ints(&m, 1, stream) != 1 || m < 1 || m > degree ||
            ag_fread_doubles(&v, 1, stream) != 1)
            return false;
        sum += m;
        if (sum > total)
            return false;
        mult.push_back(m);
        value.push_back(v);
    }
    return true;
}

// A new knot value and the first node that holds it; the value is freed
// again when the node cannot be made.
AG_SNODE* srfNodeWithKnots(AG_SNODE* uprev, AG_SNODE* vprev, double* u, double* v) {
    return ag_services.snode_new(nullptr, uprev, nullptr, vprev, nullptr, u, v);
}

double* srfNewKnot(double value) {
    double* k = ag_dbl_alloc(1);
    if (k != nullptr)
        *k = value;
    return k;
}

} // namespace

namespace agsrfclass {

// Returns 0 or -1. A surface refused by the checks leaves the stream untouched, but a failed write
// can leave part of a record behind.
int write(void* ob, void* stream) {
    auto* S = static_cast<AG_SURFACE*>(ob);
    // Only what read accepts is written.
    if (S->dim < 1 || S->mu < 1 || S->mv < 1 || S->nu < 1 || S->nv < 1 || S->formu < 0 ||
        S->formu > 2 || S->formv < 0 || S->formv > 2 || S->ratu < -1 || S->ratu > 1 ||
        S->ratv < -1 || S->ratv > 1 || S->poleu < 0 || S->poleu > 3 || S->polev < 0 ||
        S->polev > 3 || S->node0 == nullptr || S->noden == nullptr)
        return -1;
    agsgrid::Grid g;
    if (!agsgrid::gridOf(S, g))
        return -1;
    std::vector<int> um, vm;
    std::vector<double> uv, vv;
    AG_SNODE* corner = g.at(0, 0);
    if (!srfKnotPairs(corner, true, agsgrid::uCount(S), um, uv) ||
        !srfKnotPairs(corner, false, agsgrid::vCount(S), vm, vv))
        return -1;
    // srfReadPairs refuses a multiplicity above the degree, so such a surface must not be written.
    for (int m : um)
        if (m > S->mu)
            return -1;
    for (int m : vm)
        if (m > S->mv)
            return -1;
    // There are nu + mu control points along u but nu + 2 mu - 1 nodes; the first mu - 1 columns
    // and mv - 1 rows carry knots only and are not part of the net.
    const int ni = S->nu + S->mu, nj = S->nv + S->mv;
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i)
            if (agsgrid::cp(g, S, i, j) == nullptr)
                return -1;
    const int head[12] = {S->dim, S->formu, S->formv, S->stype, S->mu,    S->mv,
                          S->nu,  S->nv,    S->ratu,  S->ratv,  S->poleu, S->polev};
    if (ag_fwrite_ints(head, 12, stream) != 12)
        return -1;
    for (size_t i = 0; i < um.size(); ++i)
        if (ag_fwrite_ints(&um[i], 1, stream) != 1 || ag_fwrite_doubles(&uv[i], 1, stream) != 1)
            return -1;
    for (size_t i = 0; i < vm.size(); ++i)
        if (ag_fwrite_ints(&vm[i], 1, stream) != 1 || ag_fwrite_doubles(&vv[i], 1, stream) != 1)
            return -1;
    const int width = agsgrid::width(S);
    for (int j = 0; j < nj; ++j)
        for (int i = 0; i < ni; ++i)
            if (ag_fwrite_doubles(agsgrid::cp(g, S, i, j), width, stream) != width)
                return -1;
    return ag_box_write(S->box, S->dim, stream);
}

// Expects a surface with node0 still null, since the first node made is stored there only in that
// case. After a failure past the point where the fields are set, the partly built grid stays in
// the surface for its owner to free.
int read(void* stream, void* ob) {
    auto* S = static_cast<AG_SURFACE*>(ob);
    int h[12];
    if (ag_fread_ints(h, 12, stream) != 12)
        return -1;
    const int dim = h[0], formu = h[1], formv = h[2], mu = h[4], mv = h[5], nu = h[6], nv = h[7];
    const int ratu = h[8], ratv = h[9], poleu = h[10], polev = h[11];
    // Degrees are bounded as for splines, so that one knot pair cannot ask
    // for more nodes than any surface has.
    if (dim <= 0 || formu < 0 || formu > 2 || formv < 0 || formv > 2 || mu <= 0 || mv <= 0 ||
        nu <= 0 || nv <= 0 || mu > AG_MAX_DEGREE || mv > AG_MAX_DEGREE || ratu < -1 || ratu > 1 ||
        ratv < -1 || ratv > 1 || poleu < 0 || poleu > 3 || polev < 0 || polev > 3)
        return -1;
    // The counts are worked out in 64 bits because nu near the int limit plus twice the degree
    // would overflow an int.
    const int64_t NU = static_cast<int64_t>(nu) + 2 * static_cast<int64_t>(mu) - 1;
    const int64_t NV = static_cast<int64_t>(nv) + 2 * static_cast<int64_t>(mv) - 1;
    if (NU > INT32_MAX || NV > INT32_MAX)
        return -1;
    std::vector<int> um, vm;
    std::vector<double> uv, vv;
    if (!srfReadPairs(stream, mu, static_cast<int>(NU), um, uv) ||
        !srfReadPairs(stream, mv, static_cast<int>(NV), vm, vv))
        return -1;
    // The control points and the box are read before any node is made, so
    // that counts larger than the stream fail without a grid of that size.
    const size_t width = static_cast<size_t>(dim) + (ratu != 0 || ratv != 0 ? 1 : 0);
    const size_t ni = static_cast<size_t>(nu) + static_cast<size_t>(mu);
    const size_t nj = static_cast<size_t>(nv) + static_cast<size_t>(mv);
    // Both products are tested by division, so neither ni * nj nor the size in bytes can wrap
    // around.
    if (ni > SIZE_MAX / nj || ni * nj > SIZE_MAX / sizeof(double) / width)
        return -1;
    const size_t values = ni * nj * width;
    double* points = ag_fread_doubles_new(values, stream);
    if (points == nullptr)
        return -1;
    AG_BOX* box = nullptr;
    if (ag_box_read_owned(stream, dim, &box) != 0 || ag_services.snode_new == nullptr) {
        ag_box_free(&box, dim);
        ag_dbl_free(&points, values);
        return -1;
    }

    S->dim = dim;
    S->formu = formu;
    S->formv = formv;
    S->stype = h[3];
    S->mu = mu;
    S->mv = mv;
    S->nu = nu;
    S->nv = nv;
    S->ratu = ratu;
    S->ratv = ratv;
    S->poleu = poleu;
    S->polev = polev;
    // The surface owns the box from here on; the failure paths below free only points and knots
    // that no node holds.
    S->box = box;

    // The bottom row; node0 holds the grid from its first node on, so that
    // the surface's free finds whatever was built when a step fails.
    bool ok = true;
    // One v value serves the whole bottom row, and each u value serves all nodes of its run, so
    // the sharing that write looks for is restored.
    double* vBottom = srfNewKnot(vv[0]);
    std::vector<AG_SNODE*> bottom;
    for (size_t p = 0; ok && p < um.size(); ++p) {
        double* u = srfNewKnot(uv[p]);
        for (int k = 0; ok && k < um[p]; ++k) {
            AG_SNODE* nd = u != nullptr && vBottom != nullptr
                               ? srfNodeWithKnots(bottom.empty() ? nullptr : bottom.back(), nullptr,
                                                  u, vBottom)
                               : nullptr;
            if (nd == nullptr) {
                // With k == 0 no node holds this u yet, so it is freed here. Later in the run the
                // earlier nodes hold it, and freeing it would leave them with a dangling pointer.
                if (k == 0)
                    ag_dbl_free(&u, 1);
                ok = false;
                break;
            }
            bottom.push_back(nd);
            if (S->node0 == nullptr)
                S->node0 = nd;
        }
    }
    // Once one node exists, vBottom belongs to the grid.
    if (bottom.empty())
        ag_dbl_free(&vBottom, 1);
    // The left column above the corner.
    std::vector<AG_SNODE*> column;
    if (ok)
        column.push_back(bottom.front());
    for (size_t p = 0; ok && p < vm.size(); ++p) {
        double* v = p == 0 ? vBottom : srfNewKnot(vv[p]);
        // The corner already uses the first knot of the first run, so that run starts at 1; it
        // takes vBottom instead of a new value.
        for (int k = p == 0 ? 1 : 0; ok && k < vm[p]; ++k) {
            AG_SNODE* nd = v != nullptr
                               ? srfNodeWithKnots(nullptr, column.back(), bottom.front()->u, v)
                               : nullptr;
            if (nd == nullptr) {
                if (k == 0 && p > 0)
                    ag_dbl_free(&v, 1);
                ok = false;
                break;
            }
            column.push_back(nd);
        }
    }
    // Every further row, node by node above the row below.
    std::vector<AG_SNODE*> below = bottom;
    for (size_t r = 1; ok && r < column.size(); ++r) {
        std::vector<AG_SNODE*> row{column[r]};
        for (size_t c = 1; ok && c < below.size(); ++c) {
            // Each node borrows u from the node below and v from the row's first node. No knots
            // are allocated here, so a failure leaves none to free.
            AG_SNODE* nd = ag_services.snode_new(nullptr, row.back(), nullptr, below[c], nullptr,
                                                 below[c]->u, column[r]->v);
            if (nd == nullptr) {
                ok = false;
                break;
            }
            row.push_back(nd);
        }
        below = std::move(row);
    }
    agsgrid::Grid g;
    if (ok) {
        // With mu = mv = 3, nu = 2 and nv = 1, node0 is at column 2, row 2 and noden at column 4,
        // row 3, the places gridOf checks.
        AG_SNODE* n0 = bottom[static_cast<size_t>(mu - 1)];
        for (int j = 0; j < mv - 1 && n0 != nullptr; ++j)
            n0 = n0->vnext;
        AG_SNODE* nn = n0;
        // If the climb fails, node0 goes back to the corner so that the nodes can still be reached
        // from it.
        if (n0 == nullptr)
            n0 = bottom.front();
        for (int i = 0; i < nu && nn != nullptr; ++i)
            nn = nn->unext;
        for (int j = 0; j < nv && nn != nullptr; ++j)
            nn = nn->vnext;
        S->node0 = n0;
        S->noden = nn;
        S->node = n0;
        ok = nn != nullptr && agsgrid::gridOf(S, g);
    }
    const double* P = points;
    for (size_t j = 0; ok && j < nj; ++j)
        for (size_t i = 0; ok && i < ni; ++i, P += width) {
            // The offsets skip the knot-only columns and rows, in the same order as write's loops,
            // while P moves on by one control point per step.
            AG_SNODE* nd = g.at(mu - 1 + static_cast<int>(i), mv - 1 + static_cast<int>(j));
            nd->Pw = ag_dbl_alloc(width);
            if (nd->Pw == nullptr)
                ok = false;
            else
                ag_v_copy(P, nd->Pw, static_cast<int>(width));
        }
    ag_dbl_free(&points, values);
    return ok ? 0 : -1;
}

} // namespace agsrfclass
