#include "Components/Geometry/IntersectionCurves/agFfxTedgeCrossings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct FfxTedgeCrossingsPoint {
    int sense;
    int flagA;
    int flagB;
};

// A pair of keys a, b holding one boundary point per entry, appended
// before the ring's head.
AG_FFX_PAIR* ffxTedgeCrossingsPair(AG_FFX_PAIR* ring, int key,
                                   const std::vector<FfxTedgeCrossingsPoint>& pts) {
    AG_FFX_POINT* rec = nullptr;
    for (size_t i = 0; i < pts.size(); ++i) {
        AG_FFX_POINT* p = ag_ffx_point_new(rec, static_cast<int>(i) + 1, 0, nullptr, nullptr,
                                           pts[i].sense, 0, nullptr, nullptr, nullptr, nullptr, 0,
                                           0, nullptr, nullptr, 0, 0, pts[i].flagA, pts[i].flagB);
        if (rec == nullptr)
            rec = p;
    }
    return ag_ffx_pair_new(ring, reinterpret_cast<void*>(static_cast<intptr_t>(key)), nullptr, rec);
}

std::vector<int> ffxTedgeCrossingsIds(AG_FFX_PAIR* pair) {
    std::vector<int> ids;
    AG_FFX_POINT* p = pair->records;
    if (p != nullptr)
        do {
            ids.push_back(p->idA);
            p = p->next;
        } while (p != pair->records);
    return ids;
}

} // namespace

TEST(agFfxTedgeCrossings, ScanCurveIsTheEdgesOrItsTwins) {
    AG_FACE fa{}, fb{};
    AG_BOUNDARY ba{}, bb{}, ba2{};
    ba.owner = &fa;
    ba2.owner = &fa;
    bb.owner = &fb;
    int curveE = 0, curveT = 0;
    AG_TEDGE e{}, t{};
    e.owner = &ba;
    t.owner = &bb;
    e.twin = &t;
    t.twin = &e;
    t.edge = &curveT;
    // Its own curve first.
    e.edge = &curveE;
    EXPECT_EQ(ag_tedge_scan_edge(&e, 1), &curveE);
    // Without one: the twin's, only when asked.
    e.edge = nullptr;
    EXPECT_EQ(ag_tedge_scan_edge(&e, 1), &curveT);
    EXPECT_EQ(ag_tedge_scan_edge(&e, 0), nullptr);
    // A seam: the twin lies on the same face, and a curve over the seam
    // crosses both sides.
    t.owner = &ba2;
    EXPECT_EQ(ag_tedge_scan_edge(&e, 1), &curveT);
    EXPECT_EQ(ag_tedge_scan_edge(&e, 0), nullptr);
    // No owners, no twin, no edge.
    t.owner = &bb;
    e.owner = nullptr;
    EXPECT_EQ(ag_tedge_scan_edge(&e, 1), nullptr);
    e.owner = &ba;
    e.twin = nullptr;
    EXPECT_EQ(ag_tedge_scan_edge(&e, 1), nullptr);
    EXPECT_EQ(ag_tedge_scan_edge(nullptr, 1), nullptr);
}

TEST(agFfxTedgeCrossings, PruningKeepsUnflaggedAndBoundaryCrossings) {
    // Pair 1: ids 1..5 with (sense, flags); 2 and 4 go. Pair 2: all
    // flagged, the pair goes. Pair 3: its first point goes (head moves).
    AG_FFX_PAIR* ring = ffxTedgeCrossingsPair(
        nullptr, 1, {{-1, 0, 0}, {-1, 1, 0}, {3, 1, 1}, {2, 0, 1}, {-3, 0, 1}});
    ffxTedgeCrossingsPair(ring, 2, {{1, 1, 0}, {-2, 0, 1}});
    ffxTedgeCrossingsPair(ring, 3, {{1, 1, 0}, {1, 0, 0}});
    ag_ffx_bpoints_prune(&ring);
    ASSERT_NE(ring, nullptr);
    std::vector<std::vector<int>> left;
    std::vector<intptr_t> keys;
    AG_FFX_PAIR* p = ring;
    do {
        keys.push_back(reinterpret_cast<intptr_t>(p->keyA));
        left.push_back(ffxTedgeCrossingsIds(p));
        p = p->next;
    } while (p != ring);
    EXPECT_EQ(keys, (std::vector<intptr_t>{1, 3}));
    EXPECT_EQ(left[0], (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(left[1], (std::vector<int>{2}));

    // A head pair whose points all go: the next pair becomes the head; the
    // last pair going leaves no ring.
    AG_FFX_PAIR* two = ffxTedgeCrossingsPair(nullptr, 7, {{1, 1, 1}});
    ffxTedgeCrossingsPair(two, 8, {{-3, 1, 1}});
    ag_ffx_bpoints_prune(&two);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(reinterpret_cast<intptr_t>(two->keyA), 8);
    EXPECT_EQ(two->next, two);
    AG_FFX_PAIR* one = ffxTedgeCrossingsPair(nullptr, 9, {{2, 0, 1}, {-2, 1, 0}});
    ag_ffx_bpoints_prune(&one);
    EXPECT_EQ(one, nullptr);
    ag_ffx_bpoints_prune(&one);
    ag_pair_map_free_nodes(&ring);
    ag_pair_map_free_nodes(&two);
}
