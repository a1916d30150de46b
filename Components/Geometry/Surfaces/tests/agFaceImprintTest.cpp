/*
 * Tests imprinting a 3-D curve on a trimmed plane face: which chains of the curve lie inside it,
 * how the face splits along them, how one tedge is cut, and what bad input does. Small builders
 * make polygon faces, lines and circles on z = 0, where parameters (u, v) map to (u, v, 0), so
 * parameter curves compare directly with 3-D edges and areas can be measured in the parameter
 * plane. Loops, chains, cut entries and faces are circular lists, walked until the first member
 * returns. A face split off joins the ring of the original, so the whole ring has to be freed.
 */
#include "Components/Geometry/Surfaces/agFaceImprint.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/agEdgeContinuity.h"
#include "Components/Geometry/Surfaces/agFaceSurgery.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using agtrimtest::Pt;

namespace {

// A closed polygon face on the plane z = 0 over [0, 1]^2 ((u, v) maps to
// (u, v, 0)), every tedge with its 3-D edge.
AG_FACE* faceImprintTestFace(const std::vector<Pt>& pts) {
    AG_TEDGE* ring = nullptr;
    // The first call gets a null ring and its tedge becomes the ring that later calls extend. The
    // modulo closes the polygon: for the square, i = 3 joins (0, 1) back to (0, 0).
    for (size_t i = 0; i < pts.size(); ++i) {
        const Pt& A = pts[i];
        const Pt& B = pts[(i + 1) % pts.size()];
        const double A3[3] = {A[0], A[1], 0}, B3[3] = {B[0], B[1], 0};
        // Both lines run from A to B over [0, 1], so one parameter value gives the same place on
        // the 3-D edge and on the parameter curve.
        AG_TEDGE* te =
            ag_tedge_new(ring, nullptr, nullptr, ag_curve_line_on(0, 1, A3, B3, 3), 1e-7, 0, -1, 1,
                         ag_curve_line_on(0, 1, A.data(), B.data(), 2), 1e-9, nullptr);
        if (ring == nullptr)
            ring = te;
    }
    return agtrimtest::faceOf(agtrimtest::planePatch(0, 1, 0, 1),
                              ag_boundary_new(nullptr, nullptr, nullptr, 0, ring));
}

AG_CURVE* faceImprintTestLine(Pt a, Pt b) {
    const double A[3] = {a[0], a[1], 0}, B[3] = {b[0], b[1], 0};
    return ag_curve_line_on(0, 1, A, B, 3);
}

AG_CURVE* faceImprintTestCircle(double cx, double cy, double r) {
    double C[3] = {cx, cy, 0}, N[3] = {0, 0, 1};
    int st = 0;
    return ag_curve_from_spline(ag_spline_circle(C, r, N, 3, &st));
}

// Both polygons run counter-clockwise, which makes them outer loops with a positive shoelace area:
// 1 for the square and 1 - 0.2 * 0.6 = 0.88 for the U.
const std::vector<Pt> kFaceImprintSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// A U: the notch 0.4 < u < 0.6 reaches down from the top to v = 0.4.
const std::vector<Pt> kFaceImprintU = {{0, 0},     {1, 0},     {1, 1},   {0.6, 1},
                                       {0.6, 0.4}, {0.4, 0.4}, {0.4, 1}, {0, 1}};

// Picks the cut entries that carry a chain. An entry without one still matters, since it can hold
// the crossing where the chain before it ends. The ring must not be null, because the first entry
// is read before any test.
std::vector<AG_FACE_CUT*> faceImprintTestChains(AG_FACE_CUT* ring) {
    std::vector<AG_FACE_CUT*> out;
    AG_FACE_CUT* c = ring;
    do {
        if (c->chain != nullptr)
            out.push_back(c);
        c = c->next;
    } while (c != ring);
    return out;
}

// Signed area summed over all loops of the face. Holes run clockwise and so subtract themselves:
// the unit square with a round hole of radius 0.2 gives about 1 - 0.126.
double faceImprintTestArea(AG_FACE* f) {
    double a = 0;
    AG_BOUNDARY* b = f->ob;
    do {
        const std::vector<Pt> poly = agtrimtest::sampleLoop(b, 64);
        for (size_t i = 0; i < poly.size(); ++i) {
            const Pt& P = poly[i];
            const Pt& Q = poly[(i + 1) % poly.size()];
            a += 0.5 * (P[0] * Q[1] - Q[0] * P[1]);
        }
        b = b->next;
    } while (b != f->ob);
    return a;
}

// Every tedge of the chain: its parameter curve maps onto its 3-D edge on
// the plane.
void faceImprintTestExpectOnSurface(AG_BOUNDARY* chain) {
    // A failing ASSERT in here leaves just this helper, and the calling test carries on.
    AG_TEDGE* te = chain->te0;
    do {
        double d[2];
        ASSERT_EQ(ag_domain(te->edge, d), 0);
        for (int i = 0; i <= 8; ++i) {
            // Nine samples, both ends included. The same t goes into both curves, so the check
            // also demands that they share their parametrization, not merely their shape.
            const double t = d[0] + (d[1] - d[0]) * i / 8;
            double P[3], uv[2];
            ASSERT_GE(ag_eval_point(t, te->edge, P), 0);
            ASSERT_GE(ag_eval_point(t, te->pedge, uv), 0);
            EXPECT_NEAR(P[2], 0.0, 1e-12);
            EXPECT_NEAR(P[0], uv[0], 1e-9);
            EXPECT_NEAR(P[1], uv[1], 1e-9);
        }
        te = te->next;
    } while (te != chain->te0);
}

} // namespace

