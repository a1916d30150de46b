// Snapping pen points onto the French curves, per run of 100,000 points.
//
// Snap/shape/reference: 100,000 pen points in view pixels (floats, as the
// program's pen positions are), half within 20 pixels of the outline and
// half anywhere in a box four times the outline's, snapped by the guide's
// definition (the geometry library's projection onto the closed cubic
// outline) for each of the three shapes at scale 12, beside one of two
// references doing the same work over the same spline:
//   reference 0, plain: the nearest segment of a 10,000-point polyline
//     sampled uniformly in the parameter (built once, untimed), then 5
//     Gauss-Newton steps on the parameter with the spline's own point and
//     first derivative;
//   reference 1, SISL: the same knots and control points as a SISL curve,
//     s1953 for the closest points, the nearest of them refined by s1774.
// Before timing, the distance of every pen point to its snapped point is
// compared between the geometry library's projection (taken in double,
// as the definition takes it before rounding its answer to float) and the
// reference, and the definition's float answer with that projection; the
// "disagree" counter holds the points where ours lies more than 1e-6 pixel
// farther than the reference's (or its float answer more than float
// rounding off the projection), and any such point fails the run; the
// "reference_farther" counter holds the points where the reference settled
// on a local minimum more than 1e-6 pixel farther than ours.
//
// ratio = reference time / ours (above 1: we are faster). Each side has an
// untimed warm-up run, then every iteration runs ours and the reference
// straight after it; several repetitions.

#include <benchmark/benchmark.h>

#include "bench/BesideReference.h"

#include "Application/Guides/TpBSplineCurveDefinition.h"
#include "Application/Guides/TpFrenchCurveDataProviders.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agSpline.h"

#include <sisl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kPenPoints = 100000;
constexpr int kPolylinePoints = 10000;

struct SnapPoint {
    double x, y;
};

std::unique_ptr<TpBSplineDataProvider> frenchCurveShape(int index) {
    switch (index) {
    case 0:
        return std::make_unique<TpFrenchCurve1DataProvider>();
    case 1:
        return std::make_unique<TpFrenchCurve2DataProvider>();
    default:
        return std::make_unique<TpFrenchCurve3DataProvider>();
    }
}

/// The plain projection: nearest polyline segment, then Gauss-Newton on
/// the parameter of the spline.
struct PolylineSnap {
    PolylineSnap(void* curve, double start, double end) : spline(curve), t0(start), t1(end) {
        points.resize(kPolylinePoints + 1);
        params.resize(kPolylinePoints + 1);
        for (int i = 0; i <= kPolylinePoints; ++i) {
            params[i] = t0 + (t1 - t0) * double(i) / kPolylinePoints;
            double p[3] = {}, d[3] = {};
            (void)ag_eval_deriv(params[i], spline, p, d);
            points[i] = {p[0], p[1]};
        }
    }
    SnapPoint snap(SnapPoint q) const {
        double best = 1e300, bestT = t0;
        for (int i = 0; i < kPolylinePoints; ++i) {
            const double ax = points[i].x, ay = points[i].y;
            const double dx = points[i + 1].x - ax, dy = points[i + 1].y - ay;
            const double l2 = dx * dx + dy * dy;
            double u = l2 > 0 ? ((q.x - ax) * dx + (q.y - ay) * dy) / l2 : 0.0;
            u = std::clamp(u, 0.0, 1.0);
            const double ex = ax + u * dx - q.x, ey = ay + u * dy - q.y;
            const double d2 = ex * ex + ey * ey;
            if (d2 < best) {
                best = d2;
                bestT = params[i] + u * (params[i + 1] - params[i]);
            }
        }
        double p[3] = {}, d[3] = {};
        double t = bestT;
        for (int step = 0; step < 5; ++step) {
            (void)ag_eval_deriv(t, spline, p, d);
            const double dd = d[0] * d[0] + d[1] * d[1];
            if (dd <= 0)
                break;
            t -= ((p[0] - q.x) * d[0] + (p[1] - q.y) * d[1]) / dd;
            t = std::clamp(t, t0, t1);
        }
        (void)ag_eval_deriv(t, spline, p, d);
        return {p[0], p[1]};
    }

