/*
 * Checks the routine that finds the shared boundary of two coplanar patches, and the test of
 * whether two splines coincide over their whole lengths. Flat quadrilaterals are built as surfaces
 * and run through the routine, and the curves and points it hangs on the header are copied into
 * plain values before being freed. The expected outline comes from an independent polygon clip of
 * the same corner lists. Segments are compared with it by edge and by total length, so their order
 * and direction do not matter.
 */
#include "Components/Geometry/IntersectionCurves/agCoplanarOverlap.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Projection/agXccFinish.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace agalgtest;

namespace {

using OvPoint = std::array<double, 2>;

// A planar bilinear patch in z = 0 over the corners (u0, v0), (u1, v0),
// (u1, v1), (u0, v1) given counter-clockwise.
AG_SURFACE* ovQuad(const std::vector<OvPoint>& c) {
    Flat f;
    f.mu = f.mv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    // The poles run along u first and then step in v, so the third corner of the loop goes last: a
    // unit square is stored as (0, 0), (1, 0), (0, 1), (1, 1). Stored in loop order, the patch
    // would cross over itself.
    f.P = {c[0][0], c[0][1], 0, c[1][0], c[1][1], 0, c[3][0], c[3][1], 0, c[2][0], c[2][1], 0};
    AG_SURFACE* s = build(f);
    s->stype = 1;
    return s;
}

struct OvResult {
    std::vector<std::array<OvPoint, 2>> segments;
    std::vector<std::array<double, 3>> points;
    int ok = 0;
    // Starts at a value the tests reject, so a status the routine leaves unwritten shows up.
    int status = -1;
};

OvResult ovRun(AG_SURFACE* A, AG_SURFACE* B) {
    // Zeroing the header lets a null x_crvs_ov or x_pts mean that no curves or no points came out.
    AG_XSS_3D_HEADER h{};
    h.srfA = A;
    h.srfB = B;
    OvResult r;
    r.ok = ag_coplanar_srf_boundaries(&h, 1e-7, &r.status);
    if (h.x_crvs_ov != nullptr) {
        AG_LINK* link = h.x_crvs_ov->crvs0;
        // The count n ends this walk, not a null link; the point list further down is walked to
        // its null end instead.
        for (int i = 0; i < h.x_crvs_ov->n; ++i, link = link->next) {
            auto* c = static_cast<AG_CURVE*>(link->ob);
            EXPECT_EQ(c->nbs, 1);
            double S[3], E[3];
            ag_curve_end_point(c, 0, S);
            ag_curve_end_point(c, 1, E);
            EXPECT_NEAR(S[2], 0, 1e-12);
            // The two ends describe the curve completely only if it is straight, which the outline
            // comparison takes for granted.
            r.segments.push_back({OvPoint{S[0], S[1]}, OvPoint{E[0], E[1]}});
        }
        void* ob = h.x_crvs_ov;
        ag_free_object(&ob);
    }
    if (h.x_pts != nullptr) {
        auto* list = static_cast<AG_CP_LIST*>(h.x_pts);
        for (AG_CPOINT* p = list->cp1; p != nullptr; p = p->next)
            r.points.push_back({p->P[0], p->P[1], p->P[2]});
        ag_free_object(&h.x_pts);
    }
    return r;
}

// Sutherland-Hodgman: the polygon clipped by a convex counter-clockwise
// polygon.
std::vector<OvPoint> ovClip(std::vector<OvPoint> poly, const std::vector<OvPoint>& by) {
    for (size_t i = 0; i < by.size(); ++i) {
        const OvPoint a = by[i], b = by[(i + 1) % by.size()];
        // Twice the signed area of the triangle a, b, p: positive to the left of the edge, which
        // is the inside of a counter-clockwise clipper, and 0 on its line, which counts as inside.
        auto side = [&](const OvPoint& p) {
            return (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0]);
        };
        std::vector<OvPoint> out;
        for (size_t k = 0; k < poly.size(); ++k) {
            const OvPoint p = poly[k], q = poly[(k + 1) % poly.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0)
                out.push_back(p);
            if ((sp >= 0) != (sq >= 0)) {
                // The signs differ here, so sp - sq cannot be zero. With sp = -2 at (2, 0) and sq
                // = 2 at (2, 2), t is 0.5 and the crossing is (2, 1).
                const double t = sp / (sp - sq);
                out.push_back({p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1])});
            }
        }
        // The next edge cuts what this one left. Once nothing is left, the inner loop no longer
        // runs and the result stays empty.
        poly = out;
    }
    return poly;
}

double ovDist(const OvPoint& a, const OvPoint& b) {
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

// Every segment lies along an edge of the outline, and together they run
// its whole length.
void ovExpectOutline(const OvResult& r, const std::vector<OvPoint>& outline) {
    double perimeter = 0, total = 0;
    for (size_t i = 0; i < outline.size(); ++i)
        perimeter += ovDist(outline[i], outline[(i + 1) % outline.size()]);
    for (const auto& s : r.segments) {
        // A side left out makes the total too short and a side given twice makes it too long; the
        // edge test alone would accept both.
        total += ovDist(s[0], s[1]);
        bool onEdge = false;
        for (size_t i = 0; i < outline.size() && !onEdge; ++i) {
            const OvPoint a = outline[i], b = outline[(i + 1) % outline.size()];
            const double L = ovDist(a, b);
            auto onSegment = [&](const OvPoint& p) {
                // By the triangle inequality the two distances add up to L only for a point
                // between a and b.
                return std::fabs(ovDist(a, p) + ovDist(p, b) - L) < 1e-9;
            };
            // Both ends must lie on the same edge, so a segment cutting across a corner is
            // rejected.
            onEdge = onSegment(s[0]) && onSegment(s[1]);
        }
        EXPECT_TRUE(onEdge) << "(" << s[0][0] << ", " << s[0][1] << ") - (" << s[1][0] << ", "
                            << s[1][1] << ")";
    }
    EXPECT_NEAR(total, perimeter, 1e-9);
}

} // namespace

