#pragma once

#include "Components/Geometry/IntersectionCurves/agFfxSectionPieces.h"

/// Closed-form face/face intersections whose curves are plane sections or
/// circles: cylinder/plane, cone/plane, sphere/plane, sphere/cylinder
/// (sphere centred on the axis) and sphere/sphere. Each classifies the
/// surface pair in closed form, then walks the curve from every entering
/// boundary point of the face pair counter-clockwise (about the curve's
/// plane normal oriented by the first boundary point) to the nearest
/// leaving point, and builds each piece (agFfxSectionPieces.h); a circle
/// that meets no boundary but lies inside both faces becomes one closed
/// loop. Straight sections (tangent rulings, lines parallel to a cylinder's
/// axis or through a cone's apex) go to the line pieces of agFfxLines.h.
///
/// Every routine clears both ring heads first and returns its records in
/// them; a failed service sets *err and stops the routine (what was built
/// stays). Careless input (surfaces of other types, zero radii, values not
/// finite, tangent or coincident surfaces outside the cases handled) gives
/// no records, so that the caller runs its general method.
/// Threads: one thread at a time.

/// Whether the boundary point lies in the curve's plane (within w), its
/// tangent in that plane (within the sine bound) and off the centre (by w):
/// 1 with its angle atan2(y, x) in the frame e, t about C, else 0.
int ag_ffx_bpoint_circle_angle(const AG_FFX_BPOINT* P, const double* C, const double* N,
                               const double* e, const double* t, double w, double sinBound,
                               double* angle);
/// The leaving point reached first counter-clockwise from S (a point with
/// S's vertex id counts as a full turn), with its sweep from S; null when
/// none.
AG_FFX_BPOINT* ag_ffx_bpoint_next_on_circle(AG_FFX_PAIR* pair, const AG_FFX_BPOINT* S,
                                            const double* C, const double* N, const double* e,
                                            const double* t, double w, double sinBound,
                                            double* sweep);

void ag_ffx_cylinder_plane(AG_FFX_PAIR* pair, double x, AG_TEDL** nteA, AG_TEDL** nteB, int* err);
void ag_ffx_cone_plane(AG_FFX_PAIR* pair, double x, AG_TEDL** nteA, AG_TEDL** nteB, int* err);
void ag_ffx_sphere_plane(int* counter, AG_FFX_PAIR* pair, double x, AG_TEDL** nteA, AG_TEDL** nteB,
                         int* err);
void ag_ffx_sphere_sphere(int* counter, AG_FFX_PAIR* pair, double x, AG_TEDL** nteA, AG_TEDL** nteB,
                          int* err);
/// 1 when the pair was handled (also with nothing found), 0 when the sphere
/// is not centred on the axis, a surface has another type, or on error.
int ag_ffx_sphere_cylinder(AG_FFX_PAIR* pair, double x, AG_TEDL** nteA, AG_TEDL** nteB, int* err);

/// The engine's entry for a cylinder face A and a plane face B, in the
/// engine's argument order (pair, tolerance, lists, status); the pair
/// always counts as handled: 1.
int ag_ffx_cyl_plane(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB, int* status);
