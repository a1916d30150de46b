/*
 * Solves small linear systems (2 x 2, 3 x 3, dense, tridiagonal, cyclic tridiagonal and banded)
 * and finds roots of quadratics and quadratic forms. The larger solvers eliminate forward in the
 * caller's arrays and then substitute backward, so coefficients and right-hand sides are used up,
 * even when a pivot fails midway. The closest-lines routine sets up normal equations for the 2 x 2
 * solve. Results are not coded alike: the 3 x 3 solve returns 0 for success where the 2 x 2 and
 * dense ones return 1, and the two chain solvers report a small pivot through the status hook.
 */
#include "Components/Geometry/Surfaces/agSolvers.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <utility>

namespace {

bool solveFinite(const double* a, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(a[i]))
            return false;
    return true;
}

double solveDot3(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void solveCross3(const double* a, const double* b, double* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

// Cramer's rule, accepted when both unknowns stay below 1e10 in size. For x + y = 3, x - y = 1:
// det = -2, nx = -4, ny = -2, giving (2, 1).
int ag_solve2x2(double* out, double a, double b, double c, double d, double e, double f) {
    if (out == nullptr)
        return 0;
    const double det = a * e - b * d;
    const double nx = c * e - b * f, ny = a * f - c * d;
    // Testing the numerators before dividing keeps a zero determinant away from the division: L is
    // then 0 and the strict comparisons fail, even for 0 < 0.
    const double L = 1e10 * std::fabs(det);
    // NaN fails both comparisons.
    if (std::fabs(nx) < L && std::fabs(ny) < L) {
        out[0] = nx / det;
        out[1] = ny / det;
        return 1;
    }
    out[0] = out[1] = 0.0;
    return 0;
}

// Each unknown is R dotted with the cross product of the other two columns, over the determinant.
// With A = (2,0,0), B = (0,4,0), C = (0,0,5) and R = (2,8,10), d is 40 and the solution is 40/40,
// 80/40, 80/40 = (1, 2, 2).
int ag_solve3x3(const double* A, const double* B, const double* C, const double* R, double* out,
                double* det) {
    if (A == nullptr || B == nullptr || C == nullptr || R == nullptr || out == nullptr)
        return 1;
    double bc[3], ca[3], ab[3];
    solveCross3(B, C, bc);
    solveCross3(C, A, ca);
    solveCross3(A, B, ab);
    const double d = solveDot3(A, bc);
    // Written before the singular test, because that test refuses just an exact zero or a
    // non-finite value; a caller worried about near-singular columns has to look at det itself.
    if (det != nullptr)
        *det = d;
    if (d == 0.0 || !std::isfinite(d)) {
        out[0] = out[1] = out[2] = 0.0;
        return 1;
    }
    out[0] = solveDot3(R, bc) / d;
    out[1] = solveDot3(R, ca) / d;
    out[2] = solveDot3(R, ab) / d;
    return 0;
}

// x is first written in the back substitution, so a failed call leaves it as it was, while rows
// and b may already be scaled, reordered and partly eliminated.
int ag_solve_linear(double** rows, double* b, double* x, int n) {
    if (rows == nullptr || b == nullptr || x == nullptr || n < 1)
        return 0;
    for (int i = 0; i < n; ++i)
        if (rows[i] == nullptr || !solveFinite(rows[i], n) || !std::isfinite(b[i]))
            return 0;
    const double eps = ag_eps;
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int k = 0; k < n; ++k)
            s += std::fabs(rows[i][k]);
        // Refuses a row that is negligible by itself or against its right-hand side; this also
        // keeps n / s finite.
        if (s < eps * std::fabs(b[i]) || s < eps)
            return 0;
        // Makes the absolute values of the row sum to n, so entries average 1 and the fixed pivot
        // threshold below means the same for every row. Row {1, 3} with b = 8 has s = 4, f = 0.5
        // and becomes {0.5, 1.5} with b = 4.
        const double f = n / s;
        for (int k = 0; k < n; ++k)
            rows[i][k] *= f;
        b[i] *= f;
    }
    for (int i = 0; i < n; ++i) {
        int p = i;
        for (int j = i + 1; j < n; ++j)
            if (std::fabs(rows[j][i]) > std::fabs(rows[p][i]))
                p = j;
        if (p != i) {
            std::swap(rows[p], rows[i]);
            std::swap(b[p], b[i]);
        }
        const double piv = rows[i][i];
        if (std::fabs(piv) < eps)
            return 0;
        // Dividing the pivot row by its pivot gives a unit diagonal, so the back substitution
        // needs no division.
        for (int k = i + 1; k < n; ++k)
            rows[i][k] /= piv;
        b[i] /= piv;
        rows[i][i] = 1.0;
        for (int j = i + 1; j < n; ++j) {
            const double g = rows[j][i];
            if (g == 0.0)
                continue;
            b[j] -= g * b[i];
            for (int k = i + 1; k < n; ++k)
                rows[j][k] -= g * rows[i][k];
            rows[j][i] = 0.0;
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        double s = b[i];
        for (int k = i + 1; k < n; ++k)
            s -= rows[i][k] * x[k];
        x[i] = s;
    }
    return 1;
}

// out[1] is written for two roots only. A leading coefficient negligible against b and c turns the
// equation into b t + c = 0, which then has one root, none, or is reported as vanishing.
int ag_quadratic_roots(double a, double b, double c, double* out) {
    if (out == nullptr || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c))
        return 0;
    const double eps = ag_eps;
    if (std::fabs(a) < eps * (std::fabs(b) + std::fabs(c) + eps)) {
        if (std::fabs(b) >= eps * (std::fabs(c) + eps)) {
            out[0] = -c / b;
            return 1;
        }
        return std::fabs(c) < eps ? -1 : 0;
    }
    const double D = b * b - 4.0 * a * c;
    if (D <= 0.0) {
        // A slightly negative discriminant is taken as rounding of a double root, measured against
        // a.
        if (std::sqrt(std::fabs(D)) <= ag_eps10 * std::fabs(a)) {
            out[0] = -b / (2.0 * a);
            return 1;
        }
        return 0;
    }
    // q adds two terms of the same sign, so nothing cancels, and the second root follows from the
    // product c / a. For t^2 - 3t + 2: D = 1, q = -4, t1 = 2, t2 = 1, then swapped to 1, 2.
    const double q = b > 0.0 ? b + std::sqrt(D) : b - std::sqrt(D);
    double t1 = -q / (2.0 * a);
    double t2 = c / (a * t1);
    if (t2 < t1)
        std::swap(t1, t2);
    out[0] = t1;
    out[1] = t2;
    return 2;
}

