/*
 * Wraps one page at a time in an image for region operations. bind realizes the page first, and
 * the state it ends up in decides which image view points to. unbind gives back the pin and
 * reports a write to the handle. The images and the scratch buffer outlive a binding, so walking
 * many pages with one view avoids most allocations, until release drops them.
 */
#include "Components/PaintCore/Stores/SmartPageView.h"

#include <cstdlib>
#include <cstring>

#include "Components/PaintCore/Memory/ilConstImg.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Pixel/TileFill.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/SmartPageHandle.h"

SmartPageView::~SmartPageView() {
    release();
}

ilDKMemoryImg* SmartPageView::memoryView(void* buffer, int32_t bytesPerPixel) {
    // An image is made for one pixel size, so going from a 4-byte page to a 1-byte page needs a
    // new one.
    if (memoryView_ && memoryViewBytesPerPixel_ != bytesPerPixel) {
        memoryView_->setBuffer(nullptr);
        memoryView_->unref();
        memoryView_ = nullptr;
    }
    if (!memoryView_) {
        memoryView_ = new ilDKMemoryImg(buffer, ilSize(128, 128, 1, bytesPerPixel), DataType::UChar,
                                        DimensionOrder::Interleaved);
        memoryView_->ref();
        memoryViewBytesPerPixel_ = bytesPerPixel;
    } else if (memoryView_->getBuffer() != buffer) {
        memoryView_->setBuffer(buffer);
    }
    return memoryView_;
}

bool SmartPageView::bind(SmartPageHandle* h, int32_t mode, const PixelLayout* options) {
    // Comes before handle is overwritten, or the previous page would keep its pin and its write
    // would go unreported.
    unbind();
    if (!h || !h->realize(mode))
        return false;
    SmartPage* page = h->page;
    handle = h;
    writing_ = mode != SmartPageHandle::RealizeRead;
    const int32_t bytesPerPixel = page->bytesPerPixel;
    if (page->state == SmartPage::StateInMemory) {
        // Remembers whether a pin was taken here, so that unbind never drops one it does not own.
        pinnedHere_ = page->pinMarker != 255;
        if (pinnedHere_)
            page->pin();
        view = memoryView(page->data, bytesPerPixel);
        isBuffer = 1;
    } else if (page->state == SmartPage::StateConstant && options) {
        const int32_t bytes = page->bufferBytes();
        if (!scratch_ || scratchBytes_ != bytes) {
            std::free(scratch_);
            scratch_ = std::malloc(static_cast<size_t>(bytes));
            scratchBytes_ = bytes;
        }
        // With handle cleared, the next unbind touches no page and just resets the flags.
        if (!scratch_) {
            scratchBytes_ = 0;
            handle = nullptr;
            return false;
        }
        if (bytesPerPixel == 1)
            std::memset(scratch_, static_cast<int>(page->constantValue & 0xffu), 16384);
        else
            Pixel::fillPage32(static_cast<uint32_t*>(scratch_), page->constantValue);
        view = memoryView(scratch_, bytesPerPixel);
        isBuffer = 1;
    } else if (page->state == SmartPage::StateConstant) {
        if (constantView_)
            constantView_->unref();
        constantView_ =
            new ilConstImg(PixelValue(DataType::UChar, bytesPerPixel, &page->constantValue));
        constantView_->ref();
        view = constantView_;
        isBuffer = 0;
    } else {
        checkConsistency(false);
        handle = nullptr;
        return false;
    }
    return true;
}

void SmartPageView::unbind() {
    if (handle && handle->page) {
        SmartPage* page = handle->page;
        if (pinnedHere_)
            page->unpin();
        // A page bound with RealizeReset may still be constant here; only one in memory is marked
        // changed.
        if (writing_ && page->state == SmartPage::StateInMemory)
            handle->markChanged();
    }
    pinnedHere_ = false;
    writing_ = false;
    handle = nullptr;
    view = nullptr;
    isBuffer = 0;
}

void SmartPageView::release() {
    unbind();
    // After unbind the image can still point at scratch_ or a page's buffer, so it is detached
    // before scratch_ is freed below.
    if (memoryView_) {
        memoryView_->setBuffer(nullptr);
        memoryView_->unref();
        memoryView_ = nullptr;
    }
    if (constantView_) {
        constantView_->unref();
        constantView_ = nullptr;
    }
    std::free(scratch_);
    scratch_ = nullptr;
    scratchBytes_ = 0;
}
