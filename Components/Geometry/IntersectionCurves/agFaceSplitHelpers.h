#pragma once

#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Objects/agObjectRecords.h"

/// Small operations that splitting a face by curves on it needs: snapping a
/// curve's end onto a point, remapping edge parameters after an edge was
/// split, finding the face (of a ring of faces split from one) that holds a
/// new edge, the side test of a new edge at a vertex, tangent continuity of
/// a curve on a surface, splitting a parameter curve at the parameter that
/// matches a 3-D curve's, a rough edge length, counting slit pairs and
/// exchanging the geometry of two faces.
/// Threads: one thread at a time.

/// Moves the curve's start (end 0) or end (1) onto P unless it lies within
/// tol already; 1 moved, 0 not (also for bad arguments).
int ag_curve_snap_end(AG_CURVE* curve, int end, double tol, const double* P);
/// After an edge's curve old (split at a; its twin's old curve twinOld at b)
/// was cut into first and first->next: maps *e (on old) and *r (on
/// twinOld) onto the part that holds them and returns that part.
AG_TEDGE* ag_tedge_split_param_remap(AG_CURVE* old, double a, double b, double* e,
                                     AG_TEDGE* first, double* r, AG_CURVE* twinOld);
/// The face of the first n of the ring that holds the new edge: 1 found by
/// an inside test, -1 chosen by the nearest edge end, 0 none (*out null).
int ag_faces_find_for_edge(int n, AG_CURVE* pcurve, AG_FACE* faces, AG_CURVE* curve,
                           AG_FACE** out);
/// 1 when the new edge, meeting p's end with its start (a 0) or its end
/// (a 1), runs into the face's side of the corner between p and p's
/// successor (or p closes a slit pair with its successor).
int ag_tedge_vertex_test(AG_TEDGE* p, int a, AG_TEDGE* fresh);
/// The curve's start (0) or end (1) parameter; 0 for a null curve.
double ag_curve_end_param(AG_CURVE* curve, int end);
/// 1 when the unit tangents from both sides at t agree within the cosine
/// c: of the 3-D curve when given, else of the parameter curve's image.
int ag_curve_tangent_continuous(double c, double t, AG_SURFACE* srf, AG_CURVE* curve,
                                AG_CURVE* pcurve);
/// Splits *pcurve at t (or at the parameter of the 3-D curve's point at t);
/// 1 with the part before in *first and the part after left in *pcurve.
int ag_pcurve_split_at(AG_FACE* face, double t, AG_CURVE* curve, AG_CURVE** pcurve,
                       AG_CURVE** first);
/// The five-chord length of the record's edge; 0 when missing.
double ag_tedl_edge_length(AG_TEDL* rec);
/// Slit pairs (edges with gcon -2, counted in twos) of the first n faces.
int ag_faces_count_slit_pairs(int n, AG_FACE* faces);
/// The faces exchange surfaces, boundary rings (with their owners) and
/// boxes; flipnorm and ftype stay.
void ag_faces_swap_geometry(AG_FACE* a, AG_FACE* b);
