/*
 * Dense matrix arithmetic over caller-supplied row pointers: products, point mapping, builders for
 * homogeneous transforms, inversion, and symmetric eigenvalues. The builders fill whole matrices,
 * and compound ones are assembled from simpler ones, as rotation about a point is from two
 * translations and a rotation about the origin. Mirror, scaling and translation check their row
 * pointers and return -1 before writing anything, while the products and point routines index
 * without checks. The eigenvalue solver repeatedly applies the single-pair rotation, which updates
 * the matrix and the accumulated eigenvectors together. Inversion and the eigenvalue routines work
 * in place on their input matrix.
 */
#include "Components/Geometry/Kernel/agMatrix.h"

#include "Components/Geometry/Kernel/agLibrary.h"

#include <cmath>

void ag_mat_copy(double* const* A, double* const* B, int rows, int cols) {
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            B[i][j] = A[i][j];
}

// Returns -1 for a null matrix, a non-positive size or a null row. Rows are checked as they are
// reached, so those before a null row have already been overwritten.
int ag_mat_identity(double* const* A, int n) {
    if (A == nullptr || n <= 0)
        return -1;
    for (int i = 0; i < n; ++i) {
        if (A[i] == nullptr)
            return -1;
        for (int j = 0; j < n; ++j)
            A[i][j] = i == j ? 1.0 : 0.0;
    }
    return 0;
}

// Exact comparison without tolerance: a rounding difference in the last bit makes the matrices
// unequal, and so does a NaN in either of them.
int ag_mat_equal(double* const* A, double* const* B, int rows, int cols) {
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            if (A[i][j] != B[i][j])
                return 0;
    return 1;
}

// Lays row pointers over one contiguous block of rows * cols values, so the block must outlive the
// pointers. With 4 columns, row 2 starts at block[8].
int ag_mat_rows(double** ptrs, double* block, int rows, int cols) {
    for (int i = 0; i < rows; ++i)
        ptrs[i] = block + static_cast<long>(i) * cols;
    return rows;
}

// A is rows x inner and B is inner x cols. C is written while A and B are still being read, so a C
// sharing rows with either would corrupt later sums.
void ag_mat_mul(double* const* A, double* const* B, double* const* C, int rows, int inner,
                int cols) {
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            double s = 0.0;
            for (int k = 0; k < inner; ++k)
                s += A[j][k] * B[k][i];
            C[j][i] = s;
        }
}

void ag_mat_vec(double* const* A, const double* v, double* out, int len, int rows) {
    for (int i = 0; i < rows; ++i) {
        double s = 0.0;
        for (int k = 0; k < len; ++k)
            s += A[i][k] * v[k];
        out[i] = s;
    }
}

void ag_mat_vec_rows(double* const* A, const double* v, double* out, int rows, int len) {
    ag_mat_vec(A, v, out, len, rows);
}

// Treats P as having an implied last coordinate of 1, which is why column n is added unscaled. The
// last matrix row is not consulted here.
void ag_mat_affine_point(double* const* A, const double* P, double* out, int n, int rows) {
    for (int i = 0; i < rows; ++i) {
        double s = 0.0;
        for (int k = 0; k < n; ++k)
            s += A[i][k] * P[k];
        out[i] = s + A[i][n];
    }
}

int ag_mat_project_point(double* const* A, const double* P, double* out, int n, int rows) {
    double w = A[rows][n];
    for (int k = 0; k < n; ++k)
        w += A[rows][k] * P[k];
    // The undivided coordinates are written before w is tested, so on a -1 return out has already
    // been changed.
    ag_mat_affine_point(A, P, out, n, rows);
    if (w == 0.0)
        return -1;
    for (int i = 0; i < rows; ++i)
        out[i] /= w;
    return 0;
}

int ag_point_transform(double* const* A, const double* P, double* out, int n, int m) {
    return ag_mat_project_point(A, P, out, n, m);
}

// Rodrigues' formula, valid only for a unit axis. For axis (0,0,1) and a quarter turn, c = 0, s =
// 1 and t = 1, so M[0][1] = -1 and M[1][0] = 1: the x axis goes to the y axis, counterclockwise
// seen from the axis tip.
void ag_mat_rotation(const double* axis, double angle, double* const* M) {
    double x = axis[0], y = axis[1], z = axis[2];
    double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    M[0][0] = c + t * x * x;
    M[0][1] = t * x * y - z * s;
    M[0][2] = t * x * z + y * s;
    M[0][3] = 0.0;
    M[1][0] = t * x * y + z * s;
    M[1][1] = c + t * y * y;
    M[1][2] = t * y * z - x * s;
    M[1][3] = 0.0;
    M[2][0] = t * x * z - y * s;
    M[2][1] = t * y * z + x * s;
    M[2][2] = c + t * z * z;
    M[2][3] = 0.0;
    M[3][0] = 0.0;
    M[3][1] = 0.0;
    M[3][2] = 0.0;
    M[3][3] = 1.0;
}

