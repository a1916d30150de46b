/*
 * Checks the class records of the geometry objects and the defaults that the abstract base classes
 * give to objects created from them. The expected classes sit in one table, which the
 * ObjectClasses tests walk and compare with what the library has registered. The tests rely on a
 * library already installed and started by the environment in the support code. Some of them alter
 * shared state, such as the class table, a class record or a service entry, and put it back before
 * they end so that later tests meet the usual setup.
 */
#include "Components/Geometry/Objects/agObjects.h"

#include "Components/Geometry/Objects/agObjectRecords.h"
#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct ClassRow {
    int id;
    const char* name;
    int parent;
    size_t size;
};

// The spline and curve rows are kernel classes: they are looked up and created like the rest, but
// the tests below leave them out of the level check and of the table clearing.
const ClassRow kClasses[] = {
    {AG_LIST_ID, "AG_LIST", AG_GOB_ID, sizeof(AG_LIST)},
    {AG_POINT_ID, "AG_POINT", AG_GOB_ID, sizeof(AG_POINT)},
    {AG_CP_LIST_ID, "AG_CP_LIST", AG_GOB_ID, sizeof(AG_CP_LIST)},
    {AG_CPL_LIST_ID, "AG_CPL_LIST", AG_GOB_ID, sizeof(AG_CPL_LIST)},
    {AG_SP_ARRAY_ID, "AG_SP_ARRAY", AG_GOB_ID, sizeof(AG_SP_ARRAY)},
    {AG_SPLINE_ID, "AG_SPLINE", AG_POB1_ID, sizeof(AG_SPLINE)},
    {AG_CURVE_ID, "AG_CURVE", AG_POB1_ID, sizeof(AG_CURVE)},
    {AG_CRVS_LIST_ID, "AG_CRVS_LIST", AG_GOB_ID, sizeof(AG_CRVS_LIST)},
    {AG_XCC_HEADER_ID, "AG_XCC_HEADER", AG_OB_ID, sizeof(AG_XCC_HEADER)},
    {AG_PLATE_ID, "AG_PLATE", AG_GOB_ID, sizeof(AG_PLATE)},
};

// Every entry of the record's levels is filled: the object group for all,
// the geometric group from AG_GOB down.
void expectLevelsFilled(const AG_CLASS_RECORD* r) {
    EXPECT_NE(r->messages, nullptr);
    // The entries have different function types, so each is cast to void* to fit one list.
    for (auto* p : {(void*)r->check, (void*)r->check_report, (void*)r->compare, (void*)r->copy,
                    (void*)r->create, (void*)r->free, (void*)r->print, (void*)r->read,
                    (void*)r->write, (void*)r->next, (void*)r->prev, (void*)r->owner,
                    (void*)r->child, (void*)r->num_children, (void*)r->size_of, (void*)r->draw})
        EXPECT_NE(p, nullptr);
    // A direct child of AG_OB has no geometric group to check; among the rows above that is
    // AG_XCC_HEADER.
    if (r->parent == AG_OB_ID)
        return;
    for (auto* p : {(void*)r->box_of, (void*)r->box_reset, (void*)r->box_get, (void*)r->box_set,
                    (void*)r->dim, (void*)r->mirror, (void*)r->scale, (void*)r->transform,
                    (void*)r->translate})
        EXPECT_NE(p, nullptr);
}

TEST(CountingAlloc, TracksEveryLiveBlockAndEveryWrongSize) {
    // The tests' allocation counter over thousands of blocks, freed in a
    // scrambled order: it counts exactly the blocks still held, and each
    // free given a size other than the block's.
    agobjtest::CountingAlloc counter;
    const int n = 5000;
    std::vector<void*> blocks;
    // Sizes cycle from 8 to 47 bytes, so neighbouring blocks differ and a size taken from the
    // wrong entry would show up as a mismatch.
    for (int i = 0; i < n; ++i)
        blocks.push_back(ag_alloc(static_cast<size_t>(8 + i % 40)));
    EXPECT_EQ(counter.live(), n);
    for (int step = 0; step < n; ++step) {
        // 2971 shares no factor with 5000, so the steps reach each index exactly once: 0, 2971,
        // 942 and so on.
        const int i = static_cast<int>((static_cast<long>(step) * 2971) % n);
        // Block 1234 was allocated with 8 + 34 = 42 bytes and is freed as 43, which makes the
        // single mismatch expected at the end.
        const size_t bytes = static_cast<size_t>(8 + i % 40) + (i == 1234 ? 1 : 0);
        ag_dealloc(&blocks[static_cast<size_t>(i)], bytes);
        if (step == n / 2) {
            // Step 2500 is the 2501st free, which leaves 2499 blocks.
            EXPECT_EQ(counter.live(), n - n / 2 - 1);
        }
    }
    EXPECT_EQ(counter.live(), 0);
    EXPECT_EQ(counter.sizeMismatches(), 1);
}

