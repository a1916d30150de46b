/*
 * Checks the kernel's matrix routines on small matrices whose results can be worked out by hand:
 * transforms, inversion, eigenvalues, and the reading of axes and angles from rotations. A small
 * holder type supplies both the storage and the row pointers that the routines take. Where a
 * routine may overwrite its input, a second matrix with the same values is kept for checking the
 * result against the original.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Owns room for up to 6 x 6 numbers together with the row pointers into it. The pointers refer to
// the object's own block, which decides how it may be copied.
struct Mat {
    double block[36];
    double* rows[6];
    explicit Mat(int n, std::initializer_list<double> values = {}) {
        ag_mat_rows(rows, block, n, n);
        int i = 0;
        // Values fill the block row after row, n to a row, and the rest becomes zero. There must
        // be no more than 36 of them, since the loop does not check.
        for (double v : values)
            block[i++] = v;
        for (; i < 36; ++i)
            block[i] = 0;
        n_ = n;
    }
    // The numbers are copied, but the row pointers are built anew. Copied pointers would lead into
    // the other object's block.
    Mat(const Mat& o) : n_(o.n_) {
        std::copy(o.block, o.block + 36, block);
        ag_mat_rows(rows, block, n_, n_);
    }
    Mat& operator=(const Mat&) = delete;
    int n_ = 0;
};

} // namespace

TEST(AgMatrix, RotationsAndTransforms) {
    agtest::init();
    Mat M(4);
    const double z[3] = {0, 0, 1};
    ag_mat_rotation(z, M_PI / 2, M.rows);
    const double x[3] = {1, 0, 0};
    double out[3];
    // A quarter turn about z takes the x axis to the y axis.
    ag_mat_affine_point(M.rows, x, out, 3, 3);
    EXPECT_NEAR(out[0], 0, 1e-15);
    EXPECT_NEAR(out[1], 1, 1e-15);

    const double P[3] = {1, 2, 3};
    // The axis has unit length, as 0.36 + 0.64 = 1. A point on the axis must stay where it is for
    // whatever angle.
    const double axis[3] = {0, 0.6, 0.8};
    ag_mat_rotation_about(P, axis, 1.0, M.rows);
    ag_mat_affine_point(M.rows, P, out, 3, 3);
    EXPECT_NEAR(ag_v_dist(out, P, 3), 0, 1e-14);

    Mat S(4);
    // Scaling by 2 about P doubles the distance from P: x gives 1 + 2 * (1 - 1) = 1 and y gives 2
    // + 2 * (0 - 2) = -2.
    EXPECT_EQ(ag_mat_scaling3(P, 2, S.rows), 0);
    ag_mat_affine_point(S.rows, x, out, 3, 3);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -2);
    Mat T(4);
    EXPECT_EQ(ag_mat_translation(P, T.rows, 3), 0);
    // The offset stands in the last column, so row 2 holds the z part of P.
    EXPECT_EQ(T.rows[2][3], 3);
    Mat Mi(3);
    const double N2[2] = {1, 0}, P2[2] = {1, 0};
    // The mirror is the line x = 1, so 3 goes to 2 * 1 - 3 = -1 and y is unchanged.
    EXPECT_EQ(ag_mat_mirror(P2, N2, Mi.rows, 2), 0);
    const double pt[2] = {3, 5};
    ag_mat_affine_point(Mi.rows, pt, out, 2, 2);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], 5);
    // Two dimensions need three rows, and the middle one is null. The routines must report this
    // with -1.
    double* missing[3] = {Mi.rows[0], nullptr, Mi.rows[2]};
    EXPECT_EQ(ag_mat_mirror(P2, N2, missing, 2), -1);
    EXPECT_EQ(ag_mat_scaling(P2, 2, missing, 2), -1);
    EXPECT_EQ(ag_mat_translation(nullptr, Mi.rows, 2), -1);
    EXPECT_EQ(ag_mat_identity(missing, 3), -1);
    EXPECT_EQ(ag_mat_identity(nullptr, 3), -1);

    Mat H(3, {1, 0, 0, 0, 1, 0, 1, 0, 0}); // last row w = x
    EXPECT_EQ(ag_mat_project_point(H.rows, P2, out, 2, 2), 0);
    EXPECT_EQ(out[0], 1);
    const double origin[2] = {0, 0};
    // At the origin w = x = 0, so there is nothing to divide by and the call fails. P2 above has w
    // = 1.
    EXPECT_EQ(ag_mat_project_point(H.rows, origin, out, 2, 2), -1);
}

TEST(AgMatrix, InversionOfPermutationsAndSingularMatrices) {
    agtest::init();
    // A cyclic exchange of three rows is even, hence determinant 1, and its inverse is its
    // transpose. The zero at the top left means that elimination cannot start without exchanging
    // rows.
    Mat A(3, {0, 1, 0, 0, 0, 1, 1, 0, 0});
    Mat copy(3, {0, 1, 0, 0, 0, 1, 1, 0, 0});
    Mat inv(3);
    double det = 0;
    EXPECT_EQ(ag_mat_invert(A.rows, 3, inv.rows, &det), 0);
    EXPECT_EQ(det, 1);
    Mat tr(3);
    ag_mat_transpose(copy.rows, 3, 3, tr.rows);
    EXPECT_EQ(ag_mat_equal(inv.rows, tr.rows, 3, 3), 1);

    Mat swap(2, {0, 1, 1, 0});
    Mat inv2(2);
    EXPECT_EQ(ag_mat_invert(swap.rows, 2, inv2.rows, &det), 0);
    // A single exchange of rows turns the sign of the determinant.
    EXPECT_EQ(det, -1);

    struct Case {
        const char* name;
        Mat m;
    };
    Case cases[] = {{"zero first column", Mat(3, {0, 1, 2, 0, 3, 4, 0, 5, 6})},
                    {"equal rows", Mat(3, {1, 2, 3, 1, 2, 3, 0, 0, 1})},
                    {"zero", Mat(3)}};
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value other than zero is set first, so the check proves that a singular matrix has its
        // determinant written as 0.
        det = 5;
        EXPECT_EQ(ag_mat_invert(c.m.rows, 3, inv.rows, &det), 1);
        EXPECT_EQ(det, 0);
    }

    Mat G(3, {4, 1, 2, 1, 5, 3, 2, 3, 6});
    Mat G0(3, {4, 1, 2, 1, 5, 3, 2, 3, 6});
    EXPECT_EQ(ag_mat_invert(G.rows, 3, inv.rows, &det), 0);
    // Expansion along the first row: 4 * 21 - 1 * 0 + 2 * -7 = 70.
    EXPECT_NEAR(det, 4 * (30 - 9) - 1 * (6 - 6) + 2 * (3 - 10), 1e-12);
    Mat prod(3);
    ag_mat_mul(G0.rows, inv.rows, prod.rows, 3, 3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(prod.rows[i][j], i == j ? 1 : 0, 1e-14);
}

TEST(AgMatrix, JacobiEigenvalues) {
    agtest::init();
    Mat D(3, {3, 0, 0, 0, 1, 0, 0, 0, 2});
    Mat V(3);
    int flag = 7;
    ag_mat_jacobi_eigen(D.rows, V.rows, 3, 100, 1e-14, &flag);
    EXPECT_EQ(flag, 0);
    Mat I(3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    // A diagonal matrix needs no rotation, so the vectors stay the unit axes and the eigenvalues
    // keep their places 3, 1, 2 without being sorted.
    EXPECT_EQ(ag_mat_equal(V.rows, I.rows, 3, 3), 1);
    EXPECT_EQ(D.rows[0][0], 3);

    Mat A(3, {4, 1, 2, 1, 5, 3, 2, 3, 6});
    Mat A0(3, {4, 1, 2, 1, 5, 3, 2, 3, 6});
    ag_mat_jacobi_eigen(A.rows, V.rows, 3, 100, 1e-14, &flag);
    EXPECT_EQ(flag, 0);
    // A0 v = lambda v for every column.
    for (int c = 0; c < 3; ++c) {
        // The eigenvectors are the columns of V, and the eigenvalue for column c is left at
        // A[c][c], since A is overwritten.
        double v[3] = {V.rows[0][c], V.rows[1][c], V.rows[2][c]};
        double Av[3];
        ag_mat_vec(A0.rows, v, Av, 3, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(Av[i], A.rows[c][c] * v[i], 1e-12);
    }
    Mat B(3, {4, 1, 2, 1, 5, 3, 2, 3, 6});
    // With no iterations allowed the entries off the diagonal remain, and the flag reports 1 for
    // not converged.
    ag_mat_jacobi_eigen(B.rows, V.rows, 3, 0, 0.0, &flag);
    EXPECT_EQ(flag, 1);
}

TEST(AgMatrix, NearestAxesAndAxisAngle) {
    agtest::init();
    Mat I(3, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    int perm[3], signs[3];
    ag_mat3_nearest_axes(I.rows, perm, signs);
    EXPECT_EQ(perm[0], 0);
    EXPECT_EQ(perm[2], 2);
    EXPECT_EQ(signs[1], 1);
    // A quarter turn about z: column 0 is (0, 1, 0), column 1 is (-1, 0, 0).
    Mat R(3, {0, -1, 0, 1, 0, 0, 0, 0, 1});
    ag_mat3_nearest_axes(R.rows, perm, signs);
    // perm[i] is the axis that column i lies nearest to and signs[i] its direction, so column 1,
    // which is (-1, 0, 0), gives axis 0 with sign -1.
    EXPECT_EQ(perm[0], 1);
    EXPECT_EQ(perm[1], 0);
    EXPECT_EQ(perm[2], 2);
    EXPECT_EQ(signs[0], 1);
    EXPECT_EQ(signs[1], -1);
    EXPECT_EQ(signs[2], 1);

    double axis[3], s, c;
    ag_mat3_axis_angle(R.rows, axis, &s, &c);
    EXPECT_NEAR(axis[2], 1, 1e-15);
    EXPECT_NEAR(s, 1, 1e-15);
    EXPECT_NEAR(c, 0, 1e-15);
    ag_mat3_axis_angle(I.rows, axis, &s, &c);
    // Without a rotation no axis is determined, and the x axis is returned in its place.
    EXPECT_EQ(axis[0], 1);
    // Nearly a half turn about z: the axis comes from the diagonal.
    double a = M_PI - 1e-5;
    // The sine is only about 1e-5, so the differences across the diagonal are too small to give a
    // precise axis. The diagonal still separates clearly: about -1, -1 and 1.
    Mat half(3, {std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1});
    ag_mat3_axis_angle(half.rows, axis, &s, &c);
    EXPECT_NEAR(axis[2], 1, 1e-12);
    EXPECT_NEAR(axis[0], 0, 1e-12);
}
