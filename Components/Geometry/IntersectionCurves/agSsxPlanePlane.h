#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// Intersection of two planar surfaces (analytic type 1 or 21), each taken
/// as the quadrilateral of its first node and that node's neighbours. When
/// the planes cross the result is the piece of their common line inside
/// both quadrilaterals (one point when it has no length); when they lie in
/// one plane it is the outline of the overlap, the edge pieces of each
/// quadrilateral inside the other, chained end to start.
/// Threads: pure functions of the surfaces' control points and the library
/// tolerances.

/// At most this many segments come out of the coplanar clipping (four
/// edges of each quadrilateral).
constexpr int AG_PLANE_SECTION_MAX = 8;

/// Segments of a plane/plane section: start and end points.
struct AG_PLANE_SECTION {
    double seg[AG_PLANE_SECTION_MAX][2][3];
    int n;
};

/// Fills out with the section's segments (0 to 8), cleaned of empty and
/// repeated segments and ordered so that connected ones follow each other.
void ag_plane_patch_section(AG_SURFACE* srfA, AG_SURFACE* srfB, AG_PLANE_SECTION* out);

/// The header's two planar surfaces: no segment adds nothing; one segment
/// of no length adds its midpoint to ->x_pts; otherwise one new curve of
/// straight lines goes to ->x_crvs (one segment) or ->x_crvs_ov (more).
/// 0 for a null header or surfaces that are not planar, else 1.
int ag_ssx_plane_plane(AG_XSS_3D_HEADER* header);