TEST(agCoplanarOverlap, IdenticalRectanglesGiveTheirFourSides) {
    const std::vector<OvPoint> c = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    AG_SURFACE* A = ovQuad(c);
    AG_SURFACE* B = ovQuad(c);
    const OvResult r = ovRun(A, B);
    EXPECT_EQ(r.ok, 1);
    EXPECT_EQ(r.status, 0);
    // Each side belongs to both boundaries but must come out once: doubled sides would total 12
    // instead of the perimeter 6.
    EXPECT_EQ(r.segments.size(), 4u);
    EXPECT_TRUE(r.points.empty());
    ovExpectOutline(r, c);
    // The same rectangle facing the other way (its parameters run
    // clockwise): the sides coincide in opposite directions.
    AG_SURFACE* flipped = ovQuad({{0, 0}, {0, 1}, {2, 1}, {2, 0}});
    const OvResult f = ovRun(A, flipped);
    EXPECT_EQ(f.ok, 1);
    EXPECT_EQ(f.segments.size(), 4u);
    ovExpectOutline(f, c);
    freeSrf(A);
    freeSrf(B);
    freeSrf(flipped);
}

TEST(agCoplanarOverlap, RectanglesTouchingAtACornerGiveOnePoint) {
    AG_SURFACE* A = ovQuad({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    AG_SURFACE* B = ovQuad({{1, 1}, {2, 1}, {2, 2}, {1, 2}});
    const OvResult r = ovRun(A, B);
    EXPECT_EQ(r.ok, 1);
    EXPECT_TRUE(r.segments.empty());
    // Both patches have a corner here, yet one point is expected. The assertion also guards the
    // indexing below.
    ASSERT_EQ(r.points.size(), 1u);
    EXPECT_NEAR(r.points[0][0], 1, 1e-12);
    EXPECT_NEAR(r.points[0][1], 1, 1e-12);
    EXPECT_NEAR(r.points[0][2], 0, 1e-12);
    freeSrf(A);
    freeSrf(B);
}

TEST(agCoplanarOverlap, OverlappingQuadsGiveTheOutlineOfTheirIntersection) {
    const double s = std::sin(M_PI / 6), k = std::cos(M_PI / 6);
    // A turned square about (2, 1.5).
    std::vector<OvPoint> turned;
    // The rotation by 30 degrees keeps the counter-clockwise order that ovClip needs. Only the
    // corner near (3.37, 1.13) passes the side x = 3 of the other square, so the expected outline
    // has five sides.
    for (const OvPoint& p : std::vector<OvPoint>{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
        turned.push_back({2 + k * p[0] - s * p[1], 1.5 + s * p[0] + k * p[1]});
    struct Case {
        const char* name;
        std::vector<OvPoint> a, b;
    };
    const Case cases[] = {
        {"corner over corner", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}},
        {"a band across", {{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {{1, -1}, {2, -1}, {2, 3}, {1, 3}}},
        {"one inside the other",
         {{0, 0}, {4, 0}, {4, 4}, {0, 4}},
         {{1, 1}, {2, 1}, {2, 2}, {1, 2}}},
        {"a turned square", {{0, 0}, {3, 0}, {3, 3}, {0, 3}}, turned},
        {"apart", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{3, 3}, {4, 3}, {4, 4}, {3, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SURFACE* A = ovQuad(c.a);
        AG_SURFACE* B = ovQuad(c.b);
        const OvResult r = ovRun(A, B);
        EXPECT_EQ(r.ok, 1);
        EXPECT_EQ(r.status, 0);
        // For "corner over corner" the clip leaves the square from (1, 1) to (2, 2) with perimeter
        // 4. For "apart" it leaves nothing, and the routine must still return 1 with status 0.
        const std::vector<OvPoint> outline = ovClip(c.a, c.b);
        if (outline.empty())
            EXPECT_TRUE(r.segments.empty());
        else
            ovExpectOutline(r, outline);
        EXPECT_TRUE(r.points.empty());
        freeSrf(A);
        freeSrf(B);
    }
}

TEST(agCoplanarOverlap, SplinePairCoincidesOnlyOverBothWholeLengths) {
    const double O[3] = {0, 0, 0}, X[3] = {2, 0, 0}, H[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
    struct Case {
        const char* name;
        const double *a0, *a1, *b0, *b1;
        // Expected result: 1 for the same direction, -1 for opposite directions, 0 when one covers
        // only part of the other or they share just a point.
        int sign;
    };
    const Case cases[] = {
        {"same", O, X, O, X, 1},
        {"reversed", O, X, X, O, -1},
        {"a piece of the other", O, H, O, X, 0},
        {"the other a piece of it", O, X, O, H, 0},
        {"crossing", O, X, O, Y, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SPLINE* a = ag_spline_line_on(0, 1, c.a0, c.a1, 3);
        AG_SPLINE* b = ag_spline_line_on(0, 1, c.b0, c.b1, 3);
        int status = -1;
        EXPECT_EQ(ag_spline_pair_coincide(a, b, 1e-7, &status), c.sign);
        EXPECT_EQ(status, 0);
        void* oa = a;
        void* ob = b;
        ag_free_object(&oa);
        ag_free_object(&ob);
    }
}
