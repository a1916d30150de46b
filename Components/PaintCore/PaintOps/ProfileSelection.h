#pragma once

#include <cstdint>

/// The form in which paint parameters carry a brush profile: a kind (0
/// polynomial, 1 solid, 2 spline, 3 linear), a count (coefficients, or
/// points) and 62 values (the coefficients; the hardness in values[0]; or
/// the points as x0, y0, x1, y1, ...), values past the count 0. A plain
/// value; the profile code of the brush library gives it meaning.
struct ProfileRecord {
    int32_t count = 0;
    int32_t kind = 0;
    float values[62] = {};

    /// Count, kind and all 62 values equal (float equality: a NaN differs).
    bool operator==(const ProfileRecord& other) const;
    bool operator!=(const ProfileRecord& other) const { return !(*this == other); }
};

/// A brush profile choice: index 0..7 names a built-in profile, 8 the custom
/// record. A new selection is all zero.
struct ProfileSelection {
    int32_t index = 0;
    ProfileRecord custom;

    bool operator==(const ProfileSelection& other) const {
        return index == other.index && custom == other.custom;
    }
    bool operator!=(const ProfileSelection& other) const { return !(*this == other); }
};

static_assert(sizeof(ProfileSelection) == 260, "a profile selection is 65 words");
