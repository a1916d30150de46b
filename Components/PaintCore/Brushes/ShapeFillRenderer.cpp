#include "Components/PaintCore/Brushes/ShapeFillRenderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <ctime>

#include "Components/Base/Utility/ktMemory.h"
#include "Components/PaintCore/Brushes/Shape.h"
#include "Components/PaintCore/Brushes/ShapeCurvesPrivate.h"
#include "Components/PaintCore/Brushes/ShapeImageParms.h"
#include "Components/PaintCore/Brushes/ShapeRenderersPrivate.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/ilHostQueries.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/PolygonShader.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

/// The narrowest span that adds coverage: 1/255 of a pixel.
constexpr float kNarrowestSpan = 0.003921569f;
/// Five sample lines to a row: x 13108 >> 16 divides their sum by 5.
constexpr uint32_t kFifth = 13108;

// The average of five sample lines as a byte; a pixel in which both ends of
// a span fell can sum above 5 x 255, and keeps full coverage.
uint32_t averageOfFive(uint32_t sum) {
    return std::min<uint32_t>((std::min<uint32_t>(sum, 5 * 255) * kFifth) >> 16, 255);
}

// True when each of the n bytes is 0 or 255 (one more wraps to 0 or 1).
bool solidBlock(const uint8_t* bytes, int32_t n) {
    uint8_t any = 0;
    for (int32_t i = 0; i < n; ++i)
        any |= uint8_t(bytes[i] + 1) & 0xFE;
    return any == 0;
}

// A byte buffer from the framework's allocator, freed at the end.
struct ScratchBytes {
    explicit ScratchBytes(size_t n) : bytes(static_cast<uint8_t*>(ktMalloc(n))), size(n) {
        if (bytes)
            std::fill(bytes, bytes + n, 0);
    }
    ~ScratchBytes() {
        if (bytes)
            ktFree(bytes, -1);
    }
    ScratchBytes(const ScratchBytes&) = delete;
    ScratchBytes& operator=(const ScratchBytes&) = delete;
    uint8_t* bytes;
    size_t size;
};

} // namespace

using shaperender::dataBoxOf;
using shaperender::kCyclesPerSecond;
using shaperender::kTracePerformance;
using shaperender::seconds;

ShapeFillRenderer::ShapeFillRenderer() = default;

ShapeFillRenderer::ShapeFillRenderer(const ShapeFillRenderer& other) : ShapeRenderer(other) {}

ShapeFillRenderer::ShapeFillRenderer(ShapeEdge* edges, int32_t count, const ImageBox& box) {
    setEdges(edges, count);
    const int64_t w = std::max(box.nx, 0), h = std::max(box.ny, 0);
    ScratchBytes buffer(size_t(std::max<int64_t>(w * h, 1)));
    if (!buffer.bytes)
        return;
    auto* image = new ilSmartImage(PixelValue(DataType::UChar, 1));
    setMask(image);
    if (w == 0 || h == 0)
        return;
    fillRows(box, buffer.bytes);
    fillColumns(box, buffer.bytes);
    (void)image->writeRegion(box.x, box.y, 0, box.nx, box.ny, 1, buffer.bytes, box.x, box.y, 0,
                             box.nx, box.ny, 1, nullptr);
}

ShapeFillRenderer::~ShapeFillRenderer() = default;

void ShapeFillRenderer::setEdges(ShapeEdge* edges, int32_t count) {
    edges_.reset(edges);
    edgeCount_ = edges ? std::max(count, 0) : 0;
    inverseSlopes_.reset();
    if (edgeCount_ == 0)
        return;
    inverseSlopes_ = std::make_unique<InverseSlope[]>(size_t(edgeCount_));
    for (int32_t i = 0; i < edgeCount_; ++i)
        inverseSlopes_[i] = {1.0f / edges_[i].dx, 1.0f / edges_[i].dy};
}

void ShapeFillRenderer::tessellate(AG_CURVE* curve, ImageBox& box) {
    if (!curve)
        return;
    setEdges(nullptr, 0);
    const auto tessellateCurve = paintCoreContext().host().getShapeFillPoints;
    if (!tessellateCurve)
        return;
    const std::clock_t start = std::clock();
    int32_t count = 0;
    ShapeEdge* edges = tessellateCurve(curve, &box, &count);
    setEdges(edges, count);
    if (hostDebugLevel() == kTracePerformance)
        oxrPrintf("OXR: Tesselation performance -- Segments = %d time: %f\n", edgeCount_,
                  seconds(std::clock() - start));
}

