/*
 * Builds the test surfaces and measures how far one curve strays from another in space. The
 * deviation functions sample the first curve and look for the nearest point of the second in two
 * stages, a coarse scan made once per piece and a ternary search around its best sample. The
 * measure is one-sided: a stretch of the second curve that wanders off goes unnoticed as long as
 * the first stays covered. A sample of the first curve that cannot be evaluated makes the result
 * 1e30, far above any tolerance.
 */
#include "Components/Geometry/Projection/tests/agUvImageTestSupport.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace aguvimg {

namespace {

// The revolved surfaces pass through here to have their forms set; a null surface is handed back
// as it is.
AG_SURFACE* uvImgClosed(AG_SURFACE* s) {
    if (s != nullptr)
        ag_srf_set_forms(s);
    return s;
}

// A negative return means failure. P needs room for the dimension of the spline, two values for a
// parameter curve and three for a space curve.
bool uvImgPoint(AG_SPLINE* bs, double t, double* P) {
    return ag_spline_point_at(t, bs, P) >= 0;
}

// Over [0, 1] this is a step of 0.00625; a dip in the distance narrower than a step can be missed.
constexpr int kUvImgScan = 160;

// The coarse scan of one piece: kUvImgScan + 1 evenly spaced parameters of
// [lo, hi] and the space point each gives (valid = false where it gives
// none, a distance of 1e30). The points do not depend on the point measured
// from, so they are evaluated once for all of them.
struct UvImgScan {
    double lo = 0, hi = 0, h = 0;
    std::vector<double> points; // x, y, z of sample k at [3 k]
    std::vector<char> valid;
};

// pointAt writes three values into the slot of its sample and returns whether they count. Over [0,
// 2] the step is 0.0125, so sample 80 lies at 1.0 and its point starts at index 240. The clamp
// keeps rounding in lo + h * k from passing hi.
template <class PointAt> UvImgScan uvImgScan(double lo, double hi, PointAt pointAt) {
    UvImgScan scan;
    scan.lo = lo;
    scan.hi = hi;
    scan.h = (hi - lo) / kUvImgScan;
    scan.points.resize(size_t(kUvImgScan + 1) * 3);
    scan.valid.resize(size_t(kUvImgScan) + 1);
    for (int k = 0; k <= kUvImgScan; ++k)
        scan.valid[size_t(k)] =
            pointAt(std::clamp(k == 0 ? lo : lo + scan.h * k, lo, hi), &scan.points[size_t(k) * 3]);
    return scan;
}

// Distance from P to a piece: the nearest sample of its coarse scan, then a
// ternary search around it with dist (the same distance for any parameter).
template <class Dist> double uvImgNearestOnScan(const double* P, const UvImgScan& scan, Dist dist) {
    auto sampleDist = [&](int k) {
        return scan.valid[size_t(k)] ? ag_v_dist(P, &scan.points[size_t(k) * 3], 3) : 1e30;
    };
    const double lo = scan.lo, hi = scan.hi, h = scan.h;
    double best = lo, bd = sampleDist(0);
    for (int k = 1; k <= kUvImgScan; ++k) {
        const double d = sampleDist(k);
        if (d < bd) {
            bd = d;
            best = lo + h * k;
        }
    }
    // One step to either side of the best sample, cut off at the ends: best = 0 on [0, 1] leaves
    // [0, 0.00625]. The bracket does not wrap round on a closed piece.
    double a = std::max(best - h, lo), b = std::min(best + h, hi);
    // Each round keeps two thirds of the bracket, so 60 rounds shrink it by about 3e-11. This
    // relies on the distance having a single minimum inside.
    for (int it = 0; it < 60; ++it) {
        const double m1 = a + (b - a) / 3, m2 = b - (b - a) / 3;
        if (dist(m1) < dist(m2))
            b = m2;
        else
            a = m1;
    }
    // Keeping bd means the search can never give a worse answer than the scan did.
    return std::min(bd, dist(0.5 * (a + b)));
}

// The image of uv on srf at parameter s of uv.
bool uvImgSurfacePoint(AG_SPLINE* uv, AG_SURFACE* srf, double s, double* S) {
    double q[2];
    // The order matters: q is unset if the first evaluation fails, and && then skips the surface.
    return uvImgPoint(uv, s, q) && ag_srf_eval_point(q[0], q[1], srf, S) >= 0;
}

} // namespace

AG_SURFACE* cylinder() {
    return uvImgClosed(agshapes::revolve(agshapes::line(1, 0, 1, 2), 2, false));
}

AG_SURFACE* sphere() {
    // The profile is a half circle with both ends on the axis, so the surface closes to a pole at
    // each end.
    return uvImgClosed(agshapes::revolve(agshapes::arcs(0, 0, 1, -M_PI / 2, 2), 4, false));
}

AG_SURFACE* torus() {
    return uvImgClosed(agshapes::revolve(agshapes::arcs(2, 0, 0.5, 0, 4), 5, false));
}

AG_SURFACE* plane() {
    // The corners match the domain [0, 4] x [0, 2], so (u, v) maps to (u, v, 0).
    return agshapes::bilinear({0, 0, 0, 4, 0, 0, 0, 2, 0, 4, 2, 0}, 1, 0, 4, 0, 2);
}

