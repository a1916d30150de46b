/*
 * Checks the conversions between the program's images, GDI+ bitmaps, device-independent bitmaps,
 * clipboard blocks, resources and files. Two things can go wrong on each route, row order and
 * alpha: image row 0 is the bottom row while GDI+ counts from the top, and some routes premultiply
 * where others keep straight alpha. The helpers build images with a known value in every pixel and
 * read results back as plain bytes. Global memory blocks are counted around failing calls to find
 * leaks. Hooks that force codec errors act on the whole process, so they are reset after use. File
 * loading can also fall back to a separate bridge program, which a fake stands in for here.
 */
#include "Components/Base/OS/Win32/ktGdiplusImages.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Components/Base/OS/BridgeClient.h"
#include "Components/Base/OS/BridgeRecord.h"
#include "Components/Base/OS/tests/ktOSTestSupport.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/Clipboard/Clipboard.h"
#include "Components/Platform/GDI/DibSection.h"
#include "Components/Platform/Imaging/ImagingTestHooks.h"
#include "Components/Platform/Resources/ResourceCompiler.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

using ktOSTest::text;
using ktOSTest::writeFile;
using ktString::CString;
using ktString::IString;
using PlatformTestSupport::ScopedEnv;

namespace {

// A w x h image whose pixel at (x, y) (y = 0 the bottom row) holds the
// bytes blue x, green y, red 7, alpha as given.
ilImageRef makeImage(int w, int h, uint8_t alpha = 255) {
    ilImageRef image(
        new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    EXPECT_EQ(image->validate(), 0);
    auto* p = static_cast<uint8_t*>(static_cast<ilMemoryImg*>(image.get())->getBuffer());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = p + (size_t(y) * size_t(w) + size_t(x)) * 4;
            // The factors and offsets keep blue and green from being 0 and tell neighbouring
            // pixels apart: pixel (2, 1) has blue 21 and green 22. The bytes wrap once x exceeds
            // 25 or y exceeds 12, so larger images would repeat values.
            q[0] = uint8_t(x * 10 + 1);
            q[1] = uint8_t(y * 20 + 2);
            q[2] = 7;
            q[3] = alpha;
        }
    return image;
}

const uint8_t* pixels(const ilImageRef& image) {
    // Gives null for an empty reference or an image not held in memory. The pointer belongs to the
    // image and must not be used after it is gone.
    auto* memory = dynamic_cast<ilMemoryImg*>(image.get());
    return memory ? static_cast<const uint8_t*>(memory->getBuffer()) : nullptr;
}

std::vector<uint8_t> gdiplusBytesOf(const ilImageRef& image) {
    image->validate();
    const uint8_t* p = pixels(image);
    // Assumes four one-byte channels with no padding between rows, so the copy is width * height *
    // 4 bytes long.
    return std::vector<uint8_t>(p, p + size_t(image->sizeX) * size_t(image->sizeY) * 4);
}

std::vector<uint8_t> blockBytes(HGLOBAL block) {
    // Takes the length from the block itself, so callers can check the exact allocated size. The
    // block stays the caller's to free.
    std::vector<uint8_t> out(GlobalSize(block));
    std::memcpy(out.data(), GlobalLock(block), out.size());
    GlobalUnlock(block);
    return out;
}

HGLOBAL gdiplusBlockOf(const std::vector<uint8_t>& bytes) {
    // The caller owns the returned block and frees it with GlobalFree, after any bitmap decoded
    // from it is gone.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

int32_t i32(const std::vector<uint8_t>& b, size_t at) {
    int32_t v;
    // memcpy reads the field whatever its alignment within the byte vector.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
uint16_t u16(const std::vector<uint8_t>& b, size_t at) {
    return uint16_t(b[at] | (b[at + 1] << 8));
}

struct GdiplusSession {
    // Tests declare the session first. Locals are destroyed in reverse order, so their bitmaps are
    // gone before GDI+ shuts down.
    GdiplusSession() { EXPECT_EQ(gdiplusStartup(), Gdiplus::Ok); }
    ~GdiplusSession() { gdiplusShutdown(); }
};

std::vector<uint8_t> encode(Gdiplus::Bitmap* bitmap, const char16_t* mime) {
    CLSID clsid;
    EXPECT_GE(encoderClsidForMimeType(mime, clsid), 0);
    IStream* s = nullptr;
    // TRUE makes the stream own its memory and free it on the last Release. The handle fetched
    // below is therefore only borrowed, and the bytes must be copied out before Release.
    CreateStreamOnHGlobal(nullptr, TRUE, &s);
    EXPECT_EQ(bitmap->Save(s, &clsid), Gdiplus::Ok);
    HGLOBAL h = nullptr;
    GetHGlobalFromStream(s, &h);
    std::vector<uint8_t> out = blockBytes(h);
    s->Release();
    return out;
}

} // namespace

TEST(GdiplusImages, BitmapRowsRunTopDownAndCrossUnchanged) {
    GdiplusSession session;
    // The sizes include a single pixel and odd widths and heights, so mistakes in row length or in
    // flipping the middle row would show.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{5, 7}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        ilImageRef image = makeImage(w, h, 200);
        std::unique_ptr<Gdiplus::Bitmap> bitmap(ilImageToGdiplusBitmap(image.get(), false));
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->GetWidth(), UINT(w));
        // The bitmap's top row is the image's last row.
        Gdiplus::Color c;
        bitmap->GetPixel(0, 0, &c);
        // Green encodes the row, so a 5 x 7 image must show 6 * 20 + 2 = 122 at the top of the
        // bitmap.
        EXPECT_EQ(c.GetG(), uint8_t((h - 1) * 20 + 2));
        EXPECT_EQ(c.GetA(), 200);
        // The last argument asks for straight alpha. With alpha 200, a premultiplication on the
        // way would change the colours, so equal bytes rule it out.
        ilImageRef back =
            loadImageWithGdiplus(bitmap.get(), IString(), nullptr, nullptr, true, false);
        ASSERT_TRUE(back);
        EXPECT_EQ(gdiplusBytesOf(back), gdiplusBytesOf(image));
    }
    // Premultiplied both ways keeps valid premultiplied pixels.
    ilImageRef pre = makeImage(3, 2, 255);
    uint8_t* p = static_cast<uint8_t*>(static_cast<ilMemoryImg*>(pre.get())->getBuffer());
    // A premultiplied colour may not exceed its alpha. Here 60, 3 and 100 are all below 128, and
    // the other pixels are opaque, so the whole image is valid premultiplied data.
    p[0] = 60, p[1] = 3, p[2] = 100, p[3] = 128;
    std::unique_ptr<Gdiplus::Bitmap> bitmap(ilImageToGdiplusBitmap(pre.get(), true));
    ilImageRef back = loadImageWithGdiplus(bitmap.get(), IString(), nullptr, nullptr, true, true);
    EXPECT_EQ(gdiplusBytesOf(back), gdiplusBytesOf(pre));

