#include "Components/Geometry/IntersectionCurves/agSsxAnalyticSpecial.h"
#include "Components/Geometry/IntersectionCurves/agSweep.h"
#include "Components/Geometry/IntersectionCurves/agSweepConeSphere.h"
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agTolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace agswt = agsweeptest;

namespace {

struct SwpPair {
    AG_SURFACE* A = nullptr;
    AG_SURFACE* B = nullptr;
    ~SwpPair() {
        agswt::freeSrf(A);
        agswt::freeSrf(B);
    }
};

// Every sample of every result curve lies on both surfaces (closed-form
// distance within rel x scale, and on both pieces), and every point of
// the brute-force reference lies within the point tolerance of a curve
// or an isolated point.
void swpCheckResult(AG_XSS_3D_HEADER* h, double scale, double rel) {
    auto* A = static_cast<AG_SURFACE*>(h->srfA);
    auto* B = static_cast<AG_SURFACE*>(h->srfB);
    const std::vector<agswt::Pt> samples = agswt::curveSamples(h->x_crvs, 1000);
    double worstA = 0, worstB = 0;
    int offPiece = 0;
    for (const agswt::Pt& P : samples) {
        worstA = std::fmax(worstA, std::fabs(agswt::implicitDist(A, P)));
        worstB = std::fmax(worstB, std::fabs(agswt::implicitDist(B, P)));
        if (!agswt::onPiece(A, P, 1e-6 * scale) || !agswt::onPiece(B, P, 1e-6 * scale))
            ++offPiece;
    }
    EXPECT_LE(worstA, rel * scale);
    EXPECT_LE(worstB, rel * scale);
    EXPECT_EQ(offPiece, 0) << "of " << samples.size() << " samples";
    const std::vector<agswt::Pt> iso = agswt::points(h->x_pts);
    const std::vector<agswt::Pt> ref = agswt::bruteForce(A, B, 24);
    int missed = 0;
    double worstMiss = 0;
    for (const agswt::Pt& P : ref) {
        double d = agswt::distToCurves(P, h->x_crvs);
        for (const agswt::Pt& Q : iso)
            d = std::fmin(d, std::hypot(P[0] - Q[0], std::hypot(P[1] - Q[1], P[2] - Q[2])));
        if (d > ag_tol_point * scale) {
            ++missed;
            worstMiss = std::fmax(worstMiss, d);
        }
    }
    EXPECT_EQ(missed, 0) << "of " << ref.size() << " reference points, worst " << worstMiss;
}

using SwpMaker = std::function<void(std::mt19937&, const agswt::Rigid&, SwpPair&)>;

struct SwpCase {
    const char* name;
    SwpMaker make;
};

} // namespace

TEST(agSweep, RandomPositionsLieOnBothAndCoverTheReference) {
    const SwpCase cases[] = {
        {"cylinder/cone",
         [](std::mt19937& rng, const agswt::Rigid& m, SwpPair& p) {
             std::uniform_real_distribution<double> d(-0.2, 0.2);
             p.A = agswt::cylinder(1, -3, 3, m);
             const agswt::Rigid place =
                 agswt::placeAxis({1, d(rng), 0.3 + d(rng)}, {-2.5, 0.2 + d(rng), 0});
             p.B = agswt::cone(0.3, 0, 1.6, 5, agswt::compose(place, m));
         }},
        {"cone/sphere",
         [](std::mt19937& rng, const agswt::Rigid& m, SwpPair& p) {
             std::uniform_real_distribution<double> d(-0.2, 0.2);
             p.A = agswt::cone(0.5, -1, 1.5, 2, m);
             p.B = agswt::sphere(
                 1.2 + d(rng),
                 agswt::compose(agswt::placeAxis({d(rng), 1, 0.4}, {0.9, d(rng), 0.5}), m));
         }},
        {"cone/cone",
         [](std::mt19937& rng, const agswt::Rigid& m, SwpPair& p) {
             std::uniform_real_distribution<double> d(-0.2, 0.2);
             p.A = agswt::cone(0.4, -2, 1.2, 2, m);
             p.B = agswt::cone(
                 0.3, 0, 1.0, 5,
                 agswt::compose(agswt::placeAxis({1, d(rng), 0.2}, {-2.5, d(rng), 0.3}), m));
         }},
        {"plane/cone",
         [](std::mt19937& rng, const agswt::Rigid& m, SwpPair& p) {
             std::uniform_real_distribution<double> d(-0.2, 0.2);
             p.A = agswt::rectangle(
                 -4, 4, -4, 4,
                 agswt::compose(agswt::placeAxis({0.3 + d(rng), d(rng), 1}, {0, 0, 0.5}), m));
             p.B = agswt::cone(0.5, -1, 1.5, 2, m);
         }},
        {"plane/cylinder",
         [](std::mt19937& rng, const agswt::Rigid& m, SwpPair& p) {
             std::uniform_real_distribution<double> d(-0.2, 0.2);
             p.A = agswt::cylinder(1, -3, 3, m);
             p.B = agswt::rectangle(
                 -4, 4, -4, 4,
                 agswt::compose(agswt::placeAxis({0.6 + d(rng), d(rng), 1}, {0, 0, d(rng)}), m));
         }},
        {"cylinder/sphere on its axis",
         [](std::mt19937& rng, const agswt::Rigid& m, SwpPair& p) {
             std::uniform_real_distribution<double> d(-0.2, 0.2);
             p.A = agswt::cylinder(1, -3, 3, m);
             p.B = agswt::sphere(
                 1.5, agswt::compose(agswt::placeAxis({d(rng), 1, 0.2}, {0, 0, 0.5 + d(rng)}), m));
         }},
        {"sphere/sphere",
         [](std::mt19937& rng, const agswt::Rigid& m, SwpPair& p) {
             std::uniform_real_distribution<double> d(-0.2, 0.2);
             p.A = agswt::sphere(1, m);
             p.B = agswt::sphere(
                 1.2,
                 agswt::compose(agswt::placeAxis({d(rng), 1, 0.3}, {1 + d(rng), 0.3, d(rng)}), m));
         }},
        {"parallel cylinders",
         [](std::mt19937& rng, const agswt::Rigid& m, SwpPair& p) {
             std::uniform_real_distribution<double> d(-0.2, 0.2);
             p.A = agswt::cylinder(1, -3, 3, m);
             p.B = agswt::cylinder(
                 0.8, -2, 2.5,
                 agswt::compose(agswt::placeAxis({0, 0, 1}, {1.5 + d(rng), 0, 0}), m));
         }},
    };
    std::mt19937 rng(1370);
    for (const SwpCase& c : cases) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
            const agswt::Rigid m = agswt::randomRigid(rng, 5);
            SwpPair p;
            c.make(rng, m, p);
            ASSERT_NE(p.A, nullptr);
            ASSERT_NE(p.B, nullptr);
            AG_XSS_3D_HEADER* h = agswt::header(p.A, p.B, 1e-10);
            int err = 0;
            EXPECT_NE(ag_ssx_analytic_special(h, ag_tol_point, &err), 0);
            EXPECT_EQ(err, 0);
            EXPECT_GT(agswt::curveCount(h->x_crvs), 0);
            swpCheckResult(h, 5, 1e-9);
            agswt::freeHeader(h);
        }
    }
}
