/*
 * Exercises the operations that bring several splines onto one knot vector: merging and rewriting
 * breakpoints, measuring and splitting where breakpoints drift, choosing sample counts, and the
 * full step that makes a set compatible. Small builders produce open sections and closed loops
 * from formulas, and other helpers read breakpoints back or measure how far two curves lie apart.
 * Several of the operations change their input splines in place, so tests that compare shapes copy
 * the inputs before the call. Input splines are held by an owner that frees them at scope exit,
 * while most results and copies are freed by hand.
 */
#include "Components/Geometry/IntersectionCurves/agCplInterp.h"
#include "Components/Geometry/IntersectionCurves/agSplineBreaks.h"
#include "Components/Geometry/IntersectionCurves/agSplineCompatSet.h"
#include "Components/Geometry/Kernel/agKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

using V3 = std::array<double, 3>;
constexpr double kCompatSetPi = 3.14159265358979323846;

// Open spline of degree m with clamped ends: the interior breakpoints as
// given (simple knots) on [0, 1], control points from f(i).
AG_SPLINE* compatSetSpline(int m, const std::vector<double>& interior, const std::vector<V3>& cps) {
    // An end knot is stored m times, not m + 1 times. A cubic with interior {0.5} has the knots 0,
    // 0, 0, 0.5, 1, 1, 1, which makes two spans and needs 2 + 3 = 5 control points. The caller
    // must supply exactly n + m points.
    std::vector<double> knots;
    for (int i = 0; i < m; ++i)
        knots.push_back(0.0);
    for (double t : interior)
        knots.push_back(t);
    for (int i = 0; i < m; ++i)
        knots.push_back(1.0);
    // A repeated interior value counts as a span of zero length, so {0.5, 0.5} gives n = 3.
    const int n = static_cast<int>(interior.size()) + 1;
    std::vector<double> flat;
    for (const V3& P : cps)
        flat.insert(flat.end(), P.begin(), P.end());
    int status = 0;
    AG_SPLINE* bs = ag_spline_from_data(m, n, knots.data(), 3, flat.data(), 3, 0, &status);
    // A fatal assertion can't be used here, because the function returns a value.
    EXPECT_EQ(status, 0);
    return bs;
}

// Repeated knots are recognised by their shared storage: the pointers t are compared, not the
// values. Knots of a loop that lie before node0 or after noden are left out, so a loop of six
// spans yields seven values.
std::vector<double> compatSetBreaks(const AG_SPLINE* bs) {
    std::vector<double> out;
    for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
        if (nd == bs->node0 || nd->t != nd->prev->t)
            out.push_back(*nd->t);
        if (nd == bs->noden)
            break;
    }
    return out;
}

V3 compatSetAt(AG_SPLINE* bs, double t) {
    V3 P{};
    ag_eval_point(t, bs, P.data());
    return P;
}

