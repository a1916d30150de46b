#include "Components/Geometry/Projection/agTedgePair.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agChecks.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Objects/agList.h"
#include "Components/Geometry/Projection/agShellSew.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/agJoin.h"
#include "Components/Geometry/Surfaces/agShellOrient.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using namespace agtrimtest;

namespace {

using V3 = std::array<double, 3>;

// A face over srf with one tedge: parameter curve from a to b and 3-D edge
// from A to B, both on [0, len].
AG_FACE* pairTestFace(AG_SURFACE* srf, const double* a, const double* b, const double* A,
                      const double* B, double len) {
    AG_TEDGE* te = ag_tedge_new(nullptr, nullptr, nullptr, ag_curve_line_on(0, len, A, B, 3), 0, 0,
                                -1, 1, ag_curve_line_on(0, len, a, b, 2), 0, nullptr);
    return faceOf(srf, ag_boundary_new(nullptr, nullptr, nullptr, 0, te));
}

double pairTestDomainEnd(void* c, int k) {
    double d[2];
    ag_domain(c, d);
    return d[k];
}

// The plane patch S(u, v) = O + u U + v V on [0, 1]^2.
AG_SURFACE* pairTestQuad(const V3& O, const V3& U, const V3& V) {
    agalgtest::Flat f;
    f.mu = f.mv = 1;
    f.nu = f.nv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    f.P.clear();
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k)
                f.P.push_back(O[static_cast<size_t>(k)] + i * U[static_cast<size_t>(k)] +
                              j * V[static_cast<size_t>(k)]);
    return agalgtest::build(f);
}

// The six faces of the unit cube at offset x0 along x. Faces 1, 3 and 4 are
// parametrised so that their own normal points in; all flipnorm 0.
std::vector<AG_FACE*> pairTestCube(double x0) {
    const V3 ex{1, 0, 0}, ey{0, 1, 0}, ez{0, 0, 1}, nx{-1, 0, 0}, ny{0, -1, 0}, nz{0, 0, -1};
    std::vector<AG_SURFACE*> s = {
        pairTestQuad({x0, 0, 0}, ey, ex),     // z = 0, normal -z (out)
        pairTestQuad({x0, 0, 1}, ey, ex),     // z = 1, normal -z (in)
        pairTestQuad({x0, 0, 0}, ex, ez),     // y = 0, normal -y (out)
        pairTestQuad({x0, 1, 0}, ex, ez),     // y = 1, normal -y (in)
        pairTestQuad({x0, 0, 0}, ez, ey),     // x = 0, normal -x... (ez x ey = -x: out)
        pairTestQuad({x0 + 1, 1, 1}, ny, nz), // x = 1, ny x nz = +x (out)
    };
    (void)nx;
    std::vector<AG_FACE*> faces;
    for (AG_SURFACE* srf : s)
        faces.push_back(ag_face_from_srf(srf));
    return faces;
}

// Unit normal of the face at its parameter centre, with flipnorm applied.
V3 pairTestNormal(AG_FACE* f, V3* centre) {
    double P[3], N[3];
    ag_srf_point_normal(0.5, 0.5, f->srf, 1, P, N);
    V3 n{N[0], N[1], N[2]};
    if (f->flipnorm != 0)
        for (double& x : n)
            x = -x;
    *centre = {P[0], P[1], P[2]};
    return n;
}

std::vector<AG_TEDGE*> pairTestTedges(AG_FACE* f) {
    std::vector<AG_TEDGE*> out;
    AG_TEDGE* te = f->ob->te0;
    do {
        out.push_back(te);
        te = te->next;
    } while (te != f->ob->te0);
    return out;
}

} // namespace

