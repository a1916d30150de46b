#pragma once

#include "Components/Geometry/IntersectionCurves/agXarc.h"
#include "Components/Geometry/Kernel/agRecords.h"
#include "Components/Geometry/Kernel/agXss.h"

struct AG_SRF_EVAL_REQ;

/// The piece of an intersection curve between two of its points: the
/// request that names the piece's ends, mid point and parameters (in space
/// and on both surfaces), the search for its mid point on both surfaces
/// (two general surfaces, or one planar face), and its kinds: straight,
/// arc-like (the mid point between the chord and the end tangents'
/// crossings) or neither, in space and in each parameter plane. The face
/// pair code takes a piece's mid point to tell whether the piece runs
/// inside both faces.
/// Threads: one thread at a time.

/// A piece request is the arcs' request (agXarc.h): the same slots, with
/// the piece's 3-D kind in ->arc.kind and its kinds in the parameter
/// planes in ->kindA and ->kindB (0 not one arc, 1 straight, 2 arc-like,
/// or a tangent-line code + 1).
using AG_XPIECE_REQ = AG_XARC_REQ;

/// The slots are aimed as the arcs' are: the ends at two traced points
/// (ag_xarc_req_points), the mid slots and parameters at caller storage
/// (ag_xarc_req_set_mid, ag_xarc_req_aim_mid); a piece is halved by
/// ag_xarc_req_split and given its chord parameters by
/// ag_xarc_req_chord_params. These names say the same for the piece code.
inline void ag_xpiece_req_set_ends(AG_SSX_POINT* first, AG_SSX_POINT* second, AG_XPIECE_REQ* req) {
    ag_xarc_req_points(first, second, req);
}
inline void ag_xpiece_req_set_mid_params(double* Pm, double* Tm, double* uvmA, double* duvmA,
                                         double* uvmB, double* duvmB, double* t0, double* tm,
                                         double* t2, AG_XPIECE_REQ* req) {
    if (req != nullptr)
        ag_xarc_req_set_mid(Pm, Tm, uvmA, duvmA, uvmB, duvmB, t0, tm, t2, req);
}
inline void ag_xpiece_req_set_mid(double* Pm, double* Tm, double* uvmA, double* duvmA, double* uvmB,
                                  double* duvmB, double* tm, AG_XPIECE_REQ* req) {
    if (req != nullptr)
        ag_xarc_req_aim_mid(Pm, Tm, uvmA, duvmA, uvmB, duvmB, tm, req);
}
inline void ag_xpiece_req_split(const AG_XPIECE_REQ* whole, AG_XPIECE_REQ* first,
                                AG_XPIECE_REQ* second) {
    if (whole != nullptr && first != nullptr && second != nullptr)
        ag_xarc_req_split(second, first, whole);
}
inline void ag_xpiece_arc_params(AG_XPIECE_REQ* req) {
    if (req != nullptr)
        ag_xarc_req_chord_params(req);
}

/// The mid point on both surfaces in the plane through M with unit normal
/// D, starting at the fractions 1/2, 1/4, 1/8, 1/16 of the planar cubics
/// between the ends' (u, v): 1 with the mid slots and tm written; 0 when
/// no fraction gives one, or at once when a normal degenerates, the
/// normals are parallel or a direction cannot be turned into (du, dv)
/// (*status then set).
int ag_xpiece_mid_point(const double* M, const double* D, AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B,
                        AG_XPIECE_REQ* req, int* status);
/// The mid point when one face is planar (side 1: A is the plane and the
/// search runs on B; 2 the reverse): on the line across the chord inside
/// the plane, at the fractions 1/2 .. 1/16 of the chord; 1 with the mid
/// slots, tm and the 3-D kind written; 0 otherwise.
int ag_xpiece_mid_point_planar(int side, AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B, AG_SURFACE* srfA,
                               AG_SURFACE* srfB, double tol, AG_XPIECE_REQ* req, int* status);

/// The 3-D kind with tolerance x, M a point of the chord line and N the
/// unit normal of the plane heights are measured in; written to ->arc.kind
/// and returned.
int ag_xpiece_kind_3d(double x, const double* M, AG_XPIECE_REQ* req, const double* N);
/// The kind of the piece's image in side i's parameter plane (1 A, 2 B),
/// written to ->kindA or ->kindB and returned; a zero chord sets *status
/// to -1 and leaves the kind alone (-1 returned).
int ag_xpiece_uv_kind(int side, AG_XPIECE_REQ* req, int* status);
/// 1 when Pm lies closer than x to both end tangent lines and both ends
/// closer than x to the mid tangent line.
int ag_xpiece_is_straight(const AG_XPIECE_REQ* req, double x);
/// ->arc.kind = code + 1 (returned) when the tangent-line code is positive and
/// the ratios were found; else 1 when straight within x (the test's
/// result returned).
int ag_xpiece_kind_set(int code, int ratiosFound, AG_XPIECE_REQ* req, double x);
/// 1 when the 2-D vector r - q points the same way as p.
int ag_v2_points_along(const double* p, const double* q, const double* r);
