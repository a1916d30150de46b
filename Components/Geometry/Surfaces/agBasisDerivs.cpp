/*
 * Computes the B-spline basis functions that are nonzero on one knot span, with their derivatives,
 * then their products for a surface patch, and finally the rational basis with weights. The
 * rational entry point sizes a shared grid, has it filled with products from two one-direction
 * tables, and divides by the weight function in place. Tables and grid are file-wide, grow on
 * demand and are reused between calls until a call with degree 0 in u or a registered cleanup
 * releases them. Plain busy flags refuse nested calls, and the shared buffers mean one thread at a
 * time.
 */
#include "Components/Geometry/Surfaces/agBasisDerivs.h"

#include "Components/Geometry/Kernel/agLibrary.h"

#include <cmath>
#include <vector>

namespace {

// Work tables for the two directions, created by the first ag_srf_basis_products call that needs
// them. Their contents last only until the next such call.
AG_BASIS_TABLE* gBasisU = nullptr;
AG_BASIS_TABLE* gBasisV = nullptr;
AG_BASIS_GRID* gBasisGrid = nullptr;
// There are two flags because the rational function calls the products function while its own flag
// is set; with a single shared flag that inner call would be refused.
bool gProductsBusy = false;
bool gRationalBusy = false;
// Upper limits for what the two size functions accept; a larger degree or derivative order gives
// -1 before anything is allocated.
constexpr int kBasisMaxDegree = 64;
constexpr int kBasisMaxOrder = 16;

// Relies on degree and order still describing the allocated rows, since both the loop and the
// sizes given back come from them. They become -1 at the end, so the next size request cannot
// mistake the empty table for one that is large enough.
void basisTableFree(AG_BASIS_TABLE* t) {
    if (t->rows != nullptr) {
        for (int i = 0; i <= t->order; ++i)
            ag_dbl_free(&t->rows[i], static_cast<size_t>(t->degree + 1));
        ag_dealloc(&t->rows, sizeof(double*) * static_cast<size_t>(t->order + 1));
    }
    t->degree = t->order = -1;
}

// Releases from the inside out: the rows of each matrix, the matrix's row list, the lists per v
// order, then the outer list. Each level is reached through the one above it, so the order cannot
// be changed.
void basisGridFree(AG_BASIS_GRID* g) {
    if (g->T != nullptr) {
        for (int i = 0; i <= g->ordU; ++i) {
            for (int j = 0; j <= g->ordV; ++j) {
                // A reference to the slot in the grid, so that ag_dealloc receives the address of
                // the stored pointer and not of a local copy.
                double**& rows = g->T[i][j];
                for (int a = 0; a <= g->degU; ++a)
                    ag_dbl_free(&rows[a], static_cast<size_t>(g->degV + 1));
                ag_dealloc(&rows, sizeof(double*) * static_cast<size_t>(g->degU + 1));
            }
            ag_dealloc(&g->T[i], sizeof(double**) * static_cast<size_t>(g->ordV + 1));
        }
        ag_dealloc(&g->T, sizeof(double***) * static_cast<size_t>(g->ordU + 1));
    }
    g->degU = g->degV = g->ordU = g->ordV = -1;
}

// Holds a busy flag for one scope, so that every return path clears it. It is created only after
// the flag has been tested: a refused call never builds one and so leaves the outer call's flag
// set. Copying is disabled because a destroyed copy would clear the flag too early.
struct BasisFlag {
    bool& flag;
    explicit BasisFlag(bool& f) : flag(f) { flag = true; }
    ~BasisFlag() { flag = false; }
    BasisFlag(const BasisFlag&) = delete;
    BasisFlag& operator=(const BasisFlag&) = delete;
};

} // namespace

