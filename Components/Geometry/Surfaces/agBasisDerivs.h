#pragma once

/// Derivatives of the rational tensor-product basis functions
/// R_ab = w_ab N_a(u) M_b(v) / W(u, v) of one patch, for the rows of the
/// fitting system. The tables are process-wide, grow to the largest degree
/// and order in use and are kept until the library's clean-up (or a call
/// with degree 0); a busy flag per function answers -1 to a call made while
/// the function is running. Knot arrays point at the span's left knot:
/// knots[1 - degree] .. knots[degree] must be readable.
/// Threads: one thread at a time.

/// One direction: rows 0..order of degree + 1 doubles.
struct AG_BASIS_TABLE {
    int degree;
    int order;
    double** rows;
};

/// Tables T[i][j] (0 <= i <= ordU, 0 <= j <= ordV) of (degU + 1) rows of
/// (degV + 1) doubles.
struct AG_BASIS_GRID {
    int degU;
    int degV;
    int ordU;
    int ordV;
    double**** T;
};

/// out[a][b] = d^(ku + kv) R_ab / du^ku dv^kv at (u, v); W holds the patch
/// weights as degU + 1 rows of degV + 1. 0; 1 after freeing the grid
/// (degU 0); -1 on re-entry or refused arguments.
int ag_srf_rational_basis_derivs(const double* knotsU, const double* knotsV, double* const* W,
                                 int degU, int degV, double u, double v, double** out, int ku,
                                 int kv);
/// The products of the u and v basis derivatives into T's tables. 0; -2
/// after freeing the tables (degU 0); -1 on re-entry.
int ag_srf_basis_products(const double* knotsU, const double* knotsV, int degU, int degV, double u,
                          double v, AG_BASIS_GRID* T, int ku, int kv);
/// Products into rational basis derivatives in place (Leibniz quotient
/// rule); 1 when W(u, v) is 0.
int ag_rational_basis_quotient(AG_BASIS_GRID* T, double* const* W, int degU, int degV, int ku,
                               int kv);
int ag_basis_table_size(AG_BASIS_TABLE* table, int degree, int order);
int ag_basis_grid_size(AG_BASIS_GRID* grid, int degU, int ordU, int degV, int ordV);
AG_BASIS_TABLE* ag_basis_table_new();
AG_BASIS_GRID* ag_basis_grid_new();
void ag_srf_basis_tables_cleanup();
void ag_srf_rational_basis_cleanup();
/// Derivatives 0..k of the degree + 1 basis functions non-zero on the span
/// at t into rows[0..k]; rows beyond the degree are zero.
void ag_bspl_basis_derivs(const double* knots, int degree, double t, double** rows, int k);
