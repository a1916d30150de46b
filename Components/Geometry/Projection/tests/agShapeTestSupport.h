#pragma once

#include "Components/Geometry/Kernel/agKernel.h"

#include <initializer_list>
#include <vector>

/// Exact B-spline forms of the analytic shapes the surface tests check
/// against closed forms: revolved profiles (cylinders, cones, spheres,
/// tori) and bilinear patches.

namespace agshapes {

/// A rational profile in the (radius, height) plane: degree m, n spans,
/// the knots as the library stores them (n + 2m - 1), points and weights.
struct Profile {
    int m;
    int n;
    std::vector<double> knots;
    std::vector<double> rho, z, w;
};

/// The segment from (r0, z0) to (r1, z1).
Profile line(double r0, double z0, double r1, double z1);
/// Quarter arcs of the circle of radius r about (c, zc), from angle a0,
/// one knot interval per quarter.
Profile arcs(double c, double zc, double r, double a0, int quarters);

/// The profile turned a full circle about the z axis; the circle is the v
/// direction when profileInU, else the u direction. The surface type is
/// stype and the pole flags are set.
AG_SURFACE* revolve(const Profile& p, int stype, bool profileInU);

/// A degree-1 patch through four corners (u0 v0, u1 v0, u0 v1, u1 v1).
AG_SURFACE* bilinear(std::initializer_list<double> corners, int stype, double u0 = 0, double u1 = 1,
                     double v0 = 0, double v1 = 1);

} // namespace agshapes
