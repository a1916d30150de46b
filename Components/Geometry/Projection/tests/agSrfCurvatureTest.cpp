/*
 * Checks curvature results on parametric surfaces against answers obtained another way: closed
 * forms for plane, sphere, cylinder, torus and saddle, and Gaussian and mean curvature from
 * separately computed derivatives for random patches. Surface tests go through one helper that
 * builds an evaluation request, runs the curvature call and hands back its outputs by value. The
 * two direction solvers are also driven directly with fundamental form coefficients, so that their
 * special cases can be hit exactly. Expected signs follow the surface normal, and the integer
 * result is the sign of the Gaussian curvature, with 0 also covering points that yield no answer.
 */
#include "Components/Geometry/Projection/agSrfCurvature.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

using namespace agalgtest;

namespace {

// The curvatures, status and result start at values no test here expects, so an output that the
// call leaves unwritten fails its check instead of passing by luck.
struct CurvOut {
    double k[2] = {9, 9};
    double pdir[2][3] = {};
    double puv[2][2] = {};
    double adir[2][3] = {};
    double auv[2][2] = {};
    double P[3] = {}, Su[3] = {}, Sv[3] = {}, n[3] = {};
    int status = -7;
    int result = -7;
};

// The request is given pointers into o, so after the curvature call the tests can read the point
// and normal from the same evaluation. They need that normal because reversing it flips the sign
// of both curvatures.
CurvOut curvAt(AG_SURFACE* S, double u, double v, AG_SURFACE* direct = nullptr) {
    CurvOut o;
    double uv[2] = {u, v};
    AG_SRF_EVAL_REQ req;
    ag_srf_eval_req_init(S, uv, o.P, o.Su, o.Sv, o.n, nullptr, nullptr, &req);
    o.result = ag_srf_curvature(&req, direct, o.k, o.pdir, o.puv, o.adir, o.auv, &o.status);
    return o;
}

double curvDot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The fundamental forms from the test's own de Boor derivatives.
struct Forms {
    // E, F, G are the dot products of the first derivatives; L, M, N are the second derivatives
    // uu, uv, vv projected on the unit normal.
    double E, F, G, L, M, N;
};

// The derivatives come from the flat description rather than the built surface, so the reference
// does not share the evaluator under test. Su and Sv must not be parallel, since their cross
// product is divided by its length.
Forms formsOf(const Flat& f, double u, double v) {
    const auto d = deBoor(f, u, v, 2);
    const double *Su = d[1].data(), *Sv = d[2].data();
    double n[3] = {Su[1] * Sv[2] - Su[2] * Sv[1], Su[2] * Sv[0] - Su[0] * Sv[2],
                   Su[0] * Sv[1] - Su[1] * Sv[0]};
    const double len = std::sqrt(curvDot(n, n));
    for (double& c : n)
        c /= len;
    return {curvDot(Su, Su),         curvDot(Su, Sv),         curvDot(Sv, Sv),
            curvDot(n, d[3].data()), curvDot(n, d[4].data()), curvDot(n, d[5].data())};
}

} // namespace

