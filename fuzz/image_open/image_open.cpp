// The program's open of a plain picture file (PNG, JPEG, BMP, GIF, TIFF)
// over outside input, as File > Open or a name on the command line does:
// the file is loaded into a fresh layer stack of the paint manager by the
// image file manager. The first byte picks the file's extension (which
// only orders the readers asked), the rest is the file. Properties: a
// load that fails says why, gives no picture and leaves the stack without
// layers; a load that reads gives a picture within the document limits
// and at least one layer, and the stack is removed again whole.
#include "Application/FileIO/ktImageFileManager.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/Platform/Imaging/ImagingTestHooks.h"
#include "fuzz/fileio_support/FileIOFuzz.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fileioFuzz::useSmallLimits();
    platImagingSetPixelByteLimit(uint64_t(16) << 20);
    KT_FUZZ_CHECK(gdiplusStartup() == Gdiplus::Ok);
    PaintManager& manager = thePaintManager();
    manager.setUndoSuspended(true);
    (void)ktImageFileManager::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const extensions[] = {".png", ".jpg", ".bmp", ".gif", ".tif"};
    if (size == 0)
        return 0;
    const std::string name = std::string("input") + extensions[data[0] % 5];
    const std::string path = fileioFuzz::inputFile(name.c_str(), data + 1, size - 1);

    PaintManager& manager = thePaintManager();
    const int32_t handle = manager.createStack(nullptr);
    KT_FUZZ_CHECK(handle >= 0);
    KT_FUZZ_CHECK(manager.getStack(handle)->getLayerCount() == 0);
    ktImageFileManager* files = ktImageFileManager::instance();
    ilImageRef picture;
    ImageFileInfo info;
    bool readOnly = false;
    (void)files->load(picture, ktString::IString(path.c_str(), ktString::UTF8), handle,
                      ktString::CString(), readOnly, &info, nullptr);
    LayerStack* stack = manager.getStack(handle);
    KT_FUZZ_CHECK(stack);
    if (!picture) {
        KT_FUZZ_CHECK(!files->lastError().isEmpty());
        KT_FUZZ_CHECK(stack->getLayerCount() == 0);
    } else {
        const ktDocumentLimits& limits = ktDocumentLimits::current();
        picture->validate();
        KT_FUZZ_CHECK(picture->getWidth() > 0 && picture->getHeight() > 0);
        KT_FUZZ_CHECK(picture->getWidth() <= limits.maxSide &&
                      picture->getHeight() <= limits.maxSide);
        KT_FUZZ_CHECK(picture->channels == 4);
        KT_FUZZ_CHECK(stack->getLayerCount() >= 1);
    }
    picture.reset();
    manager.deleteStack(handle);
    KT_FUZZ_CHECK(!manager.isValidStack(handle));
    return 0;
}
