/*
 * Checks copying and pasting pictures through the system clipboard, driving TpWinClipboard from
 * one side and raw clipboard calls from the other. Copy tests read back the blocks that
 * copyImage() placed; paste tests place hand-made DIB blocks and compare the pixels pasteImage()
 * returns. The image helpers turn the rows over, so expected pixels can be written top row first
 * although images and DIBs store the bottom row first. The clipboard is shared state, so the
 * fixture resets it before and after each test.
 */
#include "Application/Shell/Win32/TpWinClipboard.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "Components/Platform/Clipboard/Clipboard.h"
#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace {

// A picture of 4-byte pixels (blue, green, red, alpha; premultiplied), rows
// given top first; the image keeps its bottom row first.
ilImageRef picture(int width, const std::vector<uint32_t>& topFirst) {
    // The height follows from the list's length: six pixels at width 3 make two rows. The length
    // must be a multiple of the width, since the division drops a partial row.
    const int height = int(topFirst.size()) / width;
    ilImageRef image(new ilDKMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                                       DimensionOrder::Interleaved));
    auto* memory = dynamic_cast<ilMemoryImg*>(image.get());
    memory->validate();
    auto* bytes = static_cast<uint8_t*>(memory->getBuffer());
    // Row y lands in memory row height - 1 - y. For a 3 x 2 picture the top row goes to byte 12
    // and the second row to byte 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(bytes + size_t(height - 1 - y) * width * 4, topFirst.data() + size_t(y) * width,
                    size_t(width) * 4);
    return image;
}

// The image's pixels, top row first.
std::vector<uint32_t> pixelsOf(ilImage* image) {
    auto* memory = dynamic_cast<ilMemoryImg*>(image);
    memory->validate();
    const int width = memory->sizeX, height = memory->sizeY;
    std::vector<uint32_t> out(size_t(width) * height);
    const auto* bytes = static_cast<const uint8_t*>(memory->getBuffer());
    for (int y = 0; y < height; ++y)
        std::memcpy(out.data() + size_t(y) * width, bytes + size_t(height - 1 - y) * width * 4,
                    size_t(width) * 4);
    return out;
}

// Copies the bytes out, so the result stays usable after the clipboard is closed. The length is
// what GlobalSize reports, which the exact size check on the DIB relies on.
std::vector<uint8_t> blockBytes(HGLOBAL block) {
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> bytes(p, p + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

// SetClipboardData requires a movable block. The caller owns the result until it hands it to the
// clipboard or frees it.
HGLOBAL blockOf(const std::vector<uint8_t>& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// Emptying first leaves this format as the only one, so a paste cannot find a TIFF from an earlier
// copy. Once SetClipboardData succeeds the system owns the block, which is why it is not freed
// here.
void putOnly(UINT format, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(format, blockOf(bytes)), nullptr);
    ASSERT_TRUE(CloseClipboard());
}

// Builds only the 40 header bytes; callers append a colour table, if any, and then the rows. A
// positive height means that the bottom row comes first, and the zeroed biCompression means
// uncompressed pixels.
std::vector<uint8_t> dibHeader(int width, int height, int bits, uint32_t colorsUsed) {
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bits);
    h.biClrUsed = colorsUsed;
    std::vector<uint8_t> bytes(40);
    std::memcpy(bytes.data(), &h, 40);
    return bytes;
}

class Clipboard : public testing::Test {
protected:
    void SetUp() override { platClipboardReset(); }
    void TearDown() override { platClipboardReset(); }
};

// Written as 0xAARRGGBB, which a little-endian machine stores as blue, green, red, alpha, the byte
// order of the images.
const uint32_t kRed = 0xFFFF0000;       // opaque red
const uint32_t kHalfGreen = 0x80008000; // green at alpha 128, premultiplied
const uint32_t kClear = 0x00000000;

} // namespace

TEST_F(Clipboard, CopyPutsATiffWithTransparencyAndADibOnWhite) {
    TpWinClipboard* clipboard = TpWinClipboard::instance();
    EXPECT_FALSE(clipboard->canPaste());
    EXPECT_FALSE(clipboard->pasteImage());
    ilImageRef image = picture(3, {kRed, kHalfGreen, kClear, kClear, kHalfGreen, kRed});
    ASSERT_TRUE(clipboard->copyImage(image.get()));
    EXPECT_TRUE(clipboard->canPaste());

    ASSERT_TRUE(OpenClipboard(nullptr));
    // Formats are enumerated in the order they were placed, so this also checks that the TIFF is
    // offered before the DIB.
    EXPECT_EQ(EnumClipboardFormats(0), CF_TIFF);
    EXPECT_EQ(EnumClipboardFormats(CF_TIFF), CF_DIB);
    // Handles from GetClipboardData belong to the clipboard, so the bytes are copied before it is
    // closed.
    const std::vector<uint8_t> dib = blockBytes(GetClipboardData(CF_DIB));
    const std::vector<uint8_t> tiff = blockBytes(GetClipboardData(CF_TIFF));
    CloseClipboard();

    // The DIB: the header of the exchange format, rows bottom first, every
    // pixel flattened over white.
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), 40);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 3);
    EXPECT_EQ(h.biHeight, 2);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 32);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(
        h.biSizeImage + h.biXPelsPerMeter + h.biYPelsPerMeter + h.biClrUsed + h.biClrImportant, 0u);
    ASSERT_EQ(dib.size(), 40u + 3 * 2 * 4);
    std::vector<uint32_t> bottomFirst(6);
    std::memcpy(bottomFirst.data(), dib.data() + 40, 24);
    // Over white, a premultiplied channel becomes c + 255 - alpha. Half green has alpha 128, so
    // red and blue become 127 (0x7F) and green 128 + 127 = 255, giving 0xFF7FFF7F. The clear pixel
    // turns white, and the picture's second row comes first.
    EXPECT_EQ(bottomFirst,
              (std::vector<uint32_t>{0xFFFFFFFF, 0xFF7FFF7F, kRed, kRed, 0xFF7FFF7F, 0xFFFFFFFF}));

    // The TIFF keeps the transparency: its alpha is associated, so it
    // decodes to the premultiplied pixels unchanged.
    HGLOBAL tiffBlock = blockOf(tiff);
    std::unique_ptr<Gdiplus::Bitmap> decoded(gdiplusBitmapFromHGlobal(tiffBlock));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->GetPixelFormat(), PixelFormat32bppPARGB);
    // The bitmap goes before its block, because a GDI+ bitmap may still read from the data it was
    // made from.
    decoded.reset();
    GlobalFree(tiffBlock);

    // Pasting takes the TIFF: the translucent pixel comes back as it was.
    ilImageRef pasted = clipboard->pasteImage();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->getChannels(), 4);
    EXPECT_EQ(pixelsOf(pasted.get()), pixelsOf(image.get()));
}

