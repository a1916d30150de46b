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

namespace aguvimg {

namespace {

AG_SURFACE* uvImgClosed(AG_SURFACE* s) {
    if (s != nullptr)
        ag_srf_set_forms(s);
    return s;
}

bool uvImgPoint(AG_SPLINE* bs, double t, double* P) {
    return ag_spline_point_at(t, bs, P) >= 0;
}

// Distance from P to the image of uv: a coarse scan of the whole domain,
// then a ternary search around the best sample.
double uvImgNearest(const double* P, AG_SPLINE* uv, AG_SURFACE* srf, double lo, double hi) {
    auto dist = [&](double s) {
        s = std::clamp(s, lo, hi);
        double q[2], S[3];
        if (!uvImgPoint(uv, s, q) || ag_srf_eval_point(q[0], q[1], srf, S) < 0)
            return 1e30;
        return ag_v_dist(P, S, 3);
    };
    constexpr int kScan = 160;
    const double h = (hi - lo) / kScan;
    double best = lo, bd = dist(lo);
    for (int k = 1; k <= kScan; ++k) {
        const double d = dist(lo + h * k);
        if (d < bd) {
            bd = d;
            best = lo + h * k;
        }
    }
    double a = std::max(best - h, lo), b = std::min(best + h, hi);
    for (int it = 0; it < 60; ++it) {
        const double m1 = a + (b - a) / 3, m2 = b - (b - a) / 3;
        if (dist(m1) < dist(m2))
            b = m2;
        else
            a = m1;
    }
    return std::min(bd, dist(0.5 * (a + b)));
}

} // namespace

AG_SURFACE* cylinder() {
    return uvImgClosed(agshapes::revolve(agshapes::line(1, 0, 1, 2), 2, false));
}

AG_SURFACE* sphere() {
    return uvImgClosed(agshapes::revolve(agshapes::arcs(0, 0, 1, -M_PI / 2, 2), 4, false));
}

AG_SURFACE* torus() {
    return uvImgClosed(agshapes::revolve(agshapes::arcs(2, 0, 0.5, 0, 4), 5, false));
}

AG_SURFACE* plane() {
    return agshapes::bilinear({0, 0, 0, 4, 0, 0, 0, 2, 0, 4, 2, 0}, 1, 0, 4, 0, 2);
}

AG_SURFACE* bicubic(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> z(-0.15, 0.15);
    agalgtest::Flat f;
    f.mu = f.mv = 3;
    f.nu = f.nv = 5;
    f.U = {0, 0, 0, 0.2, 0.4, 0.6, 0.8, 1, 1, 1};
    f.V = f.U;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            f.P.insert(f.P.end(), {i / 7.0, j / 7.0, z(rng)});
    return agalgtest::build(f);
}

double imageDeviation(AG_SPLINE* space, AG_SPLINE* uv, AG_SURFACE* srf, int n) {
    double d[2];
    if (space == nullptr || uv == nullptr || ag_spline_domain(space, d) != 0)
        return 1e30;
    double worst = 0;
    for (int i = 0; i <= n; ++i) {
        const double t = d[0] + (d[1] - d[0]) * i / n;
        double P[3];
        if (!uvImgPoint(space, t, P))
            return 1e30;
        double best = 1e30;
        AG_SPLINE* s = uv;
        do {
            double e[2];
            if (ag_spline_domain(s, e) != 0)
                return 1e30;
            best = std::min(best, uvImgNearest(P, s, srf, e[0], e[1]));
            s = s->next;
        } while (s != nullptr && s != uv);
        worst = std::max(worst, best);
    }
    return worst;
}

double spaceDeviation(AG_SPLINE* space, AG_CURVE* other, int n) {
    double d[2];
    if (space == nullptr || other == nullptr || other->bs0 == nullptr ||
        ag_spline_domain(space, d) != 0)
        return 1e30;
    double worst = 0;
    for (int i = 0; i <= n; ++i) {
        double P[3];
        if (!uvImgPoint(space, d[0] + (d[1] - d[0]) * i / n, P))
            return 1e30;
        double best = 1e30;
        AG_SPLINE* s = other->bs0;
        for (int k = 0; k < other->nbs && s != nullptr; ++k, s = s->next) {
            double e[2];
            if (ag_spline_domain(s, e) != 0)
                return 1e30;
            auto dist = [&](double x) {
                double Q[3];
                x = std::clamp(x, e[0], e[1]);
                return uvImgPoint(s, x, Q) ? ag_v_dist(P, Q, 3) : 1e30;
            };
            const double h = (e[1] - e[0]) / 160;
            double bx = e[0], bd = dist(e[0]);
            for (int j = 1; j <= 160; ++j)
                if (dist(e[0] + h * j) < bd) {
                    bd = dist(e[0] + h * j);
                    bx = e[0] + h * j;
                }
            double a = std::max(bx - h, e[0]), b = std::min(bx + h, e[1]);
            for (int it = 0; it < 60; ++it) {
                const double m1 = a + (b - a) / 3, m2 = b - (b - a) / 3;
                if (dist(m1) < dist(m2))
                    b = m2;
                else
                    a = m1;
            }
            best = std::min({best, bd, dist(0.5 * (a + b))});
        }
        worst = std::max(worst, best);
    }
    return worst;
}

double curveDeviation(AG_CURVE* space, AG_CURVE* uv, AG_SURFACE* srf, int n) {
    AG_SPLINE* a = space->bs0;
    AG_SPLINE* b = uv->bs0;
    double worst = 0;
    for (int i = 0; i < space->nbs && i < uv->nbs; ++i, a = a->next, b = b->next)
        worst = std::max(worst, imageDeviation(a, b, srf, n));
    return worst;
}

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
