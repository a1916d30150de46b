#include "Components/Geometry/Surfaces/agSrfProject.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agRoots.h"
#include "Components/Geometry/Kernel/agSort.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agObjectRecords.h"
#include "Components/Geometry/Projection/agSrfIter.h"
#include "Components/Geometry/Projection/agSrfProjectBox.h"
#include "Components/Geometry/Surfaces/agSrfCut.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace agalg;

namespace {

// Up to this many patches the search tables live on the stack.
constexpr int kProjStackPatches = 25;
// Passes of the alternating iso-curve projection.
constexpr int kProjIsoPasses = 16;
// Halvings of the patch check: its pieces end at 1/256 of the patch.
constexpr int kProjCheckDepth = 8;

bool projFinite3(const double* P) {
    return P != nullptr && std::isfinite(P[0]) && std::isfinite(P[1]) && std::isfinite(P[2]);
}

bool projSurface(AG_SURFACE* S) {
    return srfUsable(S) && S->dim == 3;
}

// The parameter of the point of an iso curve closest to P, and that point.
bool projIsoFoot(AG_SPLINE* iso, const double* P, double* t, double* X) {
    if (iso == nullptr)
        return false;
    int flag = 0;
    double s = *t;
    if (ag_spline_closest_param(iso, P, &s, &flag) == 0 || !std::isfinite(s))
        return false;
    if (ag_eval_point(s, iso, X) < 0)
        return false;
    *t = s;
    return true;
}

// Reusable iso curves of one patch in both directions.
struct ProjIsoPair {
    AG_SPLINE* alongV = nullptr; // u fixed
    AG_SPLINE* alongU = nullptr; // v fixed
    ~ProjIsoPair() {
        ag_free(&alongV);
        ag_free(&alongU);
    }
    ProjIsoPair() = default;
    ProjIsoPair(const ProjIsoPair&) = delete;
    ProjIsoPair& operator=(const ProjIsoPair&) = delete;
    // The foot on the iso curve at u (dir 0) or v (dir 1) = x; writes the
    // other parameter to *t and the point to X.
    bool foot(AG_SURFACE* B, int dir, double x, const double* P, double* t, double* X) {
        AG_SPLINE*& slot = dir == 0 ? alongV : alongU;
        AG_SPLINE* c = dir == 0 ? ag_srf_iso_u(x, B, slot) : ag_srf_iso_v(x, B, slot);
        if (c != slot) {
            ag_free(&slot);
            slot = c;
        }
        return projIsoFoot(c, P, t, X);
    }
};

// The patch solution on the Bezier patch B: start values from the iso
// curves, the local iteration, and the alternating iso-curve projection
// where that does not converge. false only when no start was found.
bool projPatchSolve(AG_SURFACE* B, const double* P, double* uv, double* d2) {
    double d[4];
    if (ag_domain(B, d) != 0)
        return false;
    const double ua = d[0], va = d[1], ub = d[2], vb = d[3];
    ProjIsoPair iso;
    double best = -1;
    for (int dir = 0; dir < 2; ++dir) {
        // A custom patch's net only approximates it: three iso-curves a
        // direction give the start whatever its degrees.
        const bool custom = ag_srf_has_custom_eval(B) != 0;
        const int m = custom ? 3 : (dir == 0 ? B->mu : B->mv);
        const double a = dir == 0 ? ua : va, b = dir == 0 ? ub : vb;
        for (int i = 0; i < m; ++i) {
            const double s = m == 1 ? 0.0 : (i == m - 1 ? 1.0 : static_cast<double>(i) / (m - 1));
            const double x = a + s * (b - a);
            double t = dir == 0 ? va : ua, X[3];
            if (!iso.foot(B, dir, x, P, &t, X))
                continue;
            const double dd = ag_v_dist2(X, P, 3);
            if (best < 0 || dd < best) {
                best = dd;
                uv[0] = dir == 0 ? x : t;
                uv[1] = dir == 0 ? t : x;
            }
        }
    }
    if (best < 0) {
        uv[0] = 0.5 * (ua + ub);
        uv[1] = 0.5 * (va + vb);
    }
    // The iteration finds a point where P - S is normal to the surface,
    // which may be farther than the best iso-curve foot (a saddle, or a
    // minimum inside while the nearest point is on a side): the nearer of
    // the two stands.
    const double startUv[2] = {uv[0], uv[1]};
    auto keepNearer = [&](double dd) {
        if (best >= 0 && dd > best) {
            uv[0] = startUv[0];
            uv[1] = startUv[1];
            dd = best;
        }
        *d2 = dd;
        return true;
    };
    double u = uv[0], v = uv[1], Q[3];
    if (ag_srf_project_local(B, P, &u, &v, Q, -ag_tol_point) != 0) {
        uv[0] = u;
        uv[1] = v;
        return keepNearer(ag_v_dist2(Q, P, 3));
    }
    // Alternating projection onto the iso curves through the point where
    // the iteration stopped.
    double s = std::clamp(u, ua, ub), t = std::clamp(v, va, vb), X[3], prev[3];
    bool have = false, moved = false;
    const double tol2 = ag_tol_point * ag_tol_point / 4;
    for (int pass = 0; pass < kProjIsoPasses; ++pass) {
        double tt = t, ss = s;
        if (!iso.foot(B, 0, s, P, &tt, X) || !iso.foot(B, 1, tt, P, &ss, X))
            break;
        s = ss;
        t = tt;
        moved = true;
        if (have && ag_v_dist2(X, prev, 3) <= tol2)
            break;
        ag_v_copy(X, prev, 3);
        have = true;
    }
    if (!moved) {
        if (ag_srf_point(s, t, B, X) < 0) {
            if (best < 0)
                return false;
            if (ag_srf_point(uv[0], uv[1], B, X) < 0)
                return false;
            s = uv[0];
            t = uv[1];
        }
    }
    uv[0] = s;
    uv[1] = t;
    double dd = ag_v_dist2(X, P, 3);
    // The tangent-plane iteration cannot converge where P is farther from
    // the patch than its radius of curvature, and the alternating
    // projection creeps; the second-order step finishes from where it
    // stopped and is kept when it lands nearer.
    double nuv[2], Y[3], N[3], r = 0;
    if (ag_srf_project_box(B, P, uv, nullptr, nullptr, nuv, Y, N, &r) >= 0) {
        const double dn = ag_v_dist2(Y, P, 3);
        if (dn < dd) {
            uv[0] = nuv[0];
            uv[1] = nuv[1];
            dd = dn;
        }
    }
    return keepNearer(dd);
}

// A patch that folds may hold two minima of the distance from P, and the
// solution above, started from the best foot on its iso-curves, may settle
// on the farther one. The solution is checked by branch and bound over the
// patch's Bezier net: a piece whose control box lies no nearer than the
// best distance so far cannot hold a nearer point and is dropped; the
// others are halved in u and v down to 1/256 of the patch, and the corner
// points of every piece (points of the surface) bid for the best. A corner
// that beats the solution starts the local iteration again, and the nearer
// of the two results stands. Where the solution is the nearest point no
// corner beats it and the solution is kept exactly as it was.
struct ProjBezPiece {
    int m = 0, n = 0;       // degrees in u and v
    std::vector<double> Pw; // (m + 1) (n + 1) homogeneous points, u outer
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    double* at(int i, int j) {
        return &Pw[(static_cast<size_t>(i) * static_cast<size_t>(n + 1) + static_cast<size_t>(j)) *
                   4];
    }
};

// Squared distance from P to the box of the piece's points (their weights
// are positive, so the piece lies in the hull of its points); false when
// a weight is not.
bool projPieceBoxDist(ProjBezPiece& q, const double* P, double* d2) {
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (size_t k = 0; k < q.Pw.size(); k += 4) {
        const double w = q.Pw[k + 3];
        if (!(w > 0))
            return false;
        for (int c = 0; c < 3; ++c) {
            const double x = q.Pw[k + static_cast<size_t>(c)] / w;
            lo[c] = std::min(lo[c], x);
            hi[c] = std::max(hi[c], x);
        }
    }
    double s = 0;
    for (int c = 0; c < 3; ++c) {
        const double e = std::max({lo[c] - P[c], 0.0, P[c] - hi[c]});
        s += e * e;
    }
    *d2 = s;
    return true;
}

// Halves the piece at the middle of u (dir 0) or v (dir 1) by de
// Casteljau's steps.
void projPieceHalve(ProjBezPiece& q, int dir, ProjBezPiece& lo, ProjBezPiece& hi) {
    lo = q;
    hi = q;
    const int along = dir == 0 ? q.m : q.n, across = dir == 0 ? q.n : q.m;
    std::vector<double> row(static_cast<size_t>(along + 1) * 4);
    for (int r = 0; r <= across; ++r) {
        for (int k = 0; k <= along; ++k)
            std::copy_n(dir == 0 ? q.at(k, r) : q.at(r, k), 4, &row[static_cast<size_t>(k) * 4]);
        for (int level = 1; level <= along; ++level) {
            std::copy_n(&row[0], 4, dir == 0 ? lo.at(level - 1, r) : lo.at(r, level - 1));
            std::copy_n(&row[static_cast<size_t>(along - level + 1) * 4], 4,
                        dir == 0 ? hi.at(along - level + 1, r) : hi.at(r, along - level + 1));
            for (int k = 0; k + level <= along; ++k)
                for (int c = 0; c < 4; ++c)
                    row[static_cast<size_t>(k) * 4 + static_cast<size_t>(c)] =
                        0.5 * (row[static_cast<size_t>(k) * 4 + static_cast<size_t>(c)] +
                               row[static_cast<size_t>(k + 1) * 4 + static_cast<size_t>(c)]);
        }
        std::copy_n(&row[0], 4, dir == 0 ? lo.at(along, r) : lo.at(r, along));
        std::copy_n(&row[0], 4, dir == 0 ? hi.at(0, r) : hi.at(r, 0));
    }
    if (dir == 0) {
        lo.u1 = hi.u0 = 0.5 * (q.u0 + q.u1);
    } else {
        lo.v1 = hi.v0 = 0.5 * (q.v0 + q.v1);
    }
}

// Whether the whole piece lies farther from P than the square root of
// target, by the Bernstein form of its squared distance: with H = w (S - P)
// and the weight w in Bernstein form of degrees (m, n), |H|^2 - target w^2
// has degrees (2m, 2n), and a piece whose coefficients of it are all
// positive has no point within that distance. Far tighter than the box of
// its points: on a piece of a sphere seen from its centre the form is a
// positive multiple of w^2 and the piece is passed over at once, where the
// box comes nearer by its sag and the search would halve it to the end.
bool projPieceAbove(ProjBezPiece& q, const double* P, double target) {
    const int m = q.m, n = q.n;
    if (m < 0 || n < 0 || m > 8 || n > 8)
        return false;
    // The product of two Bernstein bases of degree d: C(d, i) C(d, k) /
    // C(2d, i + k), for every degree the pieces may have, made once.
    using Blend = std::array<std::array<std::array<double, 9>, 9>, 9>;
    static const Blend blend = [] {
        auto binom = [](int a, int b) {
            double r = 1;
            for (int k = 1; k <= b; ++k)
                r = r * (a - b + k) / k;
            return r;
        };
        Blend t{};
        for (int d = 0; d <= 8; ++d)
            for (int i = 0; i <= d; ++i)
                for (int k = 0; k <= d; ++k)
                    t[d][i][k] = binom(d, i) * binom(d, k) / binom(2 * d, i + k);
        return t;
    }();
    const auto& cm = blend[m];
    const auto& cn = blend[n];
    // H = w (S - P) and w at every point of the piece.
    double H[81][4];
    for (int i = 0; i <= m; ++i)
        for (int j = 0; j <= n; ++j) {
            const double* A = q.at(i, j);
            double* h = H[i * (n + 1) + j];
            h[0] = A[0] - P[0] * A[3];
            h[1] = A[1] - P[1] * A[3];
            h[2] = A[2] - P[2] * A[3];
            h[3] = A[3];
        }
    const int w = 2 * n + 1;
    double F[17 * 17] = {};
    for (int i = 0; i <= m; ++i)
        for (int j = 0; j <= n; ++j) {
            const double* Da = H[i * (n + 1) + j];
            for (int k = 0; k <= m; ++k)
                for (int l = 0; l <= n; ++l) {
                    const double* Db = H[k * (n + 1) + l];
                    const double f = Da[0] * Db[0] + Da[1] * Db[1] + Da[2] * Db[2] -
                                     target * Da[3] * Db[3];
                    F[(i + k) * w + (j + l)] += cm[i][k] * cn[j][l] * f;
                }
        }
    const int count = (2 * m + 1) * w;
    for (int k = 0; k < count; ++k)
        if (!(F[k] > 0))
            return false;
    return true;
}

// Only a point nearer by more than the point tolerance counts: the square
// of the distance that a piece must come under to be searched.
double projCheckTarget(double best2) {
    const double r = std::sqrt(best2) - ag_tol_point;
    return r > 0 ? r * r : 0.0;
}

struct ProjBound {
    const double* P;
    double best;
    double target = 0; // projCheckTarget(best)
    double uv[2];
    bool beaten = false;
    // The first solution's basin: pieces of a sixteenth of the patch or
    // less that touch this box about it hold that solution's minimum, which
    // the local iteration found already (an empty box for a solution on a
    // side of the patch).
    double basin[4];
};

void projPieceSearch(ProjBezPiece& q, ProjBound& bound, int depth) {
    const int corners[4][2] = {{0, 0}, {q.m, 0}, {0, q.n}, {q.m, q.n}};
    for (const auto& c : corners) {
        const double* X = q.at(c[0], c[1]);
        double d2 = 0;
        for (int k = 0; k < 3; ++k)
            d2 += (X[k] / X[3] - bound.P[k]) * (X[k] / X[3] - bound.P[k]);
        if (d2 < bound.target) {
            bound.best = d2;
            bound.target = projCheckTarget(d2);
            bound.uv[0] = c[0] == 0 ? q.u0 : q.u1;
            bound.uv[1] = c[1] == 0 ? q.v0 : q.v1;
            bound.beaten = true;
        }
    }
    if (depth == kProjCheckDepth)
        return;
    if (depth >= 4 && q.u0 <= bound.basin[2] && q.u1 >= bound.basin[0] && q.v0 <= bound.basin[3] &&
        q.v1 >= bound.basin[1])
        return;
    ProjBezPiece half[2], quarter[4];
    projPieceHalve(q, 0, half[0], half[1]);
    projPieceHalve(half[0], 1, quarter[0], quarter[1]);
    projPieceHalve(half[1], 1, quarter[2], quarter[3]);
    double dist[4];
    int order[4] = {0, 1, 2, 3};
    for (int k = 0; k < 4; ++k)
        if (!projPieceBoxDist(quarter[k], bound.P, &dist[k]))
            return;
    std::sort(order, order + 4, [&dist](int a, int b) { return dist[a] < dist[b]; });
    for (int k : order)
        if (dist[k] < bound.target && !projPieceAbove(quarter[k], bound.P, bound.target))
            projPieceSearch(quarter[k], bound, depth + 1);
}

} // namespace

