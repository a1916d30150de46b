/*
 * Checks a spline and surface fitting library by building small problems and comparing the results
 * with answers worked out another way: a separate Cox-de Boor basis, LAPACK solvers, or the same
 * system assembled through other calls. A typical test makes a spline, creates a fit problem on
 * it, marks unknowns as tied, fixed or parameters, numbers them with ag_fit_sys_create, adds rows
 * and solves. Marks have to be set before the numbering, and the solution lands in the spline's
 * own control points, which the tests read back. Other tests go through the one-call curve fits or
 * walk the samplers that place smoothing rows. The row counter, the interrupt hook and the sampler
 * levels are shared by the whole process, so tests that depend on them reset or restore them.
 */
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Surfaces/agFit.h"
#include "Components/Geometry/Surfaces/agSpMat.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <lapacke.h>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

using namespace agalgtest;

namespace {

// A spline from its full knot vector (the outer clamped pair left out as
// the library wants: n + 2m - 1 values) and its control points.
AG_SPLINE* fitSpline(int m, const std::vector<double>& knots, const std::vector<double>& pts,
                     int dim) {
    // Solves size = n + 2m - 1 for the number of spans. Seven knots with m = 3 give n = 7 - 6 + 1
    // = 2, so pts must then hold n + m = 5 control points of dim values each.
    const int n = static_cast<int>(knots.size()) - 2 * m + 1;
    int st = 0;
    AG_SPLINE* bs = ag_spline_from_data(m, n, knots.data(), dim, pts.data(), dim, 0, &st);
    // A non-fatal check, because gtest's ASSERT macros can only be used in functions that return
    // void.
    EXPECT_EQ(st, 0);
    return bs;
}

// Flattens the control points in list order: coordinate k of point i lands at i * dim + k, the
// layout the tests index by hand.
std::vector<double> fitControl(const AG_SPLINE* bs) {
    // n + m control points from node0 on (noden is the domain's end knot).
    std::vector<double> out;
    const AG_CNODE* nd = bs->node0;
    for (int i = 0; i < bs->n + bs->m && nd != nullptr; ++i, nd = nd->next)
        out.insert(out.end(), nd->Pw.get(), nd->Pw.get() + bs->dim);
    return out;
}

std::vector<double> fitPoint(AG_SPLINE* bs, double t) {
    std::vector<double> P(static_cast<size_t>(bs->dim));
    ag_eval_point(t, bs, P.data());
    return P;
}

// Cox-de Boor over the full knot vector U (clamped ends included), written
// apart from the library: N_i,p(t) and its first derivative.
double fitBasis(const std::vector<double>& U, int i, int p, double t) {
    // Spans are half-open, so at an inner knot only the span to its right answers and the basis
    // functions still sum to one. At the very end of U no half-open span contains t, hence the
    // special case below; its a < b test keeps the repeated end knots from answering as well.
    if (p == 0) {
        const double a = U[static_cast<size_t>(i)], b = U[static_cast<size_t>(i + 1)];
        if (t >= a && t < b)
            return 1;
        // The last non-empty span is closed on the right.
        return t == U.back() && b == U.back() && a < b ? 1 : 0;
    }
    // A term whose knot difference is zero is dropped, which is the usual 0/0 = 0 convention for
    // repeated knots. With U = 0,0,0,0,1,2,2,2,2, i = 0, p = 3 and t = 0, d1 is 0 and only the
    // second term remains, giving (1 - 0)/1 times N_1,2(0), which comes to 1.
    double v = 0;
    const double d1 = U[static_cast<size_t>(i + p)] - U[static_cast<size_t>(i)];
    const double d2 = U[static_cast<size_t>(i + p + 1)] - U[static_cast<size_t>(i + 1)];
    if (d1 > 0)
        v += (t - U[static_cast<size_t>(i)]) / d1 * fitBasis(U, i, p - 1, t);
    if (d2 > 0)
        v += (U[static_cast<size_t>(i + p + 1)] - t) / d2 * fitBasis(U, i + 1, p - 1, t);
    return v;
}

// Uses the identity N' = p/d1 N_i,p-1 - p/d2 N_i+1,p-1, with the same rule for zero knot
// differences as fitBasis. It needs p of at least 1, since it calls the basis of degree p - 1.
double fitBasisD1(const std::vector<double>& U, int i, int p, double t) {
    double v = 0;
    const double d1 = U[static_cast<size_t>(i + p)] - U[static_cast<size_t>(i)];
    const double d2 = U[static_cast<size_t>(i + p + 1)] - U[static_cast<size_t>(i + 1)];
    if (d1 > 0)
        v += p / d1 * fitBasis(U, i, p - 1, t);
    if (d2 > 0)
        v -= p / d2 * fitBasis(U, i + 1, p - 1, t);
    return v;
}

// Repeats the first and last knot once, which is the full vector only when inner is clamped with m
// equal values at each end. From 0,0,0,1,2,2,2 it makes nine knots, matching 5 control points + 3
// + 1. inner must not be empty.
std::vector<double> fitClampedFull(const std::vector<double>& inner, int m) {
    std::vector<double> U;
    U.push_back(inner.front());
    U.insert(U.end(), inner.begin(), inner.end());
    U.push_back(inner.back());
    (void)m;
    return U;
}

// The problem of one spline, freed at scope end.
struct FitHolder {
    // Starts as null because the tests assign the problem after declaring the holder.
    AG_FIT* fit = nullptr;
    // Runs on an early return from a failed ASSERT too. Where a test declares this after its
    // SplineHolder, reverse destruction order frees the problem before the spline it was made on.
    ~FitHolder() { ag_fit_free(&fit, nullptr); }
};

// Owns the spline passed in; nothing else may free it.
struct SplineHolder {
    AG_SPLINE* bs;
    explicit SplineHolder(AG_SPLINE* p) : bs(p) {}
    ~SplineHolder() { ag_free(&bs); }
    // A copy would hold the same pointer and free the spline a second time, so copying is ruled
    // out.
    SplineHolder(const SplineHolder&) = delete;
    SplineHolder& operator=(const SplineHolder&) = delete;
};

// With m = 3 this makes 2 spans and 5 control points. The domain starts at index 2, which is why
// the span search further down is handed &kCubicKnots[2].
const std::vector<double> kCubicKnots = {0, 0, 0, 1, 2, 2, 2}; // breakpoints 0, 1, 2

// Takes count * dim numbers from the caller's engine and moves it on, so the order of calls in a
// test decides which data it gets. Adding a draw in front of another changes all the later ones.
std::vector<double> fitRandomPoints(std::mt19937& rng, int count, int dim) {
    std::uniform_real_distribution<double> v(-1, 1);
    std::vector<double> p(static_cast<size_t>(count * dim));
    for (double& x : p)
        x = v(rng);
    return p;
}

// The diagonal normal-matrix entry of a column after assembly, read from
// whatever storage the system uses.
double fitMatAt(AG_FIT* fit, int i, int j) {
    // Works for any pair (i, j), not just the diagonal. A null pointer means the storage keeps no
    // such entry, which counts as zero here, so dense and sparse systems can be compared in the
    // same way.
    const double* v = ag_spmat_at(fit->sys->mat, i, j);
    return v != nullptr ? *v : 0.0;
}

} // namespace