// Here knots points at the start of the span inside a longer array: entries 1 - p to p are read,
// so for p = 2 knots[-1] to knots[2] must exist. The caller provides rows 0 to k with p + 1 places
// each; rows[d][j] receives derivative d of the j-th function.
void ag_bspl_basis_derivs(const double* knots, int p, double t, double** rows, int k) {
    // ndu[j][r]: basis values (upper triangle) and knot differences (lower).
    std::vector<double> ndu(static_cast<size_t>((p + 1) * (p + 1)));
    auto N = [&](int j, int r) -> double& { return ndu[static_cast<size_t>(j * (p + 1) + r)]; };
    std::vector<double> left(static_cast<size_t>(p + 1)), right(static_cast<size_t>(p + 1));
    // The span is [knots[0], knots[1]].
    N(0, 0) = 1.0;
    // Raises the degree one step at a time, each column of values coming from the one before. With
    // p = 2, knots 0, 0, 1, 1 and t = 0.5, degree 1 gives 0.5, 0.5 and degree 2 gives 0.25, 0.5,
    // 0.25.
    for (int j = 1; j <= p; ++j) {
        left[static_cast<size_t>(j)] = t - knots[1 - j];
        right[static_cast<size_t>(j)] = knots[j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            N(j, r) = right[static_cast<size_t>(r + 1)] + left[static_cast<size_t>(j - r)];
            // A zero knot difference comes from coinciding knots; the quotient then counts as 0,
            // the usual convention for B-splines, instead of dividing by zero.
            const double temp = N(j, r) != 0.0 ? N(r, j - 1) / N(j, r) : 0.0;
            N(r, j) = saved + right[static_cast<size_t>(r + 1)] * temp;
            saved = left[static_cast<size_t>(j - r)] * temp;
        }
        N(j, j) = saved;
    }
    for (int j = 0; j <= p; ++j)
        rows[0][j] = N(j, p);
    // Orders above p keep these zeros, because the loops below stop at p and a polynomial of
    // degree p has no higher derivatives.
    for (int kk = 1; kk <= k; ++kk)
        for (int j = 0; j <= p; ++j)
            rows[kk][j] = 0.0;
    std::vector<double> a0(static_cast<size_t>(p + 1)), a1(static_cast<size_t>(p + 1));
    // For each function r, the derivative of order kk is a combination of the basis values of
    // degree p - kk. Its coefficients are built from those of order kk - 1, so two rows, s1 for
    // the previous order and s2 for the current one, are enough.
    for (int r = 0; r <= p; ++r) {
        double* s1 = a0.data();
        double* s2 = a1.data();
        s1[0] = 1.0;
        for (int kk = 1; kk <= k && kk <= p; ++kk) {
            double d = 0.0;
            const int rk = r - kk, pk = p - kk;
            if (r >= kk) {
                s2[0] = N(pk + 1, rk) != 0.0 ? s1[0] / N(pk + 1, rk) : 0.0;
                d = s2[0] * N(rk, pk);
            }
            // These limits keep the index rk + j between 0 and pk, where the triangle holds
            // values. The first and last coefficients have only one neighbour and are handled by
            // the separate branches before and after the loop.
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = r - 1 <= pk ? kk - 1 : p - r;
            for (int j = j1; j <= j2; ++j) {
                s2[j] = N(pk + 1, rk + j) != 0.0 ? (s1[j] - s1[j - 1]) / N(pk + 1, rk + j) : 0.0;
                d += s2[j] * N(rk + j, pk);
            }
            if (r <= pk) {
                s2[kk] = N(pk + 1, r) != 0.0 ? -s1[kk - 1] / N(pk + 1, r) : 0.0;
                d += s2[kk] * N(r, pk);
            }
            rows[kk][r] = d;
            double* x = s1;
            s1 = s2;
            s2 = x;
        }
    }
    // The loop above leaves out the factor p(p - 1)... of each order. For p = 3 the rows are
    // multiplied by 3, 6 and 6. In the quadratic example above, the first derivatives -0.5, 0, 0.5
    // become -1, 0, 1.
    double f = p;
    for (int kk = 1; kk <= k && kk <= p; ++kk) {
        for (int j = 0; j <= p; ++j)
            rows[kk][j] *= f;
        f *= (p - kk);
    }
}

