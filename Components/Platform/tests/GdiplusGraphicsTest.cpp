/*
 * Pins Gdiplus rendering on bitmaps, memory contexts and windows to exact pixels. Small scenes are
 * drawn and then either turned into one character per pixel and compared with a picture in the
 * source, or read word by word, so a change in rounding, dash stepping or edge rules shows up. The
 * expected values rest on pixel centres lying at whole coordinates. Words read from a section are
 * premultiplied, while GetPixel on a Bitmap gives straight colour. The outline from ants() serves
 * two tests, which hold drawing into bitmap memory and drawing through a context to the same
 * result.
 */
#include "Components/Platform/Imaging/Gdiplus.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/GdiTestSupport.h"
#include "Components/Platform/tests/WindowTestSupport.h"

using namespace Gdiplus;
using GdiTestSupport::SectionCanvas;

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
            // Alpha is tested first, so a clear pixel shows as '.' whatever its colour bytes hold.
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
    // The scan pointer names the top row, which is the last 16 words in memory, and the negative
    // stride steps back towards the start. With this stride, a pointer to the start of the vector
    // would put the rows after the first in front of it.
    Bitmap surface(16, 10, -stride, PixelFormat32bppRGB,
                   reinterpret_cast<BYTE*>(memory.data() + 16 * 9));
    Graphics g(&surface);
    g.SetSmoothingMode(SmoothingModeNone);
    const PointF square[4] = {{1, 1}, {14, 1}, {14, 8}, {1, 8}};
    const REAL dashes[2] = {6, 6};
    Pen black(Color(255, 0, 0, 0));
    Pen white(Color(255, 255, 255, 255));
    white.SetDashPattern(dashes, 2);
    // The offset says how far into the pattern the outline starts. At 2.5 there are 3.5 units left
    // of the first dash, so the pixels at distances 0 to 3 are white and the gap takes those at 4
    // to 9.
    white.SetDashOffset(phase);
    EXPECT_EQ(g.DrawPolygon(&black, square, 4), Ok);
    // White has to come second: it covers the black where a dash lies and lets it show in the
    // gaps, which works only if both pens step through the same pixels.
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

TEST(GdiplusGraphics, MarchingAntsStayBitForBit) {
    // The pattern runs on round the corners. The top side uses up 13 units, 6 white, 6 black and 1
    // white, so the right side begins one unit into a dash and has 5 white pixels, rows 1 to 5,
    // before it turns black.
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

TEST(GdiplusGraphics, DashedLinesStayBitForBit) {
    Bitmap b(12, 8, PixelFormat32bppARGB);
    Graphics g(&b);
    Pen red(Color(255, 255, 0, 0));
    // Lengths count in pen widths, here one pixel. The offset of 0.5 set below leaves 2.5 of the
    // first dash, so columns 0 to 2 are red, 3 is a gap, 4 is red and 5 is a gap again.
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
    // Each colour becomes (255 * 128 + 0 * 127) / 255 = 128, or 0x80, and the opaque ground keeps
    // alpha at 255. The dots are one pixel on and one off, so pixel 1 stays black.
    EXPECT_EQ(c.GetValue(), 0xFF808080u);
    grey.GetPixel(1, 0, &c);
    EXPECT_EQ(c.GetValue(), 0xFF000000u);
}

// The same outline through a memory context over a bottom-up section.
TEST(GdiplusGraphics, DashesAreTheSameThroughAContext) {
    // No smoothing mode is set here, so the match with ants(0) also needs a new Graphics to start
    // without smoothing.
    SectionCanvas canvas(16, 10, true);
    Graphics g(canvas.dc());
    ASSERT_EQ(g.GetLastStatus(), Ok);
    const PointF square[4] = {{1, 1}, {14, 1}, {14, 8}, {1, 8}};
    const REAL dashes[2] = {6, 6};
    Pen black(Color(255, 0, 0, 0));
    Pen white(Color(255, 255, 255, 255));
    white.SetDashPattern(dashes, 2);
    ASSERT_EQ(g.DrawPolygon(&black, square, 4), Ok);
    ASSERT_EQ(g.DrawPolygon(&white, square, 4), Ok);
    std::string s;
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 16; ++x) {
            const uint32_t v = canvas.at(x, y);
            s += v == 0 ? '.' : v == 0xFF000000u ? 'B' : v == 0xFFFFFFFFu ? 'W' : '?';
        }
        s += '\n';
    }
    EXPECT_EQ(s, ants(0));
}

