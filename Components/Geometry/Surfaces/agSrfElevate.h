#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Degree elevation of B-spline surfaces: new surfaces of one degree more
/// in u, v or both with the same shape. Every distinct knot of the raised
/// direction gains one multiplicity. The rows (columns) are raised as
/// curves in homogeneous coordinates, so rational surfaces are raised
/// exactly; the result keeps the input's rational storage.
/// Threads: one thread at a time.

/// Null for a refused surface, a degree of 32 or more, or a direction not
/// clamped at both ends.
AG_SURFACE* ag_srf_elevate_u(AG_SURFACE* srf);
AG_SURFACE* ag_srf_elevate_v(AG_SURFACE* srf);
AG_SURFACE* ag_srf_elevate_uv(AG_SURFACE* srf);
/// The callers' names of the same.
AG_SURFACE* ag_srf_raise_u_degree(AG_SURFACE* srf);
AG_SURFACE* ag_srf_raise_v_degree(AG_SURFACE* srf);
