#include "Components/PaintCore/Stores/ResampleFilter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Components/PaintCore/Stores/ResamplingPrivate.h"
#include "Components/PaintCore/Pixel/BilinearResample.h"

ResampleSource ResampleSource::tiled(const ktTiledImage::TypedPixelReader<unsigned int>* reader) {
    ResampleSource s;
    s.reader_ = reader;
    s.bpp_ = 4;
    return s;
}

ResampleSource ResampleSource::tiled(const ktTiledImage::TypedPixelReader<unsigned char>* reader) {
    ResampleSource s;
    s.reader_ = reader;
    s.bpp_ = 1;
    return s;
}

ResampleSource ResampleSource::memory(const uint8_t* pixels, int64_t rowBytes,
                                      int32_t bytesPerPixel) {
    ResampleSource s;
    s.pixels_ = pixels;
    s.rowBytes_ = rowBytes;
    s.bpp_ = bytesPerPixel;
    return s;
}

ResampleSource ResampleSource::pages(const uint8_t* const* pages, int32_t across, int32_t originX,
                                     int32_t originY, int32_t bytesPerPixel) {
    ResampleSource s;
    s.pages_ = pages;
    s.across_ = across;
    s.originX_ = originX;
    s.originY_ = originY;
    s.bpp_ = bytesPerPixel;
    return s;
}

const uint8_t* ResampleSource::readerPixelAddress(int32_t x, int32_t y) const {
    if (bpp_ == 4)
        return reinterpret_cast<const uint8_t*>(
            static_cast<const ktTiledImage::TypedPixelReader<unsigned int>*>(reader_)->pixel(x, y));
    return static_cast<const ktTiledImage::TypedPixelReader<unsigned char>*>(reader_)->pixel(x, y);
}

int32_t ResampleSource::contiguousRun(int32_t x, int32_t y, int32_t count) const {
    if (count <= 1 || pixels_)
        return count;
    if (pages_) {
        // Every page has its bytes: a row runs on to the page's edge.
        const int32_t inPage = kPageSide - ((x - originX_) & kPageMask);
        return count < inPage ? count : inPage;
    }
    const int32_t local = x - reader_->originX();
    const int32_t inTile = ktTiledImage::TileSize - (local & ktTiledImage::TileMask);
    const int32_t n = count < inTile ? count : inTile;
    // A filled tile's row is in memory in order; a solid tile or a place
    // without a tile answers its one value for every pixel.
    if (n > 1 && pixelAddress(x + n - 1, y) == pixelAddress(x, y) + ptrdiff_t(n - 1) * bpp_)
        return n;
    return 1;
}

namespace {

// The channel of a 4-byte pixel.
uint32_t channelOf(uint32_t p, int c) {
    return (p >> (8 * c)) & 0xFFu;
}

uint32_t clampToByte(int64_t n) {
    return uint32_t(std::clamp<int64_t>(n, 0, 255));
}

// A sum as an integer (truncated toward zero), safely for any double.
int64_t truncated(double sum) {
    if (!(sum > -1.0e9))
        return -1;
    if (sum > 1.0e9)
        return 1000000000;
    return int64_t(sum);
}

} // namespace

double cubicKernel(double x) {
    const double a = std::fabs(x);
    if (a <= 1.0)
        return 1.25 * a * a * a - 2.25 * a * a + 1.0;
    if (a < 2.0)
        return -0.75 * (a * a * a - 5.0 * a * a + 8.0 * a - 4.0);
    return 0.0;
}

ResampleFilter::ResampleFilter(int32_t kind, int32_t tapsX, int32_t tapsY, int32_t edgeMode)
    : tapsX_(tapsX), tapsY_(tapsY), kind_(kind) {
    setEdgeMode(edgeMode);
}

ResampleFilter::~ResampleFilter() = default;

namespace {

std::atomic<uint64_t> resampleFilterSerials{0};

} // namespace

void ResampleFilter::setEdgeMode(int32_t mode) {
    samplingSerial_ = resampleFilterSerials.fetch_add(1) + 1;
    edgeMode_ = mode;
    switch (mode) {
    case EdgeOutside:
        edgeFunction_ = edgeOutside;
        break;
    case EdgeClamp:
        edgeFunction_ = edgeClamp;
        break;
    case EdgeWrap:
        edgeFunction_ = edgeWrap;
        break;
    default:
        break;
    }
}

bool ResampleFilter::setParams(int32_t a, int32_t b) {
    tapsX_ = a;
    tapsY_ = b;
    return true;
}

bool ResampleFilter::begin(const ResampleSource& source, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1) {
    if (active_)
        return false;
    samplingSerial_ = resampleFilterSerials.fetch_add(1) + 1;
    source_ = source;
    x0_ = x0;
    y0_ = y0;
    x1_ = x1;
    y1_ = y1;
    width_ = x1 - x0;
    height_ = y1 - y0;
    active_ = true;
    return true;
}

bool ResampleFilter::end() {
    if (!active_)
        return false;
    active_ = false;
    return true;
}

// Every rule refuses all taps of an empty source: there is no pixel to clamp
// or wrap to, and none may be read.
bool ResampleFilter::edgeOutside(const ResampleFilter& f, int32_t& x, int32_t& y) {
    if (x >= f.x0_ && x < f.x1_ && y >= f.y0_ && y < f.y1_)
        return true;
    x = -1;
    y = -1;
    return false;
}

bool ResampleFilter::edgeClamp(const ResampleFilter& f, int32_t& x, int32_t& y) {
    if (f.width_ <= 0 || f.height_ <= 0)
        return false;
    x = std::clamp(x, f.x0_, f.x1_ - 1);
    y = std::clamp(y, f.y0_, f.y1_ - 1);
    return true;
}

bool ResampleFilter::edgeWrap(const ResampleFilter& f, int32_t& x, int32_t& y) {
    if (f.width_ <= 0 || f.height_ <= 0)
        return false;
    if (x < f.x0_ || x >= f.x1_)
        x = int32_t(f.x0_ + ((int64_t(x) - f.x0_) % f.width_ + f.width_) % f.width_);
    if (y < f.y0_ || y >= f.y1_)
        y = int32_t(f.y0_ + ((int64_t(y) - f.y0_) % f.height_ + f.height_) % f.height_);
    return true;
}

uint8_t ResampleFilter::tap8(int32_t x, int32_t y) const {
    if (!placeTap(x, y))
        return 0;
    return *source_.pixelAddress(x, y);
}