/// Alpha of each pixel of a context's section, as digits 0 (clear), 9
/// (opaque) and '+' between.
std::string coverage(SectionCanvas& c) {
    std::string s;
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            const uint32_t a = c.at(x, y) >> 24;
            // Alphas from 1 to 254 all become '+', so a search for that one character tells
            // whether a drawing was smoothed.
            s += a == 0 ? '0' : a == 255 ? '9' : '+';
        }
        s += '\n';
    }
    return s;
}

TEST(GdiplusGraphics, AntiAliasedFillsCarryCoverageAlpha) {
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        SectionCanvas c(12, 12, bottomUp);
        Graphics g(c.dc());
        ASSERT_EQ(g.SetSmoothingMode(SmoothingModeHighQuality), Ok);
        SolidBrush red(Color(255, 255, 0, 0));
        ASSERT_EQ(g.FillEllipse(&red, 1.0f, 1.0f, 9.0f, 9.0f), Ok);
        int partial = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const uint32_t v = c.at(x, y);
                const uint32_t a = v >> 24, r = (v >> 16) & 0xFF;
                // The fill is pure red on zeroed memory, so red equals alpha and the other two
                // colours stay zero. Straight colour would show red 255 at the rim as well.
                EXPECT_EQ(r, a) << "premultiplied red at " << x << "," << y;
                EXPECT_EQ(v & 0xFFFF, 0u);
                if (a > 0 && a < 255)
                    ++partial;
            }
        EXPECT_GT(partial, 8) << "the rim is partly covered";
        EXPECT_EQ(c.at(5, 5), 0xFFFF0000u) << "the inside is opaque";
        EXPECT_EQ(c.at(0, 0), 0u) << "the corner is untouched";
        EXPECT_EQ(c.at(11, 11), 0u);
        // Round: about as much covered on either side of the centre
        // (5.5, 5.5), pixel centres lying on whole coordinates.
        EXPECT_NEAR(double(c.at(1, 5) >> 24), double(c.at(10, 5) >> 24), 4.0);
        EXPECT_NEAR(double(c.at(5, 1) >> 24), double(c.at(5, 10) >> 24), 4.0);
    }

    // Bitmaps keep coverage in their own terms: straight colour under
    // partial alpha, premultiplied in a PARGB bitmap.
    Bitmap straight(12, 12, PixelFormat32bppARGB);
    Bitmap premultiplied(12, 12, PixelFormat32bppPARGB);
    // Both bitmaps get the same fill, so their alphas must agree pixel by pixel although their
    // colours are stored differently.
    for (Bitmap* b : {&straight, &premultiplied}) {
        Graphics g(b);
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        SolidBrush red(Color(255, 255, 0, 0));
        ASSERT_EQ(g.FillEllipse(&red, 1, 1, 9, 9), Ok);
    }
    int rim = 0;
    for (INT y = 0; y < 12; ++y)
        for (INT x = 0; x < 12; ++x) {
            Color s, p;
            straight.GetPixel(x, y, &s);
            premultiplied.GetPixel(x, y, &p);
            EXPECT_EQ(s.GetA(), p.GetA());
            // Only the rim can tell the two forms apart: at alpha 255 they hold the same colour,
            // and at alpha 0 nothing was drawn.
            if (s.GetA() > 0 && s.GetA() < 255) {
                ++rim;
                EXPECT_EQ(s.GetR(), 255) << "straight colour at " << x << "," << y;
            }
        }
    EXPECT_GT(rim, 8);
}

