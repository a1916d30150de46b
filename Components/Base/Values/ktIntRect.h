#pragma once

#include <cstdint>

/// A rectangle of four signed 32-bit integers in the order left, top,
/// right, bottom, as the caller gives them; nothing is checked or ordered.
/// The rectangle preference keeps its value and its default in two of them
/// (the main window's normal position, for instance).
struct ktIntRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr ktIntRect() = default;
    constexpr ktIntRect(int32_t l, int32_t t, int32_t r, int32_t b)
        : left(l), top(t), right(r), bottom(b) {}
    void set(int32_t l, int32_t t, int32_t r, int32_t b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    bool operator==(const ktIntRect&) const = default;
};

/// A point of two signed 32-bit integers, the value of the point preference.
struct ktIntPoint {
    int32_t x = 0;
    int32_t y = 0;

    constexpr ktIntPoint() = default;
    constexpr ktIntPoint(int32_t px, int32_t py) : x(px), y(py) {}
    bool operator==(const ktIntPoint&) const = default;
};
