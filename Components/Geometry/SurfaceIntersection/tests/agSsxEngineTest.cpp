#include "Components/Geometry/IntersectionCurves/tests/agSweepTestSupport.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agCnormPoints.h"
#include "Components/Geometry/SurfaceIntersection/agLeafEdges.h"
#include "Components/Geometry/SurfaceIntersection/agSsxClosingPasses.h"
#include "Components/Geometry/SurfaceIntersection/agSsxLeafPhase.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPairResolve.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSeeds.h"
#include "Components/Geometry/SurfaceIntersection/agXssEntry.h"
#include "Components/Geometry/SurfaceIntersection/agXssGeneral.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <vector>

using namespace agalgtest;

namespace {

// A bicubic graph surface (u, v, h(u, v)) over [0, 1]^2 with spans x spans
// uniform spans: control points at the Greville abscissae, so x = u and
// y = v exactly and both surfaces of a test share their parameters.
AG_SURFACE* engineGraph(int spans, const std::function<double(double, double)>& h,
                        bool rational = false) {
    Flat f;
    f.rational = rational;
    f.nu = f.nv = spans;
    f.U = {0, 0, 0};
    for (int i = 1; i < spans; ++i)
        f.U.push_back(double(i) / spans);
    f.U.insert(f.U.end(), {1, 1, 1});
    f.V = f.U;
    const int n = spans + 3;
    std::vector<double> g(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        g[static_cast<size_t>(i)] = (f.U[static_cast<size_t>(i)] + f.U[static_cast<size_t>(i + 1)] +
                                     f.U[static_cast<size_t>(i + 2)]) /
                                    3.0;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const double x = g[static_cast<size_t>(i)], y = g[static_cast<size_t>(j)];
            f.P.insert(f.P.end(), {x, y, h(x, y)});
            if (rational)
                f.P.push_back(1.0);
        }
    return build(f);
}

double engineBump(double x, double y, double cx, double cy, double r2) {
    return std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / r2);
}

// A: two bumps and a ridge rising towards y = 1; B: a gently curved sheet.
// Their difference crosses zero around each bump (two closed loops) and
// once across the ridge (an open curve from side u = 0 to side u = 1).
AG_SURFACE* engineTwoLoopsA(bool rational = false) {
    return engineGraph(
        6,
        [](double x, double y) {
            return 0.5 * engineBump(x, y, 0.3, 0.3, 0.03) +
                   0.5 * engineBump(x, y, 0.72, 0.36, 0.02) +
                   2.0 * std::pow(std::max(0.0, y - 0.55), 2);
        },
        rational);
}

AG_SURFACE* engineTwoLoopsB() {
    return engineGraph(
        3, [](double x, double y) { return 0.2 + 0.05 * (x - 0.5) * (x - 0.5) + 0.02 * y; });
}

// Runs the engine's phases up to and including the leaf phase, keeping
// the point segments for inspection.
struct EngineRun {
    AG_SSX_WORK work{};
    AG_XSS_HEADER segs{};
    AG_BISPAN_NODE* ta = nullptr;
    AG_BISPAN_NODE* tb = nullptr;
    int counter = 1;
    int status = 0;
    EngineRun(AG_SURFACE* A, AG_SURFACE* B) {
        AG_XSS_3D_HEADER req{};
        req.id = 23;
        req.srfA = A;
        req.srfB = B;
        req.ftol = 0.001;
        ag_xss_data_init(&req, ag_tol_point, &work, &segs);
        ag_bispan_trees_build(A, B, 0, ag_tol_point, &ta, &tb, &status);
        work.treeA = ta;
        work.treeB = tb;
        if (status != 0 || ta == nullptr || tb == nullptr)
            return;
        ag_xss_leaf_edges(&work, ag_tol_point, &status);
        ag_ve_data_free(&work.ve);
        if (status == 0)
            ag_ssx_cnorm_phase(&work, &segs, ag_tol_point, &counter, &status);
        if (status == 0)
            ag_ssx_seed_phase(&work, &counter, &status);
        if (status == 0)
            ag_ssx_leaf_phase(&work, &segs, ag_tol_point, &counter, &status);
    }
    ~EngineRun() {
        ag_bispan_tree_free(&ta);
        ag_bispan_tree_free(&tb);
        work.treeA = work.treeB = nullptr;
        ag_ssx_work_free(&work);
        ag_pseg_ring_free(reinterpret_cast<AG_PSEG**>(&segs.pseg0));
        ag_cseg_ring_free(reinterpret_cast<AG_CSEG**>(&segs.cseg0));
        ag_xpt_list_free(reinterpret_cast<AG_XPT**>(&segs.refpt0));
    }
    std::vector<AG_PSEG*> psegs() const {
        std::vector<AG_PSEG*> out;
        auto* first = static_cast<AG_PSEG*>(segs.pseg0);
        for (AG_PSEG* s = first; s != nullptr;) {
            out.push_back(s);
            s = s->next;
            if (s == first)
                break;
        }
        return out;
    }
};