void ag_mat_rotation_about(const double* P, const double* axis, double angle, double* const* M) {
    double tb[16], rb[16], wb[16];
    double *T[4], *R[4], *W[4];
    ag_mat_rows(T, tb, 4, 4);
    ag_mat_rows(R, rb, 4, 4);
    ag_mat_rows(W, wb, 4, 4);
    double minusP[3] = {-P[0], -P[1], -P[2]};
    ag_mat_rotation(axis, angle, R);
    ag_mat_translation(minusP, T, 3);
    // Points are column vectors, so the rightmost factor acts first: move P to the origin, rotate,
    // then move back. T can be reused for the second translation because the builder rewrites the
    // whole matrix.
    ag_mat_mul(R, T, W, 4, 4, 4);
    ag_mat_translation(P, T, 3);
    ag_mat_mul(T, W, M, 4, 4, 4);
}

namespace {

bool rowsPresent(double* const* M, int count) {
    if (M == nullptr)
        return false;
    for (int i = 0; i < count; ++i)
        if (M[i] == nullptr)
            return false;
    return true;
}

} // namespace

int ag_mat_mirror(const double* P, const double* N, double* const* M, int n) {
    if (n <= 0 || P == nullptr || N == nullptr || !rowsPresent(M, n + 1))
        return -1;
    double d = 0.0;
    for (int i = 0; i < n; ++i)
        d += P[i] * N[i];
    for (int i = 0; i < n; ++i) {
        // Householder reflection I - 2NN^T, which needs a unit N. The last column 2dN moves the
        // mirror plane from the origin to P. With P = (0,0,3) and N = (0,0,1), d = 3, so z maps to
        // -z + 6 and z = 1 lands on 5.
        for (int j = 0; j < n; ++j)
            M[i][j] = (i == j ? 1.0 : 0.0) - 2.0 * N[i] * N[j];
        M[i][n] = 2.0 * N[i] * d;
    }
    for (int j = 0; j < n; ++j)
        M[n][j] = 0.0;
    M[n][n] = 1.0;
    return 0;
}

int ag_mat_scaling(const double* P, double s, double* const* M, int n) {
    if (P == nullptr || n <= 0 || !rowsPresent(M, n + 1))
        return -1;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            M[i][j] = 0.0;
    for (int i = 0; i < n; ++i) {
        M[i][i] = s;
        // Chosen so that P stays fixed: s * P + (1 - s) * P = P. With s = 2 and P = 1 on one axis,
        // x = 4 maps to 8 - 1 = 7, doubling its distance from P from 3 to 6.
        M[i][n] = (1.0 - s) * P[i];
    }
    M[n][n] = 1.0;
    return 0;
}

int ag_mat_scaling3(const double* P, double s, double* const* M) {
    return ag_mat_scaling(P, s, M, 3);
}

int ag_mat_translation(const double* v, double* const* M, int n) {
    if (v == nullptr || n < 1 || !rowsPresent(M, n + 1))
        return -1;
    ag_mat_identity(M, n + 1);
    for (int i = 0; i < n; ++i)
        M[i][n] = v[i];
    return 0;
}

void ag_mat_transpose(double* const* A, int rows, int cols, double* const* B) {
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j <= i && j < cols; ++j) {
            // Both mirrored entries are read before either is written, so a square matrix can be
            // transposed onto itself.
            double aij = A[i][j];
            double aji = A[j][i];
            B[j][i] = aij;
            B[i][j] = aji;
        }
}