TEST(ObjectClasses, RegisteredWithNamesParentsAndSizes) {
    for (const ClassRow& row : kClasses) {
        SCOPED_TRACE(row.name);
        AG_CLASS_RECORD* r = ag_class_record_of(row.id);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(ag_class_name(row.id), row.name);
        EXPECT_EQ(ag_class_by_name(row.name), row.id);
        EXPECT_EQ(r->parent, row.parent);
        EXPECT_EQ(ag_class_verify(row.id, row.parent, row.name, static_cast<int>(row.size)), 0);
        if (row.id != AG_SPLINE_ID && row.id != AG_CURVE_ID)
            expectLevelsFilled(r);
        // A fresh object of the class checks as the class's own.
        void* ob = ag_create(row.id);
        ASSERT_NE(ob, nullptr);
        EXPECT_EQ(ag_class_id(ob), row.id);
        ag_free(&ob);
    }
}

TEST(ObjectClasses, StartUpOrderReachesEveryClass) {
    for (const ClassRow& row : kClasses) {
        SCOPED_TRACE(row.name);
        int seen = 0;
        // Counting instead of searching catches a class listed twice as well as one left out.
        for (int id : ag_class_registration_order)
            seen += id == row.id;
        EXPECT_EQ(seen, 1);
    }
}

TEST(ObjectClasses, InstallAfterStartUpRegistersAtOnce) {
    ASSERT_TRUE(ag_library_started());
    AG_CLASS_RECORD* saved[AG_CLASS_TABLE_SIZE];
    // The whole table is saved because the test blanks live entries that other tests look classes
    // up in.
    std::memcpy(saved, ag_class_table, sizeof saved);
    for (const ClassRow& row : kClasses)
        if (row.id != AG_SPLINE_ID && row.id != AG_CURVE_ID)
            ag_class_table[row.id] = nullptr;
    ag_objects_install();
    for (const ClassRow& row : kClasses) {
        SCOPED_TRACE(row.name);
        // The same record must return, so pointers are compared and not contents.
        EXPECT_EQ(ag_class_table[row.id], saved[row.id]);
    }
    // The kernel's own classes are left where they were.
    EXPECT_EQ(ag_class_table[AG_SPLINE_ID], saved[AG_SPLINE_ID]);
    std::memcpy(ag_class_table, saved, sizeof saved);
}

// Counts calls of the fake below, to prove which draw reached the service.
int gIsoNetCalls = 0;
int fakeIsoNet(void*) {
    ++gIsoNetCalls;
    // 7 differs from the 0 and -1 that drawing otherwise returns in these tests, so it can only
    // have come from here.
    return 7;
}

TEST(BaseClasses, DefaultsOfTheAbstractBases) {
    // The loop relies on the base class ids being consecutive, from AG_OB_ID to AG_POB2_ID.
    for (int id = AG_OB_ID; id <= AG_POB2_ID; ++id) {
        SCOPED_TRACE(id);
        void* ob = ag_create(id);
        ASSERT_NE(ob, nullptr);
        EXPECT_EQ(ag_class_id(ob), id);
        EXPECT_EQ(ag_check(ob), 0);
        void* other = ag_create(id);
        EXPECT_EQ(ag_compare(ob, other), 0);
        ag_free(&other);
        void* copy = ag_copy(ob);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, ob);
        EXPECT_EQ(ag_class_id(copy), id);
        ag_free(&copy);
        EXPECT_EQ(ag_size(ob), sizeof(int));
        EXPECT_EQ(ag_num_children(ob), 0);
        EXPECT_EQ(ag_child(ob, 0), nullptr);
        EXPECT_EQ(ag_next(ob), nullptr);
        if (id >= AG_GOB_ID) {
            double lo[3] = {}, hi[3] = {};
            EXPECT_EQ(ag_box_of(ob), nullptr);
            EXPECT_EQ(ag_box_reset(ob), 0);
            EXPECT_EQ(ag_box_get(ob, lo, hi), 0);
            EXPECT_EQ(ag_box_set(ob, lo, hi), 0);
            EXPECT_EQ(ag_dim(ob), 0);
        }
        if (id >= AG_POB_ID) {
            double out[4];
            // One parameter for the curve base, two for the surface base, and none for the general
            // parametric base.
            EXPECT_EQ(ag_num_params(ob), id == AG_POB_ID ? 0 : id == AG_POB1_ID ? 1 : 2);
            EXPECT_EQ(ag_domain(ob, out), -1);
        }
        ag_free(&ob);
    }
}

