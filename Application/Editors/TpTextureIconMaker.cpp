/*
 * Stores brush textures under a name and turns each into icon files, up to five frames at two
 * resolutions. Saving or importing first puts the texture among the user's textures, then picks
 * the texture or shape style by type. That order matters, because icon making loads the texture
 * back by its name. Each icon is the stretched texture blended with a mask and a frame, written to
 * the icon folder and then cached. The frames and masks are held by one shared maker, while names
 * for imported textures come from a replaceable identifier source.
 */
#include "Application/Editors/TpTextureIconMaker.h"

#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "Components/Base/OS/ScopedResourceScale.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktOSUuid.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Pixel/BlendKernels.h"

#include <cstring>
#include <vector>

using ktString::IString;

// The order must follow Slot, because the constructor loads each name into the slot of the same
// index.
const char16_t* const TpTextureIconMaker::kPictureNames[kSlotsPerPass] = {
    u"palette_customTexture_background.png", u"palette_customTexture_over.png",
    u"palette_customTexture_press.png",      u"palette_customTexture_mask.png",
    u"TextureMM_background.png",             u"TextureMM_over.png",
};

namespace {

ilImageRef newImage(int32_t width, int32_t height, int32_t channels) {
    auto* image = new ilDKMemoryImg(ilSize(width, height, 1, channels), DataType::UChar,
                                    DimensionOrder::Interleaved);
    ilImageRef held(image);
    if (image->validate() != 0 || !image->getBuffer())
        return ilImageRef();
    // Zero means transparent black in a four-channel picture and "cut everything" in a mask.
    // makeMask relies on this when it has nothing to copy.
    std::memset(image->getBuffer(), 0, size_t(width) * size_t(height) * size_t(channels));
    return held;
}

uint8_t* pixelsOf(ilImage* image) {
    // A null image also gives null here, so callers can pass the result of a failed newImage
    // straight in and test only the pixel pointer.
    auto* memory = dynamic_cast<ilDKMemoryImg*>(image);
    return memory ? static_cast<uint8_t*>(memory->getBuffer()) : nullptr;
}

// The picture as 8-bit, four-channel pixels in memory: a one-channel
// texture (the installed ones are grey coverage) becomes opaque grey.
ilImageRef fourChannelCopy(ilImage* picture) {
    picture->validate();
    const int32_t w = picture->getWidth();
    const int32_t h = picture->getHeight();
    if (w <= 0 || h <= 0)
        return ilImageRef();
    ilImageRef copy = newImage(w, h, 4);
    uint8_t* out = pixelsOf(copy.get());
    if (!out)
        return ilImageRef();
    const int32_t channels = picture->getChannels();
    if (channels == 4) {
        const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 4);
        if (picture->readRegion(0, 0, 0, w, h, 1, out, 0, 0, 0, w, h, 1, &layout) != 0)
            return ilImageRef();
        return copy;
    }
    if (channels != 1)
        return ilImageRef();
    const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 1);
    std::vector<uint8_t> grey(size_t(w) * size_t(h));
    if (picture->readRegion(0, 0, 0, w, h, 1, grey.data(), 0, 0, 0, w, h, 1, &layout) != 0)
        return ilImageRef();
    for (size_t i = 0; i < grey.size(); ++i) {
        // Grey 200 becomes 200, 200, 200, 255. With full alpha, the mask alone decides later where
        // such a texture is cut.
        out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = grey[i];
        out[4 * i + 3] = 255;
    }
    return copy;
}

// The texture stretched over a new four-channel picture of that size.
ilImageRef stretched(ilImage* texture, int32_t width, int32_t height) {
    ilImageRef source = fourChannelCopy(texture);
    ilImageRef target = newImage(width, height, 4);
    if (!source || !target)
        return ilImageRef();
    PaintOps ops(target.get(), 1);
    // One and zero replace the target's pixels outright, so the texture's own alpha arrives
    // unchanged.
    ops.setBlendFunc(Pixel::kBlendOne, Pixel::kBlendZero);
    // The two axes scale independently: a 200 x 100 texture in a 50 x 50 frame gets 0.25 and 0.5,
    // so proportions are not kept. The divisors are above zero because fourChannelCopy refuses
    // empty pictures.
    ops.setScale(float(width) / float(source->getWidth()),
                 float(height) / float(source->getHeight()));
    ops.rect_copy(0, 0, source->getWidth(), source->getHeight(), source.get(), 0, 0, nullptr,
                  1.0f, 1.0f);
    return target;
}

