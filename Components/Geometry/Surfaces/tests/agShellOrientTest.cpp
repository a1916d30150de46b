#include "Components/Geometry/Surfaces/agShellOrient.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace agtrimtest;

namespace {

using V3 = std::array<double, 3>;

// A plane patch O + u A + v B over [0, 1]^2 (normal A x B).
AG_SURFACE* shellTestPatch(const V3& O, const V3& A, const V3& B) {
    agalgtest::Flat f;
    f.dim = 3;
    f.mu = f.mv = 1;
    f.nu = f.nv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k)
                f.P.push_back(O[k] + i * A[k] + j * B[k]);
    return agalgtest::build(f);
}

// A face over the patch bounded by the square (0,0)-(1,0)-(1,1)-(0,1), each
// side with its 3-D image as its own edge.
AG_FACE* shellTestFace(const V3& O, const V3& A, const V3& B, int flip, AG_FACE* after) {
    AG_SURFACE* srf = shellTestPatch(O, A, B);
    const double c[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    AG_TEDGE* ring = nullptr;
    for (int i = 0; i < 4; ++i) {
        const double* p = c[i];
        const double* q = c[(i + 1) % 4];
        double P[3], Q[3];
        for (int k = 0; k < 3; ++k) {
            P[k] = O[k] + p[0] * A[k] + p[1] * B[k];
            Q[k] = O[k] + q[0] * A[k] + q[1] * B[k];
        }
        AG_TEDGE* te = ag_tedge_new(ring, nullptr, nullptr, ag_curve_line_on(0, 1, P, Q, 3), 0, 0,
                                    -1, 1, ag_curve_line_on(0, 1, p, q, 2), 0, nullptr);
        if (ring == nullptr)
            ring = te;
    }
    AG_BOUNDARY* b = ag_boundary_new(nullptr, nullptr, nullptr, 0, ring);
    return ag_face_new(nullptr, after, nullptr, srf, flip, 0, b);
}

// Start and end of a tedge's 3-D line.
void shellTestEnds(AG_TEDGE* te, double* P, double* Q) {
    ag_eval_point(0, te->edge, P);
    ag_eval_point(1, te->edge, Q);
}

// A closed cube shell of side s at corner L, every face's normal A x B
// pointing out; flip 1 turns the oriented normals in.
AG_SHELL* shellTestCube(const V3& L, double s, int flip) {
    const struct {
        V3 O, A, B;
    } sides[6] = {
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    AG_FACE* first = nullptr;
    AG_FACE* last = nullptr;
    for (const auto& sd : sides) {
        V3 O, A, B;
        for (int k = 0; k < 3; ++k) {
            O[k] = L[k] + s * sd.O[k];
            A[k] = s * sd.A[k];
            B[k] = s * sd.B[k];
        }
        last = shellTestFace(O, A, B, flip, last);
        if (first == nullptr)
            first = last;
    }
    // Twins: the edges that run between the same corners the other way.
    std::vector<AG_TEDGE*> all;
    AG_FACE* f = first;
    do {
        AG_TEDGE* te = f->ob->te0;
        do {
            all.push_back(te);
            te = te->next;
        } while (te != f->ob->te0);
        f = f->next;
    } while (f != first);
    for (AG_TEDGE* a : all)
        for (AG_TEDGE* b : all) {
            if (a == b || a->twin != nullptr || b->twin != nullptr)
                continue;
            double a0[3], a1[3], b0[3], b1[3];
            shellTestEnds(a, a0, a1);
            shellTestEnds(b, b0, b1);
            if (ag_v_dist2(a0, b1, 3) < 1e-20 && ag_v_dist2(a1, b0, 3) < 1e-20) {
                a->twin = b;
                b->twin = a;
            }
        }
    return ag_shell_new(nullptr, nullptr, nullptr, 0, first);
}

} // namespace

// The unit cube gets outer 1 (through the kernel's entry too); its centre
// is inside, points beyond a face or far away are not, a point on a face
// is on the shell. Turned inside out it gets -1 and still answers inside
// for its centre.
TEST(agShellOrient, CubeOrientationAndPoints) {
    for (int flip : {0, 1}) {
        SCOPED_TRACE(flip);
        AG_SHELL* cube = shellTestCube({0, 0, 0}, 1.0, flip);
        ASSERT_NE(cube, nullptr);
        EXPECT_EQ(ag_shell_orient(cube), 0);
        EXPECT_EQ(cube->outer, flip == 0 ? 1 : -1);
        cube->outer = 0;
        ASSERT_NE(ag_services.shell_classify, nullptr);
        ag_services.shell_classify(cube);
        EXPECT_EQ(cube->outer, flip == 0 ? 1 : -1);
        const struct {
            V3 P;
            int want;
        } rows[] = {
            {{0.5, 0.5, 0.5}, 1}, {{0.31, 0.77, 0.12}, 1}, {{0.9, 0.1, 0.95}, 1},
            {{1.2, 0.5, 0.5}, 0}, {{0.5, -0.01, 0.5}, 0}, {{5, 5, 5}, 0},
            {{0.5, 0.5, 1.0}, -1}, {{0.3, 0.0, 0.6}, -1},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(testing::Message() << r.P[0] << " " << r.P[1] << " " << r.P[2]);
            EXPECT_EQ(ag_shell_classify_point(r.P.data(), cube, 1e-6), r.want);
        }
        freeOb(cube);
    }
}

// Nested cubes: the small one lies inside the large one, each answer in
// its order; apart they contain nothing.
TEST(agShellOrient, NestedAndSeparateCubes) {
    AG_SHELL* big = shellTestCube({0, 0, 0}, 1.0, 0);
    AG_SHELL* small = shellTestCube({0.25, 0.3, 0.35}, 0.4, 0);
    AG_SHELL* apart = shellTestCube({3, 0, 0}, 1.0, 0);
    EXPECT_EQ(ag_shell_pair_contains(small, big, 1e-6), 2);
    EXPECT_EQ(ag_shell_pair_contains(big, small, 1e-6), 1);
    EXPECT_EQ(ag_shell_pair_contains(big, apart, 1e-6), 0);
    EXPECT_EQ(ag_shell_pair_contains(nullptr, big, 1e-6), 0);
    double P[3];
    ASSERT_EQ(ag_shell_first_point(small, P), 1);
    EXPECT_NEAR(P[0], 0.25, 1e-15);
    EXPECT_NEAR(P[1], 0.3, 1e-15);
    EXPECT_NEAR(P[2], 0.35, 1e-15);
    freeOb(big);
    freeOb(small);
    freeOb(apart);
}

// An open shell is not oriented (outer 0, the open edges counted) and
// classifies nothing; an empty shell gets 0.
TEST(agShellOrient, OpenShellsAreNotDecided) {
    AG_SHELL* cube = shellTestCube({0, 0, 0}, 1.0, 0);
    AG_TEDGE* te = cube->face0->ob->te0;
    AG_TEDGE* tw = te->twin;
    te->twin = tw->twin = nullptr;
    EXPECT_EQ(ag_shell_orient(cube), 2);
    EXPECT_EQ(cube->outer, 0);
    const double C[3] = {0.5, 0.5, 0.5};
    EXPECT_EQ(ag_shell_classify_point(C, cube, 1e-6), 0);
    // A stored orientation is kept without a new computation.
    te->twin = tw;
    tw->twin = te;
    cube->outer = -1;
    EXPECT_EQ(ag_shell_orient(cube), 0);
    EXPECT_EQ(cube->outer, -1);
    freeOb(cube);
    AG_SHELL* empty = ag_shell_new(nullptr, nullptr, nullptr, 1, nullptr);
    EXPECT_EQ(ag_shell_orient(empty), 0);
    EXPECT_EQ(empty->outer, 0);
    freeOb(empty);
}

// Tangent-plane steps reach the foot of a point over a curved patch; a
// collapsed patch gives 0.
TEST(agShellOrient, ProjectNewtonAndParamSide) {
    agalgtest::Flat f;
    f.dim = 3;
    f.mu = f.mv = 1;
    f.nu = f.nv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    f.P = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1}; // z = u v
    AG_SURFACE* saddle = agalgtest::build(f);
    const double target[2] = {0.3, 0.7};
    double S[3], N[3];
    ag_srf_point(target[0], target[1], saddle, S);
    N[0] = -target[1];
    N[1] = -target[0];
    N[2] = 1;
    double P[3];
    for (int k = 0; k < 3; ++k)
        P[k] = S[k] + 0.01 * N[k];
    double uv[2] = {0.5, 0.5};
    EXPECT_EQ(ag_srf_project_newton(saddle, uv, P), 1);
    EXPECT_NEAR(uv[0], target[0], 1e-7);
    EXPECT_NEAR(uv[1], target[1], 1e-7);
    double nan[2] = {NAN, 0.5};
    EXPECT_EQ(ag_srf_project_newton(saddle, nan, P), 0);
    agalgtest::freeSrf(saddle);

    // Which half of an edge: flipped face and reversed edge both turn it.
    AG_FACE* face = shellTestFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, nullptr);
    AG_TEDGE* te = face->ob->te0;
    const struct {
        int flip, rev;
        double t;
        int want;
    } rows[] = {{0, 0, 0.8, 1}, {0, 0, 0.2, 0}, {0, 0, 0.5, 0}, {1, 0, 0.8, 0},
                {0, 1, 0.8, 0}, {1, 1, 0.8, 1}};
    for (const auto& r : rows) {
        face->flipnorm = r.flip;
        te->revedge = r.rev;
        EXPECT_EQ(ag_tedge_param_side(r.t, te), r.want) << r.flip << r.rev << r.t;
    }
    te->revedge = 0;
    EXPECT_EQ(ag_tedge_param_side(0.8, nullptr), 0);
    freeOb(face);
}
