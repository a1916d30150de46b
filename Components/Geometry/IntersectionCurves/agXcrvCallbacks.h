#pragma once

#include "Components/Geometry/IntersectionCurves/agArcReqUv.h"

/// Intersection curve pieces from evaluation callbacks: a curve of two
/// surfaces known only through three callbacks of one curve parameter t
/// (the 3-D point with its unit tangent, and the (u, v) with the unit
/// parameter-plane direction on each surface) is turned, for one piece
/// [a, b], into three B-splines refined together on one arc parameter: a
/// 3-D spline of rational cubic arcs and, on each surface, a parameter-space
/// spline of conic spans (or one straight segment, never split). Every
/// accepted parameter-space span maps onto its surface within the fitting
/// tolerance at the 3-D curve's check points.
///
/// The three splines are new and the caller's; inserted nodes and knots
/// belong to them. Requests, points and parameters of every level of the
/// refinement live in that level's frame. The refinement stops 16 levels
/// deep with the status of a failed check (6754).
/// Threads: not re-entrant (the arc module's traversal flag is one word).

/// Point callback: point and unit tangent at t (the arc module's evaluator).
using AG_XCRV_POINT_FN = AG_ARC_EVAL_FN;
/// Surface callback: (u, v) and unit (du, dv) at t; failure through status.
using AG_XCRV_UV_FN = void (*)(double t, void* data, double* uv, double* duv, int* status);

/// Working context of one refinement.
struct AG_XCRV_REFINE_CTX {
    double tol3d;    ///< fitting tolerance of the 3-D curve
    double tolA;     ///< of the curve on A
    double tolB;     ///< of the curve on B
    double reserved; ///< not used
    double dev3d2;   ///< largest squared deviation of the 3-D curve (not updated)
    double devA2;    ///< largest squared deviation found on A
    double devB2;    ///< on B
    double crossTol; ///< tolerance of the plane crossings
    double tol2;     ///< tolerance squared
    AG_FACE* faceA;
    AG_FACE* faceB;
};

/// Fills the context: the tolerance three times, the deviations 0, the
/// crossing tolerance and the squared tolerance.
void ag_xcrv_refine_ctx_init(AG_XCRV_REFINE_CTX* ctx, AG_FACE* faceA, AG_FACE* faceB,
                             double crossTol, double tol);

/// Builds the piece from a to b (a > b: traversed backwards; every tangent
/// and direction then points from a towards b and the arc module's flag
/// stays 1). Non-zero status on failure; whatever was made is left in the
/// outputs for the caller to free.
void ag_xcrv_build_from_callbacks(double a, double b, AG_XCRV_POINT_FN pointFn, void* pointData,
                                  AG_XCRV_UV_FN uvA, void* dataA, AG_XCRV_UV_FN uvB, void* dataB,
                                  AG_SPLINE** bs, AG_SPLINE** bsA, AG_SPLINE** bsB, AG_FACE* faceA,
                                  AG_FACE* faceB, double tol, int* status);

/// The recursive refinement of the piece [a, b] with mid parameter c; the
/// flags say which splines are accepted already (3-D, A, B).
void ag_xcrv_refine_pieces(double a, double b, double c, AG_XCRV_POINT_FN pointFn, void* pointData,
                           AG_XCRV_UV_FN uvA, void* dataA, AG_XCRV_UV_FN uvB, void* dataB,
                           AG_SPLINE* bs, int* flag3d, AG_SPLINE* bsA, int* flagA, AG_SPLINE* bsB,
                           int* flagB, AG_XCRV_REFINE_CTX* ctx, AG_XARC_REQ* req, int* status);

/// First parameter-space curve of side 0 (A) or 1 (B): a straight segment
/// (*straight 1) or one conic span on [t0, t2]; null on failure.
AG_SPLINE* ag_xcrv_first_pcurve(int* status, int side, int* straight, AG_XARC_REQ* req);

/// Checks the span at pc->node against the halves' 3-D mid points: 1
/// accepted, 0 after splitting it in two conics at the whole piece's mid
/// (u, v), or 0 with status 6754 when a plane crossing is not found.
int ag_xcrv_check_pcurve_span(AG_XARC_REQ* second, int side, AG_XARC_REQ* first, int check,
                              AG_SPLINE* pc, AG_SURFACE* srf, AG_XCRV_REFINE_CTX* ctx, int* status);

/// The segment from uv0 to uv2 on [t0, t2] when the start and end
/// directions agree within tol and the chord runs along them (either
/// way); null otherwise, or with status 1 when a direction is zero.
AG_SPLINE* ag_uv_piece_line(const double* uv0, const double* duv2, double t0, double t2, double tol,
                            const double* duv0, const double* uv2, int* status, int dim);
