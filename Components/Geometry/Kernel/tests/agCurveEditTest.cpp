#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

struct CurveEditFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

AG_SPLINE* editLine(double t0, double t1, double x0, double y0, double x1, double y1) {
    return agtest::spline(1, 1, {t0, t1}, {x0, y0, x1, y1}, 2);
}

// A clamped quadratic through three points on [t0, t1].
AG_SPLINE* arc(double t0, double t1, std::initializer_list<double> pts) {
    return agtest::spline(2, 1, {t0, t0, t1, t1}, pts, 2);
}

AG_CURVE* curveOf(std::initializer_list<AG_SPLINE*> splines) {
    AG_CURVE* c = nullptr;
    for (AG_SPLINE* s : splines) {
        if (c == nullptr)
            c = ag_curve_from_spline(s);
        else
            ag_curve_append_spline(c, s);
    }
    return c;
}

std::vector<double> editPointAt(void* ob, double t) {
    std::vector<double> P(static_cast<size_t>(ag_dim(ob)));
    EXPECT_GE(ag_eval_point(t, ob, P.data()), 0) << t;
    return P;
}

std::vector<double> domainOf(AG_CURVE* c) {
    double d[2] = {0, 0};
    EXPECT_EQ(ag_curve_domain(c, d), 0);
    return {d[0], d[1]};
}

// A quadratic with a double interior knot at 1 whose legs there turn by
// `degrees`; points (1, 0), (2, 0) before the knot.
AG_SPLINE* kinked(double degrees) {
    const double a = degrees * M_PI / 180.0;
    return agtest::spline(
        2, 3, {0, 0, 1, 1, 2, 2},
        {0, 0, 1, 0, 2, 0, 2 + std::cos(a), std::sin(a), 2 + 2 * std::cos(a), 2 * std::sin(a)}, 2);
}

} // namespace

TEST_F(CurveEditFixture, SplitsAtTheStartTheEndAndAJunction) {
    AG_CURVE* c = curveOf({arc(0, 1, {0, 0, 1, 1, 2, 0}), arc(1, 2, {2, 0, 3, -1, 4, 0}),
                           editLine(2, 3, 4, 0, 5, 0)});
    ASSERT_EQ(c->nbs, 3);
    AG_CURVE* ref = ag_curve_copy(c, nullptr);
    EXPECT_EQ(ag_curve_split(c, 0.5e-10), nullptr);
    EXPECT_EQ(ag_curve_split(c, 3.0 - 0.5e-10), c);
    EXPECT_EQ(c->nbs, 3);

    // At a junction: the ring is divided, no B-spline is split.
    AG_CURVE* before = ag_curve_split(c, 1.0);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->nbs, 1);
    EXPECT_EQ(c->nbs, 2);
    EXPECT_EQ(domainOf(before), (std::vector<double>{0, 1}));
    EXPECT_EQ(domainOf(c), (std::vector<double>{1, 3}));
    EXPECT_EQ(c->bs0->n, 1);

    // Inside a B-spline: both parts keep the points.
    AG_CURVE* mid = ag_curve_split(c, 1.25);
    ASSERT_NE(mid, nullptr);
    EXPECT_EQ(mid->nbs, 1);
    EXPECT_EQ(c->nbs, 2);
    for (double t : agtest::params(1, 1.25, 100)) {
        auto P = editPointAt(mid, t), Q = editPointAt(ref, t);
        EXPECT_NEAR(P[0], Q[0], 1e-12);
        EXPECT_NEAR(P[1], Q[1], 1e-12);
    }
    for (double t : agtest::params(1.25, 3, 100)) {
        auto P = editPointAt(c, t), Q = editPointAt(ref, t);
        EXPECT_NEAR(P[0], Q[0], 1e-12);
        EXPECT_NEAR(P[1], Q[1], 1e-12);
    }
    ag_free(&before);
    ag_free(&mid);
    ag_free(&c);
    ag_free(&ref);
}

TEST_F(CurveEditFixture, ReverseThenShiftKeepsTheDomain) {
    AG_CURVE* c = curveOf({arc(2, 3, {0, 0, 1, 1, 2, 0}), editLine(3, 5, 2, 0, 4, 1)});
    AG_CURVE* ref = ag_curve_copy(c, nullptr);
    ag_curve_reverse(c);
    EXPECT_EQ(domainOf(c), (std::vector<double>{-5, -2}));
    ag_curve_shift_param(c);
    EXPECT_EQ(domainOf(c), (std::vector<double>{2, 5}));
    EXPECT_EQ(ag_check(c), 0);
    for (double t : agtest::params(2, 5, 200)) {
        auto P = editPointAt(c, t), Q = editPointAt(ref, 7 - t);
        EXPECT_NEAR(P[0], Q[0], 1e-12) << t;
        EXPECT_NEAR(P[1], Q[1], 1e-12) << t;
    }
    ag_free(&c);
    ag_free(&ref);
}