TEST(SrfCurvature, AnalyticShapesMatchClosedForms) {
    const double r = 1.5, R = 3.0, tube = 0.75;
    // The edges (2, 0, 1) and (0, 3, 0) are perpendicular and the fourth corner is their sum, so
    // this is a flat rectangle and the parameter axes can serve as principal directions.
    AG_SURFACE* plane = agshapes::bilinear({0, 0, 0, 2, 0, 1, 0, 3, 0, 2, 3, 1}, 1);
    AG_SURFACE* sphere = agshapes::revolve(agshapes::arcs(0, 0, r, -M_PI / 2, 2), 4, false);
    AG_SURFACE* cylinder = agshapes::revolve(agshapes::line(r, -1, r, 2), 2, true);
    AG_SURFACE* torus = agshapes::revolve(agshapes::arcs(R, 0, tube, 0, 4), 5, false);
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(sphere, nullptr);
    ASSERT_NE(cylinder, nullptr);
    ASSERT_NE(torus, nullptr);
    // Fractions strictly between 0 and 1 keep the samples off the ends of the domain; the lower v
    // end of the sphere is a pole, where Su vanishes.
    const double fr[] = {0.07, 0.3, 0.55, 0.81};

    for (double a : fr)
        for (double b : fr) {
            SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
            double dom[4];

            // Plane: no curvature, no asymptotic direction, the axes as
            // principal directions.
            CurvOut o = curvAt(plane, a, b);
            EXPECT_EQ(o.result, 0);
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(o.k[0], 0.0);
            EXPECT_EQ(o.k[1], 0.0);
            EXPECT_EQ(o.puv[0][0], 1.0);
            EXPECT_EQ(o.puv[1][1], 1.0);
            EXPECT_EQ(o.auv[0][0], 0.0);
            EXPECT_EQ(o.auv[0][1], 0.0);

            // Sphere: both curvatures -n.(P - centre)/r^2 = +-1/r.
            ag_domain(sphere, dom);
            o = curvAt(sphere, dom[0] + a * (dom[2] - dom[0]), dom[1] + b * (dom[3] - dom[1]));
            // With the centre at the origin and an outward normal, n.P is 1.5, which gives -1.5 /
            // 2.25 = -0.667, or -1/r.
            const double ks = -curvDot(o.n, o.P) / (r * r);
            EXPECT_NEAR(std::fabs(ks), 1 / r, 1e-12);
            EXPECT_NEAR(o.k[0], ks, 1e-12);
            EXPECT_NEAR(o.k[1], ks, 1e-12);
            EXPECT_EQ(o.result, 1);
            EXPECT_NEAR(curvDot(o.pdir[0], o.pdir[1]), 0.0, 1e-12);

            // Cylinder (axis z): 1/r across, 0 along the ruling.
            ag_domain(cylinder, dom);
            o = curvAt(cylinder, dom[0] + a * (dom[2] - dom[0]), dom[1] + b * (dom[3] - dom[1]));
            EXPECT_EQ(o.result, 0);
            // The order of the two curvatures is not assumed: the slot holding the exact zero is
            // taken as the ruling, and the assert stops the test if neither slot holds one.
            const int zero = o.k[0] == 0.0 ? 0 : 1;
            ASSERT_EQ(o.k[zero], 0.0);
            const double radial[3] = {o.P[0], o.P[1], 0.0};
            EXPECT_NEAR(o.k[1 - zero], -curvDot(o.n, radial) / (r * r), 1e-12);
            EXPECT_NEAR(std::fabs(o.k[1 - zero]), 1 / r, 1e-12);
            EXPECT_NEAR(std::fabs(o.pdir[zero][2]), 1.0, 1e-12);

            // Torus: 1/r round the tube, cos(phi)/(R + r cos(phi)) round
            // the axis, signed by the side the normal points to.
            ag_domain(torus, dom);
            o = curvAt(torus, dom[0] + a * (dom[2] - dom[0]), dom[1] + b * (dom[3] - dom[1]));
            const double rho = std::hypot(o.P[0], o.P[1]);
            const double cosPhi = (rho - R) / tube;
            // Vector from the nearest point of the circle of radius R to P, that is, the outward
            // direction of the tube.
            const double out[3] = {o.P[0] - R * o.P[0] / rho, o.P[1] - R * o.P[1] / rho, o.P[2]};
            const double side = curvDot(o.n, out) > 0 ? 1.0 : -1.0;
            // The tube circle runs in v, so its principal direction is (0, +-1).
            const int mer = std::fabs(o.puv[0][1]) > 0.5 ? 0 : 1;
            EXPECT_NEAR(std::fabs(o.puv[mer][1]), 1.0, 1e-15);
            EXPECT_NEAR(o.k[mer], -side / tube, 1e-12);
            EXPECT_NEAR(o.k[1 - mer], -side * cosPhi / (R + tube * cosPhi), 1e-12);
            // The product of the curvatures has the sign of cosPhi. At cosPhi = 1 they are 1.333
            // and 0.267 in size with equal signs, giving 1; at cosPhi = -1 they are 1.333 and
            // 0.444 with opposite signs, giving -1. The small band around zero covers the top and
            // bottom circles, where the second curvature vanishes.
            EXPECT_EQ(o.result, cosPhi > 1e-9 ? 1 : (cosPhi < -1e-9 ? -1 : 0));
        }
    for (AG_SURFACE* S : {plane, sphere, cylinder, torus})
        freeSrf(S);
}

