/*
 * A stroke's points are turned into stamp positions here, with the stamp adjusted for each one.
 * processPoints passes unread points to consumePoint, which feeds the interpolator, prepares a
 * ramp for each channel that changes and hands this object to the paint operations; next then
 * supplies one position at a time and sets the shared stamp for it. Variation, smudge mode and
 * spacing scale are file-wide, so they apply to every stroke alive.
 */
#include "Components/PaintCore/Brushes/StampStrokeImpl.h"

#include <cmath>
#include <cstdlib>
#include <new>

#include "Components/PaintCore/Brushes/Interpolate2D.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/Stroke.h"
#include "Components/PaintCore/Memory/PaintCoreRandom.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"

namespace {

// Each amount takes effect only above 0. Spacing noise is a fraction of the spacing, rotation
// jitter is in degrees, and the opacity and radius jitters are divided by 20 before use.
struct StrokeVariation {
    double spacingNoise = 0;
    double rotationJitter = 0;
    double opacityJitter = 0;
    double radiusJitter = 0;
    int32_t rotateToStroke = 0;
};

StrokeVariation variation;
double spacingScaleSetting = 1.0;
int32_t smudgeModeSetting = 0;
int32_t spreadRandomLast = 0;

// The constants the spacing rule computes with in double, as the floats
// they are.
const double kSmallRadius = double(1.05f);
// The slope takes the percentage from 75 at radius 1.05 to 30 at radius 20: 18.95 x -2.37467 is
// about -45.
const double kSpacingSlope = double(-2.37467f);
const double kPercent = double(0.01f);
constexpr double kInverse15Bit = 3.0518509447574615e-05; // 1 / 32767
constexpr double kInverse16Bit = 1.5259021893143654e-05; // 1 / 65535

/// Quantised stamps turn in steps of 3 degrees.
float roundToThreeDegrees(float a) {
    return std::floor(a * 0.33333334f + 0.5f) * 3.0f;
}

} // namespace

void setStrokeVariation(double spacingNoise, double rotationJitter, double opacityJitter,
                        double radiusJitter, int rotateToStroke) {
    variation.spacingNoise = spacingNoise;
    variation.rotationJitter = rotationJitter;
    variation.opacityJitter = opacityJitter;
    variation.radiusJitter = radiusJitter;
    // Only the low byte counts, so 256 turns the option off.
    variation.rotateToStroke = rotateToStroke & 0xff;
}

void setSmudgeMode(int32_t mode) {
    smudgeModeSetting = mode;
}

double strokeSpacingScale() {
    return spacingScaleSetting;
}

void seedStrokeRandomness(uint32_t seed) {
    seedPaintCoreRand(seed);
    // spreadRandom rejects draws by comparing with its last result, so that must be reset too for
    // a seed to fix the sequence.
    spreadRandomLast = 0;
}

// Redraws until the value lies at least 8191 from the previous one, so successive stamps get
// clearly different angles. After 10000, a draw of 15000 is rejected and 20000 is accepted.
int32_t spreadRandom() {
    int32_t r;
    do {
        r = paintCoreRand();
    } while (std::abs(r - spreadRandomLast) < 8191);
    spreadRandomLast = r;
    return r;
}

// Two draws give the high and low byte, for a range of 0 to 65535. Separate statements fix which
// draw comes first.
int32_t rand16() {
    const int32_t high = paintCoreRand() & 255;
    const int32_t low = paintCoreRand() & 255;
    return (high << 8) | low;
}