    EXPECT_EQ(ilImageToGdiplusBitmap(nullptr, false), nullptr);
    ilImageRef mask(
        new ilDKMemoryImg(ilSize(2, 2, 1, 1), DataType::UChar, DimensionOrder::Interleaved));
    EXPECT_EQ(ilImageToGdiplusBitmap(mask.get(), false), nullptr)
        << "a 1-channel image has no 4-byte rows to copy";
    // The device-independent bitmap is refused for the same reason: its pixels are copied as four
    // bytes each.
    EXPECT_EQ(ilImageToHDIB(mask.get()), nullptr);
}

TEST(GdiplusImages, PngIsAlwaysReadPremultiplied) {
    GdiplusSession session;
    ilImageRef image = makeImage(2, 2, 128);
    std::unique_ptr<Gdiplus::Bitmap> bitmap(ilImageToGdiplusBitmap(image.get(), false));
    auto png = encode(bitmap.get(), u"image/png");
    HGLOBAL block = gdiplusBlockOf(png);
    std::unique_ptr<Gdiplus::Bitmap> decoded(gdiplusBitmapFromHGlobal(block));
    CString name;
    // Straight alpha is asked for, but for PNG the request gives way and the pixels come back
    // premultiplied.
    ilImageRef back = loadImageWithGdiplus(decoded.get(), IString(), &name, nullptr, true, false);
    ASSERT_TRUE(back);
    EXPECT_STREQ(name.asChar(), "PNG");
    const uint8_t* p = pixels(back);
    // Adding 127 before dividing rounds to the nearest value. Blue is 255 / 255 = 1, and red 7
    // becomes 1023 / 255 = 4, where plain truncation would give 0 and 3.
    EXPECT_EQ(p[0], (1 * 128 + 127) / 255) << "blue 1 at alpha 128";
    EXPECT_EQ(p[2], (7 * 128 + 127) / 255);
    EXPECT_EQ(p[3], 128);
    // GDI+ may read from its source for as long as the bitmap exists, so the bitmap goes before
    // the block it was decoded from.
    decoded.reset();
    GlobalFree(block);

    // A BMP keeps straight alpha when straight is asked.
    auto bmp = encode(bitmap.get(), u"image/bmp");
    block = gdiplusBlockOf(bmp);
    decoded.reset(gdiplusBitmapFromHGlobal(block));
    back = loadImageWithGdiplus(decoded.get(), IString(), &name, nullptr, true, false);
    EXPECT_STREQ(name.asChar(), "BMP");
    EXPECT_EQ(gdiplusBytesOf(back), gdiplusBytesOf(image));
    decoded.reset();
    GlobalFree(block);
}

