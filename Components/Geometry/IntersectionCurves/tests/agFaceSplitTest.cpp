#include "Components/Geometry/IntersectionCurves/agFaceSplit.h"
#include "Components/Geometry/IntersectionCurves/agFaceTedls.h"
#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Objects/agBoundary.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

AG_FACE* fsplitTestFace() {
    AG_SURFACE* srf = agffxtest::plane({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 4, 2});
    return agffxtest::face(srf, 0, true);
}

// Signed shoelace area of a loop from 2048 samples of each parameter curve.
double fsplitTestArea(AG_BOUNDARY* b) {
    double area = 0;
    AG_TEDGE* te = b->te0;
    do {
        auto* pc = static_cast<AG_CURVE*>(te->pedge);
        double d[2];
        ag_curve_domain(pc, d);
        double prev[2];
        ag_eval_point(d[0], pc, prev);
        for (int i = 1; i <= 2048; ++i) {
            double q[2];
            ag_eval_point(d[0] + (d[1] - d[0]) * i / 2048, pc, q);
            area += prev[0] * q[1] - q[0] * prev[1];
            prev[0] = q[0];
            prev[1] = q[1];
        }
        te = te->next;
    } while (te != b->te0);
    return 0.5 * area;
}

double fsplitTestFaceArea(AG_FACE* f) {
    double a = 0;
    AG_BOUNDARY* b = f->ob;
    do {
        a += fsplitTestArea(b);
        b = b->next;
    } while (b != nullptr && b != f->ob);
    return a;
}

AG_CURVE* fsplitTestPolyline(const std::vector<std::array<double, 3>>& pts) {
    AG_CURVE* c = nullptr;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        AG_CURVE* seg = ag_curve_line_on(static_cast<double>(i), static_cast<double>(i + 1),
                                         pts[i].data(), pts[i + 1].data(), 3);
        if (c == nullptr) {
            c = seg;
        } else {
            AG_SPLINE* bs = seg->bs0;
            seg->bs0 = seg->bs = nullptr;
            seg->nbs = 0;
            bs->next = bs->prev = nullptr;
            ag_curve_append_spline(c, bs);
            ag_free(&seg);
        }
    }
    return c;
}

// The circle of radius r about (cx, cy) in the face's plane, as a curve.
AG_CURVE* fsplitTestCircle(double cx, double cy, double r) {
    double C[3] = {cx, cy, 0}, N[3] = {0, 0, 1};
    int st = 0;
    AG_SPLINE* circle = ag_spline_circle(C, r, N, 3, &st);
    if (circle == nullptr)
        return nullptr;
    AG_CURVE* curve = ag_curve_new(3);
    circle->next = circle->prev = nullptr;
    ag_curve_append_spline(curve, circle);
    return curve;
}

int fsplitTestCount(AG_TEDL* ring) {
    int n = 0;
    for (AG_TEDL* r = ring; r != nullptr;) {
        ++n;
        r = r->next;
        if (r == ring)
            break;
    }
    return n;
}

} // namespace

namespace {

int fsplitTestLoopEdges(AG_BOUNDARY* b) {
    int n = 0;
    AG_TEDGE* te = b->te0;
    do {
        ++n;
        te = te->next;
    } while (te != nullptr && te != b->te0 && n < 1000);
    return n;
}

int fsplitTestLoops(AG_FACE* f) {
    int n = 0;
    AG_BOUNDARY* b = f->ob;
    do {
        ++n;
        b = b->next;
    } while (b != nullptr && b != f->ob && n < 1000);
    return n;
}

// Inside test over every loop of the face: inside the outer, outside holes.
bool fsplitTestInside(AG_FACE* f, double u, double v) {
    int tan = 0;
    return ag_face_uv_inside(u, v, f->ob, &tan) == 1;
}

} // namespace

TEST(FaceSplit, ACornerOfTenDegreesSplitsTheCurveOneOfThreeDoesNot) {
    AG_FACE* face = fsplitTestFace();
    for (double deg : {10.0, 3.0}) {
        SCOPED_TRACE(deg);
        const double a = deg * M_PI / 180;
        AG_CURVE* c = fsplitTestPolyline(
            {{{0.5, 1, 0}}, {{1.5, 1, 0}}, {{1.5 + std::cos(a), 1 + std::sin(a), 0}}});
        AG_TEDL* ring = nullptr;
        int error = 0;
        ag_crv_split_corners_tedls(face, nullptr, c, 1e-6, 1, &ring, &error);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(fsplitTestCount(ring), deg > 5 ? 2 : 1);
        ag_tedl_ring_free(&ring);
        ag_free(&c);
    }
    ag_free(&face);
}

TEST(FaceSplit, AnEndNearAVertexSnapsOntoIt) {
    AG_FACE* face = fsplitTestFace();
    // From the bottom side next to the corner (4, 0) up into the face.
    AG_CURVE* c = fsplitTestPolyline({{{3.9999995, 0, 0}}, {{3.5, 1, 0}}});
    int st = 0;
    AG_TEDL* ring = ag_face_xcurve_tedls(face, nullptr, c, 1e-6, 1, &st);
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(ring->ote0, nullptr);
    EXPECT_GT(ag_tedl_snap_ends(ring, 1e-5), 0);
    double S[3], U[2];
    ASSERT_GE(ag_curve_end_point(static_cast<AG_CURVE*>(ring->te->edge), 0, S), 0);
    ASSERT_GE(ag_curve_end_point(static_cast<AG_CURVE*>(ring->te->pedge), 0, U), 0);
    EXPECT_EQ(S[0], 4);
    EXPECT_EQ(S[1], 0);
    EXPECT_EQ(U[0], 4);
    EXPECT_EQ(U[1], 0);
    // The new edge now starts at the vertex: the edge ending there is found.
    AG_TEDGE* at = ag_face_tedge_at_point(0, face, ring->te, 0);
    ASSERT_NE(at, nullptr);
    ag_tedl_ring_free(&ring);
    ag_free(&c);
    ag_free(&face);
}

