#pragma once

#include "Application/InkDocuments/EposPoint.h"

#include <cstddef>
#include <deque>
#include <map>
#include <string>

namespace Epos {

template <class T> class Region;

/// The corners a child brings to the bounds of its region: a point is both
/// of its own corners; a region gives its bounds.
inline const Point& regionLowerCorner(const Point& p) {
    return p;
}
inline const Point& regionUpperCorner(const Point& p) {
    return p;
}
template <class U> const Point& regionLowerCorner(const Region<U>& r) {
    return r.boundsMin.get();
}
template <class U> const Point& regionUpperCorner(const Region<U>& r) {
    return r.boundsMax.get();
}

/// A node of the ink document tree: its children in order, held by value
/// (appending copies), and the axis-aligned bounds of everything below it,
/// widened as children arrive. Only x and y of the corners are kept.
/// Threads: one thread builds and reads a region.
template <class T> class Region {
public:
    Region() = default;
    Region(const Region&) = default;
    Region& operator=(const Region&) = default;
    virtual ~Region() = default;

    /// The first child sets the corners; later ones widen them.
    virtual void append(const T& child) {
        takeOrWiden(child);
        items.push_back(child);
    }
    virtual void add(const T& child) { append(child); }
    virtual void prepend(const T& child) = 0;
    virtual void extendBounds(const T& child) = 0;

    std::size_t count() const { return items.size(); }

    /// Front-to-back walk over the children.
    class Iterator {
    public:
        void start(const Region& region) {
            region_ = &region;
            index_ = 0;
        }
        /// The child at the position, null past the last one.
        const T* current() const {
            return region_ && index_ < region_->items.size() ? &region_->items[index_] : nullptr;
        }
        /// Moves on; false when already past the last child.
        bool next() {
            if (!region_ || index_ >= region_->items.size())
                return false;
            ++index_;
            return true;
        }

    private:
        const Region* region_ = nullptr;
        std::size_t index_ = 0;
    };

    Property<Point> boundsMin;
    Property<Point> boundsMax;
    std::deque<T> items;

protected:
    void takeOrWiden(const T& child) {
        if (items.empty()) {
            boundsMin = Property<Point>(regionLowerCorner(child));
            boundsMax = Property<Point>(regionUpperCorner(child));
        } else {
            extendBounds(child);
        }
    }
    /// Widens the corners to take in the child's; a corner that moves keeps
    /// only x and y. A child without points still has its all-zero corners,
    /// and they count like any others.
    void widenBounds(const T& child) {
        const Point& low = regionLowerCorner(child);
        const Point& high = regionUpperCorner(child);
        const Point& min = boundsMin.get();
        if (min.x.get() > low.x.get() || min.y.get() > low.y.get())
            boundsMin.set(Point(min.x.get() < low.x.get() ? min.x.get() : low.x.get(),
                                min.y.get() < low.y.get() ? min.y.get() : low.y.get(), 0, 0, 0, 0,
                                0));
        const Point& max = boundsMax.get();
        if (max.x.get() < high.x.get() || max.y.get() < high.y.get())
            boundsMax.set(Point(max.x.get() > high.x.get() ? max.x.get() : high.x.get(),
                                max.y.get() > high.y.get() ? max.y.get() : high.y.get(), 0, 0, 0, 0,
                                0));
    }
    void prependChild(const T& child) {
        takeOrWiden(child);
        items.push_front(child);
    }
};

/// A region with free-form annotations: one text per type, ordered by type.
template <class T> class AnnotatedRegion : public Region<T> {
public:
    std::map<std::string, std::string> annotations;
};

} // namespace Epos
