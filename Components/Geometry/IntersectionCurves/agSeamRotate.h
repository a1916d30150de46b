#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Turning a closed cylinder, cone or sphere about its own axis so that
/// its seam moves away from a curve that crosses it, so that the curve can
/// then lie on the surface without crossing the seam. The surface is
/// changed in place (rotated: the same point set); the curve is not.
/// Threads: one thread at a time.

/// 0 the surface is closed in neither direction, the curve crosses no
/// seam side, or the surface is a plane; for a crossed cylinder, cone or
/// sphere the result of ag_srf_seam_rotate; -1 a torus; -2 any other
/// surface.
int ag_srf_seam_away(AG_SURFACE* srf, AG_CURVE* curve, double tol);
/// 1 when the curve crosses (not runs along) the side u = u0 (side 0) or
/// v = v0 (side 1) of the surface within tol; 0 otherwise, also for a pole
/// side.
int ag_srf_side_crossed(AG_SURFACE* srf, int side, AG_CURVE* curve, double tol);
/// Rotates the surface about its analytic axis so that the seam faces away
/// from the curve's mean point; 1 when the re-tested seam side is no longer
/// crossed, -1 when it still is or no rotation exists (the curve's mean
/// point on the axis, no crossed side, an evaluation failure).
int ag_srf_seam_rotate(AG_SURFACE* srf, AG_CURVE* curve, double tol, int uCrossed, int vCrossed);
/// The mean of n points of the curve at evenly spaced parameters, both
/// ends included; 0, or -1 when the curve cannot be evaluated.
int ag_crv_mean_point(double* out, AG_CURVE* curve, int n);
/// Rotates the surface about (A, U) so that the seam point S turns to the
/// side of the target T.
void ag_srf_rotate_seam_to(const double* S, const double* A, const double* U, AG_SURFACE* srf,
                           const double* T);

/// Distance from a trimming edge's sample point (the middle of its 3-D
/// edge, or the surface point at the start of its parameter curve when it
/// has none) to the curve; -1 when an evaluation or the projection fails.
double ag_tedge_crv_dist(AG_TEDGE* te, AG_CURVE* curve);
/// The largest edge distance of the face's first loop to the curve. It
/// stops as soon as the running largest exceeds *bound (found untouched);
/// otherwise it sets *found to 1 and lowers *bound to the value.
double ag_face_loop_crv_dist(AG_CURVE* curve, AG_FACE* face, double* bound, int* found);
/// The face of the ring whose first loop has the smallest largest edge
/// distance to the curve, among faces within 1000 x the diagonal of the
/// curve's box; null when none.
AG_FACE* ag_faces_loop_nearest_crv(AG_FACE* ring, AG_CURVE* curve);
