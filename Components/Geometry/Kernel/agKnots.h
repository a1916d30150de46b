#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Knot vectors made from data: uniform, from point spacing, averaged,
/// from section spacing, Greville abscissae and refined parameter lists;
/// and the small queries on knot vectors. Builders write new knot records
/// into the nodes of a freshly allocated B-spline (equal knots share one
/// record); control data are not touched. Point lists are AG_PNODE chains.
/// Threads: one thread at a time.

void ag_knots_uniform(double a, double b, AG_SPLINE* bs);
void ag_knots_from_points(AG_SPLINE* bs, AG_PNODE* points, int type);
AG_SPLINE* ag_knots_average(int count, AG_SPLINE* first, AG_SPLINE* target);
void ag_knots_from_sections(AG_SPLINE* first, AG_SPLINE* target);
void ag_knots_copy(const AG_SPLINE* src, AG_SPLINE* dst);
void ag_knots_chord_between(AG_SPLINE* bs, int k, AG_PNODE* points);
/// Greville abscissae into *array (a new array from ag_dbl_alloc when null,
/// freed by the caller with ag_dbl_free); null when a given array's count
/// is neither 0 nor m + n.
double* ag_spline_greville(const AG_SPLINE* bs, double** array, int* count);
double* ag_params_subdivide(double** array, int* count, const double* values, int c, int k);
int ag_knot_multiplicity(const AG_CNODE* node);
/// The n + 2m - 1 knot values; array points at the slot of node0's knot.
void ag_spline_knot_array(const AG_SPLINE* bs, double* array);
