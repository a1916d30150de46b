#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_CONIC_SPAN;

/// Whether a point lies on a curve, a B-spline or one span, with its
/// parameter there: straight spans and conic spans have closed-form
/// inverses, spans of any degree use the real roots of (P - S(t)) . d in
/// Bernstein form (d the chord). The root finder of polynomials in
/// Bernstein form on an interval lives here too.
///
/// x is a distance tolerance (squared where the name says x2). The point
/// tests leave the spline's current span as they found it. Large difference
/// tables come from the allocation hook and are always returned.
/// Threads: one thread at a time.

/// A Bernstein polynomial of degree `degree` on [a, b] for the root
/// finder's callback.
struct AG_BERN_POLY {
    const double* c;
    double a;
    double b;
    int degree;
};

int ag_pt_on_curve(AG_CURVE* crv, const double* P, double* t, double x, int* flag);
int ag_pt_on_spline(AG_SPLINE* bs, const double* P, double* t, double x, int* flag);
/// 1 when P is within squared distance x2 of the box of the current span's
/// control points.
int ag_span_hull_near(const double* P, double x2, AG_SPLINE* bs);
/// t is always written, clamped into the span.
int ag_pt_on_line_span(AG_SPLINE* S, const double* P, double* t, double x);
/// rec may be null (a local record) or one already made for S's span.
int ag_pt_on_conic_span(AG_SPLINE* S, AG_CONIC_SPAN* rec, const double* P, double* t, double x,
                        int* flag);
int ag_pt_on_span(AG_SPLINE* S, const double* P, double* t, double x2);

/// Real roots on [a, b] of the Bernstein polynomial c_0..c_n, ascending;
/// the ends only when asked (withA, withB) and zero there. roots holds n + 2.
int ag_bern_roots(const double* c, int n, double a, int withA, double b, int withB, double* roots);
double ag_bern_eval(int n, const double* c, double a, double b, double x);
/// out_i = in_(i+1) - in_i for i < k.
void ag_bern_diff(int k, const double* in, double* out);
/// ag_bern_eval through an AG_BERN_POLY.
double ag_bern_eval_cb(double x, void* record);