TEST(GdiplusImages, DibFromAnImageRunsBottomUpFromRowZero) {
    ilImageRef image = makeImage(3, 2, 90);
    HGLOBAL block = ilImageToHDIB(image.get());
    ASSERT_NE(block, nullptr);
    auto b = blockBytes(block);
    // A 40-byte header is followed directly by two rows of 12 bytes, with no colour table or masks
    // between, 64 bytes in all.
    ASSERT_EQ(b.size(), 40u + 3 * 4 * 2);
    EXPECT_EQ(i32(b, 0), 40);
    EXPECT_EQ(i32(b, 4), 3);
    EXPECT_EQ(i32(b, 8), 2) << "positive: bottom-up";
    EXPECT_EQ(u16(b, 12), 1);
    EXPECT_EQ(u16(b, 14), 32);
    // The compression, image size, resolution and colour counts are all left at 0, which is valid
    // for uncompressed 32-bit pixels.
    for (size_t at = 16; at < 40; ++at)
        EXPECT_EQ(b[at], 0) << "field at " << at;
    auto img = gdiplusBytesOf(image);
    // Both sides store the bottom row first, so the pixels are copied in order without flipping.
    EXPECT_TRUE(std::equal(img.begin(), img.end(), b.begin() + 40)) << "row 0 first";

    ilImageRef back = ilImageFromHDIB(block);
    ASSERT_TRUE(back);
    EXPECT_EQ(gdiplusBytesOf(back), img) << "straight alpha kept";
    GlobalFree(block);
}

TEST(GdiplusImages, TwentyFourBitDibRowsArePaddedAndTopDown) {
    GdiplusSession session;
    Gdiplus::Bitmap bitmap(3, 2, PixelFormat32bppARGB);
    // The colour arguments are alpha, red, green and blue. Red depends on x, green on y and blue
    // on both, so each offset checked below identifies one pixel and channel.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap.SetPixel(x, y, Gdiplus::Color(255, BYTE(10 * x), BYTE(100 + y), BYTE(x + y)));
    // A GDI+ bitmap becomes a 24-bit top-down block without alpha, unlike an image, which
    // ilImageToHDIB writes as 32 bits bottom-up.
    HGLOBAL block = gdiplusBitmapToClipboardData(int(CF_DIB), &bitmap);
    ASSERT_NE(block, nullptr);
    auto b = blockBytes(block);
    ASSERT_EQ(b.size(), 40u + 12 * 2) << "9 bytes a row rounded up to 12";
    EXPECT_EQ(i32(b, 4), 3);
    EXPECT_EQ(i32(b, 8), -2) << "negative: top-down";
    EXPECT_EQ(u16(b, 14), 24);
    EXPECT_EQ(i32(b, 16), 0);
    // First row in memory is the top row: blue, green, red.
    EXPECT_EQ(b[40 + 3], 1);   // x 1: blue x + y
    EXPECT_EQ(b[40 + 4], 100); // green 100 + y
    EXPECT_EQ(b[40 + 5], 10);  // red 10 x
    // The second row starts 12 bytes after the first, not 9. Its green is 100 + 1.
    EXPECT_EQ(b[40 + 12 + 1], 101);
    EXPECT_EQ(b[40 + 9] | b[40 + 10] | b[40 + 11], 0) << "padding is zero";
    ilImageRef back = ilImageFromClipboardData(int(CF_DIB), block);
    ASSERT_TRUE(back);
    EXPECT_EQ(pixels(back)[1], 101) << "image row 0 is the bitmap's bottom row";
    GlobalFree(block);
    EXPECT_EQ(gdiplusBitmapToDIB(nullptr), nullptr);
}

