/*
 * Checks how splines are built, validated, compared and linked in rings. Construction is tested
 * through the status it reports and through which nodes point at the same knot, since equal knots
 * are one shared double and not equal copies. The validation tests start from a sound spline,
 * damage one thing at a time, expect a particular message number and repair the damage before
 * going on. The remaining tests cover comparison tolerances, copies and the next and prev links.
 */
#include "Components/Geometry/Kernel/agSpline.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agKnots.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

struct SplineFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

// Lists the nodes from the very first one, not from node0. For degree m, node0 is therefore at
// index m - 1 and noden at m - 1 + n.
std::vector<AG_CNODE*> nodes(AG_SPLINE* bs) {
    std::vector<AG_CNODE*> out;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        out.push_back(nd);
    return out;
}

} // namespace

TEST_F(SplineFixture, FromDataDefaultsShareEndKnots) {
    // Starts at a value the call should not report, so the 0 below proves that status was written.
    int status = 7;
    AG_SPLINE* bs = ag_spline_from_data(3, 4, nullptr, 0, nullptr, 2, 0, &status);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(status, 0);
    std::vector<AG_CNODE*> nd = nodes(bs);
    // n + 2m - 1 nodes: 4 + 6 - 1 = 9.
    ASSERT_EQ(nd.size(), 9u);
    const double expected[9] = {0, 0, 0, 1, 2, 3, 4, 4, 4};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(*nd[static_cast<size_t>(i)]->t, expected[i]);
    // Compares addresses, not values: the three nodes at 0 must point at the same double, so that
    // writing one end knot moves them all.
    EXPECT_EQ(nd[0]->t, nd[1]->t);
    EXPECT_EQ(nd[1]->t, nd[2]->t);
    EXPECT_NE(nd[2]->t, nd[3]->t);
    EXPECT_EQ(nd[6]->t, nd[7]->t);
    EXPECT_EQ(nd[7]->t, nd[8]->t);
    EXPECT_EQ(bs->node0, nd[2]);
    EXPECT_EQ(bs->noden, nd[6]);
    // Control points begin at node0; the nodes ahead of it hold only knots.
    EXPECT_EQ(nd[0]->Pw, nullptr);
    // The n + m = 7 default points lie on the x axis at 0, 1, 2 and so on.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(nd[static_cast<size_t>(i + 2)]->Pw[0], i);
        EXPECT_EQ(nd[static_cast<size_t>(i + 2)]->Pw[1], 0);
    }
    // A spline that stands alone is a ring of one.
    EXPECT_EQ(bs->next, bs);
    EXPECT_EQ(bs->prev, bs);
    EXPECT_EQ(ag_check(bs), 0);
    ag_free(&bs);
    EXPECT_EQ(bs, nullptr);
}