// Two faces sharing a stretch of edge, each edge ending inside the other:
// both are cut at the other's end (at the closed-form points) and the middle
// pieces become twins sharing one 3-D curve.
TEST(agTedgePair, CutsAtEachOthersEndsAndTwinsTheOverlap) {
    const double a0[2] = {0, 0}, a1[2] = {1.5, 0};
    const double A0[3] = {0, 0, 0}, A1[3] = {1.5, 0, 0};
    const double b0[2] = {2, 0}, b1[2] = {0.5, 0};
    const double B0[3] = {2, 0, 0}, B1[3] = {0.5, 0, 0};
    AG_FACE* fa = pairTestFace(planePatch(0, 2, 0, 1), a0, a1, A0, A1, 1.5);
    AG_FACE* fb = pairTestFace(planePatch(0, 2, -1, 0), b0, b1, B0, B1, 1.5);
    AG_TEDGE* P = fa->ob->te0;
    AG_TEDGE* Q = fb->ob->te0;
    EXPECT_EQ(ag_tedge_rel_dir(P, Q), -1);

    // Measuring changes nothing.
    int nP = 0, nQ = 0, st = -1;
    AG_TEDGE_PIECE* lp = nullptr;
    AG_TEDGE_PIECE* lq = nullptr;
    ASSERT_EQ(ag_tedge_overlap_pieces(P, Q, 0.001, &nP, &lp, &nQ, &lq, &st), 1);
    EXPECT_EQ(nP, 2);
    EXPECT_EQ(nQ, 2);
    EXPECT_NEAR(lp->te[1], 0.5, 1e-9); // P cut where Q ends, x = 0.5
    EXPECT_NEAR(lq->te[1], 0.5, 1e-9); // Q cut where P ends, x = 1.5
    EXPECT_NEAR(lq->P[1][0], 1.5, 1e-9);
    EXPECT_EQ(lp->next->match, 2);
    ag_tedge_piece_list_free(&lp);
    ag_tedge_piece_list_free(&lq);
    EXPECT_EQ(P->next, P);

    ASSERT_EQ(ag_tedge_pair(P, Q, 0.001, &st), 1);
    EXPECT_EQ(st, 0);
    AG_TEDGE* P2 = P->next;
    AG_TEDGE* Q2 = Q->next;
    ASSERT_NE(P2, P);
    ASSERT_NE(Q2, Q);
    EXPECT_EQ(P->twin, nullptr);
    EXPECT_EQ(Q->twin, nullptr);
    EXPECT_EQ(P2->twin, Q2);
    EXPECT_EQ(Q2->twin, P2);
    // The cut parameter curves end at the cut points.
    double uv[2];
    ag_curve_point_at(pairTestDomainEnd(P->pedge, 1), P->pedge, uv);
    EXPECT_NEAR(uv[0], 0.5, 1e-9);
    ag_curve_point_at(pairTestDomainEnd(Q->pedge, 1), Q->pedge, uv);
    EXPECT_NEAR(uv[0], 1.5, 1e-9);
    // One of the twins keeps the 3-D curve; the other runs along it
    // reversed, its parameter curve mapped onto the kept curve's parameter.
    AG_TEDGE* keeper = P2->edge != nullptr ? P2 : Q2;
    AG_TEDGE* giver = keeper == P2 ? Q2 : P2;
    EXPECT_EQ(giver->edge, nullptr);
    EXPECT_EQ(giver->revedge, 1);
    double d[2];
    ag_domain(keeper->edge, d);
    for (int i = 0; i <= 10; ++i) {
        const double t = d[0] + (d[1] - d[0]) * i / 10.0;
        double X[3], g[2], S[3];
        ag_curve_point_at(t, keeper->edge, X);
        ag_curve_point_at(-t, giver->pedge, g);
        ag_srf_eval_point(g[0], g[1], ag_tedge_face(giver)->srf, S);
        EXPECT_LT(ag_v_dist(X, S, 3), 1e-6) << "t " << t;
    }
    EXPECT_EQ(P2->gcon, 1); // coplanar faces
    freeOb(fa);
    freeOb(fb);
}