int ag_quad_form_null_dirs(double a, double b, double c, double tol, double* d1, double* d2) {
    if (d1 == nullptr || d2 == nullptr)
        return -1;
    // The negated test also replaces a NaN tolerance.
    if (!(tol >= ag_eps))
        tol = ag_eps;
    const double t = std::fabs(a) + std::fabs(b) + std::fabs(c);
    auto zero = [&] { d1[0] = d1[1] = d2[0] = d2[1] = 0.0; };
    if (!(t >= ag_eps2) || !std::isfinite(t)) {
        zero();
        return -1;
    }
    // When one coefficient dominates, the directions are known outright: b x y vanishes on both
    // axes, a x^2 on the y axis, c y^2 on the x axis.
    if (tol * std::fabs(b) > std::fabs(a) + std::fabs(c)) {
        d1[0] = 1.0, d1[1] = 0.0, d2[0] = 0.0, d2[1] = 1.0;
        return 2;
    }
    if (tol * std::fabs(a) > std::fabs(b) + std::fabs(c)) {
        d1[0] = d2[0] = 0.0, d1[1] = d2[1] = 1.0;
        return 1;
    }
    if (std::fabs(a) + std::fabs(b) < tol * std::fabs(c)) {
        d1[0] = d2[0] = 1.0, d1[1] = d2[1] = 0.0;
        return 1;
    }
    const double A = a / t, B = b / t, C = c / t;
    double disc = B * B - 4.0 * A * C;
    // Near zero the discriminant suffers from cancellation; for A C > 0 the product (B - r)(B + r)
    // is the same quantity with less loss.
    if (disc >= -tol && disc <= tol) {
        const double r = std::sqrt(std::fabs(4.0 * A * C));
        disc = (B - r) * (B + r);
    }
    if (disc < -tol) {
        zero();
        return 0;
    }
    const double s = disc > 0.0 ? std::sqrt(disc) : 0.0;
    // G is the root of G^2 + 2 B G + 4 A C = 0 formed without cancellation. Both (G, 2A) and (2C,
    // G) then annul the form, and signs are flipped to keep x from being negative. For x^2 - y^2:
    // A = 0.5, C = -0.5, G = 1, giving the directions (1, 1) and (1, -1) before scaling.
    const double G = B > 0.0 ? -(B + s) : s - B;
    auto unit = [](double x, double y, double* o) {
        const double l = std::sqrt(x * x + y * y);
        o[0] = l > 0.0 ? x / l : 0.0;
        o[1] = l > 0.0 ? y / l : 0.0;
    };
    if (G < 0.0)
        unit(-G, -2.0 * A, d1);
    else
        unit(G, 2.0 * A, d1);
    if (std::fabs(B) * tol > s) {
        d2[0] = d1[0];
        d2[1] = d1[1];
        return 1;
    }
    if (2.0 * C < 0.0)
        unit(-2.0 * C, -G, d2);
    else
        unit(2.0 * C, G, d2);
    // Two directions are returned with the smaller y first, so the example gives (1, -1) ahead of
    // (1, 1).
    if (d2[1] < d1[1]) {
        std::swap(d1[0], d2[0]);
        std::swap(d1[1], d2[1]);
    }
    return 2;
}

