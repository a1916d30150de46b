#include "Components/PaintCore/Stores/PolygonShader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "Components/Base/OS/ktOSSystemInfo.h"
#include "Components/Base/Utility/ktUtilThreadPool.h"
#include "Components/Base/Utility/ktUtilThreadedTask.h"
#include "Components/Base/Utility/ktUtilThreadedTaskQueue.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ResamplingPrivate.h"
#include "Components/PaintCore/Stores/ilKTTiledImage.h"
#include "Components/PaintCore/Stores/ktTiledImageTileIterator.h"

using ktTiledImage::Rect;

namespace {

std::atomic<bool> threadedByDefault{true};

// The first row (or column) whose centre lies at or after the position.
int32_t firstCentreAtOrAfter(double p) {
    return clampedInt(std::ceil(p - 0.5));
}

ImageBox boxOf(const Rect& r) {
    return ImageBox(r.x, r.y, 0, r.width, r.height, 1);
}

// x, u and v along one edge of a triangle, on the current row, and their
// change per row.
struct SpanEdge {
    double x, u, v;
    double dx, du, dv;

    // The edge from a to b, placed at the centre of row `row`.
    static SpanEdge between(const TexVertex& a, const TexVertex& b, int32_t row) {
        const double dy = b.y - a.y;
        SpanEdge e;
        e.dx = (b.x - a.x) / dy;
        e.du = (b.u - a.u) / dy;
        e.dv = (b.v - a.v) / dy;
        const double offset = double(row) + 0.5 - a.y;
        e.x = a.x + e.dx * offset;
        e.u = a.u + e.du * offset;
        e.v = a.v + e.dv * offset;
        return e;
    }
    void advance() {
        x += dx;
        u += du;
        v += dv;
    }
};

// One row's span between its edges before any clipping: the pixels whose
// centres lie from the left edge on and before the right, and the source
// step per pixel.
struct PolygonShaderSpanRow {
    int32_t xs, xe;
    double dudx, dvdx;

    static PolygonShaderSpanRow between(const SpanEdge& left, const SpanEdge& right) {
        return {firstCentreAtOrAfter(left.x), firstCentreAtOrAfter(right.x),
                (right.u - left.u) / (right.x - left.x), (right.v - left.v) / (right.x - left.x)};
    }
    // The source position of pixel xs of the row.
    void start(const SpanEdge& left, int32_t xs0, double& u, double& v) const {
        u = left.u + (double(xs0) + 0.5 - left.x) * dudx;
        v = left.v + (double(xs0) + 0.5 - left.x) * dvdx;
    }
};

// Calls row(left, right, y) for every row y of the sorted triangle inside
// rows box.y .. box.y + box.ny - 1, with the triangle's edges on the left
// and right of the row placed at its centre (each edge started at the
// first row drawn and stepped row by row).
template <class Row>
void polygonShaderWalkRows(const TexVertex s[3], const ImageBox& box, Row row) {
    const TexVertex& top = s[0];
    const TexVertex& mid = s[1];
    const TexVertex& bottom = s[2];
    int32_t yTop = firstCentreAtOrAfter(top.y);
    int32_t yMid = firstCentreAtOrAfter(mid.y);
    int32_t yBot = firstCentreAtOrAfter(bottom.y);
    if (yTop < box.y) {
        yTop = box.y;
        if (yMid < box.y)
            yMid = box.y;
    }
    const int32_t clipEnd = box.y + box.ny;
    if (yBot > clipEnd) {
        yBot = clipEnd;
        if (yMid > yBot)
            yMid = yBot;
    }
    if (yTop >= yBot)
        return;
    SpanEdge longEdge = SpanEdge::between(top, bottom, yTop);
    SpanEdge upper = SpanEdge::between(top, mid, yTop);
    // The short edges lie on the left when the long edge leans further
    // right than the first short edge.
    const bool shortLeft = longEdge.dx > upper.dx;
    for (int32_t y = yTop; y < yMid; ++y) {
        if (shortLeft)
            row(upper, longEdge, y);
        else
            row(longEdge, upper, y);
        upper.advance();
        longEdge.advance();
    }
    SpanEdge lower = SpanEdge::between(mid, bottom, yMid);
    for (int32_t y = yMid; y < yBot; ++y) {
        if (shortLeft)
            row(lower, longEdge, y);
        else
            row(longEdge, lower, y);
        lower.advance();
        longEdge.advance();
    }
}

// Makes a run of the target's tiles filled tiles holding the target's fill.
class FillTilesTask : public ktUtil::ThreadedTask {
public:
    FillTilesTask(ktTiledImage::TileNode* const* nodes, size_t count,
                  const ktTiledImage::Image& image)
        : nodes_(nodes), count_(count), image_(image) {}
    void run(int) override {
        for (size_t i = 0; i < count_; ++i)
            nodes_[i]->setTileKind(ktTiledImage::Tile::Filled, image_, true);
    }

private:
    ktTiledImage::TileNode* const* nodes_;
    size_t count_;
    const ktTiledImage::Image& image_;
};

// A large target's fresh tiles are many megabytes touched for the first
// time: the threaded-task queue's workers share them out when it has any.
// Each node is made filled by exactly one task.
void makeFilledTiles(const std::vector<ktTiledImage::TileNode*>& nodes,
                     const ktTiledImage::Image& image) {
    ktUtil::ThreadedTaskQueue& queue = ktUtil::ThreadedTaskQueue::instance();
    const int32_t threads = queue.threadCount();
    if (threads <= 1 || nodes.size() < 16) {
        FillTilesTask(nodes.data(), nodes.size(), image).run(0);
        return;
    }
    const size_t pieces = std::min(nodes.size() / 4, size_t(threads) * 2);
    queue.begin();
    for (size_t p = 0; p < pieces; ++p) {
        const size_t from = nodes.size() * p / pieces, to = nodes.size() * (p + 1) / pieces;
        (void)queue.add(new FillTilesTask(nodes.data() + from, to - from, image));
    }
    queue.finish();
    (void)queue.end();
}

} // namespace

