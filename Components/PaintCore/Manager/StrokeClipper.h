#pragma once

#include <cstdint>

/// One pen sample of a stroke in layer pixels, with the values the stamp
/// takes there (radius in pixels, opacity 0..1, aspect, rotation in
/// degrees).
struct StrokeSample {
    float x = 0;
    float y = 0;
    float radius = 0;
    float opacity = 0;
    float aspect = 0;
    float rotation = 0;
};

/// Keeps the walk of a stroke to the pixels it can touch. The stroke walks
/// every segment between two samples in steps of about a pixel and asks for
/// a stamp at each step, so a sample far off the layer (a wild tablet
/// report, an extreme view, a hand-edited recording) would make it walk
/// millions of steps, and a sample that is not a number would never let
/// it end. The clipper sits between the pen and the stroke: it refuses
/// samples whose position is not finite and cuts each segment to a
/// rectangle (the area stamps may land in, grown by the brush radius and a
/// little more) before the stroke sees it.
///
/// Inside the rectangle the stroke gets the samples as they came. Where
/// the path leaves the rectangle it gets the point of exit; where the path
/// comes back, the point of entry, reached along the rectangle's edges
/// (through its corners, the shorter way round) so that the stretch in
/// between runs outside the area stamps land in and paints nothing, as the
/// path outside would have. Values at a cut point are interpolated along
/// the segment. The work of a stroke is thus bounded by the rectangle's
/// size, whatever the samples say.
/// Threads: the UI thread; one stroke at a time.
class StrokeClipper {
public:
    /// At most this many samples come out for one sample in.
    static constexpr int kMaxOut = 7;

    /// Starts a stroke whose stamps land only in the rectangle from (x0,
    /// y0) to (x1, y1) (layer pixels), grown by margin on every side.
    void begin(double x0, double y0, double x1, double y1, double margin);
    /// The samples to hand to the stroke for this one, in order; 0 for a
    /// sample whose position is not finite (it is forgotten) and for a
    /// segment wholly outside the rectangle.
    int add(const StrokeSample& sample, StrokeSample out[kMaxOut]);
    /// Whether add takes the sample at all: its position is finite.
    static bool hasPosition(const StrokeSample& sample);
    /// The last point handed to the stroke (layer pixels), kept from one
    /// stroke to the next; false while nothing has been handed out yet.
    bool lastOutput(float* x, float* y) const;

private:
    struct Point {
        double x, y;
    };
    /// Where a segment crosses an edge of the rectangle: the edge's axis
    /// (0 a side, x = edge; 1 the bottom or top, y = edge; -1 none).
    struct Cut {
        int axis = -1;
        double edge = 0;
    };
    bool inside(const StrokeSample& s) const;
    /// The sample where the segment from previous_ to s crosses the cut's
    /// edge, with its values taken along the segment.
    StrokeSample cut(const StrokeSample& s, const Cut& c) const;
    /// False when the segment from (fx, fy) to (tx, ty) misses the
    /// rectangle; else the edge where it first meets it (none when it
    /// starts inside).
    bool firstCut(double fx, double fy, double tx, double ty, Cut& c) const;
    /// The corners passed going round the rectangle's edges from a to b
    /// (both on the edges), the shorter way; returns how many were written.
    int cornersBetween(Point a, Point b, Point corners[4]) const;
    /// The position of an edge point on the way round: 0 at (x0, y0), then
    /// along the bottom, the right side, the top and the left side.
    double perimeterPosition(Point p) const;

    double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    StrokeSample previous_;
    bool havePrevious_ = false;
    /// Something reached the stroke; the last of it lies at lastOut_.
    bool emitted_ = false;
    bool everEmitted_ = false;
    Point lastOut_{0, 0};
};
