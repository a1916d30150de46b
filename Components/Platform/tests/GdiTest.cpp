/*
 * Checks drawing, GDI objects and font metrics against exact values. Shapes, blits, blends and
 * gradients go into small DIB section canvases, whose pixels are then compared with text maps,
 * literal colours or a second calculation in plain arithmetic. Where a test selects its own pens,
 * brushes or fonts into a context, it takes them out again before deleting them. The font tests
 * share a fixture that supplies a fixed set of fonts, so that metrics can be exact. The last test
 * draws through a window's context and looks for the result on the screen.
 */
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/GdiTestSupport.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Canvas = GdiTestSupport::SectionCanvas;

// Section pixels are 0xAARRGGBB, while RGB() builds a COLORREF with red in the lowest byte.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;

TEST(Gdi, FillsFramesRectanglesAndLinesArePixelExact) {
    // The same maps must come out for both row orders, so nothing drawn may depend on how the
    // section stores its rows.
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        Canvas c(6, 5, bottomUp);
        c.fill(kWhite);
        // Right and bottom are exclusive: columns 1 to 3 and rows 1 to 2 are filled.
        RECT r{1, 1, 4, 3};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(c.dc(), &r, red);
        EXPECT_EQ(c.map(kRed), "......\n.###..\n.###..\n......\n......\n");
        c.fill(kWhite);
        RECT f{0, 0, 5, 4};
        FrameRect(c.dc(), &f, red);
        EXPECT_EQ(c.map(kRed), "#####.\n#...#.\n#...#.\n#####.\n......\n");
        c.fill(kWhite);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
        HGDIOBJ oldPen = SelectObject(c.dc(), pen);
        HGDIOBJ oldBrush = SelectObject(c.dc(), red);
        Rectangle(c.dc(), 0, 0, 5, 4);
        EXPECT_EQ(c.map(kBlack), "#####.\n#...#.\n#...#.\n#####.\n......\n");
        EXPECT_EQ(c.map(kRed), "......\n.###..\n.###..\n......\n......\n");
        c.fill(kWhite);
        SelectObject(c.dc(), GetStockObject(NULL_PEN));
        Rectangle(c.dc(), 0, 0, 5, 4);
        EXPECT_EQ(c.map(kRed), "####..\n####..\n####..\n......\n......\n") << "no pen: one smaller";
        c.fill(kWhite);
        SelectObject(c.dc(), pen);
        MoveToEx(c.dc(), 0, 0, nullptr);
        LineTo(c.dc(), 4, 0);
        LineTo(c.dc(), 4, 4);
        MoveToEx(c.dc(), 0, 1, nullptr);
        // Sets (0,1), (1,2) and (2,3); the end point (3,4) stays white, as (4,4) did before, which
        // leaves the bottom row empty.
        LineTo(c.dc(), 3, 4);
        // Each line leaves out its last point; the next one starts there.
        EXPECT_EQ(c.map(kBlack), "#####.\n#...#.\n.#..#.\n..#.#.\n......\n");
        c.fill(kWhite);
        // The slanted edge is x + y = 5. Pixel (3,0) has its centre at (3.5,0.5), sum 4, and is
        // filled; (4,0) has sum 5, lies on the edge and stays out.
        POINT tri[] = {{0, 0}, {5, 0}, {0, 5}};
        SelectObject(c.dc(), GetStockObject(NULL_PEN));
        Polygon(c.dc(), tri, 3);
        EXPECT_EQ(c.map(kRed), "####..\n###...\n##....\n#.....\n......\n")
            << "pixel centres inside";
        EXPECT_EQ(GetPixel(c.dc(), 0, 0), RGB(255, 0, 0)) << "GetPixel sees what was just drawn";
        EXPECT_EQ(GetPixel(c.dc(), 5, 4), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(c.dc(), 6, 0), CLR_INVALID);
        SetPixel(c.dc(), 5, 4, RGB(0, 0, 255));
        EXPECT_EQ(c.at(5, 4), 0xFF0000FFu);
        SelectObject(c.dc(), oldPen);
        SelectObject(c.dc(), oldBrush);
        DeleteObject(pen);
        DeleteObject(red);
    }
}

