#pragma once

#include "Components/Geometry/IntersectionCurves/agSweep.h"

/// The plane/cone and plane/cylinder families of the angle sweep: a ruling
/// meets the plane in one point, so the curve has one branch and is a
/// conic, fitted by rational quadratic arcs. Both work in the plane's frame
/// (N its unit normal, UP, VP across it, origin OP): the plane is z = 0
/// and a local (x, y) is OP + x UP + y VP.
/// Threads: pure functions of the records.

struct AG_SWEEP_PLANE_CONE {
    AG_SURFACE* cone; ///< tested first
    AG_SURFACE* plane;
    double k; ///< cone slope
    double N[3], UP[3], VP[3], OP[3];
    double Q[3];  ///< apex in the plane frame
    double WA[3]; ///< axis towards the apex, plane frame
    double UA[3], VA[3];
};

struct AG_SWEEP_PLANE_CYL {
    AG_SURFACE* cylinder; ///< tested first
    AG_SURFACE* plane;
    double rho;
    double N[3], UP[3], VP[3], OP[3];
    double Q[3];  ///< axis point in the plane frame
    double AC[3]; ///< unit axis, plane frame
    double UC[3], VC[3];
};

/// lines: the plane passes through the apex (plane/cone) or runs parallel
/// to the axis (plane/cylinder); the sweep lists are then not filled.
/// 1, or 0 for careless descriptions or a failed service.
int ag_plcn_setup(AG_SWEEP_CTX* ctx, AG_SWEEP_PLANE_CONE* record, AG_SURFACE* cone,
                  AG_SURFACE* plane, int* lines, int* err);
int ag_plcy_setup(AG_SWEEP_CTX* ctx, AG_SWEEP_PLANE_CYL* record, AG_SURFACE* cylinder,
                  AG_SURFACE* plane, int* lines, int* err);
/// 1 and P, or 0 where the ruling runs parallel to the plane.
int ag_plcn_point(double theta, void* record, double* P, int s);
int ag_plcy_point(double theta, void* record, double* P, int s);
/// 0 and the unit tangent; 1 when it vanished (T zero); -1 where the ruling
/// runs parallel to the plane.
int ag_plcn_tangent(double theta, const AG_SWEEP_PLANE_CONE* record, double* T);
int ag_plcy_tangent(double theta, const AG_SWEEP_PLANE_CYL* record, double* T);
int ag_plcn_eval_cb(double t, void* record, double* P, double* T);
int ag_plcy_eval_cb(double t, void* record, double* P, double* T);
void ag_plcn_point_angles(const AG_SWEEP_PLANE_CONE* record, const double* points, int n,
                          double* angles);
void ag_plcy_point_angles(const AG_SWEEP_PLANE_CYL* record, const double* points, int n,
                          double* angles);
