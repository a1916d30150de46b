#pragma once

#include "Components/Geometry/IntersectionCurves/agSpxPoints.h"

struct AG_PTREE_NODE;
struct AG_PTREE_CAPSULE;
struct AG_PRTREE_NODE;
struct AG_SLAB;
struct AG_PATCH_FORMS;

/// The search for the points where one curve span meets one surface
/// patch, in the span/patch context of `agSpxPoints.h`.
///
/// Drivers: `ag_span_patch_intersect_with_ends` (the span's crossings
/// with the patch's four sides and its end points on the patch, then the
/// interior search), `ag_span_patch_intersect` (seeds, interior points,
/// classification and pruning; the face/face engine calls it directly)
/// and `ag_span_patch_intersect_general` (the subdivision branch).
///
/// Subdivision: the span's interval tree against the patch's rectangle
/// tree, a verdict per pair of nodes (0 apart, 1 split, 2 transversal:
/// one Newton solve, 3 flat and shallow: three Newton starts), at most 16
/// levels deep; every 500th recursion call polls the library's interrupt
/// check, and a stop sets the error cell to 5836.
/// Threads: one thread at a time (the recursion counter is process-wide).

/// Error code of a search stopped by the interrupt hook.
constexpr int AG_SPX_INTERRUPTED = 5836;

/// 1 when the depth limit was reached (the search stops there), else 0.
int ag_spx_subdivide(AG_SPX_CTX* ctx, AG_PTREE_NODE* span, AG_PRTREE_NODE* patch, int depth,
                     int* err);
int ag_spx_pair_verdict(const AG_SLAB* patch, const AG_PTREE_CAPSULE* span, double tol);
void ag_spx_newton_box(AG_SPX_CTX* ctx, AG_PTREE_NODE* span, AG_PRTREE_NODE* patch);
void ag_spx_newton_multi(AG_PRTREE_NODE* patch, AG_SPX_CTX* ctx, AG_PTREE_NODE* span);
/// 1 when the span lies on the patch between consecutive ring points.
int ag_spx_span_on_patch(AG_SPX_CTX* ctx, int* err);

void ag_span_patch_intersect_with_ends(AG_SPX_CTX* ctx, int* err);
/// Closed forms (closed 1) are taken for the analytic types that have one
/// here; any other type adds only the seeds.
void ag_span_patch_intersect(AG_SPX_CTX* ctx, const AG_SRF_POINT_TEST* start,
                             const AG_SRF_POINT_TEST* end, AG_CCXD* side0, AG_CCXD* side1,
                             AG_CCXD* side2, AG_CCXD* side3, int closed, int* err);
void ag_span_patch_intersect_general(int* err, AG_SPX_CTX* ctx);
/// The closed-form branch: the span against the analytic surface of the
/// patch (plane, cylinder, cone, sphere, torus), its points made the
/// context's own and merged into its ring; nothing for other types. err 1
/// no analytic description or unusable data, 2 points could not be made.
void ag_span_patch_closed_form(AG_SPX_CTX* ctx, int* err);

/// Whether P lies on the patch within tol: non-zero with the record's
/// on_surface and uv filled.
int ag_patch_point_test(const double* P, AG_PATCH_FORMS* forms, double tol, AG_SRF_POINT_TEST* rec,
                        int* err);
/// Counts one recursion call (of this search or of the curve/surface
/// subdivision above it); every 500th asks the interrupt hook: 1 stop.
int ag_spx_poll();
/// Recursion calls since the counter was last reset.
long ag_spx_calls();
/// Resets the recursion counter (tests that count polls).
void ag_spx_reset_counter();
