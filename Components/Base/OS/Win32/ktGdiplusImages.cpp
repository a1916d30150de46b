/*
 * Moves pixels between GDI+ bitmaps and 4-byte-per-pixel paint-core images, and wraps those
 * conversions for resources, files and the two clipboard formats. Decoding ends in
 * loadImageWithGdiplus, whichever source the bitmap came from; encoding starts from rgbaMemory,
 * which decides whether an image can be copied at all. GDI+ must be started before any conversion
 * and its objects deleted before the last shutdown. Memory blocks given to a decoder stay the
 * caller's and have to outlive the bitmap reading them, while blocks, bitmaps and handles returned
 * from here pass to the caller.
 */
#include "Components/Base/OS/Win32/ktGdiplusImages.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "Components/Base/OS/BridgeClient.h"
#include "Components/Base/OS/BridgeRecord.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"
#include "Components/PaintCore/Stores/ilOXRImage.h"
#include "Components/Platform/Clipboard/Clipboard.h"
#include "Components/Platform/GDI/DibSection.h"
#include "Components/Platform/GlobalMemory/HGlobalStream.h"
#include "Components/Platform/Resources/Resources.h"

using ktString::CString;
using ktString::IString;

namespace {

// Successful starts not yet matched by a shutdown; gToken is meaningful only while this is above
// 0.
std::atomic<int> gStartCount{0};
ULONG_PTR gToken = 0;

// The pixel memory of an 8-bit, 4-channel, interleaved in-memory image with
// its size; null for any other image (its rows could not be read as 4-byte
// pixels).
unsigned char* rgbaMemory(ilImage* image, int32_t* width, int32_t* height) {
    auto* memory = dynamic_cast<ilMemoryImg*>(image);
    // validate() runs before the size, type and order fields are read. The two outputs are written
    // only once the layout has been accepted, so callers preset them to 0 and test the pointer
    // first.
    if (!memory || memory->validate() != 0)
        return nullptr;
    if (memory->channels != 4 || memory->dataType != DataType::UChar ||
        memory->order != DimensionOrder::Interleaved || memory->sizeZ != 1)
        return nullptr;
    *width = memory->sizeX;
    *height = memory->sizeY;
    return static_cast<unsigned char*>(memory->getBuffer());
}

// A new 8-bit, 4-channel interleaved image and its pixel memory.
ilImageRef newRgbaImage(int32_t width, int32_t height, unsigned char** pixels) {
    ilImageRef image(new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                       DimensionOrder::Interleaved));
    int32_t w = 0, h = 0;
    *pixels = rgbaMemory(image.get(), &w, &h);
    // Image and pixel pointer succeed or fail together: a caller never gets an image whose memory
    // it cannot write.
    if (!*pixels)
        image.reset();
    return image;
}

// Writes byte by byte, so neither the host's byte order nor the alignment of p matters. 40 becomes
// 28 00 00 00 in hex.
void storeLe32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void storeLe16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// The 40-byte header of the packed DIBs made here.
void writeInfoHeader(unsigned char* p, int32_t width, int32_t height, uint16_t bits) {
    // Clearing first leaves the image size, resolution and palette counts 0; a size of 0 is
    // permitted for BI_RGB.
    std::memset(p, 0, sizeof(BITMAPINFOHEADER));
    storeLe32(p, sizeof(BITMAPINFOHEADER));
    storeLe32(p + 4, static_cast<uint32_t>(width));
    storeLe32(p + 8, static_cast<uint32_t>(height));
    storeLe16(p + 12, 1);
    storeLe16(p + 14, bits);
    storeLe32(p + 16, BI_RGB);
}

} // namespace

// A failed start leaves the count at 0, so the next call tries again and no shutdown is owed for
// it. Every call that returned Ok needs one gdiplusShutdown.
Gdiplus::Status gdiplusStartup() {
    if (gStartCount.load() == 0) {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::Status status = Gdiplus::GdiplusStartup(&gToken, &input, nullptr);
        if (status != Gdiplus::Ok)
            return status;
    }
    ++gStartCount;
    return Gdiplus::Ok;
}

void gdiplusShutdown() {
    // The test for a positive count keeps a surplus call from driving it below 0, which would make
    // later starts and stops disagree.
    if (gStartCount.load() > 0 && --gStartCount == 0)
        Gdiplus::GdiplusShutdown(gToken);
}

