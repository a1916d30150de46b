/*
 * Checks the ring operations on crossing records (insertion, merging of overlap pairs, copying,
 * splicing and merging of whole rings) without any real geometry. Small helpers build records from
 * a parameter, a distance and two statuses, and compare a ring with a list of expected entries.
 * Allocation hooks count live blocks meanwhile, so each test can also check that dropped records
 * are freed. The counter must be set up before a test makes its first record.
 */
#include "Components/Geometry/IntersectionCurves/agBxing.h"
#include "Components/Geometry/Kernel/agLibrary.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts the library's live allocations so that a test can show that the
// ring operations free exactly what they drop.
long gBxingTestLive = 0;
// The hooks that were in place before the counter; the counting hooks pass every call on to them.
AG_ALLOC_HOOK gBxingTestAlloc = nullptr;
AG_FREE_HOOK gBxingTestFree = nullptr;

void* bxingTestAlloc(size_t n) {
    ++gBxingTestLive;
    return gBxingTestAlloc(n);
}
void bxingTestFree(void** p, size_t n) {
    // Only a free of a real pointer counts. The test comes before the forwarded call, while *p
    // still holds the pointer.
    if (p != nullptr && *p != nullptr)
        --gBxingTestLive;
    gBxingTestFree(p, n);
}

// Installs the counting hooks for the length of a test and restores the old ones on leaving, even
// when an ASSERT returns early. Counters must not be nested: the second would save the counting
// hooks as the old ones, and they would then call themselves without end.
struct BxingTestCounter {
    BxingTestCounter() {
        ag_get_alloc_hooks(&gBxingTestAlloc, &gBxingTestFree);
        ag_set_alloc_hooks(bxingTestAlloc, bxingTestFree);
        gBxingTestLive = 0;
    }
    ~BxingTestCounter() { ag_set_alloc_hooks(gBxingTestAlloc, gBxingTestFree); }
};

// Uses tp for both curve parameters and for u, and leaves out the face and the edge, since only
// order, distance and statuses matter here. The record goes into the given ring; a null ring
// becomes a ring of one.
AG_BXING* bxingTestRec(AG_BXING** ring, double tp, double d2, int from, int to) {
    const double uv[2] = {tp, 0};
    return ag_bxing_new(ring, nullptr, nullptr, tp, nullptr, tp, uv, 0, nullptr, 0, nullptr,
                        AG_BXING_MISSING, nullptr, 0, d2, from, to, 1);
}

// A record in a ring of its own, which belongs to the caller until a ring operation takes it.
AG_BXING* bxingTestLone(double tp, double d2, int from, int to) {
    AG_BXING* r = nullptr;
    return bxingTestRec(&r, tp, d2, from, to);
}

struct BxingTestEntry {
    double tp;
    int from;
    int to;
};

// Lists the ring from its head and checks each back link on the way. The limit of 100 ends the
// walk on a ring that does not close.
std::vector<BxingTestEntry> bxingTestList(const AG_BXING* ring) {
    std::vector<BxingTestEntry> out;
    if (ring == nullptr)
        return out;
    const AG_BXING* r = ring;
    do {
        EXPECT_EQ(r->next->prev, r);
        out.push_back({r->tp, r->from, r->to});
        r = r->next;
    } while (r != ring && out.size() < 100);
    return out;
}

// A failed size check leaves only this helper, not the calling test, but it keeps the loop from
// reading past the shorter list.
void bxingTestExpect(const AG_BXING* ring, const std::vector<BxingTestEntry>& want) {
    const std::vector<BxingTestEntry> got = bxingTestList(ring);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(got[i].tp, want[i].tp);
        EXPECT_EQ(got[i].from, want[i].from);
        EXPECT_EQ(got[i].to, want[i].to);
    }
}

} // namespace

