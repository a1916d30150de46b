/*
 * expectedPixels reads the fill inputs of a stamp image and builds each pixel in two steps: a
 * coverage from the distance to the centre, then a colour from the ramp or the paint image, with
 * the texture scaling the coverage where the routine uses one. Transformed routines find their
 * source pixels through a Map, either blended from float positions or picked in fixed point. The
 * order of float operations, the row stepping and the truncating shifts are part of the result, so
 * an algebraically equal rewrite can change bytes.
 */
#pragma once

// A slow per-pixel model of the stamp image's fill routines, written from
// their rules pixel by pixel, for the stamp image tests to compare against.

#include <cmath>
#include <cstdint>
#include <vector>

#include "Components/PaintCore/Brushes/ILStampImg.h"
#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/StampTables.h"

namespace reference {

/// Pixel (x, y) channel k of an image, read one pixel at a time.
inline int sample(ilImage* image, int x, int y, int k, int channels) {
    // Starts at zero, so a pixel that the read does not write counts as 0.
    std::vector<uint8_t> pixel(size_t(channels), 0);
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, channels);
    image->readRegion(x, y, 0, 1, 1, 1, pixel.data(), x, y, 0, 1, 1, 1, &layout);
    return pixel[size_t(k)];
}

// Divides by 256 and truncates, so full times full is 255 * 255 >> 8 = 254, not 255.
inline int byteProduct(int a, int b) {
    return (a * b) >> 8;
}

/// Coverage of an untransformed stamp: the distance of the pixel from the
/// centre pixel in table units, through the scaled profile.
inline int untransformedCoverage(const StampFillInputs& in, int x, int y) {
    // The width sets the centre of both axes, which fits a square stamp. A width of 21 puts the
    // centre at pixel 10, a width of 20 at pixel 9.
    const int half = (in.width - 1) / 2;
    const float dx = float(x - half), dy = float(y - half);
    // A distance of 255.5 pixels spans 4095 units, so 10 pixels come to 160.27 and read entry 160.
    const float d = std::sqrt(dx * dx + dy * dy) * (1.0f / 255.5f) * 4095.0f;
    // The cap makes 4096 the highest index, so the profile needs 4097 entries.
    const int units = int(std::min(std::nearbyint(d), 4096.0f));
    return in.scaledProfile[units];
}

/// The profile position of a transformed stamp's pixel, stepped along its
/// row from the row start; -1 outside the stamp.
inline int transformedCoverage(const StampFillInputs& in, int x, int y) {
    // Inverted on a copy, since invert() changes the matrix in place. A matrix without an inverse
    // covers no pixel.
    StampMatrix g = in.matrix;
    if (!g.invert())
        return -1;
    const float s = 4086.9863f;
    const float hw = float(in.width) * 0.5f, hh = float(in.height) * 0.5f;
    float u = g.m00 * s * -hw + g.m01 * s * (float(y) - hh);
    float v = g.m10 * s * -hw + g.m11 * s * (float(y) - hh);
    // Added step by step instead of multiplied by x, so that the rounding error grows along the
    // row as it does in the routines.
    for (int i = 0; i < x; ++i) {
        u += g.m00 * s;
        v += g.m10 * s;
    }
    const float q = u * u + v * v;
    // Written as a negation so that a NaN also counts as outside.
    if (!(q < s * s))
        return -1;
    // The half is added before rounding to nearest, so a root of 10.2 becomes 10.7 and reads entry
    // 11.
    return in.profileRow[int(std::nearbyint(fastSqrt(q) + 0.5f))];
}

/// A source position of pixel (x, y): A x (x - w/2, y - h/2) + centre,
/// stepped the way the routines step (floats along the row).
struct Map {
    float a00, a01, a10, a11, cx, cy;
};

inline Map mapFor(const StampMatrix& matrix, float sx, float sy, int sw, int sh, bool scaleAfter) {
    StampMatrix n = matrix;
    // The result can go unchecked: expectedPixels gets here after transformedCoverage has inverted
    // the same matrix and skipped the pixel on failure.
    n.invert();
    Map m;
    // The scales go on the columns here and on the rows below. With sx = 8 and sy = 4, m01 is
    // multiplied by 4 here but by 8 there; the two forms agree when the scales are equal.
    if (scaleAfter)
        m = {n.m00 * sx, n.m01 * sy, n.m10 * sx, n.m11 * sy, 0, 0};
    else
        m = {sx * n.m00, sx * n.m01, sy * n.m10, sy * n.m11, 0, 0};
    m.cx = float(sw) * 0.5f;
    m.cy = float(sh) * 0.5f;
    return m;
}

inline void floatPosition(const Map& m, const StampFillInputs& in, int x, int y, float& px,
                          float& py) {
    // The row offset is computed directly from y; just the x steps accumulate.
    const float hw = float(in.width) * 0.5f, fy = float(y) - float(in.height) * 0.5f;
    px = m.a00 * -hw + m.a01 * fy + m.cx;
    py = m.a10 * -hw + m.a11 * fy + m.cy;
    for (int i = 0; i < x; ++i) {
        px += m.a00;
        py += m.a10;
    }
}