double compatSetDist(const V3& a, const V3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Largest distance from samples of a to the spline b (nearest of dense
// samples of b, refined by a few Newton steps).
double compatSetDeviation(AG_SPLINE* a, AG_SPLINE* b) {
    // The measure is independent of parameters, which matters because making splines compatible
    // changes their parametrisation. It runs one way only: a part of b far from a goes unnoticed
    // unless the call is repeated with the arguments swapped.
    const std::vector<double> ba = compatSetBreaks(a), bb = compatSetBreaks(b);
    const int nb = 3000;
    std::vector<double> ts;
    std::vector<V3> pts;
    for (int k = 0; k <= nb; ++k) {
        const double t = bb.front() + (bb.back() - bb.front()) * k / nb;
        ts.push_back(t);
        pts.push_back(compatSetAt(b, t));
    }
    double worst = 0;
    const int na = 500;
    for (int k = 0; k <= na; ++k) {
        const V3 P = compatSetAt(a, ba.front() + (ba.back() - ba.front()) * k / na);
        // The nearest sample, each distance worked out once (the same
        // expression as compatSetDist, on plain doubles).
        size_t best = 0;
        // The scan supplies a starting parameter near the true foot, so that Newton doesn't settle
        // on a distant branch of the curve.
        double bestDist = compatSetDist(pts[0], P);
        const double px = P[0], py = P[1], pz = P[2];
        for (size_t j = 1; j < pts.size(); ++j) {
            const double* c = pts[j].data();
            const double d = std::sqrt((c[0] - px) * (c[0] - px) + (c[1] - py) * (c[1] - py) +
                                       (c[2] - pz) * (c[2] - pz));
            if (d < bestDist) {
                best = j;
                bestDist = d;
            }
        }
        double t = ts[best];
        // Each step seeks the parameter where C - P is perpendicular to the tangent D. Dividing by
        // D·D leaves out the term with the second derivative, so first derivatives are enough.
        for (int it = 0; it < 8; ++it) {
            V3 C{}, D{};
            ag_eval_deriv(t, b, C.data(), D.data());
            double num = 0, den = 0;
            for (int i = 0; i < 3; ++i) {
                num += (C[i] - P[i]) * D[i];
                den += D[i] * D[i];
            }
            // A vanishing tangent gives no direction to move in and would divide by zero, so the
            // current parameter is kept.
            if (den <= 0)
                break;
            // Clamping keeps the foot on the curve when the nearest point is one of its ends.
            t = std::clamp(t - num / den, bb.front(), bb.back());
        }
        // The distance is taken to an actual point of b, so for a given sample it can overstate
        // the true distance but not understate it beyond rounding.
        worst = std::max(worst, compatSetDist(compatSetAt(b, t), P));
    }
    return worst;
}

// A cubic section of a wavy tube at height z, on its own breakpoints.
AG_SPLINE* compatSetSection(double z, const std::vector<double>& interior, double wobble) {
    // A cubic on n spans needs n + 3 control points, spread here over a quarter turn. With
    // interior {0.5} there are five, at 0, 22.5, 45, 67.5 and 90 degrees. Different breakpoints
    // thus also mean different control points, and z shifts the phase of the wobble.
    const int n = static_cast<int>(interior.size()) + 1;
    std::vector<V3> cps;
    for (int i = 0; i < n + 3; ++i) {
        const double a = 0.5 * kCompatSetPi * i / (n + 2);
        const double r = 2 + wobble * std::sin(3 * a + z);
        cps.push_back({r * std::cos(a), r * std::sin(a), z + 0.1 * std::sin(2 * a)});
    }
    return compatSetSpline(3, interior, cps);
}

// Interpolates s + 1 points, the last repeating the first through k % s, with a periodic spline.
// Radius and height depend on the angle alone, so a phase slides the points along the same closed
// curve and changes only their spacing.
AG_SPLINE* compatSetLoop(int s, double phase) {
    AG_CP_LIST* cpl = ag_cp_list_new(nullptr, nullptr, s + 1, 3);
    AG_CPOINT* p = cpl->cp1;
    for (int k = 0; k <= s; ++k, p = p->next) {
        const double a =
            2 * kCompatSetPi * (k % s) / s + phase * std::sin(2 * kCompatSetPi * k / s);
        const double r = 2 + 0.3 * std::cos(3 * a);
        p->P[0] = r * std::cos(a);
        p->P[1] = r * std::sin(a);
        p->P[2] = 0.2 * std::sin(2 * a);
    }
    int status = 0;
    AG_SPLINE* bs = ag_cpl_interp_periodic(cpl, 0, &status);
    ag_free(reinterpret_cast<void**>(&cpl));
    return bs;
}

// Frees its splines even when a fatal assertion leaves the test early. It must not be copied,
// because both copies would free the same splines. Null entries are skipped.
struct CompatSetOwned {
    std::vector<AG_SPLINE*> v;
    ~CompatSetOwned() {
        for (AG_SPLINE*& bs : v)
            if (bs != nullptr)
                ag_spline_free(&bs);
    }
};

} // namespace

TEST(SplineBreaks, UnionGivesBothSplinesEveryBreakpointAndKeepsTheirShapes) {
    CompatSetOwned own;
    own.v = {compatSetSection(0, {0.5}, 0.2), compatSetSection(1, {0.25}, 0.1)};
    // The union works on the splines themselves, so their earlier shape survives only in these
    // copies.
    AG_SPLINE* before[2] = {static_cast<AG_SPLINE*>(ag_copy(own.v[0])),
                            static_cast<AG_SPLINE*>(ag_copy(own.v[1]))};
    ag_splines_union_breaks(2, own.v.data());
    const std::vector<double> want{0, 0.25, 0.5, 1};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(compatSetBreaks(own.v[static_cast<size_t>(k)]), want);
        // Comparing at equal parameters is stricter than comparing shapes: added breakpoints must
        // leave the parametrisation alone too.
        for (int j = 0; j <= 20; ++j) {
            const double t = j / 20.0;
            EXPECT_LT(compatSetDist(compatSetAt(own.v[static_cast<size_t>(k)], t),
                                    compatSetAt(before[k], t)),
                      1e-12);
        }
        ag_spline_free(&before[k]);
    }
    EXPECT_EQ(ag_splines_same_knots(own.v[0], own.v[1]), 1);
}

