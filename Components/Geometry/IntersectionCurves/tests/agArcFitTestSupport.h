#pragma once

// The arc fit tests' curves in closed form and their measure of how far a
// fit strays: dense scans and golden-section searches run for every sample
// of every arc. Defined in agArcFitTestSupport.cpp, which is compiled
// optimised like the code under test: unoptimised, they were most of the
// tests' time.

#include "Components/Geometry/Kernel/agKernel.h"

#include <array>
#include <functional>
#include <vector>

namespace agarcfittest {

using V3 = std::array<double, 3>;

// A curve in closed form: point and derivative at s.
struct Analytic {
    std::function<V3(double)> P;
    std::function<V3(double)> D;
};

Analytic helix(double r, double pitch);
// An ellipse with semi-axes a, b in a plane tilted about the x axis.
Analytic ellipse(double a, double b, double tilt);
Analytic cubic();

V3 splinePoint(AG_SPLINE* bs, double t);
// The non-empty spans of a spline as knot intervals.
std::vector<std::array<double, 2>> spans(const AG_SPLINE* bs);
// Largest distance from the arcs (200 samples per arc) to the analytic
// curve on [a, b], each sample's foot found from a dense scan and refined
// by a golden-section search.
double deviation(AG_SPLINE* arcs, const Analytic& c, double a, double b);

} // namespace agarcfittest
