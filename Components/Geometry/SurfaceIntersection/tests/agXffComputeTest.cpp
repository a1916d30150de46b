#include "Components/Geometry/SurfaceIntersection/agXffCompute.h"

#include "Components/Geometry/IntersectionCurves/agFfxTedgeCrossings.h"
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"
#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/IntersectionCurves/agSrfRevolve.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agFaceFromCurves.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/SurfaceIntersection/agXffComplete.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"
#include "Components/Geometry/Projection/agUvCurveImage.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using agffxtest::V3;

// A face with a round hole of radius r about C (in the surface, normal N).
void xffComputeTestHole(AG_FACE* f, V3 C, double r, V3 N) {
    int st = 0;
    AG_SPLINE* bs = ag_spline_circle(C.data(), r, N.data(), 3, &st);
    ASSERT_NE(bs, nullptr);
    AG_CURVE* c = ag_curve_from_spline(bs);
    ASSERT_NE(c, nullptr);
    st = 0;
    int r1 = ag_face_add_inner_from_curve(c, f, 1e-7, 1e-7, &st);
    if (r1 == 2) {
        ag_curve_reverse(c);
        st = 0;
        r1 = ag_face_add_inner_from_curve(c, f, 1e-7, 1e-7, &st);
    }
    ASSERT_EQ(r1, 0);
    ag_curve_free(&c);
}

// (u, v) of P on the surface, seeded at seed.
bool xffComputeTestUv(AG_SURFACE* S, const double* P, const double* seed, double* uv) {
    uv[0] = seed[0];
    uv[1] = seed[1];
    int err = 0;
    (void)ag_srf_closest_uv(S, P, uv, &err);
    return err == 0;
}

double xffComputeTestSrfDist(AG_SURFACE* S, const double* P, const double* seed) {
    double uv[2], Q[3];
    if (!xffComputeTestUv(S, P, seed, uv) || ag_srf_point(uv[0], uv[1], S, Q) < 0)
        return 1e9;
    return ag_v_dist(P, Q, 3);
}

// Class of (u, v) on the face (inside when 1 or more).
int xffComputeTestClass(AG_FACE* f, const double* uv) {
    int cls = -4, flag = 0;
    ag_face_classify_uv(f, uv, 1e-7, &cls, nullptr, nullptr, nullptr, nullptr, nullptr, &flag);
    return cls;
}

// The round trip of a face pair's result: both rings of n records that
// pair up with opposite side codes; every edge's 3-D curve on both
// surfaces (1001 samples within tol, the parameter curves' images agree),
// its middle inside both faces, each end on a crossing edge or the edge
// closed.
void xffComputeTestRoundTrip(AG_XFF_HEADER* h, int n, double tol) {
    auto* ra = static_cast<AG_TEDL*>(h->nteAdp);
    auto* rb = static_cast<AG_TEDL*>(h->nteBdp);
    std::vector<AG_TEDL*> A = agffxtest::ring(ra), B = agffxtest::ring(rb);
    ASSERT_EQ(static_cast<int>(A.size()), n);
    ASSERT_EQ(B.size(), A.size());
    auto* SA = static_cast<AG_SURFACE*>(h->fA->srf);
    auto* SB = static_cast<AG_SURFACE*>(h->fB->srf);
    for (size_t k = 0; k < A.size(); ++k) {
        SCOPED_TRACE(k);
        AG_TEDL* a = A[k];
        AG_TEDL* b = B[k];
        ASSERT_NE(a->te, nullptr);
        ASSERT_NE(b->te, nullptr);
        EXPECT_EQ(a->lhs, -b->lhs);
        EXPECT_EQ(a->rhs, -b->rhs);
        // B's record may run the other way (its tedge reversed).
        EXPECT_EQ(std::min(a->V_id0, a->V_id1), std::min(b->V_id0, b->V_id1));
        EXPECT_EQ(std::max(a->V_id0, a->V_id1), std::max(b->V_id0, b->V_id1));
        void* c = a->te->edge != nullptr ? a->te->edge : b->te->edge;
        ASSERT_NE(c, nullptr);
        // Exactly one of the two owns the 3-D curve; the other is its twin.
        EXPECT_NE(a->te->edge != nullptr, b->te->edge != nullptr);
        EXPECT_TRUE(b->te->twin == a->te || a->te->twin == b->te);
        double dom[2];
        ASSERT_EQ(ag_domain(c, dom), 0);
        double worst = 0, worstPc = 0;
        for (int i = 0; i <= 1000; ++i) {
            const double t = dom[0] + (dom[1] - dom[0]) * i / 1000.0;
            double P[3], uvA[2], uvB[2], Q[3];
            ASSERT_EQ(ag_eval_point(t, c, P), 0);
            ASSERT_EQ(ag_eval_point(a->te->revedge != 0 ? -t : t, a->te->pedge, uvA), 0);
            ASSERT_EQ(ag_eval_point(b->te->revedge != 0 ? -t : t, b->te->pedge, uvB), 0);
            worst = std::max(worst, xffComputeTestSrfDist(SA, P, uvA));
            worst = std::max(worst, xffComputeTestSrfDist(SB, P, uvB));
            // The parameter curves' images lie on the 3-D curve (their
            // parameters may slip along it within their own tolerance).
            for (int side = 0; side < 2; ++side) {
                const double* uv = side == 0 ? uvA : uvB;
                ag_srf_point(uv[0], uv[1], side == 0 ? SA : SB, Q);
                double tq = t, R[3];
                int flag = 0;
                ASSERT_NE(ag_curve_closest_param(static_cast<AG_CURVE*>(c), Q, &tq, &flag), 0);
                ag_eval_point(tq, c, R);
                worstPc = std::max(worstPc, ag_v_dist(R, Q, 3));
            }
            if (i == 500) {
                EXPECT_GE(xffComputeTestClass(h->fA, uvA), 1);
                EXPECT_GE(xffComputeTestClass(h->fB, uvB), 1);
            }
        }
        // On both surfaces within the tolerance, free-form fits too; the
        // edge records no looser bound than that (a fit's bound is never
        // recorded below 1.01e-6).
        const double etol = (a->te->edge != nullptr ? a->te : b->te)->e_tol;
        EXPECT_LE(worst, tol);
        EXPECT_LE(etol, std::max(1.01 * tol, 1.01e-6));
        EXPECT_LE(worstPc, 10 * tol);
        double P0[3], P1[3];
        ag_eval_point(dom[0], c, P0);
        ag_eval_point_left(dom[1], c, P1);
        const bool closed = ag_v_dist(P0, P1, 3) <= 1e-6;
        EXPECT_TRUE(closed || (a->ote0 != nullptr || b->ote0 != nullptr));
        EXPECT_TRUE(closed || (a->ote1 != nullptr || b->ote1 != nullptr));
    }
}

