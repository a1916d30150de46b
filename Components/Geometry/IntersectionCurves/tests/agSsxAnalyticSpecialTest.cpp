/*
 * Checks closed-form intersections of planes, cylinders, cones, spheres and tori, through the
 * dispatching call and through routines for single pairs. A case builds two surfaces, puts them in
 * a header, calls a routine and reads curves, overlaps and isolated points from the header's
 * lists. Results are judged by counts, by lengths known from formulas and by the distance of
 * samples from both surfaces. A return of 0 means the pair was not handled, while a nonzero return
 * with empty lists means it was solved and the surfaces do not meet.
 */
#include "Components/Geometry/IntersectionCurves/agSsxAnalyticSpecial.h"
#include "Components/Geometry/IntersectionCurves/agSsxPlanePlane.h"
#include "Components/Geometry/IntersectionCurves/agSsxQuadricPairs.h"
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/agSphereSphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace asx = agsweeptest;

// Owns both surfaces and frees them when the scope ends, also when a failed ASSERT leaves the test
// early. Copying is deleted because two owners would free the same surfaces twice. The header only
// refers to the surfaces, so the tests free it before the pair goes out of scope.
struct AsxPair {
    AG_SURFACE* A = nullptr;
    AG_SURFACE* B = nullptr;
    AsxPair(AG_SURFACE* a, AG_SURFACE* b) : A(a), B(b) {}
    AsxPair(const AsxPair&) = delete;
    AsxPair& operator=(const AsxPair&) = delete;
    ~AsxPair() {
        asx::freeSrf(A);
        asx::freeSrf(B);
    }
};

double asxDist(const asx::Pt& a, const asx::Pt& b) {
    return std::hypot(a[0] - b[0], std::hypot(a[1] - b[1], a[2] - b[2]));
}

// Length of the result curves, by dense samples.
double asxLength(AG_CRVS_LIST* list) {
    // Each piece yields per + 1 samples, so the step from index 2000 to 2001 runs from the end of
    // one piece to the start of the next and is left out of the sum. The chords cut inside an arc,
    // so a circle's total comes out slightly short.
    const int per = 2000;
    const std::vector<asx::Pt> s = asx::curveSamples(list, per);
    double L = 0;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        if ((i + 1) % (per + 1) != 0)
            L += asxDist(s[i], s[i + 1]);
    return L;
}

// Every sample on both surfaces within tol (closed forms).
void asxOnBoth(AG_XSS_3D_HEADER* h, AG_CRVS_LIST* list, double tol) {
    // With no samples this stays 0 and the check passes, so the callers also test a curve count or
    // a length.
    double worst = 0;
    for (const asx::Pt& P : asx::curveSamples(list, 200))
        worst = std::fmax(
            worst, std::fmax(std::fabs(asx::implicitDist(static_cast<AG_SURFACE*>(h->srfA), P)),
                             std::fabs(asx::implicitDist(static_cast<AG_SURFACE*>(h->srfB), P))));
    EXPECT_LE(worst, tol);
}

const asx::Rigid kAsxId{};

} // namespace