namespace {

// A new bitmap of the format holding the image's bytes, written through a
// lock of `lockFormat` (the form the bytes are in), rows reversed.
Gdiplus::Bitmap* bitmapOfImage(ilImage* image, Gdiplus::PixelFormat bitmapFormat,
                               Gdiplus::PixelFormat lockFormat) {
    int32_t width = 0, height = 0;
    const unsigned char* pixels = image ? rgbaMemory(image, &width, &height) : nullptr;
    if (!pixels || width < 1 || height < 1)
        return nullptr;
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, bitmapFormat);
    if (bitmap->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    Gdiplus::Rect rect(0, 0, width, height);
    Gdiplus::BitmapData data;
    if (bitmap->LockBits(&rect, Gdiplus::ImageLockModeWrite, lockFormat, &data) != Gdiplus::Ok)
        return nullptr;
    const size_t rowBytes = size_t(width) * 4;
    auto* top = static_cast<unsigned char*>(data.Scan0);
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(top + ptrdiff_t(height - 1 - y) * data.Stride, pixels + size_t(y) * rowBytes,
                    rowBytes);
    bitmap->UnlockBits(&data);
    return bitmap.release();
}

} // namespace

// The bitmap itself holds straight alpha in both cases; `premultiplied` only describes the bytes
// in the image.
Gdiplus::Bitmap* ilImageToGdiplusBitmap(ilImage* image, bool premultiplied) {
    return bitmapOfImage(image, PixelFormat32bppARGB,
                         premultiplied ? PixelFormat32bppPARGB : PixelFormat32bppARGB);
}

// A bitmap created in memory reports GDI+'s separate memory-bitmap format, not ImageFormatBMP, and
// so yields the empty string.
IString gdiplusFormatName(Gdiplus::Image* image) {
    GUID raw;
    if (!image || image->GetRawFormat(&raw) != Gdiplus::Ok)
        return IString();
    if (raw == Gdiplus::ImageFormatBMP)
        return IString(u"BMP");
    if (raw == Gdiplus::ImageFormatJPEG)
        return IString(u"JPEG");
    if (raw == Gdiplus::ImageFormatPNG)
        return IString(u"PNG");
    if (raw == Gdiplus::ImageFormatGIF)
        return IString(u"GIF");
    if (raw == Gdiplus::ImageFormatTIFF)
        return IString(u"TIFF");
    return IString();
}

