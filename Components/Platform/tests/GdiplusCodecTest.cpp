/*
 * Tests the image encoders and decoders through whole files held in memory: pictures are built
 * pixel by pixel, saved to a stream over global memory, loaded again and compared in pixels,
 * resolution, format or status. Hand-built GIF bytes, damaged files from the test data folder and
 * hooks that force a status cover the failing paths. A Bitmap reports a failed load through
 * GetLastStatus, and reading that status resets it to Ok, so a test can look at it just once. The
 * hooks change state that outlasts a call, so a test that sets one puts it back before it ends.
 */
#include "Components/Platform/Imaging/Gdiplus.h"

#include <cstdio>
#include <ctime>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/Platform/GlobalMemory/HGlobalStream.h"
#include "Components/Platform/Imaging/ImagingTestHooks.h"

using namespace Gdiplus;

namespace {

// What a round trip through one encoder may lose. Without keepsAlpha, GIF reduces alpha to clear
// or opaque and JPEG drops it; without lossless, colours are compared by average error instead of
// exactly.
struct Format {
    const char* name;
    const char16_t* mime;
    const GUID* raw;
    bool keepsAlpha;
    bool lossless;
};

const Format kFormats[] = {
    {"BMP", u"image/bmp", &ImageFormatBMP, true, true},
    {"PNG", u"image/png", &ImageFormatPNG, true, true},
    {"TIFF", u"image/tiff", &ImageFormatTIFF, true, true},
    {"GIF", u"image/gif", &ImageFormatGIF, false, true},
    {"JPEG", u"image/jpeg", &ImageFormatJPEG, false, false},
};

// Finds an encoder by MIME type in two steps: ask for the byte size, then fill a buffer of that
// size. The size is not just a count of entries, so it has to come from the first call. The
// identifier is returned by value because the buffer dies with the function. An unknown type
// records a test failure and yields a zero identifier, so the caller keeps running.
CLSID clsidOf(const char16_t* mime) {
    UINT n = 0, size = 0;
    EXPECT_EQ(GetImageEncodersSize(&n, &size), Ok);
    std::vector<uint8_t> buf(size);
    auto* list = reinterpret_cast<ImageCodecInfo*>(buf.data());
    EXPECT_EQ(GetImageEncoders(n, size, list), Ok);
    for (UINT i = 0; i < n; ++i)
        if (std::u16string_view(list[i].MimeType) == mime)
            return list[i].Clsid;
    ADD_FAILURE() << "no encoder";
    return CLSID();
}

// A bitmap whose pixels follow a pattern, with alpha when asked.
std::unique_ptr<Bitmap> patterned(int w, int h, bool alpha) {
    auto b = std::make_unique<Bitmap>(w, h, PixelFormat32bppARGB);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixel (0, 0) has alpha 0 when alpha is asked for, so a 1x1 picture is then wholly
            // clear. The colour casts below wrap around: red at x = 6 is 303 - 256 = 47.
            BYTE a = alpha ? BYTE((x * 37 + y * 11) % 256) : 255;
            b->SetPixel(x, y, Color(a, BYTE(x * 50 + 3), BYTE(y * 70 + 5), BYTE((x + y) * 20)));
        }
    return b;
}

// Saves an image and returns the encoded bytes. With a status pointer the result is handed to the
// caller, so an expected failure does not fail the test; without one, anything but Ok is recorded
// as a failure.
std::vector<uint8_t> saveToBytes(Image* image, const char16_t* mime,
                                 const EncoderParameters* params = nullptr,
                                 Status* status = nullptr) {
    IStream* s = nullptr;
    // TRUE ties the memory to the stream, so Release frees it and the bytes must be copied out
    // before that.
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    CLSID clsid = clsidOf(mime);
    Status st = image->Save(s, &clsid, params);
    if (status)
        *status = st;
    else
        EXPECT_EQ(st, Ok);
    HGLOBAL h = nullptr;
    GetHGlobalFromStream(s, &h);
    std::vector<uint8_t> out(GlobalSize(h));
    // A save that failed may have written nothing; an empty block is not copied from.
    if (!out.empty())
        std::memcpy(out.data(), GlobalLock(h), out.size());
    GlobalUnlock(h);
    s->Release();
    return out;
}

