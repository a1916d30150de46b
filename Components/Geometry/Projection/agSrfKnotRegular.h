#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Regularisation of a surface's knot grid: near-equal knots merged into
/// shared storage (multiplicity), the domain ends kept distinct from their
/// neighbours, multiplicities above the degree broken up or removed, and
/// distinct knots kept a minimum distance apart; with the grid's corner
/// and end-of-line accessors. Knot storages come from and go back to the
/// library's allocation hook.
/// Threads: one thread at a time.

AG_SNODE* ag_srf_first_node(AG_SURFACE* srf);
AG_SNODE* ag_srf_last_node(AG_SURFACE* srf);
AG_SNODE* ag_snode_row_first(AG_SNODE* node);
AG_SNODE* ag_snode_row_last(AG_SNODE* node);
AG_SNODE* ag_snode_col_first(AG_SNODE* node);
AG_SNODE* ag_snode_col_last(AG_SNODE* node);
/// max(|first knot|, |last knot|), at least 1e-10; 0 for a refused surface.
double ag_srf_u_scale(AG_SURFACE* srf);
double ag_srf_v_scale(AG_SURFACE* srf);
/// Every column (row) sharing its knot storage with the previous one gets
/// a storage of its own with the same value.
void ag_srf_unshare_knots_u(AG_SURFACE* srf);
void ag_srf_unshare_knots_v(AG_SURFACE* srf);
/// The same only for the run of columns (rows) sharing the grid's first
/// knot and the run sharing its last knot.
void ag_srf_unshare_end_knots_u(AG_SURFACE* srf);
void ag_srf_unshare_end_knots_v(AG_SURFACE* srf);
/// Merge of near-equal knots, separation of the domain ends, and the
/// multiplicity cap.
void ag_srf_regularise_u(AG_SURFACE* srf);
void ag_srf_regularise_v(AG_SURFACE* srf);
/// Copies beyond the degree move 1e-10 up; knots closer than 1e-10 are
/// moved 2e-10 apart (or by 1e-15 of their size when that is larger).
void ag_srf_cap_mult_u(AG_SURFACE* srf);
void ag_srf_cap_mult_v(AG_SURFACE* srf);
/// Removes the copies of knots whose multiplicity exceeds the degree.
void ag_srf_remove_excess_u(AG_SURFACE* srf);
void ag_srf_remove_excess_v(AG_SURFACE* srf);
/// The callers' names of the regularisation and of the excess removal.
void ag_srf_normalize_u_knots(AG_SURFACE* srf);
void ag_srf_normalize_v_knots(AG_SURFACE* srf);
void ag_srf_limit_u_multiplicity(AG_SURFACE* srf);
void ag_srf_limit_v_multiplicity(AG_SURFACE* srf);

/// Distinct knots closer than the knot tolerance times the knot range (at
/// least 1e-10) are moved that far apart, every later knot moving with
/// them; with unshare non-zero the domain's multiple knots are first split
/// into storages of their own (and so spread too).
void ag_srf_spread_knots(AG_SURFACE* srf, int unshare);
/// Re-parametrises u onto [0, nu] (v onto [0, nv]) when forced or when the
/// domain is shorter than its span count, then spreads the knots without
/// unsharing.
void ag_srf_normalise_knots(AG_SURFACE* srf, int force);