TEST(GdiplusImages, ClipboardTiffRoundTripsWithStraightAlpha) {
    GdiplusSession session;
    ilImageRef image = makeImage(5, 3, 77);
    HGLOBAL block = ilImageToClipboardData(int(CF_TIFF), image.get());
    ASSERT_NE(block, nullptr);
    auto b = blockBytes(block);
    ASSERT_GE(b.size(), 8u);
    // The length is given because the little-endian TIFF signature ends in a zero byte, at which a
    // plain C string would stop.
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), std::string("II*\0", 4));
    ilImageRef back = ilImageFromClipboardData(int(CF_TIFF), block);
    ASSERT_TRUE(back);
    EXPECT_EQ(gdiplusBytesOf(back), gdiplusBytesOf(image));
    GlobalFree(block);
    // Conversion covers CF_DIB and CF_TIFF; another format number gives null and not a block in
    // some default format.
    EXPECT_EQ(ilImageToClipboardData(2, image.get()), nullptr);
    EXPECT_FALSE(ilImageFromClipboardData(2, block));

    // Through the clipboard store as the copy and paste commands use it.
    platClipboardReset();
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // A block given to SetClipboardData belongs to the clipboard, so the test does not free it.
    // EmptyClipboard has to come first, while the clipboard is open.
    SetClipboardData(CF_TIFF, ilImageToClipboardData(int(CF_TIFF), image.get()));
    SetClipboardData(CF_DIB, ilImageToClipboardData(int(CF_DIB), image.get()));
    CloseClipboard();
    ASSERT_TRUE(OpenClipboard(nullptr));
    for (UINT format : {CF_TIFF, CF_DIB}) {
        ASSERT_TRUE(IsClipboardFormatAvailable(format));
        // The handle from GetClipboardData is still the clipboard's, so it is only read here,
        // before CloseClipboard, and never freed.
        ilImageRef pasted = ilImageFromClipboardData(int(format), GetClipboardData(format));
        ASSERT_TRUE(pasted) << format;
        // Both formats must return alpha 77 and the colours unchanged. The DIB can do so because
        // an image is written with 32 bits a pixel.
        EXPECT_EQ(gdiplusBytesOf(pasted), gdiplusBytesOf(image)) << format;
    }
    CloseClipboard();
    platClipboardReset();
}

TEST(GdiplusImages, MalformedDibsAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        DibCheck expected;
    };
    // Builds a 40-byte header with the given fields and zeros elsewhere. Planes and bit count are
    // written as their low byte only, which is enough for the values below 256 used here.
    auto header = [](int32_t w, int32_t h, uint16_t planes, uint16_t bits, uint32_t compression,
                     uint32_t clrUsed) {
        std::vector<uint8_t> b(40, 0);
        auto put = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
        put(0, 40);
        put(4, uint32_t(w));
        put(8, uint32_t(h));
        b[12] = uint8_t(planes);
        b[14] = uint8_t(bits);
        put(16, compression);
        put(32, clrUsed);
        return b;
    };
    // Appends zero bytes in place of the colour table and pixels, so each case sets exactly how
    // much data follows the header.
    auto with = [](std::vector<uint8_t> b, size_t extra) {
        b.resize(b.size() + extra, 0);
        return b;
    };
    // Each block breaks one rule. 300 colours get their full 1200 bytes plus a pixel, so only the
    // count is wrong for 8 bits. A count of 0 at 8 bits means 256 entries, or 1024 bytes, of which
    // 100 are there. Two 24-bit rows of 3 pixels need 2 * 12 = 24 bytes, and 23 are given. The
    // 60000 x 60000 claim needs 14400000000 bytes, more than 32 bits can count.
    const Case cases[] = {
        {"empty header", {40, 0}, DibCheck::TooSmallForHeader},
        {"zero width", with(header(0, 1, 1, 32, 0, 0), 4), DibCheck::BadWidth},
        {"zero height", with(header(1, 0, 1, 32, 0, 0), 4), DibCheck::BadHeight},
        {"three planes", with(header(1, 1, 3, 32, 0, 0), 4), DibCheck::BadPlanes},
        {"12 bits", with(header(1, 1, 1, 12, 0, 0), 4), DibCheck::BadBitCount},
        {"PNG inside", with(header(1, 1, 1, 32, 5, 0), 4), DibCheck::BadCompression},
        {"300 colours at 8 bits", with(header(1, 1, 1, 8, 0, 300), 1204),
         DibCheck::BadColorTableSize},
        {"table cut", with(header(1, 1, 1, 8, 0, 0), 100), DibCheck::ColorTablePastBlock},
        {"last row short", with(header(3, 2, 1, 24, 0, 0), 23), DibCheck::PixelsPastBlock},
        {"huge claim", with(header(60000, 60000, 1, 32, 0, 0), 64), DibCheck::PixelsPastBlock},
    };
    // Counted before the loop, in which each case frees its own block, so a higher count
    // afterwards would be a block leaked by a refused conversion.
    const size_t live = platGlobalLiveBlocks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBAL block = gdiplusBlockOf(c.block);
        // Starts as Ok, a value no case expects, so the conversion has to write the reason itself.
        DibCheck why = DibCheck::Ok;
        EXPECT_FALSE(ilImageFromHDIB(block, &why));
        EXPECT_EQ(why, c.expected) << platDibCheckText(why);
        EXPECT_FALSE(ilImageFromClipboardData(int(CF_DIB), block));
        GlobalFree(block);
    }
    EXPECT_EQ(platGlobalLiveBlocks(), live);
    DibCheck why = DibCheck::Ok;
    EXPECT_FALSE(ilImageFromHDIB(nullptr, &why));
    EXPECT_EQ(why, DibCheck::NoBlock);
}