// Decodes bytes through a stream that owns its memory. A failed decode is not reported here, since
// many callers expect one; they must ask the bitmap for its last status. Empty input is allowed
// and still goes through the decoder.
std::unique_ptr<Bitmap> loadBytes(const std::vector<uint8_t>& bytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty())
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    IStream* s = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(h, TRUE, &s), S_OK);
    auto b = std::make_unique<Bitmap>(s);
    s->Release();
    return b;
}

// Reads a whole file of the test data folder. If it cannot be opened, a failure is recorded and
// the result is empty, which callers must check before trusting a decode status.
std::vector<uint8_t> fileBytes(const std::string& name) {
    std::ifstream in(std::string(KT_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// Widens byte by byte without decoding, so it suits plain ASCII paths only.
std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

} // namespace

TEST(GdiplusCodec, RoundTripsEveryFormat) {
    struct Size {
        int w, h;
    };
    // None of these pictures has more than 35 pixels, so their colours fit a GIF palette and GIF
    // can be compared exactly.
    const Size sizes[] = {{1, 1}, {3, 2}, {7, 5}, {33, 1}};
    for (const Format& f : kFormats)
        for (Size sz : sizes)
            for (bool alpha : {false, true}) {
                SCOPED_TRACE(std::string(f.name) + " " + std::to_string(sz.w) + "x" +
                             std::to_string(sz.h) + (alpha ? " alpha" : ""));
                auto src = patterned(sz.w, sz.h, alpha);
                auto bytes = saveToBytes(src.get(), f.mime);
                auto back = loadBytes(bytes);
                ASSERT_EQ(back->GetLastStatus(), Ok);
                ASSERT_EQ(back->GetWidth(), UINT(sz.w));
                ASSERT_EQ(back->GetHeight(), UINT(sz.h));
                GUID raw;
                ASSERT_EQ(back->GetRawFormat(&raw), Ok);
                EXPECT_TRUE(raw == *f.raw);
                const bool gif = std::string(f.name) == "GIF";
                double error = 0;
                for (int y = 0; y < sz.h; ++y)
                    for (int x = 0; x < sz.w; ++x) {
                        Color a, b;
                        src->GetPixel(x, y, &a);
                        back->GetPixel(x, y, &b);
                        // The GIF threshold is alpha 128: in the first row, x = 3 has alpha 111
                        // and comes back clear, while x = 4 has 148 and comes back opaque.
                        if (f.keepsAlpha)
                            EXPECT_EQ(a.GetA(), b.GetA()) << x << "," << y;
                        else if (gif)
                            EXPECT_EQ(b.GetA(), a.GetA() < 128 ? 0 : 255) << x << "," << y;
                        else
                            EXPECT_EQ(b.GetA(), 255);
                        if (gif && a.GetA() < 128)
                            continue; // transparent: no colour kept
                        if (f.lossless) {
                            EXPECT_EQ(a.GetValue() & 0xFFFFFF, b.GetValue() & 0xFFFFFF)
                                << x << "," << y;
                        } else {
                            // Only JPEG gets here. Its differences are summed over three channels
                            // and later divided by pixels times three, giving a mean error per
                            // channel; for the lossless formats the sum stays 0.
                            error += std::abs(a.GetR() - b.GetR()) + std::abs(a.GetG() - b.GetG()) +
                                     std::abs(a.GetB() - b.GetB());
                        }
                    }
                EXPECT_LT(error / (sz.w * sz.h * 3), 24.0);
            }
}

TEST(GdiplusCodec, GifQuantisesManyColoursAndKeepsFewExactly) {
    auto src = std::make_unique<Bitmap>(64, 64, PixelFormat32bppARGB);
    // Red and green alone identify x and y, so all 64 * 64 pixels differ in colour and the encoder
    // is forced to reduce them to a palette.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            src->SetPixel(x, y, Color(BYTE(x * 4), BYTE(y * 4), BYTE((x ^ y) * 4)));
    auto back = loadBytes(saveToBytes(src.get(), u"image/gif"));
    ASSERT_EQ(back->GetLastStatus(), Ok);
    double err = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            Color a, b;
            src->GetPixel(x, y, &a);
            back->GetPixel(x, y, &b);
            err += std::abs(a.GetR() - b.GetR()) + std::abs(a.GetG() - b.GetG()) +
                   std::abs(a.GetB() - b.GetB());
        }
    // The bound is a mean per channel, so single pixels may be further off than 12 as long as the
    // picture as a whole stays close.
    EXPECT_LT(err / (64 * 64 * 3), 12.0) << "4096 colours into 256 stay close";
}

// A GIF of a few bytes may declare a logical screen of millions of pixels.
// Decoding costs what the bytes hold: the screen is cleared once, the
// image's rows are read only while there is data, and data that ends early
// fails at once instead of after a row-by-row walk down the screen. The
// bound on processor time is generous (the sanitized decode takes well
// under a second); a walk of the declared size took tens of seconds.
TEST(GdiplusCodec, FewBytesDeclaringALargeScreenCostOnlyTheirBytes) {
    // 259 x 57346 screen with a two-entry palette (black, white), one image.
    auto gif = [](int left, int top, int width, int height, bool interlaced,
                  std::vector<uint8_t> blocks) {
        // Sizes are stored low byte first: 0x03, 0x01 is 259 and 0x02, 0xE0 is 57346. The byte
        // 0x80 announces the palette of two colours, whose six bytes come before the ',' that
        // opens the image. The closing 2 is the smallest code size, so codes start at three bits,
        // with 4 as clear and 5 as end. This part is 30 bytes long.
        std::vector<uint8_t> g = {'G',
                                  'I',
                                  'F',
                                  '8',
                                  '9',
                                  'a',
                                  0x03,
                                  0x01,
                                  0x02,
                                  0xE0,
                                  0x80,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  255,
                                  255,
                                  255,
                                  ',',
                                  uint8_t(left),
                                  uint8_t(left >> 8),
                                  uint8_t(top),
                                  uint8_t(top >> 8),
                                  uint8_t(width),
                                  uint8_t(width >> 8),
                                  uint8_t(height),
                                  uint8_t(height >> 8),
                                  uint8_t(interlaced ? 0x40 : 0),
                                  2};
        g.insert(g.end(), blocks.begin(), blocks.end());
        g.push_back(';');
        return g;
    };
    // Clear, index 1, end of information: one white pixel.
    const std::vector<uint8_t> onePixel = {2, 0x4C, 0x01, 0};
    // In onePixel, the bytes 0x4C, 0x01 read from the low bit up give the three-bit codes 4, 1 and
    // 5. The bytes here also begin with a clear code but are meant to run out long before the
    // declared rows are filled.
    const std::vector<uint8_t> codes(31, 0x44);
    // A data block is a length byte, its bytes and a zero length that ends the chain. One of the
    // 31 code bytes is dropped so that the content matches the length 30.
    std::vector<uint8_t> thirtyBytes = {30};
    thirtyBytes.insert(thirtyBytes.end(), codes.begin(), codes.end() - 1);
    thirtyBytes.push_back(0);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        Status expected;
        int whiteX, whiteY; // the image's pixel, when it decodes
    };
    // The second case puts the pixel at the last column and row, 259 - 1 and 57346 - 1. The
    // failing cases declare the full screen as image size, with data for one pixel, thirty bytes
    // of codes or none at all.
    const Case cases[] = {
        {"one pixel at the top left", gif(0, 0, 1, 1, false, onePixel), Ok, 0, 0},
        {"one pixel at the bottom right", gif(258, 57345, 1, 1, false, onePixel), Ok, 258, 57345},
        {"a screen-sized image of one pixel's data", gif(0, 0, 259, 57346, false, onePixel),
         GenericError, 0, 0},
        {"the same interlaced", gif(0, 0, 259, 57346, true, onePixel), GenericError, 0, 0},
        {"a screen-sized image of thirty bytes", gif(0, 0, 259, 57346, false, thirtyBytes),
         GenericError, 0, 0},
        {"a screen-sized image without data", gif(0, 0, 259, 57346, false, {0}), GenericError, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The longest input has 30 header bytes, 32 bytes of image data and the final ';', which
        // makes 63.
        ASSERT_LE(c.bytes.size(), 63u);
        // std::clock counts processor time, so a busy machine that leaves the test waiting does
        // not push it over the bound.
        const std::clock_t start = std::clock();
        auto bitmap = loadBytes(c.bytes);
        const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
        EXPECT_LT(seconds, 5.0) << "processor seconds for " << c.bytes.size() << " bytes";
        ASSERT_EQ(bitmap->GetLastStatus(), c.expected);
        if (c.expected != Ok)
            continue;
        ASSERT_EQ(bitmap->GetWidth(), 259u);
        ASSERT_EQ(bitmap->GetHeight(), 57346u);
        Color white, elsewhere;
        ASSERT_EQ(bitmap->GetPixel(c.whiteX, c.whiteY, &white), Ok);
        EXPECT_EQ(white.GetValue(), 0xFFFFFFFFu);
        // Samples the four corners and the centre (259 / 2 = 129, 57346 / 2 = 28673) instead of
        // walking nearly 15 million pixels. The corner that holds the image's own white pixel is
        // skipped.
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{258, 0}, std::pair{129, 28673},
                                   std::pair{0, 57345}, std::pair{258, 57345}}) {
            if (x == c.whiteX && y == c.whiteY)
                continue;
            ASSERT_EQ(bitmap->GetPixel(x, y, &elsewhere), Ok);
            EXPECT_EQ(elsewhere.GetA(), 0)
                << "outside the image the screen is clear at " << x << "," << y;
        }
    }
}

