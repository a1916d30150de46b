// Throughput of the linear maths and colour conversions against plain loops
// doing the same arithmetic on raw arrays:
//   - 10 million points through a Matrix2d;
//   - a 512 x 512 colour wheel (262,144 conversions) from HSV and back.
// Each library benchmark has a baseline of the same name ending in "Plain";
// compare their items per second.

#include "Components/Base/Utility/ktColorConversion.h"
#include "Components/Base/Utility/ktLinearMatrix.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Changing this also rescales the reported rate correctly, since both point benchmarks size their
// output, loops and item counts from it.
constexpr int pointCount = 10'000'000;
constexpr int wheelSize = 512;

// Built once on first use and shared, so the library loop and its plain twin apply the same
// coefficients.
const ktLinear::Matrix2d& sampleMatrix() {
    static const ktLinear::Matrix2d m = [] {
        ktLinear::Matrix2d r;
        r.translate(12.5, -3.0);
        r.rotate(0.3);
        r.scale(1.25, 0.8);
        return r;
    }();
    return m;
}

const std::vector<ktLinear::Point2d>& samplePoints() {
    static const std::vector<ktLinear::Point2d> points = [] {
        std::vector<ktLinear::Point2d> p(pointCount);
        // Points lie on a grid 4096 wide: i = 5000 gives column 904, row 1, so (226, 0.5).
        for (int i = 0; i < pointCount; ++i)
            p[i] = ktLinear::Point2d(i % 4096 * 0.25, i / 4096 * 0.5);
        return p;
    }();
    return points;
}

