#include "Components/PaintCore/Memory/ilImageFill.h"

#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"

int32_t fillWholeImage(ilImage* image, uint32_t pixel) {
    // The pixel holds four bytes: an image whose pixels are larger would
    // read past it.
    if (!image || image->getDataType() != static_cast<int32_t>(DataType::UChar) ||
        image->getChannels() > 4)
        return -1;
    const uint8_t samples[4] = {uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16),
                                uint8_t(pixel >> 24)};
    return image->fillRegion(0, 0, 0, image->getWidth(), image->getHeight(), 1, samples, nullptr,
                             nullptr);
}