TEST(GdiplusImages, EncodersByExactMimeType) {
    CLSID clsid;
    // The result is the encoder's position in the list, so 0 is a valid answer and only a negative
    // value means not found.
    EXPECT_EQ(encoderClsidForMimeType(u"image/png", clsid), 4);
    EXPECT_EQ(encoderClsidForMimeType(u"image/bmp", clsid), 0);
    EXPECT_EQ(encoderClsidForMimeType(u"IMAGE/PNG", clsid), -1) << "letter case counts";
    EXPECT_EQ(encoderClsidForMimeType(u"image/png ", clsid), -1);
    EXPECT_EQ(encoderClsidForMimeType(nullptr, clsid), -1);

    Gdiplus::Bitmap bitmap(2, 2, PixelFormat32bppARGB);
    const size_t live = platGlobalLiveBlocks();
    // The hook affects every later encoder lookup in the process, so it is switched back before
    // the next check.
    platImagingHideEncoders(true);
    EXPECT_EQ(encoderClsidForMimeType(u"image/png", clsid), -1) << "an empty list";
    EXPECT_EQ(gdiplusBitmapToClipboardData(int(CF_TIFF), &bitmap), nullptr);
    platImagingHideEncoders(false);
    // Here the encoder is found but saving fails, by which time memory for the output may already
    // exist. The block count below shows that it was released.
    platImagingForceEncodeStatus(Gdiplus::OutOfMemory);
    EXPECT_EQ(gdiplusBitmapToClipboardData(int(CF_TIFF), &bitmap), nullptr);
    platImagingForceEncodeStatus(Gdiplus::Ok);
    EXPECT_EQ(platGlobalLiveBlocks(), live) << "a failed save leaves no block behind";
}

TEST(GdiplusImages, EncodersByFormatId) {
    CLSID png, byMime;
    ASSERT_TRUE(encoderClsidForFormat(Gdiplus::ImageFormatPNG, png));
    ASSERT_EQ(encoderClsidForMimeType(u"image/png", byMime), 4);
    // Both lookups must agree on the encoder, whether the format is named by its GUID or by MIME
    // type.
    EXPECT_TRUE(png == byMime);
    CLSID jpeg;
    ASSERT_TRUE(encoderClsidForFormat(Gdiplus::ImageFormatJPEG, jpeg));
    EXPECT_FALSE(jpeg == png);
    const GUID unknown = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    // Set to a known class id, so that a failed lookup writing to its output would be noticed.
    CLSID none = png;
    EXPECT_FALSE(encoderClsidForFormat(unknown, none));
    EXPECT_TRUE(none == png) << "the answer is untouched";
    // The memory bitmap format has no encoder.
    EXPECT_FALSE(encoderClsidForFormat(Gdiplus::ImageFormatMemoryBMP, none));
    platImagingHideEncoders(true);
    EXPECT_FALSE(encoderClsidForFormat(Gdiplus::ImageFormatPNG, none));
    platImagingHideEncoders(false);
}

