/*
 * Checks the routines that bring neighbouring surfaces to common degrees, knots and rational form,
 * and those that replace knot vectors. Flat descriptions with fixed random seeds are built into
 * surfaces, changed in place and flattened again for comparison. compatShape samples a surface at
 * fractions of its domain, so the shape can be compared after the parameters change. Arrays are
 * passed as rows of pointers, with the column count before the row count. A positive stage runs
 * that stage alone, a negative one runs the stages up to it in order. AllocCounter shows whether
 * memory was leaked or freed with a wrong size.
 */
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Projection/agSrfArrayCompat.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace agalgtest;

namespace {

// A surface's domain and its points at a fixed set of domain fractions,
// from the plain de Boor of the tests; re-parametrised surfaces are
// compared at the same fractions of their new domains.
std::vector<std::vector<double>> compatShape(const Flat& f) {
    // The domain begins at index mu - 1 and ends mu places before the end of the list. For degree
    // 3 and knots 0 0 0 1 1 4 4 4 these are indices 2 and 5, giving 0 to 4.
    const double u0 = f.U[static_cast<size_t>(f.mu - 1)], u1 = f.U[f.U.size() - f.mu];
    const double v0 = f.V[static_cast<size_t>(f.mv - 1)], v1 = f.V[f.V.size() - f.mv];
    std::vector<std::vector<double>> out;
    // Eight by six samples include both ends of the domain in each direction.
    for (int i = 0; i <= 7; ++i)
        for (int j = 0; j <= 5; ++j)
            out.push_back(deBoor(f, u0 + (u1 - u0) * i / 7.0, v0 + (v1 - v0) * j / 5.0, 0)[0]);
    return out;
}

// The samples in before must be taken with compatShape from the description the surface was built
// from, so that both lists have the same order.
void expectSameShape(const std::vector<std::vector<double>>& before, AG_SURFACE* S) {
    EXPECT_EQ(ag_check(S), 0);
    const auto after = compatShape(flatten(S));
    ASSERT_EQ(after.size(), before.size());
    for (size_t k = 0; k < after.size(); ++k)
        EXPECT_TRUE(near(after[k], before[k], 1e-11)) << "sample " << k;
}

Flat compatScaledU(Flat f, double factor) {
    // Only the knots change, so the shape stays and the u derivative is divided by the factor.
    for (double& t : f.U)
        t *= factor;
    return f;
}

Flat compatScaledV(Flat f, double factor) {
    for (double& t : f.V)
        t *= factor;
    return f;
}

// Knots 0, 1, ..., so the direction is not clamped at either end.
Flat compatUnclampedU(Flat f) {
    // Without repeated end knots the domain starts inside the list: for degree 3 at knot 2.
    for (size_t k = 0; k < f.U.size(); ++k)
        f.U[k] = static_cast<double>(k);
    return f;
}

Flat compatUnclampedV(Flat f) {
    for (size_t k = 0; k < f.V.size(); ++k)
        f.V[k] = static_cast<double>(k);
    return f;
}

std::vector<double> compatKnotsU(AG_SURFACE* S) {
    return flatten(S).U;
}

std::vector<double> compatKnotsV(AG_SURFACE* S) {
    return flatten(S).V;
}

} // namespace

