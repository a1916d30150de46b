#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// C2 cubic interpolation: the tridiagonal systems whose solution is the
/// free control points of a cubic B-spline through given points (open or
/// closed), and the end control points from end tangents. Near-zero
/// denominators never stop the computation: the divisor becomes 1 and the
/// error word records the step.
/// Threads: one thread at a time.

/// End type of a natural end (zero second derivative).
constexpr int AG_C2_NATURAL = 3;

/// Fills the interior control points of a cubic spline whose end control
/// points are set, through the n interior data points from dataNode on
/// (their Pw). err 0, 1 degenerate coefficients, 2 degenerate solve.
void ag_c2_solve_open(AG_SPLINE* bs, int n, AG_CNODE* dataNode, int startType, int endType,
                      int* err);
/// The system's sub-diagonal alpha, diagonal beta and super-diagonal gamma
/// from the knots around node.
void ag_c2_coeffs(int n, AG_CNODE* node, double* alpha, double* beta, double* gamma, int startType,
                  int endType, int* err);
void ag_c2_coeffs_clamped(int n, AG_CNODE* node, double* alpha, double* beta, double* gamma,
                          int* err);
/// Thomas algorithm on the control points from first on (right-hand sides
/// in, solutions out); beta is modified.
void ag_tridiag_solve(int n, const double* alpha, double* beta, const double* gamma,
                      AG_CNODE* first, int dim, int* err);
/// The periodic system (n >= 3; smaller n changes nothing).
void ag_tridiag_solve_cyclic(int n, double* alpha, double* beta, double* gamma, AG_CNODE* first,
                             int dim, int* err);
/// First two and last two control points from end points and derivatives;
/// mode 1 start tangent, 2 end tangent, 3 both.
void ag_c2_set_end_tangents(AG_SPLINE* bs, const double* P, const double* D0, const double* Q,
                            const double* D1, int mode);
void ag_c2_set_both_end_tangents(AG_SPLINE* bs, const double* P, const double* D0, const double* Q,
                                 const double* D1);
/// Copies count control points from the source nodes into the spline from
/// its current node on.
void ag_spline_set_cps(AG_SPLINE* bs, int count, AG_CNODE* source);
