#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/SurfaceIntersection/agXssEntry.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace agalgtest;

namespace {

// A bilinear patch through four corners (u first, then v).
AG_SURFACE* xssQuad(std::array<double, 3> a, std::array<double, 3> b, std::array<double, 3> c,
                    std::array<double, 3> d) {
    Flat f;
    f.mu = f.mv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    for (const auto& P : {a, b, c, d})
        f.P.insert(f.P.end(), P.begin(), P.end());
    return build(f);
}

AG_SURFACE* xssSquare(double x0, double y0, double x1, double y1, double z) {
    return xssQuad({x0, y0, z}, {x1, y0, z}, {x0, y1, z}, {x1, y1, z});
}

// A bicubic sheet z = h(x, y) over [0, 1]^2.
AG_SURFACE* xssSheet(const std::function<double(double, double)>& h) {
    Flat f;
    f.U = {0, 0, 0, 1, 1, 1};
    f.V = {0, 0, 0, 1, 1, 1};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            f.P.insert(f.P.end(), {i / 3.0, j / 3.0, h(i / 3.0, j / 3.0)});
    return build(f);
}

struct XssResult {
    int status = 0;
    int curves = 0; // entries of each list (0 without a list)
    int overlaps = 0;
    int points = 0;
};

XssResult xssRun(AG_SURFACE* A, AG_SURFACE* B, double tol) {
    AG_XSS_3D_HEADER* h = ag_xss_3d_header_new(A, B, nullptr, nullptr, nullptr, 0.001);
    XssResult r;
    ag_xss_compute(h, tol, 0, 0, &r.status);
    if (h->x_crvs != nullptr)
        r.curves = h->x_crvs->n;
    if (h->x_crvs_ov != nullptr)
        r.overlaps = h->x_crvs_ov->n;
    if (h->x_pts != nullptr)
        r.points = static_cast<AG_CP_LIST*>(h->x_pts)->n;
    ag_xss_3d_header_free(&h);
    return r;
}

} // namespace

TEST(XssCompute, CarelessInputGivesNothing) {
    AG_SURFACE* plane = xssSquare(0, 0, 2, 2, 0);
    AG_SURFACE* over = xssSquare(1, 0.5, 3, 1.5, 0);
    AG_SURFACE* lifted = xssSquare(1, 0.5, 3, 1.5, 2e-6);
    // A tilted plane z = x and a small square above it: their boxes
    // overlap, but the square lies beyond the plane.
    AG_SURFACE* ramp = xssQuad({0, 0, 0}, {1, 0, 1}, {0, 1, 0}, {1, 1, 1});
    AG_SURFACE* above = xssSquare(0.4, 0.4, 0.6, 0.6, 0.8);
    AG_SURFACE* nan = xssSquare(1, 0.5, 3, 1.5, 0);
    nan->node0->Pw[2] = std::numeric_limits<double>::quiet_NaN();
    Flat flat2;
    flat2.dim = 2;
    flat2.mu = flat2.mv = 1;
    flat2.U = {0, 1};
    flat2.V = {0, 1};
    flat2.P = {0, 0, 1, 0, 0, 1, 1, 1};
    AG_SURFACE* twoD = build(flat2);
    struct Case {
        const char* name;
        AG_SURFACE *A, *B;
        double tol;
    } cases[] = {
        {"same surface", plane, plane, 0},
        {"negative tolerance", plane, over, -1e-9},
        {"tolerance not a number", plane, over, std::numeric_limits<double>::quiet_NaN()},
        {"boxes twice the point tolerance apart", plane, lifted, 0},
        {"box beyond the other's plane", ramp, above, 0},
        {"control point not a number", plane, nan, 0},
        {"two-dimensional surface", plane, twoD, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XssResult r = xssRun(c.A, c.B, c.tol);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.curves, 0);
        EXPECT_EQ(r.overlaps, 0);
        EXPECT_EQ(r.points, 0);
    }
    for (AG_SURFACE* s : {plane, over, lifted, ramp, above, nan, twoD})
        freeSrf(s);
}

