/*
 * Tests curves and the B-splines they hold: consistency checks, evaluation, parameter lookup,
 * copying, reparametrisation and streaming. Curves are linked by hand into circular rings, so a
 * test can choose gaps, counts and links that the kernel then has to judge. Lookups leave a cursor
 * behind, `bs` on a curve and `node` on a spline, and several tests depend on the order of calls
 * that move it. The last test swaps in a small point class to put a member of the wrong kind into
 * a curve's stream.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct CurveFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

// A curve holding the given splines as its ring, in order.
AG_CURVE* ring(std::initializer_list<AG_SPLINE*> splines) {
    // The dimension comes from the first spline, so the list must not be empty.
    AG_CURVE* c = ag_curve_new((*splines.begin())->dim);
    for (AG_SPLINE* s : splines) {
        if (c->bs0 == nullptr) {
            c->bs0 = s;
            s->next = s->prev = s;
        } else {
            // In a circular ring the first spline's `prev` is the last one, so appending needs no
            // walk. Both neighbours are relinked to keep the ring closed.
            AG_SPLINE* last = c->bs0->prev;
            s->prev = last;
            s->next = c->bs0;
            last->next = s;
            c->bs0->prev = s;
        }
        c->nbs++;
    }
    // The lookup cursor starts on the first spline.
    c->bs = c->bs0;
    return c;
}

// One linear span, so the derivative is constant: (x1 - x0, y1 - y0) / (t1 - t0).
AG_SPLINE* line(double t0, double t1, double x0, double y0, double x1, double y1) {
    return agtest::spline(1, 1, {t0, t1}, {x0, y0, x1, y1}, 2);
}

} // namespace

TEST_F(CurveFixture, ContinuityGapsInTheCheck) {
    struct Case {
        double gap;
        int form;
        int message;
        int formAfter;
    };
    // With form 0 a gap of 1e-9 is reported as 12 while 5e-11 passes, so the tolerance lies
    // between them. With form -2 the same 1e-9 gap is accepted and the check itself changes the
    // form to -1.
    const Case cases[] = {{1e-9, 0, 12, 0}, {5e-11, 0, 0, 0}, {1e-9, -2, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gap << " form " << c.form);
        // The gap is in the parameter alone; both lines meet at the point (1, 0).
        AG_CURVE* curve = ring({line(0, 0.5, 0, 0, 1, 0), line(0.5 + c.gap, 1, 1, 0, 2, 0)});
        curve->form = c.form;
        EXPECT_EQ(ag_check(curve), c.message);
        EXPECT_EQ(curve->form, c.formAfter);
        ag_free(&curve);
    }
    AG_CURVE* bad = ring({line(0, 1, 0, 0, 1, 0), line(1, 2, 1, 0, 2, 0)});
    bad->bs0->next->prev = nullptr;
    AG_SPLINE* second = bad->bs0->next;
    EXPECT_EQ(ag_check(bad), 0); // prev links inside the ring are not checked
    second->prev = bad->bs0;
    bad->nbs = 3;
    bad->form = -1; // no continuity test: the loop count decides
    EXPECT_EQ(ag_check(bad), 13);
    // Puts the true count back before the curve is freed.
    bad->nbs = 2;
    ag_free(&bad);
}

TEST_F(CurveFixture, SidesAtAJoinAndAtTheSeam) {
    AG_CURVE* c = ring({line(0, 1, 0, 0, 1, 0), line(1, 2, 1, 0, 1, 1)});
    double P[2], D[2];
    double* out[2] = {P, D};
    // At the join t = 1, side -1 gives the first line's derivative (1, 0) and side 1 the second's
    // (0, 1). The return value is 1 at this knot and 0 inside a span, as at 0.5.
    EXPECT_EQ(ag_eval(1.0, c, -1, 1, out), 1);
    EXPECT_EQ(D[0], 1);
    EXPECT_EQ(c->bs, c->bs0);
    EXPECT_EQ(ag_eval(1.0, c, 1, 1, out), 1);
    EXPECT_EQ(D[1], 1);
    EXPECT_EQ(c->bs, c->bs0->next);
    EXPECT_EQ(ag_eval(0.5, c, 1, 1, out), 0);
    ag_free(&c);

    // A closed triangle: side -1 at the start evaluates the last piece's end.
    AG_CURVE* tri = ring({line(0, 1, 0, 0, 1, 0), line(1, 2, 1, 0, 0, 1), line(2, 3, 0, 1, 0, 0)});
    EXPECT_EQ(ag_curve_form(tri), 1);
    EXPECT_GE(ag_eval(0.0, tri, -1, 1, out), 0);
    // The last side runs from (0, 1) to (0, 0) over [2, 3], so its derivative is (0, -1); the
    // first side would give 0 here.
    EXPECT_EQ(D[1], -1);
    EXPECT_EQ(tri->bs, tri->bs0->prev);
    ag_free(&tri);
}

TEST_F(CurveFixture, ClassifyOnAnOpenAndAClosedDomain) {
    AG_CURVE* c = ring({line(0, 5, 0, 0, 5, 0), line(5, 10, 5, 0, 5, 5)});
    struct Case {
        double t;
        int expected;
    };
    // On [0, 10], 1 means inside, 2 at an end or just within it, 3 just beyond an end, and 0
    // clearly outside.
    const Case cases[] = {{10 + 5e-10, 3}, {10 - 5e-10, 2}, {5, 1}, {-5e-10, 3}, {11, 0}, {0, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        EXPECT_EQ(ag_param_classify(c, k.t), k.expected);
    }
    ag_free(&c);
    AG_CURVE* tri = ring({line(0, 1, 0, 0, 1, 0), line(1, 2, 1, 0, 0, 1), line(2, 3, 0, 1, 0, 0)});
    // 17 is far beyond [0, 3] but counts as inside because the triangle is closed; on the open
    // curve above, 11 gave 0.
    EXPECT_EQ(ag_param_classify(tri, 17), 1);
    ag_free(&tri);
}

TEST_F(CurveFixture, KnotsDomainCopyAndCompare) {
    AG_SPLINE* a = agtest::spline(1, 2, {0, 1, 2}, {0, 0, 1, 0, 2, 0}, 2);
    AG_SPLINE* b = line(2, 3, 2, 0, 3, 0);
    AG_CURVE* c = ring({a, b});
    double k[8];
    // The knots are 0, 1, 2, 3: the value 2 shared by both splines is listed once.
    EXPECT_EQ(ag_knots(c, k), 4);
    EXPECT_EQ(k[3], 3);
    EXPECT_EQ(ag_num_spans(c), 3);
    double d[2];
    EXPECT_EQ(ag_domain(c, d), 0);
    EXPECT_EQ(d[1], 3);
    auto* copy = static_cast<AG_CURVE*>(ag_copy(c));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ag_compare(c, copy), 0);
    // Moves one coordinate of the copy's last control point, which also shows that the copy has
    // its own points.
    copy->bs0->prev->noden->Pw[1] = 1;
    EXPECT_EQ(ag_compare(c, copy), 506);
    EXPECT_EQ(ag_child(c, 1), b);
    EXPECT_EQ(ag_child(c, -1), b);
    EXPECT_GT(ag_size(c), 2 * sizeof(AG_SPLINE));
    AG_BOX* box = ag_box_of(c);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->max[0], 3);
    const double V[2] = {1, 1};
    // The box was built before the move, so this checks that translating keeps the stored box
    // current: 3 + 1 = 4.
    EXPECT_EQ(ag_translate(c, V), 0);
    EXPECT_EQ(c->box->max[0], 4);
    ag_free(&copy);
    ag_free(&c);
}

TEST_F(CurveFixture, FormOfRingsWithGaps) {
    // Here the parameters join at 1 but the points are 1e-3 apart, which makes the form -1.
    AG_CURVE* c = ring({line(0, 1, 0, 0, 1, 0), line(1, 2, 1, 1e-3, 2, 0)});
    EXPECT_EQ(ag_curve_form(c), -1);
    EXPECT_EQ(ag_domain(c, nullptr), -1);
    ag_free(&c);
    // The ends coincide exactly, yet the form is 0 and not 1: at a size of 1e-7 the ring does not
    // count as closed.
    AG_CURVE* tiny = ring({line(0, 1, 0, 0, 1e-7, 0), line(1, 2, 1e-7, 0, 0, 0)});
    EXPECT_EQ(ag_curve_form(tiny), 0);
    ag_free(&tiny);
    EXPECT_EQ(ag_curve_count_splines(nullptr), 0);
}

TEST_F(CurveFixture, ThreeLocationConventions) {
    AG_SPLINE* bs = agtest::spline(2, 3, {0, 0, 1, 2, 3, 3}, {}, 1);
    AG_CNODE* left = bs->node0;   // span [0, 1]
    AG_CNODE* right = left->next; // span [1, 2]
    bs->node = left;
    // 1.0 belongs to both [0, 1] and [1, 2], so the result of this lookup depends on the cursor
    // set just before.
    EXPECT_EQ(ag_spline_locate_span(1.0, bs), 1);
    EXPECT_EQ(bs->node, left); // closed: the cursor stays
    EXPECT_EQ(ag_spline_locate_span_right(1.0, bs), 1);
    EXPECT_EQ(bs->node, right);
    EXPECT_EQ(ag_spline_locate_span_left(1.0, bs), 1);
    EXPECT_EQ(bs->node, left);
    // Outside the knots the lookups return 0 but still move the cursor to the nearest end span,
    // here [2, 3].
    EXPECT_EQ(ag_spline_locate_span(7, bs), 0);
    EXPECT_EQ(bs->node, bs->noden->prev);
    EXPECT_EQ(ag_spline_locate_span(-1, bs), 0);
    EXPECT_EQ(bs->node, bs->node0);
    EXPECT_EQ(ag_spline_num_spans(bs), 3);
    EXPECT_EQ(ag_spline_last_point(bs)[0], 4);

    // find_span wraps on a closed spline and writes the parameter back.
    AG_SPLINE* loop = agtest::spline(1, 4, {0, 1, 2, 3, 4}, {0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, 2);
    loop->form = -2;
    double t = 4 + 0.25 * 4;
    AG_CNODE* nd = ag_spline_find_span(loop, &t);
    EXPECT_EQ(t, 1);
    EXPECT_EQ(*nd->t, 1);
    t = 4;
    // The end value 4 goes to the first span, not to [3, 4].
    EXPECT_EQ(*ag_spline_find_span(loop, &t)->t, 0);
    ag_free(&loop);
    ag_free(&bs);
}

TEST_F(CurveFixture, CurveLocationFindsSplines) {
    AG_CURVE* c = ring({line(0, 1, 0, 0, 1, 0), line(1, 2, 1, 0, 2, 0), line(2, 3, 2, 0, 3, 0)});
    EXPECT_EQ(ag_curve_locate_spline(2.5, c), 1);
    EXPECT_EQ(c->bs, c->bs0->prev);
    // The cursor is not checked here, since 1.0 lies on two splines and this lookup does not
    // promise either.
    EXPECT_EQ(ag_curve_locate_spline(1.0, c), 1);
    EXPECT_EQ(ag_curve_locate_spline_right(1.0, c), 1);
    EXPECT_EQ(c->bs, c->bs0->next);
    EXPECT_EQ(ag_curve_locate_spline_left(1.0, c), 1);
    EXPECT_EQ(c->bs, c->bs0);
    EXPECT_EQ(ag_curve_locate_spline(9, c), 0);
    double t = 2.0;
    EXPECT_EQ(ag_curve_locate_param(c, &t), 1);
    EXPECT_EQ(c->bs, c->bs0->prev); // a join goes to the later spline
    t = 5;
    EXPECT_EQ(ag_curve_locate_param(c, &t), 0);
    double P[2];
    AG_OUT_NODE e{nullptr, nullptr, P};
    EXPECT_EQ(ag_curve_eval_located(5, 0, c, &e), 0);
    // On these lines x equals t, so 5 shows a straight extension and not a stop at 3.
    EXPECT_EQ(P[0], 5); // the last span extended
    ag_free(&c);
}

TEST_F(CurveFixture, ReparametrisationKeepsSharing) {
    AG_SPLINE* bs = agtest::spline(3, 2, {}, {0, 1, 2, 3, 4}, 1);
    ag_spline_reparam(bs, 10, 20);
    EXPECT_EQ(*bs->node0->t, 10);
    EXPECT_EQ(*bs->node0->next->t, 15);
    EXPECT_EQ(*bs->noden->t, 20);
    // The repeated knot before `node0` must move with it.
    EXPECT_EQ(*bs->node0->prev->t, 10);
    ag_spline_knots_to_unit(bs);
    // The middle knot goes from 15 to (15 - 10) / 10 = 0.5, then on [-1, 1] to -1 + 0.5 * 2 = 0.
    EXPECT_EQ(*bs->node0->next->t, 0.5);
    ag_spline_knots_from_unit(bs, -1, 1);
    EXPECT_EQ(*bs->node0->next->t, 0);
    EXPECT_EQ(ag_spline_polygon_length(bs), 4);
    // A zero-length domain is left unchanged.
    *bs->noden->t = *bs->node0->t;
    // Scaling would divide by the zero length, so the middle knot is kept to show that nothing
    // moved.
    double before = *bs->node0->next->t;
    ag_spline_reparam(bs, 0, 5);
    EXPECT_EQ(*bs->node0->next->t, before);
    ag_free(&bs);
}

namespace {

// A stand-in point class (identifier 7) with a stream entry of its own.
struct TestPoint {
    // The generic calls get an untyped pointer, so the object carries its class identifier.
    int id;
    double x;
};
AG_CLASS_RECORD pointRecord() {
    AG_CLASS_RECORD r{};
    r.name = "AG_POINT";
    r.create = []() -> void* {
        auto* p = static_cast<TestPoint*>(ag_alloc(sizeof(TestPoint)));
        *p = TestPoint{AG_POINT_ID, 0};
        return p;
    };
    r.free = [](void** obp) {
        ag_dealloc(obp, sizeof(TestPoint));
        return 0;
    };
    r.write = [](void* ob, void* stream) {
        return ag_fwrite_doubles(&static_cast<TestPoint*>(ob)->x, 1, stream) == 1 ? 0 : -1;
    };
    // Fills in `x` alone; the identifier was already set by `create`. A short read gives -1.
    r.read = [](void* stream, void* ob) {
        return ag_fread_doubles(&static_cast<TestPoint*>(ob)->x, 1, stream) == 1 ? 0 : -1;
    };
    return r;
}

} // namespace

TEST_F(CurveFixture, StreamsRoundTripAndRejectForeignMembers) {
    agtest::StreamHooks hooks;
    AG_CURVE* c = ring({line(0, 1, 0, 0, 1, 0), line(1, 2, 1, 0, 2, 1)});
    agtest::ByteStream s;
    ASSERT_EQ(ag_write(c, &s), 0);
    auto* back = static_cast<AG_CURVE*>(ag_read(&s));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ag_compare(c, back), 0);
    EXPECT_EQ(back->bs0->prev->next, back->bs0);
    ag_free(&back);

    AG_CLASS_RECORD rec = pointRecord();
    // `rec` is declared first so that it outlives the guard holding its address.
    agtest::ClassOverride guard(AG_POINT_ID, AG_GOB_ID, &rec);
    TestPoint pt{AG_POINT_ID, 3};
    agtest::ByteStream mixed;
    // Builds a curve stream by hand: class name, closing zero byte, three integers, then the
    // members. The second member is a point, which must make the whole read fail.
    for (char ch : std::string("AG_CURVE"))
        mixed.bytes.push_back(static_cast<unsigned char>(ch));
    mixed.bytes.push_back(0);
    int head[3] = {2, 0, 2};
    ag_fwrite_ints(head, 3, &mixed);
    ag_write(c->bs0, &mixed);
    ag_write(&pt, &mixed);
    ag_box_write(nullptr, 2, &mixed);
    // Counting starts after the curve and the stream exist, so a live count of 0 shows that the
    // failed read released everything it had allocated, including the spline that preceded the
    // point.
    agtest::CountingAlloc alloc;
    EXPECT_EQ(ag_read(&mixed), nullptr);
    EXPECT_EQ(alloc.live(), 0);
    ag_free(&c);
}
