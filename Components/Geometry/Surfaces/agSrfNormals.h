#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

struct AG_DERIV_NODE;
struct AG_SRF_EVAL_REQ;

/// Unit normals of 3-D surfaces with the limit normal on pole sides, the
/// planarity test, and the normal curvature along a parameter direction or
/// across a 3-D tangent direction.
///
/// Normal results: 0 regular unit normal; 1 unit normal from degenerate
/// partials (one negligible against the other, or parallel within the
/// angle tolerance) or from a pole whose own cross product is degenerate;
/// -1 no normal (zero cross product or refused input, the normal then
/// untouched for refused input).
/// Threads: one thread at a time; evaluation moves the current node.

int ag_srf_point_frame(double u, double v, AG_SURFACE* srf, double* P, double* Su, double* Sv,
                       double* N);
int ag_srf_point_frame2(double u, double v, AG_SURFACE* srf, double* P, double* Su, double* Sv,
                        double* Suu, double* Suv, double* Svv, double* N);
/// The caller's name of the second-order frame.
int ag_srf_point_grid_frame(double u, double v, AG_SURFACE* srf, double* P, double* Su, double* Sv,
                            double* Suu, double* Suv, double* Svv, double* N);
int ag_srf_unit_normal_at(double u, double v, AG_SURFACE* srf, double* N);
int ag_srf_point_unit_normal(double u, double v, AG_SURFACE* srf, double* P, double* N);
int ag_srf_mid_normal(AG_SURFACE* srf, double* P, double* N);
/// The normal from given partials; Suv may be null (it is evaluated on the
/// current patch when a pole needs it).
int ag_srf_normal_from_partials(double u, double v, AG_SURFACE* srf, const double* Su,
                                const double* Sv, const double* Suv, double* N);

/// A second-order request: surface, (u, v), point, su, sv, suu, suv, svv,
/// normal, derivative grid.
struct AG_SRF_EVAL_REQ2 {
    AG_SURFACE* srf;
    double* uv;
    double* point;
    double* su;
    double* sv;
    double* suu;
    double* suv;
    double* svv;
    double* normal;
    AG_DERIV_NODE* grid;
};

/// Evaluates orders 1 (2) on the current patch into the request's grid and
/// writes su x sv, normalised with result 1 when longer than the machine
/// epsilon, else left as it is with result 0.
int ag_srf_req_normal(AG_SRF_EVAL_REQ* req);
int ag_srf_req_normal2(AG_SRF_EVAL_REQ2* req);

/// 1 when every control point lies within tol of the plane (P, N).
int ag_srf_cvs_in_plane(AG_SURFACE* srf, double tol, const double* P, const double* N);
/// The tangent plane at the domain centre into P, N, then the control
/// points against it.
int ag_srf_is_planar(AG_SURFACE* srf, double tol, double* P, double* N);

/// Normal curvature in the parameter direction (du, dv) from a second-order
/// grid; status 1 (zero normal) or 2 (zero metric) with kappa 0.
void ag_srf_normal_curvature(double du, double dv, int flip, AG_DERIV_NODE* grid, double* kappa,
                             int* status);
/// Normal curvature across the 3-D tangent T at uv: along T x N (side
/// non-zero) or N x T, negated when negate is 1; status 1 or 2 on failure.
void ag_srf_normal_curvature_across(const double* uv, const double* T, int negate, int side,
                                    AG_SURFACE* srf, double* kappa, int* status);
/// The caller's argument order of the same measure.
void ag_srf_dir_measure(const double* uv, const double* D, int side, int flipnorm, AG_SURFACE* srf,
                        double* value, int* status);