// A bicubic patch of two spans each way over [0, 1]^2 with control point
// (i, j) at P(i / 4, j / 4).
template <class F> AG_SURFACE* xffComputeTestBicubic(F&& P) {
    agalgtest::Flat f;
    f.mu = f.mv = 3;
    f.nu = f.nv = 2;
    f.U = {0, 0, 0, 0.5, 1, 1, 1};
    f.V = f.U;
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i) {
            const V3 q = P(i / 4.0, j / 4.0);
            f.P.insert(f.P.end(), q.begin(), q.end());
        }
    return agalgtest::build(f);
}

// A round hole of radius r about (u, v) = C in the face's parameter plane
// (its 3-D image made a hole of the face).
void xffComputeTestUvHole(AG_FACE* f, double cu, double cv, double r) {
    double C[2] = {cu, cv};
    double N[3] = {0, 0, 1};
    int st = 0;
    AG_SPLINE* bs = ag_spline_circle(C, r, N, 2, &st);
    ASSERT_NE(bs, nullptr);
    AG_CURVE* c2 = ag_curve_from_spline(bs);
    st = 0;
    AG_CURVE* c3 = ag_uv_curve_to_srf(static_cast<AG_SURFACE*>(f->srf), c2, 1e-9, &st);
    ag_curve_free(&c2);
    ASSERT_NE(c3, nullptr);
    st = 0;
    int r1 = ag_face_add_inner_from_curve(c3, f, 1e-7, 1e-7, &st);
    if (r1 == 2) {
        ag_curve_reverse(c3);
        st = 0;
        r1 = ag_face_add_inner_from_curve(c3, f, 1e-7, 1e-7, &st);
    }
    ag_curve_free(&c3);
    ASSERT_EQ(r1, 0);
}

struct XffComputeTestRun {
    AG_XFF_HEADER h{};
    int status = 0;
    XffComputeTestRun(AG_FACE* a, AG_FACE* b, double tol) {
        h.id = AG_XFF_HEADER_ID;
        h.fA = a;
        h.fB = b;
        h.ftol = tol;
        (void)ag_xff_compute(&h, &status);
    }
    ~XffComputeTestRun() {
        auto* ra = static_cast<AG_TEDL*>(h.nteAdp);
        auto* rb = static_cast<AG_TEDL*>(h.nteBdp);
        ag_tedl_ring_free(&ra);
        ag_tedl_ring_free(&rb);
    }
    int count() const {
        return static_cast<int>(agffxtest::ring(static_cast<AG_TEDL*>(h.nteAdp)).size());
    }
};

} // namespace