TEST(GdiplusGraphics, AliasedShapesCoverWholePixels) {
    for (bool bottomUp : {true, false}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        SectionCanvas c(10, 8, bottomUp);
        Graphics g(c.dc());
        SolidBrush red(Color(255, 255, 0, 0));
        Pen black(Color(255, 0, 0, 0));
        Pen wide(Color(255, 0, 0, 0), 3.0f);
        // The fill leaves out its right and bottom edges, while the outline below draws on them:
        // from column 5 with width 3 it reaches column 8, four pixels in all.
        ASSERT_EQ(g.FillRectangle(&red, 1, 1, 3, 2), Ok);
        ASSERT_EQ(g.DrawRectangle(&black, 5, 0, 3, 2), Ok);
        // Three pixels about y = 5 are rows 4 to 6. The flat end adds nothing past x = 6, so the
        // line covers columns 0 to 5.
        ASSERT_EQ(g.DrawLine(&wide, 0, 5, 6, 5), Ok);
        EXPECT_EQ(c.map(0xFFFF0000u), "..........\n"
                                      ".###......\n"
                                      ".###......\n"
                                      "..........\n"
                                      "..........\n"
                                      "..........\n"
                                      "..........\n"
                                      "..........\n");
        EXPECT_EQ(c.map(0xFF000000u), ".....####.\n"
                                      ".....#..#.\n"
                                      ".....####.\n"
                                      "..........\n"
                                      "######....\n"
                                      "######....\n"
                                      "######....\n"
                                      "..........\n")
            << "an outline one pixel wider and taller than the box; a wide line centred on its "
               "pixels, its ends flat";
        EXPECT_EQ(coverage(c).find('+'), std::string::npos) << "no partial pixels";
    }

    // Polygons fill the pixels whose centres lie inside.
    SolidBrush red(Color(255, 255, 0, 0));
    SectionCanvas t(6, 4, false);
    Graphics gt(t.dc());
    // At row y the slanted side lies at x = 5.5 * (1 - y / 2.5), which is 5.5, 3.3 and 1.1 for
    // rows 0 to 2. Counting whole columns from 0, that leaves 6, 4 and 2 pixels inside.
    const PointF triangle[3] = {{0, 0}, {5.5f, 0}, {0, 2.5f}};
    ASSERT_EQ(gt.FillPolygon(&red, triangle, 3), Ok);
    EXPECT_EQ(t.map(0xFFFF0000u), "######\n"
                                  "####..\n"
                                  "##....\n"
                                  "......\n");
}

