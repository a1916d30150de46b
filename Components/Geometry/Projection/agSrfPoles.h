#pragma once

#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"

/// Recomputation of a surface's derived flags from its geometry: which
/// sides collapse to a point (poles), whether it closes on itself in u or
/// v, and whether an untyped single bilinear patch is planar; with two
/// repairs that make nearly degenerate boundaries exactly degenerate.
/// Sides: 0 v = vmin, 1 u = umax, 2 v = vmax, 3 u = umin.
/// Threads: one thread at a time; evaluation moves the current node.

// The pole flags are recomputed by the kernel's ag_srf_set_poles (through
// this library's side test).
/// Recomputes forms below 2 (a periodic form is kept); returns the plane
/// detection's result (0 for a refused surface).
int ag_srf_set_forms(AG_SURFACE* srf);
/// 0 when the type is already set or the patch is not planar, 1 when the
/// surface is not one open polynomial bilinear patch, else the new type 1
/// (a parallelogram) or 21.
int ag_srf_detect_plane(AG_SURFACE* srf);
/// Makes runs of boundary control points closer than d identical.
void ag_srf_weld_boundary(AG_SURFACE* srf, double d);
/// Collapses each side whose control points all coincide within tol to
/// their average; 0 when none did, else the code (bottom 1, right 2, top
/// 3, left 4) of the last side collapsed.
int ag_srf_collapse_sides(AG_SURFACE* srf, double tol);
