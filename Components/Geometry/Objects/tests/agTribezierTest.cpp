/*
 * Tests triangular Bezier patches: making and evaluating them, taking curves and surfaces from
 * them, and comparing, printing and streaming them. Parameters are (u, v) with w = 1 - u - v. The
 * net is kept in rows from the corner at (0, 0), each row one point longer than the last, with the
 * weight after the coordinates when rational. Curves and surfaces are measured against the patch's
 * own evaluator, so the tests of that evaluator against known points and differences carry the
 * others.
 */
#include "Components/Geometry/Objects/agTribezier.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// A patch of the given degree and form whose net is filled with seeded
// values (weights in [0.5, 2] when rational).
AG_TRIBEZIER* randomPatch(int degree, int dim, bool rational, unsigned seed) {
    AG_TRIBEZIER* t = ag_tribezier_new(degree, dim, rational ? 1 : 0);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(-2.0, 2.0), weight(0.5, 2.0);
    const int w = dim + (rational ? 1 : 0);
    // Rows of 1 to degree + 1 points: degree 3 gives 4 * 5 / 2 = 10.
    const int points = (degree + 1) * (degree + 2) / 2;
    for (int k = 0; k < points; ++k) {
        // The net is homogeneous, so coordinates are stored multiplied by their weight. Positive
        // weights keep the denominator above zero over the triangle.
        const double wt = rational ? weight(rng) : 1.0;
        for (int i = 0; i < dim; ++i)
            t->P[k * w + i] = coord(rng) * wt;
        if (rational)
            t->P[k * w + dim] = wt;
    }
    return t;
}

// The linear patch with corners (0,0,0) at (0, 0), (1,0,0) at (1, 0) and
// (0,1,0) at (0, 1).
AG_TRIBEZIER* linearPatch() {
    AG_TRIBEZIER* t = ag_tribezier_new(1, 3, 0);
    const double net[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 9; ++i)
        t->P[i] = net[i];
    return t;
}

// Evaluates the point alone, so one output row of dim values is enough. (u, v) may lie outside the
// triangle, which the surface test relies on.
std::vector<double> pointAt(AG_TRIBEZIER* t, double u, double v) {
    std::vector<double> P(t->dim);
    double* out[1] = {P.data()};
    EXPECT_GE(ag_tribezier_eval(t, u, v, 0, out), 0);
    return P;
}

// Compares as many values as want holds; got must have at least that many.
void expectNear(const double* got, const std::vector<double>& want, double tol) {
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << "coordinate " << i;
}

// Degrees 1 to 255 and dimensions 1 to 15 are accepted, and the values next to these limits give
// null.
TEST(AgTribezier, ConstructorLimits) {
    const struct {
        int degree, dim;
        bool made;
    } cases[] = {{0, 3, false},  {256, 3, false}, {3, 16, false}, {3, 0, false},
                 {255, 1, true}, {1, 15, true},   {3, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "degree " << c.degree << " dim " << c.dim);
        AG_TRIBEZIER* t = ag_tribezier_new(c.degree, c.dim, 1);
        EXPECT_EQ(t != nullptr, c.made);
        if (t != nullptr) {
            EXPECT_EQ(static_cast<int>(t->degree), c.degree);
            EXPECT_EQ(static_cast<int>(t->dim), c.dim);
            EXPECT_EQ(t->rat, 1u);
            EXPECT_EQ(t->type, 0);
            EXPECT_EQ(ag_check(t), 0);
        }
        ag_free(&t);
    }
}

