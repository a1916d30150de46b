/*
 * Tests how a Bitmap's pixels look through the different ways of reaching them: SetPixel and
 * GetPixel, LockBits with UnlockBits, the GDI bitmap from GetHBITMAP, and drawing with Graphics. A
 * test stores known colours by one route and reads them by another, so the conversions between
 * straight, premultiplied and opaque formats show up as exact byte values. Locked bytes lie in the
 * order blue, green, red, alpha, while Color takes alpha, red, green, blue. A lock has to be
 * released by UnlockBits before the next one is taken, and written bytes are checked only after
 * that release.
 */
#include "Components/Platform/Imaging/Gdiplus.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Components/Platform/GDI/DibSection.h"

using namespace Gdiplus;

TEST(GdiplusBitmap, LocksConvertBetweenFormats) {
    Bitmap b(3, 2, PixelFormat32bppARGB);
    b.SetPixel(0, 0, Color(128, 200, 100, 50));
    b.SetPixel(2, 1, Color(255, 1, 2, 3));
    BitmapData data;
    Rect all(0, 0, 3, 2);
    // 24 bits into the caller's buffer: rows of 9 bytes padded to 12.
    std::vector<uint8_t> buf(24, 0xEE);
    // With ImageLockModeUserInputBuf, Scan0 and Stride are inputs, so both must be set before the
    // call; two rows of 12 bytes fill the 24-byte buffer.
    data.Scan0 = buf.data();
    data.Stride = 12;
    ASSERT_EQ(
        b.LockBits(&all, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormat24bppRGB, &data),
        Ok);
    EXPECT_EQ(buf[0], 50);
    EXPECT_EQ(buf[2], 200) << "alpha dropped, colour kept";
    // Row 1 starts at byte 12 and pixel 2 lies 2 * 3 bytes into it, so this is the blue of
    // Color(255, 1, 2, 3).
    EXPECT_EQ(buf[12 + 6], 3);
    EXPECT_EQ(buf[9], 0xEE) << "the caller's padding is not touched";
    ASSERT_EQ(b.UnlockBits(&data), Ok);

    // Writing premultiplied into a straight bitmap.
    Rect one(1, 1, 1, 1);
    // Without the user buffer flag the lock supplies Scan0 itself, so the copy below goes through
    // data.Scan0 and not into buf.
    ASSERT_EQ(b.LockBits(&one, ImageLockModeWrite, PixelFormat32bppPARGB, &data), Ok);
    const uint8_t pre[4] = {32, 64, 100, 128};
    std::memcpy(data.Scan0, pre, 4);
    ASSERT_EQ(b.UnlockBits(&data), Ok);
    Color c;
    b.GetPixel(1, 1, &c);
    EXPECT_EQ(c.GetA(), 128);
    // Dividing by alpha rounds to nearest by adding half of it: red is 25564 / 128 = 199 and blue
    // is 8224 / 128 = 64. Red started as 200 in the other pixel's colour, so one step is lost
    // here.
    EXPECT_EQ(c.GetR(), (100 * 255 + 64) / 128);
    EXPECT_EQ(c.GetB(), (32 * 255 + 64) / 128);

    // A bitmap over bottom-up memory of the caller.
    uint32_t memory[4] = {1, 2, 3, 4};
    // With a negative stride Scan0 names the top row, here memory[2] and memory[3]; the next row
    // down lies 8 bytes earlier, at memory[0].
    Bitmap over(2, 2, -8, PixelFormat32bppRGB, reinterpret_cast<BYTE*>(memory + 2));
    over.GetPixel(0, 0, &c);
    EXPECT_EQ(c.GetB(), 3) << "the top row is the last in memory";
    EXPECT_EQ(c.GetA(), 255) << "32bppRGB reads opaque";
}

