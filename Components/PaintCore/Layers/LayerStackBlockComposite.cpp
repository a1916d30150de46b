// The block pass of a full below composite run on pages held in memory.
//
// Blending through PaintOps locks, reads and releases pages of the composite,
// the layers and the cache snapshots as it goes, and the page cache behind
// them serves one thread. Here the same walk is made first on this thread
// without touching a pixel: every page it would lock is leased once (and
// stays leased to the end), and every rectangle it would blend, and every
// snapshot page it would copy, is written down per block in the walk's
// order. The blocks are then run on several threads: a block owns its pages
// of the composite and of the snapshots, and within a block each pixel sees
// the layers in order, so the pixels are those of the walk through PaintOps.
// The pass is bound by memory traffic, so each page of the composite is
// touched in memory once: a page that holds the paper (a constant page) is
// leased unfilled and filled by its block just before the first blend, while
// it sits in the processor's cache, instead of being filled at the lease and
// read back; and the snapshot copies, which nothing reads during the pass,
// are written past the cache.
#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "Components/Base/OS/ktOSSystemInfo.h"
#include "Components/Base/Utility/ktUtilThreadPool.h"
#include "Components/PaintCore/Layers/LayerStackPrivate.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PageWalkPlan.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/PaintOps/SoftPaintOps.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"
#include "Components/PaintCore/Pixel/TileFill.h"
#include "Components/PaintCore/Stores/SmartImageCache.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

constexpr int32_t kBlockCompositePage = 128;
constexpr int32_t kBlockCompositeLockRead = 0x100;
constexpr int32_t kBlockCompositeLockWrite = 0x200;
constexpr int32_t kBlockCompositeMaxThreads = 8;

std::atomic<int32_t> blockCompositeThreadSetting{0};

ImageBox blockCompositeBox(int32_t x, int32_t y, int32_t nx, int32_t ny) {
    return ImageBox(x, y, 0, nx, ny, 1);
}

bool blockCompositeEmpty(const ImageBox& b) {
    return b.nx < 1 || b.ny < 1;
}

// One rectangle to blend into a page of the composite, one page of the
// composite to copy into a snapshot page, or one page of the composite to
// fill with the constant it held.
struct BlockCompositeJob {
    uint32_t* target = nullptr;
    const uint32_t* source = nullptr;
    int32_t x = 0, y = 0, width = 0, rows = 0;
    int32_t sourceX = 0, sourceY = 0, sourceStride = 0;
    int32_t mode = 0;
    int32_t opacity = 255;
    bool copyPage = false;
    bool fillPage = false;
    uint32_t value = 0;
};

// The pages leased for the pass, one lease per image and page origin, all
// given back when the holder goes.
class BlockCompositeLeases {
public:
    BlockCompositeLeases() = default;
    BlockCompositeLeases(const BlockCompositeLeases&) = delete;
    BlockCompositeLeases& operator=(const BlockCompositeLeases&) = delete;
    ~BlockCompositeLeases() { clear(); }

    void clear() {
        for (auto& [key, request] : leases_)
            std::get<0>(key)->releasePages(&request, 1);
        leases_.clear();
    }

    size_t count() const { return leases_.size(); }

    /// The bytes of the page at the origin, leased with the flags on first
    /// use; null when the lease fails. With `fills`, a page leased unfilled
    /// (kPageRequestFillLater) gets its fill job there, ahead of any job the
    /// caller adds for it; a lease that fails fills it at once.
    uint32_t* lease(ilImage* image, int32_t px, int32_t py, int32_t flags,
                    std::vector<BlockCompositeJob>* fills = nullptr) {
        const Key key(image, px, py);
        auto found = leases_.find(key);
        if (found != leases_.end())
            return static_cast<uint32_t*>(found->second.page->pageData());
        ilPageRequest request;
        request.x = px;
        request.y = py;
        const int32_t result = image->requestPages(&request, flags, 1);
        if (result != 0 || request.status != 0 || !request.page || !request.page->pageData()) {
            if (request.page) {
                if (request.constant)
                    Pixel::fillPage32(static_cast<uint32_t*>(request.page->pageData()),
                                      request.constantValue);
                image->releasePages(&request, 1);
            }
            return nullptr;
        }
        auto* pixels = static_cast<uint32_t*>(request.page->pageData());
        if (request.constant) {
            BlockCompositeJob job;
            job.target = pixels;
            job.fillPage = true;
            job.value = request.constantValue;
            if (fills)
                fills->push_back(job);
            else
                Pixel::fillPage32(pixels, request.constantValue);
        }
        leases_.emplace(key, request);
        return pixels;
    }