TEST(Gdi, AnInsideFrameOutlineOfARoundedPathKeepsItsCornersRound) {
    Canvas c(9, 7, true);
    c.fill(kWhite);
    HPEN pen = CreatePen(PS_INSIDEFRAME, 1, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(c.dc(), pen);
    SelectObject(c.dc(), GetStockObject(NULL_BRUSH));
    // The panel background shape: radius 2 at every corner of (0,0)-(8,6).
    const int l = 0, t = 0, r = 8, b = 6, k = 2;
    // The path runs down the left side, along the bottom, up the right side and back along the
    // top. Angles count counterclockwise from the right, so the first arc goes from the top of its
    // circle (90 degrees) to its left (180).
    BeginPath(c.dc());
    MoveToEx(c.dc(), l + k, t, nullptr);
    AngleArc(c.dc(), l + k, t + k, k, 90, 90);
    LineTo(c.dc(), l, b - k);
    AngleArc(c.dc(), l + k, b - k, k, 180, 90);
    LineTo(c.dc(), r - k, b);
    AngleArc(c.dc(), r - k, b - k, k, 270, 90);
    LineTo(c.dc(), r, t + k);
    AngleArc(c.dc(), r - k, t + k, k, 0, 90);
    LineTo(c.dc(), l + k, t);
    CloseFigure(c.dc());
    EndPath(c.dc());
    SetPolyFillMode(c.dc(), WINDING);
    ASSERT_TRUE(StrokePath(c.dc()));
    // The path's far edges, x = 8 and y = 6, fall on the last column and row of the 9 by 7 canvas.
    // The four corner pixels stay white.
    EXPECT_EQ(c.map(kBlack), ".#######.\n"
                             "##.....##\n"
                             "#.......#\n"
                             "#.......#\n"
                             "#.......#\n"
                             "##.....##\n"
                             ".#######.\n");
    SelectObject(c.dc(), old);
    DeleteObject(pen);
}

TEST(Gdi, BlitsCopyAndStretchBetweenBottomUpAndTopDownTargets) {
    Canvas src(4, 3, true);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            src.at(x, y) = 0xFF000000u | uint32_t(y << 8) | uint32_t(x);
    Canvas dst(8, 6, false);
    dst.fill(kWhite);
    ASSERT_TRUE(BitBlt(dst.dc(), 1, 1, 4, 3, src.dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(dst.at(1, 1), src.at(0, 0));
    EXPECT_EQ(dst.at(4, 3), src.at(3, 2));
    EXPECT_EQ(dst.at(0, 0), kWhite);
    // Doubled with COLORONCOLOR: each source pixel becomes two by two.
    SetStretchBltMode(dst.dc(), COLORONCOLOR);
    ASSERT_TRUE(StretchBlt(dst.dc(), 0, 0, 8, 6, src.dc(), 0, 0, 4, 3, SRCCOPY));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(dst.at(x, y), src.at(x / 2, y / 2)) << x << "," << y;
    // Mirrored: a negative destination width flips the columns.
    ASSERT_TRUE(StretchBlt(dst.dc(), 4, 0, -4, 3, src.dc(), 0, 0, 4, 3, SRCCOPY));
    // Columns run leftwards from x = 4 exclusive: source column 0 lands on 3 and column 3 on 0.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(dst.at(3 - x, 1), src.at(x, 1));
    // HALFTONE at 1:1 is a copy.
    SetStretchBltMode(dst.dc(), HALFTONE);
    ASSERT_TRUE(StretchBlt(dst.dc(), 2, 2, 4, 3, src.dc(), 0, 0, 4, 3, SRCCOPY));
    EXPECT_EQ(dst.at(2, 2), src.at(0, 0));
    EXPECT_EQ(dst.at(5, 4), src.at(3, 2));
    // StretchDIBits counts the rows of a bottom-up DIB from the bottom.
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    uint32_t pixels[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004}; // bottom row first
    // Takes one row from source row 1: the second stored row, 3 and 4. The return value is the
    // number of rows, 1 here and 2 in the next call.
    ASSERT_EQ(
        StretchDIBits(dst.dc(), 0, 0, 2, 1, 0, 1, 2, 1, pixels, &info, DIB_RGB_COLORS, SRCCOPY), 1);
    EXPECT_EQ(dst.at(0, 0), 0xFF000003u) << "source row 1 from the bottom is the top row";
    ASSERT_EQ(
        StretchDIBits(dst.dc(), 0, 0, 2, 2, 0, 0, 2, 2, pixels, &info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(dst.at(1, 1), 0xFF000002u);
}

TEST(Gdi, AlphaBlendRoundsAsWrittenDown) {
    struct Case {
        BYTE constant;
        bool perPixel;
        uint32_t source, dest, expected;
    };
    // At constant 128, white under black keeps 255 * (255 - 128) / 255 = 127 = 0x7F. With both
    // alphas, the source is scaled first: 0x80 * 128 / 255 gives 0x40 for alpha and red, and the
    // blue below keeps 255 - 64 = 191 = 0xBF.
    const Case cases[] = {
        {255, false, 0xFF102030, 0xFFFFFFFF, 0xFF102030},
        {0, false, 0xFF102030, 0xFF405060, 0xFF405060},
        {128, false, 0xFF000000, 0xFFFFFFFF, 0xFF7F7F7F},
        {64, false, 0xFFFF0000, 0xFF0000FF, 0xFF4000BF},
        {255, true, 0x80800000, 0xFF0000FF, 0xFF80007F}, // premultiplied half red over blue
        {128, true, 0x80800000, 0xFF0000FF, 0xFF4000BF},
        {255, true, 0x00000000, 0xFF123456, 0xFF123456},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.constant) + (k.perPixel ? " per pixel" : ""));
        Canvas src(1, 1, true), dst(1, 1, false);
        src.at(0, 0) = k.source;
        dst.at(0, 0) = k.dest;
        BLENDFUNCTION bf{AC_SRC_OVER, 0, k.constant,
                         static_cast<BYTE>(k.perPixel ? AC_SRC_ALPHA : 0)};
        ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 1, 1, bf));
        EXPECT_EQ(dst.at(0, 0), k.expected);
    }
}

// Per-pixel alpha at full constant alpha, pixel by pixel as written down:
// each channel min(s + d * (255 - sa) / 255 rounded, 255).
uint32_t overAsWrittenDown(uint32_t s, uint32_t d) {
    const uint32_t k = 255 - (s >> 24);
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        // Adding 128 and folding the high byte back in divides by 255 with rounding, without a
        // division: d = 255 and k = 127 give t = 32513, and (32513 + 127) >> 8 = 127.
        const uint32_t t = ((d >> (8 * c)) & 0xFF) * k + 128;
        const uint32_t v = ((s >> (8 * c)) & 0xFF) + ((t + (t >> 8)) >> 8);
        // Colours above their alpha can pass 255; without the limit the excess would spill into
        // the next channel.
        out |= std::min<uint32_t>(v, 255) << (8 * c);
    }
    return out;
}

