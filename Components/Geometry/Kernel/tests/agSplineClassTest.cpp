/*
 * Exercises a spline's whole-object operations: classifying parameters, transforming, bounding
 * boxes, streaming, drawing, evaluating at the seam of a closed curve, printing and locating
 * points. Each test builds small splines through the agtest helpers, calls the library and
 * compares results with values that can be worked out by hand. An empty knot list gives integer
 * knots from 0, with end multiplicity equal to the degree. Order matters where state persists: a
 * box stays cached on its spline, and the drawing hook remains installed until it is put back.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// GoogleTest builds a new fixture for each TEST_F, so the init call runs before every test body
// and has to tolerate being repeated.
struct ClassFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

// The hook receives only a count and a pointer, so its results go to this global. Clear it before
// each draw, or polygons from an earlier call are counted too.
std::vector<std::vector<double>> gPolygons;
int recordPolygon(int count, double* pts) {
    // Each point is four doubles, x, y, z and weight, so a quadratic piece gives 3 * 4 = 12
    // values.
    gPolygons.emplace_back(pts, pts + 4 * count);
    return 0;
}

} // namespace

TEST_F(ClassFixture, ClassifyOnTheUnitDomain) {
    AG_SPLINE* bs = agtest::spline(2, 1, {}, {0, 0, 1, 1, 2, 0}, 2);
    struct Case {
        double t;
        int expected;
    };
    // The tolerance at an end is one-sided in its result: 1e-11 inside 0 counts as the end (2),
    // while 1e-11 outside gives 3, distinct from plainly outside (0) and interior (1).
    const Case cases[] = {{1e-11, 2}, {-1e-11, 3}, {-1, 0}, {0.5, 1}, {1, 2}, {1 + 1e-11, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(ag_param_classify(bs, c.t), c.expected);
    }
    ag_free(&bs);
}

TEST_F(ClassFixture, TransformsWithHomogeneousLastRows) {
    AG_SPLINE* bs = agtest::spline(2, 1, {}, {2, 4, 6, 8, 10, 2}, 2);
    // A last row of (0, 0, 2) divides every point by 2, so (6, 8) becomes (3, 4). The weight is
    // the same everywhere, which is why the spline stays non-rational.
    double halve[9] = {1, 0, 0, 0, 1, 0, 0, 0, 2};
    double* rows[3] = {halve, halve + 3, halve + 6};
    EXPECT_EQ(ag_transform(bs, rows), 0);
    EXPECT_EQ(bs->rat, 0);
    EXPECT_EQ(bs->node0->Pw[0], 1);
    EXPECT_EQ(bs->node0->next->Pw[1], 4);
    // Here the new weight is x + 1, which varies along the curve and forces the rational form. At
    // t = 0.3 the point (2.2, 2.75) maps to (2.2 / 3.2, 2.75 / 3.2).
    double proj[9] = {1, 0, 0, 0, 1, 0, 1, 0, 1};
    double* prows[3] = {proj, proj + 3, proj + 6};
    double before[2], after[2];
    ag_eval_point(0.3, bs, before);
    EXPECT_EQ(ag_transform(bs, prows), 0);
    EXPECT_EQ(bs->rat, 1);
    ag_eval_point(0.3, bs, after);
    EXPECT_NEAR(after[0], before[0] / (before[0] + 1), 1e-14);
    EXPECT_NEAR(after[1], before[1] / (before[0] + 1), 1e-14);
    // An all-zero last row would give every point weight 0, so the transform must be refused.
    double singular[9] = {1, 0, 0, 0, 1, 0, 0, 0, 0};
    double* srows[3] = {singular, singular + 3, singular + 6};
    AG_SPLINE* plain = agtest::spline(1, 1, {}, {0, 0, 1, 1}, 2);
    EXPECT_EQ(ag_transform(plain, srows), -1);
    ag_free(&plain);
    ag_free(&bs);
}

TEST_F(ClassFixture, BoxesMoveWithTheSpline) {
    AG_SPLINE* bs = agtest::spline(2, 2, {}, {0, 0, 1, 3, 2, -1, 3, 0}, 2);
    AG_BOX* box = ag_box_of(bs);
    ASSERT_NE(box, nullptr);
    // The box bounds the control points, not the curve: 3 is the height of the second control
    // point, which the curve itself doesn't reach.
    EXPECT_EQ(box->max[1], 3);
    const double V[2] = {10, 20};
    EXPECT_EQ(ag_translate(bs, V), 0);
    EXPECT_EQ(ag_box_valid(bs->box), 1);
    EXPECT_EQ(bs->box->max[1], 23);
    const double P[2] = {0, 0};
    EXPECT_EQ(ag_scale(bs, P, 2), 0);
    // Translating by 10 and then doubling about the origin takes the smallest x from 0 to 20.
    EXPECT_EQ(bs->box->min[0], 20);
    const double N[2] = {0, 1};
    EXPECT_EQ(ag_mirror(bs, P, N), 0);
    // Unlike translation, mirroring leaves the cached box invalid, and the next ag_box_of rebuilds
    // it. The y range 38 to 46 becomes -46 to -38.
    EXPECT_EQ(ag_box_valid(bs->box), 0);
    EXPECT_EQ(ag_box_of(bs)->max[1], -38);
    bs->ctype = AG_CTYPE_POWER01;
    ag_box_reset(bs);
    EXPECT_EQ(ag_box_of(bs), nullptr);
    bs->ctype = 0;
    double lo[2], hi[2];
    EXPECT_EQ(ag_box_get(bs, lo, hi), 0);
    EXPECT_EQ(hi[0], 26);
    ag_free(&bs);

    // A homogeneous spline with a negative weight (whose weight function
    // stays positive) is boxed from its Bezier polygon by subdivision.
    AG_SPLINE* r = agtest::spline(2, 1, {}, {0, 0, 1, 1, 1, -0.5, 2, 0, 1}, 2, true);
    ag_spline_to_homogeneous(r);
    AG_BOX* rb = ag_box_of(r);
    ASSERT_NE(rb, nullptr);
    for (double t : agtest::params(0, 1, 101)) {
        double Q[2];
        ag_eval_point(t, r, Q);
        EXPECT_TRUE(ag_box_near_point(rb, Q, 1e-20, 2)) << t;
    }
    ag_free(&r);
}

TEST_F(ClassFixture, ASingleSpanWithANonPositiveWeightIsBoxedWithoutEndlessRecursion) {
    // One unclamped cubic span: its box is taken from a copy with the end
    // knots inserted, and classifying that copy asks for the copy's box.
    const struct {
        const char* what;
        double weights[4];
    } cases[] = {
        {"a zero weight", {1, 1, 0, 1}},
        {"a negative weight", {1, -1, 1, 1}},
        {"a zero first weight", {0, 1, 1, 1}},
        {"all weights negative", {-1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> points;
        for (int i = 0; i < 4; ++i)
            points.insert(points.end(), {i * c.weights[i], (i % 2) * c.weights[i], c.weights[i]});
        // Six knots with degree 3 leave [2, 3] as the domain, which is the range sampled below.
        AG_SPLINE* bs = agtest::spline(3, 1, {0, 1, 2, 3, 4, 5}, points, 2, true);
        ASSERT_NE(bs, nullptr);
        ag_spline_to_homogeneous(bs);
        AG_BOX* box = ag_box_of(bs);
        // A box, when one comes, holds every point the spline has.
        if (box != nullptr) {
            for (double t : agtest::params(2, 3, 41)) {
                double Q[2];
                // Some samples may have no finite point. With weights 1, -1, 1, 1 the weight
                // function runs from -1/3 at t = 2 to 2/3 at t = 3, so it passes through zero in
                // between.
                if (ag_eval_point(t, bs, Q) >= 0 && std::isfinite(Q[0]) && std::isfinite(Q[1])) {
                    EXPECT_TRUE(ag_box_near_point(box, Q, 1e-9, 2)) << t;
                }
            }
        }
        ag_free(&bs);
    }
}

TEST_F(ClassFixture, StreamsKeepTripleKnotSharing) {
    agtest::StreamHooks hooks;
    // The 4 counts knot intervals including empty ones: the triple knot at 1 leaves two real spans
    // and two of zero length.
    AG_SPLINE* bs = agtest::spline(3, 4, {0, 0, 0, 1, 1, 1, 2, 2, 2},
                                   {0, 0, 1, 1, 2, 0, 3, 1, 4, 0, 5, 1, 6, 0}, 2);
    ASSERT_NE(bs, nullptr);
    // Computes the box before writing, so that the copy can be checked for having one too.
    ag_box_of(bs);
    agtest::ByteStream s;
    ASSERT_EQ(ag_write(bs, &s), 0);
    auto* back = static_cast<AG_SPLINE*>(ag_read(&s));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ag_compare(bs, back), 0);
    AG_CNODE* k = back->node0->next;
    EXPECT_EQ(*k->t, 1);
    // These compare addresses, not values: the three nodes at knot 1 must point to one shared
    // double after reading, as equal but separate copies would break the sharing.
    EXPECT_EQ(k->t, k->next->t);
    EXPECT_EQ(k->t, k->next->next->t);
    EXPECT_NE(back->box, nullptr);
    EXPECT_EQ(ag_check(back), ag_check(bs));
    ag_free(&back);

    // Every truncation and a few corruptions read as null without leaks.
    agtest::CountingAlloc alloc;
    for (size_t cut = 0; cut < s.bytes.size(); ++cut) {
        agtest::ByteStream t;
        t.bytes.assign(s.bytes.begin(), s.bytes.begin() + static_cast<long>(cut));
        EXPECT_EQ(ag_read(&t), nullptr) << cut;
    }
    agtest::Random rnd(5);
    for (int trial = 0; trial < 200; ++trial) {
        agtest::ByteStream t;
        t.bytes = s.bytes;
        // Leaves the first ten bytes intact, so the damage falls in the data after them.
        size_t at = 10 + static_cast<size_t>(rnd.next(0, static_cast<double>(t.bytes.size() - 10)));
        t.bytes[at] = static_cast<unsigned char>(rnd.next(0, 256));
        void* ob = ag_read(&t);
        // A changed byte can still leave a readable stream, so an object is accepted here provided
        // ag_check doesn't return a negative result.
        if (ob != nullptr) {
            EXPECT_GE(ag_check(ob), 0);
            ag_free(&ob);
        }
    }
    EXPECT_EQ(alloc.live(), 0);
    ag_free(&bs);
}

TEST_F(ClassFixture, DrawSendsBezierPolygons) {
    AG_SPLINE* bs = agtest::spline(2, 2, {}, {0, 0, 1, 2, 2, 0, 4, 1}, 2);
    EXPECT_EQ(ag_draw(bs), -1); // no hook
    AG_BEZIER_HOOK old = ag_set_bezier_hook(recordPolygon);
    gPolygons.clear();
    EXPECT_EQ(ag_draw(bs), 0);
    ASSERT_EQ(gPolygons.size(), 2u);
    ASSERT_EQ(gPolygons[0].size(), 12u);
    EXPECT_EQ(gPolygons[0][0], 0);
    EXPECT_EQ(gPolygons[0][3], 1);
    EXPECT_EQ(gPolygons[1][8], 4); // the last point, x
    // The polygons' shared end is the curve point at the interior knot.
    double P[2];
    // At the interior knot the curve passes midway between (1, 2) and (2, 0), so P is (1.5, 1).
    // Index 8 is the x of a polygon's third point.
    ag_eval_point(1, bs, P);
    EXPECT_NEAR(gPolygons[0][8], P[0], 1e-15);
    EXPECT_NEAR(gPolygons[1][0], P[0], 1e-15);
    // A one-dimensional rational function becomes its graph, degree raised.
    AG_SPLINE* f = agtest::spline(1, 1, {2, 4}, {1, 1, 3, 2}, 1, true);
    gPolygons.clear();
    EXPECT_EQ(ag_draw(f), 0);
    ASSERT_EQ(gPolygons.size(), 1u);
    ASSERT_EQ(gPolygons[0].size(), 12u);
    EXPECT_NEAR(gPolygons[0][0] / gPolygons[0][3], 2, 1e-15);
    EXPECT_NEAR(gPolygons[0][8] / gPolygons[0][11], 4, 1e-15);
    EXPECT_NEAR(gPolygons[0][9] / gPolygons[0][11], 3, 1e-15);
    // Restores the earlier hook so that later tests don't draw into gPolygons.
    ag_set_bezier_hook(old);
    ag_free(&f);
    ag_free(&bs);
}

TEST_F(ClassFixture, ClosedSplineWrapsAtItsEnd) {
    AG_SPLINE* loop = agtest::spline(1, 4, {0, 1, 2, 3, 4}, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, 2);
    loop->form = -2;
    double P[2], D[2];
    double* out[2] = {P, D};
    // Asking for the right side at the end parameter 4 wraps to the first span, so the derivative
    // is that of the square's first edge, (1, 0).
    EXPECT_EQ(ag_eval(4, loop, 1, 1, out), 1);
    EXPECT_EQ(loop->node, loop->node0);
    EXPECT_EQ(D[0], 1);
    // The left side at 0 wraps the other way, to the last edge from (0, 1) down to (0, 0), with
    // derivative (0, -1).
    EXPECT_EQ(ag_eval(0, loop, -1, 1, out), 1);
    EXPECT_EQ(D[1], -1);
    ag_free(&loop);
}

TEST_F(ClassFixture, PrintDump) {
    AG_SPLINE* bs = agtest::spline(2, 2, {}, {0, 0, 1, 1, 2, 0, 3, 1}, 2);
    agtest::PrintCapture capture;
    ag_print(bs, 3);
    std::string text = capture.text();
    EXPECT_NE(
        text.find("CLASS: AG_SPLINE\ndimension: 2\ndegree 2  spans 2\n->rat 0 (not rational)\n"
                  "B-spline type: 0 (nothing special)\n->form 0  (open)\n"),
        std::string::npos)
        << text;
    // The match includes the double blanks between entries and the trailing ones, so a change in
    // spacing fails here.
    EXPECT_NE(text.find("knot vector (multiplicity) value\n(2) 0  (1) 1  (2) 2  \n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  3: { 3, 1 }\n"), std::string::npos) << text;
    ag_free(&bs);
}

TEST_F(ClassFixture, SegmentParameterAndPointOn) {
    AG_SPLINE* seg = agtest::spline(1, 1, {2, 4}, {0, 0, 2, 0}, 2);
    const double P[2] = {0.5, 1};
    double t = 0;
    EXPECT_EQ(ag_param_of_point(seg, P, &t), 0);
    // The foot of the perpendicular is at x = 0.5, a quarter of the way along, so t = 2 + 0.25 * 2
    // = 2.5. The distance of 1 from the line doesn't matter to this call.
    EXPECT_DOUBLE_EQ(t, 2.5);
    const double on[2] = {1, 1e-9};
    EXPECT_EQ(ag_point_on(seg, on, 1e-6, &t), 1);
    EXPECT_DOUBLE_EQ(t, 3);
    // The same point that had a parameter above is rejected here, because its distance of 1
    // exceeds the 1e-6 tolerance.
    EXPECT_EQ(ag_point_on(seg, P, 1e-6, &t), 0);
    ag_free(&seg);
}
