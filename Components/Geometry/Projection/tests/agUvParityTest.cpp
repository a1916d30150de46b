#include "Components/Geometry/Projection/agUvParity.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"

#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agTopology.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using UpPt = std::array<double, 2>;

// A closed boundary of straight parameter edges through the corners.
AG_BOUNDARY* upPolygon(const std::vector<UpPt>& corners, int btype) {
    AG_BOUNDARY* b = ag_boundary_make(nullptr, btype, nullptr);
    for (size_t i = 0; i < corners.size(); ++i) {
        const UpPt& P = corners[i];
        const UpPt& Q = corners[(i + 1) % corners.size()];
        AG_SPLINE* bs = ag_spline_line_on(0, 1, P.data(), Q.data(), 2);
        AG_TEDGE* te = ag_tedge_make(b, nullptr, ag_curve_from_spline(bs));
        te->mono = 1;
        ag_boundary_append_tedge(b, te);
    }
    return b;
}

void upFree(AG_BOUNDARY* b) {
    void* ob = b;
    ag_free(&ob);
}

} // namespace

// The segment (0, 0)-(2, 2): the line u = 1 meets it at v = 1 halfway;
// the ray test from below, above and on it.
TEST(agUvParity, SegmentLineAndRayTests) {
    const double P[2] = {0, 0}, Q[2] = {2, 2};
    AG_SPLINE* bs = ag_spline_line_on(0, 4, P, Q, 2);
    double v = 0, t = 0;
    int st = -1;
    EXPECT_EQ(ag_spline_v_at_u(1.0, bs, &v, &t, &st), 1);
    EXPECT_EQ(st, 0);
    EXPECT_DOUBLE_EQ(v, 1.0);
    EXPECT_DOUBLE_EQ(t, 2.0);
    EXPECT_EQ(ag_spline_u_at_v(0.5, bs, &v, &t, &st), 1);
    EXPECT_DOUBLE_EQ(v, 0.5);
    EXPECT_EQ(ag_spline_ray_test(1, 0.5, bs, &st), 1);
    EXPECT_EQ(ag_spline_ray_test(1, 1.5, bs, &st), 0);
    EXPECT_EQ(ag_spline_ray_test(1, 1 + 1e-11, bs, &st), -1);
    // All control points left of the line: not found, no failure.
    EXPECT_EQ(ag_spline_v_at_u(3.0, bs, &v, &t, &st), 0);
    EXPECT_EQ(st, 0);
    ag_spline_free(&bs);
    // A cubic monotone piece: the crossing lies on the curve.
    const double ctl[] = {0, 0, 1, 0.2, 2, 1.5, 3, 3};
    const double knots[] = {0, 0, 0, 1, 1, 1};
    int status = 0;
    AG_SPLINE* c = ag_spline_from_data(3, 1, knots, 2, ctl, 2, 0, &status);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ag_spline_v_at_u(1.7, c, &v, &t, &st), 1);
    double X[2];
    ag_spline_eval_point(t, c, X);
    EXPECT_NEAR(X[0], 1.7, 1e-13);
    EXPECT_NEAR(X[1], v, 1e-13);
    ag_spline_free(&c);
    EXPECT_EQ(ag_interval_classify(1, -1, 0, 1, 1e-9), -2);
    EXPECT_EQ(ag_interval_classify(1, 0, 0, 1, 1e-9), -1);
    EXPECT_EQ(ag_interval_classify(1, 0.5, 0, 1, 1e-9), 0);
    EXPECT_EQ(ag_interval_classify(0, 0.5, 1, 0, 1e-9), 0);
    EXPECT_EQ(ag_interval_classify(0, 2, 1, 0, 1e-9), -2);
    EXPECT_EQ(ag_dyadic_fraction(2), 0.5);
    EXPECT_EQ(ag_dyadic_fraction(4), 0.75);
    EXPECT_EQ(ag_dyadic_fraction(8), 7.0 / 8);
    EXPECT_EQ(ag_dyadic_fraction(9), 1.0 / 16);
}

