/*
 * Builds single quadratic spans with known geometry and checks that the span functions classify
 * them and recover centres, axes, foci and corners. The cases run from closed forms through
 * randomly placed arcs to input that must be refused, and then to spans sharing one record. A
 * record filled by one call can be handed to the next, so its reuse on a different span is tested
 * as well. The last test hashes the raw bits of the results, which catches changes far below the
 * tolerances used elsewhere.
 */
#include "Components/Geometry/Projection/agConicSpan.h"
#include "Components/Geometry/Projection/tests/agConicTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using namespace agconictest;

namespace {

const double kH = std::sqrt(2.0) / 2;

// Owns the spline and frees it on scope exit, which matters because a failing ASSERT returns from
// the test early. Keep one holder per spline: a copy would free the same pointer again.
struct ConicSpanSplineHolder {
    AG_SPLINE* bs;
    explicit ConicSpanSplineHolder(AG_SPLINE* s) : bs(s) {}
    ~ConicSpanSplineHolder() { ag_spline_free(&bs); }
};

} // namespace

TEST(ConicSpan, ClosedFormCases) {
    const double P0[] = {1, 0, 0}, P1[] = {1, 1, 0}, P2[] = {0, 1, 0};
    // The type follows from w1 * w1 / (w0 * w2): below 1 is an ellipse, 1 a parabola, above 1 a
    // hyperbola. round gives 1/2, and with two legs of equal length at a right angle the ellipse
    // is a circle; flat gives 1.
    const double round[] = {1, kH, 1}, flat[] = {1, 1, 1};
    for (int dim : {2, 3}) {
        SCOPED_TRACE(dim);
        ConicSpanSplineHolder circle(quadSpan(dim, P0, P1, P2, round));
        ASSERT_NE(circle.bs, nullptr);
        AG_CONIC_SPAN rec{};
        EXPECT_EQ(ag_spline_span_conic(circle.bs, &rec), AG_CTYPE_CIRCLE);
        // C starts at 9 so that the zeros expected below must have been written by the call.
        double C[3] = {9, 9, 9}, r = 0, N[3];
        ASSERT_EQ(ag_spline_span_circle(circle.bs, &rec, C, &r, N), 1);
        EXPECT_NEAR(C[0], 0, 1e-15);
        EXPECT_NEAR(C[1], 0, 1e-15);
        EXPECT_NEAR(r, 1, 1e-15);
        // The arc runs counterclockwise, which gives +z in 3-D, while the 2-D result carries the
        // opposite sign.
        EXPECT_EQ(N[2], dim == 2 ? -1.0 : 1.0);
        // The record already describes a circle, so asking it for a parabola must return 0.
        EXPECT_EQ(ag_spline_span_parabola(circle.bs, &rec, C, C, N, nullptr), 0);

        ConicSpanSplineHolder para(quadSpan(dim, P0, P1, P2, flat));
        EXPECT_EQ(ag_spline_span_conic_type(para.bs), AG_CTYPE_PARABOLA);
        // These control points give x = 2t - 1 and y = (1 - 2t)^2, which is y = x^2 with its
        // vertex at the origin and its focus at height 1/4.
        const double Q0[] = {-1, 1, 0}, Q1[] = {0, -1, 0}, Q2[] = {1, 1, 0};
        ConicSpanSplineHolder yx2(quadSpan(dim, Q0, Q1, Q2, nullptr));
        AG_CONIC_DESC desc{};
        // Starts nonzero so that the 0 checked below shows the call sets it on success.
        int status = 7;
        ASSERT_EQ(ag_spline_span_conic_desc(yx2.bs, &desc, &status), AG_CTYPE_PARABOLA);
        EXPECT_EQ(status, 0);
        EXPECT_NEAR(desc.parabola.vertex[0], 0, 1e-15);
        EXPECT_NEAR(desc.parabola.vertex[1], 0, 1e-15);
        EXPECT_NEAR(desc.parabola.focus[0], 0, 1e-15);
        EXPECT_NEAR(desc.parabola.focus[1], 0.25, 1e-15);
        // The description points at the caller's spline and holds no copy, so the spline has to
        // outlive it.
        EXPECT_EQ(desc.spline, yx2.bs);
    }
}