TEST(Gdi, AlphaBlendOfWholeRowsGivesEveryPixelsOwnBlend) {
    // Rows of many lengths and starts (the blend takes pixels four at a
    // time), sources partly outside their section, every kind of source
    // pixel: empty, opaque, premultiplied and colours above their alpha.
    struct Case {
        int width, x, sx, sy;
    };
    // Clipping is covered on several sides: -3 starts left of the source, x = -2 left of the
    // destination, 12 + 21 runs past the 24 source columns, and a start in row 3 leaves one source
    // row of the three asked for.
    const Case cases[] = {{1, 0, 0, 0},  {3, 1, 2, 0},   {4, 0, 0, 1},  {5, 2, 1, 2},
                          {8, 3, 0, 0},  {11, 0, 5, 1},  {16, 1, 3, 3}, {17, 0, 0, 0},
                          {13, 4, 9, 0}, {20, 0, -3, 0}, {9, -2, 0, 1}, {21, 2, 12, 2}};
    // A fixed seed makes failures repeatable. The sequence runs on from case to case, so adding or
    // moving a case changes the pixels of those after it.
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("width " + std::to_string(k.width) + " at " + std::to_string(k.x) + " from " +
                     std::to_string(k.sx) + ", " + std::to_string(k.sy));
        Canvas src(24, 4, true), dst(26, 3, false);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 24; ++x) {
                const uint32_t r = next();
                // Kind 0 is transparent, 1 opaque, 7 takes colours unscaled, which may exceed the
                // alpha, and the rest are premultiplied.
                const uint32_t kind = r & 7;
                const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : (r >> 24);
                uint32_t p = a << 24;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t v = (r >> (3 + 7 * c)) & 0xFF;
                    p |= (kind == 7 ? v : a ? v * a / 255 : 0) << (8 * c);
                }
                // Some transparent pixels keep colour bits; with alpha 0 the destination stays
                // whole and these colours are added to it.
                src.at(x, y) = kind == 0 && (r & 8) ? (r & 0x00FFFFFFu) : p;
            }
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 26; ++x)
                dst.at(x, y) = next();
        // Worked out before the call, because the blend overwrites the destination pixels it
        // depends on.
        std::vector<uint32_t> expected(26 * 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 26; ++x) {
                uint32_t d = dst.at(x, y);
                const int px = x - k.x + k.sx, py = y + k.sy;
                // Pixels whose source lies outside the section keep their old value: from column
                // -3, x = 0 to 2 stay and x = 3 takes source column 0. py needs no lower check, as
                // sy is never negative in the cases.
                if (x >= k.x && x < k.x + k.width && px >= 0 && px < 24 && py < 4)
                    d = overAsWrittenDown(src.at(px, py), d);
                expected[size_t(y * 26 + x)] = d;
            }
        BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ASSERT_TRUE(AlphaBlend(dst.dc(), k.x, 0, k.width, 3, src.dc(), k.sx, k.sy, k.width, 3, bf));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 26; ++x)
                ASSERT_EQ(dst.at(x, y), expected[size_t(y * 26 + x)]) << x << ", " << y;
    }
}

