/*
 * Checks the conversion between 3-D curves and their (u, v) curves on a surface, in both
 * directions. A conversion hands back a circular ring of pairs, each joining a (u, v) curve to a
 * 3-D curve; the helpers flatten the ring into a vector and measure how far the two curves of a
 * pair lie apart on the surface. The sphere cases exercise the places where longitude is
 * troublesome, the seam and the poles, and the plane cases cover a curve on a side, an empty list
 * and the opposite direction.
 */
#include "Components/Geometry/IntersectionCurves/agPcrvPair.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/tests/agUvImageTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Builds a one-spline 3-D curve from nine numbers: the start, a point on the way and the end of a
// circular arc, three coordinates each.
AG_CURVE* pcrvTestArc(std::initializer_list<double> pts) {
    const double* p = pts.begin();
    int st = 0;
    AG_SPLINE* bs = ag_spline_arc_3pt(p, p + 3, p + 6, 3, &st);
    AG_CURVE* c = ag_curve_new(3);
    // The spline enters the curve as a single unlinked piece, so its links are cleared before it
    // is appended.
    bs->next = bs->prev = nullptr;
    ag_curve_append_spline(c, bs);
    return c;
}

// Flattens a closed ring in link order, giving an empty vector for a null ring. The walk ends when
// it is back at the first pair; the cap of 50 stops it if the links never lead back there.
std::vector<AG_PCRV_PAIR*> pcrvTestPairs(AG_PCRV_PAIR* ring) {
    std::vector<AG_PCRV_PAIR*> out;
    if (ring == nullptr)
        return out;
    AG_PCRV_PAIR* p = ring;
    do {
        out.push_back(p);
        p = p->next;
    } while (p != ring && out.size() < 50);
    return out;
}

// Largest distance from the surface image of the pair's (u, v) curve, at
// n + 1 parameters, to its 3-D curve.
double pcrvTestDeviation(AG_PCRV_PAIR* p, AG_SURFACE* srf, int n) {
    double d[2];
    // The huge value stands for a failed evaluation. It exceeds every tolerance used here, so a
    // failure shows up as a failed comparison.
    if (ag_curve_domain(p->pcurve, d) != 0)
        return 1e30;
    double worst = 0;
    for (int i = 0; i <= n; ++i) {
        const double t = d[0] + (d[1] - d[0]) * i / n;
        double uv[2], S[3], C[3];
        // The surface point is projected onto the 3-D curve, with tc holding t on entry and the
        // parameter of the foot point afterwards. The result is thus a distance between shapes,
        // and the two curves need not run at the same speed.
        double tc = t;
        if (ag_eval_point(t, p->pcurve, uv) < 0 || ag_srf_eval_point(uv[0], uv[1], srf, S) < 0 ||
            ag_crv_project_point(p->curve, S, 8, &tc) != 0 || ag_eval_point(tc, p->curve, C) < 0)
            return 1e30;
        worst = std::max(worst, ag_v_dist(S, C, 3));
    }
    return worst;
}

} // namespace

TEST(PcrvPair, ALatitudeCircleAcrossTheSeamGivesTwoPieces) {
    AG_SURFACE* S = aguvimg::sphere();
    // 0.8 and 0.6 put the circle on the unit sphere. The arc goes from -60 to +60 degrees of
    // longitude and meets the seam at its middle point (r, 0, z).
    const double r = 0.8, z = 0.6, c = std::cos(M_PI / 3), s = std::sin(M_PI / 3);
    AG_CURVE* C = pcrvTestArc({r * c, -r * s, z, r, 0, z, r * c, r * s, z});
    AG_PCRV_PAIR* ring = nullptr;
    EXPECT_EQ(ag_crv_to_srf_pcurves(C, S, 1, 1e-6, &ring), 0);
    std::vector<AG_PCRV_PAIR*> pairs = pcrvTestPairs(ring);
    ASSERT_EQ(pairs.size(), 2u);
    for (AG_PCRV_PAIR* p : pairs) {
        EXPECT_LT(pcrvTestDeviation(p, S, 1000), 1e-6);
        // Each stays on one side of the seam (u = 0 ~ 4).
        double d[2];
        ASSERT_EQ(ag_curve_domain(p->pcurve, d), 0);
        double lo = 1e30, hi = -1e30;
        for (int i = 0; i <= 100; ++i) {
            double uv[2];
            ASSERT_GE(ag_eval_point(d[0] + (d[1] - d[0]) * i / 100, p->pcurve, uv), 0);
            lo = std::min(lo, uv[0]);
            hi = std::max(hi, uv[0]);
        }
        // A full turn is 4 in u, so 90 degrees are 1 and a piece of 60 degrees stays below that. A
        // piece that jumped over the seam would show a spread close to 4.
        EXPECT_LT(hi - lo, 1.0);
    }
    // Freeing the ring also clears the caller's pointer, which the next line checks.
    ag_pcrv_ring_free(&ring, 1);
    EXPECT_EQ(ring, nullptr);
    aguvimg::freeSrf(S);
}

