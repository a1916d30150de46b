#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using namespace agalgtest;

namespace {

AG_SSX_POINT* ssxPt(int vid, int sei = 0, double x = 0, double uA = 0) {
    auto* p = static_cast<AG_SSX_POINT*>(ag_alloc(sizeof(AG_SSX_POINT)));
    *p = AG_SSX_POINT{};
    p->next = p->prev = p;
    p->V_id = vid;
    p->s_e_i = sei;
    p->V[0] = x;
    p->dV[0] = 1;
    p->sideA.pV[0] = uA;
    return p;
}

// A ring of new points with the given ids, in order.
AG_SSX_POINT* ssxRing(std::initializer_list<int> ids) {
    AG_SSX_POINT* head = nullptr;
    for (int id : ids)
        ag_ssx_ring_append(ssxPt(id), &head);
    return head;
}

std::vector<int> ssxIds(AG_SSX_POINT* head) {
    std::vector<int> out;
    for (AG_SSX_POINT* p = head; p != nullptr && out.size() < 64;) {
        out.push_back(p->V_id);
        EXPECT_EQ(p->next->prev, p);
        p = p->next;
        if (p == head)
            break;
    }
    return out;
}

AG_SSX_POINT* ssxNth(AG_SSX_POINT* head, int n) {
    while (n-- > 0)
        head = head->next;
    return head;
}

// A run of points from id a (entry -1) to id b (exit +1), x along the run.
AG_SSX_POINT* ssxRun(int a, int b, double x0, double x1) {
    AG_SSX_POINT* head = ssxPt(a, -1, x0);
    ag_ssx_ring_append(ssxPt(1000 + a, 0, (x0 + x1) / 2), &head);
    ag_ssx_ring_append(ssxPt(b, 1, x1), &head);
    return head;
}

} // namespace

TEST(SsxPointRings, SplitJoinUnlinkAndPairUp) {
    AllocCounter counter;
    struct Case {
        int a, b; // run positions
        int head; // head position before
        std::vector<int> run, rest;
        int headId; // id of the head after (-1 null)
    } cases[] = {
        {1, 2, 0, {2, 3}, {1, 4, 5}, 1},
        {1, 2, 2, {2, 3}, {4, 5, 1}, 4},    // head in the run: moves after B
        {3, 3, 3, {4}, {5, 1, 2, 3}, 5},    // one record out
        {4, 1, 0, {5, 1, 2}, {3, 4}, 3},    // run across the head
        {1, 0, 2, {2, 3, 4, 5, 1}, {}, -1}, // the whole ring: head null
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a * 10 + c.b);
        AG_SSX_POINT* ring = ssxRing({1, 2, 3, 4, 5});
        AG_SSX_POINT* A = ssxNth(ring, c.a);
        AG_SSX_POINT* B = ssxNth(ring, c.b);
        AG_SSX_POINT* head = ssxNth(ring, c.head);
        ag_ssx_ring_split(&head, A, B);
        EXPECT_EQ(ssxIds(A), c.run);
        if (c.headId < 0) {
            EXPECT_EQ(head, nullptr);
        } else {
            ASSERT_NE(head, nullptr);
            EXPECT_EQ(head->V_id, c.headId);
            EXPECT_EQ(ssxIds(head), c.rest);
        }
        ag_ssx_point_ring_free(&A);
        ag_ssx_point_ring_free(&head);
    }

    AG_SSX_POINT* P = ssxRing({1, 2});
    AG_SSX_POINT* Q = ssxRing({3, 4});
    EXPECT_EQ(ssxIds(ag_ssx_ring_join(&P, Q)), (std::vector<int>{1, 2, 3, 4}));
    AG_SSX_POINT* empty = nullptr;
    AG_SSX_POINT* R = ssxRing({9});
    EXPECT_EQ(ag_ssx_ring_join(&empty, R), R);

    // Unlink: the head moves on; a lone record empties its ring.
    AG_SSX_POINT* first = P;
    ag_ssx_ring_unlink(first, &P);
    EXPECT_EQ(ssxIds(P), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(first->next, first);
    ag_ssx_ring_unlink(R, &empty);
    EXPECT_EQ(empty, nullptr);
    ag_ssx_ring_unlink(nullptr, &P); // nothing happens
    EXPECT_EQ(ssxIds(P), (std::vector<int>{2, 3, 4}));

    // Pair up: 3 out of P, 1 (alone) out of its ring, linked as (1, 3).
    AG_SSX_POINT* three = P->next;
    AG_SSX_POINT* pair = ag_ssx_ring_pair_up(&P, first, three, &first);
    EXPECT_EQ(ssxIds(pair), (std::vector<int>{1, 3}));
    EXPECT_EQ(ssxIds(P), (std::vector<int>{2, 4}));
    EXPECT_EQ(first, nullptr);

    // Take the unplaced ones and the ones of one vertex.
    P->pair = reinterpret_cast<AG_SSX_SPAB*>(P); // placed
    AG_SSX_POINT* moved = nullptr;
    ag_ssx_ring_take_unplaced(&P, &moved);
    EXPECT_EQ(ssxIds(moved), (std::vector<int>{4}));
    P->pair = nullptr;
    AG_SSX_POINT* more = ssxRing({7, 8, 7, 7});
    AG_SSX_POINT* sevens = nullptr;
    EXPECT_EQ(ag_ssx_ring_take_vertex(7, 0, &more, &sevens), 1);
    EXPECT_EQ(ag_ssx_ring_take_vertex(7, 1, &more, &sevens), 2);
    EXPECT_EQ(ssxIds(more), (std::vector<int>{8}));
    for (AG_SSX_POINT** r : {&P, &moved, &more, &sevens, &pair, &R})
        ag_ssx_point_ring_free(r);
    EXPECT_EQ(counter.live(), 0);
}

