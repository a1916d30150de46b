/*
 * Checks the bitmap section wrapper by reading its pixel memory, its header and the pixels that
 * reach a window. Sections are stored bottom-up, so the tests convert between rows counted from
 * the top and rows in memory. Drawing goes two ways: outlines are drawn into the section's own
 * bits, and draw copies a rectangle of the section to a device context. The phase of the marching
 * ants is shared by all sections, so the test that changes it sets it back.
 */
#include "Components/Base/OS/Win32/ktDrawDib.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/GDI/DibSection.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

namespace {

// The pixel at (x, y), y from the top, of a bottom-up 32-bit section.
uint32_t at(const ktDrawDib& dib, int x, int y) {
    const auto* words = static_cast<const uint32_t*>(dib.bits());
    // The top byte is masked off, so only the colour is compared. In a section 4 wide and 3 high,
    // (1, 0) is word 2 * 4 + 1 = 9.
    return words[size_t(dib.height() - 1 - y) * size_t(dib.width()) + size_t(x)] & 0xFFFFFF;
}

} // namespace

TEST(ktDrawDib, SectionsOfEveryDepthWithTheirTables) {
    struct Case {
        int bits;
        DWORD compression;
    };
    for (Case c : {Case{1, BI_RGB}, Case{4, BI_RGB}, Case{8, BI_RGB}, Case{16, BI_BITFIELDS},
                   Case{32, BI_RGB}}) {
        SCOPED_TRACE(c.bits);
        void* bits = nullptr;
        ktDrawDib dib(c.bits, 10, 4, &bits);
        ASSERT_NE(dib.bitmap(), nullptr);
        EXPECT_EQ(bits, dib.bits());
        const BITMAPINFOHEADER& h = dib.info()->bmiHeader;
        EXPECT_EQ(h.biHeight, 4) << "bottom-up";
        EXPECT_EQ(h.biCompression, c.compression);
        // The image size is given as four bytes a pixel at every depth, so it is 160 even for the
        // 1-bit section.
        EXPECT_EQ(h.biSizeImage, 10u * 4u * 4u);
        DIBSECTION ds;
        // GetObjectW fills a whole DIBSECTION only for a bitmap made as a section, so the returned
        // size confirms the kind of bitmap.
        ASSERT_EQ(GetObjectW(dib.bitmap(), sizeof ds, &ds), int(sizeof ds));
        EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bits);
    }
    // The 8-bit table is a colour cube: the low three bits of the index give red, the next three
    // green and the top two blue. Red and green go in steps of 32 and blue in steps of 64, so
    // index 200 has blue 3 * 64 = 192.
    ktDrawDib cube(8, 2, 2, nullptr);
    const RGBQUAD* t = cube.info()->bmiColors;
    EXPECT_EQ(t[9].rgbRed, 32);   // 9 mod 8 = 1
    EXPECT_EQ(t[9].rgbGreen, 32); // (9 / 8) mod 8 = 1
    EXPECT_EQ(t[9].rgbBlue, 0);
    EXPECT_EQ(t[200].rgbBlue, 192); // 200 / 64 = 3
    ktDrawDib vga(4, 2, 2, nullptr);
    EXPECT_EQ(vga.info()->bmiColors[9].rgbRed, 255);
    EXPECT_EQ(vga.info()->bmiColors[7].rgbGreen, 192);
    ktDrawDib truecolour(32, 2, 2, nullptr);
    // The 32-bit section is BI_RGB, yet the place of the colour table holds channel masks, red
    // first and blue last. They are copied out because the field is declared as RGBQUAD.
    DWORD masks[3];
    std::memcpy(masks, truecolour.info()->bmiColors, sizeof masks);
    EXPECT_EQ(masks[0], 0xFF0000u);
    EXPECT_EQ(masks[2], 0xFFu);

    RECT r = truecolour.bounds();
    EXPECT_EQ(r.left, 0);
    // The rectangle is upside down, with the height as top and 0 as bottom, so bottom - top is
    // negative.
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 2);
    EXPECT_EQ(r.bottom, 0);
}