// Outputs come in the order point, u, v, uu, uv, vv. At (0.25, 0.5) the point is 0.25 * (1, 0, 0)
// + 0.5 * (0, 1, 0). With degree 1 the first partials come undivided, and the second ones must be
// exactly zero.
TEST(AgTribezier, LinearPatchPointAndPartials) {
    AG_TRIBEZIER* t = linearPatch();
    double out[6][3];
    double* o[6] = {out[0], out[1], out[2], out[3], out[4], out[5]};
    // The fill of 99 exposes an output left unwritten, which could otherwise pass for a zero.
    for (auto& row : out)
        for (double& x : row)
            x = 99.0;
    // Through the class record, as the generic evaluator reaches it.
    EXPECT_EQ(ag_class_record_of(AG_TRIBEZIER_ID)->eval2(0.25, 0.5, t, 0, 2, o), 0);
    expectNear(out[0], {0.25, 0.5, 0}, 1e-15);
    expectNear(out[1], {1, 0, 0}, 1e-15);
    expectNear(out[2], {0, 1, 0}, 1e-15);
    for (int j = 3; j < 6; ++j)
        expectNear(out[j], {0, 0, 0}, 0.0);
    // Order 3 is refused: second partials are the highest on offer.
    EXPECT_EQ(ag_tribezier_eval(t, 0.25, 0.5, 3, o), -1);
    ag_free(&t);
}

// The evaluator's outputs are the partials divided by n and n(n - 1): for
// a quadratic, halves of both, measured against central differences.
TEST(AgTribezier, QuadraticOutputsAreHalfThePartials) {
    AG_TRIBEZIER* t = randomPatch(2, 3, false, 7);
    // Central differences of a quadratic have no truncation error, only rounding. Dividing by h *
    // h = 1e-8 magnifies that rounding far more than dividing by h does, hence the tolerance 1e-5
    // for second partials against 1e-8 for first ones.
    const double u = 0.2, v = 0.3, h = 1e-4;
    double out[6][3];
    double* o[6] = {out[0], out[1], out[2], out[3], out[4], out[5]};
    ASSERT_EQ(ag_tribezier_eval(t, u, v, 2, o), 0);
    const auto f = [&](double du, double dv) { return pointAt(t, u + du, v + dv); };
    const auto P = f(0, 0), Pu = f(h, 0), Pm = f(-h, 0), Pv = f(0, h), Pvm = f(0, -h);
    const auto Ppp = f(h, h), Ppm = f(h, -h), Pmp = f(-h, h), Pmm = f(-h, -h);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(out[0][i], P[i], 1e-14);
        EXPECT_NEAR(out[1][i], (Pu[i] - Pm[i]) / (2 * h) / 2, 1e-8);
        EXPECT_NEAR(out[2][i], (Pv[i] - Pvm[i]) / (2 * h) / 2, 1e-8);
        EXPECT_NEAR(out[3][i], (Pu[i] - 2 * P[i] + Pm[i]) / (h * h) / 2, 1e-5);
        EXPECT_NEAR(out[4][i], (Ppp[i] - Ppm[i] - Pmp[i] + Pmm[i]) / (4 * h * h) / 2, 1e-5);
        EXPECT_NEAR(out[5][i], (Pv[i] - 2 * P[i] + Pvm[i]) / (h * h) / 2, 1e-5);
    }
    ag_free(&t);
}

// Direction 0 holds w = x, direction 1 holds u = x and direction 2 holds v = x. The curve has the
// patch's degree and its parameter s runs over [0, 1 - x].
TEST(AgTribezier, IsoCurvesFollowThePatch) {
    for (bool rational : {false, true}) {
        AG_TRIBEZIER* t = randomPatch(3, 3, rational, rational ? 11u : 12u);
        for (double x : {0.0, 0.3}) {
            for (int direction : {0, 1, 2}) {
                SCOPED_TRACE(testing::Message() << "rational " << rational << " x " << x
                                                << " direction " << direction);
                AG_SPLINE* curve = nullptr;
                ASSERT_NE(ag_tribezier_iso(t, x, direction, &curve), nullptr);
                ASSERT_NE(curve, nullptr);
                EXPECT_EQ(curve->m, 3);
                EXPECT_EQ(curve->rat != 0, rational);
                EXPECT_DOUBLE_EQ(*curve->noden->t, 1.0 - x);
                // For x = 0.3 the last value, 0.7, is the very end of the curve; for x = 0 it lies
                // inside.
                for (double s : {0.0, 0.2, 0.45, 0.7}) {
                    const double u = direction == 1 ? x : direction == 2 ? s : 1.0 - x - s;
                    const double v = direction == 2 ? x : s;
                    double C[3];
                    ASSERT_EQ(ag_spline_eval_point(s, curve, C), 0);
                    expectNear(C, pointAt(t, u, v), 1e-12);
                }
                // Refilling the same curve at another place.
                EXPECT_EQ(ag_tribezier_iso(t, 0.5, direction, &curve), curve);
                // The refilled curve now ends at 1 - 0.5 = 0.5, so 0.25 is its middle.
                double C[3];
                ASSERT_EQ(ag_spline_eval_point(0.25, curve, C), 0);
                // In direction 0 this is u = 1 - x - s = 1 - 0.5 - 0.25 = 0.25.
                const double u = direction == 1 ? 0.5 : direction == 2 ? 0.25 : 0.25;
                const double v = direction == 2 ? 0.5 : 0.25;
                expectNear(C, pointAt(t, u, v), 1e-12);
                ag_free(&curve);
            }
        }
        ag_free(&t);
    }
}