TEST(FaceSplit, CarelessInputChangesNothing) {
    AG_FACE* face = fsplitTestFace();
    int n = 0, s = 0, e = 0;
    EXPECT_EQ(ag_face_split_by_crv_pair(face, nullptr, nullptr, 0, 1e-6, 1, &n, &s, &e), -1);
    EXPECT_EQ(ag_face_split_by_tedls(face, 1e-6, nullptr, 0, &n, &s, &e), -1);
    // A curve off the face's surface (above it, and across it) is left out.
    const double a[3] = {1, 1, 5}, b[3] = {3, 1, 5};
    AG_CURVE* off = ag_curve_line_on(0, 1, a, b, 3);
    EXPECT_EQ(ag_face_split_by_crv_pair(face, off, nullptr, 0, 1e-6, 1, &n, &s, &e), -1);
    EXPECT_EQ(n, 0);
    ag_free(&off);
    const double c[3] = {1, -1, 5}, d[3] = {3, 3, 5};
    off = ag_curve_line_on(0, 1, c, d, 3);
    EXPECT_EQ(ag_face_split_by_crv_pair(face, off, nullptr, 0, 1e-6, 1, &n, &s, &e), -1);
    EXPECT_EQ(fsplitTestLoopEdges(face->ob), 4);
    EXPECT_TRUE(face->next == nullptr || face->next == face);
    EXPECT_EQ(face->ob->next == nullptr || face->ob->next == face->ob, true);
    ag_free(&off);
    ag_free(&face);
}

TEST(FaceSplit, AStraightCutAcrossTheFaceSplitsOffOneFace) {
    struct Case {
        const char* name;
        std::array<double, 3> a, b;
        double leftArea;
    };
    // The face is [0,4] x [0,2]; the cuts run from the bottom to the top.
    const Case cases[] = {
        {"slanted, beyond both sides", {1, -0.5, 0}, {3, 2.5, 0}, 4.0},
        {"upright, ending on the sides", {1, 0, 0}, {1, 2, 0}, 2.0},
        {"slanted, ending on the sides", {0.5, 0, 0}, {2.5, 2, 0}, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_FACE* face = fsplitTestFace();
        const double before = fsplitTestFaceArea(face);
        AG_CURVE* cut = fsplitTestPolyline({c.a, c.b});
        int newFaces = -1, slits = -1, error = 0;
        EXPECT_EQ(
            ag_face_split_by_crv_pair(face, cut, nullptr, 0, 1e-6, 1, &newFaces, &slits, &error),
            1);
        EXPECT_EQ(newFaces, 1);
        EXPECT_EQ(slits, 0);
        EXPECT_EQ(error, 0);
        AG_FACE* other = face->next;
        ASSERT_NE(other, nullptr);
        ASSERT_NE(other, face);
        // One counter-clockwise outer loop each, no holes.
        for (AG_FACE* f : {face, other}) {
            EXPECT_EQ(fsplitTestLoops(f), 1);
            EXPECT_EQ(f->ob->btype, 0);
            EXPECT_EQ(ag_boundary_orientation(f->ob), 1);
        }
        const double a1 = fsplitTestFaceArea(face), a2 = fsplitTestFaceArea(other);
        EXPECT_NEAR(a1 + a2, before, 1e-6);
        EXPECT_NEAR(std::min(a1, a2), std::min(c.leftArea, before - c.leftArea), 1e-6);
        // Sample points left and right of the cut lie in exactly one face.
        AG_FACE* left = fsplitTestInside(face, 0.25, 1) ? face : other;
        AG_FACE* right = left == face ? other : face;
        EXPECT_NEAR(fsplitTestFaceArea(left), c.leftArea, 1e-6);
        for (double v : {0.1, 1.0, 1.9}) {
            // x of the cut at height v.
            const double x = c.a[0] + (c.b[0] - c.a[0]) * (v - c.a[1]) / (c.b[1] - c.a[1]);
            EXPECT_TRUE(fsplitTestInside(left, x - 0.05, v));
            EXPECT_FALSE(fsplitTestInside(right, x - 0.05, v));
            EXPECT_TRUE(fsplitTestInside(right, x + 0.05, v));
            EXPECT_FALSE(fsplitTestInside(left, x + 0.05, v));
        }
        // The cut is one twin pair of continuity class 1 shared by the faces.
        int shared = 0;
        AG_TEDGE* te = left->ob->te0;
        do {
            if (te->twin != nullptr) {
                EXPECT_EQ(te->twin->owner->owner, right);
                EXPECT_EQ(te->gcon, 1);
                EXPECT_EQ(te->twin->gcon, 1);
                ++shared;
            }
            te = te->next;
        } while (te != left->ob->te0);
        EXPECT_GE(shared, 1);
        other->prev->next = other->next;
        other->next->prev = other->prev;
        other->next = other->prev = nullptr;
        face->next = face->prev = nullptr;
        ag_free(&other);
        ag_free(&cut);
        ag_free(&face);
    }
}

TEST(FaceSplit, ASlitFromTheBoundaryStaysInTheFace) {
    AG_FACE* face = fsplitTestFace();
    const double before = fsplitTestFaceArea(face);
    const int edgesBefore = fsplitTestLoopEdges(face->ob);
    // From the middle of the bottom side up to (2, 1).
    AG_CURVE* slit = fsplitTestPolyline({{{2, -0.5, 0}}, {{2, 1, 0}}});
    int newFaces = -1, slits = -1, error = 0;
    EXPECT_EQ(ag_face_split_by_crv_pair(face, slit, nullptr, 0, 1e-6, 1, &newFaces, &slits, &error),
              0);
    EXPECT_EQ(newFaces, 0);
    EXPECT_EQ(slits, 1);
    EXPECT_EQ(error, 0);
    EXPECT_TRUE(face->next == nullptr || face->next == face);
    // One loop: the bottom side cut in two, and the slit going in and out.
    EXPECT_EQ(fsplitTestLoops(face), 1);
    EXPECT_EQ(fsplitTestLoopEdges(face->ob), edgesBefore + 3);
    EXPECT_NEAR(fsplitTestFaceArea(face), before, 1e-6);
    // The slit pair runs both ways over the same (u, v) path.
    int pairs = 0;
    AG_TEDGE* te = face->ob->te0;
    do {
        if (te->gcon == -2) {
            ASSERT_NE(te->twin, nullptr);
            EXPECT_EQ(te->twin->owner, face->ob);
            EXPECT_EQ(te->twin->gcon, -2);
            double S[2], E[2];
            ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), 0, S);
            ag_curve_end_point(static_cast<AG_CURVE*>(te->twin->pedge), 1, E);
            EXPECT_NEAR(S[0], E[0], 1e-9);
            EXPECT_NEAR(S[1], E[1], 1e-9);
            ++pairs;
        }
        te = te->next;
    } while (te != face->ob->te0);
    EXPECT_EQ(pairs, 2);
    // Points on both sides of the slit and beyond its tip stay inside.
    for (const auto& p : {std::array<double, 2>{1.95, 0.5}, std::array<double, 2>{2.05, 0.5},
                          std::array<double, 2>{2.0, 1.5}, std::array<double, 2>{0.5, 1.5}})
        EXPECT_TRUE(fsplitTestInside(face, p[0], p[1])) << p[0] << "," << p[1];
    EXPECT_FALSE(fsplitTestInside(face, 2.0, -0.1));
    ag_free(&slit);
    ag_free(&face);
}

