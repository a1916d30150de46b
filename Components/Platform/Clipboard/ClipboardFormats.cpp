/*
 * Converts pictures between encoded files, packed DIBs and PNG, and translates MIME targets into
 * clipboard formats. Encoded input is decoded into a bitmap through a memory stream, while a
 * packed DIB must pass platCheckPackedDib before its pixels are touched. From there a bitmap is
 * either flattened into a 32-bit DIB or handed to the shared PNG encoder. Failures come back as
 * false or null, and inputs above kPlatClipboardMaxBytes are refused before any work.
 */
#include "Components/Platform/Clipboard/ClipboardFormats.h"

#include "Components/Platform/Clipboard/Clipboard.h"
#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/GDI/PackedDib.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/GlobalMemory/HGlobalStream.h"
#include "Components/Platform/Imaging/Gdiplus.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Written byte by byte, so the result is little-endian on any host and `p` needs no alignment.
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The bytes decoded by the codec service, through a stream over a copy.
std::unique_ptr<Gdiplus::Bitmap> decode(const uint8_t* bytes, size_t size) {
    if (!bytes || size == 0 || size > kPlatClipboardMaxBytes)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    void* p = block ? GlobalLock(block) : nullptr;
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, bytes, size);
    GlobalUnlock(block);
    IStream* stream = nullptr;
    // TRUE makes the stream own the block, which goes with the last reference. Only when creation
    // fails is the block still ours to free.
    if (CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK) {
        GlobalFree(block);
        return nullptr;
    }
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromStream(stream, FALSE));
    stream->Release();
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok || bitmap->GetWidth() == 0 ||
        bitmap->GetHeight() == 0)
        return nullptr;
    return bitmap;
}

bool encodePng(Gdiplus::Bitmap& bitmap, std::vector<uint8_t>* png) {
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || count == 0)
        return false;
    // `pngCodec` will point into this buffer, so it has to live until Save has read the Clsid.
    std::vector<uint8_t> storage(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(storage.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok)
        return false;
    const Gdiplus::ImageCodecInfo* pngCodec = nullptr;
    for (UINT i = 0; i < count; ++i)
        if (codecs[i].MimeType && std::u16string_view(codecs[i].MimeType) == u"image/png")
            pngCodec = &codecs[i];
    if (!pngCodec)
        return false;
    IStream* stream = nullptr;
    // FALSE keeps the block alive after the stream's release, so that its bytes can be read; this
    // function frees it at the end.
    if (CreateStreamOnHGlobal(nullptr, FALSE, &stream) != S_OK)
        return false;
    const bool saved = bitmap.Save(stream, &pngCodec->Clsid) == Gdiplus::Ok;
    HGLOBAL block = nullptr;
    GetHGlobalFromStream(stream, &block);
    ULARGE_INTEGER end{};
    LARGE_INTEGER zero{};
    // A seek by zero reports the position after saving, taken as the PNG's length because the
    // block may be larger than what was written. It has to come before the release.
    const bool sized = stream->Seek(zero, STREAM_SEEK_CUR, &end) == S_OK;
    stream->Release();
    const auto* p = block ? static_cast<const uint8_t*>(GlobalLock(block)) : nullptr;
    if (saved && sized && p)
        png->assign(p, p + end.QuadPart);
    if (p)
        GlobalUnlock(block);
    GlobalFree(block);
    return saved && sized && p;
}

// A bitmap of a packed DIB's pixels (checked first).
std::unique_ptr<Gdiplus::Bitmap> bitmapOfDib(const uint8_t* dib, size_t size) {
    PackedDibLayout layout;
    if (!dib || size > kPlatClipboardMaxBytes ||
        platCheckPackedDib(dib, size, &layout) != DibCheck::Ok)
        return nullptr;
    // The call receives pointers but no size, so the check above is what keeps it within the
    // buffer. The cast only satisfies the parameter type; the pixels start at `bitsOffset`.
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromBITMAPINFO(
        reinterpret_cast<const BITMAPINFO*>(dib), const_cast<uint8_t*>(dib + layout.bitsOffset)));
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    return bitmap;
}

} // namespace

