#pragma once

#include <cstdint>

/// The application's colour: red, green, blue and alpha as floats 0..1.
///
/// Building or setting a colour from four floats snaps each component: below
/// 0.0001 (single precision 9.9999997e-05) it becomes 0, above 0.9999
/// (0.99989998) it becomes 1, anything else stays. So an out-of-range
/// component comes out as 0 or 1. Copying (`assign`, copy construction and
/// assignment) takes the four values as they are.
///
/// A plain, trivially copyable value of sixteen bytes; preferences, brushes,
/// layers and the paint core all carry it.
/// Threads: a value; any thread.
class ktColor {
public:
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    /// (0, 0, 0, 0).
    constexpr ktColor() = default;
    /// Stores the four values, then `clamp`.
    ktColor(float r, float g, float b, float a) { set(r, g, b, a); }

    /// Stores the four values, then `clamp`; answers the colour itself.
    ktColor& set(float r, float g, float b, float a) {
        red = r;
        green = g;
        blue = b;
        alpha = a;
        clamp();
        return *this;
    }
    /// Copies the four values of another colour as they are.
    void assign(const ktColor& other) { *this = other; }
    /// Each of four 0-255 values divided by 255, then `clamp`.
    ktColor& setBytes(int r, int g, int b, int a);

    /// Snaps each component below 0.0001 to 0 and each above 0.9999 to 1.
    void clamp();

    /// Packs the colour: red in bits 0-7, green 8-15, blue 16-23, alpha
    /// 24-31, each trunc(c x 255 + 0.5). A component outside 0..1 (only
    /// reachable by writing the fields directly) packs as 0 or 255 instead of
    /// spilling into its neighbours.
    uint32_t toRGBA32() const;
    void toRGBA32(uint32_t& out) const { out = toRGBA32(); }
};

/// True when the four components are pairwise equal (float equality, red
/// first).
inline bool operator==(const ktColor& a, const ktColor& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}