// The refusals: a near-perpendicular crossing, an edge with itself, a
// tolerance that is not positive, and edges that are apart.
TEST(agTedgePair, Refusals) {
    const double a0[2] = {0, 0}, a1[2] = {1, 0}, A0[3] = {0, 0, 0}, A1[3] = {1, 0, 0};
    const double c0[2] = {0.5, -0.5}, c1[2] = {0.5, 0.5}, C0[3] = {0.5, -0.5, 0},
                 C1[3] = {0.5, 0.5, 0};
    const double f0[2] = {1, 0.5}, f1[2] = {0, 0.5}, F0[3] = {1, 0.5, 0}, F1[3] = {0, 0.5, 0};
    AG_FACE* fa = pairTestFace(planePatch(-1, 2, -1, 1), a0, a1, A0, A1, 1);
    AG_FACE* fc = pairTestFace(planePatch(-1, 2, -1, 1), c0, c1, C0, C1, 1);
    AG_FACE* ff = pairTestFace(planePatch(-1, 2, -1, 1), f0, f1, F0, F1, 1);
    AG_TEDGE* A = fa->ob->te0;
    AG_TEDGE* C = fc->ob->te0;
    AG_TEDGE* F = ff->ob->te0;
    int st = 0;
    EXPECT_EQ(ag_tedge_pair(A, C, 0.001, &st), 0);
    EXPECT_EQ(ag_tedge_pair(A, A, 0.001, &st), 0);
    EXPECT_EQ(ag_tedge_pair(A, F, 0.001, &st), 0);
    EXPECT_EQ(ag_tedge_pair(A, F, 0.0, &st), 0);
    EXPECT_EQ(ag_tedge_pair(A, nullptr, 0.001, &st), 0);
    for (AG_TEDGE* e : {A, C, F}) {
        EXPECT_EQ(e->next, e);
        EXPECT_EQ(e->twin, nullptr);
        EXPECT_NE(e->edge, nullptr);
    }
    freeOb(fa);
    freeOb(fc);
    freeOb(ff);
}

// Two exact edges with coinciding ends: one piece each, twins made, and the
// P-side edge keeps its curve when both have as many knots.
TEST(agTedgePair, CoincidingEdgesKeepThePSideCurve) {
    const double a0[2] = {0, 0}, a1[2] = {1, 0}, A0[3] = {0, 0, 0}, A1[3] = {1, 0, 0};
    const double b0[2] = {1, 0}, b1[2] = {0, 0}, B0[3] = {1, 0, 0}, B1[3] = {0, 0, 0};
    AG_FACE* fa = pairTestFace(planePatch(0, 1, 0, 1), a0, a1, A0, A1, 1);
    AG_FACE* fb = pairTestFace(planePatch(0, 1, -1, 0), b0, b1, B0, B1, 1);
    AG_TEDGE* P = fa->ob->te0;
    AG_TEDGE* Q = fb->ob->te0;
    int st = 0;
    ASSERT_EQ(ag_tedge_pair(P, Q, 0.001, &st), 1);
    EXPECT_EQ(P->next, P);
    EXPECT_EQ(P->twin, Q);
    EXPECT_NE(P->edge, nullptr);
    EXPECT_EQ(Q->edge, nullptr);
    EXPECT_EQ(P->e_tol, 0.0);
    freeOb(fa);
    freeOb(fb);
}

