/*
 * Checks the grid of nodes behind an AG_SP_ARRAY, linked along rows by unext and uprev and between
 * rows by vnext and vprev. The tests cover the validity number for each kind of broken link or
 * count, as well as comparing, copying, boxes, printing, and what happens when the service entries
 * for grids are absent. Nodes are reached by walking from sp1, so a test that breaks links must
 * record the nodes first and mend them before freeing.
 */
#include "Components/Geometry/Objects/agSpArray.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using agobjtest::spArray;

// Goes up r rows, then along c columns. It follows the links without testing for null, so it is
// only usable while the grid is intact and c and r are inside it.
AG_SPNODE* spNodeAt(AG_SP_ARRAY* sp, int c, int r) {
    AG_SPNODE* nd = sp->sp1;
    for (int i = 0; i < r; ++i)
        nd = nd->vnext;
    for (int i = 0; i < c; ++i)
        nd = nd->unext;
    return nd;
}

TEST(AgSpArray, CheckNumbers) {
    struct Case {
        const char* name;
        std::function<void(AG_SP_ARRAY*)> damage;
        int expected;
    };
    // The numbers depend on where the walk first meets the fault. With nu = 4 on three columns,
    // the third node is expected to have a next one, so it reads as a missing unext, 19; nv = 4
    // likewise reads as a missing vnext, 13.
    const Case cases[] = {
        {"sound", [](AG_SP_ARRAY*) {}, 0},
        {"negative dim", [](AG_SP_ARRAY* s) { s->dim = -1; }, 2},
        {"negative nu", [](AG_SP_ARRAY* s) { s->nu = -1; }, 3},
        {"negative nv", [](AG_SP_ARRAY* s) { s->nv = -1; }, 4},
        {"nu without nv", [](AG_SP_ARRAY* s) { s->nv = 0; }, 5},
        {"nv without nu", [](AG_SP_ARRAY* s) { s->nu = 0; }, 6},
        {"empty with nodes",
         [](AG_SP_ARRAY* s) {
             s->nu = 0;
             s->nv = 0;
         },
         7},
        {"left node with uprev",
         [](AG_SP_ARRAY* s) { spNodeAt(s, 0, 1)->uprev = spNodeAt(s, 1, 1); }, 8},
        {"bottom node with vprev",
         [](AG_SP_ARRAY* s) { spNodeAt(s, 1, 0)->vprev = spNodeAt(s, 1, 1); }, 9},
        // A node of the second row reached along the row but not from the
        // row below: only its own v link is wrong.
        {"missing vprev",
         [](AG_SP_ARRAY* s) {
             // Static because the check runs after the lambda has returned and the grid still
             // points at this node.
             static AG_SPNODE stray;
             stray = *spNodeAt(s, 1, 1);
             stray.vprev = nullptr;
             spNodeAt(s, 0, 1)->unext = &stray;
         },
         10},
        {"vprev not back",
         [](AG_SP_ARRAY* s) {
             static AG_SPNODE stray;
             stray = *spNodeAt(s, 1, 1);
             stray.vprev = spNodeAt(s, 2, 0);
             spNodeAt(s, 0, 1)->unext = &stray;
         },
         11},
        {"top node with vnext",
         [](AG_SP_ARRAY* s) { spNodeAt(s, 1, 2)->vnext = spNodeAt(s, 1, 0); }, 12},
        {"missing vnext", [](AG_SP_ARRAY* s) { spNodeAt(s, 1, 0)->vnext = nullptr; }, 13},
        {"vnext not back", [](AG_SP_ARRAY* s) { spNodeAt(s, 1, 0)->vnext = spNodeAt(s, 2, 1); },
         14},
        // A broken u link is found from the node before it.
        {"missing uprev", [](AG_SP_ARRAY* s) { spNodeAt(s, 1, 0)->uprev = nullptr; }, 20},
        {"right node with unext",
         [](AG_SP_ARRAY* s) { spNodeAt(s, 2, 0)->unext = spNodeAt(s, 0, 0); }, 18},
        {"missing unext", [](AG_SP_ARRAY* s) { spNodeAt(s, 1, 0)->unext = nullptr; }, 19},
        {"too many columns", [](AG_SP_ARRAY* s) { s->nu = 4; }, 19},
        {"too many rows", [](AG_SP_ARRAY* s) { s->nv = 4; }, 13},
        {"bad box",
         [](AG_SP_ARRAY* s) {
             // Only the x range is filled in. The box belongs to the array from here on, so the
             // clean-up below must not lose it.
             s->box = ag_box_new(3);
             s->box->min[0] = 0.0;
             s->box->max[0] = 1.0;
         },
         23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SP_ARRAY* sp = spArray(3, 3, 3);
        // The struct copy restores the counts and the end pointers; the nodes behind them need
        // copies of their own.
        AG_SP_ARRAY saved = *sp;
        AG_SPNODE fresh[3][3];
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                fresh[r][col] = *spNodeAt(sp, col, r);
        // The addresses are noted while the links are good. After the damage, spNodeAt could run
        // into a null or a stray node.
        AG_SPNODE* nodes[3][3];
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                nodes[r][col] = spNodeAt(sp, col, r);
        c.damage(sp);
        EXPECT_EQ(ag_check(sp), c.expected);
        int reported = 0;
        {
            agobjtest::StdoutCapture out;
            reported = ag_check_report(sp, 0);
        }
        EXPECT_EQ(reported, c.expected == 0 ? 0 : 100);
        // The saved struct dates from before the box was added, so the current pointer is carried
        // over the restore and released by ag_free.
        AG_BOX* box = sp->box;
        *sp = saved;
        sp->box = box;
        // Writes every node back in place, which also takes the stray nodes out of the grid before
        // it is freed.
        for (int r = 0; r < 3; ++r)
            for (int col = 0; col < 3; ++col)
                *nodes[r][col] = fresh[r][col];
        ag_free(&sp);
    }
}

TEST(AgSpArray, CompareCopyAndBox) {
    AG_SP_ARRAY* a = spArray(3, 2, 3);
    auto* b = static_cast<AG_SP_ARRAY*>(ag_copy(a));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ag_compare(a, b), 0);
    // The copy's spn must be its own last node, column 2 of row 1 in a grid of 3 by 2.
    EXPECT_EQ(spNodeAt(b, 2, 1), b->spn);
    b->spn->P[2] = 7.0;
    EXPECT_EQ(ag_compare(a, b), 504);
    AG_SP_ARRAY* c = spArray(2, 2, 3);
    // The grids differ in the number of columns, 3 against 2, which gives 502; a differing
    // coordinate gives 504.
    EXPECT_EQ(ag_compare(a, c), 502);
    double lo[3], hi[3];
    ASSERT_EQ(ag_box_get(b, lo, hi), 0);
    EXPECT_EQ(hi[0], 2.0);
    EXPECT_EQ(hi[2], 7.0);
    const double V[3] = {1.0, 1.0, 1.0};
    EXPECT_EQ(ag_translate(b, V), 0);
    // Translating moves the stored box along with the nodes: 7 + 1 = 8 at the top, and the first
    // node goes from x = 0 to 1.
    EXPECT_EQ(b->box->max[2], 8.0);
    EXPECT_EQ(b->sp1->P[0], 1.0);
    for (AG_SP_ARRAY* s : {a, b, c})
        ag_free(&s);
}

