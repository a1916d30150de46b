#pragma once

#include "Components/Geometry/IntersectionCurves/agSweep.h"

/// The cone/sphere family of the angle sweep: the ruling of the cone at
/// angle theta, O + u D(theta) with D = W + k cos(theta) V + k sin(theta) U,
/// meets the sphere where a quadratic in u vanishes; its two roots are the
/// branches s = +1 and s = -1. The angle is measured from V towards U.
/// Threads: one thread at a time (the interval ends set by
/// ag_cnsp_set_interval are process-wide).

struct AG_SWEEP_CONE_SPHERE {
    AG_SURFACE* sphere; ///< checked first by the on-surface tests
    AG_SURFACE* cone;
    double xU, xV, xW; ///< (C - O) along U, V, W (C the sphere's centre)
    double R;          ///< sphere radius
    double k;          ///< cone slope (r0 - r1) / h, negative
    double W[3];       ///< unit axis from the large end towards the apex
    double U[3];
    double V[3]; ///< W x U
    double O[3]; ///< apex
    int s;
    /// Start and end angle of the piece being traced (read by the tangent
    /// at branch points); null reads the ends set by ag_cnsp_set_interval.
    const double* ends;
};

/// Fills both records from the descriptions: 1, or 0 for careless
/// descriptions (no description, equal radii, no height, values not
/// finite).
int ag_cnsp_records(AG_SWEEP_CONE_SPHERE* minus, AG_SWEEP_CONE_SPHERE* plus, AG_SURFACE* sphere,
                    AG_SURFACE* cone, int* err);
/// Records, critical angles (knot-line crossings, rulings through an apex
/// on the sphere, branch points), then merge and classification. 1, or 0
/// when the records cannot be filled or a service failed.
int ag_cnsp_setup(AG_SWEEP_CTX* ctx, AG_SWEEP_CONE_SPHERE* minus, AG_SWEEP_CONE_SPHERE* plus,
                  AG_SURFACE* sphere, AG_SURFACE* cone, int* err);
int ag_cnsp_point(double theta, void* record, double* P, int s);
int ag_cnsp_tangent(double theta, const AG_SWEEP_CONE_SPHERE* record, double* T, int s);
double ag_cnsp_discriminant(const AG_SWEEP_CONE_SPHERE* record, double theta);
/// Appends the angles where the two branches meet; returns how many.
int ag_cnsp_branch_angles(const AG_SWEEP_CONE_SPHERE* record, AG_SWEEP_CTX* ctx);
/// Angle of each point on the cone (NaN for a point on the axis).
void ag_cnsp_point_angles(const AG_SWEEP_CONE_SPHERE* record, const double* points, int n,
                          double* angles);
void ag_cnsp_set_interval(double a, double b);
/// The fitters' callback: point and tangent of the record's branch; 0, or
/// 1 when the ruling misses the sphere.
int ag_cnsp_eval_cb(double t, void* record, double* P, double* T);
