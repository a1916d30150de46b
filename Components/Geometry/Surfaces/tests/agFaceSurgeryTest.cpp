/*
 * Tests the operations that rebuild a face's loops: splitting by a chain or a closed loop, merging
 * a hole into the outer loop, adding slits, merging two faces, and separating loops threaded into
 * one ring. A cut is given as a chain and its reversed copy, because the two sides of a cut run
 * along it in opposite directions; the operations move the tedges out of them into the loops.
 * Results are judged by signed loop areas in the parameter plane, by walking the rings, and by the
 * class check with the orientation probe. The last test verifies that refused calls change and
 * leak nothing.
 */
#include "Components/Geometry/Surfaces/agFaceSurgery.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Objects/agBoundary.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/agEdgeContinuity.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using agtrimtest::Pt;

namespace {

// Signed shoelace area of a loop's parameter curves (sampled densely).
double faceSurgeryTestArea(AG_BOUNDARY* b) {
    const std::vector<Pt> poly = agtrimtest::sampleLoop(b, 64);
    double a = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Pt& P = poly[i];
        const Pt& Q = poly[(i + 1) % poly.size()];
        // A counter-clockwise loop comes out positive. With straight edges the sampled polygon is
        // the loop itself, so the tests can ask for 1e-12.
        a += P[0] * Q[1] - Q[0] * P[1];
    }
    return 0.5 * a;
}

// Loops in ring order, starting with the one the face points to, so index 0 is the outer loop and
// the holes follow. A face without loops gives an empty list.
std::vector<AG_BOUNDARY*> faceSurgeryTestLoops(AG_FACE* f) {
    std::vector<AG_BOUNDARY*> out;
    AG_BOUNDARY* b = f->ob;
    if (b == nullptr)
        return out;
    do {
        out.push_back(b);
        b = b->next;
    } while (b != f->ob);
    return out;
}

// Face area: outer loops count positive, holes negative (their loops run
// clockwise, so the signed sum is the area).
double faceSurgeryTestFaceArea(AG_FACE* f) {
    double a = 0;
    for (AG_BOUNDARY* b : faceSurgeryTestLoops(f))
        a += faceSurgeryTestArea(b);
    return a;
}

// The class check, and every loop typed and oriented as the probe sees it.
void faceSurgeryTestExpectSound(AG_FACE* f) {
    EXPECT_EQ(ag_check(f), 0);
    // Repeats the check with printing, so that a failure shows what is wrong with the face.
    if (ag_check(f) != 0)
        ag_check_print(f, 0, "face", 0, nullptr);
    for (AG_BOUNDARY* b : faceSurgeryTestLoops(f)) {
        int err = 0;
        EXPECT_EQ(ag_boundary_orientation_probe(b, &err), b->btype);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(b->owner, f);
        // The loop the face points to is of type 0, and no other loop is.
        EXPECT_EQ(b == f->ob, b->btype == 0);
    }
}

// Finds the tedge whose parameter curve ends at P, or null when there is none. The surgery calls
// name a place on a loop by the tedge that ends there, and a chain is joined on behind it.
AG_TEDGE* faceSurgeryTestEdgeEndingAt(AG_BOUNDARY* b, Pt P) {
    AG_TEDGE* te = b->te0;
    do {
        double dom[2], Q[2];
        ag_curve_domain(static_cast<AG_CURVE*>(te->pedge), dom);
        ag_eval_point(dom[1], te->pedge, Q);
        if (std::fabs(Q[0] - P[0]) + std::fabs(Q[1] - P[1]) < 1e-12)
            return te;
        te = te->next;
    } while (te != b->te0);
    return nullptr;
}

// A chain (owner null) of straight edges through the points of the plane
// z = 0 (parameters (u, v) map to (u, v, 0)), each with its 3-D edge.
AG_BOUNDARY* faceSurgeryTestChain(const std::vector<Pt>& pts, bool closed, int btype = -1) {
    AG_TEDGE* ring = nullptr;
    // An open chain has one edge fewer than points, so the modulo below wraps only for a closed
    // one: four points give four edges closed, three open.
    const size_t n = closed ? pts.size() : pts.size() - 1;
    for (size_t i = 0; i < n; ++i) {
        const Pt& A = pts[i];
        const Pt& B = pts[(i + 1) % pts.size()];
        const double A3[3] = {A[0], A[1], 0}, B3[3] = {B[0], B[1], 0};
        AG_CURVE* pc = ag_curve_line_on(0, 1, A.data(), B.data(), 2);
        AG_CURVE* ec = ag_curve_line_on(0, 1, A3, B3, 3);
        AG_TEDGE* te = ag_tedge_new(ring, nullptr, nullptr, ec, 1e-7, 0, -1, 1, pc, 1e-9, nullptr);
        if (ring == nullptr)
            ring = te;
    }
    // Chains keep the default type -1 until they become part of a face; the loops of a test face
    // are given 0 or 1 at once.
    return ag_boundary_new(nullptr, nullptr, nullptr, btype, ring);
}