TEST_F(SplineFixture, FromDataKnotRules) {
    struct Case {
        const char* name;
        int m, n;
        std::vector<double> knots;
        int status;
    };
    // The first row shows that the domain must be longer than 1e-10, not just equal to it. The
    // second puts three nodes on one knot where degree 2 allows two, as the valid row has at each
    // end.
    const Case cases[] = {
        {"domain exactly AG_TOL_T", 1, 1, {0, 1e-10}, -3},
        {"knot shared by three nodes", 2, 2, {0, 0, 0, 1, 2}, -3},
        {"descending", 2, 2, {0, 1, 0.5, 2, 3}, -3},
        {"NaN knot", 2, 2, {0, 0, std::nan(""), 2, 2}, -3},
        {"valid", 2, 2, {0, 0, 1, 2, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 99;
        AG_SPLINE* bs = ag_spline_from_data(c.m, c.n, c.knots.data(), 0, nullptr, 2, 0, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(bs == nullptr, c.status != 0);
        // Rejected rows get here with bs null, so ag_free has to accept that.
        ag_free(&bs);
    }
    int status = 0;
    // Each kind of bad input has its own status: -1 for the degree, -2 for the span count, -3 for
    // the knots and -4 for the points.
    EXPECT_EQ(ag_spline_from_data(0, 2, nullptr, 0, nullptr, 2, 0, &status), nullptr);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(ag_spline_from_data(2, 0, nullptr, 0, nullptr, 2, 0, &status), nullptr);
    EXPECT_EQ(status, -2);
    const double nanPoint[] = {0, 0, std::nan(""), 1, 2, 2};
    EXPECT_EQ(ag_spline_from_data(2, 1, nullptr, 0, nanPoint, 2, 0, &status), nullptr);
    EXPECT_EQ(status, -4);

    // Two values 1e-11 apart merge into one shared knot.
    const double close[] = {0, 0, 0.5, 0.5 + 1e-11, 1, 1};
    AG_SPLINE* bs = ag_spline_from_data(2, 3, close, 0, nullptr, 2, 0, &status);
    ASSERT_NE(bs, nullptr);
    // Equal addresses show that the two values became one double and were not merely rounded
    // alike.
    EXPECT_EQ(bs->node0->next->t, bs->node0->next->next->t);
    ag_free(&bs);
}

TEST_F(SplineFixture, CheckReportsOneBrokenInvariantPerRow) {
    struct Case {
        const char* name;
        std::function<void(AG_SPLINE*)> breakIt;
        std::function<void(AG_SPLINE*)> mendIt;
        int message;
    };
    // The lambdas capture these by reference and the rows share them, so each row must be mended
    // before the next one is broken.
    AG_CNODE* saved = nullptr;
    double* savedT = nullptr;
    int savedInt = 0;
    const Case cases[] = {
        {"no node0",
         [&](AG_SPLINE* b) {
             saved = b->node0;
             b->node0 = nullptr;
         },
         [&](AG_SPLINE* b) { b->node0 = saved; }, 2},
        {"no noden",
         [&](AG_SPLINE* b) {
             saved = b->noden;
             b->noden = nullptr;
         },
         [&](AG_SPLINE* b) { b->noden = saved; }, 3},
        {"dimension 0", [&](AG_SPLINE* b) { b->dim = 0; }, [&](AG_SPLINE* b) { b->dim = 2; }, 4},
        {"rat 3", [&](AG_SPLINE* b) { b->rat = 3; }, [&](AG_SPLINE* b) { b->rat = 0; }, 7},
        {"form 5", [&](AG_SPLINE* b) { b->form = 5; }, [&](AG_SPLINE* b) { b->form = -2; }, 8},
        {"ctype 300", [&](AG_SPLINE* b) { b->ctype = 300; }, [&](AG_SPLINE* b) { b->ctype = 0; },
         9},
        {"noden wrong",
         [&](AG_SPLINE* b) {
             saved = b->noden;
             // The node before is a real node of the spline, but not the one n spans after node0.
             b->noden = b->noden->prev;
         },
         [&](AG_SPLINE* b) { b->noden = saved; }, 14},
        {"foreign current node",
         [&](AG_SPLINE* b) {
             saved = b->node;
             // savedInt only lends its address, which is no node of this spline.
             b->node = reinterpret_cast<AG_CNODE*>(&savedInt);
         },
         [&](AG_SPLINE* b) { b->node = saved; }, 17},
        {"missing knot",
         [&](AG_SPLINE* b) {
             savedT = b->node0->next->t;
             // Only the node's pointer is cleared; the knot itself stays allocated and is hooked
             // up again by the mend.
             b->node0->next->t = nullptr;
         },
         [&](AG_SPLINE* b) { b->node0->next->t = savedT; }, 18},
        {"descending knot", [&](AG_SPLINE* b) { *b->node0->next->t = 2.5; },
         [&](AG_SPLINE* b) { *b->node0->next->t = 1; }, 21},
        {"missing control point",
         [&](AG_SPLINE* b) {
             savedT = b->noden->Pw;
             b->noden->Pw = nullptr;
         },
         [&](AG_SPLINE* b) { b->noden->Pw = savedT; }, 22},
        {"wrong form", [&](AG_SPLINE* b) { b->form = 1; }, [&](AG_SPLINE* b) { b->form = -2; }, 27},
        {"BEZIER on three spans", [&](AG_SPLINE* b) { b->ctype = 103; },
         [&](AG_SPLINE* b) { b->ctype = 0; }, 28},
        {"POWER_STD", [&](AG_SPLINE* b) { b->ctype = 105; }, [&](AG_SPLINE* b) { b->ctype = 0; },
         30},
    };
    // A wavy quadratic on 0, 1, 2, 3 whose start and end differ.
    AG_SPLINE* bs = agtest::spline(2, 3, {0, 0, 1, 2, 3, 3}, {0, 0, 1, 1, 2, -1, 3, 0, 4, 1}, 2);
    ASSERT_NE(bs, nullptr);
    bs->form = -2;
    // The undamaged spline must pass, so that a message in the loop can only come from the row's
    // own damage.
    ASSERT_EQ(ag_check(bs), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakIt(bs);
        EXPECT_EQ(ag_check(bs), c.message);
        testing::internal::CaptureStdout();
        // The report returns 100 when it finds something, not the message number; which message it
        // was has to be read from the captured output.
        EXPECT_EQ(ag_check_report(bs, 0), 100);
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find(ag_message(bs, c.message)), std::string::npos) << printed;
        c.mendIt(bs);
        // Proves that the mend was complete, so no damage carries over into the next row.
        EXPECT_EQ(ag_check(bs), 0);
    }
    ag_free(&bs);
}

TEST_F(SplineFixture, DegreeOneFormDiffersBetweenCheckAndReport) {
    // A closed polygon of degree 1: the classification finds its wrapped data
    // periodic (2); a stored 1 passes the check, not the report.
    AG_SPLINE* bs = agtest::spline(1, 3, {0, 1, 2, 3}, {0, 0, 1, 0, 0, 1, 0, 0}, 2);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(ag_form_classify(bs, AG_TOL_T, AG_TOL_PT), 2);
    // The first and last points are both (0, 0), so the polygon is closed, and a stored 1 differs
    // from the 2 just classified.
    bs->form = 1;
    EXPECT_EQ(ag_check(bs), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(ag_check_report(bs, 1), 100);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "  \t27: an incorrect ->form flag\n");
    bs->form = 2;
    EXPECT_EQ(ag_check_report(bs, 1), 0);
    ag_free(&bs);
}

TEST_F(SplineFixture, MultiplicityAndG1Messages) {
    // Degree 2 with a knot of multiplicity 2 at a corner: not G1 (31).
    AG_SPLINE* corner = agtest::spline(2, 3, {0, 0, 1, 1, 2, 2}, {0, 0, 1, 0, 1, 0, 1, 1, 2, 2}, 2);
    ASSERT_NE(corner, nullptr);
    corner->form = -2;
    // The corner point P2 = (1, 0) joins two straight pieces at a right angle.
    AG_CNODE* p2 = corner->node0->next->next;
    p2->Pw[0] = 1;
    p2->Pw[1] = 0;
    AG_CNODE* p3 = p2->next;
    p3->Pw[0] = 1;
    p3->Pw[1] = 1;
    EXPECT_EQ(ag_check(corner), 31);
    // The switch takes no spline and so acts beyond this one; it is turned on again straight away
    // so that later checks still test for G1.
    ag_g1_check_off();
    EXPECT_EQ(ag_check(corner), 0);
    ag_g1_check_on();
    // Three nodes sharing one knot in a quadratic: 20.
    AG_CNODE* n2 = corner->node0->next->next->next;
    double* own = n2->t;
    n2->t = n2->prev->t;
    EXPECT_EQ(ag_check(corner), 20);
    // Restores the sharing as it was built before the spline is freed.
    n2->t = own;
    ag_free(&corner);
}

TEST_F(SplineFixture, CompareTolerancesAndCopies) {
    AG_SPLINE* a = agtest::spline(3, 2, {}, {0, 0, 0.2, 0.3, 0.4, 0.1, 0.6, 0.5, 0.9, 0.2}, 2);
    AG_SPLINE* b = ag_spline_dup(a);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ag_compare(a, b), 0);
    // A shift of 1e-9 in a coordinate still compares as equal; the further 1e-7 below does not.
    b->node0->next->Pw[0] += 1e-9;
    EXPECT_EQ(ag_compare(a, b), 0);
    b->node0->next->Pw[0] += 1e-7;
    EXPECT_EQ(ag_compare(a, b), 511);
    AG_SPLINE* c = agtest::spline(3, 2, {0, 0, 0, 1.5, 2, 2, 2}, {}, 2);
    AG_SPLINE* d = agtest::spline(3, 2, {}, {}, 2);
    // The result tells what differs: 508 for an interior knot (1.5 against 1), 507 below for a
    // different domain end (2 against 3), 511 above for a control point.
    EXPECT_EQ(ag_compare(c, d), 508);
    AG_SPLINE* e = agtest::spline(3, 2, {0, 0, 0, 1, 3, 3, 3}, {}, 2);
    EXPECT_EQ(ag_compare(d, e), 507);
    // The copy shares knots exactly where the source does.
    std::vector<AG_CNODE*> na = nodes(a), nb = nodes(b);
    // Compares each node with its predecessor within its own spline, since the copy has knots of
    // its own and only the pattern of sharing can match.
    for (size_t i = 1; i < na.size(); ++i)
        EXPECT_EQ(na[i]->t == na[i - 1]->t, nb[i]->t == nb[i - 1]->t);
    EXPECT_GT(ag_size(a), sizeof(AG_SPLINE));
    for (AG_SPLINE* s : {a, b, c, d, e})
        ag_free(&s);
}

TEST_F(SplineFixture, RingLinksAndAllocLike) {
    AG_SPLINE* a = ag_spline_alloc_knots(2, nullptr, nullptr, 0, 2, 3, 0, 0, 1);
    AG_SPLINE* b = ag_spline_new_header(2, nullptr, a, 0, 2, 1, 0, 0);
    AG_SPLINE* c = ag_spline_new_header(2, a, nullptr, 0, 2, 1, 0, 0);
    // Passing a as the third argument put b after it, and passing it as the second put c before
    // it, so the ring runs a, b, c.
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->next, a);
    ag_free(&b);
    // Freeing a member also takes it out of the ring and links its neighbours to each other.
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    ag_free(&c);
    EXPECT_EQ(a->next, a);

    AG_SPLINE* like = ag_spline_alloc_like(a, 3, nullptr, nullptr, 0, 0, 0, 1e-12);
    ASSERT_NE(like, nullptr);
    std::vector<AG_CNODE*> na = nodes(a), nl = nodes(like);
    ASSERT_EQ(na.size(), nl.size());
    for (size_t i = 0; i < na.size(); ++i) {
        EXPECT_EQ(*na[i]->t, *nl[i]->t);
        if (i > 0) {
            // The new spline must repeat the pattern of shared knots as well as their values.
            EXPECT_EQ(na[i]->t == na[i - 1]->t, nl[i]->t == nl[i - 1]->t);
        }
    }
    // Periodic default knots continue the unit spacing.
    AG_SPLINE* p = ag_spline_alloc_knots(1, nullptr, nullptr, 0, 3, 4, 0, 2, 1);
    std::vector<AG_CNODE*> np = nodes(p);
    // Degree 3 with four spans has nine knots, here -2 to 6, where clamped defaults would repeat 0
    // and 4 at the ends.
    EXPECT_EQ(*np.front()->t, -2);
    EXPECT_EQ(*np.back()->t, 6);
    for (AG_SPLINE* s : {a, like, p})
        ag_free(&s);
}