std::vector<AG_SSX_POINT*> enginePoints(AG_PSEG* S) {
    std::vector<AG_SSX_POINT*> out;
    auto* first = static_cast<AG_SSX_POINT*>(S->ssxd0);
    for (AG_SSX_POINT* p = first; p != nullptr;) {
        out.push_back(p);
        p = p->next;
        if (p == first)
            break;
    }
    return out;
}

// The brute-force reference: on an n x n grid of (u, v), the places where
// the height difference of the two graphs changes sign along a grid edge,
// each refined by bisection onto the intersection, grouped into branches
// by the cells they share.
struct EngineRefPoint {
    double P[3];
    int branch;
};

std::vector<EngineRefPoint> engineReference(AG_SURFACE* A, AG_SURFACE* B, int n, int* branches) {
    auto diff = [&](double u, double v) {
        double PA[3], PB[3];
        ag_srf_point(u, v, A, PA);
        ag_srf_point(u, v, B, PB);
        return PA[2] - PB[2];
    };
    const size_t N = static_cast<size_t>(n) + 1;
    std::vector<double> d(N * N);
    for (size_t j = 0; j < N; ++j)
        for (size_t i = 0; i < N; ++i)
            d[j * N + i] = diff(double(i) / n, double(j) / n);
    // Cells joined through the crossed edges they share make one branch.
    std::vector<size_t> parent(static_cast<size_t>(n) * static_cast<size_t>(n));
    std::iota(parent.begin(), parent.end(), size_t{0});
    std::function<size_t(size_t)> root = [&](size_t x) {
        return parent[x] == x ? x : (parent[x] = root(parent[x]));
    };
    std::vector<EngineRefPoint> out;
    std::vector<size_t> cellOf;
    auto crossing = [&](double u0, double v0, double u1, double v1, double d0, double d1) {
        double a = 0, b = 1;
        for (int k = 0; k < 60; ++k) {
            const double m = 0.5 * (a + b);
            const double dm = diff(u0 + m * (u1 - u0), v0 + m * (v1 - v0));
            if ((dm < 0) == (d0 < 0))
                a = m;
            else
                b = m;
        }
        (void)d1;
        const double t = 0.5 * (a + b);
        EngineRefPoint r{};
        double PA[3];
        ag_srf_point(u0 + t * (u1 - u0), v0 + t * (v1 - v0), A, PA);
        ag_v_copy(PA, r.P, 3);
        return r;
    };
    const size_t cells = static_cast<size_t>(n);
    for (size_t j = 0; j < N; ++j)
        for (size_t i = 0; i < N; ++i)
            for (int dir = 0; dir < 2; ++dir) {
                const size_t i1 = i + (dir == 0 ? 1 : 0), j1 = j + (dir == 1 ? 1 : 0);
                if (i1 >= N || j1 >= N)
                    continue;
                const double d0 = d[j * N + i], d1 = d[j1 * N + i1];
                if ((d0 < 0) == (d1 < 0))
                    continue;
                out.push_back(
                    crossing(double(i) / n, double(j) / n, double(i1) / n, double(j1) / n, d0, d1));
                // The two cells beside the edge.
                std::vector<size_t> beside;
                if (dir == 0) {
                    if (j > 0)
                        beside.push_back((j - 1) * cells + i);
                    if (j < cells)
                        beside.push_back(j * cells + i);
                } else {
                    if (i > 0)
                        beside.push_back(j * cells + i - 1);
                    if (i < cells)
                        beside.push_back(j * cells + i);
                }
                cellOf.push_back(beside.front());
                if (beside.size() == 2)
                    parent[root(beside[0])] = root(beside[1]);
            }
    std::map<size_t, int> ids;
    for (size_t k = 0; k < out.size(); ++k) {
        const size_t r = root(cellOf[k]);
        if (ids.count(r) == 0) {
            const int next = static_cast<int>(ids.size());
            ids[r] = next;
        }
        out[k].branch = ids[r];
    }
    *branches = static_cast<int>(ids.size());
    return out;
}

} // namespace