int ag_srf_patch_closest_check(AG_SURFACE* B, const double* P, double* uv, double* d2) {
    double d[4];
    if (B == nullptr || P == nullptr || uv == nullptr || d2 == nullptr || ag_domain(B, d) != 0 ||
        B->dim != 3 || B->node0 == nullptr)
        return 0;
    ProjBezPiece q;
    q.m = B->mu;
    q.n = B->mv;
    q.u0 = d[0];
    q.v0 = d[1];
    q.u1 = d[2];
    q.v1 = d[3];
    q.Pw.resize(static_cast<size_t>(q.m + 1) * static_cast<size_t>(q.n + 1) * 4);
    const bool rational = B->ratu != 0 || B->ratv != 0;
    const bool weighted = B->ratu == -1 || B->ratv == -1;
    AG_SNODE* row = B->node0;
    for (int j = 0; j <= q.n; ++j, row = row->vnext) {
        if (row == nullptr)
            return 0;
        AG_SNODE* nd = row;
        for (int i = 0; i <= q.m; ++i, nd = nd->unext) {
            if (nd == nullptr || nd->Pw == nullptr)
                return 0;
            const double w = rational ? nd->Pw[3] : 1.0;
            double* X = q.at(i, j);
            for (int c = 0; c < 3; ++c)
                X[c] = weighted || !rational ? nd->Pw[c] : nd->Pw[c] * w;
            X[3] = w;
        }
    }
    // A solution on a side may be a minimum along the side only, with a
    // nearer one just inside: it has no basin to pass over.
    const double ru = (d[2] - d[0]) / 16, rv = (d[3] - d[1]) / 16;
    const double su = 1e-9 * (d[2] - d[0]), sv = 1e-9 * (d[3] - d[1]);
    const bool inside =
        uv[0] > d[0] + su && uv[0] < d[2] - su && uv[1] > d[1] + sv && uv[1] < d[3] - sv;
    ProjBound bound{P, *d2, 0.0, {uv[0], uv[1]}, false, {1, 1, -1, -1}};
    if (inside) {
        bound.basin[0] = uv[0] - ru;
        bound.basin[1] = uv[1] - rv;
        bound.basin[2] = uv[0] + ru;
        bound.basin[3] = uv[1] + rv;
    }
    double box = 0;
    bound.target = projCheckTarget(*d2);
    if (!(bound.target > 0) || !projPieceBoxDist(q, P, &box) || !(box < bound.target) ||
        projPieceAbove(q, P, bound.target))
        return 0;
    projPieceSearch(q, bound, 0);
    if (!bound.beaten)
        return 0;
    double u = bound.uv[0], v = bound.uv[1], Q[3];
    if (ag_srf_project_local(B, P, &u, &v, Q, -ag_tol_point) != 0) {
        const double dq = ag_v_dist2(Q, P, 3);
        if (dq < bound.best) {
            bound.best = dq;
            bound.uv[0] = u;
            bound.uv[1] = v;
        }
    }
    // The second-order step where the iteration stops short (a minimum
    // held on a side, or P beyond the radius of curvature).
    double nuv[2], N[3], r = 0;
    if (ag_srf_project_box(B, P, bound.uv, nullptr, nullptr, nuv, Q, N, &r) >= 0 &&
        ag_v_dist2(Q, P, 3) < bound.best) {
        bound.best = ag_v_dist2(Q, P, 3);
        bound.uv[0] = nuv[0];
        bound.uv[1] = nuv[1];
    }
    uv[0] = bound.uv[0];
    uv[1] = bound.uv[1];
    *d2 = bound.best;
    return 1;
}

