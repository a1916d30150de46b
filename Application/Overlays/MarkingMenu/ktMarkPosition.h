#pragma once

#include <cstdint>

/// Where a marking-menu item sits, in menu coordinates: origin at the menu
/// centre, x to the right, y upwards, pixels; angles in radians
/// counter-clockwise from the positive x axis. `position` is a compass
/// index 0-15 (k x 22.5 degrees from east), 17 for a list item (south) or
/// 18 for none. A plain value; any thread.
class ktMarkPosition {
public:
    static constexpr int32_t kList = 17;
    static constexpr int32_t kNone = 18;

    ktMarkPosition() = default;
    /// The angle from the compass index; the radius as given.
    ktMarkPosition(int32_t position, float radius);
    /// The angle and radius of the point.
    static ktMarkPosition fromPoint(float x, float y);

    /// The angle of a compass index: 17 counts as 12 (south), anything
    /// outside 0..15 as 0; k x 2 pi / 16 in single precision, reduced by
    /// 2 pi above pi so that it lies in (-pi, pi].
    static float angleOf(int32_t position);

    /// True while the record keeps the values of a default one.
    bool isUnset() const { return angle == 0.0f && radius == 0.0f && position == kNone; }
    float x() const;
    float y() const;

    float angle = 0.0f;
    float radius = 0.0f;
    int32_t position = kNone;
};
