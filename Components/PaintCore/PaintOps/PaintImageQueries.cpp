#include "Components/PaintCore/PaintOps/PaintImageQueries.h"

#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Stores/ilOXRImage.h"

bool isSmartImage(ilImage* image) {
    if (!image)
        return false;
    image->validate();
    return image->imageKind == kSmartImageKind;
}

ImageBox imageDataBounds(ilImage* image) {
    image->validate();
    if (image->imageKind == kSmartImageKind) {
        if (ilOXRImage* paged = asOXRImage(image)) {
            ImageBox box;
            paged->getBounds(&box);
            box.z = 0;
            box.nz = 1;
            return box;
        }
    }
    return ImageBox(0, 0, 0, image->sizeX, image->sizeY, 1);
}

bool imageHeldBounds(ilImage*, ImageBox&) {
    return false;
}
