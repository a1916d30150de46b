/*
 * Tests the checks, copies, comparisons, evaluation and streaming of trimming edges, their loops
 * and their faces. The tests start from unit-square fixtures, alter a field, link or curve, and
 * compare the number that the generic entries give back. Where a change cuts a link or takes a
 * curve from its holder, the test puts it back before the face is freed. Streaming is covered by a
 * round trip and by face images put together by hand.
 */
#include "Components/Geometry/Objects/agBoundary.h"
#include "Components/Geometry/Objects/agFace.h"
#include "Components/Geometry/Objects/agTedge.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"
#include "Components/Geometry/Objects/tests/agTopologyFixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using agobjtest::SquareFace;
using agobjtest::squareFace;

// Each case changes the right edge (u = 1) of a fresh square and expects one number from the quick
// check. The report does not repeat that number: it gives 100 for a failing edge and 0 for a sound
// one.
TEST(AgTedge, CheckTable) {
    struct Case {
        const char* name;
        std::function<void(SquareFace&)> change;
        int expected;
    };
    const Case cases[] = {
        {"sound", [](SquareFace&) {}, 0},
        {"missing prev", [](SquareFace& f) { f.edges[1]->prev = nullptr; }, 2},
        {"no face", [](SquareFace& f) { f.edges[1]->owner = nullptr; }, 4},
        {"own twin", [](SquareFace& f) { f.edges[1]->twin = f.edges[1]; }, 5},
        {"unpaired gcon set", [](SquareFace& f) { f.edges[1]->gcon = 0; }, 33},
        {"gcon out of range", [](SquareFace& f) { f.edges[1]->gcon = -3; }, 39},
        {"mono", [](SquareFace& f) { f.edges[1]->mono = 0; }, 36},
        {"3-D domain against the parameter domain", [](SquareFace& f) { f.edges[1]->revedge = 1; },
         20},
        {"away along the surface",
         [](SquareFace& f) {
             // The right edge lies at x = 1. Moving only its 3-D line, to x = 1.3, parts it from
             // the parameter curve within the tangent plane.
             const double V[3] = {0.3, 0, 0};
             ag_translate(f.edges[1]->edge, V);
         },
         30},
        {"pedge outside the surface's domain",
         [](SquareFace& f) {
             // Both curves move by 0.5, to u = 1.5 and x = 1.5, so their ends still agree and the
             // domain error 32 shows instead of the distance error 30.
             const double V[2] = {0.5, 0};
             ag_translate(f.edges[1]->pedge, V);
             const double W[3] = {0.5, 0, 0};
             ag_translate(f.edges[1]->edge, W);
         },
         32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SquareFace f = squareFace(0.0);
        // A plain struct copy: it keeps the links, flags and pointers, not the curves behind them.
        AG_TEDGE saved = *f.edges[1];
        c.change(f);
        EXPECT_EQ(ag_check(f.edges[1]), c.expected);
        int reported = 0;
        {
            agobjtest::StdoutCapture out;
            reported = ag_check_report(f.edges[1], 0);
        }
        EXPECT_EQ(reported, c.expected == 0 ? 0 : 100);
        // Links and flags go back to their saved values so that the face is freed with a whole
        // loop. The curve pointers stay the ones the edge holds now, moved curves included.
        void* edge = f.edges[1]->edge;
        void* pedge = f.edges[1]->pedge;
        *f.edges[1] = saved;
        f.edges[1]->edge = edge;
        f.edges[1]->pedge = pedge;
        ag_free(&f.face);
    }
}

// The quick check measures the end distance in the surface's tangent
// plane, so an offset along the normal does not count; the report measures
// the full distance.
TEST(AgTedge, EndDistanceInTheTangentPlane) {
    SquareFace f = squareFace(0.0);
    const double V[3] = {0, 0, 0.5};
    ag_translate(f.edges[1]->edge, V);
    EXPECT_EQ(ag_check(f.edges[1]), 0);
    int reported = 0;
    std::string text;
    {
        agobjtest::StdoutCapture out;
        reported = ag_check_report(f.edges[1], 0);
        text = out.text();
    }
    EXPECT_EQ(reported, 100);
    EXPECT_NE(text.find("30: tedge and pedge not within tolerance at start"), std::string::npos);
    ag_free(&f.face);
}

// Twins must run in opposite directions, judged from revedge and the owning face's flipnorm
// together, and exactly one of the pair must hold the 3-D curve. The check gives 9 when they run
// alike, 6 when both hold the curve and 7 when neither does.
TEST(AgTedge, TwinsMustRunOpposite) {
    SquareFace a = squareFace(0.0), b = squareFace(1.0);
    agobjtest::shareEdge(a, b);
    EXPECT_EQ(ag_check(a.edges[1]), 0);
    EXPECT_EQ(ag_check(b.edges[3]), 0);
    // The same flip and reverse flags on both sides: they run alike.
    b.edges[3]->revedge = 0;
    EXPECT_EQ(ag_check(a.edges[1]), 9);
    // A flipped face turns its edge's way over.
    b.face->flipnorm = 1;
    EXPECT_EQ(ag_check(a.edges[1]), 0);
    b.face->flipnorm = 0;
    b.edges[3]->revedge = 1;
    // Both owning the curve, or neither.
    b.edges[3]->edge = a.edges[1]->edge;
    EXPECT_EQ(ag_check(a.edges[1]), 6);
    b.edges[3]->edge = nullptr;
    // The curve is only set aside for the check. It must be back on the edge before the face is
    // freed, because it then passes to the surviving twin.
    void* shared = a.edges[1]->edge;
    a.edges[1]->edge = nullptr;
    EXPECT_EQ(ag_check(a.edges[1]), 7);
    a.edges[1]->edge = shared;
    ag_free(&a.face);
    // The twin keeps the 3-D curve it shared.
    EXPECT_EQ(b.edges[3]->twin, nullptr);
    EXPECT_EQ(b.edges[3]->gcon, -1);
    EXPECT_NE(b.edges[3]->edge, nullptr);
    ag_free(&b.face);
}

// The shared line runs from (1, 0, 0) to (1, 1, 0) on [0, 1]. The twin at s reads it at -s, so the
// derivative changes its sign.
TEST(AgTedge, ReversedEdgeEvaluatesAndListsKnotsBackwards) {
    SquareFace a = squareFace(0.0), b = squareFace(1.0);
    agobjtest::shareEdge(a, b);
    AG_TEDGE* te = b.edges[3];
    double P[3], D[3];
    double* out[2] = {P, D};
    // At the start of its parameter domain the reversed edge is at the end
    // of the shared curve, running the other way.
    ASSERT_GE(ag_eval(-1.0, te, 1, 1, out), 0);
    EXPECT_NEAR(P[1], 1.0, 1e-12);
    EXPECT_NEAR(D[1], -1.0, 1e-12);
    double knots[4];
    ASSERT_EQ(ag_knots(te, knots), 2);
    // The curve's knots 0 and 1 are negated and listed from the far end, which keeps them
    // ascending.
    EXPECT_EQ(knots[0], -1.0);
    EXPECT_EQ(knots[1], 0.0);
    double dom[2];
    EXPECT_EQ(ag_domain(te, dom), 0);
    EXPECT_EQ(dom[0], -1.0);
    // 1 means inside the domain [-1, 0], 2 at its end and 0 outside it.
    EXPECT_EQ(ag_param_classify(te, -0.5), 1);
    EXPECT_EQ(ag_param_classify(te, 0.0), 2);
    EXPECT_EQ(ag_param_classify(te, 0.5), 0);
    // y = 0.25 lies at t = 0.25 on the shared curve, hence at s = -0.25 on the reversed edge.
    const double Q[3] = {1.0, 0.25, 0.0};
    double t = 0;
    ASSERT_GE(ag_param_of_point(te, Q, &t), 0);
    EXPECT_NEAR(t, -0.25, 1e-9);
    EXPECT_EQ(ag_dim(te), 3);
    ag_free(&a.face);
    ag_free(&b.face);
}

// A copied edge is detached: it has no owner and no next edge. The comparison tells mono (505) and
// different curves (506) apart but passes over gcon.
TEST(AgTedge, CompareAndCopy) {
    SquareFace f = squareFace(0.0);
    auto* c = static_cast<AG_TEDGE*>(ag_copy(f.edges[0]));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->owner, nullptr);
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(ag_compare(f.edges[0], c), 0);
    c->gcon = 1; // against -1: not compared
    EXPECT_EQ(ag_compare(f.edges[0], c), 0);
    c->mono = 0;
    EXPECT_EQ(ag_compare(f.edges[0], c), 505);
    c->mono = 1;
    EXPECT_EQ(ag_compare(f.edges[0], f.edges[1]), 506);
    ag_free(&c);
    ag_free(&f.face);
}

