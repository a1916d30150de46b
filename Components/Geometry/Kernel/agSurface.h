#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Surface evaluation shortcuts (quadrant 1 unless given), the unit normal
/// with its second-order fallback at degenerate points, the projection of a
/// point onto a surface with its seam and pole handling, the widening of a
/// parameter window to patch boundaries, and the generic two-parameter
/// queries. Surfaces are evaluated through the service table's surface
/// evaluator, or through their class record when it is not set.
/// Threads: one thread at a time; queries move the surface's current node.

int ag_srf_eval_any(double u, double v, void* srf, int quadrant, int k, double** out);
int ag_srf_eval_point(double u, double v, void* srf, double* P);
int ag_srf_eval_deriv(double u, double v, void* srf, double* P, double* Su, double* Sv);
int ag_srf_eval_deriv2(double u, double v, void* srf, double* P, double* Su, double* Sv,
                       double* Suu, double* Suv, double* Svv);
int ag_srf_eval_deriv3(double u, double v, void* srf, double* P, double* Su, double* Sv,
                       double* Suu, double* Suv, double* Svv, double* Suuu, double* Suuv,
                       double* Suvv, double* Svvv);

/// 0 (first-order normal) or 1 (second-order), negative when evaluation
/// failed, -1 when no normal could be normalised.
int ag_srf_eval_normal(double u, double v, void* srf, int quadrant, double* P, double* Su,
                       double* Sv, double* N);
int ag_srf_point_normal(double u, double v, void* srf, int quadrant, double* P, double* N);
int ag_srf_unit_normal(double u, double v, void* srf, int quadrant, double* N);

/// Projection searches: (surface, P, (u, v) in/out) -> non-zero on success.
using AG_SRF_SEARCH = int (*)(AG_SURFACE* srf, const double* P, double* uv);
struct AG_SRF_PROJECTOR {
    AG_SRF_SEARCH local;
    AG_SRF_SEARCH global;
    AG_SURFACE* srf;
};
/// 0, 1..4 (the pole side the result lies on) or -1.
int ag_srf_project_point_cb(AG_SRF_PROJECTOR* rec, const double* P, int n, double* uv);
int ag_srf_project_point(AG_SURFACE* srf, const double* P, int n, double* uv);

int ag_srf_uv_window_expand(AG_SURFACE* srf, double* ua, double* ub, double* va, double* vb);

int ag_srf_num_spans(void* ob, int* nu, int* nv);
int ag_srf_knots(void* ob, double* u, double* v);
void* ag_iso_curve(void* ob, double x, int direction);
/// (mv + number of v spans) x (mu + number of u spans) that the parameter
/// rectangle [lo, hi] overlaps: the control points its patches reach.
int ag_srf_box_patch_measure(const double* lo, const double* hi, AG_SURFACE* srf);
