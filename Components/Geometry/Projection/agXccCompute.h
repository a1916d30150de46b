#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

struct AG_CRV_TREE_NODE;

/// Curve/curve intersection within a distance tolerance into the ordered
/// data-point ring of an `AG_XCC_HEADER`. Two single-spline curves go to
/// the segment and circle cases first; other pairs are compared by
/// descending the lazy trees of both curves, each pair of leaf spans handed
/// to those cases and, when they decline, to the general span/span search.
/// Every point is inserted in order; a repeat is merged into the stored
/// one.
///
/// Status of `ag_xcc_compute`: 0 success (also for identical objects or
/// curves apart); 1 the form of a curve cannot be determined; 2 the segment
/// and circle cases raised their flag; 3 a span pair reported an error (the
/// walk goes on and the points found stay); 4 the dimensions differ.
/// `eps` at or below 0 (or not a number) reads the point tolerance and is
/// written back. The header references the curves and owns the ring.
/// Threads: one thread at a time.

AG_XCC_HEADER* ag_xcc_new(AG_CURVE* crvA, AG_CURVE* crvB, double eps, AG_CCXD* ring);
void ag_xcc_free(AG_XCC_HEADER** xcc);
void ag_xcc_compute(AG_XCC_HEADER* xcc, int* status);
void ag_xcc_subdivide(AG_XCC_HEADER* xcc, int* flag);
/// flag 1: the special cases raised their flag; 2: the span search failed
/// or was stopped.
void ag_xcc_span_pair(AG_CRV_TREE_NODE* A, AG_CRV_TREE_NODE* B, AG_XCC_HEADER* xcc, int dim,
                      int* flag);
/// Makes the knot flags and overlap codes of neighbours at one place agree.
void ag_xcc_spread_flags(AG_XCC_HEADER* xcc);

/// General intersection of two one-span splines within tol into *ring
/// (ordered along SA, overlap codes set): status 0; 1 when the spans share
/// an end at which one of them has all its control points (nothing to
/// decide the sides with); 2 when the search ran out of steps or was
/// stopped (the ring is then freed).
void ag_span_span_intersect(AG_SPLINE* SA, AG_SPLINE* SB, double tol, AG_CCXD** ring, int* status);
/// Side of a spline's control polygon against the plane through M with
/// normal n, the first (skip -1) or last (skip 1) control point left out:
/// 1 or -1 all on that side, 0 mixed or touching (or a custom evaluator,
/// whose polygon says nothing), -2 no control point counted.
int ag_polygon_side(const double* M, const double* n, AG_SPLINE* bs, int skip);
/// Two spans meeting at a common end (within 1/100 of the point tolerance)
/// whose control polygons leave it on opposite sides of a plane meet only
/// there: 1 with *ring the one point (from -1, to 1 at A's start; from 1,
/// to -1 at A's end); -1 undecided (the directions away from the end less
/// than 90 degrees apart, or the polygons not separated); 0 no common end.
/// *status 1 (answer 0) when a span's control points all lie on the end.
int ag_span_span_common_end(AG_SPLINE* SA, AG_SPLINE* SB, AG_CCXD** ring, int* status);
/// The same under the name the face code uses.
void ag_bez_pair_intersect(AG_SPLINE* SA, AG_SPLINE* SB, double tol, AG_CCXD** ring, int* status);
