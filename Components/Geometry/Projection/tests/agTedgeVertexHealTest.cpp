/*
 * Checks that healing a vertex moves the curve ends that meet there onto one common point. A fan
 * of two-edge rings, linked through twins, supplies slightly scattered ends; the tests note them,
 * heal from the first edge and compare. The common point is the mean of the ends, unless an edge
 * with zero tolerance fixes it. Fans that are inconsistent or too large must be refused with -1.
 */
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agTedgeVertexHeal.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using HealPt = std::array<double, 3>;

// n sectors round the origin: sector k is a ring of two edges, a_k leaving
// the vertex (its own 3-D line) and b_k arriving, the twin of a_(k+1)
// (reversed, no curve of its own); the last b owns a line ending at the
// vertex. Edge ends at the vertex are jittered by about 1e-5.
struct HealFan {
    // The fan owns these edges and frees them in its destructor. Both vectors are indexed by
    // sector.
    std::vector<AG_TEDGE*> a, b;
    explicit HealFan(int n) {
        for (int k = 0; k < n; ++k) {
            const double ang = 2 * M_PI * k / n;
            // The offsets differ from sector to sector, so no start already lies at the mean; z,
            // for instance, cycles through -1e-5, 0 and 1e-5.
            const double J[3] = {1e-5 * std::cos(3.0 * k), 1e-5 * std::sin(5.0 * k),
                                 1e-5 * ((k % 3) - 1)};
            const double F[3] = {std::cos(ang), std::sin(ang), 0};
            a.push_back(ag_tedge_make(nullptr, ag_curve_line(J, F, 3), nullptr));
            b.push_back(ag_tedge_make(nullptr, nullptr, nullptr));
        }
        // Linking needs a second pass, because b_k points at a_(k+1), which must already exist.
        for (int k = 0; k < n; ++k) {
            AG_TEDGE* x = a[static_cast<size_t>(k)];
            AG_TEDGE* y = b[static_cast<size_t>(k)];
            x->next = x->prev = y;
            y->next = y->prev = x;
            x->e_tol = y->e_tol = 1e-5;
            x->revedge = 0;
            // The last b gets no twin and neither does a_0, so the fan is open. With n sectors, n
            // starts and this one arriving end meet at the vertex: n + 1 curve ends.
            if (k + 1 < n) {
                y->twin = a[static_cast<size_t>(k + 1)];
                a[static_cast<size_t>(k + 1)]->twin = y;
                y->revedge = 1;
            } else {
                const double G[3] = {0.5, -0.9, 0}, J[3] = {-1e-5, 2e-6, 3e-6};
                // The line is drawn from G to J so that its end, not its start, lies at the
                // vertex.
                y->edge = ag_curve_line(G, J, 3);
            }
        }
    }
    // Each edge is made a ring of its own without a twin before it is freed, so it no longer
    // refers to edges that are already gone.
    ~HealFan() {
        for (auto* v : {&a, &b})
            for (AG_TEDGE*& te : *v) {
                te->next = te->prev = te;
                te->twin = nullptr;
                ag_free(&te);
            }
    }
    HealPt start(int k) const {
        return end(static_cast<AG_CURVE*>(a[static_cast<size_t>(k)]->edge), 0);
    }
    HealPt lastEnd() const { return end(static_cast<AG_CURVE*>(b.back()->edge), 1); }
    // Returns the curve's start point for which = 0 and its end point for which = 1.
    static HealPt end(AG_CURVE* c, int which) {
        HealPt P{};
        ag_curve_end_point(c, which, P.data());
        return P;
    }
};

} // namespace

TEST(TedgeVertexHeal, FanEndsMeetAtTheirMean) {
    HealFan fan(3);
    HealPt mean{0, 0, 0};
    // The points are copied before healing, since the call moves the curves themselves. Three
    // sectors give four ends, hence the division by 4 and the expected result of 4.
    std::vector<HealPt> ends = {fan.start(0), fan.start(1), fan.start(2), fan.lastEnd()};
    for (const HealPt& P : ends)
        for (int k = 0; k < 3; ++k)
            mean[static_cast<size_t>(k)] += P[static_cast<size_t>(k)] / 4;
    EXPECT_EQ(ag_tedge_vertex_heal(fan.a[0], 0), 4);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(fan.start(k)[static_cast<size_t>(c)], mean[static_cast<size_t>(c)], 1e-15);
    }
    // Exact comparison: the ends must share identical coordinates, not merely close ones.
    EXPECT_EQ(fan.lastEnd(), fan.start(0));
    // The far ends stay where they were.
    const HealPt far = HealFan::end(static_cast<AG_CURVE*>(fan.a[1]->edge), 1);
    // The line of a_1 leaves at 120 degrees, so its far x stays at -0.5.
    EXPECT_NEAR(far[0], std::cos(2 * M_PI / 3), 1e-15);
}

TEST(TedgeVertexHeal, AnEdgeWithoutToleranceHoldsTheVertex) {
    HealFan fan(3);
    // Zero tolerance on a_1 replaces the mean by its own start, which the other ends must take
    // over exactly. The result still counts all four ends, the unmoved one included.
    fan.a[1]->e_tol = 0;
    const HealPt held = fan.start(1);
    EXPECT_EQ(ag_tedge_vertex_heal(fan.a[0], 0), 4);
    EXPECT_EQ(fan.start(0), held);
    EXPECT_EQ(fan.start(2), held);
    EXPECT_EQ(fan.lastEnd(), held);
}

TEST(TedgeVertexHeal, InconsistentOrOversizedFansChangeNothing) {
    {
        HealFan fan(3);
        fan.a[1]->twin = nullptr; // b_0 points at a_1, which does not point back
        const HealPt before = fan.start(0);
        EXPECT_EQ(ag_tedge_vertex_heal(fan.a[0], 0), -1);
        EXPECT_EQ(fan.start(0), before);
    }
    {
        // The 63 starts and the last arriving end make 64, and the call answers -1.
        HealFan fan(63); // 64 ends: the largest fan
        EXPECT_EQ(ag_tedge_vertex_heal(fan.a[0], 0), -1);
    }
    {
        // One sector fewer gives 63 ends, which are accepted and all counted.
        HealFan fan(62);
        EXPECT_EQ(ag_tedge_vertex_heal(fan.a[0], 0), 63);
    }
    {
        HealFan fan(64); // 65 ends
        // All starts are recorded so that a refusal after a partial move would show up.
        std::vector<HealPt> before;
        for (int k = 0; k < 64; ++k)
            before.push_back(fan.start(k));
        EXPECT_EQ(ag_tedge_vertex_heal(fan.a[0], 0), -1);
        for (int k = 0; k < 64; ++k)
            EXPECT_EQ(fan.start(k), before[static_cast<size_t>(k)]);
    }
}