// The parity table of the unit square, as outer and as inner boundary,
// and rays through vertices of a diamond.
TEST(agUvParity, ParityTable) {
    AG_BOUNDARY* sq = upPolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0);
    struct Row {
        double u, v;
        int outer, inner;
    };
    const Row rows[] = {
        {0.5, 0.5, 1, 0}, {1.5, 0.5, 0, 1}, {0.5, 0, -1, -1}, {0, 0.5, -1, -1},
        {0.25, 0.9, 1, 0}, {0.5, -0.5, 0, 1}, {1, 1, -1, -1},
        // Below the vertical edge u = 1: the ray runs along it.
        {1, -0.5, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.u << ", " << r.v);
        int tf = -1;
        EXPECT_EQ(ag_boundary_uv_parity(r.u, r.v, sq->te0, 1, &tf), r.outer);
        EXPECT_EQ(ag_boundary_uv_parity(r.u, r.v, sq->te0, 0, &tf), r.inner);
    }
    upFree(sq);
    AG_BOUNDARY* dia = upPolygon({{1, 0}, {2, 1}, {1, 2}, {0, 1}}, 0);
    int tf = 0;
    // Through the bottom corner (the boundary turns back there) and the
    // top corner: inside only between them.
    EXPECT_EQ(ag_boundary_uv_parity(1, -1, dia->te0, 1, &tf), 0);
    EXPECT_EQ(ag_boundary_uv_parity(1, 1, dia->te0, 1, &tf), 1);
    EXPECT_EQ(ag_boundary_uv_parity(1, 2, dia->te0, 1, &tf), -1);
    upFree(dia);
    // A vertex where the boundary passes from left to right.
    AG_BOUNDARY* zig = upPolygon({{0, 0}, {2, 0}, {2, 2}, {1, 1.5}, {0, 2}}, 0);
    EXPECT_EQ(ag_boundary_uv_parity(1, 1, zig->te0, 1, &tf), 1);
    EXPECT_EQ(ag_boundary_uv_parity(1, 1.7, zig->te0, 1, &tf), 0);
    upFree(zig);
}

// Careless boundaries give the failure answer, not a wrong parity.
TEST(agUvParity, CarelessBoundaries) {
    AG_BOUNDARY* open = upPolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0);
    // Cut the ring open: the last edge ends away from the first's start.
    auto* pc = static_cast<AG_CURVE*>(open->te0->prev->pedge);
    pc->bs0->noden->Pw[1] = 0.5;
    int tf = 0;
    EXPECT_EQ(ag_boundary_uv_parity(0.5, 0.5, open->te0, 1, &tf), AG_UV_PARITY_FAIL);
    pc->bs0->noden->Pw[1] = NAN;
    EXPECT_EQ(ag_boundary_uv_parity(0.5, 0.5, open->te0, 1, &tf), AG_UV_PARITY_FAIL);
    upFree(open);
    EXPECT_EQ(ag_boundary_uv_parity(0.5, 0.5, nullptr, 1, &tf), AG_UV_PARITY_FAIL);
    // A piece turning back in v is refused.
    AG_BOUNDARY* b = ag_boundary_make(nullptr, 0, nullptr);
    const double ctl[] = {0, 0, 1, 1, 2, 0};
    const double knots[] = {0, 0, 1, 1};
    int status = 0;
    AG_SPLINE* arch = ag_spline_from_data(2, 1, knots, 2, ctl, 2, 0, &status);
    ag_boundary_append_tedge(b, ag_tedge_make(b, nullptr, ag_curve_from_spline(arch)));
    const double P[2] = {2, 0}, Q[2] = {0, 0};
    ag_boundary_append_tedge(
        b, ag_tedge_make(b, nullptr, ag_curve_from_spline(ag_spline_line_on(0, 1, P, Q, 2))));
    EXPECT_EQ(ag_boundary_uv_parity(1, 0.2, b->te0, 1, &tf), AG_UV_PARITY_FAIL);
    upFree(b);
}