// A plane face (z = 0.5) across a cylinder face: one arc around the
// cylinder, from seam to seam, on both surfaces.
TEST(agXffCompute, PlaneAcrossCylinder) {
    agsweeptest::Rigid lift;
    lift.t[2] = 0.5;
    AG_FACE* A = agffxtest::face(agsweeptest::rectangle(-2, 2, -2, 2, lift), 0, true);
    AG_FACE* B =
        agffxtest::face(agsweeptest::cylinder(1.0, 0.0, 1.0, agsweeptest::Rigid{}), 0, true);
    {
        XffComputeTestRun run(A, B, 1e-6);
        EXPECT_EQ(run.status, 0);
        xffComputeTestRoundTrip(&run.h, 1, 1e-6);
    }
    ag_free(&A);
    ag_free(&B);
}

// A sphere face against a plane face (z = 0.3) whose hole the circle of
// intersection runs through: one arc, from the hole's edge round to it.
TEST(agXffCompute, SphereAgainstPlaneWithHole) {
    agsweeptest::Rigid lift;
    lift.t[2] = 0.3;
    AG_FACE* A = agffxtest::face(agsweeptest::sphere(1.0, agsweeptest::Rigid{}), 0, true);
    AG_FACE* B = agffxtest::face(agsweeptest::rectangle(-2, 2, -2, 2, lift), 0, true);
    xffComputeTestHole(B, {0.95, 0, 0.3}, 0.3, {0, 0, 1});
    {
        XffComputeTestRun run(A, B, 1e-6);
        EXPECT_EQ(run.status, 0);
        xffComputeTestRoundTrip(&run.h, 1, 1e-6);
    }
    ag_free(&A);
    ag_free(&B);
}

// Two bicubic patches with holes: a gently curved sheet (z = f(x, y))
// and a curved wall (x near 0.5) across it, each with a hole the curve of
// intersection runs through. The general path traces the curve; each
// piece between the holes' and the sheet's boundaries comes back.
TEST(agXffCompute, BicubicPatchesWithHoles) {
    AG_SURFACE* sheet = xffComputeTestBicubic([](double u, double v) {
        return V3{u, v, 0.2 * (u - 0.5) * (v - 0.3) + 0.1 * v * v};
    });
    AG_SURFACE* wall = xffComputeTestBicubic([](double u, double v) {
        return V3{0.5 + 0.15 * (v - 0.5) * (v - 0.5) + 0.05 * u, -0.2 + 1.4 * u, -0.5 + v};
    });
    AG_FACE* A = agffxtest::face(sheet, 0, true);
    AG_FACE* B = agffxtest::face(wall, 0, true);
    xffComputeTestUvHole(A, 0.53, 0.5, 0.12);
    {
        XffComputeTestRun run(A, B, 1e-6);
        EXPECT_EQ(run.status, 0);
        xffComputeTestRoundTrip(&run.h, 2, 1e-6);
    }
    ag_free(&A);
    ag_free(&B);
}

namespace {

AG_FACE* xffComputeTestPlaneFace(double z, double half) {
    agsweeptest::Rigid lift;
    lift.t[2] = z;
    return agffxtest::face(agsweeptest::rectangle(-half, half, -half, half, lift), 0, true);
}

AG_FACE* xffComputeTestCylFace() {
    return agffxtest::face(agsweeptest::cylinder(1.0, 0.0, 1.0, agsweeptest::Rigid{}), 0, true);
}

int xffComputeTestStopAll(int) {
    return 0;
}

} // namespace

// Careless and trivial input: nothing comes back, never a hang; careless
// input is reported.
TEST(agXffCompute, CarelessInputGivesNothing) {
    struct Case {
        const char* name;
        int expectStatus;
    };
    AG_FACE* plane = xffComputeTestPlaneFace(0.5, 2);
    AG_FACE* cyl = xffComputeTestCylFace();
    AG_FACE* far = xffComputeTestPlaneFace(5.0, 2);
    AG_FACE* bare =
        agffxtest::face(agsweeptest::rectangle(-2, 2, -2, 2, agsweeptest::Rigid{}), 0, false);
    AG_FACE* nan = xffComputeTestPlaneFace(0.5, 2);
    static_cast<AG_SURFACE*>(nan->srf)->node0->Pw[2] = std::nan("");
    // A second face on the cylinder's own surface: one surface, no curve.
    AG_FACE* twin = ag_face_new(nullptr, nullptr, nullptr, cyl->srf, 0, 0,
                                ag_srf_rect_boundary(static_cast<AG_SURFACE*>(cyl->srf), 1));
    struct Row {
        const char* name;
        AG_FACE* a;
        AG_FACE* b;
        double tol;
        int status;
    } rows[] = {
        {"same face", cyl, cyl, 1e-6, 0},
        {"one surface", cyl, twin, 1e-6, 0},
        {"boxes apart", plane, far, 1e-6, 0},
        {"boxes apart beyond ftol", xffComputeTestPlaneFace(0.5 + 2e-5, 2), plane, 1e-5, 0},
        {"no boundary", bare, cyl, 1e-6, AG_XFF_BAD_INPUT},
        {"not finite", nan, cyl, 1e-6, AG_XFF_BAD_INPUT},
        {"tolerance 0", plane, cyl, 0.0, AG_XFF_BAD_INPUT},
        {"tolerance below 0", plane, cyl, -1e-6, AG_XFF_BAD_INPUT},
        {"tolerance NaN", plane, cyl, std::nan(""), AG_XFF_BAD_INPUT},
        {"first face null", nullptr, cyl, 1e-6, AG_XFF_BAD_INPUT},
        {"second face null", plane, nullptr, 1e-6, AG_XFF_BAD_INPUT},
        {"both faces null", nullptr, nullptr, 1e-6, AG_XFF_BAD_INPUT},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        XffComputeTestRun run(r.a, r.b, r.tol);
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(run.h.nteAdp, nullptr);
        EXPECT_EQ(run.h.nteBdp, nullptr);
    }
    twin->srf = nullptr;
    AG_FACE* extra = rows[3].a;
    for (AG_FACE* f : {plane, cyl, far, bare, nan, twin, extra})
        ag_free(&f);
}

