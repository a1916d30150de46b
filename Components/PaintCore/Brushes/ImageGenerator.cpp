/*
 * Supplies the base behaviour of generators: it makes no image, reports no difference and copies
 * only the owner, leaving the rest to overriding kinds.
 */
#include "Components/PaintCore/Brushes/ImageGenerator.h"

ImageGenerator::ImageGenerator(ImageGntrController* owner, const char* className)
    : IdList(className), owner_(owner) {
    addType(className);
    addType("ImageGenerator");
}

ImageGenerator::~ImageGenerator() = default;

ilImage* ImageGenerator::generate(int32_t /*width*/, int32_t /*height*/) {
    return nullptr;
}

void ImageGenerator::copyFrom(const ImageGenerator& other) {
    owner_ = other.owner_;
}

bool ImageGenerator::differs(const ImageGenerator* /*other*/) const {
    return false;
}
