/*
 * Checks the intersection of planes, cylinders, cones and spheres, both through
 * ag_ssx_analytic_special and through the sweep steps called one by one. Surfaces are built in a
 * known pose and put in a header with a fitting tolerance; the curves and points the run leaves
 * there are then measured by swpCheckResult against distance formulas and a brute-force reference.
 * Tests that drive the sweep by hand keep one order: init the context, set up the record, merge
 * the angles, trace, finish into the header, collect isolated points. Headers are freed before the
 * surfaces they refer to.
 */
#include "Components/Geometry/IntersectionCurves/agSsxAnalyticSpecial.h"
#include "Components/Geometry/IntersectionCurves/agSweep.h"
#include "Components/Geometry/IntersectionCurves/agSweepConeQuadric.h"
#include "Components/Geometry/IntersectionCurves/agSweepConeSphere.h"
#include "Components/Geometry/IntersectionCurves/agSweepPlaneConic.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agTolerance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace agswt = agsweeptest;

namespace {

// Owns both surfaces, so a failed ASSERT that leaves the test early still releases them. Pass it
// by reference: a copy would free the same surfaces a second time.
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
    // Gives 1001 points per spline, both ends included.
    const std::vector<agswt::Pt> samples = agswt::curveSamples(h->x_crvs, 1000);
    double worstA = 0, worstB = 0;
    int offPiece = 0;
    for (const agswt::Pt& P : samples) {
        worstA = std::fmax(worstA, std::fabs(agswt::implicitDist(A, P)));
        worstB = std::fmax(worstB, std::fabs(agswt::implicitDist(B, P)));
        // implicitDist measures against the unbounded surface, so a curve running past the edge of
        // a cone would still score zero there. onPiece adds the test of extent, with a looser
        // tolerance than the distance check: 5e-6 against 5e-9 for scale 5 and rel 1e-9.
        if (!agswt::onPiece(A, P, 1e-6 * scale) || !agswt::onPiece(B, P, 1e-6 * scale))
            ++offPiece;
    }
    EXPECT_LE(worstA, rel * scale);
    EXPECT_LE(worstB, rel * scale);
    EXPECT_EQ(offPiece, 0) << "of " << samples.size() << " samples";
    const std::vector<agswt::Pt> iso = agswt::points(h->x_pts);
    // With n = 24 this walks 25 lines of A in each parameter direction, in 96 steps each.
    const std::vector<agswt::Pt> ref = agswt::bruteForce(A, B, 24);
    const std::vector<double> toCurves = agswt::distToCurves(ref, h->x_crvs);
    int missed = 0;
    double worstMiss = 0;
    for (size_t r = 0; r < ref.size(); ++r) {
        const agswt::Pt& P = ref[r];
        // Starts at infinity when the result holds no spline, so in that case only an isolated
        // point can cover the reference point.
        double d = toCurves[r];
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

// The name labels failures through SCOPED_TRACE. The maker fills the pair, drawing its offsets
// from the shared generator.
struct SwpCase {
    const char* name;
    SwpMaker make;
};

} // namespace

TEST(agSweep, RandomPositionsLieOnBothAndCoverTheReference) {
    // Each maker gives A the motion m and B its own placement followed by m. The relative position
    // therefore depends on the placement alone, while m carries the whole pair to an arbitrary
    // pose, so the code under test cannot rely on axes lined up with the coordinates.
    const SwpCase cases[] = {
        {"cylinder/cone",
         [](std::mt19937& rng, const agswt::Rigid& m, SwpPair& p) {
             std::uniform_real_distribution<double> d(-0.2, 0.2);
             p.A = agswt::cylinder(1, -3, 3, m);
             // Without the offsets the cone's axis starts at x = -2.5 and ends near x = 2.3, so
             // the cone passes right through the unit cylinder. Half way along, its radius is 0.3
             // + 1.3 / 2 = 0.95.
             const agswt::Rigid place =
                 agswt::placeAxis({1, d(rng), 0.3 + d(rng)}, {-2.5, 0.2 + d(rng), 0});
             p.B = agswt::cone(0.3, 0, 1.6, 5, agswt::compose(place, m));
         }},
        {"cone/sphere",
         [](std::mt19937& rng, const agswt::Rigid& m, SwpPair& p) {
             std::uniform_real_distribution<double> d(-0.2, 0.2);
             p.A = agswt::cone(0.5, -1, 1.5, 2, m);
             // At height 0.5 the cone's radius is 1.0 and the sphere's centre is about 0.9 from
             // the axis, so a sphere of radius 1.0 to 1.4 has to cross the wall.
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
             // The placed direction becomes the rectangle's normal. No point of the cone piece is
             // farther than about 2.2 from (0, 0, 0.5), so the edges at 4 never clip the cut.
             p.A = agswt::rectangle(
                 -4, 4, -4, 4,
                 agswt::compose(agswt::placeAxis({0.3 + d(rng), d(rng), 1}, {0, 0, 0.5}), m));
             p.B = agswt::cone(0.5, -1, 1.5, 2, m);
         }},
        {"plane/cylinder",
         [](std::mt19937& rng, const agswt::Rigid& m, SwpPair& p) {
             std::uniform_real_distribution<double> d(-0.2, 0.2);
             p.A = agswt::cylinder(1, -3, 3, m);
             // The steepest tilt, normal (0.8, 0.2, 1), moves the cut by at most 0.83 along the
             // axis. With the offset of up to 0.2 it stays well inside the heights -3 to 3, and
             // the ellipse is whole.
             p.B = agswt::rectangle(
                 -4, 4, -4, 4,
                 agswt::compose(agswt::placeAxis({0.6 + d(rng), d(rng), 1}, {0, 0, d(rng)}), m));
         }},
        {"cylinder/sphere on its axis",
         [](std::mt19937& rng, const agswt::Rigid& m, SwpPair& p) {
             std::uniform_real_distribution<double> d(-0.2, 0.2);
             p.A = agswt::cylinder(1, -3, 3, m);
             // The centre is on the axis, so the section is two circles at sqrt(1.5 * 1.5 - 1) =
             // 1.118 above and below it. With centre heights from 0.3 to 0.7 both stay within the
             // cylinder.
             p.B = agswt::sphere(
                 1.5, agswt::compose(agswt::placeAxis({d(rng), 1, 0.2}, {0, 0, 0.5 + d(rng)}), m));
         }},
        {"sphere/sphere",
         [](std::mt19937& rng, const agswt::Rigid& m, SwpPair& p) {
             std::uniform_real_distribution<double> d(-0.2, 0.2);
             p.A = agswt::sphere(1, m);
             // The centres end up between about 0.85 and 1.26 apart. That is more than the
             // difference of the radii, 0.2, and less than their sum, 2.2, so the spheres always
             // cross in a circle.
             p.B = agswt::sphere(
                 1.2,
                 agswt::compose(agswt::placeAxis({d(rng), 1, 0.3}, {1 + d(rng), 0.3, d(rng)}), m));
         }},
        {"parallel cylinders",
         [](std::mt19937& rng, const agswt::Rigid& m, SwpPair& p) {
             std::uniform_real_distribution<double> d(-0.2, 0.2);
             p.A = agswt::cylinder(1, -3, 3, m);
             // The axes are 1.3 to 1.7 apart, between 0.2 and 1.8, so the walls cross along two
             // rulings. Only the heights -2 to 2.5 are common to both pieces.
             p.B = agswt::cylinder(
                 0.8, -2, 2.5,
                 agswt::compose(agswt::placeAxis({0, 0, 1}, {1.5 + d(rng), 0, 0}), m));
         }},
    };
    // The fixed seed makes one build repeat its poses. The standard leaves the distributions'
    // algorithms and the order of evaluating arguments open, so another toolchain may draw
    // different ones. Adding or reordering cases also changes the poses of those that follow.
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
            // With no curve the sample loop would have nothing to measure, so the presence of one
            // is asked for separately.
            EXPECT_GT(agswt::curveCount(h->x_crvs), 0);
            swpCheckResult(h, 5, 1e-9);
            agswt::freeHeader(h);
        }
    }
}