// An interrupt between the engine's phases frees everything and reports.
TEST(agXffCompute, InterruptFreesEverything) {
    AG_SURFACE* sheet = xffComputeTestBicubic([](double u, double v) {
        return V3{u, v, 0.2 * (u - 0.5) * (v - 0.3) + 0.1 * v * v};
    });
    AG_SURFACE* wall = xffComputeTestBicubic([](double u, double v) {
        return V3{0.5 + 0.15 * (v - 0.5) * (v - 0.5) + 0.05 * u, -0.2 + 1.4 * u, -0.5 + v};
    });
    AG_FACE* A = agffxtest::face(sheet, 0, true);
    AG_FACE* B = agffxtest::face(wall, 0, true);
    auto keep = ag_services.progress_check;
    ag_services.progress_check = xffComputeTestStopAll;
    {
        XffComputeTestRun run(A, B, 1e-6);
        EXPECT_EQ(run.status, AG_XFF_INTERRUPTED);
        EXPECT_EQ(run.h.nteAdp, nullptr);
        EXPECT_EQ(run.h.nteBdp, nullptr);
    }
    ag_services.progress_check = keep;
    ag_free(&A);
    ag_free(&B);
}

// Plane against cylinder: the cylinder's routine runs on the swapped pair
// and the edges come back reversed, so the two orders give one curve run
// both ways.
TEST(agXffCompute, PlaneCylinderBothOrders) {
    AG_FACE* plane = xffComputeTestPlaneFace(0.5, 2);
    AG_FACE* cyl = xffComputeTestCylFace();
    XffComputeTestRun pc(plane, cyl, 1e-6);
    XffComputeTestRun cp(cyl, plane, 1e-6);
    ASSERT_EQ(pc.count(), 1);
    ASSERT_EQ(cp.count(), 1);
    auto edgeOf = [](const XffComputeTestRun& r) {
        auto* a = static_cast<AG_TEDL*>(r.h.nteAdp);
        auto* b = static_cast<AG_TEDL*>(r.h.nteBdp);
        return a->te->edge != nullptr ? a->te->edge : b->te->edge;
    };
    void* c1 = edgeOf(pc);
    void* c2 = edgeOf(cp);
    double d1[2], d2[2];
    ag_domain(c1, d1);
    ag_domain(c2, d2);
    for (int i = 1; i < 8; ++i) {
        double P[3], D[3], Q[3], E[3];
        ag_eval_deriv(d1[0] + (d1[1] - d1[0]) * i / 8.0, c1, P, D);
        double t = d2[0];
        int flag = 0;
        ASSERT_NE(ag_curve_closest_param(static_cast<AG_CURVE*>(c2), P, &t, &flag), 0);
        ag_eval_deriv(t, c2, Q, E);
        EXPECT_LE(ag_v_dist(P, Q, 3), 1e-6);
        EXPECT_LT(ag_v_dot(D, E, 3), 0);
    }
    ag_free(&plane);
    ag_free(&cyl);
}