namespace {

// The first knot above the domain start and the last below its end in u
// (dir 0) or v (dir 1); the ends themselves for a one-span direction.
void projEndSpans(AG_SURFACE* S, int dir, double lo, double hi, double* k1, double* kn) {
    *k1 = hi;
    *kn = lo;
    int guard = 0;
    for (AG_SNODE* nd = S->node0; nd != nullptr && guard < 100000; ++guard) {
        const double k = dir == 0 ? *nd->u : *nd->v;
        if (k > lo) {
            *k1 = k;
            break;
        }
        nd = dir == 0 ? nd->unext : nd->vnext;
    }
    guard = 0;
    for (AG_SNODE* nd = S->noden; nd != nullptr && guard < 100000; ++guard) {
        const double k = dir == 0 ? *nd->u : *nd->v;
        if (k < hi) {
            *kn = k;
            break;
        }
        nd = dir == 0 ? nd->uprev : nd->vprev;
    }
}

// Squared distance from P to the control box of the current patch.
double projPatchBoxDist(AG_SURFACE* S, const double* P) {
    double lo[3], hi[3];
    AG_BOX box{lo, hi};
    if (ag_srf_patch_box(S, &box) == nullptr)
        return 0;
    return ag_box_point_dist2(&box, P, 3);
}

// The tables of the global search: on the stack up to the limit, else
// from the allocation hook.
struct ProjTables {
    AG_SNODE* stackNodes[kProjStackPatches];
    double stackDist[kProjStackPatches];
    int stackIndex[kProjStackPatches];
    AG_SNODE** nodes = stackNodes;
    double* dist = stackDist;
    int* index = stackIndex;
    int n = 0;
    bool heap = false;
    explicit ProjTables(int count) : n(count) {
        if (count <= kProjStackPatches)
            return;
        heap = true;
        nodes = static_cast<AG_SNODE**>(ag_alloc(sizeof(AG_SNODE*) * static_cast<size_t>(n)));
        dist = static_cast<double*>(ag_alloc(sizeof(double) * static_cast<size_t>(n)));
        index = static_cast<int*>(ag_alloc(sizeof(int) * static_cast<size_t>(n)));
    }
    bool ok() const { return nodes != nullptr && dist != nullptr && index != nullptr; }
    ~ProjTables() {
        if (!heap)
            return;
        ag_dealloc(&nodes, sizeof(AG_SNODE*) * static_cast<size_t>(n));
        ag_dealloc(&dist, sizeof(double) * static_cast<size_t>(n));
        ag_dealloc(&index, sizeof(int) * static_cast<size_t>(n));
    }
    ProjTables(const ProjTables&) = delete;
    ProjTables& operator=(const ProjTables&) = delete;
};

// Records the lower-left corner of every non-empty patch, column by
// column; the count recorded.
int projPatchCorners(AG_SURFACE* S, AG_SNODE** out, int n) {
    const double uEnd = *S->noden->u, vEnd = *S->noden->v;
    int k = 0;
    for (AG_SNODE* cu = S->node0; cu != nullptr && cu->unext != nullptr && *cu->u < uEnd;
         cu = cu->unext) {
        if (!(*cu->unext->u > *cu->u))
            continue;
        for (AG_SNODE* cv = cu; cv != nullptr && cv->vnext != nullptr && *cv->v < vEnd;
             cv = cv->vnext) {
            if (!(*cv->vnext->v > *cv->v))
                continue;
            if (k == n)
                return k;
            out[k++] = cv;
        }
    }
    return k;
}

// The global search over the patches: 1 with the best (u, v), else 0.
int projGlobalSearch(AG_SURFACE* S, const double* P, double* uv, int* err) {
    const int nu = ag_srf_num_spans_u(S), nv = ag_srf_num_spans_v(S);
    if (nu <= 0 || nv <= 0 || nu > (1 << 15) || nv > (1 << 15))
        return 0;
    ProjTables tab(nu * nv);
    if (!tab.ok())
        return 0;
    const int n = projPatchCorners(S, tab.nodes, tab.n);
    for (int i = 0; i < n; ++i) {
        S->node = tab.nodes[i];
        tab.dist[i] = projPatchBoxDist(S, P);
    }
    ag_sort_index(tab.dist, tab.index, n);
    AG_SURFACE* work = ag_srf_new_bezier(S->mu, S->mv, S->ratu, S->ratv, S->dim);
    if (work == nullptr)
        return 0;
    double best = -1, bestUv[2] = {0, 0};
    AG_SNODE* bestNode = nullptr;
    struct ProjSolved {
        int p;
        double d2;
        double uv[2];
    };
    std::vector<ProjSolved> solved;
    for (int i = 0; i < n; ++i) {
        const int p = tab.index[i];
        if (best >= 0 && tab.dist[p] > best)
            break;
        S->node = tab.nodes[p];
        int e = 0;
        AG_SURFACE* B = ag_srf_patch_bezier(S, work, &e);
        if (B == nullptr) {
            if (e != 0 && err != nullptr)
                *err = e;
            continue;
        }
        B->node = B->node0;
        if (best >= 0 && projPatchBoxDist(B, P) > best)
            continue;
        double puv[2], d2 = 0;
        if (!projPatchSolve(B, P, puv, &d2))
            continue;
        solved.push_back({p, d2, {puv[0], puv[1]}});
        if (best < 0 || d2 < best) {
            best = d2;
            bestUv[0] = puv[0];
            bestUv[1] = puv[1];
            bestNode = tab.nodes[p];
        }
    }
    // A patch that folds may hold a nearer minimum than the one its solution
    // settled on. Only a point nearer than the best of all matters, so the
    // patches are checked once that is known: those whose box comes under
    // it, each under the nearer of its own solution and the best.
    for (const ProjSolved& sp : solved) {
        if (tab.dist[sp.p] > best)
            continue;
        S->node = tab.nodes[sp.p];
        int e = 0;
        AG_SURFACE* B = ag_srf_patch_bezier(S, work, &e);
        if (B == nullptr)
            continue;
        B->node = B->node0;
        double cuv[2] = {sp.uv[0], sp.uv[1]};
        double bound = std::min(sp.d2, best);
        if (ag_srf_patch_closest_check(B, P, cuv, &bound) == 1 && bound < best) {
            best = bound;
            bestUv[0] = cuv[0];
            bestUv[1] = cuv[1];
            bestNode = tab.nodes[sp.p];
        }
    }
    ag_srf_free(&work);
    if (bestNode == nullptr)
        return 0;
    S->node = bestNode;
    uv[0] = bestUv[0];
    uv[1] = bestUv[1];
    return 1;
}

} // namespace