TEST(FitUnknowns, TiesPointAtTheSmallestUnknown) {
    SplineHolder h(fitSpline(3, {0, 0, 0, 1, 2, 3, 4, 5, 6, 6, 6}, std::vector<double>(27, 0), 3));
    FitHolder f;
    int st = -1;
    f.fit = ag_fit_create_one(h.bs, 0, &st); // scalar: 9 control points x 3
    ASSERT_EQ(st, 0);
    // A mark of -2 means free, -1 fixed, and a value of 0 or more names the unknown this one is
    // tied to. The link goes from the larger index to the smaller one.
    ag_fit_tie(5, 2, f.fit, &st);
    EXPECT_EQ(st, 0);
    // 5 already points at 2, so 7 is linked straight to 2 and no chain 7 -> 5 -> 2 arises.
    ag_fit_tie(7, 5, f.fit, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(f.fit->mark[5], 2);
    EXPECT_EQ(f.fit->mark[7], 2);
    // Free and fixed: the fixed value is copied even into the smaller index.
    *ag_fit_value(10, f.fit) = 42;
    // Control point 3, coordinate 1. In scalar mode each coordinate is its own unknown, numbered
    // point * dim + coordinate.
    const int idx[2] = {3, 1};
    ag_fit_fix_unknown(f.fit, 0, idx, &st); // unknown 3 * 3 + 1 = 10
    EXPECT_EQ(f.fit->mark[10], -1);
    // Here the tie turns into a copy: unknown 4 receives the value 42 and becomes fixed itself
    // instead of pointing at 10.
    ag_fit_tie(10, 4, f.fit, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(*ag_fit_value(4, f.fit), 42);
    EXPECT_EQ(f.fit->mark[4], -1);
    // Refusals leave both marks.
    ag_fit_tie(4, 10, f.fit, &st);
    // Both 4 and 10 are fixed by now, so there is nothing left to tie.
    EXPECT_EQ(st, -2);
    ag_fit_tie(2, 7, f.fit, &st);
    // 7 already points at 2, so tying 2 to 7 would close a loop.
    EXPECT_EQ(st, -1);
    ag_fit_tie(5, 7, f.fit, &st);
    // Both unknowns are already tied to something else, in this case to the same root 2.
    EXPECT_EQ(st, -6);
    EXPECT_EQ(f.fit->mark[7], 2);
    // Numbering resolves the chain in one pass: 2, 5 and 7 share a column.
    ag_fit_sys_create(f.fit, &st);
    ASSERT_EQ(st, 0);
    // After numbering, mark holds the column of an unknown instead of a link, so equal marks mean
    // a shared column.
    EXPECT_EQ(f.fit->mark[5], f.fit->mark[2]);
    EXPECT_EQ(f.fit->mark[7], f.fit->mark[2]);
    // Of 27 unknowns, 5 and 7 are tied away and 4 and 10 are fixed, which leaves 23 columns.
    EXPECT_EQ(f.fit->ncols, 27 - 2 - 2);
}

TEST(FitUnknowns, MarkingOutsideTheBlockChangesNothing) {
    SplineHolder h(fitSpline(3, kCubicKnots, std::vector<double>(10, 0), 2));
    FitHolder f;
    int st = -1;
    f.fit = ag_fit_create_one(h.bs, 0, &st);
    ASSERT_EQ(st, 0);
    // A copy of the marks for the whole problem, 5 points x 2 coordinates = 10 entries, compared
    // again after all the refused calls.
    const std::vector<int> before(f.fit->mark, f.fit->mark + f.fit->nunknowns);
    struct Case {
        const char* name;
        int block;
        int index[2];
    };
    // Valid here are block 0, control points 0 to 4 and coordinates 0 to 1; each case breaks just
    // one of these limits.
    const Case cases[] = {{"block too large", 1, {0, 0}}, {"negative block", -1, {0, 0}},
                          {"index past end", 0, {5, 0}},  {"negative index", 0, {-1, 0}},
                          {"coordinate past", 0, {1, 2}}, {"negative coordinate", 0, {1, -1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each call, otherwise the 1 left by the previous refusal would pass for
        // this one's.
        st = 0;
        ag_fit_fix_unknown(f.fit, c.block, c.index, &st);
        EXPECT_EQ(st, 1);
        st = 0;
        ag_fit_param_unknown(f.fit, c.block, c.index, &st);
        EXPECT_EQ(st, 1);
        st = 0;
        // The second operand always names block 0, so the two block cases test the first operand
        // alone.
        ag_fit_tie_unknowns(f.fit, c.block, c.index, 0, c.index, &st);
        EXPECT_EQ(st, 1);
        // For the two coordinate cases, control point 1 itself is valid. The calls below would
        // accept it and change the marks that are compared at the end.
        if (c.index[1] == 0) { // control-point marks ignore the coordinate
            st = 0;
            ag_fit_fix_cp(f.fit, c.block, c.index, &st);
            EXPECT_EQ(st, 1);
            st = 0;
            ag_fit_free_cp(f.fit, c.block, c.index, &st);
            EXPECT_EQ(st, 1);
        }
    }
    st = 0;
    ag_fit_fix_block(f.fit, 3, &st);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(std::vector<int>(f.fit->mark, f.fit->mark + f.fit->nunknowns), before);
    // A refused parameter must not be counted either.
    EXPECT_EQ(f.fit->nparams, 0);
}

TEST(FitUnknowns, CreationAndEndFixing) {
    std::mt19937 rng(2);
    AG_SURFACE* srf = build(randomFlat(rng, 2, 3, 3, 2, 2, false));
    ASSERT_NE(srf, nullptr);
    SplineHolder h(fitSpline(3, {0, 0, 0, 1, 2, 3, 3, 3}, std::vector<double>(18, 0), 3));
    // Block numbers follow the order of this array: the curve is block 0 and its unknowns come
    // first, the surface is block 1.
    void* objs[2] = {h.bs, srf};
    int st = -1;
    // Vector mode gives one column to a whole control point, so all blocks have to agree on the
    // number of coordinates. Scalar mode, used below, has no such need.
    EXPECT_EQ(ag_fit_create(objs, 2, 1, &st), nullptr);
    EXPECT_EQ(st, 2); // dimensions 3 and 2 in vector mode
    FitHolder f;
    f.fit = ag_fit_create(objs, 2, 0, &st);
    ASSERT_EQ(st, 0);
    // The curve brings 6 points x 3 = 18 unknowns and the surface 5 x 5 points x 2 = 50, so the
    // surface starts at unknown 18.
    EXPECT_EQ(f.fit->nunknowns, 6 * 3 + 5 * 5 * 2);
    EXPECT_EQ(ag_fit_find_block(f.fit, srf), 1);
    EXPECT_EQ(ag_fit_create(objs, 0, 0, &st), nullptr);
    EXPECT_EQ(st, 3);
    // Fixing 3 + 3 of 6 control points fixes the whole curve block.
    ag_fit_fix_ends(f.fit, 0, 3, 3, &st);
    EXPECT_EQ(st, 0);
    for (int u = 0; u < 18; ++u)
        EXPECT_EQ(f.fit->mark[u], -1);
    // The first unknown of the surface is still free, so fixing the ends did not run over into the
    // next block.
    EXPECT_EQ(f.fit->mark[18], -2);
    freeSrf(srf);
}

TEST(FitUnknowns, ClosedAndPeriodicSurfaceTies) {
    std::mt19937 rng(4);
    // Form 1 ties only the last row of control points to the first; form 2 ties the last three
    // rows, the degree in u, to the first three.
    for (int form : {1, 2}) {
        SCOPED_TRACE(form);
        AG_SURFACE* srf = build(randomFlat(rng, 3, 3, 2, 3, 2, false));
        ASSERT_NE(srf, nullptr);
        // Set by hand on a random surface whose control points do not really close up. That is
        // enough, since only the marks are looked at.
        srf->formu = form;
        FitHolder f;
        int st = -1;
        f.fit = ag_fit_create_one(srf, 1, &st);
        ASSERT_EQ(st, 0);
        ag_fit_tie_surface_form(f.fit, 0, &st);
        EXPECT_EQ(st, 0);
        // Rows along u: 6 of them, 4 control points each (v count).
        const int rows = 6, per = 4, tied = form == 1 ? 1 : 3;
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < per; ++j) {
                // In vector mode an unknown is a whole control point, numbered row by row. With
                // form 2, row 5 and j = 1 give unknown 21, which has to point at row 2, unknown 9.
                const int u = i * per + j;
                if (i >= rows - tied)
                    EXPECT_EQ(f.fit->mark[u], (i - (rows - tied)) * per + j);
                else
                    EXPECT_EQ(f.fit->mark[u], -2);
            }
        freeSrf(srf);
    }
}

TEST(FitRows, CubicRowsTouchTheirSpan) {
    // Knots 0, 0, 0, 1, 2, 2, 2: at the knot t = 1 a row from the right
    // works on span 1 (control points 1..4), one from the left on span 0
    // (0..3). Third derivatives jump there, so every coefficient is
    // non-zero and the four of a span sum to zero.
    SplineHolder h(fitSpline(3, kCubicKnots, std::vector<double>(5, 0), 1));
    const std::vector<double> U = fitClampedFull(kCubicKnots, 3);
    struct Case {
        int deriv;
        std::vector<int> cols;
    };
    // The sign of the derivative order picks the side of a knot: 3 takes the span to the right of
    // t and -3 the one to the left.
    for (const Case& c : {Case{3, {1, 2, 3, 4}}, Case{-3, {0, 1, 2, 3}}}) {
        SCOPED_TRACE(c.deriv);
        FitHolder f;
        int st = -1;
        f.fit = ag_fit_create_one(h.bs, 1, &st);
        ag_fit_sys_create(f.fit, &st);
        ASSERT_EQ(st, 0);
        const double t = 1;
        const int deriv[1] = {c.deriv};
        ag_fit_row_basis(f.fit, 1, 0, &t, deriv, 0, &st);
        ASSERT_EQ(st, 0);
        // The row's columns are compared as a set, so the order in which the buffer lists them
        // does not matter.
        std::vector<int> cols(f.fit->sys->bufcol, f.fit->sys->bufcol + f.fit->sys->nbuf);
        std::sort(cols.begin(), cols.end());
        EXPECT_EQ(cols, c.cols);
        // Basis functions sum to one everywhere, so their derivatives sum to zero.
        double sum = 0;
        for (int k = 0; k < f.fit->sys->nbuf; ++k)
            sum += f.fit->sys->bufval[k];
        EXPECT_NEAR(sum, 0, 1e-12);
    }
    int span = -1;
    double p = 0;
    // The pointer starts at the first domain knot, so spans count from there: 0 is [0, 1] and 1 is
    // [1, 2]. The last argument of -1 asks for the left side of t = 1, and 0 for the right.
    ag_fit_span(&kCubicKnots[2], 2, 0, 1.0, &span, &p, -1);
    EXPECT_EQ(span, 0);
    EXPECT_EQ(p, 1.0);
    ag_fit_span(&kCubicKnots[2], 2, 0, 1.0, &span, &p, 0);
    EXPECT_EQ(span, 1);
    // Value rows agree with an independent Cox-de Boor.
    FitHolder f;
    int st = -1;
    f.fit = ag_fit_create_one(h.bs, 1, &st);
    ag_fit_sys_create(f.fit, &st);
    // Both domain ends are included, because the last parameter belongs to no half-open span and
    // needs its own handling on both sides of the comparison.
    for (double t : {0.0, 0.3, 1.7, 2.0}) {
        SCOPED_TRACE(t);
        ag_fit_row_basis(f.fit, 1, 0, &t, nullptr, 0, &st);
        // Spreads the sparse row over all five columns, so a basis function that the row leaves
        // out is compared as zero.
        std::vector<double> row(5, 0.0);
        for (int k = 0; k < f.fit->sys->nbuf; ++k)
            row[static_cast<size_t>(f.fit->sys->bufcol[k])] = f.fit->sys->bufval[k];
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(row[static_cast<size_t>(i)], fitBasis(U, i, 3, t), 1e-14);
        // Empties the row buffer, so the next parameter is judged on its own entries alone.
        ag_fit_row_reset(f.fit->sys, &st);
    }
    // A periodic block: a parameter one period on gives the same row.
    SplineHolder per(fitSpline(2, {-1, 0, 1, 2, 3, 4}, std::vector<double>(5, 0), 1));
    // Six unclamped knots with m = 2 give 3 spans over the domain 0 to 3, so the period is 3.
    per.bs->form = 2;
    FitHolder g;
    g.fit = ag_fit_create_one(per.bs, 1, &st);
    ag_fit_sys_create(g.fit, &st);
    std::vector<std::vector<double>> rows;
    // 4.5 is one period up and -4.5 two periods down; both have to fold back to 1.5.
    for (double t : {1.5, 1.5 + 3, 1.5 - 6}) {
        ag_fit_row_basis(g.fit, 1, 0, &t, nullptr, 0, &st);
        std::vector<double> row(5, 0.0);
        // Added instead of assigned, so a column listed more than once would keep its full
        // coefficient.
        for (int k = 0; k < g.fit->sys->nbuf; ++k)
            row[static_cast<size_t>(g.fit->sys->bufcol[k])] += g.fit->sys->bufval[k];
        rows.push_back(row);
        ag_fit_row_reset(g.fit->sys, &st);
    }
    for (size_t r = 1; r < rows.size(); ++r)
        for (size_t k = 0; k < 5; ++k)
            EXPECT_NEAR(rows[r][k], rows[0][k], 1e-12);
}

TEST(FitRows, InsignificantRowsAreJudged) {
    SplineHolder h(fitSpline(1, {0, 1, 2}, std::vector<double>(3, 0), 1));
    struct Case {
        const char* name;
        double coef;
        double rhs;
        int deriv;
        bool hard;
        int status;
    };
    // A row without significant coefficients reads 0 = rhs. With rhs 0 it says nothing and gives
    // status 1; with rhs 1 it cannot be met and gives 2. A NaN right-hand side gives 2 even though
    // its coefficients are good.
    const Case cases[] = {
        {"tiny coefficient, rhs 1", 1e-20, 1, 0, true, 2},
        {"tiny coefficient, rhs 0", 1e-20, 0, 0, false, 1},
        {"second derivative of a line, rhs 0", 1, 0, 2, true, 1},
        {"second derivative of a line, rhs 1", 1, 1, 2, false, 2},
        {"NaN right-hand side", 1, std::numeric_limits<double>::quiet_NaN(), 0, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FitHolder f;
        int st = -1;
        f.fit = ag_fit_create_one(h.bs, 1, &st);
        ag_fit_sys_create(f.fit, &st);
        ASSERT_EQ(st, 0);
        const double t = 0.5;
        const int deriv[1] = {c.deriv};
        // Hard rows and least-squares rows enter through different calls, and the cases cover both
        // outcomes on each path.
        if (c.hard)
            ag_fit_scalar_hard(f.fit, c.coef, c.rhs, 0, &t, deriv, 0, &st);
        else
            ag_fit_scalar_lsq(f.fit, c.coef, c.rhs, 0, &t, deriv, 0, 1, &st);
        EXPECT_EQ(st, c.status);
        EXPECT_EQ(ag_fit_num_constraints(f.fit), 0);
        // t = 0.5 lies in the first span, so a significant least-squares row taken there would
        // have left something in entry (0, 0).
        EXPECT_EQ(fitMatAt(f.fit, 0, 0), 0.0);
    }
}

TEST(FitRows, FairnessAndBendingWeights) {
    // Order-2 fairness on 5 control points: 3 rows (1, -2, 1)/sqrt(6) of
    // weight w / 5, so column 2's diagonal collects 2 w/5 (1 + 4 + 1)/6.
    SplineHolder h(fitSpline(1, {0, 1, 2, 3, 4}, std::vector<double>(5, 0), 1));
    FitHolder f;
    int st = -1;
    f.fit = ag_fit_create_one(h.bs, 1, &st);
    ag_fit_sys_create(f.fit, &st);
    const double w = 3;
    ag_fit_fair(f.fit, 0, w, 2, 0, &st);
    EXPECT_EQ(st, 0);
    // With w = 3 the factor 2w/5 is 1.2. Column 2 lies in all three rows with coefficients 1, -2
    // and 1, so the expected value is 1.2 * 6/6 = 1.2.
    EXPECT_NEAR(fitMatAt(f.fit, 2, 2), 2 * w / 5 * 6 / 6.0, 1e-15);
    // Columns 0 and 4 appear in one row each, hence the single products below: 1 * 1, 1 * -2 and 1
    // * 1 over 6.
    EXPECT_NEAR(fitMatAt(f.fit, 0, 0), 2 * w / 5 / 6.0, 1e-15);
    EXPECT_NEAR(fitMatAt(f.fit, 1, 0), 2 * w / 5 * -2 / 6.0, 1e-15);
    EXPECT_NEAR(fitMatAt(f.fit, 4, 2), 2 * w / 5 / 6.0, 1e-15);
    double c[3];
    // The difference coefficients are scaled to unit length: 1 + 4 + 1 = 6, so they are divided by
    // sqrt(6).
    ag_fit_diff_coefs(2, nullptr, c, nullptr, 1);
    EXPECT_NEAR(c[0], 1 / std::sqrt(6.0), 1e-15);
    EXPECT_NEAR(c[1], -2 / std::sqrt(6.0), 1e-15);

    // Bending of a bicubic: the energy equals the sum of second-derivative
    // rows of weights w/9, 2w/9, w/9 at the same samples.
    std::mt19937 rng(8);
    AG_SURFACE* srf = build(randomFlat(rng, 3, 3, 3, 2, 1, false));
    // Two problems on the same surface: a gets its bending rows from the library in one call, b
    // gets them by hand, one sample at a time.
    FitHolder a, b;
    a.fit = ag_fit_create_one(srf, 1, &st);
    ag_fit_sys_create(a.fit, &st);
    b.fit = ag_fit_create_one(srf, 1, &st);
    ag_fit_sys_create(b.fit, &st);
    ag_fit_srf_bend(a.fit, 0, w, &st);
    EXPECT_EQ(st, 0);
    AG_SAMPLER s;
    // Counts of 0 ask the sampler to choose. In u that is (2 + 3 - 1)/2 + 1 = 3 per span and in v
    // (1 + 3 - 1)/1 + 1 = 4, so 2 spans x 3 x 4 = 24 samples in all.
    ASSERT_EQ(ag_srf_sampler_init(srf, 0, 0, &s, 1), 0);
    int samples = 0;
    // Derivative orders in u and v. The mixed derivative occurs twice in the bending energy uu^2 +
    // 2 uv^2 + vv^2, so its rows below carry double weight.
    const int uu[2] = {2, 0}, uv[2] = {1, 1}, vv[2] = {0, 2};
    while (ag_srf_sampler_next(&s) != 0) {
        ++samples;
        ag_fit_point_lsq(b.fit, 1, nullptr, 0, s.t, uu, w / 9, &st);
        ag_fit_point_lsq(b.fit, 1, nullptr, 0, s.t, uv, 2 * w / 9, &st);
        ag_fit_point_lsq(b.fit, 1, nullptr, 0, s.t, vv, w / 9, &st);
    }
    ag_sampler_release(&s);
    // Automatic count (n + m - 1)/s + 1 per span: u 2 spans, v 1 span.
    EXPECT_EQ(samples, 2 * 3 * 1 * 4);
    // The normal matrix is symmetric, so comparing the lower triangle is enough.
    const int n = a.fit->ncols;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            EXPECT_NEAR(fitMatAt(a.fit, i, j), fitMatAt(b.fit, i, j), 1e-12);
    freeSrf(srf);
}

TEST(FitSystem, SquareAndBorderedSystems) {
    // Three free control points of a linear spline; three hard point rows
    // fix them, so the constraints alone are solved; one more least-squares
    // row makes the 6 x 6 bordered system with the same answer.
    for (int extra = 0; extra < 2; ++extra) {
        SCOPED_TRACE(extra);
        SplineHolder h(fitSpline(1, {0, 1, 2}, std::vector<double>(6, 0), 2));
        FitHolder f;
        int st = -1;
        f.fit = ag_fit_create_one(h.bs, 1, &st);
        ag_fit_sys_create(f.fit, &st);
        const double P[3][2] = {{1, 2}, {3, -1}, {0.5, 4}};
        // At each breakpoint of a linear spline only one control point has influence, with weight
        // 1, so the three hard rows say directly that control point i equals P[i].
        const double ts[3] = {0, 1, 2};
        for (int i = 0; i < 3; ++i) {
            ag_fit_point_hard1(f.fit, P[i], 0, &ts[i], &st);
            EXPECT_EQ(st, 0);
        }
        // Three free columns less three constraints leave no room for another hard row.
        EXPECT_EQ(ag_fit_room(f.fit), 0);
        if (extra != 0) {
            // Far from the line between P[0] and P[1] on purpose: if the extra row had any
            // influence on the constrained points, the comparison at the end would show it.
            const double Q[2] = {9, 9}, t = 0.5;
            ag_fit_point_lsq1(f.fit, Q, 0, &t, 1, &st);
            EXPECT_EQ(st, 0);
        }
        const double R[2] = {0, 0}, t = 1.5;
        ag_fit_point_hard1(f.fit, R, 0, &t, &st);
        EXPECT_EQ(st, 3); // a fourth hard row has no room
        ag_fit_solve(f.fit, &st);
        ASSERT_EQ(st, 0);
        // With constraints alone the system is 3 x 3. As soon as a least-squares row exists, the
        // three columns are bordered by three multipliers, which makes 6.
        EXPECT_EQ(f.fit->sys->nrows, extra != 0 ? 6 : 3);
        const std::vector<double> cp = fitControl(h.bs);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 2; ++k)
                EXPECT_NEAR(cp[static_cast<size_t>(2 * i + k)], P[i][k], 1e-13);
    }
}

TEST(FitSystem, WeightsScaleOutAndTiesShareValues) {
    std::mt19937 rng(12);
    const std::vector<double> data = fitRandomPoints(rng, 30, 2);
    std::vector<double> results[2];
    // Multiplying all weights by the same number scales both sides of the normal equations, so
    // doubling them must leave the minimum where it was. The fairness weight has to be scaled
    // along with the point weights for this to hold.
    for (int scale = 1; scale <= 2; ++scale) {
        SplineHolder h(fitSpline(3, {0, 0, 0, 1, 2, 3, 3, 3}, std::vector<double>(12, 0), 2));
        FitHolder f;
        int st = -1;
        f.fit = ag_fit_create_one(h.bs, 1, &st);
        // Ties control points 1 and 4 as whole points, and before the numbering, so they get one
        // column between them.
        ag_fit_tie(1, 4, f.fit, &st);
        ag_fit_sys_create(f.fit, &st);
        for (int i = 0; i < 30; ++i) {
            const double t = 3.0 * i / 29;
            ag_fit_point_lsq1(f.fit, &data[static_cast<size_t>(2 * i)], 0, &t, scale * (1 + i % 3),
                              &st);
        }
        ag_fit_fair(f.fit, 0, 0.1 * scale, 2, 0, &st);
        ag_fit_solve(f.fit, &st);
        ASSERT_EQ(st, 0);
        results[scale - 1] = fitControl(h.bs);
        // Exact equality, since both points take their value from the same column. Coordinates 2
        // and 3 belong to point 1, 8 and 9 to point 4.
        EXPECT_EQ(results[scale - 1][2], results[scale - 1][8]);
        EXPECT_EQ(results[scale - 1][3], results[scale - 1][9]);
    }
    for (size_t k = 0; k < results[0].size(); ++k)
        EXPECT_NEAR(results[0][k], results[1][k], 1e-12);
}

TEST(FitSystem, ParameterUnknownsMoveTheirDependents) {
    // The middle control point of a quadratic is an outside parameter; the
    // two inner free points follow it through the dependency map.
    std::mt19937 rng(21);
    const std::vector<double> data = fitRandomPoints(rng, 20, 2);
    SplineHolder h(fitSpline(2, {0, 0, 1, 2, 3, 3}, std::vector<double>(10, 0), 2));
    FitHolder f;
    int st = -1;
    f.fit = ag_fit_create_one(h.bs, 1, &st);
    const int mid[1] = {2};
    // Marks the whole control point as a parameter. This has to happen before the system is
    // created, which then leaves it out of what is solved for.
    ag_fit_param_cp(f.fit, 0, mid, &st);
    ASSERT_EQ(st, 0);
    ag_fit_sys_create(f.fit, &st);
    ASSERT_EQ(st, 0);
    for (int i = 0; i < 20; ++i) {
        const double t = 3.0 * i / 19;
        ag_fit_point_lsq1(f.fit, &data[static_cast<size_t>(2 * i)], 0, &t, 1, &st);
    }
    AG_FIT_DEP* dep = nullptr;
    // Solves with the parameter at its present value, here zero, and also returns in dep how the
    // solved points depend on it. The caller owns that map and frees it at the end.
    ag_fit_solve_params(f.fit, &dep, &st);
    ASSERT_EQ(st, 0);
    ASSERT_NE(dep, nullptr);
    const std::vector<double> at0 = fitControl(h.bs);
    EXPECT_EQ(at0[4], 0);
    EXPECT_EQ(at0[5], 0);
    // Independent check: with the middle point at v, the other four points
    // are the least-squares fit with v fixed.
    double v[2] = {0.7, -1.3};
    // Writes the new parameter and the points that follow from it into the spline h.bs, without
    // solving again.
    ag_fit_dep_set(dep, 0, v, &st);
    ASSERT_EQ(st, 0);
    // The call takes a non-const array, so this checks that the input comes back unchanged.
    EXPECT_EQ(v[0], 0.7);
    const std::vector<double> moved = fitControl(h.bs);
    SplineHolder g(fitSpline(2, {0, 0, 1, 2, 3, 3}, std::vector<double>(10, 0), 2));
    // The reference problem puts the same values into control point 2 directly and then fixes that
    // point, so its other four points come from an ordinary solve.
    ag_cnode_step(g.bs->node0, 2)->Pw[0] = 0.7;
    ag_cnode_step(g.bs->node0, 2)->Pw[1] = -1.3;
    FitHolder f2;
    f2.fit = ag_fit_create_one(g.bs, 1, &st);
    ag_fit_fix_cp(f2.fit, 0, mid, &st);
    ag_fit_sys_create(f2.fit, &st);
    for (int i = 0; i < 20; ++i) {
        const double t = 3.0 * i / 19;
        ag_fit_point_lsq1(f2.fit, &data[static_cast<size_t>(2 * i)], 0, &t, 1, &st);
    }
    ag_fit_solve(f2.fit, &st);
    ASSERT_EQ(st, 0);
    const std::vector<double> ref = fitControl(g.bs);
    for (size_t k = 0; k < ref.size(); ++k) {
        // Indices 4 and 5 are the moved point itself, which was given and not solved for.
        if (k != 4 && k != 5) {
            EXPECT_NEAR(moved[k], ref[k], 1e-10) << k;
        }
    }
    double zero[2] = {0, 0};
    // Going back to zero has to restore the first solution, which shows that positions follow from
    // the parameter's value and that moves do not pile up.
    ag_fit_dep_set(dep, 0, zero, &st);
    const std::vector<double> back = fitControl(h.bs);
    for (size_t k = 0; k < back.size(); ++k)
        EXPECT_NEAR(back[k], at0[k], 1e-14);
    int bad = 0;
    // There is one parameter, number 0, so number 5 is refused.
    ag_fit_dep_get(dep, 5, zero, &bad);
    EXPECT_EQ(bad, 1);
    EXPECT_EQ(ag_fit_dep_set_uniform(dep, 3, &bad), 0); // vector mode: 2 numbers
    EXPECT_EQ(bad, 1);
    ag_fit_dep_free(&dep, nullptr);
}

namespace {
// An interrupt hook that always asks to stop: any non-null return means stop. The static variable
// only supplies an address that stays valid after the return.
void* fitStopNow() {
    static int token;
    return &token;
}
} // namespace

TEST(FitSystem, InterruptStopsHardRows) {
    SplineHolder h(fitSpline(1, {0, 1, 2}, std::vector<double>(3, 0), 1));
    FitHolder f;
    int st = -1;
    f.fit = ag_fit_create_one(h.bs, 1, &st);
    ag_fit_sys_create(f.fit, &st);
    // The hook is shared by the whole process, so the old one is kept and put back before the
    // checks; otherwise later fits would be stopped too.
    AG_INTERRUPT_HOOK old = ag_set_interrupt_hook(fitStopNow);
    const double P = 1, t = 0;
    ag_fit_point_hard1(f.fit, &P, 0, &t, &st);
    ag_set_interrupt_hook(old);
    // 911 is the status of an interrupted call.
    EXPECT_EQ(st, 911);
    EXPECT_EQ(ag_fit_num_constraints(f.fit), 1); // the row itself was taken
}

TEST(FitCurves, SamplesOfASplineGiveItBack) {
    std::mt19937 rng(31);
    struct Case {
        int m;
        std::vector<double> knots;
        int dim;
    };
    const Case cases[] = {
        {3, {0, 0, 0, 0.4, 1.1, 1.5, 2.6, 3, 3, 3}, 3},
        {2, {0, 0, 0.3, 0.3, 1, 2, 2}, 2}, // a double knot
        {5, {0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m);
        const int n = static_cast<int>(c.knots.size()) - 2 * c.m + 1;
        const std::vector<double> pts = fitRandomPoints(rng, n + c.m, c.dim);
        SplineHolder src(fitSpline(c.m, c.knots, pts, c.dim));
        SplineHolder dst(fitSpline(c.m, c.knots, std::vector<double>(pts.size(), 0), c.dim));
        // Four samples per control point. In the first case, 10 knots with m = 3 give n = 5, 8
        // control points and 32 samples.
        const int count = 4 * (n + c.m);
        std::vector<double> params, samples;
        const double t0 = c.knots.front(), t1 = c.knots.back();
        for (int i = 0; i < count; ++i) {
            // Dividing by count - 1 places the first and last samples on the two domain ends.
            params.push_back(t0 + (t1 - t0) * i / (count - 1));
            const std::vector<double> P = fitPoint(src.bs, params.back());
            samples.insert(samples.end(), P.begin(), P.end());
        }
        // The fit takes one pointer per point. They are collected only after samples is complete,
        // because a growing vector may move its storage and leave earlier pointers dangling.
        std::vector<double*> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(&samples[static_cast<size_t>(i * c.dim)]);
        // The samples come from a spline with the same knots, so the least error is zero, and with
        // data all over the domain only the source's own control points reach it. Both smoothing
        // weights are 0, as smoothing would pull the result away.
        ASSERT_EQ(ag_spline_fit_ends(dst.bs, count, rows.data(), params.data(), nullptr, nullptr,
                                     nullptr, nullptr, 0, 0),
                  0);
        const std::vector<double> got = fitControl(dst.bs);
        for (size_t k = 0; k < pts.size(); ++k)
            EXPECT_NEAR(got[k], pts[k], 1e-10) << k;
    }
}

TEST(FitCurves, ClampedEndsMatchADenseLeastSquares) {
    // End points on clamped ends fix the end control points; the inner ones
    // are then the least-squares fit that LAPACK's dgels finds for the
    // data with the ends' share moved to the right-hand side.
    std::mt19937 rng(41);
    const std::vector<double> inner = {0, 0, 0, 1, 2, 3, 4, 4, 4};
    const std::vector<double> U = fitClampedFull(inner, 3);
    // Nine inner knots with m = 3 give 4 spans and 7 control points, of which the first and last
    // are fixed by the end points.
    const int m = 3, ncp = 7, count = 40, dim = 2;
    const std::vector<double> data = fitRandomPoints(rng, count, dim);
    std::vector<double> params;
    std::uniform_real_distribution<double> tv(0, 4);
    for (int i = 0; i < count; ++i)
        params.push_back(tv(rng));
    const double S[2] = {-2, 1}, E[2] = {3, 0.5};
    SplineHolder h(fitSpline(m, inner, std::vector<double>(ncp * dim, 0), dim));
    std::vector<double*> rows;
    // The call wants non-const pointers although data is const, so the fit may only read through
    // them.
    for (int i = 0; i < count; ++i)
        rows.push_back(const_cast<double*>(&data[static_cast<size_t>(i * dim)]));
    ASSERT_EQ(
        ag_spline_fit_ends(h.bs, count, rows.data(), params.data(), S, nullptr, E, nullptr, 0, 0),
        0);
    const std::vector<double> got = fitControl(h.bs);
    // Exact comparison: on clamped ends the end control points are the given points and do not
    // come out of the solve.
    for (int k = 0; k < dim; ++k) {
        EXPECT_EQ(got[static_cast<size_t>(k)], S[k]);
        EXPECT_EQ(got[static_cast<size_t>((ncp - 1) * dim + k)], E[k]);
    }
    // Reference: column-major A (count x 5), B (count x 2).
    const int inn = ncp - 2;
    // Only the five inner control points are unknown, so A is 40 x 5. B holds one right-hand side
    // per coordinate.
    std::vector<double> A(static_cast<size_t>(count * inn)), B(static_cast<size_t>(count * dim));
    for (int i = 0; i < count; ++i) {
        const double t = params[static_cast<size_t>(i)];
        for (int j = 0; j < inn; ++j)
            A[static_cast<size_t>(j * count + i)] = fitBasis(U, j + 1, m, t);
        // The two end points are known, so their share of the curve at t is taken off the data
        // before solving.
        for (int k = 0; k < dim; ++k)
            B[static_cast<size_t>(k * count + i)] = data[static_cast<size_t>(i * dim + k)] -
                                                    fitBasis(U, 0, m, t) * S[k] -
                                                    fitBasis(U, ncp - 1, m, t) * E[k];
    }
    ASSERT_EQ(
        LAPACKE_dgels(LAPACK_COL_MAJOR, 'N', count, inn, dim, A.data(), count, B.data(), count), 0);
    double ourRes = 0, refRes = 0;
    for (int j = 0; j < inn; ++j)
        for (int k = 0; k < dim; ++k)
            EXPECT_NEAR(got[static_cast<size_t>((j + 1) * dim + k)],
                        B[static_cast<size_t>(k * count + j)], 1e-10);
    // dgels overwrites B: its first 5 rows become the solution, and the squares of the remaining
    // rows add up to the least-squares residual of each column.
    for (int k = 0; k < dim; ++k)
        for (int i = inn; i < count; ++i)
            refRes += B[static_cast<size_t>(k * count + i)] * B[static_cast<size_t>(k * count + i)];
    for (int i = 0; i < count; ++i) {
        const std::vector<double> P = fitPoint(h.bs, params[static_cast<size_t>(i)]);
        for (int k = 0; k < dim; ++k) {
            const double r = P[static_cast<size_t>(k)] - data[static_cast<size_t>(i * dim + k)];
            ourRes += r * r;
        }
    }
    // The tolerance is relative to the residual, which is far from zero because random data cannot
    // be followed closely.
    EXPECT_NEAR(ourRes, refRes, 1e-10 * refRes);
}

TEST(FitCurves, EndTangentAndPointMatchConstrainedLeastSquares) {
    // Unclamped ends make the end points hard rows; a start tangent adds a
    // parallel row. The reference is LAPACK's equality-constrained least
    // squares (dgglse) over all coordinates of all control points.
    std::mt19937 rng(43);
    const std::vector<double> inner = {-2, -1, 0, 1, 2, 3, 4, 5, 6}; // unclamped
    // Seven control points of degree 3 need 11 knots, so one more uniform knot is added on each
    // side. The domain runs from 0 to 4, the fourth knot from each end of U.
    std::vector<double> U = {-3};
    U.insert(U.end(), inner.begin(), inner.end());
    U.push_back(7);
    const int m = 3, ncp = 7, count = 40, dim = 2, nx = ncp * dim;
    const std::vector<double> data = fitRandomPoints(rng, count, dim);
    std::vector<double> params;
    std::uniform_real_distribution<double> tv(0, 4);
    for (int i = 0; i < count; ++i)
        params.push_back(tv(rng));
    const double S[2] = {-2, 1}, E[2] = {3, 0.5}, D[2] = {1, 2};
    SplineHolder h(fitSpline(m, inner, std::vector<double>(ncp * dim, 0), dim));
    std::vector<double*> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(const_cast<double*>(&data[static_cast<size_t>(i * dim)]));
    ASSERT_EQ(ag_spline_fit_ends(h.bs, count, rows.data(), params.data(), S, D, E, nullptr, 0, 0),
              0);
    // The curve meets its end conditions.
    const std::vector<double> P0 = fitPoint(h.bs, 0), P1 = fitPoint(h.bs, 4);
    for (int k = 0; k < dim; ++k) {
        EXPECT_NEAR(P0[static_cast<size_t>(k)], S[k], 1e-12);
        EXPECT_NEAR(P1[static_cast<size_t>(k)], E[k], 1e-12);
    }
    // The start tangent is rebuilt from the control points with the separate basis derivative, so
    // it does not lean on the library's own derivatives.
    double T[2] = {0, 0};
    const std::vector<double> got = fitControl(h.bs);
    for (int j = 0; j < ncp; ++j)
        for (int k = 0; k < dim; ++k)
            T[k] += fitBasisD1(U, j, m, 0) * got[static_cast<size_t>(j * dim + k)];
    // The cross product is zero when the tangent is parallel to D. Its length stays free, which is
    // why the tangent costs one constraint and not two.
    EXPECT_NEAR(T[0] * D[1] - T[1] * D[0], 0, 1e-12);
    // Reference problem: x = (P0x, P0y, P1x, ...), column-major matrices.
    const int rowsA = count * dim, rowsB = 2 * dim + 1;
    std::vector<double> A(static_cast<size_t>(rowsA * nx), 0.0), c(static_cast<size_t>(rowsA));
    std::vector<double> B(static_cast<size_t>(rowsB * nx), 0.0), d(static_cast<size_t>(rowsB));
    // Here both coordinates share one system of 14 unknowns, as the tangent condition couples
    // them. Row r for sample i and coordinate k only touches the columns j * 2 + k.
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < dim; ++k) {
            const int r = i * dim + k;
            c[static_cast<size_t>(r)] = data[static_cast<size_t>(r)];
            for (int j = 0; j < ncp; ++j)
                A[static_cast<size_t>((j * dim + k) * rowsA + r)] =
                    fitBasis(U, j, m, params[static_cast<size_t>(i)]);
        }
    // Constraint rows 0 and 1 hold the start point, 2 and 3 the end point and 4 the tangent, which
    // makes 2 * 2 + 1 = 5.
    for (int k = 0; k < dim; ++k) {
        d[static_cast<size_t>(k)] = S[k];
        d[static_cast<size_t>(dim + k)] = E[k];
        for (int j = 0; j < ncp; ++j) {
            B[static_cast<size_t>((j * dim + k) * rowsB + k)] = fitBasis(U, j, m, 0);
            // For t = 4 the half-open rule picks the span [4, 5). That gives the same values as
            // the span before it, since cubic basis functions are continuous at simple knots.
            B[static_cast<size_t>((j * dim + k) * rowsB + dim + k)] = fitBasis(U, j, m, 4);
        }
    }
    // Row 4 states Tx * D[1] - Ty * D[0] = 0, so the x columns carry D[1] and the y columns -D[0].
    for (int j = 0; j < ncp; ++j) {
        B[static_cast<size_t>((j * dim + 0) * rowsB + 4)] = fitBasisD1(U, j, m, 0) * D[1];
        B[static_cast<size_t>((j * dim + 1) * rowsB + 4)] = -fitBasisD1(U, j, m, 0) * D[0];
    }
    d[4] = 0;
    std::vector<double> x(static_cast<size_t>(nx));
    // dgglse minimises |c - A x| subject to B x = d and overwrites A, B, c and d, so the residual
    // must be taken from what it leaves in c.
    ASSERT_EQ(LAPACKE_dgglse(LAPACK_COL_MAJOR, rowsA, nx, rowsB, A.data(), rowsA, B.data(), rowsB,
                             c.data(), d.data(), x.data()),
              0);
    for (int k = 0; k < nx; ++k)
        EXPECT_NEAR(got[static_cast<size_t>(k)], x[static_cast<size_t>(k)], 1e-10) << k;
    double ourRes = 0;
    for (int i = 0; i < count; ++i) {
        const std::vector<double> P = fitPoint(h.bs, params[static_cast<size_t>(i)]);
        for (int k = 0; k < dim; ++k) {
            const double r = P[static_cast<size_t>(k)] - data[static_cast<size_t>(i * dim + k)];
            ourRes += r * r;
        }
    }
    double refRes = 0;
    // After the call the residual sum of squares sits in the entries of c from nx - rowsB = 9
    // onwards.
    for (int r = nx - rowsB; r < rowsA; ++r)
        refRes += c[static_cast<size_t>(r)] * c[static_cast<size_t>(r)];
    EXPECT_NEAR(ourRes, refRes, 1e-10 * refRes);
}

TEST(FitCurves, ConstraintStatuses) {
    // A single cubic span with 4 control points, so at most four independent point constraints can
    // hold.
    SplineHolder h(fitSpline(3, {0, 0, 0, 1, 1, 1}, std::vector<double>(8, 0), 2));
    const std::vector<double> before = fitControl(h.bs);
    double pts[5][2] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}};
    double* cp[5] = {pts[0], pts[1], pts[2], pts[3], pts[4]};
    const double cparams[5] = {0, 0.25, 0.5, 0.75, 1};
    // Five hard points on four control points are one too many; status 10 reports this, and the
    // spline has to stay as it was.
    EXPECT_EQ(ag_spline_fit(h.bs, 0, nullptr, nullptr, nullptr, nullptr, 5, cp, nullptr, nullptr,
                            cparams, 0, 0),
              10);
    EXPECT_EQ(fitControl(h.bs), before);
    // Four constraints on four control points interpolate.
    EXPECT_EQ(ag_spline_fit(h.bs, 0, nullptr, nullptr, nullptr, nullptr, 4, cp, nullptr, nullptr,
                            cparams, 0, 0),
              0);
    // No data points were given at all, so the four hard points alone determine the cubic, which
    // passes through each of them.
    for (int i = 0; i < 4; ++i) {
        const std::vector<double> P = fitPoint(h.bs, cparams[i]);
        EXPECT_NEAR(P[0], pts[i][0], 1e-12);
        EXPECT_NEAR(P[1], pts[i][1], 1e-12);
    }
}

TEST(FitCurves, CarelessInputLeavesTheSplineAlone) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::mt19937 rng(51);
    // Holds five points, but the splines below have four control points, so the last pair is never
    // used.
    const std::vector<double> start = fitRandomPoints(rng, 5, 2);
    std::vector<double> good = fitRandomPoints(rng, 12, 2);
    std::vector<double> goodT;
    for (int i = 0; i < 12; ++i)
        goodT.push_back(2.0 * i / 11);
    struct Case {
        const char* name;
        int count;
        std::vector<double> params;
        double pointValue; // written into point 3 when not 0
        double stretch;
    };
    // Four control points have to be determined. Three points are too few, and twelve points at
    // one parameter only ever describe a single position on the curve.
    const std::vector<Case> cases = {
        {"fewer points than control points", 3, goodT, 0, 0},
        {"all parameters repeated", 12, std::vector<double>(12, 0.5), 0, 0},
        {"a NaN point", 12, goodT, nan, 0},
        {"a NaN weight", 12, goodT, 0, nan},
        {"a parameter outside the domain", 12,
         [&] {
             // A changed copy, so goodT stays valid for the other cases. The domain is 0 to 2,
             // which puts 2.5 outside.
             auto t = goodT;
             t[5] = 2.5;
             return t;
         }(),
         0, 0},
        {"a NaN parameter", 12,
         [&] {
             auto t = goodT;
             t[5] = nan;
             return t;
         }(),
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplineHolder h(fitSpline(2, {0, 0, 1, 2, 2}, start, 2)); // 4 control points
        std::vector<double> pts = good;
        // A NaN compares unequal to 0, so it passes this test and is written to the x coordinate
        // of point 3.
        if (c.pointValue != 0)
            pts[6] = c.pointValue;
        std::vector<double*> rows;
        for (int i = 0; i < c.count; ++i)
            rows.push_back(&pts[static_cast<size_t>(2 * i)]);
        const std::vector<double> before = fitControl(h.bs);
        // Both entry points are tried on the same spline. The second can only show that it also
        // leaves the spline alone because the first one did.
        EXPECT_EQ(ag_spline_fit_ends(h.bs, c.count, rows.data(), c.params.data(), nullptr, nullptr,
                                     nullptr, nullptr, c.stretch, 0),
                  1);
        EXPECT_EQ(fitControl(h.bs), before);
        const int st = ag_spline_fit(h.bs, c.count, rows.data(), nullptr, nullptr, c.params.data(),
                                     0, nullptr, nullptr, nullptr, nullptr, c.stretch, 0);
        EXPECT_NE(st, 0);
        EXPECT_EQ(fitControl(h.bs), before);
    }
    // With smoothing a few points are enough.
    SplineHolder h(fitSpline(2, {0, 0, 1, 2, 2}, start, 2));
    // Two points at 0 and 2/11 cannot determine four control points; the stretch and bend rows
    // supply what is missing.
    std::vector<double*> rows = {&good[0], &good[2]};
    EXPECT_EQ(ag_spline_fit_ends(h.bs, 2, rows.data(), goodT.data(), nullptr, nullptr, nullptr,
                                 nullptr, 1, 1),
              0);
}

TEST(FitCurves, NoFreeControlPointStopsBeforeAnyRow) {
    // A one-span line with both end points given on clamped ends.
    SplineHolder h(fitSpline(1, {0, 1}, {5, 5, 6, 6}, 2));
    const double S[2] = {0, 0}, E[2] = {1, 2};
    double P[2] = {0.5, 1};
    double* rows[1] = {P};
    const double t = 0.5;
    // Sets the row counter to zero, so the check below counts the rows of this fit only.
    ag_fit_reset_process_state();
    EXPECT_EQ(ag_spline_fit_ends(h.bs, 1, rows, &t, S, nullptr, E, nullptr, 0, 0), 1);
    EXPECT_EQ(ag_fit_lsq_row_count(), 0);
    // The spline keeps even its old end points: S and E are not left behind by a fit that did not
    // go through.
    EXPECT_EQ(fitControl(h.bs), std::vector<double>({5, 5, 6, 6}));
}

TEST(FitCurves, SmoothingRowsOnlyWhenAsked) {
    struct Case {
        int m;
        double stretch, bend;
        long smoothingRows; // samples: m per span, 2 spans
    };
    // At 3 samples on each of 2 spans, one smoothing term adds 6 rows and both add 12. Weights as
    // small as 1e-20 count as not asked for, and a line has no second derivative, so bending adds
    // nothing for m = 1.
    const Case cases[] = {{3, 0, 0, 0}, {3, 1e-20, 1e-20, 0}, {3, 1, 0, 6},
                          {3, 0, 1, 6}, {3, 1, 1, 12},        {1, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m << " " << c.stretch << " " << c.bend);
        std::vector<double> knots;
        // Builds clamped knots for any degree: 0,0,0,1,2,2,2 for m = 3 and plain 0,1,2 for m = 1.
        for (int i = 0; i < c.m - 1; ++i)
            knots.push_back(0);
        knots.insert(knots.end(), {0, 1, 2});
        for (int i = 0; i < c.m - 1; ++i)
            knots.push_back(2);
        SplineHolder h(
            fitSpline(c.m, knots, std::vector<double>(static_cast<size_t>(c.m + 2), 0), 1));
        std::vector<double> vals, ts;
        for (int i = 0; i < 10; ++i) {
            ts.push_back(0.2 * i);
            vals.push_back(std::sin(ts.back()));
        }
        std::vector<double*> rows;
        for (double& v : vals)
            rows.push_back(&v);
        ag_fit_reset_process_state();
        ASSERT_EQ(ag_spline_fit_ends(h.bs, 10, rows.data(), ts.data(), nullptr, nullptr, nullptr,
                                     nullptr, c.stretch, c.bend),
                  0);
        // Ten rows come from the data points; what goes beyond them is smoothing.
        EXPECT_EQ(ag_fit_lsq_row_count(), 10 + c.smoothingRows);
    }
}

TEST(FitRows, ABatchOfPointsAddsTheRowsOneByOneWouldAdd) {
    // The batch finds each run's matrix entries once, tries the last span
    // first and, for whole-point unknowns of a curve, builds each row in
    // its own arrays instead of the system's row buffer; the system it
    // builds, and so the fit, must be the one the rows added one at a time
    // build, bit for bit: dense and tree-stored normal blocks, whole-point
    // and per-coordinate unknowns, a fixed control point taken to the
    // right-hand side, data out of order, repeated and missing.
    struct Case {
        const char* name;
        // mode is handed to ag_fit_create_one: 1 gives one unknown per control point, 0 one per
        // coordinate.
        int m, spans, dim, mode;
        bool fixFirst, shuffled, holes;
    };
    const Case cases[] = {
        {"cubic, dense block", 3, 6, 3, 1, false, false, false},
        {"cubic, tree rows", 3, 40, 3, 1, false, false, false},
        {"cubic per coordinate, fixed start", 3, 30, 2, 0, true, false, true},
        {"quadratic, shuffled", 2, 35, 3, 1, false, true, false},
        {"quintic, shuffled with holes", 5, 28, 1, 1, true, true, true},
        {"cubic whole points, fixed start, tree rows", 3, 40, 3, 1, true, false, false},
        {"cubic whole points, fixed start, shuffled with holes", 3, 9, 2, 1, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seeded anew for each case, so a case's data does not depend on the ones before it.
        std::mt19937 rng(57);
        std::vector<double> knots(static_cast<size_t>(c.m - 1), 0.0);
        // Inner breakpoints are moved by at most 0.3, so neighbours stay at least 0.4 apart and
        // the knots keep rising while the spans differ in length. The two ends stay exact.
        for (int i = 0; i <= c.spans; ++i)
            knots.push_back(i == 0 || i == c.spans ? i : i + 0.3 * std::sin(3.0 * i));
        knots.insert(knots.end(), static_cast<size_t>(c.m - 1), static_cast<double>(c.spans));
        const int ncp = c.spans + c.m;
        const std::vector<double> start = fitRandomPoints(rng, ncp, c.dim);
        const int count = 12 * c.spans;
        std::vector<double> data = fitRandomPoints(rng, count, c.dim);
        std::vector<double> params;
        // i / 2 is an integer division, so neighbours share a parameter: i = 2 and 3 both give
        // spans * 2 / count. Such repeats stay within one span and exercise the batch's runs.
        for (int i = 0; i < count; ++i)
            params.push_back(c.spans * (2.0 * (i / 2)) / count); // in pairs
        if (c.shuffled)
            std::shuffle(params.begin(), params.end(), rng);
        std::vector<double*> rows;
        // With holes, points 3, 10, 17 and so on are null and stand for missing data.
        for (int i = 0; i < count; ++i)
            rows.push_back(c.holes && i % 7 == 3 ? nullptr : &data[static_cast<size_t>(i * c.dim)]);
        SplineHolder one(fitSpline(c.m, knots, start, c.dim));
        SplineHolder batch(fitSpline(c.m, knots, start, c.dim));
        FitHolder f1, f2;
        long added[2] = {0, 0};
        int worst[2] = {0, 0};
        // k = 0 adds the points one at a time, k = 1 hands them over in a single call; everything
        // else is set up alike.
        for (int k = 0; k < 2; ++k) {
            AG_SPLINE* bs = k == 0 ? one.bs : batch.bs;
            FitHolder& f = k == 0 ? f1 : f2;
            int st = -1;
            f.fit = ag_fit_create_one(bs, c.mode, &st);
            ASSERT_NE(f.fit, nullptr);
            if (c.fixFirst) {
                const int idx[1] = {0};
                ag_fit_fix_cp(f.fit, 0, idx, &st);
            }
            ag_fit_sys_create(f.fit, &st);
            ASSERT_EQ(st, 0);
            // The counter runs on across both problems, so each one's share is taken as a
            // difference.
            const long before = ag_fit_lsq_row_count();
            if (k == 0) {
                for (int i = 0; i < count; ++i)
                    if (rows[static_cast<size_t>(i)] != nullptr) {
                        ag_fit_point_lsq1(f.fit, rows[static_cast<size_t>(i)], 0,
                                          &params[static_cast<size_t>(i)], 1, &st);
                        // Single calls report one status each. Their maximum is what the batch's
                        // single status is compared with.
                        worst[0] = std::max(worst[0], st);
                    }
            } else {
                ag_fit_points_lsq1(f.fit, count, rows.data(), 0, params.data(), 1, &worst[1]);
            }
            added[k] = ag_fit_lsq_row_count() - before;
        }
        EXPECT_EQ(added[0], added[1]);
        EXPECT_EQ(worst[0], worst[1]);
        const int cols = f1.fit->ncols;
        // Checked before the loops, as both matrices are read with the same indices.
        ASSERT_EQ(cols, f2.fit->ncols);
        for (int i = 0; i < cols; ++i)
            for (int j = 0; j < cols; ++j)
                ASSERT_EQ(fitMatAt(f1.fit, i, j), fitMatAt(f2.fit, i, j)) << i << " " << j;
        int s1 = -1, s2 = -1;
        ag_fit_solve(f1.fit, &s1);
        ag_fit_solve(f2.fit, &s2);
        ASSERT_EQ(s1, 0);
        ASSERT_EQ(s2, 0);
        // Exact equality is meant: equal systems solved by the same code must give equal bits, and
        // a tolerance would hide a change in the order of additions.
        EXPECT_EQ(fitControl(one.bs), fitControl(batch.bs));
        // Guards against both fits agreeing merely because neither changed its spline.
        EXPECT_NE(fitControl(batch.bs), start);
    }
}

TEST(FitCurves, PeriodicKnotRemovalRefits) {
    // A closed periodic cubic, refined by one knot; removing that knot again
    // refits through the library's fitting entry and stays on the curve.
    const int m = 3, n = 6, dim = 2;
    // Uniform knots from -2 to 8, which are n + 2m - 1 = 11 values with the domain 0 to 6.
    std::vector<double> knots;
    for (int k = 1 - m; k <= n + m - 1; ++k)
        knots.push_back(k);
    std::vector<double> pts;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        pts.push_back(std::cos(a) * (1 + 0.3 * (i % 2)));
        pts.push_back(std::sin(a));
    }
    // Repeating the first three points at the end closes the curve smoothly and brings the total
    // to n + m = 9.
    for (int i = 0; i < m; ++i) {
        pts.push_back(pts[static_cast<size_t>(2 * i)]);
        pts.push_back(pts[static_cast<size_t>(2 * i + 1)]);
    }
    SplineHolder orig(fitSpline(m, knots, pts, dim));
    orig.bs->form = 2;
    SplineHolder work(fitSpline(m, knots, pts, dim));
    work.bs->form = 2;
    // The kernel reaches the fitting code through this table, so the refit below needs the entry
    // to be set.
    ASSERT_NE(ag_services.spline_fit_points, nullptr);
    // 2.5 lies inside the span [2, 3]. Inserting a knot leaves the curve's shape alone, which is
    // why removing it again can lead back to the original.
    ASSERT_EQ(ag_spline_insert_knot_periodic(2.5, 1, work.bs, AG_TOL_T), 1);
    ASSERT_EQ(work.bs->n, n + 1);
    AG_CNODE* at = work.bs->node0;
    // An exact comparison is good enough, because 2.5 has an exact binary value.
    while (at != nullptr && *at->t != 2.5)
        at = at->next;
    ASSERT_NE(at, nullptr);
    // The removal takes no knot argument; it works on the spline's current node, which is set
    // here.
    work.bs->node = at;
    ASSERT_EQ(ag_spline_remove_knot_refit(work.bs), 1);
    EXPECT_EQ(work.bs->n, n);
    double worst = 0;
    for (int i = 0; i < 1000; ++i) {
        const double t = n * i / 999.0;
        const std::vector<double> a = fitPoint(orig.bs, t), b = fitPoint(work.bs, t);
        worst = std::max(worst, std::hypot(a[0] - b[0], a[1] - b[1]));
    }
    EXPECT_LT(worst, AG_TOL_PT);
    // Still periodic: the first m control points repeat as the last m.
    const std::vector<double> cp = fitControl(work.bs);
    for (int k = 0; k < m * dim; ++k)
        EXPECT_NEAR(cp[static_cast<size_t>(k)], cp[static_cast<size_t>(n * dim + k)], 1e-12);
}

TEST(FitCurves, OffsetStripOfAnArcIsFitted) {
    // The kernel offsets a quarter circle of radius 2 outwards by 0.5 along
    // a turning direction; the offset curve is fitted through the library's
    // fitting entry and lies close to the circle of radius 2.5.
    const double C0[3] = {0, 0, 0}, P0[3] = {2, 0, 0}, P1[3] = {0, 2, 0}, N[3] = {0, 0, -1};
    int st = 0;
    AG_SPLINE* arc = ag_spline_arc_normal(P0, P1, C0, N, 2, 3, &st);
    ASSERT_NE(arc, nullptr);
    const double out[3] = {5, 0, 0};
    // Gives a strip with the arc itself along v = 0 and the offset curve along v = 1.
    AG_SURFACE* s = ag_srf_offset_strip(arc, 0.5, 1, out);
    ASSERT_NE(s, nullptr);
    for (int i = 0; i <= 20; ++i) {
        const double u = i / 20.0;
        double P[3], Q[3];
        // The evaluator takes an array of output pointers, one per requested result; only the
        // position is asked for here.
        double* o0[1] = {P};
        double* o1[1] = {Q};
        ASSERT_GE(ag_srf_eval(u, 0, s, 1, 0, o0), 0);
        ASSERT_GE(ag_srf_eval(u, 1, s, 1, 0, o1), 0);
        // The arc's own edge has to be exact up to rounding, whereas the fitted edge only
        // approximates its circle and is allowed 1e-3.
        EXPECT_NEAR(std::hypot(P[0], P[1]), 2.0, 1e-12) << u;
        EXPECT_NEAR(std::hypot(Q[0], Q[1]), 2.5, 1e-3) << u;
        EXPECT_NEAR(Q[2], 0.0, 1e-12);
    }
    ag_free(&s);
    ag_free(&arc);
}

TEST(FitSystem, InterruptPolledEveryHundredthLeastSquaresRow) {
    SplineHolder h(fitSpline(1, {0, 1, 2}, std::vector<double>(3, 0), 1));
    FitHolder f;
    int st = -1;
    f.fit = ag_fit_create_one(h.bs, 1, &st);
    ag_fit_sys_create(f.fit, &st);
    // The poll goes by the process-wide row count, so the counter has to start at zero for the
    // hundredth row to be number 99 here.
    ag_fit_reset_process_state();
    AG_INTERRUPT_HOOK old = ag_set_interrupt_hook(fitStopNow);
    std::vector<int> statuses;
    for (int i = 0; i < 200; ++i) {
        const double P = i, t = 0.01 * i;
        ag_fit_point_lsq1(f.fit, &P, 0, &t, 1, &st);
        if (st != 0)
            statuses.push_back(i);
    }
    ag_set_interrupt_hook(old);
    // Rows 99 and 199 are the hundredth and two hundredth. The calls between them report 0 again,
    // so one interrupt does not stick.
    EXPECT_EQ(statuses, std::vector<int>({99, 199}));
    // The two interrupted rows are counted as well: the poll reports a stop but does not drop the
    // row.
    EXPECT_EQ(ag_fit_lsq_row_count(), 200);
}

TEST(FitCurves, FailedAllocationsLoseNothing) {
    // Every allocation of a constrained fit fails in turn: the fit reports
    // failure, gives back all it took and leaves the spline as it was.
    std::mt19937 rng(91);
    const std::vector<double> start = fitRandomPoints(rng, 7, 2);
    std::vector<double> data = fitRandomPoints(rng, 30, 2);
    std::vector<double> params;
    std::vector<double*> rows;
    for (int i = 0; i < 30; ++i) {
        params.push_back(4.0 * i / 29);
        rows.push_back(&data[static_cast<size_t>(2 * i)]);
    }
    const double S[2] = {0, 0}, D[2] = {1, 1};
    // Round n makes the n-th allocation fail. The loop ends once n is larger than the number of
    // allocations a complete fit makes.
    for (long n = 1;; ++n) {
        SCOPED_TRACE(n);
        // Built before the counter starts, so that only the fit's own allocations can be made to
        // fail.
        SplineHolder h(fitSpline(3, {0, 0, 0, 1, 2, 3, 4, 4, 4}, start, 2));
        const std::vector<double> before = fitControl(h.bs);
        int result = -1;
        long live = 0;
        {
            AllocCounter alloc;
            const long base = alloc.live();
            alloc.failAt(n);
            // A start point, a start tangent and both smoothing weights are given, so the
            // constraint and smoothing steps are among those that run out of memory.
            result = ag_spline_fit_ends(h.bs, 30, rows.data(), params.data(), S, D, nullptr,
                                        nullptr, 0.5, 0.5);
            // Comes before the count, so memory that this reset gives back is not taken for a
            // leak.
            ag_fit_reset_process_state();
            live = alloc.live() - base;
            EXPECT_EQ(alloc.sizeMismatches(), 0);
        }
        EXPECT_EQ(live, 0);
        if (result == 0)
            break; // every allocation got through
        EXPECT_EQ(result, 1);
        EXPECT_EQ(fitControl(h.bs), before);
        // Keeps the loop from running forever if the fit went on failing for some other reason.
        ASSERT_LT(n, 500);
    }
}

namespace {

struct Sample {
    // The sampler's return value: -1 for the first sample of a span or patch, 1 for the ones after
    // it. The 0 that ends a walk is not stored.
    int ret;
    double t0, t1;
};

// Walks an initialised sampler to its end and leaves the release to the caller. A spline has one
// parameter, so t1 is set to 0 for it.
std::vector<Sample> drawSamples(AG_SAMPLER& s, bool surface) {
    std::vector<Sample> out;
    for (int r; (r = surface ? ag_srf_sampler_next(&s) : ag_spline_sampler_next(&s)) != 0;)
        out.push_back({r, s.t[0], surface ? s.t[1] : 0.0});
    return out;
}

// A surface quadratic in u over the knots 0, 1, 1, 2 (a zero-length
// middle span) and linear in v over 0, 1.
AG_SURFACE* samplerSurface() {
    Flat f;
    f.mu = 2;
    f.mv = 1;
    f.nu = 3;
    f.nv = 1;
    // Has the same knots as the quadratic spline of the test below, so both samplers meet the
    // zero-length span at 1.
    f.U = {0, 0, 1, 1, 2, 2};
    f.V = {0, 1};
    f.P.assign(static_cast<size_t>(f.cu() * f.cv() * 3), 0.0);
    for (int j = 0; j < f.cv(); ++j)
        for (int i = 0; i < f.cu(); ++i) {
            f.at(i, j)[0] = i;
            f.at(i, j)[1] = j;
        }
    return build(f);
}

} // namespace

TEST(FitSamplers, SplineAndSurfaceModesPlaceTheirSamples) {
    // A quadratic with the double knot 1: spans [0, 1], [1, 1], [1, 2].
    SplineHolder h(fitSpline(2, {0, 0, 1, 1, 2, 2}, std::vector<double>(5, 0), 1));
    AG_SURFACE* srf = samplerSurface();
    ASSERT_NE(srf, nullptr);
    // The empty middle span is counted here, yet the samplers must place nothing in it.
    ASSERT_EQ(srf->nu, 3);
    struct Case {
        bool surface;
        int perU, perV, mode;
        std::vector<Sample> want;
    };
    // Mode 1 takes the middle of each part, so two per span give 0.25 and 0.75. Mode 2 takes the
    // start of each part and adds the domain end once. Modes 10 to 13 walk one side of the
    // surface, at v = 0, u = 0, v = 1 and u = 2 in turn, and ignore the count of the held
    // direction.
    const std::vector<Case> cases = {
        {false, 2, 0, 1, {{-1, 0.25, 0}, {1, 0.75, 0}, {-1, 1.25, 0}, {1, 1.75, 0}}},
        {false, 2, 0, 2, {{-1, 0, 0}, {1, 0.5, 0}, {-1, 1, 0}, {1, 1.5, 0}, {1, 2, 0}}},
        {false, 1, 0, -2, {{-1, 0, 0}, {-1, 1, 0}, {1, 2, 0}}},
        {true, 1, 2, 1, {{-1, 0.5, 0.25}, {1, 0.5, 0.75}, {-1, 1.5, 0.25}, {1, 1.5, 0.75}}},
        // The part starts with the domain ends: every grid value once.
        {true,
         2,
         1,
         2,
         {{-1, 0, 0},
          {1, 0, 1},
          {1, 0.5, 0},
          {1, 0.5, 1},
          {-1, 1, 0},
          {1, 1, 1},
          {1, 1.5, 0},
          {1, 1.5, 1},
          {1, 2, 0},
          {1, 2, 1}}},
        {true, 2, 3, 10, {{-1, 0.25, 0}, {1, 0.75, 0}, {-1, 1.25, 0}, {1, 1.75, 0}}},
        {true, 1, 3, 12, {{-1, 0.5, 1}, {-1, 1.5, 1}}},
        {true, 2, 2, 11, {{-1, 0, 0.25}, {1, 0, 0.75}}},
        {true, 2, 2, -13, {{-1, 2, 0.25}, {1, 2, 0.75}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "surface " << c.surface << " mode " << c.mode);
        AG_SAMPLER s;
        const int r = c.surface ? ag_srf_sampler_init(srf, c.perU, c.perV, &s, c.mode)
                                : ag_spline_sampler_init(h.bs, c.perU, &s, c.mode);
        ASSERT_EQ(r, 0);
        const std::vector<Sample> got = drawSamples(s, c.surface);
        // Released before the size check, whose failure would return from the test.
        ag_sampler_release(&s);
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].ret, c.want[i].ret) << i;
            EXPECT_DOUBLE_EQ(got[i].t0, c.want[i].t0) << i;
            EXPECT_DOUBLE_EQ(got[i].t1, c.want[i].t1) << i;
        }
    }
    // Along a side the moving direction keeps its part length as the step,
    // the held one weighs 1.
    AG_SAMPLER s;
    // Mode 11 holds u at 0 and moves along v. Its one span of length 1 is cut into three parts, so
    // the step is 1/3, while the 4 asked for in u has no effect.
    ASSERT_EQ(ag_srf_sampler_init(srf, 4, 3, &s, 11), 0);
    ASSERT_EQ(ag_srf_sampler_next(&s), -1);
    EXPECT_DOUBLE_EQ(s.step[0], 1.0);
    EXPECT_DOUBLE_EQ(s.step[1], 1.0 / 3);
    ag_sampler_release(&s);
    // Unknown modes.
    for (int mode : {0, 3, 9, 14})
        EXPECT_EQ(ag_srf_sampler_init(srf, 1, 1, &s, mode), -1) << mode;
    // 10 belongs to this list but not to the one above, as only surfaces have sides.
    for (int mode : {0, 3, 10})
        EXPECT_EQ(ag_spline_sampler_init(h.bs, 1, &s, mode), -1) << mode;
    freeSrf(srf);
}

