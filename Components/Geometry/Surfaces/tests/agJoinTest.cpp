#include "Components/Geometry/Surfaces/agJoin.h"

#include "Components/Geometry/Kernel/agChecks.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agConvert.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Objects/agList.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// A cubic spline through four control points.
AG_SPLINE* joinTestCubic(const std::vector<std::array<double, 3>>& cp) {
    std::vector<double> pts;
    for (const auto& p : cp)
        pts.insert(pts.end(), p.begin(), p.end());
    int st = 0;
    return ag_spline_from_data(3, 1, nullptr, 3, pts.data(), 3, 0, &st);
}

double joinTestDist(AG_CURVE* c, const double* P) {
    double t = 0;
    int flag = 0;
    if (ag_curve_closest_param(c, P, &t, &flag) == 0)
        return 1e300;
    double X[3];
    ag_curve_point_at(t, c, X);
    return ag_v_dist(X, P, 3);
}

// Every one of 1,000 samples of the joined curve lies on one of the inputs
// within the join tolerance.
void joinTestOnInputs(AG_CURVE* joined, const std::vector<AG_SPLINE*>& inputs) {
    std::vector<AG_CURVE*> curves;
    for (AG_SPLINE* s : inputs) {
        AG_CURVE* c = nullptr;
        ASSERT_EQ(ag_to_curve(s, &c), 0);
        curves.push_back(c);
    }
    double d[2];
    ASSERT_EQ(ag_domain(joined, d), 0);
    double worst = 0;
    for (int i = 0; i < 1000; ++i) {
        const double t = d[0] + (d[1] - d[0]) * i / 999.0;
        double P[3];
        ag_curve_point_at(t, joined, P);
        double best = 1e300;
        for (AG_CURVE* c : curves)
            best = std::min(best, joinTestDist(c, P));
        worst = std::max(worst, best);
    }
    EXPECT_LE(worst, ag_tol2_fine);
    for (AG_CURVE* c : curves)
        ag_free(&c);
}

void joinTestEnds(void* c, double* s, double* e) {
    ag_curve_end_point(static_cast<AG_CURVE*>(c), 0, s);
    ag_curve_end_point(static_cast<AG_CURVE*>(c), 1, e);
}

} // namespace

// The curve join table: end to start within the tolerance joins as given,
// a wider gap does not; start to start and end to end close the curve with
// the second reversed; a closed curve never joins; the same object, nulls.
TEST(agJoin, CurveTable) {
    AG_SPLINE* A = joinTestCubic({{{0, 0, 0}}, {{0.3, 0.2, 0}}, {{0.7, 0.2, 0}}, {{1, 0, 0}}});
    AG_SPLINE* B =
        joinTestCubic({{{1.0005, 0, 0}}, {{1.3, -0.2, 0}}, {{1.7, 0.1, 0}}, {{2, 0, 0}}});
    AG_SPLINE* Far =
        joinTestCubic({{{1.002, 0, 0}}, {{1.3, -0.2, 0}}, {{1.7, 0.1, 0}}, {{2, 0, 0}}});
    AG_SPLINE* Back = joinTestCubic({{{0, 0, 0}}, {{0.3, -0.3, 0}}, {{0.7, -0.3, 0}}, {{1, 0, 0}}});
    void* out = nullptr;

    ASSERT_EQ(ag_join_curves(A, B, &out), 0);
    double s[3], e[3];
    joinTestEnds(out, s, e);
    EXPECT_LT(ag_v_dist(s, A->node0->Pw, 3), 1e-12); // not reversed
    EXPECT_NEAR(e[0], 2, 1e-12);
    EXPECT_EQ(static_cast<AG_CURVE*>(out)->form, 0);
    joinTestOnInputs(static_cast<AG_CURVE*>(out), {A, B});
    ag_free(&out);

    EXPECT_EQ(ag_join_curves(A, Far, &out), -6);
    EXPECT_EQ(out, nullptr);

    ASSERT_EQ(ag_join_curves(A, Back, &out), 0);
    EXPECT_EQ(ag_curve_form(static_cast<AG_CURVE*>(out)), 1);
    EXPECT_EQ(static_cast<AG_CURVE*>(out)->form, 1);
    joinTestEnds(out, s, e);
    EXPECT_LT(ag_v_dist(s, e, 3), 1e-9);
    // The second half runs back along Back: its middle lies below the axis.
    double d[2], M[3];
    ag_domain(out, d);
    ag_curve_point_at(d[0] + 0.75 * (d[1] - d[0]), out, M);
    EXPECT_LT(M[1], -0.1);
    joinTestOnInputs(static_cast<AG_CURVE*>(out), {A, Back});

    // The closed result and an open curve: no join.
    void* again = nullptr;
    EXPECT_EQ(ag_join_curves(out, B, &again), -6);
    EXPECT_EQ(again, nullptr);
    ag_free(&out);

    EXPECT_EQ(ag_join_curves(A, A, &out), -3);
    EXPECT_EQ(ag_join_curves(A, nullptr, &out), -2);
    EXPECT_EQ(ag_join_curves(A, B, nullptr), -1);
    EXPECT_EQ(ag_join_objects(A, B, nullptr), -1);

    for (AG_SPLINE* x : {A, B, Far, Back})
        ag_free(&x);
}