TEST(FaceImprint, ChainsOfCurvesOnAFace) {
    struct Case {
        const char* name;
        const std::vector<Pt>* face;
        // A function rather than a curve, so that the loop below builds the curve for its own case
        // and frees it there.
        AG_CURVE* (*curve)();
        int chains;
        bool closed;
    };
    // The line at v = 0.7 crosses the notch of the U between u = 0.4 and 0.6, which leaves two
    // chains, 0 to 0.4 and 0.6 to 1. The last circle spans u 0.45 to 0.55 and v 0.75 to 0.85,
    // wholly within the notch, so it leaves none.
    const Case cases[] = {
        {"along an edge", &kFaceImprintSquare,
         [] {
             return faceImprintTestLine({0.2, 0}, {0.8, 0});
         },
         0, false},
        {"across the square", &kFaceImprintSquare,
         [] {
             return faceImprintTestLine({0.5, 0}, {0.5, 1});
         },
         1, false},
        {"leaves and re-enters", &kFaceImprintU,
         [] {
             return faceImprintTestLine({0, 0.7}, {1, 0.7});
         },
         2, false},
        {"wholly inside", &kFaceImprintSquare, [] { return faceImprintTestCircle(0.5, 0.5, 0.2); },
         1, true},
        {"wholly outside the U", &kFaceImprintU,
         [] { return faceImprintTestCircle(0.5, 0.8, 0.05); }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_FACE* face = faceImprintTestFace(*c.face);
        AG_CURVE* curve = c.curve();
        int status = 0;
        AG_FACE_CUT* ring = ag_face_curve_chains(face, curve, 1e-7, 1e-7, 1, &status);
        EXPECT_EQ(status, 0);
        // A ring is expected even when no chain lies inside, and faceImprintTestChains depends on
        // that.
        ASSERT_NE(ring, nullptr);
        const auto chains = faceImprintTestChains(ring);
        EXPECT_EQ(static_cast<int>(chains.size()), c.chains);
        for (AG_FACE_CUT* k : chains) {
            EXPECT_EQ(k->cls, 0);
            EXPECT_EQ(k->chain->owner, nullptr);
            faceImprintTestExpectOnSurface(k->chain);
            double a[2], b[2], d0[2], d1[2];
            AG_TEDGE* first = k->chain->te0;
            // Even an open chain is linked as a ring, so the tedge before the first one is the
            // last.
            AG_TEDGE* last = first->prev;
            ag_domain(first->pedge, d0);
            ag_domain(last->pedge, d1);
            ag_eval_point(d0[0], first->pedge, a);
            ag_eval_point(d1[1], last->pedge, b);
            // Compares two truths: the end points coincide exactly when the case is a closed
            // curve.
            EXPECT_EQ(std::fabs(a[0] - b[0]) + std::fabs(a[1] - b[1]) < 1e-9, c.closed);
            // Open chains start and end at crossings with the face's tedges.
            EXPECT_EQ(k->tedge != nullptr, !c.closed);
            // The crossing at the chain's start is held by its own entry, the one at its end by
            // the entry that follows.
            EXPECT_EQ(k->next->tedge != nullptr, !c.closed);
        }
        ag_face_cut_ring_free(&ring);
        EXPECT_EQ(ring, nullptr);
        // The chains do not take over the input curve, which stays the caller's to free.
        ag_free(&curve);
        ag_free(&face);
    }
}

TEST(FaceImprint, ImprintSplitsTheFace) {
    {
        SCOPED_TRACE("a line across the square: two faces");
        AG_FACE* face = faceImprintTestFace(kFaceImprintSquare);
        AG_CURVE* curve = faceImprintTestLine({0.3, 0}, {0.7, 1});
        int status = 0;
        EXPECT_EQ(ag_face_imprint_curve(face, curve, 1e-7, 1e-7, &status), 1);
        EXPECT_EQ(status, 0);
        // A face on its own is its own neighbour, so these two lines together say that the ring
        // holds exactly two faces.
        ASSERT_NE(face->next, face);
        ASSERT_EQ(face->next->next, face);
        const double a = faceImprintTestArea(face), b = faceImprintTestArea(face->next);
        EXPECT_NEAR(a + b, 1.0, 1e-9);
        // The line runs from u = 0.3 at the bottom to u = 0.7 at the top, a mean of 0.5, so both
        // parts have area 0.5 and it does not matter which one the original face keeps.
        EXPECT_NEAR(a, 0.5, 1e-9);
        for (AG_FACE* f : {face, face->next}) {
            EXPECT_EQ(ag_check(f), 0);
            int err = 0;
            EXPECT_EQ(ag_boundary_orientation_probe(f->ob, &err), 0);
        }
        ag_free(&curve);
        ag_ring_free_all(reinterpret_cast<void**>(&face));
    }
    // A circle inside: a hole and an island, also for a circle enclosing
    // less than the area tolerance. The reference is the circle's area.
    for (const double r : {0.2, 3e-6}) {
        SCOPED_TRACE(testing::Message() << "a circle of radius " << r << " inside");
        AG_FACE* face = faceImprintTestFace(kFaceImprintSquare);
        // The smaller radius, 3e-6, encloses only about 2.8e-11.
        AG_CURVE* curve = faceImprintTestCircle(0.5, 0.5, r);
        int status = 0;
        EXPECT_EQ(ag_face_imprint_curve(face, curve, 1e-7, 1e-7, &status), 1);
        ASSERT_NE(face->next, face);
        AG_FACE* island = face->next;
        EXPECT_EQ(face->ob->next->btype, 1);
        EXPECT_EQ(island->ob->next, island->ob);
        // Within the fitting tolerance along the rim, and the sampling's
        // share of the area.
        EXPECT_NEAR(faceImprintTestArea(island), M_PI * r * r,
                    2 * M_PI * r * 1e-7 + 0.005 * M_PI * r * r);
        // The rim of the hole and the rim of the island follow the same circle in opposite senses,
        // so their sampling errors cancel and the sum can be held tighter than the island's area
        // alone.
        EXPECT_NEAR(faceImprintTestArea(face) + faceImprintTestArea(island), 1.0, 1e-9);
        for (AG_FACE* f : {face, island}) {
            EXPECT_EQ(ag_check(f), 0);
            AG_BOUNDARY* b = f->ob;
            do {
                int err = 0;
                // The probe's answer is compared with the loop type: 0 for an outer loop, 1 for a
                // hole.
                EXPECT_EQ(ag_boundary_orientation_probe(b, &err), b->btype);
                b = b->next;
            } while (b != f->ob);
        }
        ag_free(&curve);
        ag_ring_free_all(reinterpret_cast<void**>(&face));
    }
    {
        SCOPED_TRACE("a curve along the edge changes nothing");
        AG_FACE* face = faceImprintTestFace(kFaceImprintSquare);
        AG_CURVE* curve = faceImprintTestLine({0, 0}, {1, 0});
        int status = 0;
        // -1 stands for a curve that leaves nothing to cut, as opposed to 1 for a split. The face
        // stays alone in its ring, so a plain ag_free is enough afterwards.
        EXPECT_EQ(ag_face_imprint_curve(face, curve, 1e-7, 1e-7, &status), -1);
        EXPECT_EQ(face->next, face);
        ag_free(&curve);
        ag_free(&face);
    }
}

TEST(FaceImprint, CuttingATedge) {
    AG_FACE* face = faceImprintTestFace(kFaceImprintSquare);
    AG_TEDGE* bottom = face->ob->te0;
    int status = 0;
    // Remembered before any cut, to tell later whether a new tedge was put between the two.
    AG_TEDGE* right = bottom->next;
    // At the ends nothing is cut: the edge's start gives the tedge after it
    // (a forward tedge), its end the tedge itself.
    EXPECT_EQ(ag_tedge_cut_at(5e-11, bottom, nullptr, &status), right);
    EXPECT_EQ(ag_tedge_cut_at(1 - 5e-11, bottom, nullptr, &status), bottom);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bottom->next, right);
    // The given tedge keeps the part up to 0.25 and is returned; the rest becomes a new tedge
    // between it and the right side.
    EXPECT_EQ(ag_tedge_cut_at(0.25, bottom, nullptr, &status), bottom);
    EXPECT_EQ(status, 0);
    AG_TEDGE* cut = bottom->next;
    ASSERT_NE(cut, right);
    EXPECT_EQ(cut->next, right);
    double P[2];
    double d[2];
    ag_domain(bottom->pedge, d);
    ag_eval_point(d[1], bottom->pedge, P);
    EXPECT_NEAR(P[0], 0.25, 1e-12);
    EXPECT_EQ(ag_check(face), 0);
    // Outside the edge, and without an edge.
    EXPECT_EQ(ag_tedge_cut_at(3.0, cut, nullptr, &status), nullptr);
    // The cut piece ends at parameter 1 at most, so 3.0 is refused with a null result and this
    // status.
    EXPECT_EQ(status, 6958);
    ag_free(&face);
}