// Every way of keeping pixels (the bitmap's format) against every lock
// format, over a sub-rectangle of mixed alphas: the lock reads what
// GetPixel reads, written back it keeps what the lock format can hold, and
// an opaque pixel written through it reads back exactly; pixels outside the
// rectangle never change.
TEST(GdiplusBitmap, LockedRowsAgreeWithPixelsInEveryFormat) {
    const PixelFormat kept[] = {PixelFormat32bppARGB, PixelFormat32bppPARGB, PixelFormat32bppRGB};
    const PixelFormat locks[] = {PixelFormat24bppRGB, PixelFormat32bppRGB, PixelFormat32bppARGB,
                                 PixelFormat32bppPARGB};
    const Color colours[] = {Color(0, 0, 0, 0), Color(1, 250, 3, 4), Color(128, 200, 100, 50),
                             Color(255, 9, 8, 7), Color(77, 255, 0, 128)};
    constexpr int kW = 7, kH = 3;
    // The rectangle touches neither the left nor the top edge, so a lock that forgot its origin
    // would read or write the wrong pixels.
    const Rect rect(2, 1, 4, 2);
    auto inside = [&](int x, int y) {
        return x >= rect.X && x < rect.X + rect.Width && y >= rect.Y && y < rect.Y + rect.Height;
    };
    for (PixelFormat format : kept) {
        for (PixelFormat lock : locks) {
            SCOPED_TRACE(testing::Message() << "bitmap " << std::hex << format << " lock " << lock);
            Bitmap b(kW, kH, format);
            std::vector<Color> before(kW * kH);
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    // Shifting by two per row puts the colour indices 4, 0, 1, 2 and 1, 2, 3, 4
                    // inside the rectangle, so the lock meets all five colours.
                    b.SetPixel(x, y, colours[(x + 2 * y) % 5]);
                    // The reference is what the bitmap gives back, not what was set: a
                    // premultiplied or opaque format may not hold the set colour exactly.
                    b.GetPixel(x, y, &before[size_t(y * kW + x)]);
                }
            BitmapData data;
            ASSERT_EQ(b.LockBits(&rect, ImageLockModeRead | ImageLockModeWrite, lock, &data), Ok);
            const int bytes = lock == PixelFormat24bppRGB ? 3 : 4;
            for (int y = 0; y < rect.Height; ++y)
                for (int x = 0; x < rect.Width; ++x) {
                    const uint8_t* p =
                        static_cast<const uint8_t*>(data.Scan0) + y * data.Stride + x * bytes;
                    const Color& c = before[size_t((rect.Y + y) * kW + rect.X + x)];
                    const uint32_t a = c.GetA();
                    const uint32_t want[4] = {c.GetB(), c.GetG(), c.GetR(), a};
                    for (int k = 0; k < bytes; ++k) {
                        // The fourth byte of 32bppRGB reads 255, and PARGB scales colour by alpha
                        // with rounding: 200 at alpha 128 gives (25600 + 127) / 255 = 100. The
                        // other formats hand over the straight value.
                        uint32_t expected = want[k];
                        if (lock == PixelFormat32bppRGB && k == 3)
                            expected = 255;
                        else if (lock == PixelFormat32bppPARGB && k < 3)
                            expected = (want[k] * a + 127) / 255;
                        EXPECT_EQ(p[k], expected) << "pixel " << x << "," << y << " byte " << k;
                    }
                }
            const uint8_t opaque[4] = {9, 99, 199, 255};
            // Only the rectangle's first pixel is changed; the rest go back as they were read,
            // which tests the round trip of the lock format. For 24 bits the alpha byte is left
            // out of the copy.
            std::memcpy(data.Scan0, opaque, size_t(bytes));
            ASSERT_EQ(b.UnlockBits(&data), Ok);

            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    Color now;
                    b.GetPixel(x, y, &now);
                    const Color& c = before[size_t(y * kW + x)];
                    // Outside the rectangle the old colour must survive. Inside it, the two lock
                    // formats without alpha write pixels back as opaque, whatever alpha they had
                    // before.
                    Color expected = c;
                    if (x == rect.X && y == rect.Y)
                        expected = Color(255, 199, 99, 9);
                    else if (inside(x, y) && bytes == 3)
                        expected = Color(255, c.GetR(), c.GetG(), c.GetB());
                    else if (inside(x, y) && lock == PixelFormat32bppRGB)
                        expected = Color(255, c.GetR(), c.GetG(), c.GetB());
                    else if (inside(x, y) && lock == PixelFormat32bppPARGB &&
                             format == PixelFormat32bppARGB)
                        continue; // straight colours of low alpha lose bits when premultiplied
                    EXPECT_EQ(now.GetValue(), expected.GetValue()) << "pixel " << x << "," << y;
                }
        }
    }
}