uint32_t ResampleFilter::tap32(int32_t x, int32_t y) const {
    if (!placeTap(x, y))
        return 0;
    uint32_t p;
    std::memcpy(&p, source_.pixelAddress(x, y), sizeof p);
    return p;
}

void ResampleFilter::sampleSpan8(uint8_t* out, int32_t n, double u, double v, double du,
                                 double dv) const {
    for (int32_t i = 0; i < n; ++i, u += du, v += dv)
        sample8(out + i, u, v);
}

void ResampleFilter::sampleSpan32(uint32_t* out, int32_t n, double u, double v, double du,
                                  double dv) const {
    for (int32_t i = 0; i < n; ++i, u += du, v += dv)
        sample32(out + i, u, v);
}

void ResampleFilter::sampleSpans32(const SampleSpan* spans, int32_t count) const {
    for (int32_t k = 0; k < count; ++k)
        sampleSpan32(spans[k].out, spans[k].n, spans[k].u, spans[k].v, spans[k].du, spans[k].dv);
}

// Nearest.

NearestFilter::NearestFilter(int32_t edgeMode) : SpanSampler(NearestKind, 1, 1, edgeMode) {}

void NearestFilter::sample8(uint8_t* out, double u, double v) const {
    *out = tap8(clampedInt(std::floor(u)), clampedInt(std::floor(v)));
}

void NearestFilter::sample32(uint32_t* out, double u, double v) const {
    *out = tap32(clampedInt(std::floor(u)), clampedInt(std::floor(v)));
}

// Bilinear.

namespace {

// The base tap and the 0..254 fraction of one axis: the pixel whose centre
// lies at or before the position is the near tap.
struct BilinearAxis {
    int32_t index;
    uint32_t fraction;
};

// floor for the positions a sample can take (beyond 2^30 the taps are cut
// away anyway), without a library call.
inline double floorOf(double d) {
    if (!(d > -1.0e15 && d < 1.0e15))
        return std::floor(d);
    double t = double(int64_t(d));
    if (t > d)
        t -= 1.0;
    return t;
}

inline BilinearAxis bilinearAxis(double u) {
    const double shifted = u + 0.5;
    const double base = floorOf(shifted);
    const double f = (shifted - base) * 255.0;
    return {clampedInt(base), uint32_t(f >= 0.0 && f < 255.0 ? f : 0.0)};
}

} // namespace

BilinearFilter::BilinearFilter(int32_t edgeMode) : SpanSampler(BilinearKind, 2, 2, edgeMode) {}

void BilinearFilter::sample8(uint8_t* out, double u, double v) const {
    const BilinearAxis ax = bilinearAxis(u), ay = bilinearAxis(v);
    const uint32_t s00 = tap8(ax.index - 1, ay.index - 1), s01 = tap8(ax.index, ay.index - 1);
    const uint32_t s10 = tap8(ax.index - 1, ay.index), s11 = tap8(ax.index, ay.index);
    const uint32_t fx = ax.fraction, fy = ay.fraction;
    *out = uint8_t(
        ((s00 * (256 - fx) + s01 * fx) * (256 - fy) + (s10 * (256 - fx) + s11 * fx) * fy) >> 16);
}