// Works in two stages. The first locks the bitmap and copies its rows; the second runs only if
// that stage ended in OutOfMemory or InvalidParameter and there is a path to open again. The
// passed image is neither kept nor deleted.
ilImageRef loadImageWithGdiplus(Gdiplus::Image* image, const IString& path, CString* formatName,
                                BridgeImageInfo* info, bool noBridge, bool premultiplied) {
    if (!image)
        return ilImageRef();
    ilImageRef result;
    Gdiplus::Status status = Gdiplus::Ok;
    const int32_t width = static_cast<int32_t>(image->GetWidth());
    const int32_t height = static_cast<int32_t>(image->GetHeight());
    if (width <= 0 || height <= 0) {
        // How a file that could not be opened shows its error.
        status = image->GetLastStatus();
    } else {
        GUID raw;
        const bool png = image->GetRawFormat(&raw) == Gdiplus::Ok && raw == Gdiplus::ImageFormatPNG;
        // Asking for the premultiplied form in the lock makes GDI+ do the multiplication, so the
        // copy below can move whole rows untouched.
        const Gdiplus::PixelFormat format =
            (premultiplied || png) ? PixelFormat32bppPARGB : PixelFormat32bppARGB;
        auto* bitmap = dynamic_cast<Gdiplus::Bitmap*>(image);
        Gdiplus::Rect rect(0, 0, width, height);
        Gdiplus::BitmapData data;
        // An image that is not a Bitmap, such as a metafile, cannot be locked. It is given
        // InvalidParameter and thus takes the same way to the bridge as a refused lock.
        status = bitmap ? bitmap->LockBits(&rect, Gdiplus::ImageLockModeRead, format, &data)
                        : Gdiplus::InvalidParameter;
        if (status == Gdiplus::Ok) {
            unsigned char* pixels = nullptr;
            result = newRgbaImage(width, height, &pixels);
            // Without pixel memory the copy is skipped but the function goes on, because the lock
            // still has to be released. The status stays Ok, so this case returns null without
            // trying the bridge.
            if (pixels) {
                const size_t rowBytes = size_t(width) * 4;
                const auto* top = static_cast<const unsigned char*>(data.Scan0);
                for (int32_t y = 0; y < height; ++y)
                    std::memcpy(pixels + size_t(y) * rowBytes,
                                top + ptrdiff_t(height - 1 - y) * data.Stride, rowBytes);
            }
            if (formatName)
                *formatName = CString(gdiplusFormatName(image).asChar(ktString::Locale));
            if (info) {
                info->clear();
                info->setResolution(image->GetHorizontalResolution(),
                                    image->GetVerticalResolution());
            }
            bitmap->UnlockBits(&data);
        }
    }

    // Only a file can go to the bridge program: an image from memory (a
    // clipboard block, a resource) has no path to hand over.
    if (!noBridge && !path.isEmpty() &&
        (status == Gdiplus::OutOfMemory || status == Gdiplus::InvalidParameter)) {
        // The name is collected locally so that the caller's formatName changes only when an image
        // really comes back.
        CString bridgeFormat;
        ilImageRef paged = requestOpenImage(path, info, &bridgeFormat);
        if (paged) {
            ImageBox bounds;
            // The size comes from the bounds for an OXR image; any other image must be validated
            // before its size fields are used.
            if (ilOXRImage* oxr = asOXRImage(paged.get())) {
                oxr->getBounds(&bounds);
            } else {
                paged->validate();
                bounds = ImageBox(0, 0, 0, paged->sizeX, paged->sizeY, paged->sizeZ);
            }
            unsigned char* pixels = nullptr;
            result = bounds.nx > 0 && bounds.ny > 0 ? newRgbaImage(bounds.nx, bounds.ny, &pixels)
                                                    : ilImageRef();
            // No row reversal here, unlike the bitmap copy above: source and target are both
            // paint-core images and rows keep their numbers.
            if (result)
                result->copyRegionFrom(0, 0, 0, bounds.nx, bounds.ny, 1, paged.get(), 0, 0, 0,
                                       nullptr, true);
            // The bridge hands PNG pixels premultiplied and every other
            // format straight; the caller gets them as the codec service
            // would have given them.
            if (result && premultiplied && !(bridgeFormat == "PNG")) {
                int32_t w = 0, h = 0;
                // Adding 127 rounds to the nearest value: colour 100 with alpha 127 gives (12700 +
                // 127) / 255 = 50, where plain division would give 49. Only c = 0 to 2 are
                // changed, so the alpha at i + 3 stays valid for all three.
                if (unsigned char* p = rgbaMemory(result.get(), &w, &h))
                    for (size_t i = 0; i < size_t(w) * size_t(h) * 4; i += 4)
                        for (size_t c = 0; c < 3; ++c)
                            p[i + c] =
                                static_cast<unsigned char>((p[i + c] * p[i + 3] + 127) / 255);
            }
            if (result && formatName)
                *formatName = bridgeFormat;
        }
    }
    return result;
}

// The handle is independent of the bitmap, and the caller releases it with DeleteObject.
HBITMAP gdiplusBitmapToHBITMAP(Gdiplus::Bitmap* bitmap) {
    HBITMAP out = nullptr;
    if (!bitmap || bitmap->GetHBITMAP(Gdiplus::Color(0), &out) != Gdiplus::Ok)
        return nullptr;
    return out;
}

