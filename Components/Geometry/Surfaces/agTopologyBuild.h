#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Topology objects made already linked into their rings, ring freeing,
/// the natural rectangular boundary of a surface, and the small structural
/// questions (open edges, twins, untrimmed faces, the side a parameter
/// curve runs along) that trimming, sewing and shell code ask.
///
/// Ring insertion, common to the constructors (P and Q are members of the
/// target ring or null): with P the new object goes between Q and P (Q
/// defaults to P's prev, so P alone appends at the end of P's ring); with
/// only Q it goes right after Q; with neither it is a ring of one. Objects
/// come from their class records; children given to a constructor get it
/// as their owner. Threads: one thread at a time.

AG_PART* ag_part_new(AG_PART* P, AG_PART* Q, AG_ASSEMBLY* owner, AG_SHELL* shells);
AG_SHELL* ag_shell_new(AG_SHELL* P, AG_SHELL* Q, void* owner, int outer, AG_FACE* faces);
AG_BOUNDARY* ag_boundary_new(AG_BOUNDARY* P, AG_BOUNDARY* Q, AG_FACE* owner, int btype,
                             AG_TEDGE* tedges);
/// A given twin gets the new tedge as its twin.
AG_TEDGE* ag_tedge_new(AG_TEDGE* P, AG_TEDGE* Q, AG_BOUNDARY* owner, void* edge, double e_tol,
                       int revedge, int gcon, int mono, void* pedge, double pe_tol, AG_TEDGE* twin);

/// Frees every object of a topology ring (tedges, boundaries, faces,
/// shells, parts, or B-splines), walking back along prev from the head;
/// each object leaves with its links cleared and takes what it owns with
/// it. The caller's head pointer is cleared.
void ag_ring_free_all(void** head);

/// A new outer boundary (owner null, btype 0) of four tedges along the
/// sides 0 (v min), 1 (u max), 2 (v max), 3 (u min) of the surface's
/// parameter rectangle. With withEdges the sides get their 3-D side curves
/// (none on a collapsed side); a closed direction makes side 2 (v) or 3
/// (u) the twin of side 0 or 1 without an edge of its own, running on the
/// reversed domain with revedge 1. Null for a refused surface.
AG_BOUNDARY* ag_srf_rect_boundary(AG_SURFACE* srf, int withEdges);

/// Tedges of the boundary with a twin other than themselves; *other 1
/// when one such twin belongs to another boundary.
int ag_boundary_count_twins(AG_BOUNDARY* b, int* other);
/// Tedges with an edge of their own, no twin and not on a collapsed side;
/// with firstOnly non-zero, 1 at the first one.
int ag_face_count_open(AG_FACE* face, int firstOnly);
int ag_shell_count_open(AG_SHELL* shell, int firstOnly);
/// The first tedge from the head whose 3-D edge passes through P within
/// the point tolerance: 2 at an end of the curve, 1 inside, 0 none (or an
/// error, *err set). out receives the tedge, outT the curve parameter.
int ag_boundary_point_on_edge(const double* P, AG_BOUNDARY* b, AG_TEDGE** out, double* outT,
                              int* err);
int ag_face_point_on_edge(const double* P, AG_FACE* face, AG_TEDGE** out, double* outT, int* err);
/// 1 when the boundary is exactly the surface's parameter rectangle with
/// edges ending at the surface's corners.
int ag_boundary_is_natural(AG_BOUNDARY* b, AG_SURFACE* srf);
/// 1 when the face's only boundary is an outer natural one.
int ag_face_is_untrimmed(AG_FACE* face);

/// mode 1: gcon -1 where there is no twin; 2: -1 where gcon is not -2;
/// otherwise -1 on every tedge and its twin.
void ag_face_reset_gcon(AG_FACE* face, int mode);
/// Makes the face's parameter curves monotone (*err set and nothing else
/// done when that fails), then gives every edge and parameter curve a
/// parametrisation starting at 0 (a parameter curve running against its
/// edge ends at 0); an untwinned reversed edge is turned round.
void ag_face_normalise_edges(AG_FACE* face, int* err);

/// The first side 0..3 (v = V0, u = U1, v = V1, u = U0) along which every
/// control point of the tedge's parameter curve lies within ag_eps10 of the
/// side's coordinate (or beyond it); -1 when none.
int ag_tedge_iso_side(AG_TEDGE* te, AG_SURFACE* srf);
