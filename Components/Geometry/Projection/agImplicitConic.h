#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Plane conics given by A x^2 + B x y + C y^2 + D x + E y + F = 0: their
/// geometric description, the equations of described ellipses, hyperbolas
/// and parabolas, and the B-spline arc of an implicit conic between two
/// points. Work in the plane of the first two coordinates; points and
/// directions of dimension 3 carry a third coordinate 0. No state.

/// Type (AG_CTYPE_*, 0 for none: imaginary, pairs of lines, empty) with a
/// point p and unit directions q, r: circle centre, radius l1; ellipse
/// centre, major axis q (l1) and minor r (l2); hyperbola centre, real axis
/// q (l1) and imaginary r (l2); parabola vertex, axis q pointing into the
/// parabola, focal length l1; line point and direction q.
int ag_implicit_conic_classify(double A, double B, double C, double D, double E, double F, int dim,
                               double* p, double* q, double* l1, double* r, double* l2);
/// 0 and the six coefficients, or 1 (all 0) for short or skew axes.
int ag_implicit_conic_central(const double* centre, const double* u1, double a, const double* u2,
                              double b, int hyperbola, int dim, double* coef);
/// 0, 1 for a zero axis, 2 for focal length 0 (the axis line itself).
int ag_implicit_parabola(const double* axis, const double* vertex, double f, int dim, double* coef);
/// The arc from near start to near end, or null. status: -1 a failed
/// elliptic trim, else the built arc's type when it differs from the
/// equation's, else 0.
AG_SPLINE* ag_implicit_conic_arc(double A, double B, double C, double D, double E, double F,
                                 const double* start, const double* end, int dim, int* status);
