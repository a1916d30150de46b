/*
 * Builds partial derivatives of sums, products, roots, quotients, offsets and inverse maps from
 * linked derivative grids. A grid operation first gathers its vectors into a stack table of
 * pointers, then combines them with binomial weights over a triangular index set. The root and the
 * quotient turn the product rule round and solve for the newest term, so they depend on lower
 * orders being finished first. The unit vector chains self dot product, root and quotient; the
 * offset chains cross product, unit vector and sum inside the result grid. The height Hessian
 * projects a surface into a frame and pulls its second derivatives back through the inverse plane
 * map.
 */
#include "Components/Geometry/Projection/agDerivArith.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Surfaces/agSolvers.h"

#include <cmath>

namespace {

// Order 0 takes a slot too, so the side is one more than the highest order: 5, which puts entry
// (2, 1) at 2 * 5 + 1 = 11.
constexpr int kDerivArithSide = AG_DERIV_MAX_ORDER + 1;

// Keeps i * 5 + j within the 25 slots that every table here has.
bool arithOrdersOk(int ku, int kv) {
    return ku >= 0 && kv >= 0 && ku <= AG_DERIV_MAX_ORDER && kv <= AG_DERIV_MAX_ORDER;
}

// Visits the shared index set row by row. With ku = 2 and kv = 1 it calls f for (0,0), (0,1),
// (1,0), (1,1) and (2,0); (2,1) has total order 3, above max(ku, kv), and is skipped.
template <class F> void arithEach(int ku, int kv, F&& f) {
    const int K = ku > kv ? ku : kv;
    for (int i = 0; i <= ku; ++i)
        for (int j = 0; j <= kv && i + j <= K; ++j)
            f(i, j);
}

// Clears all 25 slots before looking anything up, so slots outside the index set are null rather
// than stale. It goes on after a missing vector, and the result is true only when each entry of
// the index set has one.
bool arithGather(AG_DERIV_NODE* g, double** t, int ku, int kv) {
    bool ok = true;
    for (int k = 0; k < kDerivArithSide * kDerivArithSide; ++k)
        t[k] = nullptr;
    arithEach(ku, kv, [&](int i, int j) {
        t[i * kDerivArithSide + j] = ag_deriv_grid_value(g, i, j);
        ok = ok && t[i * kDerivArithSide + j] != nullptr;
    });
    return ok;
}

} // namespace

int ag_deriv_grid_gather(AG_DERIV_NODE* grid, double** table, int ku, int kv) {
    if (grid == nullptr || table == nullptr || !arithOrdersOk(ku, kv))
        return -1;
    // The gather's verdict is dropped: a vector the grid lacks shows up only as a null in the
    // table, not as -1. The caller's table needs room for 25 pointers.
    arithGather(grid, table, ku, kv);
    const int K = ku > kv ? ku : kv;
    // Largest i that may go with j = kv. For ku = 3 and kv = 2 the total order is limited to 3, so
    // i is 0 or 1 and the function returns 2.
    const int last = K - kv < ku ? K - kv : ku;
    return last + 1;
}

void ag_deriv_grid_axpy(AG_DERIV_NODE* P, double x, AG_DERIV_NODE* Q, AG_DERIV_NODE* R, int ku,
                        int kv, int dim) {
    double* p[kDerivArithSide * kDerivArithSide];
    double* q[kDerivArithSide * kDerivArithSide];
    double* r[kDerivArithSide * kDerivArithSide];
    // R must already carry a vector for each entry in use, since results are written through its
    // pointers. There is no status here; a refusal leaves R as it was.
    if (!arithOrdersOk(ku, kv) || dim < 1 || !arithGather(P, p, ku, kv) ||
        !arithGather(Q, q, ku, kv) || !arithGather(R, r, ku, kv))
        return;
    // Each result component reads only the same component of the same entry, so no temporaries are
    // needed when R shares vectors with an input.
    arithEach(ku, kv, [&](int i, int j) {
        const int k = i * kDerivArithSide + j;
        for (int g = 0; g < dim; ++g)
            r[k][g] = p[k][g] + x * q[k][g];
    });
}

