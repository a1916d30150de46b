#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <vector>

/// Degree elevation, compatibility (same degree, clamping, rational form,
/// domain and knot vector) and merging of B-splines and curves. Rational
/// splines are combined in homogeneous form. Elevation keeps its tables in
/// fixed storage: degrees above 32 or more than 24 values per control point
/// are refused.
/// Threads: one thread at a time.

constexpr int AG_MAX_ELEVATE_DEGREE = 32;
constexpr int AG_MAX_ELEVATE_WIDTH = 24;

AG_SPLINE* ag_spline_elevate(AG_SPLINE* bs);
/// ag_spline_elevate's raise of control points given apart, on bs's knots
/// (its points are not read): cp holds bs's n + m points of `width` values
/// each, plain polynomial coordinates (any number: the points of many
/// curves on those knots side by side). The raised knots, one per node,
/// into knots and the n2 + m + 1 raised points into out, each value with
/// the bits ag_spline_elevate gives it. n2, or -1 when refused.
int ag_spline_elevate_points(AG_SPLINE* bs, int width, const double* cp, std::vector<double>* knots,
                             std::vector<double>* out);
int ag_bezier_spline_elevate(AG_SPLINE* bs);
int ag_spline_raise_degree(AG_SPLINE* bs, int d);

int ag_splines_merge_knots(AG_SPLINE* a, AG_SPLINE* b, double tol);
int ag_splines_match_multiplicity(AG_SPLINE* a, AG_SPLINE* b, double tol);
void ag_splines_average_knots(AG_SPLINE* a, double ta, AG_SPLINE* b, double tb);
int ag_splines_make_compatible(AG_SPLINE* a, double ta, AG_SPLINE* b, double tb);
int ag_splines_make_compatible_tol(AG_SPLINE* a, AG_SPLINE* b);
int ag_curve_make_compatible(AG_CURVE* curve, double tol);

void ag_curve_merge_smooth(AG_CURVE* curve);
/// A B-spline (or ring of them) holding a copy of the curve's pieces merged
/// where they meet; the caller owns it. Null for a null or empty curve.
AG_SPLINE* ag_curve_to_spline(AG_CURVE* curve);
AG_SPLINE* ag_spline_ring_merge(AG_SPLINE* first);