int ag_srf_closest_uv(AG_SURFACE* S, const double* P, double* uv, int* err) {
    if (err != nullptr)
        *err = 0;
    if (!projSurface(S) || !projFinite3(P) || uv == nullptr)
        return 0;
    double d[4];
    if (ag_domain(S, d) != 0 || !(d[0] < d[2]) || !(d[1] < d[3]))
        return 0;
    double found[2];
    if (projGlobalSearch(S, P, found, err) == 0)
        return 0;
    AG_SNODE* corner = S->node;
    // Refinement on the whole surface; kept only when strictly closer.
    double u = found[0], v = found[1], Sl[3], Sg[3];
    const bool refined = ag_srf_project_local(S, P, &u, &v, Sl, -1) != 0;
    if (refined && ag_srf_point(found[0], found[1], S, Sg) >= 0) {
        double a[3], b[3];
        ag_v_sub(Sl, Sg, a, 3);
        for (int i = 0; i < 3; ++i)
            b[i] = 2 * P[i] - Sl[i] - Sg[i];
        if (ag_v_dot(a, b, 3) > 0) {
            found[0] = u;
            found[1] = v;
        }
    } else {
        // No convergence on the whole surface (P far beyond the radius of
        // curvature): the second-order step, kept only when nearer.
        double nuv[2], N[3], r = 0;
        if (ag_srf_project_box(S, P, found, nullptr, nullptr, nuv, Sl, N, &r) >= 0 &&
            ag_srf_point(found[0], found[1], S, Sg) >= 0 &&
            ag_v_dist2(Sl, P, 3) < ag_v_dist2(Sg, P, 3)) {
            found[0] = nuv[0];
            found[1] = nuv[1];
        }
    }
    S->node = corner;
    // Snap onto the sides within ten machine epsilons of the end spans.
    for (int k = 0; k < 2; ++k) {
        const double lo = d[k], hi = d[k + 2];
        double k1, kn;
        projEndSpans(S, k, lo, hi, &k1, &kn);
        double x = std::clamp(found[k], lo, hi);
        if (x < lo + ag_eps10 * (k1 - lo))
            x = lo;
        else if (x > hi - ag_eps10 * (hi - kn))
            x = hi;
        uv[k] = x;
    }
    return 1;
}

