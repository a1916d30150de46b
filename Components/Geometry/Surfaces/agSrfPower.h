#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_DERIV_NODE;

/// Evaluation of surfaces whose single patch holds power-basis
/// coefficients: type 101 (coefficients in the parameters normalised to
/// the patch's knot rectangle) and 102 (coefficients in the parameters
/// themselves, over [0, 1]). Coefficient (i, j) is the control value of
/// the node i steps along u and j along v from node0; a rational surface
/// carries the weight polynomial's coefficient after the coordinates.
/// Results go into a derivative grid whose requested entries must all have
/// values. Threads: one thread at a time; ->node is not used.

void ag_srf_eval_direct(double u, double v, int ku, int kv, AG_SURFACE* srf, AG_DERIV_NODE* grid);
