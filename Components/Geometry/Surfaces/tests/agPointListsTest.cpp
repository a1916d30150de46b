/*
 * Checks linked point lists, lists of such lists, and node grids linked in two directions. The
 * first test drives one list through appending, duplicate removal and dimension changes, then
 * hands lists to an outer list that frees what it holds. Both tests run under an AllocCounter, so
 * each must end with no live allocation and no size mismatch.
 */
#include "Components/Geometry/Objects/agCplList.h"
#include "Components/Geometry/Surfaces/agPointLists.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

using namespace agalgtest;

TEST(PointLists, ChainsAndLists) {
    AllocCounter counter;
    AG_CPOINT* nd = ag_cpoint_new(nullptr, nullptr, 3);
    ASSERT_NE(nd, nullptr);
    EXPECT_EQ(nd->P[0], 999.0);
    EXPECT_EQ(nd->P[2], 999.0);
    ag_cpoint_free(&nd, 3);
    AG_CP_LIST* list = ag_cp_list_new(nullptr, nullptr, 0, 2);
    const double pts[5][2] = {{0, 0}, {1, 1}, {1, 1}, {1, 1}, {2, 0}};
    ag_cp_list_append(list, pts[0], 2);
    EXPECT_EQ(list->n, 1);
    EXPECT_EQ(list->cp1, list->cpn);
    for (int i = 1; i < 5; ++i)
        ag_cp_list_append(list, pts[i], 2);
    // The return value is the number removed: (1,1) occurs three times in a row, so two go and
    // three points stay.
    EXPECT_EQ(ag_cp_list_dedup(list), 2);
    EXPECT_EQ(list->n, 3);
    EXPECT_EQ(ag_cp_list_recount(list), 3);
    EXPECT_EQ(list->cpn->P[0], 2.0);
    // Dimension round trip: the extra coordinate is 0 and drops again.
    AG_CP_LIST* wide = ag_cp_list_copy_dim(list, nullptr, 3);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->cp1->next->P[2], 0.0);
    AG_CP_LIST* back = ag_cp_list_copy_dim(wide, nullptr, 2);
    for (AG_CPOINT *a = list->cp1, *b = back->cp1; a != nullptr; a = a->next, b = b->next)
        EXPECT_EQ(std::vector<double>(a->P, a->P + 2), std::vector<double>(b->P, b->P + 2));
    double A[2], B[2];
    ag_cp_list_append(back, pts[4], 2);
    // The gaps are now sqrt 2, sqrt 2 and 0. The tie goes to the earlier pair, (0,0) to (1,1).
    EXPECT_EQ(ag_cp_list_widest_pair(back, A, B, 0.5), 1);
    EXPECT_EQ(A[0], 0.0);
    EXPECT_EQ(B[0], 1.0);
    EXPECT_EQ(ag_cp_list_widest_pair(back, A, B, 2.5), 0);
    AG_CPL_LIST* lists = ag_cpl_list_new(0, nullptr, nullptr);
    ag_cpl_list_append(lists, list);
    ag_cpl_list_append(lists, wide);
    EXPECT_EQ(lists->n, 2);
    EXPECT_EQ(ag_cpl_list_remove(lists, back), 2);
    // Removal must also free the list, because nothing below frees it and the live count has to
    // reach zero.
    EXPECT_EQ(ag_cpl_list_remove(lists, list), 0);
    EXPECT_EQ(lists->n, 1);
    EXPECT_EQ(lists->cpl1, wide);
    void* ob = lists;
    ag_free(&ob);
    ag_cp_list_free(&back);
    EXPECT_EQ(counter.live(), 0);
    EXPECT_EQ(counter.sizeMismatches(), 0);
}

TEST(PointLists, SurfacePointArrays) {
    AllocCounter counter;
    AG_SP_ARRAY* sp = ag_spa_new(3, 2, 4);
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->spn, sp->sp1->unext->unext->vnext);
    EXPECT_EQ(sp->spn->unext, nullptr);
    EXPECT_EQ(sp->sp1->vnext->unext, sp->sp1->unext->vnext);
    EXPECT_EQ(sp->spn->P[3], 0.0);
    void* ob = sp;
    ag_free(&ob);
    // A failing allocation part-way leaves nothing behind.
    for (long n = 1; n < 12; ++n) {
        counter.failAt(n);
        AG_SPNODE* g = ag_spa_grid_new(3, 2, 2);
        // Failure injection is switched off before the cleanup, which has to cope with whatever g
        // holds.
        counter.failAt(0);
        ag_spa_grid_free(&g, 2);
        EXPECT_EQ(counter.live(), 0) << n;
    }
    EXPECT_EQ(counter.sizeMismatches(), 0);
}
