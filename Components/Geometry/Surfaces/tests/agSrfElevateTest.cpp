#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Surfaces/agSrfElevate.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace agalgtest;

namespace {

std::vector<double> elevatedPointAt(AG_SURFACE* S, double u, double v) {
    std::vector<double> P(static_cast<size_t>(S->dim));
    ag_srf_point(u, v, S, P.data());
    return P;
}

} // namespace

TEST(SurfaceElevation, RaisedSurfacesKeepTheirShape) {
    struct Case {
        const char* name;
        std::function<AG_SURFACE*(AG_SURFACE*)> op;
        int du, dv; // degree steps
    };
    const Case cases[] = {
        {"u", ag_srf_elevate_u, 1, 0},
        {"v", ag_srf_elevate_v, 0, 1},
        {"u and v", ag_srf_elevate_uv, 1, 1},
        {"caller's u", ag_srf_raise_u_degree, 1, 0},
        {"caller's v", ag_srf_raise_v_degree, 0, 1},
    };
    for (int storage : {0, 1, -1})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " storage " + std::to_string(storage));
            std::mt19937 rng(1140);
            // Three simple interior knots in u, two in v.
            const Flat f = randomFlat(rng, 3, 3, 2, 4, 3, storage != 0);
            AG_SURFACE* S = build(f);
            ASSERT_NE(S, nullptr);
            if (storage == -1) {
                ASSERT_EQ(ag_srf_to_homogeneous(S), 0);
            }
            AG_SURFACE* R = c.op(S);
            ASSERT_NE(R, nullptr);
            EXPECT_EQ(ag_check(R), 0);
            EXPECT_EQ(R->mu, f.mu + c.du);
            EXPECT_EQ(R->mv, f.mv + c.dv);
            EXPECT_EQ(R->nu, f.nu + 3 * c.du);
            EXPECT_EQ(R->nv, f.nv + 2 * c.dv);
            EXPECT_EQ(R->ratu, storage);
            // The input is left as it was.
            EXPECT_EQ(S->mu, f.mu);
            EXPECT_EQ(S->nv, f.nv);
            std::uniform_real_distribution<double> pu(f.U.front(), f.U.back()),
                pv(f.V.front(), f.V.back());
            for (int k = 0; k < 1000; ++k) {
                const double u = pu(rng), v = pv(rng);
                ASSERT_TRUE(near(elevatedPointAt(R, u, v), deBoor(f, u, v, 0)[0], 1e-12))
                    << u << ", " << v;
                ASSERT_TRUE(near(elevatedPointAt(S, u, v), deBoor(f, u, v, 0)[0], 1e-12));
            }
            freeSrf(R);
            freeSrf(S);
        }
}

TEST(SurfaceElevation, DegreeLimit) {
    std::mt19937 rng(1141);
    const Flat f = randomFlat(rng, 3, 31, 1, 1, 1, false);
    AG_SURFACE* S = build(f);
    ASSERT_NE(S, nullptr);
    AG_SURFACE* R = ag_srf_elevate_u(S);
    ASSERT_NE(R, nullptr);
    EXPECT_EQ(R->mu, 32);
    for (double u : {f.U.front(), 0.3, f.U.back()})
        EXPECT_TRUE(near(elevatedPointAt(R, u, 1.0), deBoor(f, u, 1.0, 0)[0], 1e-10));
    EXPECT_EQ(ag_srf_elevate_u(R), nullptr);
    EXPECT_EQ(ag_srf_elevate_u(nullptr), nullptr);
    freeSrf(R);
    freeSrf(S);
}
