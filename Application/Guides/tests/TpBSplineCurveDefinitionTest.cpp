#include "Application/Guides/TpBSplineCurveDefinition.h"

#include "Application/Guides/TpFrenchCurveDataProviders.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Base/OS/ktLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

struct Shapes {
    TpFrenchCurve1DataProvider one;
    TpFrenchCurve2DataProvider two;
    TpFrenchCurve3DataProvider three;
};

// The outline sampled at count + 1 evenly spaced parameters over its domain:
// (x, y) of sample i at [2 i].
std::vector<double> outlineSamples(TpBSplineCurveDefinition& d, int count) {
    double domain[2] = {0, 0};
    (void)ag_domain(d.spline(), domain);
    std::vector<double> samples(size_t(count + 1) * 2);
    for (int i = 0; i <= count; ++i) {
        const double t = domain[0] + (domain[1] - domain[0]) * i / count;
        double P[3] = {0, 0, 0}, T[3] = {0, 0, 0};
        (void)ag_eval_deriv(t, d.spline(), P, T);
        samples[size_t(i) * 2] = P[0];
        samples[size_t(i) * 2 + 1] = P[1];
    }
    return samples;
}

double nearestOnSamples(const std::vector<double>& samples, double x, double y) {
    double best = std::numeric_limits<double>::max();
    for (size_t i = 0; i < samples.size(); i += 2)
        best = std::min(best, std::hypot(samples[i] - x, samples[i + 1] - y));
    return best;
}

} // namespace

