/*
 * Checks the routines that split a curve into chords and return the parameters of the vertices.
 * The curves are splines, straight segments in a surface's parameter rectangle, and
 * parameter-plane splines lifted onto a surface. The helpers evaluate the same curves
 * independently and measure how far they stray from the returned chords. The tests cover straight
 * input, the tolerance, corners that must stay vertices, and refused input. A result of n chords
 * fills n + 1 parameters, and 0 chords means that nothing was produced.
 */
#include "Components/Geometry/Surfaces/agPolyline.h"

#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace agalgtest;

namespace {

using PlPoint = std::function<std::vector<double>(double)>;

std::vector<double> plSplinePoint(AG_SPLINE* bs, double t) {
    std::vector<double> P(static_cast<size_t>(bs->dim));
    // The two calls report success in opposite ways: locating the span gives nonzero, evaluating
    // gives 0.
    EXPECT_NE(ag_spline_locate_span(t, bs), 0);
    EXPECT_EQ(ag_spline_eval_point(t, bs, P.data()), 0);
    return P;
}

// The largest distance of the curve from each chord, over dense samples.
double plWorstSag(const PlPoint& at, const double* params, int chords) {
    double worst = 0;
    for (int c = 0; c < chords; ++c) {
        const auto A = at(params[c]), B = at(params[c + 1]);
        std::vector<double> d(A.size());
        double L = 0;
        for (size_t g = 0; g < A.size(); ++g) {
            d[g] = B[g] - A[g];
            L += d[g] * d[g];
        }
        L = std::sqrt(L);
        // The 63 inner samples are enough, since both ends lie on the chord by construction. The
        // chord's ends must differ, because the projection divides by its length L.
        for (int k = 1; k < 64; ++k) {
            const auto X = at(params[c] + (params[c + 1] - params[c]) * k / 64.0);
            double along = 0, r2 = 0;
            for (size_t g = 0; g < A.size(); ++g)
                along += (X[g] - A[g]) * d[g] / L;
            for (size_t g = 0; g < A.size(); ++g) {
                // What remains after taking away the part along the chord is the perpendicular
                // offset, so uneven parameter speed does not count as sag.
                const double r = X[g] - A[g] - along * d[g] / L;
                r2 += r * r;
            }
            worst = std::max(worst, std::sqrt(r2));
        }
    }
    return worst;
}

// A rational quadratic circle of radius r in the xy plane, quarter arcs
// over [0, 4].
AG_SPLINE* plCircle(double r) {
    const auto p = agshapes::arcs(0, 0, r, 0, 4);
    std::vector<double> pts;
    for (size_t i = 0; i < p.rho.size(); ++i)
        pts.insert(pts.end(), {p.rho[i], p.z[i], 0.0, p.w[i]});
    int st = 0;
    // Degree 2 and 7 spans need 2 + 7 = 9 control points, which is what four quarter arcs sharing
    // their end points have. Each point takes four values, the last being its weight.
    return ag_spline_from_data(2, 7, p.knots.data(), 4, pts.data(), 3, 1, &st);
}

} // namespace

TEST(Polyline, StraightSegmentIsOneChord) {
    // Collinear control points, unevenly spaced: the curve is straight
    // though not uniformly parametrised.
    const double pts[] = {0, 0, 0, 0.1, 0.2, 0.3, 2, 4, 6, 3, 6, 9};
    int st = 0;
    AG_SPLINE* line = ag_spline_from_data(3, 1, nullptr, 3, pts, 3, 0, &st);
    ASSERT_NE(line, nullptr);
    double out[16];
    // Starting from -1 shows that the call really writes the status.
    int status = -1;
    EXPECT_EQ(
        ag_polyline_params(0.01, 1e-3, out, 16, 1, line, nullptr, 0, 1, nullptr, nullptr, &status),
        1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 1.0);
    // A part of the curve keeps the spline's own parameters: the ends come back as 0.25 and 0.75,
    // not rescaled to 0 and 1.
    EXPECT_EQ(ag_spline_polyline(line, 0.25, 0.75, 0.01, 1e-3, out, 16, &status), 1);
    EXPECT_EQ(out[0], 0.25);
    EXPECT_EQ(out[1], 0.75);
    // A straight line of a plane's parameter rectangle maps to a straight line.
    AG_SURFACE* plane = agshapes::bilinear({0, 0, 0, 2, 0, 1, 0, 3, 0, 2, 3, 1}, 1);
    const double a[2] = {0.1, 0.9}, b[2] = {0.8, 0.2};
    EXPECT_EQ(ag_srf_uv_line_polyline(plane, a, b, 0.01, 1e-3, out, 16, &status), 1);
    // The parameters run along the segment from a to b, so they span 0 to 1 whatever the uv values
    // are.
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 1.0);
    ag_spline_free(&line);
    freeSrf(plane);
}

