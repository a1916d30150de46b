#pragma once

#include "Components/Geometry/Kernel/agKernel.h"

#include <array>
#include <vector>

/// Small trimmed faces for the trimming tests: plane patches over a
/// parameter box, straight-edged and cubic boundary loops, and a brute-force
/// reference (the loop sampled densely, crossing numbers and iso-line
/// crossings of that polygon).

namespace agtrimtest {

using Pt = std::array<double, 2>;

/// A bilinear plane patch over [u0, u1] x [v0, v1] (z = 0).
AG_SURFACE* planePatch(double u0, double u1, double v0, double v1);
/// A boundary of straight parameter edges through the corners, made with
/// the ring constructors; tedges are monotone and have no 3-D edges.
AG_BOUNDARY* polygonBoundary(const std::vector<Pt>& corners, int btype);
/// A boundary of cubic Bezier pedges: each group of three points after a
/// joint gives one edge (P0 the previous joint, P1, P2, P3 the next joint).
AG_BOUNDARY* cubicBoundary(const std::vector<Pt>& controls, int btype);
/// A face over the surface holding the ring of boundaries (owners set).
AG_FACE* faceOf(AG_SURFACE* srf, AG_BOUNDARY* ring);
void freeOb(void* ob);

/// The boundary's parameter curves sampled at n points per tedge, as one
/// closed polygon.
std::vector<Pt> sampleLoop(AG_BOUNDARY* b, int n);
/// Crossing number of (a, b) against the polygon: 1 inside, 0 outside.
int polygonInside(const std::vector<Pt>& poly, double a, double b);
/// Distance from the point to the polygon.
double polygonDistance(const std::vector<Pt>& poly, double a, double b);
/// v values (k 0, line u = a) or u values (k 1, line v = a) where the line
/// crosses the polygon's edges, ascending.
std::vector<double> polygonCrossings(const std::vector<Pt>& poly, int k, double a);
/// The values of a one-dimensional list.
std::vector<double> listValues(AG_CP_LIST* list);

} // namespace agtrimtest
