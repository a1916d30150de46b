#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Families of compatible B-splines (one degree, one knot vector) fitted to
/// one or two trimming edges of a face, to an array of B-splines, to an
/// array of B-splines whose breakpoints stay in correspondence, and an
/// array of compatible B-splines refitted to the shapes of another array.
/// Every input is sampled densely (more samples the tighter the
/// tolerance), each output is fitted with knot refinement
/// (agFitRefine.h), and whenever a fit adds knots they are merged into all
/// other outputs, so the family stays compatible; the earlier outputs are
/// then refitted on the merged knots.
///
/// Outputs q: an array of count spline pointers. Given outputs (q[0] not
/// null) must share q[0]'s knots; created ones belong to the caller on
/// success and are freed (pointers cleared) on failure. Given outputs stay
/// with the caller in whatever state a failing fit left them. Nothing is
/// reported through the status hook. Threads: one thread at a time.

/// Status of every driver: 0 success; 1 bad arguments; 2 given outputs not
/// compatible; 3 a fit failed; 4 a refit failed or changed the span count.
int ag_tedges_fit_compat(AG_TEDGE** edges, double tol, int degree, AG_SPLINE** q);
/// Inputs of one dimension (else 1). Periodic inputs give periodic
/// outputs when the outputs are created.
int ag_splines_fit_compat(int count, AG_SPLINE** splines, double tol, int degree, AG_SPLINE** q);
/// Inputs of one dimension, degree and span count, without zero-length
/// spans, all periodic or none; the outputs are created with that span
/// count and each input's breakpoints land on the mean of their
/// normalised chord-length positions. 1 bad arguments or mixed inputs; 2
/// a zero-length span or differing span counts; 3, 4 as above.
int ag_splines_fit_compat_breaks(int count, AG_SPLINE** splines, double tol, AG_SPLINE** q);
/// Given compatible outputs refitted to compatible inputs on the outputs'
/// domain, at the inputs' own parameters. 1 bad arguments; 2 an input or
/// output missing or not compatible with the first; 3 the first input's
/// and output's domains differ; 4 a fit failed; 5 a refit failed or
/// changed the span count.
int ag_splines_refit_compat(int count, AG_SPLINE** splines, double tol, AG_SPLINE** q);

/// Samples per non-degenerate span (over every B-spline of the curve in
/// loop order): its length x density, clamped to [lo, 10 lo] with lo 6
/// for degrees 1 and 2, else 2 x degree. counts holds one per span.
/// Return 0.
int ag_curve_span_samples(AG_CURVE* curve, double density, int* counts);
int ag_spline_span_samples(double density, int* counts, AG_SPLINE* bs);
/// Recomputes the knots beyond both ends of a periodic spline from its
/// intervals at the other end; other splines are left alone.
void ag_spline_reset_periodic_knots(AG_SPLINE* bs);