TEST(GdiplusBitmap, LockMisuseIsRefused) {
    Bitmap b(4, 4, PixelFormat32bppARGB);
    BitmapData data;
    struct Case {
        const char* name;
        Rect rect;
        UINT flags;
        PixelFormat format;
    };
    // The first rectangle ends at x = 2 + 3 = 5 in a bitmap 4 wide. The others break one condition
    // apiece: origin, size, mode and pixel format.
    const Case cases[] = {
        {"outside", Rect(2, 2, 3, 1), ImageLockModeRead, PixelFormat32bppARGB},
        {"negative", Rect(-1, 0, 1, 1), ImageLockModeRead, PixelFormat32bppARGB},
        {"empty", Rect(0, 0, 0, 1), ImageLockModeRead, PixelFormat32bppARGB},
        {"no mode", Rect(0, 0, 1, 1), 0, PixelFormat32bppARGB},
        {"indexed", Rect(0, 0, 1, 1), ImageLockModeRead, PixelFormat8bppIndexed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(b.LockBits(&c.rect, c.flags, c.format, &data), InvalidParameter);
    }
    Rect r(0, 0, 1, 1);
    ASSERT_EQ(b.LockBits(&r, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
    // A bitmap holds one lock at a time, even for reading, and the second unlock below fails
    // because nothing is locked any more.
    EXPECT_EQ(b.LockBits(&r, ImageLockModeRead, PixelFormat32bppARGB, &data), WrongState);
    EXPECT_EQ(b.UnlockBits(&data), Ok);
    EXPECT_EQ(b.UnlockBits(&data), WrongState);
    // A user buffer lock without a buffer is an argument error, not a request for the bitmap to
    // supply one.
    data.Scan0 = nullptr;
    EXPECT_EQ(
        b.LockBits(&r, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormat32bppARGB, &data),
        InvalidParameter);
}

TEST(GdiplusBitmap, HBitmapIsPremultipliedOverTheBackground) {
    Bitmap b(2, 1, PixelFormat32bppARGB);
    b.SetPixel(0, 0, Color(128, 255, 0, 0));
    b.SetPixel(1, 0, Color(0, 255, 255, 255));
    HBITMAP h = nullptr;
    // Over a fully transparent background the pixels are simply premultiplied: red 255 at alpha
    // 128 becomes 128, and the clear white pixel becomes four zero bytes.
    ASSERT_EQ(b.GetHBITMAP(Color(0), &h), Ok);
    DIBSECTION ds;
    ASSERT_EQ(GetObjectW(h, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBmih.biHeight, 1);
    const auto* p = static_cast<const uint8_t*>(ds.dsBm.bmBits);
    EXPECT_EQ(p[2], 128);
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(p[4] | p[5] | p[6] | p[7], 0);
    // The handle belongs to the caller, so it is deleted before h is overwritten by the next call;
    // p points into its memory and must be fetched again.
    DeleteObject(h);
    ASSERT_EQ(b.GetHBITMAP(Color(255, 0, 0, 255), &h), Ok);
    GetObjectW(h, sizeof ds, &ds);
    p = static_cast<const uint8_t*>(ds.dsBm.bmBits);
    EXPECT_EQ(p[4], 255) << "a clear pixel shows the background";
    EXPECT_EQ(p[7], 255);
    // Blue from the background is weighted by what red leaves uncovered, 255 - 128 = 127.
    EXPECT_EQ(p[0], 127) << "half blue behind half red";
    DeleteObject(h);
}

TEST(GdiplusBitmap, DrawImageCopiesExactlyOntoClearAndBlendsOtherwise) {
    Bitmap src(2, 2, PixelFormat32bppARGB);
    src.SetPixel(0, 0, Color(77, 10, 20, 30));
    src.SetPixel(1, 1, Color(255, 1, 2, 3));
    Bitmap dst(2, 2, PixelFormat32bppARGB);
    Graphics g(&dst);
    ASSERT_EQ(g.DrawImage(&src, 0, 0, 2, 2), Ok);
    Color c;
    dst.GetPixel(0, 0, &c);
    EXPECT_EQ(c.GetValue(), Color(77, 10, 20, 30).GetValue());
    // The opaque black background makes the second draw blend: blue becomes (30 * 77 + 127) / 255
    // = 9 and alpha stays 255. On the clear bitmap before, the source value arrived unchanged, low
    // alpha included.
    ASSERT_EQ(g.Clear(Color(255, 0, 0, 0)), Ok);
    ASSERT_EQ(g.DrawImage(&src, 0, 0, 2, 2), Ok);
    dst.GetPixel(0, 0, &c);
    EXPECT_EQ(c.GetA(), 255);
    EXPECT_EQ(c.GetB(), (30 * 77 + 127) / 255);
    // Stretching picks the nearest source pixel.
    Bitmap big(4, 4, PixelFormat32bppARGB);
    Graphics gb(&big);
    ASSERT_EQ(gb.DrawImage(&src, 0, 0, 4, 4), Ok);
    big.GetPixel(3, 3, &c);
    EXPECT_EQ(c.GetValue(), Color(255, 1, 2, 3).GetValue());
    // A bitmap that a Graphics is drawing on cannot be its own source.
    EXPECT_EQ(gb.DrawImage(&big, 0, 0, 1, 1), ObjectBusy);
}