void ag_deriv_grid_cross(AG_DERIV_NODE* P, AG_DERIV_NODE* Q, AG_DERIV_NODE* R, int ku, int kv) {
    double* p[kDerivArithSide * kDerivArithSide];
    double* q[kDerivArithSide * kDerivArithSide];
    double* r[kDerivArithSide * kDerivArithSide];
    if (!arithOrdersOk(ku, kv) || !arithGather(P, p, ku, kv) || !arithGather(Q, q, ku, kv) ||
        !arithGather(R, r, ku, kv))
        return;
    // Into temporaries first: R may share vectors with P or Q.
    double out[kDerivArithSide * kDerivArithSide][3];
    // Entry (i, j) sums C(i,k) C(j,l) P(k,l) x Q(i-k,j-l). For (1, 0) that is P x Q_u + P_u x Q;
    // the operand order must stay, because swapping it flips the sign.
    arithEach(ku, kv, [&](int i, int j) {
        double acc[3] = {0, 0, 0};
        for (int k = 0; k <= i; ++k)
            for (int l = 0; l <= j; ++l) {
                double c[3];
                ag_v_cross(p[k * kDerivArithSide + l], q[(i - k) * kDerivArithSide + (j - l)], c);
                const double f = ag_binomial(i, k) * ag_binomial(j, l);
                for (int g = 0; g < 3; ++g)
                    acc[g] += f * c[g];
            }
        for (int g = 0; g < 3; ++g)
            out[i * kDerivArithSide + j][g] = acc[g];
    });
    arithEach(ku, kv, [&](int i, int j) {
        for (int g = 0; g < 3; ++g)
            r[i * kDerivArithSide + j][g] = out[i * kDerivArithSide + j][g];
    });
}

// Same product rule with P on both sides: entry (1, 0) becomes 2 P.P_u and entry (2, 0) becomes 2
// P.P_uu + 2 P_u.P_u. Slots outside the index set, and the whole table on a refusal, keep what the
// caller had in them.
void ag_deriv_grid_dot_self(AG_DERIV_NODE* P, double* table, int ku, int kv, int dim) {
    double* p[kDerivArithSide * kDerivArithSide];
    if (table == nullptr || dim < 1 || !arithOrdersOk(ku, kv) || !arithGather(P, p, ku, kv))
        return;
    arithEach(ku, kv, [&](int i, int j) {
        double s = 0.0;
        for (int k = 0; k <= i; ++k)
            for (int l = 0; l <= j; ++l)
                s += ag_binomial(i, k) * ag_binomial(j, l) *
                     ag_v_dot(p[k * kDerivArithSide + l], p[(i - k) * kDerivArithSide + (j - l)],
                              dim);
        table[i * kDerivArithSide + j] = s;
    });
}

void ag_deriv_table_sqrt(const double* S, double* Q, int ku, int kv, int* status) {
    // The comparison is negated so that a NaN in S[0] is refused as well. The root's derivatives
    // divide by the root, hence the lower bound instead of a plain sign test.
    if (S == nullptr || Q == nullptr || !arithOrdersOk(ku, kv) || !(S[0] >= ag_eps)) {
        ag_status(4195, 1, 904, 2, status);
        return;
    }
    double out[kDerivArithSide * kDerivArithSide] = {};
    out[0] = std::sqrt(S[0]);
    const int K = ku > kv ? ku : kv;
    // Goes by total order c, because each entry needs the roots of all lower orders that divide
    // it.
    for (int c = 1; c <= K; ++c)
        for (int i = (c < ku ? c : ku); i >= 0; --i) {
            const int j = c - i;
            if (j > kv)
                continue;
            double sum = 0.0;
            for (int k = 0; k <= i; ++k)
                for (int l = 0; l <= j; ++l) {
                    // These two terms contain the unknown itself, each as out[0] times entry (i,
                    // j). Leaving them out of the sum gives S(i,j) - sum = 2 out[0] out(i,j). With
                    // S = 4, S_u = 4, S_uu = 6 the root is 2, its first derivative 4 * 0.5 / 2 =
                    // 1, and its second (6 - 2) * 0.5 / 2 = 1.
                    if ((k == 0 && l == 0) || (k == i && l == j))
                        continue;
                    sum += ag_binomial(i, k) * ag_binomial(j, l) * out[k * kDerivArithSide + l] *
                           out[(i - k) * kDerivArithSide + (j - l)];
                }
            out[i * kDerivArithSide + j] = (S[i * kDerivArithSide + j] - sum) * 0.5 / out[0];
        }
    arithEach(ku, kv,
              [&](int i, int j) { Q[i * kDerivArithSide + j] = out[i * kDerivArithSide + j]; });
}

