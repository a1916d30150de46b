#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Trimming edges, boundaries, faces and shells: accessors, the singular
/// trimming-edge test, the mapping of a 3-D edge parameter to the parameter
/// curves, the boundary's edge and parameter curves, copies that re-pair
/// twins, and the operations that swap or reverse a face's parametrisation
/// keeping its trimming consistent. Records are made through their class
/// records; the surface and topology algorithms they lean on come from the
/// service table. Threads: one thread at a time.

void* ag_tedge_pedge(AG_TEDGE* te);
AG_FACE* ag_tedge_face(AG_TEDGE* te);
void* ag_face_surface(AG_FACE* face);
void* ag_tedge_edge(AG_TEDGE* te);
AG_TEDGE* ag_tedge_next_with_edge(AG_TEDGE* te);
AG_TEDGE* ag_tedge_prev_with_edge(AG_TEDGE* te);
void* ag_ring_nth(int k, void* boundaryOrShell);

/// 0, or the collapsed side 1 (v = V0), 2 (u = U1), 3 (v = V1), 4 (u = U0).
int ag_q_te_sing(AG_TEDGE* te, int strict, double* point);

int ag_tedge_pedge_params(AG_TEDGE* te, double t, double* s, double* sTwin);
int ag_tedge_project_point(AG_TEDGE* te, const double* P, double* t, double* s, double* sTwin);

AG_CURVE* ag_boundary_edge_curve(AG_BOUNDARY* b);
AG_CURVE* ag_boundary_pcurve(AG_BOUNDARY* b);

AG_TEDGE* ag_tedge_ring_copy(AG_TEDGE* first, int takeTwinEdges);
AG_BOUNDARY* ag_boundary_ring_copy(AG_BOUNDARY* first, AG_FACE* owner, int takeTwinEdges);
AG_FACE* ag_face_copy(AG_FACE* face, int takeTwinEdges);
AG_FACE* ag_face_ring_copy(AG_FACE* first);
AG_SHELL* ag_shell_copy(AG_SHELL* shell);
AG_FACE* ag_face_from_srf(AG_SURFACE* srf);

void ag_face_swap_uv(AG_FACE* face);
int ag_face_swap_uv_flip(AG_FACE* face, int swapSurface);
int ag_face_reverse_dir(AG_FACE* face, int dir, int reverseSurface);
int ag_boundary_reverse(AG_BOUNDARY* b);
void ag_shell_flip(AG_SHELL* shell);
void ag_shell_unflip_faces(AG_SHELL* shell);
int ag_shell_remove_face(AG_SHELL* shell, AG_FACE* face);

int ag_tedge_split_at(AG_TEDGE* te, double t, int* failed);
int ag_tedge_side_span(AG_TEDGE* te);
double ag_face_gap_estimate(AG_FACE* face, double x);

// Record helpers (through the class records).
AG_TEDGE* ag_tedge_make(AG_BOUNDARY* owner, void* edge, void* pedge);
AG_BOUNDARY* ag_boundary_make(AG_FACE* owner, int btype, AG_TEDGE* ring);
AG_FACE* ag_face_make(void* srf, AG_BOUNDARY* ring);
AG_SHELL* ag_shell_make(AG_FACE* ring);
/// A new face made through its class record, linked in front of `before`
/// (after `after` when only that is given, alone when neither); every
/// boundary of the given ring gets the face as its owner. Its box is null.
AG_FACE* ag_face_new(AG_FACE* before, AG_FACE* after, AG_SHELL* owner, void* srf, int flipnorm,
                     int ftype, AG_BOUNDARY* ring);
/// Cuts the boundary out of its ring and appends it at the end of the ring
/// held by *head (it becomes the ring when that is empty); returns it.
AG_BOUNDARY* ag_boundary_move_to_ring(AG_BOUNDARY* b, AG_BOUNDARY** head);
/// The parameter box of a boundary: its class's box, else its own cached
/// box, else computed into its own box from its parameter curves; null when
/// there is none.
AG_BOX* ag_boundary_param_box(AG_BOUNDARY* b);

/// Appends te (a ring of one) to the end of a boundary's loop.
void ag_boundary_append_tedge(AG_BOUNDARY* b, AG_TEDGE* te);

/// Sets the assembly's kept box (which must exist) to the union of the
/// boxes of each part's first shell; -1 when none has a box.
int ag_assembly_set_box(AG_ASSEMBLY* assembly);
