#include "Components/PaintCore/Stores/SmartPage.h"

#include <cstring>
#include <new>

#include "Components/PaintCore/Memory/FixedBlockPool.h"
#include "Components/PaintCore/Pixel/PaintBatchDepth.h"
#include "Components/PaintCore/Pixel/TileFill.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/SmartImageCache.h"

namespace {

// Records live as long as the process: images may be destroyed during
// static destruction.
FixedBlockPool& smartPagePool() {
    static FixedBlockPool* pool = new FixedBlockPool(sizeof(SmartPage), 64);
    return *pool;
}

bool isWholeSmartPage(const ImageBox* box) {
    return !box || (box->x == 0 && box->y == 0 && box->nx == 128 && box->ny == 128);
}

// Pixels compared with pixel 0 before a whole-page pass: the three other
// corners, then four inner points. Most mixed pages differ at one of them.
constexpr int kProbePixels[] = {127, 16256, 16383, 4031, 12223, 8095, 8159};

// Whether any of the page's 16384 pixels has an alpha other than that of
// want (alpha in the top byte). A run of pixels is folded with OR before
// the test, so that the compiler turns the inner loop into vector code;
// a page full of painted pixels is read once at memory speed.
bool smartPageAlphaDiffers(const uint32_t* px, uint32_t want) {
    constexpr int kRun = 256;
    for (int base = 0; base < 16384; base += kRun) {
        uint32_t differ = 0;
        for (int i = 0; i < kRun; ++i)
            differ |= px[base + i] ^ want;
        if ((differ & 0xff000000u) != 0)
            return true;
    }
    return false;
}

} // namespace

SmartPage* SmartPage::create(int32_t stamp) {
    void* record = smartPagePool().take();
    if (!record)
        oxrFatal("no memory for a page record");
    return new (record) SmartPage(stamp);
}

SmartPage* SmartPage::copyOf(SmartPage& source, int32_t stamp) {
    SmartImageCache& cache = *SmartImageCache::instance();
    SmartPage* copy = create(0);
    copy->bytesPerPixel = source.bytesPerPixel;
    copy->sizeShift = source.sizeShift;
    checkConsistency(source.state == StateInMemory || source.state == StateConstant);
    // A page that became uniform is copied as a constant; not while a paint
    // batch is open, since the page is about to be painted again.
    if (source.scanMarker == 0 && Pixel::getPaintBatchDepth() == 0)
        source.tryCollapse(nullptr);
    if (source.state == StateInMemory) {
        // Making room for the copy must not evict the source.
        const bool pinHere = source.pinMarker != 255;
        if (pinHere)
            source.pin();
        const bool gotBuffer = cache.allocatePageMemory(copy);
        if (gotBuffer)
            std::memcpy(copy->data, source.data, static_cast<size_t>(source.bufferBytes()));
        if (pinHere)
            source.unpin();
        if (!gotBuffer) {
            destroy(copy);
            return nullptr;
        }
    } else if (source.state == StateConstant) {
        copy->constantValue = source.constantValue;
        copy->state = StateConstant;
    }
    copy->stamp = stamp;
    return copy;
}

void SmartPage::destroy(SmartPage* page) {
    if (!page)
        return;
    page->signature = kDeadSignature;
    page->data = nullptr;
    if (page->swapSlot)
        SmartImageCache::instance()->freeSwapSlot(page);
    page->~SmartPage();
    smartPagePool().give(page);
}

bool SmartPage::checkSignature() const {
    if (signature == kAliveSignature)
        return true;
    oxrPrintf("Dorrick: Invalid page -- Unrefed at %d (Sig - %8x)\n", stamp, signature);
    checkConsistency(false);
    return false;
}

void* SmartPage::inMemoryData() const {
    return state == StateInMemory && signature == kAliveSignature ? data : nullptr;
}

void SmartPage::pin() {
    if (pinMarker == 255)
        return;
    pinMarker = 255;
    if (pinCount == 0) {
        checkConsistency(state == StateInMemory);
        SmartImageCache& cache = *SmartImageCache::instance();
        cache.removeFromLru(this);
        cache.addToLockedList(this);
        cache.removeFromScanList(this);
    }
    ++pinCount;
}

void SmartPage::unpin() {
    if (pinMarker != 255)
        return;
    if (--pinCount > 0)
        return;
    pinCount = 0;
    pinMarker = 0;
    SmartImageCache& cache = *SmartImageCache::instance();
    cache.removeFromLockedList(this);
    cache.addToLru(this);
}

int32_t SmartPage::classifyAlpha(const ImageBox* box) {
    if (scanMarker != 0 || alphaClass != AlphaMixed)
        return alphaClass;
    if (state == StateConstant) {
        const uint32_t alpha = bytesPerPixel == 1 ? (constantValue & 0xffu) : constantValue >> 24;
        alphaClass = alpha == 0 ? AlphaTransparent : alpha == 255 ? AlphaOpaque : AlphaMixed;
        return alphaClass;
    }
    if (state != StateInMemory) {
        alphaClass = AlphaMixed;
        return alphaClass;
    }
    if (bytesPerPixel == 1 || !isWholeSmartPage(box))
        return AlphaMixed;
    const auto* px = static_cast<const uint32_t*>(data);
    const uint32_t alpha = px[0] >> 24;
    if (alpha != 0 && alpha != 255)
        return AlphaMixed;
    for (int probe : kProbePixels)
        if (px[probe] >> 24 != alpha)
            return AlphaMixed;
    if (smartPageAlphaDiffers(px, alpha << 24))
        return AlphaMixed;
    alphaClass = alpha == 0 ? AlphaTransparent : AlphaOpaque;
    return alphaClass;
}

int32_t SmartPage::classifyAlphaIfNeeded(const ImageBox* box, bool force) {
    if (scanMarker != 0 || alphaClass != AlphaMixed)
        return alphaClass;
    if (force || state == StateConstant)
        return classifyAlpha(box);
    return AlphaMixed;
}

bool SmartPage::collapseIfUniform(const ImageBox* box) {
    if (state == StateConstant)
        return true;
    if (!isWholeSmartPage(box)) {
        if (state != StateInMemory)
            return false;
        return bytesPerPixel == 4 ? Pixel::isUniformPage32(static_cast<const uint32_t*>(data), box)
                                  : Pixel::isUniformPage8(static_cast<const uint8_t*>(data), box);
    }
    if (scanMarker != 0)
        return false;
    SmartImageCache& cache = *SmartImageCache::instance();
    bool collapsed = false;
    if (state == StateInMemory) {
        const bool uniform =
            pinCount == 0 &&
            (bytesPerPixel == 4 ? Pixel::isUniformPage32(static_cast<const uint32_t*>(data))
                                : Pixel::isUniformPage8(static_cast<const uint8_t*>(data)));
        if (uniform) {
            constantValue = bytesPerPixel == 4 ? *static_cast<const uint32_t*>(data)
                                               : *static_cast<const uint8_t*>(data);
            cache.releasePageStorage(this);
            state = StateConstant;
            collapsed = true;
        } else {
            classifyAlpha(nullptr);
        }
    }
    cache.removeFromScanList(this);
    return collapsed;
}

bool SmartPage::tryCollapse(const ImageBox* box) {
    if (pinCount != 0)
        return false;
    return collapseIfUniform(box);
}
