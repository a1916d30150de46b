/*
 * Checks that sewing two neighbouring bilinear faces links the boundary edges that run along each
 * other as twins, and splits the longer edge where the shorter one stops. The tests build their
 * faces, run the sew, then walk the boundary rings to count edges and twins. A sewn pair ties two
 * faces together by pointers, so the twins are cleared in both rings before either face is freed.
 */
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agTedgeSew.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// A face over the plane patch with the given corners (u0v0, u1v0, u0v1,
// u1v1), bounded by its domain rectangle with 3-D edges.
AG_FACE* sewFace(std::initializer_list<double> corners) {
    AG_SURFACE* s = agshapes::bilinear(corners, 1);
    return ag_face_make(s, ag_services.srf_domain_boundary(s, 1));
}

// Walks the ring once from te0, returns its edge count and leaves the number of twinned edges in
// *twins. The cap of 100 ends the walk if a damaged ring never leads back to te0.
int sewEdges(AG_FACE* f, int* twins) {
    int n = 0;
    *twins = 0;
    AG_TEDGE* te = f->ob->te0;
    do {
        ++n;
        *twins += te->twin != nullptr ? 1 : 0;
        te = te->next;
    } while (te != f->ob->te0 && n < 100);
    return n;
}

} // namespace

TEST(TedgeSew, FacesSharingAWholeEdgeGetOneTwinPair) {
    // A covers x from 0 to 1 and B from 1 to 2, both with y from 0 to 1, so the line x = 1 is a
    // whole edge of each.
    AG_FACE* A = sewFace({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
    AG_FACE* B = sewFace({1, 0, 0, 2, 0, 0, 1, 1, 0, 2, 1, 0});
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    int st = 0;
    double dev = -1;
    // With 1 as the seventh argument the call returns the number of matches without linking them;
    // the same call with 0 further down sews.
    EXPECT_EQ(
        ag_face_sew_free_tedges(A, B, 1e-6, 1e-6, 0, 3, 1, &dev, nullptr, nullptr, nullptr, &st),
        1);
    int twins = 0;
    EXPECT_EQ(sewEdges(A, &twins), 4);
    EXPECT_EQ(twins, 0); // counting changes nothing
    EXPECT_EQ(
        ag_face_sew_free_tedges(A, B, 1e-6, 1e-6, 0, 3, 0, &dev, nullptr, nullptr, nullptr, &st),
        1);
    EXPECT_EQ(sewEdges(A, &twins), 4);
    EXPECT_EQ(twins, 1);
    EXPECT_EQ(sewEdges(B, &twins), 4);
    EXPECT_EQ(twins, 1);
    // Equal tolerances: A's edge keeps the 3-D curve.
    AG_TEDGE* a = A->ob->te0;
    // This walk has no cap: it ends only at a twinned edge, so it relies on the twin count of 1
    // checked above.
    while (a->twin == nullptr)
        a = a->next;
    EXPECT_NE(a->edge, nullptr);
    EXPECT_EQ(a->twin->edge, nullptr);
    EXPECT_EQ(a->twin->twin, a);
    EXPECT_LT(dev, 1e-9);
    // Sewn edges are no longer free: nothing more to do.
    EXPECT_EQ(
        ag_face_sew_free_tedges(A, B, 1e-6, 1e-6, 0, 3, 0, nullptr, nullptr, nullptr, nullptr, &st),
        0);
    // The end test comes after the step, so te0 is cleared as well.
    for (AG_TEDGE* te = A->ob->te0;;) {
        te->twin = nullptr;
        te = te->next;
        if (te == A->ob->te0)
            break;
    }
    for (AG_TEDGE* te = B->ob->te0;;) {
        te->twin = nullptr;
        te = te->next;
        if (te == B->ob->te0)
            break;
    }
    ag_free(&A);
    ag_free(&B);
}

TEST(TedgeSew, HalfAnEdgeSplitsTheLongerOneAndOnlyTouchingFacesStayApart) {
    AG_FACE* A = sewFace({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
    // B's left edge covers y from 0 to 0.5, half of A's right edge.
    AG_FACE* B = sewFace({1, 0, 0, 2, 0, 0, 1, 0.5, 0, 2, 0.5, 0});
    int st = 0;
    EXPECT_EQ(
        ag_face_sew_free_tedges(A, B, 1e-6, 1e-6, 0, 3, 0, nullptr, nullptr, nullptr, nullptr, &st),
        1);
    int twins = 0;
    EXPECT_EQ(sewEdges(A, &twins), 5); // the right edge split at y = 0.5
    EXPECT_EQ(twins, 1);
    AG_TEDGE* a = A->ob->te0;
    while (a->twin == nullptr)
        a = a->next;
    double P[3], Q[3];
    // The twinned piece must be the lower half, running from (1, 0, 0) to (1, 0.5, 0).
    ASSERT_GE(ag_curve_end_point(static_cast<AG_CURVE*>(a->edge), 0, P), 0);
    ASSERT_GE(ag_curve_end_point(static_cast<AG_CURVE*>(a->edge), 1, Q), 0);
    EXPECT_NEAR(P[0], 1, 1e-12);
    EXPECT_NEAR(P[1], 0, 1e-9);
    EXPECT_NEAR(Q[1], 0.5, 1e-9);
    // The remainder, y from 0.5 to 1, comes next in the ring and stays free.
    EXPECT_EQ(a->next->twin, nullptr);
    for (AG_FACE* f : {A, B})
        for (AG_TEDGE* te = f->ob->te0;;) {
            te->twin = nullptr;
            te = te->next;
            if (te == f->ob->te0)
                break;
        }
    ag_free(&A);
    ag_free(&B);
    // Faces meeting only at a corner share no stretch.
    AG_FACE* C = sewFace({0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0});
    // The only point common to C and D is (1, 1, 0).
    AG_FACE* D = sewFace({1, 1, 0, 2, 1, 0, 1, 2, 0, 2, 2, 0});
    EXPECT_EQ(
        ag_face_sew_free_tedges(C, D, 1e-6, 1e-6, 0, 3, 0, nullptr, nullptr, nullptr, nullptr, &st),
        0);
    ag_free(&C);
    ag_free(&D);
}