TEST(FaceImprint, CarelessInputReportsAndKeepsTheFace) {
    agalgtest::AllocCounter counter;
    const long start = counter.live();
    AG_FACE* face = faceImprintTestFace(kFaceImprintSquare);
    // A snapshot to compare with once the failing calls are done.
    void* before = ag_copy(face);
    AG_CURVE* inside = faceImprintTestLine({0.5, 0}, {0.5, 1});
    const double nanP[3] = {NAN, 0.5, 0}, Q[3] = {0.5, 1, 0};
    AG_CURVE* nanCurve = ag_curve_line_on(0, 1, nanP, Q, 3);
    // A face without a surface.
    AG_FACE* bare = faceImprintTestFace(kFaceImprintSquare);
    ag_free(&bare->srf);
    // Taken after the surface is removed, so the comparison is with the face as the call receives
    // it.
    void* bareBefore = ag_copy(bare);
    int status = 0;
    EXPECT_EQ(ag_face_imprint_curve(bare, inside, 1e-7, 1e-7, &status), 0);
    EXPECT_NE(status, 0);
    // Cleared so that the failure just reported does not carry over into the next call.
    status = 0;
    EXPECT_LE(ag_face_imprint_curve(face, nanCurve, 1e-7, 1e-7, &status), 0);
    status = 0;
    // A null curve counts as nothing to imprint, the same answer as for a curve along an edge.
    EXPECT_EQ(ag_face_imprint_curve(face, nullptr, 1e-7, 1e-7, &status), -1);
    EXPECT_EQ(ag_compare(before, face), 0);
    EXPECT_EQ(ag_compare(bareBefore, bare), 0);
    EXPECT_EQ(face->next, face);
    // The snapshots are counted as live objects too, so they must go before the final count.
    for (void* ob : {static_cast<void*>(face), before, static_cast<void*>(inside),
                     static_cast<void*>(nanCurve), static_cast<void*>(bare), bareBefore})
        ag_free(&ob);
    // Nothing the failed calls made is left behind.
    EXPECT_EQ(counter.live(), start);
}