TEST_F(CurveEditFixture, JoinChainsOpenCurvesAndKeepsBrokenOnes) {
    AG_CURVE* a = curveOf({editLine(0, 1, 0, 0, 1, 0)});
    AG_CURVE* b = curveOf({editLine(5, 6, 1, 0, 2, 0)});
    EXPECT_EQ(ag_curve_join(a, b), a);
    EXPECT_EQ(a->nbs, 2);
    EXPECT_EQ(b->nbs, 0);
    EXPECT_EQ(b->bs0, nullptr);
    EXPECT_EQ(domainOf(a), (std::vector<double>{0, 2}));
    ag_free(&a);
    ag_free(&b);

    AG_CURVE* c = curveOf({editLine(0, 1, 0, 0, 1, 0)});
    AG_CURVE* d = curveOf({editLine(5, 6, 3, 0, 4, 0)});
    c->form = -1;
    EXPECT_EQ(ag_curve_join(c, d), c);
    EXPECT_EQ(*c->bs0->next->node0->t, 5.0);
    EXPECT_EQ(c->form, -2);
    ag_free(&c);
    ag_free(&d);

    // A null first curve gives a copy of the second.
    AG_CURVE* e = curveOf({editLine(0, 1, 0, 0, 1, 0)});
    AG_CURVE* copy = ag_curve_join(nullptr, e);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, e);
    EXPECT_EQ(e->nbs, 1);
    ag_free(&copy);
    ag_free(&e);
}

TEST_F(CurveEditFixture, ComponentsPutPiecesInOrder) {
    agtest::CrvsListClass listClass;
    AG_SPLINE* A = editLine(0, 1, 0, 0, 1, 0);
    AG_SPLINE* B = editLine(1, 2, 1, 0, 2, 1);
    AG_SPLINE* C = editLine(2, 3, 2, 1, 3, 0);
    AG_CURVE* c = curveOf({A, C, B});
    c->form = -2;
    ASSERT_EQ(ag_curve_form(c), -1);
    AG_CRVS_LIST* list = nullptr;
    EXPECT_NE(ag_curve_components(0.0, c, 0, &list), nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->n, 1);
    EXPECT_EQ(c->nbs, 0);
    EXPECT_EQ(c->bs0, nullptr);
    auto* joined = static_cast<AG_CURVE*>(list->crvs0->ob);
    ASSERT_EQ(joined->nbs, 3);
    EXPECT_EQ(joined->bs0, A);
    EXPECT_EQ(A->next, B);
    EXPECT_EQ(B->next, C);
    EXPECT_EQ(domainOf(joined), (std::vector<double>{0, 3}));
    auto P = editPointAt(joined, 1.5);
    EXPECT_NEAR(P[0], 1.5, 1e-15);
    EXPECT_NEAR(P[1], 0.5, 1e-15);
    ag_free(&list);
    ag_free(&c);
}

TEST_F(CurveEditFixture, CornersAndCusps) {
    // Under half a degree: not a corner for the split.
    AG_CURVE* small = ag_curve_from_spline(kinked(0.3));
    EXPECT_EQ(ag_curve_split_at_corners(small), 0);
    EXPECT_EQ(small->nbs, 1);
    ag_free(&small);

    AG_CURVE* big = ag_curve_from_spline(kinked(10));
    EXPECT_EQ(ag_curve_split_at_corners(big), 1);
    EXPECT_EQ(big->nbs, 2);
    EXPECT_EQ(domainOf(big), (std::vector<double>{0, 2}));
    ag_free(&big);

    // A corner is reported at the node; a cusp is not.
    AG_SPLINE* corner = kinked(30);
    corner->node = corner->node0->next->next; // the span after the double knot
    double t = -1;
    EXPECT_EQ(ag_spline_corner_at_node(corner, &t), 1);
    EXPECT_EQ(t, 1.0);
    ag_free(&corner);
    AG_SPLINE* cusp = kinked(180);
    cusp->node = cusp->node0->next->next;
    EXPECT_EQ(ag_spline_corner_at_node(cusp, &t), 0);
    ag_free(&cusp);
}

TEST_F(CurveEditFixture, ExtractAndCutOut) {
    AG_CURVE* c = curveOf({arc(0, 1, {0, 0, 1, 1, 2, 0}), editLine(1, 2, 2, 0, 3, 0)});
    AG_CURVE* piece = ag_curve_extract(c, 0.5, 1.5);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(domainOf(piece), (std::vector<double>{0.5, 1.5}));
    for (double t : agtest::params(0.5, 1.5, 100)) {
        auto P = editPointAt(piece, t), Q = editPointAt(c, t);
        EXPECT_NEAR(P[0], Q[0], 1e-12);
        EXPECT_NEAR(P[1], Q[1], 1e-12);
    }
    AG_CURVE* rest = ag_curve_cut_out(c, 0.5, 1.5);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->nbs, 2);
    EXPECT_EQ(*rest->bs0->noden->t, 0.5);
    EXPECT_EQ(*rest->bs0->next->node0->t, 1.5);
    ag_free(&piece);
    ag_free(&rest);
    ag_free(&c);
}

