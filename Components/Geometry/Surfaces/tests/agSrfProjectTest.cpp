#include "Components/Geometry/IntersectionCurves/agBispanTree.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/tests/agTestSupport.h"
#include "Components/Geometry/Objects/agObjectRecords.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

using namespace agalgtest;

namespace {

// A gently waving bicubic over [0, 1]^2 with nu x nv patches: x and y
// follow the control grid (slightly jittered), z and the weights are
// random. It is a graph over the xy plane, so every point has one (u, v),
// and its slopes stay moderate, so that no second foot point lies within a
// few per cent of the domain of a point on it.
// draw(lo, hi) gives the next random value in [lo, hi).
template <class Draw> Flat projWavyDrawn(Draw&& draw, int nu, int nv, bool rational) {
    Flat f;
    f.mu = f.mv = 3;
    f.nu = nu;
    f.nv = nv;
    f.rational = rational;
    auto knots = [](int n) {
        std::vector<double> K(3, 0.0);
        for (int i = 1; i < n; ++i)
            K.push_back(static_cast<double>(i) / n);
        K.insert(K.end(), 3, 1.0);
        return K;
    };
    f.U = knots(nu);
    f.V = knots(nv);
    for (int j = 0; j < f.cv(); ++j)
        for (int i = 0; i < f.cu(); ++i) {
            f.P.push_back(static_cast<double>(i) / (f.cu() - 1) + draw(-0.02, 0.02));
            f.P.push_back(static_cast<double>(j) / (f.cv() - 1) + draw(-0.02, 0.02));
            f.P.push_back(draw(-0.12, 0.12));
            if (rational)
                f.P.push_back(draw(0.6, 1.6));
        }
    return f;
}

Flat projWavy(std::mt19937& rng, int nu, int nv, bool rational) {
    return projWavyDrawn(
        [&rng](double lo, double hi) {
            return std::uniform_real_distribution<double>(lo, hi)(rng);
        },
        nu, nv, rational);
}

// A bilinear plane patch with corners O, O + A, O + B, O + A + B over the
// parameter rectangle [u0, u1] x [v0, v1].
AG_SURFACE* projPlane(const double* O, const double* A, const double* B, double u0 = 0,
                      double u1 = 1, double v0 = 0, double v1 = 1) {
    Flat f;
    f.mu = f.mv = 1;
    f.U = {u0, u1};
    f.V = {v0, v1};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            for (int c = 0; c < 3; ++c)
                f.P.push_back(O[c] + i * A[c] + j * B[c]);
    return build(f);
}

std::vector<double> projAt(AG_SURFACE* S, double u, double v) {
    std::vector<double> X(3);
    ag_srf_point(u, v, S, X.data());
    return X;
}

double projDist(const std::vector<double>& a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// A 200 x 200 sampling of a surface's domain: (x, y, z) of sample (i, j) at
// points[3 x (200 i + j)]. Made once for all the reference points of one
// surface.
struct ProjSampling {
    double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    std::vector<double> points;
};

ProjSampling projSampling(const Flat& f, AG_SURFACE* S) {
    ProjSampling grid;
    grid.u0 = f.U[static_cast<size_t>(f.mu - 1)];
    grid.u1 = f.U[f.U.size() - f.mu];
    grid.v0 = f.V[static_cast<size_t>(f.mv - 1)];
    grid.v1 = f.V[f.V.size() - f.mv];
    grid.points.resize(size_t(200) * 200 * 3);
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 200; ++j) {
            const double u = grid.u0 + (grid.u1 - grid.u0) * i / 199.0,
                         v = grid.v0 + (grid.v1 - grid.v0) * j / 199.0;
            ag_srf_point(u, v, S, &grid.points[size_t(i * 200 + j) * 3]);
        }
    return grid;
}

// The independent reference: the nearest sample of the surface's sampling,
// refined by Newton's method on |S - P|^2 with the tests' own de Boor
// (clamped to the domain).
double projReferenceDist(const Flat& f, const ProjSampling& grid, const double* P) {
    const double u0 = grid.u0, u1 = grid.u1, v0 = grid.v0, v1 = grid.v1;
    auto d2 = [&](const double* X) {
        return (X[0] - P[0]) * (X[0] - P[0]) + (X[1] - P[1]) * (X[1] - P[1]) +
               (X[2] - P[2]) * (X[2] - P[2]);
    };
    double best = 1e300, bu = u0, bv = v0;
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 200; ++j) {
            const double u = u0 + (u1 - u0) * i / 199.0, v = v0 + (v1 - v0) * j / 199.0;
            const double d = d2(&grid.points[size_t(i * 200 + j) * 3]);
            if (d < best) {
                best = d;
                bu = u;
                bv = v;
            }
        }
    // Newton's method on |S - P|^2; a coordinate that the step would carry
    // out of the domain is held on its side and the other one solved alone,
    // and a step that does not lower the distance is halved.
    for (int it = 0; it < 60; ++it) {
        const auto D = deBoor(f, bu, bv, 2);
        double w[3], g[2] = {0, 0}, H[3] = {0, 0, 0};
        for (int c = 0; c < 3; ++c) {
            const size_t k = static_cast<size_t>(c);
            w[c] = D[0][k] - P[c];
            g[0] += w[c] * D[1][k];
            g[1] += w[c] * D[2][k];
            H[0] += D[1][k] * D[1][k] + w[c] * D[3][k];
            H[1] += D[1][k] * D[2][k] + w[c] * D[4][k];
            H[2] += D[2][k] * D[2][k] + w[c] * D[5][k];
        }
        const double det = H[0] * H[2] - H[1] * H[1];
        double du = -g[0] * 0.1, dv = -g[1] * 0.1;
        if (det > 0 && H[0] > 0) {
            du = -(H[2] * g[0] - H[1] * g[1]) / det;
            dv = -(H[0] * g[1] - H[1] * g[0]) / det;
        }
        const bool holdU = (bu + du < u0 && bu == u0) || (bu + du > u1 && bu == u1);
        const bool holdV = (bv + dv < v0 && bv == v0) || (bv + dv > v1 && bv == v1);
        if (holdU && !holdV)
            du = 0, dv = H[2] > 0 ? -g[1] / H[2] : -g[1] * 0.1;
        if (holdV && !holdU)
            dv = 0, du = H[0] > 0 ? -g[0] / H[0] : -g[0] * 0.1;
        if (holdU && holdV)
            break;
        bool moved = false;
        for (int h = 0; h < 40 && !moved; ++h, du *= 0.5, dv *= 0.5) {
            const double nu = std::clamp(bu + du, u0, u1), nv = std::clamp(bv + dv, v0, v1);
            const double dn = d2(deBoor(f, nu, nv, 0)[0].data());
            if (dn <= best) {
                moved = nu != bu || nv != bv;
                best = dn;
                bu = nu;
                bv = nv;
                break;
            }
        }
        if (!moved)
            break;
    }
    return std::sqrt(best);
}

