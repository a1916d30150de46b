#pragma once

#include "Components/Geometry/IntersectionCurves/agFfxPieces.h"
#include "Components/Geometry/IntersectionCurves/agFfxServices.h"

/// Closed-form face/face intersections of quadric pairs in the special
/// positions where tracing has trouble: a cylinder and a cone sharing a
/// ruling, a sphere inscribed in a cone (touching it along a circle), and
/// two cones with a common ruling (common apex, or each apex on the other
/// cone) or on one axis. Anything else is declined (0) so that the caller
/// runs its general method. Pieces go onto a pending list (agFfxPieces.h)
/// and become the two parallel `AG_TEDL` rings.
///
/// Each routine clears both ring heads first. A failed projection or
/// service sets *err and the routine returns 0.
/// Threads: one thread at a time (the routines keep module state while
/// they run, and the sort and the arc module are not re-entrant).

/// A cone's ruling frame: apex, the unit axis pointing to the apex, two
/// perpendiculars; the angle of a point is that of the ruling through it.
struct AG_FFX_CONE_FRAME {
    double apex[3];
    double W[3];
    double U[3];
    double V[3];
};
/// The frame of a cone surface: 1, or 0 for a surface without a usable
/// cone description (equal radii, no height).
int ag_ffx_cone_frame(AG_SURFACE* cone, AG_FFX_CONE_FRAME* frame, double* sinHalf);
/// atan2((P - apex) . U, (P - apex) . V).
double ag_ffx_frame_angle(const AG_FFX_CONE_FRAME* frame, const double* P);
/// (P - O) . D for the key record {O, D} (six doubles).
double ag_ffx_axis_key_cb(void* origin, const double* P);

/// Cylinder face A, cone face B: 1 when the cone shares a ruling with the
/// cylinder (straight pieces of it between boundary points), else 0.
int ag_ffx_cylinder_cone(AG_FFX_PAIR* pair, AG_TEDL** nteA, AG_TEDL** nteB, int* err);
/// Sphere face A, cone face B: 1 when the sphere is centred on the cone's
/// axis and touches the cone along a circle (the circle traced between the
/// boundary points, x the fitting tolerance), else 0. Vertex ids of new
/// piece ends come from ++*counter.
int ag_ffx_sphere_cone(int* counter, AG_FFX_PAIR* pair, double x, AG_TEDL** nteA, AG_TEDL** nteB,
                       int* err);
/// Two cone faces: 1 for a common apex or a common ruling (straight
/// pieces) and for coaxial cones (circular arcs), else 0.
int ag_ffx_cone_cone(AG_FFX_PAIR* pair, AG_TEDL** nteA, AG_TEDL** nteB, int* err);
/// 1 when the last sphere/cone call found the touching configuration.
int ag_ffx_sphere_cone_touching();

/// The straight pieces of a common ruling: boundary points sorted by the
/// ruling they lie on (frame angle) and along the axis (key), then each
/// consecutive pair whose middle lies inside both faces. merge: join pieces
/// that continue each other first.
void ag_ffx_ruling_pieces(AG_FFX_PAIR* pair, const AG_FFX_CONE_FRAME* frame, double* key, int merge,
                          AG_TEDL** nteA, AG_TEDL** nteB, int* err);
/// Coaxial cones: circular arcs about A's axis between consecutive
/// boundary points, the last closing back to the first.
void ag_ffx_cone_cone_circle_pieces(AG_FFX_PAIR* pair, const double* base, const double* axis,
                                    AG_TEDL** nteA, AG_TEDL** nteB, int* err);
/// The sphere/cone curve callbacks over the family record of branch +1.
int ag_ffx_cnsp_point_cb(double t, void* record, double* P, double* T);
void ag_ffx_cnsp_sphere_uv_cb(double t, void* record, double* uv, double* duv, int* status);
void ag_ffx_cnsp_cone_uv_cb(double t, void* record, double* uv, double* duv, int* status);
/// (u, v) on the cone of the two ends of a 3-D piece with their tangents,
/// the ends on a seam moved to the side the piece runs into: 1, or 0 when
/// an end is not on the cone.
int ag_cone_uv_pair_with_tangents(AG_SURFACE* cone, const double* P0, const double* T0,
                                  const double* P1, const double* T1, double tol, double* uv0,
                                  double* uv1, int* err);
