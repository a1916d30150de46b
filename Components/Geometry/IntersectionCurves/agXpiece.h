#pragma once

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

/// A piece request: kinds, then slots aimed at the user's storage.
struct AG_XPIECE_REQ {
    int kind;  ///< 3-D kind: 0 not one arc, 1 straight, 2 arc-like, or code + 1
    int kindA; ///< the same in A's parameter plane
    int kindB; ///< and in B's
    double* P0;
    double* Pm;
    double* P2;
    double* T0;
    double* Tm;
    double* T2;
    double* t0;
    double* tm;
    double* t2;
    double* uv0A;
    double* uv0B;
    double* uvmA;
    double* uvmB;
    double* uv2A;
    double* uv2B;
    double* duv0A;
    double* duv0B;
    double* duvmA;
    double* duvmB;
    double* duv2A;
    double* duv2B;
};

/// Aims the start slots at the first point's fields and the end slots at
/// the second's (point, direction, and (u, v), (du, dv) on both sides).
void ag_xpiece_req_set_ends(AG_SSX_POINT* first, AG_SSX_POINT* second, AG_XPIECE_REQ* req);
/// Aims the mid slots and the three parameters at the given storage.
void ag_xpiece_req_set_mid_params(double* Pm, double* Tm, double* uvmA, double* duvmA, double* uvmB,
                                  double* duvmB, double* t0, double* tm, double* t2,
                                  AG_XPIECE_REQ* req);
/// The same, the mid parameter only.
void ag_xpiece_req_set_mid(double* Pm, double* Tm, double* uvmA, double* duvmA, double* uvmB,
                           double* duvmB, double* tm, AG_XPIECE_REQ* req);
/// first runs from the whole's start to its mid point, second from the mid
/// point to the end; the halves' mid slots and kinds are left alone.
void ag_xpiece_req_split(const AG_XPIECE_REQ* whole, AG_XPIECE_REQ* first, AG_XPIECE_REQ* second);
/// t0 = 0, t2 = |P0 Pm| + |Pm P2|, tm = t2 / 2.
void ag_xpiece_arc_params(AG_XPIECE_REQ* req);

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
/// unit normal of the plane heights are measured in; written to ->kind and
/// returned.
int ag_xpiece_kind_3d(double x, const double* M, AG_XPIECE_REQ* req, const double* N);
/// The kind of the piece's image in side i's parameter plane (1 A, 2 B),
/// written to ->kindA or ->kindB and returned; a zero chord sets *status
/// to -1 and leaves the kind alone (-1 returned).
int ag_xpiece_uv_kind(int side, AG_XPIECE_REQ* req, int* status);
/// 1 when Pm lies closer than x to both end tangent lines and both ends
/// closer than x to the mid tangent line.
int ag_xpiece_is_straight(const AG_XPIECE_REQ* req, double x);
/// ->kind = code + 1 (returned) when the tangent-line code is positive and
/// the ratios were found; else 1 when straight within x (the test's
/// result returned).
int ag_xpiece_kind_set(int code, int ratiosFound, AG_XPIECE_REQ* req, double x);
/// 1 when the 2-D vector r - q points the same way as p.
int ag_v2_points_along(const double* p, const double* q, const double* r);
