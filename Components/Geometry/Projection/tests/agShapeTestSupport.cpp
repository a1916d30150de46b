/*
 * Builds surfaces of revolution and bilinear patches for tests. A profile, either a segment or a
 * run of rational quadratic arcs, is combined with a unit circle made by the same arc code, and
 * agalgtest::build turns the resulting grid of control points into a surface. The caller gets that
 * surface, or null when the build fails.
 */
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"

#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <cmath>

namespace agshapes {

namespace {
const double kShapeRootHalf = std::sqrt(2.0) / 2;
}

Profile line(double r0, double z0, double r1, double z1) {
    return {1, 1, {0, 1}, {r0, r1}, {z0, z1}, {1, 1}};
}

// Each knot is stored twice, so n also counts the empty spans between equal knots: quarters = 4
// gives 10 knots, 9 points and n = 7, and n + 2m - 1 = 10.
Profile arcs(double c, double zc, double r, double a0, int quarters) {
    Profile p{2, 2 * quarters - 1, {}, {}, {}, {}};
    for (int k = 0; k <= quarters; ++k) {
        p.knots.push_back(k);
        p.knots.push_back(k);
    }
    for (int k = 0; k <= 2 * quarters; ++k) {
        const double a = a0 + k * M_PI / 4;
        // Odd points are corners of the tangent polygon, sqrt(2) * r from the centre; their weight
        // sqrt(1/2) makes each quarter an exact arc.
        const double s = k % 2 == 1 ? 1 / kShapeRootHalf : 1.0;
        p.rho.push_back(c + r * s * std::cos(a));
        p.z.push_back(zc + r * s * std::sin(a));
        p.w.push_back(k % 2 == 1 ? kShapeRootHalf : 1.0);
    }
    return p;
}

AG_SURFACE* revolve(const Profile& p, int stype, bool profileInU) {
    const Profile circle = arcs(0, 0, 1, 0, 4);
    agalgtest::Flat f;
    f.rational = true;
    const Profile& pu = profileInU ? p : circle;
    const Profile& pv = profileInU ? circle : p;
    f.mu = pu.m;
    f.nu = pu.n;
    f.mv = pv.m;
    f.nv = pv.n;
    f.U = pu.knots;
    f.V = pv.knots;
    f.P.assign(static_cast<size_t>(f.cu() * f.cv() * 4), 0.0);
    for (int j = 0; j < f.cv(); ++j)
        for (int i = 0; i < f.cu(); ++i) {
            const size_t ic = static_cast<size_t>(profileInU ? j : i);
            const size_t ip = static_cast<size_t>(profileInU ? i : j);
            double* P = f.at(i, j);
            // Coordinates go in without being multiplied by the weight; P[3] carries the product
            // of the two directions' weights.
            P[0] = circle.rho[ic] * p.rho[ip];
            P[1] = circle.z[ic] * p.rho[ip];
            P[2] = p.z[ip];
            P[3] = circle.w[ic] * p.w[ip];
        }
    AG_SURFACE* s = agalgtest::build(f);
    if (s != nullptr) {
        s->stype = stype;
        ag_srf_set_poles(s);
    }
    return s;
}

AG_SURFACE* bilinear(std::initializer_list<double> corners, int stype, double u0, double u1,
                     double v0, double v1) {
    agalgtest::Flat f;
    f.mu = f.mv = 1;
    f.U = {u0, u1};
    f.V = {v0, v1};
    f.P = corners;
    AG_SURFACE* s = agalgtest::build(f);
    if (s != nullptr)
        s->stype = stype;
    return s;
}

} // namespace agshapes