TEST(ConicSpan, PlacedEllipsesAndHyperbolas) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> U(-1.0, 1.0);
    for (int trial = 0; trial < 40; ++trial) {
        const int dim = trial % 2 == 0 ? 3 : 2;
        const Placed p = randomPlaced(rng, dim);
        SCOPED_TRACE(trial);
        const double scale = p.a + ag_v_len(p.c.data(), 3);
        // Rounding error grows with the size of the conic and its distance from the origin, so the
        // tolerance scales with both.
        const double tol = 1e-12 * scale;
        {
            // The sweep lies between 0.3 and 2.7, which is under pi, so the cosine of half of it,
            // the middle weight of a one-span arc, stays positive.
            const double s1 = 3 * U(rng), s2 = s1 + 0.3 + 1.2 * (U(rng) + 1);
            ConicSpanSplineHolder arc(ellipseArc(p, s1, s2));
            AG_CONIC_DESC d{};
            ASSERT_EQ(ag_spline_span_conic_desc(arc.bs, &d, nullptr), AG_CTYPE_ELLIPSE);
            const auto& E = d.ellipse;
            EXPECT_NEAR(E.a, p.a, tol);
            EXPECT_NEAR(E.b, p.b, tol);
            EXPECT_LT(dist(E.centre, p.c, dim), tol);
            // Distance from centre to focus, which needs p.a >= p.b. Since p.at takes coordinates
            // in units of a and b, the focus is at f / p.a.
            const double f = std::sqrt(p.a * p.a - p.b * p.b);
            // Either end of the major axis may be reported as vertex1. The sign s records which
            // one it was, and then focus1 must be on that same side and focus2 on the other.
            const bool plus = dist(E.vertex1, p.at(1, 0), dim) < dist(E.vertex1, p.at(-1, 0), dim);
            const double s = plus ? 1.0 : -1.0;
            EXPECT_LT(dist(E.vertex1, p.at(s, 0), dim), tol);
            EXPECT_LT(dist(E.focus1, p.at(s * f / p.a, 0), dim), tol);
            EXPECT_LT(dist(E.focus2, p.at(-s * f / p.a, 0), dim), tol);
            // Either end of the minor axis is accepted here.
            EXPECT_LT(
                std::fmin(dist(E.vertex2, p.at(0, 1), dim), dist(E.vertex2, p.at(0, -1), dim)),
                tol);
            // The major vertex lies on the end point's side of the centre.
            double P2[3] = {};
            ag_v_copy(arc.bs->noden->next->Pw, P2, dim);
            double toEnd[3] = {}, toV[3] = {};
            ag_v_sub(P2, E.centre, toEnd, dim);
            ag_v_sub(E.vertex1, E.centre, toV, dim);
            EXPECT_GT(ag_v_dot(toEnd, toV, dim), 0);
        }
        {
            const double s1 = U(rng), s2 = s1 + 0.3 + (U(rng) + 1);
            ConicSpanSplineHolder arc(hyperbolaArc(p, s1, s2));
            AG_CONIC_DESC d{};
            ASSERT_EQ(ag_spline_span_conic_desc(arc.bs, &d, nullptr), AG_CTYPE_HYPERBOLA);
            const auto& H = d.hyperbola;
            EXPECT_NEAR(H.a, p.a, tol);
            EXPECT_LT(dist(H.centre, p.c, dim), tol);
            // No sign choice is needed as for the ellipse: the arc lies on one branch, and that
            // branch has a single vertex.
            EXPECT_LT(dist(H.vertex, p.at(1, 0), dim), tol);
            EXPECT_LT(dist(H.focus, p.at(std::sqrt(p.a * p.a + p.b * p.b) / p.a, 0), dim), tol);
            // The corners (1, 1) and (1, -1) may come in either order, but if corner1 is one of
            // them corner2 must be the other.
            const bool up = dist(H.corner1, p.at(1, 1), dim) < dist(H.corner1, p.at(1, -1), dim);
            EXPECT_LT(dist(H.corner1, p.at(1, up ? 1 : -1), dim), tol);
            EXPECT_LT(dist(H.corner2, p.at(1, up ? -1 : 1), dim), tol);
        }
    }
}

