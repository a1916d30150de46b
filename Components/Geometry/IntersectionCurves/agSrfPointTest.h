#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Whether a 3-D point lies on a surface, and where: its (u, v), the foot
/// point and the deviation. Planes, cylinders, cones, spheres and tori are
/// answered in closed form from their analytic descriptions, any other
/// surface by the global closest-point search. The full test also tells
/// whether the point lies on an iso curve at one of the surface's knots
/// (seams, patch edges). The intersection engines use these as their
/// on-surface filter.
/// Threads: one thread at a time (descriptions are cached on the surface).

/// One hit of the point-on-spline test: found flag, parameter, point and
/// distance.
struct AG_SPLINE_POINT_HIT {
    int found;
    double t;
    double P[3];
    double dist;
};
struct AG_SPLINE_POINT_HITS {
    AG_SPLINE_POINT_HIT hit[2];
};

struct AG_SRF_POINT_TEST {
    int on_u_iso;
    double u_iso;
    AG_SPLINE_POINT_HITS u_iso_hits;
    int on_v_iso;
    double v_iso;
    AG_SPLINE_POINT_HITS v_iso_hits;
    int on_surface;
    double uv[2];
    double foot[3];
    double dist; ///< signed for plane, cylinder, sphere and torus
};

/// Non-zero when P lies on the surface within tol ((u, v) and the
/// deviation written), else 0.
int ag_srf_point_on_uv(AG_SURFACE* srf, const double* P, double* u, double* v, double tol,
                       double* dist, int* err);
/// 1 when P lies on the surface or on one of its knot iso curves.
int ag_srf_point_test(const double* P, AG_SURFACE* srf, double tol, double* uv,
                      AG_SRF_POINT_TEST* out, int* err);
/// 1 when P lies on an iso curve at a u knot or at a v knot.
int ag_srf_point_on_knot_iso(AG_SURFACE* srf, const double* P, AG_SRF_POINT_TEST* out, double tol);