void BM_Matrix2dTransformPoints(benchmark::State& state) {
    const ktLinear::Matrix2d& m = sampleMatrix();
    // The first call builds the points. Fetching them before the state loop keeps that work out of
    // the measured time.
    const std::vector<ktLinear::Point2d>& in = samplePoints();
    std::vector<ktLinear::Point2d> out(pointCount);
    for (auto _ : state) {
        for (int i = 0; i < pointCount; ++i)
            m.transformPoint(out[i], in[i]);
        // Nothing reads the results, so these two calls make the compiler treat the buffer as
        // observed. Without them it could drop the stores or the whole loop.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pointCount);
}
BENCHMARK(BM_Matrix2dTransformPoints)->Unit(benchmark::kMillisecond);

void BM_Matrix2dTransformPointsPlain(benchmark::State& state) {
    const ktLinear::Matrix2d& m = sampleMatrix();
    // Local copies let the compiler keep the coefficients in registers. Read through m, they might
    // have to be reloaded after each store, because o also points to doubles.
    const double a = m.a, b = m.b, c = m.c, d = m.d, tx = m.tx, ty = m.ty;
    // Walks the points as one flat run of doubles, which requires Point2d to hold exactly x then y
    // with no padding.
    const double* in = &samplePoints()[0].x;
    std::vector<double> out(2 * static_cast<size_t>(pointCount));
    for (auto _ : state) {
        double* o = out.data();
        for (int i = 0; i < pointCount; ++i) {
            const double x = in[2 * i];
            const double y = in[2 * i + 1];
            // b and c are the cross terms: c carries y into the new x, b carries x into the new y.
            o[2 * i] = a * x + c * y + tx;
            o[2 * i + 1] = b * x + d * y + ty;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pointCount);
}
BENCHMARK(BM_Matrix2dTransformPointsPlain)->Unit(benchmark::kMillisecond);

// The wheel: hue is the angle about the centre, saturation the distance from
// it (1 at the rim and beyond), value 1.
const std::vector<ktLinear::Point3f>& wheelHSV() {
    static const std::vector<ktLinear::Point3f> hsv = [] {
        std::vector<ktLinear::Point3f> w;
        w.reserve(wheelSize * wheelSize);
        // 255.5 falls between pixels, so dx and dy are never zero and atan2 never sees (0, 0).
        const double centre = (wheelSize - 1) * 0.5;
        for (int y = 0; y < wheelSize; ++y) {
            for (int x = 0; x < wheelSize; ++x) {
                const double dx = x - centre;
                const double dy = y - centre;
                double hue = ktLinear::radiansToDegrees(std::atan2(dy, dx));
                // atan2 covers -180 to 180 degrees, so the negative half is shifted up: dx = 0.5,
                // dy = -0.5 gives -45, stored as 315. Hues end up from 0 to just under 360.
                if (hue < 0.0)
                    hue += 360.0;
                // The corner pixel is about 361.3 from the centre, which gives 1.41 and is cut to
                // 1 below.
                const double s = std::sqrt(dx * dx + dy * dy) / (wheelSize * 0.5);
                w.emplace_back(hue, s > 1.0 ? 1.0 : s, 1.0);
            }
        }
        return w;
    }();
    return hsv;
}

// Derived from wheelHSV() by the library's own conversion, so both benchmarks of the reverse
// direction read identical colours.
const std::vector<ktColor>& wheelRGB() {
    static const std::vector<ktColor> rgb = [] {
        std::vector<ktColor> c;
        c.reserve(wheelHSV().size());
        for (const ktLinear::Point3f& hsv : wheelHSV())
            c.push_back(colorFromHSV(hsv));
        return c;
    }();
    return rgb;
}

void BM_ColorWheelFromHSV(benchmark::State& state) {
    const std::vector<ktLinear::Point3f>& in = wheelHSV();
    std::vector<ktColor> out(in.size());
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = colorFromHSV(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_ColorWheelFromHSV)->Unit(benchmark::kMicrosecond);

// The textbook sector formula on raw floats: no tolerance, no clamp.
void BM_ColorWheelFromHSVPlain(benchmark::State& state) {
    const std::vector<ktLinear::Point3f>& in = wheelHSV();
    std::vector<float> out(4 * in.size());
    for (auto _ : state) {
        float* o = out.data();
        for (size_t k = 0; k < in.size(); ++k) {
            const float h = in[k].x / 60.0f;
            const float s = in[k].y;
            const float v = in[k].z;
            // Truncation equals floor here because wheel hues are never negative. Hue 90,
            // saturation 0.5, value 1 gives h = 1.5, sector 1, f = 0.5, p = 0.5, q = t = 0.75,
            // hence (0.75, 1, 0.5).
            const int i = static_cast<int>(h);
            const float f = h - static_cast<float>(i);
            const float p = v * (1.0f - s);
            const float q = v * (1.0f - s * f);
            const float t = v * (1.0f - s * (1.0f - f));
            float r, g, b;
            switch (i % 6) {
            case 0:
                r = v, g = t, b = p;
                break;
            case 1:
                r = q, g = v, b = p;
                break;
            case 2:
                r = p, g = v, b = t;
                break;
            case 3:
                r = p, g = q, b = v;
                break;
            case 4:
                r = t, g = p, b = v;
                break;
            // Sector 5. Being the default, it also leaves r, g and b assigned on every path.
            default:
                r = v, g = p, b = q;
                break;
            }
            o[4 * k] = r;
            o[4 * k + 1] = g;
            o[4 * k + 2] = b;
            o[4 * k + 3] = 1.0f;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_ColorWheelFromHSVPlain)->Unit(benchmark::kMicrosecond);

void BM_ColorWheelToHSV(benchmark::State& state) {
    const std::vector<ktColor>& in = wheelRGB();
    std::vector<ktLinear::Point3f> out(in.size());
    for (auto _ : state) {
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = colorToHSV(in[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_ColorWheelToHSV)->Unit(benchmark::kMicrosecond);

// The textbook hexcone formula on raw floats: exact comparisons, no
// remembered hue.
void BM_ColorWheelToHSVPlain(benchmark::State& state) {
    const std::vector<ktColor>& in = wheelRGB();
    std::vector<float> out(3 * in.size());
    for (auto _ : state) {
        float* o = out.data();
        for (size_t k = 0; k < in.size(); ++k) {
            const float r = in[k].red, g = in[k].green, b = in[k].blue;
            const float max = r > g ? (r > b ? r : b) : (g > b ? g : b);
            const float min = r < g ? (r < b ? r : b) : (g < b ? g : b);
            const float d = max - min;
            float h = 0.0f;
            // Greys have no spread between channels: hue stays 0 and the division by d is avoided.
            if (d > 0.0f) {
                // Exact equality works because max is a copy of one channel. On a red and green
                // tie either branch gives 60 degrees.
                if (max == r)
                    h = (g - b) / d;
                else if (max == g)
                    h = 2.0f + (b - r) / d;
                else
                    h = 4.0f + (r - g) / d;
                h *= 60.0f;
                // Only the red branch can go negative: (1, 0, 0.5) gives -0.5, so -30, which
                // becomes 330.
                if (h < 0.0f)
                    h += 360.0f;
            }
            o[3 * k] = h;
            // The guard gives black a saturation of 0 instead of dividing by zero. For (0.75, 1,
            // 0.5), d / max is 0.5 and the hue is 90.
            o[3 * k + 1] = max > 0.0f ? d / max : 0.0f;
            o[3 * k + 2] = max;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_ColorWheelToHSVPlain)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
