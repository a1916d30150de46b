// Geometric conditions and energy terms of the fitting system, and the
// samplers that place the energy terms along curves and surfaces.

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agFit.h"
#include "Components/Geometry/Surfaces/agFitPrivate.h"
#include "Components/Geometry/Surfaces/agFitSurfaces.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Shared precondition of the condition functions. The tests run left to right, so a null fit is
// never dereferenced, and block must lie in 0..nblocks - 1.
bool condUsable(const AG_FIT* fit, int block) {
    return fit != nullptr && fit->sys != nullptr && block >= 0 && block < fit->nblocks;
}

// One row: x_c . D B_c summed over the coordinates (x given per coordinate),
// right-hand side r, ended hard (w null) or as least squares.
int condDotRow(AG_FIT* fit, int block, const double* param, const int* deriv, const double* x,
               double r, const double* w) {
    int st = 0;
    ag_fit_row_dot(fit, 1, x, block, param, deriv, &st);
    if (st != 0) {
        // A row that could not be built is reset, not ended, and reported as 1 whatever the code
        // was. A caller that stops on 911 therefore reacts only to codes from ending a row.
        ag_fit_row_reset(fit->sys, nullptr);
        return 1;
    }
    ag_fit_rhs_add_scalar(fit, r);
    if (w != nullptr)
        ag_fit_end_lsq(fit, *w, &st);
    else
        ag_fit_end_hard(fit, &st);
    return st;
}

// The first-derivative request along direction i of the block.
void condDerivAlong(const AG_FIT_BLOCK* B, int i, int* deriv) {
    // Callers pass an array of 16 entries, so the bound on d keeps the writes inside it. With two
    // directions and i = 1 the request is {0, 1}.
    for (int d = 0; d < B->ndir && d < 16; ++d)
        deriv[d] = d == i ? 1 : 0;
}

