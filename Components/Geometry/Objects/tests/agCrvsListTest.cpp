/*
 * Tests a list of curves held through links, each link pointing to its curve. The fixture mixes
 * planar and spatial lines. Unlike the point lists, this class keeps no box: a request forms the
 * union of the curves' boxes anew, so moving a curve directly shows up at once. The check and
 * compare tests damage counts, links and a curve, then mend them so that the list can be freed.
 */
#include "Components/Geometry/Objects/agCrvsList.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using agobjtest::line;

// Together the lines span x from -1 to 1, y from 0 to 2 and z from 0 to 1. The second is the one
// that brings in the third dimension.
AG_CRVS_LIST* threeCurves() {
    AG_CRVS_LIST* l = ag_crvs_list_new(line({0, 0}, {1, 0}));
    ag_crvs_list_append(l, line({0, 0, 0}, {0, 2, 1}));
    ag_crvs_list_append(l, line({-1, 0}, {0, 1}));
    return l;
}

TEST(AgCrvsList, CheckNumbers) {
    struct Case {
        const char* name;
        std::function<void(AG_CRVS_LIST*)> damage;
        int expected;
    };
    // A missing first link and a count larger than the chain share number 5, since both mean that
    // a link runs out before n is reached.
    const Case cases[] = {
        {"sound", [](AG_CRVS_LIST*) {}, 0},
        {"negative n", [](AG_CRVS_LIST* l) { l->n = -1; }, 2},
        {"empty with crvs0", [](AG_CRVS_LIST* l) { l->n = 0; }, 3},
        {"empty with cursor",
         [](AG_CRVS_LIST* l) {
             l->n = 0;
             l->crvs0 = nullptr;
         },
         4},
        {"no crvs0", [](AG_CRVS_LIST* l) { l->crvs0 = nullptr; }, 5},
        {"too few links", [](AG_CRVS_LIST* l) { l->n = 4; }, 5},
        {"bad curve", [](AG_CRVS_LIST* l) { static_cast<AG_CURVE*>(l->crvs0->ob)->nbs = 5; }, 6},
        {"first has prev", [](AG_CRVS_LIST* l) { l->crvs0->prev = l->crvs0; }, 7},
        {"n-th has next", [](AG_CRVS_LIST* l) { l->n = 2; }, 8},
        {"cursor outside",
         [](AG_CRVS_LIST* l) {
             // Static, so that the address stays valid after the lambda returns and while ag_check
             // looks for the cursor among the links.
             static AG_LINK stray{};
             l->crvs = &stray;
         },
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_CRVS_LIST* l = threeCurves();
        AG_CRVS_LIST saved = *l;
        // The curve is reached through a pointer, so the saved header does not protect its nbs.
        // The value is read before the damage.
        const int nbs = static_cast<AG_CURVE*>(l->crvs0->ob)->nbs;
        c.damage(l);
        EXPECT_EQ(ag_check(l), c.expected);
        int reported = 0;
        {
            agobjtest::StdoutCapture out;
            reported = ag_check_report(l, 0);
        }
        EXPECT_EQ(reported, c.expected == 0 ? 0 : 100);
        *l = saved;
        // This runs after the header is restored, because some cases clear crvs0.
        l->crvs0->prev = nullptr;
        static_cast<AG_CURVE*>(l->crvs0->ob)->nbs = nbs;
        ag_free(&l);
    }
}

TEST(AgCrvsList, CompareNumbers) {
    AG_CRVS_LIST* a = threeCurves();
    AG_CRVS_LIST* b = threeCurves();
    EXPECT_EQ(ag_compare(a, b), 0);
    const double V[2] = {0.0, 1.0};
    // Moves only the third curve, so the comparison has to walk the whole list to find the
    // difference.
    ag_translate(b->crvs0->next->next->ob, V);
    EXPECT_EQ(ag_compare(a, b), 502);
    b->n = 2;
    EXPECT_EQ(ag_compare(a, b), 501);
    b->n = 3;
    // The counts agree again, so 501 no longer applies. The third curve still differs, and 502 is
    // expected although each list has only three links.
    a->n = b->n = 4;
    EXPECT_EQ(ag_compare(a, b), 502);
    a->n = b->n = 3;
    ag_free(&a);
    ag_free(&b);
}

TEST(AgCrvsList, BoxIsTheUnionComputedEachTime) {
    AG_CRVS_LIST* l = threeCurves();
    EXPECT_EQ(ag_dim(l), 3);
    // There is no stored box to hand out, so resetting and setting one are refused too.
    EXPECT_EQ(ag_box_of(l), nullptr);
    EXPECT_EQ(ag_box_reset(l), -1);
    double lo[3], hi[3];
    EXPECT_EQ(ag_box_set(l, lo, hi), -1);
    ASSERT_EQ(ag_box_get(l, lo, hi), 0);
    EXPECT_EQ(lo[0], -1.0);
    EXPECT_EQ(hi[0], 1.0);
    EXPECT_EQ(hi[1], 2.0);
    EXPECT_EQ(lo[2], 0.0);
    EXPECT_EQ(hi[2], 1.0);
    const double V[3] = {0.0, 0.0, 5.0};
    // The curve is moved without telling the list. Its top z goes from 1 to 6, and the next
    // request must see that.
    ag_translate(l->crvs0->next->ob, V);
    ASSERT_EQ(ag_box_get(l, lo, hi), 0);
    EXPECT_EQ(hi[2], 6.0);
    AG_CRVS_LIST* empty = ag_crvs_list_new(nullptr);
    EXPECT_EQ(ag_box_get(empty, lo, hi), -1);
    // An empty list fails but still leaves an inverted box, with the lower limit above the upper
    // one.
    EXPECT_EQ(lo[0], 1.0);
    EXPECT_EQ(hi[0], -1.0);
    ag_free(&l);
    ag_free(&empty);
}

TEST(AgCrvsList, ChildAndCopy) {
    AG_CRVS_LIST* l = threeCurves();
    // The result is the curve, not its link. With three curves, -1 wraps to the last and 4 wraps
    // to index 1.
    EXPECT_EQ(ag_child(l, -1), l->crvs0->next->next->ob);
    EXPECT_EQ(ag_child(l, 4), l->crvs0->next->ob);
    auto* copy = static_cast<AG_CRVS_LIST*>(ag_copy(l));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->n, 3);
    EXPECT_EQ(ag_compare(l, copy), 0);
    // The copy holds curves of its own, so both lists can be freed independently.
    EXPECT_NE(copy->crvs0->ob, l->crvs0->ob);
    ag_free(&l);
    ag_free(&copy);
}

} // namespace
