#include "Components/Base/Utility/ktLinearTolerance.h"

#include <cmath>

namespace ktLinear {

namespace {

constexpr double angularToleranceRadians = degreesToRadians(angularToleranceDegrees);

// The angle is 1.7e-7 radians: two Taylor terms give the cosine and the sine
// to well below half a unit in the last place, so the compile-time values are
// the ones std::cos and std::sin produce at run time (a test holds them to
// that). Constant initialisation means a static initialiser elsewhere can
// never read these globals before they are set.
constexpr double smallAngleCos(double x) {
    return 1.0 - x * x / 2.0 + x * x * x * x / 24.0;
}
constexpr double smallAngleSin(double x) {
    return x - x * x * x / 6.0;
}

} // namespace

constinit double distanceTolerance = 1e-12;
constinit double squaredDistanceTolerance = 1e-24;
constinit float floatDistanceTolerance = 1e-6f;
constinit float floatSquaredTolerance = 1e-12f;
constinit double cosAngularTolerance = smallAngleCos(angularToleranceRadians);
constinit double sinSquaredAngularTolerance =
    smallAngleSin(angularToleranceRadians) * smallAngleSin(angularToleranceRadians);
constinit float tolerance = 1e-6f;

void initTolerances() {
    distanceTolerance = 1e-12;
    squaredDistanceTolerance = 1e-24;
    floatDistanceTolerance = 1e-6f;
    floatSquaredTolerance = 1e-12f;
    tolerance = 1e-6f;
    const double angle = degreesToRadians(angularToleranceDegrees);
    cosAngularTolerance = std::cos(angle);
    const double sine = std::sin(angle);
    sinSquaredAngularTolerance = sine * sine;
}

namespace {
[[maybe_unused]] const bool tolerancesInitialised = (initTolerances(), true);
} // namespace

} // namespace ktLinear