TEST(Gdi, AlphaBlendWithinOneSectionReadsEachSourcePixelBeforeItsBlendWritesIt) {
    // A row blended onto itself one to five pixels on: each pixel, left to
    // right, takes the source as the blends before it left it.
    for (int shift : {1, 2, 3, 5}) {
        SCOPED_TRACE(shift);
        Canvas c(24, 1, false);
        for (int x = 0; x < 24; ++x)
            c.at(x, 0) = 0x40000000u * uint32_t(x % 4) + 0x00102030u * uint32_t(x % 3);
        std::vector<uint32_t> expected(24);
        for (int x = 0; x < 24; ++x)
            expected[size_t(x)] = c.at(x, 0);
        // Works in place: at shift 1, pixel 2 takes pixel 1 as already blended with pixel 0.
        // Shifts below four make source and destination overlap within one group of four pixels.
        for (int x = shift; x < 24; ++x)
            expected[size_t(x)] =
                overAsWrittenDown(expected[size_t(x - shift)], expected[size_t(x)]);
        BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ASSERT_TRUE(AlphaBlend(c.dc(), shift, 0, 24 - shift, 1, c.dc(), 0, 0, 24 - shift, 1, bf));
        for (int x = 0; x < 24; ++x)
            EXPECT_EQ(c.at(x, 0), expected[size_t(x)]) << x;
    }
}

