/*
 * Tests a list whose members are themselves control point lists, chained through their own next
 * and prev pointers. The common fixture mixes a three-dimensional and a planar member, so
 * dimension and box have to cope with both. The check and compare tests falsify counts and links
 * on purpose and put them back before freeing. The last test hands the reader a member of a
 * foreign class and expects nothing to stay allocated.
 */
#include "Components/Geometry/Objects/agCplList.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using agobjtest::cpList;

// Appending hands the members over: the tests free just the outer list.
AG_CPL_LIST* twoMembers() {
    auto* l = static_cast<AG_CPL_LIST*>(ag_create(AG_CPL_LIST_ID));
    ag_cpl_list_append(l, cpList(3, {{0, 0, 0}, {1, 2, 3}}));
    ag_cpl_list_append(l, cpList(2, {{-1, 5}}));
    return l;
}

TEST(AgCplList, AppendChainsTheMembers) {
    AG_CPL_LIST* l = twoMembers();
    EXPECT_EQ(l->n, 2);
    EXPECT_EQ(l->cpl1->next, l->cpln);
    EXPECT_EQ(l->cpln->prev, l->cpl1);
    EXPECT_EQ(ag_check(l), 0);
    EXPECT_EQ(ag_dim(l), 3);
    EXPECT_EQ(ag_child(l, -1), l->cpln);
    // Indices wrap around the count: with two members, -1 is the last and 2 is the first again.
    EXPECT_EQ(ag_child(l, 2), l->cpl1);
    // A null member or a null list is ignored, so the count below must still be 2.
    ag_cpl_list_append(l, nullptr);
    ag_cpl_list_append(nullptr, l->cpl1);
    EXPECT_EQ(l->n, 2);
    ag_free(&l);
}

TEST(AgCplList, CheckNumbers) {
    struct Case {
        const char* name;
        std::function<void(AG_CPL_LIST*)> damage;
        int expected;
    };
    // Damage is reported by the first rule it breaks. A count of 3 runs off the end of the chain
    // and gives 5, whereas a count of 1 stops at a member that still has a successor and gives 8.
    const Case cases[] = {
        {"negative n", [](AG_CPL_LIST* l) { l->n = -1; }, 2},
        {"empty with cpl1", [](AG_CPL_LIST* l) { l->n = 0; }, 3},
        {"empty with cpln",
         [](AG_CPL_LIST* l) {
             l->n = 0;
             l->cpl1 = nullptr;
         },
         4},
        {"too few members", [](AG_CPL_LIST* l) { l->n = 3; }, 5},
        {"bad member", [](AG_CPL_LIST* l) { l->cpln->n = -1; }, 6},
        {"first has prev", [](AG_CPL_LIST* l) { l->cpl1->prev = l->cpln; }, 7},
        {"n-th has next", [](AG_CPL_LIST* l) { l->n = 1; }, 8},
        {"cpln elsewhere", [](AG_CPL_LIST* l) { l->cpln = l->cpl1; }, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_CPL_LIST* l = twoMembers();
        AG_CPL_LIST saved = *l;
        // The member's own count lies outside the saved header, so it is kept separately for the
        // "bad member" case.
        const int n2 = l->cpln->n;
        c.damage(l);
        EXPECT_EQ(ag_check(l), c.expected);
        *l = saved;
        // The header must be restored first, because one case clears cpl1 and another redirects
        // cpln.
        l->cpl1->prev = nullptr;
        l->cpln->n = n2;
        ag_free(&l);
    }
}

TEST(AgCplList, CompareNumbers) {
    AG_CPL_LIST* a = twoMembers();
    AG_CPL_LIST* b = twoMembers();
    EXPECT_EQ(ag_compare(a, b), 0);
    b->cpln->cp1->P[0] = 0.0;
    EXPECT_EQ(ag_compare(a, b), 502);
    // Both counts now claim a third member that does not exist. The differing second member is
    // still met first, so the answer stays 502; once it is mended, the missing member gives 503.
    a->n = 3;
    b->n = 3;
    EXPECT_EQ(ag_compare(a, b), 502);
    b->cpln->cp1->P[0] = -1.0;
    EXPECT_EQ(ag_compare(a, b), 503);
    a->n = b->n = 2;
    b->n = 1;
    EXPECT_EQ(ag_compare(a, b), 501);
    b->n = 2;
    ag_free(&a);
    ag_free(&b);
}

TEST(AgCplList, BoxIsThreeDimensionalUnion) {
    AG_CPL_LIST* l = twoMembers();
    double lo[3], hi[3];
    // The first member covers x 0 to 1, y 0 to 2 and z 0 to 3. The planar point (-1, 5) extends x
    // down to -1 and y up to 5.
    ASSERT_EQ(ag_box_get(l, lo, hi), 0);
    EXPECT_EQ(lo[0], -1.0);
    EXPECT_EQ(hi[1], 5.0);
    EXPECT_EQ(hi[2], 3.0);
    EXPECT_EQ(lo[2], 0.0);
    auto* copy = static_cast<AG_CPL_LIST*>(ag_copy(l));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ag_compare(l, copy), 0);
    // No box was requested from the copy, so this one must have come along with ag_copy.
    ASSERT_NE(copy->box, nullptr);
    EXPECT_EQ(copy->box->max[2], 3.0);
    auto* empty = static_cast<AG_CPL_LIST*>(ag_create(AG_CPL_LIST_ID));
    EXPECT_EQ(ag_box_of(empty), nullptr);
    ag_free(&l);
    ag_free(&copy);
    ag_free(&empty);
}

TEST(AgCplList, ReadRefusesMembersOfAnotherClass) {
    AG_POINT* p = agobjtest::point({1.0});
    agobjtest::ByteWriter w;
    // The stream announces one member, but the bytes that follow describe a point. The read must
    // fail and release what it had built.
    w.name("AG_CPL_LIST").i32(1).append(agobjtest::bytesOf(p)).i32(0).i32(0);
    agobjtest::CountingAlloc alloc;
    EXPECT_EQ(agobjtest::readBytes(w.bytes), nullptr);
    EXPECT_EQ(alloc.live(), 0);
    // The point is older than the counter and is freed after the count is taken, so it does not
    // affect the result.
    ag_free(&p);
}

} // namespace