// Checks that PNG colours are kept straight after loading and are premultiplied only when a lock
// asks for it. At alpha 128 the colours 50, 100 and 200 read as 25, 50 and 100, then 200 again in
// the straight lock.
TEST(GdiplusCodec, LockingAPngReadsPremultiplied) {
    auto src = std::make_unique<Bitmap>(2, 1, PixelFormat32bppARGB);
    src->SetPixel(0, 0, Color(128, 200, 100, 50));
    src->SetPixel(1, 0, Color(0, 200, 100, 50));
    auto back = loadBytes(saveToBytes(src.get(), u"image/png"));
    EXPECT_EQ(back->GetPixelFormat(), PixelFormat32bppARGB);
    Rect r(0, 0, 2, 1);
    BitmapData data;
    ASSERT_EQ(back->LockBits(&r, ImageLockModeRead, PixelFormat32bppPARGB, &data), Ok);
    const auto* p = static_cast<const uint8_t*>(data.Scan0);
    EXPECT_EQ(p[0], (50 * 128 + 127) / 255);
    EXPECT_EQ(p[1], (100 * 128 + 127) / 255);
    EXPECT_EQ(p[2], (200 * 128 + 127) / 255);
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(p[4] | p[5] | p[6] | p[7], 0) << "clear pixels premultiply to zero";
    ASSERT_EQ(back->UnlockBits(&data), Ok);
    // The premultiplied lock has to be released first, since a second lock on a locked bitmap is
    // refused. The new lock fills data afresh, so p is taken from it again.
    ASSERT_EQ(back->LockBits(&r, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
    p = static_cast<const uint8_t*>(data.Scan0);
    EXPECT_EQ(p[2], 200) << "straight locks give the file's bytes";
    back->UnlockBits(&data);
}

TEST(GdiplusCodec, ResolutionRoundTrips) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        auto src = patterned(2, 2, false);
        // Different values across and down would reveal an encoder or decoder that swaps the two.
        ASSERT_EQ(src->SetResolution(300.0f, 150.0f), Ok);
        auto back = loadBytes(saveToBytes(src.get(), f.mime));
        ASSERT_EQ(back->GetLastStatus(), Ok);
        if (std::string(f.name) == "GIF") {
            EXPECT_FLOAT_EQ(back->GetHorizontalResolution(), 96.0f) << "GIF keeps none";
            continue;
        }
        // The tolerance leaves room for formats that store whole pixels per metre: 150 per inch is
        // 5905.5 per metre, and 5906 reads back as about 150.01.
        EXPECT_NEAR(back->GetHorizontalResolution(), 300.0f, 0.05f);
        EXPECT_NEAR(back->GetVerticalResolution(), 150.0f, 0.05f);
    }
}