// The unit square with extra vertices at the middle of its bottom and top,
// a plane face over [0, 1]^2, optionally with a square hole.
struct FaceSurgeryTestFace {
    AG_FACE* face = nullptr;
    explicit FaceSurgeryTestFace(const std::vector<std::vector<Pt>>& holes = {}) {
        // The vertices at (0.5, 0) and (0.5, 1) let a cut along u = 0.5 start and end between
        // existing tedges, so no tedge has to be cut first.
        AG_BOUNDARY* ring =
            faceSurgeryTestChain({{0, 0}, {0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}, {0, 1}}, true, 0);
        for (const auto& h : holes) {
            AG_BOUNDARY* hb = faceSurgeryTestChain(h, true, 1);
            // Holes join the ring behind the outer loop, which remains the one handed to the face.
            ag_boundary_move_to_ring(hb, &ring);
        }
        face = agtrimtest::faceOf(agtrimtest::planePatch(0, 1, 0, 1), ring);
    }
    ~FaceSurgeryTestFace() {
        // Faces split off follow the face in its ring.
        ag_ring_free_all(reinterpret_cast<void**>(&face));
    }
    int count() const {
        int n = 0;
        AG_FACE* f = face;
        do {
            // Stops at the starting face, or at a null link should the ring be broken.
            ++n;
            f = f->next;
        } while (f != face && f != nullptr);
        return n;
    }
};

// Both holes are listed clockwise, as inner loops must run, and each covers 0.2 * 0.2 = 0.04.
const std::vector<Pt> kFaceSurgeryHoleRight = {{0.7, 0.4}, {0.7, 0.6}, {0.9, 0.6}, {0.9, 0.4}};
const std::vector<Pt> kFaceSurgeryHoleLeft = {{0.1, 0.4}, {0.1, 0.6}, {0.3, 0.6}, {0.3, 0.4}};

} // namespace

TEST(FaceSurgery, ChainAcrossSplitsFaceAndHolesFollowTheirSide) {
    FaceSurgeryTestFace t({kFaceSurgeryHoleRight, kFaceSurgeryHoleLeft});
    AG_BOUNDARY* chain = faceSurgeryTestChain({{0.5, 0}, {0.5, 0.5}, {0.5, 1}}, false);
    // One face gets the cut running upwards, the other the same cut running downwards, so that
    // both loops stay counter-clockwise.
    AG_BOUNDARY* back = ag_boundary_reversed_copy(chain);
    ASSERT_NE(back, nullptr);
    // p ends where the chain starts and q ends where the chain ends. Joining in any other place
    // would leave neighbours in the ring that do not meet.
    AG_TEDGE* p = faceSurgeryTestEdgeEndingAt(t.face->ob, {0.5, 0});
    AG_TEDGE* q = faceSurgeryTestEdgeEndingAt(t.face->ob, {0.5, 1});
    int status = 0;
    ASSERT_EQ(ag_face_split_by_chains(0, chain, back, p, q, 0, &status), 1);
    EXPECT_EQ(status, 0);
    // The tedges have moved into the two faces. What remains are empty shells, which the test
    // still has to free.
    EXPECT_EQ(chain->te0, nullptr);
    EXPECT_EQ(back->te0, nullptr);
    ASSERT_EQ(t.count(), 2);
    AG_FACE* F = t.face;
    AG_FACE* G = F->next;
    faceSurgeryTestExpectSound(F);
    faceSurgeryTestExpectSound(G);
    const double hole = 0.04;
    // The holes are taken off once in total: 1 - 2 * 0.04 = 0.92.
    EXPECT_NEAR(faceSurgeryTestFaceArea(F) + faceSurgeryTestFaceArea(G), 1.0 - 2 * hole, 1e-12);
    EXPECT_NEAR(faceSurgeryTestArea(F->ob), 0.5, 1e-12);
    EXPECT_NEAR(faceSurgeryTestArea(G->ob), 0.5, 1e-12);
    // Each face keeps exactly the hole on its own side.
    for (AG_FACE* f : {F, G}) {
        SCOPED_TRACE(f == F ? "kept face" : "new face");
        const auto loops = faceSurgeryTestLoops(f);
        ASSERT_EQ(loops.size(), 2u);
        AG_BOX* ob = ag_boundary_param_box(loops[0]);
        AG_BOX* hb = ag_boundary_param_box(loops[1]);
        // The outer loops meet at u = 0.5 while the holes span 0.1 to 0.3 and 0.7 to 0.9, so
        // comparing the u range is enough to tell the sides apart.
        EXPECT_GE(hb->min[0], ob->min[0]);
        EXPECT_LE(hb->max[0], ob->max[0]);
    }
    // The cut is a smooth seam inside one surface: the new pair is twinned
    // across the two faces.
    AG_TEDGE* te = F->ob->te0;
    int twinned = 0;
    do {
        if (te->twin != nullptr) {
            // Only the two edges of the cut have a partner. Twins must point at each other and lie
            // in different faces; the old outer edges have none.
            ++twinned;
            EXPECT_EQ(te->twin->twin, te);
            EXPECT_EQ(te->twin->owner->owner, G);
            EXPECT_EQ(te->gcon, 1);
        }
        te = te->next;
    } while (te != F->ob->te0);
    EXPECT_EQ(twinned, 2);
    ag_free(&chain);
    ag_free(&back);
}

