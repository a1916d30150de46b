/*
 * Measures how far one spline strays from another by brute force: b is sampled at 8001 evenly
 * spaced parameters, a at 201, and the result is the largest of the distances from a's samples to
 * their nearest sample of b. It is one-sided: parts of b far from a do not show.
 */
#include "Components/Geometry/IntersectionCurves/tests/agFitCompatTestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace agfitcompattest {

double deviation(AG_SPLINE* a, AG_SPLINE* b) {
    using Point = std::array<double, 3>;
    auto at = [](AG_SPLINE* bs, double t) {
        Point P{};
        ag_eval_point(t, bs, P.data());
        return P;
    };
    auto dist = [](const Point& p, const Point& q) {
        return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                         (p[2] - q[2]) * (p[2] - q[2]));
    };
    // b is sampled once, so each point of a costs distances only.
    std::vector<Point> pts;
    const double b0 = *b->node0->t, b1 = *b->noden->t;
    for (int k = 0; k <= 8000; ++k)
        pts.push_back(at(b, b0 + (b1 - b0) * k / 8000));
    const double a0 = *a->node0->t, a1 = *a->noden->t;
    double worst = 0;
    for (int k = 0; k <= 200; ++k) {
        const Point P = at(a, a0 + (a1 - a0) * k / 200);
        double best = std::numeric_limits<double>::max();
        for (const Point& Q : pts)
            best = std::min(best, dist(P, Q));
        worst = std::max(worst, best);
    }
    return worst;
}

} // namespace agfitcompattest