ImageBox* ShapeFillRenderer::getBounds(ImageBox* out, Shape* shape) {
    *out = ImageBox(0, 0, 0, 0, 0, 0);
    if (!shape || !shape->fillCurve)
        return out;
    float min[2], max[2];
    if (shapecurves::box(shape->fillCurve, min, max)) {
        out->x = int32_t(min[0] - 2.0f);
        out->y = int32_t(min[1] - 2.0f);
        out->nx = int32_t(max[0] + 3.0f) - out->x + 1;
        out->ny = int32_t(max[1] + 3.0f) - out->y + 1;
        out->nz = 1;
    }
    // The host may adjust the box while it tessellates.
    if (const auto tessellateCurve = paintCoreContext().host().getShapeFillPoints) {
        int32_t count = 0;
        delete[] tessellateCurve(shape->fillCurve, out, &count);
    }
    return out;
}

void ShapeFillRenderer::buildMask(Shape* shape) {
    if (!maskDirty || !shape || !shape->fillCurve)
        return;
    const std::clock_t start = std::clock();
    ImageBox box;
    getBounds(&box, shape);
    tessellate(shape->fillCurve, box);
    setMask(new ilSmartImage(PixelValue(DataType::UChar, 1)));
    ShapeImageParms* parms = shape->getParms();
    if (parms && parms->fillEnabled()) {
        const int64_t pixels = int64_t(std::max(box.nx, 0)) * std::max(box.ny, 0);
        const std::clock_t filling = std::clock();
        std::clock_t rowsDone = filling, columnsDone = filling;
        if (pixels > 0) {
            ScratchBytes buffer{size_t(pixels)};
            if (!buffer.bytes)
                return;
            fillRows(box, buffer.bytes);
            rowsDone = std::clock();
            fillColumns(box, buffer.bytes);
            columnsDone = std::clock();
            applyFillOpacity(parms, box, buffer.bytes);
        }
        // An inverted fill covers what lies outside the outline, also when
        // the outline is empty.
        parms->applyMaskFinish(mask_, mask_, true);
        if (hostDebugLevel() == kTracePerformance) {
            const std::clock_t end = std::clock();
            oxrPrintf("OXR: Rendering Shape FillMask -- rect = %d * %d, Cycles/Pix: %f, times: %f "
                      "(%f, %f) (%f)\n",
                      box.nx, box.ny,
                      seconds(end - filling) * kCyclesPerSecond / std::max(double(pixels), 1.0),
                      seconds(end - start), seconds(rowsDone - filling),
                      seconds(columnsDone - rowsDone), seconds(filling - start));
        }
    }
    maskDirty = 0;
}

void ShapeFillRenderer::apply(PaintOps* target, Shape* shape) {
    if (!mask_ || !shape)
        return;
    const std::clock_t start = std::clock();
    if (ilSmartImage* smart = asSmartImage(mask_))
        smart->shrinkWrap(false);
    const ImageBox b = dataBoxOf(mask_);
    ShapeImageParms* parms = shape->getParms();
    ilImage* colour = parms ? parms->fillImage(b.nx, b.ny) : nullptr;
    applyMask(mask_, colour, target);
    if (hostDebugLevel() == kTracePerformance) {
        const double elapsed = seconds(std::clock() - start);
        const double pixels = std::max(double(b.nx) * double(b.ny), 1.0);
        oxrPrintf("OXR: Applying Fill Performance -- rect = %d * %d, Cycles/Pixel: %f, time: %f\n",
                  b.nx, b.ny, elapsed * kCyclesPerSecond / pixels, elapsed);
    }
}

void ShapeFillRenderer::applyFillOpacity(const ShapeImageParms* parms, const ImageBox& box,
                                         uint8_t* buffer) {
    if (!mask_ || !parms || !buffer)
        return;
    const int64_t n = int64_t(std::max(box.nx, 0)) * std::max(box.ny, 0);
    if (parms->fillOpacity() < 0.997f) {
        const uint32_t f =
            uint32_t(std::clamp(std::lround(parms->fillOpacity() * 256.0f), 0L, 65535L));
        for (int64_t i = 0; i < n; ++i)
            buffer[i] = uint8_t((f * buffer[i]) >> 8);
    }
    (void)mask_->writeRegion(box.x, box.y, 0, box.nx, box.ny, 1, buffer, box.x, box.y, 0, box.nx,
                             box.ny, 1, nullptr);
}

