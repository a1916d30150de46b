#pragma once

#include <vector>

/// The geometry of a curve guide: an outline in its own frame, centred on
/// its origin, kept scaled (view pixels per curve unit), rotated (radians)
/// and mirrored in place. It projects points onto the outline, samples it
/// for drawing and places the handles around it. Points are relative to
/// the curve's origin, in view pixels once scaled.
/// Threads: UI thread.
class ICurveDefinition {
public:
    struct CurvePoint {
        float x = 0.0f, y = 0.0f;
    };

    virtual ~ICurveDefinition() = default;

    virtual float scale() const = 0;
    virtual float rotation() const = 0;
    virtual float texturePixelsPerUnit() const = 0;
    /// False, with nothing changed, for a step closer than 0.02 (scale) or
    /// 0.017 radians (rotation), which callers take as "nothing to redraw".
    virtual bool setScale(float scale) = 0;
    virtual bool setRotation(float radians) = 0;
    /// Scale 12, rotation 0.
    virtual bool resetScale() = 0;
    virtual bool resetRotation() = 0;
    /// Mirrors the outline across its own vertical axis as rotated now.
    virtual void flip() = 0;
    virtual bool isFlipped() const = 0;
    /// Moves the point onto the nearest point of the outline, then
    /// `offset` to the left of the outline's direction; false, with the
    /// point unchanged, when the projection fails.
    virtual bool snapPoint(float& x, float& y, float offset) = 0;
    /// 201 points along the whole outline (101 when coarse), `offset` to
    /// its left; the first equals the last.
    virtual void samplePoints(std::vector<CurvePoint>& points, float offset, bool coarse) = 0;
    /// The offsets from the origin to the four sides of the outline's
    /// rotated box, pushed out by the margin: above (90°), left (180°),
    /// right (0°) and below (270°) in the outline's own frame.
    virtual void handleOffsets(int margin, CurvePoint& at90, CurvePoint& at180, CurvePoint& at0,
                               CurvePoint& at270) const = 0;
};
