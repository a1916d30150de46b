/*
 * Writes a 2 x 2 picture with ktFlatImageWriter and reads it back through GDI+ and libtiff, so the
 * result is judged by independent decoders. picture() lays top-down pixels into a bottom-up
 * buffer, and the fixture supplies a folder of its own and a running GDI+. The PNG is expected to
 * hold colours divided by alpha, the TIFF colours still multiplied by it, and the last test covers
 * refused names and failed writes.
 */
#include "Application/FileIO/ktFlatImageWriter.h"

#include "Application/FileIO/ktImageFileManager.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <gtest/gtest.h>

#include <tiffio.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using ktString::IString;

namespace {

IString fromU8(const std::string& s) {
    return IString(s.c_str(), ktString::UTF8);
}

using Pixel = std::array<uint8_t, 4>;

// A 2 x 2 picture given top row first as premultiplied red, green, blue,
// alpha, stored the paint core's way (row 0 at the bottom).
ilImageRef picture(const Pixel (&topDown)[2][2]) {
    auto* image = new ilDKMemoryImg(ilSize(2, 2, 1, 4), DataType::UChar,
                                    DimensionOrder::Interleaved);
    ilImageRef ref(image);
    EXPECT_EQ(image->validate(), 0);
    auto* bytes = static_cast<uint8_t*>(image->getBuffer());
    // Row 0 of the argument goes to the buffer's second row: pixel (row 0, x 1) lands at byte (1 *
    // 2 + 1) * 4 = 12.
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 2; ++x)
            std::memcpy(bytes + ((1 - row) * 2 + x) * 4, topDown[row][x].data(), 4);
    return ref;
}

const Pixel kTopDown[2][2] = {
    {Pixel{255, 0, 0, 255}, Pixel{0, 0, 0, 0}},       // opaque red, transparent
    {Pixel{0, 64, 0, 128}, Pixel{10, 20, 30, 255}}}; // half green, opaque grey-blue

class ktFlatImageWriterTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
        // The process id keeps test processes running side by side apart; tests of one process
        // share the path, so TearDown has to remove it between them.
        folder = testing::TempDir() + "flatwriter_" + std::to_string(::getpid());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        gdiplusShutdown();
    }
    std::string folder;
};

} // namespace

TEST_F(ktFlatImageWriterTest, PngHoldsStraightAlphaTopRowFirst) {
    const std::string path = folder + "/out.png";
    ASSERT_TRUE(ktFlatImageWriter::write(picture(kTopDown).get(), fromU8(path)));
    // The bitmap goes out of scope at the end of the test body, before TearDown removes the file
    // and shuts GDI+ down.
    Gdiplus::Bitmap decoded(fromU8(path).asWChar());
    ASSERT_EQ(decoded.GetLastStatus(), Gdiplus::Ok);
    ASSERT_EQ(decoded.GetWidth(), 2u);
    ASSERT_EQ(decoded.GetHeight(), 2u);
    Gdiplus::BitmapData data;
    Gdiplus::Rect all(0, 0, 2, 2);
    ASSERT_EQ(decoded.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data),
              Gdiplus::Ok);
    const auto* rows = static_cast<const uint8_t*>(data.Scan0);
    // 32bppARGB is blue, green, red, alpha in memory with straight alpha; stepping by Stride
    // allows for padding at the end of a row.
    auto bgra = [&](int row, int x) {
        const uint8_t* p = rows + row * data.Stride + x * 4;
        return Pixel{p[2], p[1], p[0], p[3]}; // as red, green, blue, alpha
    };
    EXPECT_EQ(bgra(0, 0), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(bgra(0, 1), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(bgra(1, 0), (Pixel{0, 128, 0, 128})); // 64 * 255 / 128, rounded
    EXPECT_EQ(bgra(1, 1), (Pixel{10, 20, 30, 255}));
    decoded.UnlockBits(&data);
}

TEST_F(ktFlatImageWriterTest, TiffHoldsAssociatedAlphaTopRowFirst) {
    for (const char* name : {"/out.tif", "/OUT.TIFF"}) {
        SCOPED_TRACE(name);
        const std::string path = folder + name;
        ASSERT_TRUE(ktFlatImageWriter::write(picture(kTopDown).get(), fromU8(path)));
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        uint16_t count = 0;
        // libtiff owns the array behind extra, which is valid only until TIFFClose.
        uint16_t* extra = nullptr;
        ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &extra));
        ASSERT_EQ(count, 1);
        EXPECT_EQ(extra[0], EXTRASAMPLE_ASSOCALPHA);
        std::vector<uint8_t> row(TIFFScanlineSize(tif));
        ASSERT_EQ(TIFFReadScanline(tif, row.data(), 0, 0), 1);
        EXPECT_EQ((Pixel{row[0], row[1], row[2], row[3]}), kTopDown[0][0]);
        ASSERT_EQ(TIFFReadScanline(tif, row.data(), 1, 0), 1);
        // Associated alpha keeps the stored colours, so the half green pixel stays {0, 64, 0, 128}
        // here where the PNG gives a green of 128.
        EXPECT_EQ((Pixel{row[0], row[1], row[2], row[3]}), kTopDown[1][0]);
        TIFFClose(tif);
    }
}

TEST_F(ktFlatImageWriterTest, OtherExtensionsAndFailedWritesLeaveEarlierFiles) {
    EXPECT_TRUE(ktFlatImageWriter::canWrite(IString(u"/a/b.PNG")));
    EXPECT_TRUE(ktFlatImageWriter::canWrite(IString(u"b.tif")));
    // A dot in a folder name doesn't count as the start of an extension, and a bare word without a
    // dot has none.
    EXPECT_FALSE(ktFlatImageWriter::canWrite(IString(u"/a.png/b")));
    EXPECT_FALSE(ktFlatImageWriter::canWrite(IString(u"b.jpg")));
    EXPECT_FALSE(ktFlatImageWriter::canWrite(IString(u"png")));

    const std::string path = folder + "/kept.jpg";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // writer runs.
    std::ofstream(path) << "earlier";
    EXPECT_FALSE(ktFlatImageWriter::write(picture(kTopDown).get(), fromU8(path)));
    EXPECT_FALSE(ktFlatImageWriter::write(nullptr, fromU8(folder + "/x.png")));
    EXPECT_FALSE(
        ktFlatImageWriter::write(picture(kTopDown).get(), fromU8(folder + "/missing/x.png")));
    EXPECT_FALSE(std::filesystem::exists(folder + "/x.png"));
    std::ifstream in(path);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "earlier");
    // Nothing but the earlier file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}
