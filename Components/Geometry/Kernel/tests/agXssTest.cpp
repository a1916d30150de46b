#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct FakeSurface {
    int id;
    int type;
};

int analyticType(void* srf) {
    return static_cast<FakeSurface*>(srf)->type;
}

} // namespace

TEST(XssRecords, CommonNormalDecisionAndRecords) {
    agtest::init();
    const AG_SERVICES saved = ag_services;
    ag_services.srf_analytic_type = analyticType;
    FakeSurface plane{AG_SURFACE_ID, 1}, cylinder{AG_SURFACE_ID, 2}, sphere{AG_SURFACE_ID, 4},
        torus{AG_SURFACE_ID, 5}, quad{AG_SURFACE_ID, 21}, none{AG_SURFACE_ID, 0};
    struct Case {
        FakeSurface* a;
        FakeSurface* b;
        int state;
    };
    for (Case c : {Case{&sphere, &plane, 0}, Case{&plane, &cylinder, -1}, Case{&torus, &torus, 0},
                   Case{&quad, &torus, 0}, Case{&plane, &plane, -1}, Case{&cylinder, &none, -1},
                   Case{&cylinder, &sphere, 0}}) {
        AG_SRF_PAIR pair{c.a, c.b, nullptr};
        ag_cnorm_holder_init(&pair);
        ASSERT_NE(pair.holder, nullptr);
        EXPECT_EQ(pair.holder->state, c.state) << c.a->type << " " << c.b->type;
        ag_cnorm_holder_free(&pair.holder);
        EXPECT_EQ(pair.holder, nullptr);
    }
    ag_services = saved;

    // Opposite normals: samedir 0, dist signed along Na.
    const double Va[3] = {0, 0, 0}, Vb[3] = {0, 0, -2}, Na[3] = {0, 0, 1}, Nb[3] = {0, 0, -1};
    const double uv[2] = {0.5, 0.25};
    AG_CNORM* ring = ag_cnorm_new(nullptr, 1, 7, Va, Vb, Na, Nb, uv, uv, uv, uv);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->samedir, 0);
    EXPECT_EQ(ring->dist, -2.0);
    AG_CNORM* empty = ag_cnorm_append_to(&ring);
    EXPECT_EQ(empty->V_id, -1);
    EXPECT_EQ(empty->dist, -1.0);
    EXPECT_EQ(ring->prev, empty);
    ag_cnorm_copy(ring, empty);
    EXPECT_EQ(empty->V_id, 7);
    EXPECT_EQ(empty->type, 0);
    ASSERT_NE(empty->uvboxa, nullptr);
    EXPECT_EQ(empty->uvboxa->min[0], 0.5);
    ag_cnorm_ring_free(&ring);
    EXPECT_EQ(ring, nullptr);

    // Rings of one are freed to null; members come out of the middle.
    AG_XPT* pts = ag_xpt_new(nullptr, 1, Va, Vb, uv, uv, 2, 0);
    AG_XPT* second = ag_xpt_new(pts, 2, Va, Vb, uv, uv, 2, 0);
    AG_XPT* third = ag_xpt_new(pts, 3, Va, Vb, uv, uv, 2, 0);
    EXPECT_EQ(pts->next, second);
    EXPECT_EQ(second->next, third);
    ag_xpt_free(&second);
    EXPECT_EQ(pts->next, third);
    ag_xpt_list_free(&pts);
    EXPECT_EQ(pts, nullptr);
    AG_CSEG* segs = ag_cseg_new(nullptr, 1, 2, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0);
    ag_cseg_ring_free(&segs);
    EXPECT_EQ(segs, nullptr);
    AG_PSEG* ps = ag_pseg_new(nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr);
    ag_pseg_ring_free(&ps);
    EXPECT_EQ(ps, nullptr);
    ag_cnorm_ring_free(&ring); // null rings do nothing
}