void ag_deriv_grid_div(AG_DERIV_NODE* P, const double* S, AG_DERIV_NODE* Q, int ku, int kv, int dim,
                       int* status) {
    double* p[kDerivArithSide * kDerivArithSide];
    double* q[kDerivArithSide * kDerivArithSide];
    // The limit of 8 on dim is the component count of the local result table below.
    if (S == nullptr || dim < 1 || dim > 8 || !arithOrdersOk(ku, kv) ||
        !arithGather(P, p, ku, kv) || !arithGather(Q, q, ku, kv)) {
        ag_status(4191, 1, 904, 2, status);
        return;
    }
    // The bound on the divisor grows with the size of P. The added ag_eps keeps it above zero when
    // P vanishes, so 0 / 0 is refused too, and the negated form also catches NaN.
    if (!(ag_eps * (ag_v_len_l1(p[0], dim) + ag_eps) <= std::fabs(S[0]))) {
        ag_status(4191, 1, 904, 2, status);
        return;
    }
    double out[kDerivArithSide * kDerivArithSide][8];
    // Plain row order is enough here: an entry reads only quotients from earlier rows or from
    // earlier in its own row.
    for (int i = 0; i <= ku; ++i)
        for (int j = 0; j <= kv; ++j) {
            const int K = ku > kv ? ku : kv;
            if (i + j > K)
                continue;
            // Solves P = S Q for the newest Q by moving all terms but S[0] Q(i,j) to the left.
            // With P = 6, P_u = 5, S = 2, S_u = 1: Q = 3 and Q_u = (5 - 1 * 3) / 2 = 1.
            for (int g = 0; g < dim; ++g) {
                double x = p[i * kDerivArithSide + j][g];
                for (int k = 0; k <= i; ++k)
                    for (int l = 0; l <= j; ++l) {
                        if (k == 0 && l == 0)
                            continue;
                        x -= ag_binomial(i, k) * ag_binomial(j, l) * S[k * kDerivArithSide + l] *
                             out[(i - k) * kDerivArithSide + (j - l)][g];
                    }
                out[i * kDerivArithSide + j][g] = x / S[0];
            }
        }
    arithEach(ku, kv, [&](int i, int j) {
        for (int g = 0; g < dim; ++g)
            q[i * kDerivArithSide + j][g] = out[i * kDerivArithSide + j][g];
    });
}

void ag_deriv_grid_unit(AG_DERIV_NODE* P, AG_DERIV_NODE* Q, int ku, int kv, int dim, int* status) {
    // Holds the squared length first and then, in place, the length. The zero start matters: if
    // the dot product refuses its input, the root sees 0 and reports the failure.
    double t[kDerivArithSide * kDerivArithSide] = {};
    ag_deriv_grid_dot_self(P, t, ku, kv, dim);
    // A local status, so that a nonzero value already in the caller's is not taken for a failure
    // of the root.
    int st = 0;
    ag_deriv_table_sqrt(t, t, ku, kv, &st);
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        return;
    }
    ag_deriv_grid_div(P, t, Q, ku, kv, dim, status);
}