int ag_srf_project_in_box(AG_SURFACE* S, const double* P, double* u, double* v, const double* lo,
                          const double* hi, double* Q, double tol) {
    if (!projSurface(S) || !projFinite3(P) || u == nullptr || v == nullptr || lo == nullptr ||
        hi == nullptr || !finite2(*u, *v) || !finite2(lo[0], lo[1]) || !finite2(hi[0], hi[1]) ||
        lo[0] > hi[0] || lo[1] > hi[1])
        return 0;
    double uv[2] = {std::clamp(*u, lo[0], hi[0]), std::clamp(*v, lo[1], hi[1])};
    double Sp[3], Su[3], Sv[3], foot[3];
    AG_SRF_ITER it;
    ag_srf_iter_init(&it, S, uv, Sp, Su, Sv, nullptr, lo, hi);
    const int k = ag_srf_project_pt(P, &it, foot, tol);
    *u = uv[0];
    *v = uv[1];
    if (k <= 0)
        return 0;
    if (Q != nullptr)
        ag_v_copy(Sp, Q, 3);
    return 1;
}

int ag_srf_project_local(AG_SURFACE* S, const double* P, double* u, double* v, double* Q,
                         double tol) {
    double d[4];
    if (!projSurface(S) || ag_domain(S, d) != 0)
        return 0;
    const double lo[2] = {d[0], d[1]}, hi[2] = {d[2], d[3]};
    return ag_srf_project_in_box(S, P, u, v, lo, hi, Q, tol);
}

