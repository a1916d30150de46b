/*
 * Paints one stamp image into the pixels described by StampFillInputs, with one of eight routines
 * picked by number in runStampFill. A routine finds a pixel's coverage from the stamp's radial
 * profile, multiplies it by a texture byte if it has a texture, then looks the result up in a
 * colour ramp or scales a colour pixel by it. Routines 0 to 3 take distances from a table; 4 to 7
 * map pixels back through the inverted matrix. Sources are read before the first pixel is written,
 * so a failed read returns its status and leaves the target as it was.
 */
#include "Components/PaintCore/Brushes/StampFill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/StampTables.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"

namespace {

using In = StampFillInputs;

/// The profile covers 4095 distance units over 255.5 cells: the inverse
/// stamp matrix scaled by this maps a pixel to profile units.
constexpr float kProfileScale = 4086.9863f;
constexpr int32_t kLastProfileEntry = StampTables::kProfileEntries;

/// Rounds a non-negative float below 2^22 to the nearest integer, ties to
/// even: adding 2^23 leaves no fraction bits, so the addition itself rounds
/// (in the default rounding mode), without a library call.
inline int32_t roundEven(float v) {
    // 2.5 gives 2 and 3.5 gives 4. The addition and subtraction must both really happen: a
    // fast-math build that cancels the constants would leave plain truncation.
    return int32_t((v + 8388608.0f) - 8388608.0f);
}

// Shifting divides by 256, not 255, so products come out slightly low: 255 times 255 gives 254,
// and 200 times 255 gives 199. A factor of 0 still gives 0.
inline uint32_t mulByte(uint32_t a, uint32_t b) {
    return (a * b) >> 8;
}

/// Every byte of a 4-byte pixel times d, two bytes at a time.
inline uint32_t scaleWord(uint32_t w, uint32_t d) {
    // Bytes 0 and 2 are multiplied in one half, 1 and 3 in the other. With d at most 255 a product
    // fits its 16-bit lane, so nothing carries into the neighbour. The second half needs no shift
    // back, because the high byte of its product already sits in the right place.
    return (((w & 0x00FF00FFu) * d >> 8) & 0x00FF00FFu) | ((((w >> 8) & 0x00FF00FFu) * d) & 0xFF00FF00u);
}

// memcpy allows p to have any alignment. The word is in the host's byte order, which does not
// matter while it is only scaled bytewise and stored again.
inline uint32_t loadWord(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

inline void storeWord(uint8_t* p, uint32_t w) {
    std::memcpy(p, &w, 4);
}

/// The bytes of a texture or colour image, its own pixel buffer when it
/// can be read in place, else a copy.
struct SourcePixels {
    // Owns the bytes only when the image could not be read in place; otherwise it stays empty.
    std::vector<uint8_t> copy;
    // Points into copy or into the image's own buffer, so the image must outlive this use. Pass
    // the struct by reference: a copied struct would still point at the first one's vector.
    const uint8_t* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
};

/// Reads the whole image as unsigned bytes of `channels` channels; 0 or the
/// read's status. inPlace allows an in-memory image's own buffer.
int32_t readSource(ilImage* image, int32_t channels, bool inPlace, SourcePixels& out) {
    image->validate();
    out.width = image->getWidth();
    out.height = image->getHeight();
    out.channels = channels;
    // An empty image counts as a successful read with size 0 and null data. The callers' size and
    // range checks then reject every position, so the null pointer is not read.
    if (out.width <= 0 || out.height <= 0 || channels <= 0) {
        out.width = out.height = 0;
        return 0;
    }
    if (inPlace && image->isKindOf(&ilMemoryImg::typeNode)) {
        auto* memory = static_cast<ilMemoryImg*>(image);
        // The buffer is used only if it already has the form the copy below would have: unsigned
        // bytes, the same channel count, one slice, and channels interleaved unless there is just
        // one.
        if (memory->getBuffer() && image->dataType == DataType::UChar &&
            image->channels == channels && image->sizeZ == 1 &&
            (channels == 1 || image->order == DimensionOrder::Interleaved)) {
            out.data = static_cast<const uint8_t*>(memory->getBuffer());
            return 0;
        }
    }
    // Starts as zeros, so pixels that readRegion does not write count as transparent or as no
    // texture.
    out.copy.assign(size_t(out.width) * size_t(out.height) * size_t(channels), 0);
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, channels);
    const int32_t status = image->readRegion(0, 0, 0, out.width, out.height, 1, out.copy.data(), 0,
                                             0, 0, out.width, out.height, 1, &layout);
    out.data = out.copy.data();
    return status;
}

/// How a coverage value becomes pixel bytes through the ramp.
class RampWriter {
public:
    // Chooses the way to write once per fill, so that write only tests two flags per pixel.
    explicit RampWriter(const In& in)
        : ramp_(in.ramp), channels_(in.channels), channelStride_(in.channelStride),
          word_(in.fastPath && in.channels == 4), byte_(in.channels * in.channelStride == 1) {}

