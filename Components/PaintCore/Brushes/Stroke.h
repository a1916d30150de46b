#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/GapList.h"

/// One pen sample of a stroke: its position in canvas pixels and the values
/// it may carry (radius, opacity, aspect, rotation in degrees), each present
/// only when its bit is set.
struct StrokePoint {
    enum Presence : uint8_t { kRadius = 1, kOpacity = 2, kAspect = 4, kRotation = 8 };
    enum Kind : int32_t { kOrdinary = 0, kFirstAfterBreak = 1, kLast = 2 };

    float x = 0;
    float y = 0;
    float radius = 0;
    float opacity = 0;
    float aspect = 0;
    float rotation = 0;
    uint8_t presence = 0;
    int32_t kind = kOrdinary;

    bool has(Presence bit) const { return (presence & bit) != 0; }
};

/// The recorded pen samples of a brush stroke. The paint manager adds a
/// point per sample and a stroke consumer (the stamp stroke) turns them into
/// stamps. Values whose fixed flag is set are not recorded (the stamp keeps
/// its own); the paint manager clears the flags before a brush stroke.
/// Threads: the UI thread.
class Stroke {
public:
    Stroke();
    /// Copies the points; the flags take their defaults.
    Stroke(const Stroke& other);
    /// Replaces the points; the flags stay.
    Stroke& operator=(const Stroke& other);
    virtual ~Stroke();

    /// The next point added is the first after a break (kind 1).
    void markNextStart() { startPending_ = true; }
    /// Appends a point carrying each value whose fixed flag is clear.
    void addPoint(const float position[2], float radius, float opacity, float aspect,
                  float rotation);
    /// Appends a point without values.
    void addPosition(const float position[2]);
    /// The last point becomes the stroke's last (kind 2); nothing when empty.
    void markLastEnd();

    int32_t pointCount() const { return points_.count(); }
    /// Point i; an index outside the list ends the process.
    const StrokePoint& pointAt(int32_t i) const { return points_.at(i); }
    int32_t capacity() const { return points_.capacity(); }

    bool radiusFixed = true;
    bool opacityFixed = true;
    bool aspectFixed = true;
    bool rotationFixed = true;

private:
    void append(StrokePoint point);
    void copyPoints(const Stroke& other);

    GapList<StrokePoint> points_;
    bool startPending_ = false;
};