TEST(Gdi, GradientVerticesKeepTheirExactColours) {
    Canvas c(5, 4, true);
    TRIVERTEX v[2];
    v[0].x = 0;
    v[0].y = 0;
    v[0].Red = 0x1000;
    v[0].Alpha = 0xFF00;
    v[1].x = 5;
    v[1].y = 4;
    v[1].Red = 0xF000;
    v[1].Blue = 0x8000;
    v[1].Alpha = 0xFF00;
    GRADIENT_RECT g{0, 1};
    ASSERT_TRUE(GradientFill(c.dc(), v, 2, &g, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(c.at(0, 0), 0xFF100000u);
    EXPECT_EQ(c.at(4, 3), 0xFFF00080u);
    // The second vertex lies one past the last pixel, yet column 4 has its full colour, so column
    // 2 is half way: red 0x10 + 0xE0 / 2 = 0x80, blue 0x80 / 2 = 0x40.
    EXPECT_EQ(c.at(2, 1), 0xFF800040u);
    TRIVERTEX t[3];
    t[0].x = 0, t[0].y = 0, t[0].Green = 0xFF00, t[0].Alpha = 0xFF00;
    t[1].x = 4, t[1].y = 0, t[1].Blue = 0xFF00, t[1].Alpha = 0xFF00;
    t[2].x = 0, t[2].y = 3, t[2].Red = 0xFF00, t[2].Alpha = 0xFF00;
    GRADIENT_TRIANGLE tri{0, 1, 2};
    ASSERT_TRUE(GradientFill(c.dc(), t, 3, &tri, 1, GRADIENT_FILL_TRIANGLE));
    EXPECT_EQ(c.at(0, 0), 0xFF00FF00u);
    EXPECT_EQ(c.at(4, 0), 0xFF0000FFu);
    EXPECT_EQ(c.at(0, 3), 0xFFFF0000u);
}

TEST(Gdi, ObjectsSelectRestoreAndDelete) {
    // Taken before the canvas exists, so the canvas's own bitmap is the one object more expected
    // at the end.
    size_t live = platGdiLiveObjects();
    Canvas c(2, 2, false);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    int saved = SaveDC(c.dc());
    SelectObject(c.dc(), pen);
    SelectObject(c.dc(), brush);
    EXPECT_EQ(GetCurrentObject(c.dc(), 1), pen);
    // Restoring also takes pen and brush out of the context, so that both can be deleted below.
    ASSERT_TRUE(RestoreDC(c.dc(), saved));
    EXPECT_EQ(GetCurrentObject(c.dc(), 1), GetStockObject(BLACK_PEN));
    LOGPEN lp;
    ASSERT_EQ(GetObjectW(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    EXPECT_FALSE(DeleteObject(c.bitmap())) << "selected bitmaps stay";
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH))) << "stock objects ignore deletion";
    EXPECT_EQ(GetDeviceCaps(c.dc(), LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(c.dc(), HORZRES), 2);
    EXPECT_EQ(platGdiLiveObjects(), live + 1);
}

/// Fonts from a fontconfig file of the test's own: the packaged Liberation
/// and DejaVu fonts, and a family whose only face is bold.
class GdiFonts : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fonts_.ok()); }
    PlatformTestSupport::BoldOnlyMonoFonts fonts_;
};

TEST_F(GdiFonts, ArialIsLiberationSansWithItsDesignMetrics) {
    PlatFontDesignMetrics m;
    ASSERT_TRUE(platFontDesignMetrics(u"Arial", false, false, &m));
    EXPECT_EQ(m.emHeight, 2048);
    EXPECT_EQ(m.cellAscent, 1854);
    EXPECT_EQ(m.cellDescent, 434);
    EXPECT_EQ(m.lineSpacing, 2355);
    EXPECT_FALSE(platFontDesignMetrics(u"No Such Family", false, false, &m));
    EXPECT_TRUE(platFontDesignMetrics(u"dejavu sans", false, false, &m)) << "ASCII case ignored";
}

