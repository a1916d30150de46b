#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

struct AG_CYLINDER_DATA;
struct AG_SPHERE_DATA;

/// Analytic surface pairs whose intersection, in the positions handled,
/// is circles, straight lines or single points: a cylinder and a sphere
/// centred on its axis (circles) or touching it (a point), two cylinders
/// with parallel axes (lines) or touching in a point, and a plane and a
/// sphere (a circle or a point). A closed-form relation test decides the
/// configuration; the entries turn its answer into curves (->x_crvs) and
/// points (->x_pts) of the header and decline (0, error cell untouched)
/// what they do not handle, so that the caller runs the general method.
/// Entries: 1 handled, 0 not handled or failed (err set by a failing
/// service; curves already appended stay in the header).
/// Threads: one thread at a time (descriptions are cached on surfaces).

/// flag != 0: ->srfA is the cylinder and ->srfB the sphere; 0 the reverse.
int ag_ssx_cylinder_sphere(AG_XSS_3D_HEADER* header, int flag, int* err);
/// Both surfaces cylinders.
int ag_ssx_cylinder_cylinder(AG_XSS_3D_HEADER* header, int* err);
/// flag != 0: ->srfA is the plane (type 1 or 21) and ->srfB the sphere.
int ag_ssx_plane_sphere(AG_XSS_3D_HEADER* header, int flag, int* err);

/// The cylinder's point nearest to P (radially from the axis): 1, or 0
/// when P lies within the point tolerance of the axis.
int ag_cylinder_point_toward(const double* P, const AG_CYLINDER_DATA* cyl, double* out);
/// The sphere's point nearest to P: 1, or 0 when P lies within the point
/// tolerance of the centre.
int ag_sphere_point_toward(const double* P, const AG_SPHERE_DATA* sph, double* out);
