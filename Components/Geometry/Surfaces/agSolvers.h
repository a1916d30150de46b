#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Small dense, tridiagonal and banded linear solvers and quadratic roots
/// for the Newton iterations, fitting and interpolation of the library.
/// Every routine works on the caller's arrays, allocates nothing and
/// reports failure by its result or through the status hook. Bad sizes,
/// null arrays and non-finite coefficients give the failure result; no
/// division by a vanishing pivot is ever read back as a solution.
/// Threads: any; no state.

/// a x + b y = c, d x + e y = f: 1 and (x, y), or 0 and (0, 0).
int ag_solve2x2(double* out, double a, double b, double c, double d, double e, double f);
/// x A + y B + z C = R: 0 solved, 1 (zero solution) for a zero
/// determinant; det = A . (B x C) always written (when det is given).
int ag_solve3x3(const double* A, const double* B, const double* C, const double* R, double* out,
                double* det);
/// Row-equilibrated Gaussian elimination with partial pivoting on n row
/// pointers (rows exchanged by pointer): 1 solved, 0 singular.
int ag_solve_linear(double** rows, double* b, double* x, int n);
/// The callers' name of the 3 x 3 solve (Cramer's rule): the same results.
int ag_solve3_cramer(const double* A, const double* B, const double* C, const double* R,
                     double* out, double* det);
/// Real roots of a t^2 + b t + c ascending: 2, 1, 0, or -1 when the
/// equation vanishes identically.
int ag_quadratic_roots(double a, double b, double c, double* out);
/// Unit null directions of a x^2 + b x y + c y^2: 2, 1, 0, or -1.
int ag_quad_form_null_dirs(double a, double b, double c, double tol, double* d1, double* d2);
int ag_quad_form_null_dirs_default(double a, double b, double c, double* d1, double* d2);
/// The callers' name and order (e x^2 + g x y + f y^2) of the null
/// directions: 0, 1 or 2, and -1 for a form that vanishes identically.
int ag_quad_form_roots(double e, double g, double f, double tol, double* d1, double* d2);
/// Thomas algorithm over a chain of n point nodes holding the right-hand
/// sides (dim values each, overwritten by the solution); diag is modified.
/// A small pivot reports 9075 through the status hook.
void ag_solve_tridiag(int n, const double* sub, double* diag, const double* sup, AG_CPOINT* first,
                      int dim, int* status);
/// The same with cyclic rows (n >= 3); a small pivot reports 9095. sub and
/// sup are modified.
void ag_solve_cyclic_tridiag(int n, double* sub, double* diag, double* sup, AG_CPOINT* first,
                             int dim, int* status);
/// Band elimination without pivoting: diagonals[nsub] is the main
/// diagonal, diagonals[nsub - k] the k-th sub-diagonal, diagonals[nsub + k]
/// the k-th super-diagonal, each indexed by row. rhs holds n vectors of dim
/// values, overwritten by the solution. flag 0 solved, 1 small pivot or
/// refused arguments.
void ag_solve_banded(int n, double** diagonals, int nsub, int nsup, double** rhs, int dim,
                     int* flag);
/// s, t making s U + t V closest to P - Q: 1 solved (or by projection onto
/// the longer of two parallel directions), 0 degenerate.
int ag_lines_closest_params(const double* P, const double* Q, const double* U, const double* V,
                            double* out);
