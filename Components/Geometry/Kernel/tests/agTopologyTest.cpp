/*
 * Exercises trimmed-surface topology on a model small enough to check by hand: two flat faces side
 * by side that share one edge. The twoFaces builder links surfaces, boundaries, trimming edges and
 * a shell. The tests then query that model, swap, copy, reverse and take it apart, or convert its
 * pieces to curves, faces, shells and surfaces. Expected ring positions and parameters follow from
 * the order and direction in which the builder appends trimming edges, so changing the builder
 * changes the numbers in the tests.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Both members are constructed before SetUp runs and destroyed after the test body, so they
// outlive every ag_free call a test makes.
struct TopologyFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
    agtest::SurfaceClass surfaces;
    agtest::TopologyClasses topology;
};

// The plane S(u, v) = (u, v, 0) over [u0, u1] x [0, 1].
AG_SURFACE* plane(double u0, double u1) {
    // The poles are listed with u running fastest: the v = 0 row first, then the v = 1 row. For
    // plane(2, 3) they are (2,0,0), (3,0,0), (2,1,0), (3,1,0). Parameters therefore equal x and y,
    // which lets an edge and its parameter curve use the same coordinates.
    return agtest::surface(1, 1, 1, 1, {u0, u1}, {0, 1}, {u0, 0, 0, u1, 0, 0, u0, 1, 0, u1, 1, 0},
                           3);
}

// Straight curve in the parameter plane, reaching (x0, y0) at t0 and (x1, y1) at t1.
AG_CURVE* line2(double t0, double t1, double x0, double y0, double x1, double y1) {
    const double a[2] = {x0, y0}, b[2] = {x1, y1};
    return ag_curve_line_on(t0, t1, a, b, 2);
}

// The matching space curve; z stays 0 because the planes lie there.
AG_CURVE* line3(double t0, double t1, double x0, double y0, double x1, double y1) {
    const double a[3] = {x0, y0, 0}, b[3] = {x1, y1, 0};
    return ag_curve_line_on(t0, t1, a, b, 3);
}

// Two faces on [0, 2] x [0, 1] and [2, 3] x [0, 1] sharing the edge u = 2:
// the first owns it; the second's left trimming edge is its twin, running
// the other way (revedge).
struct TwoFaces {
    AG_FACE* a = nullptr;
    AG_FACE* b = nullptr;
    AG_TEDGE* shared = nullptr;
    AG_TEDGE* twin = nullptr;
    // Releasing the shell releases the faces still in it; a face taken out has to be freed
    // separately.
    AG_SHELL* shell = nullptr;
};

// Builds the model bottom up: trimming edges into boundaries, boundaries into faces, then twin
// links, the face ring and the shell. Each trimming edge takes a space curve, or null when a twin
// provides it, and a curve in the parameter plane.
TwoFaces twoFaces() {
    TwoFaces t;
    // The loop runs counterclockwise from (0, 0): bottom, right, top, left. The shared edge is the
    // second one appended, and the tests fetch it with ag_ring_nth(2, ...).
    AG_BOUNDARY* ba = ag_boundary_make(nullptr, 0, nullptr);
    ag_boundary_append_tedge(ba,
                             ag_tedge_make(ba, line3(0, 2, 0, 0, 2, 0), line2(0, 2, 0, 0, 2, 0)));
    t.shared = ag_tedge_make(ba, line3(0, 1, 2, 0, 2, 1), line2(0, 1, 2, 0, 2, 1));
    ag_boundary_append_tedge(ba, t.shared);
    ag_boundary_append_tedge(ba,
                             ag_tedge_make(ba, line3(0, 2, 2, 1, 0, 1), line2(0, 2, 2, 1, 0, 1)));
    ag_boundary_append_tedge(ba,
                             ag_tedge_make(ba, line3(0, 1, 0, 1, 0, 0), line2(0, 1, 0, 1, 0, 0)));
    t.a = ag_face_make(plane(0, 2), ba);

    // Same counterclockwise order for the second face, which puts its left side, the twin, in
    // fourth place.
    AG_BOUNDARY* bb = ag_boundary_make(nullptr, 0, nullptr);
    ag_boundary_append_tedge(bb,
                             ag_tedge_make(bb, line3(0, 1, 2, 0, 3, 0), line2(0, 1, 2, 0, 3, 0)));
    ag_boundary_append_tedge(bb,
                             ag_tedge_make(bb, line3(0, 1, 3, 0, 3, 1), line2(0, 1, 3, 0, 3, 1)));
    ag_boundary_append_tedge(bb,
                             ag_tedge_make(bb, line3(0, 1, 3, 1, 2, 1), line2(0, 1, 3, 1, 2, 1)));
    // No space curve is given, since the edge belongs to the first face. The range -1 to 0 runs
    // downwards from (2, 1) to (2, 0), so the twin's parameter is the negative of the shared one:
    // height 0.3 is 0.3 on the owner and -0.3 here.
    t.twin = ag_tedge_make(bb, nullptr, line2(-1, 0, 2, 1, 2, 0));
    t.twin->revedge = 1;
    ag_boundary_append_tedge(bb, t.twin);
    t.b = ag_face_make(plane(2, 3), bb);
    // The link has to be set on both sides, because lookups start from either trimming edge.
    t.shared->twin = t.twin;
    t.twin->twin = t.shared;
    // A shell of both.
    t.a->next = t.a->prev = t.b;
    // With two faces, next and prev of each are the other face. This closes the ring, so a shell
    // given only the first face can reach the second.
    t.b->next = t.b->prev = t.a;
    t.shell = ag_shell_make(t.a);
    return t;
}

// Flattens the outer boundary into numbers, two coordinates per node followed by the revedge flag,
// so that two states of a face can be compared as vectors. It reads only the first B-spline of
// each curve and needs a boundary with at least one trimming edge.
std::vector<double> pedgePoints(AG_FACE* f) {
    std::vector<double> out;
    AG_BOUNDARY* b = f->ob;
    AG_TEDGE* te = b->te0;
    do {
        auto* c = static_cast<AG_CURVE*>(te->pedge);
        for (AG_CNODE* nd = c->bs0->node0; nd != nullptr; nd = nd->next)
            out.insert(out.end(), nd->Pw.get(), nd->Pw.get() + 2);
        out.push_back(te->revedge);
        te = te->next;
    } while (te != b->te0);
    return out;
}

} // namespace

TEST_F(TopologyFixture, AccessorsTwinsAndParameters) {
    TwoFaces t = twoFaces();
    // The twin has no edge of its own, so the answer has to come through its twin link.
    EXPECT_EQ(ag_tedge_edge(t.twin), t.shared->edge);
    EXPECT_EQ(ag_tedge_face(t.twin), t.b);
    EXPECT_EQ(ag_face_surface(t.a), t.a->srf);
    // Ring positions count from 1 at the head. Asking for the ninth of four gives null instead of
    // going round again.
    EXPECT_EQ(ag_ring_nth(2, t.a->ob), t.shared);
    EXPECT_EQ(ag_ring_nth(2, t.shell), t.b);
    EXPECT_EQ(ag_ring_nth(9, t.a->ob), nullptr);
    EXPECT_EQ(ag_tedge_next_with_edge(t.shared), t.shared->next);
    // With no edge, no twin and no boundary, both lookups must answer null.
    AG_TEDGE* lone = ag_tedge_make(nullptr, nullptr, nullptr);
    EXPECT_EQ(ag_tedge_edge(lone), nullptr);
    EXPECT_EQ(ag_tedge_next_with_edge(lone), nullptr);
    ag_free(&lone);

    double s = 0, sTwin = 0;
    // One parameter on the shared edge yields both curve parameters; the twin's comes out negated,
    // as its range runs from -1 to 0.
    EXPECT_EQ(ag_tedge_pedge_params(t.shared, 0.3, &s, &sTwin), 0);
    EXPECT_NEAR(s, 0.3, 1e-9);
    EXPECT_NEAR(sTwin, -0.3, 1e-9);
    // The shared edge is the line x = 2, z = 0, so the offsets 0.4 in x and 0.2 in z drop out and
    // only the height 0.7 remains.
    const double P[3] = {2.4, 0.7, 0.2};
    double te = 0;
    EXPECT_EQ(ag_tedge_project_point(t.shared, P, &te, &s, nullptr), 0);
    EXPECT_NEAR(te, 0.7, 1e-9);
    // Projection onto a reversed trimming edge negates.
    double x = 0;
    EXPECT_EQ(ag_crv_project_point(t.twin, P, 0, &x), 0);
    EXPECT_NEAR(x, -0.7, 1e-9);
    ag_free(&t.shell);
}

TEST_F(TopologyFixture, SingularTrimmingEdges) {
    AG_SURFACE* s = plane(0, 2);
    s->polev = 1; // the bottom side collapses (by flag)
    AG_BOUNDARY* b = ag_boundary_make(nullptr, 0, nullptr);
    // Both trimming edges lie on v = 0, one running with u and the other against it, so direction
    // is the only difference between them.
    AG_TEDGE* bottom = ag_tedge_make(b, nullptr, line2(0, 2, 0, 0, 2, 0));
    AG_TEDGE* back = ag_tedge_make(b, nullptr, line2(0, 2, 2, 0, 0, 0));
    ag_boundary_append_tedge(b, bottom);
    ag_boundary_append_tedge(b, back);
    AG_FACE* f = ag_face_make(s, b);
    // Starts at 9 so that the zeros checked below must have been written by the call.
    double Q[3] = {9, 9, 9};
    EXPECT_EQ(ag_q_te_sing(bottom, 1, Q), 1);
    EXPECT_EQ(Q[0], 0.0);
    EXPECT_EQ(Q[1], 0.0);
    // With 1 as second argument an edge running against u is refused; with 0 the same edge is
    // accepted.
    EXPECT_EQ(ag_q_te_sing(back, 1, nullptr), 0); // runs right to left
    EXPECT_EQ(ag_q_te_sing(back, 0, nullptr), 1);
    s->polev = 0;
    // The geometry has not changed, so it is the flag on the surface that decides the answer.
    EXPECT_EQ(ag_q_te_sing(bottom, 0, nullptr), 0);
    ag_free(&f);
}

TEST_F(TopologyFixture, SwapTwiceReverseAndCopies) {
    TwoFaces t = twoFaces();
    const auto before = pedgePoints(t.a);
    AG_TEDGE* first = t.a->ob->te0;
    // One swap must change the flattened boundary and a second must restore it, including which
    // trimming edge comes first.
    ag_face_swap_uv(t.a);
    EXPECT_NE(pedgePoints(t.a), before);
    ag_face_swap_uv(t.a);
    EXPECT_EQ(t.a->ob->te0, first);
    const auto after = pedgePoints(t.a);
    // The sizes must agree before the loop indexes both vectors.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(after[i], before[i], 1e-15);

    // The shell copy re-pairs twins across faces.
    AG_SHELL* copy = ag_shell_copy(t.shell);
    ASSERT_NE(copy, nullptr);
    AG_FACE* ca = copy->face0;
    AG_FACE* cb = ca->next;
    // Positions 2 and 4 are where the builder put the shared edge and its twin. In the copy the
    // two point at each other, the edge is a new one, and the twin still holds none.
    auto* cshared = static_cast<AG_TEDGE*>(ag_ring_nth(2, ca->ob));
    auto* ctwin = static_cast<AG_TEDGE*>(ag_ring_nth(4, cb->ob));
    EXPECT_EQ(cshared->twin, ctwin);
    EXPECT_EQ(ctwin->twin, cshared);
    EXPECT_EQ(ctwin->edge, nullptr);
    EXPECT_NE(cshared->edge, t.shared->edge);
    // A face copy alone takes its twin's edge.
    AG_FACE* fb = ag_face_copy(t.b, 1);
    auto* fbTwin = static_cast<AG_TEDGE*>(ag_ring_nth(4, fb->ob));
    EXPECT_NE(fbTwin->edge, nullptr);
    EXPECT_EQ(fbTwin->twin, nullptr);
    ag_free(&fb);
    ag_free(&copy);

    EXPECT_EQ(ag_boundary_reverse(t.a->ob), 0);
    EXPECT_EQ(t.a->ob->btype, 1);
    ag_shell_flip(t.shell);
    EXPECT_EQ(t.a->flipnorm, 1);
    // Removing the face cuts the twin link from the remaining side too, which is why the removed
    // face needs an edge of its own from then on.
    EXPECT_EQ(ag_shell_remove_face(t.shell, t.b), 1);
    EXPECT_EQ(t.twin->twin, nullptr);
    EXPECT_NE(t.twin->edge, nullptr); // took a copy of the shared edge
    // No longer reachable from the shell, so it is freed on its own.
    ag_free(&t.b);
    ag_free(&t.shell);
}

// Runs ag_to_curve over each kind of input it is given here. A result of 0 may still come with a
// null curve, when there is nothing to convert, while negative codes mean refusal. The single
// variable c is reused, so each curve obtained is freed before the next call.
TEST_F(TopologyFixture, ConversionsToCurves) {
    TwoFaces t = twoFaces();
    AG_CURVE* c = nullptr;
    // Trimming edges: own edge, twin's edge reversed, none.
    EXPECT_EQ(ag_to_curve(t.shared, &c), 0);
    ASSERT_NE(c, nullptr);
    ag_free(&c);
    EXPECT_EQ(ag_to_curve(t.twin, &c), 0);
    ASSERT_NE(c, nullptr);
    double S[3];
    ag_curve_end_point(c, 0, S);
    EXPECT_NEAR(S[1], 1.0, 1e-15); // reversed: starts at (2, 1)
    ag_free(&c);
    AG_TEDGE* bare = ag_tedge_make(nullptr, nullptr, nullptr);
    EXPECT_EQ(ag_to_curve(bare, &c), 0);
    EXPECT_EQ(c, nullptr);
    ag_free(&bare);
    // A boundary: its joined edges, closed.
    EXPECT_EQ(ag_to_curve(t.a->ob, &c), 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(ag_curve_ends_meet(c), 1);
    ag_free(&c);
    AG_BOUNDARY* empty = ag_boundary_make(nullptr, 0, nullptr);
    EXPECT_EQ(ag_to_curve(empty, &c), -6);
    ag_free(&empty);
    // B-splines, curves, lists.
    AG_SPLINE* s1 = agtest::spline(1, 1, {0, 1}, {0, 0, 1, 0}, 2);
    AG_SPLINE* s2 = agtest::spline(1, 1, {0, 1}, {1, 0, 1, 1}, 2);
    AG_SPLINE* s3 = agtest::spline(1, 1, {0, 1}, {5, 5, 6, 5}, 2);
    EXPECT_EQ(ag_to_curve(s1, &c), 0);
    EXPECT_EQ(c->nbs, 1);
    AG_CURVE* cc = nullptr;
    // Converting a curve gives a separate curve, so both have to be freed.
    EXPECT_EQ(ag_to_curve(c, &cc), 0);
    EXPECT_NE(cc, c);
    ag_free(&cc);
    ag_free(&c);
    // The lists receive copies, leaving s1, s2 and s3 usable in later cases and freed separately
    // at the end.
    AG_LIST* one = agtest::list({ag_spline_copy(s1, nullptr, nullptr)});
    EXPECT_EQ(ag_to_curve(one, &c), 0);
    ASSERT_NE(c, nullptr);
    ag_free(&c);
    AG_LIST* meet =
        agtest::list({ag_spline_copy(s1, nullptr, nullptr), ag_spline_copy(s2, nullptr, nullptr)});
    EXPECT_EQ(ag_to_curve(meet, &c), 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->nbs, 2); // split again at the corner
    ag_free(&c);
    AG_LIST* apart =
        agtest::list({ag_spline_copy(s1, nullptr, nullptr), ag_spline_copy(s3, nullptr, nullptr)});
    // The gap from (1,0) to (5,5) cannot be joined; the call fails and c stays null.
    EXPECT_EQ(ag_to_curve(apart, &c), -3);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(ag_to_curve(t.a->srf, &c), -3);
    // A null input and a null place for the result have different codes.
    EXPECT_EQ(ag_to_curve(nullptr, &c), -2);
    EXPECT_EQ(ag_to_curve(s1, nullptr), -1);
    {
        agtest::CrvsListClass lists;
        AG_CRVS_LIST* two =
            ag_crvs_list_new(ag_curve_from_spline(ag_spline_copy(s1, nullptr, nullptr)));
        ag_crvs_list_append(two, ag_curve_from_spline(ag_spline_copy(s2, nullptr, nullptr)));
        EXPECT_EQ(ag_to_curve(two, &c), 0);
        EXPECT_EQ(c, nullptr);
        // The same list gives no B-spline: the check rejects the missing result.
        AG_SPLINE* bs = nullptr;
        // With the check on, a missing B-spline is reported as -99. With it off, the same call
        // returns 0 and a null result. The setting persists between calls, so it is switched on
        // again afterwards.
        EXPECT_EQ(ag_to_spline(two, &bs), -99);
        ag_conv_check(0);
        EXPECT_EQ(ag_to_spline(two, &bs), 0);
        EXPECT_EQ(bs, nullptr);
        ag_conv_check(1);
        ag_free(&two);
    }
    // Two pieces meeting at a corner make one B-spline with a kink.
    AG_SPLINE* q1 = agtest::spline(2, 1, {0, 0, 1, 1}, {0, 0, 1, 1, 2, 0}, 2);
    AG_SPLINE* q2 = agtest::spline(2, 1, {1, 1, 2, 2}, {2, 0, 3, 2, 4, 0}, 2);
    AG_CURVE* kink = ag_curve_from_spline(q1);
    ag_curve_append_spline(kink, q2);
    AG_SPLINE* joined = nullptr;
    EXPECT_EQ(ag_to_spline(kink, &joined), 1);
    ASSERT_NE(joined, nullptr);
    ag_free(&joined);
    ag_free(&kink);
    for (AG_LIST** l : {&one, &meet, &apart})
        ag_free(l);
    for (AG_SPLINE** s : {&s1, &s2, &s3})
        ag_free(s);
    ag_free(&t.shell);
}

TEST_F(TopologyFixture, ConversionsToFacesShellsAndSurfaces) {
    TwoFaces t = twoFaces();
    AG_FACE* f = nullptr;
    // A shell converts to a face only when it holds a single one, so the call is refused until the
    // second face has been removed.
    EXPECT_EQ(ag_to_face(t.shell, &f), -7);
    EXPECT_EQ(ag_shell_remove_face(t.shell, t.b), 1);
    EXPECT_EQ(ag_to_face(t.shell, &f), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f, t.a);
    ag_free(&f);
    // The converted face has just been freed; the surface passing its check shows that the result
    // was a copy.
    EXPECT_EQ(ag_check(t.a->srf), 0); // the shell's face is intact
    AG_SURFACE* srf = plane(0, 1);
    EXPECT_EQ(ag_to_face(srf, &f), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_NE(f->srf, srf);
    AG_SHELL* sh = nullptr;
    // The shell is freed below while f is still used, so it must hold its own copy of the face.
    EXPECT_EQ(ag_to_shell(f, &sh), 0);
    ASSERT_NE(sh, nullptr);
    EXPECT_EQ(sh->outer, 0);
    ag_free(&sh);
    AG_SURFACE* back = nullptr;
    // Sends a face with a flipped normal through the conversion, which must still deliver a
    // surface.
    f->flipnorm = 1;
    EXPECT_EQ(ag_to_surface(f, &back), 0);
    ASSERT_NE(back, nullptr);
    ag_free(&back);
    ag_free(&f);
    // Two surfaces in one list are too many for a single face and are refused as a shell as well,
    // each with its own code.
    AG_LIST* two = agtest::list({ag_copy(srf), ag_copy(srf)});
    EXPECT_EQ(ag_to_shell(two, &sh), -3);
    EXPECT_EQ(ag_to_face(two, &f), -8);
    ag_free(&two);
    ag_free(&srf);
    ag_free(&t.b);
    ag_free(&t.shell);
}