// A cut free at both ends becomes an inner loop of slit pairs: its area
// (shoelace, from the parameter curves) is zero, the face's area stays the
// rectangle's 4 x 2, and the class check accepts the face it made.
TEST(FaceSplit, AnInnerSlitLoopPassesTheClassCheck) {
    const std::vector<std::array<double, 3>> cuts[] = {
        {{{1, 0.5, 0}}, {{3, 1.5, 0}}},
        {{{1, 1, 0}}, {{2, 1.5, 0}}, {{3, 1, 0}}},
        {{{0.5, 0.5, 0}}, {{3.5, 0.5, 0}}, {{3.5, 1.5, 0}}},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.size());
        AG_FACE* face = fsplitTestFace();
        AG_CURVE* c = fsplitTestPolyline(cut);
        int newFaces = -1, slits = -1, error = 0;
        EXPECT_EQ(
            ag_face_split_by_crv_pair(face, c, nullptr, 0, 1e-6, 1, &newFaces, &slits, &error), 0);
        EXPECT_EQ(newFaces, 0);
        EXPECT_EQ(error, 0);
        ASSERT_EQ(fsplitTestLoops(face), 2);
        AG_BOUNDARY* inner = face->ob->next;
        EXPECT_EQ(inner->btype, 1);
        int slitEdges = 0;
        AG_TEDGE* te = inner->te0;
        do {
            EXPECT_EQ(te->gcon, -2);
            ASSERT_NE(te->twin, nullptr);
            EXPECT_EQ(te->twin->owner, inner);
            ++slitEdges;
            te = te->next;
        } while (te != inner->te0);
        EXPECT_EQ(slitEdges, 2 * static_cast<int>(cut.size() - 1));
        EXPECT_NEAR(fsplitTestArea(inner), 0.0, 1e-12);
        EXPECT_NEAR(fsplitTestFaceArea(face), 8.0, 1e-9);
        EXPECT_EQ(ag_check(inner), 0);
        EXPECT_EQ(ag_check(face), 0);
        ag_free(&c);
        ag_free(&face);
    }
}

TEST(FaceSplit, ACutFromTheOuterLoopToAHoleJoinsThem) {
    AG_FACE* face = fsplitTestFace();
    const double before = fsplitTestFaceArea(face);
    AG_CURVE* curve = fsplitTestCircle(2, 1, 0.5);
    ASSERT_NE(curve, nullptr);
    int newFaces = -1, slits = -1, error = 0;
    ASSERT_EQ(
        ag_face_split_by_crv_pair(face, curve, nullptr, 0, 1e-6, 1, &newFaces, &slits, &error), 1);
    AG_FACE* island = face->next;
    island->prev->next = island->next;
    island->next->prev = island->prev;
    island->next = island->prev = nullptr;
    face->next = face->prev = nullptr;
    ASSERT_EQ(fsplitTestLoops(face), 2);
    // From below the face up to the hole's lowest point (2, 0.5).
    AG_CURVE* cut = fsplitTestPolyline({{{2, -0.5, 0}}, {{2, 0.5, 0}}});
    EXPECT_EQ(ag_face_split_by_crv_pair(face, cut, nullptr, 0, 1e-6, 1, &newFaces, &slits, &error),
              0);
    EXPECT_EQ(newFaces, 0);
    EXPECT_EQ(slits, 1);
    EXPECT_EQ(error, 0);
    // One outer loop running in through the cut, round the hole and out.
    EXPECT_EQ(fsplitTestLoops(face), 1);
    EXPECT_EQ(face->ob->btype, 0);
    EXPECT_NEAR(fsplitTestFaceArea(face), before - M_PI * 0.25, 1e-3);
    EXPECT_FALSE(fsplitTestInside(face, 2, 1));
    EXPECT_FALSE(fsplitTestInside(face, 2.3, 1.2));
    for (const auto& p : {std::array<double, 2>{1.95, 0.25}, std::array<double, 2>{2.05, 0.25},
                          std::array<double, 2>{2, 1.7}, std::array<double, 2>{0.5, 1}})
        EXPECT_TRUE(fsplitTestInside(face, p[0], p[1])) << p[0] << "," << p[1];
    ag_free(&cut);
    ag_free(&island);
    ag_free(&curve);
    ag_free(&face);
}

