#include "Components/Geometry/IntersectionCurves/agXsegChain.h"

#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Kernel/agKernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// What the test fitter saw and what it is to do.
struct XsegChainLog {
    int calls = 0;
    int failAt = -1; ///< the call (from 0) that fails
    double boxA[4] = {};
    double boxB[4] = {};
};
XsegChainLog xsegChainLog;

// Straight pieces between the ends, with error bounds 0.1, 0.2, 0.3 times
// the call number + 1.
int xsegChainFit(const double* X0, const double*, const double* X1, const double*,
                 const double* uvA0, const double*, const double* uvA1, const double*,
                 const double* uvB0, const double*, const double* uvB1, const double*, AG_SURFACE*,
                 AG_SURFACE*, const double* boxA, const double* boxB, double, AG_CURVE** c3,
                 AG_CURVE** cA, AG_CURVE** cB, double* e3, double* eA, double* eB) {
    const int call = xsegChainLog.calls++;
    std::memcpy(xsegChainLog.boxA, boxA, sizeof(xsegChainLog.boxA));
    std::memcpy(xsegChainLog.boxB, boxB, sizeof(xsegChainLog.boxB));
    *c3 = ag_curve_line(X0, X1, 3);
    *cA = ag_curve_line(uvA0, uvA1, 2);
    if (call == xsegChainLog.failAt)
        return -1;
    *cB = ag_curve_line(uvB0, uvB1, 2);
    *e3 = 0.1 * (call + 1);
    *eA = 0.2 * (call + 1);
    *eB = 0.3 * (call + 1);
    return 0;
}

// A ring of points at x = 0, 1, 2, ... with the given roles.
struct XsegChainRing {
    std::vector<AG_SSX_POINT> pts;
    explicit XsegChainRing(const std::vector<int>& roles) : pts(roles.size()) {
        const size_t n = pts.size();
        for (size_t i = 0; i < n; ++i) {
            AG_SSX_POINT& p = pts[i];
            std::memset(&p, 0, sizeof(AG_SSX_POINT));
            p.next = &pts[(i + 1) % n];
            p.prev = &pts[(i + n - 1) % n];
            p.s_e_i = roles[i];
            p.V[0] = static_cast<double>(i);
            p.dV[0] = 1;
            p.sideA.pV[0] = p.sideB.pV[1] = 0.1 * static_cast<double>(i);
        }
    }
};

struct XsegChainReq {
    double uv[2] = {}, P[3] = {}, Su[3] = {}, Sv[3] = {}, N[3] = {};
    AG_SRF_EVAL_REQ r{};
    XsegChainReq(AG_SURFACE* s, double* box) {
        ag_srf_eval_req_init(s, uv, P, Su, Sv, N, nullptr, box, &r);
    }
};

struct XsegChainRun {
    int result = -1;
    AG_CURVE* c[3] = {nullptr, nullptr, nullptr};
    double e[3] = {-1, -1, -1};
    int nbs(int i) const { return c[i] != nullptr ? c[i]->nbs : 0; }
    ~XsegChainRun() {
        for (AG_CURVE*& x : c)
            ag_curve_free(&x);
    }
};

void xsegChainRun(XsegChainRing& ring, int first, int last, XsegChainRun& run,
                  double* boxA = nullptr) {
    agsweeptest::Rigid id;
    AG_SURFACE* A = agsweeptest::rectangle(0, 1, 0, 1, id);
    AG_SURFACE* B = agsweeptest::rectangle(0, 1, 0, 1, id);
    XsegChainReq ra(A, boxA), rb(B, nullptr);
    xsegChainLog = XsegChainLog{};
    run.result = ag_xseg_chain_join(xsegChainFit, &ra.r, &rb.r, nullptr, nullptr, 1e-6,
                                    &ring.pts[static_cast<size_t>(first)],
                                    &ring.pts[static_cast<size_t>(last)], &run.c[0], &run.c[1],
                                    &run.c[2], &run.e[0], &run.e[1], &run.e[2]);
    agsweeptest::freeSrf(A);
    agsweeptest::freeSrf(B);
}

} // namespace

