/*
 * Checks that pictures cross the clipboard intact between two processes on an X display. Each
 * fixture test starts a HelperProcess that names one of the ClipboardHelper tests and sets an
 * environment variable; without that variable the helper tests skip themselves. In one direction
 * the fixture test fills the clipboard and the helper reports what it pasted as a line of text; in
 * the other the helper offers a bitmap and the fixture test reads it. Both sides build the picture
 * with the same generator, so they can compare results without passing the pixels any other way.
 */
#include "Components/Platform/Clipboard/Clipboard.h"
#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/GlobalMemory/HGlobalStream.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/tests/HelperProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Pictures large enough that every transfer goes in INCR steps.
constexpr int kSide = 600;

// The helper hashes the TIFF it pasted and the fixture test the one it offered, so a short number
// in the output stands in for comparing all the bytes.
uint64_t hashOf(const uint8_t* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// A noisy picture (it compresses badly, so its files stay large).
std::vector<uint32_t> noise(int side) {
    std::vector<uint32_t> pixels(size_t(side) * size_t(side));
    // The fixed seed makes every call return the same picture, in either process. The pasting test
    // rebuilds the helper's picture this way, so a varying seed would break it.
    uint32_t state = 12345;
    for (uint32_t& p : pixels) {
        state = state * 1103515245u + 12345u;
        // The shift leaves 24 bits of colour and the top byte is forced to 0xFF. An opaque picture
        // can go through a 24-bit DIB, which has no alpha, and still compare equal.
        p = 0xFF000000u | (state >> 8);
    }
    return pixels;
}

std::vector<uint8_t> encode(Gdiplus::Bitmap& bitmap, const char16_t* mimeType) {
    UINT count = 0, bytes = 0;
    Gdiplus::GetImageEncodersSize(&count, &bytes);
    // Sized by the byte count GDI+ reports, not by count times the structure size: the strings the
    // entries point to, such as MimeType, lie in the same buffer.
    std::vector<uint8_t> storage(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(storage.data());
    Gdiplus::GetImageEncoders(count, bytes, codecs);
    IStream* stream = nullptr;
    // FALSE keeps the block alive when the stream is released, so it can be read afterwards and
    // has to be freed here.
    CreateStreamOnHGlobal(nullptr, FALSE, &stream);
    for (UINT i = 0; i < count; ++i)
        if (std::u16string_view(codecs[i].MimeType) == mimeType)
            bitmap.Save(stream, &codecs[i].Clsid);
    HGLOBAL block = nullptr;
    GetHGlobalFromStream(stream, &block);
    ULARGE_INTEGER end{};
    // The write position after saving is taken as the file's length, since the block may be
    // larger. If no encoder matches the type, nothing is written, the position is 0 and the result
    // is empty.
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end);
    stream->Release();
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> out(p, p + end.QuadPart);
    GlobalUnlock(block);
    GlobalFree(block);
    return out;
}

std::unique_ptr<Gdiplus::Bitmap> bitmapOf(const std::vector<uint32_t>& pixels, int side) {
    auto bitmap = std::make_unique<Gdiplus::Bitmap>(side, side, PixelFormat32bppARGB);
    Gdiplus::Rect rect(0, 0, side, side);
    Gdiplus::BitmapData data;
    bitmap->LockBits(&rect, Gdiplus::ImageLockModeWrite, PixelFormat32bppARGB, &data);
    // Copied row by row because the bitmap's stride is its own and need not equal side * 4.
    for (int y = 0; y < side; ++y)
        std::memcpy(static_cast<uint8_t*>(data.Scan0) + y * data.Stride,
                    pixels.data() + size_t(y) * side, size_t(side) * 4);
    bitmap->UnlockBits(&data);
    return bitmap;
}

// The pixels a picture file decodes to, top row first.
std::vector<uint32_t> decode(const std::vector<uint8_t>& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, which frees it with its last reference; freeing it here
    // as well would be a double free.
    CreateStreamOnHGlobal(block, TRUE, &stream);
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromStream(stream));
    stream->Release();
    std::vector<uint32_t> pixels;
    // An unreadable file gives an empty vector, which callers must tell apart from a picture.
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok)
        return pixels;
    const int w = int(bitmap->GetWidth()), h = int(bitmap->GetHeight());
    Gdiplus::Rect rect(0, 0, w, h);
    Gdiplus::BitmapData data;
    bitmap->LockBits(&rect, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data);
    pixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.data() + size_t(y) * w,
                    static_cast<const uint8_t*>(data.Scan0) + y * data.Stride, size_t(w) * 4);
    bitmap->UnlockBits(&data);
    return pixels;
}

// A packed 24-bit bottom-up DIB of the picture.
std::vector<uint8_t> dib24(const std::vector<uint32_t>& pixels, int side) {
    // DIB rows are padded to a multiple of 4 bytes: a side of 5 gives 15, rounded up to 16, while
    // 600 gives 1800, which needs no padding.
    const size_t stride = (size_t(side) * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> dib(40 + stride * size_t(side), 0);
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = side;
    h.biHeight = side;
    h.biPlanes = 1;
    h.biBitCount = 24;
    std::memcpy(dib.data(), &h, 40);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // A positive biHeight means bottom-up, so row 0 of the DIB takes the picture's last
            // row, 599 for a side of 600.
            const uint32_t p = pixels[size_t(side - 1 - y) * side + x];
            uint8_t* to = dib.data() + 40 + size_t(y) * stride + size_t(x) * 3;
            to[0] = uint8_t(p);
            to[1] = uint8_t(p >> 8);
            to[2] = uint8_t(p >> 16);
        }
    return dib;
}

