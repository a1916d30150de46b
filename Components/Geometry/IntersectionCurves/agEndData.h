#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Polynomial pieces built from data at their ends: a piecewise Hermite
/// B-spline through values and derivatives at knots, end derivatives turned
/// into the control points of an existing spline, a Bezier with given
/// derivatives at both ends, and the equal-leg cubic between two points
/// with given directions (also with the directions taken from end normals).
/// Results are plain (not rational) splines through the allocation hooks;
/// nothing is changed or left behind when a null is answered.
/// Threads: any; the library's binomial table must be filled.

/// m >= 2 strictly increasing knots t, order n >= 0: the spline of degree
/// 2n + 1 (clamped ends, interior knots of multiplicity n + 1) whose
/// derivatives of order 0 .. n at t[i] are D[i][0 .. n] (dim doubles each).
/// Null for unusable counts, knots or data.
AG_SPLINE* ag_spline_hermite(int m, int n, int dim, const double* t, const double* const* const* D);

/// The k derivatives 0 .. k-1 at the spline's start (atEnd 0) or end (1)
/// made into its first (last) k control points. V holds the derivatives
/// (dim doubles each) and gets the replaced control points back; null V
/// reads the derivatives from those control points and writes the result
/// in place. 0, or 1 (nothing changed) for a rational spline, k outside
/// 1 .. degree + 1 or a spline with too few control points.
int ag_spline_end_derivs_to_cvs(AG_SPLINE* bs, int k, double** V, int atEnd);

/// A Bezier of degree d with derivatives 0 .. k-1 given at both ends
/// (start[i], end[i]: dim doubles each; when k = d + 1 the end data is
/// not used). Into bs when given (it must have degree d, dimension dim,
/// one span and not be rational, and k <= d + 1), else a new one on
/// [0, 1]. Null when the data does not fit.
AG_SPLINE* ag_bezier_from_end_derivs(AG_SPLINE* bs, const double* const* start,
                                     const double* const* end, int k, int d, int dim);

/// The cubic Bezier on [0, 1] from P0 leaving along T0 to P3 arriving
/// along T1 whose three legs have one length L (for unit directions); null
/// when no positive L exists.
AG_SPLINE* ag_cubic_equal_legs(const double* P0, const double* T0, const double* P3,
                               const double* T1, int dim);
/// The equal-leg cubic from A to B whose end directions are the chord made
/// perpendicular to the end normals NA, NB (3-D); status 1 and null when
/// the chord or a direction has no length or no cubic exists.
AG_SPLINE* ag_cubic_normals_chord(const double* A, const double* B, const double* NA,
                                  const double* NB, int* status);
