#pragma once

// The surfaces shared by the surface benchmarks: a bicubic of 8 x 8
// patches in 3-D, polynomial or rational, as a library surface, as flat
// knot and control arrays for a plain tensor de Boor written here, and as
// a SISL surface (newSurf kind 1 or 2); and sorted or random (u, v) pairs.

#include "Components/Geometry/Kernel/agKernel.h"

#include <vector>

struct SISLSurf;

namespace GeometryBench {

struct BenchSurface {
    AG_SURFACE* srf = nullptr;
    bool rational = false;
    std::vector<double> knots; ///< full clamped vector (u and v alike)
    std::vector<double> coef;  ///< 11 x 11 points, u fastest, homogeneous (w x, w) when rational
    SISLSurf* sisl = nullptr;
};

constexpr int kSrfPatches = 8;
constexpr int kSrfDeg = 3;
constexpr int kSrfCount = kSrfPatches + kSrfDeg;

/// The library must be started and the surface algorithms registered.
const BenchSurface& benchSurface(bool rational);

/// 4096 pairs over [0, 8]^2: sorted by u then v, or in random order.
void benchParams(bool sorted, std::vector<double>& us, std::vector<double>& vs);

/// Basis functions of degree kSrfDeg and their derivatives to order k at t
/// on span i of the full knot vector U: out[order][j].
void benchBasis(const std::vector<double>& U, int i, double t, int k, double (*out)[kSrfDeg + 1]);
/// The span of t in the full clamped knots U of count control points.
int benchSpan(const std::vector<double>& U, int count, double t);
/// S and partials to order k (k <= 2), ordered as below, of the tensor net
/// of count x count points (u fastest; 3 doubles each, or homogeneous
/// (w x, w) when rational) over the full knots U in both directions, by
/// the plain tensor de Boor (quotient rule when rational).
void plainTensorEval(const std::vector<double>& U, int count, const double* coef, bool rational,
                     double u, double v, int k, double* out);

/// S and partials to order k (k <= 2) in the order S, Su, Sv, Suu, Suv,
/// Svv, 3 doubles each, by the plain tensor de Boor (quotient rule for the
/// rational surface).
void plainSrfEval(const BenchSurface& s, double u, double v, int k, double* out);

/// The same through SISL's s1421 (which also writes the unit normal).
void sislSrfEval(const BenchSurface& s, double u, double v, int k, double* out, double* normal,
                 int& h1, int& h2);

} // namespace GeometryBench