TEST(SplineBreaks, SetBreaksWritesOneValuePerBreakpoint) {
    CompatSetOwned own;
    own.v = {compatSetSection(0, {0.3, 0.6}, 0.2)};
    AG_SPLINE* bs = own.v[0];
    // One value per distinct breakpoint is enough, however often the end knots are repeated. The
    // call returns 0 when the values already agree and 1 when it changed something.
    const double same[4] = {0, 0.3, 0.6, 1};
    EXPECT_EQ(ag_spline_set_breaks(same, bs), 0);
    EXPECT_EQ(compatSetBreaks(bs), std::vector<double>(same, same + 4));
    const double moved[4] = {0, 0.4, 0.7, 1.5};
    EXPECT_EQ(ag_spline_set_breaks(moved, bs), 1);
    EXPECT_EQ(compatSetBreaks(bs), std::vector<double>(moved, moved + 4));
    // The clamped end moves with its shared knot: the end point stays the
    // last control point.
    V3 last{};
    // Three spans of degree 3 have six control points, so the last one is n + m - 1 = 5 steps from
    // the first.
    ag_spline_cp_point(bs, ag_cnode_step(bs->node0, bs->n + bs->m - 1), last.data());
    EXPECT_LT(compatSetDist(compatSetAt(bs, 1.5), last), 1e-12);
}

TEST(SplineBreaks, SetBreaksOnALoopCarriesTheKnotsBeyondBothEnds) {
    CompatSetOwned own;
    own.v = {compatSetLoop(6, 0)};
    AG_SPLINE* bs = own.v[0];
    ASSERT_EQ(ag_spline_form(bs), 2);
    std::vector<double> br = compatSetBreaks(bs);
    // The call below reads one value per breakpoint, so the count has to match the seven values of
    // nb.
    ASSERT_EQ(br.size(), 7u);
    std::vector<double> nb{0, 1, 1.5, 3, 4.5, 5, 7};
    EXPECT_EQ(ag_spline_set_breaks(nb.data(), bs), 1);
    // Intervals beyond the ends repeat those at the other end.
    AG_CNODE* before = bs->node0->prev;
    AG_CNODE* after = bs->noden->next;
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    // The last new interval is 7 - 5 = 2 and the first is 1, so the knots just outside the domain
    // must land at -2 and 8.
    EXPECT_NEAR(*bs->node0->t - *before->t, nb[6] - nb[5], 1e-12);
    EXPECT_NEAR(*after->t - *bs->noden->t, nb[1] - nb[0], 1e-12);
}

TEST(SplineBreaks, BreakDeviationNeedsAnInteriorBreakpoint) {
    CompatSetOwned own;
    own.v = {compatSetSection(0, {}, 0.2), compatSetSection(0, {0.5}, 0.2)};
    const double params[3] = {0, 0.5, 1};
    // A single span has no interior breakpoint to measure, which is reported as -1 and can't be
    // mistaken for a distance.
    EXPECT_EQ(ag_spline_break_dev(own.v[0], params, own.v[0]), -1.0);
    EXPECT_NEAR(ag_spline_break_dev(own.v[1], params, own.v[1]), 0.0, 1e-15);
    const double shifted[3] = {0, 0.6, 1};
    // The deviation is the distance between the curve's points at its own breakpoint, 0.5, and at
    // the parameter paired with it, 0.6.
    EXPECT_NEAR(ag_spline_break_dev(own.v[1], shifted, own.v[1]),
                compatSetDist(compatSetAt(own.v[1], 0.5), compatSetAt(own.v[1], 0.6)), 1e-12);
}

