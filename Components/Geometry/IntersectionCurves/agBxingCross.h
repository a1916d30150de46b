#pragma once

#include "Components/Geometry/IntersectionCurves/agBxing.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

/// Crossings of a curve lying on a face with the face's trimming edges, as
/// rings of boundary crossing records (agBxing.h): the curve is known as a
/// 3-D curve and as a (u, v) curve of the face's surface sharing one
/// parameter; each edge is intersected both ways, the intersection lists
/// cleaned (seam duplicates, overlaps, curve and edge ends), and the points
/// turned into records sorted along the (u, v) curve. Also the inside /
/// outside classification of the gaps between records and the snapping of
/// a record onto its edge's end.
/// Failures of evaluations and projections drop the affected point (or
/// the edge's crossings); nothing goes through the status hook.
/// Threads: one thread at a time.

/// The ring of crossings of the curve (pcurve and/or the 3-D curve) with
/// one trimming edge within x; null when there is none or the inputs do
/// not allow the test.
AG_BXING* ag_tedge_xcurve_crossings(AG_CURVE* pcurve, AG_CURVE* curve, AG_TEDGE* te, double x);
/// The merged ring of the 3-D and the parameter-space intersections (either
/// header may be null).
AG_BXING* ag_bxings_from_xcc(AG_TEDGE* te, AG_XCC_HEADER* xcc3, AG_CURVE* curve,
                             AG_CURVE* pcurve, AG_XCC_HEADER* xccp);
/// One record for a data point (mode 0 from the 3-D intersection, 1 from the
/// parameter-space one) appended to *ring; 1, or 0 when skipped.
int ag_bxing_from_xcc_point(AG_BXING** ring, AG_CURVE* curve, AG_CURVE* pcurve, int mode,
                            double eps, AG_CCXD* p, AG_TEDGE* te);
/// Cleans the data points of an intersection in place; end is 0, or for a
/// closed edge -1 / 1 (which seam duplicate to drop).
void ag_xcc_clean(int end, AG_XCC_HEADER* xcc);
/// 1 when curve A's point at s projects onto curve B (from t) within dist.
int ag_xcc_on_both(double s, double t, double dist, AG_CURVE* B, AG_CURVE* A);
/// The (u, v) tolerance matching the 3-D tolerance x on the surface; *flag
/// 1 when no scaling could be derived.
double ag_pcurve_tol_from_3d(AG_CURVE* pcurve, AG_SURFACE* srf, double x, int* flag);
/// Sets the inside (1) / outside (-1) status of each gap not along the
/// boundary; 0, -2 when a gap stayed undecided, -1 for fewer than two
/// records.
int ag_bxing_ring_classify(AG_BXING* ring, AG_CURVE* pcurve, AG_FACE* face);
/// Moves a record lying at an end of its edge exactly onto that end.
void ag_bxing_snap_tedge_end(AG_BXING* rec, double x);
