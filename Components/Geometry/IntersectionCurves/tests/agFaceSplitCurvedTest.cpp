#include "Components/Geometry/IntersectionCurves/agFaceSplit.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Objects/agBoundary.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Projection/tests/agUvImageTestSupport.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Kernel/agSurface.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

double fscurvTestLoopArea(AG_BOUNDARY* b) {
    double area = 0;
    AG_TEDGE* te = b->te0;
    int guard = 0;
    do {
        auto* pc = static_cast<AG_CURVE*>(te->pedge);
        double d[2], prev[2];
        ag_curve_domain(pc, d);
        ag_eval_point(d[0], pc, prev);
        for (int i = 1; i <= 2048; ++i) {
            double q[2];
            ag_eval_point(d[0] + (d[1] - d[0]) * i / 2048, pc, q);
            area += prev[0] * q[1] - q[0] * prev[1];
            prev[0] = q[0];
            prev[1] = q[1];
        }
        te = te->next;
    } while (te != b->te0 && ++guard < 1000);
    return 0.5 * area;
}

double fscurvTestFaceArea(AG_FACE* f) {
    double a = 0;
    AG_BOUNDARY* b = f->ob;
    int guard = 0;
    do {
        a += fscurvTestLoopArea(b);
        b = b->next;
    } while (b != nullptr && b != f->ob && ++guard < 1000);
    return a;
}

std::vector<AG_FACE*> fscurvTestRing(AG_FACE* face) {
    std::vector<AG_FACE*> out;
    for (AG_FACE* f = face; f != nullptr && out.size() < 100;) {
        out.push_back(f);
        f = f->next;
        if (f == face)
            break;
    }
    return out;
}

void fscurvTestFreeRing(AG_FACE* face) {
    for (AG_FACE* f : fscurvTestRing(face)) {
        f->next = f->prev = nullptr;
        ag_free(&f);
    }
}

AG_FACE* fscurvTestFace(AG_SURFACE* srf) {
    return ag_face_new(nullptr, nullptr, nullptr, srf, 0, 0, ag_srf_rect_boundary(srf, 1));
}

AG_CURVE* fscurvTestCurve(AG_SPLINE* bs) {
    AG_CURVE* c = ag_curve_new(3);
    bs->next = bs->prev = nullptr;
    ag_curve_append_spline(c, bs);
    return c;
}

// Every edge of every face of the ring that has a twin of continuity
// class 1 has it in another face of the ring; seam twins (class -1) stay
// within their face.
void fscurvTestCheckTwins(AG_FACE* face) {
    for (AG_FACE* f : fscurvTestRing(face)) {
        AG_BOUNDARY* b = f->ob;
        do {
            AG_TEDGE* te = b->te0;
            do {
                if (te->twin != nullptr && te->twin != te) {
                    EXPECT_EQ(te->twin->twin, te);
                    if (te->gcon == 1) {
                        EXPECT_NE(te->twin->owner->owner, f);
                    } else if (te->gcon == -1) {
                        EXPECT_EQ(te->twin->owner->owner, f);
                    }
                }
                te = te->next;
            } while (te != b->te0);
            b = b->next;
        } while (b != nullptr && b != f->ob);
    }
}

// The faces of the ring holding (u, v).
std::vector<AG_FACE*> fscurvTestHolders(AG_FACE* face, double u, double v) {
    std::vector<AG_FACE*> out;
    for (AG_FACE* f : fscurvTestRing(face)) {
        int tan = 0;
        if (ag_face_uv_inside(u, v, f->ob, &tan) == 1)
            out.push_back(f);
    }
    return out;
}

} // namespace