// Gauss-Jordan elimination with row pivoting: each step that turns A into the identity is applied
// to Inv as well, which starts as the identity. d collects the effect of swaps, row scalings and
// pivots. For rows (2,1) and (4,3), the swap gives -1, the scaling by 1/3 gives -3, pivot 4 gives
// -12 and pivot -1/6 gives the determinant 2.
int ag_mat_invert(double* const* A, int n, double* const* Inv, double* det) {
    const double h = 100.0 * AG_EPS;
    double d = 1.0;
    ag_mat_identity(Inv, n);
    for (int j = 0; j < n; ++j) {
        int f = j;
        double S = 0.0;
        for (int k = j; k < n; ++k) {
            double v = std::fabs(A[k][j]);
            S += v;
            if (v > std::fabs(A[f][j]))
                f = k;
        }
        // S sums the magnitudes of the candidates in column j. The first column is tested before
        // any scaling and gets a far smaller limit; later columns come from rows already scaled.
        // The negated comparison also treats a NaN sum as singular.
        double limit = j == 0 ? n * h * h : (n - j) * h;
        if (!(S >= limit)) {
            if (det != nullptr)
                *det = 0.0;
            return 1;
        }
        if (f != j) {
            // Entries left of column j are already zero in both rows, so A is swapped from j on,
            // whereas Inv has to be swapped over its full width.
            for (int k = j; k < n; ++k) {
                double t = A[j][k];
                A[j][k] = A[f][k];
                A[f][k] = t;
            }
            for (int k = 0; k < n; ++k) {
                double t = Inv[j][k];
                Inv[j][k] = Inv[f][k];
                Inv[f][k] = t;
            }
            d = -d;
        }
        // Scales the rows below the pivot by the inverse of the mean candidate magnitude to keep
        // their size near 1. Each scaled row multiplies the determinant by r, so d is divided by r
        // to compensate.
        double r = (n - j) / S;
        for (int i = j + 1; i < n; ++i) {
            for (int k = j; k < n; ++k)
                A[i][k] *= r;
            for (int k = 0; k < n; ++k)
                Inv[i][k] *= r;
            d /= r;
        }
        double p = A[j][j];
        A[j][j] = 1.0;
        for (int k = j + 1; k < n; ++k)
            A[j][k] /= p;
        for (int k = 0; k < n; ++k)
            Inv[j][k] /= p;
        d *= p;
        for (int i = 0; i < n; ++i) {
            if (i == j)
                continue;
            double c = A[i][j];
            A[i][j] = 0.0;
            for (int k = j + 1; k < n; ++k) {
                A[i][k] -= c * A[j][k];
                // Leftovers below h become exact zeros, so cancellation noise is not magnified by
                // later pivots. The cut is absolute, so genuine entries that small are dropped
                // too.
                if (std::fabs(A[i][k]) < h)
                    A[i][k] = 0.0;
            }
            for (int k = 0; k < n; ++k) {
                Inv[i][k] -= c * Inv[j][k];
                if (std::fabs(Inv[i][k]) < h)
                    Inv[i][k] = 0.0;
            }
        }
    }
    if (det != nullptr)
        *det = d;
    return 0;
}

// One Jacobi rotation that zeroes A[p][q] and A[q][p] of a symmetric A and applies the same
// rotation to columns p and q of V. For diagonal 2, 2 and off-diagonal 1, a = 0, b = -1 and r = 1,
// so s = -0.707 and c = 0.707, leaving 3 at p and 1 at q.
void ag_mat_jacobi_rotate(double* const* V, double* const* A, int p, int q, int n) {
    double a = (A[p][p] - A[q][q]) / 2;
    double b = -A[p][q];
    double r = std::sqrt(a * a + b * b);
    // r is zero only when the off-diagonal entry is zero and both diagonals are equal; there is
    // nothing to rotate, and the divisions by r would fail.
    if (r == 0.0)
        return;
    double sign = a < 0 ? -1.0 : 1.0;
    // Half-angle form of the sine. Using |a| with a separate sign selects the smaller rotation, at
    // most 45 degrees, and avoids cancellation in the square root.
    double s = sign * (b / r) / std::sqrt(2.0 * (1.0 + std::fabs(a) / r));
    double c = std::sqrt(1.0 - s * s);
    for (int j = 0; j < n; ++j) {
        double vp = V[j][p], vq = V[j][q];
        V[j][p] = c * vp - s * vq;
        V[j][q] = s * vp + c * vq;
    }
    for (int i = 0; i < n; ++i) {
        if (i == p || i == q)
            continue;
        double api = A[p][i], aqi = A[q][i];
        A[p][i] = c * api - s * aqi;
        A[q][i] = s * api + c * aqi;
        double aip = A[i][p], aiq = A[i][q];
        A[i][p] = c * aip - s * aiq;
        A[i][q] = s * aip + c * aiq;
    }
    // The loop above skipped rows p and q, so A[p][q] and both diagonals still hold their old
    // values, which these formulas need.
    double app = A[p][p], aqq = A[q][q];
    double e = 2.0 * s * c * A[p][q];
    A[p][p] = c * c * app - e + s * s * aqq;
    A[q][q] = e + s * s * app + c * c * aqq;
    A[p][q] = 0.0;
    A[q][p] = 0.0;
}

