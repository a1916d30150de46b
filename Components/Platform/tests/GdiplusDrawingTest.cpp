/*
 * Checks Gdiplus drawing on a GDI memory context, and its font lookup, by exact pixel values and
 * metrics. Drawing tests wrap a Canvas context in a Graphics, draw, and then read the section's
 * memory directly, so they compare the stored premultiplied word and not a colour converted by
 * GDI. The Canvas has to be declared before the Graphics, because locals are destroyed in reverse
 * order and the context must outlive the object drawing on it. The font tests relate design units
 * to pixel heights and check that drawn text stays inside its measured box.
 */
#include "Components/Platform/Imaging/Gdiplus.h"

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Gdiplus;

namespace {

/// A zeroed 32-bit bottom-up section selected into a memory context.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A positive height makes the section bottom-up: the first row in memory is the lowest
        // one, which at() has to undo.
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        dc_ = CreateCompatibleDC(nullptr);
        old_ = SelectObject(dc_, bitmap_);
    }
    ~Canvas() {
        // GDI does not delete a bitmap that is still selected into a context, so the original
        // bitmap goes back in first.
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bitmap_);
    }
    HDC dc() const { return dc_; }
    /// The pixel at (x, y) counted from the top row.
    uint32_t at(int x, int y) const {
        // On a canvas of 16 by 12, (2, 3) is word (12 - 1 - 3) * 16 + 2 = 130. Nothing checks the
        // range, so callers must stay within the canvas.
        return static_cast<const uint32_t*>(bits_)[(height_ - 1 - y) * width_ + x];
    }
    // Counts pixels whose whole word is nonzero, so opaque black counts through its alpha byte.
    int covered() const {
        int n = 0;
        for (int i = 0; i < width_ * height_; ++i)
            n += static_cast<const uint32_t*>(bits_)[i] != 0;
        return n;
    }

private:
    int width_, height_;
    void* bits_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HDC dc_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

} // namespace

TEST(GdiplusOnDc, FillsLandInTheSectionsPixelsPremultiplied) {
    Canvas c(16, 12);
    Graphics g(c.dc());
    ASSERT_EQ(g.GetLastStatus(), Ok);
    SolidBrush red(Color(255, 255, 0, 0));
    EXPECT_EQ(g.FillRectangle(&red, 2, 3, 4, 5), Ok);
    // The fill takes columns 2 to 5 and rows 3 to 7, right and bottom edges excluded, which makes
    // 4 * 5 = 20 pixels.
    EXPECT_EQ(c.at(2, 3), 0xFFFF0000u);
    EXPECT_EQ(c.at(5, 7), 0xFFFF0000u);
    EXPECT_EQ(c.at(6, 7), 0u);
    EXPECT_EQ(c.at(5, 8), 0u);
    EXPECT_EQ(c.covered(), 20);
    SolidBrush halfGreen(Color(128, 0, 255, 0));
    EXPECT_EQ(g.FillRectangle(&halfGreen, 10, 0, 2, 2), Ok);
    // Green 255 at alpha 128 is stored as 255 * 128 / 255 = 128, hence 0x80 in both the alpha and
    // the green byte.
    EXPECT_EQ(c.at(10, 0), 0x80008000u);
}

TEST(GdiplusOnDc, WorldTransformFlipsYToABottomLeftOrigin) {
    Canvas c(10, 10);
    Graphics g(c.dc());
    Matrix flip(1, 0, 0, -1, 0, 0);
    g.SetTransform(&flip);
    // Appended, the move acts after the flip, so y becomes 10 - y. The rectangle's y range of 0 to
    // 2 lands on 8 to 10, that is rows 8 and 9.
    g.TranslateTransform(0, 10, MatrixOrderAppend);
    SolidBrush blue(Color(255, 0, 0, 255));
    g.FillRectangle(&blue, 0, 0, 3, 2);
    EXPECT_EQ(c.at(0, 9), 0xFF0000FFu);
    EXPECT_EQ(c.at(2, 8), 0xFF0000FFu);
    EXPECT_EQ(c.at(0, 7), 0u);
    EXPECT_EQ(c.covered(), 6);
    // Prepended steps act first: the square turns about its corner, then
    // moves.
    Matrix m;
    m.Translate(5, 5);
    m.Rotate(90);
    REAL e[6];
    m.GetElements(e);
    EXPECT_NEAR(e[0], 0, 1e-6);
    EXPECT_NEAR(e[1], 1, 1e-6);
    // The prepended turn leaves the offset alone; an appended one would turn (5, 5) itself into
    // (-5, 5).
    EXPECT_NEAR(e[4], 5, 1e-6);
}

