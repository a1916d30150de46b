#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// The kernel's entries for parameter-space images, in the kernel's own
/// argument order: a projection state is the patch grid of a surface; a
/// 3-D spline is walked onto it (its intersection rings released after
/// each spline, the patches kept); a parameter curve is mapped back to
/// space; a chain of trimming edges is joined and split monotone on the
/// state's surface.
/// Threads: start-up fills the table; the entries run on the library's
/// one thread.

void* ag_srf_proj_state_new(AG_SURFACE* srf);
void ag_srf_proj_state_release(void* state, int mode);
AG_SPLINE* ag_spline_project_to_srf(AG_SPLINE* bs, AG_SURFACE* srf, void* state, double etol,
                                    double ptol, int* flag, int* status);
AG_CURVE* ag_curve_map_to_srf(AG_SURFACE* srf, AG_CURVE* pcurve, double tol, int* flag);
void ag_tedges_fit_surface(AG_TEDGE* first, AG_TEDGE* last, void* state, int* status);

/// Installs the five entries in the kernel's service table.
void ag_uv_images_register_services();