TEST(ktDrawDib, FailedSectionSaysSoAndHoldsNothing) {
    platClearAutoAnswerLog();
    // Starting from a non-null value shows that the constructor itself clears the caller's pointer
    // on failure.
    void* bits = reinterpret_cast<void*>(1);
    ktDrawDib dib(32, 0, 5, &bits);
    EXPECT_EQ(dib.bitmap(), nullptr);
    EXPECT_EQ(bits, nullptr);
    auto log = platAutoAnswerLog();
    // The log was cleared before the constructor ran, so its last entry comes from this failure.
    // 87 is the Win32 code for an invalid parameter, caused here by the zero width.
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("Error 87"), std::string::npos) << log.back();
}

TEST(ktDrawDib, MarchingAntsAndDashedOutlines) {
    ktDrawDib dib(32, 20, 8, nullptr);
    HDC dc = nullptr;
    const Gdiplus::PointF square[4] = {{1, 1}, {18, 1}, {18, 6}, {1, 6}};
    // The phase is static and outlives each section, so it is set before drawing instead of
    // relying on its starting value.
    ktDrawDib::setMarchingAntsPhase(0);
    dib.drawSmooth(dc, square, 4);
    // Along the top edge: white for 6, black for 6, white again.
    std::string top;
    for (int x = 1; x <= 18; ++x)
        top += at(dib, x, 1) == 0xFFFFFF ? 'w' : at(dib, x, 1) == 0 ? 'b' : '?';
    EXPECT_EQ(top, "wwwwwwbbbbbbwwwwww");
    EXPECT_EQ(at(dib, 0, 0), 0u) << "nothing outside the outline";
    EXPECT_EQ(static_cast<const uint32_t*>(dib.bits())[0] >> 24, 0u) << "untouched stays 0";

    // The phase moves the dashes along.
    ktDrawDib moved(32, 20, 8, nullptr);
    ktDrawDib::setMarchingAntsPhase(2);
    moved.drawSmooth(dc, square, 4);
    top.clear();
    for (int x = 1; x <= 18; ++x)
        top += at(moved, x, 1) == 0xFFFFFF ? 'w' : 'b';
    // A phase of 2 uses up two pixels of the first white dash. Four white pixels remain, then come
    // six black, six white and the first two of the next black dash.
    EXPECT_EQ(top, "wwwwbbbbbbwwwwwwbb");
    ktDrawDib::setMarchingAntsPhase(0);

    // The guide outline: black dashes over whatever was there.
    ktDrawDib guide(32, 20, 3, nullptr);
    // A fill that is neither black nor zero lets the gaps show that the outline left the old
    // pixels alone.
    std::memset(guide.bits(), 0x80, 20 * 3 * 4);
    const Gdiplus::PointF line[2] = {{0, 1}, {19, 1}};
    guide.drawSmoothOutline(dc, line, 2);
    std::string row;
    for (int x = 0; x < 20; ++x)
        row += at(guide, x, 1) == 0 ? 'b' : '.';
    EXPECT_EQ(row, "bbbbbb......bbbbbb..");
}

TEST(ktDrawDib, PrintsPixelsOneRowALine) {
    ktDrawDib dib(32, 2, 2, nullptr);
    auto* words = static_cast<uint32_t*>(dib.bits());
    words[0] = 1; // bottom row
    // Word 3 is the top right pixel, so it is printed in the first line. The value exceeds INT_MAX
    // and would come out negative if printed as signed.
    words[3] = 4000000000u;
    testing::internal::CaptureStdout();
    dib.printPixels();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0 4000000000\n1 0\n");
}

namespace {

LRESULT plainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, m, wp, lp);
}