// Works in place and leaves no mark on the bitmap, so a second call would darken translucent
// pixels again.
void premultiplyHBITMAP(HBITMAP handle) {
    BITMAP bm;
    // bmBits is set only for a DIB section; a device-dependent bitmap has no memory to address
    // here and is left unchanged.
    if (!handle || GetObjectW(handle, sizeof bm, &bm) != int(sizeof bm) || bm.bmBitsPixel != 32 ||
        !bm.bmBits)
        return;
    auto* p = static_cast<unsigned char*>(bm.bmBits);
    const size_t bytes = size_t(bm.bmWidthBytes) * size_t(bm.bmHeight);
    // The constant lies slightly above 1/255, so truncation cannot lower an opaque pixel: 200 *
    // 255 * scale still gives 200. For colour 100 and alpha 127 the product is about 49.8 and
    // becomes 49, one less than the rounding in loadImageWithGdiplus gives.
    const float scale = 0.003921568859368563f; // 1/255 in single precision
    for (size_t i = 0; i + 3 < bytes; i += 4) {
        const float alpha = p[i + 3];
        for (int c = 0; c < 3; ++c)
            p[i + size_t(c)] = static_cast<unsigned char>(float(p[i + size_t(c)]) * alpha * scale);
    }
}

HGLOBAL loadResourceData(HMODULE module, const char16_t* name, const char16_t* type) {
    HRSRC resource = FindResourceW(module, name, type ? type : u"DATA");
    if (!resource)
        return nullptr;
    const DWORD size = SizeofResource(module, resource);
    // LockResource points into the loaded module, memory that must not be freed or written; hence
    // the copy into a block of its own. An empty resource skips the load and ends as null.
    const void* bytes = size ? LockResource(LoadResource(module, resource)) : nullptr;
    if (!bytes)
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    void* copy = block ? GlobalLock(block) : nullptr;
    if (!copy) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(copy, bytes, size);
    GlobalUnlock(block);
    return block;
}

// FALSE in the stream call leaves the block with the caller. GDI+ may decode late, reading the
// stream when pixels are first needed, so delete the bitmap before freeing the block.
Gdiplus::Bitmap* gdiplusBitmapFromHGlobal(HGLOBAL block) {
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(block, FALSE, &stream)))
        return nullptr;
    auto* bitmap = new (std::nothrow) Gdiplus::Bitmap(stream, FALSE);
    stream->Release(); // the bitmap keeps what it needs
    return bitmap;
}

Gdiplus::Bitmap* loadImageFromResource(const char16_t* name, const char16_t* type, HMODULE module) {
    HGLOBAL block = loadResourceData(module, name, type);
    if (!block)
        return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> source(gdiplusBitmapFromHGlobal(block));
    Gdiplus::Bitmap* result = nullptr;
    if (source && source->GetLastStatus() == Gdiplus::Ok && source->GetWidth() > 0) {
        const INT width = INT(source->GetWidth()), height = INT(source->GetHeight());
        // Drawing into a second bitmap forces the decode now and cuts the tie to the block, which
        // is freed before the result is returned.
        auto copy = std::make_unique<Gdiplus::Bitmap>(width, height, PixelFormat32bppARGB);
        if (copy->GetLastStatus() == Gdiplus::Ok) {
            Gdiplus::Graphics graphics(copy.get());
            // Width and height are passed explicitly because GDI+ would otherwise scale the
            // picture by its stored resolution.
            if (graphics.DrawImage(source.get(), 0, 0, width, height) == Gdiplus::Ok)
                result = copy.release();
        }
    }
    // The source goes first, since its stream still refers to the block freed on the next line.
    source.reset();
    GlobalFree(block);
    return result;
}

HBITMAP loadResourceHBITMAP(const char16_t* name, const char16_t* type, HMODULE module) {
    std::unique_ptr<Gdiplus::Bitmap> bitmap(loadImageFromResource(name, type, module));
    return bitmap ? gdiplusBitmapToHBITMAP(bitmap.get()) : nullptr;
}

ilImageRef loadImageFromResourceAsIlImage(const char16_t* name, const char16_t* type,
                                          HMODULE module) {
    HGLOBAL block = loadResourceData(module, name, type);
    if (!block)
        return ilImageRef();
    std::unique_ptr<Gdiplus::Bitmap> bitmap(gdiplusBitmapFromHGlobal(block));
    // The empty path rules out the bridge even though noBridge is false. A null bitmap is accepted
    // and gives a null image.
    ilImageRef image =
        loadImageWithGdiplus(bitmap.get(), IString(), nullptr, nullptr, false, false);
    bitmap.reset();
    GlobalFree(block);
    return image;
}

