#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// Sorting, thinning and classifying the data points of a curve/curve
/// intersection ring, and the tests built on the intersection that decide
/// whether two B-splines coincide along the whole of the first.
/// Everything reads the current spline (`->bs`) of both curves.
/// Threads: one thread at a time.

/// Sorts and thins the ring, sets the overlap codes from the distances,
/// drops points farther apart than eps, then classifies; *bad as for
/// ag_ccxd_classify.
void ag_xcc_finish(AG_XCC_HEADER* xcc, int* bad);
/// Optional clean-up: drops the inner points of a run of overlap points
/// (from and to 0, neighbours overlapping towards them with both
/// perpendicular-foot flags set) that lie away from both curves' domain
/// ends, keeping the run's first and last points. Rings of fewer than three
/// points are left alone.
void ag_ccxd_thin_overlaps(AG_XCC_HEADER* xcc);
/// Optional clean-up: every point farther apart than the point tolerance is
/// moved by alternate projections between the first splines of both curves
/// while the distance falls (repeated while it falls below 3/4 of the last,
/// at most 64 rounds a point).
void ag_ccxd_refine(AG_XCC_HEADER* xcc);
/// Orders the ring and merges neighbours that ag_ccxd_same calls equal.
void ag_ccxd_sort_unique(AG_XCC_HEADER* xcc);
/// 0 when both points A and both points B agree within 1e-10 (or s and t
/// are exactly equal); else -1 when p comes after q, 1 before.
int ag_ccxd_same(const AG_CCXD* p, const AG_CCXD* q, int dim);
int ag_ccxd_from_code(double eps, double period, AG_CCXD* p, AG_CCXD* stop);
int ag_ccxd_to_code(double eps, double period, AG_CCXD* p, AG_CCXD* stop);
/// from -1 at the first knot and to -1 at the last knot of an open crvA.
void ag_ccxd_open_ends(AG_XCC_HEADER* xcc);
/// 1 when the splines coincide within tol along the whole of A running the
/// same way, -1 the opposite way, 0 otherwise; status is the inner
/// intersection's.
int ag_spline_overlap_test(AG_SPLINE* A, AG_SPLINE* B, double tol, int* status);
/// The same, with the largest deviation seen.
int ag_spline_overlap_dev(AG_SPLINE* A, AG_SPLINE* B, double tol, double* maxdev, int* status);
/// +1 or -1 when the two splines coincide over the whole length of both
/// within tol (running the same or the opposite way), else 0; status is
/// the inner tests'.
int ag_spline_pair_coincide(AG_SPLINE* A, AG_SPLINE* B, double tol, int* status);
