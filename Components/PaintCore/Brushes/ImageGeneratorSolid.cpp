/*
 * Holds one colour of four byte channels and wraps it in a new smart image on request. Colour
 * changes pass through storeColor, which marks the owning controller dirty so that its cached
 * image is made again. Copying and comparing first check through asSolid that the other generator
 * is of this kind.
 */
#include "Components/PaintCore/Brushes/ImageGeneratorSolid.h"

#include <new>

#include "Components/PaintCore/Brushes/ImageGntrController.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

uint8_t toByte(float v) {
    // Values are 0..255; anything else (not-a-number included) is brought
    // into that range before the truncation.
    if (!(v > 0.0f))
        return 0;
    // The cast drops the fraction: 254.9 becomes 254, and only 255 or more gives 255.
    return v >= 255.0f ? 255 : uint8_t(v);
}

/// The generator as a solid one when it answers to the solid class name.
const ImageGeneratorSolid* asSolid(const ImageGenerator* generator) {
    if (!generator || !generator->hasType(ImageGeneratorSolid::kClassName))
        return nullptr;
    // A listed name alone does not prove the C++ type, so the cast is checked and yields null on a
    // mismatch.
    return dynamic_cast<const ImageGeneratorSolid*>(generator);
}

} // namespace

ImageGeneratorSolid::ImageGeneratorSolid(ImageGntrController* owner, const char* className)
    : ImageGenerator(owner, className), color_(DataType::UChar, 4) {
    addType(kClassName);
    setColor(255.0f, 0.0f, 0.0f, 255.0f);
}

bool ImageGeneratorSolid::setColor(float r, float g, float b, float a) {
    const uint8_t bytes[4] = {toByte(r), toByte(g), toByte(b), toByte(a)};
    return storeColor(PixelValue(DataType::UChar, 4, bytes));
}

void ImageGeneratorSolid::colorValues(int32_t& dataType, float values[4]) const {
    dataType = color_.type;
    for (int i = 0; i < 4; ++i)
        values[i] = float(color_.getChannel(i));
}

ilImage* ImageGeneratorSolid::generate(int32_t /*width*/, int32_t /*height*/) {
    return new (std::nothrow) ilSmartImage(color_);
}

void ImageGeneratorSolid::copyFrom(const ImageGenerator& other) {
    const auto* solid = asSolid(&other);
    if (!solid)
        return;
    // The owner is set before the colour, so that storeColor marks the new owner dirty.
    setOwner(solid->owner());
    storeColor(solid->color_);
}

bool ImageGeneratorSolid::differs(const ImageGenerator* other) const {
    const auto* solid = asSolid(other);
    return !solid || solid->color_ != color_;
}

bool ImageGeneratorSolid::storeColor(const PixelValue& color) {
    if (color == color_)
        return false;
    color_ = color;
    if (owner())
        owner()->markDirty();
    return true;
}