TEST(GdiplusOnDc, SmoothingDecidesAntiAliasing) {
    for (SmoothingMode mode : {SmoothingModeNone, SmoothingModeHighQuality}) {
        SCOPED_TRACE(mode);
        Canvas c(40, 40);
        Graphics g(c.dc());
        g.SetSmoothingMode(mode);
        SolidBrush black(Color(255, 0, 0, 0));
        g.FillEllipse(&black, 5, 5, 30, 30);
        EXPECT_EQ(c.at(20, 20), 0xFF000000u);
        EXPECT_EQ(c.at(1, 1), 0u);
        bool partial = false;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                uint32_t a = c.at(x, y) >> 24;
                // Without smoothing each alpha must be 0 or 255; a single value in between sets
                // the flag.
                partial |= a != 0 && a != 255;
            }
        EXPECT_EQ(partial, mode == SmoothingModeHighQuality);
    }
}

TEST(GdiplusOnDc, PensHaveTheirWidthAndDashes) {
    Canvas c(40, 10);
    Graphics g(c.dc());
    Pen pen(Color(255, 255, 255, 255), 2);
    const REAL dashes[2] = {2, 2}; // 4 pixels on, 4 off at width 2
    pen.SetDashPattern(dashes, 2);
    EXPECT_EQ(g.DrawLine(&pen, 0, 5, 40, 5), Ok);
    // Two pixels wide about y = 5 (pixel centres at whole coordinates):
    // rows 4 and 5.
    EXPECT_NE(c.at(1, 4), 0u);
    EXPECT_NE(c.at(1, 5), 0u);
    EXPECT_EQ(c.at(1, 3), 0u);
    EXPECT_EQ(c.at(1, 6), 0u);
    // The dashes cover x from 0 to 4 and from 8 to 12, so column 5 is in the gap and column 9 in
    // the second dash.
    EXPECT_EQ(c.at(5, 5), 0u);
    EXPECT_NE(c.at(9, 5), 0u);
    // One pixel wide at y = 2: row 2 alone, fully covered even smoothed.
    g.SetSmoothingMode(SmoothingModeHighQuality);
    Pen thin(Color(255, 0, 0, 255), 1);
    g.DrawLine(&thin, 0, 2, 40, 2);
    EXPECT_EQ(c.at(20, 2), 0xFF0000FFu);
    EXPECT_EQ(c.at(20, 1), 0u);
    EXPECT_EQ(c.at(20, 3), 0u);
}

TEST(GdiplusOnDc, ImagesAreDrawnOverThePixels) {
    Canvas c(8, 8);
    Bitmap picture(2, 2, PixelFormat32bppARGB);
    picture.SetPixel(0, 0, Color(255, 10, 20, 30));
    picture.SetPixel(1, 1, Color(128, 255, 255, 255));
    Graphics g(c.dc());
    EXPECT_EQ(g.DrawImage(&picture, 3, 3, 2, 2), Ok);
    EXPECT_EQ(c.at(3, 3), 0xFF0A141Eu);
    EXPECT_EQ(c.at(4, 4), 0x80808080u);
    EXPECT_EQ(c.at(4, 3), 0u);
    EXPECT_EQ(g.Clear(Color(255, 1, 2, 3)), Ok);
    EXPECT_EQ(c.at(7, 7), 0xFF010203u);
}