// The same pair without holes: the curve runs from edge to edge of the
// sheet, its traced links crossing patch borders; one edge comes back.
TEST(agXffCompute, BicubicPatchesWithoutHoles) {
    AG_SURFACE* sheet = xffComputeTestBicubic([](double u, double v) {
        return V3{u, v, 0.2 * (u - 0.5) * (v - 0.3) + 0.1 * v * v};
    });
    AG_SURFACE* wall = xffComputeTestBicubic([](double u, double v) {
        return V3{0.5 + 0.15 * (v - 0.5) * (v - 0.5) + 0.05 * u, -0.2 + 1.4 * u, -0.5 + v};
    });
    AG_FACE* A = agffxtest::face(sheet, 0, true);
    AG_FACE* B = agffxtest::face(wall, 0, true);
    {
        XffComputeTestRun run(A, B, 1e-6);
        EXPECT_EQ(run.status, 0);
        xffComputeTestRoundTrip(&run.h, 1, 1e-6);
    }
    ag_free(&A);
    ag_free(&B);
}

// Roles the chain walk can follow: traced roles are kept; an inner point
// that breaks the alternation ends its link and is given again to open the
// next; a link's end counts with its opening point's patches.
TEST(agXffCompute, SegmentRolesAlternate) {
    struct Row {
        const char* name;
        std::vector<int> in, out;
    } rows[] = {
        {"traced", {-2, 1, -1, 2}, {-2, 1, -1, 2}},
        {"trimmed ends", {-3, 1, -1, 1, -1, 3}, {-3, 1, -1, 1, -1, 3}},
        {"inner zeros", {-3, 0, 0, 3}, {-3, 1, -1, 1, -1, 3}},
        {"two openings", {-1, -1, 2}, {-1, 1, -1, 2}},
        {"first not opening", {0, 1}, {-1, 1}},
    };
    int patchKeys[8];
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AG_SSX_POINT* ring = nullptr;
        for (size_t i = 0; i < r.in.size(); ++i) {
            AG_SSX_POINT tmp{};
            tmp.s_e_i = r.in[i];
            tmp.V[0] = static_cast<double>(i);
            tmp.sideA.patch = reinterpret_cast<AG_SNODE*>(&patchKeys[i]);
            AG_SSX_POINT* p = ag_ssx_point_copy(&tmp);
            ASSERT_NE(p, nullptr);
            if (ring == nullptr) {
                ring = p;
                p->next = p->prev = p;
            } else {
                p->next = ring;
                p->prev = ring->prev;
                ring->prev->next = p;
                ring->prev = p;
            }
        }
        AG_PSEG seg{};
        seg.next = seg.prev = &seg;
        seg.ssxd0 = ring;
        ag_ffx_segment_roles(&seg);
        std::vector<int> got;
        AG_SSX_POINT* p = ring;
        do {
            got.push_back(p->s_e_i);
            if (p->s_e_i < 0) {
                EXPECT_EQ(p->next->sideA.patch, p->sideA.patch);
            }
            p = p->next;
        } while (p != ring);
        EXPECT_EQ(got, r.out);
        EXPECT_EQ(seg.ssxd1, ring->prev);
        ag_ssx_point_ring_free(&ring);
    }
}

namespace {

// A random bicubic sheet over [0, 1]^2 (two spans each way, control points
// at the Greville abscissae, so x = u and y = v) whose side y = 0 rises
// above z = 0.3 in its middle and falls below it at both ends: that side
// crosses the plane z = 0.3 twice.
agalgtest::Flat xffComputeTestSheet(std::mt19937& rng) {
    agalgtest::Flat f;
    f.nu = f.nv = 2;
    f.U = {0, 0, 0, 0.5, 1, 1, 1};
    f.V = f.U;
    const double g[5] = {0, 1.0 / 6, 0.5, 5.0 / 6, 1};
    std::uniform_real_distribution<double> r(-0.2, 0.2), s(-0.03, 0.03);
    const double side[5] = {-0.15, 0.1, 0.2, 0.1, -0.15};
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            f.P.insert(f.P.end(), {g[i], g[j], 0.3 + (j == 0 ? side[i] + s(rng) : r(rng))});
    return f;
}

// Distance of P from the sheet's graph to first order (the tests' de Boor).
double xffComputeTestSheetDist(const agalgtest::Flat& f, const double* P) {
    const auto d = agalgtest::deBoor(f, std::clamp(P[0], 0.0, 1.0), std::clamp(P[1], 0.0, 1.0), 1);
    const double s2 = d[1][2] * d[1][2] + d[2][2] * d[2][2];
    return std::fabs(P[2] - d[0][2]) / std::sqrt(1 + s2);
}

} // namespace

