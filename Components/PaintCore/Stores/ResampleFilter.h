#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/Resource.h"
#include "Components/PaintCore/Stores/ktTiledImagePixelReader.h"

/// Where a resampling filter reads its source pixels: a typed pixel reader
/// of a tiled image, or the rows of a memory buffer. A small value that
/// points at pixels it does not own.
class ResampleSource {
public:
    ResampleSource() = default;
    /// Pixels of a tiled image through its typed reader.
    static ResampleSource tiled(const ktTiledImage::TypedPixelReader<unsigned int>* reader);
    static ResampleSource tiled(const ktTiledImage::TypedPixelReader<unsigned char>* reader);
    /// Pixel (x, y) at pixels + y x rowBytes + x x bytesPerPixel.
    static ResampleSource memory(const uint8_t* pixels, int64_t rowBytes, int32_t bytesPerPixel);
    /// Pixels in 128 x 128 pages laid out row after row: page (i, j) of an
    /// `across`-wide grid starting at pixel (originX, originY) is
    /// pages[j x across + i], each page's rows 128 pixels long. Every page
    /// of the bounds the filter is begun with must have its bytes (a page of
    /// one value: a page-sized block of that value).
    static ResampleSource pages(const uint8_t* const* pages, int32_t across, int32_t originX,
                                int32_t originY, int32_t bytesPerPixel);

    bool isEmpty() const { return !reader_ && !pixels_ && !pages_; }
    int32_t bytesPerPixel() const { return bpp_; }
    /// The address of pixel (x, y); the caller keeps the position inside
    /// the bounds the filter was begun with. Always inlined: the row walks
    /// ask for it on every page piece of every row.
    __attribute__((always_inline)) const uint8_t* pixelAddress(int32_t x, int32_t y) const {
        if (pixels_)
            return pixels_ + int64_t(y) * rowBytes_ + int64_t(x) * bpp_;
        if (pages_) {
            const int32_t lx = x - originX_, ly = y - originY_;
            return pages_[(ly >> kPageShift) * across_ + (lx >> kPageShift)] +
                   (ptrdiff_t(ly & kPageMask) * kPageSide + (lx & kPageMask)) * bpp_;
        }
        return readerPixelAddress(x, y);
    }
    /// How many pixels of row y, from x on and at most `count`, lie one after
    /// another in memory from pixelAddress(x, y): all of them in a memory
    /// buffer, up to the end of x's tile in a filled tile, 1 where the row
    /// has no bytes of its own (a solid tile or none). Same bounds as
    /// pixelAddress for x .. x + count - 1.
    int32_t contiguousRun(int32_t x, int32_t y, int32_t count) const;
    /// Whether contiguousRun gives the same answer on every row (a memory
    /// buffer or pages: only a tiled image's tiles of one value differ).
    bool runsAlikeOnEveryRow() const { return reader_ == nullptr; }

private:
    // The tiled reader's pixel, out of line, so that the buffer and page
    // forms stay small.
    const uint8_t* readerPixelAddress(int32_t x, int32_t y) const;

    static constexpr int32_t kPageShift = 7, kPageSide = 1 << kPageShift, kPageMask = kPageSide - 1;

    const ktTiledImage::PixelReader* reader_ = nullptr;
    const uint8_t* pixels_ = nullptr;
    int64_t rowBytes_ = 0;
    int32_t bpp_ = 0;
    const uint8_t* const* pages_ = nullptr;
    int32_t across_ = 0, originX_ = 0, originY_ = 0;
};

/// A resampling filter: the source value at a continuous position (u, v),
/// where pixel (i, j) covers [i, i + 1) x [j, j + 1). The polygon shader
/// asks one for every pixel it draws. Five kinds: nearest, bilinear, bicubic
/// (Keys cubic, a = -0.75), Lanczos (the same cubic stretched over a
/// configurable tap count; at 4 x 4 taps equal to bicubic bit for bit) and
/// solid (one constant). 1-byte pixels and 4-byte pixels (four independent
/// byte channels, none treated as alpha) are sampled by separate calls.
///
/// Taps outside the bounds the filter was begun with follow the edge mode:
/// outside (they read 0), clamp (the nearest edge pixel) or wrap (the
/// source repeats).
///
/// Lifecycle: made by makeResampleFilter with one reference; begin with a
/// source, sample, end; begin again with another source after end. The
/// caller keeps the source alive, and its pixels as they are, while the
/// filter is active.
/// Threads: sampling changes nothing, so one active filter may be sampled
/// from several threads at once; begin, end, setParams and setEdgeMode only
/// while no thread samples.
class ResampleFilter : public Resource {
public:
    enum Kind : int32_t {
        NearestKind = 0,
        BilinearKind = 1,
        BicubicKind = 2,
        LanczosKind = 3,
        SolidKind = 4,
        BareKind = 5,
    };
    enum EdgeMode : int32_t { EdgeOutside = 0, EdgeClamp = 1, EdgeWrap = 2 };