namespace {

double engineDistToSegment(const double* P, const double* a, const double* b) {
    double ab[3], ap[3];
    ag_v_sub(b, a, ab, 3);
    ag_v_sub(P, a, ap, 3);
    const double l2 = ag_v_dot(ab, ab, 3);
    double t = l2 > 0 ? ag_v_dot(ap, ab, 3) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    double X[3];
    for (int c = 0; c < 3; ++c)
        X[c] = a[c] + t * ab[c];
    return ag_v_dist(X, P, 3);
}

// Distance to the cubic Hermite curve through the segment's points with
// their tangents (each scaled by its chord): the points and directions
// together must follow the curve, not only the points.
double engineDistToPseg(const double* P, const std::vector<AG_SSX_POINT*>& pts) {
    double best = pts.empty() ? 1e300 : ag_v_dist(P, pts[0]->V, 3);
    for (size_t k = 0; k + 1 < pts.size(); ++k) {
        const double* a = pts[k]->V;
        const double* b = pts[k + 1]->V;
        const double c = ag_v_dist(a, b, 3);
        double prev[3];
        ag_v_copy(a, prev, 3);
        for (int i = 1; i <= 32; ++i) {
            const double t = i / 32.0, t2 = t * t, t3 = t2 * t;
            const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t, h01 = -2 * t3 + 3 * t2,
                         h11 = t3 - t2;
            double X[3];
            for (int d = 0; d < 3; ++d)
                X[d] =
                    h00 * a[d] + h10 * c * pts[k]->dV[d] + h01 * b[d] + h11 * c * pts[k + 1]->dV[d];
            best = std::min(best, engineDistToSegment(P, prev, X));
            ag_v_copy(X, prev, 3);
        }
    }
    return best;
}

// Every vertex id a run handed out: points of the segments, undistributed
// points, points, common normal points and inactive points of every span
// pair, reference points.
std::vector<int> engineIds(const EngineRun& run) {
    std::vector<int> ids;
    for (AG_PSEG* S : run.psegs())
        for (AG_SSX_POINT* p : enginePoints(S))
            ids.push_back(p->V_id);
    auto ring = [&ids](auto* first) {
        for (auto* p = first; p != nullptr;) {
            ids.push_back(p->V_id);
            p = p->next;
            if (p == first)
                break;
        }
    };
    ring(run.work.points);
    for (AG_SSX_SPANA* a = run.work.spans; a != nullptr;) {
        for (AG_SSX_SPAB* b = a->pairs; b != nullptr;) {
            ring(b->points);
            ring(b->cnorms);
            ring(b->inactive);
            b = b->next;
            if (b == a->pairs)
                break;
        }
        a = a->next;
        if (a == run.work.spans)
            break;
    }
    ring(static_cast<AG_XPT*>(run.segs.refpt0));
    return ids;
}

} // namespace

