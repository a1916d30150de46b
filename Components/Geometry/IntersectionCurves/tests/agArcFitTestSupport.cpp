/*
 * Evaluates closed-form curves and measures how far a fitted spline lies from one of them. Each
 * curve is returned as a pair of functions, the point and its derivative by the same parameter.
 * The deviation measure takes the spline's non-empty knot spans, samples points on each, and
 * searches the closed form for the nearest point to every sample. The largest of these distances
 * is the result.
 */
#include "Components/Geometry/IntersectionCurves/tests/agArcFitTestSupport.h"

#include "Components/Geometry/Kernel/agKernel.h"

#include <algorithm>
#include <cmath>

namespace agarcfittest {

// The derivative is not of unit length: it measures sqrt(r^2 + pitch^2). The pitch is the rise per
// radian, so a full turn climbs 2 pi times it.
Analytic helix(double r, double pitch) {
    return {[=](double s) {
                return V3{r * std::cos(s), r * std::sin(s), pitch * s};
            },
            [=](double s) {
                return V3{-r * std::sin(s), r * std::cos(s), pitch};
            }};
}

Analytic ellipse(double a, double b, double tilt) {
    const double c = std::cos(tilt), s = std::sin(tilt);
    return {[=](double u) {
                return V3{a * std::cos(u), b * std::sin(u) * c, b * std::sin(u) * s};
            },
            [=](double u) {
                return V3{-a * std::sin(u), b * std::cos(u) * c, b * std::cos(u) * s};
            }};
}

Analytic cubic() {
    return {[](double s) {
                return V3{s, s * s * s - 1.5 * s * s, 0.4 * s * s};
            },
            [](double s) {
                return V3{1, 3 * s * s - 3 * s, 0.8 * s};
            }};
}

V3 splinePoint(AG_SPLINE* bs, double t) {
    V3 P{0, 0, 0};
    ag_eval_point(t, bs, P.data());
    return P;
}

std::vector<std::array<double, 2>> spans(const AG_SPLINE* bs) {
    std::vector<std::array<double, 2>> out;
    // Repeated knots give intervals of zero length, which are skipped; noden ends the walk because
    // no span starts there.
    for (AG_CNODE* nd = bs->node0; nd != nullptr && nd != bs->noden; nd = nd->next)
        if (*nd->next->t > *nd->t)
            out.push_back({*nd->t, *nd->next->t});
    return out;
}

double deviation(AG_SPLINE* arcs, const Analytic& c, double a, double b) {
    const int scan = 800;
    double worst = 0;
    for (const auto& sp : spans(arcs)) {
        for (int k = 0; k <= 200; ++k) {
            const V3 X = splinePoint(arcs, sp[0] + (sp[1] - sp[0]) * k / 200);
            auto dist = [&](double s) {
                const V3 Q = c.P(s);
                return std::hypot(Q[0] - X[0], Q[1] - X[1], Q[2] - X[2]);
            };
            double best = a, bd = dist(a);
            for (int i = 1; i <= scan; ++i) {
                const double s = a + (b - a) * i / scan;
                if (dist(s) < bd) {
                    bd = dist(s);
                    best = s;
                }
            }
            // The bracket reaches one scan step to either side of the best sample, clipped so that
            // the foot stays in [a, b].
            double lo = std::max(a, best - (b - a) / scan), hi = std::min(b, best + (b - a) / scan);
            const double g = (std::sqrt(5.0) - 1) / 2;
            // Each pass keeps about 0.618 of the bracket, so 100 passes shrink it to rounding
            // level.
            for (int i = 0; i < 100; ++i) {
                const double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
                if (dist(x1) < dist(x2))
                    hi = x2;
                else
                    lo = x1;
            }
            worst = std::max(worst, dist((lo + hi) / 2));
        }
    }
    return worst;
}

} // namespace agarcfittest
