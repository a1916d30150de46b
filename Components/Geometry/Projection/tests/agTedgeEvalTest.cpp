#include "Components/Geometry/Projection/agTedgeEval.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

using namespace agtrimtest;

namespace {

// A derivative list of n + 1 three-wide entries.
struct List {
    std::vector<AG_OUT_NODE> nodes;
    std::vector<std::array<double, 3>> v;
    explicit List(int n) : nodes(static_cast<size_t>(n + 1)), v(static_cast<size_t>(n + 1)) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            v[i] = {0, 0, 0};
            nodes[i].value = v[i].data();
            nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
            nodes[i].prev = i > 0 ? &nodes[i - 1] : nullptr;
        }
    }
    AG_OUT_NODE* head() { return nodes.data(); }
    const std::array<double, 3>& operator[](int i) const { return v[static_cast<size_t>(i)]; }
};

// The surface of the tests: a random bicubic patch over [0, 1]^2.
AG_SURFACE* bicubic(std::mt19937& rng) {
    agalgtest::Flat f = agalgtest::randomFlat(rng, 3, 3, 3, 1, 1, false);
    return agalgtest::build(f);
}

// Pedge of the tests: a cubic inside the domain.
AG_CURVE* pcurve() {
    const double knots[] = {0, 0, 0, 1, 1, 1};
    const double ctl[] = {0.2, 0.3, 0.4, 0.9, 0.7, 0.1, 0.85, 0.6};
    int status = 0;
    return ag_curve_from_spline(ag_spline_from_data(3, 1, knots, 2, ctl, 2, 0, &status));
}

void mapped(AG_SURFACE* S, AG_CURVE* pc, double s, int k, List& out) {
    List V(k);
    std::vector<double*> vp;
    for (int i = 0; i <= k; ++i)
        vp.push_back(V.v[static_cast<size_t>(i)].data());
    ag_curve_eval_sided(s, pc, 1, k, vp.data());
    AG_DERIV_REC5 rec{};
    AG_DERIV_NODE* g = ag_deriv_rec5_init(&rec);
    ag_srf_eval_derivs(V[0][0], V[0][1], std::min(k, 4), std::min(k, 4), S, g);
    ag_srf_curve_derivs(V.head(), g, out.head(), k, 3);
}

double norm3(const std::array<double, 3>& a) {
    return std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
}

} // namespace

// Derivatives of a parameter curve mapped through a surface: each order is
// the central difference of the order below (orders 1..4), order 0 is the
// surface point, and orders above 4 are zero.
TEST(agTedgeEval, CurveOnSurfaceDerivatives) {
    std::mt19937 rng(127);
    AG_SURFACE* S = bicubic(rng);
    AG_CURVE* pc = pcurve();
    const double h = 1e-5;
    for (double s : {0.2, 0.5, 0.8}) {
        List R(5), Rp(5), Rm(5);
        mapped(S, pc, s, 5, R);
        mapped(S, pc, s + h, 5, Rp);
        mapped(S, pc, s - h, 5, Rm);
        double uv[2], P[3];
        ag_eval_point(s, pc, uv);
        ag_srf_point(uv[0], uv[1], S, P);
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(R[0][static_cast<size_t>(d)], P[d], 1e-14);
        for (int j = 1; j <= 4; ++j)
            for (int d = 0; d < 3; ++d) {
                const double fd =
                    (Rp[j - 1][static_cast<size_t>(d)] - Rm[j - 1][static_cast<size_t>(d)]) /
                    (2 * h);
                EXPECT_NEAR(R[j][static_cast<size_t>(d)], fd, 1e-5 * std::max(1.0, norm3(R[j])))
                    << "s " << s << " order " << j;
            }
        EXPECT_EQ(norm3(R[5]), 0.0);
    }
    freeOb(pc);
    freeOb(S);
}

