/*
 * Checks agCompactSurface against the AG_SURFACE it is built from and converts back to. Most tests
 * make a bicubic surface from seeded random points, wrap it, and compare knots, control points,
 * pole flags or evaluated values; the bad input test builds its surfaces directly from degrees and
 * counts. Copied data is compared exactly, computed positions and derivatives within a tolerance.
 * After writing control points of a wrapped surface through cv(), a test calls resetCache() before
 * asking about edges or poles.
 */
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using ktAG::agCompactSurface;
using ktAG::agCompactSurfaceEval;

namespace {

struct CompactSurfaceFixture : ::testing::Test {
    void SetUp() override { agtest::init(); }
    agtest::SurfaceClass surfaces;
};

// Knots for cubics only, on unit spans from 0 to n with both ends at multiplicity 3: n = 3 gives 0
// 0 0 1 2 3 3 3, which is n + 5 values.
std::vector<double> clampedKnots(int n) {
    std::vector<double> k = {0, 0};
    for (int i = 0; i <= n; ++i)
        k.push_back(i);
    k.push_back(n);
    k.push_back(n);
    return k;
}

// The net has (nu + 3) by (nv + 3) points, u running fastest, each weight directly after its three
// coordinates. The jitter of 0.2 is too small to make neighbours coincide, and weights from 0.5 to
// 2 keep the denominator positive.
AG_SURFACE* randomBicubic(agtest::Random& r, int nu, int nv, bool rational) {
    std::vector<double> pts;
    for (int j = 0; j < nv + 3; ++j)
        for (int i = 0; i < nu + 3; ++i) {
            pts.insert(pts.end(), {i + r.next(-0.2, 0.2), j + r.next(-0.2, 0.2), r.next(-1, 1)});
            if (rational)
                pts.push_back(r.next(0.5, 2));
        }
    return agtest::surface(3, 3, nu, nv, clampedKnots(nu), clampedKnots(nv), pts, 3, rational);
}

} // namespace

