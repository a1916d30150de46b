/*
 * Builds two circular lists of edge records that run in step and checks how they are created,
 * freed, joined, reversed and normalized. TedlRings holds the two heads; tedlTestAddPair appends
 * one record to each, and their edges name each other as twin, with the 3-D line on the A side
 * alone. Tests that count allocations make the counter before the first record and read it once
 * the rings are freed.
 */
#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using agffxtest::V3;

// Freeing is an explicit call, not a destructor, so a test can free the rings and then still read
// its allocation counter.
struct TedlRings {
    AG_TEDL* A = nullptr;
    AG_TEDL* B = nullptr;
    void free() {
        ag_tedl_ring_free(&A);
        ag_tedl_ring_free(&B);
    }
};

AG_CURVE* tedlTestLine(double t0, double t1, V3 P, V3 Q, int dim) {
    return ag_curve_line_on(t0, t1, P.data(), Q.data(), dim);
}

// A pair of records for the straight piece P -> Q on [t0, t1]: A's edge
// holds the 3-D line and (x, y) as its parameter curve, B's edge
// (x + y, z - y).
void tedlTestAddPair(TedlRings& r, V3 P, V3 Q, int id0, int id1, double t0 = 0, double t1 = 1,
                     int tan0 = 0, int tan1 = 0, double eA = 0, double pA = 0, double pB = 0) {
    AG_CURVE* edge = tedlTestLine(t0, t1, P, Q, 3);
    AG_CURVE* pcA = tedlTestLine(t0, t1, P, Q, 2);
    // The map (x, y, z) to (x + y, z - y) is linear, so a straight piece stays straight: (1,0,0)
    // to (2,1,0) becomes (1,0) to (3,-1).
    AG_CURVE* pcB =
        tedlTestLine(t0, t1, {P[0] + P[1], P[2] - P[1], 0}, {Q[0] + Q[1], Q[2] - Q[1], 0}, 2);
    // teA comes first because teB takes it as its twin. The link back from teA is not set here;
    // CreateAppendAndFree checks that it exists.
    AG_TEDGE* teA = ag_tedge_new(nullptr, nullptr, nullptr, edge, eA, 0, 0, 0, pcA, pA, nullptr);
    AG_TEDGE* teB = ag_tedge_new(nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, pcB, pB, teA);
    // The head as next and its prev, the last record, as previous put the new record at the end: 3
    // goes between 2 and 1. With an empty ring both are null and the record links to itself.
    AG_TEDL* a =
        ag_tedl_new(r.A, r.A != nullptr ? r.A->prev : nullptr, id0, id1, teA, tan0, tan1, 1, -1);
    AG_TEDL* b =
        ag_tedl_new(r.B, r.B != nullptr ? r.B->prev : nullptr, id0, id1, teB, tan0, tan1, -1, 1);
    // Only the first record becomes the head, so walking from it gives creation order.
    if (r.A == nullptr)
        r.A = a;
    if (r.B == nullptr)
        r.B = b;
}

void tedlTestExpectNear(const std::vector<V3>& a, const std::vector<V3>& b, double tol) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(a[i][static_cast<size_t>(k)], b[i][static_cast<size_t>(k)], tol) << i;
}

std::array<double, 2> tedlTestDomain(void* curve) {
    std::array<double, 2> d{};
    ag_curve_domain(static_cast<AG_CURVE*>(curve), d.data());
    return d;
}

TEST(agTedl, CreateAppendAndFree) {
    agalgtest::AllocCounter counter;
    TedlRings r;
    AG_TEDL* lone = ag_tedl_new(nullptr, nullptr, 4, 9, nullptr, 1, -1, 2, -2);
    ASSERT_NE(lone, nullptr);
    EXPECT_EQ(lone->next, lone);
    EXPECT_EQ(lone->prev, lone);
    EXPECT_EQ(lone->eonf0 + lone->eonf1, 0);
    EXPECT_EQ(lone->ote0, nullptr);
    EXPECT_EQ(lone->ote1, nullptr);
    EXPECT_EQ(lone->t0 + lone->t1, 0.0);
    EXPECT_EQ(lone->ff_tan0, 1);
    EXPECT_EQ(lone->rhs, -2);
    ag_tedl_free(&lone);
    EXPECT_EQ(lone, nullptr);
    ag_tedl_free(&lone); // null does nothing
    ag_tedl_free(nullptr);

    for (int i = 0; i < 3; ++i)
        tedlTestAddPair(r, {double(i), 0, 0}, {double(i) + 1, 0, 0}, i + 1, i + 2);
    const std::vector<AG_TEDL*> a = agffxtest::ring(r.A), b = agffxtest::ring(r.B);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i]->V_id0, int(i) + 1) << "creation order kept";
        EXPECT_EQ(b[i]->V_id0, a[i]->V_id0) << "rings in step";
        EXPECT_EQ(b[i]->te->twin, a[i]->te);
        EXPECT_EQ(a[i]->te->twin, b[i]->te);
    }
    // Freeing one record mid-ring keeps the others linked.
    AG_TEDL* mid = a[1];
    // mid is a copy of the pointer, so the free clears mid and not the ring's head. The record
    // must not be the head itself, since r.A would go on pointing at it.
    ag_tedl_free(&mid);
    EXPECT_EQ(a[0]->next, a[2]);
    EXPECT_EQ(a[2]->prev, a[0]);
    mid = b[1];
    ag_tedl_free(&mid);
    r.free();
    EXPECT_EQ(r.A, nullptr);
    EXPECT_EQ(counter.live(), 0) << "every record, edge and curve freed once";
    EXPECT_EQ(counter.sizeMismatches(), 0);
}