// A cubic forced through a point at an interior parameter passes through it
// there with the given tangent direction.
TEST(agTedgePair, ForcePointThroughAndAlong) {
    const double cp[12] = {0, 0, 0, 1, 1, 0, 2, -1, 0, 3, 0, 0};
    int st = 0;
    AG_SPLINE* bs = ag_spline_from_data(3, 1, nullptr, 3, cp, 3, 0, &st);
    AG_CURVE* c = ag_curve_from_spline(bs);
    const double X[3] = {1.5, 0.2, 0.1}, D[3] = {1, 1, 0};
    double t = 0.4;
    ASSERT_EQ(ag_curve_force_point(c, &t, X, D, D), 0);
    double P[3], T[3];
    ag_curve_point_tangent_at(t, c, P, T);
    EXPECT_LT(ag_v_dist(P, X, 3), 1e-12);
    EXPECT_NEAR(T[0], std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(T[1], std::sqrt(0.5), 1e-9);
    const double Z[3] = {0, 0, 0};
    EXPECT_EQ(ag_curve_force_point(c, &t, X, Z, D), 3);
    EXPECT_EQ(ag_curve_force_point(nullptr, &t, X, D, D), 3);
    double far = 7.0;
    EXPECT_EQ(ag_curve_force_point(c, &far, X, D, D), 1);
    ag_free(&c);
}

// A quadratic of four spans on knots 0, 1, 2, 3, 4 (at t = 1.5 it passes
// through (2, 0.5) along (1, 0)) forced through X at t = 1.5 along D on
// both sides: it passes through X there along D, and the change stays
// within the span [1, 2] (the curve elsewhere is the original, sampled).
// The knots 1 and 2 become double and t goes in at full multiplicity; where
// the ray from X meets the far leg of a half at a fair distance (worked
// out by hand from the control points) the half's middle control point
// goes there, else a knot halfway along the half gives room.
TEST(agTedgePair, ForcePointOnAQuadraticStaysWithinItsSpan) {
    const struct {
        const char* name;
        std::array<double, 3> X, D;
        int spans; // after the change, empty ones of repeated knots counted
    } rows[] = {
        {"the ray meets both far legs", {2, 0.4, 0}, {1, 0, 0}, 8},
        {"the ray meets the left far leg only", {2, 0.55, 0}, {0.35, 0.2, 0}, 9},
        {"the ray meets no far leg fairly", {2, 0.55, 0}, {1, 0, 0}, 10},
    };
    const double knots[7] = {0, 0, 1, 2, 3, 4, 4};
    const double cp[18] = {0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0, 4, 0, 0, 5, 1, 0};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        int st = 0;
        AG_SPLINE* orig = ag_spline_from_data(2, 4, knots, 3, cp, 3, 0, &st);
        ASSERT_NE(orig, nullptr);
        AG_CURVE* c = ag_curve_from_spline(ag_spline_from_data(2, 4, knots, 3, cp, 3, 0, &st));
        ASSERT_NE(c, nullptr);
        double t = 1.5;
        ASSERT_EQ(ag_curve_force_point(c, &t, r.X.data(), r.D.data(), r.D.data()), 0);
        EXPECT_EQ(c->bs0->n, r.spans);
        double P[3], T[3], Dn[3];
        ag_v_unit_tol(r.D.data(), Dn, 3, 1e-12);
        for (const double at : {t - 1e-9, t + 1e-9}) {
            ASSERT_GE(ag_curve_point_tangent_at(at, c, P, T), 0);
            EXPECT_LT(ag_v_dist(P, r.X.data(), 3), 1e-8);
            EXPECT_NEAR(ag_v_dot(T, Dn, 3), 1.0, 1e-7);
        }
        for (int k = 0; k <= 40; ++k) {
            const double s = 0.1 * k;
            if (s > 1.0 && s < 2.0)
                continue;
            double A[3], B[3];
            ASSERT_GE(ag_eval_point(s, orig, A), 0);
            ASSERT_GE(ag_eval_point(s, c, B), 0);
            EXPECT_LT(ag_v_dist(A, B, 3), 1e-12) << "at " << s;
        }
        ag_free(&orig);
        ag_free(&c);
    }
}

// The six faces of a cube, given separately with their own edges and half
// of them facing in, sew into one closed shell: every tedge twinned, every
// face normal pointing out.
TEST(agShellSew, CubeSewsIntoOneClosedShell) {
    std::vector<AG_FACE*> faces = pairTestCube(0);
    std::vector<void*> obs(faces.begin(), faces.end());
    std::vector<AG_SHELL*> shells(obs.size(), nullptr);
    std::vector<int> created(obs.size()), index(obs.size()), flipped(obs.size());
    int cancelled = 0, st = 0;
    const int n = ag_shells_build(static_cast<int>(obs.size()), obs.data(), 0, 0.002, 0.001, 0, 10,
                                  0, shells.data(), created.data(), index.data(), flipped.data(),
                                  &cancelled, nullptr, nullptr, &st);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(created[0], 2);
    ASSERT_NE(shells[0], nullptr);
    EXPECT_EQ(ag_shell_count_open(shells[0], 0), 0);
    int k = 0;
    for (AG_FACE* f : faces) {
        SCOPED_TRACE(testing::Message() << "face " << k);
        EXPECT_EQ(index[static_cast<size_t>(k)], 0);
        EXPECT_EQ(f->owner, shells[0]);
        for (AG_TEDGE* te : pairTestTedges(f))
            EXPECT_NE(te->twin, nullptr);
        V3 c;
        V3 nrm = pairTestNormal(f, &c);
        double out = 0;
        for (int i = 0; i < 3; ++i)
            out += nrm[static_cast<size_t>(i)] * (c[static_cast<size_t>(i)] - 0.5);
        EXPECT_GT(out, 0.4);
        EXPECT_EQ(flipped[static_cast<size_t>(k)], (k == 1 || k == 3) ? 1 : 0);
        ++k;
    }
    if (ag_services.shell_classify != nullptr) {
        EXPECT_EQ(shells[0]->outer, 1);
    }
    ag_free(&shells[0]);
}