namespace {

std::vector<double> upValues(AG_CP_LIST* list) {
    std::vector<double> out;
    for (AG_CPOINT* p = list != nullptr ? list->cp1 : nullptr; p != nullptr; p = p->next)
        out.push_back(p->P[0]);
    return out;
}

void upFreeList(AG_CP_LIST*& list) {
    void* ob = list;
    if (ob != nullptr)
        ag_free(&ob);
    list = nullptr;
}

} // namespace

// Iso-line crossings of the unit square: through the middle, along a side,
// and an L-shaped face whose notch the line passes.
TEST(agUvParity, IsoLineCrossings) {
    AG_BOUNDARY* sq = upPolygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0);
    AG_CP_LIST* cross = nullptr;
    AG_CP_LIST* touch = nullptr;
    int st = -1;
    ag_face_cross_u(0.5, sq, &cross, &touch, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(upValues(cross), (std::vector<double>{0, 1}));
    EXPECT_EQ(touch, nullptr);
    upFreeList(cross);
    ag_face_cross_v(0.25, sq, &cross, &touch, &st);
    EXPECT_EQ(upValues(cross), (std::vector<double>{0, 1}));
    upFreeList(cross);
    // Along the side u = 0: the side goes to the touch list.
    ag_face_cross_u(0.0, sq, &cross, &touch, &st);
    EXPECT_EQ(upValues(touch), (std::vector<double>{0, 1}));
    EXPECT_EQ(upValues(cross).size() % 2, 0u);
    upFreeList(cross);
    upFreeList(touch);
    upFree(sq);
    // An L: u = 0.5 crosses at 0 and 2; u = 1.5 at 0 and 1; through the
    // inner corner u = 1 the count stays even.
    AG_BOUNDARY* ell = upPolygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 0);
    ag_face_cross_u(0.5, ell, &cross, nullptr, &st);
    EXPECT_EQ(upValues(cross), (std::vector<double>{0, 2}));
    upFreeList(cross);
    ag_face_cross_u(1.5, ell, &cross, nullptr, &st);
    EXPECT_EQ(upValues(cross), (std::vector<double>{0, 1}));
    upFreeList(cross);
    ag_face_cross_u(1.0, ell, &cross, &touch, &st);
    EXPECT_EQ(upValues(cross).size() % 2, 0u);
    upFreeList(cross);
    upFreeList(touch);
    upFree(ell);
}

// Clamping reaches every entry, also past one of exactly 0.0.
TEST(agUvParity, ClampReachesEveryEntry) {
    const double corners[] = {0, 0.5, 0, 1, 0.5, 0, 0, 1, 0, 1, 1, 0};
    const double U[] = {0, 1}, V[] = {0.5, 1};
    AG_SURFACE* srf = ag_srf_from_full_knots(3, 1, 1, 1, 1, 1, 0, 0, corners, nullptr, 0, 0, U, V);
    ASSERT_NE(srf, nullptr);
    AG_BOUNDARY* b = upPolygon({{0, 0.5}, {1, 0.5}, {1, 1}, {0, 1}}, 0);
    AG_FACE* face = ag_face_make(srf, b);
    ASSERT_NE(face, nullptr);
    AG_CP_LIST* list = nullptr;
    for (double x : {0.0, 0.2, 0.7, 1.5})
        ag_cp_list_add_sorted(x, &list);
    EXPECT_EQ(ag_cross_list_clamp(face->ob, 1, list), 3);
    EXPECT_EQ(upValues(list), (std::vector<double>{0.5, 0.5, 0.7, 1.0}));
    upFreeList(list);
    void* ob = face;
    ag_free(&ob);
}