TEST(GdiplusGraphics, TheWorldTransformMovesTurnsAndFlips) {
    Matrix m;
    ASSERT_EQ(m.Translate(10, 0), Ok);
    // The point (1, 1) becomes (2, 3) and then (12, 3); the offset of 10 is not scaled.
    ASSERT_EQ(m.Scale(2, 3), Ok); // prepended: scales first
    PointF p(1, 1);
    m.TransformPoints(&p);
    EXPECT_FLOAT_EQ(p.X, 12);
    EXPECT_FLOAT_EQ(p.Y, 3);
    Matrix a;
    a.Translate(10, 0);
    // Here (1, 1) moves to (11, 1) first, so the scale stretches the offset too and gives (22, 3).
    a.Scale(2, 3, MatrixOrderAppend); // appended: scales last
    p = PointF(1, 1);
    a.TransformPoints(&p);
    EXPECT_FLOAT_EQ(p.X, 22);
    EXPECT_FLOAT_EQ(p.Y, 3);
    Matrix r;
    r.Rotate(90);
    p = PointF(1, 0);
    r.TransformPoints(&p);
    EXPECT_NEAR(p.X, 0, 1e-6);
    EXPECT_NEAR(p.Y, 1, 1e-6) << "from the x axis toward the y axis";
    Matrix inverse = m;
    ASSERT_EQ(inverse.Invert(), Ok);
    p = PointF(12, 3);
    inverse.TransformPoints(&p);
    EXPECT_NEAR(p.X, 1, 1e-5);
    EXPECT_NEAR(p.Y, 1, 1e-5);
    // The determinant 1 * 0 - 0 * 0 is zero: every y is flattened to the same value, so there is
    // no inverse to return.
    Matrix flat(1, 0, 0, 0, 0, 0);
    EXPECT_EQ(flat.Invert(), InvalidParameter);

    // Bottom-left origin with y up: the common set-up of draw images.
    SectionCanvas c(6, 4, true);
    Graphics g(c.dc());
    const Matrix flip(1, 0, 0, -1, 0, 0);
    ASSERT_EQ(g.SetTransform(&flip), Ok);
    // Together the two steps turn y into 4 - y, so the rectangle's range of 0 to 1 lands on 3 to
    // 4, the bottom row.
    ASSERT_EQ(g.TranslateTransform(0, 4, MatrixOrderAppend), Ok);
    SolidBrush red(Color(255, 255, 0, 0));
    ASSERT_EQ(g.FillRectangle(&red, 0.0f, 0.0f, 2.0f, 1.0f), Ok);
    Pen black(Color(255, 0, 0, 0));
    // In device terms the line runs from y = 4, just below the surface, up to y = 1, so rows 3, 2
    // and 1 are what shows.
    ASSERT_EQ(g.DrawLine(&black, 5, 0, 5, 3), Ok);
    EXPECT_EQ(c.map(0xFFFF0000u), "......\n"
                                  "......\n"
                                  "......\n"
                                  "##....\n");
    EXPECT_EQ(c.map(0xFF000000u), "......\n"
                                  ".....#\n"
                                  ".....#\n"
                                  ".....#\n")
        << "y = 0 .. 3 up from the bottom edge; y = 3 is the top pixel row of the line";
    Matrix back;
    ASSERT_EQ(g.GetTransform(&back), Ok);
    REAL e[6];
    back.GetElements(e);
    EXPECT_FLOAT_EQ(e[3], -1);
    EXPECT_FLOAT_EQ(e[5], 4);

    // A rotation about a centre, as ellipses are turned.
    SectionCanvas turned(9, 9, false);
    Graphics gr(turned.dc());
    // Both calls prepend by default, so the turn, written last, acts first. It takes (x, y) to
    // (-y, x): the 4 by 1 box then spans x from -1 to 0 and y from 0 to 4, and the move puts it on
    // column 3, rows 4 to 7.
    gr.TranslateTransform(4, 4);
    gr.RotateTransform(90);
    ASSERT_EQ(gr.FillRectangle(&red, 0, 0, 4, 1), Ok);
    EXPECT_EQ(turned.map(0xFFFF0000u), ".........\n"
                                       ".........\n"
                                       ".........\n"
                                       ".........\n"
                                       "...#.....\n"
                                       "...#.....\n"
                                       "...#.....\n"
                                       "...#.....\n"
                                       ".........\n")
        << "x from -1 to 0 before the move: the column left of the centre";
}

