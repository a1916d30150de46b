/*
 * Builds compact spline and surface holders from ordinary geometry and drives them through the
 * generic ag_ calls: casts, comparison, domain, box, evaluation, transforms and streaming. Two
 * helpers make the inputs, and each hands its caller a holder to be released with ag_free. The
 * tests pin exact return codes as well as values, so a changed code fails here even when the
 * geometry is right. The streaming test compares a holder with the one read back from its bytes,
 * then feeds the reader a malformed stream.
 */
#include "Components/Geometry/Objects/agCompactHolders.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"
#include "Components/Geometry/Objects/tests/agSurfaceFakes.h"

#include <gtest/gtest.h>

namespace {

AG_COMPACT_SPLINE* splineHolder() {
    auto* h = static_cast<AG_COMPACT_SPLINE*>(ag_create(AG_COMPACT_SPLINE_ID));
    const double P[3] = {0, 0, 0}, Q[3] = {2, 4, 6};
    AG_SPLINE* bs = ag_spline_line(P, Q, 3);
    h->spline = new ktAG::agCompactSpline(bs);
    // The temporary spline goes away at once, so everything the tests read later must come from
    // the compact form itself.
    ag_free(&bs);
    return h;
}

// A bilinear 4-D surface patch.
AG_COMPACT_SURFACE* surfaceHolder(int dim) {
    agobjtest::FlatSurface f;
    f.dim = dim;
    f.uk = {0, 1};
    f.vk = {0, 2};
    // Coordinate k of control point c is c * (k + 1) - k. For k = 3 the four points give -3, 1, 5
    // and 9, which are the box limits expected in the four-dimensional test.
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < dim; ++k)
            f.P.push_back(c * (k + 1) - k);
    AG_SURFACE* s = agobjtest::buildSurface(f);
    auto* h = static_cast<AG_COMPACT_SURFACE*>(ag_create(AG_COMPACT_SURFACE_ID));
    h->surface = new ktAG::agCompactSurface(s);
    ag_free(&s);
    return h;
}

TEST(AgCompactHolders, CastsAndCompare) {
    AG_COMPACT_SPLINE* a = splineHolder();
    AG_COMPACT_SPLINE* b = splineHolder();
    AG_COMPACT_SURFACE* s = surfaceHolder(3);
    EXPECT_EQ(ag_compact_spline_cast(a), a);
    EXPECT_EQ(ag_compact_spline_cast(s), nullptr);
    EXPECT_EQ(ag_compact_surface_of(s), s->surface);
    EXPECT_EQ(ag_compact_spline_of(s), nullptr);
    // Holders are not comparable, whatever they hold.
    EXPECT_EQ(ag_compare(a, b), -5);
    // Even one holder on both sides answers -5, so ag_compare cannot serve as an identity test
    // here.
    EXPECT_EQ(ag_compare(a, a), -5);
    EXPECT_EQ(ag_check(a), 0);
    EXPECT_EQ(ag_num_params(a), 1);
    EXPECT_EQ(ag_num_params(s), 2);
    ag_free(&a);
    ag_free(&b);
    ag_free(&s);
}

TEST(AgCompactHolders, EmptyHoldersAnswerNothing) {
    void* s = ag_create(AG_COMPACT_SURFACE_ID);
    // The nines make sure that the zeros found below were written by ag_domain, which reports
    // success although there is nothing inside.
    double dom[4] = {9, 9, 9, 9};
    EXPECT_EQ(ag_domain(s, dom), 0);
    for (double d : dom)
        EXPECT_EQ(d, 0.0);
    EXPECT_EQ(ag_dim(s), 0);
    EXPECT_EQ(ag_box_of(s), nullptr);
    EXPECT_EQ(ag_copy(s), nullptr);
    EXPECT_EQ(ag_size(s), sizeof(AG_COMPACT_SURFACE));
    ag_free(&s);
}

