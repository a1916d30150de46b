/*
 * Runs the geometry services on real surfaces: projecting a spline, mapping a loop to space,
 * fitting a chain of parameter edges and building faces from curves. Known parameter curves go in,
 * so what comes back can be checked against their corners, their piece counts or their image in
 * space. A projection state is made for one surface, passed to the calls that need it and released
 * before that surface or its face is freed.
 */
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agFaceFromCurves.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agSplineToUv.h"
#include "Components/Geometry/Projection/agUvCurveImage.h"
#include "Components/Geometry/Projection/tests/agUvImageTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using UvsPt = std::array<double, 2>;

// A closed loop of straight parameter segments.
AG_CURVE* uvsLoop(const std::vector<UvsPt>& c) {
    // Segment i runs over [i, i + 1], so the parameters of the chain follow on without gaps. The
    // last segment returns to c[0], so callers list each corner once.
    AG_CURVE* pc = ag_curve_new(2);
    for (size_t i = 0; i < c.size(); ++i)
        ag_curve_append_spline(pc,
                               ag_spline_line_on(static_cast<double>(i), static_cast<double>(i + 1),
                                                 c[i].data(), c[(i + 1) % c.size()].data(), 2));
    return pc;
}

UvsPt uvsStart(AG_TEDGE* te) {
    UvsPt P{};
    ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), 0, P.data());
    return P;
}

int uvsBoundaries(AG_FACE* f) {
    int n = 0;
    AG_BOUNDARY* b = f->ob;
    do {
        // The cap of 100 ends the walk if the links never lead back to the first boundary; the
        // count check then fails instead of the test hanging.
        ++n;
        b = b->next;
    } while (b != f->ob && n < 100);
    return n;
}

} // namespace

// A round trip: an arc in (u, v) is mapped to the space curve C, C is projected back, and the
// image of the result must lie within 1e-6 of C. The second pass reuses the state, so anything
// left over from the first would show.
TEST(UvImageServices, ProjectionStateServesSplinesAndKeepsItsPatches) {
    AG_SURFACE* S = aguvimg::bicubic(11);
    ASSERT_NE(ag_services.srf_proj_state_new, nullptr);
    void* state = ag_services.srf_proj_state_new(S);
    ASSERT_NE(state, nullptr);
    const double p[6] = {0.1, 0.2, 0.5, 0.7, 0.9, 0.3};
    int st = 0;
    // p holds three (u, v) pairs, all inside the unit square that is the domain of the bicubic.
    AG_SPLINE* uv2 = ag_spline_arc_3pt(p, p + 2, p + 4, 2, &st);
    double d[2];
    ASSERT_EQ(ag_spline_domain(uv2, d), 0);
    AG_SPLINE* C = nullptr;
    ASSERT_EQ(
        ag_uv_curve_image(uv2, S, d[0], nullptr, nullptr, d[1], nullptr, nullptr, 1e-9, 14, &C), 0);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        int flag = -7;
        st = 0;
        AG_SPLINE* uv = ag_services.spline_project_to_srf(C, S, state, 1e-6, 1e-6, &flag, &st);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(st, 0);
        ASSERT_NE(uv, nullptr);
        // Takes 301 samples of C; one that cannot be evaluated yields 1e30 and so fails the check
        // as well.
        EXPECT_LT(aguvimg::imageDeviation(C, uv, S, 300), 1e-6);
        ag_free(&uv);
        // The rings of the spline are gone, the patch copies stay.
        int patches = 0;
        // The state is a grid of cells: vnext leads from the head of one row to the next, unext
        // along a row.
        for (auto* row = static_cast<AG_SRF_CELL*>(state); row != nullptr; row = row->vnext)
            for (AG_SRF_CELL* c = row; c != nullptr; c = c->unext) {
                patches += c->patch != nullptr ? 1 : 0;
                for (int i = 0; i < 4; ++i) {
                    EXPECT_EQ(c->side_state[i], 0);
                    EXPECT_EQ(c->side_ring[i], nullptr);
                }
            }
        EXPECT_GT(patches, 0);
    }
    // A state of another surface is refused.
    AG_SURFACE* other = aguvimg::bicubic(12);
    // Both bicubics share knots and x, y poles and differ in their heights alone, so a mismatch of
    // domains cannot be the cause of the refusal.
    int flag = 0;
    st = 0;
    EXPECT_EQ(ag_services.spline_project_to_srf(C, other, state, 1e-6, 1e-6, &flag, &st), nullptr);
    EXPECT_LT(flag, 0);
    ag_services.srf_proj_state_release(state, 0);
    ag_free(&C);
    ag_free(&uv2);
    aguvimg::freeSrf(other);
    aguvimg::freeSrf(S);
}

