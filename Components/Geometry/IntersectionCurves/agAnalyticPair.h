#pragma once

#include "Components/Geometry/Projection/agSrfAnalytic.h"

/// How two planes, two cylinders, or a plane and a cylinder relate,
/// decided in closed form from their analytic descriptions before any
/// general intersection: coincident, apart, tangent along a line, cut in
/// lines, a circle or an ellipse, or the general case, with the data of
/// the simple answers. Careless data (a radius or length not positive, a
/// zero axis or normal, values not finite) relates to nothing (0), or
/// fails (-1) where failure is an answer.
/// Threads: pure functions of their arguments, the cached descriptions
/// and the library tolerances.

/// Two planar surfaces: 2 coincident (dist, the largest distance of either
/// patch's corner points from the other plane, below tol), 0 parallel
/// apart or neither patch reaching across the other's plane, 1 cut along
/// the line through P with unit direction D, -1 no plane description or a
/// degenerate line.
int ag_plane_pair_test(AG_SURFACE* A, AG_SURFACE* B, double tol, double* P, double* D, double* dist,
                       int* status);

/// Two finite cylinders. 0 apart (or one inside the other); 6 coincident
/// (dev the axis distance plus the radius difference); parallel axes: 3 or
/// 4 an inner tangent line P-Q, 4 or 3 an outer tangent line P-Q (the
/// numbers follow whether the senses agree), 5 two lines P-Q along R and
/// S-T along U; crossing axes: 1 general, 2 one tangent point V.
int ag_cyl_pair_test(const AG_CYLINDER_DATA* A, const AG_CYLINDER_DATA* B, double tol, double* P,
                     double* Q, double* R, double* S, double* T, double* U, double* V, double* dev);

/// 1 when both surfaces are cones on one axis that agree along their common
/// extent within tol (dev the larger of the axis offset plus radius
/// difference at the two ends of that extent), else 0.
int ag_cone_pair_coincide(int* status, AG_SURFACE* A, AG_SURFACE* B, double tol, double* dev);
/// 1 when both surfaces are tori with parallel axes whose centres and radii
/// agree within tol (dev the sum of the differences), else 0.
int ag_torus_pair_coincide(AG_SURFACE* A, AG_SURFACE* B, int* status, double tol, double* dev);

/// A plane and a finite cylinder. 0 apart; axis parallel to the plane: 3
/// or 4 a tangent line P-Q along R, 5 two lines P-Q along R and S-T along
/// U; otherwise V the axis' point on the plane (or the nearer end's foot)
/// with 2 a circle, 1 an ellipse; -1 a degenerate line.
int ag_plane_cyl_test(const AG_PLANE_DATA* pl, const AG_CYLINDER_DATA* C, double tol, double* P,
                      double* Q, double* R, double* S, double* T, double* U, double* V);

/// An end circle of a cone (centre C, radius rho, on the cone's unit axis)
/// against the plane through O with unit normal n, f the centre's signed
/// distance from the plane. Parallel to the plane (|axis . n| > 1 - s^2 /
/// 2): 1 above (f > tol), 2 below, 0 in the plane. Otherwise: 5 crossing
/// (the two points in M[0..2] and M[3..5]), 4 touching from above or 6 from
/// below (the point in both halves of M), 3 wholly above, 7 wholly below;
/// -1 where the side cannot be told (a touching or missing circle whose
/// centre lies within tol of the plane) or for careless data.
int ag_cone_end_circle_test(const double* C, double rho, double tol, double s, double* M,
                            const double* axis, const double* n, const double* O);

/// A plane and a finite cone. -1 both radii below tol, a failed unit
/// direction, or careless data; 0 apart (both ends wholly on one side);
/// axis normal to the plane: 2 the circle about V, 8 the apex V; the plane
/// through the apex: 8 touching there only, 5 or 6 one generator P-Q along
/// R (the number follows the side against the cone's sense), 7 two
/// generators P-Q along R and S-T along U; 9 an end circle touching the
/// plane at V with the other end free; otherwise a conic about V: 1
/// ellipse, 3 parabola, 4 hyperbola.
int ag_plane_cone_test(const AG_PLANE_DATA* pl, const AG_CONE_DATA* K, double tol, double* P,
                       double* Q, double* R, double* S, double* T, double* U, double* V);
