#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_CONIC_SPAN;
struct AG_SRF_REV_DATA;

/// Point to (u, v) on analytic surfaces: a 3-D point known to lie on a
/// plane, cylinder, cone, sphere, torus, surface of revolution or bilinear
/// quadrilateral gets its
/// parameters in closed form from the surface's cached analytic
/// description instead of by iteration. Two dispatchers choose by the
/// analytic type and fall back to numeric projection for every other
/// surface.
///
/// Every routine: (surface, P, out u, out v, tol, status) -> non-zero when
/// P lies on the surface within tol and (u, v) was written inside the
/// domain, else 0 (outputs may have been written). No periodic wrap: the
/// angle comes from the arc that accepts the point, the earlier arc at a
/// point two arcs share.
/// Threads: one thread at a time (descriptions are cached on the surface).

/// One rational quadratic arc of a circle or conic: control points, legs
/// A = P0 - P1 and B = P2 - P1, weights, Gram terms, conic constant
/// k = w0 w2 / (4 w1^2), the arc's parameter interval, det = gab^2 - gaa gbb.
struct AG_ARC_DESC {
    int dim;
    double P0[3], P1[3], P2[3];
    double A[3], B[3];
    double w0, w1, w2;
    double gaa, gab, gbb;
    double k;
    double t0, t1;
    double det;
};

/// The arc of a classified conic span.
void ag_arc_desc_from_span(const AG_CONIC_SPAN* span, AG_ARC_DESC* arc);
int ag_arc_point_param(AG_ARC_DESC arc, double tol, const double* P, double* t);
/// The first arc of the array that accepts the point; 0 when none.
int ag_arcs_point_param(const AG_ARC_DESC* arcs, int count, const double* P, double* t, double tol);
/// The same over classified conic spans.
int ag_conics_point_param(const AG_CONIC_SPAN* spans, int count, const double* P, double* t,
                          double tol);
/// Refinement near the arc end E (leg D = E - P1, far end F) with weights
/// we, w1, wf: 0 with mu, sigma, K; 1 at E (all 0); 2 at the far side (all
/// 1); 3 degenerate.
int ag_arc_end_refine(const double* E, const double* D, const double* F, const double* P1,
                      double we, double w1, double wf, const double* P, double* mu, double* sigma,
                      double* K);
/// De Casteljau split of three weights at s: the two new middle weights
/// and the weight of the curve at s.
void ag_quad_weights_split(double w0, double w1, double w2, double s, double* a, double* b,
                           double* ws);

int ag_plane_point_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                      int* status);
int ag_cylinder_point_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                         int* status);
int ag_cone_point_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                     int* status);
int ag_sphere_point_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                       int* status);
int ag_torus_point_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                      int* status);
/// A surface of revolution, with the caller's description record (derived
/// anew when it describes another surface); null uses the cached one.
int ag_revolution_point_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                           int* status, AG_SRF_REV_DATA* rec);
/// Any bilinear patch (the first, or the current one of a larger surface):
/// 1 found, 2..5 a collapsed corner, 0 not found (u, v then 1e15 when no
/// root existed).
int ag_bilinear_point_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol);

/// Closed form, else local projection from (u, v) (P replaced by the foot
/// point when it lies within tol).
int ag_analytic_point_uv_local(AG_SURFACE* srf, double* P, double* u, double* v, double tol,
                               int* status);
/// Closed form, else the global closest-point search.
int ag_analytic_point_uv_global(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                                int* status);
/// The service table's form of the global dispatcher.
int ag_srf_point_uv_service(AG_SURFACE* srf, const double* P, double* uv, double tol, int* status);
