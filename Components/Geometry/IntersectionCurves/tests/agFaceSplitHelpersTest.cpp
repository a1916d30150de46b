/*
 * Exercises the helpers that face splitting relies on, from snapping curve ends and cutting
 * parameter curves to picking a face and remapping parameters after a cut. Each test builds its
 * own plane faces or two-dimensional lines, calls the helpers directly and compares the results
 * with values worked out by hand. Nothing is shared between tests except the small builders in the
 * anonymous namespace. Where a test links records together by hand, it clears those links before
 * freeing the records one by one.
 */
#include "Components/Geometry/IntersectionCurves/agFaceSplitHelpers.h"
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Covers [0, size] in both parameters, so one corner lies at (0, 0) and every side has length
// size. The caller frees the face.
AG_FACE* fshTestSquare(double size) {
    AG_SURFACE* srf = agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, size, size});
    return agffxtest::face(srf, 0, true);
}

// The edge of the face's outer loop whose parameter curve ends at (u, v).
AG_TEDGE* fshTestEdgeEndingAt(AG_FACE* f, double u, double v) {
    // The loop must be a closed ring: the walk tests te0 first and stops only on a match or on
    // coming back to it.
    AG_TEDGE* te = f->ob->te0;
    do {
        double E[2];
        // The status is tested first, so E is not read when the end point could not be evaluated.
        if (ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), 1, E) >= 0 &&
            std::fabs(E[0] - u) < 1e-12 && std::fabs(E[1] - v) < 1e-12)
            return te;
        te = te->next;
    } while (te != f->ob->te0);
    return nullptr;
}

// The line runs on [0, 1], so parameters are fractions of its length: on (0, 0) to (4, 0), 0.25 is
// the point (1, 0).
AG_CURVE* fshTestLine2(double x0, double y0, double x1, double y1) {
    const double a[2] = {x0, y0}, b[2] = {x1, y1};
    return ag_curve_line_on(0, 1, a, b, 2);
}

} // namespace

TEST(FaceSplitHelpers, SnappingACurveEndMovesOnlyWhenOutsideTheTolerance) {
    AG_CURVE* c = fshTestLine2(0, 0, 1, 0);
    const double near[2] = {1 + 1e-9, 0}, far[2] = {1, 0.5};
    // near is 1e-9 from the end, inside the 1e-6 tolerance, so 0 reports that nothing moved. The
    // exact comparison below would notice even a shift of 1e-9.
    EXPECT_EQ(ag_curve_snap_end(c, 1, 1e-6, near), 0);
    double E[2];
    ASSERT_GE(ag_curve_end_point(c, 1, E), 0);
    EXPECT_EQ(E[0], 1);
    EXPECT_EQ(ag_curve_snap_end(c, 1, 1e-6, far), 1);
    ASSERT_GE(ag_curve_end_point(c, 1, E), 0);
    EXPECT_EQ(E[0], 1);
    EXPECT_EQ(E[1], 0.5);
    // Tolerance 0 forces the point even when it is already close.
    EXPECT_EQ(ag_curve_snap_end(c, 0, 0, near), 1);
    ASSERT_GE(ag_curve_end_point(c, 0, E), 0);
    EXPECT_EQ(E[0], near[0]);
    // Snapping moves end points only; the domain is still [0, 1] after both ends have moved.
    EXPECT_EQ(ag_curve_end_param(c, 0), 0);
    EXPECT_EQ(ag_curve_end_param(c, 1), 1);
    EXPECT_EQ(ag_curve_end_param(nullptr, 1), 0);
    ag_free(&c);
}

TEST(FaceSplitHelpers, TangentContinuityAtACornerAndAlongALine) {
    AG_CURVE* c = fshTestLine2(0, 0, 1, 0);
    AG_CURVE* d = fshTestLine2(1, 0, 1, 1);
    // c ends at parameter 1, so the piece to be appended is moved to [1, 2] to carry on from
    // there.
    ag_curve_reparam(d, 1, 2);
    AG_CURVE* e = fshTestLine2(1, 0, 2, 0);
    ag_curve_reparam(e, 1, 2);
    AG_CURVE* corner = ag_curve_copy(c, nullptr);
    // A copy of the spline is appended, so d keeps its own and both curves can be freed
    // separately.
    ag_curve_append_spline(corner, ag_spline_copy(d->bs0, nullptr, nullptr));
    AG_CURVE* straight = ag_curve_copy(c, nullptr);
    ag_curve_append_spline(straight, ag_spline_copy(e->bs0, nullptr, nullptr));
    AG_SURFACE* srf = agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-5, -5, 5, 5});
    // The threshold is a cosine, about 0.9962. At the corner the tangents (1, 0) and (0, 1) have
    // cosine 0 and fail; along the line the cosine is 1 and passes.
    const double c5 = std::cos(5 * M_PI / 180);
    EXPECT_EQ(ag_curve_tangent_continuous(c5, 1, srf, nullptr, corner), 0);
    EXPECT_EQ(ag_curve_tangent_continuous(c5, 1, srf, nullptr, straight), 1);
    ag_free(&corner);
    ag_free(&straight);
    ag_free(&c);
    ag_free(&d);
    ag_free(&e);
    ag_free(&srf);
}