TEST(SsxPointRings, SplitAtALineCopiesThePointOnIt) {
    AllocCounter counter;
    AG_SSX_POINT* ring = nullptr;
    const double us[] = {0.1, 0.5, 0.5 + 5e-11, 0.9};
    for (int i = 0; i < 4; ++i)
        ag_ssx_ring_append(ssxPt(i + 1, 0, 0, us[i]), &ring);
    AG_SSX_POINT *lower = nullptr, *upper = nullptr;
    int status = 0;
    // A bad side and a bad coordinate: 5878, nothing moved.
    ag_ssx_ring_split_at(2, 0, 0.5, &lower, &upper, &status, &ring);
    EXPECT_EQ(status, 5878);
    status = 0;
    ag_ssx_ring_split_at(0, 2, 0.5, &lower, &upper, &status, &ring);
    EXPECT_EQ(status, 5878);
    EXPECT_EQ(lower, nullptr);
    EXPECT_EQ(ssxIds(ring).size(), 4u);
    status = 0;
    ag_ssx_ring_split_at(0, 0, 0.5, &lower, &upper, &status, &ring);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ring, nullptr);
    EXPECT_EQ(ssxIds(lower), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(ssxIds(upper), (std::vector<int>{2, 3, 4}));
    EXPECT_NE(lower->next, upper); // copies, not the same records
    EXPECT_DOUBLE_EQ(ag_ssx_point_param(0, 0, 0, upper), 0.5);
    ag_ssx_point_ring_free(&lower);
    ag_ssx_point_ring_free(&upper);
    EXPECT_EQ(counter.live(), 0);
}

