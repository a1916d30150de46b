#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Point questions asked of trimmed faces: is a (u, v) inside the face
/// (inside the outer boundary and outside every hole, by crossing parity),
/// which (u, v) of a face lies nearest a 3-D point, which face of a shell
/// lies nearest, and whether a parameter lies at an end of a curve or a
/// trimming edge. Threads: one thread at a time.

/// 1 inside, 0 outside, negative when a boundary cannot be classified;
/// a null ring is the whole surface (1). *tangential 1 when a crossing
/// solver failed somewhere in the count.
int ag_face_uv_inside(double u, double v, AG_BOUNDARY* first, int* tangential);
int ag_face_contains_uv(AG_FACE* face, double u, double v, int* tangential);
/// The (u, v) of the face nearest to P: the surface's closest point when
/// it lies in the face, else the nearest point of the face's edges. 1
/// found, 0 not (uv then unchanged or partly moved).
int ag_face_project_point(AG_FACE* face, const double* P, double* uv);
/// The shell's face nearest to P (face: a hint on entry), with (u, v), the
/// point and the distance (-1 when none). 1 found, 0 not.
int ag_shell_closest_point(AG_SHELL* shell, const double* P, AG_FACE** face, double* uv,
                           double* point, double* dist);
/// Where (u, v) lies against the face's trimming by signed distance from
/// its nearest boundary edge (positive inside): class 2 inside beyond the
/// tolerance, 1 on the boundary (inside or within the rounding of the
/// face's box), -1 just outside within the tolerance, -2 outside; with no
/// edge within reach, by crossing parity: 3 inside, -3 outside, 4 (flag
/// 1) not decidable. A point outside by parity but within four tolerances
/// (plus the edge's own) of an edge is measured from it: -2, distance -1. -4 when the surface cannot be evaluated. The point,
/// edge, its two parameters and the distance (clamped to -1 and 1 beyond
/// the tolerance) of the nearest edge go to the outputs, each may be null.
/// *flag: 2 an edge probe failed, 3 a tangential crossing in the parity
/// count, 1 with class 4.
void ag_face_classify_uv(AG_FACE* face, const double* uv, double tol, int* cls, double* point,
                         AG_TEDGE** edge, double* t, double* tt, double* dist, int* flag);
/// The kernel's service form (class and flag only).
void ag_face_classify_uv_service(AG_FACE* face, double u, double v, double tol, int* cls,
                                 int* flag);

/// -1 at the start (within the parameter tolerance), 1 at the end, 0
/// between, 2 without a curve.
int ag_curve_param_at_end(double t, AG_CURVE* curve);
/// The same on the edge's 3-D curve, or its pedge when it has none.
int ag_tedge_param_at_end(double t, AG_TEDGE* te);