TEST(FaceSplitCurved, ACircleAroundACylinderCutsAcrossItsSeamIntoTwoBands) {
    // u runs round the axis on [0, 4] (the seam at u = 0 ~ 4), z = 2 v.
    AG_SURFACE* srf = aguvimg::cylinder();
    AG_FACE* face = fscurvTestFace(srf);
    const double before = fscurvTestFaceArea(face);
    // The circle z = 1 starts a quarter turn past the seam and crosses it.
    const double P[3] = {0, 1, 1}, Q[3] = {-1, 0, 1}, R[3] = {0, -1, 1};
    int st = 0;
    AG_CURVE* curve = fscurvTestCurve(ag_spline_circle_3pt(P, Q, R, 3, &st));
    AG_CRVS_LIST* list = ag_crvs_list_new(nullptr);
    ag_crvs_list_append(list, curve);
    int count = -1, error = 0;
    EXPECT_EQ(ag_face_split_by_crvs(face, list, 1e-6, 1, &count, &error), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(error, 0);
    const std::vector<AG_FACE*> faces = fscurvTestRing(face);
    ASSERT_EQ(faces.size(), 2u);
    // Two bands of half the area each; the curve runs with u, so the band
    // on its left (above) stays the given face.
    EXPECT_NEAR(before, 4, 1e-6);
    for (AG_FACE* f : faces)
        EXPECT_NEAR(fscurvTestFaceArea(f), 2, 1e-6);
    for (double u : {0.05, 1.0, 2.0, 3.0, 3.95}) {
        SCOPED_TRACE(u);
        const std::vector<AG_FACE*> above = fscurvTestHolders(face, u, 0.75);
        const std::vector<AG_FACE*> below = fscurvTestHolders(face, u, 0.25);
        ASSERT_EQ(above.size(), 1u);
        ASSERT_EQ(below.size(), 1u);
        EXPECT_EQ(above[0], face);
        EXPECT_EQ(below[0], faces[1]);
    }
    fscurvTestCheckTwins(face);
    ag_free(&list);
    fscurvTestFreeRing(face);
}

TEST(FaceSplitCurved, ALatitudeCircleCutsTheCapOffASphere) {
    // u round the axis on [0, 4], v from the south pole (0) to the north (2).
    AG_SURFACE* srf = aguvimg::sphere();
    AG_FACE* face = fscurvTestFace(srf);
    const double before = fscurvTestFaceArea(face);
    const double P[3] = {0, 0.8, 0.6}, Q[3] = {-0.8, 0, 0.6}, R[3] = {0, -0.8, 0.6};
    int st = 0;
    AG_CURVE* curve = fscurvTestCurve(ag_spline_circle_3pt(P, Q, R, 3, &st));
    int newFaces = -1, slits = -1, error = 0;
    EXPECT_EQ(ag_face_split_by_crv_pair(face, curve, nullptr, 0, 1e-6, 1, &newFaces, &slits,
                                        &error),
              1);
    EXPECT_EQ(newFaces, 1);
    EXPECT_EQ(slits, 0);
    const std::vector<AG_FACE*> faces = fscurvTestRing(face);
    ASSERT_EQ(faces.size(), 2u);
    // The cap (left of the curve, which runs with u) is the given face; its
    // (u, v) area is 4 (2 - v) with v the circle's latitude parameter.
    double vlat = -1;
    AG_TEDGE* te = face->ob->te0;
    do {
        if (te->gcon == 1) {
            double S[2];
            ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), 0, S);
            vlat = S[1];
        }
        te = te->next;
    } while (te != face->ob->te0);
    ASSERT_GT(vlat, 1);
    ASSERT_LT(vlat, 2);
    EXPECT_NEAR(fscurvTestFaceArea(face), 4 * (2 - vlat), 1e-6);
    EXPECT_NEAR(fscurvTestFaceArea(face) + fscurvTestFaceArea(faces[1]), before, 1e-6);
    // Sample points: the cap holds exactly the points above z = 0.6.
    for (double u = 0.1; u < 4; u += 0.45)
        for (double v = 0.1; v < 2; v += 0.15) {
            double X[3];
            ASSERT_GE(ag_srf_eval_point(u, v, srf, X), 0);
            if (std::fabs(X[2] - 0.6) < 0.01)
                continue;
            const std::vector<AG_FACE*> in = fscurvTestHolders(face, u, v);
            ASSERT_EQ(in.size(), 1u) << u << "," << v;
            EXPECT_EQ(in[0] == face, X[2] > 0.6) << u << "," << v;
        }
    fscurvTestCheckTwins(face);
    ag_free(&curve);
    fscurvTestFreeRing(face);
}

