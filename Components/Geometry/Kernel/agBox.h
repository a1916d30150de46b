#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <cstddef>

/// Bounding boxes of the geometry library.
///
/// A box does not know its dimension: every operation takes n from the
/// caller, which gets it from the owning object. A box made but not filled
/// holds min 1 and max -1 in every coordinate; only coordinate 0 decides
/// whether it counts as computed (`ag_box_valid`). The arrays come from
/// `ag_dbl_alloc` and the record from the allocation hook. Reentrant.

AG_BOX* ag_box_new(int n);
AG_BOX* ag_box_free(AG_BOX** box, int n);
int ag_box_valid(const AG_BOX* box);
void ag_box_copy(const AG_BOX* src, AG_BOX* dst, int n);
size_t ag_box_mem_size(const AG_BOX* box, int n);

void ag_box_union(const AG_BOX* a, const AG_BOX* b, AG_BOX* out, int n);
void ag_box_add_point(const AG_BOX* a, const double* P, AG_BOX* out, int n);
int ag_box_intersect(const AG_BOX* a, const AG_BOX* b, AG_BOX* out, int n);
int ag_box_translate(AG_BOX* box, const double* V, int n);
int ag_box_scale(AG_BOX* box, const double* P, double s, int n);
void ag_box_swap_uv(AG_BOX* box);
void ag_box_center(const AG_BOX* box, double* out, int n);

double ag_box_point_dist2(const AG_BOX* box, const double* P, int n);
int ag_box_near_point(const AG_BOX* box, const double* P, double tol2, int n);
double ag_box_dist2(const AG_BOX* a, const AG_BOX* b, int n);
double ag_box_max_dist2(const AG_BOX* a, const AG_BOX* b, int n);
void ag_box_far_corner(const AG_BOX* box, const double* P, double* out, int n);
int ag_box_overlap(const AG_BOX* a, const AG_BOX* b, double tol, int n);
int ag_box_in_box(const AG_BOX* a, const AG_BOX* b, int n);
int ag_box_contains_point(const double* P, const AG_BOX* box, int n);
int ag_box_eq_tol(const AG_BOX* a, const AG_BOX* b, double tol, int n);
int ag_box_plane_test(const double* P, const double* N, const AG_BOX* box, double tol);
int ag_box_segment_test(const AG_BOX* box, const double* P0, const double* P1, int n, double tol);
int ag_box_check(const AG_BOX* box, int n);
int ag_box_compare(const AG_BOX* a, const AG_BOX* b, int n);
/// Squared length of the box's diagonal.
double ag_box_diag2(const AG_BOX* box, int n);

int ag_box_print(const AG_BOX* box, int n);
int ag_box_write(const AG_BOX* box, int n, void* stream);
AG_BOX* ag_box_read(void* stream);
/// Reads a box that belongs to an owner of dimension n: 0 with *out the box
/// (null when the stream holds no box), -1 on a short read or when the
/// stream's dimension is not n (nothing is left allocated).
int ag_box_read_owned(void* stream, int n, AG_BOX** out);
void ag_set_box_init();