// Refused are a direction beyond 2, a negative x, x = 1, where the range [0, 1 - x] has no length,
// and a null patch.
TEST(AgTribezier, IsoRefusals) {
    AG_TRIBEZIER* t = randomPatch(2, 3, false, 3);
    EXPECT_EQ(ag_tribezier_iso(t, 0.5, 3, nullptr), nullptr);
    EXPECT_EQ(ag_tribezier_iso(t, -0.01, 1, nullptr), nullptr);
    EXPECT_EQ(ag_tribezier_iso(t, 1.0, 1, nullptr), nullptr);
    EXPECT_EQ(ag_tribezier_iso(nullptr, 0.5, 1, nullptr), nullptr);
    // A curve of another degree is not refilled.
    AG_TRIBEZIER* cubic = randomPatch(3, 3, false, 4);
    AG_SPLINE* curve = ag_tribezier_iso(cubic, 0.5, 1, nullptr);
    ASSERT_NE(curve, nullptr);
    // The refused curve stays with the caller, who still frees it.
    EXPECT_EQ(ag_tribezier_iso(t, 0.5, 1, &curve), nullptr);
    ag_free(&curve);
    ag_free(&cubic);
    ag_free(&t);
}

// The surface carries the patch's polynomial on from the triangle to the whole unit square, so
// points beyond u + v = 1 are compared too, such as (0.9, 1.0) with w = -0.9.
TEST(AgTribezier, ToSurfaceIsThePolynomialOverTheSquare) {
    AG_TRIBEZIER* lin = linearPatch();
    AG_SURFACE* plane = ag_tribezier_to_surface(lin);
    ASSERT_NE(plane, nullptr);
    // The control point across from node0 is the patch at (1, 1), where w = -1: (1, 0, 0) + (0, 1,
    // 0) - (0, 0, 0) = (1, 1, 0).
    const double* Q11 = plane->node0->unext->vnext->Pw;
    expectNear(Q11, {1, 1, 0}, 1e-15);
    expectNear(plane->node0->Pw, {0, 0, 0}, 0.0);
    ag_free(&plane);
    ag_free(&lin);

    for (bool rational : {false, true}) {
        SCOPED_TRACE(rational);
        AG_TRIBEZIER* t = randomPatch(3, 3, rational, 21);
        AG_SURFACE* srf = ag_tribezier_to_surface(t);
        ASSERT_NE(srf, nullptr);
        EXPECT_EQ(srf->mu, 3);
        EXPECT_EQ(srf->mv, 3);
        for (double u : {0.0, 0.3, 0.9})
            for (double v : {0.0, 0.4, 1.0}) {
                SCOPED_TRACE(testing::Message() << u << ", " << v);
                double P[3];
                ASSERT_EQ(ag_srf_eval_point(u, v, srf, P), 0);
                expectNear(P, pointAt(t, u, v), 1e-11);
            }
        ag_free(&srf);
        ag_free(&t);
    }
}

