/*
 * Checks who owns what in the kernel's linked structures: keyed attribute lists, length caches,
 * custom spline evaluators, curve nodes, links, rings and output lists. A typical test starts a
 * CountingAlloc, builds a structure through the kernel's own allocators, hands its parts over,
 * frees it through one entry point and expects a live count of zero. A missed release therefore
 * shows up in the final count even when the pointer checks pass. The output-list test is
 * different, as it only links arrays on its own stack.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct AttrFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
};

// Allocates with ag_alloc because the value is later given to an attribute list or to ag_dealloc,
// which must release the same kind of memory. Whoever frees it by hand has to pass sizeof(double).
void* plainValue(double v) {
    auto* p = static_cast<double*>(ag_alloc(sizeof(double)));
    *p = v;
    return p;
}

} // namespace

TEST_F(AttrFixture, AttributeModes) {
    agtest::CountingAlloc alloc;
    AG_ATTR* list = nullptr;
    void* first = plainValue(1);
    void* second = plainValue(2);
    void* third = plainValue(3);
    EXPECT_EQ(ag_attr_set(&list, first, 30, sizeof(double), 1), 1);  // empty list: stored
    // A return of 0 means the list did not take the value, so second still belongs to the test and
    // is freed by hand below.
    EXPECT_EQ(ag_attr_set(&list, second, 30, sizeof(double), 1), 0); // mode 1 keeps
    EXPECT_EQ(ag_attr_find(&list, 30), first);
    EXPECT_EQ(list->next, nullptr);
    ag_dealloc(&second, sizeof(double));

    // Mode 2 releases the old value and keeps its entry, empty, behind the new one.
    second = plainValue(2);
    EXPECT_EQ(ag_attr_set(&list, second, 30, sizeof(double), 2), 1);
    EXPECT_EQ(ag_attr_find(&list, 30), second);
    ASSERT_NE(list->next, nullptr);
    EXPECT_EQ(list->next->value, nullptr);
    // Taking hands the value back to the caller, which is why it needs its own ag_dealloc. The
    // emptied entry from the replacement is still in the list but has no value, so the next find
    // gives null.
    EXPECT_EQ(ag_attr_take(&list, 30), second);
    EXPECT_EQ(ag_attr_find(&list, 30), nullptr);
    ag_dealloc(&second, sizeof(double));

    // Mode 3 adds without looking.
    EXPECT_EQ(ag_attr_set(&list, third, 30, sizeof(double), 3), 1);
    void* other = plainValue(4);
    // No entry has key 31 yet, so mode 2 has nothing to replace and simply stores. The new entry
    // goes in front, which puts the one holding third behind the head for the take below.
    EXPECT_EQ(ag_attr_set(&list, other, 31, sizeof(double), 2), 1);
    EXPECT_EQ(ag_attr_find(&list, 30), third);
    // Taking a later entry relinks its predecessor.
    EXPECT_EQ(ag_attr_take(&list, 30), third);
    EXPECT_EQ(list->key, 31);
    ag_dealloc(&third, sizeof(double));
    EXPECT_EQ(ag_attr_take(&list, 99), nullptr);
    // The list still owns other, so it is released here and not by hand.
    ag_attr_free_all(&list);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(alloc.live(), 0);
}

TEST_F(AttrFixture, LengthCacheIsReleasedWithItsSpans) {
    agtest::CountingAlloc alloc;
    AG_ATTR* list = nullptr;
    AG_LENGTH_CACHE* cache = ag_length_cache_new(1e-6);
    AG_LENGTH_SPAN* s0 = ag_length_span_add(nullptr, nullptr);
    AG_LENGTH_SPAN* s1 = ag_length_span_add(s0, nullptr);
    // The result can be dropped because the ring reaches it: with three spans, s0->prev is this
    // one and its prev is s1, as checked below.
    ag_length_span_add(s1, nullptr);
    cache->first = s0;
    EXPECT_EQ(s0->next, s1);
    EXPECT_EQ(s0->prev->prev, s1);
    ag_attr_set(&list, cache, AG_ATTR_LENGTH_CACHE, sizeof(AG_LENGTH_CACHE), 2);
    AG_LENGTH_CACHE* cache2 = ag_length_cache_new(1e-8);
    // Replacing under the same key releases the first cache together with its three spans, so
    // neither cache nor s0 and s1 may be used from here on.
    ag_attr_set(&list, cache2, AG_ATTR_LENGTH_CACHE, sizeof(AG_LENGTH_CACHE), 2);
    ag_attr_free_all(&list);
    EXPECT_EQ(alloc.live(), 0);
}

namespace {

// Lives at namespace scope because the destroy callback is a plain function with no context of its
// own. The test resets it before use.
int gDestroyed = 0;
// Frees only the payload, not the record. The size has to match what plainValue allocated.
void destroyData(AG_CUSTOM_EVAL* rec) {
    ++gDestroyed;
    ag_dealloc(&rec->data, sizeof(double));
}
// Ignores the parameter and the derivative order and fills just row 0, so a 7 in the output proves
// that this callback ran. Returning 0 reports success.
int evalConstant(double, int, AG_SPLINE* bs, double** out) {
    for (int i = 0; i < bs->dim; ++i)
        out[0][i] = 7.0;
    return 0;
}

} // namespace

TEST_F(AttrFixture, CustomEvaluatorDestroyedOnceByItsOrigin) {
    agtest::CountingAlloc alloc;
    gDestroyed = 0;
    AG_SPLINE a{};
    AG_SPLINE b{};
    a.dim = b.dim = 2;
    AG_CUSTOM_EVAL* rec =
        ag_custom_eval_new(&a, 0.0, 1, nullptr, plainValue(5), evalConstant, destroyData);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->origin, rec);
    // Creating a record for a spline does not attach it, so there is nothing to copy yet and the
    // copy reports 1.
    EXPECT_EQ(ag_spline_has_custom_eval(&a), 0);
    EXPECT_EQ(ag_spline_copy_custom_eval(&a, &b, 0), 1);
    ag_spline_attach_custom_eval(&a, rec);
    EXPECT_EQ(ag_spline_has_custom_eval(&a), 1);
    EXPECT_EQ(ag_spline_copy_custom_eval(&a, &b, 0), 0);
    AG_CUSTOM_EVAL* copy = ag_spline_custom_eval_record(&b);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->origin, rec);
    EXPECT_EQ(copy->owner, &b);
    EXPECT_EQ(copy->data, rec->data);
    // The copy shares the data pointer but has its own ops, so its origin field is what tells it
    // apart from the record that must destroy the data.
    EXPECT_NE(copy->ops, rec->ops);

    double P[2];
    double* out[1] = {P};
    EXPECT_EQ(ag_spline_custom_eval(0.5, 0, &b, out), 0);
    EXPECT_EQ(P[1], 7.0);
    AG_SPLINE none{};
    EXPECT_EQ(ag_spline_custom_eval(0.5, 0, &none, out), 2);

    // The copy goes first: its release must leave the shared data alone, and the count moves to 1
    // only when the origin goes. Destroying in both places would free the same double twice.
    ag_attr_free_all(&b.attr);
    EXPECT_EQ(gDestroyed, 0);
    ag_attr_free_all(&a.attr);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_EQ(alloc.live(), 0);
}

TEST_F(AttrFixture, SharedKnotSurvivesItsNodeFree) {
    agtest::CountingAlloc alloc;
    const double P[2] = {1, 2};
    AG_CNODE* a = ag_cnode_new_point(nullptr, nullptr, 2, P);
    AG_CNODE* b = ag_cnode_new_point(nullptr, a, 2, P);
    AG_CNODE* c = ag_cnode_new_point(nullptr, b, 2, nullptr);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(c->prev, b);
    EXPECT_EQ(c->Pw, nullptr);
    // The returned address is kept so that the test can later tell the surviving knot from an
    // equal value stored elsewhere.
    double* k = ag_cnode_set_knot(a, 0.5);
    ag_cnode_share_knot(b, a);
    ag_cnode_share_knot(c, b);
    // b is the middle of three nodes sharing one knot. Freeing it must join a to c and leave the
    // knot, which both neighbours still point to.
    ag_cnode_free(&b, 2);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    EXPECT_EQ(a->t, k);
    EXPECT_EQ(*c->t, 0.5);
    // Starts from the last node, so the free has to walk backwards to reach a as well.
    ag_cnode_list_free(&c, 2);
    EXPECT_EQ(alloc.live(), 0);

    // A run of three freed from the middle through the list.
    AG_CNODE* x = ag_cnode_new(nullptr, nullptr, nullptr, nullptr);
    AG_CNODE* y = ag_cnode_new(nullptr, x, nullptr, nullptr);
    AG_CNODE* z = ag_cnode_new(nullptr, y, nullptr, nullptr);
    // The knot is set on the middle node and shared both ways, so the list free must release it
    // exactly once whichever node it starts from.
    ag_cnode_set_knot(y, 1.0);
    ag_cnode_share_knot(x, y);
    ag_cnode_share_knot(z, y);
    ag_cnode_set_point(z, 3, nullptr);
    ag_cnode_list_free(&y, 3);
    EXPECT_EQ(alloc.live(), 0);
}

TEST_F(AttrFixture, LinksAndRings) {
    agtest::CountingAlloc alloc;
    const double p[2] = {0, 0};
    AG_LINK* l0 = ag_link_new(nullptr, nullptr, agtest::makeSegment(2, 0, 1, p, p));
    AG_LINK* l1 = ag_link_new(nullptr, l0, agtest::makeSegment(2, 0, 1, p, p));
    AG_LINK* l2 = ag_link_new(nullptr, l1, nullptr);
    EXPECT_EQ(l0->next, l1);
    EXPECT_EQ(l1->next, l2);
    EXPECT_EQ(l2->prev, l1);
    // Only l0 is passed, so l1 and l2 have to be reached through their links. The null curve in l2
    // must be tolerated on the way.
    ag_link_ring_free(&l0);
    EXPECT_EQ(l0, nullptr);
    EXPECT_EQ(alloc.live(), 0);
    // No curve-list class registered here: no list.
    EXPECT_EQ(ag_crvs_list_new(nullptr), nullptr);
}

namespace {
// The two links come first because ag_ring_alloc is told only a size and must find them at the
// start of the record.
struct RingRec {
    RingRec* next;
    RingRec* prev;
    int value;
};
} // namespace

TEST_F(AttrFixture, RingAllocationLinksAsAsked) {
    agtest::CountingAlloc alloc;
    auto* a = static_cast<RingRec*>(ag_ring_alloc(nullptr, nullptr, sizeof(RingRec)));
    EXPECT_EQ(a->next, a);
    EXPECT_EQ(a->prev, a);
    EXPECT_EQ(a->value, 0);
    auto* b = static_cast<RingRec*>(ag_ring_alloc(a, nullptr, sizeof(RingRec))); // before a
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->prev, b);
    EXPECT_EQ(a->next, b);
    // The ring was a, b; inserting after a gives a, c, b. The next call names both neighbours and
    // gives a, c, d, b.
    auto* c = static_cast<RingRec*>(ag_ring_alloc(nullptr, a, sizeof(RingRec))); // after a
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->next, b);
    auto* d = static_cast<RingRec*>(ag_ring_alloc(b, c, sizeof(RingRec))); // between c and b
    EXPECT_EQ(c->next, d);
    EXPECT_EQ(b->prev, d);
    // Four bytes cannot hold the two link pointers, so the request is refused.
    EXPECT_EQ(ag_ring_alloc(nullptr, nullptr, 4), nullptr);
    for (RingRec* r : {a, b, c, d})
        ag_dealloc(&r, sizeof(RingRec));
    EXPECT_EQ(alloc.live(), 0);
}

TEST_F(AttrFixture, OutputLists) {
    AG_OUT_NODE e[8];
    double values[24];
    AG_OUT_NODE* head = ag_out_list3_init(&e[0], &e[1], &e[2], values, values + 3, values + 6);
    EXPECT_EQ(head->next->next->value, values + 6);
    EXPECT_EQ(e[2].next, nullptr);
    EXPECT_EQ(e[0].prev, nullptr);
    ag_out_list4_init(&e[0], &e[1], &e[2], &e[3], values, values, values, values + 1);
    EXPECT_EQ(e[3].value, values + 1);
    AG_OUT_NODE* ec = e;
    double* dc = values;
    // Asking for 2 takes three nodes, one more than the number given, each with four doubles:
    // values at offsets 0, 4 and 8. The cursors move to e[3] and values + 12, and the following
    // call for 1 takes two more nodes, ending at e[5] and values + 20.
    AG_OUT_NODE* first = ag_out_list_carve(&ec, &dc, 2, 4);
    AG_OUT_NODE* second = ag_out_list_carve(&ec, &dc, 1, 4);
    EXPECT_EQ(first, &e[0]);
    EXPECT_EQ(first->next->next->value, values + 8);
    EXPECT_EQ(first->next->next->next, nullptr);
    EXPECT_EQ(second, &e[3]);
    EXPECT_EQ(second->value, values + 12);
    EXPECT_EQ(ec, &e[5]);
    EXPECT_EQ(dc, values + 20);
}
