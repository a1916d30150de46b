#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Trimmed faces from curves: boundaries of a face built from 3-D curves
/// (projected onto its surface) or from a 3-D curve with its parameter
/// curve, the outer boundary replaced and holes added with a loop-
/// orientation check, a whole face from a surface and parameter-space
/// curves, the surface shrunk and re-parametrised to its trimmed region, a
/// trimming edge split at a parameter, an assembly's box, and the parts of
/// an iso-parameter curve that lie inside a face. Projection, fitting,
/// orientation and boundary crossings come from the service table.
/// Status words are written through the caller's pointer; 0 is success.
/// Threads: one thread at a time.

/// Parameter-interval list entry: a parameter with the state before and
/// after it (-1 outside the face, 1 inside, 0 along its boundary, 2 end of
/// the curve's domain), in a ring held by its head.
struct AG_IVL {
    double t;
    int before;
    int after;
    AG_IVL* next;
    AG_IVL* prev;
};

void ag_assembly_box_update(AG_ASSEMBLY* assembly);

/// An unattached boundary on F's surface (btype -2 when its loop closes,
/// -1 otherwise), or a ring of such boundaries, one per spline, when the
/// curve's splines do not join; null on failure.
AG_BOUNDARY* ag_boundary_from_curve(AG_CURVE* C, AG_FACE* F, double etol, double ptol, int* status);
/// An outer boundary (btype 0) owned by F from a 3-D curve and its matching
/// parameter curve (both copied); null with the flag set to 1 on failure.
AG_BOUNDARY* ag_boundary_from_curves(AG_FACE* F, AG_CURVE* C3, AG_CURVE* C2, double etol,
                                     double ptol, int* failed);

/// 0 done; 1 twin edges or orientation failure; 2 the boundary turns
/// clockwise (a given boundary is left to the caller).
int ag_face_set_outer_boundary(AG_FACE* face, AG_BOUNDARY* b);
int ag_face_set_outer_from_curve(AG_CURVE* C, AG_FACE* face, double etol, double ptol, int* status);
/// 0 done; 1 orientation failure; 2 the boundary turns counter-clockwise;
/// 3 missing face, boundary or outer boundary.
int ag_face_add_inner_boundary(AG_FACE* face, AG_BOUNDARY* b);
int ag_face_add_inner_from_curve(AG_CURVE* C, AG_FACE* face, double etol, double ptol, int* status);
/// Status 1 when the face has no outer boundary of its own, 2 when its
/// trimming edges have twins on other boundaries.
void ag_face_untrim_outer(AG_FACE* face, int* status);
/// A new face on S (which it takes over) trimmed by k parameter-space
/// curves: the first the outer boundary, the others holes. The face is
/// returned whatever the status: 1 a curve could not be mapped onto S, 2 the
/// outer boundary could not be built, 3 a boundary could not be attached, 4
/// a hole could not be built.
AG_FACE* ag_face_from_curves(AG_SURFACE* S, int k, AG_CURVE* const* curves, double etol,
                             double ptol, int shrink, int* status);
void ag_face_shrink_surface(AG_FACE* face, int uMargin, int vMargin);
int ag_face_shrink_and_reparam(AG_FACE* face);
/// Re-parametrises the surface in u (direction 0) or v (1) onto [a, b] and
/// maps the trimming curves; 1 done, 0 for a null face or an empty range.
int ag_face_reparam(AG_FACE* face, double a, double b, int direction);
/// Splits the trimming edge at edge parameter t; returns the new trimming
/// edge (holding the edge piece before t), null with the status set on
/// failure.
AG_TEDGE* ag_tedge_split(double t, AG_TEDGE* te, int* status);

/// The parts of the iso-parameter curve at t (direction 0 constant u, 1
/// constant v) inside the face, in one curve with gaps between its splines;
/// null when there are none.
AG_CURVE* ag_face_iso_curve(double t, AG_SURFACE* srf, AG_FACE* face, int direction, int* status);
AG_CURVE* ag_face_iso_u_direct(double t, AG_SURFACE* srf, AG_FACE* face, int* status);
AG_CURVE* ag_face_iso_v_direct(double t, AG_SURFACE* srf, AG_FACE* face, int* status);

/// A new entry after rec, or, without one, in front of the head (it then
/// becomes the head).
AG_IVL* ag_ivl_insert(double t, int before, int after, AG_IVL** head, AG_IVL* rec);
void ag_ivl_free(AG_IVL** head);
void ag_ivl_merge_overlap(double a, double b, AG_IVL** head);
/// The list of an iso-line on [t0, t1] from its boundary crossings and the
/// stretches where it runs along the boundary.
void ag_ivl_build(const AG_CP_LIST* crossings, const AG_CP_LIST* overlaps, double t0, double t1,
                  AG_IVL** head);
/// Cuts the curve (taken over) into the pieces the list marks inside or on
/// the boundary; null when there are none.
AG_CURVE* ag_ivl_cut_curve(AG_IVL* head, AG_CURVE* curve);