TEST(SurfaceArrayCompat, StagesOneToSevenKeepEveryShape) {
    AllocCounter alloc;
    // The live count is taken before the first build, so it must be reached again once the
    // surfaces are freed.
    const long before = alloc.live();
    std::mt19937 rng(1060);
    // Two rows of two: degrees, spans, knots, domains and rational forms all
    // differ, one surface stored homogeneous.
    Flat flats[2][2] = {
        {randomFlat(rng, 3, 3, 3, 3, 2, false), randomFlat(rng, 3, 2, 2, 2, 3, true)},
        {compatScaledU(randomFlat(rng, 3, 2, 3, 4, 1, false), 0.5),
         compatScaledV(randomFlat(rng, 3, 3, 2, 1, 2, true), 2.0)},
    };
    AG_SURFACE* S[2][2];
    std::vector<std::vector<double>> shapes[2][2];
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            S[r][c] = build(flats[r][c]);
            ASSERT_NE(S[r][c], nullptr);
            shapes[r][c] = compatShape(flats[r][c]);
        }
    // One net is stored with its points multiplied by the weights, so the stages also meet that
    // form.
    ASSERT_EQ(ag_srf_to_homogeneous(S[1][1]), 0);
    AG_SURFACE** rows[2] = {S[0], S[1]};
    // The addresses are kept to show that the surfaces are changed in place and not replaced.
    AG_SURFACE* records[2][2] = {{S[0][0], S[0][1]}, {S[1][0], S[1][1]}};

    int status = -5;
    // The negative number runs stages 1 to 7 in order.
    ag_srf_array_compat(rows, 2, 2, -7, &status);
    EXPECT_EQ(status, AG_COMPAT_OK);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
            AG_SURFACE* X = S[r][c];
            EXPECT_EQ(X, records[r][c]);
            // The highest degree found in the array is 3 in each direction, and lower ones are
            // raised to it.
            EXPECT_EQ(X->mu, 3);
            EXPECT_EQ(X->mv, 3);
            EXPECT_EQ(X->ratu, 1);
            EXPECT_EQ(X->ratv, 1);
            expectSameShape(shapes[r][c], X);
        }
    // One knot vector per column in u and per row in v; the domains abut.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(compatKnotsU(S[0][c]), compatKnotsU(S[1][c])) << "column " << c;
    for (int r = 0; r < 2; ++r)
        EXPECT_EQ(compatKnotsV(S[r][0]), compatKnotsV(S[r][1])) << "row " << r;
    // Neighbours share the parameter at their border: the second column starts in u where the
    // first ends, and the second row does the same in v.
    EXPECT_EQ(*S[0][1]->node0->u, *S[0][0]->noden->u);
    EXPECT_EQ(*S[1][0]->node0->v, *S[0][0]->noden->v);

    for (auto& row : S)
        for (AG_SURFACE*& X : row)
            freeSrf(X);
    EXPECT_EQ(alloc.live(), before);
    EXPECT_EQ(alloc.sizeMismatches(), 0);
}