TEST(GdiplusGraphics, ImagesCopyPixelForPixelOntoContexts) {
    Bitmap src(3, 2, PixelFormat32bppARGB);
    src.SetPixel(0, 0, Color(255, 10, 20, 30));
    src.SetPixel(2, 1, Color(128, 255, 0, 0));
    SectionCanvas c(6, 5, true);
    c.fill(0xFF0000FFu);
    Graphics g(c.dc());
    g.SetSmoothingMode(SmoothingModeHighQuality);
    ASSERT_EQ(g.DrawImage(&src, 2, 1), Ok);
    EXPECT_EQ(c.at(2, 1), 0xFF0A141Eu);
    EXPECT_EQ(c.at(3, 1), 0xFF0000FFu) << "clear source pixels leave the target";
    // Red contributes its premultiplied 128 and blue keeps 255 * (255 - 128) / 255 = 127, that is
    // 0x7F, while alpha stays full.
    EXPECT_EQ(c.at(4, 2), 0xFF80007Fu) << "half red over blue, premultiplied";
    EXPECT_EQ(c.at(1, 1), 0xFF0000FFu);
    EXPECT_EQ(c.at(5, 2), 0xFF0000FFu);

    // A part of the image at its own size; then stretched by nearest pixel.
    SectionCanvas part(4, 4, false);
    Graphics gp(part.dc());
    // The arguments give the target point, then the source corner and size, so source pixel (2, 1)
    // alone goes to (0, 0).
    ASSERT_EQ(gp.DrawImage(&src, 0, 0, 2, 1, 1, 1, UnitPixel), Ok);
    EXPECT_EQ(part.at(0, 0), 0x80800000u);
    EXPECT_EQ(part.at(1, 0), 0u);
    // One source pixel spread over 3 by 3 must give an even block. Its neighbours in the source
    // are clear, so any mixing with them would change the edge values and break the map.
    ASSERT_EQ(gp.DrawImage(&src, Rect(0, 1, 3, 3), 0, 0, 1, 1, UnitPixel), Ok);
    EXPECT_EQ(part.map(0xFF0A141Eu), "....\n"
                                     "###.\n"
                                     "###.\n"
                                     "###.\n");
    EXPECT_EQ(gp.DrawImage(&src, Rect(0, 0, 1, 1), 0, 0, 1, 1, UnitPoint), NotImplemented);

    // Through the flip of a bottom-left origin the image shows upside down.
    SectionCanvas flipped(3, 2, false);
    Graphics gf(flipped.dc());
    // The matrix turns y into 2 - y, so source row 0 lands on target row 1 and source row 1 on
    // target row 0.
    const Matrix flip(1, 0, 0, -1, 0, 2);
    gf.SetTransform(&flip);
    ASSERT_EQ(gf.DrawImage(&src, 0, 0), Ok);
    EXPECT_EQ(flipped.at(0, 1), 0xFF0A141Eu);
    EXPECT_EQ(flipped.at(2, 0), 0x80800000u);
}

TEST(GdiplusGraphics, ClearAndMisuseOfContexts) {
    SectionCanvas c(3, 2, false);
    Graphics g(c.dc());
    ASSERT_EQ(g.Clear(Color(128, 255, 255, 255)), Ok);
    EXPECT_EQ(c.at(2, 1), 0x80808080u) << "the colour premultiplied, not blended";

    // The cast picks the constructor that takes an HDC, as a bare nullptr would fit more than one
    // pointer overload.
    Graphics none(static_cast<HDC>(nullptr));
    EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
    SolidBrush red(Color(255, 255, 0, 0));
    EXPECT_EQ(none.FillRectangle(&red, 0, 0, 1, 1), InvalidParameter);
    // A refused call reports through its return value and must not leave g unusable: the two
    // extreme draws further down still have to return Ok.
    EXPECT_EQ(g.FillRectangle(nullptr, 0, 0, 1, 1), InvalidParameter);
    // The float arguments select the REAL overload, since the integer one could not carry a NaN.
    EXPECT_EQ(g.FillRectangle(&red, NAN, 0.0f, 1.0f, 1.0f), InvalidParameter);
    Pen pen(Color(255, 0, 0, 0));
    const PointF one[1] = {{0, 0}};
    EXPECT_EQ(g.DrawLines(&pen, one, 1), InvalidParameter);
    EXPECT_EQ(g.SetSmoothingMode(SmoothingModeInvalid), InvalidParameter);

    // Far outside any surface: nothing drawn, nothing stepped forever.
    EXPECT_EQ(g.DrawLine(&pen, -1e30f, 0.0f, 1e30f, 1.0f), Ok);
    EXPECT_EQ(g.FillRectangle(&red, 1e20f, 1e20f, 5.0f, 5.0f), Ok);
    EXPECT_EQ(c.at(0, 0), 0x80808080u);
}

