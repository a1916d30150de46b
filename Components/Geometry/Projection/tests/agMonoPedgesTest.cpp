#include "Components/Geometry/Projection/agMonoPedges.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace agtrimtest;

namespace {

AG_CURVE* curveOf(AG_TEDGE* te) {
    return static_cast<AG_CURVE*>(te->pedge);
}

// A cubic B-spline pedge with random interior knots and control points.
AG_CURVE* randomCubic(std::mt19937& rng, int spans) {
    std::uniform_real_distribution<double> c(-1, 1), k(0.05, 0.95);
    std::vector<double> knots = {0, 0, 0};
    std::vector<double> inner;
    for (int i = 1; i < spans; ++i)
        inner.push_back(k(rng));
    std::sort(inner.begin(), inner.end());
    knots.insert(knots.end(), inner.begin(), inner.end());
    knots.insert(knots.end(), {1, 1, 1});
    std::vector<double> ctl;
    for (int i = 0; i < spans + 3; ++i) {
        ctl.push_back(c(rng));
        ctl.push_back(c(rng));
    }
    int status = 0;
    AG_SPLINE* bs = ag_spline_from_data(3, spans, knots.data(), 2, ctl.data(), 2, 0, &status);
    return ag_curve_from_spline(bs);
}

bool everyPieceMonotone(AG_CURVE* pc) {
    AG_SPLINE* bs = pc->bs0;
    int count = 0;
    do {
        const int n = bs->n + bs->m - 1;
        if (ag_cpoly_mono(n, 1e-10, bs->node0, 0) == 0 ||
            ag_cpoly_mono(n, 1e-10, bs->node0, 1) == 0)
            return false;
        ++count;
        bs = bs->next;
    } while (bs != pc->bs0);
    return count == pc->nbs;
}

AG_TEDGE* tedgeOn(AG_TEDGE* ring, AG_CURVE* pc) {
    return ag_tedge_new(ring, nullptr, nullptr, nullptr, 0, 0, -1, 0, pc, 0, nullptr);
}

} // namespace