TEST(XssCompute, CoplanarPlanesGiveOverlapOutlineOnly) {
    AG_SURFACE* A = xssSquare(0, 0, 2, 2, 0);
    AG_SURFACE* B = xssSquare(1, 0.5, 3, 1.5, 0);
    const XssResult zero = xssRun(A, B, 0);
    const XssResult five = xssRun(A, B, 5);
    EXPECT_EQ(zero.status, 0);
    EXPECT_EQ(zero.curves, 0);
    ASSERT_GT(zero.overlaps, 0);
    // The tolerance only decides whether the call runs.
    EXPECT_EQ(five.status, zero.status);
    EXPECT_EQ(five.overlaps, zero.overlaps);
    EXPECT_EQ(five.curves, zero.curves);
    freeSrf(A);
    freeSrf(B);
}

// A sphere cut by a plane is answered by the closed-form stage: one circle
// that lies on both surfaces, and no general run.
TEST(XssCompute, SpherePlanePairGoesThroughTheAnalyticStage) {
    const agsweeptest::Rigid at;
    AG_SURFACE* sphere = agsweeptest::sphere(1.0, at);
    agsweeptest::Rigid lifted;
    lifted.t[2] = 0.5;
    AG_SURFACE* plane = agsweeptest::rectangle(-2, 2, -2, 2, lifted);
    AG_XSS_3D_HEADER* h = ag_xss_3d_header_new(sphere, plane, nullptr, nullptr, nullptr, 0.001);
    int status = 0;
    ag_xss_compute(h, 0, 0, 0, &status);
    EXPECT_EQ(status, 0);
    ASSERT_NE(h->x_crvs, nullptr);
    ASSERT_GT(h->x_crvs->n, 0);
    const std::vector<agsweeptest::Pt> samples = agsweeptest::curveSamples(h->x_crvs, 200);
    ASSERT_FALSE(samples.empty());
    for (const agsweeptest::Pt& P : samples) {
        EXPECT_NEAR(agsweeptest::implicitDist(sphere, P), 0, 1e-9);
        EXPECT_NEAR(agsweeptest::implicitDist(plane, P), 0, 1e-9);
        EXPECT_NEAR(std::hypot(P[0], P[1]), std::sqrt(0.75), 1e-9);
    }
    ag_xss_3d_header_free(&h);
    agsweeptest::freeSrf(sphere);
    agsweeptest::freeSrf(plane);
}

// A pair no closed form takes runs through the general engine: it ends
// without a status and leaves nothing of its own behind (what it stored
// belongs to the request).
TEST(XssCompute, GeneralPairRunsAndReleasesItsWork) {
    AllocCounter counter;
    AG_SURFACE* A = xssSheet([](double x, double y) { return 0.3 * x * y - 0.1; });
    AG_SURFACE* B = xssSheet([](double x, double) { return 0.4 * (x - 0.5); });
    (void)ag_box_of(A);
    (void)ag_box_of(B);
    AG_XSS_3D_HEADER* h = ag_xss_3d_header_new(A, B, nullptr, nullptr, nullptr, 0.001);
    const long before = counter.live();
    int status = 0;
    ag_xss_compute(h, 0, 0, 0, &status);
    EXPECT_EQ(status, 0);
    auto count = [](AG_CRVS_LIST* l) { return l != nullptr ? l->n : 0; };
    if (count(h->x_crvs) == 0 && count(h->x_crvs_ov) == 0 &&
        (h->x_pts == nullptr || static_cast<AG_CP_LIST*>(h->x_pts)->n == 0)) {
        EXPECT_EQ(counter.live(), before);
    }
    ag_xss_3d_header_free(&h);
    freeSrf(A);
    freeSrf(B);
    EXPECT_EQ(counter.live(), 0);
}