TEST(Polyline, ChordsStayWithinTolerance) {
    AG_SPLINE* circle = plCircle(2.0);
    ASSERT_NE(circle, nullptr);
    // Two quarter arcs starting at -pi/2 make the half circle from pole to pole, and four quarter
    // turns close the sphere. The uv points used below stay inside 0 to 4 and 0 to 2.
    AG_SURFACE* sphere = agshapes::revolve(agshapes::arcs(0, 0, 1.5, -M_PI / 2, 2), 4, false);
    ASSERT_NE(sphere, nullptr);
    const double uvPts[] = {0.2, 0.3, 1.5, 1.9, 3.1, 0.4, 3.8, 1.7};
    int st = 0;
    AG_SPLINE* pcurve = ag_spline_from_data(3, 1, nullptr, 2, uvPts, 2, 0, &st);
    ASSERT_NE(pcurve, nullptr);
    const double uvA[2] = {0.3, 0.2}, uvB[2] = {3.4, 1.8};
    auto onSphere = [&](double u, double v) {
        std::vector<double> P(3);
        EXPECT_GE(ag_srf_point(u, v, sphere, P.data()), 0);
        return P;
    };
    struct Case {
        const char* name;
        int kind;
        AG_SPLINE* bs;
        AG_SURFACE* srf;
        double t0, t1;
        PlPoint at;
    };
    // The kind selects the input: 1 reads the spline alone, 2 the surface with uvA and uvB, 3 the
    // spline as a uv curve on the surface. Each "at" must follow the same parametrisation as its
    // kind, or the sag would be measured on another curve.
    const Case cases[] = {
        {"circle", 1, circle, nullptr, 0.3, 3.9,
         [&](double t) { return plSplinePoint(circle, t); }},
        {"uv segment on a sphere", 2, nullptr, sphere, 0, 1,
         [&](double s) {
             return onSphere(uvA[0] + s * (uvB[0] - uvA[0]), uvA[1] + s * (uvB[1] - uvA[1]));
         }},
        {"uv curve on a sphere", 3, pcurve, sphere, 0, 1,
         [&](double t) {
             const auto q = plSplinePoint(pcurve, t);
             return onSphere(q[0], q[1]);
         }},
    };
    for (const Case& c : cases)
        for (double tol : {1e-2, 1e-4}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(tol));
            std::vector<double> out(4096, -1);
            int status = -1;
            const int chords = ag_polyline_params(0.05, tol, out.data(), 4096, c.kind, c.bs, c.srf,
                                                  c.t0, c.t1, uvA, uvB, &status);
            ASSERT_GT(chords, 1);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(out[0], c.t0);
            EXPECT_EQ(out[static_cast<size_t>(chords)], c.t1);
            for (int i = 0; i < chords; ++i)
                EXPECT_LT(out[static_cast<size_t>(i)], out[static_cast<size_t>(i + 1)]);
            // The measured sag may exceed the tolerance by a quarter, so 0.01 allows up to 0.0125.
            EXPECT_LT(plWorstSag(c.at, out.data(), chords), 1.25 * tol);
        }
    ag_spline_free(&circle);
    ag_spline_free(&pcurve);
    freeSrf(sphere);
}

TEST(Polyline, CornersAreKeptAsVertices) {
    // Degree 2 with a double knot at 1: the tangent turns there.
    const double knots[] = {0, 0, 1, 1, 2, 2};
    // The curve passes through the middle point (1,0,0). It arrives along (0.5,-0.2) and leaves
    // along (0.5,0.5), hence the corner.
    const double pts[] = {0, 0, 0, 0.5, 0.2, 0, 1, 0, 0, 1.5, 0.5, 0, 2, 0, 0};
    int st = 0;
    AG_SPLINE* bent = ag_spline_from_data(2, 3, knots, 3, pts, 3, 0, &st);
    ASSERT_NE(bent, nullptr) << st;
    EXPECT_EQ(ag_spline_has_corner_at(1.0, bent), 1);
    EXPECT_EQ(ag_spline_has_corner_at(0.5, bent), 0);
    double out[1024];
    int status = -1;
    // With tolerances too loose to need any bisection only the corner is added.
    ASSERT_EQ(ag_spline_polyline(bent, 0, 2, 1e9, 1e9, out, 1024, &status), 2);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[1], 1.0);
    EXPECT_EQ(out[2], 2.0);
    // With tight ones the corner is still a vertex.
    const int chords = ag_spline_polyline(bent, 0.2, 1.7, 0.01, 1e-4, out, 1024, &status);
    ASSERT_GT(chords, 2) << status;
    bool found = false;
    for (int i = 0; i <= chords; ++i)
        found = found || out[i] == 1.0;
    EXPECT_TRUE(found);
    ag_spline_free(&bent);
}

TEST(Polyline, CarelessInput) {
    AG_SPLINE* circle = plCircle(1.0);
    ASSERT_NE(circle, nullptr);
    double out[8] = {};
    struct Case {
        const char* name;
        int capacity, kind;
        AG_SPLINE* bs;
        double t0, t1;
        int status;
    };
    // All cases return 0 chords, and the status tells them apart: 1 when the output array is too
    // small, 0 when the input is refused. With tolerance 1e-6 on a unit circle a chord can span
    // only about 0.0028 radians, so a full turn needs some 2200 chords and 8 places run out.
    const Case cases[] = {
        {"capacity 2 for a curve", 2, 1, circle, 0, 4, 1},
        {"capacity 0", 0, 1, circle, 0, 4, 1},
        {"capacity used up", 8, 1, circle, 0, 4, 1},
        {"empty interval", 8, 1, circle, 1, 1, 0},
        {"reversed interval", 8, 1, circle, 2, 1, 0},
        {"not a number", 8, 1, circle, NAN, 1, 0},
        {"outside the domain", 8, 1, circle, -3, 1, 0},
        {"no spline", 8, 1, nullptr, 0, 1, 0},
        {"a 3-D spline as parameter curve", 8, 3, circle, 0, 1, 0},
        {"no such kind", 8, 7, circle, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = -1;
        EXPECT_EQ(ag_polyline_params(0.01, 1e-6, out, c.capacity, c.kind, c.bs, nullptr, c.t0, c.t1,
                                     nullptr, nullptr, &status),
                  0);
        EXPECT_EQ(status, c.status);
    }
    int status = -1;
    // The spline entry must report a full array in the same way as the general one.
    EXPECT_EQ(ag_spline_polyline(circle, 0, 4, 0.01, 1e-6, out, 2, &status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ag_srf_uv_line_polyline(nullptr, out, out, 0.01, 1e-3, out, 8, &status), 0);
    ag_spline_free(&circle);
}