namespace {

// Reports no point at any angle and ignores its record, so the merge can be tested on angles
// alone, with a null record.
int swpNoPointFn(double, void*, double*, int) {
    return 0;
}

// The tests that use this read coordinates straight from the constructor arguments, so it has to
// leave points where they are.
const agswt::Rigid kSwpId{};

// ftol: the arc fitter's refinement gives up below about 1e-9 on the
// curves of some degenerate positions.
void swpRun(AG_SURFACE* A, AG_SURFACE* B, int expect, double scale, double ftol = 1e-10) {
    // The caller keeps ownership of both surfaces; only the header is made and freed here.
    AG_XSS_3D_HEADER* h = agswt::header(A, B, ftol);
    int err = 0;
    EXPECT_EQ(ag_ssx_analytic_special(h, ag_tol_point, &err), expect);
    EXPECT_EQ(err, 0);
    // A result of 0 means the pair was declined, and then nothing may have been left in the
    // header. Otherwise the distance check follows a coarser fit: ftol 1e-8 at scale 3 allows
    // 3e-8.
    if (expect != 0)
        swpCheckResult(h, scale, std::fmax(1e-9, ftol));
    else
        EXPECT_TRUE(agswt::untouched(h));
    agswt::freeHeader(h);
}

} // namespace