TEST(BxingRing, InsertKeepsOrderAndMergesDuplicates) {
    BxingTestCounter counter;
    AG_BXING* ring = nullptr;
    // The order is mixed so that records land at the front (1 and 0.5), in the middle (2) and at
    // the end (5).
    for (double tp : {3.0, 1.0, 2.0, 5.0, 0.5}) {
        AG_BXING* s = bxingTestLone(tp, 0.1, 1, 1);
        ag_bxing_ring_insert(&s, &ring, 1e-3);
        EXPECT_EQ(s, nullptr);
    }
    bxingTestExpect(ring, {{0.5, 1, 1}, {1, 1, 1}, {2, 1, 1}, {3, 1, 1}, {5, 1, 1}});
    // Within the tolerance of an existing record: the nearer one (smaller
    // d2) stays, and a curve end status (5) is carried over to it.
    AG_BXING* far = bxingTestLone(2.0005, 0.5, 5, 1);
    // 2.0005 lies within 1e-3 of 2 but is farther off (0.5 against 0.1), so the record at 2 stays
    // and only takes over the 5.
    ag_bxing_ring_insert(&far, &ring, 1e-3);
    AG_BXING* near = bxingTestLone(3.0002, 0.01, 1, -1);
    // Here the new record is nearer (0.01 against 0.1), so 3.0002 replaces 3. Its own -1 gives way
    // to the old record's 1.
    ag_bxing_ring_insert(&near, &ring, 1e-3);
    // A duplicate of the head with a curve end after it.
    AG_BXING* head = bxingTestLone(0.5001, 0.9, -1, 5);
    ag_bxing_ring_insert(&head, &ring, 1e-3);
    // The nearer record takes the statuses of the one it replaces.
    bxingTestExpect(ring, {{0.5, 1, 5}, {1, 1, 1}, {2, 5, 1}, {3.0002, 1, 1}, {5, 1, 1}});
    // Eight records were made and three merged away, which leaves five live.
    EXPECT_EQ(gBxingTestLive, 5);
    ag_bxing_ring_free(&ring);
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(gBxingTestLive, 0);
}

TEST(BxingRing, ACrossingInsideAnOverlapIsDropped) {
    BxingTestCounter counter;
    AG_BXING* ring = nullptr;
    // A "to" of 0 opens an overlap and a "from" of 0 closes it.
    bxingTestRec(&ring, 1, 0, -1, 0); // overlap from 1 ...
    bxingTestRec(&ring, 4, 0, 0, 1);  // ... to 4
    AG_BXING* s = bxingTestLone(2.5, 0, 1, 1);
    ag_bxing_ring_insert(&s, &ring, 1e-6);
    bxingTestExpect(ring, {{1, -1, 0}, {4, 0, 1}});
    // Before the overlap it is kept.
    AG_BXING* b = bxingTestLone(0.5, 0, 1, 1);
    ag_bxing_ring_insert(&b, &ring, 1e-6);
    bxingTestExpect(ring, {{0.5, 1, 1}, {1, -1, 0}, {4, 0, 1}});
    EXPECT_EQ(gBxingTestLive, 3);
    ag_bxing_ring_free(&ring);
    EXPECT_EQ(gBxingTestLive, 0);
}

