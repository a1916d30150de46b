// Snapping pen points onto the French curves, per run of 100,000 points.
//
// Snap/shape: 100,000 pen points in view pixels, half within 20 pixels of
// the outline and half anywhere in a box four times the outline's, snapped
// by the guide's definition (the geometry library's projection onto the
// closed cubic outline) for each of the three shapes at scale 12. The
// reference does the same work the plain way over the same spline: the
// nearest segment of a 10,000-point polyline sampled uniformly in the
// parameter (built once, untimed), then 5 Gauss-Newton steps on the
// parameter with the spline's own point and first derivative. Both sides'
// distances are compared once before timing; the "disagree" counter holds
// the points whose distances differ by more than 1e-6 pixel.
//
// ratio = reference time / ours (above 1: we are faster). Each side has an
// untimed warm-up run, then every iteration runs ours and the reference
// straight after it; several repetitions.

#include <benchmark/benchmark.h>

#include "bench/BesideReference.h"

#include "Application/Guides/TpBSplineCurveDefinition.h"
#include "Application/Guides/TpFrenchCurveDataProviders.h"

#include "Components/Geometry/Kernel/agGeneric.h"

#include <algorithm>
#include <cmath>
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

void frenchCurveSnap(benchmark::State& state) {
    TpBSplineCurveDefinition definition;
    std::unique_ptr<TpBSplineDataProvider> shape = frenchCurveShape(int(state.range(0)));
    definition.setShape(shape.get());
    (void)definition.setScale(12.0f);
    AG_SPLINE* spline = definition.spline();
    double domain[2] = {0, 0};
    (void)ag_domain(spline, domain);
    const PolylineSnap reference(spline, domain[0], domain[1]);

    // Half the pen points near the outline, half anywhere around it.
    std::mt19937 random(7);
    const double w = double(definition.width()) * 12.0, h = double(definition.height()) * 12.0;
    std::uniform_real_distribution<double> along(0.0, double(kPolylinePoints));
    std::uniform_real_distribution<double> near(-20.0, 20.0);
    std::uniform_real_distribution<double> farX(-2.0 * w, 2.0 * w), farY(-2.0 * h, 2.0 * h);
    std::vector<SnapPoint> pen(kPenPoints);
    for (int i = 0; i < kPenPoints; ++i) {
        if (i % 2 == 0) {
            const SnapPoint& p = reference.points[size_t(along(random)) % kPolylinePoints];
            pen[i] = {p.x + near(random), p.y + near(random)};
        } else {
            pen[i] = {farX(random), farY(random)};
        }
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
            theirs[i] = reference.snap(pen[i]);
        benchmark::DoNotOptimize(theirs.data());
    };

    snapOurs();
    snapReference();
    int disagree = 0;
    for (int i = 0; i < kPenPoints; ++i) {
        const double a = std::hypot(ours[i].x - pen[i].x, ours[i].y - pen[i].y);
        const double b = std::hypot(theirs[i].x - pen[i].x, theirs[i].y - pen[i].y);
        if (std::fabs(a - b) > 1e-6)
            ++disagree;
    }

    BenchComparison::runBesideReference(state, snapOurs, snapReference);
    state.counters["disagree"] = double(disagree);
    state.counters["snaps_per_s"] = benchmark::Counter(
        double(kPenPoints) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(frenchCurveSnap)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);