HWND plainWindow() {
    WNDCLASSEXW wc{};
    wc.lpfnWndProc = plainProc;
    wc.hbrBackground = platSysColorBrushValue(COLOR_WINDOW);
    wc.lpszClassName = u"ktDrawDibTestWindow";
    // The result is not checked: the calling test makes a window in each of its two passes, under
    // the same class name.
    RegisterClassExW(&wc);
    HWND w = CreateWindowExW(0, u"ktDrawDibTestWindow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 8, 6,
                             nullptr, nullptr, nullptr, nullptr);
    MSG msg;
    // Empties the queue before the window is handed out, so that a pending erase or paint cannot
    // later cover the pixels under test.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    return w;
}

} // namespace

TEST(ktDrawDib, DrawCopiesARectangleToTheSamePlaceWithAndWithoutDrawDib) {
    for (bool noDrawDib : {false, true}) {
        SCOPED_TRACE(noDrawDib ? "halftone StretchBlt" : "DrawDib");
        HWND w = plainWindow();
        ASSERT_NE(w, nullptr);
        ktDrawDib dib(32, 8, 6, nullptr);
        dib.setNoDrawDib(noDrawDib);
        auto* words = static_cast<uint32_t*>(dib.bits());
        // Each pixel gets its own blue value, y * 16 + x, so a shifted or flipped copy shows up.
        // Row y from the top is stored at row 5 - y.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                words[size_t(5 - y) * 8 + size_t(x)] = 0xFF000000u | uint32_t(y * 16 + x);
        HDC dc = GetDC(w);
        testing::internal::CaptureStdout();
        dib.setMeasureRate(true);
        // The numbers are left, top, right and bottom, with the last two exclusive. Columns 2 to 5
        // and rows 1 to 3 are copied, and pixel (2, 1) arrives as blue 18.
        ASSERT_TRUE(dib.draw(dc, 2, 1, 6, 4));
        std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.rfind("Draw rate is ", 0), 0u) << printed;
        EXPECT_NE(printed.find(" Megapixels @ 32 bpp/s\n"), std::string::npos) << printed;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                bool inside = x >= 2 && x < 6 && y >= 1 && y < 4;
                COLORREF expected = inside ? RGB(0, 0, y * 16 + x) : RGB(255, 255, 255);
                EXPECT_EQ(GetPixel(dc, x, y), expected) << x << "," << y;
            }
        ReleaseDC(w, dc);
        DestroyWindow(w);
    }
}

TEST(ktDrawDib, AFailedDrawSaysSo) {
    ktDrawDib dib(32, 4, 4, nullptr);
    testing::internal::CaptureStdout();
    // Without a device context the copy fails, which is reported both by the return value and on
    // standard output.
    EXPECT_FALSE(dib.draw(nullptr, 0, 0, 4, 4));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Drawing pixels FAILED!\n\n");
}

TEST(ktDrawDib, GdiDrawingShowsAtOnceInAnImageOverTheSameMemory) {
    ktDrawDib dib(32, 4, 3, nullptr);
    // The image is laid over the section's bits and has no copy of its own. The section is
    // declared first, so it is destroyed after the image that uses its memory.
    ilImageRef image(new ilDKMemoryImg(dib.bits(), ilSize(4, 3, 1, 4), DataType::UChar,
                                       DimensionOrder::Interleaved));
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, dib.bitmap());
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    RECT top{0, 0, 4, 1};
    FillRect(memory, &top, brush);
    EXPECT_EQ(at(dib, 1, 0), 0x0A141Eu) << "the section's top row";
    uint32_t word = 0;
    // The image counts rows from the bottom: the section's top row is row 2.
    ASSERT_EQ(image->readRegion(1, 2, 0, 1, 1, 1, &word, 1, 2, 0, 1, 1, 1, nullptr), 0);
    // The fill has also set the alpha byte to 255, which at() masks off. The unfilled bottom row
    // still reads as 0, so the alpha does not come from reading through the image.
    EXPECT_EQ(word, 0xFF0A141Eu);
    ASSERT_EQ(image->readRegion(1, 0, 0, 1, 1, 1, &word, 1, 0, 0, 1, 1, 1, nullptr), 0);
    EXPECT_EQ(word, 0u);
    // The old bitmap is selected back before the context is deleted, so the section is no longer
    // in use by a context when dib is destroyed.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(brush);
}
