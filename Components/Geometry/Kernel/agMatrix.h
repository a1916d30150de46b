#pragma once

/// Small dense matrices of the geometry library.
///
/// A matrix is an array of row pointers. Homogeneous transforms of
/// n-dimensional points are (n + 1) x (n + 1) with the translation in the
/// last column and (0, ..., 0, 1) as the last row; points are column vectors.
/// No routine allocates: callers provide every row, and outputs must not
/// share rows with inputs unless a routine says so. Reentrant.

void ag_mat_copy(double* const* A, double* const* B, int rows, int cols);
int ag_mat_identity(double* const* A, int n);
int ag_mat_equal(double* const* A, double* const* B, int rows, int cols);
int ag_mat_rows(double** ptrs, double* block, int rows, int cols);
void ag_mat_mul(double* const* A, double* const* B, double* const* C, int rows, int inner,
                int cols);
void ag_mat_vec(double* const* A, const double* v, double* out, int len, int rows);
void ag_mat_vec_rows(double* const* A, const double* v, double* out, int rows, int len);
void ag_mat_affine_point(double* const* A, const double* P, double* out, int n, int rows);
int ag_mat_project_point(double* const* A, const double* P, double* out, int n, int rows);
/// A point of n coordinates through the homogeneous matrix A of m + 1 rows
/// of n + 1 entries, divided by the last row's value: m coordinates into
/// out (which must not be P); -1 when that value is 0. The entry point
/// under the name outside callers know; the library itself calls
/// ag_mat_project_point, which this forwards to.
int ag_point_transform(double* const* A, const double* P, double* out, int n, int m);
/// 4 x 4 rotation by angle (radians) about the unit axis through the origin.
void ag_mat_rotation(const double* axis, double angle, double* const* M);
/// 4 x 4 rotation about the axis through P.
void ag_mat_rotation_about(const double* P, const double* axis, double angle, double* const* M);
int ag_mat_mirror(const double* P, const double* N, double* const* M, int n);
int ag_mat_scaling(const double* P, double s, double* const* M, int n);
int ag_mat_scaling3(const double* P, double s, double* const* M);
int ag_mat_translation(const double* v, double* const* M, int n);
void ag_mat_transpose(double* const* A, int rows, int cols, double* const* B);
/// Gauss-Jordan inversion; A is destroyed. 0, or 1 with det 0 when singular.
int ag_mat_invert(double* const* A, int n, double* const* Inv, double* det);
void ag_mat_jacobi_rotate(double* const* V, double* const* A, int p, int q, int n);
void ag_mat_jacobi_eigen(double* const* A, double* const* V, int n, int limit, double tol,
                         int* flag);
void ag_mat3_nearest_axes(double* const* R, int* perm, int* signs);
void ag_mat3_axis_angle(double* const* R, double* axis, double* sine, double* cosine);