// SetClipboardData needs movable memory and owns the block once it succeeds, so the callers here
// never free it.
HGLOBAL blockOf(const std::vector<uint8_t>& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

std::string role() {
    const char* r = std::getenv("PLAT_CLIPBOARD_HELPER");
    return r ? r : "";
}

class X11Clipboard : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so on another backend the
        // test fails here.
        ASSERT_STREQ(platWindowBackendName(), "x11") << "these tests need an X display";
        platClipboardReset();
    }
    void TearDown() override { platClipboardReset(); }
};

} // namespace

// The other client pastes: the TIFF as it is, and the PNG made from it.
TEST(ClipboardHelper, Pastes) {
    if (role() != "paste")
        GTEST_SKIP() << "only as the other client of the X11 clipboard tests";
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_TIFF));
    ASSERT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    std::vector<uint8_t> tiff, png, bmp;
    ASSERT_TRUE(platClipboardFetchTarget("image/tiff", &tiff));
    ASSERT_TRUE(platClipboardFetchTarget("image/png", &png));
    ASSERT_TRUE(platClipboardFetchTarget("image/bmp", &bmp));
    // A packed DIB has no file header, so these two bytes show that the target delivers a whole
    // BMP file.
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    const std::vector<uint32_t> fromTiff = decode(tiff);
    const std::vector<uint32_t> fromPng = decode(png);
    // The fixture test searches for this exact text, so both must change together. Two failed
    // decodes would be equal empty vectors, hence the check that the PNG gave pixels.
    std::printf("tiff=%llu size=%zu png=%d\n", (unsigned long long)hashOf(tiff.data(), tiff.size()),
                tiff.size(), int(!fromPng.empty() && fromPng == fromTiff));
    std::fflush(stdout);
}

// The other client offers a 24-bit DIB and keeps the clipboard until its
// input closes.
TEST(ClipboardHelper, OffersABitmap) {
    if (role() != "offer")
        GTEST_SKIP() << "only as the other client of the X11 clipboard tests";
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(CF_DIB, blockOf(dib24(noise(kSide), kSide))), nullptr);
    ASSERT_TRUE(CloseClipboard());
    // Printed only after the clipboard is closed, because the other process starts looking as soon
    // as it reads this line.
    std::printf("offered\n");
    // Output to a pipe is buffered; unflushed, the line could stay here while the read below
    // blocks.
    std::fflush(stdout);
    char c;
    // An X selection is served by the client that owns it, so this process has to outlive the
    // paste. Bytes read are ignored; end of input or an error ends the loop.
    while (::read(0, &c, 1) > 0) {
    }
}

TEST_F(X11Clipboard, AnotherClientPastesOurTiffAndPng) {
    const std::vector<uint32_t> pixels = noise(kSide);
    std::unique_ptr<Gdiplus::Bitmap> bitmap = bitmapOf(pixels, kSide);
    const std::vector<uint8_t> tiff = encode(*bitmap, u"image/tiff");
    ASSERT_GT(tiff.size(), 300u * 1024) << "large enough to go in steps";
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(CF_TIFF, blockOf(tiff)), nullptr);
    ASSERT_NE(SetClipboardData(CF_DIB, blockOf(dib24(pixels, kSide))), nullptr);
    ASSERT_TRUE(CloseClipboard());

    PlatformTestSupport::HelperProcess other("ClipboardHelper.Pastes",
                                            {"PLAT_CLIPBOARD_HELPER=paste"});
    ASSERT_TRUE(other.finish()) << other.output();
    const std::string expected = "tiff=" + std::to_string(hashOf(tiff.data(), tiff.size())) +
                                 " size=" + std::to_string(tiff.size()) + " png=1";
    EXPECT_NE(other.output().find(expected), std::string::npos) << other.output();
    // Still ours: our own paste reads our entries.
    EXPECT_TRUE(OpenClipboard(nullptr));
    // The handle still belongs to the clipboard: it is only measured here, not freed.
    HGLOBAL own = GetClipboardData(CF_TIFF);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(GlobalSize(own), tiff.size());
    CloseClipboard();
}

TEST_F(X11Clipboard, APictureOfAnotherClientArrivesAsADib) {
    PlatformTestSupport::HelperProcess other("ClipboardHelper.OffersABitmap",
                                            {"PLAT_CLIPBOARD_HELPER=offer"});
    ASSERT_TRUE(other.waitFor("offered\n")) << other.output();
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TIFF));
    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL block = GetClipboardData(CF_DIB);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GetClipboardData(CF_TIFF), nullptr);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, 40);
    EXPECT_EQ(h.biWidth, kSide);
    EXPECT_EQ(h.biHeight, kSide); // bottom-up
    EXPECT_EQ(h.biBitCount, 32);
    // Offered with 24 bits, the picture arrives with 32: 40 + 600 * 600 * 4 = 1440040 bytes.
    ASSERT_EQ(GlobalSize(block), 40u + size_t(kSide) * kSide * 4);
    // The same colours, opaque; row 0 of the block is the picture's bottom row.
    const std::vector<uint32_t> pixels = noise(kSide);
    // Counted, so a bad transfer gives one failure instead of up to 360000.
    int wrong = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint32_t got;
            std::memcpy(&got, p + 40 + (size_t(y) * kSide + x) * 4, 4);
            wrong += got != pixels[size_t(kSide - 1 - y) * kSide + x];
        }
    EXPECT_EQ(wrong, 0);
    GlobalUnlock(block);
    CloseClipboard();
    // Comes last because the helper must keep its offer up until the data has been fetched.
    EXPECT_TRUE(other.finish()) << other.output();
}