TEST_F(GdiFonts, AFamilyWithOnlyABoldFaceEnumeratesOneBoldFace) {
    LOGFONTW lf;
    const char16_t* family = u"Liberation Mono";
    std::copy(family, family + platStrLen16(family) + 1, lf.lfFaceName);
    lf.lfCharSet = DEFAULT_CHARSET;
    struct Seen {
        std::vector<LONG> weights;
        std::vector<DWORD> types;
    } seen;
    // The callback captures nothing, so that it converts to a plain function pointer; the results
    // travel through the LPARAM. It returns 1 to go on, as 0 would end the enumeration.
    EnumFontFamiliesExW(
        nullptr, &lf,
        [](const LOGFONTW* f, const TEXTMETRICW*, DWORD type, LPARAM p) {
            auto* s = reinterpret_cast<Seen*>(p);
            s->weights.push_back(f->lfWeight);
            s->types.push_back(type);
            return 1;
        },
        reinterpret_cast<LPARAM>(&seen), 0);
    EXPECT_EQ(seen.weights, (std::vector<LONG>{FW_BOLD}));
    EXPECT_EQ(seen.types, (std::vector<DWORD>{TRUETYPE_FONTTYPE}));
}

TEST_F(GdiFonts, ExtentsGrowWithTextAndSize) {
    Canvas c(200, 60, true);
    LOGFONTW lf;
    const char16_t* face = u"Arial";
    std::copy(face, face + platStrLen16(face) + 1, lf.lfFaceName);
    // A negative height asks for the em size, a positive one for the whole cell, so -12 is a
    // 12-pixel em.
    lf.lfHeight = -12;
    HFONT small = CreateFontIndirectW(&lf);
    lf.lfHeight = -24;
    HFONT large = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(c.dc(), small);
    SIZE a, b, d;
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc(), u"Hello", 5, &a));
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc(), u"Hello world", 11, &b));
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(c.dc(), &tm));
    EXPECT_EQ(tm.tmAscent, 11) << "1854 / 2048 of a 12-pixel em, rounded";
    EXPECT_EQ(tm.tmDescent, 3);
    SelectObject(c.dc(), large);
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc(), u"Hello", 5, &d));
    EXPECT_GT(b.cx, a.cx);
    EXPECT_GT(d.cx, a.cx);
    EXPECT_GT(d.cy, a.cy);
    c.fill(kWhite);
    SetBkMode(c.dc(), TRANSPARENT);
    SetTextColor(c.dc(), RGB(0, 0, 0));
    ASSERT_TRUE(TextOutW(c.dc(), 2, 2, u"Hello", 5));
    int dark = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if ((c.at(x, y) & 0xFF) < 128)
                ++dark;
    EXPECT_GT(dark, 20) << "the text shows";
    SelectObject(c.dc(), old);
    DeleteObject(small);
    DeleteObject(large);
}

TEST(Gdi, WindowContextsDrawIntoTheBackingStore) {
    // At the screen's origin, so that (3,3) names the same pixel in the window and on the screen
    // below.
    HWND w = GdiTestSupport::createPlainWindow(u"GdiPlainWindow", 0, 0, 20, 10);
    ASSERT_NE(w, nullptr);
    HDC dc = GetDC(w);
    RECT r{2, 2, 6, 5};
    FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetPixel(dc, 3, 3), GetSysColor(COLOR_HIGHLIGHT));
    Canvas copy(20, 10, true);
    ASSERT_TRUE(BitBlt(copy.dc(), 0, 0, 20, 10, dc, 0, 0, SRCCOPY | CAPTUREBLT));
    // The mask drops the alpha byte. The section has red on top, so this is the highlight colour
    // with its bytes in the reverse order of GetSysColor.
    EXPECT_EQ(copy.at(3, 3) & 0xFFFFFF, 0x0078D7u);
    ReleaseDC(w, dc);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetPixel(screen, 3, 3), GetSysColor(COLOR_HIGHLIGHT))
        << "the screen shows the window";
    ReleaseDC(nullptr, screen);
    DestroyWindow(w);
}

} // namespace