namespace {

std::vector<AG_FACE*> fsplitTestRing(AG_FACE* face) {
    std::vector<AG_FACE*> out;
    for (AG_FACE* f = face; f != nullptr && out.size() < 100;) {
        out.push_back(f);
        f = f->next;
        if (f == face)
            break;
    }
    return out;
}

void fsplitTestFreeRing(AG_FACE* face) {
    for (AG_FACE* f : fsplitTestRing(face)) {
        f->next = f->prev = nullptr;
        ag_free(&f);
    }
}

} // namespace

TEST(FaceSplit, AListOfCurvesCutsTheFaceInTurn) {
    AG_FACE* face = fsplitTestFace();
    const double before = fsplitTestFaceArea(face);
    // A neighbour in the face ring, on a plane the curves do not lie on.
    AG_FACE* other = agffxtest::face(
        agffxtest::plane({0, 0, 10}, {1, 0, 10}, {0, 1, 10}, {0, 0, 4, 2}), 0, true);
    face->next = face->prev = other;
    other->next = other->prev = face;
    AG_CRVS_LIST* list = ag_crvs_list_new(nullptr);
    ag_crvs_list_append(list, fsplitTestPolyline({{{1, -0.5, 0}}, {{1, 2.5, 0}}}));
    ag_crvs_list_append(list, fsplitTestPolyline({{{3, -0.5, 0}}, {{3, 2.5, 0}}}));
    int count = -1, error = 0;
    EXPECT_EQ(ag_face_split_by_crvs(face, list, 1e-6, 1, &count, &error), 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(error, 0);
    std::vector<AG_FACE*> faces = fsplitTestRing(face);
    // The faces split off follow the face; the neighbour is untouched.
    ASSERT_EQ(faces.size(), 4u);
    EXPECT_EQ(faces[3], other);
    EXPECT_EQ(fsplitTestLoops(other), 1);
    EXPECT_EQ(fsplitTestLoopEdges(other->ob), 4);
    faces.pop_back();
    double sum = 0;
    for (AG_FACE* f : faces)
        sum += fsplitTestFaceArea(f);
    EXPECT_NEAR(sum, before, 1e-6);
    // Each strip holds its own sample point and no other.
    const double xs[3] = {0.5, 2, 3.5}, areas[3] = {2, 4, 2};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(xs[i]);
        int holders = 0;
        for (AG_FACE* f : faces)
            if (fsplitTestInside(f, xs[i], 1)) {
                ++holders;
                EXPECT_NEAR(fsplitTestFaceArea(f), areas[i], 1e-6);
            }
        EXPECT_EQ(holders, 1);
    }
    ag_free(&list);
    fsplitTestFreeRing(face);
}

TEST(FaceSplit, AParameterCurveCutsAFaceInItsOwnPlane) {
    AG_FACE* face = fsplitTestFace();
    const double a[2] = {2, 0}, b[2] = {2, 2};
    AG_CURVE* pc = ag_curve_line_on(0, 1, a, b, 2);
    int newFaces = -1, slits = -1, error = 0;
    EXPECT_EQ(ag_face_split_by_pcurve(face, pc, 0, 1e-6, &newFaces, &slits, &error), 1);
    EXPECT_EQ(newFaces, 1);
    const std::vector<AG_FACE*> faces = fsplitTestRing(face);
    ASSERT_EQ(faces.size(), 2u);
    for (AG_FACE* f : faces)
        EXPECT_NEAR(fsplitTestFaceArea(f), 4, 1e-6);
    EXPECT_NE(fsplitTestInside(faces[0], 1, 1), fsplitTestInside(faces[1], 1, 1));
    EXPECT_NE(fsplitTestInside(faces[0], 3, 1), fsplitTestInside(faces[0], 1, 1));
    ag_free(&pc);
    fsplitTestFreeRing(face);
}

TEST(FaceSplit, AClosedPlaneCurveGivesAPointOnTheSideItNames) {
    for (double r : {1.0, 0.01}) {
        SCOPED_TRACE(r);
        AG_CURVE* curve = fsplitTestCircle(5, 3, r);
        ASSERT_NE(curve, nullptr);
        ag_curve_drop_coordinate(curve, 2);
        double uv[2] = {NAN, NAN};
        const int side = ag_pcurve_inside_point(curve, uv);
        ASSERT_TRUE(side == 0 || side == 1) << side;
        const double dist = std::hypot(uv[0] - 5, uv[1] - 3);
        // Clear of the curve, on the side the result names, near the box.
        EXPECT_EQ(dist < r, side == 1) << uv[0] << "," << uv[1];
        EXPECT_GT(std::abs(dist - r), 1e-3 * r);
        EXPECT_LT(dist, 3 * r);
        ag_free(&curve);
    }
    // An open or degenerate curve has no region.
    const double a[2] = {0, 0}, b[2] = {1, 0};
    AG_CURVE* line = ag_curve_line_on(0, 1, a, b, 2);
    double uv[2];
    EXPECT_EQ(ag_pcurve_inside_point(line, uv), 2);
    EXPECT_EQ(ag_pcurve_inside_point(nullptr, uv), 2);
    ag_free(&line);
}

