#pragma once

#include "Components/Geometry/Kernel/agFfx.h"

/// Conversions between space directions and directions in a surface's
/// parameter plane: a guarded and a least-squares conversion, the unit
/// space tangent of a parameter direction, the lifting of a space curve's
/// derivatives into the parameter plane, and the parameter directions that
/// leave a pole of a surface along a given space direction.
/// Threads: one thread per surface (evaluation moves its current patch).

/// 0 (and a zero (du, dv)) when D is normal to the surface at (u, v), or
/// when the surface cannot be evaluated there; otherwise the unit (du, dv)
/// of ag_dir_to_uv and 1.
int ag_srf_dir_uv_guarded(AG_SURFACE* srf, const double* D, double u, double v, double* duv,
                          int* status);
/// The (du, dv) whose du Su + dv Sv is closest to D: 1, or 0 with zeros.
int ag_srf_dir_lsq_uv(AG_SURFACE* srf, const double* D, double u, double v, double* duv);
/// The same from given partials (note the order Sv, Su): 1, or 0 with zeros.
int ag_dir_lsq_uv(const double* D, const double* Sv, const double* Su, double* du, double* dv);
/// The point and the unit vector along du Su + dv Sv: 1, or 0 when that
/// vector is shorter than the precision constant (T is then zero).
int ag_srf_uv_dir_unit(AG_SURFACE* srf, double u, double v, const double* duv, double* P,
                       double* T);

/// Lifts the derivatives D1..Dk (k 0..3) of a space curve through P into
/// the parameter plane of srf: (u, v) of P by projection, refined along the
/// parameter curve pedge unless refine is set (or pedge is null); then
/// first, second and third derivatives of the curve S(u(t), v(t)) that
/// follow D1..D3 as closely as the surface allows. Axis mode 0 keeps v
/// fixed (dv = 0 at every order), 1 keeps u fixed, anything else neither.
/// derivs receives the surface partials S, Su, Sv, Suu, Suv, Svv, Suuu,
/// Suuv, Suvv, Svvv up to max(k, 1) (the caller gives room for them, or
/// null). 1 done, 0 on failure (no projection, a singular least-squares
/// step, negative k).
int ag_srf_lift_curve_derivs(int k, int axis, const double* P, const double* D1, const double* D2,
                             const double* D3, AG_SURFACE* srf, void* pedge, int refine,
                             double (*derivs)[3], double* first, double* second, double* third,
                             double* u, double* v);

/// Leaving directions at the collapsed side (0 v min, 1 u max, 2 v max,
/// 3 u min) of a one-patch Bezier surface: the side positions where the
/// tangent leaving the pole lies in the plane through D (mode 2: the plane
/// also holding the pole's normal; mode 1: the plane normal to D). For
/// each found direction i: sideParam[i] the parameter along the side,
/// fixed[i] the side's own parameter, axis[2i], axis[2i + 1] the unit
/// parameter direction into the patch, leave[3i..3i + 2] the unit space
/// tangent leaving the pole (any output may be null; each holds up to
/// degree + 2 entries). Returns how many (0 none or not a usable side).
int ag_patch_pole_dirs(AG_SURFACE* B, const double* D, int mode, int side, double* sideParam,
                       double* axis, double* fixed, double* leave);

/// At a pole P of srf, the point (u, v) on the collapsed side and the
/// parameter direction (du, dv) whose tangent leaves the pole along D:
/// into the domain without sense, out of it (arriving) with sense set.
/// 1 found, 0 otherwise (no pole there, D of no length, nothing within the
/// angle tolerance); a failed patch extraction leaves its code in status.
int ag_srf_pole_dir_uv(AG_SURFACE* srf, const double* P, const double* D, int sense, double* uv,
                       double* duv, int* status);
