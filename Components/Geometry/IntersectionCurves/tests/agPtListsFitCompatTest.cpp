/*
 * Tests fitting one spline to each of several point lists so that the results share their knots,
 * with free or prescribed ends, points to be met exactly, and input that is turned down. One
 * holder turns the lists into the nested pointer arrays the fit takes; another supplies the output
 * splines, which the checks then evaluate against the points. The pointer arrays refer to storage
 * inside the holder, so it must outlive the call.
 */
#include "Components/Geometry/IntersectionCurves/agPtListsFitCompat.h"
#include "Components/Geometry/Kernel/agKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using V3 = std::array<double, 3>;
constexpr double kPtListsPi = 3.14159265358979323846;

// The coordinates live in pts; ptr has one pointer per point, lists one per list, npts the
// lengths. After a change to pts call rebuild, or pointers and counts go stale. A copy of the
// struct would still point into the original.
struct PtListsData {
    std::vector<std::vector<V3>> pts;
    std::vector<std::vector<double*>> ptr;
    std::vector<double* const*> lists;
    std::vector<int> npts;
    void add(std::vector<V3> p) {
        pts.push_back(std::move(p));
        rebuild();
    }
    void rebuild() {
        ptr.clear();
        lists.clear();
        npts.clear();
        for (std::vector<V3>& l : pts) {
            ptr.emplace_back();
            for (V3& P : l)
                ptr.back().push_back(P.data());
            npts.push_back(static_cast<int>(l.size()));
        }
        // A second pass, because data() is stable only once the inner arrays have stopped growing.
        for (std::vector<double*>& p : ptr)
            lists.push_back(p.data());
    }
};

// Samples f at k / (n - 1), both ends included: n = 40 steps by 1/39. n must be at least 2, since
// n = 1 divides zero by zero.
std::vector<V3> ptListsSample(const std::function<V3(double)>& f, int n) {
    std::vector<V3> out;
    for (int k = 0; k < n; ++k)
        out.push_back(f(static_cast<double>(k) / (n - 1)));
    return out;
}

double ptListsDist(const V3& a, const V3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

V3 ptListsAt(AG_SPLINE* bs, double t) {
    V3 P{};
    ag_eval_point(t, bs, P.data());
    return P;
}

// Takes the nearest of 6001 evenly spaced parameters, so the result is never below the true
// distance, but can exceed it by about half the gap between samples. A curve of length 6 run at
// even speed has gaps of 0.001, so limits used with this need some slack.
double ptListsDistTo(AG_SPLINE* bs, const V3& P) {
    const double a = *bs->node0->t, b = *bs->noden->t;
    double best = std::numeric_limits<double>::max();
    for (int k = 0; k <= 6000; ++k)
        best = std::min(best, ptListsDist(ptListsAt(bs, a + (b - a) * k / 6000), P));
    return best;
}

double ptListsLength(const std::vector<V3>& p) {
    double L = 0;
    for (size_t i = 1; i < p.size(); ++i)
        L += ptListsDist(p[i], p[i - 1]);
    return L;
}

// Two copies of one cubic template with two spans.
struct PtListsOutputs {
    std::vector<AG_SPLINE*> q;
    explicit PtListsOutputs(int count) {
        // Five control points over the spans [0, 0.5] and [0.5, 1]. The end knots are listed three
        // times, as often as the degree, which makes 5 + 3 - 1 = 7 knots.
        const double knots[7] = {0, 0, 0, 0.5, 1, 1, 1};
        const double pts[15] = {0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
        int st = 0;
        AG_SPLINE* t = ag_spline_from_data(3, 2, knots, 3, pts, 3, 0, &st);
        // Copies of one spline start with equal knots, which the fit demands of its outputs; the
        // last test shows status 2 otherwise.
        for (int k = 0; k < count; ++k)
            q.push_back(static_cast<AG_SPLINE*>(ag_copy(t)));
        ag_spline_free(&t);
    }
    ~PtListsOutputs() {
        for (AG_SPLINE*& bs : q)
            if (bs != nullptr)
                ag_spline_free(&bs);
    }
};

} // namespace

TEST(PtListsFitCompat, ListsOfDifferentLengthShareKnotsOnTheMeanLength) {
    PtListsData d;
    d.add(ptListsSample(
        [](double s) {
            return V3{2 * std::cos(kPtListsPi * s), 2 * std::sin(kPtListsPi * s), 0};
        },
        80));
    d.add(ptListsSample([](double s) { return V3{4 * s, std::sin(6 * s), 1}; }, 120));
    PtListsOutputs out(2);
    // Null entries prescribe no end vector, but the outer array must be there: passing null for it
    // gives status 1.
    std::vector<std::array<double*, 2>> vecs(2, {nullptr, nullptr});
    std::vector<double* const*> v{vecs[0].data(), vecs[1].data()};
    const double tol = 1e-3;
    ASSERT_EQ(ag_ptlists_fit_compat_ends(2, d.npts.data(), d.lists.data(), nullptr, v.data(), tol,
                                         out.q.data()),
              0);
    EXPECT_EQ(ag_splines_same_knots(out.q[0], out.q[1]), 1);
    const double mean = (ptListsLength(d.pts[0]) + ptListsLength(d.pts[1])) / 2;
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        AG_SPLINE* q = out.q[static_cast<size_t>(k)];
        EXPECT_EQ(*q->node0->t, 0.0);
        EXPECT_NEAR(*q->noden->t, mean, 1e-12 * mean);
        double worst = 0;
        for (const V3& P : d.pts[static_cast<size_t>(k)])
            worst = std::max(worst, ptListsDistTo(q, P));
        EXPECT_LT(worst, 1.5 * tol);
        EXPECT_LT(ptListsDist(ptListsAt(q, 0), d.pts[static_cast<size_t>(k)].front()), 1e-9);
        EXPECT_LT(ptListsDist(ptListsAt(q, *q->noden->t), d.pts[static_cast<size_t>(k)].back()),
                  1e-9);
    }
}