AG_SURFACE* bicubic(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> z(-0.15, 0.15);
    agalgtest::Flat f;
    f.mu = f.mv = 3;
    f.nu = f.nv = 5;
    // Degree 3 with five spans gives the 8 x 8 poles filled in below. The poles are evenly spaced
    // but the end knots are repeated, so x is not equal to u. The same seed gives the same
    // heights.
    f.U = {0, 0, 0, 0.2, 0.4, 0.6, 0.8, 1, 1, 1};
    f.V = f.U;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            f.P.insert(f.P.end(), {i / 7.0, j / 7.0, z(rng)});
    return agalgtest::build(f);
}

// The largest distance from a sample of space to the image of uv on srf. n must be at least 1, as
// it divides the parameter range.
double imageDeviation(AG_SPLINE* space, AG_SPLINE* uv, AG_SURFACE* srf, int n) {
    double d[2];
    if (space == nullptr || uv == nullptr || ag_spline_domain(space, d) != 0)
        return 1e30;
    // Each piece of uv: its image scanned once for every point of space.
    std::vector<std::pair<AG_SPLINE*, UvImgScan>> pieces;
    AG_SPLINE* s = uv;
    do {
        double e[2];
        if (ag_spline_domain(s, e) != 0)
            return 1e30;
        // The lambda holds s by reference, which works because the scan calls it before s moves
        // on.
        pieces.emplace_back(s, uvImgScan(e[0], e[1], [&](double x, double* S) {
                                return uvImgSurfacePoint(s, srf, x, S);
                            }));
        // Stops at a null link or back at uv, so open chains and closed rings both work.
        s = s->next;
    } while (s != nullptr && s != uv);
    double worst = 0;
    for (int i = 0; i <= n; ++i) {
        const double t = d[0] + (d[1] - d[0]) * i / n;
        double P[3];
        if (!uvImgPoint(space, t, P))
            return 1e30;
        double best = 1e30;
        for (const auto& entry : pieces) {
            AG_SPLINE* piece = entry.first;
            const UvImgScan& scan = entry.second;
            auto dist = [&](double x) {
                double S[3];
                x = std::clamp(x, scan.lo, scan.hi);
                return uvImgSurfacePoint(piece, srf, x, S) ? ag_v_dist(P, S, 3) : 1e30;
            };
            // The nearest piece counts, so the pieces of uv need not match the parameters of
            // space.
            best = std::min(best, uvImgNearestOnScan(P, scan, dist));
        }
        worst = std::max(worst, best);
    }
    return worst;
}

double spaceDeviation(AG_SPLINE* space, AG_CURVE* other, int n) {
    double d[2];
    if (space == nullptr || other == nullptr || other->bs0 == nullptr ||
        ag_spline_domain(space, d) != 0)
        return 1e30;
    // Each spline of other scanned once for every point of space.
    std::vector<std::pair<AG_SPLINE*, UvImgScan>> pieces;
    AG_SPLINE* s = other->bs0;
    // Counting by nbs ends the walk even where the last spline links back to the first.
    for (int k = 0; k < other->nbs && s != nullptr; ++k, s = s->next) {
        double e[2];
        if (ag_spline_domain(s, e) != 0)
            return 1e30;
        pieces.emplace_back(s, uvImgScan(e[0], e[1], [&](double x, double* Q) {
                                return uvImgPoint(s, x, Q);
                            }));
    }
    double worst = 0;
    for (int i = 0; i <= n; ++i) {
        double P[3];
        if (!uvImgPoint(space, d[0] + (d[1] - d[0]) * i / n, P))
            return 1e30;
        double best = 1e30;
        for (const auto& entry : pieces) {
            AG_SPLINE* piece = entry.first;
            const UvImgScan& scan = entry.second;
            auto dist = [&](double x) {
                double Q[3];
                x = std::clamp(x, scan.lo, scan.hi);
                return uvImgPoint(piece, x, Q) ? ag_v_dist(P, Q, 3) : 1e30;
            };
            best = std::min(best, uvImgNearestOnScan(P, scan, dist));
        }
        worst = std::max(worst, best);
    }
    return worst;
}

// Pairs the splines in order and stops at the shorter curve, so a difference in count does not
// show in the result. Both curves must be non-null.
double curveDeviation(AG_CURVE* space, AG_CURVE* uv, AG_SURFACE* srf, int n) {
    AG_SPLINE* a = space->bs0;
    AG_SPLINE* b = uv->bs0;
    double worst = 0;
    for (int i = 0; i < space->nbs && i < uv->nbs; ++i, a = a->next, b = b->next)
        worst = std::max(worst, imageDeviation(a, b, srf, n));
    return worst;
}

// The largest change of coordinate k (0 for u, 1 for v) between neighbouring samples. On a
// continuous curve it shrinks as n grows, for example 0.01 for a line from 0 to 1 with n = 100,
// while a jump keeps its size.
double largestStep(AG_SPLINE* uv, int k, int n) {
    double d[2], prev[2], q[2];
    if (ag_spline_domain(uv, d) != 0 || !uvImgPoint(uv, d[0], prev))
        return 1e30;
    double worst = 0;
    for (int i = 1; i <= n; ++i) {
        if (!uvImgPoint(uv, d[0] + (d[1] - d[0]) * i / n, q))
            return 1e30;
        worst = std::max(worst, std::fabs(q[k] - prev[k]));
        prev[0] = q[0];
        prev[1] = q[1];
    }
    return worst;
}

void freeSrf(AG_SURFACE* srf) {
    agalgtest::freeSrf(srf);
}

} // namespace aguvimg