std::vector<ShaderBand> splitIntoBands(int32_t processorCount, int32_t rowStart, int32_t rowEnd) {
    std::vector<ShaderBand> bands;
    const int32_t maxBands = 2 * std::max(processorCount, 1) - 1;
    int32_t started = 0;
    while (rowStart <= rowEnd) {
        const int32_t remaining = rowEnd - rowStart + 1;
        const float share = float(remaining) / float(maxBands - started);
        int32_t j = int32_t(std::ceil(share));
        if (rowStart + j >= rowEnd)
            j = rowEnd - rowStart;
        bands.push_back({rowStart, rowStart + j});
        if (bands.size() > 1)
            ++started;
        rowStart += j + 1;
        if (started >= maxBands)
            break;
    }
    return bands;
}

void sortCrossings(float* values, int32_t count) {
    for (int32_t gap = count / 2; gap > 0; gap /= 2) {
        if (gap > 7)
            --gap;
        for (int32_t i = gap; i < count; ++i)
            for (int32_t j = i - gap; j >= 0 && values[j] > values[j + gap]; j -= gap)
                std::swap(values[j], values[j + gap]);
    }
}

struct PolygonShader::Worker {
    const PolygonShader* shader;
    TexVertex sorted[3];
    ShaderBand band;
    int32_t colStart, colEnd;
    /// Set: the two triangles of drawPairAcross instead of sorted.
    const Placed* pair = nullptr;
};

void PolygonShader::setThreadedByDefault(bool on) {
    threadedByDefault = on;
}

PolygonShader::PolygonShader() : threaded_(threadedByDefault.load()) {
    filter_ = makeResampleFilter(ResampleFilter::BilinearKind, ResampleFilter::EdgeOutside);
}

PolygonShader::~PolygonShader() {
    releasePass();
    if (filter_)
        filter_->unref();
}

bool PolygonShader::setImages(ilImage* source, const ImageBox& sourceBox, ilImage* target,
                              const ImageBox& targetBox) {
    releasePass();
    bufferPixels_ = nullptr;
    givenSource_ = ResampleSource();
    sourceImage_ = ilImageRef(source);
    targetImage_ = ilImageRef(target);
    sourceBox_ = sourceBox;
    targetBox_ = targetBox;
    tiled_ = memory_ = false;
    bytesPerPixel_ = targetBytesPerPixel_ = 0;
    if (!source || !target)
        return false;
    if (source->isKindOf(&ilKTTiledImage::typeNode) &&
        target->isKindOf(&ilKTTiledImage::typeNode)) {
        tiled_ = true;
        tileSize_ = 128;
        bytesPerPixel_ = static_cast<ilKTTiledImage*>(source)->bytesPerPixel();
        targetBytesPerPixel_ = static_cast<ilKTTiledImage*>(target)->bytesPerPixel();
        return true;
    }
    if (source->isKindOf(&ilDKMemoryImg::typeNode) && target->isKindOf(&ilDKMemoryImg::typeNode)) {
        memory_ = true;
        source->validate();
        target->validate();
        sourceWidth_ = source->sizeX;
        sourceHeight_ = source->sizeY;
        targetWidth_ = target->sizeX;
        targetHeight_ = target->sizeY;
        // Only byte pixels can be read and written directly.
        auto pixelSize = [](ilImage* image) {
            return image->dataType == DataType::UChar && image->order == DimensionOrder::Interleaved
                       ? image->channels
                       : 0;
        };
        bytesPerPixel_ = pixelSize(source);
        targetBytesPerPixel_ = pixelSize(target);
        return true;
    }
    return false;
}