TEST(AgCompactHolders, BoxOfAFourDimensionalSurface) {
    AG_COMPACT_SURFACE* h = surfaceHolder(4);
    ASSERT_FALSE(h->surface->isEmpty());
    EXPECT_EQ(ag_dim(h), 4);
    double lo[4], hi[4];
    ASSERT_EQ(ag_box_get(h, lo, hi), 0);
    EXPECT_EQ(lo[3], -3.0);
    EXPECT_EQ(hi[3], 9.0);
    EXPECT_EQ(ag_box_reset(h), 0);
    // The counter starts just before the release, so it watches the sizes passed while the holder,
    // its surface and its box are given back.
    agobjtest::CountingAlloc alloc;
    ag_free(&h);
    EXPECT_EQ(alloc.sizeMismatches(), 0);
}

TEST(AgCompactHolders, TransformsAreRefusedAndChangeNothing) {
    AG_COMPACT_SPLINE* h = splineHolder();
    const double V[3] = {1, 1, 1}, O[3] = {0, 0, 0};
    EXPECT_EQ(ag_translate(h, V), -1);
    EXPECT_EQ(ag_scale(h, O, 3.0), -1);
    double P[3];
    double* out[1] = {P};
    EXPECT_EQ(ag_eval(1.0, h, 1, 0, out), 0);
    double dom[2];
    ASSERT_EQ(ag_domain(h, dom), 0);
    // The end of the domain must still map to the line's end, z = 6. A translation that had
    // slipped through would give 7, and a scaling by 3 would give 18.
    ASSERT_EQ(ag_eval(dom[1], h, 1, 0, out), 0);
    EXPECT_NEAR(P[2], 6.0, 1e-12);
    ag_free(&h);
}

TEST(AgCompactHolders, StreamsThroughTheNodeForm) {
    AG_COMPACT_SPLINE* h = splineHolder();
    const agobjtest::Bytes bytes = agobjtest::bytesOf(h);
    auto* back = static_cast<AG_COMPACT_SPLINE*>(agobjtest::readBytes(bytes));
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->spline, nullptr);
    EXPECT_EQ(back->spline->span, h->spline->span);
    for (int i = 0; i < h->spline->knotCount(); ++i)
        EXPECT_EQ(back->spline->knot(i), h->spline->knot(i));
    for (int j = 0; j < h->spline->getCvCount(); ++j)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(back->spline->cv(j)[k], h->spline->cv(j)[k]);
    // Writing the restored holder again must give the same bytes, which also covers fields not
    // compared one by one above.
    EXPECT_EQ(agobjtest::bytesOf(back), bytes);
    ag_free(&back);
    ag_free(&h);

    AG_COMPACT_SURFACE* s = surfaceHolder(3);
    const agobjtest::Bytes sb = agobjtest::bytesOf(s);
    ASSERT_FALSE(sb.empty());
    auto* sback = static_cast<AG_COMPACT_SURFACE*>(agobjtest::readBytes(sb));
    ASSERT_NE(sback, nullptr);
    double P[3], Q[3];
    double* op[1] = {P};
    double* oq[1] = {Q};
    ASSERT_EQ(ag_srf_eval_any(0.5, 1.0, s, 1, 0, op), 0);
    // Both surfaces are evaluated at the same interior parameters and compared exactly, since
    // streaming may not round a value.
    ASSERT_EQ(ag_srf_eval_any(0.5, 1.0, sback, 1, 0, oq), 0);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(P[k], Q[k]);
    ag_free(&sback);
    ag_free(&s);

    // An empty holder is a single int 0; a holder of the wrong node form
    // is refused.
    void* empty = ag_create(AG_COMPACT_SPLINE_ID);
    agobjtest::ByteWriter e;
    e.name("AG_COMPACT_SPLINE").i32(0);
    EXPECT_EQ(agobjtest::bytesOf(empty), e.bytes);
    ag_free(&empty);
    agobjtest::ByteWriter wrong;
    void* p = agobjtest::point({1});
    // The flag 1 announces content, but a point follows where the surface's node form belongs.
    wrong.name("AG_COMPACT_SURFACE").i32(1).append(agobjtest::bytesOf(p));
    ag_free(&p);
    // Created after the input is ready, so live() reflects the failed read: whatever it allocated
    // must be gone again.
    agobjtest::CountingAlloc alloc;
    EXPECT_EQ(agobjtest::readBytes(wrong.bytes), nullptr);
    EXPECT_EQ(alloc.live(), 0);
}

} // namespace
