#pragma once

// SISL's side of the surface/surface intersection benchmarks: s1859 (the
// intersection topology) followed by s1310 (marching each curve), at the
// tolerances our side is run with.

#include <functional>

struct SISLSurf;

namespace GeometryBench {

/// The curves SISL marches between the two surfaces. With dev, *dev is the
/// worst deviation of 1001 evenly spaced points of each curve (deviation
/// takes the point's three coordinates).
int sislSurfacePairCurves(SISLSurf* a, SISLSurf* b, double* dev,
                          const std::function<double(const double* point)>& deviation);

} // namespace GeometryBench
