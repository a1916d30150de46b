#pragma once

#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Projection/agEdgeHits.h"

/// Where a trimming edge meets a face, and how it passes it: the edge's
/// 3-D curve is intersected with the face's surface, every hit is refined
/// on both faces, snapped to the edge's ends, classified against the
/// face's boundary and merged with its duplicates. A straight edge against
/// a planar face and the stretches of an edge lying in the face's surface
/// take paths of their own. The answer is a ring of AG_EDGE_HIT records
/// (agEdgeHits.h) ordered along the edge, one side record per hit for the
/// face. Threads: one thread at a time (evaluation moves current nodes).

/// Contact class of two faces at a common point: 0 they cross, 1 / -1
/// tangent with the oriented normals alike / opposed, 2 / -2 coincident
/// there.
int ag_face_contact_class(AG_FACE* faceA, const double* uvA, AG_FACE* faceB, const double* uvB);

/// The hits of E on F into *ring (null when none). *flag: 1 bad input, 2
/// no hit (E stays on one side of F's surface), else what the overlap
/// pass reports (0). *status: a failing step's status; the ring is then
/// null.
void ag_tedge_face_hits(AG_TEDGE* E, AG_FACE* F, double tol, AG_EDGE_HIT** ring, int* flag,
                        int* status);

/// Only when no hit crosses: signed distances of the hits from the face's
/// surface (into the first side's bdist) and the codes facing them. *flag
/// 1 all hits lie on the surface, 2 all lie strictly on one side, else 0.
void ag_edge_hits_one_side(AG_EDGE_HIT** ring, AG_TEDGE* E, int* flag, int* status);
/// Refines every hit on the edge and on its side's face, and fills the
/// parameters and (u, v) on the edge's own face and its twin's with the
/// contact classes.
void ag_edge_hits_refine(AG_TEDGE* E, AG_EDGE_HIT** ring, int* status);
/// Snaps hits to the ends of the edge's curve (or of their boundary edge)
/// and merges hits at one point.
void ag_edge_hits_snap_ends(AG_TEDGE* E, AG_EDGE_HIT** ring);
/// Boundary edge, signed distance and level of every side.
void ag_edge_hits_classify_sides(AG_EDGE_HIT** ring, double tol);

/// The straight-edge path: 1 when E's curve is one degree-1 B-spline and
/// F planar (the hits then in *ring), else 0.
int ag_line_edge_plane_face_hits(AG_TEDGE* E, AG_FACE* F, AG_EDGE_HIT** ring, int* status);
/// Keeps the one result nearest the surface, away from the curve's ends.
void ag_xcs_keep_nearest(AG_XCS_HEADER* xcs);
/// Side codes of the hits of a straight edge on a plane.
void ag_line_hits_plane_sides(AG_EDGE_HIT** ring, AG_TEDGE* E, double t0, double t1,
                              const double* P0, const double* P1);
/// Hits where the stretches of E lying in F's surface begin and end
/// against F's boundary, merged into *ring.
void ag_edge_hits_overlap_pass(AG_FACE* F, double tol, int* flag, AG_TEDGE* E, int* status,
                               AG_EDGE_HIT** ring);
/// The overlap hits themselves (codes 4 within the face, 0 outside it,
/// 100 off the surface) into *out.
void ag_edge_overlap_hits(AG_TEDGE* E, AG_FACE* F, double tol, AG_EDGE_HIT** out, int* flag,
                          int* status);
/// Merges the overlap ring into the main ring (the overlap ring is used
/// up).
void ag_edge_hits_merge_overlap(AG_EDGE_HIT** overlap, AG_EDGE_HIT** ring, double tol, int* flag,
                                int* status);
/// E collapsed to the pole P of its surface (side 1..4 as the kernel's
/// singular-edge query numbers them) against F: no hit when F does not
/// pass through P or P lies outside F; *code 91 F has no surface, 92 P
/// could not be placed or classified on F, 93 F passes through P (its
/// crossing with the collapsed side is not computed here).
void ag_pole_edge_face_hits(int* code, int side, const double* P, AG_TEDGE* E, AG_FACE* F,
                            double tol, AG_EDGE_HIT** ring, int* status);