    ~ResampleFilter() override;

    /// Stores the mode; 0, 1 and 2 choose the outside, clamp and wrap rule,
    /// any other value is stored and keeps the rule as it was.
    void setEdgeMode(int32_t mode);
    int32_t edgeMode() const { return edgeMode_; }
    int32_t kind() const { return kind_; }
    /// Stores (a, b) as the tap counts and answers true; the nearest,
    /// bilinear and bicubic filters ignore it and answer false.
    virtual bool setParams(int32_t a, int32_t b);
    /// Takes the source and its bounds: columns x0 .. x1 - 1, rows
    /// y0 .. y1 - 1. False, changing nothing, when already active.
    virtual bool begin(const ResampleSource& source, int32_t x0, int32_t y0, int32_t x1,
                       int32_t y1);
    /// False when not active. The source and bounds stay as they were.
    virtual bool end();
    bool isActive() const { return active_; }

    /// One byte at (u, v).
    virtual void sample8(uint8_t* out, double u, double v) const = 0;
    /// One 4-byte pixel at (u, v).
    virtual void sample32(uint32_t* out, double u, double v) const = 0;
    /// n samples along a span: pixel i at the position reached after i
    /// steps of (du, dv) from (u, v), each step added to the last.
    virtual void sampleSpan8(uint8_t* out, int32_t n, double u, double v, double du,
                             double dv) const;
    virtual void sampleSpan32(uint32_t* out, int32_t n, double u, double v, double du,
                              double dv) const;
    /// One span of sampleSpans32.
    struct SampleSpan {
        uint32_t* out;
        int32_t n;
        double u, v, du, dv;
    };
    /// sampleSpan32 of each span in turn: the spans of one row, which a
    /// filter may sample together.
    virtual void sampleSpans32(const SampleSpan* spans, int32_t count) const;

    int32_t tapsX() const { return tapsX_; }
    int32_t tapsY() const { return tapsY_; }
    int32_t x0() const { return x0_; }
    int32_t y0() const { return y0_; }
    int32_t x1() const { return x1_; }
    int32_t y1() const { return y1_; }

protected:
    ResampleFilter(int32_t kind, int32_t tapsX, int32_t tapsY, int32_t edgeMode);

    /// Applies the edge rule to a tap position; false when the tap reads 0.
    bool placeTap(int32_t& x, int32_t& y) const { return edgeFunction_(*this, x, y); }
    /// The tap's byte, 0 when the edge rule refuses it.
    uint8_t tap8(int32_t x, int32_t y) const;
    /// The tap's four bytes, 0 when the edge rule refuses it.
    uint32_t tap32(int32_t x, int32_t y) const;
    /// True when every tap of the block from (xa, ya) to (xb, yb)
    /// (inclusive) lies inside the bounds: the edge rule has nothing to do.
    bool blockInside(int32_t xa, int32_t ya, int32_t xb, int32_t yb) const {
        return xa >= x0_ && xb < x1_ && ya >= y0_ && yb < y1_;
    }
    /// The pixel at a position inside the bounds (inlined as the source's).
    __attribute__((always_inline)) const uint8_t* pixelAddress(int32_t x, int32_t y) const {
        return source_.pixelAddress(x, y);
    }
    /// ResampleSource::contiguousRun of the source.
    int32_t sourceRun(int32_t x, int32_t y, int32_t count) const {
        return source_.contiguousRun(x, y, count);
    }
    /// ResampleSource::runsAlikeOnEveryRow of the source.
    bool sourceRunsAlikeOnEveryRow() const { return source_.runsAlikeOnEveryRow(); }
    /// A number no other begin or edge mode change of any filter in the
    /// process has had: what a sampler worked out from the source while it
    /// stays the same may be kept under it (the source's pixels do not
    /// change while the filter is active).
    uint64_t samplingSerial() const { return samplingSerial_; }

    int32_t tapsX_ = 0;
    int32_t tapsY_ = 0;

private:
    using EdgeFunction = bool (*)(const ResampleFilter&, int32_t& x, int32_t& y);
    static bool edgeOutside(const ResampleFilter& f, int32_t& x, int32_t& y);
    static bool edgeClamp(const ResampleFilter& f, int32_t& x, int32_t& y);
    static bool edgeWrap(const ResampleFilter& f, int32_t& x, int32_t& y);

    int32_t kind_;
    ResampleSource source_;
    int32_t x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    int32_t width_ = 0, height_ = 0;
    int32_t edgeMode_ = EdgeOutside;
    EdgeFunction edgeFunction_ = edgeOutside;
    bool active_ = false;
    uint64_t samplingSerial_ = 0;
};