TEST(FaceSplitCurved, AMeridianRunningIntoThePoleHangsFromIt) {
    AG_SURFACE* srf = aguvimg::sphere();
    AG_FACE* face = fscurvTestFace(srf);
    const double before = fscurvTestFaceArea(face);
    // From the equator up to the north pole along u = 1.
    const double s45 = std::sqrt(0.5);
    const double P[3] = {0, 1, 0}, Q[3] = {0, s45, s45}, R[3] = {0, 0, 1};
    int st = 0;
    AG_CURVE* curve = fscurvTestCurve(ag_spline_arc_3pt(P, Q, R, 3, &st));
    int newFaces = -1, slits = -1, error = 0;
    EXPECT_EQ(ag_face_split_by_crv_pair(face, curve, nullptr, 0, 1e-6, 1, &newFaces, &slits,
                                        &error),
              0);
    EXPECT_EQ(newFaces, 0);
    EXPECT_EQ(slits, 1);
    EXPECT_EQ(error, 0);
    // One loop: the pole side cut at u = 1, the slit going down and back.
    EXPECT_TRUE(face->next == nullptr || face->next == face);
    ASSERT_TRUE(face->ob->next == nullptr || face->ob->next == face->ob);
    int poleParts = 0, slitEdges = 0;
    double poleLength = 0;
    AG_TEDGE* te = face->ob->te0;
    do {
        auto* pc = static_cast<AG_CURVE*>(te->pedge);
        double S[2], E[2], d[2];
        ag_curve_end_point(pc, 0, S);
        ag_curve_end_point(pc, 1, E);
        ag_curve_domain(pc, d);
        if (S[1] == 2 && E[1] == 2) {
            ++poleParts;
            // The pole side runs on its u range, so its parts do too.
            EXPECT_NEAR(d[1] - d[0], std::fabs(E[0] - S[0]), 1e-12);
            poleLength += d[1] - d[0];
        }
        if (te->gcon == -2) {
            ++slitEdges;
            EXPECT_NEAR(S[0], 1, 1e-6);
            EXPECT_NEAR(E[0], 1, 1e-6);
            EXPECT_EQ(std::max(S[1], E[1]), 2);
        }
        te = te->next;
    } while (te != face->ob->te0);
    EXPECT_EQ(poleParts, 2);
    EXPECT_NEAR(poleLength, 4, 1e-12);
    EXPECT_EQ(slitEdges, 2);
    EXPECT_NEAR(fscurvTestFaceArea(face), before, 1e-6);
    for (const auto& p : {std::array<double, 2>{0.95, 1.5}, std::array<double, 2>{1.05, 1.5},
                          std::array<double, 2>{1, 0.5}, std::array<double, 2>{3, 1.9}})
        EXPECT_EQ(fscurvTestHolders(face, p[0], p[1]).size(), 1u) << p[0] << "," << p[1];
    ag_free(&curve);
    fscurvTestFreeRing(face);
}

TEST(FaceSplitCurved, AMeridianFromPoleToPoleSplitsTheSphereFace) {
    // The meridian u = 1 from the south pole to the north pole, given in
    // 3-D and as the (u, v) line.
    for (bool inUv : {false, true}) {
        SCOPED_TRACE(inUv);
        AG_SURFACE* srf = aguvimg::sphere();
        AG_FACE* face = fscurvTestFace(srf);
        AG_CRVS_LIST* list = ag_crvs_list_new(nullptr);
        int count = -1, error = 0;
        if (inUv) {
            const double a[2] = {1, 0}, b[2] = {1, 2};
            ag_crvs_list_append(list, ag_curve_line_on(0, 1, a, b, 2));
            EXPECT_EQ(ag_face_split_by_pcrvs(face, list, 1e-6, &count, &error), 1);
        } else {
            const double P[3] = {0, 0, -1}, Q[3] = {0, 1, 0}, R[3] = {0, 0, 1};
            int st = 0;
            ag_crvs_list_append(list, fscurvTestCurve(ag_spline_arc_3pt(P, Q, R, 3, &st)));
            EXPECT_EQ(ag_face_split_by_crvs(face, list, 1e-6, 1, &count, &error), 1);
        }
        EXPECT_EQ(count, 1);
        EXPECT_EQ(error, 0);
        const std::vector<AG_FACE*> faces = fscurvTestRing(face);
        ASSERT_EQ(faces.size(), 2u);
        // The curve runs up (with v): the given face is on its left, u < 1.
        EXPECT_NEAR(fscurvTestFaceArea(face), 2, 1e-6);
        EXPECT_NEAR(fscurvTestFaceArea(faces[1]), 6, 1e-6);
        for (double v : {0.05, 1.0, 1.95}) {
            EXPECT_EQ(fscurvTestHolders(face, 0.5, v), std::vector<AG_FACE*>{face});
            EXPECT_EQ(fscurvTestHolders(face, 2.5, v), std::vector<AG_FACE*>{faces[1]});
        }
        fscurvTestCheckTwins(face);
        ag_free(&list);
        fscurvTestFreeRing(face);
    }
}