void ag_deriv_grid_offset(AG_DERIV_NODE* S, double x, int flip, AG_DERIV_NODE* R, int ku, int kv,
                          int* status) {
    if (S == nullptr || S->unext == nullptr || S->vnext == nullptr || R == nullptr ||
        !arithOrdersOk(ku, kv)) {
        ag_status(4195, 1, 904, 2, status);
        return;
    }
    int st = 0;
    // Starting from the u and v neighbours shifts the grids by one order, so entry (i, j) of the
    // product is that derivative of S_u x S_v. R is overwritten here while S is read again for the
    // final sum, so the two must not share vectors.
    ag_deriv_grid_cross(S->unext, S->vnext, R, ku, kv);
    ag_deriv_grid_unit(R, R, ku, kv, 3, &st);
    if (st != 0) {
        if (status != nullptr)
            *status = st;
        return;
    }
    ag_deriv_grid_axpy(S, flip != 0 ? -x : x, R, R, ku, kv, 3);
}

// With a = (X_u, Y_u) and b = (X_v, Y_v), writes (u_X, v_X) and (u_Y, v_Y). For X = 2u, Y = 4v the
// determinant is 8 and the results are (0.5, 0) and (0, 0.25). B needs vectors of its own, since a
// and b are still read after the first writes.
int ag_inv_jacobian2(AG_DERIV_NODE* A, AG_DERIV_NODE* B) {
    if (A == nullptr || B == nullptr || A->unext == nullptr || A->vnext == nullptr ||
        B->unext == nullptr || B->vnext == nullptr)
        return 1;
    const double* a = A->unext->value;
    const double* b = A->vnext->value;
    double* bu = B->unext->value;
    double* bv = B->vnext->value;
    if (a == nullptr || b == nullptr || bu == nullptr || bv == nullptr)
        return 1;
    const double e = a[0] * b[1] - a[1] * b[0];
    if (e == 0.0)
        return 1;
    bu[0] = b[1] / e;
    bu[1] = -a[1] / e;
    bv[0] = -b[0] / e;
    bv[1] = a[0] / e;
    return 0;
}

int ag_inv_map_derivs(AG_DERIV_NODE* A, AG_DERIV_NODE* B) {
    if (ag_inv_jacobian2(A, B) != 0)
        return 1;
    // Second derivatives of (u, v) as functions of (X, Y): with the map's
    // Jacobian J and its second derivatives, the chain rule gives for each
    // of u and v a 3 x 3 system in (w_XX, w_XY, w_YY).
    const double* Xu = A->unext->value;
    const double* Xv = A->vnext->value;
    const double* Xuu = ag_deriv_grid_value(A, 2, 0);
    const double* Xuv = ag_deriv_grid_value(A, 1, 1);
    const double* Xvv = ag_deriv_grid_value(A, 0, 2);
    double* Buu = ag_deriv_grid_value(B, 2, 0);
    double* Buv = ag_deriv_grid_value(B, 1, 1);
    double* Bvv = ag_deriv_grid_value(B, 0, 2);
    // A grid without second-order vectors is not an error: the first derivatives are already in B
    // and 0 is returned.
    if (Xuu == nullptr || Xuv == nullptr || Xvv == nullptr || Buu == nullptr || Buv == nullptr ||
        Bvv == nullptr)
        return 0;
    // u_X, v_X, u_Y, v_Y.
    const double uX = B->unext->value[0], vX = B->unext->value[1];
    const double uY = B->vnext->value[0], vY = B->vnext->value[1];
    // Differentiating (X, Y)(u(X, Y), v(X, Y)) = identity twice: for each
    // second-order pair (a, b) in XX, XY, YY the vector
    //   Xu w_ab + Xv z_ab = -(Xuu ua ub + Xuv (ua vb + va ub) + Xvv va vb),
    // solved for (w_ab, z_ab) = (u_ab, v_ab) through J^-1.
    const double pairs[3][4] = {{uX, vX, uX, vX}, {uX, vX, uY, vY}, {uY, vY, uY, vY}};
    double* outs[3] = {Buu, Buv, Bvv};
    for (int k = 0; k < 3; ++k) {
        const double ua = pairs[k][0], va = pairs[k][1], ub = pairs[k][2], vb = pairs[k][3];
        double rhs[2];
        for (int g = 0; g < 2; ++g)
            rhs[g] = -(Xuu[g] * ua * ub + Xuv[g] * (ua * vb + va * ub) + Xvv[g] * va * vb);
        double sol[2];
        // A zero from the solver means no solution. Pairs solved before that stay written in B.
        if (ag_solve2x2(sol, Xu[0], Xv[0], rhs[0], Xu[1], Xv[1], rhs[1]) == 0)
            return 1;
        outs[k][0] = sol[0];
        outs[k][1] = sol[1];
    }
    return 0;
}

