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

// A name without folders: anything else could reach outside the folders.
bool isBareTextureName(const IString& name) {
    return !name.isEmpty() && name.find(u'/') == IString::npos &&
           name.find(u'\\') == IString::npos && name != IString(u".") && name != IString(u"..");
}

// The first channel of the picture, whatever its channels, as a picture of
// its own.
ilImageRef firstChannelOf(ilImage* image) {
    image->validate();
    const int32_t width = image->getWidth();
    const int32_t height = image->getHeight();
    if (width <= 0 || height <= 0)
        return ilImageRef();
    auto* shape = new ilDKMemoryImg(ilSize(width, height, 1, 1), DataType::UChar,
                                    DimensionOrder::Interleaved);
    ilImageRef held(shape);
    shape->validate(); // makes the pixel buffer
    auto* pixels = static_cast<uint8_t*>(shape->getBuffer());
    const PixelLayout one(DataType::UChar, DimensionOrder::Interleaved, 1);
    if (!pixels ||
        image->readRegion(0, 0, 0, width, height, 1, pixels, 0, 0, 0, width, height, 1, &one) != 0)
        return ilImageRef();
    return held;
}

// The last texture made into a paint source, kept so that every stroke of a
// replay does not read the file again.
struct TextureSourceCache {
    IString path;
    ResourceRef<ImagePaintObj> source;
};

TextureSourceCache& textureSourceCache() {
    static TextureSourceCache cache;
    return cache;
}

IString textureFilePath(const IString& name) {
    TpCustomBrushManager* folders = TpCustomBrushManager::instance();
    if (!folders || !isBareTextureName(name))
        return IString();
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
    const IString path = textureFilePath(parameters.customBrushName);
    if (path.isEmpty())
        return;
    const bool shape = parameters.customBrushType.compareNoCase(IString(u"shape")) == 0;
    TextureSourceCache& cache = textureSourceCache();
    IString key = path;
    key.append(shape ? u"#shape" : u"#colour");
    if (cache.path != key || !cache.source.get()) {
        const ilImageRef picture = loadBrushTexture(parameters.customBrushName);
        if (!picture)
            return;
        const ilImageRef source = shape ? firstChannelOf(picture.get()) : picture;
        if (!source)
            return;
        cache.source = ResourceRef<ImagePaintObj>(new ImagePaintObj(source.get()));
        cache.path = key;
    }
    if (shape)
        paint.setSource1(cache.source.get());
    else
        paint.setSource2(cache.source.get());
}

void setBrushTextureSource(PaintParams& paint, ilImage* image, const IString& type) {
    if (!image)
        return;
    if (type.compareNoCase(IString(u"shape")) != 0) {
        paint.setSource2(ResourceRef<ImagePaintObj>(new ImagePaintObj(image)).get());
        return;
    }
    const ilImageRef shape = firstChannelOf(image);
    if (shape)
        paint.setSource1(ResourceRef<ImagePaintObj>(new ImagePaintObj(shape.get())).get());
}
