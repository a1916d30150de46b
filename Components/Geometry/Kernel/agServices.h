#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Services of the higher geometry libraries that the kernel calls.
///
/// The surface, fitting, topology and intersection libraries sit above the
/// kernel, so the kernel reaches them only through this one table of
/// function pointers, which the program fills at start-up (tests fill it
/// with fakes). An entry left null makes the calling routine give its own
/// failure result.
/// Threads: filled once before use; read by the one thread using the library.
struct AG_SERVICES {
    /// A new one-patch surface with its node grid (Part of the surface
    /// library): dimension, type, u and v degrees, u and v rational codes.
    AG_SURFACE* (*srf_patch_alloc)(int dim, int stype, int mu, int mv, int ratu, int ratv);
    /// Frees a surface without the recycling pool; clears the pointer.
    void (*srf_free_direct)(AG_SURFACE** srf);
    /// Least-squares fit of a spline's control points to points at given
    /// parameters with fixed knots; non-zero on failure.
    int (*spline_fit_points)(AG_SPLINE* bs, int count, double* const* points, const double* params,
                             const double* start, const double* end, const double* startTangent,
                             const double* endTangent, double stretch, double bend);

    /// Releases the custom evaluator of a surface (attribute key 38).
    void (*srf_custom_eval_free)(void** value);
};

extern AG_SERVICES ag_services;
