#pragma once

#include "Components/Geometry/IntersectionCurves/agFfxLines.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"

struct AG_SRF_EVAL_REQ;

/// Pieces of plane sections and circles of analytic face pairs: for a piece
/// of intersection curve from an entering boundary point S to a leaving
/// boundary point E (or a whole circle), the 3-D curve, its parameter
/// curves on face A's and face B's surfaces, a twin pair of trimming edges
/// and one `AG_TEDL` record appended to each of the two parallel rings.
///
/// A's trimming edge owns the 3-D curve and A's parameter curve (e_tol 0,
/// pe_tol the fitting tolerance x, or 0 where the curve is exact on a
/// sphere); B's edge owns B's parameter curve (pe_tol 0 when exact, x when
/// fitted) and is the twin. Side codes: 1/-1 on A and -1/1 on B, except a
/// sphere touching a cylinder along the circle (+-2 on A) and closed
/// circles (1/-1 on both). A builder that cannot make a curve, or whose
/// storage runs out, appends nothing and frees everything it made.
/// Threads: one thread at a time.

/// Points where section circles are broken (3 coordinates and a free slot),
/// owned by the list.
struct AG_FFX_SPLIT_PTS {
    double (*pts)[4];
    int count;
    int capacity;
};
/// Appends P unless a stored point lies within the point tolerance: 1
/// appended, 0 already there, -1 no storage.
int ag_ffx_split_pts_add(AG_FFX_SPLIT_PTS* list, const double* P);
void ag_ffx_split_pts_free(AG_FFX_SPLIT_PTS* list);

/// Appends the points where the circle (centre G, unit normal E, radius r)
/// crosses the surface's knot lines (the seam included), each located
/// within tol. *status is set when a point cannot be placed.
void ag_srf_circle_seam_points(AG_SURFACE* srf, const double* G, const double* E, double r,
                               double tol, AG_FFX_SPLIT_PTS* list, int* status);
/// The arc about C with unit axis N and radius r from the point S (on the
/// circle) through the sweep angle (counter-clockwise about N; 2 pi or more
/// gives the whole circle), made of rational arcs broken at the list's
/// points that lie strictly inside the sweep (farther than the point
/// tolerance from both ends). Type CIRCLE; null on failure.
AG_CURVE* ag_circle_arc_split(const double* C, const double* N, double r, const double* S,
                              double sweep, const AG_FFX_SPLIT_PTS* list);

/// The exact parameter curve of a 3-D spline on a planar surface whose
/// request holds its frame (ag_srf_eval_req_plane_frame): same degree,
/// knots and weights. Null (err 1) when the frame is degenerate.
AG_SPLINE* ag_plane_pcurve(AG_SPLINE* bs, AG_SRF_EVAL_REQ* req, int* err);
/// 1 with the surface's current patch set to the one holding the span's
/// quarter point (or its three-quarter point when the first lies on a patch
/// border), 0 when a sample cannot be placed on the surface.
int ag_srf_span_patch_locate(AG_SURFACE* srf, AG_SPLINE* span);
/// A parameter curve of the curve on the surface fitted span by span, each
/// on the patch that holds it, within x; null on failure (err set when a
/// service failed).
AG_CURVE* ag_curve_pcurve_by_patches(double x, AG_SURFACE* srf, AG_CURVE* curve, int* err);
/// The parameter curve of a circular arc on a sphere from S to E on one
/// side (0 A, 1 B): for an iso-parameter circle a straight (u, v) segment
/// whose breakpoints at the arc's knots carry the exact varying
/// coordinate; otherwise fitted by patches. Null on failure.
AG_CURVE* ag_sphere_pcurve(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, int side, double x,
                           AG_SURFACE* sphere, AG_CURVE* arc, int iso, int* err);

/// The section of the cylinder by the plane from S to E: the rim circle's
/// piece between their rim parameters moved onto the plane along the axis
/// (exact), parametrised on [0, max(|du|, |dv|)] and split where it turns
/// along the axis. degU2: whether the cylinder has degree 2 in u (the rim
/// runs along u). Null on failure.
AG_CURVE* ag_ffx_cylinder_plane_arc(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, int degU2,
                                    AG_CURVE* rim, const AG_CYLINDER_DATA* cyl,
                                    const AG_PLANE_DATA* pl);
/// Q, the point where the line from the cone's apex through P meets the
/// plane: 1, or 0 when that line runs parallel to the plane.
int ag_cone_plane_project(const AG_CONE_DATA* cone, const AG_PLANE_DATA* pl, const double* P,
                          double* Q);
/// The conic of the cone and the plane from S to E, span by span through
/// the projected points of the rim circle's piece. Null on failure.
AG_CURVE* ag_ffx_cone_plane_arc(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, int degU2,
                                AG_CURVE* rim, const AG_CONE_DATA* cone, const AG_PLANE_DATA* pl,
                                int* err);
/// The one-span rational quadratic from P0 to P2 with corner Pc through S
/// (dimension n); null when P0, Pc, P2 are collinear.
AG_SPLINE* ag_conic_span_from_shoulder(const double* P0, const double* Pc, const double* P2,
                                       const double* S, int n);

/// Builders: one record pair appended to the rings, or nothing.
/// circle: 1 when the section is a circle normal to the axis (A's curve is
/// then a straight (u, v) segment).
void ag_ffx_cylinder_plane_piece(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, int circle,
                                 int degU2, AG_CURVE* rim, double x, AG_FFX_PAIR* pair,
                                 AG_SRF_EVAL_REQ* reqB, AG_TEDL** nteA, AG_TEDL** nteB, int* err);
void ag_ffx_cone_plane_piece(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, int circle, int degU2,
                             AG_CURVE* rim, double x, AG_FFX_PAIR* pair, AG_SRF_EVAL_REQ* reqB,
                             AG_TEDL** nteA, AG_TEDL** nteB, int* err);
/// The circle about C (axis N, radius r) from S through sweep to E; a
/// closed circle has S and E null, starts at P and takes its vertex id from
/// ++*counter. isoA, isoB: whether the circle is an iso-parameter line of
/// face A's (face B's) sphere; tangent (sphere/cylinder): the sphere touches
/// the cylinder along the circle.
void ag_ffx_sphere_plane_piece(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, const double* P,
                               const double* C, const double* N, double r, double sweep, int isoA,
                               const AG_FFX_SPLIT_PTS* seams, double x, AG_FFX_PAIR* pair,
                               AG_SRF_EVAL_REQ* reqB, int* counter, AG_TEDL** nteA, AG_TEDL** nteB,
                               int* err);
void ag_ffx_sphere_cylinder_piece(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, const double* C,
                                  const double* N, double r, double sweep, int isoA, int tangent,
                                  const AG_FFX_SPLIT_PTS* seams, double x, AG_FFX_PAIR* pair,
                                  AG_TEDL** nteA, AG_TEDL** nteB, int* err);
void ag_ffx_sphere_sphere_piece(const AG_FFX_BPOINT* S, const AG_FFX_BPOINT* E, const double* P,
                                const double* C, const double* N, double r, double sweep, int isoA,
                                int isoB, const AG_FFX_SPLIT_PTS* seams, double x,
                                AG_FFX_PAIR* pair, int* counter, AG_TEDL** nteA, AG_TEDL** nteB,
                                int* err);
