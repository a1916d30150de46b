#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Surfaces evaluated through callbacks: a record under attribute key 38
/// holds a table of callbacks that compute points and derivatives instead
/// of the control net. The net keeps samples of the evaluator at the node
/// knots; evaluation, boxes and poles go through the callbacks.
/// The record is owned by the surface's attribute list and released
/// through the service table's custom-evaluator entry.
/// Threads: one thread at a time.

struct AG_SRF_CUSTOM_EVAL;

/// Evaluation callback: orders ku, kv into the output list of the patch
/// evaluator (for jv = 0..kv the entries iu = 0..min(ku, max(ku, kv) - jv),
/// null entries skipped). 0 on success; anything else is a failure.
using AG_SRF_CUSTOM_EVAL_FN = int (*)(double u, double v, int ku, int kv, AG_SURFACE* srf,
                                      double** list);
/// Box callback: the whole surface (patchOnly 0) or the current patch.
using AG_SRF_CUSTOM_BOX_FN = int (*)(AG_SURFACE* srf, int patchOnly, AG_BOX* box);
/// Copy callback: gives target a record of its own.
using AG_SRF_CUSTOM_COPY_FN = int (*)(AG_SURFACE* srf, AG_SURFACE* target, int flag);
/// Release callback of the evaluator's own data (the record reference).
using AG_SRF_CUSTOM_FREE_FN = void (*)(AG_SRF_CUSTOM_EVAL** rec);
struct AG_SLAB;
/// Fills the slab of the surface; 0, or 2 for a degenerate tangent plane.
using AG_SRF_CUSTOM_FRAME_FN = int (*)(AG_SURFACE* srf, AG_SLAB* slab);
/// Makes (curve null) or refills the iso-curve at u = x (dir 0) or v = x.
using AG_SRF_CUSTOM_ISO_FN = AG_SPLINE* (*)(AG_SURFACE* srf, AG_SPLINE* curve, int dir, double x);

/// The callback table in slot order; null where not provided. Slot 3 is
/// unused; the iso-curve and frame slots are kept for evaluators that
/// provide them.
struct AG_SRF_CUSTOM_TABLE {
    AG_SRF_CUSTOM_ISO_FN iso;
    AG_SRF_CUSTOM_EVAL_FN eval;
    AG_SRF_CUSTOM_COPY_FN copy;
    void* unused;
    AG_SRF_CUSTOM_BOX_FN box;
    AG_SRF_CUSTOM_FRAME_FN frame;
    AG_SRF_CUSTOM_FREE_FN free;
};

/// The record. tag marks records made here, so that a foreign value under
/// the same key is never taken for one.
struct AG_SRF_CUSTOM_EVAL {
    unsigned long long tag;
    void* owner;
    double value;
    int flag;
    AG_SRF_CUSTOM_EVAL* tableOwner;
    void* data;
    AG_SRF_CUSTOM_TABLE* table;
};

/// A new record with a new table holding eval, box and free; tableOwner
/// null means the record owns its table. The caller attaches it with
/// ag_srf_custom_eval_attach. Null when eval is missing or memory fails.
AG_SRF_CUSTOM_EVAL* ag_srf_custom_eval_new(void* owner, double value, int flag,
                                           AG_SRF_CUSTOM_EVAL* tableOwner, void* data,
                                           AG_SRF_CUSTOM_EVAL_FN eval, AG_SRF_CUSTOM_BOX_FN box,
                                           AG_SRF_CUSTOM_FREE_FN free);
/// Attaches rec to srf under key 38 (replacing none): 1, or 0 (rec freed).
int ag_srf_custom_eval_attach(AG_SURFACE* srf, AG_SRF_CUSTOM_EVAL* rec);
/// The surface's record, or null.
AG_SRF_CUSTOM_EVAL* ag_srf_custom_eval_record(AG_SURFACE* srf);
/// Slot 1's result; 0 when the surface has no record; -1 when the
/// callback fails (the failure is passed on, never retried).
int ag_srf_custom_eval(double u, double v, int ku, int kv, AG_SURFACE* srf, double** list);
/// 1 when srf has no record; otherwise the target's attributes are cleared
/// and it gets a copy of the record (slot 2 when set, else a duplicate
/// with a table of its own): 0.
int ag_srf_custom_eval_copy(AG_SURFACE* srf, AG_SURFACE* target, int flag);
/// Runs slot 6 when the record owns its table, then frees table and
/// record; the reference is cleared. 0.
int ag_srf_custom_eval_free(AG_SRF_CUSTOM_EVAL** rec);

/// The box of the surface (patchOnly 0) or of its current patch by
/// sampling each span rectangle (sides, then grids of 4 and 8 steps,
/// enlarged by the last growth). 0.
int ag_srf_custom_box_sampled(AG_SURFACE* srf, int patchOnly, AG_BOX* box);
/// Slot 4 when set, else the sampled box.
int ag_srf_custom_box(AG_SURFACE* srf, int patchOnly, AG_BOX* box);
/// Recomputes poleu and polev by sampling each side's distance to its
/// start corner. 0.
int ag_srf_custom_poles(AG_SURFACE* srf);
/// Re-samples every control point at its node's knots through the
/// evaluator, then forms, box and poles; the surface type becomes 0. 0,
/// or -1 when the evaluator fails.
int ag_srf_custom_refresh(AG_SURFACE* srf);

