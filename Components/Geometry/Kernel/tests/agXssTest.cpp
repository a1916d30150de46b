/*
 * Checks the records that hold intermediate results for a pair of surfaces: how they are created,
 * linked into rings and released. The first test covers the common-normal decision and the small
 * record types. The second fills a whole work record and compares the number of live allocations
 * before and after freeing it. Both replace an entry in the global ag_services table with a simple
 * function and put the saved table back at the end, since later tests use the same table.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The least a surface needs to be for these tests: an id and the type code that the replaced
// service reports.
struct FakeSurface {
    int id;
    int type;
};

// Answers from the stored type without any geometry. The cast is valid only while the surfaces in
// use are FakeSurface objects.
int xssAnalyticType(void* srf) {
    return static_cast<FakeSurface*>(srf)->type;
}

} // namespace

TEST(XssRecords, CommonNormalDecisionAndRecords) {
    agtest::init();
    const AG_SERVICES saved = ag_services;
    ag_services.srf_analytic_type = xssAnalyticType;
    FakeSurface plane{AG_SURFACE_ID, 1}, cylinder{AG_SURFACE_ID, 2}, sphere{AG_SURFACE_ID, 4},
        torus{AG_SURFACE_ID, 5}, quad{AG_SURFACE_ID, 21}, none{AG_SURFACE_ID, 0};
    struct Case {
        FakeSurface* a;
        FakeSurface* b;
        int state;
    };
    // In these rows the state is 0 as soon as one partner is a sphere or a torus, and -1
    // otherwise, whichever side that partner is on.
    for (Case c : {Case{&sphere, &plane, 0}, Case{&plane, &cylinder, -1}, Case{&torus, &torus, 0},
                   Case{&quad, &torus, 0}, Case{&plane, &plane, -1}, Case{&cylinder, &none, -1},
                   Case{&cylinder, &sphere, 0}}) {
        AG_SSX_WORK pair{};
        pair.srfA = c.a;
        pair.srfB = c.b;
        ag_cnorm_holder_init(&pair);
        ASSERT_NE(pair.holder, nullptr);
        EXPECT_EQ(pair.holder->state, c.state) << c.a->type << " " << c.b->type;
        // Takes the address of the holder pointer so that it can also reset it to null.
        ag_cnorm_holder_free(&pair.holder);
        EXPECT_EQ(pair.holder, nullptr);
    }
    ag_services = saved;

    // Opposite normals: samedir 0, dist signed along Na.
    const double Va[3] = {0, 0, 0}, Vb[3] = {0, 0, -2}, Na[3] = {0, 0, 1}, Nb[3] = {0, 0, -1};
    const double uv[2] = {0.5, 0.25};
    AG_CNORM* ring = ag_cnorm_new(nullptr, 1, 7, Va, Vb, Na, Nb, uv, uv, uv, uv);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->samedir, 0);
    EXPECT_EQ(ring->dist, -2.0);
    // A blank record starts with -1 for its id and distance. It joins at the tail, which in a ring
    // is the head's prev.
    AG_CNORM* empty = ag_cnorm_append_to(&ring);
    EXPECT_EQ(empty->V_id, -1);
    EXPECT_EQ(empty->dist, -1.0);
    EXPECT_EQ(ring->prev, empty);
    // Fills the blank record in place while it stays in the ring, so freeing the ring releases
    // both. Its parameter box starts at uv, hence 0.5.
    ag_cnorm_copy(ring, empty);
    EXPECT_EQ(empty->V_id, 7);
    EXPECT_EQ(empty->type, 0);
    ASSERT_NE(empty->uvboxa, nullptr);
    EXPECT_EQ(empty->uvboxa->min[0], 0.5);
    ag_cnorm_ring_free(&ring);
    EXPECT_EQ(ring, nullptr);

    // Rings of one are freed to null; members come out of the middle.
    AG_XPT* pts = ag_xpt_new(nullptr, 1, Va, Vb, uv, uv, 2, 0);
    // Passing the head of an existing ring appends at the tail, giving the order 1, 2, 3.
    AG_XPT* second = ag_xpt_new(pts, 2, Va, Vb, uv, uv, 2, 0);
    AG_XPT* third = ag_xpt_new(pts, 3, Va, Vb, uv, uv, 2, 0);
    EXPECT_EQ(pts->next, second);
    EXPECT_EQ(second->next, third);
    // Freeing the middle record has to join its neighbours first, or the ring would lead into
    // released memory.
    ag_xpt_free(&second);
    EXPECT_EQ(pts->next, third);
    ag_xpt_list_free(&pts);
    EXPECT_EQ(pts, nullptr);
    AG_CSEG* segs = ag_cseg_new(nullptr, 1, 2, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0);
    ag_cseg_ring_free(&segs);
    EXPECT_EQ(segs, nullptr);
    AG_PSEG* ps = ag_pseg_new(nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr);
    ag_pseg_ring_free(&ps);
    EXPECT_EQ(ps, nullptr);
    ag_cnorm_ring_free(&ring); // null rings do nothing
}

namespace {

// Uses ag_alloc rather than new, so that the library's own free functions can release the record
// and the allocation counter sees it.
template <class T> T* newRecord() {
    auto* r = static_cast<T*>(ag_alloc(sizeof(T)));
    *r = T{};
    return r;
}

// Appends a new record to the ring held by *head.
template <class T> T* ringAppend(T** head) {
    T* r = newRecord<T>();
    // The first record becomes the head and points to itself in both directions, so a ring is
    // never open.
    if (*head == nullptr) {
        r->next = r->prev = r;
        *head = r;
    } else {
        // Linking in just before the head makes the record the tail. The old tail is read from the
        // head's prev before that field is overwritten.
        r->next = *head;
        r->prev = (*head)->prev;
        (*head)->prev->next = r;
        (*head)->prev = r;
    }
    return r;
}

int gTreesFreed = 0;
void fakeTreeFree(void** tree) {
    // The size matches the 64 bytes the test allocates for each tree.
    ag_dealloc(tree, 64);
    ++gTreesFreed;
}

// A vertex/edge record of one of the upper levels, appended to owner's ring.
AG_VE_NODE* veNode(void* owner, AG_VE_NODE** ring, double* knot) {
    AG_VE_NODE* r = ringAppend(ring);
    r->owner = owner;
    r->knot = knot;
    return r;
}

} // namespace

// Fills each branch of the work record so that a branch missed when freeing shows as a live
// allocation. The baseline is taken first, so allocations made earlier do not disturb the
// comparison.
TEST(XssRecords, WorkRecordFreesEverythingItOwns) {
    agtest::init();
    const AG_SERVICES saved = ag_services;
    ag_services.prtree_free = fakeTreeFree;
    gTreesFreed = 0;
    agtest::CountingAlloc counting;
    const long before = counting.live();
    {
        AG_SSX_WORK work{};
        work.treeA = ag_alloc(64);
        work.treeB = ag_alloc(64);
        ringAppend(&work.points);
        ringAppend(&work.points);
        // Two nodes; the first with two span pairs whose five rings all hold
        // records, the second with none.
        AG_SSX_SPANA* nodeA = ringAppend(&work.spans);
        nodeA->owner = &work;
        ringAppend(&work.spans);
        for (int k = 0; k < 2; ++k) {
            AG_SSX_SPAB* pair = ringAppend(&nodeA->pairs);
            pair->owner = nodeA;
            ringAppend(&pair->points)->pair = pair;
            ringAppend(&pair->points);
            // The boxes are allocated in addition to the normal itself, so freeing the ring must
            // reach them too.
            ag_cnorm_append_to(&pair->cnorms);
            ag_cnorm_boxes_init(pair->cnorms);
            ringAppend(&pair->inactive)->owner = pair;
            ringAppend(&pair->pointsA);
            ringAppend(&pair->pointsB);
        }
        // Vertex/edge cache: two UA records, the first with a full path down
        // to a leaf that holds every kind of result.
        double knots[4] = {0, 1, 2, 3};
        work.ve = newRecord<AG_VE_DATA>();
        AG_VE_NODE* ua = veNode(work.ve, &work.ve->ua, &knots[0]);
        veNode(work.ve, &work.ve->ua, &knots[1]);
        // Each lower ring is built through a typed local head, which is then stored in the
        // parent's child field.
        auto* vaRing = static_cast<AG_VE_NODE*>(nullptr);
        AG_VE_NODE* va = veNode(ua, &vaRing, &knots[2]);
        ua->child = vaRing;
        auto* ubRing = static_cast<AG_VE_NODE*>(nullptr);
        AG_VE_NODE* ub = veNode(va, &ubRing, &knots[3]);
        va->child = ubRing;
        auto* vbRing = static_cast<AG_VE_VB*>(nullptr);
        AG_VE_VB* vb = ringAppend(&vbRing);
        ringAppend(&vbRing)->owner = ub;
        ub->child = vbRing;
        vb->owner = ub;
        // Only one of the two slots is filled in each array below, so freeing meets null entries
        // as well as records.
        vb->VAonSB = newRecord<AG_POINT_ON_SURFACE>();
        vb->VBonSA = newRecord<AG_POINT_ON_SURFACE>();
        vb->VAonEB[1] = newRecord<AG_POINT_ON_CURVE>();
        vb->VBonEA[0] = newRecord<AG_POINT_ON_CURVE>();
        for (int d = 0; d < 2; ++d)
            for (int e = 0; e < 2; ++e) {
                ringAppend(&vb->EAxEB[d][e]);
                ringAppend(&vb->EBxEA[d][e]);
            }
        // A second pointer to a record already reachable through ub->child; it must not be freed
        // twice.
        work.ve->leaf = vb;
        ag_cnorm_holder_init(&work);
        ASSERT_NE(work.holder, nullptr);
        // Set by hand so that the holder carries a normal of its own that has to be released with
        // it.
        work.holder->state = 1;
        ag_cnorm_append(work.holder);
        // Shows that the counter really sees these allocations; without this the equality after
        // freeing would prove nothing.
        EXPECT_GT(counting.live(), before);

        ag_ssx_work_free(&work);
        EXPECT_EQ(counting.live(), before);
        EXPECT_EQ(gTreesFreed, 2);
        EXPECT_EQ(work.spans, nullptr);
        EXPECT_EQ(work.treeA, nullptr);
        EXPECT_EQ(work.treeB, nullptr);
        EXPECT_EQ(work.ve, nullptr);
        EXPECT_EQ(work.points, nullptr);
        EXPECT_EQ(work.holder, nullptr);
        // The pointers were reset by the first call, so a repeated call finds nothing to release.
        ag_ssx_work_free(&work); // nothing left to free
        ag_ssx_work_free(nullptr);
    }
    // Rings of one end null; null rings do nothing.
    AG_SSX_POINT* one = nullptr;
    ringAppend(&one);
    ag_ssx_point_ring_free(&one);
    EXPECT_EQ(one, nullptr);
    AG_CCXD* cc = nullptr;
    ringAppend(&cc);
    ag_xpt_ring_free(&cc);
    EXPECT_EQ(cc, nullptr);
    AG_SSX_SPAB* pairs = nullptr;
    // Passes the address of a null ring, while the calls below pass null itself; both must be
    // harmless.
    ag_span_pair_ring_free(&pairs);
    ag_node_ring_free(nullptr);
    ag_inactive_ring_free(nullptr);
    ag_ve_free(nullptr);
    EXPECT_EQ(counting.live(), before);
    // A point segment frees its loop of points.
    AG_SSX_POINT* loop = nullptr;
    ringAppend(&loop);
    ringAppend(&loop);
    // The segment runs from the first point to the last, loop->prev, and freeing it has to release
    // both points.
    AG_PSEG* seg = ag_pseg_new(nullptr, loop, loop->prev, 0, 0, nullptr, nullptr);
    ag_pseg_free(&seg);
    EXPECT_EQ(seg, nullptr);
    EXPECT_EQ(counting.live(), before);
    ag_services = saved;
}
