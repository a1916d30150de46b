#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Cutting a surface to a parameter rectangle (in place or into a new
/// surface), patch location by marching direction and with wrapping, and
/// the boxes of a surface and of its current patch.
/// Threads: one thread at a time.

/// Cuts srf in place to [lo[0], hi[0]] x [lo[1], hi[1]] (clipped to the
/// domain; bounds within the parameter tolerance of a knot snap to it).
/// Nothing happens for an empty, inverted or non-finite rectangle.
void ag_srf_trim_to_domain(const double* lo, const double* hi, AG_SURFACE* srf);
/// The part of srf over the rectangle as a new surface; null when empty.
AG_SURFACE* ag_srf_sub_rect(const double* lo, const double* hi, AG_SURFACE* srf);
/// The callers' names of the sub-surface and of the plane's new rectangle.
AG_SURFACE* ag_srf_sub_surface(const double* lo, const double* hi, AG_SURFACE* srf);
void ag_plane_fit_domain(AG_SURFACE* srf, const double* lo, const double* hi);
/// Keeps the block of patches from corner p (new node0) to q (new noden).
void ag_srf_keep_block(AG_SNODE* p, AG_SNODE* q, AG_SURFACE* srf);
/// A bilinear plane described anew over the rectangle [lo, hi].
void ag_plane_srf_reparam_rect(AG_SURFACE* srf, const double* lo, const double* hi);
/// Patch location that moves across a knot line in the marching
/// direction: the location result, 0 when a step would leave the domain.
int ag_srf_find_patch_dir(double u, double v, double du, double dv, AG_SURFACE* srf);
/// Corner node of the patch holding (u, v), closed directions wrapped (the
/// wrapped values written back); ->node is not changed.
AG_SNODE* ag_srf_locate_node(AG_SURFACE* srf, double* u, double* v);
/// The box of the current patch's control points (a new box when none is
/// given).
AG_BOX* ag_srf_patch_box(AG_SURFACE* srf, AG_BOX* box);
