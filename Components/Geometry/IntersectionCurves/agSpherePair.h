#pragma once

#include "Components/Geometry/Projection/agSrfAnalytic.h"

/// How a sphere relates to another sphere, to a finite cylinder and to a
/// plane, decided in closed form from the analytic descriptions before any
/// tracing: coincident, apart, touching in a point or along a circle, or
/// cutting in one or two circles, with the data of that answer. A further
/// test says whether a circle on a sphere is one of its own parameter
/// lines (a latitude or a meridian through both poles), so callers can
/// represent it exactly as an iso curve.
/// Careless data (a radius or length not positive, a zero axis, values not
/// finite) relates to nothing: the result 0.
/// Threads: pure functions of their arguments and the library tolerances.

/// Two spheres: 4 coincident (deviation below tol), 0 concentric with
/// different radii or one inside the other without contact, 1 apart,
/// 2 touching from inside and 3 from outside (P the touching point; also
/// for a cut circle that shrank below the point tolerance), 5 a cut circle
/// (P its centre, N its unit normal, radius; N = B's centre direction,
/// negated when the senses are equal). The iso classes of the circle on A
/// and on B (ag_sphere_circle_iso) are written for 5, else 0.
int ag_sphere_pair_test(const AG_SPHERE_DATA* A, const AG_SPHERE_DATA* B, double tol, double* dev,
                        double* P, double* N, double* radius, int* isoA, int* isoB);
/// The same test under the name the surface intersection engine uses.
int ag_sphere_sphere_classify(const AG_SPHERE_DATA* A, const AG_SPHERE_DATA* B, double tol,
                              double* gap, double* P, double* N, double* radius, int* isoA,
                              int* isoB);

/// A finite cylinder and a sphere. P is first the foot of the sphere's
/// centre on the axis. 0 no contact; 1 a general intersection; 2 a tangent
/// point R (outside, or the sphere inside touching the wall); centre on
/// the axis with equal radii: 3 a tangent circle at P with equal senses, 4
/// with opposite senses; centre on the axis with the larger sphere: two
/// cut circles at P and Q along the axis (the larger position first with
/// equal senses, the smaller first otherwise), 7 both within the
/// cylinder's length, 5 only P, 6 only Q.
int ag_cyl_sphere_test(const AG_CYLINDER_DATA* C, const AG_SPHERE_DATA* S, double tol, double* P,
                       double* Q, double* R);

/// A circle on the sphere in the plane through P with unit normal N: 2 a
/// latitude (the plane normal to the pole axis within the angle sine s),
/// 3 a meridian (both poles within tol of the plane), 1 any other circle.
int ag_sphere_circle_iso(const AG_SPHERE_DATA* S, const double* P, const double* N, double tol,
                         double s);

/// A plane (type 1 or 21) and a sphere (type 4): the centre cell gets the
/// foot of the sphere's centre on the plane, the radius cell the section
/// circle's radius (0 unless a circle). 0 no section, 4 a tangent point,
/// for a circle its iso class (1, 2, 3 as ag_sphere_circle_iso).
int ag_plane_sphere_section(const AG_SRF_ANALYTIC* plane, const AG_SRF_ANALYTIC* sphere, double tol,
                            double* centre, double* radius);