// Two loops around the bumps and one open curve over the ridge: every
// reference branch is covered by exactly one point segment, whose points
// lie on both surfaces in curve order; loops close on one vertex and the
// open curve runs from boundary to boundary.
TEST(SsxEngine, TwoLoopsAndAnOpenCurveMatchTheMarchingReference) {
    AG_SURFACE* A = engineTwoLoopsA();
    AG_SURFACE* B = engineTwoLoopsB();
    int branches = 0;
    const std::vector<EngineRefPoint> ref = engineReference(A, B, 200, &branches);
    ASSERT_EQ(branches, 3);
    {
        EngineRun run(A, B);
        ASSERT_EQ(run.status, 0);
        const std::vector<AG_PSEG*> segs = run.psegs();
        ASSERT_EQ(segs.size(), 3u);
        std::vector<int> branchOf(segs.size(), -1);
        std::vector<int> coveredBy(static_cast<size_t>(branches), 0);
        for (size_t s = 0; s < segs.size(); ++s) {
            const std::vector<AG_SSX_POINT*> pts = enginePoints(segs[s]);
            ASSERT_GE(pts.size(), 2u);
            std::vector<int> votes(static_cast<size_t>(branches), 0);
            for (size_t k = 0; k < pts.size(); ++k) {
                AG_SSX_POINT* p = pts[k];
                double PA[3], PB[3];
                ag_srf_point(p->sideA.pV[0], p->sideA.pV[1], A, PA);
                ag_srf_point(p->sideB.pV[0], p->sideB.pV[1], B, PB);
                EXPECT_LT(ag_v_dist(PA, p->V, 3), 10 * ag_tol_point);
                EXPECT_LT(ag_v_dist(PB, p->V, 3), 10 * ag_tol_point);
                if (k + 1 < pts.size() && ag_v_dist(p->V, pts[k + 1]->V, 3) > 1e-9) {
                    // Points follow the curve's direction.
                    double d[3];
                    ag_v_sub(pts[k + 1]->V, p->V, d, 3);
                    EXPECT_GT(ag_v_dot(d, p->dV, 3), 0);
                }
                const auto nearest = std::min_element(
                    ref.begin(), ref.end(), [&](const EngineRefPoint& a, const EngineRefPoint& b) {
                        return ag_v_dist(a.P, p->V, 3) < ag_v_dist(b.P, p->V, 3);
                    });
                EXPECT_LT(ag_v_dist(nearest->P, p->V, 3), 0.01);
                ++votes[static_cast<size_t>(nearest->branch)];
            }
            branchOf[s] =
                static_cast<int>(std::max_element(votes.begin(), votes.end()) - votes.begin());
            ++coveredBy[static_cast<size_t>(branchOf[s])];
        }
        // No branch missing, none doubled.
        for (int b = 0; b < branches; ++b)
            EXPECT_EQ(coveredBy[static_cast<size_t>(b)], 1) << "branch " << b;
        // The union covers the reference: every reference point lies near
        // the curve its branch's segment traces (the segments carry a few
        // points per bispan; the curve through them is a Hermite cubic).
        for (const EngineRefPoint& r : ref)
            for (size_t s = 0; s < segs.size(); ++s)
                if (branchOf[s] == r.branch) {
                    EXPECT_LT(engineDistToPseg(r.P, enginePoints(segs[s])), 0.01);
                }
        int loops = 0, open = 0;
        for (AG_PSEG* S : segs) {
            auto* F = static_cast<AG_SSX_POINT*>(S->ssxd0);
            auto* L = static_cast<AG_SSX_POINT*>(S->ssxd1);
            if (F->V_id == L->V_id) {
                ++loops;
                EXPECT_LT(ag_v_dist(F->V, L->V, 3), 10 * ag_tol_point);
            } else {
                ++open;
                EXPECT_EQ(F->s_e_i, -2);
                EXPECT_EQ(L->s_e_i, 2);
                // From side u = 0 to side u = 1 of both surfaces.
                EXPECT_NEAR(std::min(F->V[0], L->V[0]), 0.0, 1e-9);
                EXPECT_NEAR(std::max(F->V[0], L->V[0]), 1.0, 1e-9);
            }
        }
        EXPECT_EQ(loops, 2);
        EXPECT_EQ(open, 1);
    }
    freeSrf(A);
    freeSrf(B);
}