    // The ramp holds one entry of channels_ bytes per coverage value, tightly packed whatever the
    // target's stride. With 3 channels, coverage 200 reads ramp bytes 600 to 602.
    inline void write(uint8_t* p, uint32_t d) const {
        if (word_) {
            std::memcpy(p, ramp_ + 4 * d, 4);
        } else if (byte_) {
            *p = ramp_[d];
        } else {
            for (int32_t k = 0; k < channels_; ++k)
                p[k * channelStride_] = ramp_[d * uint32_t(channels_) + uint32_t(k)];
        }
    }

private:
    const uint8_t* ramp_;
    int32_t channels_;
    int32_t channelStride_;
    // Set only with fastPath, which the fill loops take to mean that a target pixel is four
    // adjacent bytes.
    bool word_;
    bool byte_;
};

// Clears the channels only; bytes lying between channels or pixels keep their values.
inline void writeZero(const In& in, uint8_t* p) {
    for (int32_t k = 0; k < in.channels; ++k)
        p[k * in.channelStride] = 0;
}

/// Colour pixel s times coverage d. A 4-byte ABGR word keeps its alpha
/// (byte 3 of the word, the premultiplied pixel's last byte) exact: an
/// opaque pixel gets alpha d, a transparent one becomes 0 whatever its
/// colour bytes hold.
class ImageWriter {
public:
    explicit ImageWriter(const In& in)
        : channels_(in.channels), channelStride_(in.channelStride),
          abgr_(in.channels * in.channelStride == 4 && in.pixelStride == 4 &&
                in.colorModel == ColorModel::ABGR) {}

