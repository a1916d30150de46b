// Every image decoder of the codec service (BMP, PNG, JPEG, GIF, TIFF, by
// the first bytes) over any bytes. Properties: a decoded image has a size
// within the decode limit and its pixels can be read; encoded as PNG and
// decoded again they come back unchanged (up to a megapixel).
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/GlobalMemory/HGlobalStream.h"
#include "Components/Platform/Imaging/ImagingTestHooks.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint64_t kImageDecodeLimit = uint64_t(64) << 20;
constexpr size_t kImageDecodeRoundTripBytes = size_t(4) << 20;
CLSID pngEncoder;

HGLOBAL blockOf(const void* data, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size ? size : 1);
    KT_FUZZ_CHECK(block);
    if (size)
        std::memcpy(GlobalLock(block), data, size);
    GlobalUnlock(block);
    return block;
}

// The pixels as straight 32-bit ARGB, top row first; empty when the bitmap
// did not decode.
std::vector<uint8_t> pixelsOf(Gdiplus::Bitmap* bitmap, int* width, int* height) {
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok)
        return {};
    *width = int(bitmap->GetWidth());
    *height = int(bitmap->GetHeight());
    KT_FUZZ_CHECK(*width > 0 && *height > 0);
    KT_FUZZ_CHECK(uint64_t(*width) * uint64_t(*height) * 4 <= kImageDecodeLimit);
    Gdiplus::Rect rect(0, 0, *width, *height);
    Gdiplus::BitmapData locked;
    KT_FUZZ_CHECK(bitmap->LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB,
                                   &locked) == Gdiplus::Ok);
    std::vector<uint8_t> out(size_t(*width) * size_t(*height) * 4);
    for (int y = 0; y < *height; ++y)
        std::memcpy(out.data() + size_t(y) * size_t(*width) * 4,
                    static_cast<const uint8_t*>(locked.Scan0) + ptrdiff_t(y) * locked.Stride,
                    size_t(*width) * 4);
    bitmap->UnlockBits(&locked);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platImagingSetPixelByteLimit(kImageDecodeLimit);
    KT_FUZZ_CHECK(gdiplusStartup() == Gdiplus::Ok);
    KT_FUZZ_CHECK(encoderClsidForMimeType(u"image/png", pngEncoder) >= 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HGLOBAL block = blockOf(data, size);
    std::unique_ptr<Gdiplus::Bitmap> bitmap(gdiplusBitmapFromHGlobal(block));
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = pixelsOf(bitmap.get(), &width, &height);
    bitmap.reset();
    GlobalFree(block);
    if (pixels.empty())
        return 0;

    // Through PNG and back: nothing changes. Checked up to a megapixel: a
    // few bytes may declare a large, mostly empty picture (a GIF's logical
    // screen), whose decoding is cheap but whose encoding is the encoder's
    // cost, not the decoder's under test.
    if (pixels.size() > kImageDecodeRoundTripBytes)
        return 0;
    Gdiplus::Bitmap copy(width, height, width * 4, PixelFormat32bppARGB,
                         const_cast<uint8_t*>(pixels.data()));
    IStream* stream = nullptr;
    KT_FUZZ_CHECK(SUCCEEDED(CreateStreamOnHGlobal(nullptr, FALSE, &stream)));
    KT_FUZZ_CHECK(copy.Save(stream, &pngEncoder) == Gdiplus::Ok);
    HGLOBAL png = nullptr;
    GetHGlobalFromStream(stream, &png);
    stream->Release();
    std::unique_ptr<Gdiplus::Bitmap> back(gdiplusBitmapFromHGlobal(png));
    int w2 = 0, h2 = 0;
    const std::vector<uint8_t> again = pixelsOf(back.get(), &w2, &h2);
    back.reset();
    GlobalFree(png);
    KT_FUZZ_CHECK(w2 == width && h2 == height);
    // A fully transparent pixel keeps no colour through PNG's straight alpha
    // only when the colour was stored; compare colours where alpha is not 0.
    for (size_t i = 0; i < pixels.size(); i += 4) {
        KT_FUZZ_CHECK(again[i + 3] == pixels[i + 3]);
        if (pixels[i + 3] != 0)
            KT_FUZZ_CHECK(std::memcmp(&again[i], &pixels[i], 3) == 0);
    }
    return 0;
}