// The corners (0, 0), (1, 0), (1, 1), (0, 1) give a shoelace sum of +2, twice the area, and so
// orientation 1. With u and v swapped the sum is -2 and the answer -1. A null loop gives 0.
TEST(AgBoundary, OrientationByTheShoelaceSum) {
    SquareFace ccw = squareFace(0.0), cw = squareFace(0.0, true);
    EXPECT_EQ(ag_boundary_orientation(ccw.face->ob), 1);
    EXPECT_EQ(ag_boundary_orientation(cw.face->ob), -1);
    EXPECT_EQ(ag_boundary_orientation(nullptr), 0);
    // The kernel's own orientation entry has another contract (0
    // counter-clockwise, 1 clockwise) and is left to the trimming
    // algorithms: unset here, and where they fill it, it answers by its own
    // convention on the same loops.
    if (ag_services.boundary_orientation != nullptr) {
        EXPECT_EQ(ag_services.boundary_orientation(ccw.face->ob), 0);
        EXPECT_EQ(ag_services.boundary_orientation(cw.face->ob), 1);
    }
    EXPECT_EQ(ag_check(ccw.face->ob), 0);
    EXPECT_EQ(ag_check(cw.face->ob), 11);
    // With btype 0 the clockwise loop was refused with 11; with btype 1, an inner loop, the same
    // direction is the right one.
    cw.face->ob->btype = 1;
    EXPECT_EQ(ag_check(cw.face->ob), 0);
    ag_free(&ccw.face);
    ag_free(&cw.face);
}

