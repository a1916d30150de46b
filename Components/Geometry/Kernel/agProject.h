#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Projection of a point onto B-splines, curves and trimming edges: a
/// global search over spans ordered by the distance of their control boxes
/// (each promising span converted to power form, its ends and perpendicular
/// feet compared), and a local search from a start value (safeguarded
/// Newton steps, a bracketing bisection and Brent's minimisation).
/// A best-distance variable below -1 means nothing found yet.
/// Threads: one thread at a time; searches move `node` and `bs`.

/// Candidates of a span: -1 asks for the default ones; otherwise the count
/// of normalised parameters the callback points *candidates at.
using AG_CANDIDATE_CB = int (*)(AG_SPLINE* span, void* data, double** candidates);

int ag_cb_default_candidates(AG_SPLINE* span, void* data, double** candidates);
/// User data of ag_cb_perp_feet: the point, its dimension and room for the
/// feet (at least 3 (degree + 1) values, and AG_PERP_ROOTS_CUSTOM_MAX for a
/// span with a custom evaluator).
struct AG_PERP_FEET_DATA {
    const double* Q;
    int dim;
    double* feet;
};
int ag_cb_perp_feet(AG_SPLINE* span, void* data, double** candidates);
int ag_cb_minus_one(AG_SPLINE* span, void* data, double** candidates);

int ag_crv_project_point(void* ob, const double* P, int n, double* t);
int ag_crv_newton_param(void* ob, const double* P, double* t, int n);
int ag_brent_minimize(const double* P, double a, double x, double c, double fx, double* t, int n,
                      void* ob);
int ag_knot_interval_find(double t, int count, const double* knots);

int ag_spline_closest_param(AG_SPLINE* bs, const double* P, double* t, int* flag);
int ag_spline_closest_param_cb(AG_SPLINE* bs, AG_CANDIDATE_CB cb, void* data, const double* P,
                               double* best, double* t, int* flag);
/// The closest point of a spline to P, kept only when it is a genuine foot
/// (a domain end, or P - C(t) normal to the tangent within the point
/// tolerance): the local foot reached from the start parameter and the
/// global closest point are compared, the local one kept unless the other
/// is nearer by more than the point tolerance. Writes t and the point (out
/// may be null); 0 when neither is found.
int ag_spline_closest_param_filtered(AG_SPLINE* bs, const double* P, double start, double* t,
                                     double* out);
int ag_curve_closest_param(AG_CURVE* curve, const double* P, double* t, int* flag);
int ag_curve_closest_param_cb(AG_CURVE* curve, AG_CANDIDATE_CB cb, void* data, const double* P,
                              double* best, double* t, int* flag);
int ag_spline_closest_foot(AG_SPLINE* bs, const double* Q, const double* P, double* t, int* flag);
int ag_curve_closest_foot(AG_CURVE* curve, const double* Q, const double* P, double* t, int* flag);

int ag_power_span_closest_cb(AG_SPLINE* span, AG_CANDIDATE_CB cb, void* data, const double* P,
                             double* best, double* u);
int ag_power_span_closest(AG_SPLINE* span, const double* P, double* u);
int ag_span_form_closest(AG_SPLINE* bs, const double* P, double* t);

/// The 3-D edge curve a trimming edge is measured on (its own, else its
/// twin's), null when it has none.
void* ag_tedge_measured_edge(AG_TEDGE* te);
