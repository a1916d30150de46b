#pragma once

#include "Components/PaintCore/Memory/Resource.h"

/// Turns the pen positions of a stroke into stamp positions: the stamp
/// stroke gives it each new position (addPoint) and then asks for positions
/// one spacing apart (nextAt) or one per pen position (nextPoint) until the
/// segment is used up, each with the segment parameter t (0 at the segment's
/// start, 1 at its end) when asked, and for the stroke's direction.
/// Positions are (x, y) in canvas pixels.
/// Ownership: reference counted (Resource); one stroke uses it.
/// Threads: the painting thread.
class Interpolate2D : public Resource {
public:
    ~Interpolate2D() override;

    virtual void addPoint(const float position[2]) = 0;
    /// The end of the current segment once (the first position first);
    /// false when there is none for now.
    virtual bool nextPoint(float position[2], float* t) = 0;
    /// The position `distance` further along the path; false when the
    /// segment has no room for it.
    virtual bool nextAt(float distance, float position[2], float* t) = 0;
    /// The unit direction of the current segment; false when it has none.
    virtual bool direction(float& dx, float& dy) = 0;
    /// The input has ended. An interpolator whose path lags behind the
    /// positions given lets it run on to the last one, so that a stroke
    /// ends where the pen came up; true when that left path to walk.
    virtual bool finish() { return false; }
};
