#include "Components/Platform/Imaging/Gdiplus.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace Gdiplus;

namespace {

/// One letter per pixel of a bitmap: '.' clear, 'B' opaque black, 'W'
/// opaque white, 'r' opaque red, '?' anything else; one row per line.
std::string letters(Bitmap& b) {
    std::string s;
    for (INT y = 0; y < INT(b.GetHeight()); ++y) {
        for (INT x = 0; x < INT(b.GetWidth()); ++x) {
            Color c;
            b.GetPixel(x, y, &c);
            const ARGB v = c.GetValue();
            s += c.GetA() == 0      ? '.'
                 : v == 0xFF000000u ? 'B'
                 : v == 0xFFFFFFFFu ? 'W'
                 : v == 0xFFFF0000u ? 'r'
                                    : '?';
        }
        s += '\n';
    }
    return s;
}

/// Black outline under white dashes of 6 on, 6 off, as the selection
/// outline draws them, over bottom-up memory read as 32bppRGB.
std::string ants(REAL phase) {
    std::vector<uint32_t> memory(16 * 10, 0);
    const INT stride = 16 * 4;
    Bitmap surface(16, 10, -stride, PixelFormat32bppRGB,
                   reinterpret_cast<BYTE*>(memory.data() + 16 * 9));
    Graphics g(&surface);
    g.SetSmoothingMode(SmoothingModeNone);
    const PointF square[4] = {{1, 1}, {14, 1}, {14, 8}, {1, 8}};
    const REAL dashes[2] = {6, 6};
    Pen black(Color(255, 0, 0, 0));
    Pen white(Color(255, 255, 255, 255));
    white.SetDashPattern(dashes, 2);
    white.SetDashOffset(phase);
    EXPECT_EQ(g.DrawPolygon(&black, square, 4), Ok);
    EXPECT_EQ(g.DrawPolygon(&white, square, 4), Ok);
    // Untouched memory keeps its zero alpha; drawn pixels are opaque.
    std::string s;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 16; ++x) {
            const uint32_t v = memory[size_t(9 - y) * 16 + x];
            s += v == 0 ? '.' : v == 0xFF000000u ? 'B' : v == 0xFFFFFFFFu ? 'W' : '?';
        }
        s += '\n';
    }
    return s;
}

TEST(GdiplusDrawing, MarchingAntsStayBitForBit) {
    EXPECT_EQ(ants(0), "................\n"
                       ".WWWWWWBBBBBBWW.\n"
                       ".W............W.\n"
                       ".W............W.\n"
                       ".W............W.\n"
                       ".W............W.\n"
                       ".B............B.\n"
                       ".B............B.\n"
                       ".BBBBWWWWWWBBBB.\n"
                       "................\n");
    EXPECT_EQ(ants(2.5f), "................\n"
                          ".WWWWBBBBBBWWWW.\n"
                          ".W............W.\n"
                          ".W............W.\n"
                          ".W............B.\n"
                          ".W............B.\n"
                          ".W............B.\n"
                          ".W............B.\n"
                          ".BBBBBBWWWWWWBB.\n"
                          "................\n");
}

TEST(GdiplusDrawing, DashedLinesStayBitForBit) {
    Bitmap b(12, 8, PixelFormat32bppARGB);
    Graphics g(&b);
    Pen red(Color(255, 255, 0, 0));
    const REAL pattern[4] = {3, 1, 1, 1};
    ASSERT_EQ(red.SetDashPattern(pattern, 4), Ok);
    ASSERT_EQ(red.SetDashOffset(0.5f), Ok);
    const PointF path[3] = {{0.4f, 0.6f}, {10.6f, 5.2f}, {2.2f, 7.0f}};
    ASSERT_EQ(g.DrawLines(&red, path, 3), Ok);
    Pen half(Color(128, 255, 255, 255));
    half.SetDashStyle(DashStyleDot);
    ASSERT_EQ(g.DrawLine(&half, 0.0f, 7.0f, 11.0f, 0.0f), Ok);
    EXPECT_EQ(letters(b), "............\n"
                          "rr.......?..\n"
                          "..r.r.......\n"
                          "......r?....\n"
                          "....?..rr...\n"
                          ".........rr.\n"
                          "..?...r.r...\n"
                          "?.rrr.......\n");
    Color c;
    b.GetPixel(7, 3, &c);
    EXPECT_EQ(c.GetValue(), 0x80FFFFFFu) << "straight colour with the pen's alpha";
    b.GetPixel(11, 0, &c);
    EXPECT_EQ(c.GetValue(), 0u) << "the end point of an open line is drawn, here in a gap";

    // Half white over opaque black.
    Bitmap grey(3, 1, PixelFormat32bppARGB);
    Graphics gg(&grey);
    gg.Clear(Color(255, 0, 0, 0));
    ASSERT_EQ(gg.DrawLine(&half, 0.0f, 0.0f, 2.0f, 0.0f), Ok);
    grey.GetPixel(0, 0, &c);
    EXPECT_EQ(c.GetValue(), 0xFF808080u);
    grey.GetPixel(1, 0, &c);
    EXPECT_EQ(c.GetValue(), 0xFF000000u);
}

} // namespace
