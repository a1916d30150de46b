/*
 * Tests the header objects that collect intersection results for a curve with a surface, two
 * surfaces, two faces, and a set of spatial curves. Much of it concerns ownership: records in the
 * rings go with the header, while input curves, surfaces and faces must outlive it, and the tests
 * check them after the header is freed. The rest pins the check and compare numbers. Some of these
 * classes refuse to be copied or compared, which is expected behaviour here.
 */
#include "Components/Geometry/Objects/agIntersectionHeaders.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"
#include "Components/Geometry/Objects/tests/agTopologyFixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(AgXcsHeader, CheckCopyAndFree) {
    agobjtest::SquareFace f = agobjtest::squareFace(0.0);
    AG_CURVE* crv = agobjtest::line({0.5, 0.5, -1}, {0.5, 0.5, 1});
    auto* h = static_cast<AG_XCS_HEADER*>(ag_create(AG_XCS_HEADER_ID));
    h->crv = crv;
    h->srf = f.face->srf;
    auto* p = static_cast<AG_XCSD*>(ag_ring_alloc(nullptr, nullptr, sizeof(AG_XCSD)));
    p->t = 1.0;
    p->C[0] = p->S[0] = 0.5;
    p->C[2] = 1.0;
    p->dist = 1.0;
    h->xcsd0 = p;
    EXPECT_EQ(ag_check(h), 0);
    // Only dist changes, while the point on the curve keeps its z of 1.0; the check answers 5 for
    // this record.
    p->dist = 0.0;
    EXPECT_EQ(ag_check(h), 5);
    // The bad distance is still in place, so getting 4 instead of 5 shows that eps is examined
    // before the records.
    h->eps = -1.0;
    EXPECT_EQ(ag_check(h), 4);
    h->eps = 0.0;
    p->dist = 1.0;
    auto* c = static_cast<AG_XCS_HEADER*>(ag_copy(h));
    ASSERT_NE(c, nullptr);
    // The copy shares the input curve but has its own ring of records, so changing a record in the
    // copy leaves the original untouched.
    EXPECT_EQ(c->crv, crv);
    EXPECT_NE(c->xcsd0, p);
    EXPECT_EQ(ag_compare(h, c), 0);
    c->xcsd0->to = -2;
    EXPECT_EQ(ag_compare(h, c), 517);
    ag_free(&c);
    ag_free(&h);
    // The curve and surface belong to their owners.
    EXPECT_EQ(ag_check(crv), 0);
    EXPECT_EQ(ag_check(f.face), 0);
    ag_free(&crv);
    ag_free(&f.face);
}

// Builds a header with the given number of equal curve segments and one reference point. No
// surfaces are set, which the check test relies on.
AG_XSS_HEADER* segments(int curveSegments) {
    auto* h = static_cast<AG_XSS_HEADER*>(ag_create(AG_XSS_HEADER_ID));
    AG_CSEG* ring = nullptr;
    for (int i = 0; i < curveSegments; ++i) {
        AG_CSEG* c = ag_cseg_new(ring, 1, 2, agobjtest::line({0, 0, 0}, {1, 0, 0}),
                                 agobjtest::line({0, 0}, {1, 0}), agobjtest::line({0, 1}, {1, 1}),
                                 0, 0, 0, 0, 0, 0);
        // The first segment stays the anchor, and later ones are linked into its ring.
        if (ring == nullptr)
            ring = c;
    }
    h->cseg0 = ring;
    const double Va[3] = {1, 2, 3}, Vb[3] = {1, 2, 3.5}, uv[2] = {0.5, 0.5};
    // The 0.5 after the two uv pairs equals the gap between Va and Vb, 3.5 - 3.
    h->refpt0 = ag_xpt_new(nullptr, 7, Va, Vb, uv, uv, 0.5, 1);
    return h;
}

TEST(AgXssHeader, CompareRingsStepByStep) {
    AG_XSS_HEADER* one = segments(1);
    AG_XSS_HEADER* two = segments(2);
    AG_XSS_HEADER* other = segments(2);
    // All segments are equal, so only the ring lengths, one against two, can cause this 505.
    EXPECT_EQ(ag_compare(one, two), 505);
    EXPECT_EQ(ag_compare(two, other), 0);
    static_cast<AG_XPT*>(other->refpt0)->Va[1] = 5.0;
    EXPECT_EQ(ag_compare(two, other), 520);
    EXPECT_EQ(ag_num_children(two), 2);
    EXPECT_EQ(ag_copy(two), nullptr);
    // Without its surfaces the header is not sound.
    EXPECT_EQ(ag_check(two), 2);
    // ag_free receives the address of the loop variable, so one, two and other keep their old
    // values and must not be used afterwards.
    for (AG_XSS_HEADER* h : {one, two, other})
        ag_free(&h);
}

TEST(AgXffHeader, NeitherCopiedNorCompared) {
    auto* a = static_cast<AG_XFF_HEADER*>(ag_create(AG_XFF_HEADER_ID));
    auto* b = static_cast<AG_XFF_HEADER*>(ag_create(AG_XFF_HEADER_ID));
    agobjtest::SquareFace f = agobjtest::squareFace(0.0), g = agobjtest::squareFace(1.0);
    a->fA = f.face;
    a->fB = g.face;
    EXPECT_EQ(ag_copy(a), nullptr);
    EXPECT_EQ(ag_compare(a, b), -2);
    EXPECT_EQ(ag_check(a), 0);
    a->ftol = -1.0;
    EXPECT_EQ(ag_check(a), 4);
    EXPECT_EQ(ag_check(b), 2);
    // New trimming edges are owned; the faces are not.
    auto* d = static_cast<AG_TEDL*>(ag_ring_alloc(nullptr, nullptr, sizeof(AG_TEDL)));
    // The edge is copied because the header will free it. Storing the face's own edge would
    // release it twice.
    d->te = static_cast<AG_TEDGE*>(ag_copy(f.edges[0]));
    a->nteAdp = d;
    // The size must exceed the header plus the ring record, because the owned edge counts as well.
    EXPECT_GT(ag_size(a), sizeof(AG_XFF_HEADER) + sizeof(AG_TEDL));
    ag_free(&a);
    ag_free(&b);
    EXPECT_EQ(ag_check(f.face), 0);
    ag_free(&f.face);
    ag_free(&g.face);
}

TEST(AgXss3dHeader, ChecksItsParts) {
    auto* h = static_cast<AG_XSS_3D_HEADER*>(ag_create(AG_XSS_3D_HEADER_ID));
    h->x_crvs = ag_crvs_list_new(agobjtest::line({0, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(ag_check(h), 0);
    EXPECT_EQ(ag_num_children(h), 1);
    auto* c = static_cast<AG_XSS_3D_HEADER*>(ag_copy(h));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ag_compare(h, c), 0);
    c->ftol = 1.0;
    EXPECT_EQ(ag_compare(h, c), 506);
    h->ftol = -1.0;
    EXPECT_EQ(ag_check(h), 7);
    // ftol is still negative, yet 4 is expected instead of 7: the curve list is examined before
    // the tolerance.
    h->x_crvs->n = -1;
    EXPECT_EQ(ag_check(h), 4);
    // The true count goes back before the release, so that the list is freed in a sound state.
    h->x_crvs->n = 1;
    ag_free(&h);
    ag_free(&c);
}

} // namespace