TEST(AgSpArray, PrintRowsFromTheTop) {
    AG_SP_ARRAY* sp = spArray(2, 2, 1);
    agobjtest::PrintCapture capture;
    EXPECT_EQ(ag_print(sp, 2), 0);
    const std::string text = capture.text();
    // With one coordinate per node both rows print as 0 and 1, so it is the mark for sp1 after the
    // final row that shows the bottom row comes last.
    EXPECT_NE(text.find("->nv           2\n         0          1 \n\n         0          1 \n"
                        "     (->sp1)\n"),
              std::string::npos)
        << text;
    ag_free(&sp);
}

TEST(AgSpArray, WithoutGridEntriesNothingIsReadOrCopied) {
    AG_SP_ARRAY* sp = spArray(2, 2, 2);
    // Taken while the entries are still in place, so the later refusal cannot come from a bad
    // stream.
    const agobjtest::Bytes bytes = agobjtest::bytesOf(sp);
    ASSERT_FALSE(bytes.empty());
    // The table is global: it is saved whole and put back at the end, or later tests would run
    // without these entries.
    AG_SERVICES saved = ag_services;
    ag_services.sp_grid_new = nullptr;
    ag_services.sp_array_new = nullptr;
    ag_services.sp_grid_free = nullptr;
    {
        agobjtest::CountingAlloc alloc;
        EXPECT_EQ(agobjtest::readBytes(bytes), nullptr);
        EXPECT_EQ(ag_copy(sp), nullptr);
        // Neither the refused read nor the refused copy may leave a partly built array behind.
        EXPECT_EQ(alloc.live(), 0);
    }
    // Freeing still works on its own.
    ag_free(&sp);
    ag_services = saved;
}

} // namespace