// Corner P, tangents q (towards S) and r (towards E), corner S = (3,0,0)
// and E = (0,3,0) over a bump; tangents at S and E partly missing.
struct CornerData {
    double P[3] = {0, 0, 0}, q[3] = {3, 0, 1}, r[3] = {0, 3, 1};
    double S[3] = {3, 0, 0}, p2[3] = {-3, 3, 0}, p3[3] = {-3, 0, 1};
    double E[3] = {0, 3, 0}, a[3] = {0, -3, 1};
};

// Each point takes 4 values, and row k of the net starts at point k(k + 1) / 2. In a cubic, point
// 6 is therefore the corner S, point 9 the corner E, point 8 the neighbour of E on the side
// between them, and point 4 the centre.
TEST(AgTribezier, CubicCornersTangentsAndChords) {
    CornerData c;
    EXPECT_EQ(ag_tribezier_cubic(nullptr, c.q, c.r, c.S, c.p2, c.p3, c.E, c.a, nullptr), nullptr);
    AG_TRIBEZIER* t = ag_tribezier_cubic(c.P, c.q, c.r, c.S, c.p2, c.p3, c.E, c.a, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->degree, 3u);
    EXPECT_EQ(t->rat, 1u);
    double out[3][3];
    double* o[3] = {out[0], out[1], out[2]};
    // A rational patch answers 2 at an ordinary point, where a polynomial one answers 0.
    ASSERT_EQ(ag_tribezier_eval(t, 0, 0, 1, o), 2);
    expectNear(out[0], {0, 0, 0}, 1e-15);
    // The evaluator divides first partials by the degree: (3, 0, 1) / 3 = (1, 0, 1/3).
    expectNear(out[1], {1, 0, 1.0 / 3}, 1e-15); // q / 3
    expectNear(out[2], {0, 1, 1.0 / 3}, 1e-15); // r / 3
    expectNear(pointAt(t, 1, 0).data(), {3, 0, 0}, 1e-15);
    expectNear(pointAt(t, 0, 1).data(), {0, 3, 0}, 1e-15);
    // The missing tangent b at E towards S is the chord S - E: the edge
    // point next to E on the side w = 0 is E + (S - E) / 3.
    expectNear(t->P + 4 * 8, {1, 2, 0, 1}, 1e-15);
    // The centre holds weight 1 like every other point.
    EXPECT_DOUBLE_EQ(t->P[4 * 4 + 3], 1.0);
    ag_free(&t);
}

TEST(AgTribezier, SexticInterpolatesTheCubicBoundary) {
    CornerData c;
    // This is S - E, the same chord the cubic puts in when the tangent is missing.
    double b[3] = {3, -3, 0};
    AG_TRIBEZIER* cubic = ag_tribezier_cubic(c.P, c.q, c.r, c.S, c.p2, c.p3, c.E, c.a, b);
    AG_TRIBEZIER* t = ag_tribezier_sextic(c.P, c.q, c.r, c.S, c.p2, c.p3, c.E, c.a, b);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->degree, 6u);
    EXPECT_EQ(ag_tribezier_sextic(c.P, c.q, c.r, nullptr, c.p2, c.p3, c.E, c.a, b), nullptr);
    // Weight and point vanish at the corners: the point comes through the
    // derivative weights (result 1); second outputs cannot be had there.
    const double corners[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    const double* want[3] = {c.P, c.S, c.E};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        double out[6][3];
        double* o[6] = {out[0], out[1], out[2], out[3], out[4], out[5]};
        EXPECT_EQ(ag_tribezier_eval(t, corners[k][0], corners[k][1], 0, o), 1);
        expectNear(out[0], {want[k][0], want[k][1], want[k][2]}, 1e-12);
        EXPECT_EQ(ag_tribezier_eval(t, corners[k][0], corners[k][1], 2, o), -1);
    }
    // Along each side the sextic is the cubic's boundary curve.
    const double sides[3][2] = {{0.5, 0.5}, {0.0, 0.3}, {0.6, 0.0}};
    // One point on each side, w = 0, u = 0 and v = 0, away from the corners, so the weight does
    // not vanish and the result is 2.
    for (const auto& uv : sides) {
        double out[1][3];
        double* o[1] = {out[0]};
        EXPECT_EQ(ag_tribezier_eval(t, uv[0], uv[1], 0, o), 2);
        expectNear(out[0], pointAt(cubic, uv[0], uv[1]), 1e-12);
    }
    ag_free(&cubic);
    ag_free(&t);
}

