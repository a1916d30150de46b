#pragma once

#include <cstdint>
#include <vector>

/// Bilinear zoom of a rectangle of packed pixels into a caller buffer: the
/// kernel behind the in-memory image's bilinear rendering of four-channel
/// images. It walks the output in 16.16 fixed point and mixes each output pixel
/// from a 2 x 2 block of source pixels with 8-bit weights, truncating after
/// each of its two stages. Output pixels whose position would pass the last
/// source column repeat the value at the last reachable position; rows at or
/// beyond the last source row use that row with no vertical mixing.
///
/// Works on raw buffers only; the image supplies its pixels, size and zoom.
/// Threads: no state; calls on different output buffers may run at once.
namespace Pixel {

/// The source of a zoom: width x height packed pixels, stride pixels per row
/// (the in-memory image passes its width), and the zoom factors in output
/// pixels per source pixel.
struct ZoomSource {
    const uint32_t* pixels;
    int32_t width;
    int32_t height;
    int32_t stride;
    float zoomX;
    float zoomY;
};

/// The output block of a zoom: its first pixel in zoomed coordinates and its
/// size in output pixels.
struct ZoomBlock {
    int32_t startX;
    int32_t startY;
    int32_t countX;
    int32_t countY;
};

/// Clamps a source rectangle to the image: x into 0 .. width - 1 and y into
/// 0 .. height - 1 (negative values become 0), then w into 0 .. width - x and
/// h into 0 .. height - y.
void clampZoomRect(int32_t width, int32_t height, float& x, float& y, float& w, float& h);

/// The output range of the zoom kernels: the rectangle clamped, startX and
/// startY = zoom x corner (each product rounded to single precision, then to
/// the nearest integer, halves away from zero), countX and countY = the
/// ceiling of the zoomed extent, cut to what remains of the output buffer
/// after (outX, outY) (0 when the start lies at or beyond its edge).
ZoomBlock mapZoomRect(const ZoomSource& src, float x, float y, float w, float h, int32_t outX,
                      int32_t outY, int32_t outWidth, int32_t outHeight);

/// Prepares the lane constants of bilinearSample. Nothing needs preparing in
/// this implementation; kept so callers can bracket runs of samples.
inline void beginBilinear() {}

/// One bilinear sample. p points at a source pixel (A) with its right
/// neighbour (B) after it, q at the pixel below A (C) with D after it; wx and
/// wy are the weights of the right column and the lower row (low byte used).
/// Per channel: top = (A(256-wx) + B wx) / 256, bottom likewise from C and D,
/// result = (top(256-wy) + bottom wy) / 256, floor divisions. A pixel whose
/// weight is 0 is not read.
void bilinearSample(const uint32_t* p, const uint32_t* q, uint32_t wx, uint32_t wy, uint32_t* out);

/// The columns of a row for bilinearRowHorizontal: output column k mixes
/// row[left[k]] and row[left[k] + 1] (both are read, whatever the weight)
/// with leftWeight[k] = (256 - w) x 0x10001 and rightWeight[k] = w x 0x10001,
/// w in 0 .. 255.
struct BilinearTaps {
    int32_t count;
    const int32_t* left;
    const uint32_t* leftWeight;
    const uint32_t* rightWeight;
};

/// The first stage of bilinearSample for a whole row of columns: per
/// channel out[k] = (row[left[k]] (256 - w) + row[left[k] + 1] w) / 256,
/// floor division. Samplers that place their own columns filter each
/// source row once this way and mix pairs of filtered rows with
/// bilinearRowsVertical: the same bits as sampling pixel by pixel.
void bilinearRowHorizontal(const uint32_t* row, const BilinearTaps& taps, uint32_t* out);

/// How a group of eight columns reads its taps out of its window.
enum class BilinearWindowKind : uint8_t {
    Narrow,   ///< every tap within 8 pixels
    Wide,     ///< every tap within 16 pixels
    EvenPairs ///< 16 pixels whose pairs in order are the eight columns' taps
};

/// Where the vector stages find the taps of a set of columns, worked out
/// once for columns that filter many rows: the taps of each group of eight
/// columns that lie within 8 (or 16) source pixels are read from that
/// window, as its kind says. Groups start every eight columns; a last partial
/// group is taken as the last eight columns. A view of a
/// BilinearWindowStore's arrays.
struct BilinearWindows {
    int32_t count = 0;             ///< the columns they were worked out for
    int32_t groups = 0;            ///< 0 for fewer than eight columns
    const int32_t* base = nullptr; ///< per group: its window's first pixel, -1: tap by tap
    const BilinearWindowKind* kind = nullptr; ///< per group: how it reads its window
    const int32_t* place = nullptr; ///< per group, eight columns: the left tap's place in it
    /// Every group is read through a Wide window (none tap by tap): zooming
    /// out between a half and one, the vector stages then take one loop
    /// without asking each group how it reads.
    bool allWide = false;
};

/// The window of the group of eight columns whose left taps are left[0 .. 7]
/// in a row whose last pixel any column reads is `last`: its first pixel
/// (-1 when the taps spread over 16 pixels or more, or the window would start
/// before the row), and its kind and the left taps' places in it. A window
/// never reaches past `last`, so it reads only what the taps do.
int32_t bilinearGroupWindow(const int32_t* left, int32_t last, BilinearWindowKind& kind,
                            int32_t place[8]);

/// The arrays of a set of windows, kept by the caller with its columns.
class BilinearWindowStore {
public:
    /// Works out the windows of the taps. A window never reaches past the
    /// rightmost tap that the first or last column reads, nor before the
    /// row, so it reads only what the taps do.
    void prepare(const BilinearTaps& taps);
    BilinearWindows view() const {
        return {count_, int32_t(base_.size()), base_.data(), kind_.data(), place_.data(), allWide_};
    }

private:
    int32_t count_ = 0;
    bool allWide_ = false;
    std::vector<int32_t> base_;
    std::vector<BilinearWindowKind> kind_;
    std::vector<int32_t> place_;
};

/// bilinearRowHorizontal with the windows prepared for the same taps: the
/// same bits, without working out each group's window on every row.
void bilinearRowHorizontal(const uint32_t* row, const BilinearTaps& taps,
                           const BilinearWindows& windows, uint32_t* out);

/// The second stage for n pixels: per channel
/// out[k] = (top[k] (256 - wy) + bottom[k] wy) / 256, wy in 0 .. 255.
void bilinearRowsVertical(const uint32_t* top, const uint32_t* bottom, uint32_t wy, int32_t n,
                          uint32_t* out);

/// Both stages for a pair of source rows with the same taps and windows, in
/// one pass: the lower row filtered into keptBottom and the upper one into
/// keptTop (taps.count pixels each), and columns from .. to - 1 of their mix
/// by wy into out[0 .. to - from - 1]. The same bits as
/// bilinearRowHorizontal of each row, then bilinearRowsVertical; the filtered
/// rows stay in memory for the next pair, and a row pair that is filtered
/// for one output row is mixed while its pixels are still in registers.
/// A kept row may be null: that row is not kept (zooming out, the next
/// output row reads a lower pair), and where neither is kept only the
/// columns from .. to - 1 are filtered.
void bilinearRowPair(const uint32_t* topRow, const uint32_t* bottomRow, const BilinearTaps& taps,
                     const BilinearWindows& windows, uint32_t wy, uint32_t* keptTop,
                     uint32_t* keptBottom, int32_t from, int32_t to, uint32_t* out);

/// Renders the source rectangle (x, y, w, h), in source pixels, zoomed into
/// out (outWidth pixels per row, outHeight rows) with its first pixel at
/// (outX, outY). Writes at most the mapZoomRect block and nothing else;
/// returns 0 always. Nothing is written when outY > outHeight, when outX or
/// outY is negative, when the source is empty or when a zoom is not a
/// positive number.
int32_t resampleBilinear(const ZoomSource& src, float x, float y, float w, float h, uint32_t* out,
                         int32_t outX, int32_t outY, int32_t outWidth, int32_t outHeight);

/// The name the in-memory image's render slots use for the same kernel.
inline int32_t zoomBilinear4(const ZoomSource& src, float x, float y, float w, float h,
                             uint32_t* buffer, int32_t bx, int32_t by, int32_t bufW, int32_t bufH) {
    return resampleBilinear(src, x, y, w, h, buffer, bx, by, bufW, bufH);
}

} // namespace Pixel
