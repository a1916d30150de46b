/*
 * Checks plates end to end: frame normal, boundary curves, validity numbers, shifting and
 * transforming, comparison and the byte stream. Tests build a plate with plate() or square(),
 * change its fields directly, call the public functions and free the plate themselves. Where a
 * test damages data that decides how the plate is released, it repairs that data before ag_free.
 * Expected return numbers are spelled out, so renumbering a check or comparison means changing the
 * tables here.
 */
#include "Components/Geometry/Objects/agPlate.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// A plate on the frame (0,0,0), (2,0,0), (0,1,0) with the outer boundary
// given, thickness 0.5.
AG_PLATE* plate(std::vector<unsigned char> types, std::vector<double> points) {
    // P00 is not written here; the tests rely on ag_create leaving it at the origin.
    auto* p = static_cast<AG_PLATE*>(ag_create(AG_PLATE_ID));
    const double P10[3] = {2, 0, 0}, P01[3] = {0, 1, 0};
    ag_v_copy(P10, p->P10, 3);
    ag_v_copy(P01, p->P01, 3);
    p->thickness = 0.5;
    // Room for exactly one pointer. CheckNumbers hands the same size to ag_dealloc when it puts in
    // a longer array.
    p->boundary = static_cast<AG_PLATE_BOUNDARY**>(ag_alloc(sizeof(AG_PLATE_BOUNDARY*)));
    // Only the number of types is passed, so the caller must supply enough values: a type 1
    // segment takes one pair, its start point, and a type 2 segment takes two, start and centre.
    // Types 1, 2, 1 therefore need 2 + 4 + 2 = 8 values.
    p->boundary[0] =
        ag_plate_boundary_new(static_cast<int>(types.size()), types.data(), points.data());
    p->boundary_count = 1;
    return p;
}

// A square of four lines.
AG_PLATE* square() {
    // Each pair is the start of a line; the last line closes back to the first pair.
    return plate({1, 1, 1, 1}, {0, 0, 1, 0, 1, 1, 0, 1});
}

void expectNear3(const double* got, std::vector<double> want) {
    // Reads three entries of both arguments, so a shorter list must not be passed.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(got[k], want[static_cast<size_t>(k)], 1e-12) << "coordinate " << k;
}

TEST(AgPlate, FrameNormalAndBoundaryMapping) {
    AG_PLATE* p = plate({1, 1, 1}, {0, 0, 1, 0.5, 0, 1});
    double N[3];
    ASSERT_EQ(ag_plate_normal(p, N), 0);
    expectNear3(N, {0, 0, 1});
    AG_CURVE* c = ag_plate_boundary_curve(p, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->nbs, 3);
    EXPECT_EQ(ag_curve_form(c), 1);
    double P[3];
    // Piece 0 runs on [0, 1] from the first point to the plate point
    // (1, 0.5), which lies at (1, 0.5, 0).
    ASSERT_GE(ag_eval_point(1.0, c, P), 0);
    expectNear3(P, {1, 0.5, 0});
    // Parameter 3 is the end of the third piece, which returns to the first point.
    ASSERT_GE(ag_eval_point(3.0, c, P), 0);
    expectNear3(P, {0, 0, 0});
    ag_free(&c);
    double F[3];
    // Outputs that are not wanted may be null; the one asked for here is P10.
    EXPECT_EQ(ag_plate_frame(p, nullptr, F, nullptr), 0);
    expectNear3(F, {2, 0, 0});
    EXPECT_EQ(ag_plate_boundary_count(p), 1);
    EXPECT_EQ(ag_plate_boundary(p, 1), nullptr);
    // Parallel axes have no normal.
    p->P01[0] = 4.0;
    // P01 becomes (4, 0, 0), along the same line as P10 at (2, 0, 0), so the cross product of the
    // two axes is zero.
    p->P01[1] = 0.0;
    EXPECT_EQ(ag_plate_normal(p, N), -1);
    // N held (0, 0, 1) from the first call, so this shows that a failing call clears it.
    expectNear3(N, {0, 0, 0});
    // The curve, the box and the translation all fail on a plate without a normal, rather than
    // working from a zero vector.
    EXPECT_EQ(ag_plate_boundary_curve(p, 0), nullptr);
    double lo[3];
    EXPECT_EQ(ag_box_get(p, lo, nullptr), -1);
    const double V[3] = {1, 1, 1};
    EXPECT_EQ(ag_translate(p, V), -1);
    ag_free(&p);
}