// The point-id counter starts at 1 and is raised before each use.
TEST(SsxEngine, FirstIdOfARunIsTwo) {
    AG_SURFACE* A = engineTwoLoopsA();
    AG_SURFACE* B = engineTwoLoopsB();
    {
        EngineRun run(A, B);
        ASSERT_EQ(run.status, 0);
        const std::vector<int> ids = engineIds(run);
        ASSERT_FALSE(ids.empty());
        EXPECT_EQ(*std::min_element(ids.begin(), ids.end()), 2);
        EXPECT_LE(*std::max_element(ids.begin(), ids.end()), run.counter);
    }
    freeSrf(A);
    freeSrf(B);
}

namespace {

long engineStopAt = 0;
long enginePolls = 0;

// Stops at the engineStopAt-th poll (never when 0), counting every poll.
void* engineStopHook() {
    ++enginePolls;
    return engineStopAt > 0 && enginePolls >= engineStopAt ? &enginePolls : nullptr;
}

// Stops only at the pair solve's own poll (every 50th call).
void* engineSolveHook() {
    const int c = ag_ssx_pair_solve_calls();
    return c > 0 && c % 50 == 0 ? &enginePolls : nullptr;
}

// Advances the pair solve's call counter by n calls that return at once
// (past every depth limit).
void engineAdvanceCalls(int n) {
    for (int i = 0; i < n; ++i) {
        int result = 0, status = 0;
        ag_ssx_pair_solve(16, 16, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                          nullptr, nullptr, &result, &status);
    }
}

struct EngineRequestRun {
    int status = 0;
    bool untouched = false;
    long grown = 0;  ///< allocations the run added while the request lived
    long leaked = 0; ///< allocations left once the request is freed
};

// One run through the entry on a request that already holds one point;
// what changed in the request and what the run left allocated.
EngineRequestRun engineCompute(AllocCounter& counter, AG_SURFACE* A, AG_SURFACE* B) {
    EngineRequestRun out;
    const long start = counter.live();
    AG_CP_LIST* pts = ag_cp_list_new(nullptr, nullptr, 1, 3);
    AG_XSS_3D_HEADER* h = ag_xss_3d_header_new(A, B, nullptr, pts, nullptr, 0.001);
    const long before = counter.live();
    ag_xss_compute(h, 0, 0, 0, &out.status);
    auto count = [](AG_CRVS_LIST* l) { return l != nullptr ? l->n : 0; };
    out.untouched =
        count(h->x_crvs) == 0 && count(h->x_crvs_ov) == 0 && h->x_pts == pts && pts->n == 1;
    out.grown = counter.live() - before;
    ag_xss_3d_header_free(&h);
    out.leaked = counter.live() - start;
    return out;
}

} // namespace

// An interrupt in any phase, at the top of the leaf phase or deep in its
// recursion, leaves the request as it was and nothing of the run behind.
TEST(SsxEngine, InterruptLeavesTheRequestAndNoAllocation) {
    AllocCounter counter;
    AG_SURFACE* A = engineTwoLoopsA();
    AG_SURFACE* B = engineTwoLoopsB();
    (void)ag_box_of(A);
    (void)ag_box_of(B);
    AG_INTERRUPT_HOOK old = ag_set_interrupt_hook(engineStopHook);
    engineStopAt = 0;
    enginePolls = 0;
    ag_ssx_pair_solve_calls_reset();
    const EngineRequestRun whole = engineCompute(counter, A, B);
    const long polls = enginePolls;
    const int calls = ag_ssx_pair_solve_calls();
    ASSERT_EQ(whole.status, 0);
    ASSERT_GT(polls, 4);
    ASSERT_GT(calls, 34);
    // Every phase: the k-th poll of the run stops it.
    for (long k : {1L, 2L, polls / 4, polls / 2, 3 * polls / 4, polls}) {
        engineStopAt = k;
        enginePolls = 0;
        ag_ssx_pair_solve_calls_reset();
        const EngineRequestRun r = engineCompute(counter, A, B);
        EXPECT_TRUE(r.status == -1 || r.status == 5875) << "poll " << k << " status " << r.status;
        if (k == 1) {
            // The first poll is a phase's (the leaf edges'): -1.
            EXPECT_EQ(r.status, -1);
        }
        EXPECT_TRUE(r.untouched) << "poll " << k;
        EXPECT_EQ(r.grown, 0) << "poll " << k;
        EXPECT_EQ(r.leaked, 0) << "poll " << k;
    }
    // The leaf pair solver's own poll: the m-th solve of the run is the
    // 50th of the process; most of them lie below the top level.
    ag_set_interrupt_hook(engineSolveHook);
    for (int m : {1, 2, 3, 5, 8, 13, 21, 34}) {
        ag_ssx_pair_solve_calls_reset();
        engineAdvanceCalls(50 - m);
        const EngineRequestRun r = engineCompute(counter, A, B);
        EXPECT_EQ(r.status, 5875) << "solve " << m;
        EXPECT_TRUE(r.untouched) << "solve " << m;
        EXPECT_EQ(r.grown, 0) << "solve " << m;
        EXPECT_EQ(r.leaked, 0) << "solve " << m;
    }
    ag_set_interrupt_hook(old);
    ag_ssx_pair_solve_calls_reset();
    freeSrf(A);
    freeSrf(B);
    EXPECT_EQ(counter.live(), 0);
}