TEST(GdiplusGraphics, ABitmapLendsAContextWhosePixelsComeBack) {
    Bitmap b(4, 3, PixelFormat32bppARGB);
    b.SetPixel(3, 2, Color(77, 10, 20, 30));
    Graphics g(&b);
    HDC dc = g.GetHDC();
    ASSERT_NE(dc, nullptr);
    SolidBrush red(Color(255, 255, 0, 0));
    // Between GetHDC and ReleaseHDC the bitmap is reached through the context alone; drawing
    // through g and asking for a second context both fail.
    EXPECT_EQ(g.FillRectangle(&red, 0, 0, 1, 1), ObjectBusy) << "while the context is out";
    EXPECT_EQ(g.GetHDC(), nullptr);
    // FillRect leaves out the right and bottom edges, so this covers pixels (0, 0) and (1, 0).
    RECT r{0, 0, 2, 1};
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &r, blue);
    DeleteObject(blue);
    {
        // A Graphics on the lent context draws into the same copy.
        Graphics onDc(dc);
        onDc.SetSmoothingMode(SmoothingModeAntiAlias);
        ASSERT_EQ(onDc.FillRectangle(&red, 0, 2, 1, 1), Ok);
    }
    // The inner Graphics has ended by now, as it must not outlive the context it draws on. The
    // bitmap is read only after this call, which brings the context's pixels back into it.
    g.ReleaseHDC(dc);
    Color c;
    b.GetPixel(1, 0, &c);
    // RGB() leaves the top byte of the colour zero, yet a pixel painted by GDI has to come back
    // opaque.
    EXPECT_EQ(c.GetValue(), 0xFF0000FFu);
    b.GetPixel(3, 2, &c);
    EXPECT_EQ(c.GetValue(), Color(77, 10, 20, 30).GetValue())
        << "untouched pixels keep their bytes";
    b.GetPixel(0, 2, &c);
    // Pixel (0, 2) spans -0.5 to 0.5 across and 1.5 to 2.5 down, and the box begins at (0, 2). The
    // overlap is 0.5 * 0.5 = 0.25, and 255 * 0.25 = 63.75 rounds to 64.
    EXPECT_EQ(c.GetA(), 64) << "a quarter of the pixel covered (its centre on the corner)";
    EXPECT_EQ(c.GetR(), 255);
    EXPECT_EQ(g.FillRectangle(&red, 2, 1, 1, 1), Ok) << "drawing again after the release";
    b.GetPixel(2, 1, &c);
    EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
}

TEST(GdiplusGraphics, AWindowContextShowsWhatWasDrawn) {
    HWND w = GdiTestSupport::createPlainWindow(u"GdiplusPlainWindow", 0, 0, 20, 10);
    ASSERT_NE(w, nullptr);
    HDC dc = GetDC(w);
    {
        // The inner scope ends the Graphics before the pixels are read and before the context is
        // released.
        Graphics g(dc);
        SolidBrush green(Color(255, 0, 200, 0));
        ASSERT_EQ(g.FillRectangle(&green, 3, 2, 4, 4), Ok);
        Pen red(Color(255, 255, 0, 0));
        ASSERT_EQ(g.DrawLine(&red, 10, 1, 15, 1), Ok);
    }
    EXPECT_EQ(GetPixel(dc, 4, 3), RGB(0, 200, 0));
    EXPECT_EQ(GetPixel(dc, 12, 1), RGB(255, 0, 0));
    // Green covers columns 3 to 6 only, so column 8 must still match the untouched corner.
    EXPECT_EQ(GetPixel(dc, 8, 3), GetPixel(dc, 0, 0));
    ReleaseDC(w, dc);
    DestroyWindow(w);
}

// Adds nothing of its own: it gives the tests a suite name here and brings in the base fixture's
// popup() and child(), which is why they use TEST_F.
class GdiplusWindows : public WindowTestSupport::WindowTest {};