// Every order of ends meets the same way: the reversals leave one curve
// running through all of both inputs.
TEST(agJoin, EndPairsInEveryOrientation) {
    const std::array<double, 3> p0{0, 0, 0}, p1{1, 0, 0}, p2{2, 0.5, 0};
    for (int ra = 0; ra < 2; ++ra)
        for (int rb = 0; rb < 2; ++rb) {
            SCOPED_TRACE(testing::Message() << "ra " << ra << " rb " << rb);
            auto a0 = ra ? p1 : p0, a1 = ra ? p0 : p1;
            auto b0 = rb ? p2 : p1, b1 = rb ? p1 : p2;
            AG_SPLINE* A = joinTestCubic({a0, {{0.5, 0.3, 0}}, {{0.5, 0.3, 0.1}}, a1});
            AG_SPLINE* B = joinTestCubic({b0, {{1.5, -0.3, 0}}, {{1.5, 0.2, 0.2}}, b1});
            void* out = nullptr;
            ASSERT_EQ(ag_join_curves(A, B, &out), 0);
            EXPECT_EQ(static_cast<AG_CURVE*>(out)->form, 0);
            joinTestOnInputs(static_cast<AG_CURVE*>(out), {A, B});
            double s[3], e[3];
            joinTestEnds(out, s, e);
            const bool ok =
                (ag_v_dist(s, p0.data(), 3) < 1e-9 && ag_v_dist(e, p2.data(), 3) < 1e-9) ||
                (ag_v_dist(s, p2.data(), 3) < 1e-9 && ag_v_dist(e, p0.data(), 3) < 1e-9);
            EXPECT_TRUE(ok);
            ag_free(&out);
            ag_free(&A);
            ag_free(&B);
        }
}