TEST_F(CurveEditFixture, ExtractWhenStorageRunsOutGivesThePieceOrNone) {
    // Every allocation of the extract fails in turn, the knot insertions
    // of both cuts among them: the result is the asked-for piece or none,
    // never a piece cut where a knot failed to go in.
    AG_CURVE* c = curveOf({arc(0, 1, {0, 0, 1, 1, 2, 0}), editLine(1, 2, 2, 0, 3, 0)});
    // The curve's points are had first: evaluating it may cache on it.
    const std::vector<double> ts = agtest::params(0.5, 1.5, 20);
    std::vector<std::vector<double>> want;
    for (double t : ts)
        want.push_back(editPointAt(c, t));
    agtest::expectEachAllocationFailingInTurn(
        [&] { return ag_curve_extract(c, 0.5, 1.5); },
        [&](AG_CURVE* piece) {
            EXPECT_EQ(ag_check(piece), 0);
            EXPECT_EQ(domainOf(piece), (std::vector<double>{0.5, 1.5}));
            for (size_t i = 0; i < ts.size(); ++i) {
                auto P = editPointAt(piece, ts[i]);
                EXPECT_NEAR(P[0], want[i][0], 1e-12) << ts[i];
                EXPECT_NEAR(P[1], want[i][1], 1e-12) << ts[i];
            }
            ag_free(&piece);
        });
    ag_free(&c);
}

namespace {

// An arc on [0, 1] then a line on [1, 2]; one arc on [0, 2]; an arc, a line
// and an arc on [0, 3].
AG_CURVE* editArcThenLine() {
    return curveOf({arc(0, 1, {0, 0, 1, 1, 2, 0}), editLine(1, 2, 2, 0, 3, 0)});
}
AG_CURVE* editLongArc() {
    return curveOf({arc(0, 2, {0, 0, 1, 1, 2, 0})});
}
AG_CURVE* editArcLineArc() {
    return curveOf(
        {arc(0, 1, {0, 0, 1, 1, 2, 0}), editLine(1, 2, 2, 0, 3, 0), arc(2, 3, {3, 0, 4, 1, 5, 0})});
}

} // namespace

TEST_F(CurveEditFixture, CutOutWhenStorageRunsOutGivesTheRestOrNone) {
    // Every allocation of the cut fails in turn (the copy, both splits and
    // the join among them): the result is the curve without (a, b) or none;
    // never a part cut where a knot failed to go in, and nothing left
    // allocated.
    struct Case {
        const char* name;
        AG_CURVE* (*make)();
        double a, b;
    };
    const Case cases[] = {
        {"across a junction", editArcThenLine, 0.5, 1.5},
        {"inside one B-spline", editLongArc, 0.5, 1.5},
        {"over a whole middle B-spline", editArcLineArc, 0.5, 2.5},
        {"at a junction", editArcThenLine, 1.0, 1.5},
        {"from the start", editLongArc, 0.0, 1.5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        AG_CURVE* c = k.make();
        const std::vector<double> d = domainOf(c);
        // The points the rest must keep: outside [a, b], and a and b
        // themselves where the curve goes on past them.
        std::vector<double> ts;
        for (double t : agtest::params(d[0], d[1], 40))
            if (t < k.a || t > k.b || (t == k.a && t > d[0]) || (t == k.b && t < d[1]))
                ts.push_back(t);
        std::vector<std::vector<double>> want;
        for (double t : ts)
            want.push_back(editPointAt(c, t));
        AG_CURVE* whole = ag_curve_cut_out(c, k.a, k.b);
        ASSERT_NE(whole, nullptr);
        const int wholeSplines = whole->nbs;
        ag_free(&whole);
        agtest::expectEachAllocationFailingInTurn(
            [&] { return ag_curve_cut_out(c, k.a, k.b); },
            [&](AG_CURVE* rest) {
                EXPECT_EQ(ag_check(rest), 0);
                EXPECT_EQ(rest->nbs, wholeSplines);
                // Each point outside (a, b) lies on the B-spline of the rest
                // whose range holds its parameter, and nothing of (a, b) is
                // left.
                for (size_t i = 0; i < ts.size(); ++i) {
                    AG_SPLINE* s = rest->bs0;
                    bool found = false;
                    for (int j = 0; j < rest->nbs && !found; ++j, s = s->next) {
                        if (ts[i] < *s->node0->t - 1e-12 || ts[i] > *s->noden->t + 1e-12)
                            continue;
                        found = true;
                        auto P = editPointAt(s, ts[i]);
                        EXPECT_NEAR(P[0], want[i][0], 1e-12) << ts[i];
                        EXPECT_NEAR(P[1], want[i][1], 1e-12) << ts[i];
                    }
                    EXPECT_TRUE(found) << ts[i];
                }
                AG_SPLINE* s = rest->bs0;
                for (int j = 0; j < rest->nbs; ++j, s = s->next)
                    EXPECT_TRUE(*s->noden->t <= k.a + 1e-12 || *s->node0->t >= k.b - 1e-12)
                        << *s->node0->t << " .. " << *s->noden->t;
                ag_free(&rest);
            });
        ag_free(&c);
    }
}