TEST(PtListsFitCompat, EndConditionsOfEachKind) {
    PtListsData d;
    d.add(ptListsSample([](double s) { return V3{s, s * s, 0}; }, 40));
    d.add({{0, 0, 0}, {1, 1, 0}}); // exactly two points
    PtListsOutputs out(2);
    V3 dir{1, 0, 0};  // the parabola's start direction
    V3 perp{1, 1, 0}; // the line's end tangent held perpendicular to this
    std::array<double*, 2> v0{dir.data(), nullptr}, v1{nullptr, perp.data()};
    std::vector<double* const*> vecs{v0.data(), v1.data()};
    // Kinds for the start and the end: 0 goes with a null vector, 1 sets the tangent along the
    // vector, 2 holds it perpendicular.
    const int k0[2] = {1, 0}, k1[2] = {0, 2};
    std::vector<const int*> kinds{k0, k1};
    ASSERT_EQ(ag_ptlists_fit_compat_ends(2, d.npts.data(), d.lists.data(), kinds.data(),
                                         vecs.data(), 1e-3, out.q.data()),
              0);
    V3 P{}, D{};
    ag_eval_deriv(0, out.q[0], P.data(), D.data());
    EXPECT_LT(std::fabs(D[1]), 1e-9 * std::fabs(D[0]));
    ag_eval_deriv(*out.q[1]->noden->t, out.q[1], P.data(), D.data());
    // This sum is the dot product with perp. The straight line from (0, 0) to (1, 1) runs along
    // perp, so the curve has to bend to pass.
    EXPECT_LT(std::fabs(D[0] + D[1]), 1e-9);
}

TEST(PtListsFitCompat, DesignatedPointsAreMetExactly) {
    PtListsData d;
    d.add(ptListsSample([](double s) { return V3{3 * s, std::sin(4 * s), 0.2 * s}; }, 60));
    d.add(ptListsSample([](double s) { return V3{3 * s, std::cos(4 * s), 1}; }, 50));
    // One flag per point, so the sizes match the sample counts of 60 and 50.
    std::vector<int> f0(60, 0), f1(50, 0);
    f0[17] = 1;
    f0[41] = 1;
    f1[25] = 1;
    std::vector<const int*> fixed{f0.data(), f1.data()};
    PtListsOutputs out(2);
    // Loose tolerance, so that only the designated points are met exactly.
    ASSERT_EQ(ag_ptlists_fit_compat(2, d.npts.data(), d.lists.data(), nullptr, nullptr,
                                    fixed.data(), 0.05, 0, 0, out.q.data()),
              0);
    EXPECT_EQ(ag_splines_same_knots(out.q[0], out.q[1]), 1);
    EXPECT_LT(ptListsDistTo(out.q[0], d.pts[0][17]), 2e-3);
    EXPECT_LT(ptListsDistTo(out.q[0], d.pts[0][41]), 2e-3);
    EXPECT_LT(ptListsDistTo(out.q[1], d.pts[1][25]), 2e-3);
    // Exactly: at the point's own share of the list's chord length.
    double L = ptListsLength(d.pts[0]), upto = 0;
    for (int i = 1; i <= 17; ++i)
        upto += ptListsDist(d.pts[0][static_cast<size_t>(i)], d.pts[0][static_cast<size_t>(i) - 1]);
    // The shared range need not equal this list's length L, so the point is sought at the same
    // share of S: 30 percent along the chords means 0.3 * S.
    const double S = *out.q[0]->noden->t;
    EXPECT_LT(ptListsDist(ptListsAt(out.q[0], upto / L * S), d.pts[0][17]), 1e-9);
}

TEST(PtListsFitCompat, CarelessInputGivesItsStatus) {
    PtListsData d;
    d.add(ptListsSample([](double s) { return V3{s, 0, 0}; }, 10));
    d.add({{0, 0, 0}});
    PtListsOutputs out(2);
    std::array<double*, 2> none{nullptr, nullptr};
    std::vector<double* const*> vecs{none.data(), none.data()};
    EXPECT_EQ(ag_ptlists_fit_compat_ends(2, d.npts.data(), d.lists.data(), nullptr, vecs.data(),
                                         1e-3, out.q.data()),
              1); // a list of one point
    // Only the first list, with ten points, is counted here, so its length is not what gives the
    // status.
    EXPECT_EQ(ag_ptlists_fit_compat_ends(1, d.npts.data(), d.lists.data(), nullptr, nullptr, 1e-3,
                                         out.q.data()),
              1); // no vectors
    EXPECT_EQ(ag_ptlists_fit_compat(0, d.npts.data(), d.lists.data(), nullptr, nullptr, nullptr,
                                    1e-3, 0, 0, out.q.data()),
              1);
    d.pts[1] = {{0, 0, 0}, {1, 1, 1}};
    d.rebuild();
    // Adds a knot at 0.25 to the second output alone. Both lists are long enough by now, so the
    // differing knots are what gives 2.
    ag_spline_insert_knot(0.25, 1, out.q[1], 1e-10);
    EXPECT_EQ(ag_ptlists_fit_compat(2, d.npts.data(), d.lists.data(), nullptr, nullptr, nullptr,
                                    1e-3, 0, 0, out.q.data()),
              2);
}