// Surfaces never join; classes that do not join give -3; NaN points and a
// tolerance of zero join nothing.
TEST(agJoin, CarelessInput) {
    AG_SURFACE* S1 = agtrimtest::planePatch(0, 1, 0, 1);
    AG_SURFACE* S2 = agtrimtest::planePatch(1, 2, 0, 1);
    void* out = nullptr;
    EXPECT_EQ(ag_join_objects(S1, S2, &out), -5);
    EXPECT_EQ(ag_join_surfaces(S1, S2, &out), -5);
    AG_SPLINE* A = joinTestCubic({{{0, 0, 0}}, {{0.3, 0.2, 0}}, {{0.7, 0.2, 0}}, {{1, 0, 0}}});
    EXPECT_EQ(ag_join_surfaces(A, S2, &out), -3);
    EXPECT_EQ(ag_join_surfaces(S1, A, &out), -4);
    EXPECT_EQ(ag_join_objects(A, S1, &out), -3);
    EXPECT_EQ(ag_join_objects(S1, A, &out), -3);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    AG_SPLINE* N = joinTestCubic({{{1, 0, 0}}, {{nan, 0, 0}}, {{1.5, 0, 0}}, {{2, 0, 0}}});
    if (N != nullptr) {
        EXPECT_NE(ag_join_curves(A, N, &out), 0);
        EXPECT_EQ(out, nullptr);
        ag_free(&N);
    }
    AG_SPLINE* B = joinTestCubic({{{1, 0, 0}}, {{1.3, -0.2, 0}}, {{1.7, 0.1, 0}}, {{2, 0, 0}}});
    const double keep = ag_tol2_fine;
    ag_tol2_fine = 0.0;
    EXPECT_EQ(ag_join_curves(A, B, &out), -6);
    ag_tol2_fine = keep;
    EXPECT_EQ(ag_join_curves(A, B, &out), 0);
    ag_free(&out);
    for (AG_SPLINE* x : {A, B})
        ag_free(&x);
    agalgtest::freeSrf(S1);
    agalgtest::freeSrf(S2);
}

// A failed join frees everything it made and leaves its inputs as they
// were.
TEST(agJoin, FailedJoinLeavesNothing) {
    AG_SPLINE* A = joinTestCubic({{{0, 0, 0}}, {{0.3, 0.2, 0}}, {{0.7, 0.2, 0}}, {{1, 0, 0}}});
    AG_SPLINE* Far = joinTestCubic({{{1.5, 0, 0}}, {{1.6, -0.2, 0}}, {{1.7, 0.1, 0}}, {{2, 0, 0}}});
    AG_SPLINE* copyA = static_cast<AG_SPLINE*>(ag_copy(A));
    AG_LIST* list = static_cast<AG_LIST*>(ag_create(AG_LIST_ID));
    ag_list_add(list, A, 0);
    ag_list_add(list, Far, 0);
    // The inputs' cached boxes are made first: they are caches, not results.
    ag_box_of(A);
    ag_box_of(Far);
    {
        agalgtest::AllocCounter counter;
        void* out = nullptr;
        EXPECT_EQ(ag_join_curves(A, Far, &out), -6);
        EXPECT_EQ(counter.live(), 0);
        void* ob = list;
        EXPECT_EQ(ag_join_list(&ob), 1);
        EXPECT_EQ(ob, list);
        EXPECT_EQ(counter.live(), 0);
        EXPECT_EQ(counter.sizeMismatches(), 0);
    }
    EXPECT_EQ(ag_spline_compare(A, copyA), 0);
    EXPECT_EQ(list->length, 2);
    EXPECT_EQ(list->link0->ob, A);
    EXPECT_EQ(list->link0->next->ob, Far);
    ag_free(&list);
    for (AG_SPLINE* x : {A, Far, copyA})
        ag_free(&x);
}