TEST(TpBSplineCurveDefinition, EachShapeBuildsAClosedCubicOutlineOfItsBox) {
    struct Case {
        int shape;
        int points, spans;
        float width, height;
        const char16_t* image;
        float pixelsPerUnit;
    };
    const Case cases[] = {
        {1, 65, 62, 55.4902f, 19.9266f, u"french_curve_1.png", 30.55355f},
        {2, 59, 56, 70.2708f, 33.8238f, u"french_curve_2.png", 18.0f},
        {3, 92, 89, 69.9108f, 40.7566f, u"french_curve_3.png", 14.938154f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        Shapes shapes;
        TpBSplineDataProvider* providers[] = {&shapes.one, &shapes.two, &shapes.three};
        TpBSplineDataProvider& p = *providers[c.shape - 1];
        EXPECT_EQ(p.controlPointCount(), c.points);
        EXPECT_EQ(p.degree(), 3);
        EXPECT_EQ(p.dimension(), 2);
        const double* first = p.controlPoints();
        const double* last = first + 3 * (c.points - 1);
        EXPECT_EQ(first[0], last[0]);
        EXPECT_EQ(first[1], last[1]);
        TpBSplineCurveDefinition d;
        d.setShape(&p);
        ASSERT_NE(d.spline(), nullptr);
        double domain[2] = {-1, -1};
        ASSERT_EQ(ag_domain(d.spline(), domain), 0);
        EXPECT_EQ(domain[0], 0.0);
        EXPECT_EQ(domain[1], double(c.spans));
        EXPECT_NEAR(d.width(), c.width, 1e-4);
        EXPECT_NEAR(d.height(), c.height, 1e-4);
        EXPECT_EQ(d.scale(), 12.0f);
        EXPECT_EQ(d.rotation(), 0.0f);
        EXPECT_EQ(std::u16string(d.imageName().asWChar()), c.image);
        EXPECT_EQ(d.texturePixelsPerUnit(), c.pixelsPerUnit);
        for (bool coarse : {false, true}) {
            std::vector<ICurveDefinition::CurvePoint> samples;
            d.samplePoints(samples, 0.0f, coarse);
            ASSERT_EQ(samples.size(), coarse ? 101u : 201u);
            EXPECT_NEAR(samples.front().x, samples.back().x, 1e-3);
            EXPECT_NEAR(samples.front().y, samples.back().y, 1e-3);
            // Scaled by 12: the first sample is 12 times the first point.
            EXPECT_NEAR(samples.front().x, 12.0 * first[0], 1e-3);
            EXPECT_NEAR(samples.front().y, 12.0 * first[1], 1e-3);
        }
    }
}

TEST(TpBSplineCurveDefinition, ANewShapeKeepsTheOnScreenHeightAndTheRotation) {
    Shapes shapes;
    TpBSplineCurveDefinition d;
    d.setShape(&shapes.two);
    ASSERT_TRUE(d.setRotation(0.5f));
    d.setShape(&shapes.three);
    EXPECT_NEAR(d.scale(), 9.95877f, 1e-4);
    EXPECT_NEAR(d.height() * d.scale(), 33.8238f * 12.0f, 1e-2);
    EXPECT_EQ(d.rotation(), 0.5f);
    // The spline is turned with it: its first sample is the first control
    // point scaled and turned.
    std::vector<ICurveDefinition::CurvePoint> samples;
    d.samplePoints(samples, 0.0f, true);
    const double* p = shapes.three.controlPoints();
    const double s = d.scale(), r = 0.5;
    EXPECT_NEAR(samples[0].x, s * (p[0] * std::cos(r) - p[1] * std::sin(r)), 1e-3);
    EXPECT_NEAR(samples[0].y, s * (p[0] * std::sin(r) + p[1] * std::cos(r)), 1e-3);
}

// The guides' channel of the log, kept while it lives.
class GuidesLog : public ktLogWriter {
public:
    GuidesLog() {
        setConsoleLogWriter(this);
        ktLog::enableLogging();
        ktLog::enableChannel("Guides");
    }
    ~GuidesLog() override {
        ktLog::disableChannel("Guides");
        ktLog::disableLogging();
        setConsoleLogWriter(nullptr);
    }
    void write(const char*, const char* format, va_list arguments) override
        __attribute__((format(printf, 3, 0))) {
        char line[256];
        std::vsnprintf(line, sizeof line, format, arguments);
        said += line;
    }
    void writeW(const char*, const char16_t*, va_list) override {}

    std::string said;
};

TEST(TpBSplineCurveDefinition, StepsUnderTheThresholdsAreRefusedWithAMessage) {
    Shapes shapes;
    TpBSplineCurveDefinition d;
    d.setShape(&shapes.two);
    testing::internal::CaptureStdout();
    std::string said;
    {
        GuidesLog log;
        EXPECT_FALSE(d.setScale(12.01f));
        EXPECT_FALSE(d.setRotation(0.01f));
        said = log.said;
    }
    // In the log, not on the painter's console.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(said.find("skip scale within 0.0"), std::string::npos) << said;
    EXPECT_NE(said.find("skip rotate within 0.010000.\n"), std::string::npos) << said;
    EXPECT_EQ(d.scale(), 12.0f);
    EXPECT_EQ(d.rotation(), 0.0f);
    EXPECT_TRUE(d.setScale(12.5f));
    EXPECT_TRUE(d.setScale(12.01f));
    testing::internal::CaptureStdout();
    const bool reset = d.resetScale();
    (void)testing::internal::GetCapturedStdout();
    EXPECT_FALSE(reset) << "12.01 is within 0.02 of 12";
    EXPECT_EQ(d.scale(), 12.01f);
}

TEST(TpBSplineCurveDefinition, AFullTurnIsAppliedAsGivenAndEachShapeKeepsItsMirror) {
    Shapes shapes;
    TpBSplineCurveDefinition d;
    d.setShape(&shapes.one);
    std::vector<ICurveDefinition::CurvePoint> plain;
    d.samplePoints(plain, 0.0f, true);
    ASSERT_TRUE(d.setRotation(6.28f));
    EXPECT_EQ(d.rotation(), 6.28f);
    std::vector<ICurveDefinition::CurvePoint> turned;
    d.samplePoints(turned, 0.0f, true);
    const double r = 6.28;
    EXPECT_NEAR(turned[10].x, plain[10].x * std::cos(r) - plain[10].y * std::sin(r), 1e-3);
    EXPECT_NEAR(turned[10].y, plain[10].x * std::sin(r) + plain[10].y * std::cos(r), 1e-3);
    ASSERT_TRUE(d.resetRotation());

    d.flip();
    EXPECT_TRUE(d.isFlipped());
    d.setShape(&shapes.two);
    EXPECT_FALSE(d.isFlipped());
    d.setShape(&shapes.one);
    EXPECT_TRUE(d.isFlipped());
    std::vector<ICurveDefinition::CurvePoint> mirrored;
    d.samplePoints(mirrored, 0.0f, true);
    // Across the shape's own vertical axis: x turns sign.
    for (size_t i : {size_t(0), size_t(37), size_t(80)}) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(mirrored[i].x, -plain[i].x, 2e-2);
        EXPECT_NEAR(mirrored[i].y, plain[i].y, 2e-2);
    }
}

TEST(TpBSplineCurveDefinition, SnappingFindsTheNearestPointOfTheOutline) {
    Shapes shapes;
    TpBSplineCurveDefinition d;
    d.setShape(&shapes.two);
    // Sampled once: snapping never changes the outline.
    const std::vector<double> samples = outlineSamples(d, 100000);
    std::mt19937 rng(7u);
    std::uniform_real_distribution<double> near(-500.0, 500.0), far(-5000.0, 5000.0);
    for (int i = 0; i < 40; ++i) {
        const double qx = i % 2 ? far(rng) : near(rng), qy = i % 2 ? far(rng) : near(rng) / 2;
        SCOPED_TRACE(testing::Message() << qx << ", " << qy);
        float x = float(qx), y = float(qy);
        ASSERT_TRUE(d.snapPoint(x, y, 0.0f));
        const double found = std::hypot(x - qx, y - qy);
        // No sampled outline point is nearer (float rounding aside), and
        // the snapped point lies on the outline.
        EXPECT_LE(found, nearestOnSamples(samples, qx, qy) + 1e-3 * (1.0 + found * 1e-3));
        EXPECT_LT(nearestOnSamples(samples, x, y), 0.05);
    }
    // An offset moves the snapped point to the outline's left.
    float x = 0.0f, y = 1000.0f, ox = 0.0f, oy = 1000.0f;
    ASSERT_TRUE(d.snapPoint(x, y, 0.0f));
    ASSERT_TRUE(d.snapPoint(ox, oy, 10.0f));
    EXPECT_NEAR(std::hypot(ox - x, oy - y), 10.0, 1e-3);
    // A point the projection cannot take stays as it was.
    float nx = std::numeric_limits<float>::quiet_NaN(), ny = 3.0f;
    EXPECT_FALSE(d.snapPoint(nx, ny, 0.0f));
    EXPECT_TRUE(std::isnan(nx));
    EXPECT_EQ(ny, 3.0f);
}