// The axes may be off a right angle by up to half a degree on either side: 89.6 and 90.4 are off
// by 0.4 and pass, 89.4 and 90.6 are off by 0.6 and give 2.
TEST(AgPlate, AngleTestAtHalfADegree) {
    struct Case {
        double degrees;
        int expected;
    };
    for (Case c : {Case{90.0, 0}, Case{89.6, 0}, Case{89.4, 2}, Case{90.4, 0}, Case{90.6, 2}}) {
        SCOPED_TRACE(c.degrees);
        AG_PLATE* p = square();
        const double a = c.degrees * M_PI / 180.0;
        // The end point stays on the unit circle, so only the angle varies and the axis never
        // becomes too short.
        p->P01[0] = std::cos(a);
        p->P01[1] = std::sin(a);
        EXPECT_EQ(ag_check(p), c.expected);
        ag_free(&p);
    }
}

TEST(AgPlate, CheckNumbers) {
    struct Case {
        const char* name;
        std::function<void(AG_PLATE*)> damage;
        int expected;
    };
    // Every row starts from a fresh square and does one kind of damage. The null boundary row
    // swaps the empty second slot into the first, which is the one covered by a boundary_count of
    // 1.
    const Case cases[] = {
        {"sound", [](AG_PLATE*) {}, 0},
        {"zero axis", [](AG_PLATE* p) { p->P10[0] = 0.0; }, 2},
        {"thickness", [](AG_PLATE* p) { p->thickness = 0.0; }, 3},
        {"no boundaries", [](AG_PLATE* p) { p->boundary_count = 0; }, 4},
        {"null boundary", [](AG_PLATE* p) { std::swap(p->boundary[0], p->boundary[1]); }, 5},
        {"one segment", [](AG_PLATE* p) { p->boundary[0]->n = 1; }, 6},
        {"unknown type", [](AG_PLATE* p) { p->boundary[0]->types[2] = 3; }, 6},
        {"bad representation",
         [](AG_PLATE* p) {
             // A point of dimension -1 fails its own check, and the plate reports that as 7.
             p->nurbs_representation = ag_create(AG_POINT_ID);
             static_cast<AG_POINT*>(p->nurbs_representation)->dim = -1;
         },
         7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_PLATE* p = square();
        // Room for a second entry, null.
        auto** two = static_cast<AG_PLATE_BOUNDARY**>(ag_alloc(2 * sizeof(AG_PLATE_BOUNDARY*)));
        two[0] = p->boundary[0];
        two[1] = nullptr;
        // The old array is released with the size it was allocated with, one pointer; the boundary
        // itself lives on in the new array.
        ag_dealloc(&p->boundary, sizeof(AG_PLATE_BOUNDARY*));
        p->boundary = two;
        // Copies the struct only. What lies behind the boundary pointers is shared with p, so it
        // has to be repaired by hand below.
        AG_PLATE saved = *p;
        c.damage(p);
        EXPECT_EQ(ag_check(p), c.expected);
        int reported = 0;
        {
            // The report prints to standard output; the capture keeps that text out of the test
            // log.
            agobjtest::StdoutCapture out;
            reported = ag_check_report(p, 0);
        }
        // The report does not pass the check number on: it gives 100 for each damaged row and 0
        // for the sound one.
        EXPECT_EQ(reported, c.expected == 0 ? 0 : 100);
        // The null must leave the first slot before the lines below dereference it.
        if (p->boundary[0] == nullptr)
            std::swap(p->boundary[0], p->boundary[1]);
        // The saved struct predates the attached point, so restoring it would drop the only
        // pointer to it. It is kept here and put back afterwards for ag_free to find.
        void* rep = p->nurbs_representation;
        if (rep != nullptr)
            static_cast<AG_POINT*>(rep)->dim = 0;
        const int n = 4;
        p->boundary[0]->n = n;
        p->boundary[0]->types[2] = 1;
        *p = saved;
        p->nurbs_representation = rep;
        // The array now has two slots, the second null, and the count is made to agree with that
        // before the plate is freed.
        p->boundary_count = 2;
        ag_free(&p);
    }
}

TEST(AgPlate, ArcWithCentreOnTheChordBecomesTwoLines) {
    // A line from (0, 0) to (2, 0), then an arc back to (0, 0) about the
    // chord's midpoint (1, 0): three line pieces on [0, 3].
    AG_PLATE* p = plate({1, 2}, {0, 0, 2, 0, 1, 0});
    // With P10 at (1, 0, 0) both axes have length 1, so plate coordinates and space coordinates
    // agree.
    p->P10[0] = 1.0;
    AG_CURVE* c = ag_plate_boundary_curve(p, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->nbs, 3);
    double dom[2];
    ASSERT_EQ(ag_domain(c, dom), 0);
    EXPECT_EQ(dom[0], 0.0);
    EXPECT_EQ(dom[1], 3.0);
    double P[3];
    // The arc fills [1, 3] as two lines meeting at its centre, so parameter 2 gives (1, 0, 0). A
    // true half circle of radius 1 would be at distance 1 from that point.
    ASSERT_GE(ag_eval_point(2.0, c, P), 0);
    expectNear3(P, {1, 0, 0});
    ag_free(&c);
    ag_free(&p);
}

TEST(AgPlate, ArcPieceRunsThroughItsMidpoint) {
    // A line from (-1, 0) to (1, 0), a quarter arc about the origin to
    // (0, 1), and a line home.
    AG_PLATE* p = plate({1, 2, 1}, {-1, 0, 1, 0, 0, 0, 0, 1});
    p->P10[0] = 1.0;
    AG_CURVE* c = ag_plate_boundary_curve(p, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->nbs, 3);
    double P[3];
    // Parameter 1.5 lies inside the arc's piece [1, 2]. Distance 1 from the origin proves the
    // curve is round there: the middle of the chord would give about 0.707.
    ASSERT_GE(ag_eval_point(1.5, c, P), 0);
    EXPECT_NEAR(std::hypot(P[0], P[1]), 1.0, 1e-9);
    ASSERT_GE(ag_eval_point(2.0, c, P), 0);
    expectNear3(P, {0, 1, 0});
    ag_free(&c);
    ag_free(&p);
}

TEST(AgPlate, ShiftThenTransformLeavesShiftZero) {
    AG_PLATE* p = square();
    // A shift of 0.5 moves the frame against the normal (0, 0, 1), so P00 drops to z = -0.5, and
    // the amount is remembered in shift.
    ASSERT_EQ(ag_plate_shift(0.5, p), 0);
    EXPECT_EQ(p->shift, 0.5);
    expectNear3(p->P00, {0, 0, -0.5});
    double lo[3], hi[3];
    // Top: -0.5 from the moved frame and -0.5 again is -1.0. The thickness of 0.5 below that gives
    // -1.5.
    ASSERT_EQ(ag_box_get(p, lo, hi), 0);
    // The box takes the shifted frame a further shift along -N.
    expectNear3(lo, {0, 0, -1.5});
    expectNear3(hi, {2, 1, -1.0});
    const double V[3] = {1, 2, 3};
    // The translation takes the shift back first: P00 ends at z = 0 + 3 = 3, not at 2.5, and shift
    // becomes 0.
    ASSERT_EQ(ag_translate(p, V), 0);
    EXPECT_EQ(p->shift, 0.0);
    expectNear3(p->P00, {1, 2, 3});
    expectNear3(p->P10, {3, 2, 3});
    ag_free(&p);
}

TEST(AgPlate, ScaleMovesFrameAndThickness) {
    AG_PLATE* p = square();
    const double O[3] = {0, 0, 0};
    ASSERT_EQ(ag_scale(p, O, 2.0), 0);
    expectNear3(p->P10, {4, 0, 0});
    expectNear3(p->P01, {0, 2, 0});
    EXPECT_EQ(p->thickness, 1.0);
    const double M[3] = {1, 0, 0};
    // Mirroring in the plane x = 0 turns P10 from 4 to -4 but leaves the thickness positive.
    ASSERT_EQ(ag_mirror(p, O, M), 0);
    expectNear3(p->P10, {-4, 0, 0});
    EXPECT_EQ(p->thickness, 1.0);
    // The last row makes the divisor equal to x, which is 0 at P00. P10 alone could be mapped, to
    // -4 / -4 = 1, so finding it still at -4 shows that a failed transform changes nothing.
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}};
    double* rows[4] = {m[0], m[1], m[2], m[3]};
    EXPECT_EQ(ag_transform(p, rows), -1); // P00 divides by 0
    expectNear3(p->P10, {-4, 0, 0});
    ag_free(&p);
}