bool PolygonShader::setImagesToBuffer(ilImage* source, const ImageBox& sourceBox, uint8_t* pixels,
                                      int32_t width, int32_t height) {
    releasePass();
    sourceImage_ = ilImageRef(source);
    targetImage_ = ilImageRef();
    sourceBox_ = sourceBox;
    targetBox_ = ImageBox(0, 0, 0, std::max(width, 0), std::max(height, 0), 1);
    tiled_ = memory_ = false;
    bytesPerPixel_ = targetBytesPerPixel_ = 0;
    bufferPixels_ = nullptr;
    givenSource_ = ResampleSource();
    if (!source || !pixels || width <= 0 || height <= 0 ||
        !source->isKindOf(&ilKTTiledImage::typeNode))
        return false;
    tiled_ = true;
    tileSize_ = 128;
    bytesPerPixel_ = targetBytesPerPixel_ = static_cast<ilKTTiledImage*>(source)->bytesPerPixel();
    bufferPixels_ = pixels;
    bufferWidth_ = width;
    bufferHeight_ = height;
    return true;
}

bool PolygonShader::setSourceToBuffer(const ResampleSource& source, const ImageBox& sourceBox,
                                      uint8_t* pixels, int32_t width, int32_t height) {
    releasePass();
    sourceImage_ = ilImageRef();
    targetImage_ = ilImageRef();
    sourceBox_ = sourceBox;
    targetBox_ = ImageBox(0, 0, 0, std::max(width, 0), std::max(height, 0), 1);
    tiled_ = memory_ = false;
    bytesPerPixel_ = targetBytesPerPixel_ = 0;
    bufferPixels_ = nullptr;
    givenSource_ = ResampleSource();
    if (source.isEmpty() || !pixels || width <= 0 || height <= 0)
        return false;
    tiled_ = true;
    tileSize_ = 128;
    bytesPerPixel_ = targetBytesPerPixel_ = source.bytesPerPixel();
    givenSource_ = source;
    bufferPixels_ = pixels;
    bufferWidth_ = width;
    bufferHeight_ = height;
    return true;
}

void PolygonShader::releasePass() {
    if (filter_ && filterBegun_)
        filter_->end();
    filterBegun_ = false;
    tileWriters_.clear();
    if (reader_)
        reader_->unref();
    reader_ = nullptr;
    clips_.clear();
    memoryPixels_ = nullptr;
    tileRows_ = tileCols_ = 0;
}

