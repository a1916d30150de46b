#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Equality within a tolerance, as opposed to the class records' exact
/// comparisons: two surfaces or two faces (rings of faces) describe the
/// same geometry when their integer structure agrees exactly and every
/// control point, knot and box coordinate agrees within the library's
/// comparison tolerance (1e-6). The B-spline, curve, trimming-edge and
/// boundary comparisons on the way take the tolerance as an argument.
/// Nothing is created; boxes and forms may be computed on demand, and a
/// boundary comparison may leave the second boundary's ring starting at the
/// edge that matched the first one's start.
/// Threads: one thread at a time.

/// 1 when A is B, or both are surfaces equal within tolerance, or both are
/// faces whose rings are; else 0.
int ag_srf_face_equal(void* A, void* B);
int ag_srf_equal_tol(AG_SURFACE* A, AG_SURFACE* B);
int ag_spline_equal_tol(AG_SPLINE* A, AG_SPLINE* B, double tol);
int ag_curve_equal_tol(AG_CURVE* A, AG_CURVE* B, double tol);
int ag_tedge_equal_tol(double tol, AG_TEDGE* A, AG_TEDGE* B);
/// May make another trimming edge B's first.
int ag_boundary_equal_tol(AG_BOUNDARY* B, double tol, AG_BOUNDARY* A);
/// 1 when an edge of B whose parameter curve has the end points of A's
/// first edge's was found and made B's first; else 0, B unchanged.
int ag_boundary_align_start(AG_BOUNDARY* A, AG_BOUNDARY* B);
int ag_face_ring_equal_tol(AG_FACE* A, AG_FACE* B);
int ag_snode_equal_tol(AG_SNODE* B, double tol, AG_SNODE* A, int count);
int ag_cnode_equal_tol(AG_CNODE* B, double tol, AG_CNODE* A, int count);
int ag_box_equal_tol(AG_BOX* B, double tol, AG_BOX* A, int count);
/// 1..4 (the pole side) when the edge has neither 3-D edge nor twin and its
/// parameter curve is one straight segment along a collapsed side of its
/// face's surface (with oriented set, running the side's way); P (may be
/// null) gets the pole point. 0 otherwise.
int ag_tedge_singular_point(AG_TEDGE* te, int oriented, double* P);
