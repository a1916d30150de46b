#pragma once

#include "Components/Geometry/Objects/agObjectRecords.h"

/// The plate `AG_PLATE` (class 32): a frame, a thickness, boundary loops of
/// line and arc segments in the frame's plane and an optional exact
/// representation. A plate point (x, y) lies at P00 + x X / |X| + y Y / |Y|
/// (X = P10 - P00, Y = P01 - P00), moved by -shift N along the unit normal
/// N = X x Y / |X x Y|. Transforms first undo the shift, then move the
/// frame; the boundaries, in plate coordinates, never change.
/// Threads: one thread at a time.

struct AG_CLASS_RECORD;
AG_CLASS_RECORD** ag_plate_register(AG_CLASS_RECORD** table);

/// The unit normal into N; -1 (N zero) for a null plate or parallel or zero
/// axes.
int ag_plate_normal(AG_PLATE* plate, double* N);
/// Copies the frame into whichever outputs are given; -1 for a null plate.
int ag_plate_frame(AG_PLATE* plate, double* P00, double* P10, double* P01);
/// Number of boundaries; 0 for a null plate.
int ag_plate_boundary_count(AG_PLATE* plate);
/// Boundary i; null outside 0 .. count - 1 or without an array.
AG_PLATE_BOUNDARY* ag_plate_boundary(AG_PLATE* plate, int i);
/// Moves the frame by -x N and adds x to shift; -1 without a normal.
int ag_plate_shift(double x, AG_PLATE* plate);
/// A new closed (open when the last type is 0) 3-D curve of boundary i,
/// one piece per line and per arc (an arc that cannot be made becomes two
/// lines through its midpoint), piece h on [h, h + 1]; null when the
/// boundary, the frame or the normal is missing or a piece cannot be made.
AG_CURVE* ag_plate_boundary_curve(AG_PLATE* plate, int i);

/// Number of points of a boundary: the sum of its types, one more when the
/// last type is 0; 0 for a null boundary or one without types.
int ag_plate_boundary_points(const AG_PLATE_BOUNDARY* b);
/// A new boundary of n segments with copies of the types and of the
/// 2 x ag_plate_boundary_points doubles of points; null for n < 1 or null
/// arrays.
AG_PLATE_BOUNDARY* ag_plate_boundary_new(int n, const unsigned char* types, const double* points);
/// Frees the points, the types and the record; clears the reference.
void ag_plate_boundary_free(AG_PLATE_BOUNDARY** b);