TEST(GdiplusImages, FormatNamesByRawFormat) {
    Gdiplus::Bitmap memory(1, 1, PixelFormat32bppARGB);
    // A bitmap built from pixels has no file format, so the name is empty; only decoding gives it
    // one.
    EXPECT_EQ(gdiplusFormatName(&memory).length(), 0u) << "made in memory: no name";
    const std::pair<const char16_t*, const char16_t*> cases[] = {{u"image/bmp", u"BMP"},
                                                                 {u"image/jpeg", u"JPEG"},
                                                                 {u"image/gif", u"GIF"},
                                                                 {u"image/tiff", u"TIFF"},
                                                                 {u"image/png", u"PNG"}};
    for (auto [mime, name] : cases) {
        // The same pixel is saved in each format and decoded again, because the name comes from
        // the decoded data and not from a file name.
        HGLOBAL block = gdiplusBlockOf(encode(&memory, mime));
        std::unique_ptr<Gdiplus::Bitmap> decoded(gdiplusBitmapFromHGlobal(block));
        EXPECT_EQ(std::u16string(gdiplusFormatName(decoded.get()).asWChar()), name);
        decoded.reset();
        GlobalFree(block);
    }
}

TEST(GdiplusImages, PremultiplyTruncatesThirtyTwoBitSectionsOnly) {
    BITMAPINFO info;
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    // The first pixel is half transparent and the second opaque. Its third byte gives 1 * 128 /
    // 255 = 0.50, which truncates to 0, where the rounding used when loading a PNG would give 1.
    const uint8_t start[8] = {200, 255, 1, 128, 255, 255, 255, 255};
    std::memcpy(bits, start, 8);
    premultiplyHBITMAP(section);
    const auto* p = static_cast<const uint8_t*>(bits);
    EXPECT_EQ(p[0], 100) << "200 x 128 / 255 = 100.39, truncated";
    EXPECT_EQ(p[1], 128);
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(p[3], 128);
    // At alpha 255 the multiplication changes nothing.
    EXPECT_EQ(p[4], 255);
    DeleteObject(section);

    info.bmiHeader.biBitCount = 24;
    section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Two 24-bit pixels take 6 bytes, padded to a row of 8, so the same 8 bytes fit. Nothing may
    // change, since these pixels have no alpha byte to multiply by.
    std::memcpy(bits, start, 8);
    premultiplyHBITMAP(section);
    EXPECT_EQ(std::memcmp(bits, start, 8), 0) << "other depths are left alone";
    DeleteObject(section);
}