/// Nearest source pixel in 16.16 fixed point from the start of the image;
/// false outside the source.
inline bool nearest(const Map& m, const StampFillInputs& in, int x, int y, bool rounding, int sw,
                    int sh, int& ix, int& iy) {
    const float hw = float(in.width) * 0.5f, hh = float(in.height) * 0.5f;
    const int64_t add = rounding ? 0x8000 : 0;
    const int64_t sx = int64_t((m.a00 * -hw + m.a01 * -hh + m.cx) * 65536.0f) + add;
    const int64_t sy = int64_t((m.a10 * -hw + m.a11 * -hh + m.cy) * 65536.0f) + add;
    // Each step is cut to an integer before it is multiplied, so the loss grows with the distance.
    // A step of 0.3 becomes 19660, and ten of them from 0 give 196600, which is still pixel 2, not
    // 3.
    const int64_t qx = sx + int64_t(y) * int64_t(m.a01 * 65536.0f) + int64_t(x) * int64_t(m.a00 * 65536.0f);
    const int64_t qy = sy + int64_t(y) * int64_t(m.a11 * 65536.0f) + int64_t(x) * int64_t(m.a10 * 65536.0f);
    // The shift rounds down, so a position slightly below zero becomes -1 and is rejected instead
    // of landing on pixel 0.
    if ((qx >> 16) < 0 || (qy >> 16) < 0 || (qx >> 16) >= sw || (qy >> 16) >= sh)
        return false;
    ix = int(qx >> 16);
    iy = int(qy >> 16);
    return true;
}

// Floor keeps the fraction positive for negative positions: -0.25 gives pixel -1 and fraction 191.
// The fraction is scaled by 255 but weighed against 256 - f, so 2.5 gives the weights 129 and 127.
inline void split(float p, int& i, int& f) {
    i = int(std::floor(p));
    f = int((p - std::floor(p)) * 255.0f);
}