// A circle inside the face splits off an island and leaves a hole. The
// given face keeps the side left of the curve: running clockwise the
// circle's inside lies on its right and the given face keeps the rest with
// a hole; run counter-clockwise the given face becomes the island. With
// the trim flag the island's surface shrinks to its loop's box.
TEST(FaceSplit, ACircleInsideSplitsOffAnIslandAndLeavesAHole) {
    struct Case {
        const char* name;
        bool reversed;
        bool trim;
    };
    const Case cases[] = {
        {"clockwise", false, false},
        {"counter-clockwise", true, false},
        {"clockwise, trimmed", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_FACE* face = fsplitTestFace();
        const double before = fsplitTestFaceArea(face);
        AG_CURVE* curve = fsplitTestCircle(2, 1, 0.5);
        ASSERT_NE(curve, nullptr);
        if (c.reversed)
            ag_curve_reverse(curve);
        int newFaces = -1, slits = -1, error = 0;
        ASSERT_EQ(c.trim ? ag_face_split_by_crv_pair_1(face, curve, nullptr, 1e-6, 1, &newFaces,
                                                       &slits, &error)
                         : ag_face_split_by_crv_pair(face, curve, nullptr, 0, 1e-6, 1, &newFaces,
                                                     &slits, &error),
                  1);
        EXPECT_EQ(newFaces, 1);
        EXPECT_EQ(slits, 0);
        EXPECT_EQ(error, 0);
        const std::vector<AG_FACE*> faces = fsplitTestRing(face);
        ASSERT_EQ(faces.size(), 2u);
        // The island holds the centre; the given face holds the new edge
        // with its own 3-D curve, run the curve's way.
        AG_FACE* island = fsplitTestInside(face, 2, 1) ? face : faces[1];
        AG_FACE* rest = island == face ? faces[1] : face;
        EXPECT_EQ(island == face, c.reversed);
        // The island's loop is outer and counter-clockwise; the rest got a
        // clockwise hole.
        ASSERT_EQ(fsplitTestLoops(island), 1);
        ASSERT_EQ(fsplitTestLoops(rest), 2);
        EXPECT_EQ(island->ob->btype, 0);
        EXPECT_EQ(ag_boundary_orientation(island->ob), 1);
        AG_BOUNDARY* hole = rest->ob->next;
        EXPECT_EQ(hole->btype, 1);
        EXPECT_EQ(ag_boundary_orientation(hole), -1);
        // Areas add up, and sample points fall on the right side.
        const double a1 = fsplitTestFaceArea(rest), a2 = fsplitTestFaceArea(island);
        EXPECT_NEAR(a1 + a2, before, 1e-3);
        EXPECT_NEAR(a2, M_PI * 0.25, 1e-3);
        EXPECT_NEAR(a1, 8 - M_PI * 0.25, 1e-3);
        EXPECT_FALSE(fsplitTestInside(rest, 2, 1));
        EXPECT_FALSE(fsplitTestInside(rest, 2, 1.1));
        EXPECT_TRUE(fsplitTestInside(island, 2, 1.1));
        EXPECT_TRUE(fsplitTestInside(rest, 0.5, 0.5));
        EXPECT_FALSE(fsplitTestInside(island, 0.5, 0.5));
        // Every piece of the hole is the twin of a piece of the island's
        // loop, continuity class 1; the given face's pieces carry the edge.
        AG_TEDGE* te = hole->te0;
        do {
            ASSERT_NE(te->twin, nullptr);
            EXPECT_EQ(te->twin->owner, island->ob);
            EXPECT_EQ(te->gcon, 1);
            EXPECT_EQ(te->twin->gcon, 1);
            EXPECT_EQ(te->edge != nullptr, rest == face);
            te = te->next;
        } while (te != hole->te0);
        // The given face keeps its whole surface; the island its region,
        // cut down to the circle's box with the trim flag.
        double u[2], v[2];
        ASSERT_EQ(ag_srf_domain(static_cast<AG_SURFACE*>(island->srf), u, v), 0);
        const double want[4] = {c.trim ? 1.5 : 0.0, c.trim ? 2.5 : 4.0, c.trim ? 0.5 : 0.0,
                                c.trim ? 1.5 : 2.0};
        EXPECT_NEAR(u[0], want[0], 1e-6);
        EXPECT_NEAR(u[1], want[1], 1e-6);
        EXPECT_NEAR(v[0], want[2], 1e-6);
        EXPECT_NEAR(v[1], want[3], 1e-6);
        ASSERT_EQ(ag_srf_domain(static_cast<AG_SURFACE*>(face->srf), u, v), 0);
        EXPECT_EQ(u[1], 4);
        ag_free(&curve);
        fsplitTestFreeRing(face);
    }
}

TEST(FaceSplit, TwoEndsCloseTogetherInsideOneSideMeet) {
    // A V from the top side down to the bottom side: its two arms end
    // 5e-7 apart near (2, 0), closer than the tolerance.
    AG_FACE* face = fsplitTestFace();
    AG_CURVE* armA = fsplitTestPolyline({{{1, 2, 0}}, {{2, 0, 0}}});
    AG_CURVE* armB = fsplitTestPolyline({{{3, 2, 0}}, {{2.0000005, 0, 0}}});
    int st = 0;
    AG_TEDL* ring = ag_face_xcurve_tedls(face, nullptr, armA, 1e-5, 1, &st);
    AG_TEDL* ringB = ag_face_xcurve_tedls(face, nullptr, armB, 1e-5, 1, &st);
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(ringB, nullptr);
    ASSERT_NE(ring->ote1, nullptr);
    ASSERT_NE(ringB->ote1, nullptr);
    // One ring of both arms.
    AG_TEDL* lastA = ring->prev;
    AG_TEDL* lastB = ringB->prev;
    lastA->next = ringB;
    ringB->prev = lastA;
    lastB->next = ring;
    ring->prev = lastB;
    int newFaces = -1, slits = -1, error = 0;
    EXPECT_EQ(ag_face_split_by_tedls(face, 1e-5, ring, 0, &newFaces, &slits, &error), 2);
    // The arms end on one point, so no sliver edge lies between them.
    double EA[2], EB[2];
    ag_curve_end_point(static_cast<AG_CURVE*>(ring->te->pedge), 1, EA);
    ag_curve_end_point(static_cast<AG_CURVE*>(ringB->te->pedge), 1, EB);
    EXPECT_EQ(EA[0], EB[0]);
    EXPECT_EQ(EA[1], EB[1]);
    const std::vector<AG_FACE*> faces = fsplitTestRing(face);
    ASSERT_EQ(faces.size(), 3u);
    double sum = 0;
    for (AG_FACE* f : faces) {
        sum += fsplitTestFaceArea(f);
        AG_TEDGE* te = f->ob->te0;
        do {
            double S[2], E[2];
            ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), 0, S);
            ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), 1, E);
            EXPECT_GT(std::hypot(E[0] - S[0], E[1] - S[1]), 0.1);
            te = te->next;
        } while (te != f->ob->te0);
    }
    EXPECT_NEAR(sum, 8, 1e-6);
    // Left of the V, inside it and right of it: one face each.
    for (const auto& p : {std::array<double, 2>{0.5, 1}, std::array<double, 2>{2, 1.5},
                          std::array<double, 2>{3.5, 1}}) {
        int holders = 0;
        for (AG_FACE* f : faces)
            holders += fsplitTestInside(f, p[0], p[1]) ? 1 : 0;
        EXPECT_EQ(holders, 1) << p[0] << "," << p[1];
    }
    ag_tedl_ring_free(&ring);
    ag_free(&armA);
    ag_free(&armB);
    fsplitTestFreeRing(face);
}

