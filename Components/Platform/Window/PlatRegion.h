#pragma once

#include "Components/Platform/Base/Base.h"

#include <vector>

/// A set of pixels made of non-overlapping rectangles: the update regions
/// of windows and the clip regions of device contexts. Rectangles are
/// half-open (right and bottom excluded); empty ones are never stored.
///
/// Threads: a value type; no shared state.
class PlatRegion {
public:
    PlatRegion() = default;
    explicit PlatRegion(const RECT& r) { add(r); }

    bool empty() const { return rects_.empty(); }
    const std::vector<RECT>& rects() const { return rects_; }
    /// The smallest rectangle holding every pixel; all zero when empty.
    RECT bounds() const;
    bool contains(LONG x, LONG y) const;
    bool intersects(const RECT& r) const;

    void clear() { rects_.clear(); }
    /// Adds the pixels of r (union).
    void add(const RECT& r);
    void add(const PlatRegion& other);
    /// Removes the pixels of r.
    void subtract(const RECT& r);
    void subtract(const PlatRegion& other);
    /// Keeps only the pixels inside r.
    void intersect(const RECT& r);
    void intersect(const PlatRegion& other);
    void offset(LONG dx, LONG dy);

    bool operator==(const PlatRegion& other) const;

private:
    std::vector<RECT> rects_;
};

// Rectangle helpers of the layer (half-open rectangles).
inline bool platRectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
inline RECT platRectIntersect(const RECT& a, const RECT& b) {
    RECT r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
           a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (platRectEmpty(r))
        return RECT{};
    return r;
}
inline RECT platRectOffset(RECT r, LONG dx, LONG dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}