// A pen point 96 pixels inside the third outline, close to the centre of
// curvature of the part nearest to it: there the nearest point moves about
// thirty times as far as the pen point does, so the float pen position the
// program holds snaps 1.8e-4 pixel away from where the unrounded position
// would. The snap must be the nearest point to the float position itself.
TEST(TpBSplineCurveDefinition, APointNearTheCentreOfCurvatureSnapsFromItsOwnFloatPosition) {
    Shapes shapes;
    TpBSplineCurveDefinition d;
    d.setShape(&shapes.three);
    ASSERT_FLOAT_EQ(d.scale(), 12.0f);
    const double px = 228.032339, py = 132.832774;
    float x = float(px), y = float(py);
    const double qx = x, qy = y;
    ASSERT_TRUE(d.snapPoint(x, y, 0.0f));

    // The nearest outline point found independently: the best of a dense
    // sampling, then bisection on the sign of (C(t) - Q) . C'(t).
    auto nearest = [&](double ax, double ay, double P[3]) {
        double domain[2] = {0, 0};
        (void)ag_domain(d.spline(), domain);
        const int count = 200000;
        const double step = (domain[1] - domain[0]) / count;
        double best = std::numeric_limits<double>::max(), bestT = domain[0];
        for (int i = 0; i <= count; ++i) {
            const double t = domain[0] + step * i;
            double C[3] = {0, 0, 0}, T[3] = {0, 0, 0};
            (void)ag_eval_deriv(t, d.spline(), C, T);
            const double dist = std::hypot(C[0] - ax, C[1] - ay);
            if (dist < best) {
                best = dist;
                bestT = t;
            }
        }
        auto f = [&](double t) {
            double C[3] = {0, 0, 0}, T[3] = {0, 0, 0};
            (void)ag_eval_deriv(t, d.spline(), C, T);
            return (C[0] - ax) * T[0] + (C[1] - ay) * T[1];
        };
        double lo = bestT - step, hi = bestT + step;
        const bool rising = f(hi) > 0;
        for (int i = 0; i < 100; ++i) {
            const double mid = (lo + hi) / 2;
            ((f(mid) > 0) == rising ? hi : lo) = mid;
        }
        double T[3] = {0, 0, 0};
        (void)ag_eval_deriv(lo, d.spline(), P, T);
    };
    double N[3] = {0, 0, 0};
    nearest(qx, qy, N);
    EXPECT_NEAR(std::hypot(N[0] - qx, N[1] - qy), 95.9613724, 1e-6);
    // Float rounding of the answer (half an ulp at 132) and nothing more.
    EXPECT_NEAR(x, N[0], 1e-5);
    EXPECT_NEAR(y, N[1], 1e-5);

    // From the unrounded position the nearest point lies measurably apart.
    double U[3] = {0, 0, 0};
    nearest(px, py, U);
    EXPECT_GT(std::hypot(U[0] - N[0], U[1] - N[1]), 1e-4);
}

TEST(TpBSplineCurveDefinition, HandlesSitOnTheFourSidesOfTheTurnedBox) {
    Shapes shapes;
    TpBSplineCurveDefinition d;
    d.setShape(&shapes.two);
    ICurveDefinition::CurvePoint at90, at180, at0, at270;
    d.handleOffsets(20, at90, at180, at0, at270);
    const float a = 20.0f + 33.8238f / 2 * 12.0f, b = 70.2708f / 2 * 12.0f + 20.0f;
    EXPECT_NEAR(at0.x, b, 1e-2);
    EXPECT_NEAR(at0.y, 0.0f, 1e-2);
    EXPECT_NEAR(at180.x, -b, 1e-2);
    EXPECT_NEAR(at90.y, a, 1e-2);
    EXPECT_NEAR(at270.y, -a, 1e-2);
    ASSERT_TRUE(d.setRotation(float(M_PI / 2)));
    d.handleOffsets(20, at90, at180, at0, at270);
    EXPECT_NEAR(at0.x, 0.0f, 1e-2);
    EXPECT_NEAR(at0.y, b, 1e-2);
}