TEST(SurfaceArrayCompat, FailingStagesReportTheirCodes) {
    std::mt19937 rng(1061);
    const Flat bicubic = randomFlat(rng, 3, 3, 3, 2, 2, false);
    const Flat biquad = randomFlat(rng, 3, 2, 2, 2, 2, false);
    struct Case {
        const char* name;
        Flat a, b;
        bool column; // the two stacked in v, else side by side in u
        int stage, status;
    };
    // Single stages fail here because their preparation is left out. Stage 2 raises degrees and
    // needs clamped knots; stage 8 needs both surfaces rational. Scaling the knots by 1e-7 makes
    // the derivatives 1e7 times as large, which stages 10 and 11 refuse. Stage 12 does nothing and
    // reports success.
    const Case cases[] = {
        {"degree 32 needed", randomFlat(rng, 3, 32, 3, 1, 1, false), bicubic, false, -11,
         AG_COMPAT_DEGREE_LIMIT},
        {"u not clamped for raising", bicubic, compatUnclampedU(biquad), false, 2,
         AG_COMPAT_RAISE_U},
        {"v not clamped for raising", bicubic,
         compatUnclampedV(randomFlat(rng, 3, 3, 2, 2, 2, false)), true, 2, AG_COMPAT_RAISE_V},
        {"polynomial next to rational", randomFlat(rng, 3, 3, 3, 2, 2, true), bicubic, false, 8,
         AG_COMPAT_NOT_RATIONAL},
        {"u derivative 1e7 times", bicubic, compatScaledU(bicubic, 1e-7), false, 10,
         AG_COMPAT_U_DERIVS},
        {"v derivative 1e7 times", bicubic, compatScaledV(bicubic, 1e-7), true, 11,
         AG_COMPAT_V_DERIVS},
        {"stage out of range", bicubic, biquad, false, 12, AG_COMPAT_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllocCounter alloc;
        const long before = alloc.live();
        AG_SURFACE* A = build(c.a);
        AG_SURFACE* B = build(c.b);
        ASSERT_NE(A, nullptr);
        ASSERT_NE(B, nullptr);
        // Taken from the built surface, so the later comparison is not disturbed by anything that
        // building changes.
        const Flat flatB = flatten(B);
        AG_SURFACE* side[2] = {A, B};
        AG_SURFACE* top[1] = {A};
        AG_SURFACE* bottom[1] = {B};
        // The same two surfaces as one row of two and as two rows of one; the call takes the
        // column count first, hence 2, 1 and 1, 2.
        AG_SURFACE** byRow[1] = {side};
        AG_SURFACE** byColumn[2] = {top, bottom};
        // Starts at a value that no case expects, so the call must write its own.
        int status = -5;
        if (c.column)
            ag_srf_array_compat(byColumn, 1, 2, c.stage, &status);
        else
            ag_srf_array_compat(byRow, 2, 1, c.stage, &status);
        EXPECT_EQ(status, c.status);
        // A failed stage must still leave both surfaces well formed.
        EXPECT_EQ(ag_check(A), 0);
        EXPECT_EQ(ag_check(B), 0);
        if (c.stage == 12) {
            const Flat after = flatten(B);
            EXPECT_EQ(after.U, flatB.U);
            EXPECT_EQ(after.P, flatB.P);
        }
        freeSrf(A);
        freeSrf(B);
        EXPECT_EQ(alloc.live(), before);
        EXPECT_EQ(alloc.sizeMismatches(), 0);
    }
}

TEST(SurfaceArrayCompat, EarlierStagesStayAfterAFailure) {
    AllocCounter alloc;
    const long before = alloc.live();
    std::mt19937 rng(1062);
    // The bicubic's u knots run 0, 1, ... so the clamp of the first stage
    // changes them; the degree stage then fails on the degree-32 surface.
    AG_SURFACE* A = build(randomFlat(rng, 3, 32, 3, 1, 1, false));
    const Flat f = compatUnclampedU(randomFlat(rng, 3, 3, 3, 3, 2, false));
    AG_SURFACE* B = build(f);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    const auto shape = compatShape(f);
    AG_SURFACE* side[2] = {A, B};
    AG_SURFACE** rows[1] = {side};
    int status = 0;
    // The run stops at stage 2 although 11 stages were asked for, and the work of stage 1 is not
    // undone.
    ag_srf_array_compat(rows, 2, 1, -11, &status);
    EXPECT_EQ(status, AG_COMPAT_DEGREE_LIMIT);
    EXPECT_EQ(B->mu, 3);
    const Flat after = flatten(B);
    // The first three knots all equal the start of the domain, which shows that stage 1 clamped
    // the end.
    for (int k = 0; k < B->mu; ++k)
        EXPECT_EQ(after.U[static_cast<size_t>(k)], *B->node0->u) << "start knot " << k;
    expectSameShape(shape, B);
    freeSrf(A);
    freeSrf(B);
    EXPECT_EQ(alloc.live(), before);
}

TEST(SurfaceArrayCompat, RefusedArraysChangeNothing) {
    std::mt19937 rng(1063);
    const Flat f = randomFlat(rng, 3, 2, 2, 2, 2, false);
    AG_SURFACE* A = build(f);
    ASSERT_NE(A, nullptr);
    AG_SURFACE* side[2] = {A, nullptr};
    AG_SURFACE** rows[1] = {side};
    // A null surface in a row, a null array, a zero count and a negative count are the four
    // reasons to refuse.
    const std::function<void(int*)> calls[] = {
        [&](int* st) { ag_srf_array_compat(rows, 2, 1, -11, st); },
        [&](int* st) { ag_srf_array_compat(nullptr, 1, 1, -11, st); },
        [&](int* st) { ag_srf_array_compat(rows, 0, 1, -11, st); },
        [&](int* st) { ag_srf_array_compat(rows, 1, -1, -11, st); },
    };
    for (const auto& call : calls) {
        int status = 0;
        call(&status);
        EXPECT_EQ(status, AG_COMPAT_REFUSED);
    }
    // The first surface is valid and comes before the null one, so it would show a change if work
    // began before the whole array was checked.
    const Flat after = flatten(A);
    EXPECT_EQ(after.U, f.U);
    EXPECT_EQ(after.P, f.P);
    freeSrf(A);
}

TEST(SurfacePairMatch, BothShareDegreesKnotsAndTheDomainOfTheFirst) {
    AllocCounter alloc;
    const long before = alloc.live();
    std::mt19937 rng(1111);
    const Flat fa = randomFlat(rng, 3, 3, 2, 3, 2, true);
    // The factor of 3 makes the two v domains differ, so the result shows that B takes over A's.
    const Flat fb = compatScaledV(randomFlat(rng, 3, 2, 3, 2, 4, false), 3.0);
    AG_SURFACE* A = build(fa);
    AG_SURFACE* B = build(fb);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    AG_SURFACE *recordA = A, *recordB = B;
    int code = -5;
    EXPECT_EQ(ag_srf_pair_match(&A, &B, &code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(A, recordA);
    EXPECT_EQ(B, recordB);
    const Flat a = flatten(A), b = flatten(B);
    EXPECT_EQ(a.mu, b.mu);
    EXPECT_EQ(a.mv, b.mv);
    EXPECT_EQ(a.mu, 3);
    EXPECT_EQ(a.mv, 3);
    // A is rational and B is not, so B has to gain weights.
    EXPECT_TRUE(a.rational && b.rational);
    ASSERT_EQ(a.U.size(), b.U.size());
    ASSERT_EQ(a.V.size(), b.V.size());
    EXPECT_TRUE(near(a.U, b.U, 1e-12));
    EXPECT_TRUE(near(a.V, b.V, 1e-12));
    // The ends of the domain must agree exactly, though the knots in general are compared within
    // 1e-12.
    EXPECT_EQ(*A->node0->u, *B->node0->u);
    EXPECT_EQ(*A->noden->v, *B->noden->v);
    expectSameShape(compatShape(fa), A);
    expectSameShape(compatShape(fb), B);

    // Null and identical surfaces are refused without a change.
    EXPECT_EQ(ag_srf_pair_match(&A, &A, &code), -1);
    // A refusal is told by the return value -1; the code stays 0.
    EXPECT_EQ(code, 0);
    AG_SURFACE* none = nullptr;
    EXPECT_EQ(ag_srf_pair_match(&A, &none, &code), -1);
    EXPECT_EQ(flatten(A).U, a.U);
    freeSrf(A);
    freeSrf(B);
    EXPECT_EQ(alloc.live(), before);
    EXPECT_EQ(alloc.sizeMismatches(), 0);
}

TEST(SurfaceArrayCompat, BordersMeetAndDerivativesMatchAcrossThem) {
    AllocCounter alloc;
    const long before = alloc.live();
    std::mt19937 rng(1064);
    // Side by side with equal v knots; the right one's u domain is a third
    // as long, so its u derivative at the border is about three times more.
    const Flat left = randomFlat(rng, 3, 3, 3, 2, 2, true);
    Flat right = randomFlat(rng, 3, 3, 3, 3, 2, true);
    // Stage 9 runs alone here, so the v knots it needs to be equal are made so by hand.
    right.V = left.V;
    right = compatScaledU(right, 1.0 / 3.0);
    AG_SURFACE* A = build(left);
    AG_SURFACE* B = build(right);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    AG_SURFACE* side[2] = {A, B};
    AG_SURFACE** rows[1] = {side};
    int status = -5;
    ag_srf_array_compat(rows, 2, 1, 9, &status);
    EXPECT_EQ(status, AG_COMPAT_OK);
    const Flat a = flatten(A), b = flatten(B);
    // Stage 9 makes the last column of A and the first of B identical. Coordinates and weight are
    // compared without a tolerance, because a shared border should hold the same numbers.
    for (int j = 0; j < a.cv(); ++j) {
        SCOPED_TRACE("row " + std::to_string(j));
        const double* p = a.at(a.cu() - 1, j);
        const double* q = b.at(0, j);
        EXPECT_EQ(std::vector<double>(p, p + 4), std::vector<double>(q, q + 4));
    }

    // Stage 10 then rescales the u parameter of B so that the derivatives agree in length, and
    // moves its start to the end of A.
    ag_srf_array_compat(rows, 2, 1, 10, &status);
    EXPECT_EQ(status, AG_COMPAT_OK);
    EXPECT_EQ(*B->node0->u, *A->noden->u);
    const double vm = 0.5 * (*A->node0->v + *A->noden->v);
    const auto da = evalAny(A, *A->noden->u, vm, 1, 2);
    const auto db = evalAny(B, *B->node0->u, vm, 1, 1);
    auto length = [](const std::vector<double>& d) {
        return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    };
    // Only the lengths are compared, at the middle of the border and relative to A's; the
    // directions may still differ.
    EXPECT_NEAR(length(db[1]), length(da[1]), 1e-12 * length(da[1]));
    EXPECT_EQ(ag_check(A), 0);
    EXPECT_EQ(ag_check(B), 0);
    freeSrf(A);
    freeSrf(B);
    EXPECT_EQ(alloc.live(), before);
}

TEST(SurfaceArrayCompat, NoRoomForWeightsStopsTheRationalStage) {
    AllocCounter alloc;
    const long before = alloc.live();
    std::mt19937 rng(1065);
    AG_SURFACE* A = build(randomFlat(rng, 3, 3, 3, 2, 2, true));
    const Flat f = randomFlat(rng, 3, 3, 3, 2, 2, false);
    AG_SURFACE* B = build(f);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    AG_SURFACE* side[2] = {A, B};
    AG_SURFACE** rows[1] = {side};
    int status = 0;
    // Set after both builds so that the first allocation inside the stage is the one that fails,
    // and switched off right after the call so that the checks can allocate.
    alloc.failAt(1);
    ag_srf_array_compat(rows, 2, 1, 3, &status);
    alloc.failAt(0);
    EXPECT_EQ(status, AG_COMPAT_MAKE_RATIONAL);
    // B must stay polynomial, with no direction left half changed.
    EXPECT_EQ(B->ratu, 0);
    EXPECT_EQ(B->ratv, 0);
    EXPECT_EQ(ag_check(B), 0);
    EXPECT_EQ(flatten(B).P, f.P);
    freeSrf(A);
    freeSrf(B);
    EXPECT_EQ(alloc.live(), before);
}

TEST(SurfaceKnotVectors, CopiedGeneratedAndTakenFromSplines) {
    AllocCounter alloc;
    const long before = alloc.live();
    std::mt19937 rng(1066);
    // Three u spans of a cubic; the source's first interior knot is double.
    Flat fa = randomFlat(rng, 3, 3, 2, 3, 1, false);
    // Degree 3 with three spans takes 3 + 2 * 3 - 1 = 8 knots; the repeated 1 makes the middle
    // span empty.
    fa.U = {0, 0, 0, 1, 1, 4, 4, 4};
    Flat fb = randomFlat(rng, 3, 3, 2, 3, 2, true);
    AG_SURFACE* A = build(fa);
    AG_SURFACE* B = build(fb);
    ASSERT_NE(A, nullptr);
    ASSERT_NE(B, nullptr);
    // Counts the neighbouring nodes that point to the same u storage, not those with an equal
    // value, so it shows whether a repeated knot is really shared.
    auto multOfColumn = [](AG_SURFACE* S, int column) {
        AG_SNODE* n = S->node0;
        for (int k = 0; k < column; ++k)
            n = n->unext;
        int m = 1;
        for (AG_SNODE* p = n->uprev; p != nullptr && p->u == n->u; p = p->uprev)
            ++m;
        for (AG_SNODE* p = n->unext; p != nullptr && p->u == n->u; p = p->unext)
            ++m;
        return m;
    };

    EXPECT_EQ(ag_srf_copy_knots_u(A, B), 1);
    EXPECT_EQ(compatKnotsU(B), fa.U);
    EXPECT_EQ(multOfColumn(B, 1), 2);
    EXPECT_EQ(flatten(B).P, fb.P);
    EXPECT_EQ(ag_check(B), 0);
    *B->node0->u = -1.0; // B's storages are its own
    // The write to B's start knot must not reach A, so the copy took values and not pointers.
    EXPECT_EQ(*A->node0->u, 0.0);

    // A v degree or span count that differs is refused.
    EXPECT_EQ(ag_srf_copy_knots_v(A, B), 0);
    // This one has the same single span but degree 3 in v, which covers the other reason to
    // refuse.
    AG_SURFACE* C = build(randomFlat(rng, 3, 3, 3, 3, 1, false));
    ASSERT_NE(C, nullptr);
    const std::vector<double> cv = compatKnotsV(C);
    EXPECT_EQ(ag_srf_copy_knots_v(A, C), 0);
    EXPECT_EQ(compatKnotsV(C), cv);

    EXPECT_EQ(ag_srf_uniform_knots_u(A), 1);
    // Three spans give the values 0 to 3 with triple ends. The double knot is gone, so the nodes
    // that shared one storage need separate ones, as the next check confirms.
    EXPECT_EQ(compatKnotsU(A), (std::vector<double>{0, 0, 0, 1, 2, 3, 3, 3}));
    EXPECT_EQ(multOfColumn(A, 1), 1);
    EXPECT_EQ(ag_check(A), 0);

    const double sk[] = {0, 0, 0, 0.5, 0.5, 1, 1, 1};
    // Degree 3 with three spans has six control points. Their positions do not matter, since only
    // the knots are taken.
    std::vector<double> points(6 * 3, 0.0);
    int status = 0;
    AG_SPLINE* bs = ag_spline_from_data(3, 3, sk, 3, points.data(), 3, 0, &status);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(ag_srf_knots_u_from_spline(bs, A), 1);
    EXPECT_EQ(compatKnotsU(A), std::vector<double>(std::begin(sk), std::end(sk)));
    EXPECT_EQ(multOfColumn(A, 1), 2);
    // The spline has degree 3 and three spans, while v has degree 2 and one span, so the knots do
    // not fit.
    EXPECT_EQ(ag_srf_knots_v_from_spline(bs, A), 0);
    ag_spline_free(&bs);

    freeSrf(A);
    freeSrf(B);
    freeSrf(C);
    EXPECT_EQ(alloc.live(), before);
    EXPECT_EQ(alloc.sizeMismatches(), 0);
}

TEST(SurfaceKnotVectors, PeriodicDirectionsGetOneValuePerColumn) {
    const int mu = 2, nu = 4;
    std::vector<double> U, V = {0, 1}, P;
    // Runs from index -1 to 5, which gives 4 + 2 * 2 - 1 = 7 knots from -0.1 to 0.5; the domain is
    // 0 to 0.4.
    for (int i = 1 - mu; i <= nu + mu - 1; ++i)
        U.push_back(0.1 * i);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < nu + mu; ++i) {
            // The remainder makes points 4 and 5 repeat points 0 and 1, which closes the direction
            // periodically.
            const double a = 2 * M_PI * (i % nu) / nu;
            P.insert(P.end(), {std::cos(a), std::sin(a), static_cast<double>(j)});
        }
    AG_SURFACE* S = ag_srf_from_full_knots(3, 0, mu, 1, nu, 1, 0, 0, P.data(), nullptr, 2, 0,
                                           U.data(), V.data());
    ASSERT_NE(S, nullptr);
    ASSERT_EQ(S->formu, 2);
    EXPECT_EQ(ag_srf_uniform_knots_u(S), 1);
    // The steps of 1 carry on past the domain 0 to 4 on both sides instead of repeating the end
    // values, as a periodic direction needs.
    EXPECT_EQ(compatKnotsU(S), (std::vector<double>{-1, 0, 1, 2, 3, 4, 5}));
    freeSrf(S);
}