AG_BASIS_TABLE* ag_basis_table_new() {
    auto* t = static_cast<AG_BASIS_TABLE*>(ag_alloc(sizeof(AG_BASIS_TABLE)));
    // Sizes of -1 mark an empty table, so the first valid request always finds it too small and
    // allocates.
    if (t != nullptr)
        *t = AG_BASIS_TABLE{-1, -1, nullptr};
    return t;
}

AG_BASIS_GRID* ag_basis_grid_new() {
    auto* g = static_cast<AG_BASIS_GRID*>(ag_alloc(sizeof(AG_BASIS_GRID)));
    if (g != nullptr)
        *g = AG_BASIS_GRID{-1, -1, -1, -1, nullptr};
    return g;
}

// Makes room for at least the given degree and order. It returns 0 when the table is ready, -2
// after degree 0 has released the rows, and -1 for a refused request or failed allocation. Growing
// discards the old contents.
int ag_basis_table_size(AG_BASIS_TABLE* table, int degree, int order) {
    if (table == nullptr)
        return -1;
    if (degree == 0) {
        basisTableFree(table);
        return -2;
    }
    if (degree < 1 || order < 0 || degree > kBasisMaxDegree || order > kBasisMaxOrder)
        return -1;
    if (table->degree >= degree && table->order >= order)
        return 0;
    // Takes the larger of old and new in each direction, so the table never shrinks in one while
    // growing in the other: degree 3, order 2 asked for degree 5, order 1 becomes degree 5, order
    // 2. This must precede the release, which resets both sizes to -1.
    const int d = table->degree > degree ? table->degree : degree;
    const int o = table->order > order ? table->order : order;
    basisTableFree(table);
    table->rows = static_cast<double**>(ag_alloc(sizeof(double*) * static_cast<size_t>(o + 1)));
    if (table->rows == nullptr)
        return -1;
    for (int i = 0; i <= o; ++i)
        table->rows[i] = ag_dbl_alloc(static_cast<size_t>(d + 1));
    // Stored before the rows are checked, because basisTableFree walks by these sizes; with -1
    // still in place it would release none of the rows already obtained.
    table->degree = d;
    table->order = o;
    for (int i = 0; i <= o; ++i)
        if (table->rows[i] == nullptr) {
            basisTableFree(table);
            return -1;
        }
    return 0;
}

// The same contract as ag_basis_table_size for four sizes. Only degU = 0 asks for release; degV =
// 0 is refused with -1. T[i][j] is a (degU + 1) by (degV + 1) matrix for derivative order i in u
// and j in v.
int ag_basis_grid_size(AG_BASIS_GRID* g, int degU, int ordU, int degV, int ordV) {
    if (g == nullptr)
        return -1;
    if (degU == 0) {
        basisGridFree(g);
        return -2;
    }
    if (degU < 1 || ordU < 0 || degV < 1 || ordV < 0 || degU > kBasisMaxDegree ||
        degV > kBasisMaxDegree || ordU > kBasisMaxOrder || ordV > kBasisMaxOrder)
        return -1;
    if (g->degU >= degU && g->degV >= degV && g->ordU >= ordU && g->ordV >= ordV)
        return 0;
    // Read before basisGridFree, which sets the old sizes to -1.
    const int du = g->degU > degU ? g->degU : degU, dv = g->degV > degV ? g->degV : degV;
    const int ou = g->ordU > ordU ? g->ordU : ordU, ov = g->ordV > ordV ? g->ordV : ordV;
    basisGridFree(g);
    g->T = static_cast<double****>(ag_alloc(sizeof(double***) * static_cast<size_t>(ou + 1)));
    if (g->T == nullptr)
        return -1;
    g->degU = du;
    g->degV = dv;
    g->ordU = ou;
    g->ordV = ov;
    bool ok = true;
    for (int i = 0; i <= ou; ++i) {
        g->T[i] = static_cast<double***>(ag_alloc(sizeof(double**) * static_cast<size_t>(ov + 1)));
        for (int j = 0; j <= ov; ++j) {
            double** rows =
                g->T[i] != nullptr
                    ? static_cast<double**>(ag_alloc(sizeof(double*) * static_cast<size_t>(du + 1)))
                    : nullptr;
            if (g->T[i] != nullptr)
                g->T[i][j] = rows;
            for (int a = 0; a <= du && rows != nullptr; ++a)
                ok = (rows[a] = ag_dbl_alloc(static_cast<size_t>(dv + 1))) != nullptr && ok;
            ok = ok && rows != nullptr;
        }
        ok = ok && g->T[i] != nullptr;
    }
    if (!ok) {
        basisGridFree(g);
        return -1;
    }
    return 0;
}