// The loop's check includes its edges and gives 2 when one of them fails, be it for a wrong owner
// or a moved curve.
TEST(AgBoundary, CheckOfTheLoop) {
    SquareFace f = squareFace(0.0);
    AG_BOUNDARY* b = f.face->ob;
    f.edges[2]->owner = nullptr;
    EXPECT_EQ(ag_check(b), 2);
    f.edges[2]->owner = b;
    // Parameter curves that do not meet.
    const double V[2] = {0.0, 0.1};
    // The top edge's parameter line moves to v = 1.1, off the surface's domain and away from its
    // neighbours' ends.
    ag_translate(f.edges[2]->pedge, V);
    EXPECT_EQ(ag_check(b), 2);
    ag_chk_tedge_domain(0);
    ag_chk_tedge_ends(0);
    const double W[2] = {0.0, -0.1};
    ag_translate(f.edges[2]->pedge, W);
    ag_chk_tedge_domain(1);
    ag_chk_tedge_ends(1);
    EXPECT_EQ(ag_check(b), 0);
    b->btype = 4;
    EXPECT_EQ(ag_check(b), 13);
    b->btype = 0;
    // The loop's box lies in the parameter plane, hence two coordinates.
    double lo[2], hi[2];
    ASSERT_EQ(ag_box_get(b, lo, hi), 0);
    EXPECT_EQ(hi[0], 1.0);
    EXPECT_EQ(ag_num_children(b), 4);
    // Index -1 steps back around the ring from the first edge to the last.
    EXPECT_EQ(ag_child(b, -1), f.edges[3]);
    ag_free(&f.face);
}

// The copy must be a ring of its own and own its edges, while the source keeps its owner and its
// ring.
TEST(AgBoundary, CopyLeavesTheSourceAlone) {
    SquareFace f = squareFace(0.0);
    AG_BOUNDARY* b = f.face->ob;
    auto* c = static_cast<AG_BOUNDARY*>(ag_copy(b));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->owner, nullptr);
    EXPECT_EQ(c->next, c);
    EXPECT_EQ(b->owner, f.face);
    EXPECT_EQ(b->next, b);
    EXPECT_EQ(c->te0->owner, c);
    EXPECT_EQ(ag_compare(b, c), 0);
    ag_free(&c);
    ag_free(&f.face);
}

TEST(AgFace, CheckNumbers) {
    SquareFace f = squareFace(0.0);
    EXPECT_EQ(ag_check(f.face), 0);
    // A second boundary that is not an inner one.
    SquareFace g = squareFace(0.0);
    AG_BOUNDARY* second = g.face->ob;
    // Taking the loop off g's face first keeps it alive when that face is freed.
    g.face->ob = nullptr;
    ag_free(&g.face);
    second->owner = f.face;
    AG_BOUNDARY* ob = f.face->ob;
    // In a ring of two loops each is both the next and the previous of the other.
    second->prev = ob;
    second->next = ob;
    ob->next = ob->prev = second;
    EXPECT_EQ(ag_check(f.face), 9);
    f.face->flipnorm = 2;
    second->btype = 1;
    EXPECT_EQ(ag_check(f.face), 2); // a clockwise inner loop is needed
    ag_free(&f.face);
    SquareFace h = squareFace(0.0);
    h.face->ftype = -1;
    EXPECT_EQ(ag_check(h.face), 13);
    ag_free(&h.face);
}