TEST(agSsxAnalyticSpecial, DispatchTableAndUnhandledPairs) {
    // Moving the last corner from (3, 3) to (4, 3.5) keeps the quadrilateral flat at z = 0.5 but
    // makes it no parallelogram.
    const asx::Pt p00{-3, -3, 0.5}, p10{3, -3, 0.5}, p01{-3, 3, 0.5}, p11{4, 3.5, 0.5};
    struct Case {
        const char* name;
        AG_SURFACE* A;
        AG_SURFACE* B;
        bool handled;
    };
    // Whether a pair is handled depends on type codes and order of kinds as well as on position. A
    // cylinder is refused against the type-21 quadrilateral but taken against a type-1 plane,
    // while a sphere is taken against type 21. Position decides for the sphere and cylinder:
    // refused here with the centre 1.2 off the axis, solved in a later test with the centre on it.
    Case cases[] = {
        {"cylinder against a type-21 planar quadrilateral", asx::cylinder(1, -2, 2, kAsxId),
         asx::quad(p00, p10, p01, p11, 21), false},
        {"cylinder against a type-1 plane", asx::cylinder(1, -2, 2, kAsxId),
         asx::rectangle(-3, 3, -3, 3, asx::placeAxis({0.2, 0, 1}, {0, 0, 0.5})), true},
        {"cone against a type-21 planar quadrilateral", asx::cone(0.5, -1, 1.5, 2, kAsxId),
         asx::quad(p00, p10, p01, p11, 21), false},
        {"type-21 quadrilateral against a sphere", asx::quad(p00, p10, p01, p11, 21),
         asx::sphere(1, kAsxId), true},
        {"two tori that are not the same", asx::torus(3, 1, kAsxId),
         asx::torus(3, 1, asx::placeAxis({1, 0, 0}, {0.5, 0, 0})), false},
        {"torus against a plane", asx::torus(3, 1, kAsxId), asx::rectangle(-5, 5, -5, 5, kAsxId),
         false},
        {"crossing cylinders (general position)", asx::cylinder(1, -3, 3, kAsxId),
         asx::cylinder(0.6, -3, 3, asx::placeAxis({1, 0, 0.1}, {0, 0.2, 0})), false},
        {"cylinder against a sphere off its axis", asx::cylinder(1, -3, 3, kAsxId),
         asx::sphere(1, asx::placeAxis({0, 0, 1}, {1.2, 0, 0})), false},
        {"boxes apart", asx::sphere(1, kAsxId),
         asx::cylinder(1, -1, 1, asx::placeAxis({0, 0, 1}, {10, 0, 0})), false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table holds bare pointers and the pair takes them over here, so a surface may stand
        // in one row only.
        AsxPair p(c.A, c.B);
        ASSERT_NE(p.A, nullptr);
        ASSERT_NE(p.B, nullptr);
        AG_XSS_3D_HEADER* h = asx::header(p.A, p.B, 1e-8);
        int err = 0;
        const int r = ag_ssx_analytic_special(h, ag_tol_point, &err);
        // Not handling a pair is no error: err stays 0 for both kinds of row, and a refusal must
        // also leave the header as it was.
        EXPECT_EQ(err, 0);
        if (c.handled) {
            EXPECT_NE(r, 0);
            EXPECT_GT(asx::curveCount(h->x_crvs), 0);
            asxOnBoth(h, h->x_crvs, 1e-7);
        } else {
            EXPECT_EQ(r, 0);
            EXPECT_TRUE(asx::untouched(h));
        }
        asx::freeHeader(h);
    }
    // A value no success would leave behind: with a null header the call returns 0 and does not
    // write err at all.
    int err = 7;
    EXPECT_EQ(ag_ssx_analytic_special(nullptr, ag_tol_point, &err), 0);
    EXPECT_EQ(err, 7);
}

TEST(agSsxAnalyticSpecial, EngineNameAnswersLikeTheDispatch) {
    // The plane z = 0 passes through the centre, and the rectangle reaches 3 on each side, so the
    // circle of radius 2 is not clipped.
    AsxPair p(asx::sphere(2, kAsxId), asx::rectangle(-3, 3, -3, 3, kAsxId));
    AG_XSS_3D_HEADER* h = asx::header(p.A, p.B, 1e-8);
    int status = 0;
    EXPECT_EQ(ag_xss_analytic_special(h, ag_tol_point, &status), 1);
    EXPECT_EQ(status, 0);
    // The equator: a great circle of radius 2.
    EXPECT_NEAR(asxLength(h->x_crvs), 4 * M_PI, 1e-6);
    asxOnBoth(h, h->x_crvs, 1e-9);
    asx::freeHeader(h);
}

TEST(agSsxAnalyticSpecial, CoincidentSurfacesAnswerWithTheirOverlap) {
    // Two separate surfaces of equal shape, so coincidence has to be found from the geometry and
    // not from equal pointers.
    AsxPair p(asx::sphere(1.5, kAsxId), asx::sphere(1.5, kAsxId));
    AG_XSS_3D_HEADER* h = asx::header(p.A, p.B, 1e-8);
    int err = 0;
    EXPECT_EQ(ag_srf_analytic_coincide(p.A, p.B, ag_tol_point, nullptr, &err), 1);
    EXPECT_EQ(ag_ssx_analytic_overlap(h, ag_tol_point, &err), 1);
    // The common part is an area, so nothing may appear among the ordinary intersection curves.
    EXPECT_EQ(asx::curveCount(h->x_crvs), 0);
    asx::freeHeader(h);
    // A plane and a cylinder are never the same surface; a torus is no
    // plane; a cone is not analytic as a plane's partner either.
    AsxPair q(asx::rectangle(-1, 1, -1, 1, kAsxId), asx::cylinder(1, 0, 1, kAsxId));
    EXPECT_EQ(ag_srf_analytic_coincide(q.A, q.B, ag_tol_point, nullptr, &err), 0);
    EXPECT_EQ(err, 0);
}

TEST(agSsxAnalyticSpecial, PlanePlaneSections) {
    struct Case {
        const char* name;
        asx::Pt a[4]; // p00, p10, p01, p11
        asx::Pt b[4];
        // The expected sizes of three separate lists in the header: x_crvs, x_crvs_ov and x_pts.
        int curves, overlaps, points;
        int splines; // of the one curve, when there is one
    };
    // In the corner case the second plane is x + y = 2, which meets the unit square only at (1,
    // 1). A shared edge has no area, so it counts as a curve and not as an overlap. The turned
    // square is |x - 1| + |y - 1| <= 1.4: it cuts all four corners of the other and loses its own
    // four tips, leaving an octagon of 8 sides. In the last case the edges at the first corner run
    // in opposite directions, so their cross product is zero and gives no normal there; the
    // section still runs from (0, 0, 0) to (0, 1, 0).
    const Case cases[] = {
        {"crossing planes meeting inside both",
         {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}},
         {{1, -1, -1}, {1, 3, -1}, {1, -1, 1}, {1, 3, 1}},
         1,
         0,
         0,
         1},
        {"crossing planes whose quadrilaterals miss the common line",
         {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}},
         {{5, -1, -1}, {5, 3, -1}, {5, -1, 1}, {5, 3, 1}},
         0,
         0,
         0,
         0},
        {"touching at a corner across the line",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
         {{2, 0, -1}, {0, 2, -1}, {2, 0, 1}, {0, 2, 1}},
         0,
         0,
         1,
         0},
        {"parallel planes apart",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
         {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}},
         0,
         0,
         0,
         0},
        {"coplanar, sharing an edge from either side",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
         {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {2, 1, 0}},
         1,
         0,
         0,
         1},
        {"coplanar, a square turned over another",
         {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}},
         {{1, -0.4, 0}, {2.4, 1, 0}, {-0.4, 1, 0}, {1, 2.4, 0}},
         0,
         1,
         0,
         8},
        {"the first corner's edges parallel",
         {{0, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}},
         {{0, -1, -1}, {0, 3, -1}, {0, -1, 1}, {0, 3, 1}},
         1,
         0,
         0,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AsxPair p(asx::quad(c.a[0], c.a[1], c.a[2], c.a[3], 21),
                  asx::quad(c.b[0], c.b[1], c.b[2], c.b[3], 21));
        AG_XSS_3D_HEADER* h = asx::header(p.A, p.B, 1e-8);
        // The answer is 1 for the rows without any intersection too: the pair was solved, and the
        // result is empty.
        EXPECT_EQ(ag_ssx_plane_plane(h), 1);
        EXPECT_EQ(asx::curveCount(h->x_crvs), c.curves);
        EXPECT_EQ(asx::curveCount(h->x_crvs_ov), c.overlaps);
        EXPECT_EQ(asx::points(h->x_pts).size(), static_cast<size_t>(c.points));
        // No row expects both a curve and an overlap, so one list is enough to inspect.
        AG_CRVS_LIST* list = c.curves > 0 ? h->x_crvs : h->x_crvs_ov;
        if (c.curves + c.overlaps > 0) {
            EXPECT_EQ(asx::splineCount(list), c.splines);
            // Equal counts of splines and lines mean that every piece is straight.
            EXPECT_EQ(asx::lineCount(list), c.splines);
            asxOnBoth(h, list, 1e-12);
        }
        if (c.overlaps > 0) {
            // The outline is chained: each piece starts where the one
            // before it ends.
            const std::vector<asx::Pt> s = asx::curveSamples(list, 1);
            // With one step per piece the samples come in pairs of start and end, so s[1] and s[2]
            // are the two sides of the first joint. Eight pieces give 16 samples and seven joints
            // to compare.
            for (size_t i = 1; i + 1 < s.size(); i += 2)
                EXPECT_LE(asxDist(s[i], s[i + 1]), 1e-9) << "piece " << i / 2;
        }
        asx::freeHeader(h);
    }
    EXPECT_EQ(ag_ssx_plane_plane(nullptr), 0);
}

