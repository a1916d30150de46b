#pragma once

#include "Components/Geometry/IntersectionCurves/agFfxLines.h"
#include "Components/Geometry/IntersectionCurves/agFfxPieces.h"

/// Small services shared by the closed-form face/face routines of quadric
/// pairs: arrays of distinct points with vertex ids built from a face
/// pair's boundary points, duplicate tests, a sort of boundary points by a
/// key, the seam correction of parameter-space pieces, the tolerance of a
/// boundary point, and samples where the knot lines of each surface cross
/// the other surface inside its face.
///
/// Point arrays are consecutive triples (3-D) or pairs ((u, v)) of doubles
/// owned by the caller; counts are given by reference. The callers size
/// the boundary point arrays by the pair's ring; the knot-line samples take
/// a capacity, since their number is known only afterwards.
/// Threads: one thread at a time; the sort keeps its array in module state
/// while it runs, so only one sort may run at a time.

/// 1 when point n lies farther than 1e-6 (squared 1e-12) from each of the
/// points 0..n-1, else 0.
int ag_pts_is_new(const double* pts, int n);
/// The first of points 0..n-1 within squared distance 1e-12 of point n, or n.
int ag_pts_find(const double* pts, int n);
/// 0 when an earlier sample i lies close to sample n in all three arrays
/// together (the squared distances summed below 1e-12), else 1.
int ag_samples_is_new(const double* uv, const double* uv2, const double* pts, int n);
/// Compacts a sorted array in place: a value stays when it exceeds the last
/// kept value by more than 1e-7. The count becomes the number kept (1 for
/// fewer than two values).
void ag_dbl_unique_sorted(double* values, int* count);

/// Orders two boundary points along P's tangent: with x = (Q - P) . tP,
/// the start is P when flag is set and x > 0, or flag is clear and x < 0;
/// otherwise Q starts. flag: whether the two faces' normal flips agree.
void ag_ffx_bpoints_order(int flag, AG_FFX_BPOINT* P, AG_FFX_BPOINT* Q, AG_FFX_BPOINT** start,
                          AG_FFX_BPOINT** end);
/// The largest of the point tolerance and the tolerances of the trimming
/// edges the point lies on; the point tolerance for null.
double ag_ffx_bpoint_tol(const AG_FFX_BPOINT* P);
/// Appends the pair's boundary points that are new to the array.
void ag_ffx_bpoints_collect(AG_FFX_PAIR* pair, double* pts, int* count);
/// Refills the arrays from the pair's boundary points: point, tangent
/// (reversed when the faces' normal flips differ) and vertex id; a point
/// equal to an earlier one is dropped and the earlier one keeps its id.
void ag_ffx_bpoints_collect_ids(AG_FFX_PAIR* pair, double* pts, double* tans, int* ids, int* count);
/// Vertex ids of the ends of a piece given by an evaluator from a to b: an
/// end equal to a point of the arrays takes that point's id; a new end
/// takes the next value of *counter and is added to the arrays.
void ag_ffx_cb_piece_end_ids(double a, double b, AG_FFX_PIECE_EVAL eval, void* ctx, double* pts,
                             double* tans, int* ids, int* count, int* counter, int* id0, int* id1);

/// Key of a boundary point for the sort: (context, 3-D point).
using AG_PTR_SORT_KEY = double (*)(void* ctx, const double* P);
/// Sorts n boundary point pointers ascending by key (equal keys in no
/// particular order).
void ag_ptr_sort_by_key(AG_FFX_BPOINT** array, AG_PTR_SORT_KEY key, void* ctx, int n);
/// The sort's callbacks over the array being sorted.
void ag_ptr_sort_swap(int i, int j);
int ag_ptr_sort_greater(int i, int j);

/// Seam correction of a piece on a closed surface: a start exactly on the
/// first (last) knot moving towards smaller (larger) values is moved to
/// the other side of the seam; an end exactly on the first (last) knot
/// arriving from smaller (larger) values likewise. uv0, uv1 are changed in
/// place.
void ag_uv_seam_adjust(AG_SURFACE* srf, double* uv0, const double* duv0, double* uv1,
                       const double* duv1);

/// One knot-line crossing pass: the curve/surface result (its surface the
/// one crossed), the face on that surface, the surface the knot line lies
/// on, and the sample arrays.
struct AG_FFX_ISO_REQ {
    AG_XCS_HEADER* xcs;
    AG_FACE* face;   ///< face of the crossed surface (xcs->srf)
    AG_SURFACE* own; ///< surface the knot line belongs to
    int crossedIsA;  ///< 1 when the crossed surface is face A's
    double* pts;     ///< 3-D samples
    double* uvA;     ///< (u, v) on A
    double* uvB;     ///< (u, v) on B
    int capacity;    ///< samples the arrays hold
};
/// Adds the pass's crossings that lie inside the crossed face and are new;
/// frees the crossings. Stops at a status set by a placement.
void ag_ffx_iso_hits_collect(AG_FFX_ISO_REQ* req, int* status, int* count);
/// Samples where the knot lines of surface A (u, then v) cross surface B
/// inside face B, and those of B cross A inside face A, each stored once
/// with its (u, v) on both surfaces; at most capacity. The number stored,
/// or 0 with the status of a failed intersection.
int ag_ffx_iso_samples(AG_SURFACE* srfA, AG_SURFACE* srfB, double* pts, double* uvA, double* uvB,
                       AG_FFX_PAIR* pair, int capacity, int* status);