// The run through the entry ends without a status; whatever it stored is
// the request's, and every curve it stored lies on both surfaces.
TEST(SsxEngine, ComputeReachesTheGeneralEngine) {
    AllocCounter counter;
    AG_SURFACE* A = engineTwoLoopsA();
    AG_SURFACE* B = engineTwoLoopsB();
    AG_XSS_3D_HEADER* h = ag_xss_3d_header_new(A, B, nullptr, nullptr, nullptr, 0.001);
    int status = 0;
    ag_xss_compute(h, 0, 0, 0, &status);
    EXPECT_EQ(status, 0);
    ASSERT_NE(h->x_crvs, nullptr);
    {
        // Two loops and the open curve, each one curve after regrouping.
        EXPECT_EQ(h->x_crvs->n, 3);
        const std::vector<agsweeptest::Pt> samples = agsweeptest::curveSamples(h->x_crvs, 1000);
        EXPECT_FALSE(samples.empty());
        for (const agsweeptest::Pt& P : samples) {
            // Both are graphs over their parameters: the foot is (x, y).
            const double u = std::clamp(P[0], 0.0, 1.0), v = std::clamp(P[1], 0.0, 1.0);
            double PA[3], PB[3];
            ag_srf_point(u, v, A, PA);
            ag_srf_point(u, v, B, PB);
            EXPECT_LT(std::fabs(PA[2] - P[2]), 0.002);
            EXPECT_LT(std::fabs(PB[2] - P[2]), 0.002);
        }
    }
    ag_xss_3d_header_free(&h);
    freeSrf(A);
    freeSrf(B);
    EXPECT_EQ(counter.live(), 0);
}