const double kProjS = std::sqrt(0.5);
// The unit circle as a rational quadratic in four arcs: (x, y, w).
const double kProjCircle[9][3] = {{1, 0, 1},       {1, 1, kProjS},  {0, 1, 1},
                                  {-1, 1, kProjS}, {-1, 0, 1},      {-1, -1, kProjS},
                                  {0, -1, 1},      {1, -1, kProjS}, {1, 0, 1}};
const std::vector<double> kProjCircleKnots = {0, 0, 0.25, 0.25, 0.5, 0.5, 0.75, 0.75, 1, 1};

// Sphere of radius r about the origin: u around the axis, v from the
// south pole (v = 0) to the north pole (v = 1).
AG_SURFACE* projSphere(double r) {
    const double meridian[5][3] = {
        {0, -1, 1}, {1, -1, kProjS}, {1, 0, 1}, {1, 1, kProjS}, {0, 1, 1}};
    Flat f;
    f.mu = f.mv = 2;
    f.nu = 7;
    f.nv = 3;
    f.rational = true;
    f.U = kProjCircleKnots;
    f.V = {0, 0, 0.5, 0.5, 1, 1};
    for (const auto& m : meridian)
        for (const auto& c : kProjCircle)
            f.P.insert(f.P.end(), {r * c[0] * m[0], r * c[1] * m[0], r * m[1], c[2] * m[2]});
    return build(f);
}

// Cylinder of radius r and height h, u around the axis.
AG_SURFACE* projCylinder(double r, double h) {
    Flat f;
    f.mu = 2;
    f.mv = 1;
    f.nu = 7;
    f.nv = 1;
    f.rational = true;
    f.U = kProjCircleKnots;
    f.V = {0, 1};
    for (int j = 0; j < 2; ++j)
        for (const auto& c : kProjCircle)
            f.P.insert(f.P.end(), {r * c[0], r * c[1], h * j, c[2]});
    return build(f);
}

