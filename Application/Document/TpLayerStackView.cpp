#include "Application/Document/TpLayerStackView.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"

#include <cstring>
#include <new>

namespace {

// The largest canvas side the program opens or makes.
constexpr int32_t kLargestSide = 30000;

} // namespace

TpLayerStackView::TpLayerStackView(int32_t stackHandle, ViewerParms* parms)
    : stackHandle_(stackHandle) {
    if (parms)
        parms_ = *parms;
}

TpPaintCoreView* TpLayerStackView::create(int32_t stackHandle, ViewerParms* parms) {
    return new (std::nothrow) TpLayerStackView(stackHandle, parms);
}

void TpLayerStackView::retain() {
    ++references_;
}

void TpLayerStackView::release() {
    if (--references_ <= 0)
        delete this;
}

void TpLayerStackView::setViewerParms(ViewerParms* parms) {
    if (parms && parms != &parms_)
        parms_ = *parms;
}

bool TpLayerStackView::setCurrentCanvasSize(int32_t width, int32_t height) {
    if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide)
        return false;
    PaintManager& manager = thePaintManager();
    ViewerParms* current = manager.getCurrentViewerParms();
    if (!current)
        return false;
    auto* image = new (std::nothrow)
        ilMemoryImg(ilSize(width, height, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    if (!image)
        return false;
    ilImageRef display(image);
    if (image->validate() != 0 || !image->getBuffer())
        return false;
    std::memset(image->getBuffer(), 0, size_t(width) * size_t(height) * 4);
    ViewerParms resized = *current;
    resized.displayImage = display;
    resized.height = height;
    manager.setStackDisplayBuffer(&resized, PaintManager::kCurrent);
    // The stack's canvas bounds, and the stamp clip that follows them, come
    // from the new display image.
    manager.resetStackDisplayBuffer(PaintManager::kCurrent);
    return true;
}