// Writes a small resource pack into the scratch directory and loads it as a module, so the tests
// go through the real resource lookup. The encoded PNG and BMP bytes are kept for comparison with
// what is loaded.
class GdiplusResources : public ktOSTest::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        Gdiplus::Bitmap picture(3, 2, PixelFormat32bppARGB);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                picture.SetPixel(x, y, Gdiplus::Color(BYTE(100 + x), BYTE(40 * x), 9, BYTE(y)));
        png = encode(&picture, u"image/png");
        bmp = encode(&picture, u"image/bmp");
        PlatResourceCompiler::PackWriter writer;
        std::string error;
        auto name = PlatResourceCompiler::nameFrom;
        ASSERT_TRUE(writer.add(name("DATA"), name("picture.png"), png, &error)) << error;
        ASSERT_TRUE(writer.add(name("DATA"), name("picture.bmp"), bmp, &error)) << error;
        // Three bytes that no codec can decode: the resource is found, but making a bitmap from it
        // must fail.
        ASSERT_TRUE(writer.add(name("DATA"), name("broken.png"), {1, 2, 3}, &error)) << error;
        ASSERT_TRUE(writer.add(name("PICS"), name("other"), bmp, &error)) << error;
        ASSERT_TRUE(writer.write(path("pack.res"), &error)) << error;
        // The pack is opened as data, for its resources only.
        module =
            LoadLibraryExW(text(path("pack.res")).asWChar(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override {
        // The module stays null when SetUp stops early at a failed assertion, and TearDown still
        // runs then.
        if (module)
            FreeLibrary(module);
        ScratchDir::TearDown();
    }
    std::vector<uint8_t> png, bmp;
    HMODULE module = nullptr;
};

TEST_F(GdiplusResources, DataResourcesAsBlocksBitmapsAndImages) {
    GdiplusSession session;
    // A null type looks under DATA. The returned block is a copy owned by the caller.
    HGLOBAL block = loadResourceData(module, u"picture.png", nullptr);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(blockBytes(block), png) << "a copy of the resource's bytes";
    GlobalFree(block);
    block = loadResourceData(module, u"other", u"PICS");
    ASSERT_NE(block, nullptr);
    GlobalFree(block);
    EXPECT_EQ(loadResourceData(module, u"missing.png", nullptr), nullptr);
    EXPECT_EQ(loadResourceData(module, u"other", nullptr), nullptr) << "DATA by default";

    // The counts below compare with this one, after all blocks made so far have been freed.
    // Loading a picture must free its intermediate block whether decoding succeeds or fails.
    const size_t live = platGlobalLiveBlocks();
    std::unique_ptr<Gdiplus::Bitmap> bitmap(loadImageFromResource(u"picture.bmp", nullptr, module));
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->GetPixelFormat(), PixelFormat32bppARGB);
    Gdiplus::Color c;
    bitmap->GetPixel(2, 1, &c);
    // BMP keeps straight alpha, so the colour comes back exactly, with no loss from multiplying
    // and dividing.
    EXPECT_EQ(c.GetValue(), Gdiplus::Color(102, 80, 9, 1).GetValue()) << "drawn unchanged";
    EXPECT_EQ(platGlobalLiveBlocks(), live) << "the block is freed";
    EXPECT_EQ(loadImageFromResource(u"broken.png", nullptr, module), nullptr);
    EXPECT_EQ(loadImageFromResource(u"missing.png", nullptr, module), nullptr);

    HBITMAP section = loadResourceHBITMAP(u"picture.png", nullptr, module);
    ASSERT_NE(section, nullptr);
    DIBSECTION ds;
    ASSERT_EQ(GetObjectW(section, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    // Bottom-up: the first row in memory is the picture's bottom row (y 1),
    // drawn over transparent black, so premultiplied.
    const auto* p = static_cast<const uint8_t*>(ds.dsBm.bmBits) + 8; // (2, 1)
    EXPECT_EQ(p[3], 102);
    // 80 * 102 + 127 = 8287, and 8287 / 255 gives 32. Green comes to 1045 / 255 = 4.
    EXPECT_EQ(p[2], (80 * 102 + 127) / 255);
    EXPECT_EQ(p[1], (9 * 102 + 127) / 255);
    DeleteObject(section);

    ilImageRef image = loadImageFromResourceAsIlImage(u"picture.bmp", nullptr, module);
    ASSERT_TRUE(image);
    // Row 0 is the picture's bottom row: (0, 1) is blue 1, green 9, red 0,
    // alpha 100, kept straight.
    EXPECT_EQ(pixels(image)[0], 1);
    EXPECT_EQ(pixels(image)[1], 9);
    EXPECT_EQ(pixels(image)[3], 100);
    EXPECT_FALSE(loadImageFromResourceAsIlImage(u"missing.png", nullptr, module));
    EXPECT_EQ(platGlobalLiveBlocks(), live);
}

// Gives each test a scratch directory, a temporary directory inside it and a fake bridge program.
// The fake leaves the file bridge-ran behind, which is how a test tells whether loading fell back
// to the bridge.
class GdiplusFiles : public ktOSTest::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        ASSERT_EQ(::mkdir(path("tmp").c_str(), 0700), 0);
        // Temporary files made while loading land in the scratch directory and disappear with it.
        tmpdir = std::make_unique<ScopedEnv>("TMPDIR", path("tmp").c_str());
        ::unsetenv("FAKE_BRIDGE_MODE");
        ::setenv("FAKE_BRIDGE_COPY", path("bridge-ran").c_str(), 1);
        setBridgeExecutablePath(text(KT_FAKE_BRIDGE));
    }
    void TearDown() override {
        // Done here and not in the tests, so that a forced decode error is lifted even when an
        // assertion ends a test early.
        platImagingForceDecodeStatus(Gdiplus::Ok);
        setBridgeExecutablePath(IString());
        ::unsetenv("FAKE_BRIDGE_COPY");
        // The old TMPDIR comes back before the directory it points into is removed.
        tmpdir.reset();
        ScratchDir::TearDown();
    }
    bool bridgeRan() const { return ktOSTest::pathExists(path("bridge-ran")); }

    std::unique_ptr<ScopedEnv> tmpdir;
};

TEST_F(GdiplusFiles, FilesOpenPremultipliedWithNameAndResolution) {
    GdiplusSession session;
    Gdiplus::Bitmap picture(2, 2, PixelFormat32bppARGB);
    // (0, 1) is the bottom left pixel, so it becomes the first pixel of image row 0. The rest stay
    // transparent.
    picture.SetPixel(0, 1, Gdiplus::Color(128, 200, 0, 0));
    picture.SetResolution(300.0f, 200.0f);
    writeFile(path("a.tif"), [&] {
        auto b = encode(&picture, u"image/tiff");
        return std::string(b.begin(), b.end());
    }());
    CString name;
    BridgeImageInfo info;
    // A stale value, to show that the load clears the record before filling it in.
    info.resolutionUnit = 7;
    ilImageRef image = loadImageFileWithGdiplus(text(path("a.tif")), &name, &info, false);
    ASSERT_TRUE(image);
    EXPECT_STREQ(name.asChar(), "TIFF");
    EXPECT_NEAR(info.xResolution, 300.0, 0.01);
    EXPECT_NEAR(info.yResolution, 200.0, 0.01);
    EXPECT_EQ(info.resolutionUnit, 0) << "cleared; the unit stays 0";
    // Red 200 at alpha 128 becomes 25727 / 255 = 100.
    EXPECT_EQ(pixels(image)[2], (200 * 128 + 127) / 255) << "premultiplied, row 0 at the bottom";

    // A missing file is not sent to the bridge program.
    EXPECT_FALSE(loadImageFileWithGdiplus(text(path("missing.png")), &name, nullptr, false));
    EXPECT_FALSE(bridgeRan());
}