void PolygonShader::setTarget(int32_t offsetX, int32_t offsetY, bool normalizedUV,
                              ResampleFilter* filter) {
    releasePass();
    offsetX_ = offsetX;
    offsetY_ = offsetY;
    normalizedUV_ = normalizedUV;
    if (filter)
        filter->ref();
    if (filter_)
        filter_->unref();
    filter_ = filter;
    // The processors this thread may run on, not those of the machine: band
    // threads sharing a processor (the program held to a few by its
    // affinity) only make the drawing slower.
    processorCount_ = processorCountOverride_ > 0 ? processorCountOverride_
                                                  : ktOS::systemInfo().usableProcessorCount();
    const bool drawable =
        (bytesPerPixel_ == 1 || bytesPerPixel_ == 4) && targetBytesPerPixel_ == bytesPerPixel_;
    if (!drawable || !filter_ || filter_->isActive())
        return;

    if (memory_) {
        auto* source = static_cast<ilDKMemoryImg*>(sourceImage_.get());
        auto* target = static_cast<ilDKMemoryImg*>(targetImage_.get());
        if (!source->getBuffer() || !target->getBuffer())
            return;
        // The target is written with its own row length, and only inside
        // its buffer; the source is read inside its buffer.
        TileClip clip;
        clip.rowLength = targetWidth_;
        clip.originX = offsetX;
        clip.originY = offsetY;
        clip.box = ImageBox::intersect(
            targetBox_, ImageBox(offsetX, offsetY, 0, targetWidth_, targetHeight_, 1));
        clips_.pushBack(clip);
        memoryPixels_ = static_cast<uint8_t*>(target->getBuffer());
        const ImageBox readable =
            ImageBox::intersect(sourceBox_, ImageBox(0, 0, 0, sourceWidth_, sourceHeight_, 1));
        const ResampleSource pixels =
            ResampleSource::memory(static_cast<const uint8_t*>(source->getBuffer()),
                                   int64_t(sourceWidth_) * bytesPerPixel_, bytesPerPixel_);
        filterBegun_ = filter_->begin(pixels, readable.x, readable.y, readable.x + readable.nx,
                                      readable.y + readable.ny);
        return;
    }

    kt::RefPtr<ktTiledImage::Image> sourceStore;
    if (givenSource_.isEmpty())
        sourceStore = static_cast<ilKTTiledImage*>(sourceImage_.get())->getTiledImage();
    kt::RefPtr<ktTiledImage::Image> targetStore;
    if (!bufferPixels_)
        targetStore = static_cast<ilKTTiledImage*>(targetImage_.get())->getTiledImage();
    if ((givenSource_.isEmpty() && !sourceStore) || (!bufferPixels_ && !targetStore))
        return;
    // The source is read only inside its tiles (a given source: its box).
    const ImageBox readable =
        sourceStore ? ImageBox::intersect(sourceBox_, boxOf(ktTiledImage::tileRectToPixels(
                                                          sourceStore->container().range())))
                    : sourceBox_;
    const Rect readRect{readable.x, readable.y, std::max(readable.nx, 0), std::max(readable.ny, 0)};
    ResampleSource pixels;
    if (!sourceStore) {
        pixels = givenSource_;
    } else if (bytesPerPixel_ == 4) {
        auto* reader =
            new ktTiledImage::TypedPixelReader<unsigned int>(sourceStore.get(), readRect);
        pixels = ResampleSource::tiled(reader);
        reader_ = reader;
    } else {
        auto* reader =
            new ktTiledImage::TypedPixelReader<unsigned char>(sourceStore.get(), readRect);
        pixels = ResampleSource::tiled(reader);
        reader_ = reader;
    }
    if (reader_)
        reader_->ref();

    const Rect targetRect{targetBox_.x, targetBox_.y, targetBox_.nx, targetBox_.ny};
    firstTileCol_ = ktTiledImage::tileIndexOf(targetBox_.x);
    firstTileRow_ = ktTiledImage::tileIndexOf(targetBox_.y);
    if (bufferPixels_) {
        tileCols_ = ktTiledImage::tileIndexOf(targetBox_.x + targetBox_.nx - 1) - firstTileCol_ + 1;
        tileRows_ = ktTiledImage::tileIndexOf(targetBox_.y + targetBox_.ny - 1) - firstTileRow_ + 1;
    } else {
        // A grid that cannot be had leaves the old one: the walk below then
        // covers only its tiles, and the rest is not drawn.
        (void)targetStore->setBounds(targetRect);
        ktTiledImage::TypedTileIteratorRect<ktTiledImage::Type> it(targetStore.get(), targetRect);
        tileCols_ = it.tilesAcross();
        tileRows_ = it.tilesDown();
        std::vector<ktTiledImage::TileNode*> toFill;
        for (; it.valid(); it.next()) {
            ktTiledImage::TileNodeWriter& writer = tileWriters_.emplaceBack(&it.node());
            // A tile that cannot be made filled has no pixels and is skipped.
            if (writer.isWritable())
                toFill.push_back(writer.node());
        }
        makeFilledTiles(toFill, *targetStore);
    }
    clips_.resize(tileRows_ * tileCols_);
    for (int32_t r = 0; r < tileRows_; ++r)
        for (int32_t c = 0; c < tileCols_; ++c) {
            TileClip& clip = clips_[r * tileCols_ + c];
            const int32_t tx = (firstTileCol_ + c) * tileSize_,
                          ty = (firstTileRow_ + r) * tileSize_;
            const ImageBox tile =
                ImageBox::intersect(targetBox_, ImageBox(tx, ty, 0, tileSize_, tileSize_, 1));
            if (bufferPixels_) {
                // The same blocks, written in the caller's rows.
                clip.rowLength = bufferWidth_;
                clip.originX = offsetX;
                clip.originY = offsetY;
                clip.box = ImageBox::intersect(
                    tile, ImageBox(offsetX, offsetY, 0, bufferWidth_, bufferHeight_, 1));
                continue;
            }
            clip.rowLength = tileSize_;
            clip.originX = tx + offsetX;
            clip.originY = ty + offsetY;
            // Cut to the tile and to the block its origin addresses, so an
            // offset never moves a write out of the tile's pixels.
            clip.box = ImageBox::intersect(
                tile, ImageBox(clip.originX, clip.originY, 0, tileSize_, tileSize_, 1));
        }
    filterBegun_ = filter_->begin(pixels, readable.x, readable.y, readable.x + readable.nx,
                                  readable.y + readable.ny);
}