bool ShapeFillRenderer::intersect(float x1, float y1, float x2, float y2, float lo, float hi,
                                  std::vector<float>& out) const {
    (void)x2;
    out.clear();
    if (edgeCount_ == 0 || !inverseSlopes_)
        return false;
    const bool horizontal = y1 == y2;
    for (int32_t i = 0; i < edgeCount_; ++i)
        addCrossing(i, horizontal, horizontal ? y1 : x1, horizontal ? x1 : y1, lo, hi, out);
    return true;
}

void ShapeFillRenderer::addCrossing(int32_t i, bool horizontal, float line, float start, float lo,
                                    float hi, std::vector<float>& out) const {
    // Along a horizontal line the edges are crossed in y and the crossing
    // lies in x; along a vertical line the other way round.
    const ShapeEdge& e = edges_[i];
    const float across = horizontal ? e.y : e.x, dAcross = horizontal ? e.dy : e.dx;
    const float along = horizontal ? e.x : e.y, dAlong = horizontal ? e.dx : e.dy;
    const float inverse = horizontal ? inverseSlopes_[i].dy : inverseSlopes_[i].dx;
    const float end = across + dAcross;
    if (!((line <= across && line >= end) || (across <= line && line <= end)))
        return;
    const float t = line - across;
    float c = t * inverse * dAlong + along;
    c = c - start;
    // A line along an edge meets it everywhere: only the edges that end on
    // the line count there.
    if (std::isnan(c))
        return;
    out.push_back(std::clamp(c, lo, hi));
}

ShapeFillRenderer::ActiveEdges::ActiveEdges(const ShapeFillRenderer& renderer, bool horizontal)
    : renderer_(renderer), horizontal_(horizontal) {
    const int32_t n = renderer.inverseSlopes_ ? renderer.edgeCount_ : 0;
    near_.resize(size_t(n));
    far_.resize(size_t(n));
    order_.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const ShapeEdge& e = renderer.edges_[i];
        const float across = horizontal ? e.y : e.x;
        const float end = across + (horizontal ? e.dy : e.dx);
        near_[size_t(i)] = std::min(across, end);
        far_[size_t(i)] = std::max(across, end);
        // No line lies between the ends of an edge that is not a number.
        if (!std::isnan(across) && !std::isnan(end))
            order_.push_back(i);
    }
    std::sort(order_.begin(), order_.end(),
              [&](int32_t a, int32_t b) { return near_[size_t(a)] < near_[size_t(b)]; });
}

void ShapeFillRenderer::ActiveEdges::advance(float line) {
    const float reach = line + kMargin, passed = line - kMargin;
    while (next_ < order_.size() && near_[size_t(order_[next_])] <= reach)
        active_.push_back(order_[next_++]);
    active_.erase(std::remove_if(active_.begin(), active_.end(),
                                 [&](int32_t i) { return far_[size_t(i)] < passed; }),
                  active_.end());
}

void ShapeFillRenderer::ActiveEdges::crossings(float line, float start, float lo, float hi,
                                               std::vector<float>& out) const {
    out.clear();
    for (int32_t i : active_)
        renderer_.addCrossing(i, horizontal_, line, start, lo, hi, out);
}

void ShapeFillRenderer::accumulateSpans(const float* v, int32_t count, uint16_t* sums,
                                        uint8_t* line) {
    for (int32_t k = 0; k + 1 < count; k += 2) {
        const float c0 = v[k], c1 = v[k + 1];
        if (c1 - c0 < kNarrowestSpan)
            continue;
        const int32_t p0 = int32_t(c0), p1 = int32_t(c1);
        line[p0] = uint8_t(int32_t((1.0f - (c0 - float(p0))) * 255.0f));
        sums[p0] = uint16_t(sums[p0] + line[p0]);
        line[p1] = uint8_t(int32_t((c1 - float(p1)) * 255.0f));
        sums[p1] = uint16_t(sums[p1] + line[p1]);
        for (int32_t p = p0 + 1; p < p1; ++p) {
            line[p] = 255;
            sums[p] = uint16_t(sums[p] + 255);
        }
    }
}