// Each row changes one thing in b and expects the number for that difference. The numbers do not
// follow the order of the fields: P01 gives 502 and P10 gives 503.
TEST(AgPlate, CompareNumbers) {
    struct Case {
        const char* name;
        std::function<void(AG_PLATE*)> change;
        int expected;
    };
    const Case cases[] = {
        {"equal", [](AG_PLATE*) {}, 0},
        {"P00", [](AG_PLATE* p) { p->P00[2] = 1; }, 501},
        {"P10", [](AG_PLATE* p) { p->P10[0] = 3; }, 503},
        {"P01", [](AG_PLATE* p) { p->P01[1] = 3; }, 502},
        {"thickness", [](AG_PLATE* p) { p->thickness = 2; }, 504},
        {"count", [](AG_PLATE* p) { p->boundary_count = 0; }, 505},
        {"segments", [](AG_PLATE* p) { p->boundary[0]->n = 3; }, 507},
        {"type", [](AG_PLATE* p) { p->boundary[0]->types[3] = 2; }, 507},
        {"point", [](AG_PLATE* p) { p->boundary[0]->points[5] = 7; }, 507},
        {"shift", [](AG_PLATE* p) { p->shift = 1; }, 508},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_PLATE* a = square();
        AG_PLATE* b = square();
        AG_PLATE saved = *b;
        const unsigned char type = b->boundary[0]->types[3];
        c.change(b);
        EXPECT_EQ(ag_compare(a, b), c.expected);
        // The segment count and the types decide how many point values belong to the boundary, and
        // the saved struct does not cover them, so they are repaired before freeing. A changed
        // point value does not matter there.
        b->boundary[0]->n = 4;
        b->boundary[0]->types[3] = type;
        *b = saved;
        ag_free(&a);
        ag_free(&b);
    }
}