namespace {

// The index of the first installed encoder that `matches`, with its CLSID;
// -1 when the list cannot be read or none matches.
template <class Match> int findEncoder(Match matches, CLSID& out) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return -1;
    // `size` is in bytes and exceeds count entries, because the strings the entries point to lie
    // in the same buffer. One allocation and one free therefore cover everything.
    auto* list = static_cast<Gdiplus::ImageCodecInfo*>(std::malloc(size));
    if (!list)
        return -1;
    int found = -1;
    if (Gdiplus::GetImageEncoders(count, size, list) == Gdiplus::Ok) {
        for (UINT i = 0; i < count && found < 0; ++i) {
            if (matches(list[i])) {
                out = list[i].Clsid;
                found = int(i);
            }
        }
    }
    std::free(list);
    return found;
}

} // namespace

int encoderClsidForMimeType(const char16_t* mimeType, CLSID& out) {
    if (!mimeType)
        return -1;
    return findEncoder(
        [mimeType](const Gdiplus::ImageCodecInfo& codec) {
            // The view makes this a comparison of the text; two bare pointers would be compared by
            // address.
            return codec.MimeType && std::u16string_view(codec.MimeType) == mimeType;
        },
        out);
}

// Index 0 is a valid hit, so success is tested as >= 0.
bool encoderClsidForFormat(const GUID& format, CLSID& out) {
    return findEncoder(
               [&format](const Gdiplus::ImageCodecInfo& codec) { return codec.FormatID == format; },
               out) >= 0;
}

HGLOBAL ilImageToClipboardData(int format, ilImage* image) {
    if (format == int(CF_TIFF)) {
        // The image's pixels are premultiplied: a premultiplied bitmap keeps
        // them unchanged, and its TIFF declares the alpha associated, so
        // other programs show translucent colours as they are.
        std::unique_ptr<Gdiplus::Bitmap> bitmap(
            bitmapOfImage(image, PixelFormat32bppPARGB, PixelFormat32bppPARGB));
        return bitmap ? gdiplusBitmapToClipboardData(format, bitmap.get()) : nullptr;
    }
    if (format == int(CF_DIB))
        return ilImageToHDIB(image);
    return nullptr;
}

HGLOBAL ilImageToHDIB(ilImage* image) {
    int32_t width = 0, height = 0;
    const unsigned char* pixels = image ? rgbaMemory(image, &width, &height) : nullptr;
    if (!pixels || width < 1 || height < 1)
        return nullptr;
    // Widening before multiplying matters: 30000 x 30000 pixels need 3,600,000,000 bytes, beyond a
    // 32-bit int. Rows of 4-byte pixels need no padding.
    const size_t bits = size_t(width) * 4 * size_t(height);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + bits);
    auto* p = block ? static_cast<unsigned char*>(GlobalLock(block)) : nullptr;
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    writeInfoHeader(p, width, height, 32); // +height: rows run bottom-up, row 0 first
    // One copy is enough because both sides store the bottom row first without gaps.
    std::memcpy(p + sizeof(BITMAPINFOHEADER), pixels, bits);
    GlobalUnlock(block);
    return block;
}

HGLOBAL gdiplusBitmapToClipboardData(int format, Gdiplus::Bitmap* bitmap) {
    if (!bitmap)
        return nullptr;
    if (format == int(CF_DIB))
        return gdiplusBitmapToDIB(bitmap);
    if (format != int(CF_TIFF))
        return nullptr;
    CLSID tiff;
    if (encoderClsidForMimeType(u"image/tiff", tiff) < 0)
        return nullptr;
    IStream* stream = nullptr;
    // With a null handle the stream allocates its own block and enlarges it as the encoder writes.
    // FALSE lets that block survive the stream's release.
    if (FAILED(CreateStreamOnHGlobal(nullptr, FALSE, &stream)))
        return nullptr;
    HGLOBAL block = nullptr;
    const bool saved = bitmap->Save(stream, &tiff, nullptr) == Gdiplus::Ok;
    // The handle has to be fetched while the stream exists, and on a failed save too, or the block
    // could not be freed.
    GetHGlobalFromStream(stream, &block);
    stream->Release();
    if (!saved) {
        GlobalFree(block); // nothing half-written is handed out
        return nullptr;
    }
    return block;
}