TEST(AgTribezier, RationalCurveDerivativeForms) {
    // X = (2, 4 | 2): normal; X vanishing with X' = (1, 0 | 0.5): through
    // X'; X and X' vanishing: through X''; a point at infinity.
    const double X[3] = {2, 4, 2}, X1[3] = {1, 0, 0.5}, X2[3] = {0, 2, 1};
    const double zero[3] = {0, 0, 0}, inf[3] = {1, 0, 0};
    double S[2], S1[2], S2[2];
    // The weight follows the coordinates. S = (2, 4) / 2 = (1, 2), and S' = (X' - w' S) / w = ((1
    // - 0.5) / 2, (0 - 1) / 2) = (0.25, -0.5).
    EXPECT_EQ(ag_rat_crv_derivs(2, X, X1, X2, S, S1, S2), 2);
    expectNear(S, {1, 2}, 1e-15);
    expectNear(S1, {0.5 - 0.125 * 2, -0.125 * 4}, 1e-15);
    // With X zero, the limit is X' over its own weight: (1, 0) / 0.5 = (2, 0). One derivative is
    // used up for the point, so the result drops to 1.
    EXPECT_EQ(ag_rat_crv_derivs(2, zero, X1, X2, S, S1, nullptr), 1);
    expectNear(S, {2, 0}, 1e-15);
    // Now X'' has to give the point, (0, 2) / 1, and no derivative is left: result 0.
    EXPECT_EQ(ag_rat_crv_derivs(2, zero, zero, X2, S, nullptr, nullptr), 0);
    expectNear(S, {0, 2}, 1e-15);
    // Zero weight with nonzero coordinates has no finite point.
    EXPECT_EQ(ag_rat_crv_derivs(2, inf, X1, X2, S, S1, S2), -2);
    // X is zero and the derivative needed in its place is not given.
    EXPECT_EQ(ag_rat_crv_derivs(2, zero, nullptr, X2, S, S1, S2), -1);
}

TEST(AgTribezier, ClassSlots) {
    AG_TRIBEZIER* t = randomPatch(2, 2, false, 5);
    t->type = 7;
    double box[2][3];
    EXPECT_EQ(ag_box_get(t, box[0], box[1]), 0);
    EXPECT_LE(box[0][0], t->P[0]);
    EXPECT_GE(box[1][0], t->P[0]);
    // A quadratic in two dimensions has 6 points, so 12 doubles are counted on top of the fixed
    // part.
    EXPECT_EQ(ag_size(t), sizeof(AG_TRIBEZIER) + 8 * 12);
    void* copy = ag_copy(t);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ag_compare(t, copy), 0);
    const struct {
        const char* name;
        void (*change)(AG_TRIBEZIER*);
        int want;
    } cases[] = {
        {"type", [](AG_TRIBEZIER* c) { c->type = 8; }, 504},
        {"point", [](AG_TRIBEZIER* c) { c->P[5] += 1e-3; }, 505},
        {"rat", [](AG_TRIBEZIER* c) { c->rat = 1; }, 503},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one change from hiding another.
        auto* other = static_cast<AG_TRIBEZIER*>(ag_copy(t));
        c.change(other);
        EXPECT_EQ(ag_compare(t, other), c.want);
        // The copy's net was allocated without weights, so rat goes back before the free to make
        // the header describe it again.
        other->rat = 0;
        ag_free(&other);
    }
    // 1 is inside, 2 on a side, 3 outside but within tolerance and 0 outside. The tolerance lies
    // between 1e-11 and 1e-9. (0.5, 0.5) is on the side w = 0, and (0.7, 0.7) has w = -0.4.
    const struct {
        double u, v;
        int want;
    } classes[] = {{0.2, 0.2, 1},    {0.0, 0.5, 2},   {0.5, 0.5, 2},
                   {-1e-11, 0.5, 3}, {-1e-9, 0.5, 0}, {0.7, 0.7, 0}};
    for (const auto& c : classes) {
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
        EXPECT_EQ(ag_class_record_of(AG_TRIBEZIER_ID)->param_classify2(t, c.u, c.v), c.want);
    }
    ag_free(&copy);
    ag_free(&t);
}

