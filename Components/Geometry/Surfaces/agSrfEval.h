#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_DERIV_NODE;

/// Point and partial derivatives of B-spline surfaces.
///
/// Evaluation works on one patch, the product of a non-empty u and a
/// non-empty v knot interval; the surface remembers the patch it last used
/// in `->node`, so nearby evaluations of an iterative solver find their
/// patch without a search. The located entry points wrap (u, v) into the
/// domain of closed directions, move `->node` to the patch holding (u, v)
/// and evaluate it; the current-patch entry points evaluate whatever patch
/// `->node` names, extrapolating its polynomial outside it.
///
/// Output lists: with orders ku, kv and K = max(ku, kv) a list holds, for
/// jv = 0..kv in turn, the entries iu = 0..min(ku, K - jv), each the
/// partial derivative d^(iu+jv) S / du^iu dv^jv as dim doubles; with
/// ku = kv = 2 that is S, Su, Suu, Sv, Suv, Svv. A null pointer skips its
/// entry. Derivative grids (AG_DERIV_NODE) name the same entries by links.
///
/// A control point of dim + (1 when rational) values above 4 is refused
/// (-1); rational surfaces are evaluated at any order by the quotient rule.
/// Work memory lives on the stack up to 64 KiB per block and otherwise in
/// scratch blocks released before returning; evaluation allocates nothing
/// for ordinary degrees.
/// Threads: evaluation writes `->node`; one thread per surface.

/// Location results: 1 inside the closed domain, 0 outside (evaluated on
/// the nearest boundary patch), -1 refused (null or foreign object,
/// non-finite parameter, broken grid, unsupported width or order).
int ag_srf_locate_patch(AG_SURFACE* srf, double* u, double* v);
int ag_srf_find_patch(double u, double v, AG_SURFACE* srf);
int ag_srf_point(double u, double v, AG_SURFACE* srf, double* P);
int ag_srf_point_deriv(double u, double v, AG_SURFACE* srf, double* P, double* Su, double* Sv);
int ag_srf_point_deriv2(double u, double v, AG_SURFACE* srf, double* P, double* Su, double* Sv,
                        double* Suu, double* Suv, double* Svv);
/// Orders up to 32 in each direction.
int ag_srf_eval_derivs(double u, double v, int ku, int kv, AG_SURFACE* srf, AG_DERIV_NODE* grid);

/// Current-patch evaluation into an output list: 0, or -1 when refused.
int ag_srf_patch_eval(double u, double v, int ku, int kv, AG_SURFACE* srf, double** list);
void ag_srf_patch_eval_grid(double u, double v, int ku, int kv, AG_SURFACE* srf,
                            AG_DERIV_NODE* grid);
void ag_srf_patch_point_deriv(double u, double v, AG_SURFACE* srf, double* P, double* Su,
                              double* Sv);

/// Working storage of one patch evaluation: n = max(mu, mv, ku, kv) + 1;
/// 2n knots per direction, n rows of n entries of four doubles, and a list
/// of n(n + 1)/2 output pointers for grid outputs.
struct AG_SRF_EVAL_WORK {
    double* uknots;
    double* vknots;
    double** rows;
    double** list;
    int n;
};

int ag_srf_patch_eval_list(double u, double v, int ku, AG_SURFACE* srf, AG_SRF_EVAL_WORK* work,
                           AG_DERIV_NODE* grid, int kv);
int ag_srf_patch_eval_core(double u, double v, int ku, int kv, AG_SURFACE* srf, double** list,
                           AG_SRF_EVAL_WORK* work);
/// Loads the current patch: knots into A and B, homogeneous control points
/// into rows (u index, then v index), each direction in normal order when
/// the parameter lies in the first half of its interval, else reversed.
/// 0, or -1 when the grid runs out of nodes or points.
int ag_srf_patch_load(AG_SURFACE* srf, double u, double v, double* A, double* B, double** rows);
/// The quotient rule over the homogeneous entries rows[i] + 4 j.
void ag_srf_rational_derivs(int ku, int kv, double** rows, int dim);

/// A one-patch plane (type 1 or 21) of degree 1, polynomial, with no
/// custom evaluator.
int ag_srf_is_bilinear_plane(AG_SURFACE* srf);
/// 1 when the surface is evaluated by a custom evaluator.
int ag_srf_has_custom_eval(AG_SURFACE* srf);
/// 1 inside the patch (within the parameter tolerance), 0 outside (the
/// extrapolated point still written) or for an empty interval (nothing
/// written).
int ag_srf_bilinear_point(double u, double v, AG_SURFACE* srf, double* P);

/// Custom evaluators (attribute 38) are run through this hook with the
/// patch evaluator's arguments; without it such a surface is refused.
using AG_SRF_CUSTOM_EVAL_HOOK = int (*)(double u, double v, int ku, int kv, AG_SURFACE* srf,
                                        double** list);
AG_SRF_CUSTOM_EVAL_HOOK ag_srf_set_custom_eval_hook(AG_SRF_CUSTOM_EVAL_HOOK hook);

/// Pins the patch kernel to its general path (1) or lets it choose the
/// paths written out for three and four values per entry (0, the default).
/// All paths give the same bits; the switch exists so tests run each.
void ag_srf_eval_pin_general(int on);
