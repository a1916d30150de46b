#pragma once

#include "Components/Geometry/IntersectionCurves/agSweep.h"

/// The cone/cone and cylinder/cone families of the angle sweep. The swept
/// cone's geometry is written in a frame (U, V, W, origin O) of the other
/// surface, in which that surface is x^2 + y^2 - kappa z^2 = rho^2: a cone
/// B with its apex at O (kappa = kB^2, rho = 0) or a cylinder about the z
/// axis (kappa = 0, rho its radius). The swept ruling at theta is
/// Q + u D(theta), D = WA + k cos(theta) VA + k sin(theta) UA, and meets the
/// other surface where V u^2 + 2 R u + U0 = 0, discriminant R^2 - U0 V; its
/// two roots are the branches s = +1 and s = -1.
/// Threads: pure functions of the records.

struct AG_SWEEP_CONE_QUADRIC {
    AG_SURFACE* srf1;              ///< cone A (cone/cone) or the cylinder; tested first
    AG_SURFACE* srf2;              ///< cone B or the cone
    int cylinder;                  ///< 1: the other surface is a cylinder
    double kappa;                  ///< kB^2, or 0 for a cylinder
    double rho;                    ///< cylinder radius, or 0
    double k;                      ///< slope of the swept cone
    double W[3], U[3], V[3], O[3]; ///< frame of the other surface
    double Q[3];                   ///< the swept cone's apex in that frame
    double WA[3], UA[3], VA[3];    ///< swept cone's axis towards its apex and frame
    int s;
    const double* ends; ///< interval ends of the piece being traced
};
using AG_SWEEP_CONE_CONE = AG_SWEEP_CONE_QUADRIC;
using AG_SWEEP_CYL_CONE = AG_SWEEP_CONE_QUADRIC;

/// Cone/cone set-up. Configuration out: 0 swept, 1 common apex, 2 apex of
/// A on cone B (left to the general method), 3 a ruling common to both.
/// Returns 1, or 0 for careless descriptions or a failed service.
int ag_cncn_setup(AG_SWEEP_CTX* ctx, AG_SWEEP_CONE_CONE* minus, AG_SWEEP_CONE_CONE* plus,
                  AG_SURFACE* coneA, AG_SURFACE* coneB, int* config, int* err);
/// Cylinder/cone set-up; apex: the apex lies on the cylinder; ruling: a
/// ruling through the apex lies on the cylinder.
int ag_cycn_setup(AG_SWEEP_CTX* ctx, AG_SWEEP_CYL_CONE* minus, AG_SWEEP_CYL_CONE* plus,
                  AG_SURFACE* cylinder, AG_SURFACE* cone, int* apex, int* ruling, int* err);

int ag_cnqd_point(double theta, void* record, double* P, int s);
int ag_cnqd_tangent(double theta, const AG_SWEEP_CONE_QUADRIC* record, double* T, int s);
double ag_cnqd_discriminant(double theta, const AG_SWEEP_CONE_QUADRIC* record);
int ag_cnqd_branch_angles(const AG_SWEEP_CONE_QUADRIC* record, AG_SWEEP_CTX* ctx);
/// Angle of each point on the swept cone; a point on its axis gets 0
/// (cone/cone) or NaN, left out (cylinder/cone).
void ag_cnqd_point_angles(const AG_SWEEP_CONE_QUADRIC* record, const double* points, int n,
                          double* angles);
int ag_cnqd_eval_cb(double t, void* record, double* P, double* T);
/// Whether a ruling through the cone's apex lies on the cylinder: the axes
/// meet, the apex lies on the cylinder and the axes make the cone's
/// half-angle.
int ag_cycn_common_ruling(const double* O, const double* A, const double* OC, const double* WC,
                          double rho, double sinAlpha);

// The two families' operations under their own names; both share the
// code above.
inline int ag_cncn_point(double theta, void* record, double* P, int s) {
    return ag_cnqd_point(theta, record, P, s);
}
inline int ag_cycn_point(double theta, void* record, double* P, int s) {
    return ag_cnqd_point(theta, record, P, s);
}
inline int ag_cncn_tangent(double theta, const AG_SWEEP_CONE_CONE* record, double* T, int s) {
    return ag_cnqd_tangent(theta, record, T, s);
}
inline int ag_cycn_tangent(double theta, const AG_SWEEP_CYL_CONE* record, double* T, int s) {
    return ag_cnqd_tangent(theta, record, T, s);
}
inline double ag_cncn_discriminant(double theta, const AG_SWEEP_CONE_CONE* record) {
    return ag_cnqd_discriminant(theta, record);
}
inline double ag_cycn_discriminant(double theta, const AG_SWEEP_CYL_CONE* record) {
    return ag_cnqd_discriminant(theta, record);
}
inline int ag_cncn_branch_angles(const AG_SWEEP_CONE_CONE* record, AG_SWEEP_CTX* ctx) {
    return ag_cnqd_branch_angles(record, ctx);
}
inline int ag_cycn_branch_angles(const AG_SWEEP_CYL_CONE* record, AG_SWEEP_CTX* ctx) {
    return ag_cnqd_branch_angles(record, ctx);
}
inline void ag_cncn_point_angles(const AG_SWEEP_CONE_CONE* record, const double* points, int n,
                                 double* angles) {
    ag_cnqd_point_angles(record, points, n, angles);
}
inline void ag_cycn_point_angles(const AG_SWEEP_CYL_CONE* record, const double* points, int n,
                                 double* angles) {
    ag_cnqd_point_angles(record, points, n, angles);
}
inline int ag_cncn_eval_cb(double t, void* record, double* P, double* T) {
    return ag_cnqd_eval_cb(t, record, P, T);
}
inline int ag_cycn_eval_cb(double t, void* record, double* P, double* T) {
    return ag_cnqd_eval_cb(t, record, P, T);
}
