/*
 * Exercises lists of control points: the numbers given by ag_check and ag_compare, the message
 * texts, the cached box, the links between neighbouring lists and the printed form. Most tests
 * start from the same three planar points. The check test damages one field at a time and then
 * mends the list, because ag_free needs an intact chain. The box test depends on its order, as
 * each step works on the coordinates left by the one before.
 */
#include "Components/Geometry/Objects/agCpList.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using agobjtest::cpList;

// The points span x from -1 to 2 and y from 0 to 3; the box and damage tests rely on these limits.
AG_CP_LIST* threePoints() {
    return cpList(2, {{0.0, 0.0}, {2.0, 1.0}, {-1.0, 3.0}});
}

TEST(AgCpList, CheckNumbers) {
    struct Case {
        const char* name;
        std::function<void(AG_CP_LIST*)> damage;
        int expected;
    };
    // Each entry expects the number of the first rule that fails, so the order of the checks
    // matters. With n = 0, cp1 has to be cleared as well before the complaint about cpn, 8, can
    // appear instead of 7.
    const Case cases[] = {
        {"sound", [](AG_CP_LIST*) {}, 0},
        {"negative dim", [](AG_CP_LIST* l) { l->dim = -1; }, 2},
        {"negative n", [](AG_CP_LIST* l) { l->n = -1; }, 3},
        {"wrong count", [](AG_CP_LIST* l) { l->n = 4; }, 4},
        {"count reaches cpn early", [](AG_CP_LIST* l) { l->n = 2; }, 4},
        {"first has prev", [](AG_CP_LIST* l) { l->cp1->prev = l->cpn; }, 5},
        {"last has next", [](AG_CP_LIST* l) { l->cpn->next = l->cp1; }, 6},
        {"empty with cp1", [](AG_CP_LIST* l) { l->n = 0; }, 7},
        {"empty with cpn",
         [](AG_CP_LIST* l) {
             l->n = 0;
             l->cp1 = nullptr;
         },
         8},
        {"stale box set by hand",
         [](AG_CP_LIST* l) {
             // The box claims x from 0 to 9 and y from 5, while the points reach x = -1 and have y
             // between 0 and 3.
             l->box = ag_box_new(2);
             l->box->min[1] = 5.0;
             l->box->max[0] = 9.0;
             l->box->min[0] = 0.0;
         },
         9},
        {"no cp1", [](AG_CP_LIST* l) { l->cp1 = nullptr; }, 10},
        {"no cpn", [](AG_CP_LIST* l) { l->cpn = nullptr; }, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_CP_LIST* l = threePoints();
        AG_CP_LIST saved = *l;
        c.damage(l);
        EXPECT_EQ(ag_check(l), c.expected);
        int reported = 0;
        {
            // The capture lives in its own block so that normal output is back before the
            // expectation below can print.
            agobjtest::StdoutCapture out;
            reported = ag_check_report(l, 0);
        }
        EXPECT_EQ(reported, c.expected == 0 ? 0 : 100);
        // The damage may have attached a box that the saved header does not know. It is carried
        // over the restore so that ag_free can release it.
        AG_BOX* box = l->box;
        *l = saved;
        l->box = box;
        // These two links sit in the points, not in the header, so restoring the header does not
        // mend them. They are reached through the restored cp1 and cpn, hence the order.
        l->cp1->prev = nullptr;
        l->cpn->next = nullptr;
        ag_free(&l);
    }
}

TEST(AgCpList, NumbersBeyondTheOldTableHaveTexts) {
    AG_CP_LIST* l = threePoints();
    EXPECT_STREQ(ag_message(l, 10), "10: ->n > 0 but ->cp1 is NULL");
    EXPECT_STREQ(ag_message(l, 11), "11: ->n > 0 but ->cpn is NULL");
    EXPECT_STREQ(ag_message(l, 12), "No AG_CP_LIST message for number 12.\n");
    ag_free(&l);
}

TEST(AgCpList, CompareNumbers) {
    AG_CP_LIST* a = threePoints();
    AG_CP_LIST* b = threePoints();
    EXPECT_EQ(ag_compare(a, b), 0);
    b->cpn->P[1] = 3.5;
    EXPECT_EQ(ag_compare(a, b), 503);
    // This list has the same number of points but another dimension, which isolates 501. The next
    // one has the same dimension and equal leading points but is shorter, which isolates 502.
    AG_CP_LIST* c = cpList(3, {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}});
    EXPECT_EQ(ag_compare(a, c), 501);
    AG_CP_LIST* d = cpList(2, {{0, 0}, {2, 1}});
    EXPECT_EQ(ag_compare(a, d), 502);
    for (AG_CP_LIST* l : {a, b, c, d})
        ag_free(&l);
}