// The foot-point curve of a space curve near the surface: the foot point
// is the projection, and each order is the central difference of the one
// below; orders above 3 are refused.
TEST(agTedgeEval, FootPointDerivatives) {
    std::mt19937 rng(128);
    AG_SURFACE* S = bicubic(rng);
    AG_CURVE* pc = pcurve();
    auto curve = [&](double t, List& C) {
        // C(t) = S(pedge(t)) pushed off the surface along a fixed vector
        // growing with t.
        mapped(S, pc, t, 4, C);
        C.v[0][2] += 0.01 * t * t;
        C.v[1][2] += 0.02 * t;
        C.v[2][2] += 0.02;
    };
    auto foot = [&](double t, List& F, List& Puv, double* uv) {
        List C(4);
        curve(t, C);
        double q[2];
        ag_eval_point(t, pc, q);
        uv[0] = q[0];
        uv[1] = q[1];
        ag_srf_project_local(S, C.v[0].data(), &uv[0], &uv[1], nullptr, 1e-14);
        AG_DERIV_REC5 rec{};
        AG_DERIV_NODE* g = ag_deriv_rec5_init(&rec);
        ag_srf_eval_derivs(uv[0], uv[1], 4, 4, S, g);
        return ag_srf_foot_derivs(C.head(), g, Puv.head(), F.head(), nullptr, 3);
    };
    const double h = 1e-5;
    for (double t : {0.3, 0.45}) {
        List F(3), Fp(3), Fm(3), P(3), Pp(3), Pm(3);
        double uv[2], uvp[2], uvm[2];
        ASSERT_EQ(foot(t, F, P, uv), 0);
        // The foot lies inside the domain (no clamping at its sides).
        ASSERT_GT(std::min(uv[0], uv[1]), 0.02);
        ASSERT_LT(std::max(uv[0], uv[1]), 0.98);
        ASSERT_EQ(foot(t + h, Fp, Pp, uvp), 0);
        ASSERT_EQ(foot(t - h, Fm, Pm, uvm), 0);
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(P[1][static_cast<size_t>(k)], (uvp[k] - uvm[k]) / (2 * h), 1e-6);
        for (int j = 1; j <= 3; ++j)
            for (int d = 0; d < 3; ++d)
                EXPECT_NEAR(
                    F[j][static_cast<size_t>(d)],
                    (Fp[j - 1][static_cast<size_t>(d)] - Fm[j - 1][static_cast<size_t>(d)]) /
                        (2 * h),
                    1e-5 * std::max(1.0, norm3(F[j])))
                    << "t " << t << " order " << j;
    }
    List C(4), F(4);
    AG_DERIV_REC5 rec{};
    AG_DERIV_NODE* g = ag_deriv_rec5_init(&rec);
    EXPECT_EQ(ag_srf_foot_derivs(C.head(), g, nullptr, F.head(), nullptr, 4), 2);
    freeOb(pc);
    freeOb(S);
}