// Two cubes apart give two shells.
TEST(agShellSew, DisjointCubesGiveTwoShells) {
    std::vector<AG_FACE*> faces = pairTestCube(0);
    std::vector<AG_FACE*> more = pairTestCube(3);
    faces.insert(faces.end(), more.begin(), more.end());
    std::vector<void*> obs(faces.begin(), faces.end());
    const size_t m = obs.size();
    std::vector<AG_SHELL*> shells(m, nullptr);
    std::vector<int> created(m), index(m), flipped(m);
    int cancelled = 0, st = 0;
    EXPECT_EQ(ag_shells_build(static_cast<int>(m), obs.data(), 1, 0.002, 0.001, 0, 10, 0,
                              shells.data(), created.data(), index.data(), flipped.data(),
                              &cancelled, nullptr, nullptr, &st),
              2);
    for (size_t i = 0; i < m; ++i)
        EXPECT_EQ(index[i], i < 6 ? 0 : 1) << i;
    EXPECT_EQ(ag_shell_count_open(shells[0], 0), 0);
    EXPECT_EQ(ag_shell_count_open(shells[1], 0), 0);
    ag_free(&shells[0]);
    ag_free(&shells[1]);
}

// The generic join: a surface and a face sharing an edge give a shell
// holding both; a list of the six cube faces joins into one closed shell.
TEST(agShellSew, JoinSewsFacesAndShells) {
    AG_SURFACE* s1 = pairTestQuad({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    AG_SURFACE* s2 = pairTestQuad({1, 0, 0}, {1, 0, 0}, {0, 1, 0});
    AG_FACE* f2 = ag_face_from_srf(s2);
    void* out = nullptr;
    ASSERT_EQ(ag_join_objects(s1, f2, &out), 0);
    ASSERT_EQ(ag_class_id(out), AG_SHELL_ID);
    auto* shell = static_cast<AG_SHELL*>(out);
    ASSERT_NE(shell->face0, nullptr);
    EXPECT_NE(shell->face0->next, shell->face0);
    EXPECT_EQ(shell->face0->next->next, shell->face0);
    EXPECT_EQ(ag_shell_count_open(shell, 0), 6);
    ag_free(&out);
    ag_free(&f2);
    agalgtest::freeSrf(s1);

    std::vector<AG_FACE*> faces = pairTestCube(0);
    auto* list = static_cast<AG_LIST*>(ag_create(AG_LIST_ID));
    for (AG_FACE* f : faces)
        ag_list_add(list, f, 1);
    // A closed shell passes the object check only once its orientation is
    // decided, which needs the kernel's shell classification entry.
    const bool decided = ag_services.shell_classify != nullptr;
    if (!decided)
        ag_join_check_disable();
    void* ob = list;
    const int r = ag_join_list(&ob);
    if (!decided)
        ag_conv_check(1);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(ag_class_id(ob), AG_SHELL_ID);
    EXPECT_EQ(ag_shell_count_open(static_cast<AG_SHELL*>(ob), 0), 0);
    if (decided) {
        // Closed and consistently sewn: faces outward, and the kept box is
        // the cube's, computed (a stale one fails the check above).
        EXPECT_EQ(static_cast<AG_SHELL*>(ob)->outer, 1);
        EXPECT_EQ(ag_check(ob), 0);
        double lo[3], hi[3];
        ASSERT_EQ(ag_box_get(ob, lo, hi), 0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], 0.0, 1e-9) << k;
            EXPECT_NEAR(hi[k], 1.0, 1e-9) << k;
        }
    }
    int count = 0;
    AG_FACE* f = static_cast<AG_SHELL*>(ob)->face0;
    do {
        ++count;
        f = f->next;
    } while (f != static_cast<AG_SHELL*>(ob)->face0);
    EXPECT_EQ(count, 6);
    ag_free(&ob);
}

namespace {

// A face over srf holding one tedge per (pedge, edge) pair given.
AG_FACE* pairTestFaceOf(AG_SURFACE* srf,
                        const std::vector<std::array<std::array<double, 3>, 2>>& edges) {
    AG_TEDGE* ring = nullptr;
    for (const auto& e : edges) {
        const double a[2] = {e[0][0], e[0][1]}, b[2] = {e[1][0], e[1][1]};
        AG_TEDGE* te = ag_tedge_new(ring, nullptr, nullptr,
                                    ag_curve_line_on(0, 1, e[0].data(), e[1].data(), 3), 0, 0, -1,
                                    1, ag_curve_line_on(0, 1, a, b, 2), 0, nullptr);
        if (ring == nullptr)
            ring = te;
    }
    return faceOf(srf, ag_boundary_new(nullptr, nullptr, nullptr, 0, ring));
}

} // namespace

