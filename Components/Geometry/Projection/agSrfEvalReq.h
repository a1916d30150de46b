#pragma once

#include "Components/Geometry/Kernel/agFfx.h"

/// Surface evaluation requests (the working set a surface solver passes
/// around) and the turning of 3-D directions into parameter-plane
/// directions. Threads: any; the records only refer to caller storage.

/// Every field refers to caller storage; the record never allocates.
struct AG_SRF_EVAL_REQ {
    AG_SURFACE* srf;
    double* uv;
    double* point;
    double* su;
    double* sv;
    double* normal;
    AG_DERIV_NODE* grid;
    void* extra;
};

/// Stores the pointers and wires the grid: its head gets point, the head's
/// unext su, its vnext sv.
AG_SRF_EVAL_REQ* ag_srf_eval_req_init(AG_SURFACE* srf, double* uv, double* point, double* su,
                                      double* sv, double* normal, AG_DERIV_NODE* grid, void* extra,
                                      AG_SRF_EVAL_REQ* req);
/// The request at the first corner of the control net without evaluating:
/// 1 when a normal was found, else 0.
int ag_srf_eval_req_corner(AG_SRF_EVAL_REQ* req);
/// The callers' name of the corner completion, used for planar surfaces:
/// 1 with the corner, its parameters, the constant partials and the unit
/// normal, 0 when the normal vanishes.
int ag_srf_eval_req_plane_frame(AG_SRF_EVAL_REQ* req);
/// The callers' name of the request's unit normal (ag_srf_req_normal):
/// 1, or 0 when degenerate or without a surface.
int ag_srf_eval_req_normal(AG_SRF_EVAL_REQ* req);
/// out = unit(a x b) and 0; a zero output and 1 (same sense) or -1 when
/// |a x b| is not above the square root of the machine epsilon.
int ag_v_unit_cross(const double* a, const double* b, double* out);
/// 0 regular (normalised), +-1 parallel, 2 one vector negligible.
int ag_v_unit_cross_test(const double* a, const double* b, double* out);
/// The unit (du, dv) whose image Su du + Sv dv follows D; the status word
/// ends 0, or 1 (no direction), 2 (both partials degenerate), 3 (parallel
/// partials) after a report through the status hook (5241).
void ag_dir_to_uv(const double* D, const double* Su, const double* Sv, double* duv, int* status);
/// Variant without snapping: 0, 1 no direction, 2 both partials
/// degenerate; negated when negate is non-zero; the status is only cleared.
int ag_dir_to_uv_signed(int negate, const double* D, const double* Su, const double* Sv,
                        double* duv, int* status);