TEST(SrfCurvature, SaddleIsHyperbolicWithAxesAsAsymptoticDirections) {
    // The bilinear patch through these corners is exactly z = x y.
    AG_SURFACE* saddle =
        agshapes::bilinear({-1, -1, 1, 1, -1, -1, -1, 1, -1, 1, 1, 1}, 0, -1, 1, -1, 1);
    ASSERT_NE(saddle, nullptr);
    const CurvOut o = curvAt(saddle, 0, 0);
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.status, 0);
    // At the origin E = G = 1, F = L = N = 0 and M is 1 in size, so the mean curvature is 0 and
    // the Gaussian curvature is -1.
    EXPECT_NEAR(o.k[0], -o.k[1], 1e-15);
    EXPECT_NEAR(std::fabs(o.k[0]), 1.0, 1e-15);
    // Principal directions on the diagonals, asymptotic ones on the axes.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(std::fabs(o.pdir[i][0]), std::sqrt(0.5), 1e-15);
        EXPECT_NEAR(std::fabs(o.pdir[i][1]), std::sqrt(0.5), 1e-15);
        // For a unit vector this sum is 1 only on an axis; a diagonal would give 1.414.
        EXPECT_NEAR(std::fabs(o.auv[i][0]) + std::fabs(o.auv[i][1]), 1.0, 1e-15);
        EXPECT_NEAR(std::fabs(o.adir[i][2]), 0.0, 1e-15);
    }
    // The determinant shows that the two directions lie on different axes, which the sum above
    // cannot tell.
    EXPECT_NEAR(std::fabs(o.auv[0][0] * o.auv[1][1] - o.auv[0][1] * o.auv[1][0]), 1.0, 1e-15);
    freeSrf(saddle);
}

TEST(SrfCurvature, RandomSurfacesAgreeWithGaussianAndMeanCurvature) {
    // The fixed seed repeats the same sequence of draws on each run with a given library.
    std::mt19937 rng(125);
    std::uniform_real_distribution<double> t(0.02, 0.98);
    int hyperbolic = 0;
    for (int trial = 0; trial < 8; ++trial) {
        const bool rational = trial % 2 == 1;
        const Flat f = randomFlat(rng, 3, 3, 3, 3, 2, rational);
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        for (int p = 0; p < 20; ++p) {
            const double u = f.U.front() + t(rng) * (f.U.back() - f.U.front());
            const double v = f.V.front() + t(rng) * (f.V.back() - f.V.front());
            SCOPED_TRACE(std::to_string(trial) + ": " + std::to_string(u) + " " +
                         std::to_string(v));
            const Forms m = formsOf(f, u, v);
            // Squared length of Su x Sv, the common denominator of both curvature formulas.
            const double W2 = m.E * m.G - m.F * m.F;
            const double K = (m.L * m.N - m.M * m.M) / W2;
            const double H = (m.E * m.N - 2 * m.F * m.M + m.G * m.L) / (2 * W2);
            const CurvOut o = curvAt(S, u, v);
            ASSERT_EQ(o.status, 0);
            const double scale = 1 + std::fabs(K) + H * H;
            // Product and mean do not change when the two curvatures are swapped, so the
            // comparison needs no ordering rule. The tolerance grows with the size of the
            // curvatures.
            EXPECT_NEAR(o.k[0] * o.k[1], K, 1e-9 * scale);
            EXPECT_NEAR(0.5 * (o.k[0] + o.k[1]), H, 1e-9 * (1 + std::fabs(H)));
            EXPECT_EQ(o.result, K > 0 ? 1 : -1);
            // Principal directions are perpendicular in space.
            EXPECT_NEAR(curvDot(o.pdir[0], o.pdir[1]), 0.0, 1e-9);
            if (o.result == -1) {
                ++hyperbolic;
                // Asymptotic directions carry no normal curvature.
                for (int i = 0; i < 2; ++i) {
                    const double du = o.auv[i][0], dv = o.auv[i][1];
                    // Normal curvature along (du, dv) is the second form divided by the first, so
                    // the length of the direction does not matter.
                    const double kn = (m.L * du * du + 2 * m.M * du * dv + m.N * dv * dv) /
                                      (m.E * du * du + 2 * m.F * du * dv + m.G * dv * dv);
                    EXPECT_NEAR(kn, 0.0, 1e-9 * scale);
                }
            }
        }
        freeSrf(S);
    }
    // Guards against a run in which no sample was hyperbolic and the asymptotic checks were
    // silently skipped.
    EXPECT_GT(hyperbolic, 0);
}