double ag_srf_normal_dist_local(AG_SURFACE* S, const double* P, double* Q, double* u, double* v,
                                double tol, int* status) {
    int local = 0;
    int& st = status != nullptr ? *status : local;
    double q[3], N[3];
    double* foot = Q != nullptr ? Q : q;
    if (ag_srf_project_local(S, P, u, v, foot, tol) == 0) {
        st = 1;
        return 0;
    }
    const int r = ag_srf_point_unit_normal(*u, *v, S, foot, N);
    if (r != 0 && r != 1) {
        st = 2;
        return 0;
    }
    st = r == 1 ? 3 : 0;
    double w[3];
    ag_v_sub(P, foot, w, 3);
    return ag_v_dot(w, N, 3);
}

double ag_srf_normal_line_dist(const double* P, AG_SURFACE* S, const double* uv, double* Q,
                               double* N) {
    double q[3], n[3];
    double* Qp = Q != nullptr ? Q : q;
    double* Np = N != nullptr ? N : n;
    if (P == nullptr || uv == nullptr || S == nullptr)
        return 0;
    const int r = ag_srf_point_normal(uv[0], uv[1], S, 0, Qp, Np);
    if (r < 0 && ag_srf_eval_point(uv[0], uv[1], S, Qp) < 0)
        return 0;
    double w[3];
    ag_v_sub(P, Qp, w, 3);
    if (r < 0)
        return ag_v_len(w, 3);
    double c[3];
    ag_v_cross(w, Np, c);
    return ag_v_len(c, 3);
}

