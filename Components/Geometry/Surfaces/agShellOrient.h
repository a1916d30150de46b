#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Closed shells probed with rays: whether a point lies inside, which way
/// the face normals point (`outer`: 1 out of the enclosed volume, -1 into
/// it, 0 no faces or open, 2 no decision after 21 rays), whether one shell
/// lies inside another; and the small questions around them: a surface
/// point refined by tangent-plane steps, which half of a trimming edge a
/// parameter lies in, and how two surfaces bend against each other across
/// a common tangent. Threads: one thread at a time.

/// At most 17 tangent-plane steps from (u, v) towards the foot of P,
/// clamped to the domain: 1 converged, 0 not.
int ag_srf_project_newton(AG_SURFACE* srf, double* uv, const double* P);
/// 1 when t lies in the half of the edge nearer its end in the face's
/// sense, else 0.
int ag_tedge_param_side(double t, AG_TEDGE* te);
/// Normal curvatures of the two surfaces across the tangent T compared:
/// code and code2 -3 / 3 alike, -2 / 2 bending apart one way or the other;
/// *failed 1 or 2 when a surface's curvature could not be had.
void ag_srf_pair_side_classify(const double* T, int a, int b, const double* uv1, AG_SURFACE* S1,
                               int c, const double* uv2, AG_SURFACE* S2, int* code, int* code2,
                               int* failed);
/// A point on the shell (the start of its first edge): 1, or 0 when none.
int ag_shell_first_point(AG_SHELL* shell, double* P);
/// 1 inside, 0 outside or undecided, -1 on the shell.
int ag_shell_classify_point(const double* P, AG_SHELL* shell, double tol);
/// Computes `outer` unless it is already set; returns 0, or the number of
/// open edges of an open shell.
int ag_shell_orient(AG_SHELL* shell);
/// 2 A inside B, 1 B inside A, 0 neither.
int ag_shell_pair_contains(AG_SHELL* A, AG_SHELL* B, double tol);
/// Fills the kernel's service entry of this file.
void ag_shell_orient_register_services();
