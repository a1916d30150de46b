#pragma once

#include <cstdint>

struct AG_SPLINE;
struct TpPenEvent;

/// What every snap guide (ruler, ellipse, French curve) offers the canvas
/// and the brush: the stroke interpolation it wants, the curve strokes
/// follow, the projection of a stroke sample onto the guide, closing, and
/// the first look at a pen press or drag before the drawing tool gets it.
/// At most one guide is shown at a time; it is the active snap tool.
/// Positions handed to `snapPoint` are view pixels with y up from the
/// bottom edge, as the brush has them.
/// Threads: UI thread.
class TpSnapTool {
public:
    virtual ~TpSnapTool();

    /// The stroke settings' interpolation kind while the guide is shown (0
    /// linear, 1 smoothed, 2 along the guide curve).
    virtual int32_t interpolationKind() const = 0;
    /// The curve stroke stamps follow; null for straight guides.
    virtual AG_SPLINE* guideCurve() const { return nullptr; }
    /// Replaces the point (view pixels, y up) by its projection onto the
    /// guide, however far from it the point lies.
    virtual void snapPoint(float& x, float& y) = 0;
    /// Hides the guide.
    virtual void close() = 0;
    /// A press or drag offered before the drawing tool; true when the
    /// guide kept it.
    virtual bool penDown(const TpPenEvent& event) = 0;
    virtual bool penDrag(const TpPenEvent& event) = 0;

    /// The shown guide, or null.
    static TpSnapTool* activeSnapTool();
    /// This guide becomes the shown one.
    void makeActive();
    /// No guide is shown, whatever was.
    static void clearActive();
};

/// The clock of double taps: seconds of a monotonic 64-bit millisecond
/// tick, so a difference of two readings is never negative and never
/// wraps. Tests pin it with `setToolClock` (null restores the real one).
double toolClockSeconds();
void setToolClock(double (*clock)());