StampStrokeImpl::StampStrokeImpl(Stroke* points, PaintOps* ops, Stamp* stamp,
                                 Interpolate2D* interpolator, float spacingScale)
    : StrokeImpl(points, ops), stamp_(stamp), interpolator_(interpolator) {
    // Stored first, because computeSpacing below reads it.
    spacingScaleSetting = double(spacingScale);
    refResource(stamp_);
    refResource(interpolator_);
    if (paintOps && stamp_) {
        (void)paintOps->setStamp(stamp_, nullptr);
        computeSpacing(*stamp_);
        (void)paintOps->setStrokeActive(1, stroke && stroke->radiusFixed,
                                        stroke && stroke->opacityFixed);
        pointsMode_ = paintOps->joinsStamps() ? 1 : 0;
    }
    if (stamp_) {
        radius_.current = radiusBase_ = stamp_->radius();
        opacity_.current = opacityBase_ = stamp_->currentOpacity();
        rotation_.current = stamp_->rotation();
        aspect_.current = stamp_->aspect();
        baseRotation_ = stamp_->rotation();
    }
    tTarget_ = &t_;
    t_ = 0.001f;
}

StampStrokeImpl::~StampStrokeImpl() {
    if (paintOps)
        (void)paintOps->setStrokeActive(0, 0, 0);
    // next turns the stamp away from baseRotation_ under these settings, so the caller's stamp
    // gets its rotation back before the reference is dropped.
    if (stamp_ && (variation.rotateToStroke || variation.rotationJitter > 0))
        stamp_->setRotation(baseRotation_);
    if (stampLogCount_ > 0)
        flushLog();
    delete[] stampLogBuffer_;
    unrefResource(interpolator_);
    unrefResource(stamp_);
}

// The spacing is a percentage of the radius, which a flat stamp first shrinks by its aspect
// squared. Radius 10, aspect 1 and scale 1 give p = 53.75, the factor 6 x 0.03125 + 0.5 = 0.6875,
// so f = 36.95 and a spacing of about 3.7. The result is at least 0.125, so 0 can only mean that a
// new value is wanted.
void StampStrokeImpl::computeSpacing(const Stamp& stamp) {
    // With noise on, a spacing already drawn is kept until next sets it to 0; otherwise each new
    // point would draw again.
    if (variation.spacingNoise > 0 && spacing_ != 0.0f)
        return;
    float r = stamp.radius();
    const float a = stamp.aspect();
    if (a < 1.0f)
        r = r * a * a;
    float p;
    if (double(r) <= kSmallRadius) {
        r = 1.05f;
        p = 75.0f;
    } else if (r >= 20.0f) {
        p = 30.0f;
    } else {
        p = float((double(r) - kSmallRadius) * kSpacingSlope + 75.0);
    }
    float f = float(spacingScaleSetting) * p;
    if (r < 4.0f)
        f = f * 0.5f;
    else if (r < 20.0f)
        f = f * ((r - 4.0f) * 0.03125f + 0.5f);
    spacing_ = float(double(r * f) * kPercent);
    if (variation.spacingNoise > 0) {
        // The random term spans about -m to +m: noise 0.5 on a spacing of 4 gives 2 to 6.
        const float m = float(variation.spacingNoise) * spacing_;
        spacing_ =
            float(double(spacing_) + (double(float(rand16()) * m) * kInverse15Bit - double(m)));
    }
    if (spacing_ < 0.125f)
        spacing_ = 0.125f;
}

int StampStrokeImpl::processPoints() {
    if (!stroke)
        return -1;
    int result = 0;
    while (consumed < stroke->pointCount() && result == 0) {
        // A point that fails still counts as consumed, so a later call goes on with the one after
        // it.
        result = consumePoint(consumed);
        ++consumed;
    }
    return result;
}

// Fewer than two points leave nothing to stamp, since the first only sets the stamp.
int StampStrokeImpl::finishPath() {
    if (!paintOps || !stamp_ || !interpolator_ || consumed < 2)
        return 0;
    if (!interpolator_->finish())
        return 0;
    return paintOps->stampAt(this, 0);
}