// Where a face's side crosses the other surface twice, the stretch between
// the crossings is a shared boundary only when it lies on that surface:
// every record of the result lies on the plane and on the sheet.
TEST(agXffCompute, BoundaryCrossingTwiceMakesNoSharedRecordOffTheSurfaces) {
    std::mt19937 rng(1802);
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE("pair " + std::to_string(trial));
        const agalgtest::Flat fs = xffComputeTestSheet(rng);
        AG_FACE* A = xffComputeTestPlaneFace(0.3, 2);
        AG_FACE* B = agffxtest::face(agalgtest::build(fs), 0, true);
        {
            XffComputeTestRun run(A, B, 1e-6);
            EXPECT_EQ(run.status, 0);
            const std::vector<AG_TEDL*> ra = agffxtest::ring(static_cast<AG_TEDL*>(run.h.nteAdp));
            const std::vector<AG_TEDL*> rb = agffxtest::ring(static_cast<AG_TEDL*>(run.h.nteBdp));
            ASSERT_EQ(ra.size(), rb.size());
            EXPECT_FALSE(ra.empty());
            for (size_t k = 0; k < ra.size(); ++k) {
                void* e = ra[k]->te != nullptr && ra[k]->te->edge != nullptr ? ra[k]->te->edge
                          : rb[k]->te != nullptr                             ? rb[k]->te->edge
                                                                             : nullptr;
                auto* c = static_cast<AG_CURVE*>(e);
                ASSERT_NE(c, nullptr);
                double dom[2];
                ASSERT_EQ(ag_curve_domain(c, dom), 0);
                double worst = 0;
                for (int i = 0; i <= 200; ++i) {
                    double X[3];
                    ASSERT_EQ(ag_eval_point(dom[0] + (dom[1] - dom[0]) * i / 200, c, X), 0);
                    worst =
                        std::max({worst, std::fabs(X[2] - 0.3), xffComputeTestSheetDist(fs, X)});
                }
                EXPECT_LE(worst, 1e-5)
                    << "record " << k << " sides " << ra[k]->lhs << " " << ra[k]->rhs;
            }
        }
        ag_free(&A);
        ag_free(&B);
    }
}

namespace {

// A closed surface cut by the plane z = 0.5: the circle of radius r about
// the z axis in that plane, over the turn from a0 to a1 (radians).
struct XffSeamCase {
    const char* name;
    std::function<AG_SURFACE*()> make;
    double r, a0, a1;
    // Distance of a point from the closed surface, by its implicit form.
    std::function<double(const double*)> off;
};

AG_SURFACE* xffSeamRevolve(double a0, double a1) {
    const double P[3] = {1, 0, -0.5}, Q[3] = {1, 0, 1.5}, A[3] = {0, 0, 0}, U[3] = {0, 0, 1};
    AG_SPLINE* profile = ag_spline_line(P, Q, 3);
    int st = 0;
    AG_SURFACE* s = a1 - a0 >= 2 * M_PI ? ag_srf_revolve(profile, A, U, 1, 0, &st)
                                        : ag_srf_revolve_angles(profile, A, U, a0, a1, 1, 0, &st);
    ag_free(&profile);
    return s;
}

} // namespace

