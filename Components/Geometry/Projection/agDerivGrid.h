#pragma once

#include "Components/Geometry/Kernel/agFfx.h"

/// Derivative grids: small linked grids through which surface evaluation
/// writes its partial derivatives. Entry (i, j) stands for the derivative
/// of order i in u and j in v; `->unext` leads to (i + 1, j), `->vnext` to
/// (i, j + 1); links outside the requested triangle are null and a null
/// value skips its entry. The grid's head is entry (0, 0). Nothing here
/// allocates: entries and vectors are the caller's.
/// Threads: any; the records are the caller's.

/// First order: S, Su, Sv.
AG_DERIV_NODE* ag_deriv_grid1_init(AG_DERIV_NODE* S, AG_DERIV_NODE* Su, AG_DERIV_NODE* Sv,
                                   double* P, double* Pu, double* Pv);
/// Second order: S, Su, Sv, Suu, Suv, Svv (Suv reached from Su by vnext
/// and from Sv by unext).
AG_DERIV_NODE* ag_deriv_grid2_init(AG_DERIV_NODE* S, AG_DERIV_NODE* Su, AG_DERIV_NODE* Sv,
                                   AG_DERIV_NODE* Suu, AG_DERIV_NODE* Suv, AG_DERIV_NODE* Svv,
                                   double* P, double* Pu, double* Pv, double* Puu, double* Puv,
                                   double* Pvv);

/// Derivative-result records of order 1 to 4: the 3-D vectors by total
/// order, u-heavier first (S; Su, Sv; Suu, Suv, Svv; ...), then their
/// grid entries in the same order.
struct AG_DERIV_REC1 {
    double d[3][3];
    AG_DERIV_NODE e[3];
};
struct AG_DERIV_REC2 {
    double d[6][3];
    AG_DERIV_NODE e[6];
};
struct AG_DERIV_REC3 {
    double d[10][3];
    AG_DERIV_NODE e[10];
};
struct AG_DERIV_REC4 {
    double d[15][3];
    AG_DERIV_NODE e[15];
};
/// Order 5: vector (i, j) at row i, column j; only i + j <= 5 is linked.
struct AG_DERIV_REC5 {
    double d[6][6][3];
    AG_DERIV_NODE e[6][6];
};

AG_DERIV_NODE* ag_deriv_rec1_init(AG_DERIV_REC1* rec);
AG_DERIV_NODE* ag_deriv_rec2_init(AG_DERIV_REC2* rec);
AG_DERIV_NODE* ag_deriv_rec3_init(AG_DERIV_REC3* rec);
AG_DERIV_NODE* ag_deriv_rec4_init(AG_DERIV_REC4* rec);
AG_DERIV_NODE* ag_deriv_rec5_init(AG_DERIV_REC5* rec);

/// The value of entry (i, j) of a grid, null when the grid lacks it.
double* ag_deriv_grid_value(AG_DERIV_NODE* grid, int i, int j);
