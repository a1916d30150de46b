#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Knot insertion without changing a B-spline's shape (Boehm's algorithm on
/// the node list, with a periodic variant near the seam and a structure-only
/// variant), end clamping, degenerate-end trimming, multiplicity limits and
/// knot removal within a tolerance (with periodic variants). Everything
/// edits the spline in place; tolerances are absolute parameter or
/// coordinate distances.
/// Threads: one thread at a time.

/// k is capped at the degree m.
int ag_spline_insert_knot(double t, int k, AG_SPLINE* bs, double tol);
/// As ag_spline_insert_knot with multiplicity m + 1, which cuts the spline
/// in two: the first step of a split, which then separates the pieces.
int ag_spline_insert_split_knot(double t, AG_SPLINE* bs, double tol);
int ag_spline_add_knot(double t, int k, AG_SPLINE* bs);
int ag_spline_insert_knot_basic(double t, int k, AG_SPLINE* bs, double tol);
int ag_spline_insert_knot_periodic(double t, int k, AG_SPLINE* bs, double tol);
int ag_spline_insert_knot_nodes(double t, int k, AG_SPLINE* bs);
int ag_spline_check_ends(AG_SPLINE* bs, int side);
int ag_spline_trim_degenerate_ends(AG_SPLINE* bs);
int ag_spline_limit_multiplicity(AG_SPLINE* bs);

int ag_spline_remove_knot(AG_SPLINE* bs, double tol, int mode);
int ag_spline_remove_knot_at(AG_SPLINE* bs, double tol, int mode);
int ag_spline_remove_knot_periodic(AG_SPLINE* bs, double tol, int mode);
int ag_spline_remove_knot_refit(AG_SPLINE* bs);
int ag_spline_remove_knots(AG_SPLINE* bs, double tol);
int ag_spline_knot_interior(AG_SPLINE* bs);
void ag_spline_periodic_refresh(AG_SPLINE* bs, double u);
void ag_spline_periodic_knots(AG_SPLINE* bs);
void ag_knot_unshare_next(AG_CNODE* node);
void ag_knot_share_next(AG_CNODE* node);