TEST_F(GdiplusFiles, ImagesFromMemoryNeverGoToTheBridgeProgram) {
    GdiplusSession session;
    // A valid 1 x 1 block that the codec service is made to refuse.
    std::vector<uint8_t> dib(40 + 4, 0);
    // Header size, width and height fill the first 12 bytes; one plane and 32 bits a pixel are set
    // below. The remaining four bytes are the single pixel.
    const uint32_t fields[] = {40, 1, 1};
    std::memcpy(dib.data(), fields, sizeof fields);
    dib[12] = 1;
    dib[14] = 32;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
    std::memcpy(GlobalLock(block), dib.data(), dib.size());
    GlobalUnlock(block);
    // These are the two statuses that send a file to the bridge, so they are the ones to try on
    // memory blocks.
    for (Gdiplus::Status status : {Gdiplus::OutOfMemory, Gdiplus::InvalidParameter}) {
        SCOPED_TRACE(status);
        platImagingForceDecodeStatus(status);
        DibCheck why = DibCheck::NoBlock;
        EXPECT_FALSE(ilImageFromHDIB(block, &why));
        // The reason changes from NoBlock to Ok: the block passed the structural check, and the
        // refusal came from the decoder.
        EXPECT_EQ(why, DibCheck::Ok);
        EXPECT_FALSE(bridgeRan());
    }
    GlobalFree(block);
}

TEST_F(GdiplusFiles, OutOfMemoryFallsBackToTheBridgeProgram) {
    // The fake bridge's own format: width, height, bottom-up rows.
    std::string bytes(8 + 3 * 2 * 4, '\0');
    const int32_t w = 3, h = 2;
    std::memcpy(bytes.data(), &w, 4);
    std::memcpy(bytes.data() + 4, &h, 4);
    // The bytes 1 to 24 are all different, so a flipped row or swapped channel in the reply would
    // show.
    for (size_t i = 0; i < 24; ++i)
        bytes[8 + i] = char(i + 1);
    writeFile(path("big.fake"), bytes);

    for (Gdiplus::Status status : {Gdiplus::OutOfMemory, Gdiplus::InvalidParameter}) {
        SCOPED_TRACE(status);
        platImagingForceDecodeStatus(status);
        // The last argument, when true, forbids the bridge, so the decode error simply becomes an
        // empty image.
        EXPECT_FALSE(loadImageFileWithGdiplus(text(path("big.fake")), nullptr, nullptr, true))
            << "no bridge when it is not allowed";
        EXPECT_FALSE(bridgeRan());
        BridgeImageInfo info;
        ilImageRef image = loadImageFileWithGdiplus(text(path("big.fake")), nullptr, &info, false);
        ASSERT_TRUE(image);
        EXPECT_TRUE(bridgeRan());
        // The marker is removed so that the second status starts clean and its first bridgeRan
        // check means something.
        std::remove(path("bridge-ran").c_str());
        EXPECT_EQ(image->sizeX, 3);
        EXPECT_EQ(image->sizeY, 2);
        // The fake's rows are already bottom-up and must arrive unaltered, with no flip and no
        // premultiplication.
        EXPECT_EQ(gdiplusBytesOf(image), std::vector<uint8_t>(bytes.begin() + 8, bytes.end()));
        EXPECT_EQ(info.width, 3) << "the reply's facts reach the caller";
        EXPECT_DOUBLE_EQ(info.yResolution, 72.0);
    }
    // Any other status ends at once.
    platImagingForceDecodeStatus(Gdiplus::GenericError);
    EXPECT_FALSE(loadImageFileWithGdiplus(text(path("big.fake")), nullptr, nullptr, false));
    EXPECT_FALSE(bridgeRan());
}
