#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_PATCH_FOOT;

/// Oriented slab bounds of surface patches: a parallelogram in the patch's
/// tangent plane at its parameter centre, thickened along the normal, and a
/// measure of how much the patch's normals can turn. Searches prune pairs
/// of patches, or a patch and a curve piece, with them where axis-aligned
/// boxes are loose (slanted, nearly flat patches).
/// Threads: any; slabs are plain records (building one evaluates the patch).

struct AG_SLAB {
    double origin[3]; ///< corner: minimum along both edges, middle of the thickness
    double dir1[3];   ///< unit edge directions (not necessarily orthogonal)
    double dir2[3];
    double normal[3]; ///< unit normal
    double ext1;      ///< lengths along dir1 and dir2
    double ext2;
    double half; ///< half-thickness along the normal
    double cone; ///< normal-variation measure in [0, 1]; 1 bounds nothing
};

/// A line segment with a radius (built by the intersection code).
struct AG_CAPSULE {
    double start[3];
    double dir[3]; ///< unit
    double len;
    double radius;
};

/// One block from the allocation hook (uninitialised), released with the
/// same size.
AG_SLAB* ag_slab_new();
void ag_slab_free(AG_SLAB** slab);
/// Fills the slab of a one-patch surface: 0, or -1 for a refused surface
/// (a custom surface is framed through its evaluator).
int ag_srf_slab(AG_SURFACE* patch, AG_SLAB* slab);
/// 1 when the squared distance from P to the parallelogram is at most
/// (half + tol)^2. nearest (may be null) gets the nearest point of the
/// parallelogram, st (may be null) its coordinates along dir1 and dir2.
int ag_rect_slab_contains(const AG_SLAB* slab, const double* P, double tol, double* nearest,
                          double* st);
/// Distance between the capsule's segment and the parallelogram less the
/// half-thickness and the radius, never below 0.
double ag_slab_capsule_dist(const AG_CAPSULE* cap, const AG_SLAB* slab);
/// 0 when the two slabs are certainly apart, else 1 (also for a null one).
int ag_slabs_may_meet(const AG_SLAB* a, const AG_SLAB* b, double tol);
/// The closest-point search on a one-patch surface without side
/// constraints: res->found is 1 when P lies within tol of the patch; the
/// result is res->found (0 with the status set when the search failed).
int ag_patch_closest_point(const double* P, AG_SURFACE* patch, double tol, AG_PATCH_FOOT* res,
                           int* status);

struct AG_PTREE_CAPSULE;
/// Distance between a span piece's capsule (axis segment and radius) and a
/// patch piece's slab less both thicknesses; 0 when they overlap (or
/// either is missing).
double ag_slab_box_gap(const AG_PTREE_CAPSULE* span, const AG_SLAB* patch);
