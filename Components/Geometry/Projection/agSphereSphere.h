#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// Closed-form intersection of two spheres, and the circle services it
/// shares with the other analytic pairs: the planes of a surface's knot
/// lines, the points where a circle crosses those knot lines, a full
/// circle split at such points into exact rational arcs, and the filter
/// that keeps the arcs (and touching points) lying on both surfaces of a
/// surface/surface result.
///
/// Results go into an `AG_XSS_3D_HEADER` owned by the caller: curves are
/// appended to ->x_crvs, points to ->x_pts (an `AG_CP_LIST` of dimension
/// 3, made when missing). Split-point lists are `AG_CP_LIST`s of dimension
/// 4: x, y, z and the point's angle around the circle once it is split.
/// Threads: one thread at a time (the analytic descriptions are cached on
/// the surfaces).

/// Intersection of the header's two spheres: nothing, a tangency point or
/// a circle (its arcs that lie on both sphere pieces). 1 when done (also
/// when nothing was added), 0 on a raised status or a failed construction.
int ag_x_sphere_sphere(AG_XSS_3D_HEADER* header, int* status);

/// The plane of the knot line of constant u (direction 0) or constant v
/// (direction 1) at knot: P a point of the line, N the unit plane normal.
/// 1 found, 0 when a direction cannot be normalised.
int ag_srf_knot_line_plane(AG_SURFACE* srf, int direction, double knot, double* P, double* N);

/// Appends to list (dimension 4) the points where the circle (centre C,
/// unit normal N, radius r) crosses the surface's knot lines, each once;
/// parTol is the sine below which a knot-line plane counts as parallel to
/// the circle's. *status is set by a failing point-on-surface search.
void ag_circle_knot_line_pts(AG_SURFACE* srf, const double* C, const double* N, double r,
                             double parTol, AG_CP_LIST* list, int* status);

/// The circle about C (unit normal N, radius r) from start through sweep
/// (2 pi for the full circle), made of rational arcs broken at the listed
/// points that lie strictly inside the sweep; the list is sorted by angle
/// and each point's angle stored as its fourth value. A new curve whose
/// one B-spline has ->ctype circle; null on failure.
AG_CURVE* ag_circle_split_curve(const double* C, const double* N, double r, const double* start,
                                double sweep, AG_CP_LIST* list);

/// The spans of circle whose middle lies on both header surfaces, grouped
/// into connected curves appended to ->x_crvs; span ends on both surfaces
/// next to spans that are not kept go to ->x_pts. The circle stays with
/// the caller.
void ag_xss_keep_circle_arcs(AG_XSS_3D_HEADER* header, AG_SPLINE* circle, int* status);

/// Circle output of an analytic pair: the circle (G, E, r) split at the
/// knot lines of first and then second, and its pieces on both header
/// surfaces kept. 1 done, 0 when the circle could not be built or a
/// status was raised.
int ag_xss_circle_output(AG_XSS_3D_HEADER* header, AG_SURFACE* first, AG_SURFACE* second,
                         const double* G, const double* E, double r, int* status);

/// The sphere/sphere routine under the name the analytic pair dispatch
/// knows it by.
inline int ag_ssx_sphere_sphere(AG_XSS_3D_HEADER* header, int* status) {
    return ag_x_sphere_sphere(header, status);
}
