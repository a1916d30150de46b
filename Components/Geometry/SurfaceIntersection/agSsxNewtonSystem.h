#pragma once

struct AG_DERIV_NODE;

/// The Newton step towards a point common to two surfaces, from the
/// points and first derivatives of both (derivative grids: root S, unext
/// Su, vnext Sv).
/// step receives (du, dv) for A, then (du, dv) for B. Where the surfaces
/// cross, the step is the shortest one that makes the linearised points
/// meet; where their tangent planes agree (a touching point) it closes
/// the gap within the common tangent plane only, and parallel tangent
/// planes more than 1e-6 apart give nothing to refine. 1 with a step, 0
/// when singular (step zero).
/// Threads: any.
int ag_ssx_newton_system(AG_DERIV_NODE* gridB, AG_DERIV_NODE* gridA, double* step);