void PolygonShader::finish() {
    releasePass();
    if (filter_)
        filter_->unref();
    filter_ = nullptr;
}

void PolygonShader::drawTriangles(const TexTriangleList& triangles) {
    if (bytesPerPixel_ != 1 && bytesPerPixel_ != 4)
        return;
    if (bytesPerPixel_ == 4 && triangles.size() == 2 && drawPairAcross(triangles[0], triangles[1]))
        return;
    for (const TexTriangle& t : triangles)
        drawCoordTriangles(t.v[0], t.v[1], t.v[2]);
}

void PolygonShader::drawCoordTriangles(const TexVertex& a, const TexVertex& b, const TexVertex& c) {
    if (bytesPerPixel_ == 4)
        draw<true>(a, b, c);
    else if (bytesPerPixel_ == 1)
        draw<false>(a, b, c);
}

void PolygonShader::drawCoordTriangles8(const TexVertex& a, const TexVertex& b,
                                        const TexVertex& c) {
    if (bytesPerPixel_ == 1)
        draw<false>(a, b, c);
}

void PolygonShader::drawCoordTriangles32(const TexVertex& a, const TexVertex& b,
                                         const TexVertex& c) {
    if (bytesPerPixel_ == 4)
        draw<true>(a, b, c);
}

void PolygonShader::prepare(const TexVertex& a, const TexVertex& b, const TexVertex& c,
                            TexVertex s[3]) const {
    s[0] = a;
    s[1] = b;
    s[2] = c;
    if (s[0].y > s[1].y)
        std::swap(s[0], s[1]);
    if (s[0].y > s[2].y)
        std::swap(s[0], s[2]);
    if (s[1].y > s[2].y)
        std::swap(s[1], s[2]);
    if (normalizedUV_)
        for (int k = 0; k < 3; ++k) {
            s[k].u = sourceBox_.nx * s[k].u + sourceBox_.x;
            s[k].v = sourceBox_.ny * s[k].v + sourceBox_.y;
        }
}

bool PolygonShader::placeOnTiles(const TexVertex& a, const TexVertex& b, const TexVertex& c,
                                 bool wide, Placed& placed) const {
    TexVertex* s = placed.sorted;
    prepare(a, b, c, s);
    // The tiles of the triangle's bounding rows and columns, in tile units
    // of the grid.
    const double size = tileSize_;
    double minX = s[0].x, maxX = s[0].x;
    for (int k = 1; k < 3; ++k) {
        minX = std::min(minX, s[k].x);
        maxX = std::max(maxX, s[k].x);
    }
    placed.colStart = std::max(clampedInt(std::floor(minX / size - firstTileCol_)), 0);
    placed.colEnd = std::min(clampedInt(std::ceil(maxX / size - firstTileCol_)), tileCols_ - 1);
    placed.rowStart = std::max(clampedInt(std::floor(s[0].y / size - firstTileRow_)), 0);
    placed.rowEnd = std::min(clampedInt(std::ceil(s[2].y / size - firstTileRow_)), tileRows_ - 1);
    if (placed.rowStart > placed.rowEnd || placed.colStart > placed.colEnd)
        return false;
    const int64_t tiles =
        int64_t(placed.rowEnd - placed.rowStart + 1) * (placed.colEnd - placed.colStart + 1);
    // A small triangle is drawn before helpers would have woken up (six
    // tiles' worth of pixels take about a millisecond).
    constexpr double kThreadedArea = 98304.0;
    const double area = 0.5 * std::fabs((s[1].x - s[0].x) * (s[2].y - s[0].y) -
                                        (s[2].x - s[0].x) * (s[1].y - s[0].y));
    placed.threaded =
        wide && threaded_ && processorCount_ > 1 && tiles > 4 && area >= kThreadedArea;
    return true;
}

