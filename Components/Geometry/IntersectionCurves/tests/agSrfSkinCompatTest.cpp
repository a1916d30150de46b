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
    // The sections themselves are missed by more than x (the table below
    // measures it): the surface comes with status 3.
    EXPECT_EQ(status, 3);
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

namespace {

// Distance from P to the skinned surface of line sections, which is linear
// in u: at each v the segment between its two sides. The least over 2001
// samples of v, then narrowed by golden sections about the best.
double srfSkinCompatDistToRuled(AG_SURFACE* s, const V3& P) {
    double ur[2], vr[2];
    ag_srf_domain(s, ur, vr);
    auto at = [&](double v) {
        V3 A{}, B{};
        ag_srf_point(ur[0], v, s, A.data());
        ag_srf_point(ur[1], v, s, B.data());
        double d[3], e[3];
        for (int g = 0; g < 3; ++g) {
            d[g] = B[g] - A[g];
            e[g] = P[g] - A[g];
        }
        const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const double t =
            dd > 0 ? std::clamp((e[0] * d[0] + e[1] * d[1] + e[2] * d[2]) / dd, 0.0, 1.0) : 0.0;
        const V3 F{A[0] + t * d[0], A[1] + t * d[1], A[2] + t * d[2]};
        return srfSkinCompatDist(F, P);
    };
    const int n = 2000;
    const double h = (vr[1] - vr[0]) / n;
    int bestK = 0;
    double best = at(vr[0]);
    for (int k = 1; k <= n; ++k) {
        const double d = at(vr[0] + h * k);
        if (d < best) {
            best = d;
            bestK = k;
        }
    }
    double lo = std::max(vr[0], vr[0] + h * (bestK - 1)), hi = std::min(vr[1], vr[0] + h * (bestK + 1));
    const double g = 0.5 * (std::sqrt(5.0) - 1);
    for (int it = 0; it < 80; ++it) {
        const double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
        if (at(a) < at(b))
            hi = b;
        else
            lo = a;
    }
    return std::min(best, at(0.5 * (lo + hi)));
}

} // namespace

// Line sections skinned on chord-length columns: where the two ends'
// spacings agree from section to section the sections are iso curves and
// the status is 0; where they differ no surface of the method passes
// through them, and status 3 answers a surface that misses a section by
// more than the tolerance, whatever the tolerance; a looser tolerance
// still gives a surface where a tighter one does. The miss is measured
// on the surface itself (each section sampled, its points' distance from
// the ruled surface found by sampling and golden sections).
TEST(agSrfSkinCompat, SectionsMissedByMoreThanTheToleranceAreReported) {
    struct Case {
        const char* name;
        std::vector<V3> starts, ends;
        double x;
        bool misses;
    };
    const std::vector<V3> s4{{0, 0, 0}, {0, 0.5, 1}, {0, 0, 2}, {0, 0.5, 3}};
    const std::vector<V3> e4{{1, 0, 0}, {1, -0.3, 1}, {1, 0.4, 3}, {1, 0.1, 4}};
    const std::vector<V3> s6{{0, 0, 0}, {0, 0.5, 1}, {0, 0, 2}, {0, 0.5, 3}, {0, 0.1, 3.3},
                             {0, 0.9, 5}};
    const std::vector<V3> e6{{1, 0, 0},     {1, -0.3, 1},   {1, 0.4, 3},
                             {1, 0.1, 4},   {1.2, 0.3, 4.1}, {1.1, 0.2, 4.15}};
    // The same sections moved along x: both columns on the same spacing.
    std::vector<V3> same6;
    for (const V3& P : s6)
        same6.push_back({P[0] + 1, P[1], P[2]});
    const Case cases[] = {
        {"equal spacings, 1e-3", s6, same6, 1e-3, false},
        {"equal spacings, 0", s6, same6, 0.0, false},
        {"four sections, 1e-3", s4, e4, 1e-3, true},
        {"six sections, 1e-1", s6, e6, 1e-1, true},
        {"six sections, 3e-2", s6, e6, 3e-2, true},
        {"six sections, 1e-2", s6, e6, 1e-2, true},
        {"six sections, 3e-3", s6, e6, 3e-3, true},
        {"six sections, 1e-3", s6, e6, 1e-3, true},
        {"six sections, 1e-5", s6, e6, 1e-5, true},
        {"six sections, 1e-7", s6, e6, 1e-7, true},
        {"six sections, 0", s6, e6, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<AG_SPLINE*> sections;
        for (size_t i = 0; i < c.starts.size(); ++i) {
            sections.push_back(
                ag_spline_line_on(0.0, 1.0, c.starts[i].data(), c.ends[i].data(), 3));
            ASSERT_NE(sections.back(), nullptr);
        }
        for (size_t k = 0; k < sections.size(); ++k) {
            sections[k]->next = k + 1 < sections.size() ? sections[k + 1] : nullptr;
            sections[k]->prev = k > 0 ? sections[k - 1] : nullptr;
        }
        int status = -1;
        AG_SURFACE* s = ag_srf_skin_curves(static_cast<int>(sections.size()), sections[0], c.x,
                                           nullptr, nullptr, 1, 1, 0, &status);
        ASSERT_NE(s, nullptr) << "status " << status;
        double miss = 0;
        for (size_t i = 0; i < c.starts.size(); ++i)
            for (int k = 0; k <= 10; ++k) {
                const double t = k / 10.0;
                const V3 P{c.starts[i][0] + t * (c.ends[i][0] - c.starts[i][0]),
                           c.starts[i][1] + t * (c.ends[i][1] - c.starts[i][1]),
                           c.starts[i][2] + t * (c.ends[i][2] - c.starts[i][2])};
                miss = std::max(miss, srfSkinCompatDistToRuled(s, P));
            }
        SCOPED_TRACE(::testing::Message() << "miss " << miss);
        if (c.misses) {
            EXPECT_GT(miss, std::max(c.x, 1e-9));
            EXPECT_EQ(status, 3);
        } else {
            EXPECT_LE(miss, std::max(c.x, 1e-9));
            EXPECT_EQ(status, 0);
        }
        ag_srf_free(&s);
        for (AG_SPLINE* sec : sections) {
            sec->next = sec;
            sec->prev = sec;
        }
        for (AG_SPLINE*& sec : sections)
            ag_spline_free(&sec);
    }
}