namespace {

// Live allocations of the library while a counter is in scope.
long gFsplitTestLive = 0;
AG_ALLOC_HOOK gFsplitTestAlloc = nullptr;
AG_FREE_HOOK gFsplitTestFree = nullptr;

void* fsplitTestAlloc(size_t n) {
    ++gFsplitTestLive;
    return gFsplitTestAlloc(n);
}
void fsplitTestFree(void** p, size_t n) {
    if (p != nullptr && *p != nullptr)
        --gFsplitTestLive;
    gFsplitTestFree(p, n);
}

struct FsplitTestCounter {
    FsplitTestCounter() {
        ag_get_alloc_hooks(&gFsplitTestAlloc, &gFsplitTestFree);
        ag_set_alloc_hooks(fsplitTestAlloc, fsplitTestFree);
        gFsplitTestLive = 0;
    }
    ~FsplitTestCounter() { ag_set_alloc_hooks(gFsplitTestAlloc, gFsplitTestFree); }
};

// Everything a split could change: the ring, the loops, and per edge its
// parameter curve's ends and domain, continuity, twin and 3-D edge.
std::vector<double> fsplitTestSnapshot(AG_FACE* face) {
    std::vector<double> out;
    for (AG_FACE* f : fsplitTestRing(face)) {
        out.push_back(static_cast<double>(reinterpret_cast<uintptr_t>(f->srf)));
        AG_BOUNDARY* b = f->ob;
        do {
            out.push_back(b->btype);
            AG_TEDGE* te = b->te0;
            do {
                double S[2], E[2], d[2];
                auto* pc = static_cast<AG_CURVE*>(te->pedge);
                ag_curve_end_point(pc, 0, S);
                ag_curve_end_point(pc, 1, E);
                ag_curve_domain(pc, d);
                out.insert(out.end(),
                           {S[0], S[1], E[0], E[1], d[0], d[1], static_cast<double>(te->gcon),
                            static_cast<double>(reinterpret_cast<uintptr_t>(te->twin)),
                            static_cast<double>(reinterpret_cast<uintptr_t>(te->edge))});
                te = te->next;
            } while (te != b->te0);
            b = b->next;
        } while (b != nullptr && b != f->ob);
    }
    return out;
}

} // namespace