// Equal numbers of pairs in both orientations: the orientation with the
// smaller gap wins, whichever it is; the face's own flag is left alone.
TEST(agShellSew, OrientationTieGoesToTheSmallerGap) {
    for (int flippedWins = 0; flippedWins < 2; ++flippedWins) {
        SCOPED_TRACE(flippedWins);
        const double za = flippedWins ? 0.0004 : 0.0, zb = flippedWins ? 0.0 : 0.0004;
        AG_FACE* S = pairTestFaceOf(planePatch(0, 1, 0, 1),
                                    {{{{0, 0, 0}, {1, 0, 0}}}, {{{0, 1, 0}, {1, 1, 0}}}});
        // a runs against the shell's first edge (pairs as it is), b along
        // the second (pairs only flipped).
        AG_FACE* F = pairTestFaceOf(planePatch(0, 1, 0, 1),
                                    {{{{1, 0, za}, {0, 0, za}}}, {{{0, 1, zb}, {1, 1, zb}}}});
        AG_SHELL* shell = ag_shell_new(nullptr, nullptr, nullptr, 0, S);
        double gap = 0;
        int flip = -1, st = 0;
        EXPECT_EQ(ag_shell_try_face(shell, 0.002, 0.001, 0, 5, &gap, &flip, nullptr, &st, F), 1);
        EXPECT_EQ(flip, flippedWins);
        EXPECT_EQ(F->flipnorm, 0);
        EXPECT_NEAR(gap, 0.0, 1e-9);
        ag_free(&shell);
        freeOb(F);
    }
}