TEST(BxingRing, OverlapPairsReplaceWhatTheyCoverAndJoinNeighbours) {
    BxingTestCounter counter;
    struct Case {
        const char* name;
        std::vector<BxingTestEntry> ring;
        double s, e;
        std::vector<BxingTestEntry> want;
    };
    const Case cases[] = {
        {"covers the whole ring", {{2, 1, 1}, {3, 1, 1}}, 1, 4, {{1, -4, 0}, {4, 0, 4}}},
        {"between two crossings, the inner ones dropped",
         {{1, 1, 1}, {2.5, 1, 1}, {5, 1, 1}},
         2,
         3,
         {{1, 1, 1}, {2, -4, 0}, {3, 0, 4}, {5, 1, 1}}},
        {"after the last", {{1, 1, 1}}, 2, 3, {{1, 1, 1}, {2, -4, 0}, {3, 0, 4}}},
        {"before the first", {{5, 1, 1}}, 2, 3, {{2, -4, 0}, {3, 0, 4}, {5, 1, 1}}},
        {"continues an overlap open before it", {{1, -4, 0}}, 2, 3, {{1, -4, 0}, {3, 0, 4}}},
        {"inside an overlap", {{1, -4, 0}, {5, 0, 4}}, 2, 3, {{1, -4, 0}, {5, 0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_BXING* ring = nullptr;
        for (const BxingTestEntry& x : c.ring)
            bxingTestRec(&ring, x.tp, 0, x.from, x.to);
        AG_BXING* pair = nullptr;
        // The pair under test: the overlap opens at s and closes at e, with status 4 on the outer
        // sides.
        bxingTestRec(&pair, c.s, 0, -4, 0);
        bxingTestRec(&pair, c.e, 0, 0, 4);
        ag_bxing_ring_merge_pair(&pair, &ring, 1e-6, 1e-6);
        EXPECT_EQ(pair, nullptr);
        bxingTestExpect(ring, c.want);
        // One block is live per expected record, so whatever the merge dropped, from the ring or
        // from the pair, must have been freed. When the pair continues the overlap open from 1,
        // for example, its record at 2 goes and the one at 3 closes the overlap.
        EXPECT_EQ(gBxingTestLive, static_cast<long>(c.want.size()));
        ag_bxing_ring_free(&ring);
        EXPECT_EQ(gBxingTestLive, 0);
    }
    // A single record given as a pair changes nothing.
    AG_BXING* ring = nullptr;
    bxingTestRec(&ring, 1, 0, 1, 1);
    AG_BXING* single = bxingTestLone(2, 0, 1, 0);
    ag_bxing_ring_merge_pair(&single, &ring, 1e-6, 1e-6);
    // The refused record still belongs to the caller and is freed separately below.
    EXPECT_NE(single, nullptr);
    bxingTestExpect(ring, {{1, 1, 1}});
    ag_bxing_ring_free(&single);
    ag_bxing_ring_free(&ring);
    EXPECT_EQ(gBxingTestLive, 0);
}

TEST(BxingRing, CopySpliceAndMergeOfRings) {
    BxingTestCounter counter;
    AG_BXING* ring = nullptr;
    AG_BXING* a = bxingTestRec(&ring, 1, 0.25, -3, 1);
    // Distinct values, so that a field missed by the copy shows up.
    a->te = 7;
    a->Pe[2] = 8;
    a->ttw = 9;
    a->d3 = 0.5;
    a->origin = 0;
    bxingTestRec(&ring, 2, 0, -4, 6);
    AG_BXING* copy = ag_bxing_ring_copy(ring);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, ring);
    bxingTestExpect(copy, {{1, -3, 1}, {2, -4, 6}});
    EXPECT_EQ(copy->te, 7);
    EXPECT_EQ(copy->Pe[2], 8);
    EXPECT_EQ(copy->ttw, 9);
    EXPECT_EQ(copy->d2, 0.25);
    EXPECT_EQ(copy->d3, 0.5);
    EXPECT_EQ(copy->origin, 0);
    // Splicing appends; merging sorts the source in (an overlap pair and a
    // crossing), with the 3-D tolerance used as it is when there is no
    // parameter-space curve.
    AG_BXING* tail = nullptr;
    bxingTestRec(&tail, 3, 0, 1, 1);
    // The records of tail belong to copy from here on and are freed with it; tail must not be
    // freed on its own.
    ag_ring_splice(tail, &copy);
    bxingTestExpect(copy, {{1, -3, 1}, {2, -4, 6}, {3, 1, 1}});
    AG_BXING* src = nullptr;
    bxingTestRec(&src, 2.5, 0, 1, 1);
    bxingTestRec(&src, 4, 0, -4, 0);
    bxingTestRec(&src, 4.5, 0, 0, 4);
    bxingTestRec(&src, 1.0000001, 0.5, 1, 5); // duplicate of 1, farther in (u, v)
    ag_bxing_rings_merge(&src, &copy, nullptr, nullptr, 1e-3);
    EXPECT_EQ(src, nullptr);
    // The record at 1.0000001 falls within 1e-3 of the one at 1 and is farther off (0.5 against
    // 0.25), so the old one stays, keeps its -3 and takes the 5.
    bxingTestExpect(copy, {{1, -3, 5}, {2, -4, 6}, {2.5, 1, 1}, {3, 1, 1}, {4, -4, 0}, {4.5, 0, 4}});
    ag_bxing_ring_free(&copy);
    ag_bxing_ring_free(&ring);
    EXPECT_EQ(gBxingTestLive, 0);
}