/// The base of the concrete filters: their span loops call the filter's
/// own samplers directly (one virtual call per span, not per pixel).
template <class Filter> class SpanSampler : public ResampleFilter {
public:
    void sampleSpan8(uint8_t* out, int32_t n, double u, double v, double du,
                     double dv) const override {
        const Filter& f = static_cast<const Filter&>(*this);
        for (int32_t i = 0; i < n; ++i, u += du, v += dv)
            f.Filter::sample8(out + i, u, v);
    }
    void sampleSpan32(uint32_t* out, int32_t n, double u, double v, double du,
                      double dv) const override {
        const Filter& f = static_cast<const Filter&>(*this);
        for (int32_t i = 0; i < n; ++i, u += du, v += dv)
            f.Filter::sample32(out + i, u, v);
    }

protected:
    using ResampleFilter::ResampleFilter;
};

/// The pixel under (u, v): tap (floor u, floor v).
class NearestFilter final : public SpanSampler<NearestFilter> {
public:
    explicit NearestFilter(int32_t edgeMode);
    bool setParams(int32_t, int32_t) override { return false; }
    void sample8(uint8_t* out, double u, double v) const override;
    void sample32(uint32_t* out, double u, double v) const override;
};

/// 2 x 2 taps weighted in 256 levels; at a pixel centre the pixel itself.
/// The far tap never reaches full weight (fractions 0..254).
class BilinearFilter final : public SpanSampler<BilinearFilter> {
public:
    explicit BilinearFilter(int32_t edgeMode);
    bool setParams(int32_t, int32_t) override { return false; }
    void sample8(uint8_t* out, double u, double v) const override;
    void sample32(uint32_t* out, double u, double v) const override;
    /// A span along a source row (dv 0, as every span of a zoom without a
    /// turn is) reads its two rows once into a row pair and blends from
    /// there: the same taps and arithmetic as sample32, pixel for pixel.
    void sampleSpan32(uint32_t* out, int32_t n, double u, double v, double du,
                      double dv) const override;
    /// Spans laid one after another in the output with one step, all on
    /// one row pair (the tiles that a row of a zoom crosses), are sampled
    /// as one run when each span's own positions give the run's taps and
    /// weights: the same bits as span by span.
    void sampleSpans32(const SampleSpan* spans, int32_t count) const override;

private:
    /// sampleSpan32 over n pixels; with parts (the spans that the run
    /// stands for, from `out` on), false, writing nothing, when the run
    /// cannot be sampled as one.
    bool sampleRun(uint32_t* out, int32_t n, double u, double v, double du, double dv,
                   const SampleSpan* parts, int32_t partCount) const;
};

/// 4 x 4 taps of the Keys cubic (a = -0.75), sums in double, results
/// clamped to 0..255.
class BicubicFilter final : public SpanSampler<BicubicFilter> {
public:
    explicit BicubicFilter(int32_t edgeMode);
    bool setParams(int32_t, int32_t) override { return false; }
    void sample8(uint8_t* out, double u, double v) const override;
    void sample32(uint32_t* out, double u, double v) const override;
};

/// The cubic stretched over tapsX x tapsY taps (at least 4 each): the
/// kernel is evaluated at tap distances scaled by 5 / (taps | 1) and the sum
/// by the product of both scales.
class LanczosFilter final : public SpanSampler<LanczosFilter> {
public:
    explicit LanczosFilter(int32_t edgeMode);
    bool setParams(int32_t a, int32_t b) override;
    void sample8(uint8_t* out, double u, double v) const override;
    void sample32(uint32_t* out, double u, double v) const override;

    int32_t startX = 0, startY = 0;
    int32_t endX = 0, endY = 0;
    int32_t oddTapsX = 0, oddTapsY = 0;
    double scaleX = 1.0, scaleY = 1.0, scaleXY = 1.0;

private:
    /// The weighted sums of the taps around (u, v): one per channel.
    void sums(double u, double v, int32_t channels, double out[4]) const;
};

/// One constant (0xff00ff00) whatever the source; sample8 gives its low
/// byte.
class SolidFilter final : public SpanSampler<SolidFilter> {
public:
    explicit SolidFilter(int32_t edgeMode);
    void sample8(uint8_t* out, double u, double v) const override;
    void sample32(uint32_t* out, double u, double v) const override;

    uint32_t value = 0xff00ff00u;
};

/// The Keys cubic convolution kernel with a = -0.75.
double cubicKernel(double x);

/// A new filter of the kind (0 nearest, 1 bilinear, 2 bicubic, 3 Lanczos,
/// 4 solid) with the edge mode, holding one reference for the caller; null
/// for any other kind.
ResampleFilter* makeResampleFilter(int32_t kind, int32_t edgeMode);
