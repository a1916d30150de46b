#include "Components/Geometry/Surfaces/agSrfCustomEval.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace agalgtest;

namespace {

// A sphere of radius 2 by formulas: theta = u pi/2 over u in [0, 4],
// phi = (v - 1) pi/2 over v in [0, 2].
constexpr double kCeR = 2.0;
int gCeFreed = 0;
bool gCeFail = false;
int gCeCalls = 0;

// The (a, b)-th derivative in (u, v) of the formula sphere.
void ceSphere(double u, double v, int a, int b, double* out) {
    const double h = M_PI / 2, th = u * h, ph = (v - 1) * h;
    const double sa = std::pow(h, a + b);
    const double cp = std::cos(ph + b * h), sp = std::sin(ph + b * h);
    out[0] = kCeR * sa * cp * std::cos(th + a * h);
    out[1] = kCeR * sa * cp * std::sin(th + a * h);
    out[2] = a == 0 ? kCeR * sa * sp : 0.0;
}

int ceEval(double u, double v, int ku, int kv, AG_SURFACE*, double** list) {
    ++gCeCalls;
    if (gCeFail)
        return 3;
    const int K = ku > kv ? ku : kv;
    int idx = 0;
    for (int jv = 0; jv <= kv; ++jv)
        for (int iu = 0; iu <= ku && iu <= K - jv; ++iu, ++idx)
            if (list[idx] != nullptr)
                ceSphere(u, v, iu, jv, list[idx]);
    return 0;
}

void ceFree(AG_SRF_CUSTOM_EVAL**) {
    ++gCeFreed;
}

AG_SURFACE* ceMake() {
    // The net of a sphere of the same domain carries the record.
    AG_SURFACE* S = agshapes::revolve(agshapes::arcs(0, 0, kCeR, -M_PI / 2, 2), 4, false);
    if (S == nullptr)
        return nullptr;
    AG_SRF_CUSTOM_EVAL* r =
        ag_srf_custom_eval_new(S, 0.5, 7, nullptr, nullptr, ceEval, nullptr, ceFree);
    if (ag_srf_custom_eval_attach(S, r) != 1)
        return nullptr;
    return S;
}

} // namespace

TEST(SrfCustomEval, FormulaSphereEvaluatesCopiesAndFrees) {
    gCeFreed = 0;
    gCeFail = false;
    AG_SURFACE* S = ceMake();
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(ag_srf_has_custom_eval(S), 1);
    for (double u : {0.3, 1.7, 3.9})
        for (double v : {0.2, 1.0, 1.6}) {
            SCOPED_TRACE(std::to_string(u) + " " + std::to_string(v));
            double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
            ASSERT_GE(ag_srf_point_deriv2(u, v, S, P, Su, Sv, Suu, Suv, Svv), 0);
            const double* got[6] = {P, Su, Sv, Suu, Suv, Svv};
            const int ab[6][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}};
            for (int e = 0; e < 6; ++e) {
                double want[3];
                ceSphere(u, v, ab[e][0], ab[e][1], want);
                for (int g = 0; g < 3; ++g)
                    EXPECT_NEAR(got[e][g], want[g], 1e-14) << e;
            }
        }
    // A copy gets a record of its own and evaluates the same.
    AG_SURFACE* C = ag_srf_copy(S, nullptr);
    ASSERT_NE(C, nullptr);
    AG_SRF_CUSTOM_EVAL* rc = ag_srf_custom_eval_record(C);
    ASSERT_NE(rc, nullptr);
    EXPECT_NE(rc, ag_srf_custom_eval_record(S));
    EXPECT_EQ(rc->owner, C);
    EXPECT_EQ(rc->value, 0.5);
    EXPECT_EQ(rc->flag, 7);
    double P[3], Q[3];
    ASSERT_GE(ag_srf_point(2.2, 0.7, C, P), 0);
    ceSphere(2.2, 0.7, 0, 0, Q);
    for (int g = 0; g < 3; ++g)
        EXPECT_NEAR(P[g], Q[g], 1e-14);
    // Only the record that owns its table runs the release callback.
    freeSrf(C);
    EXPECT_EQ(gCeFreed, 0);
    freeSrf(S);
    EXPECT_EQ(gCeFreed, 1);
    EXPECT_EQ(ag_srf_custom_eval(0.5, 0.5, 0, 0, nullptr, nullptr), 0);
}

TEST(SrfCustomEval, SampledBoxAndPoles) {
    gCeFail = false;
    AG_SURFACE* S = ceMake();
    ASSERT_NE(S, nullptr);
    AG_BOX* box = ag_box_new(3);
    ASSERT_EQ(ag_srf_custom_box(S, 0, box), 0);
    for (int g = 0; g < 3; ++g) {
        EXPECT_LE(box->min[g], -kCeR + 1e-3);
        EXPECT_GE(box->min[g], -kCeR - 0.05);
        EXPECT_GE(box->max[g], kCeR - 1e-3);
        EXPECT_LE(box->max[g], kCeR + 0.05);
    }
    ag_box_free(&box, 3);
    S->poleu = S->polev = 0;
    EXPECT_EQ(ag_srf_custom_poles(S), 0);
    EXPECT_EQ(S->polev, 3);
    EXPECT_EQ(S->poleu, 0);
    freeSrf(S);
}

TEST(SrfCustomEval, FailingEvaluatorIsReportedOnce) {
    AG_SURFACE* S = ceMake();
    ASSERT_NE(S, nullptr);
    gCeFail = true;
    gCeCalls = 0;
    double P[3];
    EXPECT_LT(ag_srf_point(1.0, 1.0, S, P), 0);
    EXPECT_LE(gCeCalls, 2);
    EXPECT_EQ(ag_srf_custom_refresh(S), -1);
    gCeFail = false;
    // Refreshed: the net holds the formula's samples at the node knots.
    EXPECT_EQ(ag_srf_custom_refresh(S), 0);
    EXPECT_EQ(S->stype, 0);
    EXPECT_EQ(S->polev, 3);
    freeSrf(S);
}