// Sizes of the blocks asked of the allocation hook.
std::vector<size_t>* gProjSizes = nullptr;
AG_ALLOC_HOOK gProjSavedAlloc = nullptr;
AG_FREE_HOOK gProjSavedFree = nullptr;
void* projRecordAlloc(size_t bytes) {
    if (gProjSizes != nullptr)
        gProjSizes->push_back(bytes);
    return std::malloc(bytes == 0 ? 1 : bytes);
}
void projRecordFree(void** p, size_t) {
    if (p != nullptr) {
        std::free(*p);
        *p = nullptr;
    }
}

} // namespace

namespace {

// Round trips of 10,000 random points on a random polynomial and then a
// rational bicubic of 8 x 8 patches: the global search and the local one
// started 5 % of the domain away both find the point's parameters again.
// The tests below each check the points [from, to) of one surface; the
// random stream is replayed from its start, so together they check every
// point of both surfaces, and each is short enough to run beside the
// others.
constexpr int kSrfProjectRoundTrips = 10000;

void srfProjectRoundTrips(bool wantRational, int from, int to) {
    std::mt19937 rng(121);
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational ? "rational" : "polynomial");
        const Flat f = projWavy(rng, 8, 8, rational);
        std::uniform_real_distribution<double> par(0.0, 1.0);
        if (rational != wantRational) {
            for (int i = 0; i < kSrfProjectRoundTrips; ++i) {
                par(rng);
                par(rng);
            }
            continue;
        }
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        int misses = 0, localMisses = 0;
        for (int i = 0; i < to; ++i) {
            const double u = par(rng), v = par(rng);
            if (i < from)
                continue;
            const auto X = projAt(S, u, v);
            double uv[2] = {-7, -7};
            int err = -1;
            ASSERT_EQ(ag_srf_closest_uv(S, X.data(), uv, &err), 1);
            EXPECT_EQ(err, 0);
            if (!(std::fabs(uv[0] - u) <= 1e-9 && std::fabs(uv[1] - v) <= 1e-9) &&
                !(projDist(projAt(S, uv[0], uv[1]), X.data()) <= 1e-12))
                ++misses;
            // From a start 5 % of the domain away.
            double lu = std::clamp(u + (i % 2 == 0 ? 0.05 : -0.05), 0.0, 1.0);
            double lv = std::clamp(v + (i % 3 == 0 ? -0.05 : 0.05), 0.0, 1.0);
            if (ag_srf_project_local(S, X.data(), &lu, &lv, nullptr, -1) != 1 ||
                !((std::fabs(lu - u) <= 1e-9 && std::fabs(lv - v) <= 1e-9) ||
                  projDist(projAt(S, lu, lv), X.data()) <= 1e-12))
                ++localMisses;
        }
        EXPECT_EQ(misses, 0);
        EXPECT_EQ(localMisses, 0);
        freeSrf(S);
        return;
    }
}

} // namespace

TEST(SrfProject, RoundTripsOnRandomBicubics) {
    srfProjectRoundTrips(false, 0, kSrfProjectRoundTrips / 2);
}

TEST(SrfProject, RoundTripsOnRandomBicubicsSecondHalf) {
    srfProjectRoundTrips(false, kSrfProjectRoundTrips / 2, kSrfProjectRoundTrips);
}

TEST(SrfProject, RoundTripsOnRandomRationalBicubics) {
    srfProjectRoundTrips(true, 0, kSrfProjectRoundTrips / 2);
}

TEST(SrfProject, RoundTripsOnRandomRationalBicubicsSecondHalf) {
    srfProjectRoundTrips(true, kSrfProjectRoundTrips / 2, kSrfProjectRoundTrips);
}

