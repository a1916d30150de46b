#pragma once

/// Adjustable tolerances of the geometry library.
///
/// Two sets of distance tolerances with their setters and getters, the angle
/// tolerance, and the lower-case names under which the surface algorithms
/// read the library's constants. The lower-case names are the same storage
/// as the constants of agLibrary.h (`ag_tol_point` is `AG_TOL_PT`, ...).
/// Every setter returns 0 on success and leaves every value unchanged when
/// it refuses; getters always return 0.
/// Threads: plain process-wide values, used from one thread.

// Adjustable values with their load values.
extern double ag_tol_coarse; ///< 0.01
extern double ag_tol_fine;   ///< 0.001; the point tolerance is 0.001 x this
extern double ag_tol_equal;  ///< 1e-6, read-only
extern double ag_tol_knot;   ///< 1e-10; kept below ag_tol_fine
extern double ag_tol_half;   ///< 0.5, read-only
extern double ag_tol2_coarse;
extern double ag_tol2_fine;
extern double ag_tol2_angle; ///< degrees

// Aliases of the constants of agLibrary.h.
extern double& ag_tol_point;
extern double& ag_tol_point2;
extern double& ag_tol_point10;
extern double& ag_tol_angle_sin;
extern double& ag_tol_angle_cos;
extern double& ag_tol_angle_sin2;
extern double& ag_eps;
extern double& ag_eps2;
extern double& ag_eps10;
extern double& ag_sqrt_eps;
extern double& ag_tol_param;
extern double& ag_tol_tiny;

int ag_tol_set_coarse(double value, int force);
int ag_tol_get_coarse(double* out);
int ag_tol_set_fine(double value, int force);
int ag_tol_get_fine(double* out);
int ag_tol_get_equal(double* out);
int ag_tol_set_knot(double value);
int ag_tol_get_knot(double* out);
int ag_tol_get_half(double* out);
int ag_tol2_set_coarse(double value);
int ag_tol2_get_coarse(double* out);
int ag_tol2_set_fine(double value);
int ag_tol2_get_fine(double* out);
int ag_tol2_set_angle(double degrees);
int ag_tol2_get_angle(double* out);

/// The distance-tolerance setter under the name the kernel's callers use.
int ag_set_distance_tol(double value, int force);
/// The parameter (knot) tolerance under the name the kernel's callers use.
int ag_get_param_tol(double* out);

/// Sets the point tolerance p with its square and tenfold.
void ag_tol_derive_point(double p);