TEST(agTedl, RingsFreedInEitherOrder) {
    for (int bFirst = 0; bFirst < 2; ++bFirst) {
        SCOPED_TRACE(bFirst);
        agalgtest::AllocCounter counter;
        TedlRings r;
        for (int i = 0; i < 4; ++i)
            tedlTestAddPair(r, {0, double(i), 0}, {1, double(i), 1}, i, i + 1);
        // The twins point across the rings, so whichever ring goes first leaves the other with
        // partners that are gone. r.free() then meets a B head that this call must have set to
        // null.
        if (bFirst != 0)
            ag_tedl_ring_free(&r.B);
        r.free();
        EXPECT_EQ(counter.live(), 0);
        EXPECT_EQ(counter.sizeMismatches(), 0);
    }
}

TEST(agTedl, JoinTakesTheOuterEnds) {
    agalgtest::AllocCounter counter;
    TedlRings first, second;
    tedlTestAddPair(first, {0, 0, 0}, {1, 0, 0}, 3, 5, 0, 1, 1, 0, 1e-6, 2e-6, 5e-6);
    tedlTestAddPair(second, {1, 0, 0}, {2, 1, 0}, 5, 8, 0, 1, 0, -1, 3e-6, 1e-6, 1e-6);
    ag_tedl_pair_join(&first.A, &second.A, &first.B, &second.B);
    EXPECT_EQ(second.A, nullptr);
    EXPECT_EQ(second.B, nullptr);
    ASSERT_EQ(agffxtest::ring(first.A).size(), 1u);
    ASSERT_EQ(agffxtest::ring(first.B).size(), 1u);
    for (AG_TEDL* d : {first.A, first.B}) {
        EXPECT_EQ(d->V_id0, 3);
        EXPECT_EQ(d->V_id1, 8);
        EXPECT_EQ(d->ff_tan0, 1);
        EXPECT_EQ(d->ff_tan1, -1);
    }
    AG_TEDGE* ta = first.A->te;
    AG_TEDGE* tb = first.B->te;
    EXPECT_EQ(ta->twin, tb);
    EXPECT_EQ(tb->twin, ta);
    // Each tolerance is the larger of the two pieces': 3e-6 from 1e-6 and 3e-6, 2e-6 from 2e-6 and
    // 1e-6, 5e-6 from 5e-6 and 1e-6. The larger one is not always in the same piece, so copying
    // one record's values would fail.
    EXPECT_DOUBLE_EQ(ta->e_tol, 3e-6);
    EXPECT_DOUBLE_EQ(ta->pe_tol, 2e-6);
    EXPECT_DOUBLE_EQ(tb->pe_tol, 5e-6);
    for (void* c : {ta->edge, ta->pedge, tb->pedge}) {
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(static_cast<AG_CURVE*>(c)->nbs, 1) << "one B-spline";
        const auto d = tedlTestDomain(c);
        EXPECT_DOUBLE_EQ(d[0], 0.0);
        EXPECT_DOUBLE_EQ(d[1], 2.0) << "the second continues the first's domain";
    }
    // Two steps over [0, 2] put the middle sample at t = 1, the joint of the two pieces.
    tedlTestExpectNear(agffxtest::samples(ta->edge, 2, 3), {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}},
                       1e-14);
    tedlTestExpectNear(agffxtest::samples(tb->pedge, 2, 2), {{0, 0, 0}, {1, 0, 0}, {3, -1, 0}},
                       1e-14);
    first.free();
    EXPECT_EQ(counter.live(), 0);
    EXPECT_EQ(counter.sizeMismatches(), 0);
}

TEST(agTedl, JoinOntoAnEmptyPairMovesIt) {
    agalgtest::AllocCounter counter;
    TedlRings empty, second;
    tedlTestAddPair(second, {1, 0, 0}, {2, 1, 0}, 5, 8);
    const long live = counter.live();
    AG_TEDL* a2 = second.A;
    AG_TEDL* b2 = second.B;
    ag_tedl_pair_join(&empty.A, &second.A, &empty.B, &second.B);
    EXPECT_EQ(empty.A, a2);
    EXPECT_EQ(empty.B, b2);
    EXPECT_EQ(counter.live(), live) << "nothing freed";
    // The records belong to empty now, so this one call must bring the count to zero.
    empty.free();
    EXPECT_EQ(counter.live(), 0);
}