/// Data of the spline evaluator an iso-curve of a custom surface carries:
/// dir non-zero, the curve runs in u at v = x; else in v at u = x.
struct AG_ISO_CUSTOM_DATA {
    int dir;
    double x;
    AG_SURFACE* srf;
};
/// The iso-parameter spline of a custom surface at u = x (dir 0) or v = x
/// (dir non-zero), evaluated through the surface's own evaluator: slot 0
/// when set does everything; otherwise the plain iso-curve of the net
/// (curve null) or the given curve (its attributes cleared) gets a spline
/// evaluator over the surface, its control points re-sampled at their knots
/// and its box. Null when the surface has no record or nothing can be made.
AG_SPLINE* ag_srf_custom_iso(AG_SURFACE* srf, AG_SPLINE* curve, int dir, double x);
/// The spline evaluator of such an iso-curve: orders (nd, 0) at (t, x) or
/// (0, nd) at (x, t); 2 when the spline carries no iso data.
int ag_iso_custom_eval(double t, int nd, AG_SPLINE* bs, double** out);
/// Splits a custom surface at u = x (dir 0) or v = x: the control data of
/// one patch as ag_srf_bezier_split_u/_v, of several patches by inserting
/// the knot (srf keeps the upper part, other receives the lower one; other
/// is overwritten, and for a net of several patches its shape may differ),
/// other gets a duplicate of the record, and both are re-sampled. 1 when
/// the surface has no record or the split is refused (nothing changed),
/// -1 when re-sampling fails, else 0.
int ag_srf_custom_split(AG_SURFACE* srf, int dir, double x, AG_SURFACE* other);

/// A value of at most 3 coordinates computed at (u, v) of a surface; 0
/// when it cannot be computed.
using AG_SRF_VALUE_FN = int (*)(AG_SURFACE* srf, double u, double v, void* data, double* out);
/// Data of ag_srf_fn_local_coords: the origin, the unit normal and the dual
/// axes of the tangent directions.
struct AG_SRF_LOCAL_FRAME {
    double origin[3];
    double normal[3];
    double a[3];
    double b[3];
};
/// (a . (S - O), b . (S - O), n . (S - O)); 1.
int ag_srf_fn_local_coords(AG_SURFACE* srf, double u, double v, void* data, double* out);
/// (c, 1 - c^2) with c the axis (data, 3 doubles) dotted with the unit
/// normal, the second not below 0; (0, 1) without a normal; 1.
int ag_srf_fn_normal_angle(AG_SURFACE* srf, double u, double v, void* data, double* out);
/// |S - P| (data: P); 0 with the value 0 when S cannot be evaluated.
int ag_srf_fn_distance(AG_SURFACE* srf, double u, double v, void* data, double* out);

/// The state of a sampling: n coordinates of fn's values (the surface
/// point when fn is null) gathered into [lo, hi]; with check set a sample
/// stops the sampling (answer 1) once a flagged coordinate's minimum falls
/// below its lower bound or its maximum rises above its upper bound.
struct AG_SRF_SAMPLING {
    int n;
    AG_SRF_VALUE_FN fn;
    void* data;
    int first; ///< 1 while the box is empty
    int check;
    int failed; ///< set when a value could not be computed
    double lo[3], hi[3];
    int loFlag[3], hiFlag[3];
    double loBound[3], hiBound[3];
};
void ag_srf_sample_add(AG_SRF_SAMPLING* b, const double* value);
int ag_srf_sample_point(AG_SURFACE* srf, double u, double v, AG_SRF_SAMPLING* b);
/// k + 1 positions from (r[0], r[1]) towards (r[2], r[3]), the line fixing
/// one coordinate: 0 v = r[1], 1 u = r[2], 2 v = r[3], 3 u = r[0], 4 v at
/// the middle, 5 u at the middle (others: the straight line between the
/// corners). ends: 0 the first only, 1 the last only, 2 both, 3 neither.
int ag_srf_sample_line(AG_SURFACE* srf, int line, const double* r, int k, int ends,
                       AG_SRF_SAMPLING* b);
/// The positions (i/k, j/k) of the rectangle r, those of the grid of k / 2
/// left out when k > 2; growth: the largest change of a bound.
int ag_srf_sample_grid(AG_SURFACE* srf, const double* r, int k, AG_SRF_SAMPLING* b, double* growth);
/// The centre, the sides (6 steps), then grids of 4 and 8 steps; the box is
/// enlarged by the last growth (or by max(growth, tol / 10) once a grid
/// grew by at most tol / 2).
int ag_srf_sample_rect(AG_SURFACE* srf, const double* r, double tol, AG_SRF_SAMPLING* b);
/// The slab of the surface from its evaluator: slot 5 when set, else
/// sampled over the domain around the tangent plane at its centre. 0, or 2
/// for a degenerate tangent plane there.
int ag_srf_custom_frame(AG_SURFACE* srf, AG_SLAB* slab);