TEST(SplineBreaks, TwoNeighbouringDriftingBreakpointsSplitTheSpanBetweenThemOnce) {
    CompatSetOwned own;
    // A quadratic on six equal spans: its point at breakpoint i depends on
    // breakpoints i - 1 .. i + 1 only.
    std::vector<V3> cps;
    for (int i = 0; i < 8; ++i)
        cps.push_back({static_cast<double>(i), std::sin(1.3 * i), 0.2 * i * i});
    own.v = {compatSetSpline(2, {1 / 6.0, 2 / 6.0, 3 / 6.0, 4 / 6.0, 5 / 6.0}, cps)};
    AG_SPLINE* input = own.v[0];
    AG_SPLINE* target = static_cast<AG_SPLINE*>(ag_copy(input));
    AG_SPLINE* reference = static_cast<AG_SPLINE*>(ag_copy(input));
    // Handing both copies to the owner frees them at the end. The pointer input stays valid
    // although the vector may reallocate, since it points to the spline and not into the vector.
    own.v.push_back(target);
    own.v.push_back(reference);
    // Breakpoints 1 and 2 move, so the images of 1, 2 and 3 drift; 4 and 5
    // stay where they were.
    const double params[7] = {0, 0.2, 0.3, 3 / 6.0, 4 / 6.0, 5 / 6.0, 1};
    ASSERT_EQ(ag_spline_set_breaks(params, target), 1);
    // Breakpoints 1, 2 and 3 drift, and the spans on either side of each are to be split. That
    // names spans 0 and 1, 1 and 2, then 2 and 3. Spans 1 and 2 turn up twice but may be halved
    // only once, which leaves four splits instead of six.
    ag_spline_pair_split_dev(target, reference, input, params, 1e-9);
    // Spans 0 .. 3 halved once each: 6 + 4 spans in both.
    ASSERT_EQ(target->n, 10);
    ASSERT_EQ(reference->n, 10);
    const std::vector<double> wantT{0,   0.1,      0.2,     0.25,    0.3, 0.4,
                                    0.5, 7 / 12.0, 4 / 6.0, 5 / 6.0, 1};
    const std::vector<double> wantR{0,       1 / 12.0, 1 / 6.0, 3 / 12.0, 2 / 6.0, 5 / 12.0,
                                    3 / 6.0, 7 / 12.0, 4 / 6.0, 5 / 6.0,  1};
    const std::vector<double> gotT = compatSetBreaks(target), gotR = compatSetBreaks(reference);
    ASSERT_EQ(gotT.size(), wantT.size());
    ASSERT_EQ(gotR.size(), wantR.size());
    for (size_t i = 0; i < wantT.size(); ++i) {
        EXPECT_NEAR(gotT[i], wantT[i], 1e-12) << i;
        EXPECT_NEAR(gotR[i], wantR[i], 1e-12) << i;
    }
    // The target took the reference's control points.
    AG_CNODE* p = reference->node0;
    AG_CNODE* q = target->node0;
    // Both splines now have 10 + 2 = 12 control points, compared exactly because they are meant to
    // be copied rather than recomputed.
    for (int i = 0; i < reference->n + reference->m; ++i, p = p->next, q = q->next)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(p->Pw[c], q->Pw[c]);
}