    /// The bytes of a page leased before, or null.
    uint32_t* leased(ilImage* image, int32_t px, int32_t py) const {
        auto found = leases_.find(Key(image, px, py));
        return found == leases_.end() ? nullptr
                                      : static_cast<uint32_t*>(found->second.page->pageData());
    }

private:
    using Key = std::tuple<ilImage*, int32_t, int32_t>;
    std::map<Key, ilPageRequest> leases_;
};

// The walk of one layer over one block on the page walk plan PaintOps'
// rectangle copy walks for (ONE, ONE_MINUS_SRC_ALPHA) without a mask: the
// composite's pages under the landing, in each the parts the source's data
// covers (page by page of the source) and the rest blended with the
// source's fill value.
bool planBlockCompositeLayer(BlockCompositeLeases& leases, std::vector<BlockCompositeJob>& jobs,
                             ilImage* out, const ImageBox* held,
                             const layerpaint::BlockCompositeLayer& layer, const uint32_t* fill,
                             const ImageBox& block, bool& copied) {
    const ImageBox part = ImageBox::intersect(layer.landing(), block);
    if (blockCompositeEmpty(part))
        return true;
    copied = true;
    const int32_t srcX = layer.box.x + part.x - layer.dx;
    const int32_t srcY = layer.box.y + part.y - layer.dy;
    ImageBox r = part;
    if (held)
        r = ImageBox::intersect(r, *held);
    if (blockCompositeEmpty(r))
        return true;
    const ImageBox s = ImageBox::intersect(blockCompositeBox(srcX, srcY, part.nx, part.ny),
                                           imageDataBounds(layer.source));
    const int32_t dx = part.x - srcX, dy = part.y - srcY;
    const ImageBox covered = blockCompositeBox(s.x + dx, s.y + dy, s.nx, s.ny);
    const int32_t opacity = std::clamp(layer.opacity, 0, 255);
    const bool fillBlends = !(layer.mode == 0 && *fill == 0);
    constexpr int32_t page = kBlockCompositePage;
    return PageWalkPlan::forEachPage(r, page, page, [&](int32_t tx, int32_t ty, const ImageBox& k) {
        uint32_t* target = leases.lease(
            out, tx, ty, kBlockCompositeLockWrite | ilSmartImage::kPageRequestFillLater, &jobs);
        if (!target)
            return false;
        // The part b of the target page, blended with source.
        const auto blendOnto = [&](const ImageBox& b, const uint32_t* source) {
            BlockCompositeJob job;
            job.target = target;
            job.source = source;
            job.x = b.x - tx;
            job.y = b.y - ty;
            job.width = b.nx;
            job.rows = b.ny;
            job.mode = layer.mode;
            job.opacity = opacity;
            return job;
        };
        const ImageBox l = ImageBox::intersect(k, covered);
        if (!blockCompositeEmpty(l)) {
            const bool leased = PageWalkPlan::forEachSourcePiece(
                l, dx, dy, page, page, [&](int32_t u, int32_t v, const ImageBox& b) {
                    const uint32_t* source =
                        leases.lease(layer.source, u, v, kBlockCompositeLockRead);
                    if (!source)
                        return false;
                    BlockCompositeJob job = blendOnto(b, source);
                    job.sourceX = b.x - dx - u;
                    job.sourceY = b.y - dy - v;
                    job.sourceStride = page;
                    jobs.push_back(job);
                    return true;
                });
            if (!leased)
                return false;
        }
        if (fillBlends)
            PageWalkPlan::forEachUncoveredPiece(
                k, covered, [&](const ImageBox& p) { jobs.push_back(blendOnto(p, fill)); });
        return true;
    });
}

// The snapshot of the composite so far over the block's part of the
// snapshot box: pages of the composite this pass writes are copied when the
// block reaches this point; the others hold what they held before the pass
// and are shared with the snapshot at once.
bool planBlockCompositeSnapshot(BlockCompositeLeases& leases, std::vector<BlockCompositeJob>& jobs,
                                ilImage* out, const layerpaint::BlockCompositeLayer& layer,
                                const ImageBox& block) {
    const ImageBox part = ImageBox::intersect(block, layer.snapshotBox);
    if (blockCompositeEmpty(part))
        return true;
    constexpr int32_t size = kBlockCompositePage;
    return PageWalkPlan::forEachPage(
        part, size, size, [&](int32_t px, int32_t py, const ImageBox& page) {
            uint32_t* written = leases.leased(out, px, py);
            const bool whole = page.nx == size && page.ny == size;
            if (written && whole) {
                uint32_t* copy =
                    leases.lease(layer.snapshot, px, py,
                                 kBlockCompositeLockWrite | ilSmartImage::kPageRequestOverwrite);
                if (!copy)
                    return false;
                BlockCompositeJob job;
                job.target = copy;
                job.source = written;
                job.copyPage = true;
                jobs.push_back(job);
            } else if (written) {
                // Not a whole page (the box is always whole pages today):
                // no pass over pinned pages for it.
                return false;
            } else if (layer.snapshot->copyRegionFrom(page.x, page.y, 0, page.nx, page.ny, 1, out,
                                                      page.x, page.y, 0, nullptr, true) != 0) {
                return false;
            }
            return true;
        });
}

