/*
 * Draws a button that shows a colour, cut to a mask and combined with a frame. The constructor
 * loads five pictures and hands them to setters that keep copies. Each call of the image method
 * redraws the cached picture from the current colour, mask and state, in a fixed order: fill,
 * mask, frame. Changes reach the screen through the owner, which the setters mark as changed.
 */
#include "Application/Overlays/Lagoon/TpColorIndicatorLagoonOverlay.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"

#include <algorithm>

TpColorIndicatorLagoonOverlay::TpColorIndicatorLagoonOverlay(
    int32_t x, int32_t y, const ktString::IString& frameName,
    const ktString::IString& frameOverName, const ktString::IString& maskName,
    const ktString::IString& transparentName, const ktString::IString& transparentOverName)
    : TpLagoonOverlay(x, y) {
    ktResourceManager* resources = ktResourceManager::instance();
    ilImageRef frame = resources->loadImage(frameName);
    ilImageRef frameOver = resources->loadImage(frameOverName);
    ilImageRef transparent = resources->loadImage(transparentName);
    ilImageRef transparentOver = resources->loadImage(transparentOverName);
    ilImageRef mask = resources->loadImage(maskName);
    // The setters ignore null, so a picture that fails to load just leaves its member empty.
    setImageCopy(frame.get());
    setOverImageCopy(frameOver.get());
    setTransparentImageCopy(transparent.get());
    setTransparentOverImageCopy(transparentOver.get());
    setMaskFrom(mask.get());
    cache_.reset();
    dirty_ = true;
}

// Null keeps the picture set before; it does not clear it.
void TpColorIndicatorLagoonOverlay::setTransparentImageCopy(ilImage* image) {
    if (!image)
        return;
    transparentImage_ = copyOf(image);
    dirty_ = true;
    markChanged();
}

void TpColorIndicatorLagoonOverlay::setTransparentOverImageCopy(ilImage* image) {
    if (!image)
        return;
    transparentOverImage_ = copyOf(image);
    dirty_ = true;
    markChanged();
}

ilImageRef TpColorIndicatorLagoonOverlay::image() {
    if (state_ == kHidden)
        return ilImageRef();
    // The cache takes the mask's size, so a mask of another size forces a new picture.
    if (mask_ && cache_ &&
        (mask_->getWidth() != cache_->getWidth() || mask_->getHeight() != cache_->getHeight()))
        cache_.reset();
    if (!cache_)
        cache_ = mask_ ? newPicture(mask_->getWidth(), mask_->getHeight()) : newPicture(24, 24);
    const int32_t width = cache_->getWidth();
    const int32_t height = cache_->getHeight();
    ImageBlender blender(cache_.get());
    blender.setBlendMode(0);
    // The fill covers the whole cache and wipes the last drawing, so it must come before the mask
    // and frame.
    blender.writePixels(0, 0, width, height, &color_);
    if (mask_) {
        // Keep the swatch where the mask covers it.
        blender.setBlendMode(3);
        blender.copyRect(0, 0, std::min(width, mask_->getWidth()),
                         std::min(height, mask_->getHeight()), mask_.get(), 0, 0, nullptr);
    }
    const bool over = state_ == kRolledOver || state_ == kPressed;
    // The whole 32-bit value is tested: a colour with zero alpha but another byte set still gets
    // the ordinary frame.
    if (color_ != 0) {
        // The frame goes beneath the swatch.
        if (ilImage* frame = over ? overImage_.get() : image_.get()) {
            blender.setBlendMode(2);
            blender.copyRect(0, 0, std::min(width, frame->getWidth()),
                             std::min(height, frame->getHeight()), frame, 0, 0, nullptr);
        }
    } else if (ilImage* frame = over ? transparentOverImage_.get() : transparentImage_.get()) {
        blender.setBlendMode(1);
        blender.copyRect(0, 0, std::min(width, frame->getWidth()),
                         std::min(height, frame->getHeight()), frame, 0, 0, nullptr);
    }
    dirty_ = false;
    // The caller shares the cache, so a later call redraws the pixels it holds.
    return cache_;
}
