/*
 * Does set arithmetic on pixel areas held as a list of rectangles. Adding and subtracting both
 * rest on cutting one rectangle out of such a list, and the stored pieces stay non-empty and
 * disjoint throughout. Pieces are not merged again, so the same area can be held in different ways
 * and equality has to be tested by subtraction.
 */
#include "Components/Platform/Window/PlatRegion.h"

#include <algorithm>

RECT PlatRegion::bounds() const {
    if (rects_.empty())
        return RECT{};
    // Starts from a stored rectangle, since growing from a zeroed one would pull the origin into
    // the result.
    RECT b = rects_.front();
    for (const RECT& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

bool PlatRegion::contains(LONG x, LONG y) const {
    for (const RECT& r : rects_)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

bool PlatRegion::intersects(const RECT& r) const {
    for (const RECT& own : rects_)
        if (!platRectEmpty(platRectIntersect(own, r)))
            return true;
    return false;
}

void PlatRegion::add(const RECT& r) {
    if (platRectEmpty(r))
        return;
    // Store only the parts of r not yet covered, so rectangles never overlap.
    PlatRegion fresh;
    fresh.rects_.push_back(r);
    // Adding {5,0,15,10} to {0,0,10,10} stores just {10,0,15,10}.
    for (const RECT& own : rects_)
        fresh.subtract(own);
    rects_.insert(rects_.end(), fresh.rects_.begin(), fresh.rects_.end());
}

void PlatRegion::add(const PlatRegion& other) {
    for (const RECT& r : other.rects_)
        add(r);
}

void PlatRegion::subtract(const RECT& cut) {
    if (platRectEmpty(cut))
        return;
    std::vector<RECT> out;
    out.reserve(rects_.size() + 4);
    for (const RECT& r : rects_) {
        // Cutting {3,3,6,6} out of {0,0,10,10} leaves {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and
        // {6,3,10,6}; the side pieces span just the cut's rows, so the four never overlap.
        RECT i = platRectIntersect(r, cut);
        if (platRectEmpty(i)) {
            out.push_back(r);
            continue;
        }
        // Up to four pieces: above, below, left and right of the cut.
        if (r.top < i.top)
            out.push_back(RECT{r.left, r.top, r.right, i.top});
        if (i.bottom < r.bottom)
            out.push_back(RECT{r.left, i.bottom, r.right, r.bottom});
        if (r.left < i.left)
            out.push_back(RECT{r.left, i.top, i.left, i.bottom});
        if (i.right < r.right)
            out.push_back(RECT{i.right, i.top, r.right, i.bottom});
    }
    rects_.swap(out);
}

void PlatRegion::subtract(const PlatRegion& other) {
    for (const RECT& r : other.rects_)
        subtract(r);
}

void PlatRegion::intersect(const RECT& clip) {
    std::vector<RECT> out;
    for (const RECT& r : rects_) {
        RECT i = platRectIntersect(r, clip);
        if (!platRectEmpty(i))
            out.push_back(i);
    }
    rects_.swap(out);
}

void PlatRegion::intersect(const PlatRegion& other) {
    std::vector<RECT> out;
    // Pairwise overlaps stay disjoint because the rectangles within each operand are.
    for (const RECT& r : rects_)
        for (const RECT& o : other.rects_) {
            RECT i = platRectIntersect(r, o);
            if (!platRectEmpty(i))
                out.push_back(i);
        }
    rects_.swap(out);
}

void PlatRegion::offset(LONG dx, LONG dy) {
    for (RECT& r : rects_)
        r = platRectOffset(r, dx, dy);
}

bool PlatRegion::operator==(const PlatRegion& other) const {
    // Equal when neither region holds a pixel the other lacks, however each is cut up.
    PlatRegion a = *this;
    a.subtract(other);
    if (!a.empty())
        return false;
    PlatRegion b = other;
    b.subtract(*this);
    return b.empty();
}