// The global and the local search give bit for bit the parameters they
// gave while their working storage changes: a hash of both results for
// seeded points on, near and far from a polynomial and a rational bicubic.
// The draws come from the kernel tests' own generator, the same on every
// standard library. Pinned again when the polynomial root finder began to
// leave out the parts of its interval that Bernstein bounds clear: its
// roots, reached from other brackets, moved in their last bits only.
TEST(SrfProject, ResultsStayBitForBit) {
    agtest::Random r(54);
    auto draw = [&r](double lo, double hi) { return r.next(lo, hi); };
    agtest::Fnv1a hash;
    for (bool rational : {false, true}) {
        const Flat f = projWavyDrawn(draw, 8, 8, rational);
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        for (int i = 0; i < 60; ++i) {
            const double u0 = r.next(0, 1), v0 = r.next(0, 1);
            auto X = projAt(S, u0, v0);
            if (i % 3 != 0)
                for (double& c : X)
                    c += r.next(-0.3, 0.3) * (i % 3);
            double uv[2] = {-7, -7};
            int err = -1;
            hash.add(ag_srf_closest_uv(S, X.data(), uv, &err));
            hash.add(err);
            hash.add(uv);
            double u = r.next(0, 1), v = r.next(0, 1), Q[3] = {0, 0, 0};
            hash.add(ag_srf_project_local(S, X.data(), &u, &v, Q, -1));
            hash.add(u);
            hash.add(v);
            hash.add(Q);
        }
        freeSrf(S);
    }
    EXPECT_EQ(hash.h, 6362134738017510125ULL);
}

TEST(SrfProject, GlobalSearchMatchesDenseSampling) {
    std::mt19937 rng(7);
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational ? "rational" : "polynomial");
        const Flat f = projWavy(rng, 8, 8, rational);
        AG_SURFACE* S = build(f);
        const ProjSampling grid = projSampling(f, S);
        std::uniform_real_distribution<double> par(0.0, 1.0), off(-0.4, 0.4), far(-5.0, 5.0);
        for (int i = 0; i < 40; ++i) {
            double P[3];
            if (i < 25) {
                const auto X = projAt(S, par(rng), par(rng));
                for (int c = 0; c < 3; ++c)
                    P[c] = X[static_cast<size_t>(c)] + off(rng);
            } else {
                for (double& c : P)
                    c = far(rng);
            }
            SCOPED_TRACE(i);
            double uv[2];
            int err = 0;
            ASSERT_EQ(ag_srf_closest_uv(S, P, uv, &err), 1);
            EXPECT_GE(uv[0], 0.0);
            EXPECT_LE(uv[0], 1.0);
            EXPECT_GE(uv[1], 0.0);
            EXPECT_LE(uv[1], 1.0);
            EXPECT_NEAR(projDist(projAt(S, uv[0], uv[1]), P), projReferenceDist(f, grid, P), 1e-9);
        }
        freeSrf(S);
    }
}