int ag_quad_form_null_dirs_default(double a, double b, double c, double* d1, double* d2) {
    return ag_quad_form_null_dirs(a, b, c, 5.0 * ag_eps, d1, d2);
}

// Row k reads sub[k] for column k - 1 and sup[k] for column k + 1, so sub[0] and sup[n - 1] are
// unused. With diag {2, 2}, off-diagonals 1 and right sides 4, 5: m = -0.5, diag[1] = 1.5, the
// right side becomes 3, and the solution is 1, 2.
void ag_solve_tridiag(int n, const double* sub, double* diag, const double* sup, AG_CPOINT* first,
                      int dim, int* status) {
    if (n < 1 || sub == nullptr || diag == nullptr || sup == nullptr || first == nullptr || dim < 1)
        return;
    // The chain must hold n right-hand sides.
    AG_CPOINT* r = first;
    for (int k = 0; k < n; ++k, r = r->next)
        if (r == nullptr || r->P == nullptr) {
            ag_status(9075, 1, 904, 2, status);
            return;
        }
    const double eps = ag_eps;
    r = first;
    for (int k = 0; k < n - 1; ++k, r = r->next) {
        // Written as a negation so that a NaN pivot fails too.
        if (!(std::fabs(diag[k]) >= eps)) {
            ag_status(9075, 1, 904, 2, status);
            return;
        }
        const double m = -sub[k + 1] / diag[k];
        diag[k + 1] += m * sup[k];
        for (int g = 0; g < dim; ++g)
            r->next->P[g] += m * r->P[g];
    }
    if (!(std::fabs(diag[n - 1]) >= eps)) {
        ag_status(9075, 1, 904, 2, status);
        return;
    }
    for (int g = 0; g < dim; ++g)
        r->P[g] /= diag[n - 1];
    // The walk back uses prev, so the chain must be linked consistently both ways.
    for (int k = n - 2; k >= 0; --k) {
        r = r->prev;
        for (int g = 0; g < dim; ++g)
            r->P[g] = (r->P[g] - sup[k] * r->next->P[g]) / diag[k];
    }
}

// Here sub[0] is row 0's entry in the last column and sup[n - 1] the last row's entry in column 0.
void ag_solve_cyclic_tridiag(int n, double* sub, double* diag, double* sup, AG_CPOINT* first,
                             int dim, int* status) {
    if (n < 3 || sub == nullptr || diag == nullptr || sup == nullptr || first == nullptr || dim < 1)
        return;
    // The chain must hold n right-hand sides.
    AG_CPOINT* last = first;
    for (int k = 0; k < n - 1; ++k) {
        if (last == nullptr || last->P == nullptr || last->next == nullptr) {
            ag_status(9095, 1, 904, 2, status);
            return;
        }
        last = last->next;
    }
    if (last->P == nullptr) {
        ag_status(9095, 1, 904, 2, status);
        return;
    }
    const double eps = ag_eps;
    // c carries the last row's entry in the column being eliminated; clearing column k moves it on
    // to column k + 1.
    double c = sup[n - 1];
    AG_CPOINT* r = first;
    for (int k = 0; k <= n - 3; ++k, r = r->next) {
        if (!(std::fabs(diag[k]) >= eps)) {
            ag_status(9095, 1, 904, 2, status);
            return;
        }
        const double e = -1.0 / diag[k];
        diag[n - 1] += c * e * sub[k];
        for (int g = 0; g < dim; ++g)
            last->P[g] += c * e * r->P[g];
        c = c * e * sup[k];
        const double h = e * sub[k + 1];
        diag[k + 1] += h * sup[k];
        // sub[k + 1] has done its work as a multiplier and now stores the fill-in of row k + 1 in
        // the last column, which the back substitution reads.
        sub[k + 1] = h * sub[k];
        for (int g = 0; g < dim; ++g)
            r->next->P[g] += h * r->P[g];
    }
    // r is row n - 2.
    sup[n - 2] += sub[n - 2];
    if (!(std::fabs(diag[n - 2]) >= eps)) {
        ag_status(9095, 1, 904, 2, status);
        return;
    }
    // In column n - 2 the carried entry and the last row's own sub-diagonal coincide, so they are
    // eliminated as one.
    const double h = -(c + sub[n - 1]) / diag[n - 2];
    diag[n - 1] += h * sup[n - 2];
    for (int g = 0; g < dim; ++g)
        last->P[g] += h * r->P[g];
    if (!(std::fabs(diag[n - 1]) >= eps)) {
        ag_status(9095, 1, 904, 2, status);
        return;
    }
    for (int g = 0; g < dim; ++g)
        last->P[g] /= diag[n - 1];
    for (int g = 0; g < dim; ++g)
        r->P[g] = (r->P[g] - sup[n - 2] * last->P[g]) / diag[n - 2];
    for (int k = n - 3; k >= 0; --k) {
        r = r->prev;
        for (int g = 0; g < dim; ++g)
            r->P[g] = (r->P[g] - sup[k] * r->next->P[g] - sub[k] * last->P[g]) / diag[k];
    }
}

