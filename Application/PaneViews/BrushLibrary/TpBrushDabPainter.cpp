#include "Application/PaneViews/BrushLibrary/TpBrushDabPainter.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/StrokeSettings.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"

TpBrushDabPainter::TpBrushDabPainter(int32_t pixelWidth, int32_t pixelHeight, int32_t stack)
    : width_(pixelWidth), height_(pixelHeight), stack_(stack) {}

TpBrushDabPainter::~TpBrushDabPainter() = default;

void TpBrushDabPainter::paintStroke() {
    if (width_ < 1 || height_ < 1)
        return;
    PaintManager& manager = thePaintManager();
    ilImageRef picture(new ilDKMemoryImg(ilSize(width_, height_, 1, 4), DataType::UChar,
                                         DimensionOrder::Interleaved));
    (void)picture->validate();
    // The manager holds the current brush's paint parameters and stroke
    // settings already (choosing a brush applies them): the dab is the
    // brush as it paints now, and nothing of the manager's state changes.
    const PaintParams paint = *manager.getPaintParams();
    const StrokeSettings stroke = *manager.getStrokeSettings();
    if (manager.renderDabPreview(picture.get(), stroke, paint, 1.0f, 0.0f, 0, 0, 255, 255, 255) < 0)
        return; // a stroke is running: the picture stays as it was
    const int32_t layer = manager.getLayerHandle(PaintManager::kCurrent, stack_);
    if (layer > 0)
        (void)manager.setLayerImage(picture.get(), layer);
}

void TpBrushDabPainter::setSize(int32_t pixelWidth, int32_t pixelHeight) {
    width_ = pixelWidth;
    height_ = pixelHeight;
}