TEST(SrfCurvature, PrincipalSolverCases) {
    struct Case {
        const char* name;
        double E, F, G, L, M, N;
        int count;
    };
    // A principal direction solves (EM - FL)x^2 + (EN - GL)xy + (FN - GM)y^2 = 0. In "A zero" the
    // last coefficient is 0.5 * 1 - 1 * 0.5 = 0, so (0, 1) is a root; in "C zero" the first is 1 *
    // 1 - 0.5 * 2 = 0, so (1, 0) is one. In "umbilic" the second form is twice the first and all
    // three vanish.
    const Case cases[] = {
        {"flat", 1, 0, 1, 0, 0, 0, 2},
        {"umbilic", 2, 0.5, 1, 4, 1, 2, 2},
        {"A zero", 1, 0.5, 1, 2, 0.5, 1, 2},
        {"C zero", 1, 0.5, 1, 2, 1, 3, 2},
        {"parabolic, one curvature zero", 1, 0, 1, 1, 0, 0, 2},
        {"skew general", 1.3, 0.4, 0.8, -0.7, 1.1, 0.2, 2},
    };
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-2, 2);
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (int i = 0; i < 200; ++i) {
        const double a = d(rng), b = d(rng), c = d(rng);
        // A positive definite first form from a random 2 x 2 factor.
        const double p = d(rng), q = d(rng), s = d(rng), w = d(rng);
        // The determinant EG - F^2 equals (pw - qs)^2, so skipping small factors keeps it at 0.01
        // or more and the first form well away from singular.
        if (std::fabs(p * w - q * s) < 0.1)
            continue;
        all.push_back({"random", p * p + s * s, p * q + s * w, q * q + w * w, a, b, c, 2});
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        double d1[2] = {7, 7}, d2[2] = {7, 7};
        int err = -1;
        ASSERT_EQ(ag_principal_dirs_uv(c.E, c.F, c.G, c.L, c.M, c.N, d1, d2, &err), c.count);
        EXPECT_EQ(err, 0);
        for (const double* x : {d1, d2}) {
            EXPECT_NEAR(std::hypot(x[0], x[1]), 1.0, 1e-14);
            // A direction and its negative describe the same line; the solver is held to the one
            // with a non-negative first component.
            EXPECT_GE(x[0], 0.0);
            // Eigen-direction of the pair of forms: (L - k E) x + (M - k F) y
            // and (M - k F) x + (N - k G) y vanish together for one k.
            const double A = c.E * x[0] + c.F * x[1], B = c.F * x[0] + c.G * x[1];
            const double C = c.L * x[0] + c.M * x[1], D = c.M * x[0] + c.N * x[1];
            // Eliminates k: (A, B) and (C, D) are parallel exactly when one k satisfies both
            // equations.
            EXPECT_NEAR(A * D - B * C, 0.0, 1e-12 * (1 + std::fabs(C) + std::fabs(D)));
        }
        // Distinct directions are conjugate in the first form.
        const double g =
            c.E * d1[0] * d2[0] + c.F * (d1[0] * d2[1] + d1[1] * d2[0]) + c.G * d1[1] * d2[1];
        // In these two cases any direction is principal, so a pair need not be conjugate.
        if (std::string(c.name) != "umbilic" && std::string(c.name) != "flat") {
            EXPECT_NEAR(g, 0.0, 1e-12);
        }
    }
}