TEST(SplineBreaks, SampleCountsFollowLengthWithinTheirClamp) {
    CompatSetOwned own;
    // A straight cubic of length 10 with spans of length 1 and 9.
    own.v = {
        compatSetSpline(3, {0.1}, {{0, 0, 0}, {0.1, 0, 0}, {1.0, 0, 0}, {5, 0, 0}, {10, 0, 0}})};
    int counts[2] = {0, 0};
    // One count is written per span, so the array must have room for n entries. Raising the first
    // argument raises the counts until they stop at 600.
    EXPECT_EQ(ag_spline_span_samples_fine(1.0, counts, own.v[0]), 0);
    EXPECT_EQ(counts[0], 6); // clamped up to 2 x degree
    EXPECT_GE(counts[1], 6);
    EXPECT_LE(counts[1], 10);
    EXPECT_EQ(ag_spline_span_samples_fine(1e6, counts, own.v[0]), 0);
    EXPECT_EQ(counts[0], 600);
    EXPECT_EQ(counts[1], 600);
}

TEST(SplineCompatSet, IdenticalSplinesGivePlainCopies) {
    CompatSetOwned own;
    own.v = {compatSetSection(0, {0.3, 0.6}, 0.2), compatSetSection(0, {0.3, 0.6}, 0.2)};
    AG_SPLINE* out[2] = {nullptr, nullptr};
    ASSERT_EQ(ag_splines_make_compatible(2, own.v.data(), 1e-4, out), 0);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(out[k], nullptr);
        EXPECT_EQ(ag_spline_compare(out[k], own.v[static_cast<size_t>(k)]), 0);
        AG_SPLINE* r = nullptr;
        // Breakpoints that already are the spline's own give status 2. The temporary vector lives
        // until the whole call has finished, so passing its data is valid.
        EXPECT_EQ(ag_spline_fit_to_breaks(own.v[static_cast<size_t>(k)],
                                          std::vector<double>{0, 0.3, 0.6, 1}.data(), 1e-4, 0.01,
                                          &r),
                  2);
        ag_spline_free(&r);
        ag_spline_free(&out[k]);
    }
}

TEST(SplineCompatSet, SectionsOnDifferentKnotsEndOnOneKnotVectorWithinTolerance) {
    CompatSetOwned own;
    own.v = {compatSetSection(0, {0.2, 0.5, 0.7}, 0.2), compatSetSection(1, {0.3, 0.4, 0.8}, 0.1),
             compatSetSection(2, {0.25, 0.6, 0.9}, 0.3)};
    // The call reparametrises its inputs, so only copies taken beforehand can serve as the
    // reference for the deviation.
    std::vector<AG_SPLINE*> originals;
    for (AG_SPLINE* bs : own.v)
        originals.push_back(static_cast<AG_SPLINE*>(ag_copy(bs)));
    const double tol = 1e-3;
    AG_SPLINE* out[3] = {nullptr, nullptr, nullptr};
    ASSERT_EQ(ag_splines_make_compatible(3, own.v.data(), tol, out), 0);
    // The inputs now run over the averaged domain [0, 1].
    const std::vector<double> avg{0, 0.25, 0.5, 0.8, 1};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(out[k], nullptr);
        EXPECT_EQ(out[k]->m, 3);
        EXPECT_EQ(ag_splines_same_knots(out[k], out[0]), 1);
        const std::vector<double> br = compatSetBreaks(out[k]);
        for (double a : avg) {
            // The results may hold further breakpoints besides the averaged ones, so the test
            // looks for each average instead of comparing whole lists.
            const bool found = std::any_of(br.begin(), br.end(),
                                           [&](double b) { return std::fabs(a - b) < 1e-12; });
            EXPECT_TRUE(found) << a;
        }
        EXPECT_LE(compatSetDeviation(originals[static_cast<size_t>(k)], out[k]), 1.5 * tol);
        EXPECT_LE(compatSetDeviation(out[k], originals[static_cast<size_t>(k)]), 1.5 * tol);
    }
    for (int k = 0; k < 3; ++k) {
        ag_spline_free(&out[k]);
        ag_spline_free(&originals[static_cast<size_t>(k)]);
    }
}