TEST(FaceSurgery, ClosedLoopGivesHoleAndIslandFaceEitherOrientation) {
    const std::vector<Pt> cw = {{0.4, 0.4}, {0.4, 0.6}, {0.6, 0.6}, {0.6, 0.4}};
    const std::vector<Pt> ccw = {{0.4, 0.4}, {0.6, 0.4}, {0.6, 0.6}, {0.4, 0.6}};
    for (const auto* loop : {&cw, &ccw}) {
        SCOPED_TRACE(loop == &cw ? "clockwise" : "counter-clockwise");
        FaceSurgeryTestFace t;
        AG_BOUNDARY* chain = faceSurgeryTestChain(*loop, true);
        AG_BOUNDARY* back = ag_boundary_reversed_copy(chain);
        int err = 0;
        // The split wants the hole loop first and the island's outer loop second. The probe
        // decides which of the two copies is which, so that either drawing direction gives the
        // same faces.
        const bool chainIsHole = ag_boundary_orientation_probe(chain, &err) == 1;
        int status = 0;
        ASSERT_EQ(chainIsHole ? ag_face_split_by_loop(t.face, chain, back, 0, &status)
                              : ag_face_split_by_loop(t.face, back, chain, 0, &status),
                  1);
        ASSERT_EQ(t.count(), 2);
        AG_FACE* F = t.face;
        AG_FACE* G = F->next;
        faceSurgeryTestExpectSound(F);
        faceSurgeryTestExpectSound(G);
        // The loop is a square of side 0.2, so 0.04 moves from the face to the island.
        EXPECT_NEAR(faceSurgeryTestFaceArea(F), 1.0 - 0.04, 1e-12);
        EXPECT_NEAR(faceSurgeryTestFaceArea(G), 0.04, 1e-12);
        EXPECT_EQ(faceSurgeryTestLoops(F).size(), 2u);
        EXPECT_EQ(faceSurgeryTestLoops(G).size(), 1u);
    }
}

TEST(FaceSurgery, ChainFromOuterLoopToHoleMergesTheLoops) {
    FaceSurgeryTestFace t({kFaceSurgeryHoleRight});
    AG_BOUNDARY* hole = t.face->ob->next;
    AG_BOUNDARY* chain = faceSurgeryTestChain({{1, 1}, {0.9, 0.6}}, false);
    AG_BOUNDARY* back = ag_boundary_reversed_copy(chain);
    AG_TEDGE* p = faceSurgeryTestEdgeEndingAt(t.face->ob, {1, 1});
    // Looked up in the hole, not in the outer loop: the chain links two different loops, and each
    // end needs a tedge of its own loop.
    AG_TEDGE* q = faceSurgeryTestEdgeEndingAt(hole, {0.9, 0.6});
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(ag_boundaries_merge_by_chains(chain, back, p, q), 1);
    ASSERT_EQ(faceSurgeryTestLoops(t.face).size(), 1u);
    EXPECT_EQ(t.face->ob->btype, 0);
    faceSurgeryTestExpectSound(t.face);
    // The slit is run once in each direction and adds nothing, so the area is still the square
    // less the hole.
    EXPECT_NEAR(faceSurgeryTestFaceArea(t.face), 1.0 - 0.04, 1e-12);
    // Six outer edges, four hole edges and the slit both ways.
    int n = 0;
    AG_TEDGE* te = t.face->ob->te0;
    do {
        ++n;
        // The hole's tedges must now name the outer loop as owner, since their former loop is gone
        // from the face.
        EXPECT_EQ(te->owner, t.face->ob);
        EXPECT_TRUE(ag_tedges_meet(te, te->next));
        te = te->next;
    } while (te != t.face->ob->te0);
    EXPECT_EQ(n, 12);
    ag_free(&chain);
    ag_free(&back);
}