int StampStrokeImpl::consumePoint(int32_t index) {
    if (!paintOps || !stamp_ || !interpolator_)
        return 0;
    const StrokePoint& p = stroke->pointAt(index);
    if (p.kind == StrokePoint::kFirstAfterBreak)
        paintOps->beginBatch();
    const bool closes = p.kind == StrokePoint::kLast;
    const float position[2] = {p.x, p.y};
    interpolator_->addPoint(position);
    computeSpacing(*stamp_);

    int result = 0;
    if (index == 0) {
        // The first point only sets the stamp; stamps start with the second.
        if (p.has(StrokePoint::kRadius)) {
            radius_.current = radiusBase_ = p.radius;
            stamp_->setRadius(p.radius);
        }
        if (p.has(StrokePoint::kOpacity)) {
            opacity_.current = opacityBase_ = p.opacity;
            stamp_->setOpacity(p.opacity);
        }
        if (p.has(StrokePoint::kRotation)) {
            rotation_.current = p.rotation;
            stamp_->setRotation(p.rotation);
        }
        if (p.has(StrokePoint::kAspect)) {
            aspect_.current = p.aspect;
            stamp_->setAspect(p.aspect);
        }
        smudgeAnchor_[0] = p.x;
        smudgeAnchor_[1] = p.y;
        baseRotation_ = stamp_->rotation();
    } else {
        // A channel varies only if the point carries it with a value other than the current one.
        // From radius 10 to a point with 14, the ramp gets start 10 and difference 4.
        auto ramp = [](Channel& c, bool carried, float value) {
            c.varies = carried && value != c.current;
            if (c.varies)
                c.ramp.update(c.current, value - c.current);
        };
        ramp(radius_, p.has(StrokePoint::kRadius), p.radius);
        ramp(opacity_, p.has(StrokePoint::kOpacity), p.opacity);
        ramp(rotation_, p.has(StrokePoint::kRotation), p.rotation);
        ramp(aspect_, p.has(StrokePoint::kAspect), p.aspect);
        if (rotation_.varies)
            baseRotation_ = p.rotation;
        const bool any = radius_.varies || opacity_.varies || rotation_.varies || aspect_.varies;
        // With no varying channel, t_ is not requested and goes stale; next reads it only for
        // channels that vary.
        tTarget_ = any ? &t_ : nullptr;
        // Jitter starts from the value the last point carried (the stamps of
        // a varying channel from their own place on the ramp), never from
        // the jittered value read back below.
        auto carriedBases = [&] {
            if (p.has(StrokePoint::kRadius))
                radiusBase_ = p.radius;
            if (p.has(StrokePoint::kOpacity))
                opacityBase_ = p.opacity;
        };
        carriedBases();
        result = paintOps->stampAt(this, 0);
        // Repeated because next overwrites the bases with ramp values while stamping, and the last
        // stamp need not fall on the point itself.
        carriedBases();
        // The next ramps start from what the stamp really holds now, not from this point's values.
        radius_.current = stamp_->radius();
        opacity_.current = stamp_->currentOpacity();
        rotation_.current = stamp_->rotation();
        aspect_.current = stamp_->aspect();
    }
    if (closes)
        paintOps->endBatch();
    return result;
}