// Draws the picture over the target at scale 1 with the blend factors.
void blendOnto(ilImage* target, ilImage* picture, int srcFactor, int dstFactor) {
    // A missing picture leaves the target as it is, so an icon without a mask is simply not cut.
    if (!picture)
        return;
    picture->validate();
    PaintOps ops(target, 1);
    ops.setBlendFunc(srcFactor, dstFactor);
    ops.rect_copy(0, 0, picture->getWidth(), picture->getHeight(), picture, 0, 0, nullptr, 1.0f,
                  1.0f);
}

IString doubled(const IString& name) {
    return doubleResolutionName(name);
}

// Writes an icon into the texture icon folder and keeps it as the picture
// of that name, so a remade icon shows at once instead of the one decoded
// before.
void saveIcon(const ilImageRef& icon, const IString& name) {
    TpBrushPresetIconManager* icons = TpBrushPresetIconManager::instance();
    // The compose functions answer null on failure. Such an icon is dropped here, which is why
    // makeIcons does not test the result.
    if (!icons || !icon || name.isEmpty())
        return;
    // The cached picture is replaced only once the file is written, so a failed save leaves the
    // cache untouched.
    if (icons->saveTextureIcon(icon.get(), name))
        icons->cacheIcon(name, icon);
}

} // namespace

TpTextureIconMaker::TpTextureIconMaker() {
    ktResourceManager* resources = ktResourceManager::instance();
    // Without a resource manager every slot stays null, and makeIcons then skips both passes.
    if (!resources)
        return;
    for (int32_t i = 0; i < kSlotsPerPass; ++i) {
        const IString name(kPictureNames[i]);
        pictures_[i] = resources->loadImage(name);
        // Each turn fills a slot in both halves: i = 3 loads the normal mask picture into slot 3
        // and the double-resolution one into slot 9.
        pictures_[kSlotsPerPass + i] = resources->loadImage(doubled(name));
    }
    // The loaded mask pictures are replaced by one-channel versions, the form the compose
    // functions blend with. This must follow the loop that loads them.
    pictures_[Mask] = makeMask(pictures_[Mask].get());
    pictures_[kSlotsPerPass + Mask] = makeMask(pictures_[kSlotsPerPass + Mask].get());
}

TpTextureIconMaker::TpTextureIconMaker(const ilImageRef (&pictures)[kSlotCount]) {
    for (int32_t i = 0; i < kSlotCount; ++i)
        pictures_[i] = pictures[i];
    pictures_[Mask] = makeMask(pictures_[Mask].get());
    pictures_[kSlotsPerPass + Mask] = makeMask(pictures_[kSlotsPerPass + Mask].get());
}

TpTextureIconMaker::~TpTextureIconMaker() = default;

ilImage* TpTextureIconMaker::picture(int32_t slot) const {
    return slot >= 0 && slot < kSlotCount ? pictures_[slot].get() : nullptr;
}

ilImageRef TpTextureIconMaker::makeMask(ilImage* picture) {
    if (!picture)
        return ilImageRef();
    picture->validate();
    const int32_t w = picture->getWidth();
    const int32_t h = picture->getHeight();
    if (w <= 0 || h <= 0)
        return ilImageRef();
    ilImageRef mask = newImage(w, h, 1);
    uint8_t* out = pixelsOf(mask.get());
    if (!out)
        return ilImageRef();
    const int32_t channels = picture->getChannels();
    const size_t count = size_t(w) * size_t(h);
    if (channels == 1) {
        const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 1);
        (void)picture->readRegion(0, 0, 0, w, h, 1, out, 0, 0, 0, w, h, 1, &layout);
    } else if (channels == 4) {
        std::vector<uint8_t> pixels(count * 4);
        const PixelLayout layout(DataType::UChar, DimensionOrder::Interleaved, 4);
        // If the read fails the mask stays zero, which cuts the whole texture away and leaves just
        // the frame. That differs from a null mask, which cuts nothing.
        if (picture->readRegion(0, 0, 0, w, h, 1, pixels.data(), 0, 0, 0, w, h, 1, &layout) == 0)
            for (size_t i = 0; i < count; ++i)
                out[i] = pixels[4 * i + 3];
    }
    return mask;
}