TEST(agSsxAnalyticSpecial, SpheresMeetInACircleOrAPoint) {
    {
        // Unit spheres with centres 1 apart: the circle of radius sqrt(3)/2
        // in the plane halfway between them.
        AsxPair p(asx::sphere(1, kAsxId), asx::sphere(1, asx::placeAxis({0, 1, 0}, {1, 0, 0})));
        AG_XSS_3D_HEADER* h = asx::header(p.A, p.B, 1e-8);
        int err = 0;
        EXPECT_EQ(ag_ssx_analytic_special(h, ag_tol_point, &err), 1);
        // Half the centre distance is 1/2, so the radius is sqrt(1 - 1/4). The circle's plane is
        // normal to x, while the spheres' axes are z and y, so the circle is a parallel of
        // neither.
        EXPECT_NEAR(asxLength(h->x_crvs), 2 * M_PI * std::sqrt(3.0) / 2, 1e-6);
        for (const asx::Pt& P : asx::curveSamples(h->x_crvs, 50))
            EXPECT_NEAR(P[0], 0.5, 1e-12);
        asxOnBoth(h, h->x_crvs, 1e-12);
        asx::freeHeader(h);
    }
    {
        // Touching from outside: one point.
        AsxPair p(asx::sphere(1, kAsxId), asx::sphere(2, asx::placeAxis({0, 0, 1}, {3, 0, 0})));
        AG_XSS_3D_HEADER* h = asx::header(p.A, p.B, 1e-8);
        int err = 0;
        EXPECT_EQ(ag_x_sphere_sphere(h, &err), 1);
        const std::vector<asx::Pt> pts = asx::points(h->x_pts);
        ASSERT_EQ(pts.size(), 1u);
        // The centres are 3 = 1 + 2 apart, so the contact lies one unit from the first centre
        // towards the second.
        EXPECT_LE(asxDist(pts[0], {1, 0, 0}), 1e-12);
        EXPECT_EQ(asx::curveCount(h->x_crvs), 0);
        asx::freeHeader(h);
    }
    {
        // Concentric: nothing, still done.
        AsxPair p(asx::sphere(1, kAsxId), asx::sphere(2, kAsxId));
        AG_XSS_3D_HEADER* h = asx::header(p.A, p.B, 1e-8);
        int err = 0;
        // An untouched header comes here with a return of 1, unlike the pairs the dispatch refuses
        // with 0.
        EXPECT_EQ(ag_x_sphere_sphere(h, &err), 1);
        EXPECT_TRUE(asx::untouched(h));
        asx::freeHeader(h);
    }
}

