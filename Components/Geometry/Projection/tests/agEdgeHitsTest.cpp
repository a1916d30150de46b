/*
 * Checks the life of edge hits, which sit in circular rings and each carry a ring of sides with a
 * code before and after the hit. The hits are first derived from the points of a curve/surface
 * result, then built by hand to be merged, pruned by level and filtered by boundary edge. Merging
 * runs in two steps, hits first and their sides second, because sides can fold together only once
 * they hang on one hit. The last test hands the surviving ring to a group and its holder, whose
 * release must bring the allocation count back to its start.
 */
#include "Components/Geometry/Projection/agEdgeHits.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Projection/agPoleSideFaceX.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

using namespace agtrimtest;

namespace {

// Links the new point in front of the head, which in a circular ring is the tail, so points keep
// the order of the calls. With a null ring the links stay as allocated; the next call follows
// ring->prev, so a fresh point has to be linked to itself.
AG_XCSD* xcsPoint(AG_XCSD* ring, double t, int from, int to, int parallel) {
    AG_XCSD* p = ag_xcs_point_alloc();
    p->t = t;
    p->C[0] = t;
    p->C[1] = p->C[2] = 0;
    p->uv[0] = t;
    p->uv[1] = 0.5;
    p->from = from;
    p->to = to;
    p->parallel = parallel;
    if (ring != nullptr) {
        p->prev = ring->prev;
        p->next = ring;
        ring->prev->next = p;
        ring->prev = p;
    }
    return p;
}

// Counts until the walk is back at the first hit; a null ring gives 0, and a chain ending in null
// also stops the loop.
int ringSize(AG_EDGE_HIT* first) {
    int n = 0;
    for (AG_EDGE_HIT* h = first; h != nullptr;) {
        ++n;
        h = h->next;
        if (h == first)
            break;
    }
    return n;
}

int sideCount(AG_HIT_SIDE* first) {
    int n = 0;
    for (AG_HIT_SIDE* s = first; s != nullptr;) {
        ++n;
        s = s->next;
        if (s == first)
            break;
    }
    return n;
}

} // namespace

// Side codes from a curve/surface result: tangential doubles, a flipped
// face normal negates, on-surface gives 3; the query for on-surface sides.
TEST(agEdgeHits, FromCurveSurfaceResults) {
    AG_XCSD* ring = xcsPoint(nullptr, 0.25, 1, -1, 1);
    xcsPoint(ring, 0.5, -1, 1, 0);
    xcsPoint(ring, 0.75, 0, 7, 0);
    AG_XCS_HEADER* xcs = ag_xcs_header_new(nullptr, nullptr, 1e-9, ring);
    AG_FACE face{};
    face.flipnorm = 1;
    AG_EDGE_HIT* hits = nullptr;
    ag_edge_hits_from_xcs(xcs, &face, &hits);
    ASSERT_EQ(ringSize(hits), 3);
    // The face is flipped, so the tangential (1, -1) becomes (-2, 2) and the plain (-1, 1) becomes
    // (1, -1). In the last point 0 turns into 3 and 7 into 0.
    const int want[3][2] = {{-2, 2}, {1, -1}, {3, 0}};
    AG_EDGE_HIT* h = hits;
    for (int i = 0; i < 3; ++i, h = h->next) {
        SCOPED_TRACE(i);
        EXPECT_EQ(h->level, -999);
        EXPECT_EQ(h->uv[0], AG_HIT_UNSET);
        EXPECT_EQ(h->tt, AG_HIT_UNSET);
        EXPECT_EQ(h->sides->before, want[i][0]);
        EXPECT_EQ(h->sides->after, want[i][1]);
        EXPECT_EQ(h->sides->bedge, AG_HIT_UNSET_TEDGE);
        EXPECT_EQ(h->sides->cc_own, AG_HIT_UNSET_INT);
        EXPECT_EQ(h->sides->face, &face);
    }
    // The conversion leaves the result intact: it is still queried here and is freed separately
    // from the hits.
    EXPECT_EQ(ag_xcs_has_on_side(xcs), 1);
    ag_edge_hit_ring_free(&hits);
    EXPECT_EQ(hits, nullptr);
    ag_xcs_header_free(&xcs);
}

