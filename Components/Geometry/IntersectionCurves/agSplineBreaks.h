#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Steps of moving B-splines onto common breakpoints and refitting them
/// there: overwriting a spline's breakpoints, copying control points
/// between splines of one node layout, measuring and splitting the drift
/// at breakpoints, refitting a spline so that it follows a reference of the
/// same span structure, and giving a set of splines the union of their
/// breakpoints.
///
/// A breakpoint is a distinct knot from `node0` to `noden`. The target of
/// a refit is a copy of its reference whose breakpoints were moved, so the
/// two node lists are walked in step. Everything works in place on the
/// splines given; work arrays are owned and freed here.
/// Threads: one thread at a time (evaluation moves the splines' `node`).

/// Every spline receives, as a simple knot, each breakpoint of the others
/// that it lacks (beyond the parameter tolerance). All share the first
/// spline's domain.
void ag_splines_union_breaks(int count, AG_SPLINE** splines);
/// Writes breaks (one value per breakpoint) into the spline's breakpoints;
/// a periodic spline's knots beyond its ends follow. 1 when some knot moved
/// by more than the parameter tolerance, else 0.
int ag_spline_set_breaks(const double* breaks, AG_SPLINE* bs);
/// Copies the span count + degree control points of source into target
/// (the width of source: its dimension, plus the weight when rational).
void ag_spline_copy_cvs(AG_SPLINE* source, AG_SPLINE* target);
/// Largest distance between input at its own breakpoints 1 .. n - 1 (and n
/// for a periodic input) and target at params[i]; -1 when there is none.
double ag_spline_break_dev(AG_SPLINE* input, const double* params, AG_SPLINE* target);
/// Where input at its breakpoint i and target at params[i] are more than
/// tol apart, the spans on both sides of that breakpoint are halved in
/// target and at the same places in reference (a span shared by two
/// drifting breakpoints once); then reference's control points are copied
/// into target.
void ag_spline_pair_split_dev(AG_SPLINE* target, AG_SPLINE* reference, AG_SPLINE* input,
                              const double* params, double tol);
/// Samples per non-degenerate span, in span order: its length x density,
/// clamped to [lo, 100 lo] with lo 6 for degrees 1 and 2, else 2 x degree.
/// counts holds at least the span count. Returns 0.
int ag_spline_span_samples_fine(double density, int* counts, AG_SPLINE* bs);
/// Refits target's control points so that target follows reference within
/// tol, sampling reference densely and meeting target with the normal
/// plane of each sample. Spans where a sample misses, runs backwards or
/// finds no crossing near the last one (a target too coarse to follow the
/// reference there, as a loose tolerance leaves it) get a knot in their
/// middle, in both splines, and the sample stays out of the fit. 1 within
/// tolerance, 0 not, -1 the reference could not be evaluated, -2 the
/// least-squares fit failed (target keeps its control points).
int ag_spline_refit_to_curve(AG_SPLINE* target, AG_SPLINE* reference, double tol);