TEST(SrfCurvature, AsymptoticSolverCases) {
    struct Case {
        const char* name;
        double L, M, N;
        int count;
    };
    // The count follows the sign of M^2 - LN: "elliptic" gives -1 and no direction, "parabolic"
    // gives 0 and one, "hyperbolic, L > 0, M > s" gives 9 - 2 = 7 and two. "flat" is the
    // exception, reporting none although any direction satisfies the equation.
    const Case cases[] = {
        {"flat", 0, 0, 0, 0},
        {"twist only", 0, 1, 0, 2},
        {"only N", 0, 0, 1, 1},
        {"L zero", 0, 0.5, 1, 2},
        {"L zero, negative N", 0, 0.5, -1, 2},
        {"only L", 1, 0, 0, 1},
        {"N zero", 1, 0.5, 0, 2},
        {"N zero, negative M", 1, -0.5, 0, 2},
        {"elliptic", 1, 0, 1, 0},
        {"parabolic", 1, 1, 1, 1},
        {"parabolic, L small", -0.5, 1, -2, 1},
        {"hyperbolic, L small", -0.5, 0.3, 2, 2},
        {"hyperbolic, L small, negative N", 0.5, 0.3, -2, 2},
        {"hyperbolic, L > 0, M > s", 2, 3, 1, 2},
        {"hyperbolic, L > 0, s < -M", 2, -3, 1, 2},
        {"hyperbolic, L > 0, small M", 2, 0.1, -1, 2},
        {"hyperbolic, L < 0, s < -M", -2, -3, -1, 2},
        {"hyperbolic, L < 0, M > s", -2, 3, -1, 2},
        {"hyperbolic, L < 0, small M", -2, 0.1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double d1[2] = {7, 7}, d2[2] = {7, 7};
        int err = -1;
        ASSERT_EQ(ag_asymptotic_dirs_uv(c.L, c.M, c.N, d1, d2, &err), c.count);
        EXPECT_EQ(err, 0);
        if (c.count == 0) {
            EXPECT_EQ(d1[0], 0.0);
            EXPECT_EQ(d2[1], 0.0);
            continue;
        }
        for (const double* x : {d1, d2}) {
            EXPECT_NEAR(std::hypot(x[0], x[1]), 1.0, 1e-14);
            EXPECT_GE(x[0], 0.0);
            EXPECT_NEAR(c.L * x[0] * x[0] + 2 * c.M * x[0] * x[1] + c.N * x[1] * x[1], 0.0, 1e-14);
        }
        // A single direction is written to both outputs, so callers can read either one.
        if (c.count == 1) {
            EXPECT_EQ(d1[0], d2[0]);
            EXPECT_EQ(d1[1], d2[1]);
        } else {
            // Both outputs could pass the residual check while holding the same root; the cross
            // product proves they are different lines.
            EXPECT_GT(std::fabs(d1[0] * d2[1] - d1[1] * d2[0]), 1e-3);
        }
    }
}

TEST(SrfCurvature, CarelessInputGivesZeroWithDefinedOutputs) {
    AG_SURFACE* sphere = agshapes::revolve(agshapes::arcs(0, 0, 1, -M_PI / 2, 2), 4, false);
    ASSERT_NE(sphere, nullptr);
    double dom[4];
    ag_domain(sphere, dom);
    struct Case {
        const char* name;
        double u, v;
        int status;
    };
    const Case cases[] = {
        {"not a number", NAN, 0.5, 5},
        {"infinite", 0.5, INFINITY, 5},
        // The pole: Su vanishes, so there is no tangent plane.
        {"pole", 0.5, dom[1], 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CurvOut o = curvAt(sphere, c.u, c.v);
        EXPECT_EQ(o.result, 0);
        // The pole reports status 0 along with result 0, so a zero status alone does not mean that
        // curvatures were found.
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.k[0], 0.0);
        EXPECT_EQ(o.k[1], 0.0);
        EXPECT_EQ(o.puv[0][0], 0.0);
        EXPECT_EQ(o.adir[1][2], 0.0);
    }
    int status = -1;
    double k[2] = {3, 3};
    // Even without a request, the curvature array must be cleared from 3 to 0 and the status set,
    // while the direction outputs are null.
    EXPECT_EQ(ag_srf_curvature(nullptr, nullptr, k, nullptr, nullptr, nullptr, nullptr, &status),
              0);
    EXPECT_EQ(status, 5);
    EXPECT_EQ(k[0], 0.0);
    freeSrf(sphere);
}
