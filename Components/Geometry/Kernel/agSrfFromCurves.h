#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Tensor-product surfaces built from B-splines: ruled between two
/// compatible splines, extruded along a vector, a cubic blend from two
/// boundary splines and two tangent splines, a ruled strip between a spline
/// and its offset along a direction carried along it, and a ruled loft
/// through splines made compatible at matching arc-length fractions; and the
/// small surface services these rest on (translational sweep, loft through
/// compatible sections, box and pole flags from the control net, the mean
/// length of iso-curves, the direction that starts an offset). The control
/// nets of new surfaces come from the service table's surface constructor.
/// Every builder returns a new surface owned by the caller, or null for
/// missing or unsuitable input; the inputs are not changed.
/// Threads: one thread at a time.

/// Splines to loft through: dimension (3), count (at least 2) and the first
/// spline; the others follow through next.
struct AG_SPLINE_LIST {
    int dim;
    int n;
    AG_SPLINE* bs0;
};

/// Surface type of a ruled loft.
constexpr int AG_SRF_RULED = 8;

AG_SURFACE* ag_srf_ruled(AG_SPLINE* A, AG_SPLINE* B, double va, double vb, int direction);
AG_SURFACE* ag_srf_extrude(AG_SPLINE* C, const double* V, double s, double t0, double t1);
AG_SURFACE* ag_srf_hermite4(AG_SPLINE* A, AG_SPLINE* TA, AG_SPLINE* B, AG_SPLINE* TB, double va,
                            double vb, int keep);
/// mode 1: the strip starts towards P; mode 0: along the plane normal (or
/// the binormal) of C.
AG_SURFACE* ag_srf_offset_strip(AG_SPLINE* C, double d, int mode, const double* P);
/// A ring of new splines of equal degree, rational form and span count
/// with breakpoints at matching arc-length fractions, on [0, mean length];
/// the flag is set when an arc length did not converge.
AG_SPLINE* ag_splines_compatible_by_length(AG_SPLINE_LIST* list, double x, int* flag);
/// Status 1 when an arc length did not converge (the surface is still made).
AG_SURFACE* ag_srf_ruled_loft(AG_SPLINE_LIST* list, double x, int* status);
/// Replaces the spline's knots by the arc-length fractions of the cached
/// span lengths; *smallest becomes the smallest span fraction when smaller.
void ag_spline_knots_by_length(const AG_LENGTH_CACHE* cache, AG_SPLINE* bs, double* smallest);
void ag_splines_match_lengths(double f, int count, AG_SPLINE* first, const double* lengths,
                              double x, double* params, int* flag);

// Surface services built on the kernel's records.
/// Surface with C's knots in u and L's in v and control points
/// C_i + L_j - L_0 (weights C's, L's or their product).
AG_SURFACE* ag_srf_translational(AG_SPLINE* C, AG_SPLINE* L);
/// Surface through k compatible 3-D splines (a ring), linear between
/// consecutive ones, v knots spaced by the mean distance of corresponding
/// control points.
AG_SURFACE* ag_srf_loft_sections(int k, AG_SPLINE* ring);
/// Recomputes the box from the control points (made when missing).
void ag_srf_box_update(AG_SURFACE* srf);
/// Recomputes poleu and polev from the four sides.
void ag_srf_set_poles(AG_SURFACE* srf);
/// Mean approximate length (two chords per knot interval) of k iso-curves
/// at the inner fractions 1/(k+1) .. k/(k+1) of the u domain (direction 1,
/// curves at constant u) or of the v domain (direction 0).
double ag_srf_mean_iso_length(AG_SURFACE* srf, int direction, int k);
/// Unit direction perpendicular to the 3-D spline C at t; 0 on success,
/// -1 when none can be made.
int ag_offset_start_dir(AG_SPLINE* C, double t, int mode, const double* P, double* out);
