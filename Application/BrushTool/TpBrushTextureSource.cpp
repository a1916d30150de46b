/*
 * Turns a brush's texture name, or a picture already in memory, into the paint source its stamps
 * use. A name is resolved to a path in one of two folders, read as a picture, wrapped in an
 * ImagePaintObj and put in source 1 or 2 of the PaintParams. That result stays in a static
 * one-entry cache; a picture passed in directly bypasses it. A failed step returns before the
 * PaintParams are touched, so a source set earlier stays there unless the caller has cleared it.
 */
#include "Application/BrushTool/TpBrushTextureSource.h"

#include "Application/FileIO/ktImageFileManager.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Values/TpBrushParameters.h"
#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/Resource.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"

using ktString::IString;

namespace {

// The last texture made into a paint source, by its name and type, kept so
// that every stroke of a replay neither reads the file again nor looks for
// it on the disk.
struct TextureSourceCache {
    IString name;
    // Part of the key beside the name, because one file gives a different source as a shape than
    // as a colour texture.
    bool shape = false;
    // Null until a texture has first been loaded with success; the reference keeps the object
    // alive between strokes.
    ResourceRef<ImagePaintObj> source;
};

TextureSourceCache& textureSourceCache() {
    static TextureSourceCache cache;
    return cache;
}

bool isShapeTextureType(const IString& type) {
    return type.compareNoCase(IString(u"shape")) == 0;
}

// A shape texture shapes the stamp with its first channel (the paint's
// first source); any other paints its colours (the second source).
ResourceRef<ImagePaintObj> textureSourceOf(ilImage* picture, bool shape) {
    // Declared outside the block so that the one-channel image is still alive when the raw pointer
    // in `picture` is handed to ImagePaintObj below.
    ilImageRef firstChannel;
    if (shape) {
        firstChannel = firstChannelOf(picture);
        if (!firstChannel)
            return ResourceRef<ImagePaintObj>();
        picture = firstChannel.get();
    }
    return ResourceRef<ImagePaintObj>(new ImagePaintObj(picture));
}

void useTextureSource(PaintParams& paint, ImagePaintObj* source, bool shape) {
    if (shape)
        paint.setSource1(source);
    else
        paint.setSource2(source);
}

IString textureFilePath(const IString& name) {
    TpCustomBrushManager* folders = TpCustomBrushManager::instance();
    // The name is checked before a path is built from it; the empty path returned here counts as a
    // missing texture in `loadBrushTexture`.
    if (!folders || !ktOS::isBareFileName(name))
        return IString();
    // The order decides between equal names: an installed texture hides a user texture of the same
    // name.
    for (const IString& folder :
         {folders->installedTextureFolder(), folders->userTextureFolder()}) {
        if (folder.isEmpty())
            continue;
        const IString path = ktOS::joinPath(folder, name);
        if (ktOS::exists(path.asWChar()))
            return path;
    }
    return IString();
}

} // namespace

ilImageRef firstChannelOf(ilImage* image) {
    image->validate();
    const int32_t width = image->getWidth();
    const int32_t height = image->getHeight();
    if (width <= 0 || height <= 0)
        return ilImageRef();
    auto* shape = new ilDKMemoryImg(ilSize(width, height, 1, 1), DataType::UChar,
                                    DimensionOrder::Interleaved);
    // Holds the new image from here on, so that the early return below releases it.
    ilImageRef held(shape);
    shape->validate(); // makes the pixel buffer
    auto* pixels = static_cast<uint8_t*>(shape->getBuffer());
    const PixelLayout one(DataType::UChar, DimensionOrder::Interleaved, 1);
    // A result of 0 is success; otherwise the image is dropped, so a partly filled shape does not
    // reach a stamp.
    if (!pixels ||
        image->readRegion(0, 0, 0, width, height, 1, pixels, 0, 0, 0, width, height, 1, &one) != 0)
        return ilImageRef();
    return held;
}

ilImageRef loadBrushTexture(const IString& name) {
    const IString path = textureFilePath(name);
    ilImageRef image;
    if (path.isEmpty())
        return image;
    ktString::CString format;
    ktImageFileManager::instance()->readImage(image, path, format, nullptr);
    return image;
}

void setBrushTextureSource(const TpBrushParameters& parameters, PaintParams& paint) {
    const IString& name = parameters.customBrushName;
    const bool shape = isShapeTextureType(parameters.customBrushType);
    TextureSourceCache& cache = textureSourceCache();
    // Replaying a hundred strokes with one brush loads the texture at the first stroke and reuses
    // the source for the other ninety-nine.
    if (!cache.source.get() || cache.shape != shape || cache.name != name) {
        const ilImageRef picture = loadBrushTexture(name);
        if (!picture)
            return;
        ResourceRef<ImagePaintObj> source = textureSourceOf(picture.get(), shape);
        if (!source.get())
            return;
        // Stored after both steps have succeeded: a failed load leaves the former entry whole, and
        // the failing name is tried again at the next call.
        cache.source = source;
        cache.name = name;
        cache.shape = shape;
    }
    useTextureSource(paint, cache.source.get(), shape);
}

void setBrushTextureSource(PaintParams& paint, ilImage* image, const IString& type) {
    if (!image)
        return;
    const bool shape = isShapeTextureType(type);
    const ResourceRef<ImagePaintObj> source = textureSourceOf(image, shape);
    if (source.get())
        useTextureSource(paint, source.get(), shape);
}
