#pragma once

#include <cstdint>
#include <utility>
#include <vector>

/// A span flood fill over an abstract inside test and pixel setter. The
/// base walks spans: from each seed it scans right and left while the
/// pixels are inside and within the limits, sets the span, and seeds every
/// run of inside pixels in the rows above and below. The subclass says what
/// is inside and how a pixel is set; setting a pixel must make it no longer
/// inside (or the subclass brings its own fill).
/// Threads: one thread at a time.
class FloodFill {
public:
    virtual ~FloodFill();

    /// Fills from (x, y) within the limits (inclusive). `extend` asks the
    /// subclass to go on beyond limits the fill reached, where it can.
    virtual void fill(int32_t x, int32_t y, int32_t minX, int32_t minY, int32_t maxX,
                      int32_t maxY, bool extend);
    virtual bool isInside(int32_t x, int32_t y) = 0;
    /// The last inside column right (left) of x, within the limits; x when
    /// its neighbour is not inside.
    virtual int32_t scanRight(int32_t x, int32_t y);
    virtual int32_t scanLeft(int32_t x, int32_t y);
    /// The first inside column from x to end (inclusive); end + 1 when none.
    virtual int32_t skipOutside(int32_t x, int32_t y, int32_t end);
    virtual void set(int32_t x, int32_t y) = 0;
    /// Sets every pixel of the span x0..x1 (inclusive).
    virtual void setSpan(int32_t x0, int32_t x1, int32_t y);

protected:
    int32_t minX_ = 0, minY_ = 0, maxX_ = -1, maxY_ = -1;
    std::vector<std::pair<int32_t, int32_t>> seeds_;
};
