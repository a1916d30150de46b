#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Process-wide switches that relax tests of the structural checks (each a
/// counter: a setter with a non-zero flag adds one, with zero takes one
/// away, so switches nest; on while not 0; switches 4 and 8 start on), the
/// point-object constructor, a tolerance-aware intersection of two 2-D
/// segments, and the release and ring-reset helpers of tessellation
/// records. Threads: one thread at a time.

void ag_chk_srf_relax(int flag);
int ag_chk_srf_relax_on();
void ag_chk_tedge_edge_relax(int flag);
int ag_chk_tedge_edge_relax_on();
void ag_chk_spare(int flag);
int ag_chk_spare_on();
void ag_chk_tedge_ends(int flag);
int ag_chk_tedge_ends_on();
void ag_chk_bnd_orient_lenient(int flag);
int ag_chk_bnd_orient_lenient_on();
void ag_chk_tedge_noeval(int flag);
int ag_chk_tedge_noeval_on();
void ag_chk_bnd_orient_off(int flag);
int ag_chk_bnd_orient_off_on();
void ag_chk_tedge_domain(int flag);
int ag_chk_tedge_domain_on();

/// The conversion check switch: on from the start; a setter nests like the
/// check switches.
int ag_conv_check_on();
void ag_conv_check(int flag);

/// A new point object; the given array is taken over.
AG_POINT* ag_point_new(int dim, double* array);

int ag_seg_param_2d(const double* A, const double* B, const double* P, double* t);
/// 0 no contact, 1 one contact (s on P0P1, t on Q0Q1), 2 an overlap with
/// ends (s, t) and (s2, t2).
int ag_seg_intersect_2d(const double* P0, const double* P1, const double* Q0, const double* Q1,
                        double x, double* s, double* t, double* s2, double* t2);

void ag_tss_params_free(AG_TSS_PARAMS** params);
void ag_tss_mesh_free(AG_TSS_MESH** mesh);

/// Records whose first fields are one (two) pairs of ring links.
void ag_ring_self1(void** record);
void ag_ring_self2(void** record);
void* ag_ring_self_first(void* holder);
