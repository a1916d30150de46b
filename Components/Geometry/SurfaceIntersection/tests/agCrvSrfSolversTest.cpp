#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/SurfaceIntersection/agCrvSrfSolvers.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agalgtest;

namespace {

// The plane z = 0 over [0, 1]^2 as a bilinear patch.
AG_SURFACE* solversUnitPlane() {
    Flat f;
    f.mu = f.mv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    f.P = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    return build(f);
}

struct SolversRing {
    SolversRing* next;
    SolversRing* prev;
    int tag;
};

} // namespace

TEST(CrvSrfNewton, LineThroughPlaneConvergesInAFewSteps) {
    AG_SURFACE* plane = solversUnitPlane();
    const double P[3] = {0.3, 0.6, -1}, Q[3] = {0.5, 0.2, 1};
    AG_SPLINE* line = ag_spline_line(P, Q, 3);
    ASSERT_NE(line, nullptr);
    const double len = std::sqrt(0.04 + 0.16 + 4);
    double t = 0.1, u = 0.5, v = 0.5, S[3];
    // Six steps are enough: the start is damped once, then Newton is exact
    // for a line against a plane.
    EXPECT_EQ(ag_crv_srf_newton(line, plane, 1e-9, 8, 0, len, 0, 1, 0, 1, &t, &u, &v, S), 1);
    EXPECT_NEAR(u, 0.4, 1e-9);
    EXPECT_NEAR(v, 0.4, 1e-9);
    EXPECT_NEAR(t, len / 2, 1e-9);
    EXPECT_NEAR(S[2], 0, 1e-12);
    ag_free(&line);
    freeSrf(plane);
}

TEST(CrvSrfNewton, CrossingOutsideTheRangeStopsOnTheBound) {
    AG_SURFACE* plane = solversUnitPlane();
    // Crosses z = 0 at x = 2, beyond the patch's u range [0, 1].
    const double P[3] = {2, 0.5, -1}, Q[3] = {2, 0.5, 1};
    AG_SPLINE* line = ag_spline_line(P, Q, 3);
    double t = 0.5, u = 0.5, v = 0.5, S[3];
    EXPECT_EQ(ag_crv_srf_newton(line, plane, 1e-9, 30, 0, 2, 0, 1, 0, 1, &t, &u, &v, S), -1);
    EXPECT_EQ(u, 1.0);
    EXPECT_NEAR(v, 0.5, 1e-9);
    ag_free(&line);
    freeSrf(plane);
}

TEST(CrvSrfAlternate, ConvergesAndGuardsAVanishingCurveStep) {
    AG_SURFACE* plane = solversUnitPlane();
    // A line parallel to the plane, 0.25 above it: the feet settle on the
    // line's own projection.
    const double P[3] = {0.1, 0.2, 0.25}, Q[3] = {0.9, 0.2, 0.25};
    AG_SPLINE* line = ag_spline_line(P, Q, 3);
    double t, u, v, S[3];
    EXPECT_EQ(
        ag_crv_srf_alternate(line, plane, 6, 0, 0.8, 0, 1, 0, 1, 0.3, 0.2, 0.7, &t, &u, &v, S), 1);
    EXPECT_NEAR(u, 0.1 + t, 1e-9);
    EXPECT_NEAR(v, 0.2, 1e-9);
    EXPECT_NEAR(S[2], 0, 1e-12);
    ag_free(&line);

    // A curve standing still (zero derivative) makes g - h vanish: the
    // step is refused instead of dividing by zero.
    const double R[3] = {0.5, 0.5, 1}, Z[3] = {0.5, 0.5, 1};
    AG_SPLINE* dot = ag_spline_line_on(0, 1, R, Z, 3);
    if (dot != nullptr) {
        EXPECT_EQ(
            ag_crv_srf_alternate(dot, plane, 3, 0, 1, 0, 1, 0, 1, 0.5, 0.5, 0.5, &t, &u, &v, S),
            -1);
        ag_free(&dot);
    }
    freeSrf(plane);
}

TEST(ParamWrap, WholePeriodsIntoTheRange) {
    struct Case {
        double p, a, b, want;
    } cases[] = {{7.5, 0, 2, 1.5}, {-0.5, 0, 2, 1.5}, {2, 0, 2, 2},        {0, 0, 2, 0},
                 {-4, 0, 2, 0},    {1, 3, 3, 1},      {5.25, 1, 1.5, 1.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        double p = c.p;
        ag_param_wrap(&p, c.a, c.b);
        EXPECT_DOUBLE_EQ(p, c.want);
    }
}

TEST(RingNewBetween, LinksEveryWay) {
    AllocCounter counter;
    auto* a = static_cast<SolversRing*>(ag_ring_new_between(nullptr, nullptr, sizeof(SolversRing)));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->next, a);
    EXPECT_EQ(a->prev, a);
    EXPECT_EQ(a->tag, 0);
    a->tag = 1;
    auto* c = static_cast<SolversRing*>(ag_ring_new_between(nullptr, a, sizeof(SolversRing)));
    c->tag = 3; // after a: a, c
    auto* b = static_cast<SolversRing*>(ag_ring_new_between(c, a, sizeof(SolversRing)));
    b->tag = 2; // between: a, b, c
    auto* d = static_cast<SolversRing*>(ag_ring_new_between(a, nullptr, sizeof(SolversRing)));
    d->tag = 4; // before a, that is after c: a, b, c, d
    int order[4], k = 0;
    SolversRing* r = a;
    do {
        order[k++] = r->tag;
        EXPECT_EQ(r->next->prev, r);
        r = r->next;
    } while (r != a && k < 4);
    EXPECT_EQ(r, a);
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 2);
    EXPECT_EQ(order[2], 3);
    EXPECT_EQ(order[3], 4);
    for (SolversRing* x : {a, b, c, d})
        ag_dealloc(&x, sizeof(SolversRing));
    EXPECT_EQ(counter.live(), 0);
}