// A plane face across a closed surface's seam: the whole curve comes back,
// in records that lie on both surfaces and whose 3-D curve the A record's
// edge owns, with the plane as A and as B.
TEST(agXffCompute, APlaneAcrossAClosedSurfacesSeamGivesTheWholeCurve) {
    auto cylOff = [](const double* X) { return std::fabs(std::hypot(X[0], X[1]) - 1); };
    const XffSeamCase cases[] = {
        {"cylinder, whole domain",
         [] {
             const double P[3] = {0, 0, -0.5}, Q[3] = {0, 0, 1.5};
             int st = 0;
             return ag_srf_cylinder(P, Q, 1, &st);
         },
         1, 0, 2 * M_PI, cylOff},
        {"full revolve", [] { return xffSeamRevolve(0, 2 * M_PI); }, 1, 0, 2 * M_PI, cylOff},
        {"sphere",
         [] {
             const double C[3] = {0, 0, 0};
             int st = 0;
             return ag_srf_sphere(C, 1, &st);
         },
         std::sqrt(0.75), 0, 2 * M_PI,
         [](const double* X) { return std::fabs(std::hypot(X[0], X[1], X[2]) - 1); }},
        {"cylinder arc -30 to 120 degrees",
         [] { return xffSeamRevolve(-M_PI / 6, 2 * M_PI / 3); }, 1, -M_PI / 6, 2 * M_PI / 3,
         cylOff},
    };
    for (const XffSeamCase& c : cases) {
        for (bool planeFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (planeFirst ? ", plane A" : ", plane B"));
            AG_SURFACE* closed = c.make();
            ASSERT_NE(closed, nullptr);
            // A partial turn's arc runs between the surface's two ends in
            // the turn (u), wherever the construction puts them.
            double a0 = c.a0, a1 = c.a1;
            if (a1 - a0 < 2 * M_PI) {
                double u[2], v[2], P[3], Q[3];
                ASSERT_EQ(ag_srf_domain(closed, u, v), 0);
                ASSERT_GE(ag_srf_point(u[0], v[0], closed, P), 0);
                ASSERT_GE(ag_srf_point(u[1], v[0], closed, Q), 0);
                a0 = std::atan2(P[1], P[0]);
                a1 = std::atan2(Q[1], Q[0]);
                // Counter-clockwise from a0 to a1 over the span asked for.
                if (std::fabs(std::remainder(a1 - a0 - (c.a1 - c.a0), 2 * M_PI)) > 1e-9)
                    std::swap(a0, a1);
                while (a1 < a0)
                    a1 += 2 * M_PI;
                ASSERT_NEAR(a1 - a0, c.a1 - c.a0, 1e-9);
            }
            AG_FACE* plane = xffComputeTestPlaneFace(0.5, 2);
            AG_FACE* round = agffxtest::face(closed, 0, true);
            {
                XffComputeTestRun run(planeFirst ? plane : round, planeFirst ? round : plane,
                                      1e-6);
                EXPECT_EQ(run.status, 0);
                const std::vector<AG_TEDL*> ra =
                    agffxtest::ring(static_cast<AG_TEDL*>(run.h.nteAdp));
                const std::vector<AG_TEDL*> rb =
                    agffxtest::ring(static_cast<AG_TEDL*>(run.h.nteBdp));
                ASSERT_EQ(ra.size(), rb.size());
                EXPECT_FALSE(ra.empty());
                double length = 0;
                std::vector<AG_CURVE*> curves;
                for (size_t k = 0; k < ra.size(); ++k) {
                    SCOPED_TRACE(k);
                    ASSERT_NE(ra[k]->te, nullptr);
                    ASSERT_NE(rb[k]->te, nullptr);
                    // The A record owns the 3-D curve; the B record is its twin.
                    ASSERT_NE(ra[k]->te->edge, nullptr);
                    EXPECT_EQ(rb[k]->te->edge, nullptr);
                    EXPECT_TRUE(rb[k]->te->twin == ra[k]->te || ra[k]->te->twin == rb[k]->te);
                    auto* e = static_cast<AG_CURVE*>(ra[k]->te->edge);
                    curves.push_back(e);
                    double dom[2];
                    ASSERT_EQ(ag_curve_domain(e, dom), 0);
                    double worst = 0, prev[3];
                    for (int i = 0; i <= 1000; ++i) {
                        double X[3];
                        ASSERT_EQ(ag_eval_point(dom[0] + (dom[1] - dom[0]) * i / 1000, e, X), 0);
                        worst = std::max({worst, std::fabs(X[2] - 0.5), c.off(X)});
                        if (i > 0)
                            length += ag_v_dist(prev, X, 3);
                        std::copy_n(X, 3, prev);
                    }
                    EXPECT_LE(worst, 1e-6);
                }
                // Covered once: the records' lengths add up to the arc's,
                // and every point of the true arc lies on a record.
                EXPECT_NEAR(length, c.r * (a1 - a0), 1e-4);
                double gap = 0;
                for (int i = 0; i <= 360; ++i) {
                    const double a = a0 + (a1 - a0) * i / 360;
                    const double X[3] = {c.r * std::cos(a), c.r * std::sin(a), 0.5};
                    double nearest = 1e9;
                    for (AG_CURVE* e : curves) {
                        double t = 0, Y[3];
                        int flag = 0;
                        if (ag_curve_closest_param(e, X, &t, &flag) != 0 &&
                            ag_eval_point(t, e, Y) == 0)
                            nearest = std::min(nearest, ag_v_dist(X, Y, 3));
                    }
                    gap = std::max(gap, nearest);
                }
                EXPECT_LE(gap, 1e-6);
            }
            ag_free(&plane);
            ag_free(&round);
        }
    }
}

