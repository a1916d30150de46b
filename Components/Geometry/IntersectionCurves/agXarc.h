#pragma once

#include "Components/Geometry/IntersectionCurves/agArcReq.h"

struct AG_SRF_EVAL_REQ;
struct AG_SSX_POINT;

/// Rational cubic arcs of the intersection curve of two surfaces, known
/// only at its traced points: each arc runs from one point to the next
/// with the curve's tangents at both ends, through a shoulder point that is
/// found on both surfaces at once (in the plane through the chord's
/// midpoint chosen by `ag_arc_mid_plane`). The surfaces come as evaluation
/// requests A and B whose (u, v) is the working start value and whose
/// point, partials and normal receive evaluations.
///
/// Arc splines are cubic with ->rat 1, one span per arc, arcs sharing
/// knots of full multiplicity. Checking an arc splits it at most 16 levels
/// deep; every level's shoulder storage lives in its own frame.
/// Threads: one thread at a time.

/// An arc request with the (u, v) and unit (du, dv) directions at the
/// start, shoulder and end on surfaces A and B. Owns no storage. The same
/// request names a piece of intersection curve between two boundary points
/// (agXpiece.h), whose kinds in each parameter plane it also carries.
struct AG_XARC_REQ {
    AG_ARC_REQ arc;
    int kindA; ///< the piece's kind in A's parameter plane (agXpiece.h)
    int kindB; ///< and in B's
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

/// Aims the start slots at p and the end slots at q (point, tangent, and
/// (u, v) with its direction on A and on B).
void ag_xarc_req_points(AG_SSX_POINT* p, AG_SSX_POINT* q, AG_XARC_REQ* req);
/// Aims the shoulder slots and all three parameter slots at caller storage.
void ag_xarc_req_set_mid(double* Pm, double* Tm, double* uvmA, double* duvmA, double* uvmB,
                         double* duvmB, double* t0, double* tm, double* t2, AG_XARC_REQ* req);
/// The same without t0 and t2.
void ag_xarc_req_aim_mid(double* Pm, double* Tm, double* uvmA, double* duvmA, double* uvmB,
                         double* duvmB, double* tm, AG_XARC_REQ* req);
/// first runs from the start to the shoulder, second from the shoulder to
/// the end; their shoulder slots are left to the caller.
void ag_xarc_req_split(AG_XARC_REQ* second, AG_XARC_REQ* first, const AG_XARC_REQ* whole);
/// t0 = 0, t2 = |P0 Pm| + |Pm P2|, tm = t2 / 2.
void ag_xarc_req_chord_params(AG_XARC_REQ* req);
/// 1 when P0, Pm, P2 are one point, or when Pm lies ahead of P0 along T0,
/// behind P2 along T2 and on the chord, all within tol.
int ag_xarc_is_straight(const AG_XARC_REQ* req, double tol);
/// 1 when straight; else code + 1 when the code is positive and the
/// ratios were found; else 0.
int ag_xarc_kind(int code, int ratiosFound, const AG_XARC_REQ* req, double tol);
/// The shoulder point on both surfaces in the plane (M, D), starting from
/// the fractions 0.5, 0.45, 0.55, 0.4, 0.6, 0.25, 0.75, 0.125, 0.875 of the
/// planar cubics between the ends' (u, v): 1 found (shoulder slots and tm
/// written), 0 not found or on error (errors 1 to 3 reported with code
/// 5289 through the status hook).
int ag_xarc_mid_point(AG_SRF_EVAL_REQ* A, AG_XARC_REQ* req, AG_SRF_EVAL_REQ* B, const double* M,
                      const double* D, int* status);
/// The search behind it over the given start fractions. With report 0 a
/// failure is quiet: a normal that degenerates or normals that are
/// parallel end the search with 0 and no status (the piece code asks only
/// whether a mid point exists), where the arcs report 5289 or take the
/// tangent at a contact; a direction that cannot be turned into (du, dv)
/// sets *status either way.
int ag_xarc_mid_point_from(AG_SRF_EVAL_REQ* A, AG_XARC_REQ* req, AG_SRF_EVAL_REQ* B,
                           const double* M, const double* D, const double* fractions, int count,
                           int report, int* status);
/// A new one-span arc from the request's ends, or null.
AG_SPLINE* ag_xarc_first(AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B, AG_XARC_REQ* req, double tol,
                         int* status);
/// Appends the arc to the request's end after the spline's last knot: 1,
/// or 0 when the spline is not a rational cubic or the arc cannot be built.
int ag_xarc_append(AG_SPLINE* bs, AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B, AG_XARC_REQ* req,
                   double tol, int* status);
/// Checks and refines the arc at bs->node: 1 accepted, 0 on failure, a
/// status, or a split needed deeper than 16.
int ag_xarc_check(int depth, AG_SPLINE* bs, AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B, double tol,
                  AG_XARC_REQ* req, int* status);
/// One check or split step: 1 accepted, 0 split, -1 failure or status.
int ag_xarc_check_split(AG_SPLINE* bs, int kind, AG_XARC_REQ* first, AG_XARC_REQ* second,
                        AG_SRF_EVAL_REQ* A, AG_SRF_EVAL_REQ* B, double tol, int* status);
