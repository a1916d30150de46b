#pragma once

/// Where a circle in space meets a plane: the two crossing points, the one
/// point where it touches, or nothing. The closed-form tests of cones and
/// cylinders against planes classify their end circles with it.
/// Threads: pure function of its arguments and the library tolerances.

/// Circle (centre C, unit axis A, radius R) against the plane through O
/// with unit normal N. 2 crossing (X1, X2 on the plane, X1 on the side of
/// A x N from the circle's nearest point to the plane), 1 touching (the
/// circle's point nearest the plane in both X1 and X2: the gap to the plane
/// is within max(point tolerance, tol^2 / (8 R))), 0 none: apart, parallel
/// planes (the sine of the angle between A and N below angleLimit), or
/// careless data (R not positive, zero axis or normal, values not finite).
/// X1 and X2 are 3 doubles each; they are written only for 1 and 2.
int ag_circle_plane_points(const double* C, const double* A, double R, const double* O,
                           const double* N, double angleLimit, double tol, double* X1, double* X2);
