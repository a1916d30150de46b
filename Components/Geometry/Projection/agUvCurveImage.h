#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Space images of curves drawn in a surface's parameter plane: a whole
/// curve of 2-D splines (a trimming loop, say) becomes the 3-D curve it
/// traces on the surface, straight iso-parameter pieces taken exactly from
/// the surface and the others fitted within a tolerance, and closed again
/// when the input was closed; and one 2-D curve between two parameters is
/// fitted by a single 3-D B-spline.
/// Memory: results are new objects owned by the caller.
/// Threads: one thread per surface (evaluation moves its current node).

/// Never null (possibly empty). *status 0; 1 when a piece could only be
/// approximated outside the tolerance; 2 when the result is not closed
/// (2 wins over 1).
AG_CURVE* ag_uv_curve_to_srf(AG_SURFACE* srf, AG_CURVE* curve, double tol, int* status);
/// Fits the image of the 2-D curve (an AG_CURVE or an AG_SPLINE) over
/// [t0, t1]; given end points or unit tangents replace the computed ones.
/// 0 success (*out set), -1 bad arguments or a failed evaluation,
/// otherwise the fitter's result.
int ag_uv_curve_image(void* curve, AG_SURFACE* srf, double t0, const double* P0, const double* T0,
                      double t1, const double* P1, const double* T1, double tol, int depth,
                      AG_SPLINE** out);
/// The 3-D curve a 2-D spline traces on the surface within tol, fitted
/// span by span; *flag raised when some span missed the tolerance. Null
/// on failure.
AG_CURVE* ag_uv_spline_on_srf(AG_SPLINE* uv, AG_SURFACE* srf, double tol, int mode, int* flag);