TEST(GdiplusFonts, FamiliesStylesAndMetrics) {
    PlatformTestSupport::BoldOnlyMonoFonts fonts;
    ASSERT_TRUE(fonts.ok());
    FontFamily arial(u"Arial");
    EXPECT_EQ(arial.GetLastStatus(), Ok);
    EXPECT_EQ(arial.GetEmHeight(FontStyleRegular), 2048);
    EXPECT_EQ(arial.GetCellDescent(FontStyleRegular), 434);
    EXPECT_EQ(arial.GetLineSpacing(FontStyleRegular), 2355);
    Font twelve(&arial, 12, FontStyleRegular, UnitPoint);
    EXPECT_EQ(twelve.GetLastStatus(), Ok);
    // 12 points at 96 dots per inch are 12 * 96 / 72 = 16 pixels to the em, and a line spacing of
    // 2355 units out of 2048 then gives about 18.4 pixels.
    EXPECT_NEAR(twelve.GetHeight(96), 16 * 2355 / 2048.0, 1e-3);

    Font missing(u"No Such Family", 12);
    EXPECT_EQ(missing.GetLastStatus(), FontFamilyNotFound);
    Font monoRegular(u"Liberation Mono", 12, FontStyleRegular);
    EXPECT_EQ(monoRegular.GetLastStatus(), FontStyleNotFound);
    Font monoBold(u"Liberation Mono", 12, FontStyleBold);
    EXPECT_EQ(monoBold.GetLastStatus(), Ok);
    // Bold is made from a regular face.
    EXPECT_TRUE(arial.IsStyleAvailable(FontStyleBold | FontStyleItalic));

    Canvas c(4, 4);
    Font gui(c.dc(), static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    EXPECT_EQ(gui.GetLastStatus(), Ok);
    FontFamily family;
    EXPECT_EQ(gui.GetFamily(&family), Ok);
    WCHAR name[32];
    family.GetFamilyName(name);
    EXPECT_EQ(std::u16string(name), u"Liberation Sans");
    EXPECT_EQ(gui.GetSize(), 11.0f);
}

TEST(GdiplusFonts, StringsAreMeasuredAndDrawnInTheirBox) {
    Canvas c(120, 40);
    Graphics g(c.dc());
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    Font font(u"Arial", 12, FontStyleRegular, UnitPoint);
    StringFormat near;
    RectF box;
    ASSERT_EQ(g.MeasureString(u"Mj", -1, &font, PointF(10, 5), &near, &box), Ok);
    EXPECT_EQ(box.X, 10);
    EXPECT_EQ(box.Y, 5);
    EXPECT_NEAR(box.Height, 16 * 2355 / 2048.0, 1e-3);
    EXPECT_GT(box.Width, 16 / 3.0f);
    RectF two;
    g.MeasureString(u"Mj\nMj", -1, &font, PointF(0, 0), &near, &two);
    EXPECT_NEAR(two.Height, 2 * box.Height, 1e-3);
    StringFormat far;
    far.SetAlignment(StringAlignmentFar);
    RectF right;
    // With far alignment the origin's x is the right edge, so the box starts its own width to the
    // left of 100.
    g.MeasureString(u"Mj", -1, &font, PointF(100, 5), &far, &right);
    EXPECT_NEAR(right.X, 100 - box.Width, 1e-3);

    SolidBrush black(Color(255, 0, 0, 0));
    ASSERT_EQ(g.DrawString(u"Mj", -1, &font, box, &near, &black), Ok);
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            // An unlit pixel adds zero to inside, so only lit ones count. Black text is noticed
            // through its alpha, as its colour bytes are zero.
            bool in = x >= box.X && x < box.X + box.Width && y >= box.Y && y < box.Y + box.Height;
            (c.at(x, y) ? (in ? inside : outside) : inside) += c.at(x, y) != 0;
        }
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
}
