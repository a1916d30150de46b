#include "Components/Base/OS/Win32/ktDrawDib.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/GDI/DibSection.h"

namespace {

// The pixel at (x, y), y from the top, of a bottom-up 32-bit section.
uint32_t at(const ktDrawDib& dib, int x, int y) {
    const auto* words = static_cast<const uint32_t*>(dib.bits());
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
        EXPECT_EQ(h.biSizeImage, 10u * 4u * 4u);
        DIBSECTION ds;
        ASSERT_EQ(GetObjectW(dib.bitmap(), sizeof ds, &ds), int(sizeof ds));
        EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bits);
    }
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
    DWORD masks[3];
    std::memcpy(masks, truecolour.info()->bmiColors, sizeof masks);
    EXPECT_EQ(masks[0], 0xFF0000u);
    EXPECT_EQ(masks[2], 0xFFu);

    RECT r = truecolour.bounds();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 2);
    EXPECT_EQ(r.bottom, 0);
}

TEST(ktDrawDib, FailedSectionSaysSoAndHoldsNothing) {
    platClearAutoAnswerLog();
    void* bits = reinterpret_cast<void*>(1);
    ktDrawDib dib(32, 0, 5, &bits);
    EXPECT_EQ(dib.bitmap(), nullptr);
    EXPECT_EQ(bits, nullptr);
    auto log = platAutoAnswerLog();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("Error 87"), std::string::npos) << log.back();
}

TEST(ktDrawDib, MarchingAntsAndDashedOutlines) {
    ktDrawDib dib(32, 20, 8, nullptr);
    HDC dc = nullptr;
    const Gdiplus::PointF square[4] = {{1, 1}, {18, 1}, {18, 6}, {1, 6}};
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
    EXPECT_EQ(top, "wwwwbbbbbbwwwwwwbb");
    ktDrawDib::setMarchingAntsPhase(0);

    // The guide outline: black dashes over whatever was there.
    ktDrawDib guide(32, 20, 3, nullptr);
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
    words[3] = 4000000000u;
    testing::internal::CaptureStdout();
    dib.printPixels();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "0 4000000000\n1 0\n");
}