// Two hits 1e-7 apart with equal parameters merge into one holding both
// sides; sides at one (u, v) fold together keeping the decided codes.
TEST(agEdgeHits, MergeEqualHitsAndSides) {
    const double P[3] = {1, 2, 3}, Q[3] = {1 + 1e-7, 2, 3}, R[3] = {5, 5, 5};
    const double uv[2] = {0.5, 0.5};
    AG_HIT_SIDE* s1 = ag_hit_side_new(nullptr, nullptr, uv, 1, 1, 100, 1, nullptr, 0);
    AG_HIT_SIDE* s2 = ag_hit_side_new(nullptr, nullptr, uv, 1, 1, 4, 3, nullptr, 0);
    AG_EDGE_HIT* a = ag_edge_hit_new(nullptr, -6, P, nullptr, 0.3, 0.3, 0, 0, s1);
    AG_EDGE_HIT* b = ag_edge_hit_new(a, -3, Q, nullptr, 0.3, 0.3, 0, 0, s2);
    // This hit differs in both point and parameter, so it must survive the merge as the second
    // hit.
    AG_EDGE_HIT* c = ag_edge_hit_new(b, -7, R, nullptr, 0.9, 0.9, 0, 0, nullptr);
    (void)c;
    AG_EDGE_HIT* ring = a;
    ag_edge_hits_merge_equal(&ring);
    ASSERT_EQ(ringSize(ring), 2);
    EXPECT_EQ(ring->level, -3);
    EXPECT_EQ(sideCount(ring->sides), 2);
    // The code 100 before the hit gives way to 4, and the 1 after it to 3.
    ag_hit_sides_merge_equal(&ring);
    ASSERT_EQ(sideCount(ring->sides), 1);
    EXPECT_EQ(ring->sides->before, 4);
    EXPECT_EQ(ring->sides->after, 3);
    // Pending codes become "within the face".
    ring->sides->after = 100;
    ag_edge_hits_pending_to_on(ring);
    EXPECT_EQ(ring->sides->after, 3);
    ag_edge_hit_ring_free(&ring);
}

// Pruning by level keeps hits on a boundary (levels -3, -5) and drops the
// classified ones (-6, -7); a hit on a boundary edge is dropped by the
// boundary filter. Freeing a holder frees every group, hit and side.
TEST(agEdgeHits, PruneDropAndFree) {
    agalgtest::AllocCounter counter;
    const long before = counter.live();
    AG_TEDGE bedge{};
    AG_EDGE_HIT* ring = nullptr;
    for (int level : {-6, -3, -7, -5}) {
        AG_HIT_SIDE* s = ag_hit_side_new(nullptr, nullptr, nullptr, 0, 0, 1, 1,
                                         level == -5 ? &bedge : nullptr, 0);
        // Passing ring->prev appends at the tail, so the levels stand in the order -6, -3, -7, -5.
        AG_EDGE_HIT* h = ag_edge_hit_new(ring != nullptr ? ring->prev : nullptr, level, nullptr,
                                         nullptr, 0, 0, 0, 0, s);
        if (ring == nullptr)
            ring = h;
    }
    // The limit itself is kept. The head, at -6, goes, so the call must move the ring pointer on
    // to the hit at -3.
    ag_edge_hits_prune_level(&ring, -5);
    ASSERT_EQ(ringSize(ring), 2);
    EXPECT_EQ(ring->level, -3);
    EXPECT_EQ(ring->next->level, -5);
    ag_edge_hits_drop_on_boundary(&ring);
    ASSERT_EQ(ringSize(ring), 1);
    ag_edge_hits_clear_level(&ring);
    EXPECT_EQ(ring->level, 0);
    // The edge lives on the stack, so freeing the groups must leave it alone.
    AG_HIT_GROUP* g1 = ag_hit_group_new(nullptr, &bedge, ring);
    auto* src = static_cast<AG_POLE_X*>(ag_ring_alloc(nullptr, nullptr, sizeof(AG_POLE_X)));
    AG_EDGE_HIT* other =
        ag_edge_hit_new(nullptr, 0, nullptr, nullptr, 0, 0, 0, 0,
                        ag_hit_side_new(nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0));
    // The source record is allocated apart from the hit and has to be released with it for the
    // final count to match.
    other->src = src;
    ag_hit_group_new(g1, nullptr, other);
    AG_HIT_GROUPS* groups = ag_hit_groups_new(g1);
    ag_hit_groups_free(&groups);
    EXPECT_EQ(groups, nullptr);
    EXPECT_EQ(counter.live(), before);
    EXPECT_EQ(counter.sizeMismatches(), 0);
}