TEST(FitSamplers, NestedSamplersAreBoundedToTenLevels) {
    // The number of levels in use belongs to the process, so the count is started afresh.
    ag_fit_reset_process_state();
    SplineHolder h(fitSpline(1, {0, 1, 2}, std::vector<double>(3, 0), 1));
    std::vector<AG_SAMPLER> levels(11);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(ag_spline_sampler_init(h.bs, 1, &levels[static_cast<size_t>(i)], -1), 0) << i;
    // Negative modes take one level each, and all ten are in use now.
    EXPECT_EQ(ag_spline_sampler_init(h.bs, 1, &levels[10], -1), -1);
    // A plain sampler takes no level; the refused one holds nothing.
    AG_SAMPLER plain;
    // Accepted although ten nested samplers are still open.
    EXPECT_EQ(ag_spline_sampler_init(h.bs, 1, &plain, 1), 0);
    ag_sampler_release(&plain);
    EXPECT_EQ(levels[10].kn[0], nullptr);
    // The innermost level samples like its magnitude while the outer ones
    // are still walking; its release frees a level for the next one.
    ASSERT_EQ(ag_spline_sampler_next(&levels[9]), -1);
    // Mode -1 places its samples as mode 1 does, so one per span starts at the middle of [0, 1].
    EXPECT_DOUBLE_EQ(levels[9].t[0], 0.5);
    ag_sampler_release(&levels[9]);
    EXPECT_EQ(ag_spline_sampler_init(h.bs, 1, &levels[10], -1), 0);
    ag_sampler_release(&levels[10]);
    for (int i = 0; i < 9; ++i)
        ag_sampler_release(&levels[static_cast<size_t>(i)]);
    // Released twice frees nothing more.
    ag_sampler_release(&levels[0]);
    // Takes all ten levels again after the double release above.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(ag_spline_sampler_init(h.bs, 1, &levels[static_cast<size_t>(i)], -2), 0) << i;
    // If the second release of levels[0] had lowered the count once more, this eleventh sampler
    // would be let in.
    EXPECT_EQ(ag_spline_sampler_init(h.bs, 1, &levels[10], -2), -1);
    for (int i = 0; i < 10; ++i)
        ag_sampler_release(&levels[static_cast<size_t>(i)]);
}