ilImageRef TpTextureIconMaker::composeTextureIcon(ilImage* texture, ilImage* frame,
                                                  ilImage* mask) {
    if (!texture || !frame)
        return ilImageRef();
    frame->validate();
    ilImageRef icon = stretched(texture, frame->getWidth(), frame->getHeight());
    if (!icon)
        return ilImageRef();
    // Kept where the mask is, then the frame shows through wherever the
    // texture left the icon transparent.
    blendOnto(icon.get(), mask, Pixel::kBlendZero, Pixel::kBlendSrcAlpha);
    // The frame is weighted by what the icon's alpha leaves free. For an opaque texture, mask 255
    // keeps the texture and adds no frame, mask 0 gives the frame alone, and mask 128 gives about
    // half of each.
    blendOnto(icon.get(), frame, Pixel::kBlendOneMinusDstAlpha, Pixel::kBlendOne);
    return icon;
}

ilImageRef TpTextureIconMaker::composeShapeIcon(ilImage* texture, ilImage* frame, ilImage* mask,
                                                uint32_t packedColor) {
    // makeIcons passes only existing frames, so falling back to the mask's size serves direct
    // callers of this function.
    ilImage* sized = frame ? frame : mask;
    if (!texture || !sized)
        return ilImageRef();
    sized->validate();
    const int32_t w = sized->getWidth();
    const int32_t h = sized->getHeight();
    const ilImageRef spread = stretched(texture, w, h);
    ilImageRef shape = newImage(w, h, 1);
    ilImageRef icon = newImage(w, h, 4);
    const uint8_t* from = pixelsOf(spread.get());
    uint8_t* grey = pixelsOf(shape.get());
    // Viewing the icon as 32-bit values writes a whole pixel at once, so packedColor must already
    // have the byte order of the picture's channels.
    auto* out = reinterpret_cast<uint32_t*>(pixelsOf(icon.get()));
    if (!from || !grey || !out)
        return ilImageRef();
    const size_t count = size_t(w) * size_t(h);
    for (size_t i = 0; i < count; ++i) {
        // Only the first of the four channels is read; the texture's other colours and its alpha
        // have no effect on a shape.
        grey[i] = from[4 * i];
        out[i] = packedColor;
    }
    // The icon starts as solid colour and is then scaled twice, by the texture's brightness and by
    // the mask. With both at 128, about a quarter of the colour and its alpha remains (0.5 x 0.5).
    blendOnto(icon.get(), shape.get(), Pixel::kBlendZero, Pixel::kBlendSrcAlpha);
    blendOnto(icon.get(), mask, Pixel::kBlendZero, Pixel::kBlendSrcAlpha);
    if (frame)
        blendOnto(icon.get(), frame, Pixel::kBlendOneMinusDstAlpha, Pixel::kBlendOne);
    return icon;
}

// Both icon styles share this loop and differ only in the compose function. The texture is loaded
// once and stretched anew for each frame, since frame sizes may differ.
void TpTextureIconMaker::makeIcons(const IString& textureName, Compose compose,
                                   uint32_t packedColor) {
    const ilImageRef texture = loadCustomTexture(textureName);
    if (!texture)
        return;
    IString names[5];
    // The marking menu has no pressed frame among the slots, so its third file name is received
    // and ignored.
    IString unusedPressed;
    TpBrushPresetIconManager::iconStateFileNamesForPath(textureName, names[0], names[1], names[2]);
    TpBrushPresetIconManager::markingMenuStateFileNamesForPath(textureName, names[3], names[4],
                                                               unusedPressed);
    // Entry k belongs to names[k]. The entries are not simply 0 to 4, because slot 3 is the mask:
    // names[3] pairs with MenuFrame, slot 4.
    static constexpr int32_t kFrames[5] = {PaletteFrame, PaletteHoverFrame, PalettePressedFrame,
                                           MenuFrame, MenuHoverFrame};
    for (int32_t pass = 0; pass < 2; ++pass) {
        // The second pass starts at slot 6, so its MenuHoverFrame is slot 11.
        const int32_t base = pass * kSlotsPerPass;
        if (!pictures_[base + PaletteFrame])
            continue;
        ilImage* mask = pictures_[base + Mask].get();
        for (int32_t k = 0; k < 5; ++k) {
            ilImage* frame = pictures_[base + kFrames[k]].get();
            // A missing frame costs only its own icon, whereas a missing palette frame, tested
            // above, drops the whole pass.
            if (!frame)
                continue;
            const IString name = pass == 0 ? names[k] : doubled(names[k]);
            saveIcon(compose(texture.get(), frame, mask, packedColor), name);
        }
    }
}