TEST(SrfProject, PlaneMiddleCornersAndSideSnap) {
    const double O[3] = {1, 2, 3}, A[3] = {4, 0, 0}, B[3] = {0, 2, 0};
    AG_SURFACE* S = projPlane(O, A, B, 2, 6, -1, 1);
    struct Case {
        const char* name;
        double P[3];
        double u, v;
    };
    const Case cases[] = {
        {"above the middle", {3, 3, 8}, 4, 0},
        {"beyond the first corner", {-5, -1, 2}, 2, -1},
        {"beyond the far corner", {9, 7, -3}, 6, 1},
        {"beyond a side", {3, 9, 0}, 4, 1},
        {"a few ulps inside the start", {1 + 1e-15, 3, 3}, 2, 0},
        {"1e-9 of the span inside the start", {1 + 4e-9, 3, 3}, 2 + 4e-9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double uv[2];
        int err = 1;
        ASSERT_EQ(ag_srf_closest_uv(S, c.P, uv, &err), 1);
        EXPECT_EQ(err, 0);
        // Sides and corners exactly; inner values to rounding.
        const bool uSide = c.u == 2 || c.u == 6, vSide = c.v == -1 || c.v == 1;
        EXPECT_NEAR(uv[0], c.u, uSide ? 0.0 : 1e-14);
        EXPECT_NEAR(uv[1], c.v, vSide ? 0.0 : 1e-14);
    }
    freeSrf(S);
}

TEST(SrfProject, SearchTablesComeFromTheHookAboveTwentyFivePatches) {
    std::mt19937 rng(3);
    struct Case {
        int nu, nv;
        bool allocated;
    };
    for (const Case c : {Case{5, 6, true}, Case{5, 5, false}}) {
        SCOPED_TRACE(c.nu * c.nv);
        AG_SURFACE* S = build(projWavy(rng, c.nu, c.nv, false));
        std::vector<size_t> sizes;
        ag_get_alloc_hooks(&gProjSavedAlloc, &gProjSavedFree);
        gProjSizes = &sizes;
        ag_set_alloc_hooks(projRecordAlloc, projRecordFree);
        const double P[3] = {0.4, 0.6, 2};
        double uv[2];
        int err = 0;
        const int r = ag_srf_closest_uv(S, P, uv, &err);
        ag_set_alloc_hooks(gProjSavedAlloc, gProjSavedFree);
        gProjSizes = nullptr;
        EXPECT_EQ(r, 1);
        // The three tables: corner nodes, box distances, sort index.
        const size_t n = static_cast<size_t>(c.nu * c.nv);
        bool tables = false;
        for (size_t i = 0; i + 2 < sizes.size(); ++i)
            tables =
                tables || (sizes[i] == n * sizeof(void*) && sizes[i + 1] == n * sizeof(double) &&
                           sizes[i + 2] == n * sizeof(int));
        EXPECT_EQ(tables, c.allocated);
        freeSrf(S);
    }
}

TEST(SrfProject, CarelessInputFailsWithoutHanging) {
    const double O[3] = {0, 0, 0}, A[3] = {1, 0, 0}, B[3] = {0, 1, 0};
    AG_SURFACE* S = projPlane(O, A, B);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double bad[][3] = {{nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}};
    for (const auto& P : bad) {
        double uv[2] = {0.25, 0.75};
        int err = 0;
        EXPECT_EQ(ag_srf_closest_uv(S, P, uv, &err), 0);
        EXPECT_EQ(uv[0], 0.25);
        EXPECT_EQ(uv[1], 0.75);
        double u = 0.25, v = 0.75;
        EXPECT_EQ(ag_srf_project_local(S, P, &u, &v, nullptr, 0), 0);
        EXPECT_EQ(u, 0.25);
        EXPECT_EQ(v, 0.75);
    }
    // A start outside the domain is brought inside first.
    const double P[3] = {0.3, 0.6, 1};
    double u = -4, v = 9;
    EXPECT_EQ(ag_srf_project_local(S, P, &u, &v, nullptr, 0), 1);
    EXPECT_NEAR(u, 0.3, 1e-14);
    EXPECT_NEAR(v, 0.6, 1e-14);
    u = nan;
    EXPECT_EQ(ag_srf_project_local(S, P, &u, &v, nullptr, 0), 0);
    freeSrf(S);

    // Nothing is left behind by a search over 30 patches, also when a
    // patch iteration fails.
    {
        std::mt19937 rng(5);
        AG_SURFACE* W = build(projWavy(rng, 5, 6, true));
        AllocCounter counter;
        const double far[3] = {9, -7, 5};
        double w[2];
        int e = 0;
        EXPECT_EQ(ag_srf_closest_uv(W, far, w, &e), 1);
        EXPECT_EQ(counter.live(), 0);
        EXPECT_EQ(counter.sizeMismatches(), 0);
        freeSrf(W);
    }
    // All control points equal: the searches stop, (u, v) stays inside.
    Flat f;
    f.mu = f.mv = 3;
    f.U = {0, 0, 0, 1, 1, 1};
    f.V = f.U;
    for (int k = 0; k < 16; ++k)
        f.P.insert(f.P.end(), {1, 1, 1});
    AG_SURFACE* D = build(f);
    double uv[2] = {0.5, 0.5};
    int err = 0;
    if (ag_srf_closest_uv(D, P, uv, &err) == 1) {
        EXPECT_GE(uv[0], 0.0);
        EXPECT_LE(uv[0], 1.0);
        EXPECT_GE(uv[1], 0.0);
        EXPECT_LE(uv[1], 1.0);
    }
    u = 0.5;
    v = 0.5;
    EXPECT_EQ(ag_srf_project_local(D, P, &u, &v, nullptr, 0), 0);
    freeSrf(D);
    EXPECT_EQ(ag_srf_closest_uv(nullptr, P, uv, &err), 0);
}

TEST(SrfProject, NormalDistancesAndFeet) {
    const double O[3] = {0, 0, 0}, A[3] = {2, 0, 0}, B[3] = {0, 2, 0};
    AG_SURFACE* S = projPlane(O, A, B);
    const double P[3] = {0.5, 1.5, -0.75};
    double Q[3], u = 0.1, v = 0.1;
    int status = -1;
    EXPECT_NEAR(ag_srf_normal_dist_local(S, P, Q, &u, &v, 0, &status), -0.75, 1e-14);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(u, 0.25, 1e-14);
    EXPECT_NEAR(v, 0.75, 1e-14);
    // Distance from the normal line at (0.5, 0.5): the in-plane offset.
    const double uv[2] = {0.5, 0.5};
    double N[3];
    EXPECT_NEAR(ag_srf_normal_line_dist(P, S, uv, Q, N), std::hypot(0.5, 0.5), 1e-14);
    EXPECT_NEAR(std::fabs(N[2]), 1.0, 1e-15);
    EXPECT_NEAR(ag_srf_normal_line_dist(P, S, uv, nullptr, nullptr), std::hypot(0.5, 0.5), 1e-14);

    // A list of two surfaces; P lies on the second.
    const double O2[3] = {5, 0, 0}, A2[3] = {0, 2, 0}, B2[3] = {0, 0, 2};
    AG_SURFACE* T = projPlane(O2, A2, B2);
    AG_SRFS second{nullptr, nullptr, T};
    AG_SRFS first{&second, nullptr, S};
    second.prev = &first;
    AG_SRFS_LIST list{AG_SRFS_LIST_ID, 2, &first, &first};
    const double onT[3] = {5, 1.2, 0.4};
    EXPECT_EQ(ag_srfs_normal_foot(onT, &list, Q, N, 1e-9), 1);
    EXPECT_NEAR(Q[0], 5.0, 1e-15);
    EXPECT_NEAR(Q[2], 0.4, 1e-15);
    // Off both surfaces and not along a normal: nothing qualifies.
    const double off[3] = {3.5, 2.5, 2.5};
    EXPECT_EQ(ag_srfs_normal_foot(off, &list, Q, N, 1e-9), 0);
    // Above the first surface: along its normal.
    const double above[3] = {1, 1, -3};
    EXPECT_EQ(ag_srfs_normal_foot(above, &list, Q, N, 1e-9), 1);
    EXPECT_NEAR(Q[2], 0.0, 1e-15);
    list.n = 0;
    EXPECT_EQ(ag_srfs_normal_foot(onT, &list, Q, N, 1e-9), 0);
    freeSrf(T);
    freeSrf(S);
}

TEST(SrfProject, KernelProjectionOnTheRealSearchesAtSeamsAndPoles) {
    // The seam of a closed cylinder: a start just before the end of u and a
    // point at angle 0 come back at the end, not at the start.
    AG_SURFACE* C = projCylinder(2, 3);
    C->formu = 1;
    const double onSeam[3] = {2, 0, 1.5};
    double uv[2] = {0.98, 0.4};
    EXPECT_EQ(ag_srf_project_point(C, onSeam, 5, uv), 0);
    EXPECT_EQ(uv[0], 1.0);
    EXPECT_NEAR(uv[1], 0.5, 1e-12);
    // Without a start: the global search and no seam rule.
    EXPECT_EQ(ag_srf_project_point(C, onSeam, 0, uv), 0);
    EXPECT_TRUE(uv[0] == 0.0 || uv[0] == 1.0);
    // A point off the cylinder along a radius.
    const double off[3] = {0, -5, 2.4};
    EXPECT_EQ(ag_srf_project_point(C, off, 0, uv), 0);
    EXPECT_NEAR(uv[0], 0.75, 1e-9);
    EXPECT_NEAR(uv[1], 0.8, 1e-12);
    freeSrf(C);

    // The poles of a sphere: the code of the pole side reached.
    AG_SURFACE* S = projSphere(1.5);
    ASSERT_EQ(S->polev, 3);
    struct Case {
        const char* name;
        double P[3];
        int code;
        double v;
    };
    const Case cases[] = {
        {"north pole", {0, 0, 1.5}, 2, 1.0},
        {"above the north pole", {0, 0, 4}, 2, 1.0},
        {"south pole", {0, 0, -1.5}, 4, 0.0},
        {"equator", {0, 1.5, 0}, 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double w[2] = {0.3, 0.3};
        EXPECT_EQ(ag_srf_project_point(S, c.P, 0, w), c.code);
        EXPECT_NEAR(w[1], c.v, 1e-9);
        double X[3];
        ag_srf_point(w[0], w[1], S, X);
        double R[3];
        for (int k = 0; k < 3; ++k)
            R[k] = c.P[k] * (1.5 / std::sqrt(c.P[0] * c.P[0] + c.P[1] * c.P[1] + c.P[2] * c.P[2]));
        EXPECT_LT(projDist(std::vector<double>(X, X + 3), R), 1e-9);
    }
    freeSrf(S);
}

TEST(SrfProject, ClosestPointOfACurveInTheParameterPlane) {
    // On the plane z = 0 over [0, 4] x [0, 2], the parameter line from
    // (0, 0.5) to (4, 0.5) traces y = 0.5; the closest point to (2.5, 3, 1)
    // is at x = 2.5.
    const double O[3] = {0, 0, 0}, A[3] = {4, 0, 0}, B[3] = {0, 2, 0};
    AG_SURFACE* S = projPlane(O, A, B);
    const double a[2] = {0, 0.25}, b[2] = {1, 0.25};
    AG_SPLINE* L = ag_spline_line(a, b, 2);
    ASSERT_NE(L, nullptr);
    struct Case {
        const char* name;
        double P[3];
        double start;
        int result;
        double t;
    };
    const Case cases[] = {
        {"inside", {2.5, 3, 1}, 0.1, 0, 0.625},
        {"inside from the far side", {2.5, -3, 1}, 0.9, 0, 0.625},
        {"before the start", {-2, 3, 0}, 0.5, 1, 0.0},
        {"beyond the end", {7, 1, 0}, 0.5, 1, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double t = c.start, R[3];
        const int r = ag_srf_curve_closest_t(L, S, c.P, 1e-10, &t, R);
        EXPECT_EQ(r, c.result);
        EXPECT_NEAR(t, c.t, 1e-9);
        EXPECT_NEAR(R[0], 4 * c.t, 1e-8);
        EXPECT_NEAR(R[1], 0.5, 1e-15);
    }
    double t = 0.5;
    const double nanP[3] = {std::nan(""), 0, 0};
    EXPECT_EQ(ag_srf_curve_closest_t(L, S, nanP, 1e-10, &t, nullptr), -1);
    EXPECT_EQ(t, 0.5);
    ag_free(&L);
    freeSrf(S);
}

namespace {

// The non-zero cubic B-spline basis values at t on the clamped knots K
// (all n + 2m - 1 of them, without the outer two), by Cox-de Boor: the
// first basis index and the four values.
int projCubicBasis(const std::vector<double>& K, double t, double* N) {
    // Full knot vector with the outer knots repeated once more.
    std::vector<double> T;
    T.push_back(K.front());
    T.insert(T.end(), K.begin(), K.end());
    T.push_back(K.back());
    const int p = 3, last = static_cast<int>(T.size()) - p - 2;
    int s = p;
    while (s < last && !(t < T[static_cast<size_t>(s + 1)]))
        ++s;
    double left[4], right[4];
    N[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = t - T[static_cast<size_t>(s + 1 - j)];
        right[j] = T[static_cast<size_t>(s + j)] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double tmp = N[r] / (right[r + 1] + left[j - r]);
            N[r] = saved + right[r + 1] * tmp;
            saved = left[j - r] * tmp;
        }
        N[j] = saved;
    }
    return s - p;
}

// The surface sampled on an n x n grid of its domain with the basis above,
// in blocks of b x b samples with their bounding boxes: the nearest sample
// to a point is found exactly while the blocks whose boxes lie farther
// than the best so far are passed over.
struct ProjBruteGrid {
    int n = 0, b = 0;
    std::vector<double> points;               // sample (i, j) at 3 (n i + j)
    std::vector<std::array<double, 6>> boxes; // per block: min xyz, max xyz

    double nearest(const double* P) const {
        const int blocks = (n + b - 1) / b;
        std::vector<std::pair<double, int>> order;
        for (int k = 0; k < blocks * blocks; ++k) {
            const auto& B = boxes[static_cast<size_t>(k)];
            double d2 = 0;
            for (int c = 0; c < 3; ++c) {
                const double e = std::max(
                    {B[static_cast<size_t>(c)] - P[c], 0.0, P[c] - B[static_cast<size_t>(c) + 3]});
                d2 += e * e;
            }
            order.emplace_back(d2, k);
        }
        std::sort(order.begin(), order.end());
        double best = 1e300;
        for (const auto& [d2, k] : order) {
            if (d2 > best)
                break;
            const int bi = k / blocks, bj = k % blocks;
            for (int i = bi * b; i < std::min(n, bi * b + b); ++i)
                for (int j = bj * b; j < std::min(n, bj * b + b); ++j) {
                    const double* X = &points[(static_cast<size_t>(i) * static_cast<size_t>(n) +
                                               static_cast<size_t>(j)) *
                                              3];
                    const double dx = X[0] - P[0], dy = X[1] - P[1], dz = X[2] - P[2];
                    best = std::min(best, dx * dx + dy * dy + dz * dz);
                }
        }
        return std::sqrt(best);
    }
};

ProjBruteGrid projBruteGrid(const Flat& f, int n, int b) {
    ProjBruteGrid g;
    g.n = n;
    g.b = b;
    const double u0 = f.U.front(), u1 = f.U.back(), v0 = f.V.front(), v1 = f.V.back();
    std::vector<double> Nu(static_cast<size_t>(n) * 4), Nv(static_cast<size_t>(n) * 4);
    std::vector<int> iu(static_cast<size_t>(n)), iv(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        iu[static_cast<size_t>(i)] =
            projCubicBasis(f.U, u0 + (u1 - u0) * i / (n - 1), &Nu[static_cast<size_t>(i) * 4]);
        iv[static_cast<size_t>(i)] =
            projCubicBasis(f.V, v0 + (v1 - v0) * i / (n - 1), &Nv[static_cast<size_t>(i) * 4]);
    }
    g.points.assign(static_cast<size_t>(n) * static_cast<size_t>(n) * 3, 0.0);
    const int blocks = (n + b - 1) / b;
    g.boxes.assign(static_cast<size_t>(blocks) * static_cast<size_t>(blocks),
                   {1e300, 1e300, 1e300, -1e300, -1e300, -1e300});
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double* X = &g.points[(static_cast<size_t>(i) * static_cast<size_t>(n) +
                                   static_cast<size_t>(j)) *
                                  3];
            for (int a = 0; a < 4; ++a)
                for (int c = 0; c < 4; ++c) {
                    const double w = Nu[static_cast<size_t>(i) * 4 + static_cast<size_t>(a)] *
                                     Nv[static_cast<size_t>(j) * 4 + static_cast<size_t>(c)];
                    const double* Pc =
                        f.at(iu[static_cast<size_t>(i)] + a, iv[static_cast<size_t>(j)] + c);
                    for (int k = 0; k < 3; ++k)
                        X[k] += w * Pc[k];
                }
            auto& B = g.boxes[static_cast<size_t>((i / b) * blocks + j / b)];
            for (int k = 0; k < 3; ++k) {
                B[static_cast<size_t>(k)] = std::min(B[static_cast<size_t>(k)], X[k]);
                B[static_cast<size_t>(k) + 3] = std::max(B[static_cast<size_t>(k) + 3], X[k]);
            }
        }
    return g;
}

} // namespace

// Random bicubics of 3 x 4 spans with random control points fold over
// themselves, so that one patch may hold two local minima of the distance
// from a point. The global search must find the nearer: its distance may
// not exceed the least distance over a 1001 x 1001 sampling of the domain,
// made by the tests' own basis evaluation; nor may the search over the
// tree of bispans.
TEST(SrfProject, GlobalSearchBeatsBruteForceOnFoldedBicubics) {
    constexpr int kGrid = 1001;
    constexpr int surfaces = 4;
    std::mt19937 rng(177);
    std::uniform_real_distribution<double> box(-1.5, 1.5);
    int misses = 0, queries = 0;
    for (int s = 0; s < surfaces; ++s) {
        const Flat f = randomFlat(rng, 3, 3, 3, 3, 4, false);
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        const ProjBruteGrid grid = projBruteGrid(f, kGrid, 20);
        AG_BSP_NODE* tree = nullptr;
        for (int q = 0; q < 300; ++q) {
            const double P[3] = {box(rng), box(rng), box(rng)};
            const double reference = grid.nearest(P);
            double uv[2] = {-7, -7};
            int err = 0;
            ASSERT_EQ(ag_srf_closest_uv(S, P, uv, &err), 1);
            ++queries;
            double treeUv[2] = {-7, -7}, treeD = 0;
            ASSERT_EQ(ag_srf_closest_point_tree(S, P, &treeD, &tree, 0, tree != nullptr, treeUv),
                      1);
            // The tree's answer may end on a side of the domain within 1e-3
            // of the nearest distance (its refinement stops short of a
            // minimum held near a corner of the domain).
            for (const double* at : {uv, treeUv}) {
                const double found = projDist(deBoor(f, at[0], at[1], 0)[0], P);
                const double slack = at == uv ? 1e-9 : 1e-3 * reference + 1e-9;
                if (found > reference + slack) {
                    ++misses;
                    ADD_FAILURE() << (at == uv ? "search" : "tree") << ": surface " << s
                                  << " query " << q << ": found " << found << " at (" << at[0]
                                  << ", " << at[1] << "), sampled " << reference;
                }
            }
        }
        ag_bsp_tree_free(&tree);
        freeSrf(S);
    }
    EXPECT_EQ(misses, 0) << "of " << queries;
}