template <bool Wide>
void PolygonShader::draw(const TexVertex& a, const TexVertex& b, const TexVertex& c) {
    if (!filterBegun_ || clips_.empty())
        return;
    if (memory_) {
        TexVertex s[3];
        prepare(a, b, c, s);
        rasterise<Wide>(s, memoryPixels_, clips_[0]);
        return;
    }
    Placed placed;
    if (!placeOnTiles(a, b, c, Wide, placed))
        return;
    const TexVertex* s = placed.sorted;
    const int32_t rowStart = placed.rowStart, rowEnd = placed.rowEnd;
    const int32_t colStart = placed.colStart, colEnd = placed.colEnd;
    if (!placed.threaded) {
        drawTiles<Wide>(s, rowStart, rowEnd, colStart, colEnd);
        return;
    }

    drawInParts(s, nullptr, rowStart, rowEnd, colStart, colEnd);
}

void PolygonShader::drawInParts(const TexVertex s[3], const Placed* pair, int32_t rowStart,
                                int32_t rowEnd, int32_t colStart, int32_t colEnd) {
    // The bands say how many threads draw; the work goes out in parts of a
    // tile row and at most eight tiles, taken by the kept threads (no more
    // than the processors) and the caller as they come free, so that a
    // thread the system sets aside for a while holds up only a small part.
    const std::vector<ShaderBand> bands = splitIntoBands(processorCount_, rowStart, rowEnd);
    constexpr int32_t kPartTiles = 8;
    const int32_t chunks = (colEnd - colStart + kPartTiles) / kPartTiles;
    std::vector<Worker> workers;
    workers.reserve(size_t(rowEnd - rowStart + 1) * size_t(chunks));
    for (int32_t row = rowStart; row <= rowEnd; ++row)
        for (int32_t chunk = 0; chunk < chunks; ++chunk) {
            const int32_t from = colStart + (colEnd - colStart + 1) * chunk / chunks;
            const int32_t to = colStart + (colEnd - colStart + 1) * (chunk + 1) / chunks - 1;
            Worker w{this, {}, {row, row}, from, to};
            if (pair)
                w.pair = pair;
            else
                std::copy(s, s + 3, w.sorted);
            workers.push_back(w);
        }
    const int32_t helpers = std::min(int32_t(bands.size()) - 1, std::max(processorCount_, 1) - 1);
    bandThreadsStarted_ += ktUtil::ThreadPool::instance().run(
        helpers, int32_t(workers.size()),
        [](void* data, int32_t part, int32_t) { runWorker(&static_cast<Worker*>(data)[part]); },
        workers.data());
}

void PolygonShader::runWorker(void* data) {
    const auto* w = static_cast<const Worker*>(data);
    if (w->pair) {
        w->shader->drawPairRow(w->pair, w->band.firstRow, w->colStart, w->colEnd);
        return;
    }
    w->shader->drawTiles<true>(w->sorted, w->band.firstRow, w->band.lastRow, w->colStart,
                               w->colEnd);
}

template <bool Wide>
void PolygonShader::drawTiles(const TexVertex s[3], int32_t firstRow, int32_t lastRow,
                              int32_t colStart, int32_t colEnd) const {
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        if constexpr (Wide)
            if (bufferPixels_ && colEnd > colStart && rasteriseAcross(s, row, colStart, colEnd))
                continue;
        for (int32_t col = colStart; col <= colEnd; ++col) {
            const int32_t index = row * tileCols_ + col;
            rasterise<Wide>(s, bufferPixels_ ? bufferPixels_ : tileWriters_[index].pixels(),
                            clips_[index]);
        }
    }
}

template <bool Wide>
void PolygonShader::rasterise(const TexVertex s[3], uint8_t* pixels, const TileClip& clip) const {
    if (!pixels)
        return;
    constexpr int32_t bpp = Wide ? 4 : 1;
    const int32_t xMin = clip.box.x, xEnd = clip.box.x + clip.box.nx;
    polygonShaderWalkRows(
        s, clip.box, [&](const SpanEdge& left, const SpanEdge& right, int32_t row) {
            const PolygonShaderSpanRow across = PolygonShaderSpanRow::between(left, right);
            const int32_t xs = std::max(across.xs, xMin);
            const int32_t xe = std::min(across.xe, xEnd);
            if (xs >= xe)
                return;
            double u, v;
            across.start(left, xs, u, v);
            uint8_t* out =
                pixels + (int64_t(row - clip.originY) * clip.rowLength + (xs - clip.originX)) * bpp;
            if constexpr (Wide)
                filter_->sampleSpan32(reinterpret_cast<uint32_t*>(out), xe - xs, u, v, across.dudx,
                                      across.dvdx);
            else
                filter_->sampleSpan8(out, xe - xs, u, v, across.dudx, across.dvdx);
        });
}

