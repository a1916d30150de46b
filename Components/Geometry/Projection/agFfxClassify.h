#pragma once

#include "Components/Geometry/Kernel/agFfx.h"

/// Classification of the points where face A's boundary meets face B: for
/// each point, whether an intersection edge starts there (side code +2,
/// first result), ends there (side code -2, second result), or runs along
/// A's trimming edge. The classifiers read the region codes of the point's
/// face-side record (its first partner: code0 before the point along the
/// edge, code1 after it; sign = side of B, 2 tangential, 3 no information,
/// 4 runs along B's trimming edge named in the record, 100 no such part)
/// and decide from the edge tangents, the intersection direction and, where
/// the boundary is tangent to the intersection, the surfaces' curvatures.
///
/// An edge point's uv0 is its (u, v) on the edge's own face, uv1 on the face
/// across the edge (its twin's face).
/// Failures go through the status hook (error 904, level 2) with the
/// routine's number and a sub-code as position.
/// Threads: one thread at a time; evaluation moves the surfaces' current
/// nodes.

/// One result of the interior-point classifier.
struct AG_FFX_EDGE_CLASS {
    int flag;  ///< 1: make the crossing
    int onEdge; ///< 1: record the edge as the crossing's edge on A
    int along; ///< -1, 0, 1: the crossing runs along the edge (-1 against it)
};

/// One result of a vertex classifier: two slots.
struct AG_FFX_VERTEX_CLASS {
    int sign[2]; ///< 0 no crossing, else the crossing's orientation
    int onEdge[2];
    int along[2];
};

/// Tangent of a curve at t (from the right), unit, negated when flag is
/// set; 0 on success, 1 when it has no length or cannot be evaluated.
int ag_tedge_dir_at(int flag, double t, void* curve, double* out);

/// Tangents t1, t2 (either may be null) of two curves at their parameters,
/// each negated by its flag, and their turn order about the axis (dim 3).
/// code 0, or 1/2 (a tangent failed), 3/4 (a tangent more than half a
/// degree out of the plane normal to the axis) with result 99.
int ag_tedges_turn_order(const double* axis, int revp, double tp, void* curveP, int revq,
                         double tq, void* curveQ, double* t1, double* t2, int* code);

/// Whether t runs with (+1) or against (-1) B's trimming edge at the face-
/// side record's point: 2 no 3-D curve, 3 the edge is not on faceB, 4 the
/// tangent failed, 5 t exactly perpendicular.
int ag_bedge_dir_sign(AG_EDGE_PARTNER* F, AG_FACE* faceB, const double* t);
/// +1 or -1 against the tangent of tedgeB at s (oriented with its face);
/// 0 with status 6858 when the edge has no face or no curve.
int ag_bedge_dir_sign_at(const double* t, double s, AG_TEDGE* tedgeB, int* status);

/// Curvature tests for a boundary edge whose tangent t is also tangent to
/// the intersection; faceT is the face across the edge (1 when null), uvT
/// the point on it. From derivative grids (second order) of B and A:
int ag_ffx_tangent_side(int x, const double* t, const double* nB, const double* nA,
                        AG_FACE* faceB, AG_FACE* faceA, AG_FACE* faceT, AG_DERIV_NODE* gridB,
                        AG_DERIV_NODE* gridA, const double* uvT, int* status);
/// From (u, v) points, the single-branch form used where the faces coincide
/// tangentially.
int ag_ffx_tangent_side2(int x, const double* t, const double* nB, AG_FACE* faceB,
                         AG_FACE* faceA, AG_FACE* faceT, const double* uvB, const double* uvA,
                         const double* uvT, int* status);
/// From (u, v) points with both normals: decides as ag_ffx_tangent_side.
int ag_ffx_tangent_side_uv(int x, const double* t, const double* nB, const double* nA,
                           AG_FACE* faceB, AG_FACE* faceA, AG_FACE* faceT, const double* uvB,
                           const double* uvA, const double* uvT, int* status);

/// A point inside a trimming edge (p = q, Ep = Eq). Both results are
/// cleared first, whatever follows. 1 on failure or when a B-edge sign
/// cannot be taken, else 0.
int ag_ffx_classify_edge_point(int x, AG_TEDGE* p, AG_EDGE_POINT* Ep, AG_TEDGE* q,
                               AG_EDGE_POINT* Eq, const double* nA, const double* nB,
                               AG_FFX_EDGE_CLASS* R1, AG_FFX_EDGE_CLASS* R2, int* status);
/// A vertex where the surfaces cross along one direction d; b and c are
/// the side signs (+-2) found for the arriving and leaving edges. Slot 0
/// only.
void ag_ffx_classify_vertex(int x, AG_TEDGE* p, AG_EDGE_POINT* Ep, AG_TEDGE* q,
                            AG_EDGE_POINT* Eq, const double* d, int b, int c, const double* nA,
                            const double* nB, AG_DERIV_NODE* gridA, AG_DERIV_NODE* gridB,
                            AG_FFX_VERTEX_CLASS* R1, AG_FFX_VERTEX_CLASS* R2, int* status);
/// A vertex where the intersection has two branch directions d1, d2.
void ag_ffx_classify_vertex2(int x, AG_TEDGE* p, AG_EDGE_POINT* Ep, AG_TEDGE* q,
                             AG_EDGE_POINT* Eq, const double* d1, const double* d2,
                             const double* nA, const double* nB, AG_DERIV_NODE* gridA,
                             AG_DERIV_NODE* gridB, AG_FFX_VERTEX_CLASS* R1,
                             AG_FFX_VERTEX_CLASS* R2, int* status);