TEST_F(CompactSurfaceFixture, CollapsingPolesDecidesTheEdgesAgainFromTheMovedPoints) {
    // The u-start column's polygon is shorter than the tolerance. With a
    // full start knot the averaged column makes a degenerate edge and a
    // second call finds nothing to do; without one the edge is never
    // degenerate, so every call finds the pole new and collapses it again.
    const struct {
        const char* what;
        std::vector<double> uKnots;
        std::vector<bool> answers;
    } cases[] = {
        {"full start knot", clampedKnots(4), {true, false, false}},
        {"start knot of multiplicity 1", {-2, -1, 0, 1, 2, 3, 4, 4, 4}, {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Seeding anew for each case gives both the same points, so only the u knots differ.
        agtest::Random r(3);
        std::vector<double> pts;
        for (int j = 0; j < 7; ++j)
            for (int i = 0; i < 7; ++i) {
                // Seven points 1e-7 apart make a polygon of length 6e-7, below the 1e-6 given to
                // collapsePoles().
                if (i == 0)
                    pts.insert(pts.end(), {1e-7 * j, 0.5, 0.25});
                else
                    pts.insert(pts.end(),
                               {i + r.next(-0.2, 0.2), j + r.next(-0.2, 0.2), r.next(-1, 1)});
            }
        AG_SURFACE* s = agtest::surface(3, 3, 4, 4, c.uKnots, clampedKnots(4), pts, 3, false);
        ASSERT_NE(s, nullptr);
        agCompactSurface cs(s);
        for (size_t call = 0; call < c.answers.size(); ++call)
            EXPECT_EQ(cs.collapsePoles(1e-6), c.answers[call]) << "call " << call + 1;
        // The pole flag must be set in both cases, even where the edge itself never counts as
        // degenerate.
        EXPECT_EQ(cs.poleu & 1, 1);
        ag_free(&s);
    }
}

TEST_F(CompactSurfaceFixture, RoundTripAndPoles) {
    agtest::Random r(1);
    AG_SURFACE* s = randomBicubic(r, 3, 2, false);
    agCompactSurface cs(s);
    EXPECT_EQ(cs.nu, 3);
    // The eight knots passed in and one more at each end, which is why uKnot() runs from -3 to 6
    // below.
    EXPECT_EQ(cs.uKnotCount(), 10);
    EXPECT_EQ(cs.countSpansV(), 2);
    AG_SURFACE* back = cs.makeSurface();
    ASSERT_NE(back, nullptr);
    agCompactSurface again(back);
    for (int i = -3; i <= 6; ++i)
        EXPECT_EQ(again.uKnot(i), cs.uKnot(i));
    for (int j = 0; j < cs.vCvCount; ++j)
        for (int i = 0; i < cs.uCvCount; ++i)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(again.cv(i, j)[c], cs.cv(i, j)[c]);
    EXPECT_EQ(back->poleu, 0);
    ag_free(&back);

    // Collapse the u-start column: edge 3 degenerate, bit 1 of poleu.
    for (int j = 0; j < cs.vCvCount; ++j) {
        cs.cv(0, j)[0] = 0.0;
        cs.cv(0, j)[1] = 0.0;
        cs.cv(0, j)[2] = 0.0;
    }
    // The points were changed directly through cv(), so the cache is reset first and the edges are
    // decided from the new points after that.
    cs.resetCache();
    cs.decideEdges();
    EXPECT_TRUE(cs.uStartDegenerate);
    EXPECT_EQ(cs.poleu, 1);
    EXPECT_EQ(cs.polev, 0);
    EXPECT_TRUE(cs.isAtDegenerateEdge(0, 0.7));
    double N[3];
    // The return value tells the cases apart: 1 on the collapsed edge, 0 at an ordinary point, and
    // -1 for an empty surface, as DumpAndBadInput expects.
    EXPECT_EQ(cs.normal(0, 0.7, N), 1);
    EXPECT_EQ(cs.normal(1.5, 0.7, N), 0);
    ag_free(&s);
}

TEST_F(CompactSurfaceFixture, CollapsePolesAndPatches) {
    agtest::Random r(2);
    AG_SURFACE* s = randomBicubic(r, 4, 4, false);
    agCompactSurface cs(s);
    for (int j = 0; j < cs.vCvCount; ++j) {
        cs.cv(0, j)[0] = 1e-7 * j;
        cs.cv(0, j)[1] = 0.5;
        cs.cv(0, j)[2] = 0.25;
    }
    cs.resetCache();
    EXPECT_TRUE(cs.collapsePoles(1e-6));
    EXPECT_EQ(cs.poleu & 1, 1);
    // These two started 3e-7 apart, so exact equality means the points were really overwritten and
    // not just flagged as a pole.
    EXPECT_EQ(cs.cv(0, 0)[0], cs.cv(0, 3)[0]);
    EXPECT_FALSE(cs.collapsePoles(1e-6));

    agCompactSurface patch;
    // The patch is a plain cut-out of the first span with its 4 by 4 points. A conversion to
    // Bezier form would move points near the simple knot at 1, and the comparison below would
    // fail.
    cs.extractPatch(0, 0, patch);
    EXPECT_EQ(patch.nu, 1);
    EXPECT_EQ(patch.nv, 1);
    for (int j = 0; j <= 3; ++j)
        for (int i = 0; i <= 3; ++i)
            EXPECT_EQ(patch.cv(i, j)[2], cs.cv(i, j)[2]);
    EXPECT_EQ(patch.uKnot(1), cs.uKnot(1));
    // The first column of the patch is the collapsed one, yet the pole flag of the source is not
    // carried over.
    EXPECT_EQ(patch.poleu, 0);

    // The second argument picks the side at a knot: u = 2 falls in span 2 with 1 and in span 1
    // with 0. The parameter can be rewritten by the call, so it is set again each time.
    double u = 2;
    EXPECT_EQ(agCompactSurface::findSpan(u, 1, 4, 0, 0, 4, cs.uKnots, 0), 2);
    u = 2;
    EXPECT_EQ(agCompactSurface::findSpan(u, 0, 4, 0, 0, 4, cs.uKnots, 0), 1);
    // With the fourth argument at 1, the start taken from the left wraps round to the last span,
    // 3, and u is moved to 4.
    u = 0;
    EXPECT_EQ(agCompactSurface::findSpan(u, 0, 4, 1, 0, 4, cs.uKnots, 0), 3);
    EXPECT_EQ(u, 4.0);
    double uf = 1, vf = 1;
    cs.parameterAspect(&uf, &vf);
    EXPECT_GE(uf, 1.0);
    EXPECT_GE(vf, 1.0);
    ag_free(&s);
}

TEST_F(CompactSurfaceFixture, EvaluationEqualsTensorDeBoor) {
    agtest::Random r(3);
    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational);
        AG_SURFACE* s = randomBicubic(r, 4, 3, rational);
        agCompactSurface cs(s);
        for (int n = 0; n < 1000; ++n) {
            const double u = r.next(0, 4), v = r.next(0, 3);
            // Order 2 needs six vectors: the point, two first derivatives and three second ones.
            double out[6][3];
            double* o[6] = {out[0], out[1], out[2], out[3], out[4], out[5]};
            cs.evaluate(u, v, 1, 1, o, 2);
            const auto ref = agtest::srfEvalAt(s, u, v, 2);
            // The bound is absolute near zero and relative for large values; a reference of 99
            // allows 1e-8.
            for (int k = 0; k < 6; ++k)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(
                        out[k][c], ref[static_cast<size_t>(k)][static_cast<size_t>(c)],
                        1e-10 *
                            (1 + std::fabs(ref[static_cast<size_t>(k)][static_cast<size_t>(c)])))
                        << u << " " << v << " " << k;
        }
        ag_free(&s);
    }
}