// Random 2-D cubic pedges with turning points become runs of monotone
// pieces tracing the same curve (2,000 samples) with monotone polygons.
TEST(agMonoPedges, RandomCubicsBecomeMonotoneRuns) {
    std::mt19937 rng(2228);
    int split = 0;
    for (int trial = 0; trial < 25; ++trial) {
        SCOPED_TRACE(trial);
        AG_CURVE* pc = randomCubic(rng, 1 + trial % 4);
        AG_CURVE* ref = ag_curve_copy(pc, nullptr);
        AG_TEDGE* te = tedgeOn(nullptr, pc);
        int status = -1;
        ag_te_pedges_mono(te, te, nullptr, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(te->mono, 1);
        EXPECT_TRUE(everyPieceMonotone(pc));
        split += pc->nbs > 1 ? 1 : 0;
        for (int i = 0; i <= 2000; ++i) {
            const double t = i / 2000.0;
            double P[2], Q[2];
            ag_eval_point(t, pc, P);
            ag_eval_point(t, ref, Q);
            EXPECT_NEAR(P[0], Q[0], 1e-12);
            EXPECT_NEAR(P[1], Q[1], 1e-12);
        }
        freeOb(ref);
        void* ring = te;
        ag_ring_free_all(&ring);
    }
    EXPECT_GT(split, 15);
}

// A straight pedge rising then falling in u is split exactly at the knot
// where the direction changes; an already monotone run is left unsplit.
TEST(agMonoPedges, DegreeOneAndMonotoneRuns) {
    const double knots[] = {0, 1, 2, 3};
    const double ctl[] = {0, 0, 1, 0.5, 0.2, 1, 0.1, 2};
    int status = 0;
    AG_SPLINE* bs = ag_spline_from_data(1, 3, knots, 2, ctl, 2, 0, &status);
    AG_TEDGE* te = tedgeOn(nullptr, ag_curve_from_spline(bs));
    ag_te_pedges_mono(te, te, nullptr, &status);
    EXPECT_EQ(status, 0);
    AG_CURVE* pc = curveOf(te);
    ASSERT_EQ(pc->nbs, 2);
    EXPECT_EQ(*pc->bs0->noden->t, 1.0);
    EXPECT_EQ(*pc->bs0->next->node0->t, 1.0);
    EXPECT_EQ(te->mono, 1);
    // Two straight monotone edges: unsplit, both marked.
    const double A[2] = {0, 0}, B[2] = {1, 1}, C[2] = {2, 1.5};
    AG_TEDGE* t2 = tedgeOn(te, ag_curve_line_on(0, 1, A, B, 2));
    AG_TEDGE* t3 = tedgeOn(te, ag_curve_line_on(0, 1, B, C, 2));
    ag_te_pedges_mono(t2, t3, nullptr, &status);
    EXPECT_EQ(curveOf(t2)->nbs, 1);
    EXPECT_EQ(curveOf(t3)->nbs, 1);
    EXPECT_EQ(t2->mono + t3->mono, 2);
    void* ring = te;
    ag_ring_free_all(&ring);
}

// Join codes of two neighbouring straight pedges by the size of the gap;
// a gap along a pole side gets a straight pole edge.
TEST(agMonoPedges, JoinCodes) {
    const struct {
        const char* name;
        double du, dv;
        int code;
    } rows[] = {
        {"coincide", 0, 0, 0},      {"below 2.2e-15", 1e-15, 0, 1}, {"below 1e-10", 0, 5e-11, 2},
        {"below 1e-6", 3e-7, 0, 3}, {"farther", 0, 1e-3, 10},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const double A[2] = {0.1, 0.2}, B[2] = {0.5, 0.4};
        const double B2[2] = {0.5 + r.du, 0.4 + r.dv}, C[2] = {0.9, 0.9};
        AG_TEDGE* a = tedgeOn(nullptr, ag_curve_line_on(0, 1, A, B, 2));
        AG_TEDGE* b = tedgeOn(a, ag_curve_line_on(0, 1, B2, C, 2));
        EXPECT_EQ(ag_te_pedge_join_pair(a, b, nullptr), r.code);
        double E[2], S[2];
        ag_curve_end_point(curveOf(a), 1, E);
        ag_curve_end_point(curveOf(b), 0, S);
        EXPECT_EQ(E[0], S[0]);
        EXPECT_EQ(E[1], S[1]);
        if (r.code == 2) { // neither flat in v: both move to the midpoint
            EXPECT_DOUBLE_EQ(E[1], 0.4 + 2.5e-11);
        }
        EXPECT_EQ(ag_te_pedges_join(a, b, nullptr, 0), 0);
        void* ring = a;
        ag_ring_free_all(&ring);
    }
    // Pole side v = 0 (side 0) collapsed: ends 0.3 apart along it.
    AG_SURFACE* srf = planePatch(0, 1, 0, 1);
    srf->polev = 1;
    const double A[2] = {0.5, 0.8}, B[2] = {0.2, 0.0}, S[2] = {0.5, 0.0}, C[2] = {0.9, 0.7};
    AG_TEDGE* a = tedgeOn(nullptr, ag_curve_line_on(0, 1, A, B, 2));
    AG_TEDGE* b = tedgeOn(a, ag_curve_line_on(0, 1, S, C, 2));
    EXPECT_EQ(ag_te_pedges_join(a, b, srf, 0), 20);
    AG_TEDGE* pole = a->next;
    ASSERT_NE(pole, b);
    EXPECT_EQ(pole->next, b);
    EXPECT_EQ(pole->gcon, -1);
    EXPECT_EQ(pole->mono, 1);
    double dom[2], P[2], Q[2];
    ag_curve_domain(curveOf(pole), dom);
    EXPECT_DOUBLE_EQ(dom[0], 0.2);
    EXPECT_DOUBLE_EQ(dom[1], 0.5);
    ag_curve_end_point(curveOf(pole), 0, P);
    ag_curve_end_point(curveOf(pole), 1, Q);
    EXPECT_EQ(P[0], 0.2);
    EXPECT_EQ(Q[0], 0.5);
    // A missing pedge.
    AG_TEDGE* bare =
        ag_tedge_new(nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 0, nullptr, 0, nullptr);
    EXPECT_EQ(ag_te_pedge_join_pair(a, bare, srf), -1);
    EXPECT_EQ(ag_te_pedges_join(nullptr, a, srf, 0), -1);
    void* ring = a;
    ag_ring_free_all(&ring);
    ring = bare;
    ag_ring_free_all(&ring);
    freeOb(srf);
}

// Polygon codes, snapping of nearly axis-parallel end tangents, the
// quadratic extremum and the Bezier turning parameter.
TEST(agMonoPedges, PolygonCodesSnapsAndTurningParameters) {
    const double knots[] = {0, 0, 1, 1};
    const double ctl[] = {0, 0, 1e-16, 1, 2, 2};
    int status = 0;
    AG_SPLINE* q = ag_spline_from_data(2, 1, knots, 2, ctl, 2, 0, &status);
    EXPECT_EQ(ag_cpoly_mono(2, 1e-10, q->node0, 0), 1);
    EXPECT_EQ(ag_cpoly_end_dir(2, 0, 1e-10, q->node0, 0), 1);
    ag_bs_snap_end_tangents(q);
    EXPECT_EQ(q->node0->next->Pw[0], 0.0); // the start tangent is exactly vertical
    ag_spline_free(&q);
    // u = 4t(1 - t) on [0, 1]: extremum at 1/2, the Bezier turn likewise.
    const double ctl2[] = {0, 0, 2, 1, 0, 2};
    AG_SPLINE* p = ag_spline_from_data(2, 1, knots, 2, ctl2, 2, 0, &status);
    EXPECT_EQ(ag_cpoly_mono(2, 1e-10, p->node0, 0), 0);
    EXPECT_EQ(ag_cpoly_mono(2, 1e-10, p->node0, 1), 1);
    EXPECT_DOUBLE_EQ(ag_bs_quad_extremum(p->node0, 0, 0, 0), 0.5);
    EXPECT_NEAR(ag_bez_turn_param(p, 0, 1), 0.5, 1e-14);
    EXPECT_EQ(ag_bez_turn_param(p, 1, 0), -1.0);
    EXPECT_NEAR(ag_bs_first_turn(p, &status), 0.5, 1e-14);
    ag_spline_free(&p);
    // An extremum within 1e-10 of the start is not a split point.
    const double ctl3[] = {0, 0, -1e-11, 1, 2, 2};
    AG_SPLINE* r = ag_spline_from_data(2, 1, knots, 2, ctl3, 2, 0, &status);
    AG_TEDGE* te = tedgeOn(nullptr, ag_curve_from_spline(r));
    ag_te_pedges_mono(te, te, nullptr, &status);
    EXPECT_EQ(curveOf(te)->nbs, 1);
    void* ring = te;
    ag_ring_free_all(&ring);
}
