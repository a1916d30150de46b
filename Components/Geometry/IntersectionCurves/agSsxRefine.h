#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_SRF_EVAL_REQ;

/// Two small Newton solvers of the intersection engine: a point common to
/// two surfaces refined from a (u, v) on each, and the point where a
/// straight line meets a surface from a start (u, v). Nothing is
/// allocated; (u, v) pairs are updated in place; rectangles are {u lo,
/// v lo, u hi, v hi}. Threads: one thread at a time per surface.

/// Refines both pairs within the surfaces' knot rectangles: the iteration
/// at which it converged, the limit when it did not, -1 when a step had to
/// be clamped (or was singular) twice in a row, -2 when the first step's
/// system is singular.
int ag_ssx_point_refine_uv(AG_SURFACE* A, double* uvA, AG_SURFACE* B, double* uvB, double ptol,
                           double partol, int limit);
/// The same with explicit rectangles.
int ag_ssx_point_refine_run(AG_SURFACE* A, const double* rectA, AG_SURFACE* B, const double* rectB,
                            double ptol, double partol, int limit, double* uvB, double* uvA);
/// One step: 2 when the system is singular or an evaluation failed
/// (nothing moved), 1 when a coordinate had to be clamped, else 0.
int ag_ssx_point_newton_step(AG_SURFACE* A, double* uvA, const double* rectA, AG_SURFACE* B,
                             double* uvB, const double* rectB);

/// Moves the request's (u, v) until its surface point lies on the line
/// L + s Q (the request's `extra`, when set, points at a domain box
/// {u lo, v lo, u hi, v hi} that (u, v) is clamped into). The number of
/// steps used on success; -1 when the line runs along the tangent plane;
/// -2 for a singular basis (or a failed evaluation); 0 after 16 passes
/// without settling.
int ag_srf_line_point(AG_SRF_EVAL_REQ* req, const double* L, const double* Q, double tol);
/// The same for a surface in power form (->stype 101 or 102), evaluated
/// directly, the step wrapped and clamped by ag_uv_step: the count on
/// success, 0 otherwise.
int ag_srf_line_point_power(AG_SRF_EVAL_REQ* req, const double* L, const double* Q, double tol);