int ag_srfs_normal_foot(const double* P, AG_SRFS_LIST* list, double* Q, double* N, double tol) {
    if (list == nullptr || P == nullptr || Q == nullptr || N == nullptr || list->n <= 0)
        return 0;
    AG_SRFS* link = list->srfs0;
    for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next) {
        auto* S = static_cast<AG_SURFACE*>(link->ob);
        double uv[2];
        int err = 0;
        if (ag_srf_closest_uv(S, P, uv, &err) == 0 || err != 0)
            continue;
        const int r = ag_srf_point_unit_normal(uv[0], uv[1], S, Q, N);
        if (r != 0 && r != 1)
            continue;
        double D[3];
        ag_v_sub(P, Q, D, 3);
        const double l = ag_v_len(D, 3);
        if (l <= ag_tol_point)
            return 1;
        ag_v_scale(1.0 / l, D, D, 3);
        if (ag_v_dist(D, N, 3) <= tol)
            return 1;
        double M[3];
        ag_v_negate(N, M, 3);
        if (ag_v_dist(D, M, 3) <= tol)
            return 1;
    }
    return 0;
}

namespace {

// X(t), X'(t), X''(t) of the curve that the 2-D curve C traces on S.
struct ProjCurveOnSrf {
    void* C;
    AG_SURFACE* S;
    const double* P;
    bool eval(double t, double* X, double* X1, double* X2) const {
        double c[3], c1[3], c2[3];
        if (ag_eval_deriv2(t, C, c, c1, c2) < 0)
            return false;
        double s[3], su[3], sv[3], suu[3], suv[3], svv[3];
        if (ag_srf_point_deriv2(c[0], c[1], S, s, su, sv, suu, suv, svv) < 0)
            return false;
        for (int i = 0; i < 3; ++i) {
            X[i] = s[i];
            X1[i] = su[i] * c1[0] + sv[i] * c1[1];
            X2[i] = suu[i] * c1[0] * c1[0] + 2 * suv[i] * c1[0] * c1[1] + svv[i] * c1[1] * c1[1] +
                    su[i] * c2[0] + sv[i] * c2[1];
        }
        return projFinite3(X) && projFinite3(X1) && projFinite3(X2);
    }
    // f / |X'|, the function whose root Brent's method brackets.
    static double scaled(double t, void* data) {
        const auto* self = static_cast<const ProjCurveOnSrf*>(data);
        double X[3], X1[3], X2[3], w[3];
        if (!self->eval(t, X, X1, X2))
            return 0;
        ag_v_sub(self->P, X, w, 3);
        const double l = ag_v_len(X1, 3);
        return l > 0 ? ag_v_dot(w, X1, 3) / l : 0;
    }
};

} // namespace