bool StampStrokeImpl::next(float* position) {
    if (!stamp_ || !interpolator_)
        return false;
    const bool found = pointsMode_ ? interpolator_->nextPoint(position, tTarget_)
                                   : interpolator_->nextAt(spacing_, position, tTarget_);
    if (!found)
        return false;
    if (aspect_.varies || radius_.varies || variation.spacingNoise > 0) {
        // From the stamp as the previous step left it; used from the next
        // step on.
        spacing_ = 0.0f;
        computeSpacing(*stamp_);
    }
    // The ramp value is also kept as the base, which the radius jitter below starts from.
    if (radius_.varies) {
        radiusBase_ = radius_.ramp.value(t_);
        stamp_->setRadius(radiusBase_);
    }
    if (opacity_.varies) {
        opacityBase_ = opacity_.ramp.value(t_);
        stamp_->setOpacity(opacityBase_);
    }
    if (rotation_.varies)
        stamp_->setRotation(rotation_.ramp.value(t_));
    if (aspect_.varies)
        stamp_->setAspect(aspect_.ramp.value(t_));
    // The record is taken before this step's jitter and turning are applied.
    if (stampLogCallback_)
        logStamp(position[0], position[1]);

    // Jitter only lowers the value: opacity 0.8 with jitter 5 falls between 0.8 and 0.6, as 5 / 20
    // is a quarter.
    if (variation.opacityJitter > 0) {
        const float v = opacityBase_;
        const double u = double(rand16()) * kInverse16Bit;
        stamp_->setOpacity(
            float(double(v) - u * double(v) * double(float(variation.opacityJitter / 20.0))));
    }
    if (variation.radiusJitter > 0) {
        const float v = radiusBase_;
        const double u = double(rand16()) * kInverse16Bit;
        stamp_->setRadius(
            float(double(v) - u * double(v) * double(float(variation.radiusJitter / 20.0))));
    }

    float dx = 0.0f, dy = 0.0f;
    if (smudgeModeSetting || variation.rotateToStroke)
        (void)interpolator_->direction(dx, dy);
    float angle = 0.0f;
    // The direction is converted to degrees and turned by 270, so (1, 0) gives 270 and (0, 1)
    // gives 360. A zero direction has no angle and adds no turn.
    if (variation.rotateToStroke && (dx != 0.0f || dy != 0.0f))
        angle = std::atan2(dy, dx) * 180.0f * 0.3183099f + 270.0f;
    if (variation.rotationJitter > 0) {
        const float j = float(variation.rotationJitter);
        // With j = 10, a draw of 0 gives -10 degrees and 32767 gives +10.
        angle = float(double(angle) +
                      (double(j * 2.0f * float(spreadRandom())) * kInverse15Bit - double(j)));
        if (angle > -0.001f && angle < 0.001f)
            angle = 0.0f;
    }
    if (variation.rotateToStroke || variation.rotationJitter > 0) {
        // Only the added angle is rounded; baseRotation_ goes in as it is.
        if (stamp_->quantized())
            angle = roundToThreeDegrees(angle);
        // This replaces the ramp's rotation set above. Starting from baseRotation_, not the
        // stamp's present rotation, keeps turns from adding up from stamp to stamp.
        stamp_->setRotation(angle + baseRotation_);
    }
    // A repeated position keeps the earlier offset. Components are rounded, then negated: 2.6
    // gives -3.
    if (smudgeModeSetting && (position[0] != smudgeAnchor_[0] || position[1] != smudgeAnchor_[1])) {
        stamp_->setSourceOffset(-int32_t(std::floor(dx + 0.5f)), -int32_t(std::floor(dy + 0.5f)));
        smudgeAnchor_[0] = position[0];
        smudgeAnchor_[1] = position[1];
    }
    return true;
}

void StampStrokeImpl::logStamp(float x, float y) {
    if (!stampLogBuffer_) {
        // The buffer is made at the first record; if that fails, the stroke goes on without a log.
        stampLogBuffer_ = new (std::nothrow) StampLogRecord[kStampLogCapacity];
        if (!stampLogBuffer_)
            return;
    }
    // Flushing as soon as the buffer is full keeps this index inside it.
    stampLogBuffer_[stampLogCount_++] = {x, y, stamp_->radius(), stamp_->opacity()};
    if (stampLogCount_ == kStampLogCapacity)
        flushLog();
}

// The buffer is refilled after the call and deleted with the stroke, so the callback must copy
// what it wants to keep.
void StampStrokeImpl::flushLog() {
    if (stampLogCallback_ && stampLogCount_ > 0)
        stampLogCallback_(stampLogCount_, stampLogBuffer_);
    stampLogCount_ = 0;
}
