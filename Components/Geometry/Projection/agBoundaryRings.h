#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Boundaries moved between rings (a face's boundaries, a pool of spare
/// boundary records), their parameter curves made monotone before the
/// point-in-face tests, probe points beside a boundary, the nesting test of
/// two boundary loops and the test whether a loop is exactly its surface's
/// parameter rectangle. Threads: one thread at a time.

/// A boundary holding the loop of first: the pool's first boundary (box
/// reset, owner cleared, unlinked into a ring of its own), or a new one
/// with btype -1 when the pool is empty.
AG_BOUNDARY* ag_boundary_take(AG_TEDGE* first, AG_BOUNDARY** pool);
/// Unlinks b from its ring and puts it before the destination's first
/// member (or makes it the destination ring).
void ag_ring_move(AG_BOUNDARY* b, AG_BOUNDARY** dest);
/// Takes b out of the ring headed by source (unchanged head when b is not a
/// member), clears its tedge loop and moves it into *dest; the source
/// ring's new head (null when it became empty).
AG_BOUNDARY* ag_ring_move_from(AG_BOUNDARY* b, AG_BOUNDARY* source, AG_BOUNDARY** dest);
/// Frees every boundary of the ring, their loops detached first (not
/// freed); the reference becomes null.
void ag_boundary_ring_free(AG_BOUNDARY** ring);

/// Makes every tedge with mono 0 monotone on the face's surface: the
/// number treated (0 and stop when *status is set).
int ag_boundary_make_mono(AG_BOUNDARY* b, int* status);
int ag_face_make_mono(AG_FACE* face, int* status);
void ag_face_set_edge_tols(AG_FACE* face, double e_tol, double pe_tol);
/// Non-zero knot intervals of all the boundary's parameter B-splines.
int ag_boundary_pedge_span_count(AG_BOUNDARY* b);
/// A point just left (right) of the boundary's first tedge, at the middle
/// of its first span; 0, or -1 when there is no usable first span.
int ag_boundary_probe_left(double* uv, AG_BOUNDARY* b);
int ag_boundary_probe_right(double* uv, AG_BOUNDARY* b);
/// 1 when loop a lies inside loop b, else 0 (also when *status is set).
int ag_boundary_inside(AG_BOUNDARY* a, AG_BOUNDARY* b, int* status);
/// 1 (-1) when the four tedges are the sides of the surface's parameter
/// rectangle forward (all reversed) with every pe_tol 0; 2 (-2) with some
/// pe_tol non-zero; else 0.
int ag_boundary_is_rect(AG_BOUNDARY* b);
