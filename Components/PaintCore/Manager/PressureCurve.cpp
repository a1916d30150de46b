/*
 * Turns raw pen values into a smoothed response through a precomputed power table. Values set
 * before the first map call are kept, and build fills in the rest from the process defaults. Each
 * map call scales the raw value to 0..1, compares it with the threshold, looks up the table and
 * blends in the previous output, so results depend on the order of samples.
 */
#include "Components/PaintCore/Manager/PressureCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

const PressureCurveDefaults& PressureCurveDefaults::instance() {
    static const PressureCurveDefaults defaults = [] {
        PressureCurveDefaults d;
        d.load();
        return d;
    }();
    return defaults;
}

namespace {

// The variable's text read with atof; a text that reads as no number at
// all ("nan", "inf") keeps the built-in value, since every pressure would
// map to it.
void readOverride(const char* name, float& value) {
    if (const char* v = std::getenv(name)) {
        const float read = float(std::atof(v));
        if (std::isfinite(read))
            value = read;
    }
}

} // namespace

void PressureCurveDefaults::load() {
    *this = PressureCurveDefaults();
    readOverride("OXR_PRESSURE_HARDNESS", hardness);
    readOverride("OXR_PRESSURE_THRESHOLD", threshold);
    readOverride("OXR_PRESSURE_SMOOTHNESS", smoothness);
}

PressureCurve::PressureCurve(uint16_t minRaw, uint16_t maxRaw) : minRaw_(minRaw), maxRaw_(maxRaw) {
    (void)PressureCurveDefaults::instance();
}

PressureCurve::~PressureCurve() = default;

int32_t PressureCurve::allocateTable() {
    if (tableAllocated_)
        return 0;
    tableAllocated_ = true;
    // Both ends are fixed from here on, since the flag above lets this run only once; the scale
    // factors below depend on this count.
    count_ = maxRaw_ - minRaw_;
    if (count_ == 0) {
        minRaw_ = 0;
        maxRaw_ = 1024;
        count_ = 1024;
    }
    table_.assign(size_t(count_) + 1, 0.0f);
    countF_ = float(count_);
    invCount_ = 1.0f / float(count_);
    lastIndex_ = float(count_ - 1);
    return count_ - 1;
}

void PressureCurve::setHardness(float h) {
    // The flag matters because the field starts at 0: without it a first call with 0 would return
    // before the table was filled.
    if (h == hardness_ && hardnessSet_)
        return;
    // Written so that not a number takes the default too.
    if (!(h >= 0 && h <= 1))
        h = PressureCurveDefaults::instance().hardness;
    hardness_ = h;
    allocateTable();
    // Hardness 0 gives exponent 0.1, a curve that rises at once; 0.5 gives 2.1 and 1 gives 8.1,
    // which stays low until near full pressure.
    const float p = h * (h * 8) + 0.1f;
    if (count_ == 1) {
        // One raw step has no slope to sample: any pressure is full.
        table_[0] = 1.0f;
    } else {
        // Dividing by count - 1 makes the last sampled entry land on 1, the full response.
        const float step = 1.0f / float(count_ - 1);
        for (int32_t i = 0; i < count_; ++i)
            table_[size_t(i)] = float(std::pow(double(float(i) * step), double(p)));
    }
    hardnessSet_ = true;
}

void PressureCurve::setThreshold(float t) {
    if (t == threshold_ && thresholdSet_)
        return;
    if (!(t >= 0 && t <= 1))
        t = PressureCurveDefaults::instance().threshold;
    threshold_ = t;
    allocateTable();
    const float a = 1.0f / float(count_);
    if (t >= 1 - a)
        t = 1 - a;
    if (t <= 3 * a)
        t = 3 * a;
    threshold_ = t;
    // Stretches the span from threshold to 1 over the whole table; 0.15 gives about 1.18. A count
    // of 3 raises the threshold to 3 * 1/3 = 1, where the division would be by zero.
    thresholdScale_ = t == 1 ? 0.0f : 1.0f / (1.0f - t);
    thresholdSet_ = true;
}

void PressureCurve::setSmoothness(float s) {
    smoothnessSet_ = true;
    if (std::isnan(s))
        s = PressureCurveDefaults::instance().smoothness;
    // At 1 the output would repeat the previous one forever, so the cap leaves each sample some
    // weight.
    if (s >= 0.95f)
        smoothness_ = 0.95f;
    else if (s < 0)
        smoothness_ = 0;
    else
        smoothness_ = s;
}

void PressureCurve::build() {
    allocateTable();
    const PressureCurveDefaults& d = PressureCurveDefaults::instance();
    if (!hardnessSet_)
        setHardness(d.hardness);
    if (!thresholdSet_)
        setThreshold(d.threshold);
    if (!smoothnessSet_)
        setSmoothness(d.smoothness);
    built_ = true;
}

float PressureCurve::map(int32_t raw) {
    ensureBuilt();
    const int32_t v = std::clamp(raw, minRaw_, maxRaw_) - minRaw_;
    const float e = float(v) * invCount_;
    float out;
    if (e >= threshold_) {
        const float s = (e - threshold_) * thresholdScale_;
        // Rounding may carry s a hair past 1: stay on the last entry.
        const int32_t index = std::clamp(int32_t(s * lastIndex_), 0, count_ - 1);
        const float r = table_[size_t(index)];
        // With r at 1 and smoothness 0.2, outputs starting from 0 run 0.8, 0.96, 0.992.
        out = r + (lastOutput_ - r) * smoothness_;
    } else {
        // Below the threshold the response fades instead of dropping at once: with threshold 0.15
        // and smoothness 0.2, 0.8 becomes 0.16, then 0.032, which is cut to 0.
        out = lastOutput_ * smoothness_;
        if (out < threshold_)
            out = 0;
    }
    lastOutput_ = out;
    return out;
}