TEST_F(Clipboard, ThePictureOnWhiteIsTheDataWhereverItLies) {
    // A picture whose data lies away from its origin: the flattened copy is
    // that data on white, not the empty corner at the origin.
    ilImageRef image(new ilSmartImage(nullptr));
    const unsigned char red[4] = {0, 0, 255, 255};
    image->fillRegion(300, 200, 0, 5, 5, 1, red, nullptr, nullptr);
    const ImageBox data = imageDataBounds(image.get());
    ASSERT_GT(data.x, 0);
    ilImageRef flat = TpWinClipboard::flattenedOnWhite(image.get());
    ASSERT_TRUE(flat);
    const std::vector<uint32_t> pixels = pixelsOf(flat.get());
    // The flattened copy has the size of the data's bounds; it does not stretch back to the
    // origin.
    ASSERT_EQ(pixels.size(), size_t(data.nx) * data.ny);
    size_t reds = 0;
    for (uint32_t p : pixels) {
        // The bounds may be larger than the filled square, so white pixels are allowed around it,
        // but exactly 5 x 5 = 25 must be red.
        reds += p == kRed;
        EXPECT_TRUE(p == kRed || p == 0xFFFFFFFF) << std::hex << p;
    }
    EXPECT_EQ(reds, 25u);
}

TEST_F(Clipboard, DibsOfOtherDepthsPasteAsOpaquePictures) {
    TpWinClipboard* clipboard = TpWinClipboard::instance();
    // 24 bits, 2 x 1: blue then red.
    std::vector<uint8_t> dib24 = dibHeader(2, 1, 24, 0);
    // DIB rows are padded to a multiple of four bytes: two pixels take 6 bytes, so two zeros
    // follow. Each pixel is blue, green, red.
    for (uint8_t b : {255, 0, 0, 0, 0, 255, 0, 0})
        dib24.push_back(b);
    putOnly(CF_DIB, dib24);
    ilImageRef pasted = clipboard->pasteImage();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->getChannels(), 4);
    EXPECT_EQ(pixelsOf(pasted.get()), (std::vector<uint32_t>{0xFF0000FF, 0xFFFF0000}));

    // 8 bits with biClrUsed 0: a table of 256 entries.
    std::vector<uint8_t> dib8 = dibHeader(3, 1, 8, 0);
    // Entry i holds blue i, green 255 - i, red 7 and a zero fourth byte. Index 200 is therefore
    // blue 0xC8, green 0x37, red 0x07 and pastes as 0xFF0737C8: alpha is opaque although the
    // fourth byte is 0.
    for (int i = 0; i < 256; ++i)
        for (uint8_t c : {uint8_t(i), uint8_t(255 - i), uint8_t(7), uint8_t(0)})
            dib8.push_back(c);
    // Three one-byte pixels; the last 0 pads the row to four bytes.
    for (uint8_t index : {0, 200, 255, 0})
        dib8.push_back(index);
    putOnly(CF_DIB, dib8);
    pasted = clipboard->pasteImage();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pixelsOf(pasted.get()), (std::vector<uint32_t>{0xFF07FF00, 0xFF0737C8, 0xFF0700FF}));

    // A block whose rows run past its end is not taken.
    std::vector<uint8_t> cut = dibHeader(4, 4, 32, 0);
    // The header promises 4 x 4 x 4 = 64 bytes of pixels, but only 10 follow it.
    cut.resize(40 + 10);
    putOnly(CF_DIB, cut);
    EXPECT_FALSE(clipboard->pasteImage());
}

TEST_F(Clipboard, AClipboardHeldElsewhereIsLeftAlone) {
    TpWinClipboard* clipboard = TpWinClipboard::instance();
    ilImageRef image = picture(1, {kRed});
    bool opened = false;
    // The thread opens the clipboard and ends without closing it, so for the calls below it is
    // held by another thread. The join comes before `opened` is read.
    std::thread other([&] { opened = OpenClipboard(nullptr); });
    other.join();
    ASSERT_TRUE(opened);
    EXPECT_FALSE(clipboard->copyImage(image.get()));
    EXPECT_FALSE(clipboard->pasteImage());
    EXPECT_FALSE(clipboard->copyImage(nullptr));
}