TEST(BaseClasses, CurveAndSurfaceDefaults) {
    void* c = ag_create(AG_POB1_ID);
    void* s = ag_create(AG_POB2_ID);
    double P[3] = {};
    double* out[1] = {P};
    EXPECT_EQ(ag_eval(0.5, c, 1, 0, out), -1);
    EXPECT_EQ(ag_num_spans(c), 0);
    EXPECT_EQ(ag_knots(c, P), 0);
    EXPECT_EQ(ag_split(c, 0.5), nullptr);
    const AG_CLASS_RECORD* r = ag_class_record_of(AG_POB2_ID);
    // Called straight through the record. Unlike the curve default, which answers -1, the surface
    // default answers 0.
    EXPECT_EQ(r->eval2(0.5, 0.5, s, 1, 0, out), 0);
    // Starting from 9 shows that the call really writes the zeros.
    int nu = 9, nv = 9;
    EXPECT_EQ(ag_srf_num_spans(s, &nu, &nv), 0);
    EXPECT_EQ(nu, 0);
    EXPECT_EQ(nv, 0);
    EXPECT_EQ(ag_srf_knots(s, P, P), -1);
    // Drawing a two-parameter object is the iso-curve net of the surface
    // algorithms: refused while they are not installed.
    EXPECT_EQ(ag_draw(s), -1);
    gIsoNetCalls = 0;
    ag_services.srf_iso_net_draw = fakeIsoNet;
    EXPECT_EQ(ag_draw(s), 7);
    // The curve's default draw answers 0 without going to the iso-net service, so the call count
    // stays at 1.
    EXPECT_EQ(ag_draw(c), 0);
    ag_services.srf_iso_net_draw = nullptr;
    EXPECT_EQ(gIsoNetCalls, 1);
    ag_free(&c);
    ag_free(&s);
}

TEST(BaseClasses, CorruptRecordReportsMessageOne) {
    void* ob = ag_create(AG_POB2_ID);
    AG_CLASS_RECORD* r = ag_class_record_of(AG_POB2_ID);
    const int parent = r->parent;
    // The record is shared by all objects of the class, so the true parent must be restored before
    // other tests use it.
    r->parent = AG_OB_ID;
    EXPECT_EQ(ag_check(ob), 1);
    int reported = 0;
    std::string text;
    {
        // The inner scope ends the capture before the expectations run, so that their failure
        // messages reach the real output.
        agobjtest::StdoutCapture out;
        reported = ag_check_report(ob, 1);
        text = out.text();
    }
    EXPECT_EQ(reported, 100);
    EXPECT_EQ(text, "  \t1: The AG_POB2 class record has been corrupted.\n");
    r->parent = parent;
    EXPECT_EQ(ag_check(ob), 0);
    ag_free(&ob);
}

TEST(BaseClasses, MessagesForZeroAndBeyondTheTable) {
    void* ob = ag_create(AG_GOB_ID);
    EXPECT_STREQ(ag_message(ob, 0), "No errors or differences detected in AG_GOB object.\n");
    EXPECT_STREQ(ag_message(ob, 1), "1: The AG_GOB object class record is corrupt.");
    EXPECT_STREQ(ag_message(ob, 2), "No AG_GOB message for number 2.\n");
    // Number 501 is reported as number 1, yet it does not yield the text of message 1.
    EXPECT_STREQ(ag_message(ob, 501), "No AG_GOB message for number 1.\n");
    ag_free(&ob);
}

} // namespace
