/*
 * Builds surfaces through the various constructors and checks the node grid they make: its size,
 * which nodes share a stored knot, the control points and the answers to bad input. Helpers walk
 * from the outermost corner node, because node0 marks the start of the domain and can have nodes
 * before it. Several tests make their surfaces under an AllocCounter and free them before asking
 * it for live blocks or wrongly sized frees. Others send a surface through arrays or a copy and
 * compare evaluations with the source.
 */
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

using namespace agalgtest;

namespace {

int countAlong(AG_SNODE* nd, bool alongU) {
    int n = 0;
    for (; nd != nullptr; nd = alongU ? nd->unext : nd->vnext)
        ++n;
    return n;
}

// Goes back to the first node in both directions. For degree m, node0 has m - 1 nodes before it,
// so a walk from node0 would miss the leading knots.
AG_SNODE* corner(AG_SURFACE* S) {
    AG_SNODE* c = S->node0;
    while (c->uprev != nullptr)
        c = c->uprev;
    while (c->vprev != nullptr)
        c = c->vprev;
    return c;
}

// The distinct stored u knot values along the bottom row, in order.
std::vector<double> storedU(AG_SURFACE* S) {
    std::vector<double> out;
    // Compares addresses, not values, as nodes that share a knot point to the same double. Equal
    // values stored twice would be listed twice, which is how the tests see whether knots are
    // shared.
    const double* last = nullptr;
    for (AG_SNODE* nd = corner(S); nd != nullptr; nd = nd->unext)
        if (nd->u != last) {
            out.push_back(*nd->u);
            last = nd->u;
        }
    return out;
}

std::vector<double> allU(AG_SURFACE* S) {
    std::vector<double> out;
    for (AG_SNODE* nd = corner(S); nd != nullptr; nd = nd->unext)
        out.push_back(*nd->u);
    return out;
}

} // namespace

TEST(SurfaceBuild, NewGridLayout) {
    AG_SURFACE* S = ag_srf_new(3, 0, 3, 2, 1, 1, 0, 0, 0, 0);
    ASSERT_NE(S, nullptr);
    // Degree 3 by 2 with one span each way: spans + 2 * degree - 1 nodes, so 6 in u and 4 in v.
    // From node0, with 2 and 1 nodes before it, 4 and 3 remain.
    EXPECT_EQ(countAlong(corner(S), true), 6);
    EXPECT_EQ(countAlong(corner(S), false), 4);
    EXPECT_EQ(countAlong(S->node0, true), 4);
    EXPECT_EQ(countAlong(S->node0, false), 3);
    EXPECT_EQ(S->noden, S->node0->unext->vnext);
    EXPECT_EQ(S->node, S->node0);
    int points = 0;
    for (AG_SNODE* r = corner(S); r != nullptr; r = r->vnext)
        for (AG_SNODE* nd = r; nd != nullptr; nd = nd->unext)
            points += nd->Pw != nullptr ? 1 : 0;
    // Only part of the 24 nodes carry a control point: spans + degree in each direction, (1 + 3) *
    // (1 + 2) = 12.
    EXPECT_EQ(points, 12);
    freeSrf(S);
}