TEST(AgPlate, StreamRoundTripAndRefusals) {
    AG_PLATE* p = plate({1, 2, 1}, {-1, 0, 1, 0, 0, 0, 0, 1});
    p->shift = 0.25;
    agobjtest::ByteWriter w;
    w.name("AG_PLATE");
    // Eleven doubles lead the record: P00, P10 and P01, then the thickness 0.5 and the shift 0.25.
    for (double v : {0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.5, 0.25})
        w.f64(v);
    w.i32(1).i32(3).raw({1, 2, 1}).i32(8);
    for (double v : {-1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0})
        w.f64(v);
    EXPECT_EQ(agobjtest::bytesOf(p), w.bytes);
    void* back = agobjtest::readBytes(w.bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ag_compare(p, back), 0);
    ag_free(&back);
    // A boundary of one segment is not written.
    p->boundary[0]->types[0] = 4;
    p->boundary[0]->n = 1;
    // The writer gives no bytes at all for such a plate, not a partial record.
    EXPECT_TRUE(agobjtest::bytesOf(p).empty());
    p->boundary[0]->n = 3;
    p->boundary[0]->types[0] = 1;
    ag_free(&p);
}

// The types 1, 2, 1 call for exactly 8 values, so 6 and 10 are both refused. The huge counts must
// be turned down without leaving memory behind.
TEST(AgPlate, ReadRefusesCountsThatDoNotMatch) {
    struct Case {
        const char* name;
        int boundaries, segments, values;
    };
    const Case cases[] = {
        {"no boundary", 0, 3, 8},
        {"one segment", 1, 1, 2},
        {"values short of the types", 1, 3, 6},
        {"values beyond the types", 1, 3, 10},
        {"huge segment count", 1, 0x7fffffff, 8},
        {"huge boundary count", 0x7fffffff, 3, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agobjtest::ByteWriter w;
        w.name("AG_PLATE");
        for (int i = 0; i < 11; ++i)
            w.f64(1.0);
        w.i32(c.boundaries).i32(c.segments).raw({1, 2, 1}).i32(c.values);
        for (int i = 0; i < 10; ++i)
            w.f64(0.5);
        // Counts from here on, so a live count of zero after the refused read means that anything
        // the reader had built was released.
        agobjtest::CountingAlloc alloc;
        EXPECT_EQ(agobjtest::readBytes(w.bytes), nullptr);
        EXPECT_EQ(alloc.live(), 0);
    }
}

} // namespace
