#pragma once

/// Direction test at a corner of a trimmed face's boundary: the boundary
/// path arrives at the corner along A and leaves along B; does a probe
/// direction R point into the region on the path's left (counter-clockwise
/// about the normal N from B to -A), out of it, or along one of the two
/// sides? Ties (R along -A or B, or a path that turns back on itself) are
/// broken by the signed curvatures of the three curves in the plane.
/// Reentrant.

/// Results of `ag_dir_in_corner`.
enum : int {
    AG_CORNER_OUT = 0,   ///< R points to the right of the path
    AG_CORNER_IN = 1,    ///< R points to the left (into the region)
    AG_CORNER_ON_A = 2,  ///< R runs along -A
    AG_CORNER_ON_B = 3,  ///< R runs along B
    AG_CORNER_ON_AB = 4, ///< the path turns back and R follows it
    AG_CORNER_BAD_DIM = -4,
    AG_CORNER_BAD_INPUT = -5, ///< a missing, zero or non-finite direction
};

/// A, B, R: directions (dim 2 or 3 doubles; 2-D input is taken in the plane
/// z = 0 and N then defaults to (0, 0, 1)). KA, KB, KR: their curvature
/// vectors, all three or none (null). N: the normal, null for (0, 0, 1).
/// A positive mode reverses R first. A, B and R (and N when given) must be
/// non-zero and finite, the curvature vectors finite: else
/// AG_CORNER_BAD_INPUT, since no side of the corner can be told.
int ag_dir_in_corner(const double* A, const double* KA, const double* B, const double* KB,
                     const double* N, const double* R, const double* KR, int mode, int dim);

/// The test on three curves (any one-parameter objects of one dimension, 2
/// or 3): C1 at t1 gives the probe R, C2 at t2 the arriving side A, C3 at t3
/// the leaving side B; each rev flag reverses that curve's tangent (and
/// picks the evaluation side as the corner needs it). 1 when R points into
/// the region or along a side (the side flags say which), 0 out, -1 with
/// *status: 1 dimensions differ, 2 below 2, 3 above 3, 11/21/31 a failed
/// evaluation of R/A/B, 15/25/35 a 3-D tangent of R/A/B off the plane of N
/// (or N missing), 113 an unexpected answer. out_on_A / out_on_B may be null.
int ag_curve_dir_in_corner(int forward, const double* N, int rev1, double t1, void* C1, int rev2,
                           double t2, void* C2, int rev3, double t3, void* C3, int* out_on_A,
                           int* out_on_B, int* status);
