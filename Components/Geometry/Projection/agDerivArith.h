#pragma once

#include "Components/Geometry/Kernel/agFfx.h"

/// Partial derivatives of quantities built from a surface's derivative
/// grid, by the Leibniz rule: sums, cross and dot products, square roots,
/// quotients, unit vectors, offsets, the inverse of a plane map and the
/// height Hessian above a frame. Orders up to 4 in each direction; every
/// operation works on the index set i <= ku, j <= kv, i + j <= max(ku, kv).
/// Tables are 5 x 5 (index i x 5 + j). Failures report through the status
/// hook (4195 root of a vanishing value, 4191 quotient by a vanishing
/// scalar) and leave the outputs partly written.
/// Threads: any; all tables are the caller's or on the stack.

constexpr int AG_DERIV_MAX_ORDER = 4;

/// Pointers to the grid's vectors into table; the last row's length, -1
/// for refused arguments.
int ag_deriv_grid_gather(AG_DERIV_NODE* grid, double** table, int ku, int kv);
/// R = P + x Q entry by entry (R may be P or Q).
void ag_deriv_grid_axpy(AG_DERIV_NODE* P, double x, AG_DERIV_NODE* Q, AG_DERIV_NODE* R, int ku,
                        int kv, int dim);
/// The 3-D cross product P x Q.
void ag_deriv_grid_cross(AG_DERIV_NODE* P, AG_DERIV_NODE* Q, AG_DERIV_NODE* R, int ku, int kv);
/// P . P into a scalar table.
void ag_deriv_grid_dot_self(AG_DERIV_NODE* P, double* table, int ku, int kv, int dim);
/// The square root of S into Q (Q may be S).
void ag_deriv_table_sqrt(const double* S, double* Q, int ku, int kv, int* status);
/// P / S (S scalar) into Q (Q may be P).
void ag_deriv_grid_div(AG_DERIV_NODE* P, const double* S, AG_DERIV_NODE* Q, int ku, int kv, int dim,
                       int* status);
/// P / |P| into Q.
void ag_deriv_grid_unit(AG_DERIV_NODE* P, AG_DERIV_NODE* Q, int ku, int kv, int dim, int* status);
/// The offset surface S + d N (N the unit normal, d = x, or -x with flip)
/// into the 3-D grid R; S's grid must reach one order beyond (ku, kv).
void ag_deriv_grid_offset(AG_DERIV_NODE* S, double x, int flip, AG_DERIV_NODE* R, int ku, int kv,
                          int* status);
/// First derivatives of the inverse of the plane map in A into B; 1 for a
/// zero Jacobian (nothing written), else 0.
int ag_inv_jacobian2(AG_DERIV_NODE* A, AG_DERIV_NODE* B);
/// The first and second derivatives of the inverse map; 1 when a step
/// fails.
int ag_inv_map_derivs(AG_DERIV_NODE* A, AG_DERIV_NODE* B);
/// Second derivatives of the height of the surface above the frame (q, r,
/// s) at the grid's point: h0 = (Z, Z_Y, Z_YY), h1 = (Z_X, Z_XY), h2 =
/// (Z_XX); values and first derivatives cleared.
void ag_srf_height_hessian(AG_DERIV_NODE* S, const double* q, const double* r, const double* s,
                           double* h0, double* h1, double* h2);
