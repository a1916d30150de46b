#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Knot merging between surfaces and the staged routine that makes a
/// rows x columns array of surfaces compatible: equal degrees, one rational
/// form, abutting parameter domains, common knots per column and row,
/// matching weights and shared borders, and first derivatives of equal
/// length across the borders. The array is an array of row pointers, each
/// an array of surface pointers; u grows along a row, v down a column.
/// Surfaces raised in degree keep their records (the contents are
/// exchanged), so the array keeps pointing at the same surfaces.
/// Threads: one thread at a time.

/// Knot vectors of the node grid. Each writer gives the surface fresh
/// knot storages (one per distinct value run, so multiplicities follow
/// the source) and frees the ones it replaces; 1, or 0 with nothing
/// changed for refused input or failed allocation. The v forms work on
/// rows.
///
/// The u knots of src with src's sharing; dst must have src's u degree
/// and span count.
int ag_srf_copy_knots_u(AG_SURFACE* src, AG_SURFACE* dst);
int ag_srf_copy_knots_v(AG_SURFACE* src, AG_SURFACE* dst);
/// Integer knots: open and closed directions 0 (shared by the first mu
/// columns), 1, ..., nu (shared by the last mu); periodic ones one value
/// per column from -(mu - 1) to nu + mu - 1.
int ag_srf_uniform_knots_u(AG_SURFACE* srf);
int ag_srf_uniform_knots_v(AG_SURFACE* srf);
/// The knots of a spline of the surface's u (v) degree and span count,
/// with the spline's multiplicities.
int ag_srf_knots_u_from_spline(AG_SPLINE* bs, AG_SURFACE* srf);
int ag_srf_knots_v_from_spline(AG_SPLINE* bs, AG_SURFACE* srf);

/// Inserts every distinct interior u (v) knot of A into B with A's
/// multiplicity (a knot of B within tol counts as the same); the number of
/// knots inserted into B. 0 for a refused surface.
int ag_srf_merge_knots_u(AG_SURFACE* A, AG_SURFACE* B, double tol);
int ag_srf_merge_knots_v(AG_SURFACE* A, AG_SURFACE* B, double tol);

/// Status of ag_srf_array_compat.
enum : int {
    AG_COMPAT_OK = 0,
    AG_COMPAT_REFUSED = -1,        ///< no array, no surfaces, or an unusable surface
    AG_COMPAT_DEGREE_LIMIT = 201,  ///< a degree of 32 or more would be needed
    AG_COMPAT_RAISE_U = 202,       ///< raising a u degree failed
    AG_COMPAT_RAISE_V = 203,       ///< raising a v degree failed
    AG_COMPAT_MAKE_RATIONAL = 301, ///< no memory for the weights of a polynomial surface
    AG_COMPAT_NOT_RATIONAL = 801,  ///< a surface of a rational array is polynomial
    AG_COMPAT_U_DERIVS = 1001,     ///< u derivatives at a border too small or too unequal
    AG_COMPAT_V_DERIVS = 1101,     ///< the same for v
};

/// Runs one stage (1..11) on the array, or stages 1 to min(k, 11) for a
/// stage of -k, stopping after the first stage that leaves a non-zero
/// status. Stages: 1 clamp, 2 degrees, 3 rational form, 4 u domains, 5 v
/// domains, 6 u knots, 7 v knots, 8 weights, 9 shared borders, 10 u
/// derivatives, 11 v derivatives. A failing stage leaves what it and the
/// stages before it changed. An array with a null or unusable surface is
/// refused before anything changes.
void ag_srf_array_compat(AG_SURFACE*** array, int columns, int rows, int stage, int* status);