void ag_srf_height_hessian(AG_DERIV_NODE* S, const double* q, const double* r, const double* s,
                           double* h0, double* h1, double* h2) {
    if (h0 == nullptr || h1 == nullptr || h2 == nullptr)
        return;
    // Cleared before the inputs are checked, so on a refusal these three are zero while the
    // second-order slots keep their old values.
    h0[0] = h0[1] = h1[0] = 0.0;
    const double* Su = ag_deriv_grid_value(S, 1, 0);
    const double* Sv = ag_deriv_grid_value(S, 0, 1);
    const double* Suu = ag_deriv_grid_value(S, 2, 0);
    const double* Suv = ag_deriv_grid_value(S, 1, 1);
    const double* Svv = ag_deriv_grid_value(S, 0, 2);
    if (Su == nullptr || Sv == nullptr || Suu == nullptr || Suv == nullptr || Svv == nullptr ||
        q == nullptr || r == nullptr || s == nullptr)
        return;
    // Rows go S, Su, Sv, Suu, Suv, Svv and columns are the components along q, r and s. Row 0
    // stays zero because the inverse uses derivatives only. If the inversion fails for a zero
    // Jacobian, b stays zero and so do the three results.
    double a[6][3] = {}, b[6][3] = {};
    a[1][0] = ag_v_dot(q, Su, 3);
    a[1][1] = ag_v_dot(r, Su, 3);
    a[2][0] = ag_v_dot(q, Sv, 3);
    a[2][1] = ag_v_dot(r, Sv, 3);
    const double* second[3] = {Suu, Suv, Svv};
    for (int k = 0; k < 3; ++k) {
        a[3 + k][0] = ag_v_dot(q, second[k], 3);
        a[3 + k][1] = ag_v_dot(r, second[k], 3);
        a[3 + k][2] = ag_v_dot(s, second[k], 3);
    }
    AG_DERIV_NODE ea[6], eb[6];
    AG_DERIV_NODE* A = ag_deriv_grid2_init(&ea[0], &ea[1], &ea[2], &ea[3], &ea[4], &ea[5], a[0],
                                           a[1], a[2], a[3], a[4], a[5]);
    AG_DERIV_NODE* B = ag_deriv_grid2_init(&eb[0], &eb[1], &eb[2], &eb[3], &eb[4], &eb[5], b[0],
                                           b[1], b[2], b[3], b[4], b[5]);
    (void)ag_inv_map_derivs(A, B);
    // Only first derivatives of the inverse enter. The terms Z_u u_XX + Z_v v_XX are not formed,
    // so the result is the Hessian where s is perpendicular to both Su and Sv.
    const double uX = b[1][0], vX = b[1][1], uY = b[2][0], vY = b[2][1];
    const double Zuu = a[3][2], Zuv = a[4][2], Zvv = a[5][2];
    // Example: X = 2u, Y = v and Zuu = 8 give uX = 0.5 and Z_XX = 8 * 0.25 = 2, as for Z = X * X.
    h2[0] = Zuu * uX * uX + 2.0 * Zuv * uX * vX + Zvv * vX * vX;
    h1[1] = Zuu * uX * uY + Zuv * (uX * vY + vX * uY) + Zvv * vX * vY;
    h0[2] = Zuu * uY * uY + 2.0 * Zuv * uY * vY + Zvv * vY * vY;
}
