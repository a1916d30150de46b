/*
 * Computes the tangent directions in which two touching surfaces cross, from their first and
 * second derivatives alone. Each derivative grid is read into five pointers, and the second
 * fundamental forms of both surfaces are taken against the normal of A, in one frame p1, p2 of its
 * tangent plane. The roots of the difference of the forms are turned back into 3-D unit vectors,
 * ordered by the turn of that difference and merged when they nearly coincide.
 */
#include "Components/Geometry/SurfaceIntersection/agCnormDirections.h"

#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Surfaces/agSolvers.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double kCnEps = std::numeric_limits<double>::epsilon();

struct CnGrid {
    const double* Su;
    const double* Sv;
    const double* Suu;
    const double* Suv;
    const double* Svv;
    bool read(AG_DERIV_NODE* g) {
        Su = ag_deriv_grid_value(g, 1, 0);
        Sv = ag_deriv_grid_value(g, 0, 1);
        Suu = ag_deriv_grid_value(g, 2, 0);
        Suv = ag_deriv_grid_value(g, 1, 1);
        Svv = ag_deriv_grid_value(g, 0, 2);
        return Su != nullptr && Sv != nullptr && Suu != nullptr && Suv != nullptr &&
               Svv != nullptr;
    }
    // (du, dv) whose image is the tangential part of the 3-D direction t.
    bool paramDir(const double* t, double* du, double* dv) const {
        const double a = ag_v_dot(Su, Su, 3), b = ag_v_dot(Su, Sv, 3), c = ag_v_dot(Sv, Sv, 3);
        const double p = ag_v_dot(t, Su, 3), q = ag_v_dot(t, Sv, 3);
        const double det = a * c - b * b;
        // det / (a c) is the squared sine of the angle between Su and Sv, so the test does not
        // depend on their lengths. It also fails for a zero derivative and for NaN.
        if (!(std::fabs(det) > kCnEps * a * c))
            return false;
        *du = (p * c - q * b) / det;
        *dv = (a * q - b * p) / det;
        return true;
    }
    // Second fundamental form against the cnUnit normal n on two tangent
    // directions.
    bool form(const double* n, const double* s, const double* t, double* out) const {
        double su, sv, tu, tv;
        if (!paramDir(s, &su, &sv) || !paramDir(t, &tu, &tv))
            return false;
        *out = ag_v_dot(n, Suu, 3) * su * tu + ag_v_dot(n, Suv, 3) * (su * tv + sv * tu) +
               ag_v_dot(n, Svv, 3) * sv * tv;
        return std::isfinite(*out);
    }
};

bool cnUnit(double* v) {
    const double len = ag_v_len(v, 3);
    if (!(len > 0.0) || !std::isfinite(len))
        return false;
    ag_v_scale(1.0 / len, v, v, 3);
    return true;
}

} // namespace

int ag_cnorm_directions(AG_DERIV_NODE* gridA, AG_DERIV_NODE* gridB, double* d1, double* d2,
                        int* status) {
    int local = 0;
    int* st = status != nullptr ? status : &local;
    if (d1 != nullptr)
        ag_v_zero(d1, 3);
    if (d2 != nullptr)
        ag_v_zero(d2, 3);
    CnGrid A{}, B{};
    if (d1 == nullptr || d2 == nullptr || !A.read(gridA) || !B.read(gridB)) {
        *st = -1;
        return 0;
    }
    double n[3], NB[3], p1[3], p2[3];
    ag_v_cross(A.Su, A.Sv, n);
    ag_v_cross(B.Su, B.Sv, NB);
    if (!cnUnit(n)) {
        *st = -1;
        return 0;
    }
    // Both forms are measured against n, so the sense of B's own normal counts only here, for the
    // order of the two directions.
    const bool opposite = ag_v_dot(n, NB, 3) < 0.0;
    // A cnUnit perpendicular p1 of n and p2 = n x p1.
    const double axis[3] = {std::fabs(n[0]) < 0.6 ? 1.0 : 0.0,
                            std::fabs(n[0]) < 0.6 ? 0.0 : 1.0, 0.0};
    // The axis is chosen away from n: with |n[0]| < 0.6 the cross product is longer than 0.8,
    // otherwise |n[1]| is at most 0.8 and the product is at least 0.6 long.
    ag_v_cross(axis, n, p1);
    if (!cnUnit(p1)) {
        *st = -1;
        return 0;
    }
    ag_v_cross(n, p1, p2);
    // Height coefficients, x along p2 and y along p1, over A's plane.
    double axxA, axyA, ayyA, axxB, axyB, ayyB;
    if (!A.form(n, p2, p2, &axxA) || !A.form(n, p2, p1, &axyA) || !A.form(n, p1, p1, &ayyA) ||
        !B.form(n, p2, p2, &axxB) || !B.form(n, p2, p1, &axyB) || !B.form(n, p1, p1, &ayyB)) {
        *st = -1;
        return 0;
    }
    auto cut = [](double v) { return std::fabs(v) < 100.0 * kCnEps ? 0.0 : v; };
    const double e = cut(axxA - axxB), f = cut(ayyA - ayyB), g = cut(2.0 * (axyA - axyB));
    double r1[2], r2[2];
    const int count = ag_quad_form_roots(e, g, f, std::sqrt(kCnEps), r1, r2);
    if (count <= 0)
        return count;
    const double x[2] = {r1[0], r2[0]}, y[2] = {r1[1], r2[1]};
    for (int i = 0; i < count; ++i) {
        double* d = i == 0 ? d1 : d2;
        for (int k = 0; k < 3; ++k)
            d[k] = x[i] * p2[k] + y[i] * p1[k];
        if (!cnUnit(d)) {
            *st = -1;
            ag_v_zero(d1, 3);
            ag_v_zero(d2, 3);
            return 0;
        }
    }
    if (count == 1) {
        ag_v_copy(d1, d2, 3);
        return 1;
    }
    // m is minus the slope of the difference form at the first root, turning from p2 towards p1.
    // The slopes at two distinct roots have opposite signs, so one of them settles the order: with
    // agreeing normals, e = 1, f = -1, g = 0 and x = y give m > 0, and that root becomes d2.
    double m = 2.0 * (e - f) * x[0] * y[0] + g * (y[0] * y[0] - x[0] * x[0]);
    if (opposite)
        m = -m;
    if (m >= 0.0) {
        double t[3];
        ag_v_copy(d1, t, 3);
        ag_v_copy(d2, d1, 3);
        ag_v_copy(t, d2, 3);
    }
    // Unit vectors within half a degree, a chord of about 0.0087, become one direction. Their mean
    // is shorter than 1 and is normalised again.
    if (ag_v_dist(d1, d2, 3) <= std::sin(0.5 * M_PI / 180.0)) {
        for (int k = 0; k < 3; ++k)
            d1[k] = 0.5 * (d1[k] + d2[k]);
        if (!cnUnit(d1)) {
            *st = -1;
            return 0;
        }
        ag_v_copy(d1, d2, 3);
        return 1;
    }
    return 2;
}