// Shrinking the parameter curves about (0.5, 0.5) takes 0 to 0.25 and 1 to 0.75. The surface still
// spans [0, 1], so these values can only come from the loop.
TEST(AgFace, DomainIsTheOuterLoopsBox) {
    SquareFace f = squareFace(0.0);
    const double S[2] = {0.5, 0.5};
    for (AG_TEDGE* te : f.edges)
        ag_scale(te->pedge, S, 0.5);
    double dom[4];
    ASSERT_EQ(ag_domain(f.face, dom), 0);
    EXPECT_EQ(dom[0], 0.25);
    EXPECT_EQ(dom[3], 0.75);
    ag_free(&f.face);
}

TEST(AgFace, StreamRestoresTwinsOnTheFace) {
    SquareFace f = squareFace(0.0);
    // The right and left edges are made each other's twins, as on a seam.
    AG_TEDGE* right = f.edges[1];
    AG_TEDGE* left = f.edges[3];
    right->twin = left;
    left->twin = right;
    left->revedge = 1;
    // Writing must not disturb the edges, which the two revedge values show afterwards.
    const agobjtest::Bytes bytes = agobjtest::bytesOf(f.face);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(left->revedge, 1);
    EXPECT_EQ(right->revedge, 0);
    auto* back = static_cast<AG_FACE*>(agobjtest::readBytes(bytes));
    ASSERT_NE(back, nullptr);
    // From the bottom edge, one step leads to the right edge and three to the left one, so the
    // pair must come back in the same places.
    AG_TEDGE* bt = back->ob->te0;
    EXPECT_EQ(bt->next->twin, bt->next->next->next);
    EXPECT_EQ(bt->next->next->next->twin, bt->next);
    EXPECT_EQ(bt->twin, nullptr);
    EXPECT_EQ(ag_compare(f.face, back), 0);
    EXPECT_EQ(bt->owner, back->ob);
    EXPECT_EQ(back->ob->owner, back);
    ag_free(&back);
    ag_free(&f.face);
}

// Twins are stored as edge numbers from 1, with 0 for none: {2, 1, 0, 0} pairs the first two
// edges. A pair must be mutual, and the count must match the loop's four edges.
TEST(AgFace, BadTwinIndexesAreRefused) {
    SquareFace f = squareFace(0.0);
    // Surface and boundary are written on their own here, to be set into the face images built
    // below.
    const agobjtest::Bytes surface = agobjtest::bytesOf(f.face->srf);
    const agobjtest::Bytes boundary = agobjtest::bytesOf(f.face->ob);
    ag_free(&f.face);
    struct Case {
        const char* name;
        std::vector<int> twins;
        bool reads;
    };
    const Case cases[] = {
        {"a mutual pair", {2, 1, 0, 0}, true}, {"beyond the edges", {5, 0, 0, 0}, false},
        {"negative", {-1, 0, 0, 0}, false},    {"its own twin", {1, 0, 0, 0}, false},
        {"one-sided", {2, 0, 0, 0}, false},    {"count short of the edges", {2, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        agobjtest::ByteWriter w;
        w.name("AG_FACE").i32(1).append(surface).i32(1).append(boundary).i32(0);
        w.i32(static_cast<int>(c.twins.size()));
        for (int t : c.twins)
            w.i32(t);
        w.i32(0).i32(0).i32(0);
        // Counting starts once the image is built, so live() shows what a refused read, or a face
        // read and freed, leaves behind.
        agobjtest::CountingAlloc alloc;
        void* face = agobjtest::readBytes(w.bytes);
        EXPECT_EQ(face != nullptr, c.reads);
        if (face != nullptr) {
            AG_TEDGE* te = static_cast<AG_FACE*>(face)->ob->te0;
            EXPECT_EQ(te->twin, te->next);
            EXPECT_EQ(te->next->twin, te);
        }
        // Also reached with a null pointer after a refused read.
        ag_free(&face);
        EXPECT_EQ(alloc.live(), 0);
    }
}

} // namespace