TEST(SsxPsegs, RunsJoinCloseAndStayApart) {
    AllocCounter counter;
    AG_PSEG* pseg0 = nullptr;
    // A closed run (same vertex at both ends) is a segment of its own.
    AG_SSX_POINT* loop = ssxRun(5, 5, 100, 101);
    AG_PSEG* closed = ag_ssx_pseg_add_run(&pseg0, loop);
    ASSERT_NE(closed, nullptr);
    EXPECT_EQ(ag_ssx_pseg_finished(closed), 1);

    // 2 -> 3, then 3 -> 4 continues it, then 1 -> 2 goes in front.
    AG_PSEG* s = ag_ssx_pseg_add_run(&pseg0, ssxRun(2, 3, 2, 3));
    EXPECT_NE(s, closed);
    EXPECT_EQ(ag_ssx_pseg_add_run(&pseg0, ssxRun(3, 4, 3, 4)), s);
    EXPECT_EQ(ag_ssx_pseg_add_run(&pseg0, ssxRun(1, 2, 1, 2)), s);
    EXPECT_EQ(ssxIds(static_cast<AG_SSX_POINT*>(s->ssxd0)),
              (std::vector<int>{1, 1001, 2, 2, 1002, 3, 3, 1003, 4}));
    EXPECT_EQ(static_cast<AG_SSX_POINT*>(s->ssxd1)->V_id, 4);

    // A run from 4 back to 1 meets the end and the start of the same
    // segment: it closes it into a loop and frees nothing.
    AG_SSX_POINT* back = ssxRun(4, 1, 4, 5);
    const long before = counter.live();
    EXPECT_EQ(ag_ssx_pseg_add_run(&pseg0, back), s);
    EXPECT_EQ(counter.live(), before);
    EXPECT_EQ(static_cast<AG_SSX_POINT*>(s->ssxd1)->V_id, 1);

    // Proximity: two candidate ends at the same distance, the first in ring
    // order wins.
    AG_PSEG* near0 = nullptr;
    AG_PSEG* e1 = ag_ssx_pseg_add_run(&near0, ssxRun(20, 21, 0, 10));
    AG_PSEG* e2 = ag_ssx_pseg_add_run(&near0, ssxRun(30, 31, 0, 10));
    // e2 is the head now; ring order is e2, e1.
    AG_SSX_POINT* late = ssxRun(40, 41, 10 + 1e-7, 12);
    EXPECT_EQ(ag_ssx_pseg_add_run(&near0, late), near0);
    EXPECT_EQ(near0, e2);
    EXPECT_EQ(static_cast<AG_SSX_POINT*>(e2->ssxd1)->V_id, 41);
    EXPECT_EQ(static_cast<AG_SSX_POINT*>(e1->ssxd1)->V_id, 21);

    // Side codes: a run of tangential start/end points only gives zeros;
    // otherwise the first ordinary point's.
    AG_SSX_POINT* tan = ssxPt(50, -2);
    tan->ss_tan = 1;
    tan->sideA.lhs = 7;
    AG_SSX_POINT* tanEnd = ssxPt(51, 2);
    tanEnd->ss_tan = 1;
    ag_ssx_ring_append(tanEnd, &tan);
    AG_PSEG* t = ag_ssx_pseg_add_run(&pseg0, tan);
    EXPECT_EQ(t->lhsA, 0);
    AG_SSX_POINT* coded = ssxRun(60, 61, 20, 21);
    coded->next->sideB.rhs = -10;
    coded->ss_tan = 1;
    coded->s_e_i = -2;
    AG_PSEG* c = ag_ssx_pseg_add_run(&pseg0, coded);
    EXPECT_EQ(c->rhsB, -10);

    ag_pseg_ring_free(&pseg0);
    ag_pseg_ring_free(&near0);
    EXPECT_EQ(counter.live(), 0);
}

TEST(SsxPsegs, SegmentsMeetingAcrossASeamMerge) {
    AllocCounter counter;
    AG_PSEG* ring = nullptr;
    AG_PSEG* S = ag_ssx_pseg_add_run(&ring, ssxRun(1, 2, 0, 1));
    // T starts where S ends, as the same vertex (its first point shares
    // S's last point's id), but separately built: no -1/+1 join happened
    // because T's start is marked as a curve start.
    AG_SSX_POINT* t = ssxRun(2, 3, 1, 2);
    t->s_e_i = -3;
    AG_PSEG* T = ag_ssx_pseg_add_run(&ring, t);
    ASSERT_NE(S, T);
    EXPECT_EQ(ag_ssx_psegs_meet(S, T), 1);
    EXPECT_EQ(ag_ssx_psegs_meet(T, S), 2);
    // A tangential end never meets.
    t->ss_tan = 1;
    EXPECT_EQ(ag_ssx_psegs_meet(S, T), 0);
    t->ss_tan = 0;
    ag_ssx_pseg_merge(&ring, S);
    EXPECT_EQ(ring->next, ring);
    EXPECT_EQ(ring, S);
    EXPECT_EQ(ssxIds(static_cast<AG_SSX_POINT*>(S->ssxd0)),
              (std::vector<int>{1, 1001, 2, 2, 1002, 3}));
    ag_pseg_ring_free(&ring);
    EXPECT_EQ(counter.live(), 0);
}