// On success the diagonal of A holds the eigenvalues and column i of V the eigenvector for
// A[i][i], in no sorted order. A must be symmetric: only the lower triangle is searched for the
// largest remaining entry.
void ag_mat_jacobi_eigen(double* const* A, double* const* V, int n, int limit, double tol,
                         int* flag) {
    if (flag != nullptr)
        *flag = 0;
    ag_mat_identity(V, n);
    if (n < 2)
        return;
    int rotations = 0;
    for (;;) {
        int bj = 1, bk = 0;
        double big = std::fabs(A[1][0]);
        for (int j = 1; j < n; ++j)
            for (int k = 0; k < j; ++k)
                if (std::fabs(A[j][k]) > big) {
                    big = std::fabs(A[j][k]);
                    bj = j;
                    bk = k;
                }
        if (!(big > tol))
            return;
        // Tested before rotating, so up to limit + 1 rotations run. With flag 1, A and V hold the
        // partly converged state.
        if (rotations > limit) {
            if (flag != nullptr)
                *flag = 1;
            return;
        }
        ag_mat_jacobi_rotate(V, A, bj, bk, n);
        ++rotations;
    }
}

// Finds the signed axis permutation closest to R: column c of R is matched to axis perm[c] with
// sign signs[c], maximizing the summed matched entries. A quarter turn about z gives perm (1,0,2)
// and signs (1,-1,1) with score 3. Ties keep the earlier candidate.
void ag_mat3_nearest_axes(double* const* R, int* perm, int* signs) {
    double det = R[0][0] * (R[1][1] * R[2][2] - R[1][2] * R[2][1]) -
                 R[0][1] * (R[1][0] * R[2][2] - R[1][2] * R[2][0]) +
                 R[0][2] * (R[1][0] * R[2][1] - R[1][1] * R[2][0]);
    int want = det >= 0 ? 1 : -1;
    perm[0] = 0;
    perm[1] = 1;
    perm[2] = 2;
    signs[0] = signs[1] = signs[2] = 1;
    double best = R[0][0] + R[1][1] + R[2][2];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            if (i == j)
                continue;
            int k = 3 - i - j;
            // (i, j, k) is an even permutation when it is a rotation of (0, 1, 2).
            int parity = (j == (i + 1) % 3) ? 1 : -1;
            for (int m = 0; m < 8; ++m) {
                int s0 = (m & 4) ? -1 : 1;
                int s1 = (m & 2) ? -1 : 1;
                int s2 = (m & 1) ? -1 : 1;
                // Permutation parity times the three signs is the candidate's determinant, so this
                // keeps candidates with the handedness of R.
                if (s0 * s1 * s2 * parity != want)
                    continue;
                double score = s0 * R[i][0] + s1 * R[j][1] + s2 * R[k][2];
                if (score > best) {
                    best = score;
                    perm[0] = i;
                    perm[1] = j;
                    perm[2] = k;
                    signs[0] = s0;
                    signs[1] = s1;
                    signs[2] = s2;
                }
            }
        }
}

// The antisymmetric part of a rotation matrix is 2 * sin(angle) * axis, and the trace is 1 + 2 *
// cos(angle). The sine is returned non-negative, so the angle lies in 0 to pi and the axis
// direction carries the sense of turning.
void ag_mat3_axis_angle(double* const* R, double* axis, double* sine, double* cosine) {
    double a[3] = {R[2][1] - R[1][2], R[0][2] - R[2][0], R[1][0] - R[0][1]};
    double L = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    double c = (R[0][0] + R[1][1] + R[2][2] - 1.0) / 2;
    *sine = L / 2;
    *cosine = c;
    if (L == 0.0) {
        axis[0] = 1.0;
        axis[1] = 0.0;
        axis[2] = 0.0;
        return;
    }
    // Near a half turn the antisymmetric part is too small to give an accurate direction. The
    // diagonal, c + (1 - c) * axis[i]^2, yields the magnitudes instead, and a supplies only the
    // signs; fabs guards against slightly negative rounding results.
    if (L < 0.001 && c < 0) {
        for (int i = 0; i < 3; ++i) {
            double v = std::sqrt(std::fabs(R[i][i] - c) / (1.0 - c));
            axis[i] = a[i] < 0 ? -v : v;
        }
        return;
    }
    for (int i = 0; i < 3; ++i)
        axis[i] = a[i] / L;
}
