#pragma once

// The curves and references shared by the geometry benchmarks: a 64-span
// cubic in 3-D and a rational quadratic circle in 2-D, each as a kernel
// B-spline, as a flat knot and control array for the plain de Boor, and as a
// SISL curve; and the comparison counters the benchmarks report.

#include "Components/Geometry/Kernel/agKernel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

struct SISLCurve;

namespace GeometryBench {

/// One test curve in every form.
struct Curve {
    AG_SPLINE* bs = nullptr;
    int degree = 0;
    int dim = 0;
    bool rational = false;
    std::vector<double> knots; ///< full clamped vector, n + 2m + 1 values
    std::vector<double> coef;  ///< control points, homogeneous when rational
    SISLCurve* sisl = nullptr;
    double t0 = 0, t1 = 0;
};

const Curve& cubic3d();
const Curve& rationalQuadratic2d();
/// A cubic in 3-D through 100 control points (97 spans, integer knots).
const Curve& cubic100();

/// 4096 parameters over the curve's domain, sorted or shuffled.
const std::vector<double>& parameters(const Curve& c, bool sorted);

/// Point and derivatives up to nd at t by a plain de Boor over the flat
/// arrays; span found by bisection from the hint (updated).
void plainDeBoor(const Curve& c, double t, int nd, double* out, int& hint);

/// The same through SISL's s1221; out holds (nd + 1) x dim values.
void sislEval(const Curve& c, double t, int nd, double* out, int& hint);

/// Checks once that the kernel, the plain de Boor and SISL agree on the
/// curve at the parameters; aborts the program when they do not.
void checkAgreement(const Curve& c, const std::vector<double>& ts, int nd);

template <class F> double secondsFor(int64_t n, F&& f) {
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < n; ++i)
        f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// After the timed loop of the kernel's variant: runs the plain de Boor and
/// SISL on the same parameters the same number of times and records
/// evaluations per second and the ratios (reference time / kernel time,
/// above 1: the kernel is faster).
void reportBesideReferences(benchmark::State& state, const Curve& c, const std::vector<double>& ts,
                            int nd, double kernelSeconds);

/// SISL's cubic interpolant (s1356) through count points of dim
/// coordinates, every one an ordinary point, chord-length parameters from
/// 0, with s1356's end condition ends (0 or 1) at both ends: the reference
/// of the interpolation and fitting benchmarks. Aborts when SISL fails; the
/// curve and the parameters go with the record.
struct SislCubicInterpolant {
    SislCubicInterpolant(const double* points, int count, int dim, int ends);
    ~SislCubicInterpolant();
    SislCubicInterpolant(const SislCubicInterpolant&) = delete;
    SislCubicInterpolant& operator=(const SislCubicInterpolant&) = delete;

    SISLCurve* curve = nullptr;
    double endPar = 0; ///< the last parameter
    double* par = nullptr;
    int npar = 0;
};

} // namespace GeometryBench