TEST(agSweep, CriticalAnglesAreNormalisedMergedAndClosed) {
    const double T = 2 * M_PI;
    struct Case {
        const char* name;
        std::vector<double> in, out;
    };
    // Every expected list ascends and ends exactly one turn after its first entry. For the input
    // -1 and 7, -1 becomes 2 pi - 1 = 5.283 and 7 becomes 0.717; closing the turn then adds 0.717
    // + 2 pi, which is 7 again.
    const Case cases[] = {
        {"no angle: one turn from 0", {}, {0, T}},
        {"0 and 2 pi are both kept, nothing closes", {T, 0}, {0, T}},
        {"2 pi stays 2 pi", {T}, {T, 2 * T}},
        {"angles within 1e-7 count as one", {1, 1 + 5e-8, 2, 2 + 2e-7}, {1, 2, 2 + 2e-7, 1 + T}},
        {"below 0 and above one turn", {-1, 7}, {7 - T, T - 1, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SWEEP_CTX ctx;
        ag_sweep_ctx_init(&ctx);
        ctx.point = swpNoPointFn;
        for (double a : c.in)
            ASSERT_EQ(ag_sweep_angle_add(&ctx, a), 1);
        int err = 0;
        ag_sweep_merge_classify(&ctx, nullptr, &err);
        // Has to stop the test on a mismatch, because the loop below uses nAngles to index the
        // expected list.
        ASSERT_EQ(ctx.nAngles, static_cast<int>(c.out.size()));
        for (int i = 0; i < ctx.nAngles; ++i)
            EXPECT_NEAR(ctx.angles[i], c.out[static_cast<size_t>(i)], 1e-12) << "angle " << i;
        EXPECT_EQ(ctx.nValid[0], 0);
        ag_sweep_ctx_free(&ctx);
    }
}

TEST(agSweep, WithoutCriticalAnglesOnePieceTracesTheWholeTurn) {
    // A plane cutting a long cylinder in an ellipse that lies inside both.
    AG_SURFACE* cyl = agswt::cylinder(1, -3, 3, kSwpId);
    // The cut's height is 0.3 - 0.5 x - 0.2 y, which on the unit circle stays between about -0.24
    // and 0.84.
    AG_SURFACE* pl = agswt::rectangle(-4, 4, -4, 4, agswt::placeAxis({0.5, 0.2, 1}, {0, 0, 0.3}));
    AG_SWEEP_CTX ctx;
    ag_sweep_ctx_init(&ctx);
    AG_SWEEP_PLANE_CYL rec{};
    int lines = 0, err = 0;
    ASSERT_EQ(ag_plcy_setup(&ctx, &rec, cyl, pl, &lines, &err), 1);
    EXPECT_EQ(lines, 0);
    // Drop the knot-line angles: the sweep starts from 0 alone.
    ctx.nAngles = 0;
    // With the list empty, the merge supplies 0 and 2 pi, and the plane meets the cylinder at
    // both. These two valid angles bound the single piece traced below.
    ag_sweep_merge_classify(&ctx, &rec, &err);
    ASSERT_EQ(ctx.nAngles, 2);
    EXPECT_EQ(ctx.nValid[0], 2);
    AG_CURVE* curve = ag_curve_new(3);
    ag_sweep_trace(&ctx, &err, ag_plcy_eval_cb, &rec, &rec, 0, curve);
    EXPECT_EQ(curve->nbs, 1);
    AG_XSS_3D_HEADER* h = agswt::header(cyl, pl, 1e-10);
    // Puts the traced curve into the header, where swpCheckResult looks for it. It is not freed
    // separately afterwards.
    ag_sweep_finish(h, &curve);
    // Comes after the trace, since a valid angle that already ends a traced piece must not be
    // reported again as an isolated point.
    ag_sweep_isolated_points(&ctx, &err, h, &rec);
    EXPECT_TRUE(agswt::points(h->x_pts).empty());
    swpCheckResult(h, 5, 1e-9);
    agswt::freeHeader(h);
    ag_sweep_ctx_free(&ctx);
    agswt::freeSrf(cyl);
    agswt::freeSrf(pl);
}

TEST(agSweep, SpecialPositions) {
    {
        SCOPED_TRACE("a sphere through the apex of a cone: branch -1 only");
        AG_SURFACE* cone = agswt::cone(0, 0, 2, 2, kSwpId);
        // Centre (0.8, 0, 0.9): the apex at the origin lies on the sphere.
        const double R = std::hypot(0.8, 0.9);
        AG_SURFACE* sph = agswt::sphere(R, agswt::placeAxis({0, 0, 1}, {0.8, 0, 0.9}));
        AG_SWEEP_CTX ctx;
        ag_sweep_ctx_init(&ctx);
        AG_SWEEP_CONE_SPHERE minus{}, plus{};
        int err = 0;
        ASSERT_EQ(ag_cnsp_setup(&ctx, &minus, &plus, sph, cone, &err), 1);
        // Every ruling passes through the apex, and the apex is on the sphere, so one of the two
        // hits on each ruling is the apex itself. That branch is a single point and must be
        // skipped.
        EXPECT_EQ(ctx.skipPlus, 1);
        ag_sweep_ctx_free(&ctx);
        swpRun(cone, sph, 1, 3, 1e-8);
        agswt::freeSrf(cone);
        agswt::freeSrf(sph);
    }
    {
        SCOPED_TRACE("cones with a common apex give lines only");
        AG_SURFACE* a = agswt::cone(0.5, 1, 2, 4, kSwpId);
        // Both radii grow in proportion to height, by 0.5 and 0.4, so both apexes are at the
        // origin. The axes are 31 degrees apart, between the difference (4.8) and the sum (48.4)
        // of the half-angles, so the cones share rulings and not just the apex.
        AG_SURFACE* b = agswt::cone(0.4, 1, 2, 5, agswt::placeAxis({0.6, 0, 1}, {0, 0, 0}));
        AG_XSS_3D_HEADER* h = agswt::header(a, b, 1e-10);
        int err = 0;
        EXPECT_EQ(ag_ssx_analytic_special(h, ag_tol_point, &err), 1);
        EXPECT_GT(agswt::splineCount(h->x_crvs), 0);
        EXPECT_EQ(agswt::lineCount(h->x_crvs), agswt::splineCount(h->x_crvs));
        swpCheckResult(h, 5, 1e-9);
        agswt::freeHeader(h);
        agswt::freeSrf(a);
        agswt::freeSrf(b);
    }
    {
        SCOPED_TRACE("the apex of cone A on cone B is left to the general method");
        AG_SURFACE* b = agswt::cone(0.5, 1, 2, 4, kSwpId);
        // A reaches its apex at (1.5, 0, 3), a point of B (radius 1.5 at z = 3).
        AG_SURFACE* a = agswt::cone(0, 0, 1, 2, agswt::placeAxis({1, 0, 0}, {1.5, 0, 3}));
        swpRun(a, b, 0, 5);
        agswt::freeSrf(a);
        agswt::freeSrf(b);
    }
    {
        SCOPED_TRACE("a cone whose apex lies on the cylinder");
        AG_SURFACE* cyl = agswt::cylinder(1, -3, 3, kSwpId);
        const double t = std::tan(20 * M_PI / 180);
        // The apex (1, 0, 0) is on the unit cylinder and the axis points inwards, with a
        // half-angle of 20 degrees.
        AG_SURFACE* cone =
            agswt::cone(0, 0, 2.5 * t, 2.5, agswt::placeAxis({-1, 0.1, 0.3}, {1, 0, 0}));
        swpRun(cone, cyl, 1, 3, 1e-9);
        agswt::freeSrf(cone);
        agswt::freeSrf(cyl);
    }
    {
        SCOPED_TRACE("a cone touching a cylinder along a ruling through its apex");
        AG_SURFACE* cyl = agswt::cylinder(1, -3, 3, kSwpId);
        const double a = 30 * M_PI / 180;
        const double c = std::cos(0.5), sn = std::sin(0.5);
        // The axis leans outwards by 30 degrees, the same as the half-angle, so one ruling runs
        // straight up the cylinder from the apex. The rest of the cone stays outside, beyond the
        // tangent plane.
        AG_SURFACE* cone = agswt::cone(
            0, 0, 2 * std::tan(a), 2,
            agswt::placeAxis({std::sin(a) * c, std::sin(a) * sn, std::cos(a)}, {c, sn, 0}));
        {
            AG_SWEEP_CTX ctx;
            ag_sweep_ctx_init(&ctx);
            AG_SWEEP_CYL_CONE m{}, p{};
            int apex = 0, ruling = 0, err = 0;
            ASSERT_EQ(ag_cycn_setup(&ctx, &m, &p, cyl, cone, &apex, &ruling, &err), 1);
            EXPECT_EQ(ruling, 1);
            EXPECT_EQ(apex, 1);
            EXPECT_LE(ctx.nKnot, 4);
            ag_sweep_ctx_free(&ctx);
        }
        AG_XSS_3D_HEADER* h = agswt::header(cone, cyl, 1e-10);
        int err = 0;
        EXPECT_EQ(ag_ssx_analytic_special(h, ag_tol_point, &err), 1);
        EXPECT_EQ(agswt::splineCount(h->x_crvs), 1);
        EXPECT_EQ(agswt::lineCount(h->x_crvs), agswt::splineCount(h->x_crvs));
        // The surfaces touch here without crossing, so a search for sign changes is no dependable
        // reference. The samples are compared with the known ruling instead, whose x and y are
        // constant.
        for (const agswt::Pt& P : agswt::curveSamples(h->x_crvs, 20)) {
            EXPECT_NEAR(P[0], c, 1e-9);
            EXPECT_NEAR(P[1], sn, 1e-9);
        }
        agswt::freeHeader(h);
        agswt::freeSrf(cone);
        agswt::freeSrf(cyl);
    }
    {
        SCOPED_TRACE("a plane through the apex of a cone gives lines");
        AG_SURFACE* cone = agswt::cone(0.5, 1, 2, 4, kSwpId);
        // The plane contains the cone's axis as well as its apex at the origin, so it cuts two
        // opposite rulings.
        AG_SURFACE* pl = agswt::rectangle(-5, 5, -5, 5, agswt::placeAxis({1, 0.3, 0}, {0, 0, 0}));
        AG_XSS_3D_HEADER* h = agswt::header(pl, cone, 1e-10);
        int err = 0;
        EXPECT_EQ(ag_ssx_analytic_special(h, ag_tol_point, &err), 1);
        EXPECT_EQ(agswt::splineCount(h->x_crvs), 2);
        EXPECT_EQ(agswt::lineCount(h->x_crvs), 2);
        swpCheckResult(h, 5, 1e-9);
        agswt::freeHeader(h);
        agswt::freeSrf(cone);
        agswt::freeSrf(pl);
    }
    {
        SCOPED_TRACE("a plane parallel to a cylinder's axis gives lines");
        AG_SURFACE* cyl = agswt::cylinder(1, -2, 2, kSwpId);
        // The plane is 0.3 / sqrt(1.04) = 0.294 from the axis, less than the radius, hence two
        // rulings.
        AG_SURFACE* pl = agswt::rectangle(-5, 5, -5, 5, agswt::placeAxis({1, 0.2, 0}, {0.3, 0, 0}));
        AG_XSS_3D_HEADER* h = agswt::header(cyl, pl, 1e-10);
        int err = 0;
        EXPECT_EQ(ag_ssx_analytic_special(h, ag_tol_point, &err), 1);
        EXPECT_EQ(agswt::splineCount(h->x_crvs), 2);
        EXPECT_EQ(agswt::lineCount(h->x_crvs), 2);
        swpCheckResult(h, 5, 1e-9);
        agswt::freeHeader(h);
        agswt::freeSrf(cyl);
        agswt::freeSrf(pl);
    }
}

TEST(agSweep, CarelessAndCrowdedInputStaysSound) {
    {
        SCOPED_TRACE("more than fifty critical angles, valid angles and end points");
        AG_SURFACE* cyl = agswt::cylinder(1, -3, 3, kSwpId);
        AG_SURFACE* pl =
            agswt::rectangle(-5, 5, -5, 5, agswt::placeAxis({0.8, 0.1, 1}, {0, 0, 0.2}));
        AG_SWEEP_CTX ctx;
        ag_sweep_ctx_init(&ctx);
        AG_SWEEP_PLANE_CYL rec{};
        int lines = 0, err = 0;
        ASSERT_EQ(ag_plcy_setup(&ctx, &rec, cyl, pl, &lines, &err), 1);
        ctx.nAngles = 0;
        // Neighbouring angles stay at least 0.04 apart and the last is below 2 pi, so none are
        // merged. Closing the turn adds 2 pi to the 120 given, and the 121 angles bound 120
        // pieces.
        for (int i = 0; i < 120; ++i)
            ASSERT_EQ(ag_sweep_angle_add(&ctx, 0.05 * i + 0.01 * std::sin(i)), 1);
        ag_sweep_merge_classify(&ctx, &rec, &err);
        EXPECT_EQ(ctx.nValid[0], ctx.nAngles);
        EXPECT_GT(ctx.nValid[0], 100);
        AG_CURVE* curve = ag_curve_new(3);
        ag_sweep_trace(&ctx, &err, ag_plcy_eval_cb, &rec, &rec, 0, curve);
        EXPECT_GT(ctx.recorded, 100);
        // One spline is expected between each two neighbouring valid angles.
        EXPECT_EQ(curve->nbs, ctx.nValid[0] - 1);
        AG_XSS_3D_HEADER* h = agswt::header(cyl, pl, 1e-10);
        ag_sweep_finish(h, &curve);
        ag_sweep_isolated_points(&ctx, &err, h, &rec);
        EXPECT_TRUE(agswt::points(h->x_pts).empty());
        swpCheckResult(h, 5, 1e-9);
        agswt::freeHeader(h);
        ag_sweep_ctx_free(&ctx);
        agswt::freeSrf(cyl);
        agswt::freeSrf(pl);
    }
    {
        SCOPED_TRACE("a plane parallel to a ruling: no point at that angle");
        AG_SURFACE* cone = agswt::cone(0.5, 1, 2, 4, kSwpId);
        // The cone's half-angle is atan(0.5); the plane's normal makes it
        // with the axis' normal plane, so one ruling runs along the plane.
        const double a = std::atan(0.5);
        AG_SURFACE* pl = agswt::rectangle(
            -6, 6, -6, 6, agswt::placeAxis({std::cos(a), 0, -std::sin(a)}, {1, 0, 2.5}));
        AG_SWEEP_CTX ctx;
        ag_sweep_ctx_init(&ctx);
        AG_SWEEP_PLANE_CONE rec{};
        int lines = 0, err = 0;
        ASSERT_EQ(ag_plcn_setup(&ctx, &rec, cone, pl, &lines, &err), 1);
        int missing = 0;
        // Near the parallel ruling the hit runs off to infinity. The callback must then return 0,
        // and wherever it does return a point, the coordinates must be finite.
        for (int i = 0; i < 3600; ++i) {
            double P[3];
            if (ag_plcn_point(2 * M_PI * i / 3600, &rec, P, 1) == 0)
                ++missing;
            else
                EXPECT_TRUE(std::isfinite(P[0]) && std::isfinite(P[1]) && std::isfinite(P[2]));
        }
        EXPECT_GE(missing, 1);
        ag_sweep_ctx_free(&ctx);
        swpRun(pl, cone, 1, 5);
        agswt::freeSrf(cone);
        agswt::freeSrf(pl);
    }
    {
        SCOPED_TRACE("coaxial cones and a coaxial cylinder and cone");
        AG_SURFACE* a = agswt::cone(0.5, 0, 2, 3, kSwpId);
        AG_SURFACE* b = agswt::cone(2, 0, 0.5, 3, kSwpId);
        // The radii 0.5 + z / 2 and 2 - z / 2 agree at z = 1.5, which gives a circle of radius
        // 1.25. The cylinder of radius 1.2 below meets the first cone at z = 1.4.
        swpRun(a, b, 1, 3);
        AG_SURFACE* c = agswt::cylinder(1.2, -1, 4, kSwpId);
        swpRun(c, a, 1, 3);
        agswt::freeSrf(a);
        agswt::freeSrf(b);
        agswt::freeSrf(c);
    }
    {
        SCOPED_TRACE("a cone of A's rulings parallel to B's (equal half-angles)");
        AG_SURFACE* a = agswt::cone(0.5, 0, 2, 3, kSwpId);
        // B is A shifted without any turn, so each ruling of one cone has a parallel partner on
        // the other.
        AG_SURFACE* b = agswt::cone(0.5, 0, 2, 3, agswt::placeAxis({0, 0, 1}, {0.7, 0.2, 0.5}));
        swpRun(a, b, 1, 3, 1e-9);
        agswt::freeSrf(a);
        agswt::freeSrf(b);
    }
    {
        SCOPED_TRACE("a cylinder with a control point that is not a number");
        AG_SURFACE* cyl = agswt::cylinder(1, -2, 2, kSwpId);
        AG_SURFACE* pl = agswt::rectangle(-3, 3, -3, 3, kSwpId);
        // With ordinary numbers this pair would meet in a circle at z = 0, so the expected 0 comes
        // from the bad coordinate alone.
        cyl->node0->unext->Pw[0] = std::nan("");
        AG_XSS_3D_HEADER* h = agswt::header(cyl, pl, 1e-10);
        int err = 0;
        EXPECT_EQ(ag_ssx_analytic_special(h, ag_tol_point, &err), 0);
        EXPECT_TRUE(agswt::untouched(h));
        agswt::freeHeader(h);
        agswt::freeSrf(cyl);
        agswt::freeSrf(pl);
    }
}
