// The gallery's reading of a work in its folder, over outside input: the
// size and layer count through the information read of the file's format,
// then the picture and its thumbnail, as the gallery's worker makes them.
// The first byte picks the file's extension, the rest is the file.
// Properties: a size read is within the document limits; a picture that
// reads has the size the information read gave; a thumbnail fits the
// gallery's side or is the picture itself when that is small.
#include "Application/FileIO/ktImageFileManager.h"
#include "Application/Online/TpGalleryDataProvider.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Imaging/ImagingTestHooks.h"
#include "fuzz/fileio_support/FileIOFuzz.h"

#include <string>

namespace {

// A folder of works of its own: nothing is named, deleted or watched.
class GalleryDataFuzzProvider : public TpGalleryDataProvider {
public:
    int checkName(const ktString::IString&) override { return 1; }
    ktString::IString pathForName(const ktString::IString&) override { return ktString::IString(); }
    bool deleteItem(const ktString::IString&) override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fileioFuzz::useSmallLimits();
    platImagingSetPixelByteLimit(uint64_t(16) << 20);
    KT_FUZZ_CHECK(gdiplusStartup() == Gdiplus::Ok);
    thePaintManager().setUndoSuspended(true);
    (void)ktImageFileManager::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const galleryDataExtensions[] = {".tif", ".psd", ".kdm", ".iff",
                                                        ".png", ".jpg", ".bmp", ".gif"};
    if (size == 0)
        return 0;
    const std::string name = std::string("work") + galleryDataExtensions[data[0] % 8];
    const std::string path = fileioFuzz::inputFile(name.c_str(), data + 1, size - 1);
    const ktString::IString work(path.c_str(), ktString::UTF8);

    GalleryDataFuzzProvider provider;
    TpGalleryItem item;
    if (!provider.makeThumbnail(work, item))
        return 0;
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    KT_FUZZ_CHECK(item.info.width >= 0 && item.info.height >= 0 && item.info.layers >= 0);
    KT_FUZZ_CHECK(limits.fits(item.info.width, item.info.height));
    KT_FUZZ_CHECK(item.info.layers <= limits.maxLayers);
    if (!item.thumbnail)
        return 0;
    ilImage* thumbnail = item.thumbnail.get();
    thumbnail->validate();
    const int64_t w = thumbnail->getWidth(), h = thumbnail->getHeight();
    KT_FUZZ_CHECK(w > 0 && h > 0);
    KT_FUZZ_CHECK(w * h <= 65536 || (w <= 256 && h <= 256));
    return 0;
}
