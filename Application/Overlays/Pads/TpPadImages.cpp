/*
 * Builds the pads' pictures from masks and flat colours. A mask comes from a resource through the
 * lagoon overlay's mask code, fillMasked turns it into a coloured swatch, and the blend helpers
 * stack such swatches on a target. The drawing helpers change the target in place and do nothing
 * when a picture they need is null.
 */
#include "Application/Overlays/Pads/TpPadImages.h"

#include "Application/Overlays/Lagoon/TpLagoonOverlay.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"

#include <algorithm>
#include <cstring>

namespace TpPadImages {

namespace {

// The mask maker of the lagoon's overlays: one channel copied, or alpha.
class MaskMaker : public TpLagoonOverlay {
public:
    MaskMaker() : TpLagoonOverlay(0, 0) {}
    ilImageRef image() override { return ilImageRef(); }
    ilImageRef take(ilImage* source) {
        setMaskFrom(source);
        // The returned reference shares ownership of the mask, so it outlives the short-lived
        // maker in loadMask.
        return mask_;
    }
};

} // namespace

ilImageRef loadMask(const ktString::IString& name) {
    ilImageRef picture = ktResourceManager::instance()->loadImage(name);
    if (!picture)
        return ilImageRef();
    MaskMaker maker;
    return maker.take(picture.get());
}

ilImageRef pictureLike(ilImage* image) {
    if (!image)
        return ilImageRef();
    return TpLagoonOverlay::newPicture(image->getWidth(), image->getHeight());
}

void fillMasked(ilImage* target, ilImage* mask, const ktColor& color) {
    if (!target || !mask)
        return;
    const uint32_t packed = packColorForDisplay(color);
    ImageBlender blender(target);
    blender.setBlendMode(0);
    // The colour first floods the whole target in mode 0; the mask pass in mode 3 then cuts it to
    // shape, so the two steps cannot be swapped.
    blender.writePixels(0, 0, target->getWidth(), target->getHeight(), &packed);
    blender.setBlendMode(3);
    blender.copyRect(0, 0, std::min(target->getWidth(), mask->getWidth()),
                     std::min(target->getHeight(), mask->getHeight()), mask, 0, 0, nullptr);
}

void clear(ilImage* picture) {
    if (uint8_t* bytes = TpLagoonOverlay::pixelsOf(picture))
        std::memset(bytes, 0,
                    static_cast<size_t>(picture->getWidth()) * picture->getHeight() *
                        static_cast<size_t>(picture->getChannels()));
}

void blendOver(ilImage* target, ilImage* source) {
    blendOverAt(target, source, 0, 0);
}

void blendOverAt(ilImage* target, ilImage* source, int32_t x, int32_t y) {
    if (!target || !source)
        return;
    ImageBlender blender(target);
    blender.setBlendMode(1);
    TpLagoonOverlay::blendClipped(blender, source, x, y, target->getWidth(), target->getHeight());
}

} // namespace TpPadImages
