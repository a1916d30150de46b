#include "Application/Overlays/Lagoon/TpToolIndicatorLagoonOverlay.h"

#include "Components/PaintCore/PaintOps/ImageBlender.h"

#include <cstring>

TpToolIndicatorLagoonOverlay::TpToolIndicatorLagoonOverlay(int32_t x, int32_t y)
    : TpLagoonOverlay(x, y) {}

ilImageRef TpToolIndicatorLagoonOverlay::image() {
    if (state_ == kHidden || !overImage_ || !image_)
        return ilImageRef();
    const int32_t width = overImage_->getWidth();
    const int32_t height = overImage_->getHeight();
    const int32_t iconWidth = image_->getWidth();
    const int32_t iconHeight = image_->getHeight();
    // Made once in the background's size: the background is set once.
    if (!composite_)
        composite_ = newPicture(width, height);
    const int32_t boxWidth = composite_->getWidth();
    const int32_t boxHeight = composite_->getHeight();
    ImageBlender blender(composite_.get());
    if (state_ == kRolledOver || state_ == kPressed) {
        blender.setBlendMode(0);
        blendClipped(blender, overImage_.get(), 0, 0, boxWidth, boxHeight);
    } else {
        const uint32_t clear = 0;
        blender.setBlendMode(0);
        blender.writePixels(0, 0, boxWidth, boxHeight, &clear);
    }
    // Signed halves: an icon larger than the background starts left of and
    // below it rather than far off to the right.
    const int32_t left = (width - iconWidth + 1) >> 1;
    const int32_t bottom = (height - iconHeight) >> 1;
    blender.setBlendMode(1);
    blendClipped(blender, image_.get(), left, bottom, boxWidth, boxHeight);
    return composite_;
}
