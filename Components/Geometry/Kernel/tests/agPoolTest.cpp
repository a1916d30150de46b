/*
 * Checks the free lists behind boxes, splines and surfaces: a released object comes back at the
 * same address with its old contents reset, lists stop growing at a limit, and without a lock hook
 * nothing is kept. The lists and hooks are global state, so the fixture clears the lists after a
 * test and puts the no-op hooks back. Surfaces are also made and freed through function pointers
 * in ag_services, which the last test swaps for local fakes and then restores.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct PoolFixture : ::testing::Test {
    void SetUp() override {
        agtest::init();
        ag_box_pool_clear();
        ag_spline_pool_clear();
    }
    void TearDown() override {
        ag_box_pool_clear();
        ag_spline_pool_clear();
        ag_srf_pool_clear();
        // Two tests set the hooks to null; without this line the next test would find pooling
        // switched off.
        ag_set_lock_hooks(ag_lock_noop, ag_lock_noop);
    }
};

int gFreedSurfaces = 0;
AG_SURFACE* fakePatch(int dim, int stype, int mu, int mv, int ratu, int ratv) {
    auto* s = static_cast<AG_SURFACE*>(ag_alloc(sizeof(AG_SURFACE)));
    *s = AG_SURFACE{};
    s->id = AG_SURFACE_ID;
    s->dim = dim;
    s->stype = stype;
    s->mu = mu;
    s->mv = mv;
    s->nu = s->nv = 1;
    s->ratu = ratu;
    s->ratv = ratv;
    return s;
}
void fakeFree(AG_SURFACE** s) {
    ++gFreedSurfaces;
    // The box goes first because its dimension is read from the surface that the next call frees.
    ag_box_free(&(*s)->box, (*s)->dim);
    ag_dealloc(s, sizeof(AG_SURFACE));
}

} // namespace

TEST_F(PoolFixture, BoxesAreReusedAndBucketsFill) {
    AG_BOX* b = ag_box_new_pooled(2);
    b->min[0] = 5;
    b->max[0] = 6;
    AG_BOX* keep = b;
    ag_box_release(&b, 2);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(ag_box_pool_count(2), 1);
    AG_BOX* again = ag_box_new_pooled(2);
    EXPECT_EQ(again, keep);
    // A reused box comes back inverted, min 1 above max -1, instead of with the 5 and 6 written
    // before its release.
    EXPECT_EQ(again->min[0], 1);
    EXPECT_EQ(again->max[0], -1);
    ag_box_release(&again, 2);

    std::vector<AG_BOX*> many;
    // One more than the list for dimension 3 holds: the 661st release must leave the count at 660.
    for (int i = 0; i < 661; ++i)
        many.push_back(ag_box_new(3));
    for (AG_BOX*& x : many)
        ag_box_release(&x, 3);
    EXPECT_EQ(ag_box_pool_count(3), 660);
    EXPECT_EQ(ag_box_pool_count(5), 0);
}

TEST_F(PoolFixture, SplinesAreReusedAcrossEqualWidths) {
    AG_SPLINE* r = ag_spline_new_bezier(3, 1, 0, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->rat, -1);
    *r->node0->t = 7;
    *r->noden->t = 9;
    AG_SPLINE* keep = r;
    ag_spline_free(&r);
    EXPECT_EQ(ag_spline_pool_count(3, 3), 1);
    // The lists are keyed by degree and width, not by dimension: a rational spline in 2D and a
    // polynomial one in 3D both store three doubles per point, so the memory is shared.
    AG_SPLINE* p = ag_spline_new_bezier(3, 0, 0, 3);
    EXPECT_EQ(p, keep);
    EXPECT_EQ(p->rat, 0);
    EXPECT_EQ(p->dim, 3);
    EXPECT_EQ(*p->node0->t, 0);
    EXPECT_EQ(*p->noden->t, 1);
    EXPECT_EQ(p->next, p);
    ag_spline_free(&p);

    AG_SPLINE* wide = ag_spline_new_bezier(2, 1, 0, 4); // width 5
    ag_spline_free(&wide);
    EXPECT_EQ(ag_spline_pool_count(2, 4), 0);
    EXPECT_EQ(wide, nullptr);

    std::vector<AG_SPLINE*> many;
    for (int i = 0; i < 11; ++i)
        many.push_back(ag_spline_new_bezier(1, 0, 0, 2));
    for (AG_SPLINE*& s : many)
        ag_spline_free(&s);
    EXPECT_EQ(ag_spline_pool_count(1, 2), 10);
}

TEST_F(PoolFixture, NothingIsPooledWithoutALockHook) {
    ag_set_lock_hooks(nullptr, nullptr);
    AG_SPLINE* s = ag_spline_new_bezier(2, 0, 0, 2);
    ag_spline_free(&s);
    EXPECT_EQ(ag_spline_pool_count(2, 2), 0);
    AG_BOX* b = ag_box_new_pooled(1);
    ag_box_release(&b, 1);
    EXPECT_EQ(ag_box_pool_count(1), 0);
}

TEST_F(PoolFixture, SurfacesGoThroughTheServiceTable) {
    AG_SERVICES saved = ag_services;
    EXPECT_EQ(ag_srf_new_bezier(2, 2, 0, 0, 3), nullptr); // no allocator yet
    ag_services.srf_patch_alloc = fakePatch;
    ag_services.srf_free_direct = fakeFree;
    gFreedSurfaces = 0;
    AG_SURFACE* s = ag_srf_new_bezier(2, 3, 0, 0, 3);
    ASSERT_NE(s, nullptr);
    AG_SURFACE* keep = s;
    // A stale value, so that the 0 expected after reuse proves a reset.
    s->stype = 8;
    ag_srf_free(&s);
    EXPECT_EQ(ag_srf_pool_count(2, 3, 3), 1);
    // Rational in u with dimension 2 again gives width 3, hence the same list.
    AG_SURFACE* again = ag_srf_new_bezier(2, 3, 1, 0, 2);
    EXPECT_EQ(again, keep);
    EXPECT_EQ(again->stype, 0);
    EXPECT_EQ(again->ratu, 1);
    ag_set_lock_hooks(nullptr, nullptr);
    // With no lock hook the surface bypasses the list and reaches fakeFree, the only call counted.
    ag_srf_free(&again);
    EXPECT_EQ(gFreedSurfaces, 1);
    ag_set_lock_hooks(ag_lock_noop, ag_lock_noop);
    ag_srf_pool_clear();
    ag_services = saved;
}
