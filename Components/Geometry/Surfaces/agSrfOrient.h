#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Changes of a surface's parametrisation that keep its point set: linear
/// re-parametrisation and shifts of one direction, reversal of one
/// direction, the exchange of u and v, and snapping a parameter to the
/// nearest knot. All work in place on the node grid; knots shared by
/// several columns (rows) stay shared. Changing the parametrisation drops
/// the attribute list, whose entries refer to the old parameters.
/// Threads: one thread at a time.

/// Maps the u (v) knots linearly onto [a, b]: 1, or 0 and nothing changed
/// for a refused surface, non-finite bounds or a >= b.
int ag_srf_reparam_u(AG_SURFACE* srf, double a, double b);
int ag_srf_reparam_v(AG_SURFACE* srf, double a, double b);
/// ag_srf_reparam_v when flag is non-zero, else ag_srf_reparam_u.
int ag_srf_reparam(AG_SURFACE* srf, int flag, double a, double b);
/// Moves the u (v) domain to start at x, keeping its length.
void ag_srf_shift_u(double x, AG_SURFACE* srf);
void ag_srf_shift_v(double x, AG_SURFACE* srf);
/// u becomes -u (v becomes -v): knots negated and mirrored, control points
/// reversed, pole flags of the two ends exchanged. 0, or -1 for a refused
/// surface (unchanged).
int ag_srf_reverse_u(AG_SURFACE* srf);
int ag_srf_reverse_v(AG_SURFACE* srf);
/// Exchanges the u and v directions (links, knots, degrees, spans,
/// rational flags, forms and pole flags).
void ag_srf_swap_uv(AG_SURFACE* srf);
/// [umin, umax] and [vmin, vmax]; 0, or -1 for a refused surface.
int ag_srf_domain(AG_SURFACE* srf, double* u, double* v);
/// Turns the surface so that P sits at (umin, vmin) and Q at (umax, vmin),
/// both domains then starting at 0 with their lengths kept: 0, or -1 with
/// the surface unchanged when P is at no corner, or Q at none next to it.
int ag_srf_orient_corners(AG_SURFACE* srf, const double* P, const double* Q);
/// The knot in the domain nearest to u (the lower of two at equal
/// distance) when it lies closer than rel times the domain length, else u.
double ag_srf_snap_u(AG_SURFACE* srf, double u, double rel);
double ag_srf_snap_v(AG_SURFACE* srf, double v, double rel);

/// Makes A and B compatible (equal degrees, rational form and knots; the
/// array stages 1 to 7 run with the two as a column and then as a row) and
/// gives B the domain of A; both boxes are reset. The records stay where
/// they are. 0, or -1 with code 1 or 2 naming the failing arrangement;
/// -1 with code 0 and nothing changed for null or unusable surfaces.
int ag_srf_pair_match(AG_SURFACE** A, AG_SURFACE** B, int* code);