int ag_srf_curve_closest_t(void* C, AG_SURFACE* S, const double* P, double tol, double* t,
                           double* R) {
    if (C == nullptr || !projSurface(S) || !projFinite3(P) || t == nullptr || !std::isfinite(*t) ||
        ag_dim(C) != 2)
        return -1;
    double dom[2];
    if (ag_domain(C, dom) != 0)
        return -1;
    ProjCurveOnSrf cs{C, S, P};
    double x = std::clamp(*t, dom[0], dom[1]);
    double damping = 0.0625;
    bool havePos = false, haveNeg = false;
    double tPos = 0, tNeg = 0, fPos = 0, fNeg = 0;
    int result = -1;
    for (int pass = 0; pass < 9; ++pass, damping *= 2) {
        double X[3], X1[3], X2[3], w[3];
        if (!cs.eval(x, X, X1, X2))
            return -1;
        ag_v_sub(P, X, w, 3);
        const double f = ag_v_dot(w, X1, 3);
        const double fp = ag_v_dot(w, X2, 3) - ag_v_dot(X1, X1, 3);
        const double l1 = ag_v_len(X1, 3);
        if (f >= 0 && !havePos) {
            havePos = true;
            tPos = x;
            fPos = l1 > 0 ? f / l1 : 0;
        }
        if (f <= 0 && !haveNeg) {
            haveNeg = true;
            tNeg = x;
            fNeg = l1 > 0 ? f / l1 : 0;
        }
        if (havePos && haveNeg) {
            x = tPos == tNeg
                    ? tPos
                    : ag_root_brent(tPos, tNeg, fPos, fNeg, tol, ProjCurveOnSrf::scaled, &cs);
            result = 0;
            break;
        }
        if (fp == 0)
            break;
        const double step = -damping * f / fp;
        const double next = std::clamp(x + step, dom[0], dom[1]);
        if (next != x) {
            x = next;
            continue;
        }
        if ((x == dom[0] && step < 0) || (x == dom[1] && step > 0))
            result = 1;
        else
            // A standstill away from the ends: converged when the step is
            // short in space (the parameter step alone says nothing).
            result = l1 * std::fabs(step) < tol ? 0 : -1;
        break;
    }
    if (result < 0 || !std::isfinite(x))
        return -1;
    double X1[3], X2[3], X[3];
    if (!cs.eval(x, X, X1, X2))
        return -1;
    *t = x;
    if (R != nullptr)
        ag_v_copy(X, R, 3);
    return result;
}

int ag_srf_project_local_service(AG_SURFACE* S, const double* P, double* uv) {
    if (uv == nullptr)
        return 0;
    double u = uv[0], v = uv[1];
    const int r = ag_srf_project_local(S, P, &u, &v, nullptr, -ag_tol_point);
    uv[0] = u;
    uv[1] = v;
    return r;
}

int ag_srf_closest_uv_service(AG_SURFACE* S, const double* P, double* uv, int* err) {
    return ag_srf_closest_uv(S, P, uv, err);
}