    inline void write(uint8_t* p, const uint8_t* s, uint32_t d) const {
        // The source pixel is read as four bytes with alpha last, whereas the general loop below
        // treats the channels alike.
        if (abgr_) {
            const uint32_t alpha = s[3];
            if (d == 0 || alpha == 0) {
                storeWord(p, 0);
                return;
            }
            p[0] = uint8_t(mulByte(d, s[0]));
            p[1] = uint8_t(mulByte(d, s[1]));
            p[2] = uint8_t(mulByte(d, s[2]));
            // For opaque pixels mulByte would lose one step: coverage 200 would give alpha 199.
            // The colour bytes still go through mulByte, so premultiplied colours stay no larger
            // than their alpha.
            p[3] = uint8_t(alpha == 255 ? d : mulByte(d, alpha));
            return;
        }
        for (int32_t k = 0; k < channels_; ++k)
            p[k * channelStride_] = uint8_t(mulByte(d, s[k]));
    }

private:
    int32_t channels_;
    int32_t channelStride_;
    bool abgr_;
};

void zeroAll(const In& in) {
    for (int32_t y = 0; y < in.height; ++y) {
        uint8_t* p = in.pixels + size_t(y) * size_t(in.rowStride);
        for (int32_t x = 0; x < in.width; ++x, p += in.pixelStride)
            writeZero(in, p);
    }
}

// Untransformed routines: coverage from the distance table and the scaled
// profile, texture and colour image read at the pixel itself.

template <class PerPixel> void walkUntransformed(const In& in, PerPixel&& perPixel) {
    // The table is one large square of distances, and tableOffset skips the same number of rows
    // and columns so that the stamp sees its middle. With an offset of 100, pixel (3, 2) reads row
    // 102, column 103. The offset plus the width or height must not exceed kDistanceSide. The
    // radius is not used here, so it has to be worked into scaledProfile already.
    const uint16_t* table = stampDistanceTable();
    for (int32_t y = 0; y < in.height; ++y) {
        const uint16_t* distances =
            table + (in.tableOffset + y) * StampTables::kDistanceSide + in.tableOffset;
        uint8_t* p = in.pixels + size_t(y) * size_t(in.rowStride);
        for (int32_t x = 0; x < in.width; ++x, p += in.pixelStride)
            perPixel(x, y, uint32_t(in.scaledProfile[distances[x]]), p);
    }
}

int32_t fillRamp(const In& in) {
    const RampWriter ramp(in);
    if (in.fastPath && in.channels == 4) {
        // The common case: whole words, no per-pixel branch.
        const uint16_t* table = stampDistanceTable();
        for (int32_t y = 0; y < in.height; ++y) {
            const uint16_t* distances =
                table + (in.tableOffset + y) * StampTables::kDistanceSide + in.tableOffset;
            uint8_t* p = in.pixels + size_t(y) * size_t(in.rowStride);
            // Steps by 4 bytes instead of pixelStride, which holds only because fastPath promises
            // packed four-byte pixels. The result must match what RampWriter produces through
            // walkUntransformed.
            for (int32_t x = 0; x < in.width; ++x)
                std::memcpy(p + 4 * x, in.ramp + 4 * in.scaledProfile[distances[x]], 4);
        }
        return 0;
    }
    walkUntransformed(in, [&](int32_t, int32_t, uint32_t d, uint8_t* p) { ramp.write(p, d); });
    return 0;
}

/// The untransformed routines read their sources pixel for pixel: only a
/// source of the stamp image's own size will do.
bool sameSize(const SourcePixels& s, const In& in) {
    return s.width == in.width && s.height == in.height;
}

int32_t fillRampTextured(const In& in) {
    SourcePixels texture;
    if (const int32_t status = readSource(in.texture, 1, false, texture))
        return status;
    // A texture of another size clears the stamp and reports success, since it is not a read
    // error. This also catches the empty image, because runStampFill admits only positive sizes.
    if (!sameSize(texture, in)) {
        zeroAll(in);
        return 0;
    }
    const RampWriter ramp(in);
    walkUntransformed(in, [&](int32_t x, int32_t y, uint32_t d, uint8_t* p) {
        const uint32_t t = texture.data[size_t(y) * size_t(texture.width) + size_t(x)];
        // The texture thins the coverage before the lookup, so the ramp is entered at the product:
        // coverage 128 with texture 128 uses entry 64.
        ramp.write(p, mulByte(d, t));
    });
    return 0;
}

int32_t fillImage(const In& in) {
    SourcePixels colour;
    if (const int32_t status = readSource(in.colour, in.channels, false, colour))
        return status;
    // The lambda below indexes the colour image by stamp coordinates without a range check, so
    // this test is what keeps the reads within it.
    if (!sameSize(colour, in)) {
        zeroAll(in);
        return 0;
    }
    const ImageWriter writer(in);
    walkUntransformed(in, [&](int32_t x, int32_t y, uint32_t d, uint8_t* p) {
        writer.write(p, colour.data + (size_t(y) * size_t(colour.width) + size_t(x)) * in.channels,
                     d);
    });
    return 0;
}

int32_t fillImageTextured(const In& in) {
    SourcePixels texture, colour;
    if (const int32_t status = readSource(in.texture, 1, false, texture))
        return status;
    if (const int32_t status = readSource(in.colour, in.channels, false, colour))
        return status;
    if (!sameSize(texture, in) || !sameSize(colour, in)) {
        zeroAll(in);
        return 0;
    }
    const ImageWriter writer(in);
    walkUntransformed(in, [&](int32_t x, int32_t y, uint32_t d, uint8_t* p) {
        // One index serves both sources because both were found to have the stamp's size.
        const size_t i = size_t(y) * size_t(in.width) + size_t(x);
        writer.write(p, colour.data + i * in.channels, mulByte(d, texture.data[i]));
    });
    return 0;
}

// Transformed routines: every pixel mapped through the inverse matrix.

/// A linear map of pixel positions (x - w/2, y - h/2) plus an offset,
/// stepped along rows.
struct PositionMap {
    float a00, a01, a10, a11;
    // The source's centre, where the middle of the stamp lands.
    float cx, cy;
};

/// 16.16 fixed point of a map, the entries and the start (pixel (0, 0))
/// truncated; rounding adds one half to the start.
struct FixedMap {
    // 64 bits leave room for stepping: even entries at the clamp of 1e15 can be added about 9000
    // times before they overflow.
    int64_t a00, a01, a10, a11;
    int64_t startX, startY;
};

inline int64_t toFixed(float v) {
    // Far outside any image either way; kept finite for the conversion.
    const float clamped = std::clamp(v * 65536.0f, -1.0e15f, 1.0e15f);
    return int64_t(clamped);
}

// The map takes positions relative to the stamp's centre, so pixel (0, 0) enters as (-hw, -hh).
FixedMap fixedMap(const PositionMap& m, const In& in, bool rounding) {
    const float hw = float(in.width) * 0.5f, hh = float(in.height) * 0.5f;
    FixedMap f;
    f.a00 = toFixed(m.a00);
    f.a01 = toFixed(m.a01);
    f.a10 = toFixed(m.a10);
    f.a11 = toFixed(m.a11);
    // Adding half a pixel makes the later shift by 16 round to the nearest pixel instead of
    // flooring: a position of 3.6 then reads pixel 4, without it pixel 3.
    f.startX = toFixed(m.a00 * -hw + m.a01 * -hh + m.cx) + (rounding ? 0x8000 : 0);
    f.startY = toFixed(m.a10 * -hw + m.a11 * -hh + m.cy) + (rounding ? 0x8000 : 0);
    return f;
}

/// S x inverse(M) (or inverse(M) x S) with S = diag(sx, sy), offset by the
/// source's centre.
PositionMap sourceMap(const StampMatrix& inverse, float sx, float sy, float width, float height,
                      bool scaleFirst) {
    PositionMap m;
    // Here the pixel offset is scaled before the inverse is applied; in the other branch the
    // result of the inverse is scaled. The two agree when sx equals sy or the matrix has no
    // off-diagonal terms, and differ for a rotated stamp with a source that is not square.
    if (scaleFirst) {
        m.a00 = inverse.m00 * sx;
        m.a01 = inverse.m01 * sy;
        m.a10 = inverse.m10 * sx;
        m.a11 = inverse.m11 * sy;
    } else {
        m.a00 = sx * inverse.m00;
        m.a01 = sx * inverse.m01;
        m.a10 = sy * inverse.m10;
        m.a11 = sy * inverse.m11;
    }
    m.cx = width * 0.5f;
    m.cy = height * 0.5f;
    return m;
}

/// Calls perPixel(x, y, d, p, fixedX, fixedY, floatX, floatY) for every
/// pixel inside the stamp (d from the profile row by the table square
/// root), with the pixel's position under the source map in both forms;
/// pixels outside are set to 0.
template <class PerPixel>
void walkTransformed(const In& in, const StampMatrix& inverse, const PositionMap& source,
                     bool rounding, PerPixel&& perPixel) {
    // The inverse takes the stamp's edge to distance 1 from the centre, so after scaling the edge
    // lies at kProfileScale. With an inverse of 0.1 on the diagonal, a pixel 5 to the right of the
    // centre gets u = 2043.49 and reads profile entry 2044.
    const float g00 = inverse.m00 * kProfileScale, g01 = inverse.m01 * kProfileScale;
    const float g10 = inverse.m10 * kProfileScale, g11 = inverse.m11 * kProfileScale;
    // Comparing squares spares the root for pixels outside the stamp.
    const float limit = kProfileScale * kProfileScale;
    const float hw = float(in.width) * 0.5f, hh = float(in.height) * 0.5f;
    const FixedMap fixed = fixedMap(source, in, rounding);
    for (int32_t y = 0; y < in.height; ++y) {
        const float fy = float(y) - hh;
        // The float values start afresh on each row, so rounding errors from stepping do not build
        // up from one row to the next.
        float u = g00 * -hw + g01 * fy;
        float v = g10 * -hw + g11 * fy;
        float px = source.a00 * -hw + source.a01 * fy + source.cx;
        float py = source.a10 * -hw + source.a11 * fy + source.cy;
        int64_t qx = fixed.startX + int64_t(y) * fixed.a01;
        int64_t qy = fixed.startY + int64_t(y) * fixed.a11;
        uint8_t* p = in.pixels + size_t(y) * size_t(in.rowStride);
        for (int32_t x = 0; x < in.width; ++x, p += in.pixelStride) {
            const float q = u * u + v * v;
            if (q < limit) {
                // Adding 0.5 before rounding pushes fractions up to the next entry: 10.3 becomes
                // 10.8 and reads entry 11. The cap bounds the index should the approximate root
                // come out too high.
                const int32_t index = std::min(roundEven(fastSqrt(q) + 0.5f), kLastProfileEntry);
                perPixel(x, y, uint32_t(in.profileRow[index]), p, qx, qy, px, py);
            } else {
                writeZero(in, p);
            }
            // The steps are taken for outside pixels too, and a return inside perPixel leaves only
            // the callback, so the positions stay in step with x.
            u += g00;
            v += g10;
            px += source.a00;
            py += source.a10;
            qx += fixed.a00;
            qy += fixed.a10;
        }
    }
}

inline bool fixedInside(int64_t qx, int64_t qy, const SourcePixels& s, int32_t& ix, int32_t& iy) {
    // The shift rounds towards minus infinity, so a position just left of the image becomes -1 and
    // is rejected; a division would turn it into 0. The test is done in 64 bits, before narrowing.
    const int64_t x = qx >> 16, y = qy >> 16;
    if (x < 0 || y < 0 || x >= s.width || y >= s.height)
        return false;
    ix = int32_t(x);
    iy = int32_t(y);
    return true;
}

/// floor and 8-bit fraction of a float position; false far outside.
inline bool splitPosition(float p, int32_t& i, int32_t& f) {
    const float fl = std::floor(p);
    // Written as a negated test so that not-a-number fails as well. The bounds keep the conversion
    // to int32_t in range.
    if (!(fl > -1.0e6f && fl < 1.0e6f))
        return false;
    i = int32_t(fl);
    // Scaled by 255 but used against weights that sum to 256: position 3.5 gives index 3 and
    // fraction 127, so the neighbours weigh 129 and 127.
    f = int32_t((p - fl) * 255.0f);
    return true;
}

/// Bilinear texture byte; false where the position gives an output of 0.
/// The first row and column never contribute; the last row and column fade
/// against zero.
inline bool bilinearTexture(const SourcePixels& t, float px, float py, uint32_t& b) {
    int32_t ix, iy, fx, fy;
    if (!splitPosition(px, ix, fx) || !splitPosition(py, iy, fy))
        return false;
    const int32_t w = t.width, h = t.height;
    const uint8_t* row = t.data + size_t(iy) * size_t(w);
    const int32_t gx = 256 - fx, gy = 256 - fy;
    // Requiring a pixel to the right and one below keeps all four reads inside the texture. The
    // weights multiply to 65536 in total, so the sum fits an int and the shift by 16 brings it
    // back to a byte.
    if (ix >= 1 && ix < w - 1 && iy >= 1 && iy < h - 1) {
        const uint8_t* next = row + w;
        b = uint32_t(((row[ix] * gx + row[ix + 1] * fx) * gy + (next[ix] * gx + next[ix + 1] * fx) * fy) >>
                     16);
        return true;
    }
    // The missing row below counts as zero, so only gy remains: a flat texture of 200 halfway past
    // the last row gives 200 * 129 / 256, which is 100.
    if (ix >= 1 && ix < w - 1 && iy == h - 1) {
        b = uint32_t(((row[ix] * gx + row[ix + 1] * fx) * gy) >> 16);
        return true;
    }
    if (iy >= 1 && iy < h - 1 && ix == w - 1) {
        b = uint32_t(((row[ix] * gy + row[ix + w] * fy) * gx) >> 16);
        return true;
    }
    // Reached for positions outside and for the corners that the edge cases leave out, such as the
    // last pixel of the last row.
    return false;
}

// The weights sum to 256, so two equal bytes come back unchanged, 255 included.
inline uint32_t lerpByte(uint32_t a, uint32_t b, int32_t f) {
    return (a * uint32_t(256 - f) + b * uint32_t(f)) >> 8;
}

/// Bilinear 4-byte colour pixel; false where the output is 0. The row below
/// the last row and the column right of the last column read as zero.
inline bool bilinearColour(const SourcePixels& s, float px, float py, uint8_t out[4]) {
    int32_t ix, iy, fx, fy;
    if (!splitPosition(px, ix, fx) || !splitPosition(py, iy, fy))
        return false;
    const int32_t w = s.width, h = s.height;
    // Unlike the texture version, the first row and column do count here, except where they meet
    // the last column or row: those corners give no output.
    const bool inner = ix >= 0 && ix < w - 1 && iy >= 0 && iy < h - 1;
    const bool lastRow = ix >= 1 && ix < w - 1 && iy == h - 1;
    const bool lastColumn = iy >= 1 && iy < h - 1 && ix == w - 1;
    if (!inner && !lastRow && !lastColumn)
        return false;
    const uint8_t zero[4] = {0, 0, 0, 0};
    const uint8_t* p00 = s.data + (size_t(iy) * size_t(w) + size_t(ix)) * 4;
    // Neighbours beyond the edge are replaced by a zero pixel, so the loop below needs no edge
    // cases and does not read past the image.
    const uint8_t* p01 = lastColumn ? zero : p00 + 4;
    const uint8_t* p10 = lastRow ? zero : p00 + size_t(w) * 4;
    const uint8_t* p11 = lastRow || lastColumn ? zero : p10 + 4;
    for (int k = 0; k < 4; ++k) {
        const uint32_t t0 = lerpByte(p00[k], p01[k], fx);
        const uint32_t t1 = lerpByte(p10[k], p11[k], fx);
        out[k] = uint8_t(lerpByte(t0, t1, fy));
    }
    return true;
}

/// The size of the reduced copy the transformed routines take.
void reducedSize(const In& in, int32_t& width, int32_t& height) {
    // Rounded up, so a partial pixel still counts: radius 10.3 with aspect 0.5 asks for 21 by 11.
    width = int32_t(std::ceil(2.0f * in.radius));
    height = int32_t(std::ceil(2.0f * in.radius * in.aspect));
}

int32_t fillRampTransformed(const In& in) {
    StampMatrix inverse = in.matrix;
    // A matrix without an inverse leaves no way back from pixels to the profile, so the stamp
    // becomes empty and the call still succeeds.
    if (!inverse.invert()) {
        zeroAll(in);
        return 0;
    }
    if (in.fastPath && in.channels == 4) {
        // The common case in whole words, without the source positions.
        const float g00 = inverse.m00 * kProfileScale, g01 = inverse.m01 * kProfileScale;
        const float g10 = inverse.m10 * kProfileScale, g11 = inverse.m11 * kProfileScale;
        const float limit = kProfileScale * kProfileScale;
        const float hw = float(in.width) * 0.5f, hh = float(in.height) * 0.5f;
        for (int32_t y = 0; y < in.height; ++y) {
            const float fy = float(y) - hh;
            float u = g00 * -hw + g01 * fy;
            float v = g10 * -hw + g11 * fy;
            uint8_t* p = in.pixels + size_t(y) * size_t(in.rowStride);
            for (int32_t x = 0; x < in.width; ++x, p += 4) {
                const float q = u * u + v * v;
                // Pixels outside the stamp get zero bytes, not the ramp's entry for coverage 0.
                uint32_t word = 0;
                if (q < limit) {
                    const int32_t index =
                        std::min(roundEven(fastSqrt(q) + 0.5f), kLastProfileEntry);
                    std::memcpy(&word, in.ramp + 4 * in.profileRow[index], 4);
                }
                storeWord(p, word);
                u += g00;
                v += g10;
            }
        }
        return 0;
    }
    const RampWriter ramp(in);
    // The ramp needs no source position, so an all-zero map is passed and the callback ignores the
    // coordinates.
    const PositionMap none{0, 0, 0, 0, 0, 0};
    walkTransformed(in, inverse, none, false,
                    [&](int32_t, int32_t, uint32_t d, uint8_t* p, int64_t, int64_t, float, float) {
                        ramp.write(p, d);
                    });
    return 0;
}

int32_t fillRampTexturedTransformed(const In& in) {
    StampMatrix inverse = in.matrix;
    if (!inverse.invert() || !in.textureSource) {
        zeroAll(in);
        return 0;
    }
    int32_t rw, rh;
    reducedSize(in, rw, rh);
    ilImage* image = in.textureSource->imageFor(rw, rh);
    if (!image) {
        zeroAll(in);
        return 0;
    }
    SourcePixels texture;
    if (const int32_t status = readSource(image, 1, false, texture))
        return status;
    // The half sizes are whole numbers but the centre is not rounded: a texture 9 wide is scaled
    // by 4 about 4.5, so the stamp's edges land at 0.5 and 8.5.
    const PositionMap map = sourceMap(inverse, float(texture.width / 2), float(texture.height / 2),
                                      float(texture.width), float(texture.height), false);
    const RampWriter ramp(in);
    // Packed four-byte targets sample the texture bilinearly at the float position; the others
    // take the nearest pixel from the fixed-point position. The rounding flag affects only the
    // latter.
    if (in.fastPath && in.channels == 4) {
        walkTransformed(in, inverse, map, true,
                        [&](int32_t, int32_t, uint32_t d, uint8_t* p, int64_t, int64_t, float px,
                            float py) {
                            uint32_t b;
                            if (!bilinearTexture(texture, px, py, b)) {
                                storeWord(p, 0);
                                return;
                            }
                            std::memcpy(p, in.ramp + 4 * mulByte(b, d), 4);
                        });
        return 0;
    }
    walkTransformed(in, inverse, map, true,
                    [&](int32_t, int32_t, uint32_t d, uint8_t* p, int64_t qx, int64_t qy, float,
                        float) {
                        int32_t ix, iy;
                        if (!fixedInside(qx, qy, texture, ix, iy)) {
                            writeZero(in, p);
                            return;
                        }
                        const uint32_t t = texture.data[size_t(iy) * size_t(texture.width) + size_t(ix)];
                        ramp.write(p, mulByte(t, d));
                    });
    return 0;
}

int32_t fillImageTransformed(const In& in) {
    StampMatrix inverse = in.matrix;
    if (!inverse.invert() || !in.paintSource) {
        zeroAll(in);
        return 0;
    }
    int32_t rw, rh;
    reducedSize(in, rw, rh);
    ilImage* image = in.paintSource->imageFor(rw, rh);
    if (!image) {
        zeroAll(in);
        return 0;
    }
    SourcePixels colour;
    if (const int32_t status = readSource(image, in.channels, true, colour))
        return status;
    // The stamp's edge at distance 1 is scaled to half the image, so the stamp spans the whole
    // colour image from 0 to its width and height.
    const PositionMap map = sourceMap(inverse, float(colour.width) * 0.5f,
                                      float(colour.height) * 0.5f, float(colour.width),
                                      float(colour.height), false);
    // RGBA is allowed beside ABGR because scaleWord treats the four bytes alike, whichever one is
    // alpha.
    const bool fast = in.channels * in.channelStride == 4 && in.pixelStride == 4 &&
                      (in.colorModel == ColorModel::ABGR || in.colorModel == ColorModel::RGBA);
    if (fast) {
        walkTransformed(in, inverse, map, false,
                        [&](int32_t, int32_t, uint32_t d, uint8_t* p, int64_t, int64_t, float px,
                            float py) {
                            uint8_t c[4];
                            if (!bilinearColour(colour, px, py, c)) {
                                storeWord(p, 0);
                                return;
                            }
                            // Alpha gets no special treatment here, unlike in ImageWriter: an
                            // opaque pixel at coverage 200 ends with alpha 199.
                            storeWord(p, scaleWord(loadWord(c), d));
                        });
        return 0;
    }
    walkTransformed(in, inverse, map, false,
                    [&](int32_t, int32_t, uint32_t d, uint8_t* p, int64_t qx, int64_t qy, float,
                        float) {
                        int32_t ix, iy;
                        if (!fixedInside(qx, qy, colour, ix, iy)) {
                            writeZero(in, p);
                            return;
                        }
                        const uint8_t* s =
                            colour.data +
                            (size_t(iy) * size_t(colour.width) + size_t(ix)) * in.channels;
                        for (int32_t k = 0; k < in.channels; ++k)
                            p[k * in.channelStride] = uint8_t(mulByte(s[k], d));
                    });
    return 0;
}

int32_t fillImageTexturedTransformed(const In& in) {
    StampMatrix inverse = in.matrix;
    if (!inverse.invert() || !in.paintSource || !in.textureSource) {
        zeroAll(in);
        return 0;
    }
    // Asks for size 0 by 0 where the other transformed routines pass the reduced size. The maps
    // below use the sizes actually read, so the two images need not match.
    ilImage* colourImage = in.paintSource->imageFor(0, 0);
    ilImage* textureImage = in.textureSource->imageFor(0, 0);
    if (!colourImage || !textureImage) {
        zeroAll(in);
        return 0;
    }
    SourcePixels colour, texture;
    if (const int32_t status = readSource(colourImage, in.channels, true, colour))
        return status;
    if (const int32_t status = readSource(textureImage, 1, false, texture))
        return status;
    // Both mappings scale after the inverse here.
    const PositionMap colourMap =
        sourceMap(inverse, float(colour.width) * 0.5f, float(colour.height) * 0.5f,
                  float(colour.width), float(colour.height), true);
    const PositionMap textureMap = sourceMap(inverse, float(texture.width / 2),
                                             float(texture.height / 2), float(texture.width),
                                             float(texture.height), true);
    // walkTransformed steps only one source map, the colour's, so the texture's fixed-point map is
    // evaluated in the callback. Integer products equal the repeated additions exactly, so it does
    // not drift.
    const FixedMap tf = fixedMap(textureMap, in, true);
    const bool fast = in.channels * in.channelStride == 4 && in.pixelStride == 4 &&
                      in.colorModel == ColorModel::ABGR;
    walkTransformed(
        in, inverse, colourMap, true,
        [&](int32_t x, int32_t y, uint32_t d, uint8_t* p, int64_t qx, int64_t qy, float, float) {
            int32_t cx, cy, tx, ty;
            if (!fixedInside(qx, qy, colour, cx, cy)) {
                writeZero(in, p);
                return;
            }
            // The two mappings differ in scale, so the texture position can
            // fall outside the texture: it reads 0 there.
            const int64_t txq = tf.startX + int64_t(y) * tf.a01 + int64_t(x) * tf.a00;
            const int64_t tyq = tf.startY + int64_t(y) * tf.a11 + int64_t(x) * tf.a10;
            if (!fixedInside(txq, tyq, texture, tx, ty)) {
                writeZero(in, p);
                return;
            }
            // Texture and coverage are combined first, then applied to the colour, so truncation
            // happens twice: full coverage, texture and colour give 254 and then 253.
            const uint32_t e =
                mulByte(texture.data[size_t(ty) * size_t(texture.width) + size_t(tx)], d);
            const uint8_t* s =
                colour.data + (size_t(cy) * size_t(colour.width) + size_t(cx)) * in.channels;
            if (fast) {
                storeWord(p, scaleWord(loadWord(s), e));
                return;
            }
            for (int32_t k = 0; k < in.channels; ++k)
                p[k * in.channelStride] = uint8_t(mulByte(s[k], e));
        });
    return 0;
}

using Routine = int32_t (*)(const In&);

// The order is part of the interface, as the number works as bits: 1 adds a texture, 2 paints from
// an image instead of the ramp, 4 applies the transform. runStampFill tests these numbers, so
// reordering the table would break its checks.
constexpr Routine kRoutines[kStampFillRoutines] = {
    fillRamp,           fillRampTextured,           fillImage,
    fillImageTextured,  fillRampTransformed,        fillRampTexturedTransformed,
    fillImageTransformed, fillImageTexturedTransformed};

// Must stay in the same order as kRoutines, since both are indexed by the routine number.
constexpr const char* kNames[kStampFillRoutines] = {
    "fillRamp",           "fillRampTextured",           "fillImage",
    "fillImageTextured",  "fillRampTransformed",        "fillRampTexturedTransformed",
    "fillImageTransformed", "fillImageTexturedTransformed"};

} // namespace

// Returns 0 both after a fill and when there is nothing to do, and otherwise the status of a
// failed source read. The rejections made here leave the pixels untouched. The caller must supply
// scaledProfile for routines 0 to 3 and profileRow for 4 to 7.
int32_t runStampFill(int32_t routine, const StampFillInputs& in) {
    if (routine < 0 || routine >= kStampFillRoutines || !in.pixels || in.width <= 0 ||
        in.height <= 0)
        return 0;
    // Bit 1 is clear for 0, 1, 4 and 5, the routines that paint through the ramp.
    const bool needsRamp = (routine & 2) == 0;
    if (needsRamp && !in.ramp)
        return 0;
    // Only the untransformed routines use in.texture and in.colour. The transformed ones fetch
    // images from textureSource and paintSource, and check those themselves, clearing the stamp
    // when one is null.
    if ((routine == 1 || routine == 3) && !in.texture)
        return 0;
    if ((routine == 2 || routine == 3) && !in.colour)
        return 0;
    return kRoutines[routine](in);
}

// An unknown number gives an empty string, not null, so the result can be printed without a check.
// The strings are literals and must not be freed.
const char* stampFillName(int32_t routine) {
    return routine >= 0 && routine < kStampFillRoutines ? kNames[routine] : "";
}