bool PolygonShader::blocksShareRows(int32_t tileRow, int32_t colStart, int32_t colEnd) const {
    const TileClip& first = clips_[tileRow * tileCols_ + colStart];
    for (int32_t col = colStart + 1; col <= colEnd; ++col) {
        const TileClip& clip = clips_[tileRow * tileCols_ + col];
        if (clip.box.y != first.box.y || clip.box.ny != first.box.ny ||
            clip.rowLength != first.rowLength || clip.originX != first.originX ||
            clip.originY != first.originY)
            return false;
    }
    return true;
}

// One row's 4-byte spans in the blocks colStart .. colEnd of a tile row of a
// caller's buffer (rowClips: the clips of that tile row), added in block
// order to spans.
static void polygonShaderAppendRowSpans(const PolygonShaderSpanRow& across, const SpanEdge& left,
                                        int32_t row, const TileClip* rowClips, int32_t colStart,
                                        int32_t colEnd, uint8_t* bufferPixels,
                                        std::vector<ResampleFilter::SampleSpan>& spans) {
    for (int32_t col = colStart; col <= colEnd; ++col) {
        const TileClip& clip = rowClips[col];
        const int32_t xs = std::max(across.xs, clip.box.x);
        const int32_t xe = std::min(across.xe, clip.box.x + clip.box.nx);
        if (xs >= xe)
            continue;
        double u, v;
        across.start(left, xs, u, v);
        uint8_t* out = bufferPixels +
                       (int64_t(row - clip.originY) * clip.rowLength + (xs - clip.originX)) * 4;
        spans.push_back(
            {reinterpret_cast<uint32_t*>(out), xe - xs, u, v, across.dudx, across.dvdx});
    }
}

bool PolygonShader::rasteriseAcross(const TexVertex s[3], int32_t tileRow, int32_t colStart,
                                    int32_t colEnd) const {
    // The blocks of one tile row of a caller's buffer share their rows and
    // their row length, so each row's edges are those every block works out
    // for itself: they are worked out once, and the row's spans go to the
    // filter together. The same spans with the same positions as block by
    // block.
    if (!blocksShareRows(tileRow, colStart, colEnd))
        return false;
    const TileClip& first = clips_[tileRow * tileCols_ + colStart];
    thread_local std::vector<ResampleFilter::SampleSpan> spans;
    polygonShaderWalkRows(
        s, first.box, [&](const SpanEdge& left, const SpanEdge& right, int32_t row) {
            const PolygonShaderSpanRow across = PolygonShaderSpanRow::between(left, right);
            spans.clear();
            polygonShaderAppendRowSpans(across, left, row, &clips_[size_t(tileRow * tileCols_)],
                                        colStart, colEnd, bufferPixels_, spans);
            if (!spans.empty())
                filter_->sampleSpans32(spans.data(), int32_t(spans.size()));
        });
    return true;
}

bool PolygonShader::drawPairAcross(const TexTriangle& first, const TexTriangle& second) {
    if (!filterBegun_ || clips_.empty() || memory_ || !bufferPixels_)
        return false;
    Placed pair[2];
    if (!placeOnTiles(first.v[0], first.v[1], first.v[2], true, pair[0]) ||
        !placeOnTiles(second.v[0], second.v[1], second.v[2], true, pair[1]) ||
        pair[0].threaded != pair[1].threaded)
        return false;
    // Tile row by tile row: the rows of different tile rows are apart, and
    // within one the second triangle is drawn after the first, so a pixel
    // both would draw keeps the second's value as before.
    const int32_t rowStart = std::min(pair[0].rowStart, pair[1].rowStart);
    const int32_t rowEnd = std::max(pair[0].rowEnd, pair[1].rowEnd);
    const int32_t colStart = std::min(pair[0].colStart, pair[1].colStart);
    const int32_t colEnd = std::max(pair[0].colEnd, pair[1].colEnd);
    if (!pair[0].threaded) {
        for (int32_t row = rowStart; row <= rowEnd; ++row)
            drawPairRow(pair, row, colStart, colEnd);
        return true;
    }
    // The band threads take parts of a tile row of both triangles, as they
    // take those of one.
    drawInParts(nullptr, pair, rowStart, rowEnd, colStart, colEnd);
    return true;
}

