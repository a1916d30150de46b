#pragma once

/// Angles where a trigonometric polynomial P(cos t) + sin t Q(cos t)
/// vanishes, for the closed-form constructions on circles (critical points
/// against tori and cones, branch angles of the analytic intersection
/// families). Coefficients are in ascending powers of cos t.
/// Threads: shares the polynomial root finder's process-wide slot.

/// The largest number of angles ag_trig_poly_roots writes for degrees
/// dP, dQ: two per root of a polynomial of degree max(2 dP, 2 dQ + 2).
constexpr int ag_trig_poly_roots_max(int dP, int dQ) {
    return 2 * (2 * dP > 2 * dQ + 2 ? 2 * dP : 2 * dQ + 2);
}

/// Candidate angles in [0, 2 pi), ascending: every root c in [-1, 1] of
/// P(c)^2 - (1 - c^2) Q(c)^2 gives acos c and, away from c = +-1 (|c^2 -
/// 1| > 1e-6), also 2 pi - acos c, each polished by a few small Newton
/// steps on P + sin Q. Squaring adds the roots of P - sin Q, so callers
/// check each angle against their own equation. A degree below
/// 0 stands for the zero polynomial. Returns the count, or -1 when the
/// squared polynomial vanishes (its coefficients sum in absolute value to
/// at most the point tolerance), a degree is above 8 or the data is not
/// finite.
int ag_trig_poly_roots(const double* P, int dP, const double* Q, int dQ, double* angles);