void ag_srf_basis_tables_cleanup() {
    if (gBasisU != nullptr) {
        basisTableFree(gBasisU);
        ag_dealloc(&gBasisU, sizeof(AG_BASIS_TABLE));
    }
    if (gBasisV != nullptr) {
        basisTableFree(gBasisV);
        ag_dealloc(&gBasisV, sizeof(AG_BASIS_TABLE));
    }
}

void ag_srf_rational_basis_cleanup() {
    if (gBasisGrid != nullptr) {
        basisGridFree(gBasisGrid);
        ag_dealloc(&gBasisGrid, sizeof(AG_BASIS_GRID));
    }
}

// Fills T[i][j][a][b] with derivative i of u function a times derivative j of v function b. The
// caller must have sized T already: a grid that is too small is refused, not grown.
int ag_srf_basis_products(const double* knotsU, const double* knotsV, int degU, int degV, double u,
                          double v, AG_BASIS_GRID* T, int ku, int kv) {
    if (gProductsBusy)
        return -1;
    BasisFlag busy(gProductsBusy);
    // Tested before the pointers, so a caller that only wants the tables released may pass null
    // for everything else.
    if (degU == 0) {
        ag_srf_basis_tables_cleanup();
        return -2;
    }
    if (knotsU == nullptr || knotsV == nullptr || T == nullptr || degU < 1 || degV < 1 || ku < 0 ||
        kv < 0 || !std::isfinite(u) || !std::isfinite(v) || T->degU < degU || T->degV < degV ||
        T->ordU < ku || T->ordV < kv)
        return -1;
    if (gBasisU == nullptr || gBasisV == nullptr) {
        if (gBasisU == nullptr)
            gBasisU = ag_basis_table_new();
        if (gBasisV == nullptr)
            gBasisV = ag_basis_table_new();
        // Keeps the cleanup from being registered again when the tables are rebuilt after a
        // release.
        static bool registered = false;
        if (!registered) {
            registered = true;
            ag_add_cleanup(ag_srf_basis_tables_cleanup);
        }
        if (gBasisU == nullptr || gBasisV == nullptr)
            return -1;
    }
    if (ag_basis_table_size(gBasisU, degU, ku) != 0 || ag_basis_table_size(gBasisV, degV, kv) != 0)
        return -1;
    ag_bspl_basis_derivs(knotsU, degU, u, gBasisU->rows, ku);
    ag_bspl_basis_derivs(knotsV, degV, v, gBasisV->rows, kv);
    for (int i = 0; i <= ku; ++i)
        for (int j = 0; j <= kv; ++j)
            for (int a = 0; a <= degU; ++a)
                for (int b = 0; b <= degV; ++b)
                    T->T[i][j][a][b] = gBasisU->rows[i][a] * gBasisV->rows[j][b];
    return 0;
}