TEST(AgTribezier, PrintsHeaderAndNet) {
    AG_TRIBEZIER* t = linearPatch();
    agobjtest::PrintCapture capture;
    EXPECT_EQ(ag_print(t, 2), 0);
    const std::string text = capture.text();
    EXPECT_NE(text.find("->degree          1\n"), std::string::npos);
    EXPECT_NE(text.find("->rat             0  (not rational)\n"), std::string::npos);
    // Each row of the net takes one line: the corner at (0, 0) first, then the other two.
    EXPECT_NE(text.find("[ 0 0 0 ]\n[ 1 0 0 ][ 0 1 0 ]\n"), std::string::npos);
    ag_free(&t);
}

TEST(AgTribezier, StreamRoundTripAndRefusals) {
    AG_TRIBEZIER* t = randomPatch(2, 3, true, 9);
    t->type = 5;
    const agobjtest::Bytes bytes = agobjtest::bytesOf(t);
    ASSERT_FALSE(bytes.empty());
    void* back = agobjtest::readBytes(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ag_compare(t, back), 0);
    ag_free(&back);
    // Every cut of the image is refused without leaking.
    for (size_t cut : {size_t{20}, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        // Made after t and bytes, so live() counts only what the reader allocates.
        agobjtest::CountingAlloc alloc;
        EXPECT_EQ(agobjtest::readBytes(bytes, static_cast<long>(cut)), nullptr);
        EXPECT_EQ(alloc.live(), 0);
    }
    // A net value that is not a finite number is refused.
    for (double bad : {std::nan(""), HUGE_VAL}) {
        agobjtest::ByteWriter w;
        // Dimension 1 and degree 1 need just three values, so the image is complete and only the
        // middle value can cause the refusal.
        w.name("AG_TRIBEZIER").i32(1).i32(1).i32(0).i32(0).f64(0).f64(bad).f64(1);
        agobjtest::CountingAlloc alloc;
        EXPECT_EQ(agobjtest::readBytes(w.bytes), nullptr);
        EXPECT_EQ(alloc.live(), 0);
    }
    // A patch of dimension 0 is not written.
    t->dim = 0;
    EXPECT_TRUE(agobjtest::bytesOf(t).empty());
    // The true dimension goes back before the patch is freed.
    t->dim = 3;
    ag_free(&t);

    // For the huge degree, (degree + 1)(degree + 2) does not fit an int, so the limit must be
    // applied before the net is sized. The last case has a header within the limits but asks for
    // 256 * 257 / 2 = 32896 points of 16 values.
    const struct {
        const char* name;
        int dim, degree, rat, type;
    } bad[] = {{"dimension 0", 0, 2, 0, 0},
               {"dimension 16", 16, 2, 0, 0},
               {"degree 0", 3, 0, 0, 0},
               {"degree 256", 3, 256, 0, 0},
               {"huge degree", 3, 0x7fffffff, 0, 0},
               {"rat 2", 3, 2, 2, 0},
               {"type 256", 3, 2, 0, 256},
               {"short net at degree 255", 15, 255, 1, 0}};
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        agobjtest::ByteWriter w;
        w.name("AG_TRIBEZIER").i32(c.dim).i32(c.degree).i32(c.rat).i32(c.type);
        // 24 values fill a net of degree 2 and dimension 3 even with weights, 6 points of 4, so
        // "rat 2" and "type 256" cannot be refused for a short net.
        for (int i = 0; i < 24; ++i)
            w.f64(0.5);
        agobjtest::CountingAlloc alloc;
        EXPECT_EQ(agobjtest::readBytes(w.bytes), nullptr);
        EXPECT_EQ(alloc.live(), 0);
    }
}

} // namespace