// Shells whose boxes are apart do not join.
TEST(agShellSew, ShellsApartDoNotJoin) {
    AG_FACE* a = ag_face_from_srf(pairTestQuad({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    AG_FACE* b = ag_face_from_srf(pairTestQuad({5, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    AG_SHELL* A = ag_shell_new(nullptr, nullptr, nullptr, 0, a);
    AG_SHELL* B = ag_shell_new(nullptr, nullptr, nullptr, 0, b);
    int st = 0;
    EXPECT_EQ(ag_shells_join(A, B, 0.002, &st), 0);
    EXPECT_EQ(B->face0, b);
    EXPECT_EQ(b->owner, B);
    ag_free(&A);
    ag_free(&B);
}

// Grouping: one object is one group; the cube's faces are one group with
// the inward ones reported flipped; two cubes are two groups; a face that
// shares its surface object with a grouped face joins that group. The
// objects themselves are not changed.
TEST(agShellSew, FacesGroup) {
    std::vector<AG_FACE*> faces = pairTestCube(0);
    std::vector<AG_FACE*> more = pairTestCube(3);
    int flips[13], groups[13];
    void* one = faces[0];
    EXPECT_EQ(ag_faces_group(1, &one, 0.002, 0, 0.1, flips, groups), 1);
    EXPECT_EQ(groups[0], 1);
    EXPECT_EQ(flips[0], 0);

    std::vector<void*> obs(faces.begin(), faces.end());
    obs.insert(obs.end(), more.begin(), more.end());
    // A face over the first cube face's own surface object, with an empty
    // boundary: it shares no edge with anything.
    AG_FACE* sharer = pairTestFaceOf(static_cast<AG_SURFACE*>(faces[0]->srf), {});
    obs.push_back(sharer);
    EXPECT_EQ(ag_faces_group(13, obs.data(), 0.002, 0, 0.1, flips, groups), 2);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(groups[i], i < 6 ? 1 : 2) << i;
        EXPECT_EQ(flips[i], (i % 6 == 1 || i % 6 == 3) ? 1 : 0) << i;
    }
    EXPECT_EQ(groups[12], 1);
    EXPECT_EQ(flips[12], 0);
    for (AG_FACE* f : faces) {
        EXPECT_EQ(f->flipnorm, 0);
        for (AG_TEDGE* te : pairTestTedges(f))
            EXPECT_EQ(te->twin, nullptr);
    }
    sharer->srf = nullptr;
    freeOb(sharer);
    for (AG_FACE* f : faces)
        freeOb(f);
    for (AG_FACE* f : more)
        freeOb(f);
}

// A shell closed by a join whose orientation is still undecided fails the
// object check: -99 while checking is on; with checking off the shell comes
// back as it is. With the kernel's shell classification installed the
// orientation is decided and the join succeeds.
TEST(agShellSew, JoinCheckRejectsAnUndecidedClosedShell) {
    std::vector<AG_FACE*> faces = pairTestCube(0);
    std::vector<void*> obs(faces.begin(), faces.begin() + 5);
    AG_SHELL* shells[5] = {};
    int created[5], index[5], flipped[5], cancelled = 0, st = 0;
    ASSERT_EQ(ag_shells_build(5, obs.data(), 0, 0.002, 0.001, 0, 10, 1, shells, created, index,
                              flipped, &cancelled, nullptr, nullptr, &st),
              1);
    EXPECT_EQ(ag_shell_count_open(shells[0], 0), 4);
    void* out = nullptr;
    {
        // Without the kernel's classification the closed shell's
        // orientation stays undecided.
        auto* const classify = ag_services.shell_classify;
        ag_services.shell_classify = nullptr;
        EXPECT_EQ(ag_join_objects(shells[0], faces[5], &out), -99);
        EXPECT_EQ(out, nullptr);
        ag_join_check_disable();
        const int r = ag_join_objects(shells[0], faces[5], &out);
        ag_conv_check(1);
        const int check = out != nullptr ? ag_check(out) : 0;
        ag_services.shell_classify = classify;
        ASSERT_EQ(r, 0);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(ag_shell_count_open(static_cast<AG_SHELL*>(out), 0), 0);
        EXPECT_EQ(static_cast<AG_SHELL*>(out)->outer, 0);
        EXPECT_NE(check, 0);
        ag_free(&out);
    }
    // The inputs are as they were: the join again, now decided.
    if (ag_services.shell_classify != nullptr) {
        ASSERT_EQ(ag_join_objects(shells[0], faces[5], &out), 0);
        EXPECT_EQ(ag_check(out), 0);
        auto* closed = static_cast<AG_SHELL*>(out);
        EXPECT_EQ(closed->outer, 1);
        // Classifying again from undecided gives the same answer.
        closed->outer = 0;
        EXPECT_EQ(ag_shell_orient(closed), 0);
        EXPECT_EQ(closed->outer, 1);
    }
    EXPECT_EQ(ag_join_check_enabled(), 1);
    ag_free(&out);
    ag_free(&shells[0]);
    freeOb(faces[5]);
}

// A face whose boundary does not close (two opposite sides of its square
// only) joined with the face beside it along one of them, either way
// round: refused where it is converted (-3 as the face, -4 as the shell),
// nothing made, the inputs untouched.
TEST(agShellSew, JoinOfAFaceWithAnUnclosedBoundary) {
    AG_FACE* open = pairTestFaceOf(planePatch(0, 1, 0, 1),
                                   {{{{0, 0, 0}, {1, 0, 0}}}, {{{1, 1, 0}, {0, 1, 0}}}});
    AG_FACE* beside = ag_face_from_srf(pairTestQuad({0, -1, 0}, {1, 0, 0}, {0, 1, 0}));
    {
        agalgtest::AllocCounter counter;
        void* out = nullptr;
        EXPECT_EQ(ag_join_objects(open, beside, &out), -3);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(ag_join_objects(beside, open, &out), -4);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(counter.live(), 0);
    }
    // The same face with its square closed joins.
    AG_FACE* closed = pairTestFaceOf(planePatch(0, 1, 0, 1), {{{{0, 0, 0}, {1, 0, 0}}},
                                                              {{{1, 0, 0}, {1, 1, 0}}},
                                                              {{{1, 1, 0}, {0, 1, 0}}},
                                                              {{{0, 1, 0}, {0, 0, 0}}}});
    void* shell = nullptr;
    EXPECT_EQ(ag_join_objects(closed, beside, &shell), 0);
    EXPECT_EQ(ag_class_id(shell), AG_SHELL_ID);
    ag_free(&shell);
    freeOb(closed);
    for (AG_FACE* f : {open, beside}) {
        EXPECT_EQ(f->owner, nullptr);
        EXPECT_EQ(f->flipnorm, 0);
        for (AG_TEDGE* te : pairTestTedges(f))
            EXPECT_EQ(te->twin, nullptr);
    }
    freeOb(open);
    freeOb(beside);
}
