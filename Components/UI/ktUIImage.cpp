/*
 * Pairs an image library image with a scale and derives logical sizes from its pixel size.
 */
#include "Components/UI/ktUIImage.h"

#include "Components/UI/ktUIRectangle.h"

namespace ktUI {

Image::Image(::ilImage* image, float scale) : image_(image), scale_(scale) {}

Image::~Image() = default;

int Image::width() const {
    return image_ ? image_->getWidth() : -1;
}

int Image::height() const {
    return image_ ? image_->getHeight() : -1;
}

int Image::logicalWidth() const {
    // A width of 101 at scale 2.0 gives 50.5 and so 51; without an image, -1 at scale 1.0 gives 0.
    return truncateHalfUp(static_cast<double>(width()) / scale_);
}

int Image::logicalHeight() const {
    return truncateHalfUp(static_cast<double>(height()) / scale_);
}

void Image::setIlImage(::ilImage* image) {
    if (image != image_.get())
        image_ = ilImageRef(image);
}

} // namespace ktUI
