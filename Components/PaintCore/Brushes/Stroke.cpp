/*
 * Records pen samples in arrival order. Both ways of adding a sample end in append, which spends a
 * pending start mark on the first point that follows it. Copying goes around append, so copied
 * points keep their kinds and a pending mark is neither used up nor taken over from the other
 * stroke.
 */
#include "Components/PaintCore/Brushes/Stroke.h"

namespace {
/// Room asked for by a new stroke.
constexpr int32_t kInitialPoints = 500;
} // namespace

Stroke::Stroke() : points_(kInitialPoints) {}

Stroke::Stroke(const Stroke& other) : points_(kInitialPoints) {
    copyPoints(other);
}

Stroke& Stroke::operator=(const Stroke& other) {
    if (this == &other)
        return *this;
    // Emptied from the back, so the indices still to be removed stay valid.
    while (points_.count() > 0)
        points_.removeAt(points_.count() - 1);
    copyPoints(other);
    return *this;
}

Stroke::~Stroke() = default;

void Stroke::copyPoints(const Stroke& other) {
    for (int32_t i = 0; i < other.points_.count(); ++i)
        points_.insertAt(points_.count(), other.points_.at(i));
}

void Stroke::append(StrokePoint point) {
    if (startPending_) {
        point.kind = StrokePoint::kFirstAfterBreak;
        startPending_ = false;
    }
    points_.insertAt(points_.count(), point);
}

void Stroke::addPoint(const float position[2], float radius, float opacity, float aspect,
                      float rotation) {
    StrokePoint p;
    p.x = position[0];
    p.y = position[1];
    if (!radiusFixed) {
        p.radius = radius;
        p.presence |= StrokePoint::kRadius;
    }
    if (!opacityFixed) {
        p.opacity = opacity;
        p.presence |= StrokePoint::kOpacity;
    }
    if (!aspectFixed) {
        p.aspect = aspect;
        p.presence |= StrokePoint::kAspect;
    }
    if (!rotationFixed) {
        p.rotation = rotation;
        p.presence |= StrokePoint::kRotation;
    }
    append(p);
}

void Stroke::addPosition(const float position[2]) {
    StrokePoint p;
    p.x = position[0];
    p.y = position[1];
    append(p);
}

// Overwrites the kind, so a stroke of a single point ends as kLast even if it was
// kFirstAfterBreak.
void Stroke::markLastEnd() {
    if (points_.count() > 0)
        points_.at(points_.count() - 1).kind = StrokePoint::kLast;
}
