/*
 * Draws the brand picture with its upper edge at the view's origin and a grey line along the
 * view's lower edge. The picture is loaded by the first draw that finds none, for the scale of
 * that moment, and kept until clearItems drops it.
 */
#include "Application/ColorLibrary/TpNuvexBrandView.h"

#include "Application/ColorLibrary/TpNuvexDrawPrivate.h"

#include "Components/Base/OS/ScopedResourceScale.h"

TpNuvexBrandView::TpNuvexBrandView(int32_t width, int32_t height,
                                   const ktString::IString& imageName)
    : TpBrushTablet(0, width, height, 1, 1, 0, 0), width_(width), height_(height),
      imageName_(imageName) {}

TpNuvexBrandView::~TpNuvexBrandView() = default;

bool TpNuvexBrandView::containsY(int32_t, int32_t y) {
    return originY_ - height_ <= y && y <= originY_;
}

void TpNuvexBrandView::setOrigin(int32_t x, int32_t y) {
    originX_ = x;
    originY_ = y;
}

void TpNuvexBrandView::draw(int32_t x, int32_t y, ImageBlender& blender, ilImage* target,
                            ilImage*) {
    const int32_t s = scale_;
    if (!image_)
        (void)loadResourceImage(image_, imageName_, static_cast<float>(s));
    // Pictures are placed by their lower edge, so the height, already in pixels, is taken off
    // after scaling.
    if (image_)
        nuvexBlend(blender, image_.get(), x * s, y * s - image_->getHeight());
    if (target)
        nuvexFill(blender, 0, (y - height_) * s, target->getWidth(), 1, nuvexPixel(110, 110, 110));
}