namespace {

uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// (a x (256 - f) + b x f) >> 8 on each byte channel, two channels per
// 32-bit lane pair: no lane exceeds 255 x 256, so the channels never carry
// into each other and the result is the per-channel truncation exactly.
uint32_t blend256(uint32_t a, uint32_t b, uint32_t f) {
    const uint32_t g = 256 - f;
    const uint32_t even = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    const uint32_t odd =
        ((((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    return even | odd << 8;
}

} // namespace

void BilinearFilter::sample32(uint32_t* out, double u, double v) const {
    const BilinearAxis ax = bilinearAxis(u), ay = bilinearAxis(v);
    uint32_t s00, s01, s10, s11;
    if (blockInside(ax.index - 1, ay.index - 1, ax.index, ay.index)) {
        s00 = load32(pixelAddress(ax.index - 1, ay.index - 1));
        s01 = load32(pixelAddress(ax.index, ay.index - 1));
        s10 = load32(pixelAddress(ax.index - 1, ay.index));
        s11 = load32(pixelAddress(ax.index, ay.index));
    } else {
        s00 = tap32(ax.index - 1, ay.index - 1);
        s01 = tap32(ax.index, ay.index - 1);
        s10 = tap32(ax.index - 1, ay.index);
        s11 = tap32(ax.index, ay.index);
    }
    *out = blend256(blend256(s00, s01, ax.fraction), blend256(s10, s11, ax.fraction), ay.fraction);
}

namespace {

// Whether every pixel of a span from v in n steps of dv reads the row pair
// and vertical weight of `ay` (v's own). A span that drifts across rows by
// a rounding's worth (the edges of a zoom's triangles are interpolated)
// reads one row pair all the same when its last pixel's row and fraction
// are its first's: the positions added up step by step only move one way,
// and so do the row and fraction they give.
bool bilinearRowHolds(double v, double dv, int32_t n, const BilinearAxis& ay) {
    if (dv == 0.0)
        return true;
    // The sum lies within a rounding per step of its exact value: when both
    // ends of that reach give the first pixel's row and fraction, so does
    // the sum, without adding it up.
    const auto sameRow = [&](double at) {
        const BilinearAxis a = bilinearAxis(at);
        return a.index == ay.index && a.fraction == ay.fraction;
    };
    const double reach = v + dv * double(n - 1);
    const double slack = double(n) * (std::fabs(v) + double(n) * std::fabs(dv)) * 0x1p-52;
    if (std::isfinite(reach + slack) && sameRow(reach - slack) && sameRow(reach + slack))
        return true;
    double vLast = v;
    for (int32_t i = 1; i < n; ++i)
        vLast += dv;
    return sameRow(vLast);
}

} // namespace

void BilinearFilter::sampleSpan32(uint32_t* out, int32_t n, double u, double v, double du,
                                  double dv) const {
    (void)sampleRun(out, n, u, v, du, dv, nullptr, 0);
}

void BilinearFilter::sampleSpans32(const SampleSpan* spans, int32_t count) const {
    // The spans of one row laid one after another in the output (the tiles
    // a row of a zoom crosses, of one triangle or of the two halves of a
    // rectangle) are sampled as one run when every span's own positions
    // give the run's taps and weights; the run's step is the first span's,
    // and a span with another step is checked with its own.
    bool oneRun = count >= 2;
    int32_t total = 0;
    const BilinearAxis ay = bilinearAxis(oneRun ? spans[0].v : 0.0);
    for (int32_t k = 0; oneRun && k < count; ++k) {
        const SampleSpan& span = spans[k];
        // The spans of a row without a turn share their v to the bit: its
        // row and fraction are the first span's.
        const BilinearAxis at =
            std::memcmp(&span.v, &spans[0].v, sizeof span.v) == 0 ? ay : bilinearAxis(span.v);
        oneRun = span.n > 0 && span.out == spans[0].out + total &&
                 (span.du > 0.0) == (spans[0].du > 0.0) && at.index == ay.index &&
                 at.fraction == ay.fraction &&
                 (span.dv == 0.0 || bilinearRowHolds(span.v, span.dv, span.n, ay));
        total += span.n;
    }
    if (oneRun &&
        sampleRun(spans[0].out, total, spans[0].u, spans[0].v, spans[0].du, 0.0, spans, count))
        return;
    // Spans of two triangles: each triangle's share their step, and may
    // still make a run of their own.
    int32_t sameStep = 1;
    while (sameStep < count &&
           std::memcmp(&spans[sameStep].du, &spans[0].du, sizeof spans[0].du) == 0)
        ++sameStep;
    if (sameStep < count) {
        sampleSpans32(spans, sameStep);
        sampleSpans32(spans + sameStep, count - sameStep);
        return;
    }
    ResampleFilter::sampleSpans32(spans, count);
}

bool BilinearFilter::sampleRun(uint32_t* out, int32_t n, double u, double v, double du, double dv,
                               const SampleSpan* parts, int32_t partCount) const {
    constexpr int32_t kMaxRun = 4096;
    if (n < 8 || n > kMaxRun) {
        if (parts)
            return false;
        SpanSampler<BilinearFilter>::sampleSpan32(out, n, u, v, du, dv);
        return true;
    }
    const BilinearAxis ay = bilinearAxis(v);
    if (!bilinearRowHolds(v, dv, n, ay)) {
        SpanSampler<BilinearFilter>::sampleSpan32(out, n, u, v, du, dv);
        return true;
    }
    // The taps of the first and last pixel bound the rest (u moves one way);
    // a pixel of margin covers the rounding of the running sum.
    const int32_t first = bilinearAxis(u).index, last = bilinearAxis(u + du * (n - 1)).index;
    if (std::max(first, last) - std::min(first, last) + 4 > 2 * kMaxRun + 8) {
        if (parts)
            return false;
        SpanSampler<BilinearFilter>::sampleSpan32(out, n, u, v, du, dv);
        return true;
    }
    // The columns' taps and weights: every row of a zoom without a turn
    // starts its spans at the same positions with the same step, so they are
    // worked out once for a start, step and count, and reused while those
    // stay the same (the same positions, added up the same way). Taps count
    // from lo, the leftmost tap; hi is the rightmost. A span may also take a
    // run of the columns from `offset` on: where a triangle's slanted edge
    // cuts a block's rows, each row's span starts further in (or ends
    // further out) than the last, at the same places.
    struct ColumnAxes {
        double u = 0.0, du = 0.0;
        int32_t n = -1;
        int32_t lo = 0, hi = 0;
        // How far every position of the columns lies from the nearest place
        // where its tap or weight would change, and the largest position.
        double margin = 0.0, largest = 0.0;
        // The position after the last column, added up as the others.
        double next = 0.0;
        std::vector<int32_t> left;
        std::vector<uint32_t> leftWeight, rightWeight;
        std::vector<double> at;
        // Where the vector stages find each group's taps.
        Pixel::BilinearWindowStore windows;
    };
    thread_local ColumnAxes columns;
    // Whether n positions from (u, du) give the taps and weights of the
    // columns from `offset` on: each position moves from the column's by at
    // most the start's difference, the steps' differences so far and two
    // roundings per step. Kept four times as far from the margin, with a
    // little more, as a guard on the rounding of the weights themselves.
    const auto fitsSpan = [&](double pu, double pdu, int32_t pn, int32_t at0) {
        const double start = std::fabs(pu - columns.at[size_t(at0)]),
                     step = std::fabs(pdu - columns.du);
        const double rounding =
            (columns.largest + start + double(pn) * (std::fabs(pdu) + step)) * 0x1p-52;
        const double drift = start + double(pn) * (step + 2.0 * rounding);
        return std::isfinite(drift) && 4.0 * drift + 1e-9 < columns.margin;
    };
    const auto fits = [&](int32_t at0) { return fitsSpan(u, du, n, at0); };
    // Works out columns from..to - 1, their positions going on from `at`.
    double margin = 1.0, largest = 0.0;
    int32_t least = 0, most = 0;
    const auto place = [&](int32_t from, int32_t to, double at) {
        for (int32_t i = from; i < to; ++i, at += columns.du) {
            const BilinearAxis ax = bilinearAxis(at);
            columns.at[size_t(i)] = at;
            columns.left[size_t(i)] = ax.index - 1;
            least = i == 0 ? ax.index - 1 : std::min(least, ax.index - 1);
            most = i == 0 ? ax.index - 1 : std::max(most, ax.index - 1);
            columns.leftWeight[size_t(i)] = (256 - ax.fraction) * 0x10001u;
            columns.rightWeight[size_t(i)] = ax.fraction * 0x10001u;
            // The weight steps every 255th of a pixel, the tap every pixel.
            const double within = (at + 0.5) - floorOf(at + 0.5);
            margin = std::min(margin, std::min(within - double(ax.fraction) * (1.0 / 255.0),
                                               double(ax.fraction + 1) * (1.0 / 255.0) - within));
            largest = std::max(largest, std::fabs(at));
        }
        columns.next = at;
    };
    const auto resize = [&](int32_t count) {
        columns.left.resize(size_t(count));
        columns.leftWeight.resize(size_t(count));
        columns.rightWeight.resize(size_t(count));
        columns.at.resize(size_t(count));
    };
    // Closes n placed columns: taps counted from the leftmost one, and the
    // bounds and margin that the next spans are checked against.
    const auto close = [&](int32_t count) {
        for (int32_t& left : columns.left)
            left -= least;
        columns.n = count;
        columns.lo = least;
        columns.hi = most + 1;
        columns.margin = std::isfinite(margin) ? margin : 0.0;
        columns.largest = largest;
        columns.windows.prepare(
            {count, columns.left.data(), columns.leftWeight.data(), columns.rightWeight.data()});
    };
    int32_t offset = 0;
    bool sameColumns = columns.n == n && std::memcmp(&columns.u, &u, sizeof u) == 0 &&
                       std::memcmp(&columns.du, &du, sizeof du) == 0;
    // Set when the columns grew: the kept rows are of the old ones.
    bool grown = false;
    if (!sameColumns && columns.n > 0 && columns.du != 0.0) {
        const double from = std::nearbyint((u - columns.u) / columns.du);
        if (from >= 0.0 && from < double(columns.n))
            offset = int32_t(from);
        if (offset == 0 && n > columns.n && du > 0.0 && columns.du > 0.0 && fits(0)) {
            // The same start, further out: the columns go on as they were
            // added up, so the drift rule holds for the new ones too.
            // With room for the rows after it to grow into (a triangle's
            // row grows by its slant on every row, and growing drops the
            // kept rows): half as many again, short of the source's edge.
            const int32_t had = columns.n;
            const int32_t want = std::min(kMaxRun, std::max(n, had + had / 2));
            resize(want);
            least = columns.lo;
            most = columns.hi - 1;
            margin = columns.margin;
            largest = columns.largest;
            for (int32_t i = 0; i < had; ++i)
                columns.left[size_t(i)] += least;
            place(had, want, columns.next);
            int32_t keep = want;
            while (keep > n && columns.left[size_t(keep - 1)] + 1 >= x1())
                --keep;
            if (keep < want) {
                most = columns.left[0];
                for (int32_t i = 1; i < keep; ++i)
                    most = std::max(most, columns.left[size_t(i)]);
                columns.next = columns.at[size_t(keep)];
                resize(keep);
            }
            close(keep);
            grown = true;
        }
        // Rows are filtered across all the columns: a span taking less than
        // half of them works its own out instead.
        sameColumns = offset + n <= columns.n && 2 * n >= columns.n && fits(offset);
    }
    if (!sameColumns) {
        offset = 0;
        columns.u = u;
        columns.du = du;
        resize(n);
        place(0, n, u);
        close(n);
    }
    // The rows are filtered across all the columns; the span takes its own.
    const int32_t lo = columns.lo, hi = columns.hi;
    const int32_t width = columns.n;
    const Pixel::BilinearTaps taps{width, columns.left.data(), columns.leftWeight.data(),
                                   columns.rightWeight.data()};
    const Pixel::BilinearWindows windows = columns.windows.view();

    // Each source row filtered across the columns, kept while the filter's
    // source and the columns stay the same: zooming in, the rows of a pair
    // serve several output rows, and each row is the lower of one pair and
    // the upper of the next. Filtering a row, then mixing two, gives the
    // bits of the single sample (the same two truncations in the same
    // order).
    struct KeptRows {
        uint64_t serial = 0;
        int32_t y[2] = {0, 0};
        bool held[2] = {false, false};
        // The columns each row holds, from .. to - 1: a row read piece by
        // piece is filtered only where the span takes its columns (the
        // columns of a triangle's rows reach past most of its spans).
        int32_t cover[2][2] = {{0, 0}, {0, 0}};
        std::vector<uint32_t> rows[2];
        std::vector<uint32_t> gathered;
        // The columns cut where the source's pixels stop lying one after
        // another (a page's or tile's edge): each piece's taps are read in
        // place from its first tap on (their offsets from it in `from`),
        // and only a pair of taps astride an edge is gathered.
        struct Piece {
            int32_t first, count; // columns
            int32_t x, width;     // source pixels read
            bool together;        // its pixels lie one after another (on the row cut)
        };
        bool cut = false;
        std::vector<Piece> pieces;
        std::vector<int32_t> from;
        std::vector<Pixel::BilinearWindowStore> windows; // per piece
        // The row position of the last run and the step to it from the one
        // before, for the step to the next.
        double lastV = 0.0, lastStep = 0.0;
        bool hasLastV = false;
    };
    thread_local KeptRows kept;
    if (!sameColumns || grown || kept.serial != samplingSerial()) {
        if (kept.serial != samplingSerial())
            kept.hasLastV = false;
        kept.serial = samplingSerial();
        kept.held[0] = kept.held[1] = false;
        kept.cut = false;
    }
    // The rows the next run will read, if it steps on as the last two did:
    // a filtered row it will not read is not kept (zooming out, the upper
    // row of a new pair never is, and from a half down neither is). A walk
    // that jumps (to another part of the drawing) keeps both. A wrong guess
    // only costs filtering a row again.
    bool nextReadsTop = true, nextReadsBottom = true;
    const double step = kept.hasLastV ? v - kept.lastV : 0.0;
    if (kept.hasLastV && step > 0.0 && std::fabs(step - kept.lastStep) <= 1e-3) {
        const BilinearAxis next = bilinearAxis(v + step);
        nextReadsTop = next.index <= ay.index;
        nextReadsBottom = next.index - 1 <= ay.index;
    }
    kept.lastStep = step;
    kept.lastV = v;
    kept.hasLastV = true;
    // Each span the run stands for must give the run's taps and weights
    // from its own positions (the kept rows above are of the columns as they
    // now are).
    for (int32_t k = 0, at0 = offset; k < partCount; at0 += parts[k].n, ++k)
        if (!fitsSpan(parts[k].u, parts[k].du, parts[k].n, at0))
            return false;
    // A span reaching past the source's edge takes its taps there by the
    // edge rule, as the single sample does.
    const bool inside = blockInside(lo, ay.index - 1, hi, ay.index);
    // The columns whose two taps lie inside the bounds across, from
    // insideFrom to insideTo - 1: for a span at the source's left or right
    // edge, all but the few at its ends (the taps go one way).
    int32_t insideFrom = 0, insideTo = width;
    if (!inside && du > 0.0) {
        const int32_t* left = columns.left.data();
        while (insideFrom < width && lo + left[insideFrom] < x0())
            ++insideFrom;
        while (insideTo > insideFrom && lo + left[insideTo - 1] + 1 >= x1())
            --insideTo;
    }
    const int32_t count = hi - lo + 1;
    // Copies the pixels from .. to of source row y (inside the bounds) into
    // `into` from its start, a run at a time.
    const auto gatherInside = [&](int32_t from, int32_t to, int32_t y, uint32_t* into) {
        const int32_t base = from;
        for (int32_t x = from; x <= to;) {
            const int32_t run = sourceRun(x, y, to - x + 1);
            std::memcpy(into + (x - base), pixelAddress(x, y), size_t(run) * 4);
            if (run == 1 && x + 1 <= to) {
                // A tile without bytes of its own: its one value,
                // pixel by pixel to the tile's end.
                const uint32_t value = into[x - base];
                int32_t k = x + 1;
                while (k <= to && pixelAddress(k, y) == pixelAddress(x, y))
                    into[k++ - base] = value;
                x = k;
                continue;
            }
            x += run;
        }
    };
    // The taps of a piece's columns, offsets from its first tap.
    const auto pieceTaps = [&](const KeptRows::Piece& piece) {
        return Pixel::BilinearTaps{piece.count, kept.from.data() + piece.first,
                                   taps.leftWeight + piece.first, taps.rightWeight + piece.first};
    };
    // The pieces of the columns as row y lays out the source, kept for the
    // other rows (which are checked before they are read in place). False
    // when the row cuts them too finely to be worth it (a row of tiles
    // without bytes of their own): that row is gathered whole.
    const auto cutColumns = [&](int32_t y) {
        const int32_t* left = columns.left.data();
        kept.pieces.clear();
        kept.from.resize(size_t(width));
        const int32_t reach = std::min(hi, x1() - 1);
        for (int32_t i = insideFrom; i < insideTo;) {
            const int32_t a = lo + left[i];
            const int32_t run = sourceRun(a, y, reach - a + 1);
            int32_t j = i;
            while (j < insideTo && lo + left[j] + 1 < a + run)
                ++j;
            j = std::max(j, i + 1);
            for (int32_t k = i; k < j; ++k)
                kept.from[size_t(k)] = left[k] - left[i];
            const int32_t pieceWidth = left[j - 1] + 2 - left[i];
            kept.pieces.push_back({i, j - i, a, pieceWidth, run >= pieceWidth});
            i = j;
        }
        if (kept.pieces.empty() || kept.pieces.size() * 16 > size_t(insideTo - insideFrom))
            return false;
        kept.windows.resize(kept.pieces.size());
        for (size_t p = 0; p < kept.pieces.size(); ++p)
            kept.windows[p].prepare(pieceTaps(kept.pieces[p]));
        return true;
    };
    // Asks memory for the taps of row y ahead of their use: a page's rows
    // lie a few hundred bytes apart, too far for the processor to guess.
    // Each line once: a second request for a line already asked for still
    // takes a place in the load queue, which the requests fill.
    const auto ask = [](const uint8_t* at, int32_t pixels) {
        // Line addresses as integers: the first line may start before the
        // page's memory and the last step may pass its end.
        const uintptr_t lastByte = reinterpret_cast<uintptr_t>(at) + uintptr_t(pixels * 4 - 1);
        for (uintptr_t line = reinterpret_cast<uintptr_t>(at) & ~uintptr_t(63); line <= lastByte;
             line += 64)
            __builtin_prefetch(reinterpret_cast<const void*>(line));
    };
    // Rows read piece by piece ask for each piece as they filter it (see
    // below): asked all at once, the requests of a whole row queue up behind
    // each other.
    const auto askAhead = [&](int32_t y) {
        if (!inside || y >= y1())
            return;
        if (sourceRunsAlikeOnEveryRow()) {
            if (sourceRun(lo, y, count) >= count) {
                ask(pixelAddress(lo, y), count);
                return;
            }
            if (kept.cut)
                return;
        }
        for (int32_t x = lo; x <= hi; x += 16)
            __builtin_prefetch(pixelAddress(x, y));
        __builtin_prefetch(pixelAddress(hi, y));
    };
    // The pieces holding the span's columns (those of a row are in column
    // order), from p to pEnd - 1; a row filtered over them holds the columns
    // cover[slot].
    const auto spanPieces = [&](int slot, size_t& p, size_t& pEnd) {
        p = 0;
        pEnd = kept.pieces.size();
        while (p + 1 < pEnd && kept.pieces[p].first + kept.pieces[p].count <= offset)
            ++p;
        while (pEnd > p + 1 && kept.pieces[pEnd - 1].first >= offset + n)
            --pEnd;
        // The columns with a tap past the bounds (a span at the source's
        // edge) are all filtered, each from its two taps by the edge rule.
        kept.cover[slot][0] = p == 0 ? 0 : kept.pieces[p].first;
        kept.cover[slot][1] = pEnd == kept.pieces.size()
                                  ? width
                                  : kept.pieces[pEnd - 1].first + kept.pieces[pEnd - 1].count;
    };
    // Column k from its two taps a and b: the same bits as the row stage,
    // without a call for a column or two.
    const auto mixPair = [&](uint32_t a, uint32_t b, int32_t k) {
        return blend256(a, b, taps.rightWeight[k] & 0xffffu);
    };
    const auto byEdgeRule = [&](int32_t y, uint32_t* filtered, int32_t from, int32_t to) {
        for (int32_t k = from; k < to; ++k) {
            const int32_t x = lo + columns.left[size_t(k)];
            filtered[k] = mixPair(tap32(x, y), tap32(x + 1, y), k);
        }
    };
    // Where the source lays out every row alike (a piece whose pixels lie
    // together on the row it was cut from does so on every row), the walks
    // over a row's pieces ask memory for a piece lying together before they
    // read it, so that the requests spread over the row:
    // - zooming out, a few pieces ahead of the one filtered, on the rows
    //   being filtered (y, and y - 1 for a pair), and once past the last
    //   piece, those of rows y + 1 and y + 2;
    // - otherwise, each piece two rows on (and one row on too, for a pair).
    // A piece not lying together is a pair astride an edge (or one of a row
    // of tiles of one value): the pieces beside it ask for its pixels.
    // Zooming out, every output row filters a new row and the rows come one
    // after another. The pieces of a pair of rows take about the first-level
    // cache, so lines asked a whole row ahead would be pushed out of it
    // before they are read; a few pieces ahead they arrive just before they
    // are needed.
    const bool askPieces = sourceRunsAlikeOnEveryRow();
    const bool zoomingOut = askPieces && step > 1.0;
    // The piece asked for before piece p of a walk over pieces p0 .. pEnd - 1
    // of row y (rows y - 1 and y for a pair), and the rows it is asked on
    // (the same row twice for one row); none where nothing is asked. The
    // walks write out the requests and the pieces in their own loops: behind
    // a call for each piece, a loop kept its state in the closures' memory
    // (about a twentieth of the time zooming to 0.7).
    struct PieceAhead {
        const KeptRows::Piece* piece;
        int32_t first, second;
    };
    const auto pieceAhead = [&](size_t p, size_t p0, size_t pEnd, int32_t y, bool pairOfRows) {
        if (!askPieces || y + 2 >= y1())
            return PieceAhead{nullptr, 0, 0};
        if (!zoomingOut)
            return PieceAhead{&kept.pieces[p], y + 2, pairOfRows ? y + 1 : y + 2};
        constexpr size_t kAhead = 6;
        const size_t q = p + kAhead, pieceCount = pEnd - p0;
        if (q < pEnd)
            return PieceAhead{&kept.pieces[q], pairOfRows ? y - 1 : y, y};
        if (q < pEnd + pieceCount)
            return PieceAhead{&kept.pieces[q - pieceCount], y + 1, y + 2};
        return PieceAhead{nullptr, 0, 0};
    };
    // The two taps of a pair piece on row y.
    const auto pairTaps = [&](const auto& piece, int32_t y) {
        return std::pair{load32(pixelAddress(piece.x, y)), load32(pixelAddress(piece.x + 1, y))};
    };
    // Piece p of row y into its columns of `filtered`.
    const auto filterPiece = [&](size_t p, int32_t y, uint32_t* filtered) {
        const auto& piece = kept.pieces[p];
        const bool inPlace = piece.together && sourceRunsAlikeOnEveryRow();
        if (!inPlace && piece.width == 2) {
            // A pair (astride an edge, where the source need not be asked
            // whether it lies together): its columns all take the pair.
            const auto [a, b] = pairTaps(piece, y);
            for (int32_t k = piece.first; k < piece.first + piece.count; ++k)
                filtered[k] = mixPair(a, b, k);
            return;
        }
        const uint32_t* row;
        if (inPlace || sourceRun(piece.x, y, piece.width) >= piece.width) {
            row = reinterpret_cast<const uint32_t*>(pixelAddress(piece.x, y));
        } else {
            kept.gathered.resize(size_t(piece.width));
            gatherInside(piece.x, piece.x + piece.width - 1, y, kept.gathered.data());
            row = kept.gathered.data();
        }
        Pixel::bilinearRowHorizontal(row, pieceTaps(piece), kept.windows[p].view(),
                                     filtered + piece.first);
    };
    const auto hold = [&](int32_t y, int slot) {
        kept.rows[slot].resize(size_t(width));
        kept.y[slot] = y;
        kept.held[slot] = true;
        kept.cover[slot][0] = 0;
        kept.cover[slot][1] = width;
        return kept.rows[slot].data();
    };
    // Whether row y is read piece by piece (cutting the columns when first
    // asked).
    const auto byPieces = [&](int32_t y) {
        const bool rowInside = y >= y0() && y < y1();
        return (inside || (rowInside && insideFrom < insideTo)) && du > 0.0 &&
               (kept.cut || (kept.cut = cutColumns(y)));
    };
    // Filters source row y into kept slot `slot`.
    const auto filter = [&](int32_t y, int slot) {
        uint32_t* filtered = hold(y, slot);
        // The row filtered two rows on is asked of memory now.
        askAhead(y + 2);
        if (inside && sourceRun(lo, y, count) >= count) {
            // The taps lie one after another in the source: read in place.
            Pixel::bilinearRowHorizontal(reinterpret_cast<const uint32_t*>(pixelAddress(lo, y)),
                                         taps, windows, filtered);
            return;
        }
        const bool rowInside = y >= y0() && y < y1();
        if (byPieces(y)) {
            size_t p, pEnd;
            spanPieces(slot, p, pEnd);
            byEdgeRule(y, filtered, 0, insideFrom);
            byEdgeRule(y, filtered, insideTo, width);
            for (const size_t p0 = p; p < pEnd; ++p) {
                const PieceAhead ahead = pieceAhead(p, p0, pEnd, y, false);
                if (ahead.piece && ahead.piece->together) {
                    ask(pixelAddress(ahead.piece->x, ahead.first), ahead.piece->width);
                    if (ahead.second != ahead.first)
                        ask(pixelAddress(ahead.piece->x, ahead.second), ahead.piece->width);
                }
                const KeptRows::Piece& piece = kept.pieces[p];
                if (piece.together && askPieces) {
                    Pixel::bilinearRowHorizontal(
                        reinterpret_cast<const uint32_t*>(pixelAddress(piece.x, y)),
                        pieceTaps(piece), kept.windows[p].view(), filtered + piece.first);
                } else if (!piece.together && piece.width == 2) {
                    const uint32_t a = load32(pixelAddress(piece.x, y));
                    const uint32_t b = load32(pixelAddress(piece.x + 1, y));
                    for (int32_t k = piece.first; k < piece.first + piece.count; ++k)
                        filtered[k] = mixPair(a, b, k);
                } else {
                    filterPiece(p, y, filtered);
                }
            }
            return;
        }
        kept.gathered.resize(size_t(count));
        uint32_t* into = kept.gathered.data();
        // Taps past the bounds by the edge rule; those inside as they lie,
        // a run at a time.
        int32_t from = lo, to = hi;
        if (!inside) {
            from = rowInside ? std::max(lo, x0()) : hi + 1;
            to = rowInside ? std::min(hi, x1() - 1) : hi;
            for (int32_t x = lo; x <= hi; ++x)
                if (x < from || x > to)
                    into[x - lo] = tap32(x, y);
        }
        if (from <= to)
            gatherInside(from, to, y, into + (from - lo));
        Pixel::bilinearRowHorizontal(into, taps, windows, filtered);
    };
    // Filters row y into bottomSlot and row y - 1 into topSlot, and mixes
    // the span's columns of the two by the row weight into out, in one pass
    // where the rows are read in place. False, having done nothing, where
    // they are not: the rows are then filtered one by one.
    const auto filterPair = [&](int32_t y, int bottomSlot, int topSlot) {
        const bool topInside = y - 1 >= y0() && y - 1 < y1();
        const bool whole =
            inside && sourceRun(lo, y, count) >= count && sourceRun(lo, y - 1, count) >= count;
        if (!whole && (!sourceRunsAlikeOnEveryRow() || !topInside || !byPieces(y)))
            return false;
        const auto rowAt = [&](int32_t x, int32_t at) {
            return reinterpret_cast<const uint32_t*>(pixelAddress(x, at));
        };
        askAhead(y + 2);
        askAhead(y + 1);
        if (whole) {
            kept.held[topSlot] = kept.held[bottomSlot] = false;
            uint32_t* keptTop = nextReadsTop ? hold(y - 1, topSlot) : nullptr;
            uint32_t* keptBottom = nextReadsBottom ? hold(y, bottomSlot) : nullptr;
            Pixel::bilinearRowPair(rowAt(lo, y - 1), rowAt(lo, y), taps, windows, ay.fraction,
                                   keptTop, keptBottom, offset, offset + n, out);
            return true;
        }
        // The rows' memory also takes the columns filtered one by one below;
        // a row the next run will not read is left unmarked as held.
        uint32_t* keptTop = hold(y - 1, topSlot);
        uint32_t* keptBottom = hold(y, bottomSlot);
        // Columns from .. to - 1 filtered row by row: mixed here.
        const auto mix = [&](int32_t from, int32_t to) {
            from = std::max(from, offset);
            to = std::min(to, offset + n);
            if (from < to)
                Pixel::bilinearRowsVertical(keptTop + from, keptBottom + from, ay.fraction,
                                            to - from, out + (from - offset));
        };
        const auto edgeColumns = [&](int32_t from, int32_t to) {
            byEdgeRule(y - 1, keptTop, from, to);
            byEdgeRule(y, keptBottom, from, to);
            mix(from, to);
        };
        size_t p, pEnd;
        spanPieces(bottomSlot, p, pEnd);
        edgeColumns(0, insideFrom);
        edgeColumns(insideTo, width);
        const uint32_t wy = ay.fraction;
        uint32_t* const keptTopIfRead = nextReadsTop ? keptTop : nullptr;
        uint32_t* const keptBottomIfRead = nextReadsBottom ? keptBottom : nullptr;
        const int32_t spanEnd = offset + n;
        for (const size_t p0 = p; p < pEnd; ++p) {
            const PieceAhead ahead = pieceAhead(p, p0, pEnd, y, true);
            if (ahead.piece && ahead.piece->together) {
                ask(pixelAddress(ahead.piece->x, ahead.first), ahead.piece->width);
                ask(pixelAddress(ahead.piece->x, ahead.second), ahead.piece->width);
            }
            const KeptRows::Piece& piece = kept.pieces[p];
            if (piece.together) {
                const int32_t from = std::clamp(offset - piece.first, 0, piece.count);
                const int32_t to = std::clamp(spanEnd - piece.first, from, piece.count);
                Pixel::bilinearRowPair(rowAt(piece.x, y - 1), rowAt(piece.x, y), pieceTaps(piece),
                                       kept.windows[p].view(), wy,
                                       keptTopIfRead ? keptTopIfRead + piece.first : nullptr,
                                       keptBottomIfRead ? keptBottomIfRead + piece.first : nullptr,
                                       from, to,
                                       from < to ? out + (piece.first + from - offset) : out);
            } else if (piece.width == 2) {
                // A pair astride an edge: both rows' columns from their
                // pairs, mixed here (the vertical stage's bits) without a
                // call for a column or two.
                const uint32_t topA = load32(pixelAddress(piece.x, y - 1));
                const uint32_t topB = load32(pixelAddress(piece.x + 1, y - 1));
                const uint32_t bottomA = load32(pixelAddress(piece.x, y));
                const uint32_t bottomB = load32(pixelAddress(piece.x + 1, y));
                for (int32_t k = piece.first; k < piece.first + piece.count; ++k) {
                    const uint32_t top = mixPair(topA, topB, k);
                    const uint32_t bottom = mixPair(bottomA, bottomB, k);
                    keptTop[k] = top;
                    keptBottom[k] = bottom;
                    if (k >= offset && k < spanEnd)
                        out[k - offset] = blend256(top, bottom, wy);
                }
            } else {
                filterPiece(p, y - 1, keptTop);
                filterPiece(p, y, keptBottom);
                mix(piece.first, piece.first + piece.count);
            }
        }
        // Both rows hold the same columns.
        kept.cover[topSlot][0] = kept.cover[bottomSlot][0];
        kept.cover[topSlot][1] = kept.cover[bottomSlot][1];
        kept.held[topSlot] = nextReadsTop;
        kept.held[bottomSlot] = nextReadsBottom;
        return true;
    };
    const auto heldSlot = [&](int32_t y) {
        for (int slot = 0; slot < 2; ++slot)
            if (kept.held[slot] && kept.y[slot] == y)
                return slot;
        return -1;
    };
    // A row held for other columns of the span is filtered again in place.
    const auto covers = [&](int slot) {
        return kept.cover[slot][0] <= offset && kept.cover[slot][1] >= offset + n;
    };
    int topSlot = heldSlot(ay.index - 1);
    int bottomSlot = heldSlot(ay.index);
    const bool topNew = topSlot < 0 || !covers(topSlot);
    const bool bottomNew = bottomSlot < 0 || !covers(bottomSlot);
    if (topSlot < 0)
        topSlot = bottomSlot == 0 ? 1 : 0;
    if (bottomSlot < 0)
        bottomSlot = 1 - topSlot;
    // Zooming out, the lower row (and often the upper one) is new for every
    // output row: filtered and mixed in one pass.
    if (bottomNew && topNew && filterPair(ay.index, bottomSlot, topSlot))
        return true;
    if (topNew)
        filter(ay.index - 1, topSlot);
    if (bottomNew)
        filter(ay.index, bottomSlot);
    const uint32_t* top = kept.rows[topSlot].data();
    const uint32_t* bottom = kept.rows[bottomSlot].data();
    Pixel::bilinearRowsVertical(top + offset, bottom + offset, ay.fraction, n, out);
    return true;
}

// Bicubic.

namespace {

// The base tap and the fraction of one axis of the cubic filters: the pixel
// whose centre lies at or before the position, and the distance past it.
struct CubicAxis {
    int32_t index;
    double t;
};

CubicAxis cubicAxis(double u) {
    const double shifted = u - 0.5;
    const double base = std::floor(shifted);
    return {clampedInt(base), shifted - base};
}

} // namespace

BicubicFilter::BicubicFilter(int32_t edgeMode) : SpanSampler(BicubicKind, 4, 4, edgeMode) {}

void BicubicFilter::sample8(uint8_t* out, double u, double v) const {
    const CubicAxis ax = cubicAxis(u), ay = cubicAxis(v);
    double wx[4], wy[4];
    for (int k = 0; k < 4; ++k) {
        wx[k] = cubicKernel(double(k - 1) - ax.t);
        wy[k] = cubicKernel(double(k - 1) - ay.t);
    }
    double sum = 0.0;
    for (int r = 0; r < 4; ++r) {
        double row = 0.0;
        for (int c = 0; c < 4; ++c)
            row += wx[c] * tap8(ax.index - 1 + c, ay.index - 1 + r);
        sum += wy[r] * row;
    }
    *out = uint8_t(clampToByte(truncated(sum)));
}

void BicubicFilter::sample32(uint32_t* out, double u, double v) const {
    const CubicAxis ax = cubicAxis(u), ay = cubicAxis(v);
    double wx[4], wy[4];
    for (int k = 0; k < 4; ++k) {
        wx[k] = cubicKernel(double(k - 1) - ax.t);
        wy[k] = cubicKernel(double(k - 1) - ay.t);
    }
    uint32_t taps[4][4];
    if (blockInside(ax.index - 1, ay.index - 1, ax.index + 2, ay.index + 2)) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                taps[r][c] = load32(pixelAddress(ax.index - 1 + c, ay.index - 1 + r));
    } else {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                taps[r][c] = tap32(ax.index - 1 + c, ay.index - 1 + r);
    }
    uint32_t result = 0;
    for (int ch = 0; ch < 4; ++ch) {
        double sum = 0.0;
        for (int r = 0; r < 4; ++r) {
            double row = 0.0;
            for (int c = 0; c < 4; ++c)
                row += wx[c] * double(channelOf(taps[r][c], ch));
            sum += wy[r] * row;
        }
        result |= clampToByte(truncated(sum + 1e-8)) << (8 * ch);
    }
    *out = result;
}

// Lanczos.

LanczosFilter::LanczosFilter(int32_t edgeMode) : SpanSampler(LanczosKind, 4, 4, edgeMode) {
    setParams(4, 4);
}

bool LanczosFilter::setParams(int32_t a, int32_t b) {
    tapsX_ = std::max(a, 4);
    tapsY_ = std::max(b, 4);
    startX = 1 - ((tapsX_ + 1) >> 1);
    startY = 1 - ((tapsY_ + 1) >> 1);
    endX = startX + tapsX_;
    endY = startY + tapsY_;
    oddTapsX = tapsX_ | 1;
    oddTapsY = tapsY_ | 1;
    scaleX = 5.0 / oddTapsX;
    scaleY = 5.0 / oddTapsY;
    scaleXY = scaleX * scaleY;
    return true;
}

void LanczosFilter::sums(double u, double v, int32_t channels, double out[4]) const {
    const CubicAxis ax = cubicAxis(u), ay = cubicAxis(v);
    // At 4 x 4 taps the weights are those of the bicubic filter bit for bit:
    // the tap offset is formed as an integer first, then the fraction taken
    // away, then scaled by exactly 1.
    constexpr int kLocal = 32;
    double localX[kLocal], localY[kLocal];
    std::vector<double> heapX, heapY;
    double* wx = localX;
    double* wy = localY;
    if (tapsX_ > kLocal) {
        heapX.resize(size_t(tapsX_));
        wx = heapX.data();
    }
    if (tapsY_ > kLocal) {
        heapY.resize(size_t(tapsY_));
        wy = heapY.data();
    }
    for (int32_t c = 0; c < tapsX_; ++c)
        wx[c] = cubicKernel(std::fabs((double(startX + c) - ax.t) * scaleX));
    for (int32_t r = 0; r < tapsY_; ++r)
        wy[r] = cubicKernel(std::fabs((double(startY + r) - ay.t) * scaleY));
    for (int32_t ch = 0; ch < channels; ++ch)
        out[ch] = 0.0;
    const int32_t left = ax.index + startX, top = ay.index + startY;
    if (channels == 4 && blockInside(left, top, left + tapsX_ - 1, top + tapsY_ - 1)) {
        // Every tap lies inside: no edge rule to ask per tap. The sums are
        // formed in the same order as below, so the result is the same.
        for (int32_t r = 0; r < tapsY_; ++r) {
            double row[4] = {0.0, 0.0, 0.0, 0.0};
            for (int32_t c = 0; c < tapsX_; ++c) {
                const uint32_t p = load32(pixelAddress(left + c, top + r));
                for (int32_t ch = 0; ch < 4; ++ch)
                    row[ch] += wx[c] * double(channelOf(p, ch));
            }
            for (int32_t ch = 0; ch < 4; ++ch)
                out[ch] += wy[r] * row[ch];
        }
        return;
    }
    for (int32_t r = 0; r < tapsY_; ++r) {
        double row[4] = {0.0, 0.0, 0.0, 0.0};
        for (int32_t c = 0; c < tapsX_; ++c) {
            const int32_t x = ax.index + startX + c, y = ay.index + startY + r;
            if (channels == 1) {
                row[0] += wx[c] * tap8(x, y);
            } else {
                const uint32_t p = tap32(x, y);
                for (int32_t ch = 0; ch < 4; ++ch)
                    row[ch] += wx[c] * double(channelOf(p, ch));
            }
        }
        for (int32_t ch = 0; ch < channels; ++ch)
            out[ch] += wy[r] * row[ch];
    }
}

void LanczosFilter::sample8(uint8_t* out, double u, double v) const {
    double sum[4];
    sums(u, v, 1, sum);
    // Scaled like the 4-byte samples, so both kinds of pixel keep their
    // level when the taps are stretched.
    *out = uint8_t(clampToByte(truncated(sum[0] * scaleXY)));
}

void LanczosFilter::sample32(uint32_t* out, double u, double v) const {
    double sum[4];
    sums(u, v, 4, sum);
    uint32_t result = 0;
    for (int ch = 0; ch < 4; ++ch)
        result |= clampToByte(truncated(sum[ch] * scaleXY + 1e-8)) << (8 * ch);
    *out = result;
}

// Solid.

SolidFilter::SolidFilter(int32_t edgeMode) : SpanSampler(SolidKind, 1, 1, edgeMode) {}

void SolidFilter::sample8(uint8_t* out, double, double) const {
    *out = uint8_t(value & 0xFFu);
}

void SolidFilter::sample32(uint32_t* out, double, double) const {
    *out = value;
}

ResampleFilter* makeResampleFilter(int32_t kind, int32_t edgeMode) {
    ResampleFilter* filter = nullptr;
    switch (kind) {
    case ResampleFilter::NearestKind:
        filter = new NearestFilter(edgeMode);
        break;
    case ResampleFilter::BilinearKind:
        filter = new BilinearFilter(edgeMode);
        break;
    case ResampleFilter::BicubicKind:
        filter = new BicubicFilter(edgeMode);
        break;
    case ResampleFilter::LanczosKind:
        filter = new LanczosFilter(edgeMode);
        break;
    case ResampleFilter::SolidKind:
        filter = new SolidFilter(edgeMode);
        break;
    default:
        return nullptr;
    }
    filter->ref();
    return filter;
}
