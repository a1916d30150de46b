#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Splitting a B-spline where its projection on a direction p turns: a
/// simple knot goes wherever d^2/dt^2 (C(t) . p) vanishes strictly inside a
/// span, so that afterwards no span bends both ways along p. For a rational
/// spline the projection is the quotient N(t) / W(t) of the projected
/// numerator and the weight, and W^3 times its second derivative is tested.
/// Used to keep the pieces of plane sections convex along an axis before
/// further fitting.
/// Memory: the spline is changed in place by knot insertion; the span
/// copies are made and freed here.
/// Threads: one thread at a time.

/// Inserts a knot of multiplicity 1 at every such parameter of every span
/// (spans are visited once: knots inserted into a span are not revisited);
/// returns the number of knots inserted. Nothing for a null spline, a null
/// direction or a spline of degree below 2.
int ag_spline_split_at_dir_inflections(AG_SPLINE* bs, const double* dir);

/// Roots count the degree of the tested polynomial allows for a span of
/// degree m: m - 2, or 3 m - 2 when rational (at least 1).
int ag_dir_inflections_capacity(int m, int rational);

/// The parameters of one one-span Bezier spline where the projection's
/// second derivative vanishes strictly inside, in the span's own parameter
/// interval, in the order the root finder gives them; the span is left in
/// power form. At most capacity are written; a span whose polynomial could
/// hold more roots than capacity (see ag_dir_inflections_capacity) gives 0.
int ag_bezier_dir_inflections(AG_SPLINE* span, const double* dir, double* roots, int capacity);
