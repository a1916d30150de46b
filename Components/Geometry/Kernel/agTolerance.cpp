/*
 * Keeps the adjustable tolerances as plain globals and lets each setter test a new value before
 * storing it. The two distance sets are stored apart, yet a successful fine setter of either set
 * rewrites the same derived point constants through ag_tol_derive_point, so the latest call
 * decides them. The coarse, fine and knot tests compare with the values in force at the time of
 * the call, so the order of calls matters: to raise fine above the present coarse value, raise
 * coarse first.
 */
#include "Components/Geometry/Kernel/agTolerance.h"

#include "Components/Geometry/Kernel/agLibrary.h"

#include <cmath>

double ag_tol_coarse = 0.01;
double ag_tol_fine = 0.001;
double ag_tol_equal = 1e-6;
double ag_tol_knot = 1e-10;
double ag_tol_half = 0.5;
double ag_tol2_coarse = 0.01;
double ag_tol2_fine = 0.001;
double ag_tol2_angle = 0.5;

double& ag_tol_point = AG_TOL_PT;
double& ag_tol_point2 = AG_TOL_PT2;
double& ag_tol_point10 = AG_TOL_PT10;
double& ag_tol_angle_sin = AG_SIN_ANG;
double& ag_tol_angle_cos = AG_COS_ANG;
double& ag_tol_angle_sin2 = AG_SIN_ANG2;
double& ag_eps = AG_EPS;
double& ag_eps2 = AG_EPS2;
double& ag_eps10 = AG_EPS10;
double& ag_sqrt_eps = AG_SQRT_EPS;
double& ag_tol_param = AG_TOL_T;
double& ag_tol_tiny = AG_TINY;

void ag_tol_derive_point(double p) {
    AG_TOL_PT = p;
    AG_TOL_PT2 = p * p;
    AG_TOL_PT10 = p * 10.0;
}

namespace {

// The fine-tolerance rules shared by both sets; NaN fails every test below
// it would have to pass, so it is refused with -1.
int fineTest(double value, double coarse, bool testCoarse) {
    // The limits apply to the point tolerance that the value would give, not to the value itself:
    // 200 gives 0.2 and is refused with -1, while 0.001 gives 1e-6.
    double p = value * 0.001;
    if (!(p < 0.1))
        return -1;
    if (p <= AG_SQRT_EPS)
        return -2;
    if (testCoarse && value > coarse)
        return -3;
    return 0;
}

} // namespace

int ag_tol_set_coarse(double value, int force) {
    if (std::isnan(value) || (force == 0 && value < ag_tol_fine))
        return -1;
    ag_tol_coarse = value;
    return 0;
}

int ag_tol_get_coarse(double* out) {
    if (out != nullptr)
        *out = ag_tol_coarse;
    return 0;
}

// A non-zero force lifts only the comparison with the coarse value; the limits on the derived
// point tolerance still hold.
int ag_tol_set_fine(double value, int force) {
    int r = fineTest(value, ag_tol_coarse, force == 0);
    if (r != 0)
        return r;
    ag_tol_fine = value;
    ag_tol_derive_point(value * 0.001);
    return 0;
}

int ag_tol_get_fine(double* out) {
    if (out != nullptr)
        *out = ag_tol_fine;
    return 0;
}

int ag_tol_get_equal(double* out) {
    if (out != nullptr)
        *out = ag_tol_equal;
    return 0;
}

int ag_tol_set_knot(double value) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(value < ag_tol_fine))
        return -1;
    ag_tol_knot = value;
    return 0;
}

int ag_tol_get_knot(double* out) {
    if (out != nullptr)
        *out = ag_tol_knot;
    return 0;
}

int ag_tol_get_half(double* out) {
    if (out != nullptr)
        *out = ag_tol_half;
    return 0;
}

int ag_tol2_set_coarse(double value) {
    if (!(value >= ag_tol2_fine))
        return -1;
    ag_tol2_coarse = value;
    return 0;
}

int ag_tol2_get_coarse(double* out) {
    if (out != nullptr)
        *out = ag_tol2_coarse;
    return 0;
}

int ag_tol2_set_fine(double value) {
    int r = fineTest(value, ag_tol2_coarse, true);
    if (r != 0)
        return r;
    ag_tol2_fine = value;
    ag_tol_derive_point(value * 0.001);
    return 0;
}

int ag_tol2_get_fine(double* out) {
    if (out != nullptr)
        *out = ag_tol2_fine;
    return 0;
}

int ag_tol2_set_angle(double degrees) {
    if (std::isnan(degrees) || degrees > 5.0 + AG_EPS)
        return -1;
    if (degrees < 0.001 - AG_EPS)
        return -2;
    ag_tol2_angle = degrees;
    // Degrees become radians for the library calls: 0.5 degrees gives about 0.008727, whose sine
    // is nearly the same number.
    double r = degrees * 0.017453292519943295;
    double s = std::sin(r);
    AG_COS_ANG = std::cos(r);
    AG_SIN_ANG = s;
    AG_SIN_ANG2 = s * s;
    return 0;
}

int ag_tol2_get_angle(double* out) {
    if (out != nullptr)
        *out = ag_tol2_angle;
    return 0;
}

int ag_set_distance_tol(double value, int force) {
    return ag_tol_set_fine(value, force);
}

int ag_get_param_tol(double* out) {
    return ag_tol_get_knot(out);
}