TEST(FaceSplit, CarelessInputLeavesTheFaceAsItWasAndNothingAllocated) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<int(AG_FACE*)> split;
    };
    auto byCurve = [](std::vector<std::array<double, 3>> pts) {
        return [pts](AG_FACE* face) {
            AG_CURVE* c = fsplitTestPolyline(pts);
            int n = 0, s = 0, e = 0;
            // The first attempt may leave the surface's search caches
            // behind; a second one must not leave anything.
            int r = ag_face_split_by_crv_pair(face, c, nullptr, 0, 1e-6, 1, &n, &s, &e);
            {
                FsplitTestCounter counter;
                EXPECT_EQ(ag_face_split_by_crv_pair(face, c, nullptr, 0, 1e-6, 1, &n, &s, &e), r);
                EXPECT_EQ(gFsplitTestLive, 0);
            }
            EXPECT_EQ(n, 0);
            EXPECT_EQ(s, 0);
            ag_free(&c);
            return r;
        };
    };
    const Case cases[] = {
        // Closed and crossing itself at (2, 1): it bounds no region.
        {"a figure eight",
         byCurve({{{1, 0.5, 0}}, {{3, 1.5, 0}}, {{3, 0.5, 0}}, {{1, 1.5, 0}}, {{1, 0.5, 0}}})},
        // Open, doubling back across its own first stretch.
        {"a hook crossing itself",
         byCurve({{{0.5, 1, 0}}, {{3, 1, 0}}, {{3, 1.5, 0}}, {{2, 1.5, 0}}, {{2, 0.5, 0}}})},
        {"a NaN point", byCurve({{{1, 1, 0}}, {{nan, 1, 0}}, {{3, 1, 0}}})},
        {"a curve above the face", byCurve({{{1, 1, 5}}, {{3, 1, 5}}})},
        {"two edges of one ring crossing",
         [](AG_FACE* face) {
             AG_CURVE* a = fsplitTestPolyline({{{0.5, 0.5, 0}}, {{3.5, 1.5, 0}}});
             AG_CURVE* b = fsplitTestPolyline({{{0.5, 1.5, 0}}, {{3.5, 0.5, 0}}});
             int st = 0;
             AG_TEDL* ring = ag_face_xcurve_tedls(face, nullptr, a, 1e-6, 1, &st);
             AG_TEDL* ringB = ag_face_xcurve_tedls(face, nullptr, b, 1e-6, 1, &st);
             AG_TEDL* lastA = ring->prev;
             AG_TEDL* lastB = ringB->prev;
             lastA->next = ringB;
             ringB->prev = lastA;
             lastB->next = ring;
             ring->prev = lastB;
             int n = 0, s = 0, e = 0, r = 0;
             {
                 FsplitTestCounter counter;
                 r = ag_face_split_by_tedls(face, 1e-6, ring, 0, &n, &s, &e);
                 EXPECT_EQ(gFsplitTestLive, 0);
             }
             ag_tedl_ring_free(&ring);
             ag_free(&a);
             ag_free(&b);
             return r;
         }},
        {"a face without a surface",
         [](AG_FACE* face) {
             void* srf = face->srf;
             face->srf = nullptr;
             AG_CURVE* c = fsplitTestPolyline({{{1, -1, 0}}, {{1, 3, 0}}});
             AG_CRVS_LIST* list = ag_crvs_list_new(nullptr);
             ag_crvs_list_append(list, c);
             int n = 0, s = 0, e = 0, count = 0, r = 0, r2 = 0;
             {
                 FsplitTestCounter counter;
                 r = ag_face_split_by_crv_pair(face, c, nullptr, 0, 1e-6, 1, &n, &s, &e);
                 r2 = ag_face_split_by_crvs(face, list, 1e-6, 1, &count, &e);
                 EXPECT_EQ(gFsplitTestLive, 0);
             }
             EXPECT_EQ(r2, -1);
             ag_free(&list);
             face->srf = srf;
             return r;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_FACE* face = fsplitTestFace();
        const std::vector<double> before = fsplitTestSnapshot(face);
        EXPECT_EQ(c.split(face), -1);
        EXPECT_EQ(fsplitTestSnapshot(face), before);
        fsplitTestFreeRing(face);
    }
}

TEST(FaceSplit, ACutEndingNextToACornerEndsOnItAndLeavesNoSliver) {
    // From the top side's middle down to 5e-7 short of the corner (4, 0):
    // within the tolerance, so the cut ends on the corner itself.
    AG_FACE* face = fsplitTestFace();
    AG_CURVE* cut = fsplitTestPolyline({{{2, 2, 0}}, {{3.9999995, 0, 0}}});
    int newFaces = -1, slits = -1, error = 0;
    EXPECT_EQ(ag_face_split_by_crv_pair(face, cut, nullptr, 0, 1e-6, 1, &newFaces, &slits, &error),
              1);
    EXPECT_EQ(newFaces, 1);
    const std::vector<AG_FACE*> faces = fsplitTestRing(face);
    ASSERT_EQ(faces.size(), 2u);
    // The triangle (2, 2), (4, 0), (4, 2) and the rest; no edge is short,
    // and the triangle has exactly three edges.
    AG_FACE* tri = fsplitTestInside(face, 3.5, 1.5) ? face : faces[1];
    AG_FACE* rest = tri == face ? faces[1] : face;
    EXPECT_NEAR(fsplitTestFaceArea(tri), 2, 1e-9);
    EXPECT_NEAR(fsplitTestFaceArea(rest), 6, 1e-9);
    EXPECT_EQ(fsplitTestLoopEdges(tri->ob), 3);
    EXPECT_EQ(fsplitTestLoopEdges(rest->ob), 4);
    for (AG_FACE* f : faces) {
        AG_TEDGE* te = f->ob->te0;
        do {
            double S[2], E[2];
            ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), 0, S);
            ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), 1, E);
            EXPECT_GT(std::hypot(E[0] - S[0], E[1] - S[1]), 0.5);
            te = te->next;
        } while (te != f->ob->te0);
    }
    for (const auto& p : {std::array<double, 2>{3.9, 0.3}, std::array<double, 2>{3.5, 1.9},
                          std::array<double, 2>{3.5, 0.2}, std::array<double, 2>{1, 1}}) {
        const bool inTri = p[1] > 4 - p[0];
        EXPECT_EQ(fsplitTestInside(tri, p[0], p[1]), inTri) << p[0] << "," << p[1];
        EXPECT_EQ(fsplitTestInside(rest, p[0], p[1]), !inTri) << p[0] << "," << p[1];
    }
    ag_free(&cut);
    fsplitTestFreeRing(face);
}