// Turns the products in T into derivatives of the rational basis, in place, by the quotient rule.
// Returns 1 when it cannot. If the weight sum is the cause, T[0][0] has already been multiplied by
// the weights, so T must be filled again before another attempt.
int ag_rational_basis_quotient(AG_BASIS_GRID* T, double* const* W, int degU, int degV, int ku,
                               int kv) {
    if (T == nullptr || W == nullptr)
        return 1;
    double W0 = 0.0;
    for (int a = 0; a <= degU; ++a)
        for (int b = 0; b <= degV; ++b)
            W0 += (T->T[0][0][a][b] *= W[a][b]);
    if (W0 == 0.0 || !std::isfinite(W0))
        return 1;
    for (int a = 0; a <= degU; ++a)
        for (int b = 0; b <= degV; ++b)
            T->T[0][0][a][b] /= W0;
    // S[i][j]: the weight function's derivative over W.
    std::vector<double> S(static_cast<size_t>((ku + 1) * (kv + 1)), 0.0);
    for (int i = 0; i <= ku; ++i)
        for (int j = 0; j <= kv; ++j) {
            // Order (0, 0) is finished above and must not be weighted twice. Its place in S stays
            // 0 and is never read, since the loop below skips the term that would need it.
            if (i == 0 && j == 0)
                continue;
            double sum = 0.0;
            for (int a = 0; a <= degU; ++a)
                for (int b = 0; b <= degV; ++b)
                    sum += (T->T[i][j][a][b] = W[a][b] * T->T[i][j][a][b] / W0);
            S[static_cast<size_t>(i * (kv + 1) + j)] = sum;
        }
    // Orders rise in both directions, so each T[k][l] subtracted here is already final. Take
    // degree 1 in u at the middle of the span [0, 1], with weights 1 and 3 that are constant in v,
    // and sum over b. The values are 0.25 and 0.75, the scaled first derivatives -0.5 and 1.5, and
    // S is 1, which gives -0.75 and 0.75.
    for (int i = 0; i <= ku; ++i)
        for (int j = 0; j <= kv; ++j)
            for (int k = 0; k <= i; ++k)
                for (int l = 0; l <= j; ++l) {
                    if (k == i && l == j)
                        continue;
                    const double c = ag_binomial(i, k) * ag_binomial(j, l) *
                                     S[static_cast<size_t>((i - k) * (kv + 1) + (j - l))];
                    if (c == 0.0)
                        continue;
                    for (int a = 0; a <= degU; ++a)
                        for (int b = 0; b <= degV; ++b)
                            T->T[i][j][a][b] -= c * T->T[k][l][a][b];
                }
    return 0;
}

// Writes only the derivative of order (ku, kv) to out, a (degU + 1) by (degV + 1) matrix, although
// the lower orders are computed on the way because the quotient rule needs them. degU = 0 releases
// the shared grid and returns 1; failures return -1 and leave out as it was.
int ag_srf_rational_basis_derivs(const double* knotsU, const double* knotsV, double* const* W,
                                 int degU, int degV, double u, double v, double** out, int ku,
                                 int kv) {
    if (gRationalBusy)
        return -1;
    BasisFlag busy(gRationalBusy);
    if (degU == 0) {
        ag_srf_rational_basis_cleanup();
        return 1;
    }
    if (out == nullptr || W == nullptr || degU < 1 || degV < 1 || ku < 0 || kv < 0)
        return -1;
    if (gBasisGrid == nullptr) {
        gBasisGrid = ag_basis_grid_new();
        static bool registered = false;
        if (!registered) {
            registered = true;
            ag_add_cleanup(ag_srf_rational_basis_cleanup);
        }
        if (gBasisGrid == nullptr)
            return -1;
    }
    if (ag_basis_grid_size(gBasisGrid, degU, ku, degV, kv) != 0)
        return -1;
    // Also checks the knot pointers and that u and v are finite, which is why they are not tested
    // above.
    if (ag_srf_basis_products(knotsU, knotsV, degU, degV, u, v, gBasisGrid, ku, kv) != 0)
        return -1;
    if (ag_rational_basis_quotient(gBasisGrid, W, degU, degV, ku, kv) != 0)
        return -1;
    for (int a = 0; a <= degU; ++a)
        for (int b = 0; b <= degV; ++b)
            out[a][b] = gBasisGrid->T[ku][kv][a][b];
    return 0;
}
