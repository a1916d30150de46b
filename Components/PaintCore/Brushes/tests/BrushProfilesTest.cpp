/*
 * Checks the radial profile functions by value: polynomial, solid, Bezier spline and piecewise
 * linear. They are built directly, from a ProfileRecord, or from a selection that names a built-in
 * or custom record. Many comparisons are exact, so the loops written out here must round in the
 * same order as the classes do. Further tests cover which records are refused, how hardness
 * depends on the brush size, and equality and cloning.
 */
#include "Components/PaintCore/Brushes/BrushProfiles.h"

#include <memory>

#include <gtest/gtest.h>

#include "Components/PaintCore/Brushes/LinearProfile.h"
#include "Components/PaintCore/Brushes/Poly1D.h"
#include "Components/PaintCore/Brushes/SolidProfile.h"
#include "Components/PaintCore/Brushes/SplineProfile.h"

namespace {

/// Holds a function made without a reference.
struct Held {
    // Takes the first reference on a function that comes without one, and the destructor's release
    // ends it. Refused creations are held too, so both calls also receive null.
    explicit Held(GenericFunction* f) : f_(f) { refResource(f_); }
    ~Held() { unrefResource(f_); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    GenericFunction* operator->() const { return f_; }
    GenericFunction* get() const { return f_; }
    GenericFunction* f_;
};

ProfileSelection builtIn(int index) {
    ProfileSelection s;
    s.index = index;
    return s;
}

} // namespace

TEST(BrushProfiles, ValuesOfTheKinds) {
    struct Case {
        const char* what;
        GenericFunction* f;
        float x, expected, tolerance;
    };
    Held profile0(createProfileFromSelection(builtIn(0), 0));
    Held profile1(createProfileFromSelection(builtIn(1), 0));
    Held profile7(createProfileFromSelection(builtIn(7), 0));
    Held empty(new Poly1D());
    Held line(new Poly1D(2, 3));
    Held solid1(new SolidProfile(1.0f));
    Held solid09(new SolidProfile(0.9f));
    Held noSpline(new SplineProfile(0, nullptr));
    Held noLine(new LinearProfile(0, nullptr));
    // A tolerance of 0 asks for the exact float. Profile 0 is 1 + 1.42525x² - 7.01x³ + 4.587x⁴,
    // which gives 0.00225 at the rim and 0.76675 at 0.5. The comb falls from 1 at 0.05 to 0 at
    // 0.1, hence 0.5 halfway between them.
    const Case cases[] = {
        {"profile 0 at the centre", profile0.get(), 0, 1, 0},
        {"profile 0 at the rim", profile0.get(), 1, 0.00225f, 2e-6f},
        {"profile 0 midway", profile0.get(), 0.5f, 1 + 1.42525f / 4 - 7.01f / 8 + 4.587f / 16, 1e-6f},
        {"empty polynomial", empty.get(), 0.3f, 0, 0},
        {"Poly1D(2, 3) at 0", line.get(), 0, 2, 0},
        {"Poly1D(2, 3) at 1", line.get(), 1, 5, 0},
        {"solid 1 anywhere", solid1.get(), 0.999f, 1, 0},
        {"solid 1 at the rim", solid1.get(), 1, 1, 0},
        {"solid 0.9 at its hardness", solid09.get(), 0.9f, 1, 0},
        {"solid 0.9 at the rim", solid09.get(), 1, 0, 1e-5f},
        {"spline 1 at 0", profile1.get(), 0, 1, 1e-6f},
        {"spline 1 at 1", profile1.get(), 1, 0, 0},
        {"empty spline", noSpline.get(), 0.4f, 0, 0},
        {"comb at 0.05", profile7.get(), 0.05f, 1, 0},
        {"comb at 0.075", profile7.get(), 0.075f, 0.5f, 1e-5f},
        {"comb at 0.1", profile7.get(), 0.1f, 0, 0},
        {"comb beyond the last point", profile7.get(), 1.5f, 0, 0},
        {"empty linear", noLine.get(), 0.5f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.f->value(c.x), c.expected, c.tolerance);
        // The double overload must agree exactly with the float one for the same argument.
        EXPECT_EQ(c.f->value(double(c.x)), c.f->value(c.x));
    }
    // The degree is one less than the number of coefficients, so a polynomial without any reports
    // -1.
    EXPECT_EQ(static_cast<Poly1D*>(empty.get())->degree(), -1);
    EXPECT_EQ(static_cast<Poly1D*>(line.get())->degree(), 1);
    EXPECT_TRUE(solid1->isSolid());
    EXPECT_FALSE(profile0->isSolid());
}

TEST(BrushProfiles, PolynomialIsHornerInSinglePrecision) {
    const float c[8] = {0.5f, -1.25f, 3.1f, -0.7f, 0.33f, 0.125f, -2.5f, 1.75f};
    Poly1D p(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    for (float x : {0.1f, 0.37f, 0.5f, 0.99f, 1.3f}) {
        // Runs from the highest coefficient down and adds c[0] last. With coefficients 2 and 3 at
        // x = 1, b becomes 1 x (3 + 0) = 3 and the value 5. Summing separate powers would round
        // differently and break the exact comparison.
        float b = 0.0f;
        for (int j = 7; j >= 1; --j)
            b = x * (c[j] + b);
        EXPECT_EQ(p.value(x), c[0] + b) << x;
    }
    // An update with one coefficient must drop the seven higher ones; the result is the constant 4
    // at degree 0.
    p.update(4);
    EXPECT_EQ(p.degree(), 0);
    EXPECT_EQ(p.value(0.75f), 4.0f);
}

TEST(BrushProfiles, SplineBinomialsAndValues) {
    // Six points: C(6, k) for k = 0..5, and the Bezier sum over the y
    // values with a final control value 0.
    const ProfileRecord r = builtInProfile(1);
    SplineProfile s(r.count, r.values);
    const float expected[6] = {1, 6, 15, 20, 15, 6};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(s.binomial(k), expected[k]) << k;
    // Six points give a curve of degree 6 whose seventh control value is 0, so that term is left
    // out of the sum. Each remaining term has a factor 1 - t, which is why the spline is exactly 0
    // at t = 1. The powers are multiplied up one factor at a time to reproduce the rounding.
    for (float t : {0.1f, 0.5f, 0.8f}) {
        float sum = 0.0f;
        for (int k = 0; k < 6; ++k) {
            float term = expected[k];
            for (int i = 0; i < k; ++i)
                term *= t;
            for (int i = 0; i < 6 - k; ++i)
                term *= 1.0f - t;
            sum += term * r.values[2 * k + 1];
        }
        EXPECT_EQ(s.value(t), sum) << t;
    }
}

// The mean radius scales the stored hardness: 0.9 is halved to 0.45 at radius 0 and kept whole at
// 255, while 0.5 at 127.5 becomes 0.5 x 0.9 = 0.45.
TEST(BrushProfiles, SolidHardnessFollowsTheBrushSize) {
    ProfileRecord r;
    r.kind = 1;
    r.count = 1;
    const struct {
        float v, meanRadius, hardness;
    } cases[] = {{0.9f, 0, 0.45f}, {0.9f, 255, 0.9f}, {0.99f, 0, 0.99f * 0.875f}, {0.5f, 127.5f, 0.5f * (0.1f + 0.8f)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " at " << c.meanRadius);
        r.values[0] = c.v;
        Held f(createProfile(r, c.meanRadius));
        ASSERT_NE(f.get(), nullptr);
        EXPECT_NEAR(static_cast<SolidProfile*>(f.get())->hardness(), c.hardness, 1e-6);
    }
}

TEST(BrushProfiles, CreateProfileRefusals) {
    // The cases sit on both sides of each limit: 8 coefficients for kind 0, a single value for
    // kind 1, and 31 points for kinds 2 and 3, since 31 (x, y) pairs fill the 62 values. Unknown
    // kinds and negative counts give null.
    const struct {
        int kind, count;
        bool made;
    } cases[] = {{0, 8, true},  {0, 9, false}, {1, 1, true},   {1, 2, false}, {2, 31, true},
                 {2, 32, false}, {3, 31, true}, {3, 32, false}, {4, 1, false}, {-1, 0, false},
                 {0, -1, false}, {3, -5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " count " << c.count);
        ProfileRecord r;
        r.kind = c.kind;
        r.count = c.count;
        // Fills the whole record whatever the count, so a refusal can come only from the kind or
        // the count.
        for (int i = 0; i < 62; ++i)
            r.values[i] = 0.5f + float(i) * 0.01f;
        Held f(createProfile(r, 10));
        EXPECT_EQ(f.get() != nullptr, c.made);
    }
    Held none(createProfileFromSelection(builtIn(9), 10));
    EXPECT_EQ(none.get(), nullptr);
    Held negative(createProfileFromSelection(builtIn(-1), 10));
    EXPECT_EQ(negative.get(), nullptr);
    // Index 8 selects the record carried in the selection itself. The values left unset are relied
    // on to be 0, making the points (0, 1) and (1, 0), so 0.25 gives 0.75.
    ProfileSelection custom;
    custom.index = 8;
    custom.custom.kind = 3;
    custom.custom.count = 2;
    custom.custom.values[1] = 1.0f;
    custom.custom.values[2] = 1.0f;
    Held ramp(createProfileFromSelection(custom, 10));
    ASSERT_NE(ramp.get(), nullptr);
    EXPECT_FLOAT_EQ(ramp->value(0.25f), 0.75f);
}

TEST(BrushProfiles, EqualityClonesAndKindsNeverEqual) {
    const float points[4] = {0, 1, 1, 0};
    Held a(new Poly1D(1, 2));
    Held b(new Poly1D(1, 2));
    Held c(new Poly1D(1, 2.5f));
    Held solid(new SolidProfile(1));
    Held one(new Poly1D(1)); // the same values as the solid profile
    Held spline(new SplineProfile(2, points));
    Held linear(new LinearProfile(2, points));
    EXPECT_TRUE(a->equals(b.get()));
    EXPECT_FALSE(a->differs(b.get()));
    EXPECT_FALSE(a->equals(c.get()));
    EXPECT_FALSE(one->equals(solid.get()));
    EXPECT_FALSE(solid->equals(one.get()));
    EXPECT_FALSE(spline->equals(linear.get()));
    EXPECT_FALSE(linear->equals(spline.get()));
    EXPECT_FALSE(a->equals(nullptr));
    // Each clone arrives without a reference, like a newly made function, and must match its
    // original in kind, equality and value.
    for (GenericFunction* f : {a.get(), solid.get(), spline.get(), linear.get()}) {
        Held copy(f->clone());
        EXPECT_EQ(copy->classId(), f->classId());
        EXPECT_TRUE(copy->equals(f));
        EXPECT_EQ(copy->value(0.3f), f->value(0.3f));
    }
    // Same y values as the first spline, with the second x moved from 1 to 0.5.
    const float moved[4] = {0, 1, 0.5f, 0};
    Held otherX(new SplineProfile(2, moved));
    EXPECT_FALSE(spline->equals(otherX.get())); // x values take part
}

TEST(BrushProfiles, BuiltInTable) {
    EXPECT_EQ(builtInProfile(0).count, 5);
    EXPECT_EQ(builtInProfile(0).values[3], -7.01f);
    EXPECT_EQ(builtInProfile(1).kind, 2);
    EXPECT_EQ(builtInProfile(4).values[0], 0.99f);
    EXPECT_EQ(builtInProfile(6).count, 11);
    EXPECT_EQ(builtInProfile(7).count, 21);
    // Value 40 is the x of the last of the 21 points, so the comb's table reaches the rim.
    EXPECT_EQ(builtInProfile(7).values[40], 1.0f);
    // An index just past the table yields an empty record instead of reading beyond it.
    EXPECT_EQ(builtInProfile(8), ProfileRecord());
    // A linear record of zero width answers its first point there.
    ProfileRecord r;
    r.kind = 3;
    r.count = 3;
    // Points (0.5, 0.4), (0.5, 0.9) and (1, 0): the first two share an x, so interpolating between
    // them would divide by zero.
    const float v[6] = {0.5f, 0.4f, 0.5f, 0.9f, 1, 0};
    std::copy(v, v + 6, r.values);
    Held f(createProfile(r, 1));
    EXPECT_EQ(f->value(0.5f), 0.4f);
    EXPECT_EQ(f->value(0.25f), 0.0f); // before the first point: the last y
}