bool platBmpFileFromPackedDib(const uint8_t* dib, size_t size, std::vector<uint8_t>* file) {
    PackedDibLayout layout;
    if (!dib || size > kPlatClipboardMaxBytes ||
        platCheckPackedDib(dib, size, &layout) != DibCheck::Ok)
        return false;
    // Bytes after the pixels are left out. With a 40-byte header, no colour table and 16 pixel
    // bytes, the file is 70 bytes long and its pixels start at 54.
    const size_t used = layout.bitsOffset + layout.pixelBytes;
    file->assign(14, 0);
    file->at(0) = 'B';
    file->at(1) = 'M';
    put32(file->data() + 2, uint32_t(14 + used));
    put32(file->data() + 10, uint32_t(14 + layout.bitsOffset));
    file->insert(file->end(), dib, dib + used);
    return true;
}

bool platPackedDibFromPicture(const uint8_t* bytes, size_t size, std::vector<uint8_t>* dib) {
    std::unique_ptr<Gdiplus::Bitmap> bitmap = decode(bytes, size);
    if (!bitmap)
        return false;
    const int width = int(bitmap->GetWidth()), height = int(bitmap->GetHeight());
    Gdiplus::Rect rect(0, 0, width, height);
    Gdiplus::BitmapData data;
    if (bitmap->LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) !=
        Gdiplus::Ok)
        return false;
    // Rows of four-byte pixels need no padding, so a 2 by 2 picture takes 40 + 16 bytes. The zero
    // fill also sets the header fields not written below, among them the compression, where 0
    // means uncompressed.
    dib->assign(sizeof(BITMAPINFOHEADER) + size_t(width) * size_t(height) * 4, 0);
    uint8_t* h = dib->data();
    put32(h, 40);
    put32(h + 4, uint32_t(width));
    put32(h + 8, uint32_t(height)); // bottom-up
    put16(h + 12, 1);
    put16(h + 14, 32);
    uint8_t* bits = h + sizeof(BITMAPINFOHEADER);
    for (int y = 0; y < height; ++y) {
        const auto* from = static_cast<const uint8_t*>(data.Scan0) + ptrdiff_t(y) * data.Stride;
        // The positive height means the last row is stored first: in a picture three rows high,
        // row 0 is written to place 2.
        uint8_t* to = bits + size_t(height - 1 - y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x, from += 4, to += 4) {
            // Straight colour over white: c * a + 255 * (255 - a), rounded.
            const uint32_t a = from[3];
            // Adding 127 rounds to nearest: black at alpha 128 gives (0 + 32385 + 127) / 255 =
            // 127. Alpha 0 gives 255 whatever the colour, and no result exceeds 255.
            for (int c = 0; c < 3; ++c)
                to[c] = uint8_t((from[c] * a + 255u * (255u - a) + 127u) / 255u);
            // The transparency is already blended into the colour, so the pixel is stored as
            // opaque.
            to[3] = 255;
        }
    }
    bitmap->UnlockBits(&data);
    return true;
}

// `png` is written only on success; after a failed decode or encode it keeps its former contents.
bool platPngFromPicture(const uint8_t* bytes, size_t size, std::vector<uint8_t>* png) {
    std::unique_ptr<Gdiplus::Bitmap> bitmap = decode(bytes, size);
    return bitmap && encodePng(*bitmap, png);
}

bool platPngFromPackedDib(const uint8_t* dib, size_t size, std::vector<uint8_t>* png) {
    std::unique_ptr<Gdiplus::Bitmap> bitmap = bitmapOfDib(dib, size);
    return bitmap && encodePng(*bitmap, png);
}

std::vector<unsigned> platClipboardFormatsOfTargets(const std::vector<std::string>& targets) {
    const auto has = [&targets](const char* type) {
        return std::find(targets.begin(), targets.end(), type) != targets.end();
    };
    std::vector<unsigned> formats;
    if (has("image/tiff"))
        formats.push_back(CF_TIFF);
    // Either type is enough, and CF_DIB is listed once even if both are offered. The types must
    // agree with those fetchFormat in Clipboard.cpp asks for, or a format would be announced that
    // cannot be fetched.
    if (has("image/bmp") || has("image/png"))
        formats.push_back(CF_DIB);
    return formats;
}