TEST(AgCpList, BoxMovesWithScaleAndTranslateAndResetsOtherwise) {
    AG_CP_LIST* l = threePoints();
    double lo[2], hi[2];
    ASSERT_EQ(ag_box_get(l, lo, hi), 0);
    EXPECT_EQ(lo[0], -1.0);
    EXPECT_EQ(hi[1], 3.0);
    const double P[2] = {1.0, 1.0};
    // Scaling by 2 about (1, 1) takes x = -1 to 1 + 2 * (-1 - 1) = -3 and y = 3 to 1 + 2 * (3 - 1)
    // = 5. The box stays valid and must show the same numbers as the points.
    EXPECT_EQ(ag_scale(l, P, 2.0), 0);
    EXPECT_TRUE(ag_box_valid(l->box));
    EXPECT_EQ(l->box->min[0], -3.0);
    EXPECT_EQ(l->box->max[1], 5.0);
    EXPECT_EQ(l->cpn->P[0], -3.0);
    const double N[2] = {1.0, 0.0};
    // Mirroring in the line x = 1 sends x to 2 - x. The box is only marked invalid; the next
    // request rebuilds it, and x = -3 becomes the new maximum 5.
    EXPECT_EQ(ag_mirror(l, P, N), 0);
    EXPECT_FALSE(ag_box_valid(l->box));
    ASSERT_EQ(ag_box_get(l, lo, hi), 0);
    EXPECT_EQ(hi[0], 5.0);
    AG_CP_LIST* empty = ag_cp_list_new(nullptr, nullptr, 0, 2);
    EXPECT_EQ(ag_translate(empty, P), -1);
    EXPECT_EQ(ag_draw(empty), 0);
    EXPECT_EQ(ag_box_get(empty, lo, hi), -1);
    ag_free(&l);
    ag_free(&empty);
}

TEST(AgCpList, FreeUnlinksFromItsNeighbours) {
    AG_CP_LIST* a = threePoints();
    AG_CP_LIST* b = ag_cp_list_new(nullptr, a, 1, 2);
    AG_CP_LIST* c = ag_cp_list_new(nullptr, b, 1, 2);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(ag_next(b), c);
    EXPECT_EQ(ag_prev(b), a);
    // Freeing the middle list must join a and c directly, otherwise both would keep pointers to
    // released memory.
    ag_free(&b);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    ag_free(&a);
    ag_free(&c);
}

TEST(AgCpList, PrintListsThePoints) {
    AG_CP_LIST* l = cpList(2, {{1, 2}, {3, 4}});
    agobjtest::PrintCapture capture;
    EXPECT_EQ(ag_print(l, 2), 0);
    const std::string text = capture.text();
    // Only this part of the text is fixed, so whatever precedes it may vary. Points are numbered
    // from 1.
    EXPECT_NE(text.find("->dim        2\n->n          2\nbounding box is NULL\n  1: ( 1 2 )\n"
                        "  2: ( 3 4 )\n"),
              std::string::npos)
        << text;
    ag_free(&l);
}

} // namespace