TEST(ConicSpan, RefusesCarelessInput) {
    const double P0[] = {1, 0, 0}, P1[] = {1, 1, 0}, P2[] = {0, 1, 0}, Pm[] = {0.5, 0.5, 0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        const double* Q1;
        double w1;
        bool poison;
    } cases[] = {
        {"collinear", Pm, 1.0, false},    {"coincident", P0, 1.0, false},
        {"zero weight", P1, 0.0, false},  {"negative weight", P1, -0.5, false},
        {"NaN coordinate", P1, kH, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A zero weight is replaced by 1 for the construction and written into the finished spline
        // afterwards, so the span functions are what meets it.
        const double w[] = {1, c.w1 == 0.0 ? 1.0 : c.w1, 1};
        ConicSpanSplineHolder s(quadSpan(3, P0, c.Q1, P2, w));
        ASSERT_NE(s.bs, nullptr);
        if (c.w1 <= 0.0)
            s.bs->node0->next->Pw[3] = c.w1;
        // The NaN also goes in after construction, into the y coordinate of the middle control
        // point.
        if (c.poison)
            s.bs->node0->next->Pw[1] = nan;
        AG_CONIC_SPAN rec{};
        EXPECT_EQ(ag_spline_span_conic(s.bs, &rec), 0);
        AG_CONIC_DESC d{};
        // A stale type must be cleared on refusal, or a caller looking only at the description
        // would take it for a result.
        d.type = 9;
        EXPECT_EQ(ag_spline_span_conic_desc(s.bs, &d, nullptr), 0);
        EXPECT_EQ(d.type, 0);
        double C[3], r, N[3];
        EXPECT_EQ(ag_spline_span_circle(s.bs, nullptr, C, &r, N), 0);
    }
    // Degree 1 is a line with nothing else filled; a cubic is no conic.
    const double line[] = {0, 0, 0, 1, 1, 1}, knots1[] = {0, 1};
    int st = 0;
    ConicSpanSplineHolder seg(ag_spline_from_data(1, 1, knots1, 3, line, 3, 0, &st));
    AG_CONIC_SPAN rec{};
    // Stays null through the call: a line is reported by the return value alone, without the
    // record being tied to the spline.
    rec.spline = nullptr;
    EXPECT_EQ(ag_spline_span_conic(seg.bs, &rec), AG_CTYPE_LINE);
    EXPECT_EQ(rec.spline, nullptr);
    const double cub[] = {0, 0, 0, 1, 1, 0, 2, 1, 0, 3, 0, 0}, knots3[] = {0, 0, 0, 1, 1, 1};
    ConicSpanSplineHolder cubic(ag_spline_from_data(3, 1, knots3, 3, cub, 3, 0, &st));
    EXPECT_EQ(ag_spline_span_conic(cubic.bs, &rec), 0);
    EXPECT_EQ(ag_spline_span_conic(nullptr, &rec), 0);
}

TEST(ConicSpan, RecordOfAnotherSpanIsRecomputed) {
    // Two quarter circles of radius 1 meeting at (0, 1): about (0, 0), then
    // about (-1, 1); the record made for the first must not serve the second.
    const double pts[] = {1, 0, 1, 1, 1, kH, 0, 1, 1, 0, 2, kH, -1, 2, 1};
    const double knots[] = {0, 0, 1, 1, 2, 2};
    int st = 0;
    // Five control points of degree 2 give the count 3 = 5 - 2, although the double knot at 1
    // leaves only two spans of nonzero length.
    ConicSpanSplineHolder s(ag_spline_from_data(2, 3, knots, 3, pts, 2, 1, &st));
    ASSERT_NE(s.bs, nullptr) << st;
    AG_CONIC_SPAN rec{};
    // The node member selects the span the functions work on.
    s.bs->node = s.bs->node0;
    double C[3], r = 0, N[3];
    ASSERT_EQ(ag_spline_span_circle(s.bs, &rec, C, &r, N), 1);
    EXPECT_NEAR(r, 1, 1e-14);
    // Each arc advances by two control points, so the second one starts two nodes on. The record
    // still holds the first arc; using it unchecked would give the centre (0, 0) instead of (-1,
    // 1).
    s.bs->node = s.bs->node0->next->next;
    ASSERT_EQ(ag_spline_span_circle(s.bs, &rec, C, &r, N), 1);
    EXPECT_NEAR(r, 1, 1e-14);
    EXPECT_NEAR(C[0], -1, 1e-14);
    EXPECT_NEAR(C[1], 1, 1e-14);
}

TEST(ConicSpan, ChordRectangleHoldsTheArc) {
    const double P0[] = {1, 0, 0}, P1[] = {1, 1, 0}, P2[] = {0, 1, 0}, w[] = {1, kH, 1};
    ConicSpanSplineHolder s(quadSpan(3, P0, P1, P2, w));
    double O[3], cd[3], bi[3], chord, sag, N[3];
    ASSERT_EQ(ag_arc_rect(s.bs, O, cd, bi, &chord, &sag, N), 1);
    EXPECT_NEAR(chord, std::sqrt(2.0), 1e-15);
    // The chord is cos 45 degrees = kH away from the centre and the arc reaches out to 1, so the
    // height between them is 1 - kH, about 0.293.
    EXPECT_NEAR(sag, 1 - kH, 1e-15);
    EXPECT_NEAR(bi[0], kH, 1e-15);
    EXPECT_NEAR(bi[1], kH, 1e-15);
    // Only the axis of the normal is checked here, not its sign.
    EXPECT_NEAR(std::fabs(N[2]), 1, 1e-15);
    const double P1flat[] = {0.5, 0.5, 0};
    // With the middle control point on the chord the curve has no height, so there is no side for
    // the rectangle to open towards and the call returns 0.
    ConicSpanSplineHolder flat(quadSpan(3, P0, P1flat, P2, w));
    EXPECT_EQ(ag_arc_rect(flat.bs, O, cd, bi, &chord, &sag, N), 0);
    EXPECT_EQ(ag_arc_rect(nullptr, O, cd, bi, &chord, &sag, N), 0);
}

namespace {

// FNV-1a over the bits of n doubles.
void conicBitsHash(uint64_t& h, const double* v, int n) {
    // The caller's h is carried on, so several calls act as one long stream and their order
    // affects the result. Working on bits tells 0.0 from -0.0, which a comparison of values would
    // not.
    for (int i = 0; i < n; ++i) {
        uint64_t u = 0;
        std::memcpy(&u, v + i, sizeof u);
        for (int k = 0; k < 8; ++k) {
            // Taking bytes by shifting, lowest first, keeps the hash independent of the byte order
            // of the machine.
            h ^= (u >> (8 * k)) & 0xff;
            h *= 0x100000001b3ULL;
        }
    }
}

// The bits of everything a span's description and its record hold.
void conicDescHash(uint64_t& h, AG_SPLINE* bs) {
    // Zeroed first, so that fields a given type leaves unset add the same bits on each run.
    AG_CONIC_SPAN rec{};
    const double type = ag_spline_span_conic(bs, &rec);
    conicBitsHash(h, &type, 1);
    conicBitsHash(h, rec.normal, 3);
    conicBitsHash(h, rec.data, 34);
    AG_CONIC_DESC d{};
    const double described = ag_spline_span_conic_desc(bs, &d, nullptr);
    conicBitsHash(h, &described, 1);
    conicBitsHash(h, d.normal, 3);
    // The counts reach past the named first field into those after it: 6 is vertex and focus, 17
    // is five points of three coordinates plus a and b. Reordering or adding fields in these
    // structs therefore changes the hashes.
    switch (d.type) {
    case AG_CTYPE_CIRCLE:
        conicBitsHash(h, d.circle.centre, 4);
        break;
    case AG_CTYPE_PARABOLA:
        conicBitsHash(h, d.parabola.vertex, 6);
        break;
    case AG_CTYPE_ELLIPSE:
        conicBitsHash(h, d.ellipse.centre, 17);
        break;
    case AG_CTYPE_HYPERBOLA:
        conicBitsHash(h, d.hyperbola.centre, 16);
        break;
    default:
        break;
    }
}

} // namespace

// The describers give the very bits they gave when first written (each
// value pinned by a hash over placed ellipses, hyperbolas, circles and
// parabolas in 2-D and 3-D, plain and homogeneous): changes made for speed
// must not move a result.
TEST(ConicSpan, DescriptionsKeepTheirBits) {
    std::mt19937 rng(4321);
    std::uniform_real_distribution<double> U(-1.0, 1.0);
    // Each family has its own hash, started from the usual FNV offset basis, so a mismatch shows
    // which kind of conic moved.
    uint64_t ellipses = 0xcbf29ce484222325ULL, hyperbolas = ellipses, others = ellipses;
    for (int trial = 0; trial < 24; ++trial) {
        const int dim = trial % 2 == 0 ? 3 : 2;
        const Placed p = randomPlaced(rng, dim);
        // The draws are part of the pinned input. An extra draw, or a different order of them,
        // shifts every later conic and with it the hashes.
        const double s1 = 3 * U(rng), s2 = s1 + 0.3 + 1.2 * (U(rng) + 1);
        ConicSpanSplineHolder e(ellipseArc(p, s1, s2));
        ASSERT_NE(e.bs, nullptr);
        conicDescHash(ellipses, e.bs);
        const double h1 = U(rng), h2 = h1 + 0.3 + (U(rng) + 1);
        ConicSpanSplineHolder h(hyperbolaArc(p, h1, h2));
        ASSERT_NE(h.bs, nullptr);
        conicDescHash(hyperbolas, h.bs);
    }
    const double P0[] = {1, 0.25, 0.5}, P1[] = {1.5, 1.25, -0.25}, P2[] = {-0.5, 1, 0.75};
    // By the weight ratio, uneven gives 0.75 * 0.75 / (0.5 * 2) = 0.5625, an ellipse whose end
    // weights differ.
    const double round[] = {1, kH, 1}, flat[] = {1, 1, 1}, uneven[] = {0.5, 0.75, 2};
    for (int dim : {2, 3})
        for (const double* w : {round, flat, uneven, static_cast<const double*>(nullptr)}) {
            ConicSpanSplineHolder span(quadSpan(dim, P0, P1, P2, w));
            ASSERT_NE(span.bs, nullptr);
            conicDescHash(others, span.bs);
            // The same span with homogeneous control points.
            if (w != nullptr && span.bs->rat == 1) {
                // Pw[dim] is the weight. The inner loop stops before it, so it scales the
                // coordinates and is itself left as it was.
                for (AG_CNODE* nd = span.bs->node0; nd != nullptr; nd = nd->next)
                    for (int g = 0; g < dim; ++g)
                        nd->Pw[g] *= nd->Pw[dim];
                // Has to change together with the coordinates, since it tells readers whether they
                // are already multiplied by the weight.
                span.bs->rat = AG_RAT_HOMOGENEOUS;
                conicDescHash(others, span.bs);
            }
        }
    // A mismatch means at least one bit of some result changed, even if every tolerance test above
    // still passes.
    EXPECT_EQ(ellipses, 0xf167ffe9f7d662b2ULL);
    EXPECT_EQ(hyperbolas, 0x9d195ebaa20fd12dULL);
    EXPECT_EQ(others, 0x1178e5fbb094d3e8ULL);
}
