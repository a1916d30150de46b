#pragma once

/// Services on one cubic Bezier segment of any dimension n: four control
/// points P0, B1, B2, P1 (arrays of n doubles) over the local parameter s
/// in [0, 1]. Evaluation with the first derivative, inner control points
/// from end tangents (Hermite data) and their least-squares rescaling
/// through a middle point, and the nearest parameter to a point (a
/// safeguarded Newton iteration handing over to a Brent-style bracketing
/// search on the slope of the squared distance).
/// All outputs are the caller's arrays; work arrays of up to 16 dimensions
/// live on the stack, larger ones come from the library's allocation hook
/// and are returned before the call ends.
/// Threads: any; nothing is shared.

/// Point and/or first derivative (d/ds) at s; either output may be null.
/// 0, or -1 when n < 1.
int ag_bez3_eval(int n, const double* P0, const double* B1, const double* B2, const double* P1,
                 double s, double* point, double* deriv);
/// Handle length at one end for the unit tangent T and the chord vector c
/// of length L: 2L/3 when T points against the chord, (2 - (T.c/L)^2) L/3
/// otherwise.
double ag_bez3_handle_len(int n, const double* T, const double* c, double L);
/// Inner points from unit end tangents: 0; 1 when P0 = P1 (then B1 = P0
/// and B2 = P1); -1 when n <= 0.
int ag_bez3_handles(int n, const double* P0, const double* T0, const double* P1, const double* T1,
                    double* B1, double* B2);
/// The factor e scaling both handles so that the segment's point at s
/// comes closest to M: 0 with e, -1 (e = 1) when it cannot be formed.
int ag_bez3_handle_scale(const double* P0, int n, const double* P1, const double* B1,
                         const double* B2, double s, const double* M, double* factor);
/// Handles from the tangents, rescaled through the middle point M when the
/// factor lies in [0.25, 1.5]: 0; -1 for a degenerate chord or a failed
/// nearest-parameter search; -2 when n <= 0.
int ag_bez3_handles_fit(int n, const double* P0, const double* T0, const double* P1,
                        const double* T1, const double* M, double* B1, double* B2);
/// Nearest parameter to Q within [lo, hi] from the start *s. A distance
/// tolerance below 0 means none; the iteration limit is at least 5.
/// Results: 1 within the distance tolerance or at the iteration limit; 0
/// converged (or an end where the segment leaves Q); 2 the bracketing
/// search used its iterations; -1 invalid arguments (*s unchanged); -2 a
/// vanishing derivative with no better midpoint.
int ag_bez3_closest_param(int n, const double* P0, const double* B1, const double* B2,
                          const double* P1, double lo, double hi, const double* Q, double distTol,
                          double paramTol, int iterLimit, double* s);
/// The bracketing search on [min(a, c), max(a, c)] from s0 (which should be
/// nearer to Q than both ends): 0 converged at the best point, 1 a point
/// within the distance tolerance, 2 the iteration limit (at least 5) used.
int ag_bez3_closest_param_bracket(const double* P0, const double* B1, const double* B2,
                                  const double* P1, double a, double s0, double c, double* s,
                                  double distTol, double paramTol, int n, int iterLimit,
                                  const double* Q);
