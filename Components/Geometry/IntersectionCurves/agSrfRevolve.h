#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Surfaces of revolution and the analytic primitives (cylinder, cone,
/// sphere, torus) as B-spline surfaces: a profile curve turned about an
/// axis (point A, direction U) by a circle of the plane mapped around it.
/// With a tolerance of 0 or less the circles are exact (rational) and the
/// primitives get their analytic type (2 cylinder, 3 cone, 4 sphere, 5
/// torus; 6 for a general revolution); with a positive tolerance the
/// circles are non-rational approximations within it and the type stays 0.
/// With swap set u follows the turn and v the profile, else the other way
/// round. Results are new 3-D surfaces owned by the caller; the profile is
/// not changed. Status 0 on success; the other codes per function.
/// Threads: one thread at a time.

/// The axis of a revolution: a point and a unit direction.
struct AG_REVOLVE_AXIS {
    double A[3];
    double U[3];
};

/// Maps profile control point p and plane-circle control point (x, y) to
/// F + x (U x R) + y R, with F the foot of p on the axis (data) and R = p - F.
int ag_srf_revolve_eval(void* data, const double* p, const double* c, double* out);

/// A full turn. Status 1 the circle failed, 2 its approximation failed, 3
/// the profile lies on the axis (within the point tolerance: it sweeps no
/// surface).
AG_SURFACE* ag_srf_revolve(AG_SPLINE* profile, const double* A, const double* U, int swap,
                           double tol, int* status);
/// The turn from angle start to end (radians, measured from the profile,
/// right-handed about U). The normal points the way the full turn's does:
/// with swap set u runs from start to end, else v runs from end to start.
/// Status 3 the profile lies on the axis (checked first), else 1 the arc
/// failed, 2 the surface failed, or the approximation's own status when it
/// failed.
AG_SURFACE* ag_srf_revolve_angles(AG_SPLINE* profile, const double* A, const double* U,
                                  double start, double end, int swap, double tol, int* status);

/// The cone (or cylinder when r1 = r2) about P -> Q with radius r1 at P and
/// r2 at Q. Null when P and Q coincide (the axis has no direction).
AG_SURFACE* ag_srf_cone_cyl_tol(const double* P, const double* Q, double r1, double r2, double tol,
                                int* status);
AG_SURFACE* ag_srf_cone_cyl(const double* P, const double* Q, double r1, double r2, int* status);
AG_SURFACE* ag_srf_cylinder(const double* P, const double* Q, double r, int* status);
/// Sphere about C. Status 1 radius below epsilon, 3 approximation failed.
AG_SURFACE* ag_srf_sphere_tol(const double* C, double r, double tol, int* status);
AG_SURFACE* ag_srf_sphere(const double* C, double r, int* status);
/// Torus about C with axis direction Ax, major radius R and minor r.
/// Status 1 a radius below epsilon, 2 zero axis, 3 tube circle failed, 4
/// approximation failed, 5 revolution failed.
AG_SURFACE* ag_srf_torus_tol(const double* C, const double* Ax, double R, double r, double tol,
                             int* status);
AG_SURFACE* ag_srf_torus(const double* C, const double* Ax, double R, double r, int* status);

/// A full turn whose circle is one non-rational quartic of twelve spans
/// through the unit circle's points at angle, angle + 2 pi / 3 and angle +
/// 4 pi / 3; typed as a general revolution. Status 1 the circle failed.
AG_SURFACE* ag_srf_revolve_seam(AG_SPLINE* profile, const double* A, const double* U, double angle,
                                int swap, int* status);
/// The zone of the sphere about C of radius r: its profile the arc in the
/// plane of the axis Ax and the point P, from angle b to c measured from
/// Ax; turned from angle e to d. Status 1 radius below epsilon, 2 zero
/// axis, 3 profile arc failed, 4 approximation failed, 5 revolution failed.
AG_SURFACE* ag_srf_sphere_zone_tol(const double* C, double r, const double* Ax, const double* P,
                                   double b, double c, double d, double e, double tol, int* status);
AG_SURFACE* ag_srf_sphere_zone(const double* C, double r, const double* Ax, const double* P,
                               double b, double c, double d, double e, int* status);
/// The zone of the torus about C with axis Ax and radii R, r: the tube arc
/// in the plane of the axis and P from angle e to f (measured from the
/// direction away from the axis), turned from angle c to d. Status 1 a
/// radius below epsilon, 2 zero axis, 3 no radial direction, 4 tube arc
/// failed, 5 approximation failed, 6 revolution failed.
AG_SURFACE* ag_srf_torus_zone_tol(const double* C, const double* Ax, double R, double r,
                                  const double* P, double c, double d, double e, double f,
                                  double tol, int* status);
AG_SURFACE* ag_srf_torus_zone(const double* C, const double* Ax, double R, double r,
                              const double* P, double c, double d, double e, double f,
                              int* status);
