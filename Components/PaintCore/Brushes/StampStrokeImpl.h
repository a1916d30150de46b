#pragma once

#include <cstdint>

#include "Components/PaintCore/Brushes/Poly1D.h"
#include "Components/PaintCore/Brushes/StrokeImpl.h"
#include "Components/PaintCore/PaintOps/XYStream.h"

class Interpolate2D;
class Stamp;

/// One stamp's record in the stamp log.
struct StampLogRecord {
    float x, y, radius, opacity;
};

/// Receives the stamp log: count records.
using StampLogCallback = void (*)(int32_t count, const StampLogRecord* records);

/// Turns the points of a stroke into stamps: each point goes to the
/// interpolator, which walks the path in steps of the stamp spacing; at each
/// step the stamp takes the values interpolated along the segment (radius,
/// opacity, rotation, aspect), the stroke's random variation and, when
/// asked, the direction of the stroke, and the paint operations deposit one
/// stamp there (they pull the positions through this object's XYStream
/// side). The stamp is driven itself, not a copy, so the paint manager's
/// stamp follows the stroke.
///
/// Spacing (computeSpacing): a fraction of the radius (times aspect squared
/// for flattened stamps) that grows from 37.5 % for tiny stamps to 30 % of
/// the diameter from radius 20 on, times spacingScale, never below 0.125
/// pixel; spacing noise moves it at random by up to the noise fraction.
///
/// All random draws come from the paint core's shared generator.
/// Ownership: holds one reference on the stamp and the interpolator; the
/// stroke and the paint operations are not owned.
/// Threads: the UI thread; the stroke settings are process-wide.
class StampStrokeImpl : public StrokeImpl, public XYStream {
public:
    static constexpr int32_t kStampLogCapacity = 4096;

    StampStrokeImpl(Stroke* stroke, PaintOps* paintOps, Stamp* stamp, Interpolate2D* interpolator,
                    float spacingScale);
    ~StampStrokeImpl() override;

    int processPoints() override;
    /// The stroke has ended: stamps along what the interpolator still held
    /// back of the path (see `Interpolate2D::finish`).
    int finishPath();
    /// The next stamp position (for the paint operations).
    bool next(float* position) override;

    void setStampLog(StampLogCallback callback) { stampLogCallback_ = callback; }
    /// Recomputes the spacing from the stamp (kept while spacing noise is on
    /// and a spacing exists).
    void computeSpacing(const Stamp& stamp);

    float spacing() const { return spacing_; }
    void setSpacing(float spacing) { spacing_ = spacing; }
    float baseRotation() const { return baseRotation_; }
    bool pointsMode() const { return pointsMode_ != 0; }
    Stamp* stamp() const { return stamp_; }

private:
    struct Channel {
        float current = 0;
        bool varies = true;
        Poly1D ramp;
    };

    int consumePoint(int32_t index);
    void logStamp(float x, float y);
    void flushLog();

    Stamp* stamp_;
    Interpolate2D* interpolator_;
    int32_t pointsMode_ = 0;
    Channel radius_;
    Channel opacity_;
    Channel rotation_;
    Channel aspect_;
    /// The last values of radius and opacity before any jitter: the base of
    /// the jitter of a stamp whose channel does not vary.
    float radiusBase_ = 0;
    float opacityBase_ = 0;
    float* tTarget_ = nullptr;
    float t_ = 0.001f;
    float spacing_ = 0;
    float smudgeAnchor_[2] = {0, 0};
    float baseRotation_ = 0;
    StampLogCallback stampLogCallback_ = nullptr;
    int32_t stampLogCount_ = 0;
    StampLogRecord* stampLogBuffer_ = nullptr;
};

// Process-wide stroke settings; the paint manager sets them before each
// stroke and they keep their values until set again.

/// spacingNoise: fraction of the spacing the spacing may move by;
/// rotationJitter: degrees either way; opacityJitter, radiusJitter: 20 takes
/// up to the whole value away; rotateToStroke: stamps turn with the stroke
/// (the low byte counts). All 0 at start.
void setStrokeVariation(double spacingNoise, double rotationJitter, double opacityJitter,
                        double radiusJitter, int rotateToStroke);
/// Set while the stamp paints with the layer's own pixels (smudging): the
/// source offset follows the stroke one pixel back.
void setSmudgeMode(int32_t mode);
/// The spacing factor of the last stamp stroke made (1 at start).
double strokeSpacingScale();
/// Seeds the paint core's generator and forgets the last spread value, so
/// that a stroke replayed after the same seed repeats its stamps. (Its
/// pixels repeat when the paint operations' dither restarts too:
/// Pixel::resetPixelDitherState.)
void seedStrokeRandomness(uint32_t seed);

/// A value of the paint core's generator that differs from the previous
/// one this returned by at least 8191.
int32_t spreadRandom();
/// Two draws of the generator as one value 0..65535, the first the high
/// byte.
int32_t rand16();
