#pragma once

#include <cstdint>
#include <vector>

/// Clickable regions (rectangles and circles), each with an id, and the hit
/// test that says which one a point belongs to: of the regions holding the
/// point, the one whose centre is nearest, the earlier one on a tie. A plain
/// value; any thread that owns it.
class ktHotRegion {
public:
    struct Region {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
        uint32_t radiusSquared = 0;
        bool circle = true;
        int32_t id = 0;
    };

    virtual ~ktHotRegion() = default;

    /// A circle about (centreX, centreY).
    void addCircle(int32_t id, int32_t centreX, int32_t centreY, int32_t radius);
    /// A rectangle with its top-left corner at (x, y); its edges are outside.
    void addRect(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
    void clear() { regions_.clear(); }
    /// The id of the region chosen for the point, or -1.
    int32_t hitTest(int32_t x, int32_t y) const;

    const std::vector<Region>& regions() const { return regions_; }

private:
    std::vector<Region> regions_;
};
