#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The surface algorithms library's start-up and the names under which the
/// kernel and the object classes call it.
///
/// `ag_algorithms_register_services` fills the kernel's service table with
/// this library's entries (the table stays as it was for entries this
/// library does not provide); the program calls it once at start-up after
/// installing the object classes, the tests call it in their environment.
/// Threads: start-up only.

void ag_algorithms_register_services();

/// A new surface with its full node grid whose every column and row has a
/// knot value of its own (0), for callers that write one value per column
/// and row; null when refused.
AG_SURFACE* ag_srf_alloc(int dim, int stype, int mu, int mv, int nu, int nv, int ratu, int ratv,
                         int formu, int formv);
/// One patch with clamped shared knots 0 and 1 in both directions.
AG_SURFACE* ag_srf_patch_alloc(int dim, int stype, int mu, int mv, int ratu, int ratv);
AG_SURFACE* ag_srf_from_spline_knots(int dim, AG_SPLINE* U, AG_SPLINE* V);
int ag_srf_is_clamped_u(AG_SURFACE* srf);
int ag_srf_is_clamped_v(AG_SURFACE* srf);
/// 0 off the poles, else 1 (u = umin), 2 (u = umax), -1 (v = vmin), -2 (v =
/// vmax).
int ag_srf_pole_at(AG_SURFACE* srf, double u, double v);
/// The point of a control-point row at t by de Boor's recursion: counts
/// {degree, multiplicity of t}, the row's first node, flags (bit 0 along u,
/// else v; bit 1 plain rational, bit 2 homogeneous), the 2 degree knots
/// around the span, t, the output point of dim values. 0, or -1.
int ag_srf_iso_row_blend(const int* counts, AG_SNODE* first, int flags, const double* knots,
                         double t, double* out, int dim);