template <typename Emit>
void ShapeFillRenderer::samplePass(const ImageBox& box, bool rows, Emit emit) const {
    if (edgeCount_ == 0 || !inverseSlopes_)
        return;
    // Along rows the lines are horizontal and the pass runs down the box;
    // along columns the reverse.
    const int32_t length = rows ? box.nx : box.ny;
    const int32_t first = rows ? box.y : box.x;
    const int32_t count = rows ? box.ny : box.nx;
    const float lineStart = float(rows ? box.x : box.y);
    const float hi = float(length - 1);
    ActiveEdges edges(*this, rows);
    // A row's coverage is kept as the partly covered end pixels of its spans
    // (sums) and the runs of wholly covered pixels between them, marked
    // where they start and end (runs). Only the pixels where a span starts,
    // ends or its run starts are marked (marks, one bit each): between two
    // marked pixels the coverage stays the same, so a row is added up at its
    // marks and handed on as stretches, however wide it is.
    std::vector<uint32_t> sums(size_t(length), 0);
    std::vector<int32_t> runs(size_t(length) + 1, 0);
    std::vector<uint64_t> marks(size_t(length) / 64 + 1, 0);
    auto mark = [&](int32_t p) { marks[size_t(p) >> 6] |= uint64_t(1) << (p & 63); };
    // The spans of the last line laid, which opens the next row: the line
    // that closes a row counts for both rows it touches.
    struct Span {
        int32_t p0, p1;
        uint8_t v0, v1;
    };
    std::vector<Span> lastLine;
    std::vector<float> crossings;
    // The pixels the row's spans reach: only they are added up and emitted
    // (the rest of the row is uncovered).
    int32_t reachLo = length, reachHi = -1;
    auto reach = [&](const Span& s) {
        reachLo = std::min(reachLo, s.p0);
        reachHi = std::max(reachHi, s.p1);
        mark(s.p0);
        mark(s.p1);
        if (s.p1 > s.p0 + 1) {
            ++runs[size_t(s.p0) + 1];
            --runs[size_t(s.p1)];
            mark(s.p0 + 1);
        }
    };
    auto lay = [&](const float* v, size_t n) {
        lastLine.clear();
        for (size_t k = 0; k + 1 < n; k += 2) {
            const float c0 = v[k], c1 = v[k + 1];
            if (c1 - c0 < kNarrowestSpan)
                continue;
            const int32_t p0 = int32_t(c0), p1 = int32_t(c1);
            const Span s{p0, p1, uint8_t(int32_t((1.0f - (c0 - float(p0))) * 255.0f)),
                         uint8_t(int32_t((c1 - float(p1)) * 255.0f))};
            sums[size_t(p0)] += s.v0;
            sums[size_t(p1)] += s.v1;
            lastLine.push_back(s);
            reach(s);
        }
    };
    // Adds the row up from its marks (clearing them, its sums and runs) and
    // emits it in order as stretches of one sum each.
    auto close = [&](int32_t row) {
        uint32_t whole = 0;
        int32_t previous = -1;
        for (size_t w = size_t(reachLo) >> 6; w <= size_t(reachHi) >> 6; ++w) {
            uint64_t bits = marks[w];
            marks[w] = 0;
            while (bits) {
                const int32_t i = int32_t(w * 64) + std::countr_zero(bits);
                bits &= bits - 1;
                if (previous >= 0 && i > previous + 1)
                    emit(row, previous + 1, i, whole * 255u);
                whole += uint32_t(runs[size_t(i)]);
                emit(row, i, i + 1, sums[size_t(i)] + whole * 255u);
                sums[size_t(i)] = 0;
                runs[size_t(i)] = 0;
                previous = i;
            }
        }
    };
    int32_t counter = 0;
    for (float t = float(first); t < float(first + count); t += 0.25f) {
        edges.advance(t);
        auto sample = [&](float at) { edges.crossings(at, lineStart, 0.0f, hi, crossings); };
        sample(t);
        sortCrossings(crossings.data(), int32_t(crossings.size()));
        // An odd count is a line through a vertex: try again just off it.
        for (int32_t k = 0; crossings.size() % 2 != 0 && k < 19; ++k) {
            sample(float(double(t) + double(k - 10) * 0.001));
            sortCrossings(crossings.data(), int32_t(crossings.size()));
        }
        if (crossings.size() % 2 != 0) {
            if (rows)
                oxrPrintf("Odd number of Horizontal intersection points! %f, %d\n", double(t),
                          int(crossings.size()));
            else
                oxrPrintf("Odd number of Vertical intersection points! %f, %d, \n", double(t),
                          int(crossings.size()));
        } else {
            lay(crossings.data(), crossings.size());
        }
        if (++counter == 5) {
            if (reachLo <= reachHi)
                close(int32_t(t - float(first)) - 1);
            reachLo = length;
            reachHi = -1;
            // The closing line also opens the next row: its pixels as it
            // covers them, a later span's end taking a shared pixel.
            for (const Span& s : lastLine) {
                sums[size_t(s.p0)] = s.v0;
                sums[size_t(s.p1)] = s.v1;
                reach(s);
            }
            lastLine.clear();
            counter = 1;
        }
    }
}

