#pragma once

#include "Components/Geometry/Kernel/agFfx.h"

/// Moving a surface's end knots: outward the end span's polynomial goes on
/// (a natural continuation), inward the end span is shortened; in both
/// cases the surface is unchanged where both old and new domains hold it.
/// Sides: 0 v = v min, 1 u = u max, 2 v = v max, 3 u = u min.
/// Threads: one thread per surface.

/// 1 done; 0 when x does not lie beyond the start of the last u span by
/// more than the parameter tolerance (or the surface is unusable).
int ag_srf_set_umax(AG_SURFACE* srf, double x);
/// 1 done; 0 when x does not lie before the end of the first u span.
int ag_srf_set_umin(AG_SURFACE* srf, double x);
int ag_srf_set_vmax(AG_SURFACE* srf, double x);
int ag_srf_set_vmin(AG_SURFACE* srf, double x);

/// Moves each side out by its fraction of the domain's width (f0 side 0,
/// f1 side 1, ...); a side whose move is refused stays. With copy set the
/// work is done on a copy, which is returned; else srf itself. Null for a
/// null surface or a failed copy.
AG_SURFACE* ag_srf_extend_sides(AG_SURFACE* srf, int copy, double f0, double f1, double f2,
                                double f3);

/// A ruled strip of width x (in parameter and, on average, in space)
/// attached along side k: its rulings follow the boundary's cross
/// differences of the control net outward. A rational surface gets an
/// exact rational strip (its cross difference made of spline products, so
/// of twice the degree along the side) that keeps the boundary's weights.
/// Null for a side outside 0..3, a width that is not positive, or a
/// collapsed side (no cross direction to follow).
AG_SURFACE* ag_srf_side_strip(AG_SURFACE* srf, int side, double x);
/// Joins strip T to *srf along side k (degrees raised and the breakpoints
/// along the side matched by knot insertion first; a rational strip is
/// brought into the surface's stored form); 0 joined (*srf then holds the joined surface, T is consumed), 1 no
/// strip or no join (*srf unchanged, T freed).
int ag_srf_attach_strip(AG_SURFACE** srf, int side, AG_SURFACE* T);
/// ag_srf_side_strip then ag_srf_attach_strip: 0 joined, 1 otherwise.
int ag_srf_extend_ruled(AG_SURFACE** srf, int side, double x);

/// The continuation patch of side k: the end span band across the side
/// continued as its own polynomial, its degree across the side lowered to
/// |n| when |n| is below the surface's (n < 0 then raises it back, so the
/// geometry is that of degree |n| at the surface's degree), and, for
/// x > 0, its length across the side fitted to about x. The patch joins
/// the surface with C1 continuity. Null for n = 0, no surface, a side
/// outside 0..3 or a failed step.
AG_SURFACE* ag_srf_side_extension(AG_SURFACE* srf, int side, int n, double x);
/// ag_srf_side_extension then ag_srf_attach_strip: 0 joined, 1 otherwise.
int ag_srf_extend_smooth(AG_SURFACE** srf, int side, int n, double x);