TEST(SplineCompatSet, LoopsOnDifferentKnotsShareOneKnotVector) {
    CompatSetOwned own;
    own.v = {compatSetLoop(6, 0.0), compatSetLoop(6, 0.15)};
    std::vector<AG_SPLINE*> originals;
    for (AG_SPLINE* bs : own.v)
        originals.push_back(static_cast<AG_SPLINE*>(ag_copy(bs)));
    AG_SPLINE* out[2] = {nullptr, nullptr};
    const double tol = 1e-3;
    ASSERT_EQ(ag_splines_make_compatible(2, own.v.data(), tol, out), 0);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(out[k], nullptr);
        // Form 2 is the periodic one: the results must remain loops and not turn into clamped
        // splines that merely close.
        EXPECT_EQ(ag_spline_form(out[k]), 2);
        EXPECT_EQ(ag_splines_same_knots(out[k], out[0]), 1);
        EXPECT_LE(compatSetDeviation(originals[static_cast<size_t>(k)], out[k]), 1.5 * tol);
    }
    for (int k = 0; k < 2; ++k) {
        ag_spline_free(&out[k]);
        ag_spline_free(&originals[static_cast<size_t>(k)]);
    }
}

TEST(SplineCompatSet, CarelessSetsAreRefusedWithTheirStatus) {
    CompatSetOwned own;
    // The cases below pick splines by their index in this list, so its order matters. The plane
    // section appended afterwards becomes index 6.
    own.v = {compatSetSection(0, {0.5}, 0.2),
             compatSetSection(1, {0.4}, 0.2),
             compatSetSection(1, {0.4, 0.6}, 0.2),
             compatSetSpline(2, {0.5}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}),
             compatSetSpline(3, {0.5, 0.5},
                             {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 2, 0}, {1, 2, 0}}),
             compatSetLoop(6, 0)};
    {
        // A plane section of the same layout as the first.
        const double knots[7] = {0, 0, 0, 0.5, 1, 1, 1};
        const double pts[10] = {0, 0, 1, 0, 1, 1, 0, 1, 0, 2};
        int st = 0;
        own.v.push_back(ag_spline_from_data(3, 2, knots, 2, pts, 2, 0, &st));
        ASSERT_EQ(st, 0);
    }
    struct Case {
        const char* what;
        std::vector<int> which;
        int status;
    };
    // Status 1 stands for unsuitable input, such as a lone spline or unequal degree or dimension,
    // and 2 for spans that don't fit. The zero-length case pairs two splines of three spans each,
    // so that the count can't be what refuses it. With the open spline first, 2 spans against 6
    // give 2, while the reverse order gives 1.
    const Case cases[] = {
        {"one spline", {0}, 1},
        {"different degree", {0, 3}, 1},
        {"different span counts", {0, 2}, 2},
        {"a zero-length span", {2, 4}, 2},
        {"periodic first, open second", {5, 0}, 1},
        {"open first, periodic second: spans decide", {0, 5}, 2},
        {"different dimension", {0, 6}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<AG_SPLINE*> set;
        for (int i : c.which)
            set.push_back(own.v[static_cast<size_t>(i)]);
        // These non-null placeholders are never dereferenced. They show that a refused call itself
        // sets the outputs to null.
        AG_SPLINE* out[2] = {reinterpret_cast<AG_SPLINE*>(1), reinterpret_cast<AG_SPLINE*>(1)};
        EXPECT_EQ(ag_splines_make_compatible(static_cast<int>(set.size()), set.data(), 1e-3, out),
                  c.status);
        for (size_t k = 0; k < set.size(); ++k)
            EXPECT_EQ(out[k], nullptr);
    }
    // A null member and a null array are both answered with status 1, and the fit of a null spline
    // with -1, leaving its result null.
    AG_SPLINE* pair[2] = {own.v[0], nullptr};
    AG_SPLINE* out[2] = {nullptr, nullptr};
    EXPECT_EQ(ag_splines_make_compatible(2, pair, 1e-3, out), 1);
    EXPECT_EQ(ag_splines_make_compatible(2, nullptr, 1e-3, out), 1);
    AG_SPLINE* r = nullptr;
    EXPECT_EQ(ag_spline_fit_to_breaks(nullptr, nullptr, 1e-3, 0.1, &r), -1);
    EXPECT_EQ(r, nullptr);
}
