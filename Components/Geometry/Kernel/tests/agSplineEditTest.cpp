/*
 * Checks the operations that cut, join, turn round or lengthen a spline: they may rewrite its
 * nodes and knots but must leave the curve where it was. Most tests copy the spline before the
 * edit, then sample edited spline and copy over the range they share and compare coordinates.
 * Operations that should undo each other are held to exact equality of knots and stored points
 * instead. Refused edits are covered too, through a return of 0 or null.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct SplineEditFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

// A clamped cubic in the plane with n spans on [0, n], points wavy.
AG_SPLINE* editWavyCubic(int n, unsigned seed = 1) {
    agtest::Random r(seed);
    std::vector<double> knots;
    // Degree 3 stores two extra copies of each end knot, so n spans take n + 5 knots and n + 3
    // points: n = 2 gives 0 0 0 1 2 2 2 and five points.
    for (int i = 0; i < 2; ++i)
        knots.push_back(0.0);
    for (int i = 0; i <= n; ++i)
        knots.push_back(i);
    for (int i = 0; i < 2; ++i)
        knots.push_back(n);
    std::vector<double> pts;
    for (int i = 0; i < n + 3; ++i) {
        // The jitter stays below half a step, so x still rises from point to point.
        pts.push_back(i + r.next(-0.3, 0.3));
        pts.push_back(r.next(-1, 1));
    }
    return agtest::spline(3, n, knots, pts, 2);
}

std::vector<double> pointAt(void* ob, double t) {
    std::vector<double> P(static_cast<size_t>(ag_dim(ob)));
    // An ASSERT cannot be used in a function that returns a value, so a failed evaluation is
    // recorded and the caller goes on with whatever P holds.
    EXPECT_GE(ag_eval_point(t, ob, P.data()), 0) << t;
    return P;
}

void expectNear(const std::vector<double>& a, const std::vector<double>& b, double tol, double t) {
    // Stops the loop from reading past the end of b. The ASSERT leaves only this helper; the
    // calling test carries on.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], tol) << "t " << t << " coordinate " << i;
}

// Values of a polynomial Bezier curve at u (also outside [0, 1]).
std::vector<double> bernstein(const std::vector<std::vector<double>>& P, double u) {
    const int m = static_cast<int>(P.size()) - 1;
    std::vector<double> out(P[0].size(), 0.0);
    for (int i = 0; i <= m; ++i) {
        // tgamma(k + 1) is k!, so the quotient is the binomial coefficient: m = 3, i = 1 gives 6 /
        // (1 * 2) = 3. The exponents are whole numbers, so pow also works for the negative bases
        // that arise when u is outside [0, 1].
        double b = std::tgamma(m + 1) / (std::tgamma(i + 1) * std::tgamma(m - i + 1)) *
                   std::pow(u, i) * std::pow(1 - u, m - i);
        for (size_t c = 0; c < out.size(); ++c)
            out[c] += b * P[static_cast<size_t>(i)][c];
    }
    return out;
}

// Starts at the very first node, so the end knots stored ahead of node0 are included.
std::vector<double> knotsOf(const AG_SPLINE* bs) {
    std::vector<double> out;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        out.push_back(*nd->t);
    return out;
}

// Starts at node0, because the nodes ahead of it carry no control point. The doubles are copied as
// stored, any weight included, which suits exact comparison.
std::vector<double> pointsOf(const AG_SPLINE* bs) {
    std::vector<double> out;
    const int width = ag_spline_width(bs);
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next)
        out.insert(out.end(), nd->Pw.get(), nd->Pw.get() + width);
    return out;
}

} // namespace

TEST_F(SplineEditFixture, SplitExtractJoinReverseKeepTheCurve) {
    AG_SPLINE* bs = editWavyCubic(5);
    AG_SPLINE* ref = ag_spline_copy(bs, nullptr, nullptr);
    const auto ts = agtest::params(0, 5, 1000);

    // Split at an interior parameter: the piece before and the rest.
    AG_SPLINE* before = ag_spline_split(bs, 2.3);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(before, bs);
    // The split leaves both pieces linked in one ring, with the new piece directly ahead of the
    // rest.
    EXPECT_EQ(before->next, bs);
    EXPECT_EQ(bs->prev, before);
    EXPECT_EQ(*before->noden->t, 2.3);
    EXPECT_EQ(*bs->node0->t, 2.3);
    EXPECT_TRUE(ag_spline_clamped(before));
    EXPECT_TRUE(ag_spline_clamped(bs));
    EXPECT_EQ(ag_check(before), 0);
    EXPECT_EQ(ag_check(bs), 0);
    for (double t : ts)
        expectNear(pointAt(t <= 2.3 ? before : bs, t), pointAt(ref, t), 1e-12, t);

    // Joining them back.
    before->prev->next = bs; // take before out of the ring of two
    // In a ring of two, before->prev is bs itself, so bs ends up linked to itself; before is then
    // closed on itself in the same way.
    bs->prev = before->prev;
    before->next = before->prev = before;
    bs->next = bs->prev = bs;
    // The join nulls the pointer it is handed. After it the joined curve belongs to before, and bs
    // must not be used or freed again.
    AG_SPLINE* rest = bs;
    EXPECT_GE(ag_spline_join(before, &rest), 0);
    EXPECT_EQ(rest, nullptr);
    EXPECT_EQ(ag_check(before), 0);
    for (double t : ts)
        expectNear(pointAt(before, t), pointAt(ref, t), 1e-12, t);

    // Extract.
    AG_SPLINE* piece = ag_spline_extract(1.2, 3.7, ref);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(*piece->node0->t, 1.2);
    EXPECT_EQ(*piece->noden->t, 3.7);
    for (double t : agtest::params(1.2, 3.7, 1000))
        expectNear(pointAt(piece, t), pointAt(ref, t), 1e-12, t);
    ag_free(&piece);
    // The domain ends at 5, so the requested range touches it in a single point and there is no
    // piece to return.
    EXPECT_EQ(ag_spline_extract(5.0, 6.0, ref), nullptr);

    // Reverse: [a, b] becomes [-b, -a]; twice restores exactly.
    const auto k0 = knotsOf(before);
    const auto p0 = pointsOf(before);
    EXPECT_EQ(ag_spline_reverse(before), 0);
    EXPECT_EQ(*before->node0->t, -5.0);
    EXPECT_EQ(*before->noden->t, 0.0);
    for (double t : ts)
        expectNear(pointAt(before, -t), pointAt(ref, t), 1e-12, t);
    EXPECT_EQ(ag_spline_reverse(before), 0);
    // Negating a double loses nothing, so two reversals can be compared with == and not with a
    // tolerance.
    EXPECT_EQ(knotsOf(before), k0);
    EXPECT_EQ(pointsOf(before), p0);

    // Splitting at the ends.
    EXPECT_EQ(ag_spline_split(before, 0.5e-10), nullptr);
    // Half of 1e-10 from an end counts as the end itself. At the start nothing lies before the
    // cut, hence null; at the end the whole spline does, so it comes back itself.
    EXPECT_EQ(ag_spline_split(before, 5.0 - 0.5e-10), before);
    ag_free(&before);
    ag_free(&ref);
}

TEST_F(SplineEditFixture, ExtractWhenStorageRunsOutGivesThePieceOrNone) {
    // Every allocation of the extract fails in turn, the knot insertions
    // of both cuts among them: the result is the asked-for piece or none,
    // never a piece cut where a knot failed to go in.
    AG_SPLINE* ref = editWavyCubic(5);
    // The spline's points are had first: evaluating it may cache on it.
    const std::vector<double> ts = agtest::params(1.2, 3.7, 20);
    std::vector<std::vector<double>> want;
    for (double t : ts)
        want.push_back(pointAt(ref, t));
    agtest::expectEachAllocationFailingInTurn([&] { return ag_spline_extract(1.2, 3.7, ref); },
                                              [&](AG_SPLINE* piece) {
                                                  // The callback owns the piece and frees it each
                                                  // time. It compares with the stored points, so ref
                                                  // is not evaluated between rounds.
                                                  EXPECT_EQ(ag_check(piece), 0);
                                                  EXPECT_EQ(*piece->node0->t, 1.2);
                                                  EXPECT_EQ(*piece->noden->t, 3.7);
                                                  for (size_t i = 0; i < ts.size(); ++i)
                                                      expectNear(pointAt(piece, ts[i]), want[i],
                                                                 1e-12, ts[i]);
                                                  ag_free(&piece);
                                              });
    ag_free(&ref);
}

TEST_F(SplineEditFixture, SetEndExtendsShortensAndRefuses) {
    // One cubic span: extension continues the polynomial.
    std::vector<std::vector<double>> P = {{0, 0}, {1, 2}, {2, -1}, {3, 1}};
    AG_SPLINE* bez = agtest::spline(3, 1, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 2, 2, -1, 3, 1}, 2);
    // A return of 1 means the end was moved, 0 that the request was refused.
    EXPECT_EQ(ag_spline_set_end(bez, 1.5), 1);
    EXPECT_EQ(*bez->noden->t, 1.5);
    for (double u : agtest::params(0, 1.5, 1000))
        expectNear(pointAt(bez, u), bernstein(P, u), 1e-12, u);
    EXPECT_EQ(ag_spline_set_start(bez, -0.5), 1);
    for (double u : agtest::params(-0.5, 1.5, 1000))
        expectNear(pointAt(bez, u), bernstein(P, u), 1e-11, u);
    ag_free(&bez);

    // Two spans: shortening the last one, refusing at the interior knot.
    AG_SPLINE* bs = editWavyCubic(2);
    AG_SPLINE* ref = ag_spline_copy(bs, nullptr, nullptr);
    const auto k0 = knotsOf(bs);
    // This is within 1e-10 of the interior knot 1, so the last span would keep no length. The next
    // call asks for a value inside the first span, which is refused as well.
    EXPECT_EQ(ag_spline_set_end(bs, 1.0 + 0.5e-10), 0);
    EXPECT_EQ(ag_spline_set_end(bs, 0.5), 0);
    // A refused call must not have touched the knots.
    EXPECT_EQ(knotsOf(bs), k0);
    EXPECT_EQ(ag_spline_set_end(bs, 1.6), 1);
    EXPECT_EQ(ag_check(bs), 0);
    for (double t : agtest::params(0, 1.6, 1000))
        expectNear(pointAt(bs, t), pointAt(ref, t), 1e-12, t);
    // Moving the start onto the knot at 1 would use up the whole first span; 0.4 still leaves part
    // of it.
    EXPECT_EQ(ag_spline_set_start(bs, 1.0), 0);
    EXPECT_EQ(ag_spline_set_start(bs, 0.4), 1);
    for (double t : agtest::params(0.4, 1.6, 1000))
        expectNear(pointAt(bs, t), pointAt(ref, t), 1e-12, t);
    ag_free(&bs);
    ag_free(&ref);
}

TEST_F(SplineEditFixture, SetEndRefusesDegreesBeyondItsWindow) {
    const int m = 32;
    // One Bezier span of degree 32: 64 knots, half at 0 and half at 1, with 33 control points.
    std::vector<double> knots(static_cast<size_t>(2 * m), 0.0);
    for (int i = m; i < 2 * m; ++i)
        knots[static_cast<size_t>(i)] = 1.0;
    std::vector<double> pts;
    for (int i = 0; i <= m; ++i) {
        pts.push_back(i);
        pts.push_back(std::sin(i));
    }
    AG_SPLINE* bs = agtest::spline(m, 1, knots, pts, 2);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(ag_spline_set_end(bs, 1.2), 0);
    EXPECT_EQ(ag_spline_set_start(bs, -0.2), 0);
    EXPECT_EQ(*bs->noden->t, 1.0);
    ag_free(&bs);
}

TEST_F(SplineEditFixture, RationalJoinRescalesWeightsWithoutMovingPoints) {
    const double h = std::sqrt(0.5);
    // Quarter circles; the second stored with all weights doubled.
    AG_SPLINE* a = agtest::spline(2, 1, {0, 0, 1, 1}, {1, 0, 1, 1, 1, h, 0, 1, 1}, 2, true);
    // The knots begin at 1, where those of a end, and the first point (0, 1) is the last one of a,
    // so the two can be joined.
    AG_SPLINE* b = agtest::spline(2, 1, {1, 1, 2, 2}, {0, 1, 2, -1, 1, 2 * h, -1, 0, 2}, 2, true);
    AG_SPLINE* ra = ag_spline_copy(a, nullptr, nullptr);
    AG_SPLINE* rb = ag_spline_copy(b, nullptr, nullptr);
    // At the joint a has weight 1 and b weight 2. Scaling every weight of b by 1/2 makes them
    // agree, and a common factor on all weights leaves the curve unchanged.
    EXPECT_GE(ag_spline_join(a, &b), 0);
    EXPECT_EQ(ag_check(a), 0);
    for (double t : agtest::params(0, 2, 1000)) {
        auto P = pointAt(a, t);
        expectNear(P, pointAt(t <= 1 ? ra : rb, t), 1e-12, t);
        // Checks against the unit circle itself, independently of the copies.
        EXPECT_NEAR(P[0] * P[0] + P[1] * P[1], 1.0, 1e-12);
    }
    // The last control point's weight was halved.
    AG_CNODE* last = ag_spline_last_node(a);
    EXPECT_DOUBLE_EQ(last->Pw[2], 1.0);
    ag_free(&a);
    ag_free(&ra);
    ag_free(&rb);
}

TEST_F(SplineEditFixture, ExtendToAPointOnTheTangentEndsThere) {
    AG_SPLINE* bs = editWavyCubic(3);
    double P[2], D[2];
    ag_eval_deriv(3.0, bs, P, D);
    // Half a parameter step along the end derivative, so the target lies exactly on the tangent
    // line.
    const double target[2] = {P[0] + 0.5 * D[0], P[1] + 0.5 * D[1]};
    AG_SPLINE* ref = ag_spline_copy(bs, nullptr, nullptr);
    EXPECT_EQ(ag_spline_extend_to_point(bs, target, 1), 1);
    double E[2];
    ag_spline_end_point(bs, 1, E);
    EXPECT_NEAR(E[0], target[0], 1e-12);
    EXPECT_NEAR(E[1], target[1], 1e-12);
    // The part that existed before must keep its shape, though to a wider tolerance than in the
    // other tests.
    for (double t : agtest::params(0, 3, 1000))
        expectNear(pointAt(bs, t), pointAt(ref, t), 1e-9, t);
    ag_free(&bs);
    ag_free(&ref);
}

TEST_F(SplineEditFixture, PeriodicWindowShifts) {
    // Uniform periodic cubic over six distinct points.
    const int n = 6, m = 3;
    // n + 2m - 1 = 11 knots from -2 to 8, which puts the domain at [0, 6].
    std::vector<double> knots;
    for (int i = 0; i < n + 2 * m - 1; ++i)
        knots.push_back(i - (m - 1));
    std::vector<double> pts;
    // The index wraps with i % n, so the last three of the nine points repeat the first three, as
    // a periodic cubic needs.
    for (int i = 0; i < n + m; ++i) {
        double a = 2 * M_PI * (i % n) / n;
        pts.push_back(std::cos(a));
        pts.push_back(std::sin(a));
    }
    AG_SPLINE* bs = agtest::spline(m, n, knots, pts, 2);
    ASSERT_NE(bs, nullptr);
    bs->form = -2;
    // The shifts depend on the spline being recognised as periodic, form 2, so this is settled
    // first.
    ASSERT_EQ(ag_spline_form(bs), 2);
    AG_SPLINE* ref = ag_spline_copy(bs, nullptr, nullptr);
    const auto k0 = knotsOf(bs);
    const auto p0 = pointsOf(bs);
    EXPECT_EQ(ag_spline_periodic_shift_up(bs), 1);
    EXPECT_EQ(*bs->node0->t, 1.0);
    EXPECT_EQ(*bs->noden->t, n + 1.0);
    EXPECT_EQ(ag_check(bs), 0);
    // The window is now [1, 7], while ref still covers [0, 6]. Parameters from 6 up are taken one
    // period back: 6.5 is compared with 0.5.
    for (double t : agtest::params(1, n + 1, 1000))
        expectNear(pointAt(bs, t), pointAt(ref, t >= n ? t - n : t), 1e-12, t);
    EXPECT_EQ(ag_spline_periodic_shift_down(bs), 1);
    EXPECT_EQ(knotsOf(bs), k0);
    EXPECT_EQ(pointsOf(bs), p0);
    ag_free(&bs);
    ag_free(&ref);

    AG_SPLINE* open = editWavyCubic(4);
    // An open curve has no period to shift by, so the call returns 0.
    EXPECT_EQ(ag_spline_periodic_shift_up(open), 0);
    ag_free(&open);
}

TEST_F(SplineEditFixture, EditsThatDropTheLengthCache) {
    AG_SPLINE* bs = editWavyCubic(3);
    ag_spline_length(bs, 0, nullptr);
    ASSERT_NE(ag_attr_find(&bs->attr, AG_ATTR_LENGTH_CACHE), nullptr);
    AG_SPLINE* copy = ag_spline_copy(bs, nullptr, nullptr);
    // The copy starts without attributes, so it cannot inherit a cached length.
    EXPECT_EQ(copy->attr, nullptr);
    ag_spline_set_end(bs, 2.5); // keeps the list
    EXPECT_NE(ag_attr_find(&bs->attr, AG_ATTR_LENGTH_CACHE), nullptr);
    ag_spline_reverse(bs);
    EXPECT_EQ(ag_attr_find(&bs->attr, AG_ATTR_LENGTH_CACHE), nullptr);
    // Fills the cache again after the reversal dropped it; without this the last check would pass
    // whatever the shift did.
    ag_spline_length(bs, 0, nullptr);
    ag_spline_shift_start(1.0, bs);
    EXPECT_EQ(ag_attr_find(&bs->attr, AG_ATTR_LENGTH_CACHE), nullptr);
    ag_free(&bs);
    ag_free(&copy);
}
