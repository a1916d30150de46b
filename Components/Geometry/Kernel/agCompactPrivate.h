#pragma once

#include <cstdio>

/// Helpers shared by the compact spline and the compact surface.
namespace agPrivate {

/// A dump callback writing each line and a newline to the FILE* in data.
inline void printLineTo(const char* line, void* data) {
    std::fprintf(static_cast<FILE*>(data), "%s\n", line);
}

/// The outermost knots K[-m] and K[n + m] of a full vector whose inner
/// knots K[1 - m] .. K[n + m - 1] are set: equal to the neighbour for degree
/// 1, otherwise the neighbouring spacing mirrored.
inline void extrapolateOuterKnots(double* K, int n, int m) {
    if (m == 1) {
        K[-1] = K[0];
        K[n + 1] = K[n];
    } else {
        K[-m] = K[1 - m] - (K[2 - m] - K[1 - m]);
        K[n + m] = K[n + m - 1] + (K[n + m - 1] - K[n + m - 2]);
    }
}

} // namespace agPrivate