TEST_F(GdiplusWindows, DrawingKeepsToWhatShowsOfAWindow) {
    HWND top = popup(0, 0, 40, 40);
    // The children overlap: the first spans columns 0 to 9 of the popup and the second 5 to 34, so
    // both reach columns 5 to 9 and the first must keep them.
    HWND above = child(top, 0, 0, 10, 40, 1, u"PlainWindow");
    HWND below = child(top, 5, 0, 30, 40, 2, u"PlainWindow");
    ASSERT_TRUE(above && below);
    // Waiting messages are handled before the drawing, so that a pending paint does not come after
    // the fill and cover it.
    WindowTestSupport::pump();
    HDC dc = GetDC(below);
    // Column 2 of the second child is column 5 + 2 = 7 of the popup, the same spot that is read
    // from the snapshot below.
    const COLORREF before = GetPixel(dc, 2, 5); // under the window above
    {
        Graphics g(dc);
        SolidBrush red(Color(255, 255, 0, 0));
        // The box overshoots the child on all four sides, so clipping alone decides where the red
        // ends.
        ASSERT_EQ(g.FillRectangle(&red, -10, -10, 100, 100), Ok);
    }
    ReleaseDC(below, dc);
    std::vector<uint32_t> px;
    int width = 0, height = 0;
    ASSERT_TRUE(platSnapshotWindow(top, &px, &width, &height));
    EXPECT_EQ(px[size_t(5) * width + 20], 0xFFFF0000u);
    // A COLORREF has red in its lowest byte and the snapshot has blue there, so the bytes are
    // reordered before comparing. The mask drops the alpha.
    EXPECT_EQ(px[size_t(5) * width + 7] & 0xFFFFFF,
              GetRValue(before) << 16 | GetGValue(before) << 8 | GetBValue(before))
        << "the window above keeps its pixels";
    // Column 37 lies past 34, the second child's last column, but still inside the popup.
    EXPECT_NE(px[size_t(5) * width + 37], 0xFFFF0000u) << "nothing outside the window";
}

TEST(GdiplusGraphics, IconsFromBitmapsKeepStraightAlpha) {
    Bitmap b(3, 2, PixelFormat32bppARGB);
    b.SetPixel(1, 0, Color(128, 255, 0, 0));
    b.SetPixel(2, 1, Color(255, 1, 2, 3));
    HICON icon = nullptr;
    ASSERT_EQ(b.GetHICON(&icon), Ok);
    ASSERT_NE(icon, nullptr);
    ICONINFO info;
    // GetIconInfo hands out copies of both bitmaps, which belong to the caller and are deleted at
    // the end.
    ASSERT_TRUE(GetIconInfo(icon, &info));
    DIBSECTION ds;
    // GetObjectW fills a whole DIBSECTION only for a section bitmap, so the returned size also
    // confirms that bmBits can be read.
    ASSERT_EQ(GetObjectW(info.hbmColor, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidth, 3);
    EXPECT_EQ(ds.dsBm.bmHeight, 2);
    const auto* px = static_cast<const uint32_t*>(ds.dsBm.bmBits);
    const bool topDown = ds.dsBmih.biHeight < 0;
    // The rows may be stored either way up; with a height of 2, row y of a bottom-up section is at
    // 1 - y. The pointer leads into hbmColor, so at() may be used only until that bitmap is
    // deleted.
    auto at = [&](int x, int y) { return px[(topDown ? y : 1 - y) * 3 + x]; };
    // Straight alpha keeps red at 0xFF under alpha 0x80; the premultiplied form would be
    // 0x80800000.
    EXPECT_EQ(at(1, 0), 0x80FF0000u);
    EXPECT_EQ(at(2, 1), 0xFF010203u);
    EXPECT_EQ(at(0, 0), 0u);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    EXPECT_TRUE(DestroyIcon(icon));
    HICON* none = nullptr;
    EXPECT_EQ(b.GetHICON(none), InvalidParameter);
}

} // namespace
