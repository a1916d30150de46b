/*
 * Picks one cut, as leaf, direction and parameter value, for a pair of surface patches, in stages
 * that each run only when the one before gave no answer. ag_ssx_split_decide first has each common
 * normal point scored and loop-tested, then tries a Newton solve if the pair has no points, and
 * last compares one scored proposal per leaf. Those proposals come from closed rules for zero, one
 * or two ring points and otherwise from a gap search over sorted coordinates. Throughout, side 0
 * is A and 1 is B, direction 0 is u and 1 is v, and a score of 0 means no preference. The point
 * rings are circular and are only read here.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxSplit.h"

#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/SurfaceIntersection/agCnormPoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxNewton.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPointTests.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace {

constexpr double kSplitMachEps = std::numeric_limits<double>::epsilon();

// Parameter rectangle of a patch; index 0 is u and index 1 is v, so a direction number can be used
// directly as the index.
struct SplitRect {
    double lo[2], hi[2];
};

// Takes the rectangle from the knots of the first and last node, so it relies on these being the
// lower-left and upper-right corners. On false, r is left unwritten and must not be read.
bool splitRect(AG_SURFACE* s, SplitRect* r) {
    if (s == nullptr || s->node0 == nullptr || s->noden == nullptr)
        return false;
    r->lo[0] = *s->node0->u;
    r->lo[1] = *s->node0->v;
    r->hi[0] = *s->noden->u;
    r->hi[1] = *s->noden->v;
    return true;
}

bool splitIsPlane(AG_SURFACE* s) {
    const int t = s != nullptr ? ag_srf_analytic_type(s) : 0;
    return t == 1 || t == 21;
}

// A null leaf yields a null surface, which splitRect then rejects, so callers get one check for
// both cases.
AG_SURFACE* splitForm(AG_SSX_LEAF* leaf) {
    return leaf != nullptr ? leaf->form : nullptr;
}

// Sum of the x, y and z extents of the control net's box.
double splitNetSize(AG_SURFACE* s) {
    // The inverted start values let the first control point set both bounds. If no node has a
    // control point, hi stays below lo and the size comes out as 0.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    const bool homogeneous = s->ratu == -1 || s->ratv == -1;
    // The count is shared by both loops, so it limits the nodes visited in total and ends the walk
    // even if a chain runs in a circle.
    int guard = 0;
    for (AG_SNODE* row = s->node0; row != nullptr && guard < 100000; row = row->vnext)
        for (AG_SNODE* n = row; n != nullptr && ++guard < 100000; n = n->unext) {
            if (n->Pw == nullptr)
                continue;
            double X[3];
            ag_v_copy(n->Pw, X, 3);
            // Rational nets store weighted coordinates, so they are divided by the weight to get
            // real positions. A zero weight is left undivided.
            if (homogeneous && n->Pw[3] != 0.0)
                ag_v_scale(1.0 / n->Pw[3], X, X, 3);
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], X[c]);
                hi[c] = std::max(hi[c], X[c]);
            }
        }
    double w = 0;
    for (int c = 0; c < 3; ++c)
        if (hi[c] >= lo[c])
            w += hi[c] - lo[c];
    return w;
}

// Second derivatives (h_xx, h_xy, h_yy) of the surface written as a height
// over the frame (t1 along x, t2 along y, n up) at the evaluated point.
bool splitHeight(const double* Su, const double* Sv, const double* Suu, const double* Suv,
                 const double* Svv, const double* n, const double* t1, const double* t2,
                 double* out) {
    const double a = ag_v_dot(Su, Su, 3), b = ag_v_dot(Su, Sv, 3), c = ag_v_dot(Sv, Sv, 3);
    const double det = a * c - b * b;
    // The determinant is compared with a * c, which makes the test independent of how the
    // parameters are scaled. The negated comparison also rejects NaN and zero-length derivatives,
    // so the divisions below have a usable divisor.
    if (!(std::fabs(det) > kSplitMachEps * a * c))
        return false;
    // Solves for the parameter step (du, dv) whose image du * Su + dv * Sv has the same dot
    // products with Su and Sv as t, that is, the step that moves along t in the tangent plane.
    auto pdir = [&](const double* t, double* du, double* dv) {
        const double p = ag_v_dot(t, Su, 3), q = ag_v_dot(t, Sv, 3);
        *du = (p * c - q * b) / det;
        *dv = (a * q - b * p) / det;
    };
    double xu, xv, yu, yv;
    pdir(t1, &xu, &xv);
    pdir(t2, &yu, &yv);
    // The second derivatives measured along n, then carried over to x and y by the two parameter
    // steps. This equals the height's second derivatives only where n is normal to the surface,
    // which is why the caller evaluates at a common normal point.
    const double L = ag_v_dot(n, Suu, 3), M = ag_v_dot(n, Suv, 3), N = ag_v_dot(n, Svv, 3);
    out[0] = L * xu * xu + 2 * M * xu * xv + N * xv * xv;
    out[1] = L * xu * yu + M * (xu * yv + xv * yu) + N * xv * yv;
    out[2] = L * yu * yu + 2 * M * yu * yv + N * yv * yv;
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

bool splitTouching(const AG_CNORM* q) {
    return std::fabs(q->dist) < ag_tol_point;
}

} // namespace

// Walks the ring, the common normal points and the inactive points in turn and stops at the first
// one closer than e. A distance of exactly e still counts as free, and null rings are skipped.
// Common normal points that do not touch are ignored, so a candidate taken from such a point does
// not block itself.
int ag_ssx_split_param_free(double value, int side, int dir, double e, AG_SSX_POINT* ring,
                            AG_SSX_SPAB* pair) {
    if (ring != nullptr) {
        AG_SSX_POINT* p = ring;
        do {
            if (std::fabs(ag_ssx_point_param(0, dir, side, p) - value) < e)
                return 0;
            p = p->next;
        } while (p != ring);
    }
    if (pair != nullptr && pair->cnorms != nullptr) {
        AG_CNORM* q = pair->cnorms;
        do {
            if (splitTouching(q) && std::fabs(ag_ssx_cnorm_param(dir, side, q) - value) < e)
                return 0;
            q = q->next;
        } while (q != pair->cnorms);
    }
    if (pair != nullptr && pair->inactive != nullptr) {
        AG_INACTIVE_PT* q = pair->inactive;
        do {
            if (std::fabs(ag_ssx_inactive_param(dir, side, q) - value) < e)
                return 0;
            q = q->next;
        } while (q != pair->inactive);
    }
    return 1;
}

// Compares the two surfaces as heights over A's tangent plane, to second order. Their difference
// is a quadratic form plus the gap between the points, and a closed curve needs the form to be
// definite with the sign opposite to the gap. Failed evaluation or a degenerate normal answers 0.
int ag_cnorm_loop_test(AG_CNORM* Q, AG_SURFACE* formA, AG_SURFACE* formB, int* status) {
    (void)status;
    if (Q == nullptr || formA == nullptr || formB == nullptr)
        return 0;
    double PA[3], SuA[3], SvA[3], SuuA[3], SuvA[3], SvvA[3];
    double PB[3], SuB[3], SvB[3], SuuB[3], SuvB[3], SvvB[3];
    if (ag_srf_point_deriv2(Q->pVa[0], Q->pVa[1], formA, PA, SuA, SvA, SuuA, SuvA, SvvA) < 0 ||
        ag_srf_point_deriv2(Q->pVb[0], Q->pVb[1], formB, PB, SuB, SvB, SuuB, SuvB, SvvB) < 0)
        return 0;
    double n[3], t1[3], t2[3];
    ag_v_cross(SuA, SvA, n);
    if (ag_v_normalize(n, 3) == 0 || !std::isfinite(n[0]))
        return 0;
    // Picks an axis well away from n so the cross product cannot collapse: with |n.x| below 0.6
    // the x axis leaves a length above 0.8, otherwise the y axis leaves at least 0.6.
    const double axis[3] = {std::fabs(n[0]) < 0.6 ? 1.0 : 0.0, std::fabs(n[0]) < 0.6 ? 0.0 : 1.0,
                            0.0};
    ag_v_cross(axis, n, t1);
    ag_v_normalize(t1, 3);
    ag_v_cross(n, t1, t2);
    double hA[3], hB[3];
    if (!splitHeight(SuA, SvA, SuuA, SuvA, SvvA, n, t1, t2, hA) ||
        !splitHeight(SuB, SvB, SuuB, SuvB, SvvB, n, t1, t2, hB))
        return 0;
    // Coefficients of the height difference A minus B, de * x * x + df * x * y + dg * y * y; the
    // halves come from the Taylor expansion.
    double de = (hA[0] - hB[0]) / 2, df = hA[1] - hB[1], dg = (hA[2] - hB[2]) / 2;
    double d1[2], d2[2];
    if (ag_quad_form_roots(hA[0] - hB[0], 2 * (hA[1] - hB[1]), hA[2] - hB[2], 5 * kSplitMachEps, d1,
                           d2) != 0)
        return 0;
    double D[3];
    ag_v_sub(PA, PB, D, 3);
    const double l = ag_v_dot(D, n, 3);
    // l is the signed gap along n. Flipping the form for a positive gap reduces both cases to one
    // equation, form = |l|, which has a closed solution only if the form is positive definite.
    if (l > 0) {
        de = -de;
        df = -df;
        dg = -dg;
    }
    const double G = std::fabs(l);
    const double K = de + dg;
    if (!(K > kSplitMachEps))
        return 0;
    // (K - J) / 2 and (K + J) / 2 are the eigenvalues of the form, so requiring K - J to be
    // positive makes both positive.
    const double J = std::sqrt((de - dg) * (de - dg) + df * df);
    if (!(K - J >= kSplitMachEps))
        return 0;
    // The loop is an ellipse with squared half axes 2G / (K - J) and 2G / (K + J), and neither may
    // exceed ten times the summed net sizes. For example de = dg = 2, df = 0 and G = 0.02 give K =
    // 4, J = 0 and a radius of 0.1.
    const double w = splitNetSize(formA) + splitNetSize(formB);
    const double M = 100.0 * w * w;
    return (K - J) * M >= 2 * G && (K + J) * M >= 2 * G ? 1 : 0;
}

// Scores the four possible cuts through Q (A in u, A in v, B in u, B in v) by how central they
// are, drops those too near known points, and returns the best. which and dir are written only for
// a positive result.
double ag_cnorm_split_score(AG_CNORM* Q, AG_SSX_SPAB* pair, AG_SSX_POINT* ring, AG_SURFACE* formA,
                            AG_SURFACE* formB, int* which, int* dir) {
    SplitRect r[2];
    if (Q == nullptr || !splitRect(formA, &r[0]) || !splitRect(formB, &r[1]))
        return 0.0;
    if (std::fabs(Q->dist) < ag_tol_point)
        return 0.0;
    const double* uv[2] = {Q->pVa, Q->pVb};
    const double t = 1e-10;
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 2; ++c)
            if (uv[s][c] < r[s].lo[c] - t || uv[s][c] > r[s].hi[c] + t)
                return 0.0;
    const bool planeA = splitIsPlane(formA), planeB = splitIsPlane(formB);
    // When exactly one patch is a plane, only the other one may be cut.
    const bool may[2] = {!(planeA && !planeB), !(planeB && !planeA)};
    double sc[4] = {0, 0, 0, 0};
    for (int s = 0; s < 2; ++s) {
        bool onSide[2];
        double off[2];
        for (int c = 0; c < 2; ++c) {
            const double len = r[s].hi[c] - r[s].lo[c];
            onSide[c] =
                std::fabs(uv[s][c] - r[s].lo[c]) <= t || std::fabs(uv[s][c] - r[s].hi[c]) <= t;
            // 0 at the middle of the range and 1 at either end.
            off[c] = len > 0 ? std::fabs(uv[s][c] - 0.5 * (r[s].lo[c] + r[s].hi[c])) * 2 / len : 1;
        }
        if (onSide[0] && onSide[1]) {
            // A corner of A's bispan is no split place at all; one of B's
            // only leaves B unscored.
            if (s == 0)
                return 0.0;
            continue;
        }
        if (!may[s])
            continue;
        // A point on a side can only be cut in the other direction, since its own coordinate is
        // the range's end. The extra 1 ranks these cuts above interior ones and is taken off again
        // on return. With v from 0 to 4 and the point at v = 1 on a u side, off is 0.5, the inner
        // score 1.5 and the result 0.5.
        if (onSide[0])
            sc[2 * s + 1] = 2 - off[1];
        else if (onSide[1])
            sc[2 * s] = 2 - off[0];
        else {
            sc[2 * s] = 1 - off[0];
            sc[2 * s + 1] = 1 - off[1];
        }
    }
    for (int s = 0; s < 2; ++s)
        for (int c = 0; c < 2; ++c) {
            double& v = sc[2 * s + c];
            if (v <= 0)
                continue;
            // The clearance is a ten-thousandth of the range, but at least 1e-9 for very short
            // ranges.
            const double e = std::max(1e-9, 1e-4 * (r[s].hi[c] - r[s].lo[c]));
            if (ag_ssx_split_param_free(uv[s][c], s, c, e, ring, pair) == 0)
                v = 0;
        }
    int best = 0;
    // The strict comparison keeps the earlier entry on ties, so A goes before B and u before v.
    for (int k = 1; k < 4; ++k)
        if (sc[k] > sc[best])
            best = k;
    if (!(sc[best] > 0))
        return 0.0;
    if (which != nullptr)
        *which = best / 2;
    if (dir != nullptr)
        *dir = best % 2;
    return sc[best] > 1 ? sc[best] - 1 : sc[best];
}

AG_CNORM* ag_ssx_best_cnorm(AG_SSX_SPAB* pair, AG_SSX_POINT* ring, AG_SURFACE* formA,
                            AG_SURFACE* formB, int* which, int* dir, double* score, int* status) {
    if (score != nullptr)
        *score = 0;
    if (pair == nullptr || pair->cnorms == nullptr)
        return nullptr;
    AG_CNORM* best = nullptr;
    double bs = 0;
    int bw = 0, bd = 0;
    AG_CNORM* q = pair->cnorms;
    do {
        int w = 0, d = 0;
        const double s = ag_cnorm_split_score(q, pair, ring, formA, formB, &w, &d);
        // The loop test evaluates both surfaces, so it runs only for points that already beat the
        // best score.
        if (s > 0 && s > bs && ag_cnorm_loop_test(q, formA, formB, status) != 0) {
            best = q;
            bs = s;
            bw = w;
            bd = d;
        }
        // status must be 0 on entry: a nonzero value ends the walk with null and leaves the score
        // at 0.
        if (status != nullptr && *status != 0)
            return nullptr;
        q = q->next;
    } while (q != pair->cnorms);
    if (best != nullptr) {
        if (which != nullptr)
            *which = bw;
        if (dir != nullptr)
            *dir = bd;
        if (score != nullptr)
            *score = bs;
    }
    return best;
}

// Collects the points' coordinates in dir, sorts them and cuts inside the best gap. Score 0 marks
// a fallback value with no real preference behind it.
void ag_ssx_split_param(int side, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB, AG_SSX_POINT* ring,
                        AG_SSX_SPAB* pair, int dir, double* score, double* value) {
    SplitRect r[2];
    *score = 0;
    if (!splitRect(splitForm(leafA), &r[0]) || !splitRect(splitForm(leafB), &r[1])) {
        *value = 0;
        return;
    }
    const double lo = r[side].lo[dir], hi = r[side].hi[dir];
    const int other = 1 - dir;
    std::vector<double> t, o;
    int nRing = 0, nCn = 0, nIn = 0;
    double inVal = 0;
    if (ring != nullptr) {
        AG_SSX_POINT* p = ring;
        do {
            t.push_back(ag_ssx_point_param(0, dir, side, p));
            o.push_back(ag_ssx_point_param(0, other, side, p));
            ++nRing;
            p = p->next;
        } while (p != ring);
    }
    const double ra[4] = {r[0].lo[0], r[0].lo[1], r[0].hi[0], r[0].hi[1]};
    const double rb[4] = {r[1].lo[0], r[1].lo[1], r[1].hi[0], r[1].hi[1]};
    if (pair != nullptr && pair->cnorms != nullptr) {
        AG_CNORM* q = pair->cnorms;
        do {
            // Points that do not touch get 0 here and so never pass the test below.
            const int k = splitTouching(q) ? ag_cnorm_in_rects(q, ra, rb) : 0;
            const double x = ag_ssx_cnorm_param(dir, side, q);
            if ((k == 3 || k == 4) && x > lo - 1e-10 && x < hi + 1e-10) {
                t.push_back(x);
                o.push_back(ag_ssx_cnorm_param(other, side, q));
                ++nCn;
            }
            q = q->next;
        } while (q != pair->cnorms);
    }
    if (pair != nullptr && pair->inactive != nullptr) {
        AG_INACTIVE_PT* q = pair->inactive;
        do {
            const double x = ag_ssx_inactive_param(dir, side, q);
            // Both leaves and their forms are known to be non-null here, because splitRect
            // accepted them above.
            if (ag_inactive_in_patches(q, leafA->form, leafB->form) != 0 && x > lo - 1e-10 &&
                x < hi + 1e-10) {
                t.push_back(x);
                o.push_back(ag_ssx_inactive_param(other, side, q));
                inVal = x;
                ++nIn;
            }
            q = q->next;
        } while (q != pair->inactive);
    }
    const int N = static_cast<int>(t.size());
    if (N == 0) {
        *value = 0.5 * (lo + hi);
        return;
    }
    const double len = hi - lo;
    // Ring values were pushed first, so t[0] and t[1] are the two ring points; this must stay
    // ahead of any reordering. An inactive point clearly outside them is cut off halfway: on 0 to
    // 10 with ring points at 4 and 6 and an inactive point at 1, the value is 2.5 and the score
    // 0.3.
    if (nRing == 2 && nCn == 0 && nIn == 1) {
        const double a = std::min(t[0], t[1]), b = std::max(t[0], t[1]);
        if (inVal < a - 0.01 * len) {
            *value = 0.5 * (inVal + a);
            *score = (a - inVal) / len;
            return;
        }
        if (inVal > b + 0.01 * len) {
            *value = 0.5 * (b + inVal);
            *score = (inVal - b) / len;
            return;
        }
    }
    std::vector<int> idx(static_cast<size_t>(N));
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return t[a] < t[b]; });
    std::vector<double> ts, os;
    for (int k : idx) {
        ts.push_back(t[static_cast<size_t>(k)]);
        os.push_back(o[static_cast<size_t>(k)]);
    }
    const double spread = ts.back() - ts.front();
    // All points share nearly one coordinate, which includes the single-point case, so the cut
    // goes into the middle of the larger empty end. On 0 to 10 with points at 8 the value is 4.
    if (spread < 1e-4 * len || spread < 10 * ag_tol_point || spread < 1e-8) {
        *value =
            hi - ts.back() < ts.front() - lo ? 0.5 * (lo + ts.front()) : 0.5 * (hi + ts.back());
        return;
    }
    const auto [omin, omax] = std::minmax_element(os.begin(), os.end());
    // Adding the points' spread in the other direction lowers the gap's share when they are also
    // well separated that way.
    const double C = len + (*omax - *omin);
    int best = -1;
    double bs = 0;
    for (int k = 0; k + 1 < N; ++k) {
        const double g = ts[static_cast<size_t>(k + 1)] - ts[static_cast<size_t>(k)];
        if (!(g > 0.001 * len && g > 1e-10))
            continue;
        // Gap size plus the share of points on the smaller side. On 0 to 10 with points at 1, 2, 7
        // and 8 and equal other coordinates, the gap from 2 to 7 scores 0.5 + 0.5 = 1, the others
        // 0.1 + 0.25, and the cut falls at 4.505.
        const double s = g / C + double(std::min(k + 1, N - 1 - k)) / N;
        if (best < 0 || s > bs) {
            best = k;
            bs = s;
        }
    }
    // Many closely spaced points can leave no gap wide enough; the cut then goes near the middle
    // of their span with score 0.
    if (best < 0) {
        *value = 0.499 * ts.front() + 0.501 * ts.back();
        return;
    }
    *value = 0.499 * ts[static_cast<size_t>(best)] + 0.501 * ts[static_cast<size_t>(best + 1)];
    *score = bs;
}

void ag_ssx_split_choice(int n, int side, AG_SSX_LEAF* leafA, AG_SSX_LEAF* leafB,
                         AG_SSX_POINT* ring, AG_SSX_SPAB* pair, int c, int i, int* dir,
                         double* score, double* value) {
    AG_SSX_LEAF* leaf = side == 0 ? leafA : leafB;
    SplitRect r;
    *dir = 0;
    *score = 0;
    *value = 0;
    if (!splitRect(splitForm(leaf), &r))
        return;
    const double du = r.hi[0] - r.lo[0], dv = r.hi[1] - r.lo[1];
    // With no points at all the longer direction is halved and the aspect ratio is the score: a 4
    // by 1 rectangle from the origin gives u = 2 with score 4. Equal lengths choose v.
    if (n == 0 && c == 0 && i == 0) {
        if (dv < du) {
            *dir = 0;
            *value = 0.5 * (r.lo[0] + r.hi[0]);
            *score = du / dv;
        } else {
            *dir = 1;
            *value = 0.5 * (r.lo[1] + r.hi[1]);
            *score = dv / du;
        }
        return;
    }
    // With a single point, the cut lies halfway between it and the range end its direction heads
    // for, in the dominant coordinate. A point at u = 2 on 0 to 10 heading up in u gives 6 and
    // score 1.8.
    if (n == 1 && c == 0 && i == 0 && ring != nullptr) {
        const AG_SSX_SIDE* s = side == 0 ? &ring->sideA : &ring->sideB;
        double d[2] = {s->dpV[0], s->dpV[1]};
        if (ag_ssx_dir_sign(ring) > 0)
            d[0] = -d[0], d[1] = -d[1];
        const int k = std::fabs(d[1]) < std::fabs(d[0]) ? 0 : 1;
        const double end = d[k] > 0 ? r.hi[k] : r.lo[k];
        *dir = k;
        *value = 0.5 * (s->pV[k] + end);
        *score = 1 + std::fabs(end - s->pV[k]) / (r.hi[k] - r.lo[k]);
        return;
    }
    if (n == 2 && c == 0 && i == 0 && ring != nullptr) {
        // The sign decides which point is P, so that the derivatives of P and Q enter the formula
        // below in a fixed order.
        AG_SSX_POINT* P = ag_ssx_dir_sign(ring) > 0 ? ring->next : ring;
        AG_SSX_POINT* Q = P == ring ? ring->next : ring;
        const AG_SSX_SIDE* sp = side == 0 ? &P->sideA : &P->sideB;
        const AG_SSX_SIDE* sq = side == 0 ? &Q->sideA : &Q->sideB;
        const double d[2] = {sq->pV[0] - sp->pV[0], sq->pV[1] - sp->pV[1]};
        const double s = std::hypot(d[0], d[1]);
        if (s < 1e-10) {
            *dir = 0;
            *value = 0.499 * sq->pV[0] + 0.501 * sp->pV[0];
            *score = 0;
            return;
        }
        double M[2];
        // Midpoint of the chord, shifted by the difference of the end derivatives to follow the
        // curve's bend. Equal derivatives leave the plain midpoint.
        for (int k = 0; k < 2; ++k)
            M[k] =
                0.5 * (sp->pV[k] + sq->pV[k]) + 0.1745942669596414 * s * (sp->dpV[k] - sq->dpV[k]);
        *dir = std::fabs(d[1]) >= std::fabs(d[0]) ? 1 : 0;
        *value = M[*dir];
        *score = 0.5;
        return;
    }
    double su = 0, vu = 0, sv = 0, vv = 0;
    ag_ssx_split_param(side, leafA, leafB, ring, pair, 0, &su, &vu);
    ag_ssx_split_param(side, leafA, leafB, ring, pair, 1, &sv, &vv);
    bool chooseU;
    // A leaf that came from a v split prefers u as soon as u has a usable score, and the reverse
    // below, so repeated cuts do not keep slicing one direction. Without that history the higher
    // score wins and ties go to v.
    if (leaf->half == 1 && leaf->split_dir == 1)
        chooseU = su > 0.001 || sv < su;
    else if (leaf->half == 1 && leaf->split_dir == 0)
        chooseU = !(sv > 0.001 || su < sv);
    else
        chooseU = su > sv;
    *dir = chooseU ? 0 : 1;
    *score = chooseU ? su : sv;
    *value = chooseU ? vu : vv;
}

// The leaves arrive as B before A, unlike in the other functions here. The outputs are written
// only when the result is nonzero.
int ag_ssx_split_decide(AG_SSX_SPAB* pair, AG_SSX_LEAF* leafB, AG_SSX_LEAF* leafA,
                        AG_SSX_POINT* ring, int* which, int* dir, double* value, int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    AG_SURFACE* fA = splitForm(leafA);
    AG_SURFACE* fB = splitForm(leafB);
    SplitRect ra, rb;
    // This also guards the leaf accesses further down, since a null leaf or form ends here.
    if (!splitRect(fA, &ra) || !splitRect(fB, &rb))
        return 0;
    int w = 0, d = 0;
    double s = 0;
    AG_CNORM* best = ag_ssx_best_cnorm(pair, ring, fA, fB, &w, &d, &s, st);
    if (*st != 0)
        return 0;
    if (best != nullptr && s > 0.001) {
        *which = w;
        *dir = d;
        *value = w == 0 ? best->pVa[d] : best->pVb[d];
        return 2;
    }
    int n = 0, c = 0, i = 0;
    ag_ssx_pair_counts(leafA, leafB, ring, pair, &n, &c, &i);
    const int typeA = ag_srf_analytic_type(leafA->srf != nullptr ? leafA->srf : fA);
    const int typeB = ag_srf_analytic_type(leafB->srf != nullptr ? leafB->srf : fB);
    // The Newton attempt is limited to pairs without any points where at least one surface has
    // analytic type 0.
    if ((typeA == 0 || typeB == 0) && n == 0 && c == 0 && i == 0) {
        double uvA[2] = {0.5 * (ra.lo[0] + ra.hi[0]), 0.5 * (ra.lo[1] + ra.hi[1])};
        double uvB[2] = {0.5 * (rb.lo[0] + rb.hi[0]), 0.5 * (rb.lo[1] + rb.hi[1])};
        // Starts from both rectangle centres. The call lists B's parameters ahead of A's.
        const int r =
            ag_ssx_newton_kinds(fA, ra.lo, ra.hi, fB, rb.lo, rb.hi, ag_tol_point, 20, uvB, uvA);
        if (r == 1) {
            double Pa[3], Sua[3], Sva[3], Na[3], Pb[3], Sub[3], Svb[3], Nb[3];
            if (ag_srf_point_frame(uvA[0], uvA[1], fA, Pa, Sua, Sva, Na) >= 0 &&
                ag_srf_point_frame(uvB[0], uvB[1], fB, Pb, Sub, Svb, Nb) >= 0) {
                double D[3];
                // The cross product of the normals runs along the intersection curve. Nearly
                // parallel normals give no reliable direction, so that case falls through to the
                // scores.
                ag_v_cross(Nb, Na, D);
                if (ag_v_len(D, 3) > std::sqrt(kSplitMachEps)) {
                    ag_v_normalize(D, 3);
                    double duv[2] = {0, 0};
                    int ds = 0;
                    ag_dir_to_uv(D, Sua, Sva, duv, &ds);
                    if (ds == 0) {
                        *which = 0;
                        *dir = std::fabs(duv[0]) > std::fabs(duv[1]) ? 0 : 1;
                        *value = uvA[*dir];
                        return 1;
                    }
                }
            }
        } else if (r == 2 || r == 3) {
            *which = 0;
            *dir = 0;
            *value = uvA[0];
            return 1;
        }
    }
    int dA = 0, dB = 0;
    double sA = 0, sB = 0, vA = 0, vB = 0;
    ag_ssx_split_choice(n, 0, leafA, leafB, ring, pair, c, i, &dA, &sA, &vA);
    ag_ssx_split_choice(n, 1, leafA, leafB, ring, pair, c, i, &dB, &sB, &vB);
    if (sA == 0 && sB == 0)
        return 0;
    const bool planeA = splitIsPlane(fA), planeB = splitIsPlane(fB);
    // Lifts the curved leaf above the plane whenever it has any cut to offer: scores 3 for the
    // plane A and 0.4 for B become 3 and 4. If its score is 0, the plane may still be cut.
    if (planeA && !planeB && sB > 0)
        sB = sA + 1;
    else if (planeB && !planeA && sA > 0)
        sA = sB + 1;
    // Equal scores cut B.
    if (sA > sB) {
        *which = 0;
        *dir = dA;
        *value = vA;
    } else {
        *which = 1;
        *dir = dB;
        *value = vB;
    }
    return 1;
}