TEST(PcrvPair, ACurveAlongASideGetsAStraightSegmentOnIt) {
    AG_SURFACE* S = aguvimg::plane();
    const double a[3] = {0, 0.5, 0}, b[3] = {0, 1.5, 0};
    AG_CURVE* C = ag_curve_line_on(0, 1, a, b, 3);
    AG_PCRV_PAIR* ring = nullptr;
    EXPECT_EQ(ag_crv_to_srf_pcurves(C, S, 1, 1e-6, &ring), 0);
    std::vector<AG_PCRV_PAIR*> pairs = pcrvTestPairs(ring);
    ASSERT_EQ(pairs.size(), 1u);
    double e0[2], e1[2];
    ASSERT_GE(ag_curve_end_point(pairs[0]->pcurve, 0, e0), 0);
    ASSERT_GE(ag_curve_end_point(pairs[0]->pcurve, 1, e1), 0);
    // On the side u = 0 the value has to be exactly 0, not merely close to it. The v values follow
    // y, from 0.5 to 1.5, and degree 1 shows that the segment is straight.
    EXPECT_EQ(e0[0], 0);
    EXPECT_EQ(e1[0], 0);
    EXPECT_NEAR(e0[1], 0.5, 1e-9);
    EXPECT_NEAR(e1[1], 1.5, 1e-9);
    EXPECT_EQ(pairs[0]->pcurve->bs0->m, 1);
    ag_pcrv_ring_free(&ring, 1);
    aguvimg::freeSrf(S);
}

TEST(PcrvPair, ACurveThroughAPoleIsCutThereWithExtrapolatedLongitudes) {
    AG_SURFACE* S = aguvimg::sphere();
    // The end points have x = y at distance sin(a) from the axis, so the arc climbs at 45 degrees
    // of longitude, crosses the pole (0, 0, 1) and descends at 225 degrees.
    const double a = 0.6, x = std::sin(a) * std::sqrt(0.5), z = std::cos(a);
    AG_CURVE* C = pcrvTestArc({x, x, z, 0, 0, 1, -x, -x, z});
    AG_PCRV_PAIR* ring = nullptr;
    EXPECT_EQ(ag_crv_to_srf_pcurves(C, S, 1, 1e-6, &ring), 0);
    std::vector<AG_PCRV_PAIR*> pairs = pcrvTestPairs(ring);
    ASSERT_EQ(pairs.size(), 2u);
    double s0[2], e0[2], s1[2], e1[2];
    ASSERT_GE(ag_curve_end_point(pairs[0]->pcurve, 0, s0), 0);
    ASSERT_GE(ag_curve_end_point(pairs[0]->pcurve, 1, e0), 0);
    ASSERT_GE(ag_curve_end_point(pairs[1]->pcurve, 0, s1), 0);
    ASSERT_GE(ag_curve_end_point(pairs[1]->pcurve, 1, e1), 0);
    // A meridian: u stays put up to the pole (v = 2) and is half a turn
    // further on the way down.
    EXPECT_NEAR(e0[1], 2, 1e-9);
    EXPECT_NEAR(s1[1], 2, 1e-9);
    EXPECT_NEAR(e0[0], s0[0], 1e-6);
    EXPECT_NEAR(s1[0], e1[0], 1e-6);
    // Half a turn is 2 of the 4 units in u. The absolute value accepts a jump in either direction.
    EXPECT_NEAR(std::fabs(s1[0] - e0[0]), 2, 1e-6);
    for (AG_PCRV_PAIR* p : pairs)
        EXPECT_LT(pcrvTestDeviation(p, S, 1000), 1e-6);
    ag_pcrv_ring_free(&ring, 1);
    aguvimg::freeSrf(S);
}