TEST(XssResultsStore, OverlapCodesAndReferencePoints) {
    AllocCounter counter;
    AG_XSS_3D_HEADER* req =
        ag_xss_3d_header_new(nullptr, nullptr, nullptr, nullptr, nullptr, 0.001);
    const double P0[3] = {0, 0, 0}, P1[3] = {1, 0, 0}, P2[3] = {2, 0, 0};
    AG_CSEG* csegs =
        ag_cseg_new(nullptr, 2, 3, ag_curve_line(P0, P1, 3), nullptr, nullptr, 0, 0, 1, -1, 1, -1);
    (void)ag_cseg_new(csegs, 4, 5, ag_curve_line(P1, P2, 3), nullptr, nullptr, 0, 0, 1, 1, -10, 1);
    AG_XPT* refs = nullptr;
    for (int i = 0; i < 3; ++i) {
        const double Va[3] = {double(i), 1, 2};
        AG_XPT* x = ag_xpt_new(refs, i + 2, Va, Va, nullptr, nullptr, 0, 0);
        if (refs == nullptr)
            refs = x;
    }
    AG_XSS_HEADER* segs = ag_xss_header_new(nullptr, nullptr, 1e-6, 0.001, nullptr, csegs, refs);
    // An existing point list is replaced by the three reference points.
    if (req->x_pts == nullptr)
        req->x_pts = ag_cp_list_new(nullptr, nullptr, 0, 3);
    void* old = req->x_pts;
    ag_xss_results_store(req, segs, 1);
    EXPECT_NE(req->x_pts, old);
    ASSERT_NE(req->x_crvs, nullptr);
    ASSERT_NE(req->x_crvs_ov, nullptr);
    EXPECT_EQ(req->x_crvs->n, 1);
    EXPECT_EQ(req->x_crvs_ov->n, 1);
    auto* pts = static_cast<AG_CP_LIST*>(req->x_pts);
    ASSERT_EQ(pts->n, 3);
    int i = 0;
    for (AG_CPOINT* p = pts->cp1; p != nullptr; p = p->next, ++i)
        EXPECT_EQ(p->P[0], double(i));
    // Copies: the segments keep their curves.
    EXPECT_NE(csegs->crv, nullptr);
    // Without reference points x_pts stays; moving takes the curves.
    AG_XSS_HEADER* bare = ag_xss_header_new(nullptr, nullptr, 1e-6, 0.001, nullptr, csegs, nullptr);
    ag_xss_results_store(req, bare, 0);
    EXPECT_EQ(req->x_pts, pts);
    EXPECT_EQ(req->x_crvs->n, 2);
    EXPECT_EQ(req->x_crvs_ov->n, 2);
    EXPECT_EQ(csegs->crv, nullptr);
    bare->cseg0 = nullptr;
    ag_xss_header_free(&bare);
    ag_xss_header_free(&segs);
    ag_xss_3d_header_free(&req);
    EXPECT_EQ(counter.live(), 0);
}

TEST(XssRegroup, CurvesMeetingEndToEndBecomeOne) {
    const double P0[3] = {0, 0, 0}, P1[3] = {1, 0, 0}, P2[3] = {1, 1, 0};
    const double Q0[3] = {5, 5, 5}, Q1[3] = {6, 5, 5};
    AG_CRVS_LIST* list = ag_crvs_list_new(ag_curve_line(P0, P1, 3));
    ag_crvs_list_append(list, ag_curve_line(Q0, Q1, 3));
    ag_crvs_list_append(list, ag_curve_line(P1, P2, 3));
    ag_xss_regroup(list);
    ASSERT_EQ(list->n, 2);
    int joined = 0, single = 0;
    for (AG_LINK* l = list->crvs0; l != nullptr; l = l->next) {
        auto* c = static_cast<AG_CURVE*>(l->ob);
        (c->nbs == 2 ? joined : single)++;
    }
    EXPECT_EQ(joined, 1);
    EXPECT_EQ(single, 1);
    ag_free(&list);
}

namespace {

// A random bicubic sheet over [0, 1]^2 with spans x spans uniform spans:
// control points at the Greville abscissae, so that x = u and y = v
// exactly and the sheet is the graph of its height spline, which the tests
// evaluate with their own de Boor.
Flat xssRandomSheet(std::mt19937& rng, int spans, double z0, double amplitude) {
    Flat f;
    f.nu = f.nv = spans;
    f.U = {0, 0, 0};
    for (int i = 1; i < spans; ++i)
        f.U.push_back(double(i) / spans);
    f.U.insert(f.U.end(), {1, 1, 1});
    f.V = f.U;
    const int n = spans + 3;
    std::vector<double> g(static_cast<size_t>(n));
    for (size_t i = 0; i < g.size(); ++i)
        g[i] = (f.U[i] + f.U[i + 1] + f.U[i + 2]) / 3.0;
    std::uniform_real_distribution<double> z(-amplitude, amplitude);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            f.P.insert(f.P.end(),
                       {g[static_cast<size_t>(i)], g[static_cast<size_t>(j)], z0 + z(rng)});
    return f;
}

// Height and slope of a sheet at (x, y) by the tests' de Boor.
double xssSheetHeight(const Flat& f, double x, double y, double* slope2 = nullptr) {
    const auto d = deBoor(f, std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0), 1);
    if (slope2 != nullptr)
        *slope2 = d[1][2] * d[1][2] + d[2][2] * d[2][2];
    return d[0][2];
}

