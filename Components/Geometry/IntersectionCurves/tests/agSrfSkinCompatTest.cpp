#include "Components/Geometry/IntersectionCurves/agSrfConstruct.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/agSrfStructure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using V3 = std::array<double, 3>;

double srfSkinCompatDist(const V3& a, const V3& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// Distance from P to the surface's iso curve at u, densely sampled.
double srfSkinCompatDistToIso(AG_SURFACE* s, double u, const V3& P) {
    double ur[2], vr[2];
    ag_srf_domain(s, ur, vr);
    double best = std::numeric_limits<double>::max();
    for (int k = 0; k <= 20000; ++k) {
        V3 Q{};
        ag_srf_point(u, vr[0] + (vr[1] - vr[0]) * k / 20000, s, Q.data());
        best = std::min(best, srfSkinCompatDist(P, Q));
    }
    return best;
}

} // namespace

// Line sections whose two ends are spaced differently from section to
// section: the cross curve of each end interpolates its points on its own
// chord lengths, so the two cross curves start out on knot vectors that no
// rescaling makes equal. They are refitted onto one knot vector, and each
// still passes within the tolerance of its own data.
TEST(agSrfSkinCompat, CrossCurvesOnDifferentKnotsAreMadeCompatibleWithinTolerance) {
    const std::vector<V3> starts{{0, 0, 0}, {0, 0.5, 1}, {0, 0, 2}, {0, 0.5, 3}};
    const std::vector<V3> ends{{1, 0, 0}, {1, -0.3, 1}, {1, 0.4, 3}, {1, 0.1, 4}};
    std::vector<AG_SPLINE*> sections;
    for (size_t i = 0; i < starts.size(); ++i) {
        sections.push_back(ag_spline_line_on(0.0, 1.0, starts[i].data(), ends[i].data(), 3));
        ASSERT_NE(sections.back(), nullptr);
    }
    for (size_t k = 0; k < sections.size(); ++k) {
        sections[k]->next = k + 1 < sections.size() ? sections[k + 1] : nullptr;
        sections[k]->prev = k > 0 ? sections[k - 1] : nullptr;
    }
    const double x = 1e-3;
    int status = -1;
    AG_SURFACE* s = ag_srf_skin_curves(4, sections[0], x, nullptr, nullptr, 1, 1, 0, &status);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(s->mu, 1);
    EXPECT_EQ(s->mv, 3);
    // The refit added knots: more than the three spans of the data.
    EXPECT_GT(ag_srf_num_spans_v(s), 3);
    // Linear in u: the iso curves at both u ends are the two cross curves.
    double ur[2], vr[2];
    ag_srf_domain(s, ur, vr);
    for (size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(srfSkinCompatDistToIso(s, ur[0], starts[i]), 1.5 * x);
        EXPECT_LT(srfSkinCompatDistToIso(s, ur[1], ends[i]), 1.5 * x);
    }
    // The ends of the cross curves are met exactly.
    V3 P{};
    ag_srf_point(ur[1], vr[1], s, P.data());
    EXPECT_LT(srfSkinCompatDist(P, ends.back()), 1e-9);
    ag_srf_point(ur[0], vr[0], s, P.data());
    EXPECT_LT(srfSkinCompatDist(P, starts.front()), 1e-9);
    ag_srf_free(&s);
    for (AG_SPLINE* c : sections) {
        c->next = c;
        c->prev = c;
    }
    for (AG_SPLINE*& c : sections)
        ag_spline_free(&c);
}
