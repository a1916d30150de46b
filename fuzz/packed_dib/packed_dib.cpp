// The packed-DIB validator over any block, as a clipboard or a peer hands
// it over. Properties: an accepted block's layout lies inside it and its
// rows decode; compressed rows stay within the image limits; the image
// conversion decodes every accepted block that the decode limit allows,
// and never anything the validator refuses.
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/GDI/PackedDib.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/Imaging/ImagingTestHooks.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint64_t kPackedDibLimit = uint64_t(64) << 20;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platImagingSetPixelByteLimit(kPackedDibLimit);
    KT_FUZZ_CHECK(gdiplusStartup() == Gdiplus::Ok);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that a read past the block is caught.
    std::vector<uint8_t> block(data, data + size);
    PackedDibLayout layout;
    const DibCheck check = platCheckPackedDib(block.data(), block.size(), &layout);
    if (check == DibCheck::Ok) {
        KT_FUZZ_CHECK(layout.width > 0 && layout.height > 0);
        KT_FUZZ_CHECK(layout.bitsOffset <= size && layout.pixelBytes <= size - layout.bitsOffset);
        KT_FUZZ_CHECK(
            layout.colorTableOffset + uint64_t(layout.colorCount) * layout.colorEntrySize <= size);
        const bool compressed = layout.compression == BI_RLE8 || layout.compression == BI_RLE4;
        if (compressed)
            KT_FUZZ_CHECK(layout.width <= kDibMaxSide && layout.height <= kDibMaxSide &&
                          int64_t(layout.width) * layout.height <= kDibMaxPixels &&
                          layout.pixelBytes > 0);
        const uint64_t bytes = uint64_t(layout.width) * uint64_t(layout.height) * 4;
        if (bytes <= kPackedDibLimit) {
            std::vector<uint8_t> pixels(bytes);
            KT_FUZZ_CHECK(
                platReadDibPixels(block.data(), block.size(), layout, pixels.data(), nullptr));
        }
    }
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    KT_FUZZ_CHECK(global);
    if (size)
        std::memcpy(GlobalLock(global), data, size);
    GlobalUnlock(global);
    DibCheck why = DibCheck::Ok;
    ilImageRef image = ilImageFromHDIB(size ? global : nullptr, &why);
    GlobalFree(global);
    if (check != DibCheck::Ok || !size) {
        KT_FUZZ_CHECK(!image);
        return 0;
    }
    KT_FUZZ_CHECK(why == DibCheck::Ok);
    if (uint64_t(layout.width) * uint64_t(layout.height) * 4 <= kPackedDibLimit) {
        KT_FUZZ_CHECK(image);
        image->validate();
        KT_FUZZ_CHECK(image->sizeX == layout.width && image->sizeY == layout.height);
    }
    return 0;
}