HGLOBAL gdiplusBitmapToDIB(Gdiplus::Bitmap* bitmap) {
    if (!bitmap)
        return nullptr;
    const int32_t width = int32_t(bitmap->GetWidth()), height = int32_t(bitmap->GetHeight());
    if (width < 1 || height < 1)
        return nullptr;
    // Rounds up to a multiple of 4: width 5 needs 15 bytes, and (15 + 3) with the low two bits
    // cleared is 16. GHND zeroes the block, so the padding byte of each row is 0.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    HGLOBAL block = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + stride * size_t(height));
    auto* p = block ? static_cast<unsigned char*>(GlobalLock(block)) : nullptr;
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    writeInfoHeader(p, width, -height, 24); // -height: rows run top-down
    Gdiplus::Rect rect(0, 0, width, height);
    Gdiplus::BitmapData data;
    // These fields must be filled before LockBits: with the user-buffer flag GDI+ converts
    // straight into the block at this address and stride, with no intermediate copy.
    data.Width = UINT(width);
    data.Height = UINT(height);
    data.Stride = INT(stride);
    data.PixelFormat = PixelFormat24bppRGB;
    data.Scan0 = p + sizeof(BITMAPINFOHEADER);
    const bool read =
        bitmap->LockBits(&rect, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                         PixelFormat24bppRGB, &data) == Gdiplus::Ok;
    // The bitmap is unlocked before the block, since its lock still refers to the block's memory.
    if (read)
        bitmap->UnlockBits(&data);
    GlobalUnlock(block);
    if (!read) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}

// The block is only read and stays the caller's, as clipboard data requires.
ilImageRef ilImageFromClipboardData(int format, HGLOBAL block) {
    if (format == int(CF_TIFF)) {
        std::unique_ptr<Gdiplus::Bitmap> bitmap(gdiplusBitmapFromHGlobal(block));
        // A TIFF with associated alpha (ours) is taken as it is.
        const bool associated =
            bitmap && bitmap->GetPixelFormat() == PixelFormat32bppPARGB;
        // For associated alpha the lock format then equals the bitmap's own, so the pixels pass
        // through without a division and multiplication that would lose precision.
        return loadImageWithGdiplus(bitmap.get(), IString(), nullptr, nullptr, false, associated);
    }
    if (format == int(CF_DIB))
        return ilImageFromHDIB(block);
    return ilImageRef();
}

ilImageRef ilImageFromHDIB(HGLOBAL block, DibCheck* refusal) {
    if (refusal)
        *refusal = DibCheck::Ok;
    const SIZE_T size = GlobalSize(block);
    auto* p = static_cast<const unsigned char*>(GlobalLock(block));
    if (!p) {
        if (refusal)
            *refusal = DibCheck::NoBlock;
        return ilImageRef();
    }
    // The header's fields decide where the reads go: all of them are held
    // against the block before the codec service sees a pixel.
    PackedDibLayout layout;
    const DibCheck check = platCheckPackedDib(p, size, &layout);
    ilImageRef image;
    if (check != DibCheck::Ok) {
        if (refusal)
            *refusal = check;
    } else {
        // The bitmap is given the block's own memory at bitsOffset, counted from the header's
        // start. It is destroyed at the end of this branch, before GlobalUnlock, so it never
        // outlasts the locked pointer.
        std::unique_ptr<Gdiplus::Bitmap> bitmap(
            Gdiplus::Bitmap::FromBITMAPINFO(reinterpret_cast<const BITMAPINFO*>(p),
                                            const_cast<unsigned char*>(p + layout.bitsOffset)));
        image = loadImageWithGdiplus(bitmap.get(), IString(), nullptr, nullptr, false, false);
    }
    GlobalUnlock(block);
    return image;
}

ilImageRef loadImageFileWithGdiplus(const IString& path, CString* formatName, BridgeImageInfo* info,
                                    bool noBridge) {
    // The constructor cannot return an error; a failed open shows up in loadImageWithGdiplus as a
    // zero size with a last status. GDI+ holds an opened file until the bitmap is deleted, here on
    // return.
    std::unique_ptr<Gdiplus::Bitmap> bitmap(new (std::nothrow)
                                                Gdiplus::Bitmap(path.asWChar(), FALSE));
    return loadImageWithGdiplus(bitmap.get(), path, formatName, info, noBridge, true);
}
