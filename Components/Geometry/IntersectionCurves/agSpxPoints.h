#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

struct AG_SPAN_FORMS;
struct AG_PATCH_FORMS;
struct AG_SRF_POINT_TEST;

/// The points of one curve span against one surface patch: building an
/// intersection data point with its snapping and perpendicularity flags,
/// keeping the points in a ring sorted by the curve parameter without
/// repeats, seeding points from the patch's sides and the span's ends,
/// classifying on which side of the surface the curve runs before and
/// after each run of equal-t points, and pruning the ring before it is
/// merged into the curve/surface result.
///
/// Side codes (`from`, `to`): -1 below, 0 within, 1 above the surface,
/// -2 the curve's end, 99 unset, and the provisional codes -4 (decided by
/// the neighbouring span), 3 / -3 (side found locally above / below) and
/// 4 (undetermined).
/// Points come from the allocation hook and go back through the free hook
/// with their own size. Threads: one thread at a time.

/// One curve/surface intersection data point (the header's record).
using AG_XCS_POINT = AG_XCSD;

/// The span/patch context: tolerance, the span's and the patch's forms
/// (not owned here) and the ring of points (owned until merged).
struct AG_SPX_CTX {
    double tol;
    AG_SPAN_FORMS* span;
    AG_PATCH_FORMS* patch;
    AG_XCS_POINT* ring;
};

/// A new point at (t, u, v) of the context's span and patch, a ring of
/// one with codes 99; null when memory runs out or an evaluation fails.
AG_XCS_POINT* ag_xcs_point_new(AG_SPX_CTX* ctx, double t, double u, double v);
/// Unlinks the point from its ring (when linked) and frees it.
void ag_xcs_point_free(AG_XCS_POINT** p);
/// Frees a whole ring; the head ends null.
void ag_xcs_ring_free(AG_XCS_POINT** ring);
/// Takes the first point off a ring; the ring's head moves on.
AG_XCS_POINT* ag_xcs_ring_pop(AG_XCS_POINT** ring);
/// Links p before q (q's ring; p alone when q is null).
void ag_xcs_link_before(AG_XCS_POINT* p, AG_XCS_POINT* q);
/// 1 inserted, 0 merged into an equal point (the caller frees p).
int ag_spx_point_insert(AG_XCS_POINT* p, AG_SPX_CTX* ctx);
/// Crossings of the span with side k of the patch (0 v = v0, 1 u = u1,
/// 2 v = v1, 3 u = u0) as a curve/curve ring (s on the span, t on the
/// side); 1 on success (the ring may be empty), 0 with *err set.
int ag_spx_side_crossings(AG_SPX_CTX* ctx, int side, AG_CCXD** out, int* err);
void ag_spx_side_points(AG_SPX_CTX* ctx, int side, AG_CCXD* crossings);
void ag_spx_end_point(double t, const AG_SRF_POINT_TEST* rec, AG_SPX_CTX* ctx);
/// Sets the provisional and final side codes of every run.
void ag_spx_classify(AG_SPX_CTX* ctx);
/// Drops redundant points (within-surface middles, near repeats).
AG_XCS_POINT** ag_spx_prune(AG_SPLINE* span, AG_SURFACE* patch, AG_XCS_POINT** ring, double tol);
/// At a pole side the free parameter is set to the middle of its range: 1
/// at a pole.
int ag_srf_uv_pole_fix(AG_SURFACE* srf, double* uv);
/// 1 when each of the seven flags of a is at most that of b.
int ag_xcs_point_flags_le(const AG_XCS_POINT* a, const AG_XCS_POINT* b);
/// 1 when b lies between a and c and they do not straddle 0 the wrong way.
int ag_between3(double a, double b, double c);
/// The last point of the run of points whose t equals first's (within the
/// parameter tolerance), stopping before stop; null for null arguments.
AG_XCS_POINT* ag_spx_same_t_run_end(AG_XCS_POINT* first, AG_XCS_POINT* stop);
/// Sets from (fromFlag 1) or to (0) of every point from first to last.
void ag_spx_set_codes(AG_XCS_POINT* first, AG_XCS_POINT* last, int code, int fromFlag);
/// 0 when the span is a straight segment (degree 1, not rational, no
/// custom evaluator) whose line passes farther than tol from the bounding
/// rectangle of the other object's control points seen along the line;
/// 1 otherwise (it cannot be excluded).
int ag_line_span_curve_may_cross(double tol, AG_SPLINE* span, AG_SPLINE* E);
int ag_line_span_patch_may_cross(double tol, AG_SPLINE* span, AG_SURFACE* patch);
/// Number of live data points (for leak checks in tests).
int ag_xcs_point_live();