TEST(GdiplusCodec, JpegQualityIsHandedToTheEncoder) {
    auto src = std::make_unique<Bitmap>(48, 48, PixelFormat32bppARGB);
    // The products and exclusive ors give a busy picture with little smooth area, so the quality
    // setting has plenty of detail to discard and the file sizes differ clearly.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            src->SetPixel(x, y, Color(BYTE(x * 5 ^ y * 3), BYTE(y * 5), BYTE((x * y) & 255)));
    auto withQuality = [&](int32_t q, Status* status) {
        EncoderParameters params;
        params.Count = 1;
        params.Parameter[0].Guid = EncoderQuality;
        params.Parameter[0].Type = EncoderParameterValueTypeLong;
        params.Parameter[0].NumberOfValues = 1;
        // Value points at the lambda's own q, which is enough because the parameters are used only
        // during the save on the next line.
        params.Parameter[0].Value = &q;
        return saveToBytes(src.get(), u"image/jpeg", &params, status);
    };
    Status st;
    size_t low = withQuality(5, &st).size();
    EXPECT_EQ(st, Ok);
    size_t high = withQuality(100, &st).size();
    EXPECT_EQ(st, Ok);
    EXPECT_LT(low * 2, high) << "quality 5 is far smaller than 100";
    // These are the nearest values outside the range 0 to 100, and they must be refused rather
    // than clamped.
    for (int32_t bad : {-1, 101}) {
        withQuality(bad, &st);
        EXPECT_EQ(st, InvalidParameter) << bad;
    }
    // Other encoders ignore the parameter.
    int32_t q = 50;
    EncoderParameters params;
    params.Count = 1;
    params.Parameter[0].Guid = EncoderQuality;
    params.Parameter[0].Type = EncoderParameterValueTypeLong;
    params.Parameter[0].NumberOfValues = 1;
    params.Parameter[0].Value = &q;
    saveToBytes(src.get(), u"image/png", &params, &st);
    EXPECT_EQ(st, Ok);
}