// Distance of P from the graph of f to first order: the height gap over
// the slope's secant.
double xssSheetDist(const Flat& f, const agsweeptest::Pt& P) {
    double s2 = 0;
    const double h = xssSheetHeight(f, P[0], P[1], &s2);
    return std::fabs(P[2] - h) / std::sqrt(1 + s2);
}

} // namespace

TEST(XssCompute, RandomSheetsWithoutRefineStayOnBothSurfaces) {
    // Without the refine flag the arcs through far-apart traced points
    // must still follow both sheets within the fitting tolerance, and the
    // result must pass every place where the heights' difference changes
    // sign along the grid lines (a point within the tolerance of both
    // sheets lies farther than that from their curve where they meet at a
    // small angle: 5 tolerances, where a lost piece lies tens away).
    std::mt19937 rng(1801);
    const double ftol = 1e-3;
    int checkedPairs = 0;
    for (int trial = 0; trial < 30; ++trial) {
        SCOPED_TRACE("pair " + std::to_string(trial));
        const Flat fa = xssRandomSheet(rng, 3, 0, 0.4);
        const Flat fb = xssRandomSheet(rng, 3, 0, 0.4);
        AG_SURFACE* A = build(fa);
        AG_SURFACE* B = build(fb);
        AG_XSS_3D_HEADER* h = ag_xss_3d_header_new(A, B, nullptr, nullptr, nullptr, ftol);
        int status = 0;
        ag_xss_compute(h, 0, 0, 0, &status);
        EXPECT_EQ(status, 0);
        double worst = 0;
        for (const agsweeptest::Pt& P : agsweeptest::curveSamples(h->x_crvs, 200))
            worst = std::max({worst, xssSheetDist(fa, P), xssSheetDist(fb, P)});
        // The check bounds the arcs at the shoulders of their halves (0.8
        // of the tolerance); between them they stay within half as much
        // again.
        EXPECT_LE(worst, 1.5 * ftol);
        // Sign changes of the height difference along 9 lines each way.
        std::vector<agsweeptest::Pt> ref;
        const int lines = 8, steps = 100;
        for (int dir = 0; dir < 2; ++dir)
            for (int i = 0; i <= lines; ++i) {
                const double c = double(i) / lines;
                auto at = [&](double s) {
                    return dir == 0 ? std::array<double, 2>{c, s} : std::array<double, 2>{s, c};
                };
                auto diff = [&](double s) {
                    const auto p = at(s);
                    return xssSheetHeight(fa, p[0], p[1]) - xssSheetHeight(fb, p[0], p[1]);
                };
                double prev = diff(0);
                for (int k = 1; k <= steps; ++k) {
                    const double s = double(k) / steps, d = diff(s);
                    if ((prev < 0) != (d < 0)) {
                        double lo = double(k - 1) / steps, hi = s, flo = prev;
                        for (int it = 0; it < 60; ++it) {
                            const double mid = 0.5 * (lo + hi), fm = diff(mid);
                            if ((fm < 0) == (flo < 0)) {
                                lo = mid;
                                flo = fm;
                            } else {
                                hi = mid;
                            }
                        }
                        const auto p = at(0.5 * (lo + hi));
                        ref.push_back({p[0], p[1], xssSheetHeight(fa, p[0], p[1])});
                    }
                    prev = d;
                }
            }
        if (!ref.empty())
            ++checkedPairs;
        const std::vector<double> d = agsweeptest::distToCurves(ref, h->x_crvs);
        int missed = 0;
        for (double x : d)
            missed += x <= 5 * ftol ? 0 : 1;
        EXPECT_EQ(missed, 0) << "of " << ref.size();
        ag_xss_3d_header_free(&h);
        freeSrf(A);
        freeSrf(B);
    }
    EXPECT_GE(checkedPairs, 20);
}
