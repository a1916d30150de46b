/*
 * Runs the clipboard conversions on sample files: foreign pictures into packed 32-bit DIBs, a
 * packed DIB into BMP and PNG files, and selection target names into paste formats. seed() loads a
 * sample from the `clipboard` folder under KT_TEST_DATA_DIR, and pixelAt() reads single pixels of
 * a converted result. Damaged samples must be refused through the return value.
 */
#include "Components/Platform/Clipboard/Clipboard.h"
#include "Components/Platform/Clipboard/ClipboardFormats.h"
#include "Components/Platform/GDI/DibTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::vector<uint8_t> seed(const char* name) {
    std::ifstream in(std::string(KT_TEST_DATA_DIR) + "/clipboard/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Holds for a 40-byte header followed directly by 32-bit pixels, whose rows need no padding. With
// width 3, x 2 and row 1 from the bottom, the offset is 40 + (3 + 2) * 4 = 60. The caller checks
// the bounds.
uint32_t pixelAt(const std::vector<uint8_t>& dib, int width, int x, int yFromBottom) {
    uint32_t p;
    std::memcpy(&p, dib.data() + 40 + (size_t(yFromBottom) * width + x) * 4, 4);
    return p;
}

} // namespace

TEST(ClipboardFormats, PicturesOfOtherProgramsBecomeOpaqueDibs) {
    std::vector<uint8_t> dib;
    const std::vector<uint8_t> bmp = seed("picture-bmp24");
    ASSERT_TRUE(platPackedDibFromPicture(bmp.data(), bmp.size(), &dib));
    // A fatal check, since the reads below rely on the size: 40 header bytes and four pixels of 4
    // bytes make 56.
    ASSERT_EQ(dib.size(), 40u + 2 * 2 * 4);
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), 40);
    EXPECT_EQ(h.biWidth, 2);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(pixelAt(dib, 2, 0, 0), 0xFFFF0000u); // the file's bottom row is red
    // The top right pixel is opaque blue; together with the red one below left it shows that
    // neither rows nor columns are swapped.
    EXPECT_EQ(pixelAt(dib, 2, 1, 1), 0xFF0000FFu);

    // Translucent colours land on white.
    const std::vector<uint8_t> png = seed("picture-png-alpha");
    ASSERT_TRUE(platPackedDibFromPicture(png.data(), png.size(), &dib));
    std::memcpy(&h, dib.data(), 40);
    EXPECT_EQ(h.biWidth, 3);
    // Green and blue come only from the white ground: 255 * (255 - 128) / 255 = 127, or 0x7F,
    // while red stays at 255 and the result is opaque.
    EXPECT_EQ(pixelAt(dib, 3, 0, 1), 0xFFFF7F7Fu); // red at 128 over white
    EXPECT_EQ(pixelAt(dib, 3, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(pixelAt(dib, 3, 2, 1), 0xFFFFFFFFu); // transparent: white

    for (const char* refused : {"picture-png-cut", "picture-bmp-bad-offset"}) {
        SCOPED_TRACE(refused);
        const std::vector<uint8_t> bytes = seed(refused);
        EXPECT_FALSE(platPackedDibFromPicture(bytes.data(), bytes.size(), &dib));
    }
}

TEST(ClipboardFormats, OurDibTravelsAsABmpFileAndComesBack) {
    const std::vector<uint8_t> dib = seed("dib-32");
    std::vector<uint8_t> file;
    ASSERT_TRUE(platBmpFileFromPackedDib(dib.data(), dib.size(), &file));
    // The BMP file is the DIB with a 14-byte file header in front, so the rest must equal the
    // input byte for byte.
    ASSERT_EQ(file.size(), 14 + dib.size());
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    uint32_t offset;
    std::memcpy(&offset, file.data() + 10, 4);
    // The pixels start after both headers, 14 + 40 bytes.
    EXPECT_EQ(offset, 54u);
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 14, file.end()), dib);
    std::vector<uint8_t> png;
    EXPECT_TRUE(platPngFromPackedDib(dib.data(), dib.size(), &png));
    const std::vector<uint8_t> cut = seed("dib-cut");
    EXPECT_FALSE(platBmpFileFromPackedDib(cut.data(), cut.size(), &file));
    EXPECT_FALSE(platPngFromPackedDib(cut.data(), cut.size(), &png));
}

TEST(ClipboardFormats, TargetsGivePasteFormatsInOrder) {
    struct Case {
        std::vector<std::string> targets;
        std::vector<unsigned> formats;
    };
    // The order of the formats does not follow the targets: image/png stands before image/tiff,
    // yet CF_TIFF comes first. PNG and BMP are both offered as CF_DIB, and targets without a
    // picture format here give an empty list.
    const Case cases[] = {
        {{"TARGETS", "image/png", "image/tiff"}, {CF_TIFF, CF_DIB}},
        {{"image/bmp"}, {CF_DIB}},
        {{"image/tiff"}, {CF_TIFF}},
        {{"text/plain", "image/jpeg"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platClipboardFormatsOfTargets(c.targets), c.formats);
}
