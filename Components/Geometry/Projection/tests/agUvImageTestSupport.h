#pragma once

#include "Components/Geometry/Kernel/agKernel.h"

#include <cstdint>
#include <vector>

/// Surfaces and curves on them for the parameter-space image tests: exact
/// rational cylinder, sphere and torus (u around the axis on [0, 4], closed),
/// a plane patch, a gentle random bicubic height field, and measures of
/// how far a parameter curve's image strays from a space curve.

namespace aguvimg {

/// Radius 1, z from 0 (v = 0) to 2 (v = 1).
AG_SURFACE* cylinder();
/// Unit sphere, v from the south pole (0) to the north pole (2).
AG_SURFACE* sphere();
/// Major radius 2, minor 0.5; v around the tube on [0, 4].
AG_SURFACE* torus();
/// The plane z = 0 over [0, 4] x [0, 2] with parameters (x, y); type 1.
AG_SURFACE* plane();
/// A bicubic over [0, 1]^2 with 8 x 8 control points (x, y, small random z).
AG_SURFACE* bicubic(uint32_t seed);

/// The largest distance, over n + 1 parameters spread over the 3-D curve's
/// domain, from the curve's point to the closest point of the surface
/// image of the 2-D curve (searched near the same parameter).
double imageDeviation(AG_SPLINE* space, AG_SPLINE* uv, AG_SURFACE* srf, int n);
/// The largest distance from samples of the 3-D spline to the 3-D curve.
double spaceDeviation(AG_SPLINE* space, AG_CURVE* other, int n);
/// The same for a whole 2-D curve (ring of splines) against a 3-D curve.
double curveDeviation(AG_CURVE* space, AG_CURVE* uv, AG_SURFACE* srf, int n);
/// Largest jump of the u (k 0) or v (k 1) coordinate between neighbouring
/// samples of the 2-D spline (n + 1 samples).
double largestStep(AG_SPLINE* uv, int k, int n);
void freeSrf(AG_SURFACE* srf);

} // namespace aguvimg