TEST(FaceSplitHelpers, SplittingAParameterCurveKeepsBothParts) {
    AG_CURVE* p = fshTestLine2(0, 0, 4, 0);
    AG_CURVE* first = nullptr;
    // The curve is passed by address because it is changed: afterwards p holds [0.25, 1] and first
    // holds [0, 0.25]. Both meet at x = 0.25 * 4 = 1.
    ASSERT_EQ(ag_pcurve_split_at(nullptr, 0.25, nullptr, &p, &first), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(ag_curve_end_param(first, 0), 0, 1e-15);
    EXPECT_NEAR(ag_curve_end_param(first, 1), 0.25, 1e-15);
    EXPECT_NEAR(ag_curve_end_param(p, 0), 0.25, 1e-15);
    EXPECT_NEAR(ag_curve_end_param(p, 1), 1, 1e-15);
    double E[2], S[2];
    ASSERT_GE(ag_curve_end_point(first, 1, E), 0);
    ASSERT_GE(ag_curve_end_point(p, 0, S), 0);
    EXPECT_NEAR(E[0], 1, 1e-12);
    EXPECT_NEAR(S[0], 1, 1e-12);
    // At an end there is nothing to split.
    AG_CURVE* none = nullptr;
    EXPECT_EQ(ag_pcurve_split_at(nullptr, 1, nullptr, &p, &none), 0);
    EXPECT_EQ(none, nullptr);
    ag_free(&first);
    ag_free(&p);
}

TEST(FaceSplitHelpers, AnEdgeFromACornerRunsIntoTheFaceOrNot) {
    AG_FACE* f = fshTestSquare(2);
    AG_TEDGE* p = fshTestEdgeEndingAt(f, 0, 0);
    ASSERT_NE(p, nullptr);
    struct Case {
        const char* name;
        double dx, dy;
        int want;
    };
    // The face fills the angles from 0 to 90 degrees at this corner. 45 degrees runs inside and
    // 135 outside; half a degree is too close to the bottom side to count as inside, while ten
    // degrees is enough.
    const Case cases[] = {
        {"diagonal into the face", 1, 1, 1},
        {"out of the face", -1, 1, 0},
        {"half a degree off the bottom side", 1, std::tan(0.5 * M_PI / 180), 0},
        {"ten degrees off the bottom side", 1, std::tan(10 * M_PI / 180), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer must not depend on which way the new edge runs, so each direction is tried
        // from both ends.
        for (int a = 0; a < 2; ++a) {
            SCOPED_TRACE(a);
            // Start (a 0) or end (a 1) of the new edge at the corner.
            AG_CURVE* pc = a == 0 ? fshTestLine2(0, 0, c.dx, c.dy) : fshTestLine2(c.dx, c.dy, 0, 0);
            // A zeroed record on the stack, with just the id and the parameter curve filled in; pc
            // has to outlive the test call.
            AG_TEDGE fresh{};
            fresh.id = p->id;
            fresh.pedge = pc;
            EXPECT_EQ(ag_tedge_vertex_test(p, a, &fresh), c.want);
            ag_free(&pc);
        }
    }
    ag_free(&f);
}

TEST(FaceSplitHelpers, FaceFinderCountsAndGeometrySwap) {
    AG_FACE* a = fshTestSquare(1);
    AG_SURFACE* s2 = agffxtest::plane({5, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 6, 1});
    AG_FACE* b = agffxtest::face(s2, 0, true);
    a->next = b;
    b->prev = a;
    a->prev = b;
    b->next = a;
    AG_CURVE* pc = fshTestLine2(5.2, 0.2, 5.8, 0.8);
    AG_FACE* got = nullptr;
    // The first argument limits how many faces are considered. With 1, a is the sole candidate and
    // is returned although the curve, at u from 5.2 to 5.8, lies outside its [0, 1]; with 2, b is
    // chosen.
    EXPECT_EQ(ag_faces_find_for_edge(1, pc, a, nullptr, &got), 1);
    EXPECT_EQ(got, a);
    EXPECT_EQ(ag_faces_find_for_edge(2, pc, a, nullptr, &got), 1);
    EXPECT_EQ(got, b);
    // Slit pairs: two marked edges make one pair.
    EXPECT_EQ(ag_faces_count_slit_pairs(2, a), 0);
    a->ob->te0->gcon = -2;
    b->ob->te0->gcon = -2;
    EXPECT_EQ(ag_faces_count_slit_pairs(2, a), 1);
    // One face contributes a single marked edge, half a pair, which counts as 0.
    EXPECT_EQ(ag_faces_count_slit_pairs(1, a), 0);
    a->ob->te0->gcon = b->ob->te0->gcon = 0;
    // Swapping geometry exchanges surfaces and loops, owners follow.
    void* sa = a->srf;
    AG_BOUNDARY* ba = a->ob;
    // Set on a alone, to show below that this flag stays with the face record while surface and
    // loops change places.
    a->flipnorm = 1;
    ag_faces_swap_geometry(a, b);
    EXPECT_EQ(b->srf, sa);
    EXPECT_EQ(b->ob, ba);
    EXPECT_EQ(ba->owner, b);
    EXPECT_EQ(a->ob->owner, a);
    EXPECT_EQ(a->flipnorm, 1);
    EXPECT_EQ(b->flipnorm, 0);
    // Opens the ring so that each face is freed on its own, with the geometry it received in the
    // swap.
    a->next = a->prev = nullptr;
    b->next = b->prev = nullptr;
    ag_free(&pc);
    ag_free(&a);
    ag_free(&b);
}

TEST(FaceSplitHelpers, EdgeLengthOfANewEdgeRecord) {
    AG_FACE* f = fshTestSquare(2);
    AG_TEDL rec{};
    rec.te = f->ob->te0;
    EXPECT_NEAR(ag_tedl_edge_length(&rec), 2, 1e-12);
    rec.te = nullptr;
    // A record without an edge has length 0.
    EXPECT_EQ(ag_tedl_edge_length(&rec), 0);
    ag_free(&f);
}

TEST(FaceSplitHelpers, ParametersOnACutEdgeMoveToThePartHoldingThem) {
    // The old edge ran on [0, 4] and was cut at 1 into parts on [0, 1] and
    // [5, 7]; its twin ran on [10, 14], cut at 12, into parts on [20, 21]
    // and [30, 33] (first twin with first part).
    struct Case {
        const char* name;
        int twinRev;
        double e, r;
        int part;
        double e2, r2;
    };
    // Values map linearly within their part. On the old edge 2.5 is halfway through [1, 4], giving
    // 6 on [5, 7]; on the twin 13 is halfway through [12, 14], giving 31.5 on [30, 33]. With the
    // twin reversed, its later stretch [12, 14] belongs to the first part, so 13 gives 20.5 on
    // [20, 21].
    const Case cases[] = {
        {"first part, twin the same way", 0, 0.5, 11, 0, 0.5, 20.5},
        {"second part, twin the same way", 0, 2.5, 13, 1, 6, 31.5},
        {"first part, twin the other way", 1, 0.5, 13, 0, 0.5, 20.5},
        {"second part, twin the other way", 1, 2.5, 11, 1, 6, 31.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_TEDGE* tw1 = ag_tedge_new(nullptr, nullptr, nullptr, nullptr, 0, c.twinRev, -1, 0,
                                     fshTestLine2(0, 0, 1, 0), 0, nullptr);
        AG_TEDGE* tw2 = ag_tedge_new(nullptr, nullptr, nullptr, nullptr, 0, c.twinRev, -1, 0,
                                     fshTestLine2(0, 0, 1, 0), 0, nullptr);
        ag_curve_reparam(static_cast<AG_CURVE*>(tw1->pedge), 20, 21);
        ag_curve_reparam(static_cast<AG_CURVE*>(tw2->pedge), 30, 33);
        AG_TEDGE* first = ag_tedge_new(nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 0,
                                       fshTestLine2(0, 0, 1, 0), 0, tw1);
        // The remap call is given only first, so it has to reach second and the twins through the
        // links made here.
        AG_TEDGE* second = ag_tedge_new(nullptr, first, nullptr, nullptr, 0, 0, -1, 0,
                                        fshTestLine2(1, 0, 4, 0), 0, tw2);
        ag_curve_reparam(static_cast<AG_CURVE*>(second->pedge), 5, 7);
        AG_CURVE* old = fshTestLine2(0, 0, 4, 0);
        ag_curve_reparam(old, 0, 4);
        AG_CURVE* twinOld = fshTestLine2(0, 0, 4, 0);
        ag_curve_reparam(twinOld, 10, 14);
        // Working copies, since the call overwrites both parameters in place.
        double e = c.e, r = c.r;
        AG_TEDGE* q = ag_tedge_split_param_remap(old, 1, 12, &e, first, &r, twinOld);
        EXPECT_EQ(q, c.part == 0 ? first : second);
        EXPECT_NEAR(e, c.e2, 1e-12);
        EXPECT_NEAR(r, c.r2, 1e-12);
        ag_free(&old);
        ag_free(&twinOld);
        for (AG_TEDGE* t : {first, second, tw1, tw2}) {
            // The four records refer to one another, so the links are cleared before each is freed
            // separately.
            t->next = t->prev = nullptr;
            t->twin = nullptr;
            ag_free(&t);
        }
    }
}