void PolygonShader::drawPairRow(const Placed pair[2], int32_t row, int32_t colFrom,
                                int32_t colTo) const {
    const bool inOne = row >= pair[0].rowStart && row <= pair[0].rowEnd;
    const bool inTwo = row >= pair[1].rowStart && row <= pair[1].rowEnd;
    if (inOne && inTwo && rasterisePairAcross(pair, row, colFrom, colTo))
        return;
    for (int t = 0; t < 2; ++t) {
        const Placed& p = pair[t];
        const int32_t from = std::max(p.colStart, colFrom), to = std::min(p.colEnd, colTo);
        if (row >= p.rowStart && row <= p.rowEnd && from <= to)
            drawTiles<true>(p.sorted, row, row, from, to);
    }
}

bool PolygonShader::rasterisePairAcross(const Placed pair[2], int32_t tileRow, int32_t colStart,
                                        int32_t colEnd) const {
    if (!blocksShareRows(tileRow, colStart, colEnd))
        return false;
    const TileClip& first = clips_[tileRow * tileCols_ + colStart];
    // Each triangle's spans of every row of the tile row, as rasteriseAcross
    // makes them from its own tiles; then each row's spans of both
    // triangles go to the filter together where they meet end to end (the
    // rectangle of a placed image cut along a diagonal), which it may
    // sample as one run over the whole row.
    struct RowSpans {
        std::vector<ResampleFilter::SampleSpan> spans;
        std::vector<int32_t> begin, end; // per row of the tile row
    };
    thread_local RowSpans rows[2];
    thread_local std::vector<ResampleFilter::SampleSpan> joined;
    // A tile row outside the buffer's rows clips to an empty or negative
    // box: nothing of it is drawn.
    const int32_t height = first.box.ny;
    if (height <= 0)
        return true;
    for (int t = 0; t < 2; ++t) {
        RowSpans& into = rows[t];
        into.spans.clear();
        into.begin.assign(size_t(height), 0);
        into.end.assign(size_t(height), 0);
        const Placed& p = pair[t];
        const int32_t pFrom = std::max(p.colStart, colStart), pTo = std::min(p.colEnd, colEnd);
        polygonShaderWalkRows(
            p.sorted, first.box, [&](const SpanEdge& left, const SpanEdge& right, int32_t row) {
                const PolygonShaderSpanRow across = PolygonShaderSpanRow::between(left, right);
                const size_t at = size_t(row - first.box.y);
                into.begin[at] = int32_t(into.spans.size());
                polygonShaderAppendRowSpans(across, left, row,
                                            &clips_[size_t(tileRow * tileCols_)], pFrom, pTo,
                                            bufferPixels_, into.spans);
                into.end[at] = int32_t(into.spans.size());
            });
    }
    for (size_t at = 0; at < size_t(height); ++at) {
        const ResampleFilter::SampleSpan* a = rows[0].spans.data() + rows[0].begin[at];
        const ResampleFilter::SampleSpan* b = rows[1].spans.data() + rows[1].begin[at];
        const int32_t na = rows[0].end[at] - rows[0].begin[at];
        const int32_t nb = rows[1].end[at] - rows[1].begin[at];
        if (na > 0 && nb > 0) {
            const auto meets = [](const ResampleFilter::SampleSpan* left, int32_t n,
                                  const ResampleFilter::SampleSpan* right) {
                return left[n - 1].out + left[n - 1].n == right[0].out;
            };
            const ResampleFilter::SampleSpan* left = meets(a, na, b)   ? a
                                                     : meets(b, nb, a) ? b
                                                                       : nullptr;
            if (left) {
                const ResampleFilter::SampleSpan* right = left == a ? b : a;
                const int32_t nLeft = left == a ? na : nb, nRight = left == a ? nb : na;
                joined.assign(left, left + nLeft);
                joined.insert(joined.end(), right, right + nRight);
                filter_->sampleSpans32(joined.data(), int32_t(joined.size()));
                continue;
            }
        }
        // Apart, or drawing over each other: in the triangles' order.
        if (na > 0)
            filter_->sampleSpans32(a, na);
        if (nb > 0)
            filter_->sampleSpans32(b, nb);
    }
    return true;
}
