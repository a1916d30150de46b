/*
 * Checks the tolerant equality tests for surfaces, splines, curves, boundaries, edges and faces.
 * The usual pattern is to copy an object, change one property of the copy and compare it with the
 * original. Numeric changes of 5e-7 and 2e-6 lie on either side of a tolerance of 1e-6, while
 * codes such as form and type must agree exactly. The boundary test also relies on a side effect:
 * the comparison may move the start edge of its first argument.
 */
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agTolEqual.h"
#include "Components/Geometry/Projection/tests/agUvImageTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// The copy is separate from its source, so a case can change it freely and the caller must free
// it.
AG_SURFACE* teqCopy(AG_SURFACE* s) {
    return ag_services.srf_copy(s, nullptr);
}

// A face over a copy of the surface, bounded by the domain rectangle with
// 3-D edges.
AG_FACE* teqFace(AG_SURFACE* s) {
    // The face gets its own copy, so the surface passed in stays with the caller and is freed
    // separately.
    AG_SURFACE* c = teqCopy(s);
    AG_BOUNDARY* b = ag_services.srf_domain_boundary(c, 1);
    return ag_face_make(c, b);
}

} // namespace

TEST(TolEqual, SurfacesWithinTheComparisonTolerance) {
    AG_SURFACE* A = aguvimg::bicubic(21);
    // A surface compared with itself, by the same pointer, is equal.
    EXPECT_EQ(ag_srf_face_equal(A, A), 1);
    struct Case {
        const char* name;
        std::function<void(AG_SURFACE*)> change;
        int equal;
    };
    // The interior u knot after node0 (shared down its column).
    auto knot = [](AG_SURFACE* s) { return s->node0->unext->unext->u; };
    // Each change is applied to a fresh copy, so cases do not add up. The surface calls take no
    // tolerance argument; the pairs at 5e-7 and 2e-6 pin it between those two values.
    const Case cases[] = {
        {"identical copy", [](AG_SURFACE*) {}, 1},
        {"knot 5e-7 off", [&](AG_SURFACE* s) { *knot(s) += 5e-7; }, 1},
        {"knot 2e-6 off", [&](AG_SURFACE* s) { *knot(s) += 2e-6; }, 0},
        {"control point 5e-7 off", [](AG_SURFACE* s) { s->node0->vnext->unext->Pw[2] += 5e-7; }, 1},
        {"control point 2e-6 off", [](AG_SURFACE* s) { s->node0->vnext->unext->Pw[2] += 2e-6; }, 0},
        {"another form", [](AG_SURFACE* s) { s->formu = 1; }, 0},
        {"another type", [](AG_SURFACE* s) { s->stype = 7; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SURFACE* B = teqCopy(A);
        c.change(B);
        // A box stored before the change would no longer fit the moved control points, so it is
        // computed again.
        if (B->box != nullptr)
            ag_services.srf_set_box(B);
        EXPECT_EQ(ag_srf_equal_tol(A, B), c.equal);
        EXPECT_EQ(ag_srf_face_equal(A, B), c.equal);
        aguvimg::freeSrf(B);
    }
    AG_FACE* F = teqFace(A);
    // A bare surface and a face over an identical copy of it are not equal.
    EXPECT_EQ(ag_srf_face_equal(A, F), 0);
    ag_free(&F);
    aguvimg::freeSrf(A);
}

TEST(TolEqual, SplinesAndCurves) {
    const double P[3] = {0, 0, 0}, Q[3] = {1, 1, 0}, R[3] = {2, 0, 0};
    int st = 0;
    // The arc through these points is a half circle of radius 1 about (1, 0, 0). It has weights,
    // which lets a case change Pw[3] alone.
    AG_SPLINE* A = ag_spline_arc_3pt(P, Q, R, 3, &st);
    struct Case {
        const char* name;
        std::function<void(AG_SPLINE*)> change;
        int equal;
    };
    const Case cases[] = {
        {"copy", [](AG_SPLINE*) {}, 1},
        {"end knot 5e-7 off", [](AG_SPLINE* s) { *s->noden->t += 5e-7; }, 1},
        {"end knot 2e-6 off", [](AG_SPLINE* s) { *s->noden->t += 2e-6; }, 0},
        {"weight 2e-6 off", [](AG_SPLINE* s) { s->node0->next->Pw[3] += 2e-6; }, 0},
        {"another type code", [](AG_SPLINE* s) { s->ctype = 1; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SPLINE* B = ag_spline_copy(A, nullptr, nullptr);
        c.change(B);
        // Here the tolerance is passed in: 5e-7 is within 1e-6 and 2e-6 is not.
        EXPECT_EQ(ag_spline_equal_tol(A, B, 1e-6), c.equal);
        ag_free(&B);
    }
    AG_CURVE* ca = ag_curve_line(P, Q, 3);
    // A second line through the same points shows that equality goes by geometry, not by pointer.
    AG_CURVE* cb = ag_curve_line(P, Q, 3);
    EXPECT_EQ(ag_curve_equal_tol(ca, cb, 1e-6), 1);
    AG_CURVE* cc = ag_curve_line(P, R, 3);
    EXPECT_EQ(ag_curve_equal_tol(ca, cc, 1e-6), 0);
    ag_free(&ca);
    ag_free(&cb);
    ag_free(&cc);
    ag_free(&A);
}

TEST(TolEqual, BoundaryStartingLaterIsAlignedAndEdgesToleratedUnsetContinuity) {
    AG_SURFACE* S = aguvimg::bicubic(22);
    AG_FACE* FA = teqFace(S);
    AG_FACE* FB = teqFace(S);
    ASSERT_NE(FA, nullptr);
    ASSERT_NE(FB, nullptr);
    AG_BOUNDARY* A = FA->ob;
    AG_BOUNDARY* B = FB->ob;
    AG_TEDGE* matching = B->te0;
    // B now starts two edges later than A, although both rings describe the same rectangle.
    B->te0 = B->te0->next->next;
    EXPECT_EQ(ag_boundary_equal_tol(B, 1e-6, A), 1);
    // The call has set te0 of its first argument back to the edge that matches A's start. The edge
    // comparisons below need this, since they pair A->te0 with B->te0.
    EXPECT_EQ(B->te0, matching);
    // Continuity codes -1 and 2 do not differ; 1 and 2 do.
    A->te0->gcon = -1;
    B->te0->gcon = 2;
    EXPECT_EQ(ag_tedge_equal_tol(1e-6, A->te0, B->te0), 1);
    A->te0->gcon = 1;
    EXPECT_EQ(ag_tedge_equal_tol(1e-6, A->te0, B->te0), 0);
    A->te0->gcon = 2;
    // Both continuity codes are 2 again, so the tolerance gap of 2e-6 is the only difference left.
    B->te0->e_tol = A->te0->e_tol + 2e-6;
    EXPECT_EQ(ag_tedge_equal_tol(1e-6, A->te0, B->te0), 0);
    // Restored so that the face comparisons below see only the face fields that they change.
    B->te0->e_tol = A->te0->e_tol;
    // Faces differing only in their type code are equal.
    FB->ftype = FA->ftype + 3;
    EXPECT_EQ(ag_srf_face_equal(FA, FB), 1);
    // Swaps 0 and 1, so the two faces are sure to differ in this flag.
    FB->flipnorm = 1 - FA->flipnorm;
    EXPECT_EQ(ag_srf_face_equal(FA, FB), 0);
    ag_free(&FA);
    ag_free(&FB);
    aguvimg::freeSrf(S);
}