    void* spline;
    double t0, t1;
    std::vector<SnapPoint> points;
    std::vector<double> params;
};

/// SISL's projection over a SISL copy of the spline: every closest point
/// s1953 finds, the nearest of them refined by s1774.
struct SislSnap {
    SislSnap(const AG_SPLINE* bs, double start, double end) : t0(start), t1(end) {
        const int m = bs->m, n = bs->n, dim = bs->dim;
        // SISL wants n + 2m + 1 knots, the end ones once more than ours.
        AG_CNODE* nd = ag_spline_first_node(bs);
        knots.push_back(*nd->t);
        for (; nd != nullptr; nd = nd->next)
            knots.push_back(*nd->t);
        knots.push_back(knots.back());
        const bool rational = bs->rat != 0;
        int vertices = 0;
        for (nd = bs->node0; nd != nullptr && vertices < n + m; nd = nd->next, ++vertices) {
            const double w = rational ? nd->Pw[dim] : 1.0;
            for (int k = 0; k < dim; ++k)
                coef.push_back(nd->Pw[k] * w);
            if (rational)
                coef.push_back(w);
        }
        curve = newCurve(vertices, m + 1, knots.data(), coef.data(), rational ? 2 : 1, dim, 1);
    }
    ~SislSnap() {
        if (curve)
            freeCurve(curve);
    }
    SislSnap(const SislSnap&) = delete;
    SislSnap& operator=(const SislSnap&) = delete;

    SnapPoint at(double t) {
        double p[2] = {0, 0};
        int status = 0;
        s1221(curve, 0, t, &hint, p, &status);
        return {p[0], p[1]};
    }
    SnapPoint snap(SnapPoint q) {
        double point[2] = {q.x, q.y};
        int found = 0, curves = 0, status = 0;
        double* params = nullptr;
        SISLIntcurve** segments = nullptr;
        s1953(curve, point, 2, 1e-15, 1e-6, &found, &params, &curves, &segments, &status);
        double best = 1e300, guess = t0;
        for (int i = 0; i < found; ++i) {
            const SnapPoint p = at(params[i]);
            const double d2 = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
            if (d2 < best) {
                best = d2;
                guess = params[i];
            }
        }
        std::free(params);
        if (segments)
            freeIntcrvlist(segments, curves);
        double t = guess;
        s1774(curve, point, 2, 1e-9, t0, t1, guess, &t, &status);
        return at(status < 0 ? guess : t);
    }

    SISLCurve* curve = nullptr;
    double t0, t1;
    int hint = 0;
    std::vector<double> knots, coef;
};

