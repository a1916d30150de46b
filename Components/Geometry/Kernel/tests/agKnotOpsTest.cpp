/*
 * Checks that inserting and removing spline knots changes the node list as intended while the
 * curve itself stays put. Most tests build a small spline, sample position and first derivative,
 * edit the knots, and compare the samples again; others read the nodes directly for knot values,
 * shared knot storage and the span count n. Nodes before node0 carry only knots, while those from
 * node0 on also carry control data, so the walks differ in where they start. The last test runs
 * two routes to the same insertion side by side and requires equal results from every starting
 * node.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Start-up is all the fixture does; each test owns its splines and frees them itself.
struct KnotFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

// Builds a cubic with n spans of random length between 0.5 and 1.5. The two extra zeros and the
// first loop value give the start knot multiplicity 3, and the end is treated the same way, for n
// + 5 knots and n + 3 control points. A rational spline gets a positive weight after the
// coordinates of each point. The seed is fixed by the caller, so a failure can be repeated.
AG_SPLINE* knotRandomCubic(int n, int dim, bool rational, unsigned seed) {
    agtest::Random rnd(seed);
    std::vector<double> knots;
    for (int i = 0; i < 2; ++i)
        knots.push_back(0);
    double t = 0;
    for (int i = 0; i <= n; ++i) {
        knots.push_back(t);
        t += rnd.next(0.5, 1.5);
    }
    double end = knots.back();
    for (int i = 0; i < 2; ++i)
        knots.push_back(end);
    std::vector<double> pts;
    for (int i = 0; i < n + 3; ++i) {
        for (int k = 0; k < dim; ++k)
            pts.push_back(rnd.next(-3, 3));
        if (rational)
            pts.push_back(rnd.next(0.5, 2));
    }
    return agtest::spline(3, n, knots, pts, dim, rational);
}

struct Sample {
    double t;
    std::vector<double> P, D;
};

// Records position and first derivative at parameters spread over the domain. Samples are kept by
// parameter value, so they can be compared after an edit that changes the knots but not the
// domain.
std::vector<Sample> sample(AG_SPLINE* bs, int count) {
    double d[2];
    ag_domain(bs, d);
    std::vector<Sample> out;
    for (double t : agtest::params(d[0], d[1], count)) {
        auto v = agtest::evalAt(bs, t, 1);
        out.push_back({t, v[0], v[1]});
    }
    return out;
}

// Evaluates at the stored parameters and keeps the single worst deviation. Dividing by 1 +
// |reference| makes the bound relative for large values and absolute near zero: a difference of
// 4e-12 on a value of 3 counts as 1e-12.
void expectSame(AG_SPLINE* bs, const std::vector<Sample>& before, double rel) {
    double worst = 0;
    for (const Sample& s : before) {
        auto v = agtest::evalAt(bs, s.t, 1);
        for (int i = 0; i < bs->dim; ++i) {
            worst = std::max(worst, std::fabs(v[0][i] - s.P[i]) / (1 + std::fabs(s.P[i])));
            worst = std::max(worst, std::fabs(v[1][i] - s.D[i]) / (1 + std::fabs(s.D[i])));
        }
    }
    EXPECT_LE(worst, rel);
}

// Flattens the control data in list order from node0, weights included. Starting at node0 matters,
// because the nodes before it hold no control data to read.
std::vector<double> controlData(AG_SPLINE* bs) {
    std::vector<double> out;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next)
        out.insert(out.end(), nd->Pw.get(), nd->Pw.get() + ag_spline_width(bs));
    return out;
}

} // namespace

TEST_F(KnotFixture, InsertionToFullMultiplicityKeepsTheShape) {
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational ? "rational" : "polynomial");
        AG_SPLINE* bs = knotRandomCubic(5, 3, rational, rational ? 11 : 3);
        ASSERT_NE(bs, nullptr);
        auto before = sample(bs, 1000);
        agtest::Random rnd(99);
        double d[2];
        ag_domain(bs, d);
        int totalInserted = 0;
        for (int i = 0; i < 8; ++i) {
            // Staying 0.1 away from both ends keeps every request inside the domain, where there
            // is room for new knots.
            double t = rnd.next(d[0] + 0.1, d[1] - 0.1);
            // The multiplicities run 1, 2, 3, 1, 2, 3, 1, 2, so 15 copies are requested in all. A
            // total above 8 shows that repeated copies really went in and not just one per call.
            totalInserted += ag_spline_insert_knot(t, 1 + i % 3, bs, AG_TOL_T);
        }
        EXPECT_GT(totalInserted, 8);
        EXPECT_EQ(ag_check(bs), 0);
        expectSame(bs, before, 1e-12);
        ag_free(&bs);
    }
}

TEST_F(KnotFixture, InsertionIntoABezierAndSnapping) {
    AG_SPLINE* bs = agtest::spline(3, 1, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 2, 2, -1, 3, 1}, 2);
    bs->ctype = AG_CTYPE_BEZIER;
    auto before = sample(bs, 200);
    // Three copies of 0.5 split the single span at full multiplicity. n counts zero-length spans
    // too, so it goes from 1 to 4, and the Bezier mark is cleared because one span no longer
    // describes the curve.
    EXPECT_EQ(ag_spline_insert_knot(0.5, 3, bs, AG_TOL_T), 3);
    EXPECT_EQ(bs->n, 4);
    EXPECT_EQ(bs->ctype, 0);
    AG_CNODE* a = bs->node0->next;
    EXPECT_EQ(*a->t, 0.5);
    // Nodes with equal knots share one stored value, so the pointers are compared and not just the
    // numbers. Changing a knot through one such node changes it for the others.
    EXPECT_EQ(a->t, a->next->t);
    EXPECT_EQ(a->next->t, a->next->next->t);
    expectSame(bs, before, 1e-13);
    ag_free(&bs);

    AG_SPLINE* s = agtest::spline(2, 2, {0, 0, 0.5, 1, 1}, {0, 0, 1, 1, 2, 0, 3, 1}, 2);
    double tol = 1e-6;
    // The request lies within tol of the knot 0.5 and snaps to it. That knot already has
    // multiplicity 1 and the degree is 2, so one of the two requested copies fits, and the stored
    // value stays exactly 0.5.
    EXPECT_EQ(ag_spline_insert_knot(0.5 + tol / 2, 2, s, tol), 1);
    EXPECT_EQ(s->node0->next->t, s->node0->next->next->t);
    EXPECT_EQ(*s->node0->next->next->t, 0.5);
    // Both requests snap to an end knot, which already has multiplicity 2, the degree, so nothing
    // is added.
    EXPECT_EQ(ag_spline_insert_knot(tol / 2, 1, s, tol), 0);
    EXPECT_EQ(ag_spline_insert_knot(1 - tol / 2, 1, s, tol), 0);
    EXPECT_EQ(ag_spline_insert_knot(std::nan(""), 1, s, tol), 0);
    ag_free(&s);
}

TEST_F(KnotFixture, InsertionStopsAtTheDegree) {
    // Asked for more than the degree, a new knot and an existing one both
    // end at multiplicity m, the shape kept and the spline checking clean.
    const struct {
        const char* what;
        int k;
        std::vector<double> knots;
        int inserted;
    } cases[] = {
        {"new knot, k = 4", 4, {0, 0, 0, 1, 1, 1}, 3},
        {"new knot, k = 100", 100, {0, 0, 0, 1, 1, 1}, 3},
        {"simple knot, k = 5", 5, {0, 0, 0, 0.5, 1, 1, 1}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A cubic with n spans takes n + 5 knots, so 6 knots give n = 1 and 7 give n = 2, with n +
        // 3 control points.
        const int n = int(c.knots.size()) - 5;
        std::vector<double> points;
        for (int i = 0; i < n + 3; ++i)
            points.insert(points.end(), {double(i), double(i % 2)});
        AG_SPLINE* bs = agtest::spline(3, n, c.knots, points, 2);
        ASSERT_NE(bs, nullptr);
        auto before = sample(bs, 100);
        // The answer is the number of copies that went in, not the number requested: the simple
        // knot at 0.5 has room for 3 - 1 = 2 more.
        EXPECT_EQ(ag_spline_insert_knot(0.5, c.k, bs, AG_TOL_T), c.inserted);
        EXPECT_EQ(ag_check(bs), 0);
        expectSame(bs, before, 1e-12);
        ag_free(&bs);
    }
}

TEST_F(KnotFixture, PeriodicInsertionAtTheSeam) {
    // A periodic cubic: uniform knots -2 .. 8 and wrapped control points.
    const int n = 6;
    std::vector<double> knots;
    for (int i = -2; i <= n + 2; ++i)
        knots.push_back(i);
    std::vector<double> pts;
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n;
        pts.push_back(std::cos(a) * (1 + 0.3 * (i % 2)));
        pts.push_back(std::sin(a));
    }
    // Points 6 to 8 repeat points 0 to 2. A cubic span draws on four control points, so the last
    // span needs these three to continue smoothly into the first.
    for (int i = 0; i < 3; ++i) {
        pts.push_back(pts[static_cast<size_t>(2 * i)]);
        pts.push_back(pts[static_cast<size_t>(2 * i + 1)]);
    }
    AG_SPLINE* bs = agtest::spline(3, n, knots, pts, 2);
    ASSERT_NE(bs, nullptr);
    // After form is set to -2, ag_spline_form must answer 2, the value that stands for a periodic
    // spline here.
    bs->form = -2;
    ASSERT_EQ(ag_spline_form(bs), 2);
    auto before = sample(bs, 1000);
    // 0.4 lies in the first span and 5.7 in the last. Both spans use control points that are
    // repeated across the seam, so an insertion has to keep the two copies in step.
    EXPECT_GT(ag_spline_insert_knot(0.4, 1, bs, AG_TOL_T), 0);
    EXPECT_GT(ag_spline_insert_knot(5.7, 2, bs, AG_TOL_T), 0);
    expectSame(bs, before, 1e-12);
    // Setting -2 again makes the check judge the edited knots and points instead of reading back
    // an answer stored before the insertions.
    bs->form = -2;
    EXPECT_EQ(ag_spline_form(bs), 2);
    // The knots after noden repeat those after node0 shifted by the period.
    double p = *bs->noden->t - *bs->node0->t;
    AG_CNODE* a = bs->node0;
    AG_CNODE* b = bs->noden;
    for (int i = 0; i < 2; ++i) {
        a = a->next;
        b = b->next;
        EXPECT_NEAR(*b->t, *a->t + p, 1e-12);
        EXPECT_EQ(b->Pw[0], a->Pw[0]);
    }
    EXPECT_EQ(ag_check(bs), 0);
    ag_free(&bs);
}

TEST_F(KnotFixture, RemovalRestoresAndRefusesShape) {
    AG_SPLINE* bs = knotRandomCubic(4, 2, false, 5);
    std::vector<double> before = controlData(bs);
    // The answer must be 1 before going on, since the removal below acts on the current node that
    // this insertion sets.
    ASSERT_EQ(ag_spline_insert_knot(1.7, 1, bs, AG_TOL_T), 1);
    // The inserted knot is the node insertion left current.
    EXPECT_EQ(*bs->node->t, 1.7);
    EXPECT_EQ(ag_spline_remove_knot(bs, 1e-12, 1), 1);
    std::vector<double> after = controlData(bs);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 1e-12);
    // A knot that carries shape is refused and nothing changes.
    bs->node = bs->node0->next->next;
    // The snapshot is taken after the removal, because the refusals below are compared exactly and
    // the round trip above is equal only to within 1e-12.
    std::vector<double> shaped = controlData(bs);
    int n = bs->n;
    EXPECT_EQ(ag_spline_remove_knot(bs, 1e-12, 0), 0);
    EXPECT_EQ(ag_spline_remove_knot(bs, 1e-12, 1), 0);
    EXPECT_EQ(controlData(bs), shaped);
    EXPECT_EQ(bs->n, n);
    EXPECT_EQ(ag_spline_remove_knot(bs, 1e-12, 7), 0);
    bs->node = bs->node0;
    // The tolerance is so large that no deviation could cause the refusal; the end knot is turned
    // down for its position.
    EXPECT_EQ(ag_spline_remove_knot(bs, 1e12, 1), 0); // the end knot
    EXPECT_EQ(ag_spline_remove_knots(bs, 0), 0);
    EXPECT_EQ(bs->node, bs->node0);
    ag_free(&bs);

    // One occurrence of a double knot leaves a simple knot.
    AG_SPLINE* d = knotRandomCubic(4, 2, false, 8);
    ag_spline_insert_knot(2.2, 2, d, AG_TOL_T);
    d->node = d->node0;
    // The exact comparison works because insertion stores 2.2 unchanged. The walk stops at the
    // first of the two nodes that share it.
    while (*d->node->t != 2.2)
        d->node = d->node->next;
    EXPECT_EQ(ag_spline_remove_knot(d, 1e-9, 1), 1);
    EXPECT_EQ(*d->node->t, 2.2);
    EXPECT_NE(d->node->next->t, d->node->t);
    // The remaining copy carries no shape either, so it goes too: n went from 4 to 6 with the
    // double knot and is now back at 4.
    EXPECT_EQ(ag_spline_remove_knots(d, 1e-9), 1);
    EXPECT_EQ(d->n, 4);
    ag_free(&d);

    // A rational removal whose weight would fall below zero is refused.
    AG_SPLINE* r = knotRandomCubic(3, 2, true, 12);
    ag_spline_insert_knot(1.2, 1, r, AG_TOL_T);
    // For a plane rational spline Pw[2] is the weight. Neighbouring weights of 1e-3 and 50 are set
    // so that undoing the insertion would need a negative one, and the huge tolerance leaves that
    // as the reason for the refusal.
    for (AG_CNODE* nd = r->node0; nd != nullptr; nd = nd->next)
        nd->Pw[2] = 1;
    r->node->prev->Pw[2] = 1e-3;
    r->node->Pw[2] = 50;
    EXPECT_EQ(ag_spline_remove_knot(r, 1e12, 2), 0);
    ag_free(&r);
}

TEST_F(KnotFixture, PeriodicRefitWaitsForTheFittingService) {
    AG_SPLINE* bs = knotRandomCubic(2, 2, false, 4);
    bs->form = 2;
    bs->node = bs->node0->next;
    EXPECT_EQ(ag_spline_remove_knot_refit(bs), 0);
    ag_free(&bs);
}

TEST_F(KnotFixture, EndsTrimsAndMultiplicities) {
    AG_SPLINE* bs = agtest::spline(3, 4, {0, 0, 0, 0, 1, 2, 2, 2, 2}, {}, 1);
    ASSERT_EQ(bs, nullptr); // four equal knots exceed the degree
    // Build the degenerate start directly: five spans, the first zero-length.
    AG_SPLINE* d = agtest::spline(3, 4, {}, {0, 1, 2, 3, 4, 5, 6}, 1);
    *d->node0->next->t = 0;
    int n = d->n;
    EXPECT_EQ(ag_spline_trim_degenerate_ends(d), 1);
    EXPECT_EQ(d->n, n - 1);
    EXPECT_EQ(d->node0->Pw[0], 1);
    ag_free(&d);

    // The start knots 0, 0.5 and 1 do not coincide, although the end knots do.
    AG_SPLINE* u = agtest::spline(3, 3, {0, 0.5, 1, 1.5, 2, 3, 3, 3}, {}, 1);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(ag_spline_check_ends(u, 2), 1);
    EXPECT_EQ(ag_spline_check_ends(nullptr, 0), 1);
    ag_free(&u);
}

TEST_F(KnotFixture, StructureOnlyInsertion) {
    AG_SPLINE* bs = agtest::spline(2, 2, {}, {0, 1, 2, 3}, 1);
    EXPECT_EQ(ag_spline_insert_knot_nodes(0.5, 2, bs), 2);
    EXPECT_EQ(bs->n, 4);
    AG_CNODE* a = bs->node0->next;
    EXPECT_EQ(*a->t, 0.5);
    EXPECT_EQ(a->t, a->next->t);
    // The caller fills the new control data; give it values to free cleanly.
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next)
        nd->Pw[0] = 0;
    // The value is within tolerance of the start knot, so no node is added and no control data is
    // left to fill.
    EXPECT_EQ(ag_spline_insert_knot_nodes(1e-12, 1, bs), 0);
    ag_free(&bs);
}

TEST_F(KnotFixture, KnotBuildersWorkedValues) {
    AG_SPLINE* u = ag_spline_alloc(1, nullptr, nullptr, 0, 3, 3, 0, 0);
    ag_knots_uniform(0, 3, u);
    std::vector<double> knots;
    for (AG_CNODE* nd = ag_spline_first_node(u); nd != nullptr; nd = nd->next)
        knots.push_back(*nd->t);
    EXPECT_EQ(knots, (std::vector<double>{0, 0, 0, 1, 2, 3, 3, 3}));
    // The leading nodes share the knot storage of node0, which is how its multiplicity of 3 is
    // recognised.
    EXPECT_EQ(ag_spline_first_node(u)->t, u->node0->t);
    EXPECT_EQ(ag_knot_multiplicity(u->node0), 3);
    EXPECT_EQ(ag_knot_multiplicity(u->node0->next), 1);
    ag_free(&u);

    double p0[3] = {0, 0, 0}, p1[3] = {1, 0, 1e-11}, p2[3] = {1, 4, 1};
    // The nodes are declared last to first because each one takes the address of its successor.
    AG_PNODE c{nullptr, nullptr, p2}, b{&c, nullptr, p1}, a{&b, nullptr, p0};
    AG_SPLINE* s = ag_spline_alloc(2, nullptr, nullptr, 0, 2, 2, 0, 0);
    ag_knots_from_points(s, &a, 2);
    // In the first two coordinates the chords are 1 and 4 long, so the end knot is 5. The interior
    // knot is 5/3, a third of that range, and not 1, the length reached at the middle point.
    EXPECT_DOUBLE_EQ(*s->node0->next->t, 5.0 / 3);
    EXPECT_DOUBLE_EQ(*s->noden->t, 5);
    ag_free(&s);
    s = ag_spline_alloc(2, nullptr, nullptr, 0, 2, 2, 0, 0);
    ag_knots_from_points(s, &a, 3); // parameters 0, 1e-11, 1: uniform
    EXPECT_EQ(*s->node0->next->t, 1);
    EXPECT_EQ(*s->noden->t, 2);
    ag_free(&s);
    double q0[2] = {0, 0}, q1[2] = {0, 0}, q2[2] = {3, 4};
    AG_PNODE z{nullptr, nullptr, q2}, y{&z, nullptr, q1}, x{&y, nullptr, q0};
    s = ag_spline_alloc(2, nullptr, nullptr, 0, 2, 2, 0, 0);
    ag_knots_from_points(s, &x, 0);
    // The first two points coincide, so their chord of 0 is replaced by AG_TOL_PT, which keeps the
    // knots increasing; the chord of 5 then follows.
    EXPECT_EQ(*s->node0->next->t, AG_TOL_PT);
    EXPECT_EQ(*s->noden->t, AG_TOL_PT + 5);
    ag_free(&s);

    AG_SPLINE* g = agtest::spline(3, 1, {}, {}, 1);
    int count = 0;
    // Without an array from the caller the function allocates one and reports its length. For
    // knots 0,0,0,1,1,1 each value is the mean of three successive knots: 0, 1/3, 2/3, 1.
    double* gr = ag_spline_greville(g, nullptr, &count);
    ASSERT_EQ(count, 4);
    EXPECT_DOUBLE_EQ(gr[1], 1.0 / 3);
    EXPECT_DOUBLE_EQ(gr[3], 1);
    ag_dbl_free(&gr, 4);
    double fixed[3];
    double* fp = fixed;
    // Four values are needed, so an array declared to hold three is refused.
    count = 3;
    EXPECT_EQ(ag_spline_greville(g, &fp, &count), nullptr);
    ag_free(&g);

    const double vals[3] = {0, 1, 3};
    int c2 = 0;
    // Each of the two intervals is cut in half: 0, 0.5, 1, 2, 3, which is 2 * 2 + 1 values.
    double* sub = ag_params_subdivide(nullptr, &c2, vals, 3, 2);
    ASSERT_EQ(c2, 5);
    EXPECT_EQ(sub[1], 0.5);
    EXPECT_EQ(sub[3], 2);
    ag_dbl_free(&sub, 5);
}

namespace {

// Everything an insertion leaves that a caller can read: its answer, the
// knots and control data bit for bit, the current span as a node index, and
// the box as stored (absent, not computed, or its corners).
std::vector<double> knotOpsInsertedState(AG_SPLINE* bs, int answer) {
    std::vector<double> out{double(answer), double(bs->n), double(bs->form), double(bs->ctype)};
    int index = 0, nodeIndex = -1;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next, ++index) {
        if (nd == bs->node)
            nodeIndex = index;
        out.push_back(nd->t != nullptr ? *nd->t : -1e300);
        if (nd->Pw != nullptr)
            out.insert(out.end(), nd->Pw.get(), nd->Pw.get() + ag_spline_width(bs));
    }
    // The current node is stored as a position, since pointers would differ between two copies of
    // one spline; -1 means no current node.
    out.push_back(nodeIndex);
    out.push_back(bs->box == nullptr ? 0 : ag_box_valid(bs->box) ? 1 : 2);
    if (bs->box != nullptr && ag_box_valid(bs->box)) {
        out.insert(out.end(), bs->box->min, bs->box->min + bs->dim);
        out.insert(out.end(), bs->box->max, bs->box->max + bs->dim);
    }
    return out;
}

// Lists the nodes from the very first, the leading ones included, so that one index picks
// corresponding nodes in two copies.
std::vector<AG_CNODE*> knotOpsNodes(AG_SPLINE* bs) {
    std::vector<AG_CNODE*> out;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        out.push_back(nd);
    return out;
}

// A periodic cubic as in the seam test: uniform knots and wrapped points.
AG_SPLINE* knotOpsPeriodicCubic() {
    const int n = 6;
    std::vector<double> knots;
    for (int i = -2; i <= n + 2; ++i)
        knots.push_back(i);
    std::vector<double> pts;
    for (int i = 0; i < n + 3; ++i) {
        // Reducing i by n before computing makes points 6 to 8 equal to points 0 to 2 bit for bit,
        // with no rounding difference between angles a full turn apart.
        double a = 2 * M_PI * (i % n) / n;
        pts.push_back(std::cos(a) * (1 + 0.3 * ((i % n) % 2)));
        pts.push_back(std::sin(a));
    }
    AG_SPLINE* bs = agtest::spline(3, n, knots, pts, 2);
    if (bs != nullptr)
        bs->form = -2;
    return bs;
}

} // namespace

TEST_F(KnotFixture, InsertionIgnoresTheStartingSpanAndClassifiesAsTheFullForm) {
    // The insertions ask only whether the form is periodic and leave the
    // current span where the caller had it, where they used to evaluate
    // both end points first (which moved it). The answer, the stored box
    // and the inserted copy must be those of the full classification, from
    // any starting node.
    struct Entry {
        const char* what;
        int (*was)(double t, int k, AG_SPLINE* bs); ///< the full classification first
        int (*is)(double t, int k, AG_SPLINE* bs);
    };
    const Entry entries[] = {
        {"inserted",
         [](double t, int k, AG_SPLINE* bs) {
             ag_form_classify(bs, AG_TOL_T, AG_TOL_PT);
             return ag_spline_insert_knot(t, k, bs, AG_TOL_T);
         },
         [](double t, int k, AG_SPLINE* bs) { return ag_spline_insert_knot(t, k, bs, AG_TOL_T); }},
        {"added",
         [](double t, int k, AG_SPLINE* bs) {
             // The classification decides which insertion runs, so the periodic and the basic one
             // are both compared with what ag_spline_add_knot picks by itself.
             return ag_form_classify(bs, AG_TOL_T, AG_TOL_PT) == 2
                        ? ag_spline_insert_knot_periodic(t, k, bs, AG_TOL_T)
                        : ag_spline_insert_knot_basic(t, k, bs, AG_TOL_T);
         },
         [](double t, int k, AG_SPLINE* bs) { return ag_spline_add_knot(t, k, bs); }},
    };
    struct Case {
        const char* what;
        std::function<AG_SPLINE*()> make;
    };
    const Case cases[] = {
        {"open cubic", [] { return knotRandomCubic(6, 3, false, 7); }},
        {"weighted rational cubic", [] { return knotRandomCubic(6, 2, true, 8); }},
        {"homogeneous rational cubic",
         [] {
             AG_SPLINE* bs = knotRandomCubic(6, 3, true, 9);
             ag_spline_to_homogeneous(bs);
             return bs;
         }},
        {"closed cubic, ends meeting",
         [] {
             AG_SPLINE* bs = knotRandomCubic(6, 2, false, 10);
             // Two steps past noden lies the last control point. Copying the first point onto it
             // makes the ends meet in position, without the wrapped knots and points of a periodic
             // spline.
             AG_CNODE* last = ag_cnode_step(bs->noden, bs->m - 1);
             ag_v_copy(bs->node0->Pw, last->Pw, 2);
             return bs;
         }},
        {"periodic cubic", [] { return knotOpsPeriodicCubic(); }},
        {"double and triple interior knots",
         [] {
             std::vector<double> pts;
             for (int i = 0; i < 9; ++i)
                 pts.insert(pts.end(), {double(i), double((i * 7) % 5)});
             return agtest::spline(3, 6, {0, 0, 0, 1, 2, 2, 3, 3, 3, 5, 5, 5}, pts, 2);
         }},
        {"shorter than the point tolerance",
         [] {
             // The coordinates differ by at most 5e-13, far below AG_TOL_PT, so the end points
             // coincide within tolerance even though the spline was not built as periodic.
             std::vector<double> pts;
             for (int i = 0; i < 6; ++i)
                 pts.insert(pts.end(), {1 + 1e-13 * i, 2 - 1e-13 * i});
             return agtest::spline(3, 3, {0, 0, 0, 1, 2, 3, 3, 3}, pts, 2);
         }},
        {"box stored beforehand",
         [] {
             AG_SPLINE* bs = knotRandomCubic(6, 3, false, 11);
             ag_spline_box(bs);
             return bs;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AG_SPLINE* bs = c.make();
        ASSERT_NE(bs, nullptr);
        // Every knot exactly (the ends and repeated ones included), beside
        // the knots within the tolerance, and inside the first, last and a
        // middle span.
        std::vector<double> ts;
        for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
            ts.push_back(*nd->t);
            ts.push_back(*nd->t - AG_TOL_T / 2);
            ts.push_back(*nd->t + AG_TOL_T / 2);
            // The nodes after noden repeat the end of the domain or lie beyond it, so the walk
            // ends here, before the span test looks at the next node.
            if (nd == bs->noden)
                break;
            if (*nd->next->t > *nd->t)
                ts.push_back(0.5 * (*nd->t + *nd->next->t));
        }
        for (double t : ts)
            for (int k : {1, 3}) {
                SCOPED_TRACE(testing::Message() << "t = " << t << ", k = " << k);
                // Before any insertion: the periodic answer and the box the
                // full classification stores.
                AG_SPLINE* full = ag_spline_dup(bs);
                AG_SPLINE* quick = ag_spline_dup(bs);
                ASSERT_NE(full, nullptr);
                ASSERT_NE(quick, nullptr);
                quick->node = nullptr;
                const int form = ag_form_classify(full, AG_TOL_T, AG_TOL_PT);
                EXPECT_EQ(ag_form_is_periodic(quick, AG_TOL_T, AG_TOL_PT), form == 2 ? 1 : 0);
                EXPECT_EQ(quick->node, nullptr);
                // Classification moves the current span, which the quick query must not do. The
                // pointer is cleared so that the two states can be compared on everything else,
                // and put back afterwards.
                AG_CNODE* classified = full->node;
                full->node = nullptr;
                EXPECT_EQ(knotOpsInsertedState(quick, 0), knotOpsInsertedState(full, 0));
                full->node = classified;
                ag_free(&quick);
                ag_free(&full);
                // From every starting node and from none: the insertion as
                // it was, after the full classification moved the span, and
                // as it is. A knot that goes in leaves the same copy from any
                // start.
                const size_t count = knotOpsNodes(bs).size();
                for (const Entry& entry : entries) {
                    SCOPED_TRACE(entry.what);
                    std::vector<double> inserted;
                    // The extra round at start == count runs with no current node at all.
                    for (size_t start = 0; start <= count; ++start) {
                        SCOPED_TRACE(testing::Message() << "starting node " << start);
                        AG_SPLINE* was = ag_spline_dup(bs);
                        AG_SPLINE* is = ag_spline_dup(bs);
                        ASSERT_NE(was, nullptr);
                        ASSERT_NE(is, nullptr);
                        was->node = start < count ? knotOpsNodes(was)[start] : nullptr;
                        is->node = start < count ? knotOpsNodes(is)[start] : nullptr;
                        // The insertion is an argument, so it has finished before the function
                        // body reads the spline; the state is therefore the one after the edit.
                        const std::vector<double> before =
                            knotOpsInsertedState(was, entry.was(t, k, was));
                        const int r = entry.is(t, k, is);
                        const std::vector<double> now = knotOpsInsertedState(is, r);
                        EXPECT_EQ(now, before);
                        // The state includes the current node, so only insertions that added a
                        // knot are held to one common result across starting nodes.
                        if (r > 0) {
                            if (inserted.empty())
                                inserted = now;
                            EXPECT_EQ(now, inserted);
                        }
                        ag_free(&was);
                        ag_free(&is);
                    }
                }
            }
        ag_free(&bs);
    }
}
