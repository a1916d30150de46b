#pragma once

#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agXss.h"

/// Traced segments that run along a side of a surface's parameter
/// rectangle, and the face pair's boundary point a segment starts from.
///
/// A traced segment lying on a face's edge may come out of the tracer on
/// the wrong copy of a closed surface's seam (u = umax where the edge lies
/// at u = umin) or a hair off the side; the face/face code moves such a
/// segment onto the side the boundary point names, so that its parameter
/// curves lie exactly on the edge.
///
/// Sides are numbered 0 (v minimum), 1 (u maximum), 2 (v maximum),
/// 3 (u minimum). A segment is walked from its first point (`ssxd0`) to its
/// last (`ssxd1`). Threads: one thread per surface pair (patch lookup moves
/// a surface's current patch; it is put back).

/// The side of A's and of B's parameter rectangle along which every point
/// of segment seg lies (*sideA, *sideB), or -1. A point lies on a u side
/// when |u - side value| x |Su| is within the point tolerance, or |u -
/// side value| within the parameter tolerance (likewise v with Sv); the
/// first side in the order 0..3 that holds all points is taken. 1 when
/// done; 0 with *err set (sides -1) for a missing surface, segment or
/// domain, or a point whose parameters or partials are not finite.
int ag_ssx_segment_domain_sides(AG_SURFACE* A, AG_SURFACE* B, AG_PSEG* seg, int* sideA, int* sideB,
                                int* err);

/// Puts every point of segment seg on side `side` of surface A (which 0)
/// or B (which 1) of the work record: its u (sides 1, 3) or v (sides 0, 2)
/// becomes that side's knot value, its patch the one holding the new
/// (u, v), and a point whose patch changed is linked to the work record's
/// span pair of its two patches (null when there is none). The 3-D point
/// and directions are kept. 0, or -1 (nothing changed) for a missing
/// record, a side outside 0..3 or a surface without a domain.
int ag_ssx_segment_snap_side(AG_SSX_WORK* ssx, AG_PSEG* seg, int which, int side);

/// The boundary point of the ring with vertex id vid (`idA`), a sense
/// (`codeA`) of sign `sign` and a tangent whose dot product with dir
/// exceeds 1 - tol; the first in ring order, null when none.
AG_FFX_POINT* ag_ffx_bpoint_find(int vid, int sign, const double* dir, AG_FFX_POINT* ring,
                                 double tol);
