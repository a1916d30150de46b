/*
 * Gathers paint core counters and pushes them through virtual setters into one window held by a
 * file-wide pointer. The pointer is filled by the first successful show and emptied by close, so a
 * later show builds a new window.
 */
#include "Application/Dialogs/TpPaintCoreInfoController.h"

#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/MemoryManager.h"
#include "Components/PaintCore/Stores/SmartImageCache.h"

namespace {

TpPaintCoreInfoController* gPaintCoreInfo = nullptr;

} // namespace

TpPaintCoreInfoController::~TpPaintCoreInfoController() = default;

void TpPaintCoreInfoController::refresh() {
    // Counted before the cache lookup, so the number rises even when there is no cache to report.
    ++updateCount;
    setUpdateCount(updateCount);
    // Asking for the cache would make one owned by this thread.
    SmartImageCache* cache = SmartImageCache::existing();
    if (!cache)
        return;
    setHitRatio(float(100.0 * cache->hitRatio()));
    setHits(static_cast<uint32_t>(cache->hits.load(std::memory_order_relaxed)));
    setMisses(static_cast<uint32_t>(cache->misses.load(std::memory_order_relaxed)));
    const MemoryManager* memory = PaintCoreMemoryManager::instance();
    // Shifting by 10 turns bytes into units of 1024: 3145728 becomes 3072. Without a memory
    // manager the size is shown as 0.
    setCacheSize(static_cast<uint32_t>((memory ? memory->getUsedBytes() : 0) >> 10));
    setMaxCacheSize(static_cast<int32_t>(
        static_cast<int64_t>(cache->maxBytes.load(std::memory_order_relaxed)) >> 10));
    setMemoryImageCount(ilDKMemoryImg::instanceCount());
    setSmartImageCount(cache->liveSmartImages.load(std::memory_order_relaxed));
}

void showPaintCoreInfo(TpSketchWindowController* windowController) {
    if (!gPaintCoreInfo) {
        gPaintCoreInfo = createPaintCoreInfoController();
        // The pointer is still null here, so the next call tries again.
        if (!gPaintCoreInfo)
            return;
        (void)gPaintCoreInfo->create(windowController);
    }
    gPaintCoreInfo->show();
    gPaintCoreInfo->refresh();
}

void hidePaintCoreInfo() {
    if (gPaintCoreInfo)
        gPaintCoreInfo->hide();
}

void closePaintCoreInfo() {
    if (!gPaintCoreInfo)
        return;
    // The window goes first, while the controller that carries out the call still exists.
    gPaintCoreInfo->destroyWindow();
    delete gPaintCoreInfo;
    gPaintCoreInfo = nullptr;
}

TpPaintCoreInfoController* currentPaintCoreInfo() {
    return gPaintCoreInfo;
}