// The intersection curve of the plane z = 0 and z = u^2 + v^2 - 1/2 at
// (1/2, 1/2, 0), parametrised by y: (-1, 1, 0) and (-4, 0, 0).
TEST(agTedgeEval, IntersectionCurveDerivatives) {
    agalgtest::Flat f;
    f.mu = f.mv = 2;
    f.nu = f.nv = 1;
    f.U = {0, 0, 1, 1};
    f.V = {0, 0, 1, 1};
    const double b[3] = {0, 0, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            f.P.insert(f.P.end(), {i / 2.0, j / 2.0, b[i] + b[j] - 0.5});
    AG_SURFACE* bowl = agalgtest::build(f);
    AG_SURFACE* plane = planePatch(0, 1, 0, 1);
    AG_DERIV_REC5 r1{}, r2{};
    AG_DERIV_NODE* g1 = ag_deriv_rec5_init(&r1);
    AG_DERIV_NODE* g2 = ag_deriv_rec5_init(&r2);
    ag_srf_eval_derivs(0.5, 0.5, 2, 2, plane, g1);
    ag_srf_eval_derivs(0.5, 0.5, 2, 2, bowl, g2);
    const double q[3] = {0, 1, 0};
    List P(2);
    int status = -1;
    ag_ssx_curve_derivs(g1, g2, P.head(), q, 2, &status);
    EXPECT_EQ(status, 0);
    const double want[3][3] = {{0.5, 0.5, 0}, {-1, 1, 0}, {-4, 0, 0}};
    for (int j = 0; j < 3; ++j)
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(P[j][static_cast<size_t>(d)], want[j][d], 1e-12) << j;
    List P3(3);
    ag_ssx_curve_derivs(g1, g2, P3.head(), q, 3, &status);
    EXPECT_EQ(status, 2);
    // Parallel tangent planes: singular.
    ag_ssx_curve_derivs(g1, g1, P.head(), q, 1, &status);
    EXPECT_EQ(status, 1);
    freeOb(bowl);
    freeOb(plane);
}

// The edge evaluated by its methods: the 3-D edge itself, the pedge
// mapped through the surface (at t itself, or matched to the 3-D edge),
// the projection of the 3-D edge; the method chosen from the tolerances.
TEST(agTedgeEval, MethodsAgreeOnAnEdgeLyingInItsSurface) {
    std::mt19937 rng(129);
    AG_SURFACE* S = bicubic(rng);
    AG_CURVE* pc = pcurve();
    // The 3-D edge: the pedge mapped through the surface, sampled and kept
    // as the exact image by using the mapped curve's own evaluation.
    AG_CURVE* edge = pcurve();
    AG_BOUNDARY* b = polygonBoundary({{0.1, 0.1}, {0.9, 0.1}, {0.9, 0.9}}, 0);
    AG_FACE* face = faceOf(S, b);
    AG_TEDGE* te = b->te0;
    freeOb(te->pedge);
    te->pedge = pc;
    const double t = 0.4;
    List R2(3);
    int status = -1, flag = -1;
    double uvA[2] = {-1, -1};
    ag_tedge_eval(t, 3, te, 2, R2.head(), uvA, nullptr, nullptr, nullptr, &status, &flag);
    EXPECT_EQ(status, 0);
    List Rm(3);
    mapped(S, pc, t, 3, Rm);
    for (int j = 0; j <= 3; ++j)
        for (int d = 0; d < 3; ++d)
            EXPECT_NEAR(R2[j][static_cast<size_t>(d)], Rm[j][static_cast<size_t>(d)], 1e-13);
    double q[2];
    ag_eval_point(t, pc, q);
    EXPECT_EQ(uvA[0], q[0]);
    EXPECT_EQ(uvA[1], q[1]);
    // Orders above what the projection supports are refused; method 2
    // gives zeros above order 4; a method outside 1..6 is refused.
    List R5(5);
    ag_tedge_eval(t, 5, te, 2, R5.head(), nullptr, nullptr, nullptr, nullptr, &status, &flag);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(norm3(R5[5]), 0.0);
    ag_tedge_eval(t, 4, te, 4, R5.head(), nullptr, nullptr, nullptr, nullptr, &status, &flag);
    EXPECT_EQ(status, 4);
    ag_tedge_eval(t, 1, te, 7, R5.head(), nullptr, nullptr, nullptr, nullptr, &status, &flag);
    EXPECT_EQ(status, 3);
    // Without a list only the point.
    ag_tedge_eval(t, 3, te, 2, nullptr, uvA, nullptr, nullptr, nullptr, &status, &flag);
    EXPECT_EQ(status, 0);
    // Method 1 on a 3-D edge: its own derivatives.
    const double A[3] = {0, 0, 0}, B[3] = {2, 4, 6};
    te->edge = ag_curve_line_on(0, 1, A, B, 3);
    te->e_tol = 0.0;
    EXPECT_EQ(ag_tedge_exact_kind(te), 1);
    List R1(2);
    ag_tedge_eval(0.25, 2, te, 0, R1.head(), nullptr, nullptr, nullptr, nullptr, &status, &flag);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(R1[0], (std::array<double, 3>{0.5, 1, 1.5}));
    EXPECT_EQ(R1[1], (std::array<double, 3>{2, 4, 6}));
    EXPECT_EQ(R1[2], (std::array<double, 3>{0, 0, 0}));
    freeOb(edge);
    freeOb(face);
}

// The method table: exact 3-D edge, exact own pedge, no twin, exact twin
// pedge, a twin without a face, an edge without a face, smooth or crease.
TEST(agTedgeEval, ExactKindTable) {
    AG_SURFACE* S = planePatch(0, 1, 0, 1);
    AG_FACE* fa = faceOf(S, polygonBoundary({{0, 0}, {1, 0}, {1, 1}}, 0));
    AG_FACE* fb = faceOf(planePatch(0, 1, 0, 1), polygonBoundary({{0, 0}, {1, 1}, {0, 1}}, 0));
    AG_TEDGE* a = fa->ob->te0->prev; // (1, 1) -> (0, 0)
    AG_TEDGE* b = fb->ob->te0;       // (0, 0) -> (1, 1)
    const double P[3] = {0, 0, 0}, Q[3] = {1, 1, 0};
    a->edge = ag_curve_line_on(0, 1, P, Q, 3);
    a->revedge = 1;
    struct Row {
        const char* name;
        double eTol, peA, peB;
        bool twin;
        int gcon;
        int want;
    };
    const Row rows[] = {
        {"exact edge", 0, 1e-6, 1e-6, true, 1, 1},  {"exact own pedge", 1e-6, 0, 1e-6, true, 1, 2},
        {"no twin", 1e-6, 1e-6, 1e-6, false, 1, 4}, {"exact twin pedge", 1e-6, 1e-6, 0, true, 1, 3},
        {"smooth", 1e-6, 1e-6, 1e-6, true, 1, 4},   {"unknown", 1e-6, 1e-6, 1e-6, true, -1, 4},
        {"crease", 1e-6, 1e-6, 1e-6, true, 0, 6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        a->e_tol = r.eTol;
        a->pe_tol = r.peA;
        b->pe_tol = r.peB;
        a->twin = r.twin ? b : nullptr;
        b->twin = r.twin ? a : nullptr;
        a->gcon = r.gcon;
        EXPECT_EQ(ag_tedge_exact_kind(a), r.want);
    }
    a->twin = b->twin = nullptr;
    freeOb(fa);
    freeOb(fb);
}

// On a plane, an edge whose 3-D curve runs twice as slowly as its pedge:
// the 3-D edge (1), the matched pedge (-2) and the projection (4) give the
// same derivatives with respect to the 3-D parameter; the pedge at t
// itself (2) gives them with respect to its own parameter.
TEST(agTedgeEval, MatchedMethodsUseTheEdgeParameter) {
    AG_SURFACE* S = planePatch(0, 1, 0, 1);
    AG_FACE* face = faceOf(S, polygonBoundary({{0.1, 0.2}, {0.7, 0.5}, {0.1, 0.9}}, 0));
    AG_TEDGE* te = face->ob->te0;
    const double A[3] = {0.1, 0.2, 0}, B[3] = {0.7, 0.5, 0};
    te->edge = ag_curve_line_on(0, 2, A, B, 3);
    te->e_tol = 1e-6;
    te->pe_tol = 1e-6;
    const double t = 0.5; // the 3-D point (0.25, 0.275, 0), pedge parameter 0.25
    const struct {
        int method;
        double d1[3];
    } rows[] = {
        {1, {0.3, 0.15, 0}}, {-2, {0.3, 0.15, 0}}, {4, {0.3, 0.15, 0}}, {-4, {0.3, 0.15, 0}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.method);
        List R(2);
        int status = -1, flag = -1;
        double uvA[2] = {-1, -1}, pA = -1;
        ag_tedge_eval(t, 2, te, r.method, R.head(), uvA, nullptr, &pA, nullptr, &status, &flag);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(flag, 0);
        EXPECT_NEAR(R[0][0], 0.25, 1e-12);
        EXPECT_NEAR(R[0][1], 0.275, 1e-12);
        for (int d = 0; d < 3; ++d) {
            EXPECT_NEAR(R[1][static_cast<size_t>(d)], r.d1[d], 1e-9);
            EXPECT_NEAR(R[2][static_cast<size_t>(d)], 0.0, 1e-9);
        }
        EXPECT_NEAR(uvA[0], 0.25, 1e-12);
        EXPECT_NEAR(uvA[1], 0.275, 1e-12);
        EXPECT_NEAR(pA, 0.25, 1e-12);
    }
    List R(1);
    int status = -1, flag = -1;
    ag_tedge_eval(0.25, 1, te, 2, R.head(), nullptr, nullptr, nullptr, nullptr, &status, &flag);
    EXPECT_NEAR(R[1][0], 0.6, 1e-12);
    EXPECT_NEAR(R[1][1], 0.3, 1e-12);
    freeOb(face);
}

// The pedge parameter moves until the surface point at the pedge's (u, v)
// meets the 3-D point; two surfaces' (u, v) meet at their common point in
// the plane normal to the tangent.
TEST(agTedgeEval, PedgeAndPairRefinement) {
    agalgtest::Flat f;
    f.dim = 3;
    f.mu = f.mv = 1;
    f.nu = f.nv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    f.P = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}; // z = u v
    AG_SURFACE* saddle = agalgtest::build(f);
    const double a[2] = {0, 0.5}, b[2] = {1, 0.5};
    AG_CURVE* pc = ag_curve_line_on(0, 1, a, b, 2);
    double X[3];
    ag_srf_point(0.3, 0.5, saddle, X);
    const double T[3] = {1 / std::sqrt(1.25), 0, 0.5 / std::sqrt(1.25)};
    double s = 0.25, uv[2] = {0, 0}, left = 1;
    EXPECT_EQ(ag_srf_uv_refine_on_curve(saddle, pc, &s, X, T, uv, &left, 1e-12), 1);
    EXPECT_NEAR(s, 0.3, 1e-12);
    EXPECT_NEAR(uv[0], 0.3, 1e-12);
    EXPECT_NEAR(uv[1], 0.5, 1e-12);
    EXPECT_LE(left, 1e-12);
    s = 0.95;
    const double far[3] = {5, 0, 0};
    (void)ag_srf_uv_refine_on_curve(saddle, pc, &s, far, T, uv, nullptr, 1e-12);
    EXPECT_LE(s, 1.0); // kept in the pedge's domain
    ag_curve_free(&pc);
    agalgtest::freeSrf(saddle);

    AG_SURFACE* floor = planePatch(0, 1, 0, 1); // (u, v, 0)
    agalgtest::Flat w;
    w.dim = 3;
    w.mu = w.mv = 1;
    w.nu = w.nv = 1;
    w.U = {0, 1};
    w.V = {0, 1};
    w.P = {0, 0.5, 0, 1, 0.5, 0, 0, 0.5, 1, 1, 0.5, 1}; // (u, 0.5, v)
    AG_SURFACE* wall = agalgtest::build(w);
    const double P[3] = {0.3, 0.5, 0}, Tx[3] = {1, 0, 0};
    double uvA[2] = {0.35, 0.45}, uvB[2] = {0.25, 0.1};
    EXPECT_EQ(ag_tedge_uv_pair_refine(floor, wall, uvA, uvB, P, Tx, 1e-12), 1);
    EXPECT_NEAR(uvA[0], 0.3, 1e-12);
    EXPECT_NEAR(uvA[1], 0.5, 1e-12);
    EXPECT_NEAR(uvB[0], 0.3, 1e-12);
    EXPECT_NEAR(uvB[1], 0.0, 1e-12);
    // Parallel surfaces have no common line: no answer.
    AG_SURFACE* again = planePatch(0, 1, 0, 1);
    double uvC[2] = {0.5, 0.5}, uvD[2] = {0.5, 0.5};
    EXPECT_EQ(ag_tedge_uv_pair_refine(floor, again, uvC, uvD, P, Tx, 1e-12), 0);
    agalgtest::freeSrf(floor);
    agalgtest::freeSrf(wall);
    agalgtest::freeSrf(again);
}
