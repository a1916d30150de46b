#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The trimming entries under the names and argument orders their callers
/// use (the kernel's service table, the surface and face code), each a thin
/// adapter onto the routine that does the work, and the filling of the
/// kernel's service table with them. Threads: start-up for the
/// registration; the entries as their targets.

AG_BOUNDARY* ag_srf_domain_boundary(AG_SURFACE* srf, int withEdges);
void ag_face_normalize_edges(AG_FACE* face, int* status);
int ag_face_is_whole_srf(AG_FACE* face);
int ag_boundary_twin_count(AG_BOUNDARY* b, int* other);
/// The crossings of the iso-line u = t (v = t) with the face's boundaries
/// as a one-dimensional list, and the stretches where the line runs along
/// a boundary (or touches it and turns back) as consecutive pairs.
void ag_face_iso_u_crossings(double t, AG_FACE* face, AG_CP_LIST** crossings, AG_CP_LIST** overlaps,
                             int* status);
void ag_face_iso_v_crossings(double t, AG_FACE* face, AG_CP_LIST** crossings, AG_CP_LIST** overlaps,
                             int* status);
/// Makes the parameter curves of the run first..last monotone.
void ag_tedge_make_mono(AG_TEDGE* first, AG_TEDGE* last, AG_SURFACE* srf, int* status);

/// Fills the kernel's service table with the trimming entries.
void ag_trim_register_services();