void frenchCurveSnap(benchmark::State& state) {
    TpBSplineCurveDefinition definition;
    std::unique_ptr<TpBSplineDataProvider> shape = frenchCurveShape(int(state.range(0)));
    definition.setShape(shape.get());
    (void)definition.setScale(12.0f);
    AG_SPLINE* spline = definition.spline();
    double domain[2] = {0, 0};
    (void)ag_domain(spline, domain);
    const PolylineSnap reference(spline, domain[0], domain[1]);
    SislSnap sisl(spline, domain[0], domain[1]);
    const bool useSisl = state.range(1) == 1;
    if (useSisl && !sisl.curve) {
        state.SkipWithError("SISL curve not built");
        return;
    }
    const std::function<SnapPoint(SnapPoint)> referenceSnap = [&](SnapPoint q) {
        return useSisl ? sisl.snap(q) : reference.snap(q);
    };

    // Half the pen points near the outline, half anywhere around it.
    std::mt19937 random(7);
    const double w = double(definition.width()) * 12.0, h = double(definition.height()) * 12.0;
    std::uniform_real_distribution<double> along(0.0, double(kPolylinePoints));
    std::uniform_real_distribution<double> near(-20.0, 20.0);
    std::uniform_real_distribution<double> farX(-2.0 * w, 2.0 * w), farY(-2.0 * h, 2.0 * h);
    // Pen positions are floats in the program, and every side is given the
    // same float position: near a centre of curvature of the outline the
    // nearest point moves some thirty times as far as the pen point, so
    // rounding only our side's input would part the answers by more than
    // the agreement allows.
    std::vector<SnapPoint> pen(kPenPoints);
    for (int i = 0; i < kPenPoints; ++i) {
        float x = 0.0f, y = 0.0f;
        if (i % 2 == 0) {
            const SnapPoint& p = reference.points[size_t(along(random)) % kPolylinePoints];
            x = float(p.x + near(random));
            y = float(p.y + near(random));
        } else {
            x = float(farX(random));
            y = float(farY(random));
        }
        pen[i] = {x, y};
    }

    std::vector<SnapPoint> ours(kPenPoints), theirs(kPenPoints);
    auto snapOurs = [&] {
        for (int i = 0; i < kPenPoints; ++i) {
            float x = float(pen[i].x), y = float(pen[i].y);
            (void)definition.snapPoint(x, y, 0.0f);
            ours[i] = {x, y};
        }
        benchmark::DoNotOptimize(ours.data());
    };
    auto snapReference = [&] {
        for (int i = 0; i < kPenPoints; ++i)
            theirs[i] = referenceSnap(pen[i]);
        benchmark::DoNotOptimize(theirs.data());
    };

    snapOurs();
    snapReference();
    int disagree = 0, referenceFarther = 0;
    for (int i = 0; i < kPenPoints; ++i) {
        const double Q[3] = {pen[i].x, pen[i].y, 0.0};
        double t = 0.0, P[3] = {0, 0, 0}, D[3] = {0, 0, 0};
        if (ag_param_of_point(spline, Q, &t) != 0 || ag_eval_deriv(t, spline, P, D) != 0) {
            ++disagree;
            continue;
        }
        const double a = std::hypot(P[0] - pen[i].x, P[1] - pen[i].y);
        const double b = std::hypot(theirs[i].x - pen[i].x, theirs[i].y - pen[i].y);
        // The definition's answer is the same point rounded to float.
        const double rounding = 1e-6 * std::max(1.0, std::max(std::fabs(P[0]), std::fabs(P[1])));
        if (std::fabs(a - b) > 1e-6 || std::fabs(ours[i].x - P[0]) > rounding ||
            std::fabs(ours[i].y - P[1]) > rounding) {
            // A reference that settles on a farther local minimum has not
            // found the closest point; ours is wrong only when it is farther.
            if (b > a + 1e-6 && std::fabs(ours[i].x - P[0]) <= rounding &&
                std::fabs(ours[i].y - P[1]) <= rounding) {
                ++referenceFarther;
                continue;
            }
            if (disagree < 5)
                std::fprintf(stderr,
                             "pen (%.9g, %.9g): ours (%.9g, %.9g) at %.9g, reference (%.9g, "
                             "%.9g) at %.9g\n",
                             pen[i].x, pen[i].y, P[0], P[1], a, theirs[i].x, theirs[i].y, b);
            ++disagree;
        }
    }
    state.counters["reference_farther"] = double(referenceFarther);
    state.counters["disagree"] = double(disagree);
    if (disagree > 0) {
        state.SkipWithError("snapped points disagree with the reference");
        return;
    }

    BenchComparison::runBesideReference(state, snapOurs, snapReference);
    state.counters["snaps_per_s"] = benchmark::Counter(
        double(kPenPoints) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(frenchCurveSnap)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->UseManualTime()
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
