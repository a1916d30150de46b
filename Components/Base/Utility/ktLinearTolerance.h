#pragma once

/// Process-wide tolerances and angle conversions of the linear maths.
///
/// The tolerances are plain globals that every geometric test of the
/// framework (and of the subsystems above it) reads directly. They hold their
/// values from the moment the program is loaded: each is constant-initialised,
/// and `initTolerances` (run once during static initialisation) recomputes the
/// same values from their definitions. Nothing changes them afterwards.
/// Threads: read from any thread; never written after start-up.
namespace ktLinear {

/// Zero test of lengths, determinants, denominators and coordinate
/// differences (1e-12).
extern double distanceTolerance;
/// Zero test of squared lengths (1e-24).
extern double squaredDistanceTolerance;
/// Single-precision comparisons (1e-6).
extern float floatDistanceTolerance;
/// Zero test of the squared length of a single-precision vector (1e-12).
extern float floatSquaredTolerance;
/// Cosine of the angular tolerance of 1e-5 degrees: parallel tests.
extern double cosAngularTolerance;
/// Squared sine of the angular tolerance: denominators and squared cross
/// products of line and plane intersections.
extern double sinSquaredAngularTolerance;
/// The float tolerance of 1e-6 under the name the input and warp code reads.
extern float tolerance;

/// The angular tolerance, in degrees.
inline constexpr double angularToleranceDegrees = 1e-5;

inline constexpr double pi = 3.141592653589793;
inline constexpr double halfPi = 1.5707963267948966;
inline constexpr double twoPi = 6.283185307179586;

constexpr double degreesToRadians(double degrees) {
    return degrees * 0.017453292519943295;
}
constexpr double radiansToDegrees(double radians) {
    return radians * 57.29577951308232;
}

/// Sets every tolerance above from its definition. Runs once during static
/// initialisation; calling it again writes the same values.
void initTolerances();

} // namespace ktLinear
