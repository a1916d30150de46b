#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Coincidence of trimming-edge pieces: before two free trimming edges are
/// made twins, a stretch of one is shown to lie on the other within a
/// tolerance. Samples of the first edge's stretch (through its parameter
/// curve on its own surface) are each carried to the second edge (closest
/// point on its 3-D curve, foot on its surface, closest parameter of its
/// parameter curve, with the pole alternatives of a collapsed side) and
/// must land within the tolerance. Two sampling patterns exist: seven
/// samples by bisection, and a dense pattern over the knot spans.
/// Threads: one thread at a time.

/// 1 when the stretch [a, b] of A's parameter curve coincides with B within
/// tol, else 0. K is 1 when the faces' normal flips differ; mode 1 dense
/// sampling (n samples per span), else bisection; dev (may be null) is
/// raised to the largest distance sampled.
int ag_tedge_piece_coincident(double a, double b, int K, double tol, int mode, int n,
                              AG_SURFACE* SA, AG_SURFACE* SB, int closedA, int closedB, double* dev,
                              AG_TEDGE* edgeA, AG_TEDGE* edgeB);
/// 1 when the curve's middle and end lie within tol of its start, 0 when
/// not, -1 when it cannot be evaluated.
int ag_tedge_degenerate(double tol, AG_CURVE* curve);
/// 1 when every control point of every spline has the first one's u (v)
/// within 1e-6; 0 otherwise (also for an empty curve).
int ag_pcrv_iso_u(AG_CURVE* curve);
int ag_pcrv_iso_v(AG_CURVE* curve);
/// The single-sample test at parameter s of A's parameter curve: 1 within
/// tol, -2 not (or a search failed), -1 an evaluation failed; writes the
/// parameter on B's parameter curve and the distance.
int ag_tedge_point_on_twin(double s, AG_CURVE* pcrvB, double* mapped, double tol, AG_SURFACE* SA,
                           void* cache, AG_CURVE* curveB, double* dist, AG_CURVE* pcrvA,
                           AG_SURFACE* SB);
/// The parameter of pcrv closest to uv, trying the other end of a collapsed
/// side of S when the curve passes closer to it; err -1 when the search fails.
double ag_uv_pole_snap_param(double* uv, AG_SURFACE* S, AG_CURVE* pcrv, int* err);