namespace {

// Adapts composeTextureIcon to the Compose signature; the colour is ignored, so makeTextureIcons
// can pass 0.
ilImageRef composeTextureIconWithoutColor(ilImage* texture, ilImage* frame, ilImage* mask,
                                          uint32_t) {
    return TpTextureIconMaker::composeTextureIcon(texture, frame, mask);
}

} // namespace

void TpTextureIconMaker::makeTextureIcons(const IString& textureName) {
    makeIcons(textureName, &composeTextureIconWithoutColor, 0);
}

void TpTextureIconMaker::makeShapeIcons(const IString& textureName, const ktColor& color) {
    makeIcons(textureName, &TpTextureIconMaker::composeShapeIcon, packColorForDisplay(color));
}

TpTextureIconMaker& textureIconMaker() {
    // The pictures are loaded during the first call and not again. The resource manager must exist
    // by then, or the slots stay null for the rest of the process.
    static TpTextureIconMaker maker;
    return maker;
}

namespace {

// A shape takes the paint colour current at this moment; a later colour change does not touch
// icons already made.
void makeIconsOfType(const IString& name, const IString& type) {
    if (type.compareNoCase(IString(u"texture")) == 0)
        textureIconMaker().makeTextureIcons(name);
    else
        textureIconMaker().makeShapeIcons(name, currentPaintColor());
}

} // namespace

bool saveCustomTexture(ilImage* image, const IString& textureName, const IString& type) {
    TpCustomBrushManager* textures = TpCustomBrushManager::instance();
    if (!image || textureName.isEmpty() || !textures)
        return false;
    if (!textures->saveTexture(image, textureName))
        return false;
    // Runs only after the texture is stored, because the icons are made from the stored copy. No
    // result comes back, so true speaks for the texture alone, not for its icons.
    makeIconsOfType(textureName, type);
    return true;
}

IString importCustomTexture(const IString& sourceFolder, const IString& sourceName,
                            const IString& type) {
    // The name is made before anything can fail, so the caller gets one in every case and cannot
    // read success from it.
    const IString name = newCustomTextureName();
    TpCustomBrushManager* textures = TpCustomBrushManager::instance();
    if (!textures)
        return name;
    if (TpCustomBrushManager::copyTextureFile(sourceName, name, textures->userTextureFolder(),
                                              sourceFolder))
        makeIconsOfType(name, type);
    return name;
}

ilImageRef loadCustomTexture(const IString& textureName) {
    TpCustomBrushManager* textures = TpCustomBrushManager::instance();
    if (textureName.isEmpty() || !textures)
        return ilImageRef();
    return textures->loadTexture(textureName);
}

namespace {

bool systemTextureUuid(IString& text) {
    ktOS::Uuid uuid;
    if (!uuid.generate())
        return false;
    text.assign(uuid.toString(), ktString::UTF8);
    return true;
}

TextureUuidSource& textureUuidSource() {
    // A function-local static is set up on first use, whatever the start-up order. It is returned
    // by reference so that setTextureUuidSource can assign through it.
    static TextureUuidSource source = &systemTextureUuid;
    return source;
}

} // namespace

void setTextureUuidSource(TextureUuidSource source) {
    // The replacement applies to the whole process until the next call, so a test should pass null
    // when it is done.
    textureUuidSource() = source ? source : &systemTextureUuid;
}

IString newCustomTextureName() {
    IString name;
    // A source that reports success but leaves the text empty counts as failed, otherwise the name
    // would be a bare ".tif".
    if (!textureUuidSource()(name) || name.isEmpty())
        return IString(u"DIY.tif");
    name.append(u".tif");
    return name;
}
