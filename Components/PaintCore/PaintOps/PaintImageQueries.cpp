/*
 * Tells what kind an image is and which box of it holds valid pixels. imageDataBounds takes the
 * first answer it finds: the held box, the paged store's bounds, then the full size from (0, 0).
 * Its image must not be null.
 */
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"

#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Stores/ilOXRImage.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

bool isSmartImage(ilImage* image) {
    if (!image)
        return false;
    image->validate();
    return image->imageKind == kSmartImageKind;
}

ImageBox imageDataBounds(ilImage* image) {
    image->validate();
    ImageBox held;
    // Held bounds win even where the paged data covers a different box.
    if (imageHeldBounds(image, held))
        return held;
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

ilSmartImage* smartImageOf(ilImage* image) {
    return dynamic_cast<ilSmartImage*>(image);
}

bool imageHeldBounds(ilImage* image, ImageBox& held) {
    ilSmartImage* smart = smartImageOf(image);
    if (!smart || !smart->holdBounds)
        return false;
    held = smart->heldBounds;
    held.z = 0;
    held.nz = 1;
    return true;
}