TEST(FaceSurgery, OpenChainsBecomeSlitsAndInnerLoops) {
    {
        SCOPED_TRACE("open chain inside the face: an inner slit loop");
        FaceSurgeryTestFace t;
        AG_BOUNDARY* chain = faceSurgeryTestChain({{0.3, 0.3}, {0.5, 0.4}, {0.6, 0.7}}, false);
        AG_BOUNDARY* back = ag_boundary_reversed_copy(chain);
        // The first loop is the one that stays: it takes over the tedges of the second and becomes
        // the face's inner loop. Afterwards only the emptied chain is left to free.
        ASSERT_EQ(ag_face_add_inner_loop(t.face, back, chain), 1);
        const auto loops = faceSurgeryTestLoops(t.face);
        ASSERT_EQ(loops.size(), 2u);
        EXPECT_EQ(loops[1], back);
        EXPECT_EQ(back->btype, 1);
        EXPECT_EQ(chain->te0, nullptr);
        EXPECT_NEAR(faceSurgeryTestArea(back), 0.0, 1e-12);
        int n = 0;
        AG_TEDGE* te = back->te0;
        do {
            ++n;
            EXPECT_EQ(te->owner, back);
            EXPECT_TRUE(ag_tedges_meet(te, te->next));
            te = te->next;
        } while (te != back->te0);
        // Two edges there and two back.
        EXPECT_EQ(n, 4);
        // The slit encloses nothing, so only the outer loop has a sense
        // the probe (and the class check's loop sense) can tell.
        EXPECT_EQ(ag_check(t.face->ob), 0);
        int err = 0;
        EXPECT_EQ(ag_boundary_orientation_probe(t.face->ob, &err), 0);
        EXPECT_EQ(err, 0);
        ag_free(&chain);
    }
    {
        SCOPED_TRACE("chain from the boundary into the face and back: a slit");
        FaceSurgeryTestFace t;
        AG_BOUNDARY* chain = faceSurgeryTestChain({{0.5, 0}, {0.5, 0.5}}, false);
        AG_BOUNDARY* back = ag_boundary_reversed_copy(chain);
        AG_TEDGE* at = faceSurgeryTestEdgeEndingAt(t.face->ob, {0.5, 0});
        // Behind the tedge ending at (0.5, 0) the chain runs up to (0.5, 0.5) and its copy runs
        // back down, so the next tedge of the loop still starts where its predecessor ends.
        ASSERT_EQ(ag_boundary_insert_chains(chain, back, at), 1);
        EXPECT_EQ(ag_check(t.face->ob), 0);
        faceSurgeryTestExpectSound(t.face);
        EXPECT_NEAR(faceSurgeryTestArea(t.face->ob), 1.0, 1e-12);
        ag_free(&chain);
        ag_free(&back);
    }
}

TEST(FaceSurgery, FacesSplitAlongAnIsoLineMergeBack) {
    FaceSurgeryTestFace t;
    AG_BOUNDARY* chain = faceSurgeryTestChain({{0.5, 0}, {0.5, 1}}, false);
    AG_BOUNDARY* back = ag_boundary_reversed_copy(chain);
    AG_TEDGE* p = faceSurgeryTestEdgeEndingAt(t.face->ob, {0.5, 0});
    AG_TEDGE* q = faceSurgeryTestEdgeEndingAt(t.face->ob, {0.5, 1});
    int status = 0;
    ASSERT_EQ(ag_face_split_by_chains(0, chain, back, p, q, 0, &status), 1);
    ag_free(&chain);
    ag_free(&back);
    ASSERT_EQ(t.count(), 2);
    AG_FACE* G = t.face->next;
    // The second face is absorbed and its pointer cleared, which is why it is passed by address.
    ASSERT_EQ(ag_faces_merge(t.face, &G), 1);
    EXPECT_EQ(G, nullptr);
    ASSERT_EQ(t.count(), 1);
    const auto loops = faceSurgeryTestLoops(t.face);
    ASSERT_EQ(loops.size(), 1u);
    faceSurgeryTestExpectSound(t.face);
    EXPECT_NEAR(faceSurgeryTestArea(t.face->ob), 1.0, 1e-12);
    AG_TEDGE* te = t.face->ob->te0;
    do {
        // The shared seam is gone from the loop, so no tedge may still point at a partner.
        EXPECT_EQ(te->twin, nullptr);
        te = te->next;
    } while (te != t.face->ob->te0);
    // Nothing left to merge with itself.
    AG_FACE* self = t.face;
    EXPECT_EQ(ag_faces_merge(t.face, &self), 0);
}