namespace {

// The largest distance of a loop's parameter curves (sampled densely) from
// the union of the rectangle [0, 4] x [0, 2]'s sides and the circle about
// (cx, cy) of radius r: every edge of a face cut from the rectangle by the
// circle lies on one or the other.
double fsplitTestOffRectAndCircle(AG_FACE* f, double cx, double cy, double r) {
    double worst = 0;
    AG_BOUNDARY* b = f->ob;
    do {
        AG_TEDGE* te = b->te0;
        do {
            auto* pc = static_cast<AG_CURVE*>(te->pedge);
            double d[2];
            ag_curve_domain(pc, d);
            for (int i = 0; i <= 512; ++i) {
                double q[2];
                ag_eval_point(d[0] + (d[1] - d[0]) * i / 512, pc, q);
                const double side = std::min({std::fabs(q[0]), std::fabs(q[0] - 4),
                                              std::fabs(q[1]), std::fabs(q[1] - 2)});
                const double round = std::fabs(std::hypot(q[0] - cx, q[1] - cy) - r);
                worst = std::max(worst, std::min(side, round));
            }
            te = te->next;
        } while (te != b->te0);
        b = b->next;
    } while (b != nullptr && b != f->ob);
    return worst;
}

} // namespace

TEST(FaceSplit, ACircleCentredOnASideCutsOffAnExactHalfDisc) {
    // Circles about a point of a side: half of each lies off the face, the
    // other half cuts off a half disc. Whether the curve starts inside the
    // face or on the side, and whichever way it runs, the new edges lie on
    // the circle and the pieces' areas are the half disc's and the rest.
    struct Case {
        const char* name;
        double cx, cy, r;
        // Three points the circle runs through, in its order (start first);
        // none: the plain circle about the centre (starting inside).
        std::vector<std::array<double, 3>> through;
    };
    const Case cases[] = {
        {"about (2, 0)", 2, 0, 0.5, {}},
        {"about (1, 0)", 1, 0, 0.5, {}},
        {"about (3, 0), r 0.7", 3, 0, 0.7, {}},
        {"about (2, 2)", 2, 2, 0.5, {}},
        {"about (0, 1)", 0, 1, 0.5, {}},
        {"from the side, in", 2, 0, 0.5, {{{2.5, 0, 0}}, {{2, 0.5, 0}}, {{1.5, 0, 0}}}},
        {"from the side, other way", 2, 0, 0.5, {{{1.5, 0, 0}}, {{2, 0.5, 0}}, {{2.5, 0, 0}}}},
        {"from outside", 2, 0, 0.5, {{{2, -0.5, 0}}, {{2.5, 0, 0}}, {{2, 0.5, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_FACE* face = fsplitTestFace();
        int st = 0;
        double C[3] = {c.cx, c.cy, 0}, N[3] = {0, 0, 1};
        AG_SPLINE* circle =
            c.through.empty()
                ? ag_spline_circle(C, c.r, N, 3, &st)
                : ag_spline_circle_3pt(c.through[0].data(), c.through[1].data(),
                                       c.through[2].data(), 3, &st);
        ASSERT_NE(circle, nullptr);
        AG_CURVE* curve = ag_curve_new(3);
        circle->next = circle->prev = nullptr;
        ag_curve_append_spline(curve, circle);
        int newFaces = -1, slits = -1, error = 0;
        EXPECT_EQ(
            ag_face_split_by_crv_pair(face, curve, nullptr, 0, 1e-6, 1, &newFaces, &slits, &error),
            1);
        const std::vector<AG_FACE*> faces = fsplitTestRing(face);
        ASSERT_EQ(faces.size(), 2u);
        // The half disc holds the point a third of the radius in from the
        // centre; the rest holds a point near the opposite side.
        const double inU = c.cx == 0 ? c.r / 3 : c.cx, inV = c.cx == 0 ? c.cy
                                                        : c.cy == 0 ? c.r / 3
                                                                    : 2 - c.r / 3;
        // Each face answers for both points (neither refuses): the half
        // disc holds the one, the rest the other.
        const double outU = c.cx == 0 ? 3.5 : c.cx, outV = c.cx == 0 ? c.cy
                                                      : c.cy == 0 ? 1.9
                                                                  : 0.1;
        int tan = 0;
        AG_FACE* half = ag_face_uv_inside(inU, inV, face->ob, &tan) == 1 ? face : faces[1];
        AG_FACE* rest = half == face ? faces[1] : face;
        EXPECT_EQ(ag_face_uv_inside(inU, inV, half->ob, &tan), 1);
        EXPECT_EQ(ag_face_uv_inside(inU, inV, rest->ob, &tan), 0);
        EXPECT_EQ(ag_face_uv_inside(outU, outV, half->ob, &tan), 0);
        EXPECT_EQ(ag_face_uv_inside(outU, outV, rest->ob, &tan), 1);
        const double want = M_PI * c.r * c.r / 2;
        EXPECT_NEAR(fsplitTestFaceArea(half), want, 1e-5);
        EXPECT_NEAR(fsplitTestFaceArea(rest), 8 - want, 1e-5);
        for (AG_FACE* f : faces)
            EXPECT_LT(fsplitTestOffRectAndCircle(f, c.cx, c.cy, c.r), 2e-6);
        ag_free(&curve);
        fsplitTestFreeRing(face);
    }
}