// Three connected splines in any order become one curve (result 0, the
// list replaced by it); a list holding itself or of one member is refused.
TEST(agJoin, ListJoinsInAnyOrder) {
    const std::vector<std::vector<std::array<double, 3>>> parts = {
        {{{0, 0, 0}}, {{0.3, 0.2, 0}}, {{0.7, 0.2, 0}}, {{1, 0, 0}}},
        {{{1, 0, 0}}, {{1.3, -0.2, 0}}, {{1.7, 0.1, 0}}, {{2, 0, 0}}},
        {{{2, 0, 0}}, {{2.3, 0.2, 0.3}}, {{2.7, 0.2, 0}}, {{3, 0, 1}}},
    };
    std::vector<int> order = {0, 1, 2};
    do {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2]);
        auto* list = static_cast<AG_LIST*>(ag_create(AG_LIST_ID));
        std::vector<AG_SPLINE*> inputs;
        for (int k : order) {
            inputs.push_back(joinTestCubic(parts[static_cast<size_t>(k)]));
            ag_list_add(list, ag_copy(inputs.back()), 1);
        }
        void* ob = list;
        ASSERT_EQ(ag_join_list(&ob), 0);
        ASSERT_EQ(ag_class_id(ob), AG_CURVE_ID);
        joinTestOnInputs(static_cast<AG_CURVE*>(ob), inputs);
        double s[3], e[3];
        joinTestEnds(ob, s, e);
        EXPECT_NEAR(std::min(std::fabs(s[0]), std::fabs(e[0])), 0, 1e-9);
        EXPECT_NEAR(std::max(s[0], e[0]), 3, 1e-9);
        ag_free(&ob);
        for (AG_SPLINE* x : inputs)
            ag_free(&x);
    } while (std::next_permutation(order.begin(), order.end()));

    auto* self = static_cast<AG_LIST*>(ag_create(AG_LIST_ID));
    AG_SPLINE* one = joinTestCubic(parts[0]);
    ag_list_add(self, one, 1);
    void* ob = self;
    EXPECT_EQ(ag_join_list(&ob), -3);
    ag_list_add(self, self, 0);
    EXPECT_EQ(ag_join_list(&ob), -2);
    EXPECT_EQ(ob, self);
    self->link = self->link0->next;
    ag_list_remove(self);
    ag_free(&self);
    EXPECT_EQ(ag_join_list(nullptr), -1);
    void* spline = joinTestCubic(parts[0]);
    EXPECT_EQ(ag_join_list(&spline), -2);
    ag_free(&spline);
}

// The kernel's conversion reaches the list join through its service entry.
TEST(agJoin, ConversionJoinsLists) {
    ASSERT_NE(ag_services.list_join_all, nullptr);
    auto* list = static_cast<AG_LIST*>(ag_create(AG_LIST_ID));
    ag_list_add(list, joinTestCubic({{{0, 0, 0}}, {{0.3, 0.2, 0}}, {{0.7, 0.2, 0}}, {{1, 0, 0}}}),
                1);
    ag_list_add(list, joinTestCubic({{{2, 0, 0}}, {{1.7, 0.1, 0}}, {{1.3, -0.2, 0}}, {{1, 0, 0}}}),
                1);
    AG_CURVE* c = nullptr;
    ASSERT_EQ(ag_to_curve(list, &c), 0);
    ASSERT_NE(c, nullptr);
    double s[3], e[3];
    joinTestEnds(c, s, e);
    EXPECT_NEAR(s[0], 0, 1e-12);
    EXPECT_NEAR(e[0], 2, 1e-12);
    EXPECT_EQ(list->length, 2); // the conversion leaves its input alone
    ag_free(&c);
    ag_free(&list);
}

// With checking off, a result the check refuses is returned as it is.
TEST(agJoin, CheckCanBeSwitchedOff) {
    EXPECT_EQ(ag_join_check_enabled(), 1);
    ag_join_check_disable();
    EXPECT_EQ(ag_join_check_enabled(), 0);
    AG_SPLINE* A = joinTestCubic({{{0, 0, 0}}, {{0.3, 0.2, 0}}, {{0.7, 0.2, 0}}, {{1, 0, 0}}});
    AG_SPLINE* B =
        joinTestCubic({{{1.0005, 0, 0}}, {{1.3, -0.2, 0}}, {{1.7, 0.1, 0}}, {{2, 0, 0}}});
    void* out = nullptr;
    EXPECT_EQ(ag_join_curves(A, B, &out), 0);
    EXPECT_NE(out, nullptr);
    ag_free(&out);
    ag_conv_check(1);
    EXPECT_EQ(ag_join_check_enabled(), 1);
    ag_free(&A);
    ag_free(&B);
}