TEST(FaceSurgery, SplitLoopsSeparatesRunsOfOneRing) {
    // Two closed squares threaded into one ring.
    AG_BOUNDARY* a = faceSurgeryTestChain({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, 0);
    AG_BOUNDARY* b = faceSurgeryTestChain({{2, 0}, {3, 0}, {3, 1}, {2, 1}}, true, 0);
    // Both last tedges are needed before relinking, because the steps below overwrite the prev
    // links they are read from.
    AG_TEDGE* al = a->te0->prev;
    AG_TEDGE* bl = b->te0->prev;
    // The end of each square now leads to the start of the other, giving one ring of eight tedges
    // with two places where neighbours do not meet.
    al->next = b->te0;
    b->te0->prev = al;
    bl->next = a->te0;
    a->te0->prev = bl;
    // Hands over the second square's tedges. The walk ends at the first tedge that already belongs
    // to a, which is a->te0.
    for (AG_TEDGE* te = b->te0; te->owner != a; te = te->next)
        te->owner = a;
    // Without this, freeing b would also free tedges that are now in a's ring.
    b->te0 = nullptr;
    ag_free(&b);
    AG_TEDGE *first = nullptr, *end = nullptr;
    // Started from the second tedge, the search goes back to a->te0, because the tedge before that
    // one ends at the other square. The result 0 means an open run.
    EXPECT_EQ(ag_tedge_run_around(&end, &first, a->te0->next), 0);
    EXPECT_EQ(first, a->te0);
    ag_boundary_split_loops(a);
    ASSERT_NE(a->next, a);
    ASSERT_EQ(a->next->next, a);
    for (AG_BOUNDARY* x : {a, a->next}) {
        AG_TEDGE* te = x->te0;
        // Four steps must lead back to the start, with each tedge owned by its new loop.
        for (int i = 0; i < 4; ++i, te = te->next) {
            EXPECT_EQ(te->owner, x);
            EXPECT_TRUE(ag_tedges_meet(te, te->next));
        }
        EXPECT_EQ(te, x->te0);
        // A run that closes on itself is reported as 2, and both outputs may be left out.
        EXPECT_EQ(ag_tedge_run_around(nullptr, nullptr, x->te0), 2);
        EXPECT_NEAR(faceSurgeryTestArea(x), 1.0, 1e-12);
    }
    ag_ring_free_all(reinterpret_cast<void**>(&a));
}

TEST(FaceSurgery, CarelessInputLeavesFacesUnchanged) {
    agalgtest::AllocCounter counter;
    FaceSurgeryTestFace t({kFaceSurgeryHoleLeft});
    void* before = ag_copy(t.face);
    ASSERT_NE(before, nullptr);
    AG_BOUNDARY* empty = ag_boundary_new(nullptr, nullptr, nullptr, -1, nullptr);
    AG_TEDGE* p = faceSurgeryTestEdgeEndingAt(t.face->ob, {0.5, 0});
    // A tedge of the hole, for the case that names places on two different loops.
    AG_TEDGE* hp = t.face->ob->next->te0;
    // Counted after the set-up, so that any difference later comes from the calls under test.
    const long live = counter.live();
    int status = 0;
    struct Case {
        const char* name;
        int result;
    };
    // The calls run while this table is filled, one after another on the same face; the loop below
    // merely compares their results.
    const Case cases[] = {
        {"split with empty chains", ag_face_split_by_chains(0, empty, empty, p, p, 0, &status)},
        {"split with a null tedge",
         ag_face_split_by_chains(0, empty, empty, nullptr, p, 0, &status)},
        {"split across two loops", ag_face_split_by_chains(0, empty, empty, p, hp, 0, &status)},
        {"merge within one loop", ag_boundaries_merge_by_chains(empty, empty, p, p)},
        {"loop split with empty loops", ag_face_split_by_loop(t.face, empty, empty, 0, &status)},
        {"insert after a loose tedge", ag_boundary_insert_chains(empty, empty, nullptr)},
        {"merge with no face", ag_faces_merge(t.face, nullptr)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, 0);
    }
    EXPECT_EQ(ag_boundary_reversed_copy(empty), nullptr);
    EXPECT_EQ(counter.live(), live);
    ag_free(&empty);
    // Compared after all the refused calls together, so a change made by any of them shows here.
    EXPECT_EQ(ag_compare(before, t.face), 0);
    ag_free(&before);
}