// Writes one row n . dX/dt_i = 0 per parameter direction: one for a curve, two for a surface. A
// null w makes the rows hard. A row mixes the coordinates in one equation, and a fit with its
// vector flag set is refused with -1.
void condPerp(AG_FIT* fit, int block, const double* param, const double* n, const double* w,
              int* status) {
    if (!condUsable(fit, block) || n == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    if (fit->vector != 0) {
        ag_fit_status(status, -1);
        return;
    }
    const AG_FIT_BLOCK* B = fit->blocks[block];
    // The largest code seen is what gets reported; a row that fails does not keep the remaining
    // directions from being added.
    int worst = 0;
    for (int i = 0; i < B->ndir; ++i) {
        int deriv[16];
        condDerivAlong(B, i, deriv);
        const int st = condDotRow(fit, block, param, deriv, n, 0, w);
        if (st > worst)
            worst = st;
    }
    ag_fit_status(status, worst);
}

// Makes the derivative X parallel to v without fixing its length or sign. Row i reads (v . X) v_i
// - |v|^2 X_i = 0, and all rows hold together exactly when X is a multiple of v. The least-squares
// form writes all dim rows, the hard form dim - 1.
void condParallel(AG_FIT* fit, int block, const double* param, const int* deriv, const double* v,
                  const double* w, int* status) {
    if (!condUsable(fit, block) || v == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    if (fit->vector != 0) {
        ag_fit_status(status, -1);
        return;
    }
    const int dim = fit->blocks[block]->dim;
    // h becomes |v|^2 and big the index of the component largest in size. Ties keep the earlier
    // index.
    double h = 0;
    int big = 0;
    for (int c = 0; c < dim; ++c) {
        h += v[c] * v[c];
        if (std::fabs(v[c]) > std::fabs(v[big]))
            big = c;
    }
    ag_fit_status(status, 0);
    // A zero v names no direction, so the hard form adds no rows and this is not treated as an
    // error.
    if (w == nullptr && h == 0)
        return;
    std::vector<double> x(static_cast<size_t>(dim));
    int worst = 0;
    for (int i = 0; i < dim; ++i) {
        // The hard form leaves out the row of the largest component: the
        // others already hold dim - 1 independent conditions.
        if (w == nullptr && i == big)
            continue;
        // For v = (0, 0, 2), h is 4: row 0 is (-4, 0, 0), row 1 is (0, -4, 0), and row 2 is all
        // zero because 2 * 2 - 4 = 0. Here big is 2, so the hard form drops just that empty row.
        for (int c = 0; c < dim; ++c)
            x[static_cast<size_t>(c)] = v[c] * v[i] - (c == i ? h : 0.0);
        const int st = condDotRow(fit, block, param, deriv, x.data(), 0, w);
        if (st > worst)
            worst = st;
        // Code 911 ends the loop at once; after other codes the remaining rows are still tried.
        if (st == 911)
            break;
    }
    ag_fit_status(status, worst);
}

// The unit perpendiculars of d in 2 or 3 dimensions; their count, or -3.
int condPerpendiculars(const double* d, int dim, double p[2][3]) {
    if (dim == 2) {
        // The perpendicular is d turned by a quarter and scaled to length 1: (3, 4) gives (-0.8,
        // 0.6). Writing the test as !(len > 0) also rejects a NaN length.
        const double len = std::hypot(d[0], d[1]);
        if (!(len > 0))
            return 0;
        p[0][0] = -d[1] / len;
        p[0][1] = d[0] / len;
        return 1;
    }
    if (dim == 3) {
        // T only receives the frame's first vector and is dropped. A null result means d gave no
        // frame; it counts as 0 perpendiculars, so callers add no rows, while the negative result
        // for other dimensions is passed on as an error.
        double T[3];
        if (ag_v_frame3(d, T, p[0], p[1]) == nullptr)
            return 0;
        return 2;
    }
    return -3;
}

// Holds the block's point on the line through Q along d by fixing its component along each
// perpendicular p of d: p . X = p . Q. The position along d stays free. For Q = (1, 2) and d = (1,
// 0), p is (0, 1) and r is 2, so the single row says y = 2.
void condOnLine(AG_FIT* fit, int block, const double* param, const double* Q, const double* d,
                const double* w, int* status) {
    if (!condUsable(fit, block) || Q == nullptr || d == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    if (fit->vector != 0) {
        ag_fit_status(status, -1);
        return;
    }
    const int dim = fit->blocks[block]->dim;
    double p[2][3] = {};
    const int np = condPerpendiculars(d, dim, p);
    if (np < 0) {
        ag_fit_status(status, -3);
        return;
    }
    int worst = 0;
    for (int k = 0; k < np; ++k) {
        double r = 0;
        for (int c = 0; c < dim; ++c)
            r += p[k][c] * Q[c];
        const int st = condDotRow(fit, block, param, ag_fit_no_deriv, p[k], r, w);
        if (st > worst)
            worst = st;
    }
    ag_fit_status(status, worst);
}

// Holds the curve's first derivative at t to the direction d by making it perpendicular to each
// perpendicular of d. Length and sign stay free, so a derivative pointing along -d satisfies the
// rows too. The object's leading int is its type id, and anything but a spline gives -2 before the
// other checks.
void condTangent(AG_FIT* fit, int block, double t, const double* d, const double* w, int* status) {
    const void* obj = ag_fit_block_object(fit, block);
    if (obj == nullptr || *static_cast<const int*>(obj) != AG_SPLINE_ID) {
        ag_fit_status(status, -2);
        return;
    }
    if (!condUsable(fit, block) || d == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    if (fit->vector != 0) {
        ag_fit_status(status, -1);
        return;
    }
    const int dim = fit->blocks[block]->dim;
    double p[2][3] = {};
    const int np = condPerpendiculars(d, dim, p);
    if (np < 0) {
        ag_fit_status(status, -3);
        return;
    }
    // A curve block has one parameter direction, so the request has a single entry, and &t serves
    // as the parameter array.
    const int first[1] = {1};
    int worst = 0;
    for (int k = 0; k < np; ++k) {
        const int st = condDotRow(fit, block, &t, first, p[k], 0, w);
        if (st > worst)
            worst = st;
    }
    ag_fit_status(status, worst);
}

} // namespace

// Adds the one row v . D X = 0 with weight w, where deriv selects the derivative D. Passing the
// address of the local w is what chooses the least-squares ending in condDotRow.
void ag_fit_dot_lsq(AG_FIT* fit, int block, const double* param, const int* deriv, const double* v,
                    double w, int* status) {
    if (!condUsable(fit, block) || v == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    if (fit->vector != 0) {
        ag_fit_status(status, -1);
        return;
    }
    ag_fit_status(status, condDotRow(fit, block, param, deriv, v, 0, &w));
}

// Same row as the least-squares form; the null weight makes it a hard condition.
void ag_fit_dot_hard(AG_FIT* fit, int block, const double* param, const int* deriv, const double* v,
                     int* status) {
    if (!condUsable(fit, block) || v == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    if (fit->vector != 0) {
        ag_fit_status(status, -1);
        return;
    }
    ag_fit_status(status, condDotRow(fit, block, param, deriv, v, 0, nullptr));
}

// In this and the other least-squares wrappers the weight goes on by address. That address is
// never null, so even a weight of 0 takes the least-squares path and does not turn into a hard
// condition.
void ag_fit_perp_lsq(AG_FIT* fit, int block, const double* param, const double* n, double w,
                     int* status) {
    condPerp(fit, block, param, n, &w, status);
}

void ag_fit_perp_hard(AG_FIT* fit, int block, const double* param, const double* n, int* status) {
    condPerp(fit, block, param, n, nullptr, status);
}

void ag_fit_parallel_lsq(AG_FIT* fit, int block, const double* param, const int* deriv,
                         const double* v, double w, int* status) {
    condParallel(fit, block, param, deriv, v, &w, status);
}

void ag_fit_parallel_hard(AG_FIT* fit, int block, const double* param, const int* deriv,
                          const double* v, int* status) {
    condParallel(fit, block, param, deriv, v, nullptr, status);
}

// The plane through Q with normal r is written as r . X = r . Q. With r = (0, 0, 2) and Q = (5, 5,
// 3) the row is 2 z = 6. r is not normalised, so its length scales the residual and acts together
// with w.
void ag_fit_on_plane_lsq(AG_FIT* fit, int block, const double* param, const double* Q,
                         const double* r, double w, int* status) {
    if (!condUsable(fit, block) || Q == nullptr || r == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    if (fit->vector != 0) {
        ag_fit_status(status, -1);
        return;
    }
    const double rq = ag_v_dot(r, Q, fit->blocks[block]->dim);
    ag_fit_status(status, condDotRow(fit, block, param, ag_fit_no_deriv, r, rq, &w));
}

// For a hard row the length of r has no such effect, since scaling both sides leaves the same
// plane.
void ag_fit_on_plane_hard(AG_FIT* fit, int block, const double* param, const double* Q,
                          const double* r, int* status) {
    if (!condUsable(fit, block) || Q == nullptr || r == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    if (fit->vector != 0) {
        ag_fit_status(status, -1);
        return;
    }
    const double rq = ag_v_dot(r, Q, fit->blocks[block]->dim);
    ag_fit_status(status, condDotRow(fit, block, param, ag_fit_no_deriv, r, rq, nullptr));
}

void ag_fit_on_line_lsq(AG_FIT* fit, int block, const double* param, const double* Q,
                        const double* d, double w, int* status) {
    condOnLine(fit, block, param, Q, d, &w, status);
}

void ag_fit_on_line_hard(AG_FIT* fit, int block, const double* param, const double* Q,
                         const double* d, int* status) {
    condOnLine(fit, block, param, Q, d, nullptr, status);
}

void ag_fit_tangent_lsq(AG_FIT* fit, int block, double t, const double* d, double w, int* status) {
    condTangent(fit, block, t, d, &w, status);
}

void ag_fit_tangent_hard(AG_FIT* fit, int block, double t, const double* d, int* status) {
    condTangent(fit, block, t, d, nullptr, status);
}

// Fills k + 1 coefficients of a k-th difference, scaled to unit length. Without points the spacing
// is taken as uniform: k = 2 gives 1, -2, 1 divided by sqrt(6). With points, there must be k + 1
// of them, and dists, if given, receives the k distances between neighbours; without points dists
// is left untouched.
void ag_fit_diff_coefs(int k, double* const* points, double* coefs, double* dists, int dim) {
    if (k < 0 || coefs == nullptr)
        return;
    if (points == nullptr) {
        for (int i = 0; i <= k; ++i)
            coefs[i] = ((i % 2) != 0 ? -1.0 : 1.0) * ag_binomial(k, i);
    } else {
        // Divided-difference weights over chord-length parameters; the
        // point tolerance keeps coincident points apart.
        std::vector<double> s(static_cast<size_t>(k + 1), 0.0);
        // s accumulates the chord lengths and grows strictly, so no product below contains a zero
        // factor.
        for (int j = 0; j < k; ++j) {
            const double d = ag_v_dist(points[j], points[j + 1], dim);
            if (dists != nullptr)
                dists[j] = d;
            s[static_cast<size_t>(j + 1)] = s[static_cast<size_t>(j)] + d + AG_TOL_PT;
        }
        // For chord lengths 1 and 3, leaving out the tolerance, s is 0, 1, 4 and the weights are
        // 1/4, -1/3, 1/12. They sum to 0, so equal points have no difference.
        for (int i = 0; i <= k; ++i) {
            double p = 1;
            for (int j = 0; j <= k; ++j)
                if (j != i)
                    p *= s[static_cast<size_t>(i)] - s[static_cast<size_t>(j)];
            coefs[i] = 1 / p;
        }
    }
    // Scaling to unit length keeps the size of a row, and with it the meaning of its weight,
    // independent of k and of how far apart the points lie.
    double len = 0;
    for (int i = 0; i <= k; ++i)
        len += coefs[i] * coefs[i];
    len = std::sqrt(len);
    if (len > 0)
        for (int i = 0; i <= k; ++i)
            coefs[i] /= len;
}

// Smooths a block by asking, in the least-squares sense, that k-th differences of its control
// points be small. A nonzero chord spaces each difference by the points' present positions; those
// coefficients are then constants of the rows. A weight of 0 returns before the other arguments
// are checked.
void ag_fit_fair(AG_FIT* fit, int block, double w, int k, int chord, int* status) {
    ag_fit_status(status, 0);
    if (w == 0)
        return;
    if (!condUsable(fit, block) || k < 1) {
        ag_fit_status(status, 1);
        return;
    }
    const AG_FIT_BLOCK* B = fit->blocks[block];
    if (B->ndir > 2 || B->ndir < 1) {
        ag_fit_status(status, 1);
        return;
    }
    // These buffers are shared by all windows and refilled by each. idx holds pointers into
    // idxStore, so idxStore must not be resized while the windows run.
    std::vector<double> coefs(static_cast<size_t>(k + 1));
    std::vector<double*> pts(static_cast<size_t>(k + 1));
    std::vector<int> idxStore(static_cast<size_t>(2 * (k + 1)));
    std::vector<const int*> idx(static_cast<size_t>(k + 1));
    std::vector<int> blocks(static_cast<size_t>(k + 1), block);
    int worst = 0;
    // One window of k + 1 control points stepping (d0, d1) from (o, i).
    auto window = [&](int o, int i, int d0, int d1, double wt) {
        // A control point that cannot be found drops the whole window silently: no row is added
        // and worst is unchanged.
        for (int j = 0; j <= k; ++j) {
            int* at = &idxStore[static_cast<size_t>(2 * j)];
            at[0] = o + j * d0;
            at[1] = i + j * d1;
            idx[static_cast<size_t>(j)] = at;
            pts[static_cast<size_t>(j)] = ag_fit_block_cp_at(B, at);
            if (pts[static_cast<size_t>(j)] == nullptr)
                return;
        }
        ag_fit_diff_coefs(k, chord != 0 ? pts.data() : nullptr, coefs.data(), nullptr, B->dim);
        int st = 0;
        ag_fit_combo_lsq(fit, k + 1, coefs.data(), blocks.data(), idx.data(), nullptr, wt, &st);
        if (st > worst)
            worst = st;
    };
    if (B->ndir == 1) {
        const int N = B->count[0];
        // With N = 5 and k = 2 the windows start at 0, 1 and 2, each weighted w / 5. A block with
        // k or fewer control points gets no rows.
        for (int s = 0; s + k < N; ++s)
            window(s, 0, 1, 0, w / N);
    } else {
        const int N0 = B->count[0], N1 = B->count[1];
        const double wt = w / (N0 * N1);
        for (int o = 0; o < N0; ++o)
            for (int i = 0; i < N1; ++i) {
                // Each start point gives up to three windows: along the second index, along the
                // diagonal and along the first index. A 4 by 4 net with k = 2 yields 8 + 4 + 8 =
                // 20 windows, each weighted w / 16.
                if (i + k < N1)
                    window(o, i, 0, 1, wt);
                if (o + k < N0 && i + k < N1)
                    window(o, i, 1, 1, wt);
                if (o + k < N0)
                    window(o, i, 1, 0, wt);
            }
    }
    ag_fit_status(status, worst);
}

namespace {

// Distinct knots of the domain breakpoints knots[0..spans] into a new array.
double* condDistinct(const double* knots, int spans, int* count) {
    // The array has room for spans + 1 values even if fewer are kept. It must be freed with that
    // capacity and not with count, which is why the samplers record cap.
    double* out = ag_fit_alloc<double>(static_cast<size_t>(spans + 1));
    if (out == nullptr)
        return nullptr;
    // The knots must be in non-decreasing order, as each is compared only with the last one kept:
    // 0, 0, 1, 1, 2 becomes 0, 1, 2.
    int n = 0;
    for (int i = 0; i <= spans; ++i)
        if (n == 0 || knots[i] > out[n - 1])
            out[n++] = knots[i];
    *count = n;
    return out;
}

// Samples per nonempty span. A positive per is used as it is. Zero rounds up (spans + degree) /
// nonzero, so the total is at least spans + degree: 4 spans of degree 3 give 6 / 4 + 1 = 2 each, 8
// in all. A negative per is taken off the degree, but never below 1: degree 3 with -1 gives 2.
int condPerSpan(int per, int spans, int degree, int nonzero) {
    if (per > 0)
        return per;
    if (per == 0)
        return (spans + degree - 1) / (nonzero > 0 ? nonzero : 1) + 1;
    const int a = degree + per;
    return a > 0 ? a : 1;
}

// Knot values of a spline's domain, indices 0..n.
std::vector<double> condSplineKnots(const AG_SPLINE* bs) {
    std::vector<double> k;
    // The walk ends at noden, so nodes linked after it are not read. If the list ends early the
    // result is short, and the sampler's init rejects it by its size.
    for (const AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        k.push_back(nd->t != nullptr ? *nd->t : 0.0);
        if (nd == bs->noden)
            break;
    }
    return k;
}

// Walks one line of the node grid from node0, along u for dir 0 and along v otherwise. A null link
// ends it early, which the caller notices because fewer than n + 1 values come back.
std::vector<double> condSurfaceKnots(const AG_SURFACE* srf, int dir) {
    std::vector<double> k;
    const int n = dir == 0 ? srf->nu : srf->nv;
    const AG_SNODE* nd = srf->node0;
    for (int i = 0; i <= n && nd != nullptr; ++i) {
        const double* t = dir == 0 ? nd->u : nd->v;
        k.push_back(t != nullptr ? *t : 0.0);
        nd = dir == 0 ? nd->unext : nd->vnext;
    }
    return k;
}

// The sampling rule itself: a negative mode is a nested sampler of the
// same rule.
int condBaseMode(int mode) {
    return mode < 0 ? -mode : mode;
}

// Spans walked in direction d: one for a direction held at a knot.
int condSamplerSpans(const AG_SAMPLER* s, int d) {
    return s->fixed == d ? 1 : s->nk[d] - 1;
}

// Samples of the current span in direction d; in mode 2 the last span also
// carries the domain end.
int condSamplerCount(const AG_SAMPLER* s, int d) {
    if (s->fixed == d)
        return 1;
    // nk knots bound nk - 1 spans, so nk - 2 is the last one. Three knots with per = 2 in mode 2
    // give 2 samples, then 3.
    const bool withEnd = condBaseMode(s->mode) == 2 && s->span[d] == s->nk[d] - 2;
    return s->per[d] + (withEnd ? 1 : 0);
}

// Derives t and step of direction d from its span and sample index, so it has to run again
// whenever either changes.
void condSamplerSet(AG_SAMPLER* s, int d) {
    if (s->fixed == d) {
        // A held direction weighs every sample alike.
        s->t[d] = s->fixedT;
        s->step[d] = 1;
        return;
    }
    const double a = s->kn[d][s->span[d]], b = s->kn[d][s->span[d] + 1];
    s->step[d] = (b - a) / s->per[d];
    // Only the extra end sample of mode 2 reaches this index. Taking b itself avoids the rounding
    // of a + per * step.
    if (s->j[d] >= s->per[d]) {
        s->t[d] = b;
        return;
    }
    // Mode 2 samples at the start of each subinterval, the other modes at its middle. On a span
    // from 0 to 1 with per = 2 that is 0 and 0.5 against 0.25 and 0.75.
    const double offset = condBaseMode(s->mode) == 2 ? 0.0 : 0.5;
    s->t[d] = a + (s->j[d] + offset) * s->step[d];
}

// Samplers started with a negative mode that are still alive.
int gNestedSamplers = 0;
// Upper limit on nested samplers alive at the same time; an init with a negative mode fails once
// it is reached.
constexpr int kMaxNestedSamplers = 10;

// Takes a nesting level for a negative mode; false when all are in use.
bool condSamplerNest(AG_SAMPLER* s, int mode) {
    if (mode >= 0)
        return true;
    if (gNestedSamplers >= kMaxNestedSamplers)
        return false;
    // The count and the sampler's own mark change together, so that release gives back exactly the
    // level taken here.
    ++gNestedSamplers;
    s->nested = 1;
    return true;
}

// Odometer over the samples: inside a patch the last direction runs
// fastest, then the patches, again the last direction fastest.
int condSamplerNext(AG_SAMPLER* s) {
    // The first call only places the sampler on its first sample. The results are -1 for the first
    // sample of a patch, 1 for a further sample in the same patch and 0 at the end, so callers
    // must loop on != 0 and not on > 0.
    if (s->started == 0) {
        s->started = 1;
        for (int d = 0; d < s->ndir; ++d)
            condSamplerSet(s, d);
        return -1;
    }
    // Two directions with 2 samples each are visited as (0,0), (0,1), (1,0), (1,1). When direction
    // d advances, the faster ones after it have wrapped to 0 and need their parameters set again.
    for (int d = s->ndir - 1; d >= 0; --d) {
        if (++s->j[d] < condSamplerCount(s, d)) {
            for (int e = d; e < s->ndir; ++e)
                condSamplerSet(s, e);
            return 1;
        }
        s->j[d] = 0;
    }
    // Reached when all sample indices have wrapped to 0. Each direction is therefore placed
    // afresh, including those whose span did not change.
    for (int d = s->ndir - 1; d >= 0; --d) {
        if (++s->span[d] < condSamplerSpans(s, d)) {
            for (int e = 0; e < s->ndir; ++e)
                condSamplerSet(s, e);
            return -1;
        }
        s->span[d] = 0;
    }
    s->done = 1;
    return 0;
}

} // namespace

// Prepares sampling of a curve with mode 1 or 2, or their negatives for nested use; returns 0, or
// -1 on failure. The structure is cleared without being read, so a sampler still in use must be
// released first or its knot array and nesting level are lost.
int ag_spline_sampler_init(const AG_SPLINE* bs, int per, AG_SAMPLER* s, int mode) {
    if (s == nullptr)
        return -1;
    std::memset(s, 0, sizeof(AG_SAMPLER));
    // 0 is a valid direction, so after the memset "no direction held" has to be set explicitly as
    // -1.
    s->fixed = -1;
    const int base = condBaseMode(mode);
    if (bs == nullptr || bs->n < 1 || (base != 1 && base != 2))
        return -1;
    const std::vector<double> k = condSplineKnots(bs);
    if (static_cast<int>(k.size()) != bs->n + 1)
        return -1;
    s->kn[0] = condDistinct(k.data(), bs->n, &s->nk[0]);
    // Set before any path that can release, because release frees the array by this capacity.
    s->cap[0] = bs->n + 1;
    // The nesting level is tried last, so it is taken only once the knots have proved usable. At
    // least two distinct knots are needed to form one span.
    if (s->kn[0] == nullptr || s->nk[0] < 2 || !condSamplerNest(s, mode)) {
        ag_sampler_release(s);
        return -1;
    }
    s->ndir = 1;
    s->mode = mode;
    s->per[0] = condPerSpan(per, bs->n, bs->m, s->nk[0] - 1);
    return 0;
}

// Advances a curve sampler. A finished sampler, or one whose init failed, gives 0, so a loop on
// this call simply ends.
int ag_spline_sampler_next(AG_SAMPLER* s) {
    if (s == nullptr || s->done != 0 || s->ndir != 1 || s->kn[0] == nullptr)
        return 0;
    return condSamplerNext(s);
}

// Surface counterpart of the curve init, sampling the product of both directions. Besides 1 and 2
// it takes modes 10 to 13, which hold one parameter at a boundary knot and sample along the other.
int ag_srf_sampler_init(const AG_SURFACE* srf, int perU, int perV, AG_SAMPLER* s, int mode) {
    if (s == nullptr)
        return -1;
    std::memset(s, 0, sizeof(AG_SAMPLER));
    s->fixed = -1;
    const int base = condBaseMode(mode);
    if (srf == nullptr || srf->nu < 1 || srf->nv < 1 ||
        (base != 1 && base != 2 && (base < 10 || base > 13)))
        return -1;
    const std::vector<double> ku = condSurfaceKnots(srf, 0), kv = condSurfaceKnots(srf, 1);
    if (static_cast<int>(ku.size()) != srf->nu + 1 || static_cast<int>(kv.size()) != srf->nv + 1)
        return -1;
    s->kn[0] = condDistinct(ku.data(), srf->nu, &s->nk[0]);
    s->kn[1] = condDistinct(kv.data(), srf->nv, &s->nk[1]);
    s->cap[0] = srf->nu + 1;
    s->cap[1] = srf->nv + 1;
    // One knot array may exist when the other does not; release skips the null one.
    if (s->kn[0] == nullptr || s->kn[1] == nullptr || s->nk[0] < 2 || s->nk[1] < 2 ||
        !condSamplerNest(s, mode)) {
        ag_sampler_release(s);
        return -1;
    }
    s->ndir = 2;
    s->mode = mode;
    s->per[0] = condPerSpan(perU, srf->nu, srf->mu, s->nk[0] - 1);
    s->per[1] = condPerSpan(perV, srf->nv, srf->mv, s->nk[1] - 1);
    if (base >= 10) {
        // 10, 12: along u at the first, last v knot; 11, 13: along v at the
        // first, last u knot.
        s->fixed = base % 2 == 0 ? 1 : 0;
        const int d = s->fixed;
        // Mode 10 holds v at its first knot and mode 13 holds u at its last. The held direction
        // then counts as one span with one sample, so only the other direction is walked.
        s->fixedT = base >= 12 ? s->kn[d][s->nk[d] - 1] : s->kn[d][0];
    }
    return 0;
}

int ag_srf_sampler_next(AG_SAMPLER* s) {
    if (s == nullptr || s->done != 0 || s->ndir != 2)
        return 0;
    return condSamplerNext(s);
}

// Needs a sampler that has been through an init, successful or not, since it reads the pointers
// and the nesting mark. Clearing that mark keeps a repeated call from lowering the count twice.
void ag_sampler_release(AG_SAMPLER* s) {
    if (s == nullptr)
        return;
    for (int d = 0; d < 2; ++d)
        if (s->kn[d] != nullptr)
            ag_fit_dealloc(&s->kn[d], static_cast<size_t>(s->cap[d]));
    if (s->nested != 0) {
        s->nested = 0;
        --gNestedSamplers;
    }
}

// Sets the count to 0 without touching any sampler. It belongs where no nested sampler is alive,
// because releasing one afterwards would still subtract its level.
void ag_sampler_reset_nesting() {
    gNestedSamplers = 0;
}

// Adds second-derivative terms, with no target given, at the middle of equal pieces of each
// nonempty span. The weight is w divided by the degree and does not use the sampler's step, so
// samples in short and long spans count alike.
void ag_fit_curve_bend(AG_FIT* fit, int block, double w, int* status) {
    const void* obj = ag_fit_block_object(fit, block);
    if (obj == nullptr || *static_cast<const int*>(obj) != AG_SPLINE_ID || fit->sys == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    const auto* bs = static_cast<const AG_SPLINE*>(obj);
    AG_SAMPLER s;
    if (ag_spline_sampler_init(bs, 0, &s, 1) != 0) {
        ag_fit_status(status, 1);
        return;
    }
    const int second[1] = {2};
    int worst = 0;
    const double wt = w / bs->m;
    while (ag_spline_sampler_next(&s) != 0) {
        int st = 0;
        ag_fit_point_lsq(fit, 1, nullptr, block, s.t, second, wt, &st);
        if (st > worst)
            worst = st;
        // Leaves the loop without returning, so the sampler is still released below.
        if (st == 911)
            break;
    }
    ag_sampler_release(&s);
    ag_fit_status(status, worst);
}

// Surface form of the bending term: at each sample the second partials uu, uv and vv get one
// least-squares term each. The weight is divided by both degrees, so a bicubic surface uses w / 9
// as the base.
void ag_fit_srf_bend(AG_FIT* fit, int block, double w, int* status) {
    const void* obj = ag_fit_block_object(fit, block);
    if (obj == nullptr || *static_cast<const int*>(obj) != AG_SURFACE_ID || fit->sys == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    const auto* srf = static_cast<const AG_SURFACE*>(obj);
    AG_SAMPLER s;
    if (ag_srf_sampler_init(srf, 0, 0, &s, 1) != 0) {
        ag_fit_status(status, 1);
        return;
    }
    const double wt = w / (srf->mu * srf->mv);
    const int uu[2] = {2, 0}, uv[2] = {1, 1}, vv[2] = {0, 2};
    int worst = 0;
    bool stop = false;
    while (!stop && ag_srf_sampler_next(&s) != 0) {
        // The mixed partial stands for both uv and vu in the sum of squared second partials, hence
        // its double weight.
        const int* req[3] = {uu, uv, vv};
        const double wts[3] = {wt, 2 * wt, wt};
        for (int r = 0; r < 3; ++r) {
            int st = 0;
            ag_fit_point_lsq(fit, 1, nullptr, block, s.t, req[r], wts[r], &st);
            if (st > worst)
                worst = st;
            // The break leaves only the inner loop; the flag also stops the sampling, and the
            // release still follows.
            if (st == 911) {
                stop = true;
                break;
            }
        }
    }
    ag_sampler_release(&s);
    ag_fit_status(status, worst);
}

// ---------------------------------------------------------------------------
// Conditions along parameter directions, through reference surfaces and
// between blocks.

namespace {

// Ends the current row hard or as least squares.
int condEnd(AG_FIT* fit, const double* w) {
    int st = 0;
    if (w != nullptr)
        ag_fit_end_lsq(fit, *w, &st);
    else
        ag_fit_end_hard(fit, &st);
    return st;
}

// Rows (1 / (|S_i| + tol)) n . dB/dt_i = 0 for the two directions of a
// surface block; Su, Sv are the reference partials (null: unscaled).
int condScaledNormalRows(AG_FIT* fit, int block, const double* uv, const double* n,
                         const double* Su, const double* Sv, const double* w) {
    const AG_FIT_BLOCK* B = fit->blocks[block];
    int worst = 0;
    for (int i = 0; i < 2 && i < B->ndir; ++i) {
        // Dividing by the length of the reference partial evens out the two directions: a partial
        // of length 10 scales its row by about 0.1. The tolerance keeps the divisor above zero
        // where a partial vanishes.
        const double* S = i == 0 ? Su : Sv;
        const double scale =
            S != nullptr ? 1 / (std::sqrt(ag_v_dot(S, S, B->dim)) + AG_TOL_PT) : 1.0;
        int deriv[16] = {0};
        deriv[i] = 1;
        int st = 0;
        ag_fit_row_dot(fit, scale, n, block, uv, deriv, &st);
        if (st != 0) {
            // The failed row is cleared so that its terms do not run into the row of the other
            // direction, which is still attempted.
            ag_fit_row_reset(fit->sys, nullptr);
            worst = std::max(worst, 1);
            continue;
        }
        worst = std::max(worst, condEnd(fit, w));
    }
    return worst;
}

// The projection of P onto the reference with its partials there.
bool condProject(AG_SURFACE* ref, const double* P, double* uv, double* Su, double* Sv) {
    // Starting at 1 means the projection counts as failed unless the call sets the status to 0.
    int st = 1;
    ag_fit_project_check(nullptr, ref, uv, P, &st);
    if (st != 0)
        return false;
    if (Su == nullptr)
        return true;
    // The point and the normal of the frame are not needed here. Su and Sv must be given together,
    // since only Su is tested for null.
    double S[3], N[3];
    return ag_srf_point_frame(uv[0], uv[1], ref, S, Su, Sv, N) >= 0;
}

// Makes the block pass through P at the parameters where P projects onto ref. The reference serves
// only to find (u, v); the condition itself aims at P and not at the foot point. Every failure is
// reported as 1.
void condThrough(AG_FIT* fit, int block, const double* P, AG_SURFACE* ref, const double* w,
                 int* status) {
    double uv[2] = {0, 0};
    if (!condUsable(fit, block) || P == nullptr || !condProject(ref, P, uv, nullptr, nullptr)) {
        ag_fit_status(status, 1);
        return;
    }
    int st = 0;
    if (w != nullptr)
        ag_fit_point_lsq1(fit, P, block, uv, *w, &st);
    else
        ag_fit_point_hard1(fit, P, block, uv, &st);
    ag_fit_status(status, st != 0 ? 1 : 0);
}

// Adds the point condition and the normal rows at the same projected (u, v). The normal is the
// caller's n; ref supplies the parameters and the lengths of the partials that scale the rows. wp
// and wn are tested separately, so each part can be hard or least squares.
void condThroughNormal(AG_FIT* fit, int block, const double* P, const double* n, AG_SURFACE* ref,
                       const double* wn, const double* wp, int* status) {
    if (!condUsable(fit, block) || P == nullptr || n == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    if (fit->vector != 0) {
        ag_fit_status(status, -1);
        return;
    }
    double uv[2] = {0, 0}, Su[3], Sv[3];
    if (!condProject(ref, P, uv, Su, Sv)) {
        ag_fit_status(status, 1);
        return;
    }
    int st = 0;
    if (wp != nullptr)
        ag_fit_point_lsq1(fit, P, block, uv, *wp, &st);
    else
        ag_fit_point_hard1(fit, P, block, uv, &st);
    // The normal rows are attempted even when the point condition failed; either failure gives
    // status 1.
    const int rows = condScaledNormalRows(fit, block, uv, n, Su, Sv, wn);
    ag_fit_status(status, st != 0 || rows != 0 ? 1 : 0);
}

// The block's own surface point at (u, v) (and its partials when Su is
// given) projected onto the target: Q the checked foot point, tuv its
// parameters there.
bool condOntoProject(AG_FIT* fit, int block, const double* uv, AG_SURFACE* target, double* Q,
                     double* tuv, double* Su, double* Sv) {
    // The block must be a surface in three dimensions, because the points and partials here and in
    // the callers are arrays of 3.
    void* own = ag_fit_block_object(fit, block);
    if (!condUsable(fit, block) || uv == nullptr || own == nullptr ||
        *static_cast<const int*>(own) != AG_SURFACE_ID || fit->blocks[block]->dim != 3)
        return false;
    double P[3];
    double* out[3] = {P, Su, Sv};
    if (ag_srf_eval(uv[0], uv[1], own, 1, Su != nullptr ? 1 : 0, out) < 0)
        return false;
    // The projection call receives tuv holding the block's own (u, v), and on success it holds the
    // parameters on the target.
    tuv[0] = uv[0];
    tuv[1] = uv[1];
    int st = 1;
    ag_fit_project_check(Q, target, tuv, P, &st);
    return st == 0;
}

// Pulls the block's point at uv to its foot point on the target. Q comes from the block's surface
// as it is at this call, so the condition does not follow the foot point if the surface moves
// later.
void condOnto(AG_FIT* fit, int block, const double* uv, AG_SURFACE* target, const double* w,
              int* status) {
    double Q[3], tuv[2];
    if (!condOntoProject(fit, block, uv, target, Q, tuv, nullptr, nullptr)) {
        ag_fit_status(status, 1);
        return;
    }
    int st = 0;
    if (w != nullptr)
        ag_fit_point_lsq1(fit, Q, block, uv, *w, &st);
    else
        ag_fit_point_hard1(fit, Q, block, uv, &st);
    ag_fit_status(status, st != 0 ? 1 : 0);
}

// The target's unit normal at tuv; false when it has none.
bool condTargetNormal(AG_SURFACE* target, const double* tuv, double* n) {
    double S[3], Tu[3], Tv[3];
    return ag_srf_point_frame(tuv[0], tuv[1], target, S, Tu, Tv, n) >= 0;
}

} // namespace

// Two independent tangents that are both perpendicular to n fix the surface normal up to its sign,
// which is why this shares the rows of the perpendicular condition.
void ag_fit_normal_lsq(AG_FIT* fit, int block, const double* uv, const double* n, double w,
                       int* status) {
    condPerp(fit, block, uv, n, &w, status);
}

void ag_fit_normal_hard(AG_FIT* fit, int block, const double* uv, const double* n, int* status) {
    condPerp(fit, block, uv, n, nullptr, status);
}

// Adds x times v . (derivative along direction) to the row being built, one term per parameter
// direction: direction (3, 4) gives 3 v . X_u + 4 v . X_v. It neither ends nor resets the row, so
// the caller must do one or the other, also after a failure.
void ag_fit_row_dir_deriv(AG_FIT* fit, double x, const double* v, const double* direction,
                          int block, const double* param, int* status) {
    if (!condUsable(fit, block) || v == nullptr || direction == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    const AG_FIT_BLOCK* B = fit->blocks[block];
    int worst = 0;
    for (int i = 0; i < B->ndir; ++i) {
        int deriv[16];
        condDerivAlong(B, i, deriv);
        int st = 0;
        ag_fit_row_dot(fit, x * direction[i], v, block, param, deriv, &st);
        worst = std::max(worst, st);
    }
    ag_fit_status(status, worst);
}

// Makes the derivatives along both parameter directions perpendicular to q also perpendicular to
// r, so the plane normal to q is mapped into the plane normal to r. The frame vectors have 3
// entries and are indexed by parameter direction, so the block may have at most 3 of them.
void ag_fit_dir_normal_hard(AG_FIT* fit, int block, const double* param, const double* q,
                            const double* r, int* status) {
    if (!condUsable(fit, block) || q == nullptr || r == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    double T[3], p[2][3];
    if (ag_v_frame3(q, T, p[0], p[1]) == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    int worst = 0;
    for (int k = 0; k < 2; ++k) {
        int st = 0;
        ag_fit_row_dir_deriv(fit, 1, r, p[k], block, param, &st);
        if (st != 0) {
            // Drops the half-built row before the second one starts, so that the two conditions do
            // not mix.
            ag_fit_row_reset(fit->sys, nullptr);
            worst = std::max(worst, 1);
            continue;
        }
        worst = std::max(worst, condEnd(fit, nullptr));
    }
    ag_fit_status(status, worst);
}

// Makes the derivative along the parameter direction q parallel to r by cancelling its components
// along two perpendiculars of r. Its length and sign stay free.
void ag_fit_dir_parallel_hard(AG_FIT* fit, int block, const double* param, const double* q,
                              const double* r, int* status) {
    if (!condUsable(fit, block) || q == nullptr || r == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    double T[3], p[2][3];
    if (ag_v_frame3(r, T, p[0], p[1]) == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    int worst = 0;
    for (int k = 0; k < 2; ++k) {
        int st = 0;
        // The roles are swapped against the normal condition: the frame vector is now the one
        // dotted with, so it lives in space, and q is the direction of differentiation.
        ag_fit_row_dir_deriv(fit, 1, p[k], q, block, param, &st);
        if (st != 0) {
            ag_fit_row_reset(fit->sys, nullptr);
            worst = std::max(worst, 1);
            continue;
        }
        worst = std::max(worst, condEnd(fit, nullptr));
    }
    ag_fit_status(status, worst);
}

void ag_fit_through_lsq(AG_FIT* fit, int block, const double* P, AG_SURFACE* ref, double w,
                        int* status) {
    condThrough(fit, block, P, ref, &w, status);
}

void ag_fit_through_hard(AG_FIT* fit, int block, const double* P, AG_SURFACE* ref, int* status) {
    condThrough(fit, block, P, ref, nullptr, status);
}

// The normal weight comes before the point weight here, the reverse of ag_fit_onto_surface_g1_lsq.
// Both are doubles, so swapped arguments would compile unnoticed.
void ag_fit_through_normal_lsq(AG_FIT* fit, int block, const double* P, const double* n,
                               AG_SURFACE* ref, double wn, double wp, int* status) {
    condThroughNormal(fit, block, P, n, ref, &wn, &wp, status);
}

void ag_fit_through_normal_hard(AG_FIT* fit, int block, const double* P, const double* n,
                                AG_SURFACE* ref, int* status) {
    condThroughNormal(fit, block, P, n, ref, nullptr, nullptr, status);
}

void ag_fit_onto_surface_lsq(AG_FIT* fit, int block, const double* uv, AG_SURFACE* target, double w,
                             int* status) {
    condOnto(fit, block, uv, target, &w, status);
}

void ag_fit_onto_surface_hard(AG_FIT* fit, int block, const double* uv, AG_SURFACE* target,
                              int* status) {
    condOnto(fit, block, uv, target, nullptr, status);
}

// Ties the block to the target in position and tangent plane: its point at uv is drawn to the foot
// point Q, and its partials are made perpendicular to the target's normal there. The block's own
// partials only scale the normal rows.
void ag_fit_onto_surface_g1_lsq(AG_FIT* fit, int block, const double* uv, AG_SURFACE* target,
                                double wp, double wn, int* status) {
    if (condUsable(fit, block) && fit->vector != 0) {
        ag_fit_status(status, -1);
        return;
    }
    double Q[3], tuv[2], Su[3], Sv[3], n[3];
    if (!condOntoProject(fit, block, uv, target, Q, tuv, Su, Sv) ||
        !condTargetNormal(target, tuv, n)) {
        ag_fit_status(status, 1);
        return;
    }
    int st = 0;
    ag_fit_point_lsq1(fit, Q, block, uv, wp, &st);
    const int rows = condScaledNormalRows(fit, block, uv, n, Su, Sv, &wn);
    ag_fit_status(status, st != 0 || rows != 0 ? 1 : 0);
}

// Hard counterpart, with rows left unscaled because scaling does not change an exact condition
// whose right-hand side is 0. With withPoint 0 only the normal rows are added, yet the projection
// is still needed to find where on the target the normal is taken.
void ag_fit_onto_surface_g1_hard(AG_FIT* fit, int block, const double* uv, AG_SURFACE* target,
                                 int withPoint, int* status) {
    if (condUsable(fit, block) && fit->vector != 0) {
        ag_fit_status(status, -1);
        return;
    }
    double Q[3], tuv[2], n[3];
    if (!condOntoProject(fit, block, uv, target, Q, tuv, nullptr, nullptr) ||
        !condTargetNormal(target, tuv, n)) {
        ag_fit_status(status, 1);
        return;
    }
    int st = 0;
    if (withPoint != 0)
        ag_fit_point_hard1(fit, Q, block, uv, &st);
    int perp = 0;
    ag_fit_perp_hard(fit, block, uv, n, &perp);
    ag_fit_status(status, st != 0 || perp != 0 ? 1 : 0);
}

// Ties the curve point at t to the mean of m surface points, with uv holding m pairs. The
// condition is C(t) - mean S(uv_j) = its present value, so the curve keeps its offset and is not
// pulled onto the surface. Both blocks must have the same dimension.
void ag_fit_attach_mean(AG_FIT* fit, int curveBlock, int m, double t, int srfBlock,
                        const double* uv, const double* w, int* status) {
    void* C = ag_fit_block_object(fit, curveBlock);
    void* S = ag_fit_block_object(fit, srfBlock);
    if (fit == nullptr || fit->sys == nullptr || m < 1 || uv == nullptr || C == nullptr ||
        S == nullptr || *static_cast<const int*>(C) != AG_SPLINE_ID ||
        *static_cast<const int*>(S) != AG_SURFACE_ID ||
        fit->blocks[curveBlock]->dim != fit->blocks[srfBlock]->dim) {
        ag_fit_status(status, 1);
        return;
    }
    const int dim = fit->blocks[curveBlock]->dim;
    // The present offset between the curve point and the mean of the
    // surface points is kept: its value is the right-hand side.
    std::vector<double> rhs(static_cast<size_t>(dim)), P(static_cast<size_t>(dim));
    // rhs starts as the curve point; the loop below then subtracts each surface point's share.
    if (ag_eval_point(t, C, rhs.data()) < 0) {
        ag_fit_status(status, 1);
        return;
    }
    const size_t terms = static_cast<size_t>(m) + 1;
    std::vector<double> coefs(terms);
    std::vector<int> blocks(terms);
    std::vector<const double*> params(terms);
    coefs[0] = 1;
    blocks[0] = curveBlock;
    params[0] = &t;
    // For m = 2 the coefficients are 1, -0.5, -0.5. A curve coordinate of 10 with surface values 4
    // and 6 leaves 10 - 2 - 3 = 5 on the right-hand side.
    for (int j = 0; j < m; ++j) {
        double* out[1] = {P.data()};
        // A surface point that cannot be evaluated abandons the whole condition. Nothing has been
        // added to the fit yet, because the single multi-term call comes after the loop.
        if (ag_srf_eval(uv[2 * j], uv[2 * j + 1], S, 1, 0, out) < 0) {
            ag_fit_status(status, 1);
            return;
        }
        for (int k = 0; k < dim; ++k)
            rhs[static_cast<size_t>(k)] -= P[static_cast<size_t>(k)] / m;
        coefs[static_cast<size_t>(j) + 1] = -1.0 / m;
        blocks[static_cast<size_t>(j) + 1] = srfBlock;
        params[static_cast<size_t>(j) + 1] = &uv[2 * j];
    }
    if (w != nullptr)
        ag_fit_multi_lsq(fit, m + 1, coefs.data(), blocks.data(), params.data(), nullptr,
                         rhs.data(), *w, status);
    else
        ag_fit_multi_hard(fit, m + 1, coefs.data(), blocks.data(), params.data(), nullptr,
                          rhs.data(), status);
}

// With one surface point the coefficients are 1 and -1, so the present difference between curve
// and surface point is kept. Here w is a pointer, and null asks for the hard form.
void ag_fit_attach(AG_FIT* fit, int curveBlock, double t, int srfBlock, const double* uv,
                   const double* w, int* status) {
    ag_fit_attach_mean(fit, curveBlock, 1, t, srfBlock, uv, w, status);
}