TEST(agTedl, ReverseTwiceRestores) {
    TedlRings r;
    tedlTestAddPair(r, {0, 0, 0}, {1, 2, 3}, 1, 2, 0.5, 2.0, 1, 0);
    tedlTestAddPair(r, {1, 2, 3}, {4, 0, -1}, 2, 7, 0.0, 3.0, 0, -1);
    std::vector<std::vector<V3>> before;
    for (AG_TEDL* d : agffxtest::ring(r.A)) {
        before.push_back(agffxtest::samples(d->te->edge, 8, 3));
        before.push_back(agffxtest::samples(d->te->pedge, 8, 2));
    }
    // Each record is turned in place and keeps its position in the ring: vertices 1, 2 become 2,
    // 1, and the ff_tan values 1, 0 become 0, 1, swapped but not negated.
    ag_tedl_rings_reverse(r.A, r.B);
    const std::vector<AG_TEDL*> a = agffxtest::ring(r.A), b = agffxtest::ring(r.B);
    EXPECT_EQ(a[0]->V_id0, 2);
    EXPECT_EQ(a[0]->V_id1, 1);
    EXPECT_EQ(a[0]->ff_tan0, 0);
    EXPECT_EQ(a[0]->ff_tan1, 1);
    EXPECT_EQ(b[1]->V_id0, 7);
    EXPECT_EQ(b[1]->ff_tan0, -1);
    const auto d0 = tedlTestDomain(a[0]->te->edge);
    EXPECT_DOUBLE_EQ(d0[0], 0.5) << "domain kept";
    EXPECT_DOUBLE_EQ(d0[1], 2.0);
    const std::vector<V3> rev = agffxtest::samples(a[0]->te->edge, 8, 3);
    EXPECT_NEAR(rev.front()[0], 1, 1e-14);
    EXPECT_NEAR(rev.back()[2], 0, 1e-14);
    // The B ring given first: its record has no 3-D edge, so A's is turned.
    ag_tedl_rings_reverse(r.B, r.A);
    size_t k = 0;
    for (AG_TEDL* d : agffxtest::ring(r.A)) {
        tedlTestExpectNear(agffxtest::samples(d->te->edge, 8, 3), before[k++], 1e-14);
        tedlTestExpectNear(agffxtest::samples(d->te->pedge, 8, 2), before[k++], 1e-14);
    }
    EXPECT_EQ(a[1]->V_id0, 2);
    EXPECT_EQ(a[1]->V_id1, 7);
    EXPECT_EQ(b[1]->V_id1, 7);
    ag_tedl_rings_reverse(nullptr, r.B); // an empty ring: nothing
    r.free();
}

TEST(agTedl, NormalizeMergesTheSplinesOfEachPair) {
    agalgtest::AllocCounter counter;
    TedlRings r;
    tedlTestAddPair(r, {0, 0, 0}, {1, 0, 0}, 1, 2, 2.0, 3.0);
    // Give every curve of the pair a second spline that continues it.
    AG_TEDGE* ta = r.A->te;
    AG_TEDGE* tb = r.B->te;
    // The slot is a void pointer, so the joined curve is written back through its address; the
    // emptied shell of more still has to be freed.
    auto extend = [](void** slot, AG_CURVE* more) {
        *slot = ag_curve_join(static_cast<AG_CURVE*>(*slot), more);
        ag_curve_free(&more); // left empty by the join
    };
    extend(&ta->edge, tedlTestLine(0, 1, {1, 0, 0}, {1, 1, 0}, 3));
    extend(&ta->pedge, tedlTestLine(0, 1, {1, 0, 0}, {1, 1, 0}, 2));
    // The same second piece under B's map: (1,0,0) to (1,1,0) becomes (1,0) to (2,-1).
    extend(&tb->pedge, tedlTestLine(0, 1, {1, 0, 0}, {2, -1, 0}, 2));
    // Two splines must be there first, or the count of one below would prove nothing.
    ASSERT_EQ(static_cast<AG_CURVE*>(ta->edge)->nbs, 2);
    ag_tedl_rings_normalize(r.B, r.A);
    for (void* c : {ta->edge, ta->pedge, tb->pedge}) {
        auto* crv = static_cast<AG_CURVE*>(c);
        EXPECT_EQ(crv->nbs, 1);
        EXPECT_GE(crv->form, 0) << "form recomputed";
        const auto d = tedlTestDomain(c);
        EXPECT_DOUBLE_EQ(d[0], 2.0) << "laid from the 3-D edge's first knot";
    }
    r.free();
    EXPECT_EQ(counter.live(), 0);
}

} // namespace