TEST(PcrvPair, ListsAndTheOppositeDirection) {
    AG_SURFACE* S = aguvimg::plane();
    AG_PCRV_PAIR* ring = nullptr;
    // A null list counts as success and leaves the ring null, so the next conversion starts from
    // an empty ring.
    EXPECT_EQ(ag_crvs_to_srf_pcurves(nullptr, S, 1, 1e-6, &ring), 0);
    EXPECT_EQ(ring, nullptr);
    // A (u, v) curve gets its 3-D curve fitted.
    const double a[2] = {0.5, 0.5}, b[2] = {3.5, 1.5};
    AG_CURVE* pc = ag_curve_line_on(0, 1, a, b, 2);
    EXPECT_EQ(ag_pcrv_to_srf_crv(pc, S, 1e-6, &ring), 0);
    std::vector<AG_PCRV_PAIR*> pairs = pcrvTestPairs(ring);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_LT(pcrvTestDeviation(pairs[0], S, 200), 1e-6);
    ag_pcrv_ring_free(&ring, 1);
    // The seam-check switch stores 0 or 1.
    EXPECT_EQ(ag_pcurve_set_seam_checks(7), 1);
    EXPECT_EQ(ag_pcurve_set_seam_checks(0), 0);
    aguvimg::freeSrf(S);
}

TEST(PcrvPair, ACurveStartingOnAPoleTakesItsLongitudeFromItsWayOut) {
    // Meridians at u = 1 (the +y side): from the south pole to the equator,
    // and from pole to pole.
    const double s45 = std::sqrt(0.5);
    struct Case {
        const char* name;
        std::vector<double> pts;
        double v1;
    };
    // v is 0 at the south pole, 1 at the equator and 2 at the north pole, which gives the expected
    // end values in v1.
    const Case cases[] = {
        {"south pole to the equator", {0, 0, -1, 0, s45, -s45, 0, 1, 0}, 1},
        {"pole to pole", {0, 0, -1, 0, 1, 0, 0, 0, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SURFACE* S = aguvimg::sphere();
        int st = 0;
        const double* p = c.pts.data();
        AG_SPLINE* bs = ag_spline_arc_3pt(p, p + 3, p + 6, 3, &st);
        AG_CURVE* C = ag_curve_new(3);
        bs->next = bs->prev = nullptr;
        ag_curve_append_spline(C, bs);
        AG_PCRV_PAIR* ring = nullptr;
        EXPECT_EQ(ag_crv_to_srf_pcurves(C, S, 1, 1e-6, &ring), 0);
        std::vector<AG_PCRV_PAIR*> pairs = pcrvTestPairs(ring);
        // A pole at the end of a curve is no place to cut, so a single pair is expected even when
        // both ends are poles.
        ASSERT_EQ(pairs.size(), 1u);
        double s[2], e[2];
        ASSERT_GE(ag_curve_end_point(pairs[0]->pcurve, 0, s), 0);
        ASSERT_GE(ag_curve_end_point(pairs[0]->pcurve, 1, e), 0);
        // At the pole the u value has to come from the points after it, which all lie on the
        // meridian u = 1.
        EXPECT_NEAR(s[0], 1, 1e-6);
        EXPECT_NEAR(s[1], 0, 1e-9);
        EXPECT_NEAR(e[0], 1, 1e-6);
        EXPECT_NEAR(e[1], c.v1, 1e-9);
        EXPECT_LT(pcrvTestDeviation(pairs[0], S, 1000), 1e-6);
        ag_pcrv_ring_free(&ring, 1);
        aguvimg::freeSrf(S);
    }
}