TEST(agXsegChain, OneSegmentIsTheFittersPieces) {
    XsegChainRing ring({-1, 1, -1, 1});
    XsegChainRun run;
    xsegChainRun(ring, 0, 1, run);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(xsegChainLog.calls, 1);
    EXPECT_EQ(run.nbs(0), 1);
    EXPECT_EQ(run.e[0], 0.1);
    EXPECT_EQ(run.e[2], 0.3);
}

TEST(agXsegChain, SegmentsJoinEndToEndSkippingTheGapBetweenThem) {
    // first, end (role 1), start (role -1), last: two segments; the link
    // from the end point to the next start is not fitted.
    XsegChainRing ring({-1, 1, -1, 0, 5});
    XsegChainRun run;
    xsegChainRun(ring, 0, 3, run);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(xsegChainLog.calls, 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(run.nbs(i), 2);
    EXPECT_DOUBLE_EQ(run.e[0], 0.2);
    EXPECT_DOUBLE_EQ(run.e[1], 0.4);
    EXPECT_DOUBLE_EQ(run.e[2], 0.6);
    // The 3-D curve runs on from x = 0 to x = 3, its second piece after
    // the first's domain.
    double S[3], E[3];
    ag_curve_end_point(run.c[0], 0, S);
    ag_curve_end_point(run.c[0], 1, E);
    EXPECT_EQ(S[0], 0.0);
    EXPECT_EQ(E[0], 3.0);
    AG_SPLINE* a = run.c[0]->bs0;
    EXPECT_EQ(*a->noden->t, *a->next->node0->t);
}

TEST(agXsegChain, BrokenRolesAndUnreachableEndsFailLeavingNothing) {
    struct Case {
        std::vector<int> roles;
        int last;
        int failAt;
    };
    const Case cases[] = {
        {{-1, 0, -1, 1}, 3, -1},  // an end with role 0 that is not the last point
        {{1, -1, 1, -1}, 1, -1},  // the first point opens no segment
        {{-1, -1, 1, -1}, 2, -1}, // a start followed by a start
        {{-1, 1, 1, -1}, 3, -1},  // after a positive end comes no start
        {{-1, 1, -1, 1}, 2, -1},  // last is a start point the walk never ends on: it comes round
        {{-1, 1, -1, 1}, 0, -1},  // last is the first point itself
        {{-1, 1, -1, 1, -1, 0}, 5, 1}, // the second fit fails
    };
    for (const Case& c : cases) {
        XsegChainRing ring(c.roles);
        XsegChainRun run;
        agsweeptest::Rigid id;
        AG_SURFACE* A = agsweeptest::rectangle(0, 1, 0, 1, id);
        XsegChainReq ra(A, nullptr), rb(A, nullptr);
        xsegChainLog = XsegChainLog{};
        xsegChainLog.failAt = c.failAt;
        run.result =
            ag_xseg_chain_join(xsegChainFit, &ra.r, &rb.r, nullptr, nullptr, 1e-6, &ring.pts[0],
                               &ring.pts[static_cast<size_t>(c.last)], &run.c[0], &run.c[1],
                               &run.c[2], &run.e[0], &run.e[1], &run.e[2]);
        EXPECT_EQ(run.result, 0) << c.last;
        EXPECT_LE(xsegChainLog.calls, static_cast<int>(c.roles.size()));
        for (AG_CURVE* x : run.c)
            EXPECT_EQ(x, nullptr);
        agsweeptest::freeSrf(A);
    }
    // A null first point: done, nothing made.
    XsegChainRun run;
    EXPECT_EQ(ag_xseg_chain_join(xsegChainFit, nullptr, nullptr, nullptr, nullptr, 1e-6, nullptr,
                                 nullptr, &run.c[0], &run.c[1], &run.c[2], &run.e[0], &run.e[1],
                                 &run.e[2]),
              1);
    EXPECT_EQ(run.c[0], nullptr);
    EXPECT_EQ(run.e[0], 0.0);
}

TEST(agXsegChain, ParameterBoxesNarrowTheDomains) {
    struct Case {
        double box[4];
        double want[4];
    };
    const Case cases[] = {
        {{0.2, 0.3, 0.7, 0.9}, {0.2, 0.3, 0.7, 0.9}}, // strictly inside: narrowed
        {{0, 0, 1, 1}, {0, 0, 1, 1}},                 // the domain: unchanged
        {{0.2, -1, 0.7, 0.5}, {0.2, 0, 0.7, 1}},      // v leaves the domain: u only
        {{0.7, 0.3, 0.2, 0.9}, {0, 0.3, 1, 0.9}},     // u reversed: v only
    };
    for (const Case& c : cases) {
        XsegChainRing ring({-1, 1});
        XsegChainRun run;
        double box[4];
        std::memcpy(box, c.box, sizeof(box));
        xsegChainRun(ring, 0, 1, run, box);
        EXPECT_EQ(run.result, 1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(xsegChainLog.boxA[i], c.want[i]) << i;
            EXPECT_EQ(xsegChainLog.boxB[i], i < 2 ? 0.0 : 1.0) << i;
        }
    }
}

TEST(agXsegChain, TheEnginesFitterJoinsAStraightBranchOnBothPlanes) {
    // Plane A: z = 0.5 x; plane B: y = 0.25 z + 0.1, meeting along
    // d = (1, 0.125, 0.5); two links along that line, the second starting
    // where the first ends.
    AG_SURFACE* A = agshapes::bilinear({-2, -2, -1, 2, -2, 1, -2, 2, -1, 2, 2, 1}, 0);
    AG_SURFACE* B = agshapes::bilinear(
        {-2, 0.1 - 0.5, -2, 2, 0.1 - 0.5, -2, -2, 0.1 + 0.5, 2, 2, 0.1 + 0.5, 2}, 0);
    const double L = std::sqrt(1 + 0.125 * 0.125 + 0.25);
    XsegChainRing ring({-1, 1, -1, 0});
    const double xs[4] = {-1.5, 0.2, 0.2, 1.7};
    for (size_t i = 0; i < 4; ++i) {
        AG_SSX_POINT& p = ring.pts[i];
        const double x = xs[i], z = 0.5 * x, y = 0.25 * z + 0.1;
        const double V[3] = {x, y, z}, dV[3] = {1 / L, 0.125 / L, 0.5 / L};
        std::memcpy(p.V, V, sizeof(V));
        std::memcpy(p.dV, dV, sizeof(dV));
        p.sideA.pV[0] = (x + 2) / 4;
        p.sideA.pV[1] = (y + 2) / 4;
        p.sideA.dpV[0] = 1;
        p.sideA.dpV[1] = 0.125;
        p.sideB.pV[0] = (x + 2) / 4;
        p.sideB.pV[1] = (z + 2) / 4;
        p.sideB.dpV[0] = 1;
        p.sideB.dpV[1] = 0.5;
    }
    XsegChainReq ra(A, nullptr), rb(B, nullptr);
    XsegChainRun run;
    run.result = ag_xseg_chain_to_curves(&ra.r, &rb.r, nullptr, nullptr, 1e-6, &ring.pts[0],
                                         &ring.pts[3], &run.c[0], &run.c[1], &run.c[2],
                                         &run.e[0], &run.e[1], &run.e[2]);
    ASSERT_EQ(run.result, 1);
    ASSERT_NE(run.c[0], nullptr);
    // Every sample of the 3-D curve lies on both planes.
    double dom[2];
    ag_curve_domain_op(run.c[0], dom);
    EXPECT_LT(dom[0], dom[1]);
    for (int k = 0; k <= 100; ++k) {
        double P[3];
        double* out[1] = {P};
        ASSERT_EQ(ag_curve_eval_sided(dom[0] + (dom[1] - dom[0]) * k / 100.0, run.c[0], 1, 0, out),
                  0);
        EXPECT_NEAR(P[2], 0.5 * P[0], 1e-9);
        EXPECT_NEAR(P[1], 0.25 * P[2] + 0.1, 1e-9);
        if (k == 0) {
            EXPECT_NEAR(P[0], -1.5, 1e-9);
        } else if (k == 100) {
            EXPECT_NEAR(P[0], 1.7, 1e-9);
        }
    }
    ag_free(&A);
    ag_free(&B);
}