void ShapeFillRenderer::fillRows(const ImageBox& box, uint8_t* out) const {
    if (box.nx <= 0 || box.ny <= 0)
        return;
    const int64_t w = box.nx;
    // The buffer is zeroed: a stretch of no coverage is left as it is.
    samplePass(box, true, [&](int32_t row, int32_t from, int32_t to, uint32_t sum) {
        if (const uint32_t v = averageOfFive(sum))
            std::fill(out + int64_t(row) * w + from, out + int64_t(row) * w + to, uint8_t(v));
    });
}

int32_t ShapeFillRenderer::edgeClass(const uint8_t* b, int32_t pos, int32_t w, int32_t h) {
    if (pos <= w || pos >= (h - 1) * w)
        return 0;
    auto opposite = [](uint8_t p, uint8_t q) {
        return (p == 0 && q == 255) || (p == 255 && q == 0);
    };
    const bool across = opposite(b[pos - 1], b[pos + 1]);
    const bool down = opposite(b[pos - w], b[pos + w]);
    if (across || down)
        return 2 * int32_t(down) + int32_t(across);
    if (opposite(b[pos - w - 1], b[pos + w - 1]) || opposite(b[pos - w + 1], b[pos + w + 1]))
        return 2;
    return 0;
}

void ShapeFillRenderer::fillColumns(const ImageBox& box, uint8_t* buffer) const {
    if (box.nx <= 0 || box.ny <= 0)
        return;
    const int32_t w = box.nx, h = box.ny;
    // Only partly covered pixels are refined; a stretch of none or full
    // coverage is passed over whole.
    samplePass(box, false, [&](int32_t col, int32_t from, int32_t to, uint32_t sum) {
        const uint32_t v = averageOfFive(sum);
        if (v <= 2 || v >= 253)
            return;
        for (int32_t r = from; r < to; ++r) {
            const int32_t pos = col + r * w;
            const int32_t kind = edgeClass(buffer, pos, w, h);
            if (kind == 2)
                buffer[pos] = uint8_t(v);
            else if (kind == 3)
                buffer[pos] = uint8_t((buffer[pos] + v) >> 1);
        }
    });
    // Single-pixel ridges along each row take the level of their neighbour.
    // Most of a row is wholly inside or outside: a block of such pixels
    // holds no ridge (a change here only ever touches the pixel at hand).
    constexpr int32_t kBlock = 32;
    for (int32_t r = 0; r < h; ++r) {
        uint8_t* row = buffer + int64_t(r) * w;
        for (int32_t j = 2; j <= w - 3; ++j) {
            if ((j & (kBlock - 1)) == 0 && j + kBlock <= w - 2 && solidBlock(row + j, kBlock)) {
                j += kBlock - 1;
                continue;
            }
            const uint8_t p = row[j];
            if (p == 0 || p == 255)
                continue;
            const uint8_t l1 = row[j - 1], l2 = row[j - 2], r1 = row[j + 1], r2 = row[j + 2];
            if (l1 == 0 && r1 > 0 && r1 < p && r2 >= r1)
                row[j] = r1;
            else if (r1 == 0 && l1 > 0 && l1 < p && l2 >= l1)
                row[j] = l1;
            else if (l1 == 255 && p < r1 && r1 < 255 && r2 <= r1)
                row[j] = r1;
            else if (r1 == 255 && p < l1 && l1 < 255 && l2 <= l1)
                row[j] = l1;
        }
    }
}