// A page copied into a snapshot with stores that go past the cache:
// nothing reads the snapshot during the pass, and an ordinary store would
// first read each line of it in. Both pages are 16-byte aligned.
void streamBlockCompositePage(uint32_t* target, const uint32_t* source) {
    auto* to = reinterpret_cast<__m128i*>(target);
    const auto* from = reinterpret_cast<const __m128i*>(source);
    constexpr size_t kVectors = size_t(kBlockCompositePage) * kBlockCompositePage * 4 / 16;
    for (size_t i = 0; i < kVectors; i += 4) {
        const __m128i a = _mm_load_si128(from + i), b = _mm_load_si128(from + i + 1);
        const __m128i c = _mm_load_si128(from + i + 2), d = _mm_load_si128(from + i + 3);
        _mm_stream_si128(to + i, a);
        _mm_stream_si128(to + i + 1, b);
        _mm_stream_si128(to + i + 2, c);
        _mm_stream_si128(to + i + 3, d);
    }
}

bool blockCompositeAligned(const void* p) {
    return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

void runBlockCompositeJobs(const BlockCompositeJob* first, const BlockCompositeJob* last) {
    bool streamed = false;
    for (const BlockCompositeJob* job = first; job != last; ++job) {
        if (job->fillPage) {
            Pixel::fillPage32(job->target, job->value);
            continue;
        }
        if (job->copyPage) {
            if (blockCompositeAligned(job->target) && blockCompositeAligned(job->source)) {
                streamBlockCompositePage(job->target, job->source);
                streamed = true;
            } else {
                std::memcpy(job->target, job->source,
                            size_t(kBlockCompositePage) * kBlockCompositePage * 4);
            }
            continue;
        }
        SoftPaintOps::blendLayerPixels(job->mode, job->opacity, job->x, job->y, job->width,
                                       job->rows, job->target, kBlockCompositePage, job->source,
                                       job->sourceStride, job->sourceX, job->sourceY);
    }
    // The streamed stores are ordered before whatever the thread does next
    // (the pool's hand-back included), so that other threads see them.
    if (streamed)
        _mm_sfence();
}

// The blocks handed out one at a time to whichever thread is free.
struct BlockCompositeRun {
    const std::vector<BlockCompositeJob>* jobs = nullptr;
    const std::vector<size_t>* blockStarts = nullptr;
};

void runBlockCompositeBlock(void* data, int32_t block, int32_t) {
    const auto* run = static_cast<const BlockCompositeRun*>(data);
    const std::vector<size_t>& starts = *run->blockStarts;
    const BlockCompositeJob* jobs = run->jobs->data();
    runBlockCompositeJobs(jobs + starts[size_t(block)], jobs + starts[size_t(block) + 1]);
}

bool blockCompositeSmartColour(ilImage* image, const ilImage* like) {
    if (!image || !ilSmartImage::asSmartImage(image))
        return false;
    image->validate();
    return image->channels == 4 && image->dataType == DataType::UChar &&
           image->pageX == kBlockCompositePage && image->pageY == kBlockCompositePage &&
           (!like ||
            (image->coordinateSpace == like->coordinateSpace && image->order == like->order));
}

int32_t blockCompositeThreadCount(size_t blocks) {
    const int32_t setting = blockCompositeThreadSetting.load();
    // The processors this thread may run on, not the machine's: threads held
    // to fewer (a container's share, taskset) would only wait for each other.
    int32_t threads = setting > 0 ? setting : ktOS::systemInfo().usableProcessorCount();
    threads = std::clamp(threads, 1, kBlockCompositeMaxThreads);
    return int32_t(std::min<size_t>(size_t(threads), std::max<size_t>(blocks, 1)));
}

// Brings in the swapped pages each layer reads for one row of blocks, as the
// row is reached: the rows a band pins come in with it, and a composite
// larger than the page cache does not read every layer in first only to
// see the early rows pushed out again.
void loadBlockCompositeRow(const std::vector<layerpaint::BlockCompositeLayer>& layers,
                           const ImageBox& row) {
    for (const layerpaint::BlockCompositeLayer& layer : layers) {
        const ImageBox part = ImageBox::intersect(layer.landing(), row);
        if (blockCompositeEmpty(part))
            continue;
        ImageBox from = blockCompositeBox(layer.box.x + part.x - layer.dx,
                                          layer.box.y + part.y - layer.dy, part.nx, part.ny);
        ilSmartImage::asSmartImage(layer.source)->loadRegion(&from);
    }
}

// The blocks of a band on the kept threads.
void runBlockCompositeBand(const std::vector<BlockCompositeJob>& jobs,
                           const std::vector<size_t>& blockStarts) {
    BlockCompositeRun run;
    run.jobs = &jobs;
    run.blockStarts = &blockStarts;
    const int32_t blocks = int32_t(blockStarts.size() - 1);
    const int32_t threads = blockCompositeThreadCount(size_t(blocks));
    ktUtil::ThreadPool::instance().run(threads - 1, blocks, runBlockCompositeBlock, &run);
}

} // namespace