// Damaged files of a known format must give GenericError, while bytes of no known format give
// UnknownImageFormat. Both loading routes, stream and path, are held to the same status.
TEST(GdiplusCodec, CorruptAndTruncatedFilesGiveStatuses) {
    struct Case {
        const char* file;
        Status expected;
    };
    const Case cases[] = {
        {"png_truncated.png", GenericError},  {"png_bad_crc.png", GenericError},
        {"jpeg_truncated.jpg", GenericError}, {"jpeg_bad_marker.jpg", GenericError},
        {"gif_truncated.gif", GenericError},  {"gif_no_image.gif", GenericError},
        {"tiff_truncated.tif", GenericError}, {"tiff_bad_ifd.tif", GenericError},
        {"bmp_truncated.bmp", GenericError},  {"bmp_offset_in_header.bmp", GenericError},
        {"bmp_huge_claim.bmp", GenericError}, {"unknown_format.bin", UnknownImageFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto bytes = fileBytes(c.file);
        ASSERT_FALSE(bytes.empty());
        auto b = loadBytes(bytes);
        // The width of a failed bitmap is 0, and asking for it first leaves the load's status in
        // place for the next line.
        EXPECT_EQ(b->GetWidth(), 0u);
        EXPECT_EQ(b->GetLastStatus(), c.expected);
        EXPECT_EQ(b->GetLastStatus(), Ok) << "reading the status clears it";
        // The same through the file path.
        std::u16string path = wide(std::string(KT_TEST_DATA_DIR) + "/" + c.file);
        Bitmap fromFile(path.c_str());
        EXPECT_EQ(fromFile.GetLastStatus(), c.expected);
    }
    // With no bytes there is no signature to recognise, so this counts as an unknown format and
    // not as a damaged file.
    auto empty = loadBytes({});
    EXPECT_EQ(empty->GetLastStatus(), UnknownImageFormat);
    Bitmap missing(u"/nonexistent/folder/picture.png");
    EXPECT_EQ(missing.GetLastStatus(), FileNotFound);
    EXPECT_EQ(missing.GetWidth(), 0u);
    EXPECT_EQ(missing.GetLastStatus(), Ok) << "asking the size keeps no new status";
}

TEST(GdiplusCodec, OutOfMemoryAndInvalidParameterCanBeHad) {
    auto bytes = saveToBytes(patterned(20, 20, false).get(), u"image/png");
    // The picture needs 20 * 20 * 4 = 1600 bytes of pixels and the limit is one byte less, which
    // tests the exact edge. After the limit is set to 0 the same bytes decode again.
    platImagingSetPixelByteLimit(20 * 20 * 4 - 1);
    EXPECT_EQ(loadBytes(bytes)->GetLastStatus(), OutOfMemory) << "past the decode limit";
    platImagingSetPixelByteLimit(0);
    EXPECT_EQ(loadBytes(bytes)->GetLastStatus(), Ok);

    for (Status forced : {OutOfMemory, InvalidParameter}) {
        // Ok switches a forced status off. Decoding is put back before encoding is forced, so that
        // each result can come from one hook only.
        platImagingForceDecodeStatus(forced);
        EXPECT_EQ(loadBytes(bytes)->GetLastStatus(), forced);
        platImagingForceDecodeStatus(Ok);
        platImagingForceEncodeStatus(forced);
        Status st;
        saveToBytes(patterned(1, 1, false).get(), u"image/png", nullptr, &st);
        EXPECT_EQ(st, forced);
        platImagingForceEncodeStatus(Ok);
    }
    EXPECT_EQ(Bitmap(0, 5, PixelFormat32bppARGB).GetLastStatus(), InvalidParameter);
    EXPECT_EQ(Bitmap(5, 5, PixelFormat8bppIndexed).GetLastStatus(), InvalidParameter);
}

TEST(GdiplusCodec, SaveToFileWritesOnlyWhatEncoded) {
    std::string path = testing::TempDir() + "gdiplus_save.png";
    std::u16string wpath = wide(path);
    auto src = patterned(5, 3, true);
    CLSID png = clsidOf(u"image/png");
    ASSERT_EQ(src->Save(wpath.c_str(), &png), Ok);
    Bitmap back(wpath.c_str());
    ASSERT_EQ(back.GetLastStatus(), Ok);
    EXPECT_EQ(back.GetWidth(), 5u);

    // The file of the successful save must go first; otherwise the check below could not tell that
    // the failed encode created nothing.
    std::remove(path.c_str());
    platImagingForceEncodeStatus(OutOfMemory);
    EXPECT_EQ(src->Save(wpath.c_str(), &png), OutOfMemory);
    // Put back before the next saves, so that their statuses come from the unknown encoder and the
    // missing folder.
    platImagingForceEncodeStatus(Ok);
    EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr) << "no file for a failed encode";

    CLSID unknown = png;
    // Flipping the low 16 bits yields an identifier that differs from the PNG encoder's and should
    // match no encoder.
    unknown.Data1 ^= 0xFFFF;
    EXPECT_EQ(src->Save(wpath.c_str(), &unknown), UnknownImageFormat);
    std::u16string nowhere = u"/nonexistent/folder/x.png";
    EXPECT_EQ(src->Save(nowhere.c_str(), &png), FileNotFound);
}

