#pragma once

// The compatible-fit tests' measure of how far one curve strays from
// another: 201 samples of one against 8001 of the other, for every check.
// Defined in agFitCompatTestSupport.cpp, which is compiled optimised like
// the code under test: unoptimised, it was most of those tests' time.

#include "Components/Geometry/Kernel/agKernel.h"

namespace agfitcompattest {

// Largest distance from samples of a to dense samples of b.
double deviation(AG_SPLINE* a, AG_SPLINE* b);

} // namespace agfitcompattest