/// The whole expected buffer of a stamp image for a routine.
inline std::vector<uint8_t> expectedPixels(ILStampImg& image, int routine) {
    const StampFillInputs in = image.fillInputs();
    const int w = in.width, h = in.height, c = in.channels;
    // Pixels that a routine skips stay zero in every channel.
    std::vector<uint8_t> out(size_t(w) * size_t(h) * size_t(c), 0);
    // The routine number is a set of bits: 1 for texture, 2 for paint image, 4 for transformed.
    // Routine 6 is thus a transformed paint image without texture.
    const bool transformed = routine >= 4, textured = routine & 1, fromImage = routine & 2;
    ilImage* colour = nullptr;
    ilImage* texture = nullptr;
    // Routines 5 and 6 ask for an image of the stamp's size: radius 10.3 with aspect 0.5 asks for
    // 21 by 11. The others, routine 7 included, pass 0, 0.
    int rw = int(std::ceil(2.0f * in.radius)), rh = int(std::ceil(2.0f * in.radius * in.aspect));
    if (routine == 5)
        texture = in.textureSource->imageFor(rw, rh);
    else if (textured)
        texture = in.textureSource->imageFor(0, 0);
    if (routine == 6)
        colour = in.paintSource->imageFor(rw, rh);
    else if (fromImage)
        colour = in.paintSource->imageFor(0, 0);
    const int sw = colour ? colour->getWidth() : 0, sh = colour ? colour->getHeight() : 0;
    const int tw = texture ? texture->getWidth() : 0, th = texture ? texture->getHeight() : 0;
    const bool fast4 = c == 4;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &out[(size_t(y) * size_t(w) + size_t(x)) * size_t(c)];
            int d = transformed ? transformedCoverage(in, x, y) : untransformedCoverage(in, x, y);
            if (d < 0)
                continue; // outside: 0
            auto rampOf = [&](int e) {
                // The ramp holds c bytes per coverage level, so level 128 with four channels
                // starts at byte 512.
                for (int k = 0; k < c; ++k)
                    p[k] = in.ramp[e * c + k];
            };
            auto imageOf = [&](ilImage* img, int sx, int sy, int e, bool abgrRule) {
                // The modulo keeps the index in range: channel 3 of four, channel 0 of one or
                // three.
                const int alpha = sample(img, sx, sy, 3 % c, c);
                if (abgrRule && (e == 0 || alpha == 0))
                    return;
                for (int k = 0; k < c; ++k)
                    p[k] = uint8_t(byteProduct(e, sample(img, sx, sy, k, c)));
                // The product would lose a level here, as 200 * 255 >> 8 is 199; an opaque source
                // pixel takes the coverage itself.
                if (abgrRule && alpha == 255)
                    p[3] = uint8_t(e);
            };
            const bool abgr = c == 4 && in.colorModel == ColorModel::ABGR;
            switch (routine) {
            case 0:
            case 4:
                rampOf(d);
                break;
            case 1:
                rampOf(byteProduct(d, sample(texture, x, y, 0, 1)));
                break;
            case 2:
                imageOf(colour, x, y, d, abgr);
                break;
            case 3:
                imageOf(colour, x, y, byteProduct(d, sample(texture, x, y, 0, 1)), abgr);
                break;
            case 5: {
                // The half size is an integer division, so a texture 5 wide scales by 2 while its
                // centre stays at 2.5.
                const Map m = mapFor(in.matrix, float(tw / 2), float(th / 2), tw, th, false);
                if (in.fastPath && fast4) {
                    float px, py;
                    floatPosition(m, in, x, y, px, py);
                    int ix, iy, fx, fy;
                    split(px, ix, fx);
                    split(py, iy, fy);
                    auto T = [&](int a, int b) { return sample(texture, a, b, 0, 1); };
                    int b;
                    // Column 0 and row 0 are left out here, unlike in routine 6. On the last row
                    // or column the missing neighbours count as 0, so a texture of 200 with fy =
                    // 127 fades to 200 * 256 * 129 >> 16 = 100. Everything else, corners included,
                    // leaves the pixel at 0.
                    if (ix >= 1 && ix < tw - 1 && iy >= 1 && iy < th - 1)
                        b = ((T(ix, iy) * (256 - fx) + T(ix + 1, iy) * fx) * (256 - fy) +
                             (T(ix, iy + 1) * (256 - fx) + T(ix + 1, iy + 1) * fx) * fy) >> 16;
                    else if (ix >= 1 && ix < tw - 1 && iy == th - 1)
                        b = ((T(ix, iy) * (256 - fx) + T(ix + 1, iy) * fx) * (256 - fy)) >> 16;
                    else if (iy >= 1 && iy < th - 1 && ix == tw - 1)
                        b = ((T(ix, iy) * (256 - fy) + T(ix, iy + 1) * fy) * (256 - fx)) >> 16;
                    else
                        break;
                    rampOf(byteProduct(b, d));
                } else {
                    int ix, iy;
                    // Rounds to the nearest pixel, so 3.7 picks 4; the fallback of routine 6
                    // passes false and picks 3.
                    if (nearest(m, in, x, y, true, tw, th, ix, iy))
                        rampOf(byteProduct(sample(texture, ix, iy, 0, 1), d));
                }
                break;
            }
            case 6: {
                const Map m = mapFor(in.matrix, float(sw) * 0.5f, float(sh) * 0.5f, sw, sh, false);
                const bool fast = c == 4 && (in.colorModel == ColorModel::ABGR ||
                                             in.colorModel == ColorModel::RGBA);
                if (fast) {
                    float px, py;
                    floatPosition(m, in, x, y, px, py);
                    int ix, iy, fx, fy;
                    split(px, ix, fx);
                    split(py, iy, fy);
                    const bool inner = ix >= 0 && ix < sw - 1 && iy >= 0 && iy < sh - 1;
                    const bool lastRow = ix >= 1 && ix < sw - 1 && iy == sh - 1;
                    const bool lastColumn = iy >= 1 && iy < sh - 1 && ix == sw - 1;
                    // The bottom right corner pixel meets none of the three conditions and stays
                    // 0, as does column 0 on the last row.
                    if (!inner && !lastRow && !lastColumn)
                        break;
                    for (int k = 0; k < 4; ++k) {
                        auto S = [&](int a, int b) {
                            // Neighbours past the edge are taken as 0 without reading the image.
                            if ((lastColumn && a == ix + 1) || (lastRow && b == iy + 1))
                                return 0;
                            return sample(colour, a, b, k, 4);
                        };
                        // Each blend is cut to 8 bits before the next one, while routine 5 shifts
                        // once at the end, so the two can differ in the last level.
                        const int t0 = (S(ix, iy) * (256 - fx) + S(ix + 1, iy) * fx) >> 8;
                        const int t1 = (S(ix, iy + 1) * (256 - fx) + S(ix + 1, iy + 1) * fx) >> 8;
                        p[k] = uint8_t(byteProduct((t0 * (256 - fy) + t1 * fy) >> 8, d));
                    }
                } else {
                    int ix, iy;
                    if (nearest(m, in, x, y, false, sw, sh, ix, iy))
                        for (int k = 0; k < c; ++k)
                            p[k] = uint8_t(byteProduct(sample(colour, ix, iy, k, c), d));
                }
                break;
            }
            case 7: {
                const Map cm = mapFor(in.matrix, float(sw) * 0.5f, float(sh) * 0.5f, sw, sh, true);
                const Map tm = mapFor(in.matrix, float(tw / 2), float(th / 2), tw, th, true);
                int cx, cy, tx, ty;
                // Both sources must be hit; a miss in either leaves the pixel at 0.
                if (!nearest(cm, in, x, y, true, sw, sh, cx, cy) ||
                    !nearest(tm, in, x, y, true, tw, th, tx, ty))
                    break;
                // The texture reduces the coverage first and the colour is scaled after that. Both
                // products truncate, so with all inputs at 255 the result is 254 and then 253.
                const int e = byteProduct(sample(texture, tx, ty, 0, 1), d);
                for (int k = 0; k < c; ++k)
                    p[k] = uint8_t(byteProduct(sample(colour, cx, cy, k, c), e));
                break;
            }
            }
        }
    }
    return out;
}

} // namespace reference
