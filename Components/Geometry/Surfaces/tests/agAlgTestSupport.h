#pragma once

#include "Components/Geometry/Kernel/agKernel.h"

#include <array>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

/// Helpers of the surface algorithm tests. The environment installs the
/// object classes, starts the library and fills the service table with
/// the algorithms. Surfaces are described as plain arrays and evaluated by
/// an independent tensor-product de Boor written here.

namespace agalgtest {

/// A surface as plain arrays: all nu + 2 mu - 1 (nv + 2 mv - 1) knots, the
/// (nu + mu) x (nv + mv) control net row after row (v outer, u inner),
/// width = dim (+ 1 for the weight when rational); rational points are
/// plain coordinates followed by the weight.
struct Flat {
    int dim = 3, mu = 3, mv = 3, nu = 1, nv = 1;
    bool rational = false;
    std::vector<double> U, V, P;
    int width() const { return dim + (rational ? 1 : 0); }
    int cu() const { return nu + mu; }
    int cv() const { return nv + mv; }
    double* at(int i, int j) {
        return &P[(static_cast<size_t>(j) * static_cast<size_t>(cu()) + static_cast<size_t>(i)) *
                  static_cast<size_t>(width())];
    }
    const double* at(int i, int j) const {
        return &P[(static_cast<size_t>(j) * static_cast<size_t>(cu()) + static_cast<size_t>(i)) *
                  static_cast<size_t>(width())];
    }
};

/// A surface with random control points in [-1, 1] and weights in
/// [0.5, 2]; knots clamped, interior knots random (a double knot when asked).
Flat randomFlat(std::mt19937& rng, int dim, int mu, int mv, int nu, int nv, bool rational,
                bool doubleKnot = false);

/// Point and partials to total order k at (u, v) from quadrant 1..4,
/// ordered by total order then v-derivative count (S, Su, Sv, Suu, Suv,
/// Svv, ...): the plain tensor de Boor of the tests.
std::vector<std::vector<double>> deBoor(const Flat& f, double u, double v, int k, int quadrant = 1);
/// deBoor from each quadrant 1..4 (element q - 1); quadrants that pick
/// the same spans (all four, away from the knots) share one evaluation.
std::array<std::vector<std::vector<double>>, 4> deBoorQuadrants(const Flat& f, double u,
                                                                double v, int k);

/// Built through the full-knot constructor (weights split out).
AG_SURFACE* build(const Flat& f);
/// The surface read back into arrays (points made plain).
Flat flatten(AG_SURFACE* srf);

/// Evaluation through the kernel's generic entry: S, Su, Sv, ... to order k.
std::vector<std::vector<double>> evalAny(AG_SURFACE* srf, double u, double v, int k,
                                         int quadrant = 1);

/// |a - b| <= tol * max(1, |b|) per coordinate.
bool near(const std::vector<double>& a, const std::vector<double>& b, double tol);

/// Allocation hooks that count calls and live blocks, check that every
/// block is freed with its size, and can fail the n-th allocation.
class AllocCounter {
public:
    AllocCounter();
    ~AllocCounter();
    AllocCounter(const AllocCounter&) = delete;
    AllocCounter& operator=(const AllocCounter&) = delete;
    long live() const;
    long calls() const;
    long sizeMismatches() const;
    /// The n-th allocation from now on (1 the next) returns null; 0 off.
    void failAt(long n);
    /// From now on, notes the call stack of every allocation.
    void recordSites();
    /// Of the allocations noted since recordSites() (1 the first), those to
    /// fail in turn: for each run of `window` call stacks in a row (an
    /// allocation's and those of the allocations just before it), its
    /// first, second and last time. A loop whose passes allocate alike
    /// fails in its first pass, in a pass after others, and in its last,
    /// rather than in every pass.
    std::vector<long> distinctFailures(int window) const;
};

void freeSrf(AG_SURFACE*& srf);

/// Every complex root of c[0] + c[1] x + ... + c[n] x^n by Eigen's
/// companion-matrix solver, the reference the root finders are checked
/// against. Its templates cost a test file most of its compile time, so
/// they are instantiated here once.
std::vector<std::complex<double>> eigenPolynomialRoots(const std::vector<double>& c);

} // namespace agalgtest
