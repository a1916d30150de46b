#pragma once

#include "Components/Geometry/Projection/agXcsRecords.h"

/// Curve/surface intersection into the ring of an `AG_XCS_HEADER`, in
/// increasing curve parameter. Against a plane, cylinder, cone, sphere or
/// torus every Bezier span of the curve is solved in closed form: the
/// surface's implicit equation composed with the span gives one polynomial
/// whose roots are the crossings, and the numerator of its derivative the
/// places where the curve touches the surface. Points where the span meets
/// the surface's knot-line iso curves and the span's two ends are added,
/// then every point gets its side codes: where the curve comes from and
/// goes to (-1 below, 0 within, 1 above the surface, -2 at a curve or span
/// end, 2 entering or leaving the parameter domain).
///
/// Status of `ag_xcs_compute`: 0 normal; 1 a span's closed form raised its
/// flag (a missing analytic description, a failed on-surface test or
/// signed distance, a curve holding non-finite data); 2 the surface has no
/// analytic description and the general subdivision method did not answer.
/// A tolerance at or below 0 (or not a number) reads the point tolerance
/// and is written back.
///
/// Candidate lists: a count of -1 means the span lies on the surface (the
/// composed polynomial vanishes); no point is made from such a list.
/// Threads: one thread at a time.

constexpr int AG_XCS_MAX_DEGREE = 32;
/// Room a candidate list needs for a span of the highest degree.
constexpr int AG_XCS_LIST_MAX = 8 * AG_XCS_MAX_DEGREE + 4;

void ag_xcs_compute(AG_XCS_HEADER* header, int* status);
void ag_xcs_compute_trees(AG_XCS_HEADER* header, int* status, void** curveTree,
                          void** surfaceTree);
void ag_xcs_spline_analytic(AG_SPLINE* bs, AG_XCS_HEADER* header, int* flag);
void ag_xcs_span_analytic(AG_SPLINE* span, AG_XCS_HEADER* header, int* flag);

void ag_xcs_span_plane(AG_SPLINE* span, AG_XCS_HEADER* header, double* trans, int* ntrans,
                       double* tang, int* ntang, int* flag);
void ag_xcs_span_cylinder(AG_SPLINE* span, AG_XCS_HEADER* header, double* trans, int* ntrans,
                          double* tang, int* ntang, int* flag);
void ag_xcs_span_cone(AG_SPLINE* span, AG_XCS_HEADER* header, double* trans, int* ntrans,
                      double* tang, int* ntang, int* flag);
void ag_xcs_span_sphere(AG_SPLINE* span, AG_XCS_HEADER* header, double* trans, int* ntrans,
                        double* tang, int* ntang, int* flag);
void ag_xcs_span_torus(AG_SPLINE* span, AG_XCS_HEADER* header, double* trans, int* ntrans,
                       double* tang, int* ntang, int* flag);

/// Candidate parameters of one Bezier span (lists of AG_XCS_LIST_MAX).
/// Plane through O with unit normal N.
void ag_span_x_plane(AG_SPLINE* span, const double* O, const double* N, double* trans, int* ntrans,
                     double* tang, int* ntang);
/// Cylinder about the axis through A along the unit D, radius r.
void ag_span_x_cylinder(AG_SPLINE* span, const double* A, const double* D, double r,
                        double* trans, int* ntrans, double* tang, int* ntang);
/// Cone with base centre A, unit axis D towards the apex, base radius a
/// and apex at distance b from the base.
void ag_span_x_cone(AG_SPLINE* span, const double* A, const double* D, double a, double b,
                    double* trans, int* ntrans, double* tang, int* ntang);
/// Torus of centre Z, unit axis D, radii R (spine) and r (tube).
void ag_span_x_torus(AG_SPLINE* span, const double* Z, const double* D, double R, double r,
                     double* trans, int* ntrans, double* tang, int* ntang);

/// Points at the parameters of the two lists (counts -1 add nothing).
void ag_xcs_add_at_params(AG_SPLINE* span, AG_XCS_HEADER* header, int n, const double* list1,
                          int m, const double* list2, int* flag);
void ag_xcs_span_ends(AG_SPLINE* span, AG_XCS_HEADER* header, int* flag);
void ag_xcs_knot_lines(AG_SPLINE* span, AG_XCS_HEADER* header, int* flag);
/// A new point at t on the span and (u, v) on the surface, or null when
/// (u, v) or t lies outside.
AG_XCS_POINT* ag_xcs_pt_new(double t, double u, double v, AG_SPLINE* span, AG_SURFACE* srf,
                            int* flag);

/// Signed distance of P from an analytic surface (positive on the side its
/// normal points to); *err 1 and 0 when the surface has no description.
double ag_srf_signed_dist(const double* P, AG_SURFACE* srf, int* err);
/// Distance from P to the circle of centre Z, unit axis D and radius R
/// (in 2-D the circle about Z).
double ag_pt_circle_dist(const double* P, const double* Z, const double* D, double R, int dim);
/// Sets from/to of the points of one span's ring (sorted by t).
void ag_xcs_pt_sides(AG_XCS_POINT* ring, double eps, AG_SPLINE* span, AG_SURFACE* srf,
                     const double* trans, int ntrans, const double* tang, int ntang, int* flag);
/// Normalises provisional codes and sets code 2 at tangential points on
/// the domain border.
void ag_xcs_boundary_sides(AG_XCS_HEADER* header);
/// Merges near-duplicate points, drops points inside an overlap stretch
/// and carries side codes across a periodic seam.
void ag_xcs_pts_tidy(AG_XCS_HEADER* header);

/// Drops the middle of three consecutive points lying together.
AG_XCS_POINT** ag_xcs_span_post(AG_SPLINE* span, AG_SURFACE* srf, AG_XCS_POINT** ring, double eps);
