#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_CCXD;

/// Imprinting a 3-D curve that lies on a face's surface: where the curve
/// crosses the face's trimming edges (cuts), which pieces between cuts lie
/// inside the face, on its boundary or outside, and a chain of new trimming
/// edges for every inside piece whose ends coincide with the face's
/// tedges. `ag_face_imprint_curve` then splices the chains into the face
/// (agFaceSurgery.h), splitting it where a chain closes a region.
///
/// Cut records come from the library's allocation hook; a ring owns the
/// chains of its records and is freed with `ag_face_cut_ring_free`.
/// Failures report through the status hook: 6189 building chains (detail 1
/// cuts, 2 snapping, 3 chain construction) and 7449 evaluating a tedge
/// while snapping (unit 904); 6958 cutting a tedge (detail 1 parameter
/// outside the edge, 2 no edge; unit 909); severity 2 throughout.
/// Threads: one thread at a time.

/// One crossing of the curve with a face tedge (or one of the curve's two
/// ends), in a ring sorted by increasing t.
struct AG_FACE_CUT {
    AG_FACE_CUT* next;
    AG_FACE_CUT* prev;
    double t;        ///< parameter on the imprinted curve
    double s;        ///< parameter on the crossed tedge's 3-D edge
    AG_TEDGE* tedge; ///< the crossed tedge, null for the curve's ends
    double gap;      ///< distance between curve and edge at the crossing
    /// Class of the piece from this record to the next: 0 inside, 1 on the
    /// boundary, 2 outside (while crossings are collected: 1 when the two
    /// curves run together after the crossing).
    int cls;
    AG_BOUNDARY* chain; ///< the chain of an inside piece, owned, or null
};

/// Imprints the curve: chains, then their splicing into the face's ring.
/// Returns the number of faces split off, -1 when nothing changed at all,
/// 0 with *status set on a failure.
int ag_face_imprint_curve(AG_FACE* face, AG_CURVE* curve, double tol, double tol2, int* status);
/// The cut ring with a chain on every inside piece; null when the curve's
/// form cannot be found, the ring is empty, or on a failure (*status set).
/// With refine the cuts are snapped onto the tedges first.
AG_FACE_CUT* ag_face_curve_chains(AG_FACE* face, AG_CURVE* curve, double tol, double tol2,
                                  int refine, int* status);
/// The cut ring with classes.
AG_FACE_CUT* ag_face_curve_cuts(AG_FACE* face, AG_CURVE* curve, double tol, int* status);
/// Merges one tedge's crossing points (curve first, edge second) into the
/// ring that starts at `ring`; *pos is the search start and is moved.
void ag_face_cut_add_points(AG_CURVE* curve, AG_CCXD* points, double tol, AG_FACE_CUT* ring,
                            AG_FACE_CUT** pos, AG_TEDGE* tedge);
/// A new record linked after Q and before P (a null side links the record
/// to itself); null when storage fails.
AG_FACE_CUT* ag_face_cut_new(AG_FACE_CUT* P, AG_FACE_CUT* Q, double t, double s, AG_TEDGE* tedge,
                             double gap, int cls);
/// Frees every record with its chain; clears the pointer.
void ag_face_cut_ring_free(AG_FACE_CUT** ring);
/// Snaps every crossing onto its tedge (the curve is reshaped there).
void ag_face_cuts_snap(AG_CURVE* curve, AG_FACE_CUT* ring, double tol, int* status);
/// When *cutTedge is tedge and s lies beyond one end of its 3-D edge's
/// domain, *cutTedge becomes the neighbour continuing the edge that way.
void ag_face_cut_shift(AG_TEDGE* tedge, AG_TEDGE** cutTedge, double s);
/// Makes the 3-D edge pass through the surface point (and tangent) of the
/// parameter curve's start (end 0) or end (1). 0 done, else the reshaping's
/// code.
int ag_tedge_end_sync(AG_TEDGE* tedge, int end);
/// Forces the parameter curve through (u, v) and the 3-D edge through the
/// matching surface point at the edge parameter *t; 1 done, 0 not.
int ag_tedge_force_uv(AG_TEDGE* tedge, double* t, double* u, double* v, double* P);
/// (u, v) and 3-D point at the start (end 0) or end (1) of the tedge's
/// edge; 1 done, 0 not.
int ag_tedge_end_uv_point(AG_TEDGE* tedge, int end, double* u, double* v, double* P);
/// 1 when the tedge's seam twin (same face) lies at least as near (u, v)
/// at edge parameter t as the tedge itself; 0 otherwise or without one.
int ag_tedge_twin_nearer(AG_TEDGE* tedge, double t, double u, double v);
/// Cuts the tedge (and its twin) at edge parameter t and returns the tedge
/// that starts there; at an end of the edge it returns the tedge starting
/// there without cutting. Null with *status on a failure.
AG_TEDGE* ag_tedge_cut_at(double t, AG_TEDGE* tedge, double* P, int* status);
/// The first face tedge whose parameter curve ends at the start (atEnd 0)
/// or end (atEnd 1) of the chain tedge's parameter curve; with check only
/// one whose corner the chain enters (`ag_face_tedge_corner_ok`). *flag -1
/// when found without check.
AG_TEDGE* ag_face_tedge_ending_at(int atEnd, int check, AG_FACE* face, AG_TEDGE* chainTedge,
                                  int* flag);
/// 1 when the chain tedge leaves (atEnd 0) or reaches (atEnd 1) the corner
/// at the end of tedge on the face's side.
int ag_face_tedge_corner_ok(AG_TEDGE* chainTedge, AG_TEDGE* tedge, int atEnd);
/// A chain for a piece of curve on the face's surface: a boundary (owner
/// null, type -1) of one tedge per B-spline holding a copy of the spline as
/// its 3-D edge and the spline's image in the parameter plane. Null when
/// the image cannot be made.
AG_BOUNDARY* ag_face_curve_boundary(AG_CURVE* piece, AG_FACE* face, double tol, double tol2);