namespace layerpaint {

void setBlockCompositeThreads(int32_t threads) {
    blockCompositeThreadSetting.store(threads);
}

int32_t compositeBlocksOnPinnedPages(ilImage* out, const std::vector<BlockCompositeLayer>& layers,
                                     const ImageBox& all, int32_t blockWidth, int32_t blockHeight) {
    const int32_t x0 = PageWalkPlan::pageOrigin(all.x, kBlockCompositePage),
                  y0 = PageWalkPlan::pageOrigin(all.y, kBlockCompositePage);
    if (blockCompositeThreadSetting.load() < 0 || layers.empty())
        return y0;
    out->validate();
    if (!blockCompositeSmartColour(out, nullptr))
        return y0;
    for (const BlockCompositeLayer& layer : layers) {
        if (!blockCompositeSmartColour(layer.source, out))
            return y0;
        if (layer.snapshot && !blockCompositeSmartColour(layer.snapshot, nullptr))
            return y0;
    }

    // Each layer's fill value as the rectangle copy reads it: four bytes.
    std::vector<uint32_t> fills(layers.size(), 0);
    for (size_t i = 0; i < layers.size(); ++i) {
        PixelValue fill;
        fill.convert(layers[i].source->getFillValue(), DataType::UChar, 4);
        std::memcpy(&fills[i], fill.samples, 4);
    }
    ImageBox heldBox;
    const bool held = imageHeldBounds(out, heldBox);

    // The pages a band of block rows leases stay pinned until its blocks
    // are blended: a band holds at most a quarter of the page cache (and
    // at least one row of blocks).
    const uint64_t cacheBytes = SmartImageCache::instance()->maxBytes.load();
    const size_t bandPages = size_t(std::max<uint64_t>(cacheBytes / 4, 1) /
                                    (uint64_t(kBlockCompositePage) * kBlockCompositePage * 4));
    BlockCompositeLeases leases;
    std::vector<BlockCompositeJob> jobs;
    std::vector<size_t> blockStarts;
    bool copied = false;
    int32_t bandTop = y0;
    int32_t by = y0;
    for (; by < all.y + all.ny; by += blockHeight) {
        loadBlockCompositeRow(
            layers,
            ImageBox::intersect(blockCompositeBox(x0, by, all.x + all.nx - x0, blockHeight), all));
        bool planned = true;
        for (int32_t bx = x0; bx < all.x + all.nx; bx += blockWidth) {
            const ImageBox block =
                ImageBox::intersect(blockCompositeBox(bx, by, blockWidth, blockHeight), all);
            blockStarts.push_back(jobs.size());
            for (size_t i = 0; i < layers.size() && planned; ++i) {
                planned = planBlockCompositeLayer(leases, jobs, out, held ? &heldBox : nullptr,
                                                  layers[i], &fills[i], block, copied) &&
                          (!layers[i].snapshot ||
                           planBlockCompositeSnapshot(leases, jobs, out, layers[i], block));
            }
            if (!planned)
                break;
        }
        if (!planned) {
            // A page could not be leased: nothing of this band is blended
            // yet (its leases go back, the pages leased unfilled filled
            // first); the caller blends it and the rest.
            for (const BlockCompositeJob& job : jobs)
                if (job.fillPage)
                    Pixel::fillPage32(job.target, job.value);
            leases.clear();
            by = bandTop;
            break;
        }
        if (leases.count() >= bandPages || by + blockHeight >= all.y + all.ny) {
            blockStarts.push_back(jobs.size());
            runBlockCompositeBand(jobs, blockStarts);
            jobs.clear();
            blockStarts.clear();
            leases.clear();
            bandTop = by + blockHeight;
        }
    }
    // Each rectangle copy moves the dither on; the layer blends never take
    // it, so one move stands for them all.
    if (copied)
        Pixel::advanceDitherCounter();
    return by;
}

} // namespace layerpaint
