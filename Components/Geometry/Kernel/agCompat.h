#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

/// Degree elevation, compatibility and merging of B-splines and curves.
/// Threads: one thread at a time.

/// A B-spline (or ring of them) holding a copy of the curve's pieces merged
/// where they meet; the caller owns it. Null for a null or empty curve.
AG_SPLINE* ag_curve_to_spline(AG_CURVE* curve);
