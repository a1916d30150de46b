#pragma once

struct AG_SRF_EVAL_REQ;

/// A point common to two surfaces that lies in a plane (point M, unit
/// normal D), by Newton's method on the four parameters from the requests'
/// (u, v). On success both requests' (u, v), points, partials and normals
/// are updated and P receives the midpoint of the two surface points.
/// Returns the number of iterations made (positive) on success, 0 when the
/// iteration does not settle within 30 steps, meets a singular system or
/// leaves either domain, -1 for unusable input (null requests, tol not
/// above 0). Threads: one thread at a time.
int ag_ssx_point_in_plane(AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B, const double* M, const double* D,
                          double* P, double tol);