// Two whole cylinder faces made by ag_srf_cylinder whose curves cross both
// seams: radius 1 about z against radius r about an axis through the
// origin at angle t to z in the x, z plane. The true curve, by its
// implicit forms: every record's samples lie on both cylinders, and points
// taken around the second cylinder's circles where the first one's
// distance changes sign lie on a record; the records' lengths add up to the
// curve's.
TEST(agXffCompute, CrossingCylinderFacesGiveTheWholeCurveAcrossBothSeams) {
    struct Case {
        const char* name;
        double r, tilt;
    };
    const Case cases[] = {
        {"radius 0.6 at right angles", 0.6, M_PI / 2},
        {"radius 0.5 at 60 degrees", 0.5, M_PI / 3},
        {"radius 0.8 at right angles", 0.8, M_PI / 2},
    };
    for (const Case& c : cases) {
        for (bool swap : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (swap ? ", second cylinder as A" : ""));
            const V3 axis = {std::sin(c.tilt), 0, std::cos(c.tilt)};
            // A frame of the second cylinder: axis, and two unit normals.
            const V3 e1 = {std::cos(c.tilt), 0, -std::sin(c.tilt)}, e2 = {0, 1, 0};
            auto offA = [](const double* X) { return std::hypot(X[0], X[1]) - 1; };
            auto offB = [&](const double* X) {
                const double a = X[0] * axis[0] + X[1] * axis[1] + X[2] * axis[2];
                return std::hypot(X[0] - a * axis[0], X[1] - a * axis[1], X[2] - a * axis[2]) - c.r;
            };
            const double P0[3] = {0, 0, -3}, P1[3] = {0, 0, 3};
            const double Q0[3] = {-3 * axis[0], 0, -3 * axis[2]},
                         Q1[3] = {3 * axis[0], 0, 3 * axis[2]};
            int st = 0;
            AG_SURFACE* sa = ag_srf_cylinder(P0, P1, 1, &st);
            ASSERT_NE(sa, nullptr);
            AG_SURFACE* sb = ag_srf_cylinder(Q0, Q1, c.r, &st);
            ASSERT_NE(sb, nullptr);
            AG_FACE* fa = agffxtest::face(sa, 0, true);
            AG_FACE* fb = agffxtest::face(sb, 0, true);
            {
                XffComputeTestRun run(swap ? fb : fa, swap ? fa : fb, 1e-6);
                EXPECT_EQ(run.status, 0);
                const std::vector<AG_TEDL*> ra =
                    agffxtest::ring(static_cast<AG_TEDL*>(run.h.nteAdp));
                const std::vector<AG_TEDL*> rb =
                    agffxtest::ring(static_cast<AG_TEDL*>(run.h.nteBdp));
                ASSERT_EQ(ra.size(), rb.size());
                ASSERT_FALSE(ra.empty());
                std::vector<AG_CURVE*> curves;
                double length = 0, worst = 0;
                for (size_t k = 0; k < ra.size(); ++k) {
                    SCOPED_TRACE(k);
                    ASSERT_NE(ra[k]->te, nullptr);
                    ASSERT_NE(rb[k]->te, nullptr);
                    ASSERT_NE(ra[k]->te->edge, nullptr);
                    auto* e = static_cast<AG_CURVE*>(ra[k]->te->edge);
                    curves.push_back(e);
                    double dom[2], prev[3];
                    ASSERT_EQ(ag_curve_domain(e, dom), 0);
                    for (int i = 0; i <= 2000; ++i) {
                        double X[3];
                        ASSERT_EQ(ag_eval_point(dom[0] + (dom[1] - dom[0]) * i / 2000, e, X), 0);
                        worst = std::max({worst, std::fabs(offA(X)), std::fabs(offB(X))});
                        if (i > 0)
                            length += ag_v_dist(prev, X, 3);
                        std::copy_n(X, 3, prev);
                    }
                }
                EXPECT_LE(worst, 1e-5);
                // The true curve: around the second cylinder at angle p, the
                // heights s along its axis where the first one's distance
                // changes sign, refined by bisection; its length from the
                // same points in order.
                double gap = 0, want = 0;
                for (double side : {-1.0, 1.0}) {
                    std::vector<V3> loop;
                    for (int i = 0; i <= 720; ++i) {
                        const double p = 2 * M_PI * i / 720;
                        auto at = [&](double s) {
                            V3 X;
                            for (int g = 0; g < 3; ++g)
                                X[g] =
                                    s * axis[g] + c.r * (std::cos(p) * e1[g] + std::sin(p) * e2[g]);
                            return X;
                        };
                        double lo = 0, hi = 3 * side;
                        ASSERT_LT(offA(at(lo).data()) * offA(at(hi).data()), 0);
                        for (int it = 0; it < 80; ++it) {
                            const double mid = 0.5 * (lo + hi);
                            if ((offA(at(mid).data()) < 0) == (offA(at(lo).data()) < 0))
                                lo = mid;
                            else
                                hi = mid;
                        }
                        loop.push_back(at(0.5 * (lo + hi)));
                    }
                    for (size_t i = 1; i < loop.size(); ++i)
                        want += ag_v_dist(loop[i - 1].data(), loop[i].data(), 3);
                    for (const V3& X : loop) {
                        double nearest = 1e9;
                        for (AG_CURVE* e : curves) {
                            double t = 0, Y[3];
                            int flag = 0;
                            if (ag_curve_closest_param(e, X.data(), &t, &flag) != 0 &&
                                ag_eval_point(t, e, Y) == 0)
                                nearest = std::min(nearest, ag_v_dist(X.data(), Y, 3));
                        }
                        gap = std::max(gap, nearest);
                    }
                }
                EXPECT_LE(gap, 1e-5);
                EXPECT_NEAR(length, want, 1e-3 * want);
            }
            ag_free(&fa);
            ag_free(&fb);
        }
    }
}