TEST(SurfaceBuild, KnotInputConventions) {
    std::vector<double> P(static_cast<size_t>(5 * 2 * 3), 0.0);
    for (size_t i = 0; i < P.size(); ++i)
        P[i] = static_cast<double>(i % 7);
    // Clamped rows: three values stand for 0, 0, 0, 0.5, 1, 1, 1.
    const double U[] = {0.0, 0.5, 1.0}, V[] = {0.0, 1.0};
    // The two 1s after the span counts ask for clamped ends, so only the nu + 1 = 3 distinct u
    // knots are given and the constructor repeats the ends up to the degree.
    AG_SURFACE* S = ag_srf_from_rows(3, 0, 3, 1, 2, 1, 1, 1, 0, 0, P.data(), nullptr, 0, 0, U, V);
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(allU(S), (std::vector<double>{0, 0, 0, 0.5, 1, 1, 1}));
    EXPECT_EQ(storedU(S), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(ag_check(S), 0);
    freeSrf(S);
    // Knots 1e-11 apart share one value in rows, two in full knots.
    const double Uc[] = {0, 0, 0.5, 0.5 + 1e-11, 1, 1};
    const double Vc[] = {0, 1};
    std::vector<double> Q(static_cast<size_t>(5 * 2 * 3), 1.0);
    // With the u flag 0 the whole list is passed, 3 + 2 * 2 - 1 = 6 knots.
    S = ag_srf_from_rows(3, 0, 2, 1, 3, 1, 0, 1, 0, 0, Q.data(), nullptr, 0, 0, Uc, Vc);
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(storedU(S).size(), 3u);
    freeSrf(S);
    S = ag_srf_from_full_knots(3, 0, 2, 1, 3, 1, 0, 0, Q.data(), nullptr, 0, 0, Uc, Vc);
    ASSERT_NE(S, nullptr);
    // The ends 0, 0 and 1, 1 still share, so the four values are 0, 0.5, 0.5 + 1e-11 and 1.
    EXPECT_EQ(storedU(S).size(), 4u);
    freeSrf(S);
}

TEST(SurfaceBuild, ValidatedConstructorErrors) {
    const double U3[] = {0, 0, 1, 1, 1, 2}; // the knot 1 three times in degree 2
    const double Ugood[] = {0, 0, 1, 2, 2};
    const double Udown[] = {0, 0, 1, 0.5, 2};
    const double Uflat[] = {0, 0, 0, 0, 0};
    const double V[] = {0, 1};
    // Counts are checked before knots: U3 with nv = 0 answers -5, for the v spans, though its u
    // knots alone give -3. A u array holds nu + 2 * mu - 1 values, as 3 + 4 - 1 = 6 for U3.
    struct Case {
        const char* name;
        int mu, nu;
        const double* U;
        int mv, nv;
        int err;
    } cases[] = {
        {"u degree", 0, 3, Ugood, 1, 1, -1},     {"v degree", 2, 2, Ugood, 0, 1, -4},
        {"u spans", 2, 0, Ugood, 1, 1, -2},      {"v spans before knots", 2, 3, U3, 1, 0, -5},
        {"multiplicity", 2, 3, U3, 1, 1, -3},    {"decreasing", 2, 2, Udown, 1, 1, -3},
        {"empty domain", 2, 2, Uflat, 1, 1, -3}, {"good", 2, 2, Ugood, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllocCounter counter;
        // No expected answer is 99, so an err left unwritten fails the comparison.
        int err = 99;
        AG_SURFACE* S = ag_srf_from_cvs(c.mu, c.nu, c.U, c.mv, c.nv, V, 0, 0, nullptr, 3, 0, &err);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(S != nullptr, c.err == 0);
        if (S != nullptr)
            freeSrf(S);
        EXPECT_EQ(counter.live(), 0);
        EXPECT_EQ(counter.sizeMismatches(), 0);
    }
    // A bad v knot array answers -6.
    const double Vbad[] = {1, 0};
    int err = 0;
    EXPECT_EQ(ag_srf_from_cvs(2, 2, Ugood, 1, 1, Vbad, 0, 0, nullptr, 3, 0, &err), nullptr);
    EXPECT_EQ(err, -6);
}

TEST(SurfaceBuild, OtherConstructorsRefuseBadInput) {
    const double P[48] = {};
    const double W[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const double U[] = {0, 1}, Ubad[] = {1, 0}, V[] = {0, 1};
    const double Ufull[] = {0, 0, 1, 1}, Unan[] = {0, 0, std::nan(""), 1};
    struct Case {
        const char* name;
        AG_SURFACE* (*make)();
    };
    // make is a plain function pointer, so its lambdas may capture nothing; variables with static
    // storage can be named without a capture, and these carry the arrays in.
    static const double* sP = P;
    static const double* sW = W;
    static const double* sU = U;
    static const double* sUbad = Ubad;
    static const double* sV = V;
    static const double* sUfull = Ufull;
    static const double* sUnan = Unan;
    // The huge grid asks for 2^20 spans each way, about 2^40 nodes, more than a 32-bit int can
    // count. NaN makes every ordered comparison false, so looking for a decreasing pair would not
    // by itself catch it.
    const Case cases[] = {
        {"new: dim 0", [] { return ag_srf_new(0, 0, 1, 1, 1, 1, 0, 0, 0, 0); }},
        {"new: degree -1", [] { return ag_srf_new(3, 0, -1, 1, 1, 1, 0, 0, 0, 0); }},
        {"new: spans 0", [] { return ag_srf_new(3, 0, 1, 1, 0, 1, 0, 0, 0, 0); }},
        {"new: rational code 2", [] { return ag_srf_new(3, 0, 1, 1, 1, 1, 2, 0, 0, 0); }},
        {"new: form 3", [] { return ag_srf_new(3, 0, 1, 1, 1, 1, 0, 0, 3, 0); }},
        {"new: huge grid", [] { return ag_srf_new(3, 0, 1, 1, 1 << 20, 1 << 20, 0, 0, 0, 0); }},
        {"rows: decreasing knots",
         [] {
             return ag_srf_from_rows(3, 0, 1, 1, 1, 1, 1, 1, 0, 0, sP, nullptr, 0, 0, sUbad, sV);
         }},
        {"rows: no weights",
         [] { return ag_srf_from_rows(3, 0, 1, 1, 1, 1, 1, 1, 1, 1, sP, nullptr, 0, 0, sU, sV); }},
        {"rows: null points",
         [] { return ag_srf_from_rows(3, 0, 1, 1, 1, 1, 1, 1, 0, 0, nullptr, sW, 0, 0, sU, sV); }},
        {"full: NaN knot",
         [] { return ag_srf_from_full_knots(3, 0, 2, 1, 1, 1, 0, 0, sP, sW, 0, 0, sUnan, sV); }},
        {"full: degree above the knots",
         [] { return ag_srf_from_full_knots(3, 0, 0, 1, 1, 1, 0, 0, sP, sW, 0, 0, sUfull, sV); }},
        {"columns: null knots",
         [] { return ag_srf_from_columns(3, 0, 1, 1, 1, 1, 1, 1, 0, 0, sP, nullptr, sV); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllocCounter counter;
        EXPECT_EQ(c.make(), nullptr);
        EXPECT_EQ(counter.live(), 0);
    }
}

TEST(SurfaceBuild, FailedAllocationLeavesNothing) {
    // Tries failures at n = 1, 4, 7 and so on up to 37. A build may still come through when n lies
    // beyond its allocations, so a returned surface is freed, and either outcome must leave no
    // live block.
    for (long n = 1; n < 40; n += 3) {
        SCOPED_TRACE(n);
        AllocCounter counter;
        counter.failAt(n);
        AG_SURFACE* S = ag_srf_new(3, 0, 2, 2, 2, 2, 1, 1, 0, 0);
        counter.failAt(0);
        if (S != nullptr)
            freeSrf(S);
        EXPECT_EQ(counter.live(), 0);
        EXPECT_EQ(counter.sizeMismatches(), 0);
    }
}

TEST(SurfaceBuild, RationalRoundTripThroughArrays) {
    std::mt19937 rng(104);
    const Flat f = randomFlat(rng, 3, 3, 2, 3, 2, true);
    AG_SURFACE* S = build(f);
    std::vector<double> U(64), V(64), P(1024);
    int ku = 0, kv = 0;
    ASSERT_EQ(ag_srf_to_arrays(S, nullptr, &ku, U.data(), &kv, V.data(), P.data(), nullptr, 0.0),
              0);
    // Two more than the nu + 2 * mu - 1 knots that the constructor below takes, which is why both
    // knot pointers are moved on by one there.
    EXPECT_EQ(ku, f.nu + 2 * f.mu + 1);
    EXPECT_EQ(kv, f.nv + 2 * f.mv + 1);
    // The exported vector carries one more knot at each end.
    int err = 1;
    AG_SURFACE* R = ag_srf_from_cvs(f.mu, f.nu, U.data() + 1, f.mv, f.nv, V.data() + 1, 0, 0,
                                    P.data(), 3, 1, &err);
    ASSERT_EQ(err, 0);
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->ratu, 1);
    std::uniform_real_distribution<double> pu(-1, 2), pv(0.5, 3);
    for (int i = 0; i < 200; ++i) {
        const double u = pu(rng), v = pv(rng);
        const auto a = evalAny(S, u, v, 2), b = evalAny(R, u, v, 2);
        for (size_t e = 0; e < a.size(); ++e)
            EXPECT_TRUE(near(b[e], a[e], 1e-13));
    }
    freeSrf(S);
    freeSrf(R);
}

TEST(SurfaceBuild, ArraysOfAClosedSurfaceComeFromAnOpenedCopy) {
    // A periodic biquadratic ring in u: unclamped, uniform knots.
    const int mu = 2, nu = 4, mv = 1, nv = 1;
    std::vector<double> U, V = {0, 1}, P;
    // Knots -1, 0, 1 up to 5: seven values, the domain running from 0 to 4 with no repeated ends.
    for (int i = 1 - mu; i <= nu + mu - 1; ++i)
        U.push_back(i);
    for (int j = 0; j < nv + mv; ++j)
        for (int i = 0; i < nu + mu; ++i) {
            // The remainder makes the last two points of a row repeat the first two: i = 4 and 5
            // come back to 0 and 90 degrees. Together with the uniform knots this closes the ring.
            const double a = 2 * M_PI * (i % nu) / nu;
            P.insert(P.end(), {std::cos(a), std::sin(a), static_cast<double>(j)});
        }
    AG_SURFACE* S = ag_srf_from_full_knots(3, 0, mu, mv, nu, nv, 0, 0, P.data(), nullptr, 2, 0,
                                           U.data(), V.data());
    ASSERT_NE(S, nullptr);
    const std::vector<double> before = allU(S);
    std::vector<double> Uo(64), Vo(64), Po(256);
    int ku = 0, kv = 0;
    ASSERT_EQ(ag_srf_to_arrays(S, nullptr, &ku, Uo.data(), &kv, Vo.data(), Po.data(), nullptr, 0.0),
              0);
    EXPECT_EQ(ku, nu + 2 * mu + 1);
    // Opened: clamped at the domain ends 0 and 4.
    EXPECT_EQ(Uo[0], 0.0);
    EXPECT_EQ(Uo[1], 0.0);
    EXPECT_EQ(Uo[2], 0.0);
    EXPECT_EQ(Uo[static_cast<size_t>(ku - 1)], 4.0);
    // The export must leave its input unclamped: the knots of S still run from -1 to 5.
    EXPECT_EQ(allU(S), before);
    // The opened copy is the same surface.
    int err = 1;
    AG_SURFACE* R =
        ag_srf_from_cvs(mu, nu, Uo.data() + 1, mv, nv, Vo.data() + 1, 0, 0, Po.data(), 3, 0, &err);
    ASSERT_NE(R, nullptr);
    for (double u : {0.0, 0.3, 1.7, 3.9, 4.0}) {
        double a[3], b[3];
        ag_srf_point(u, 0.5, S, a);
        ag_srf_point(u, 0.5, R, b);
        EXPECT_TRUE(near({a[0], a[1], a[2]}, {b[0], b[1], b[2]}, 1e-13)) << u;
    }
    freeSrf(S);
    freeSrf(R);
}

TEST(SurfaceBuild, MakeRational) {
    std::mt19937 rng(1);
    const Flat f = randomFlat(rng, 3, 2, 2, 2, 2, false);
    AG_SURFACE* S = build(f);
    const auto before = evalAny(S, 0.3, 1.2, 1);
    // Made after the surface, whose blocks it therefore did not see allocated; at the end only the
    // sizes are checked, not live().
    AllocCounter counter;
    EXPECT_EQ(ag_srf_make_rational(S), S);
    EXPECT_EQ(S->ratu, 1);
    EXPECT_EQ(S->node0->Pw[3], 1.0);
    const auto after = evalAny(S, 0.3, 1.2, 1);
    for (size_t e = 0; e < before.size(); ++e)
        EXPECT_TRUE(near(after[e], before[e], 1e-15));
    // A second call on a rational surface must change nothing: the marked weight 2 would fall back
    // to 1 if the weights were set again.
    const double w = S->node0->Pw[3] = 2.0;
    EXPECT_EQ(ag_srf_make_rational(S), S);
    EXPECT_EQ(S->node0->Pw[3], w);
    freeSrf(S);
    EXPECT_EQ(counter.sizeMismatches(), 0);
}

TEST(SurfaceBuild, CopySpansKeepsKnotSharing) {
    std::mt19937 rng(2);
    const Flat f = randomFlat(rng, 3, 3, 3, 5, 4, false, true);
    AG_SURFACE* S = build(f);
    // Moves the cursor off node0, so that the two by two spans are not simply asked for at the
    // start of the domain.
    S->node = S->node0->unext;
    AG_SURFACE* C = ag_srf_copy_spans(2, 2, S);
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(ag_check(C), 0);
    // Same point wherever the copy is defined.
    const double u = *C->node0->u + 0.3 * (*C->noden->u - *C->node0->u);
    const double v = *C->node0->v + 0.6 * (*C->noden->v - *C->node0->v);
    const auto a = evalAny(S, u, v, 2), b = evalAny(C, u, v, 2);
    for (size_t e = 0; e < a.size(); ++e)
        EXPECT_TRUE(near(b[e], a[e], 1e-12));
    freeSrf(C);
    freeSrf(S);
}

TEST(SurfaceBuild, NodesFreeWithTheirSizes) {
    AllocCounter counter;
    AG_SURFACE* S = ag_srf_alloc(3, 0, 3, 2, 4, 3, 1, 1, 0, 0);
    ASSERT_NE(S, nullptr);
    freeSrf(S);
    S = ag_srf_patch_alloc(2, 0, 2, 3, 0, 0);
    ASSERT_NE(S, nullptr);
    // The patch is one span over the unit square. Its repeated end knot is shared storage: the
    // node before node0 points to the same u, as the address comparison below shows.
    EXPECT_EQ(*S->node0->u, 0.0);
    EXPECT_EQ(*S->noden->v, 1.0);
    EXPECT_EQ(S->node0->uprev->u, S->node0->u);
    freeSrf(S);
    EXPECT_EQ(counter.live(), 0);
    EXPECT_EQ(counter.sizeMismatches(), 0);
}

TEST(SurfaceBuild, SplineKnotsGiveTheSurfaceDirections) {
    const double Ku[] = {0, 0, 1, 3, 3}, Kv[] = {0, 2};
    int st = 0;
    // Both splines are made without points: the surface takes its degrees, spans, knots and
    // rational flags from them, A for u and B for v. They stay the caller's to free.
    AG_SPLINE* A = ag_spline_from_data(2, 2, Ku, 0, nullptr, 3, 0, &st);
    AG_SPLINE* B = ag_spline_from_data(1, 1, Kv, 0, nullptr, 3, 1, &st);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    AG_SURFACE* S = ag_srf_from_spline_knots(3, A, B);
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->mu, 2);
    EXPECT_EQ(S->nu, 2);
    EXPECT_EQ(S->ratv, B->rat);
    EXPECT_EQ(allU(S), (std::vector<double>{0, 0, 1, 3, 3}));
    EXPECT_EQ(storedU(S).size(), 3u);
    EXPECT_EQ(ag_srf_from_spline_knots(3, A, nullptr), nullptr);
    freeSrf(S);
    ag_spline_free(&A);
    ag_spline_free(&B);
}

TEST(SurfaceBuild, ShellAndPartWrappers) {
    std::mt19937 rng(4);
    AG_SURFACE* S = build(randomFlat(rng, 3, 2, 2, 1, 1, false));
    AG_FACE* face = ag_face_make(S, nullptr);
    AG_SHELL* shell = ag_shell_from_face(face);
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->face0, face);
    ASSERT_NE(shell->face0, nullptr);
    EXPECT_EQ(shell->face0->owner, shell);
    AG_PART* part = ag_part_from_shell(shell);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->oshell, shell);
    EXPECT_EQ(shell->owner, part);
    EXPECT_EQ(ag_shell_from_face(nullptr), nullptr);
    // The part is the only object freed here: the shell hangs below it by oshell, and the face
    // below that by face0. ag_free takes the address of a void pointer, hence the extra variable.
    void* ob = part;
    ag_free(&ob);
}
