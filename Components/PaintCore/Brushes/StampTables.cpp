/*
 * Precomputes the lookup tables behind the stamp images and answers small queries against them.
 * They live in one static object that buildStampTables fills once; until then they hold zeros, so
 * fastSqrt and profileTableIndex need that call first. profileLutSize is plain arithmetic and
 * reads no table.
 */
#include "Components/PaintCore/Brushes/StampTables.h"

#include <algorithm>
#include <bit>
#include <cmath>

using namespace StampTables;

namespace {

struct Tables {
    bool built = false;
    uint32_t mantissas[4096];
    uint16_t distances[kDistanceSide * kDistanceSide];
    float scales[kOpacityRows];
    int32_t opacityMap[101];
};

Tables tables;

/// 1/255.5 and 1/24 as the floats they are.
constexpr float kInverseCellSpan = 0.003913894295692444f;
constexpr float kScaleStep = 0.0416666679f;
constexpr float kUnitsPerPixel = 16.058825f;

void buildMantissas() {
    for (int32_t i = 0; i < 2048; ++i) {
        const float m = 1.0f + float(i) / 2048.0f;
        tables.mantissas[i] = std::bit_cast<uint32_t>(std::sqrt(m)) & 0x7fffffu;
        // 2m lies in [2, 4), so its root stays in [1, 2) like that of m, and the 23 mantissa bits
        // alone describe it.
        tables.mantissas[2048 + i] = std::bit_cast<uint32_t>(std::sqrt(2.0f * m)) & 0x7fffffu;
    }
}

void buildDistances() {
    for (int32_t i = 0; i < kDistanceSide; ++i) {
        const int32_t dy = i - kDistanceCentre;
        for (int32_t j = 0; j < kDistanceSide; ++j) {
            const int32_t dx = j - kDistanceCentre;
            // One cell is about 16.03 units: 255 cells away gives 4087, while 256 gives 4103 and
            // is capped, so the last row and column are all outside.
            const float d = std::sqrt(float(dx * dx + dy * dy)) * kInverseCellSpan * 4095.0f;
            const float rounded = std::nearbyint(d); // ties to even
            tables.distances[i * kDistanceSide + j] =
                uint16_t(std::min(rounded, float(kOutside)));
        }
    }
}

void buildOpacityScales() {
    for (int32_t t = 0; t < kOpacityRows; ++t)
        tables.scales[t] = (std::pow(10.0f, float(t) * kScaleStep) - 1.0f) * (1.0f / 9.0f);
}

void buildOpacityMap() {
    const float* scale = tables.scales;
    int32_t j = 1;
    for (int32_t p = 0; p <= 100; ++p) {
        const float b = float(p) * 0.01f;
        // b only grows, so j never goes back. For 50 %, scales 17 and 18 are about 0.457 and
        // 0.514, and the nearer, 18, is taken.
        while (j < kOpacityRows - 1 && scale[j] < b)
            ++j;
        tables.opacityMap[p] = scale[j] - b > b - scale[j - 1] ? j - 1 : j;
    }
}

} // namespace

void buildStampTables() {
    if (tables.built)
        return;
    buildMantissas();
    buildDistances();
    // Must precede the opacity map, which searches these scales.
    buildOpacityScales();
    buildOpacityMap();
    tables.built = true;
}

float fastSqrt(float x) {
    if (x < 0.0f)
        return x;
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const int32_t e = int32_t((bits >> 23) & 0xff);
    // An even power of two (odd biased exponent) takes the first half of the
    // table, an odd one the second (sqrt of 2 m).
    const uint32_t index = ((uint32_t(~e) & 1u) << 11) | ((bits >> 12) & 0x7ffu);
    // For x = 2, e is 128: entry 2048 and exponent 127 give about 1.414.
    const int32_t exponent = ((e - 127) >> 1) + 127; // floor of the half
    return std::bit_cast<float>((uint32_t(exponent) << 23) | tables.mantissas[index]);
}

int32_t profileTableIndex(float opacity) {
    const float percent = opacity * 100.0f + 0.5f;
    // Negative opacities and NaN end at 0 percent, values above 1 at 100.
    const int32_t p = percent > 0.0f ? std::min(int32_t(percent), 100) : 0;
    return tables.opacityMap[p];
}

int32_t profileLutSize(float radius) {
    // Radius 56 gives 899, while 56.5 is first raised to 57 and gives 915.
    const float units =
        radius <= kSmallStampLimit ? radius * kUnitsPerPixel : std::ceil(radius) * kUnitsPerPixel;
    // Far beyond any table; kept inside int so that callers can clamp it.
    if (!(units < 2.0e9f))
        return units < 0.0f ? 0 : 2000000000;
    return int32_t(units);
}

const uint16_t* stampDistanceTable() {
    return tables.distances;
}

const uint32_t* sqrtMantissaTable() {
    return tables.mantissas;
}

const float* opacityScales() {
    return tables.scales;
}

const int32_t* opacityToTableMap() {
    return tables.opacityMap;
}