// Pins the order in which encoders are listed, for callers that rely on position, and the
// agreement between the two list calls: the buffer size given must not fall below the size
// reported.
TEST(GdiplusCodec, EncoderListInTheCustomaryOrder) {
    UINT n = 0, size = 0;
    ASSERT_EQ(GetImageEncodersSize(&n, &size), Ok);
    ASSERT_EQ(n, 5u);
    std::vector<uint8_t> buf(size);
    auto* list = reinterpret_cast<ImageCodecInfo*>(buf.data());
    ASSERT_EQ(GetImageEncoders(n, size, list), Ok);
    const char16_t* mimes[] = {u"image/bmp", u"image/jpeg", u"image/gif", u"image/tiff",
                               u"image/png"};
    for (UINT i = 0; i < n; ++i)
        EXPECT_EQ(std::u16string_view(list[i].MimeType), mimes[i]);
    EXPECT_EQ(GetImageEncoders(n, size - 1, list), InvalidParameter);

    // Hidden encoders give an empty list with status Ok, not an error, so callers must check the
    // count. The list is shown again at the end because clsidOf depends on it in other tests.
    platImagingHideEncoders(true);
    EXPECT_EQ(GetImageEncodersSize(&n, &size), Ok);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(size, 0u);
    platImagingHideEncoders(false);
}