// Depth limit 2 g + r; at the limit the next nested call answers 6 and
// keeps its points.
TEST(SsxLeafSolve, DepthLimit) {
    std::mt19937 rng(7);
    AG_SURFACE* cubic = engineTwoLoopsB();
    AG_SURFACE* rational = build(randomFlat(rng, 3, 3, 3, 1, 1, true));
    AG_SURFACE* quadratic = build(randomFlat(rng, 3, 2, 2, 2, 2, false));
    AG_SURFACE* linear = build(randomFlat(rng, 3, 1, 1, 2, 2, false));
    const struct {
        AG_SURFACE* a;
        AG_SURFACE* b;
        int limit;
    } cases[] = {{cubic, cubic, 6},   {cubic, quadratic, 6}, {quadratic, linear, 4},
                 {linear, linear, 2}, {rational, linear, 7}, {quadratic, rational, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(ag_ssx_leaf_depth_limit(c.a, c.b), c.limit);
    auto* P = static_cast<AG_SSX_POINT*>(ag_alloc(sizeof(AG_SSX_POINT)));
    *P = AG_SSX_POINT{};
    P->next = P->prev = P;
    AG_SSX_POINT* ring = P;
    AG_SSX_WORK work{};
    AG_XSS_HEADER segs{};
    AG_SSX_LEAF la{}, lb{};
    int counter = 1, result = -1, status = 0;
    // Six nested calls are allowed for a bicubic pair: the seventh stops.
    ag_ssx_pair_solve(6, 6, &work, &segs, &la, &lb, &ring, ag_tol_point, nullptr, nullptr, nullptr,
                      &counter, &result, &status);
    EXPECT_EQ(result, 6);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ring, P);
    // Never beyond 16, whatever the limit.
    result = -1;
    ag_ssx_pair_solve(16, 40, &work, &segs, &la, &lb, &ring, ag_tol_point, nullptr, nullptr,
                      nullptr, &counter, &result, &status);
    EXPECT_EQ(result, 6);
    ag_ssx_point_ring_free(&ring);
    for (AG_SURFACE* s : {cubic, rational, quadratic, linear})
        freeSrf(s);
}

// Split values must lie inside the leaf by more than 1e-10; the halves
// are the leaf's two parts (rational leaves through a homogeneous copy),
// and a collapsed side stays with the half that keeps it.
TEST(SsxLeafSolve, LeafSplit) {
    std::mt19937 rng(11);
    for (bool rat : {false, true}) {
        AG_SURFACE* S = build(randomFlat(rng, 3, 3, 2, 1, 1, rat));
        double u[2], v[2];
        ASSERT_EQ(ag_srf_domain(S, u, v), 0);
        const struct {
            int dir;
            double value;
            int status;
        } cases[] = {{0, u[0] + 1e-11, 5880},
                     {0, u[1] - 5e-11, 5880},
                     {1, v[0], 5880},
                     {1, v[1] + 0.1, 5880},
                     {0, u[0] + 0.3 * (u[1] - u[0]), 0},
                     {1, v[0] + 0.6 * (v[1] - v[0]), 0}};
        for (const auto& c : cases) {
            AG_SSX_LEAF leaf{}, lower{}, upper{};
            ag_ssx_leaf_init(&leaf, S, S->node0);
            leaf.form = S;
            S->poleu = 2;
            S->polev = 3;
            int status = 0;
            ag_ssx_leaf_split(0, c.dir, c.value, nullptr, &status, &leaf, &lower, &upper);
            EXPECT_EQ(status, c.status);
            if (c.status != 0) {
                EXPECT_EQ(lower.form, nullptr);
                EXPECT_EQ(upper.form, nullptr);
            } else {
                ASSERT_NE(lower.form, nullptr);
                ASSERT_NE(upper.form, nullptr);
                EXPECT_EQ(lower.half, 1);
                EXPECT_EQ(lower.split_dir, c.dir);
                EXPECT_EQ(upper.half, 0);
                EXPECT_EQ(upper.split_dir, -1);
                // Collapsed sides: the split direction's flags part, the
                // other direction's stay.
                EXPECT_EQ(c.dir == 0 ? lower.form->poleu : lower.form->polev, c.dir == 0 ? 0 : 1);
                EXPECT_EQ(c.dir == 0 ? upper.form->poleu : upper.form->polev, 2);
                EXPECT_EQ(c.dir == 0 ? lower.form->polev : lower.form->poleu, c.dir == 0 ? 3 : 2);
                for (int i = 0; i <= 4; ++i)
                    for (int j = 0; j <= 4; ++j) {
                        double uv[2] = {u[0] + (u[1] - u[0]) * i / 4.0,
                                        v[0] + (v[1] - v[0]) * j / 4.0};
                        const bool low = uv[c.dir] <= c.value;
                        double P[3], Q[3];
                        ag_srf_point(uv[0], uv[1], S, P);
                        ag_srf_point(uv[0], uv[1], low ? lower.form : upper.form, Q);
                        EXPECT_LT(ag_v_dist(P, Q, 3), 1e-12) << (rat ? "rational " : "") << i << j;
                    }
            }
            ag_ssx_leaf_free(&lower);
            ag_ssx_leaf_free(&upper);
            leaf.form = nullptr;
            ag_ssx_leaf_free(&leaf);
        }
        S->poleu = S->polev = 0;
        freeSrf(S);
    }
}

// Careless input ends with a status or with point segments that lie on
// both surfaces (never a wrong curve), and releases everything: a dome
// touching a sheet (a contact point, no curve), one just cutting it (the
// small loop), and two coincident sheets (5881: no curve can answer).
TEST(SsxEngine, CarelessInputEndsWithAStatusOrTrueBranches) {
    auto dome = [](double x, double y) {
        return 0.3 - 0.8 * ((x - 0.5) * (x - 0.5) + (y - 0.5) * (y - 0.5));
    };
    // The dome's top as the surface has it (the net only approximates it).
    double top[3];
    {
        AG_SURFACE* D = engineGraph(3, dome);
        ag_srf_point(0.5, 0.5, D, top);
        freeSrf(D);
    }
    const double h = top[2];
    const struct {
        const char* name;
        std::function<double(double, double)> a, b;
        int spansB;
        int status; // -1: either way
        int segs;
    } cases[] = {
        {"touching", dome, [h](double, double) { return h; }, 2, -1, 0},
        {"just cutting", dome, [h](double, double) { return h - 1e-4; }, 2, 0, 1},
        {"coincident", dome, dome, 3, 5881, 0},
    };
    for (const auto& c : cases) {
        AllocCounter counter;
        AG_SURFACE* A = engineGraph(3, c.a);
        AG_SURFACE* B = engineGraph(c.spansB, c.b);
        {
            EngineRun run(A, B);
            if (c.status >= 0) {
                EXPECT_EQ(run.status, c.status) << c.name;
            }
            if (run.status == 0) {
                EXPECT_EQ(run.psegs().size(), static_cast<size_t>(c.segs)) << c.name;
                for (AG_PSEG* S : run.psegs())
                    for (AG_SSX_POINT* p : enginePoints(S)) {
                        double PA[3], PB[3];
                        ag_srf_point(p->sideA.pV[0], p->sideA.pV[1], A, PA);
                        ag_srf_point(p->sideB.pV[0], p->sideB.pV[1], B, PB);
                        EXPECT_LT(ag_v_dist(PA, p->V, 3), 10 * ag_tol_point) << c.name;
                        EXPECT_LT(ag_v_dist(PB, p->V, 3), 10 * ag_tol_point) << c.name;
                    }
            }
        }
        (void)ag_box_of(A);
        (void)ag_box_of(B);
        const EngineRequestRun r = engineCompute(counter, A, B);
        if (c.status >= 0) {
            EXPECT_EQ(r.status, c.status) << c.name;
        }
        if (r.status != 0) {
            EXPECT_TRUE(r.untouched) << c.name;
            EXPECT_EQ(r.grown, 0) << c.name;
        }
        EXPECT_EQ(r.leaked, 0) << c.name;
        freeSrf(A);
        freeSrf(B);
        EXPECT_EQ(counter.live(), 0) << c.name;
    }
}

// A rational surface (unit weights: the same geometry) takes the
// homogeneous path of the split and the deeper limit: the same three
// branches come out.
TEST(SsxEngine, RationalLeavesGiveTheSameBranches) {
    AG_SURFACE* A = engineTwoLoopsA(true);
    AG_SURFACE* B = engineTwoLoopsB();
    EXPECT_EQ(ag_ssx_leaf_depth_limit(A, B), 7);
    {
        EngineRun run(A, B);
        ASSERT_EQ(run.status, 0);
        int loops = 0, open = 0;
        for (AG_PSEG* S : run.psegs()) {
            const auto* F = static_cast<AG_SSX_POINT*>(S->ssxd0);
            const auto* L = static_cast<AG_SSX_POINT*>(S->ssxd1);
            (F->V_id == L->V_id ? loops : open) += 1;
            for (AG_SSX_POINT* p : enginePoints(S)) {
                double PA[3], PB[3];
                ag_srf_point(p->sideA.pV[0], p->sideA.pV[1], A, PA);
                ag_srf_point(p->sideB.pV[0], p->sideB.pV[1], B, PB);
                EXPECT_LT(ag_v_dist(PA, p->V, 3), 10 * ag_tol_point);
                EXPECT_LT(ag_v_dist(PB, p->V, 3), 10 * ag_tol_point);
            }
        }
        EXPECT_EQ(loops, 2);
        EXPECT_EQ(open, 1);
    }
    freeSrf(A);
    freeSrf(B);
}