TEST(agSsxAnalyticSpecial, CirclesLinesAndPointsOfQuadricPairs) {
    {
        // A sphere centred on a cylinder's axis with R > rho: two circles.
        AsxPair p(asx::cylinder(1, -3, 3, kAsxId), asx::sphere(2, kAsxId));
        AG_XSS_3D_HEADER* h = asx::header(p.A, p.B, 1e-8);
        int err = 0;
        EXPECT_EQ(ag_ssx_analytic_special(h, ag_tol_point, &err), 1);
        EXPECT_NEAR(asxLength(h->x_crvs), 2 * 2 * M_PI, 1e-6);
        // Both start beyond the possible heights, which lie within the cylinder's -3 to 3, so the
        // first sample replaces them.
        double zmin = 10, zmax = -10;
        for (const asx::Pt& P : asx::curveSamples(h->x_crvs, 20)) {
            zmin = std::fmin(zmin, P[2]);
            zmax = std::fmax(zmax, P[2]);
        }
        // On the cylinder x^2 + y^2 = 1, so the sphere of radius 2 gives z^2 = 4 - 1. Both
        // heights, about 1.732 either way, lie on the piece.
        EXPECT_NEAR(zmin, -std::sqrt(3.0), 1e-9);
        EXPECT_NEAR(zmax, std::sqrt(3.0), 1e-9);
        asxOnBoth(h, h->x_crvs, 1e-12);
        asx::freeHeader(h);
    }
    {
        // Only one of the two heights lies on the cylinder piece.
        AsxPair p(asx::cylinder(1, 0, 3, kAsxId), asx::sphere(2, kAsxId));
        AG_XSS_3D_HEADER* h = asx::header(p.A, p.B, 1e-8);
        int err = 0;
        EXPECT_EQ(ag_ssx_cylinder_sphere(h, 1, &err), 1);
        // The cylinder now starts at z = 0, which drops the circle at -1.732 and leaves one of
        // length 2 pi.
        EXPECT_NEAR(asxLength(h->x_crvs), 2 * M_PI, 1e-6);
        asx::freeHeader(h);
    }
    {
        // A plane at distance R from the centre: one point.
        AsxPair p(asx::rectangle(-3, 3, -3, 3, asx::placeAxis({0, 0, 1}, {0, 0, 2})),
                  asx::sphere(2, kAsxId));
        AG_XSS_3D_HEADER* h = asx::header(p.A, p.B, 1e-8);
        int err = 0;
        EXPECT_EQ(ag_ssx_plane_sphere(h, 1, &err), 1);
        const std::vector<asx::Pt> pts = asx::points(h->x_pts);
        ASSERT_EQ(pts.size(), 1u);
        EXPECT_LE(asxDist(pts[0], {0, 0, 2}), 1e-9);
        EXPECT_EQ(asx::curveCount(h->x_crvs), 0);
        asx::freeHeader(h);
    }
    {
        // Parallel cylinders touching along a line: one segment.
        AsxPair p(asx::cylinder(1, -2, 2, kAsxId),
                  asx::cylinder(1, -1, 3, asx::placeAxis({0, 0, 1}, {2, 0, 0})));
        AG_XSS_3D_HEADER* h = asx::header(p.A, p.B, 1e-8);
        int err = 0;
        EXPECT_EQ(ag_ssx_cylinder_cylinder(h, &err), 1);
        EXPECT_EQ(asx::curveCount(h->x_crvs), 1);
        EXPECT_EQ(asx::lineCount(h->x_crvs), 1);
        // The axes are 2 = 1 + 1 apart. The heights -2 to 2 and -1 to 3 share only -1 to 2, so the
        // contact segment has length 3.
        EXPECT_NEAR(asxLength(h->x_crvs), 3, 1e-9);
        asx::freeHeader(h);
    }
}
