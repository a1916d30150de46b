#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/// The shape every pressure curve of the process starts from: built-in
/// values that "OXR_PRESSURE_HARDNESS", "OXR_PRESSURE_THRESHOLD" and
/// "OXR_PRESSURE_SMOOTHNESS" replace (read with atof, unchecked except that
/// a text reading as no finite number keeps the built-in value) when the
/// first curve is made.
struct PressureCurveDefaults {
    float hardness = 0.5f;
    float threshold = 0.15f;
    float smoothness = 0.2f;

    /// The process's defaults, loaded on first use.
    static const PressureCurveDefaults& instance();
    void load();
};

/// Raw pen pressure of one device to a response in 0..1: a power-law table
/// (exponent 8 h^2 + 0.1), a dead zone below the threshold and exponential
/// smoothing of successive samples:
///
///     response
///     1 |                        .
///       |                     .
///       |                 .
///       |           .
///     0 +_____.___________________ raw
///        min  threshold          max
///
/// The table has one entry per raw step (maxRaw - minRaw; an empty range is
/// taken as 0..1024) and is built on first use.
/// Threads: the thread that owns the device.
class PressureCurve {
public:
    PressureCurve(uint16_t minRaw, uint16_t maxRaw);
    ~PressureCurve();
    PressureCurve(const PressureCurve&) = delete;
    PressureCurve& operator=(const PressureCurve&) = delete;

    /// Outside 0..1 (or not a number) the default is used; rebuilds the
    /// table.
    void setHardness(float h);
    /// Outside 0..1 (or not a number) the default; kept within 3 and
    /// count - 1 table steps.
    void setThreshold(float t);
    /// Clamped to 0..0.95; not a number takes the default.
    void setSmoothness(float s);
    /// Sizes the table once; answers count - 1 the first time, else 0.
    int32_t allocateTable();
    /// The defaults for every value not set yet.
    void build();
    void ensureBuilt() {
        if (!built_)
            build();
    }
    /// The response to a raw value, smoothed with the previous response.
    float map(int32_t raw);

    float hardness() const { return hardness_; }
    float threshold() const { return threshold_; }
    float smoothness() const { return smoothness_; }
    float exponent() const { return hardness_ * (hardness_ * 8) + 0.1f; }
    int32_t count() const { return count_; }
    int32_t minRaw() const { return minRaw_; }
    int32_t maxRaw() const { return maxRaw_; }
    float tableAt(int32_t i) const { return table_[std::size_t(i)]; }

private:
    float hardness_ = 0;
    float threshold_ = 0;
    float smoothness_ = 0;
    std::vector<float> table_;
    bool built_ = false;
    bool hardnessSet_ = false;
    bool thresholdSet_ = false;
    bool smoothnessSet_ = false;
    bool tableAllocated_ = false;
    float lastOutput_ = 0;
    int32_t minRaw_;
    int32_t maxRaw_;
    int32_t count_ = 0;
    float lastIndex_ = 0;
    float countF_ = 0;
    float invCount_ = 0;
    float thresholdScale_ = 0;
};
