// A brush texture from the user's texture folder, over outside input (a
// texture arrives with a brush set or a copied file): read by its name
// through the image file service, then made the paint source of a "shape"
// texture (its first channel) and of a colour texture. The first byte
// picks the file's extension, the rest is the file. Properties: a texture
// that reads is within the document limits, and its first channel is a
// one-channel picture of the same size.
#include "Application/BrushTool/TpBrushTextureSource.h"
#include "Application/FileIO/ktImageFileManager.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"
#include "Components/Platform/Imaging/ImagingTestHooks.h"
#include "fuzz/fileio_support/FileIOFuzz.h"

#include <string>

namespace {

// Both texture folders are the harness's scratch folder.
class BrushTextureFuzzFolders : public TpCustomBrushManager {
public:
    BrushTextureFuzzFolders() : TpCustomBrushManager(ktString::IString()) { publish(this); }
    ktString::IString installedTextureFolder() override { return folder(); }
    ktString::IString customBrushFolder() override { return folder(); }
    ktString::IString userTextureFolder() override { return folder(); }
    void setCustomBrushFolder(const ktString::IString&) override {}

private:
    static ktString::IString folder() {
        return ktString::IString(ktFuzz::scratchFolder().c_str(), ktString::UTF8);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fileioFuzz::useSmallLimits();
    platImagingSetPixelByteLimit(uint64_t(16) << 20);
    KT_FUZZ_CHECK(gdiplusStartup() == Gdiplus::Ok);
    thePaintManager().setUndoSuspended(true);
    (void)ktImageFileManager::instance();
    static BrushTextureFuzzFolders folders;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const brushTextureExtensions[] = {".tif", ".png", ".bmp", ".jpg", ".gif"};
    if (size == 0)
        return 0;
    const std::string name = std::string("texture") + brushTextureExtensions[data[0] % 5];
    (void)fileioFuzz::inputFile(name.c_str(), data + 1, size - 1);

    const ilImageRef texture = loadBrushTexture(ktString::IString(name.c_str(), ktString::UTF8));
    if (!texture)
        return 0;
    ilImage* picture = texture.get();
    picture->validate();
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    KT_FUZZ_CHECK(picture->getWidth() > 0 && picture->getHeight() > 0);
    KT_FUZZ_CHECK(limits.fits(picture->getWidth(), picture->getHeight()));

    const ilImageRef shape = firstChannelOf(picture);
    KT_FUZZ_CHECK(shape);
    shape->validate();
    KT_FUZZ_CHECK(shape->getWidth() == picture->getWidth() &&
                  shape->getHeight() == picture->getHeight() && shape->channels == 1);

    PaintParams paint;
    setBrushTextureSource(paint, picture, ktString::IString(u"shape"));
    setBrushTextureSource(paint, picture, ktString::IString(u"paper"));
    return 0;
}