TEST_F(CompactSurfaceFixture, PooledEvaluatorsAreReused) {
    agtest::Random r(4);
    AG_SURFACE* s = randomBicubic(r, 8, 8, false);
    agCompactSurface cs(s);
    double P[3];
    cs.evaluatePoint(1.5, 1.5, P);
    agCompactSurfaceEval* e = ktAG::acquireSurfaceEvalFor(&cs);
    const double* buffer = e->buffer;
    // Released before the loop so that the evaluations can use it; from here on e is only compared
    // as an address.
    ktAG::releaseSurfaceEval(e);
    // u reaches 7.92 and v 6.93, so the loop passes through many spans, and none of these changes
    // may replace the buffer.
    for (int i = 0; i < 100; ++i) {
        double S[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
        cs.evaluateSecond(0.08 * i, 0.07 * i, S, Su, Sv, Suu, Suv, Svv);
    }
    agCompactSurfaceEval* f = ktAG::acquireSurfaceEvalFor(&cs);
    EXPECT_EQ(f, e);
    EXPECT_EQ(f->buffer, buffer);
    ktAG::releaseSurfaceEval(f);
    ag_free(&s);
}

TEST_F(CompactSurfaceFixture, DumpAndBadInput) {
    agCompactSurface cs(1, 1, 1, 1, 0, 0, 3, false);
    for (int k = -1; k <= 2; ++k) {
        cs.uKnots[k] = k < 1 ? 0 : 1;
        cs.vKnots[k] = k < 1 ? 0 : 1;
    }
    std::vector<std::string> lines;
    // A lambda without captures converts to a plain function pointer, so the vector has to travel
    // through the data argument.
    cs.dump([](const char* line,
               void* data) { static_cast<std::vector<std::string>*>(data)->push_back(line); },
            &lines);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[1], "agCompactSurface: mu mv: 1 1");
    EXPECT_EQ(lines.back(), "  cv   1   1: 0.000000 0.000000 0.000000");

    agCompactSurface wrong(1, 1, 1, 1, 0, 0, 2, false);
    EXPECT_TRUE(wrong.isEmpty());
    agCompactSurface empty;
    // The sevens are markers: evaluating an empty surface must leave the output untouched.
    double P[3] = {7, 7, 7};
    empty.evaluatePoint(0.5, 0.5, P);
    EXPECT_EQ(P[0], 7.0);
    EXPECT_EQ(empty.makeSurface(), nullptr);
    double N[3];
    EXPECT_EQ(empty.normal(0, 0, N), -1);
    // Zero weights keep homogeneous values; NaN parameters do not crash.
    agCompactSurface zw(1, 1, 1, 1, 0, 0, 3, true);
    for (int k = -1; k <= 2; ++k) {
        zw.uKnots[k] = k < 1 ? 0 : 1;
        zw.vKnots[k] = k < 1 ? 0 : 1;
    }
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            double* p = zw.cv(i, j);
            p[0] = i;
            p[1] = j;
            p[2] = 1;
            // The alternating signs make the weight at the middle 0.25 * (1 - 1 - 1 + 1) = 0. The
            // weighted z sums to 0 in the same way, and dividing the two would give NaN instead of
            // the expected 0.
            p[3] = (i + j) % 2 == 0 ? 1 : -1;
        }
    zw.evaluatePoint(0.5, 0.5, P);
    EXPECT_EQ(P[2], 0.0);
    zw.evaluatePoint(std::nan(""), 0.5, P);
}