// Without row exchanges the elimination creates nothing outside the given diagonals, so no extra
// storage is needed; the price is that a small diagonal pivot fails even for a solvable matrix.
void ag_solve_banded(int n, double** diagonals, int nsub, int nsup, double** rhs, int dim,
                     int* flag) {
    int local = 0;
    int& f = flag != nullptr ? *flag : local;
    f = 0;
    if (n < 1 || diagonals == nullptr || rhs == nullptr || nsub < 0 || nsup < 0 || dim < 1) {
        f = 1;
        return;
    }
    // Bands wider than the matrix hold nothing beyond it: the loops below
    // never leave the matrix.
    for (int d = 0; d <= nsub + nsup; ++d)
        if (diagonals[d] == nullptr) {
            f = 1;
            return;
        }
    const int dsub = nsub;
    auto entry = [&](int row, int col) -> double& {
        // Column col of row row lies on diagonal (nsub + col - row).
        return diagonals[dsub + col - row][row];
    };
    const int hiSup = nsup;
    const double eps = ag_eps;
    for (int i = 0; i < n; ++i) {
        const double d = entry(i, i);
        if (!(std::fabs(d) >= eps)) {
            f = 1;
            return;
        }
        for (int k = 1; k <= hiSup && i + k < n; ++k)
            entry(i, i + k) /= d;
        for (int g = 0; g < dim; ++g)
            rhs[i][g] /= d;
        entry(i, i) = 1.0;
        for (int k = 1; k <= dsub && i + k < n; ++k) {
            const int r = i + k;
            const double gcoef = entry(r, i);
            if (gcoef == 0.0)
                continue;
            for (int c = i + 1; c <= i + hiSup && c < n; ++c)
                entry(r, c) -= gcoef * entry(i, c);
            for (int g = 0; g < dim; ++g)
                rhs[r][g] -= gcoef * rhs[i][g];
            entry(r, i) = 0.0;
        }
    }
    // Works by columns: once row i is final, its contribution is removed from the rows above that
    // reach it.
    for (int i = n - 1; i >= 0; --i)
        for (int k = 1; k <= hiSup && i - k >= 0; ++k) {
            const double e = entry(i - k, i);
            for (int g = 0; g < dim; ++g)
                rhs[i - k][g] -= e * rhs[i][g];
        }
    // Overflow or NaN in the coefficients can pass the pivot tests, so the solution itself is
    // checked.
    for (int i = 0; i < n; ++i)
        if (!solveFinite(rhs[i], dim)) {
            f = 1;
            return;
        }
}

// Least squares through the normal equations of s U + t V = P - Q. For parallel U = (2,0,0), V =
// (1,0,0) and P - Q = (4,0,0) the determinant is 0, and the fallback gives s = 8/4 = 2, t = 0.
int ag_lines_closest_params(const double* P, const double* Q, const double* U, const double* V,
                            double* out) {
    if (P == nullptr || Q == nullptr || U == nullptr || V == nullptr || out == nullptr)
        return 0;
    double W[3] = {P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]};
    const double a = solveDot3(U, U), b = solveDot3(U, V), c = solveDot3(W, U);
    const double e = solveDot3(V, V), f = solveDot3(W, V);
    if (ag_solve2x2(out, a, b, c, b, e, f) != 0)
        return 1;
    if (a <= ag_eps10 && e <= ag_eps10)
        return 0;
    if (a > e) {
        out[0] = c / a;
        out[1] = 0.0;
    } else {
        out[0] = 0.0;
        out[1] = f / e;
    }
    return 1;
}

int ag_solve3_cramer(const double* A, const double* B, const double* C, const double* R,
                     double* out, double* det) {
    return ag_solve3x3(A, B, C, R, out, det);
}

int ag_quad_form_roots(double e, double g, double f, double tol, double* d1, double* d2) {
    return ag_quad_form_null_dirs(e, g, f, tol, d1, d2);
}
