/*
 * Checks the functions that move device-independent bitmaps between memory blocks, .bmp files, raw
 * files and bitmap sections. The inputs are built byte by byte, so the expected file sizes,
 * offsets and pixels are known exactly. Sound bitmaps must survive a round trip unchanged, and a
 * gap before the pixels must be closed up. Files that are cut short, have a wrong pixel offset or
 * claim too large a size must give null. Blocks and sections that come back are freed by the test.
 */
#include "Components/Base/OS/Win32/ktDIBFiles.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/OS/tests/ktOSTestSupport.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/GDI/DibSection.h"
#include "Components/Platform/Imaging/ImagingTestHooks.h"

using ktOSTest::readFile;
using ktOSTest::text;
using ktOSTest::writeFile;

namespace {

// A movable block has no fixed address, so it is locked for the copy and unlocked after it. The
// caller frees the block.
HGLOBAL blockOf(const std::string& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Takes its length from the block itself, so comparing the result with the source also catches a
// block of the wrong size.
std::string bytesOf(HGLOBAL block) {
    std::string out(GlobalSize(block), '\0');
    std::memcpy(out.data(), GlobalLock(block), out.size());
    GlobalUnlock(block);
    return out;
}

// Copies the value in the byte order of the machine, which must be little-endian to suit the
// bitmap header. The four bytes have to lie inside the string already.
void put32(std::string& s, size_t at, uint32_t v) {
    std::memcpy(s.data() + at, &v, 4);
}

// An 8-bit packed DIB, 3 x 2, with a 4-entry table.
std::string paletteDib() {
    // A 40-byte header, 4 colours of 4 bytes, and 2 rows of 3 pixels, each padded to 4 bytes: 64
    // bytes in all.
    std::string d(40 + 16 + 8, '\0');
    put32(d, 0, 40);
    put32(d, 4, 3);
    put32(d, 8, 2);
    // The plane count and the bits per pixel are 16-bit fields, but setting the low byte is enough
    // as the rest is zero.
    d[12] = 1;
    d[14] = 8;
    put32(d, 32, 4);
    // Entries are stored blue, green, red, reserved, so these four are black, red, green and blue.
    const char table[16] = {0, 0, 0, 0, 0, 0, char(255), 0, 0, char(255), 0, 0, char(255), 0, 0, 0};
    std::memcpy(d.data() + 40, table, 16);
    // The height is positive, so the bottom row comes first: 0 1 2 is the bottom and 3 2 1 the
    // top. The fourth byte of each is padding.
    const char rows[8] = {0, 1, 2, 0, 3, 2, 1, 0};
    std::memcpy(d.data() + 56, rows, 8);
    return d;
}

} // namespace

class ktDIBFiles : public ktOSTest::ScratchDir {};

TEST_F(ktDIBFiles, PackedDibWrittenAsBmpAndReadBack) {
    const std::string dib = paletteDib();
    HGLOBAL block = blockOf(dib);
    ASSERT_TRUE(ktDIBWriteBMPFile(block, text(path("p.bmp"))));
    const std::string file = readFile(path("p.bmp"));
    ASSERT_EQ(file.size(), dib.size() + 14);
    EXPECT_EQ(file.substr(0, 2), "BM");
    uint32_t size, offBits;
    std::memcpy(&size, file.data() + 2, 4);
    std::memcpy(&offBits, file.data() + 10, 4);
    EXPECT_EQ(size, dib.size() + 14);
    EXPECT_EQ(offBits, 14u + 40u + 16u) << "header and colour table";
    EXPECT_EQ(file.substr(14), dib);

    HGLOBAL again = ktDIBReadBMPFile(text(path("p.bmp")));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(bytesOf(again), dib);
    ilImageRef image = ilImageFromHDIB(again);
    ASSERT_TRUE(image);
    const auto* px =
        static_cast<const uint8_t*>(static_cast<ilMemoryImg*>(image.get())->getBuffer());
    // Four bytes to a pixel with red at byte 2, so this is the red of the second pixel in the
    // first stored row, whose index is 1.
    EXPECT_EQ(px[4 + 2], 255) << "index 1 is red";

    ASSERT_TRUE(ktDIBWriteRawFile(block, text(path("p.raw"))));
    EXPECT_EQ(readFile(path("p.raw")), dib);
    HGLOBAL raw = ktDIBReadFileToGlobal(text(path("p.raw")));
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(bytesOf(raw), dib);
    EXPECT_EQ(ktDIBReadFileToGlobal(text(path("none"))), nullptr);

    GlobalFree(block);
    GlobalFree(again);
    GlobalFree(raw);
}

TEST_F(ktDIBFiles, FilesWithGapsBecomePackedAndBadFilesAreRefused) {
    // A file whose bits lie 10 bytes after the colour table.
    std::string dib = paletteDib();
    std::string file =
        "BM" + std::string(12, '\0') + dib.substr(0, 56) + std::string(10, 'x') + dib.substr(56);
    // The pixels start at 14 + 56 + 10 = 80, and the file is 88 bytes long.
    put32(file, 10, 14 + 56 + 10);
    writeFile(path("gap.bmp"), file);
    HGLOBAL packed = ktDIBReadBMPFile(text(path("gap.bmp")));
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(bytesOf(packed), dib);
    GlobalFree(packed);

    HBITMAP section = ktDIBLoadBMPFileAsSection(text(path("gap.bmp")));
    ASSERT_NE(section, nullptr);
    DIBSECTION ds;
    ASSERT_EQ(GetObjectW(section, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 8) << "the file's own form";
    // The section must hold the 8 pixel bytes themselves and not the filler in front of them.
    EXPECT_EQ(std::memcmp(ds.dsBm.bmBits, dib.data() + 56, 8), 0);
    DeleteObject(section);

    // Leaves 85 bytes, so only 5 of the 8 pixel bytes are present after offset 80.
    std::string cut = file.substr(0, file.size() - 3);
    writeFile(path("cut.bmp"), cut);
    DibCheck why = DibCheck::Ok;
    EXPECT_EQ(ktDIBReadBMPFile(text(path("cut.bmp")), &why), nullptr);
    EXPECT_EQ(why, DibCheck::PixelsPastBlock);
    EXPECT_EQ(ktDIBLoadBMPFileAsSection(text(path("cut.bmp"))), nullptr);
    std::string inside = file;
    // The header and the colour table end at byte 70, so an offset of 30 would place the pixels
    // inside the header.
    put32(inside, 10, 30);
    writeFile(path("inside.bmp"), inside);
    EXPECT_EQ(ktDIBReadBMPFile(text(path("inside.bmp")), &why), nullptr);
    EXPECT_EQ(why, DibCheck::BadBitsOffset);

    // Ten bytes cannot hold the 40-byte header. The write must be refused before a file is
    // created.
    HGLOBAL bad = blockOf(std::string(10, '\0'));
    EXPECT_FALSE(ktDIBWriteBMPFile(bad, text(path("bad.bmp"))));
    EXPECT_FALSE(ktOSTest::pathExists(path("bad.bmp")));
    GlobalFree(bad);
}

TEST_F(ktDIBFiles, RunLengthFilesLoadAsThirtyTwoBitSections) {
    std::string d(40 + 8, '\0');
    put32(d, 0, 40);
    put32(d, 4, 2);
    put32(d, 8, 1);
    d[12] = 1;
    d[14] = 8;
    put32(d, 16, 1); // BI_RLE8
    put32(d, 32, 2);
    d[40 + 4 + 1] = char(200); // entry 1: green 200
    // A run of 2 pixels of index 1, then the mark that ends the bitmap.
    const char rle[4] = {2, 1, 0, 1};
    put32(d, 20, 4);
    std::string file = "BM" + std::string(12, '\0') + d + std::string(rle, 4);
    put32(file, 10, 14 + 48);
    writeFile(path("rle.bmp"), file);
    HBITMAP section = ktDIBLoadBMPFileAsSection(text(path("rle.bmp")));
    ASSERT_NE(section, nullptr);
    DIBSECTION ds;
    ASSERT_EQ(GetObjectW(section, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
    const auto* p = static_cast<const uint8_t*>(ds.dsBm.bmBits);
    // Bytes 1 and 5 are the green of the first and second pixel, both decoded from the single run.
    EXPECT_EQ(p[1], 200);
    EXPECT_EQ(p[5], 200);
    DeleteObject(section);
}

namespace {

// A .bmp file of 8-bit run-length rows claiming the size, with a two-entry
// table and one run.
std::string runLengthFile(int32_t width, int32_t height) {
    std::string d(40 + 8, '\0');
    put32(d, 0, 40);
    put32(d, 4, uint32_t(width));
    put32(d, 8, uint32_t(height));
    d[12] = 1;
    d[14] = 8;
    put32(d, 16, 1); // BI_RLE8
    put32(d, 20, 4);
    put32(d, 32, 2);
    const char rle[4] = {2, 1, 0, 1};
    std::string file = "BM" + std::string(12, '\0') + d + std::string(rle, 4);
    put32(file, 10, 14 + 48);
    return file;
}

} // namespace

TEST_F(ktDIBFiles, RunLengthFilesAreHeldToTheLimitsBeforeAnythingIsAllocated) {
    // 66 bytes that claim 41000 x 41000 pixels (6.7 GB decoded).
    writeFile(path("claim.bmp"), runLengthFile(41000, 41000));
    EXPECT_EQ(ktDIBLoadBMPFileAsSection(text(path("claim.bmp"))), nullptr);

    // Within the image limits but past the decode limit of the codec service.
    writeFile(path("wide.bmp"), runLengthFile(1000, 1000));
    // The limit is 1048576 bytes, while 1000 x 1000 pixels of 4 bytes need 4000000.
    platImagingSetPixelByteLimit(1 << 20);
    EXPECT_EQ(ktDIBLoadBMPFileAsSection(text(path("wide.bmp"))), nullptr);
    // Zero lifts the limit again, and the same file now loads although its data covers just two
    // pixels. The check before this does not leave the test when it fails, so the limit is not
    // carried into other tests.
    platImagingSetPixelByteLimit(0);
    HBITMAP section = ktDIBLoadBMPFileAsSection(text(path("wide.bmp")));
    EXPECT_NE(section, nullptr);
    DeleteObject(section);
}
