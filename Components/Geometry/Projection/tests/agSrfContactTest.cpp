#include "Components/Geometry/IntersectionCurves/agSrfSameAnalytic.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/SurfaceIntersection/agCnormDirections.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// z = h(x, y) over [-1, 1]^2 for a quadratic h, as an exact biquadratic
// patch: x and y linear in (u, v), z from the Bernstein coefficients of h.
AG_SURFACE* heightPatch(double cxx, double cxy, double cyy, double z0 = 0.0) {
    agalgtest::Flat f;
    f.mu = f.mv = 2;
    f.U = f.V = {-1, -1, 1, 1};
    const double at[3] = {-1, 0, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const double x = at[i], y = at[j];
            // Bernstein coefficients of x^2 on [-1, 1] are 1, -1, 1; of x y
            // the products of the linear ones.
            const double bx2 = i == 1 ? -1.0 : 1.0, by2 = j == 1 ? -1.0 : 1.0;
            f.P.insert(f.P.end(), {x, y, z0 + cxx * bx2 + cxy * x * y + cyy * by2});
        }
    return agalgtest::build(f);
}

AG_SURFACE* quad(double z, int stype) {
    agalgtest::Flat f;
    f.mu = f.mv = 1;
    f.U = f.V = {0, 1};
    f.P = {0, 0, z, 2, 0, z, 0, 2, z, 2, 2, z};
    AG_SURFACE* s = agalgtest::build(f);
    s->stype = stype;
    return s;
}

struct Srf {
    AG_SURFACE* s;
    explicit Srf(AG_SURFACE* x) : s(x) {}
    ~Srf() { agalgtest::freeSrf(s); }
    Srf(const Srf&) = delete;
    Srf& operator=(const Srf&) = delete;
};

} // namespace

// The plane z = 0 touching height patches at the origin: a saddle crosses
// it along the two diagonals, a parabolic cylinder along one line, a bowl
// only touches, and the plane itself agrees to second order.
TEST(agSrfContact, CrossingDirectionsAtATouchingPoint) {
    Srf plane(heightPatch(0, 0, 0));
    const double o[2] = {0.0, 0.0};
    struct Row {
        double cxx, cxy, cyy;
        int answer;
        double dir[2]; // expected d1 up to sign (x, y)
    };
    const double s2 = std::sqrt(0.5);
    const Row rows[] = {
        {1, 0, -1, 2, {s2, s2}}, {1, 0, 0, 1, {0, 1}}, {1, 0, 1, 0, {0, 0}},
        {0, 0, 0, -1, {0, 0}},   {0, 1, 0, 2, {1, 0}},
    };
    for (const Row& r : rows) {
        Srf other(heightPatch(r.cxx, r.cxy, r.cyy));
        int status = 0;
        EXPECT_EQ(ag_srf_contact_directions(o, plane.s, o, other.s, &status), r.answer)
            << r.cxx << " " << r.cxy << " " << r.cyy;
        EXPECT_EQ(status, 0);
        // The directions themselves, from the grids.
        AG_DERIV_REC2 ra{}, rb{};
        AG_DERIV_NODE* ga = ag_deriv_rec2_init(&ra);
        AG_DERIV_NODE* gb = ag_deriv_rec2_init(&rb);
        double N[3];
        ASSERT_GE(ag_srf_point_frame2(0, 0, plane.s, ra.d[0], ra.d[1], ra.d[2], ra.d[3], ra.d[4],
                                      ra.d[5], N),
                  0);
        ASSERT_GE(ag_srf_point_frame2(0, 0, other.s, rb.d[0], rb.d[1], rb.d[2], rb.d[3], rb.d[4],
                                      rb.d[5], N),
                  0);
        double d1[3], d2[3];
        EXPECT_EQ(ag_cnorm_directions(ga, gb, d1, d2, &status), r.answer);
        if (r.answer >= 1) {
            // One of the two lines is the expected one.
            const double c1 = std::fabs(d1[0] * r.dir[0] + d1[1] * r.dir[1]);
            const double c2 = std::fabs(d2[0] * r.dir[0] + d2[1] * r.dir[1]);
            EXPECT_NEAR(std::max(c1, c2), 1.0, 1e-12) << r.cxx << " " << r.cxy << " " << r.cyy;
            EXPECT_NEAR(d1[2], 0.0, 1e-12);
            EXPECT_NEAR(ag_v_len(d2, 3), 1.0, 1e-12);
        }
        if (r.answer == 2) {
            // Both pairs of lines here are at right angles.
            EXPECT_NEAR(ag_v_dot(d1, d2, 3), 0.0, 1e-12);
        }
        if (r.answer <= 0) {
            EXPECT_EQ(ag_v_len(d1, 3), 0.0);
        }
    }
}

// Coincidence at a contact: coplanar planar patches (1), the same analytic
// plane (1) or a parallel one (0), a saddle crossing a plane (0), a saddle
// against itself (-1: agreeing to second order).
TEST(agSrfContact, CoincidenceAtAContact) {
    const double c[2] = {0.5, 0.5}, o[2] = {0.0, 0.0};
    int status = 0;
    {
        Srf a(quad(0, 0)), b(heightPatch(0, 0, 0));
        EXPECT_EQ(ag_srf_contact_coincident(c, a.s, o, b.s, 1e-6, &status), 1);
    }
    {
        Srf a(quad(0, 1)), b(quad(0, 1)), off(quad(1e-3, 1));
        EXPECT_EQ(ag_srf_contact_coincident(c, a.s, c, b.s, 1e-6, &status), 1);
        EXPECT_EQ(ag_srf_contact_coincident(c, a.s, c, off.s, 1e-6, &status), 0);
        int sense = 0;
        EXPECT_EQ(ag_srf_same_analytic(a.s, b.s, 1e-6, &sense, &status), 1);
        EXPECT_EQ(sense, 1);
        EXPECT_EQ(ag_srf_same_analytic(a.s, off.s, 1e-6, &sense, &status), 0);
    }
    {
        Srf a(heightPatch(0, 0, 0)), saddle(heightPatch(1, 0, -1)), again(heightPatch(1, 0, -1));
        EXPECT_EQ(ag_srf_same_analytic(saddle.s, again.s, 1e-6, nullptr, &status), -1);
        EXPECT_EQ(ag_srf_contact_coincident(o, a.s, o, saddle.s, 1e-6, &status), 0);
        EXPECT_EQ(ag_srf_contact_coincident(o, saddle.s, o, again.s, 1e-6, &status), -1);
    }
    EXPECT_EQ(status, 0);
    // A parameter that cannot be evaluated sets the status.
    Srf a(heightPatch(0, 0, 0)), b(heightPatch(1, 0, -1));
    const double bad[2] = {NAN, 0.0};
    EXPECT_EQ(ag_srf_contact_directions(bad, a.s, o, b.s, &status), -1);
    EXPECT_NE(status, 0);
}