TEST(UvImageServices, CurveMapToSurfaceGivesTheExactLoop) {
    AG_SURFACE* S = aguvimg::torus();
    AG_CURVE* loop = uvsLoop({{0.5, 0.5}, {1.5, 0.5}, {1.5, 2.5}, {0.5, 2.5}});
    int flag = -1;
    AG_CURVE* C3 = ag_services.curve_map_to_srf(S, loop, 1e-6, &flag);
    ASSERT_NE(C3, nullptr);
    EXPECT_EQ(flag, 0);
    // One space spline for each of the four segments: the joints stay at the corners of the loop.
    EXPECT_EQ(C3->nbs, 4);
    EXPECT_EQ(ag_curve_form(C3), 1);
    ag_free(&C3);
    ag_free(&loop);
    aguvimg::freeSrf(S);
}

TEST(UvImageServices, FittingAChainNeedsAState) {
    AG_SURFACE* S = aguvimg::plane();
    AG_FACE* face = ag_face_from_srf(S);
    ASSERT_NE(face, nullptr);
    AG_TEDGE* te = face->ob->te0;
    void* state = ag_services.srf_proj_state_new(S);
    int st = 0;
    // te->prev is the last edge of the ring, so the chain from te to te->prev covers the whole
    // boundary.
    ag_services.tedges_fit_surface(te, te->prev, state, &st);
    EXPECT_EQ(st, 0);
    for (AG_TEDGE* e = te; e != nullptr; e = e->next != te ? e->next : nullptr)
        EXPECT_EQ(e->mono, 1);
    // Cleared so that the code checked below can come from the second call alone.
    st = 0;
    ag_services.tedges_fit_surface(te, te->prev, nullptr, &st);
    EXPECT_EQ(st, 6156);
    ag_services.srf_proj_state_release(state, 0);
    ag_free(&face);
}

TEST(UvImageServices, FacesFromCurvesOnTheRealServices) {
    // Parameter-space loops: an outer square and a clockwise hole.
    AG_CURVE* curves[2] = {uvsLoop({{0.5, 0.25}, {3.5, 0.25}, {3.5, 1.75}, {0.5, 1.75}}),
                           uvsLoop({{1, 0.5}, {1, 1.5}, {2, 1.5}, {2, 0.5}})};
    int status = -1;
    AG_FACE* f = ag_face_from_curves(aguvimg::plane(), 2, curves, 1e-6, 1e-6, 0, &status);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(uvsBoundaries(f), 2);
    EXPECT_EQ(f->ob->btype, 0);
    EXPECT_EQ(f->ob->next->btype, 1);
    // Compared without a tolerance: the start must come through unchanged, and 0.5 and 0.25 are
    // exact in binary.
    EXPECT_EQ(uvsStart(f->ob->te0), (UvsPt{0.5, 0.25}));
    auto* e = static_cast<AG_CURVE*>(f->ob->te0->edge);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->dim, 3);
    ag_free(&f);
    // The loops still belong to the test after the face has been built and freed.
    for (AG_CURVE* c : curves)
        ag_free(&c);

    // A closed 3-D curve on a bicubic becomes the outer boundary.
    AG_SURFACE* B = aguvimg::bicubic(5);
    // g already has a boundary from its surface; the curve has to take its place as f->ob does
    // above, at the head of the ring.
    AG_FACE* g = ag_face_from_srf(B);
    AG_CURVE* loop = uvsLoop({{0.2, 0.3}, {0.8, 0.3}, {0.8, 0.7}, {0.2, 0.7}});
    int st = 0;
    AG_CURVE* C3 = ag_uv_curve_to_srf(B, loop, 1e-7, &st);
    ASSERT_EQ(st, 0);
    status = 0;
    EXPECT_EQ(ag_face_set_outer_from_curve(C3, g, 1e-6, 1e-6, &status), 0);
    EXPECT_EQ(status, 0);
    const UvsPt s = uvsStart(g->ob->te0);
    // The start has gone to space and back by projection, hence a tolerance here and not equality.
    EXPECT_NEAR(s[0], 0.2, 1e-6);
    EXPECT_NEAR(s[1], 0.3, 1e-6);
    int edges = 0;
    AG_TEDGE* te = g->ob->te0;
    do {
        ++edges;
        te = te->next;
    } while (te != g->ob->te0 && edges < 100);
    // The four corners need at least four edges; a finer split is accepted.
    EXPECT_GE(edges, 4);
    ag_free(&C3);
    ag_free(&loop);
    ag_free(&g);
}
