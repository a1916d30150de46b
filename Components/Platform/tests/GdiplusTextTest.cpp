/*
 * Checks font lookup, text measuring and text drawing of the GDI+ layer. The fixture holds the
 * test fonts while a test runs and stops it early when they are not ready. Measuring tests compare
 * the boxes from MeasureString with one another or with numbers worked out from the font's design
 * units. Drawing tests render into a small canvas or bitmap and then look at the alpha of the
 * pixels, since glyph shapes themselves are not compared. The rendering hint belongs to the
 * Graphics and alters advances as well as edges, so it has to be set before measuring.
 */
#include "Components/Platform/Imaging/Gdiplus.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/tests/GdiTestSupport.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

using namespace Gdiplus;
using GdiTestSupport::SectionCanvas;

namespace {

// The fonts are a member, so they exist before SetUp runs and last until the test object is
// destroyed. A failed ASSERT in SetUp makes gtest skip the test body, which keeps missing fonts
// from showing up as many unrelated metric failures.
class GdiplusText : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fonts_.ok()); }
    PlatformTestSupport::BoldOnlyMonoFonts fonts_;
};

// Returns the name the family reports for itself, which can differ from the name it was asked for.
// The buffer starts zeroed, so a call that writes nothing yields an empty string rather than
// garbage.
std::u16string familyName(const FontFamily& f) {
    WCHAR name[32] = {};
    f.GetFamilyName(name);
    return name;
}

/// The box of the pixels with any alpha, [x0, x1) x [y0, y1); empty when
/// nothing was drawn.
struct Ink {
    // The bounds start inverted, so the first inked pixel replaces all four through min and max.
    // While nothing is drawn they hold these extremes and x1 - x0 would overflow, so ask empty()
    // before using the box.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    // partial counts the pixels with alpha from 1 to 254, which are also counted in pixels.
    int pixels = 0, partial = 0;
    bool empty() const { return pixels == 0; }
};
Ink inkOf(SectionCanvas& c) {
    Ink ink;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            // The alpha is the top byte of the 32-bit pixel; colour is ignored, so black ink on a
            // cleared surface still counts.
            const uint32_t a = c.at(x, y) >> 24;
            if (!a)
                continue;
            ++ink.pixels;
            if (a < 255)
                ++ink.partial;
            ink.x0 = std::min(ink.x0, x);
            ink.y0 = std::min(ink.y0, y);
            // The upper bounds are exclusive, hence the + 1: a single pixel at (3, 5) gives [3, 4)
            // x [5, 6).
            ink.x1 = std::max(ink.x1, x + 1);
            ink.y1 = std::max(ink.y1, y + 1);
        }
    return ink;
}

// Impact is answered by a substitute, and the family then reports the substitute's name, not the
// one requested.
TEST_F(GdiplusText, ImpactIsACondensedFaceOfThePackages) {
    FontFamily impact(u"Impact");
    ASSERT_TRUE(impact.IsAvailable());
    EXPECT_EQ(familyName(impact), u"DejaVu Sans Condensed");
}

TEST_F(GdiplusText, ArialIsLiberationSansWithItsDesignMetrics) {
    for (const char16_t* name : {u"Arial", u"arial"}) {
        FontFamily arial(name);
        ASSERT_TRUE(arial.IsAvailable());
        EXPECT_EQ(arial.GetLastStatus(), Ok);
        EXPECT_EQ(familyName(arial), u"Liberation Sans");
        // These are design units, 2048 to the em. Ascent and descent add up to 1854 + 434 = 2288,
        // so the line spacing of 2355 leaves 67 units of gap between lines; code that adds only
        // ascent and descent gets a smaller line height.
        EXPECT_EQ(arial.GetEmHeight(FontStyleRegular), 2048);
        EXPECT_EQ(arial.GetCellAscent(FontStyleRegular), 1854);
        EXPECT_EQ(arial.GetCellDescent(FontStyleRegular), 434);
        EXPECT_EQ(arial.GetLineSpacing(FontStyleRegular), 2355);
    }
    FontFamily dejaVu(u"dejavu sans");
    EXPECT_TRUE(dejaVu.IsAvailable()) << "ASCII case ignored";
    // The reported name has the font's own capitals, not the spelling of the request.
    EXPECT_EQ(familyName(dejaVu), u"DejaVu Sans");

    // No nearest substitute: the callers' own fall-backs run instead.
    for (const char16_t* name : {u"No Such Family", u"Liberation", u"MS Shell Dlg", u""}) {
        SCOPED_TRACE(platToUtf8(name));
        // "Liberation" is the beginning of installed names, so its failure shows that a name has
        // to match as a whole. The empty name is refused in the same way as an unknown one.
        FontFamily missing(name);
        EXPECT_FALSE(missing.IsAvailable());
        EXPECT_EQ(missing.GetLastStatus(), FontFamilyNotFound);
        EXPECT_EQ(missing.GetEmHeight(FontStyleRegular), 0);
        // A font built straight from a name passes on the family's status, so a caller can test
        // the font alone without making a FontFamily first.
        Font font(name, 10.0f);
        EXPECT_EQ(font.GetLastStatus(), FontFamilyNotFound);
        EXPECT_FALSE(font.IsAvailable());
    }
}

TEST_F(GdiplusText, StylesAFamilyCannotGiveAreRefused) {
    FontFamily mono(u"Liberation Mono"); // its only face is bold
    ASSERT_TRUE(mono.IsAvailable());
    // A slant can be had on top of the bold face, but the weight cannot be taken away: bold and
    // bold italic are available, while regular and plain italic are not.
    EXPECT_FALSE(mono.IsStyleAvailable(FontStyleRegular));
    EXPECT_FALSE(mono.IsStyleAvailable(FontStyleItalic));
    EXPECT_TRUE(mono.IsStyleAvailable(FontStyleBold));
    EXPECT_TRUE(mono.IsStyleAvailable(FontStyleBoldItalic));
    Font regular(&mono, 10.0f, FontStyleRegular);
    EXPECT_EQ(regular.GetLastStatus(), FontStyleNotFound);
    EXPECT_FALSE(regular.IsAvailable());
    // Underline asks nothing of the face, so combining it with an available style still succeeds.
    Font bold(&mono, 10.0f, FontStyleBold | FontStyleUnderline);
    EXPECT_EQ(bold.GetLastStatus(), Ok);
    EXPECT_TRUE(bold.IsAvailable());

    FontFamily sans(u"Liberation Sans");
    EXPECT_TRUE(sans.IsStyleAvailable(FontStyleRegular));
    EXPECT_TRUE(sans.IsStyleAvailable(FontStyleBoldItalic));
    // The family is valid here, so the refusal comes from the size alone.
    Font zero(&sans, 0.0f);
    EXPECT_EQ(zero.GetLastStatus(), InvalidParameter);
    // The cast selects the constructor that takes a family; a bare nullptr would fit the one that
    // takes a name equally well.
    Font none(static_cast<const FontFamily*>(nullptr), 10.0f);
    EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
}

TEST_F(GdiplusText, HeightsFollowUnitsAndResolution) {
    // Height of a line per unit of em, about 1.15, so a 12-pixel font has lines of about 13.8
    // pixels.
    const double spacing = 2355.0 / 2048.0;
    Font pixels(u"Arial", 12.0f, FontStyleRegular, UnitPixel);
    EXPECT_NEAR(pixels.GetHeight(96.0f), 12 * spacing, 1e-4);
    EXPECT_NEAR(pixels.GetHeight(192.0f), 12 * spacing, 1e-4) << "pixels stay pixels";
    Font points(u"Arial", 9.0f); // points by default
    // A point is 1/72 inch, so 9 points are 9 * 96 / 72 = 12 pixels at 96 dpi and 24 pixels at 192
    // dpi.
    EXPECT_NEAR(points.GetHeight(96.0f), 12 * spacing, 1e-4);
    EXPECT_NEAR(points.GetHeight(192.0f), 24 * spacing, 1e-4);
    FontFamily family;
    ASSERT_EQ(points.GetFamily(&family), Ok);
    EXPECT_EQ(familyName(family), u"Liberation Sans");

    // The dialogs' font: Liberation Sans of an 11-pixel em.
    SectionCanvas c(4, 4, false);
    // This constructor takes the font from the handle, not from what is selected into the DC. The
    // result is in pixels, unlike a font made from a name, which counts in points unless told
    // otherwise.
    Font gui(c.dc(), static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
    EXPECT_EQ(gui.GetLastStatus(), Ok);
    EXPECT_EQ(gui.GetUnit(), UnitPixel);
    EXPECT_FLOAT_EQ(gui.GetSize(), 11.0f);
    ASSERT_EQ(gui.GetFamily(&family), Ok);
    EXPECT_EQ(familyName(family), u"Liberation Sans");
    LOGFONTW lf;
    const char16_t* face = u"DejaVu Sans";
    // The + 1 copies the terminating zero along with the letters.
    std::copy(face, face + platStrLen16(face) + 1, lf.lfFaceName);
    // A negative height asks for the em height rather than the cell height, which is why the size
    // read back below is exactly 20.
    lf.lfHeight = -20;
    lf.lfWeight = FW_BOLD;
    HFONT made = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(c.dc(), made);
    // With no handle given, the font is the one selected into the DC, so SelectObject has to come
    // first.
    Font selected(c.dc());
    EXPECT_EQ(selected.GetStyle(), FontStyleBold);
    EXPECT_FLOAT_EQ(selected.GetSize(), 20.0f);
    ASSERT_EQ(selected.GetFamily(&family), Ok);
    EXPECT_EQ(familyName(family), u"DejaVu Sans");
    // The old font goes back before the deletion, because GDI does not delete an object that is
    // still selected into a DC.
    SelectObject(c.dc(), old);
    DeleteObject(made);
}

TEST_F(GdiplusText, InstalledFamiliesAreListedOnceInOrder) {
    InstalledFontCollection installed;
    const INT count = installed.GetFamilyCount();
    ASSERT_GE(count, 4);
    // Two slots more than needed are offered, so found has to report how many were filled rather
    // than echo the size of the array.
    std::vector<FontFamily> families(size_t(count) + 2);
    INT found = 0;
    ASSERT_EQ(installed.GetFamilies(count + 2, families.data(), &found), Ok);
    ASSERT_EQ(found, count);
    std::vector<std::string> names;
    for (INT i = 0; i < found; ++i)
        names.push_back(platToUtf8(familyName(families[size_t(i)])));
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // Comparing neighbours finds duplicates only in a sorted list, so this check relies on the one
    // before it.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    for (const char* wanted : {"DejaVu Sans", "Liberation Mono", "Liberation Sans"})
        EXPECT_NE(std::find(names.begin(), names.end(), wanted), names.end()) << wanted;
}

TEST_F(GdiplusText, MeasuringGrowsWithTextAndCountsLines) {
    SectionCanvas c(8, 8, false);
    Graphics g(c.dc());
    g.SetTextRenderingHint(TextRenderingHintAntiAlias); // advances as designed
    Font font(u"Arial", 12.0f, FontStyleRegular, UnitPixel);
    const REAL line = font.GetHeight(&g);
    RectF hello, world, spaced, two, empty;
    // A length of -1 means the text runs to its terminating zero; the next call passes the count
    // 11 instead. The box that comes back starts at the given origin.
    ASSERT_EQ(g.MeasureString(u"Hello", -1, &font, PointF(5, 7), &hello), Ok);
    ASSERT_EQ(g.MeasureString(u"Hello world", 11, &font, PointF(5, 7), &world), Ok);
    ASSERT_EQ(g.MeasureString(u"Hello   ", -1, &font, PointF(5, 7), &spaced), Ok);
    ASSERT_EQ(g.MeasureString(u"Hello\nworld", -1, &font, PointF(5, 7), &two), Ok);
    ASSERT_EQ(g.MeasureString(u"", -1, &font, PointF(5, 7), &empty), Ok);
    EXPECT_FLOAT_EQ(hello.X, 5);
    EXPECT_FLOAT_EQ(hello.Y, 7);
    EXPECT_GT(hello.Width, 20);
    EXPECT_GT(world.Width, hello.Width);
    EXPECT_FLOAT_EQ(hello.Height, line);
    EXPECT_FLOAT_EQ(spaced.Width, hello.Width) << "trailing spaces are not measured";
    EXPECT_FLOAT_EQ(two.Height, 2 * line);
    RectF second;
    ASSERT_EQ(g.MeasureString(u"world", -1, &font, PointF(5, 7), &second), Ok);
    EXPECT_FLOAT_EQ(two.Width, std::max(hello.Width, second.Width)) << "the wider line's";
    EXPECT_FLOAT_EQ(empty.Width, 0);
    // Empty text gives no line height and no end margins either, so a caller that needs a line's
    // height for empty text has to get it from the font.
    EXPECT_FLOAT_EQ(empty.Height, 0);

    StringFormat trailing(StringFormatFlagsMeasureTrailingSpaces);
    // The same text as before, with only the flag changed: the three trailing spaces now add to
    // the width.
    ASSERT_EQ(g.MeasureString(u"Hello   ", -1, &font, PointF(5, 7), &trailing, &spaced), Ok);
    EXPECT_GT(spaced.Width, hello.Width);
    RectF typographic;
    ASSERT_EQ(g.MeasureString(u"Hello", -1, &font, PointF(5, 7), StringFormat::GenericTypographic(),
                              &typographic),
              Ok);
    // The default format adds a sixth of the em at each end, for a 12-pixel font 2 + 2 = 4 pixels,
    // and the typographic format adds none.
    EXPECT_NEAR(typographic.Width, hello.Width - 4.0f, 1e-3) << "no sixth of an em at each end";

    Font larger(u"Arial", 24.0f, FontStyleRegular, UnitPixel);
    RectF big;
    ASSERT_EQ(g.MeasureString(u"Hello", -1, &larger, PointF(5, 7), &big), Ok);
    // Unfitted advances and the end margins both scale with the em, so 24 pixels measure twice as
    // wide as 12. With grid fitting, tested next, this need not hold because advances are rounded.
    EXPECT_NEAR(big.Width, 2 * hello.Width, 1e-3);
    g.SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
    ASSERT_EQ(g.MeasureString(u"Hello", -1, &font, PointF(5, 7), &big), Ok);
    // The 4 pixels of end margin are taken off first, leaving the sum of the advances, which has
    // to be a whole number.
    EXPECT_FLOAT_EQ(big.Width - 4.0f, std::round(big.Width - 4.0f)) << "whole-pixel advances";

    Font missing(u"No Such Family", 12.0f);
    // Measuring with an unusable font answers InvalidParameter, not the FontFamilyNotFound that
    // the font itself reports.
    EXPECT_EQ(g.MeasureString(u"Hello", -1, &missing, PointF(0, 0), &big), InvalidParameter);
    EXPECT_EQ(g.MeasureString(nullptr, -1, &font, PointF(0, 0), &big), InvalidParameter);
}

// Draw images measure a label at its right end, then draw it right-aligned
// in the measured box widened by a tenth of a pixel.
TEST_F(GdiplusText, FarAlignedTextStaysInsideWhatWasMeasured) {
    // The sizes are in points, as no unit is passed on. The italic sample has letters such as j
    // and f, whose ink can reach beyond their advance widths and so tests the margins hardest.
    struct Case {
        const char16_t* text;
        REAL size;
        INT style;
    };
    const Case cases[] = {
        {u"Label", 18.0f, FontStyleRegular},
        {u"Wide WWW fjord", 11.0f, FontStyleRegular},
        {u"j(y)f", 30.0f, FontStyleItalic},
        {u"Bold 123", 14.0f, FontStyleBold},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(platToUtf8(k.text));
        SectionCanvas c(240, 60, true);
        Graphics g(c.dc());
        g.SetSmoothingMode(SmoothingModeHighQuality);
        g.SetTextRenderingHint(TextRenderingHintAntiAlias);
        Font font(u"Arial", k.size, k.style);
        ASSERT_TRUE(font.IsAvailable());
        StringFormat format;
        format.SetAlignment(StringAlignmentFar);
        RectF box;
        // Given only a point, far alignment makes the text end there, so the box extends to the
        // left of x = 220.
        ASSERT_EQ(g.MeasureString(k.text, -1, &font, PointF(220, 8), &format, &box), Ok);
        EXPECT_FLOAT_EQ(box.X + box.Width, 220) << "the box ends at the origin";
        const RectF widened(box.X, box.Y, box.Width + 0.1f, box.Height + 0.1f);
        SolidBrush black(Color(255, 0, 0, 0));
        ASSERT_EQ(g.DrawString(k.text, -1, &font, widened, &format, &black), Ok);
        const Ink ink = inkOf(c);
        ASSERT_FALSE(ink.empty());
        // The ink is held to the measured box, rounded outward to whole pixels, and not to the
        // widened one. If the text wrapped in the widened box, its second line would fall below
        // the lower bound.
        EXPECT_GE(ink.x0, int(std::floor(box.X)));
        EXPECT_LE(ink.x1, int(std::ceil(box.X + box.Width)));
        EXPECT_GE(ink.y0, int(std::floor(box.Y)));
        EXPECT_LE(ink.y1, int(std::ceil(box.Y + box.Height)));
        EXPECT_GT(ink.partial, 0) << "anti-aliased edges carry coverage alpha";
    }
}

TEST_F(GdiplusText, AlignmentsPlaceTheLinesInTheirRectangle) {
    SectionCanvas c(8, 8, false);
    Graphics g(c.dc());
    Font font(u"Arial", 10.0f, FontStyleRegular, UnitPixel);
    // The rectangle spans x from 10 to 210 and y from 20 to 70, so its centre is (110, 45); the
    // expectations below are these numbers.
    const RectF layout(10, 20, 200, 50);
    RectF near, centre, far;
    StringFormat f;
    // An untouched StringFormat puts text at the left and top. The same object is then changed
    // step by step, so the order of the calls matters.
    ASSERT_EQ(g.MeasureString(u"Two\nlines", -1, &font, layout, &f, &near), Ok);
    f.SetAlignment(StringAlignmentCenter);
    f.SetLineAlignment(StringAlignmentCenter);
    ASSERT_EQ(g.MeasureString(u"Two\nlines", -1, &font, layout, &f, &centre), Ok);
    f.SetAlignment(StringAlignmentFar);
    f.SetLineAlignment(StringAlignmentFar);
    INT fitted = 0, lines = 0;
    ASSERT_EQ(g.MeasureString(u"Two\nlines", -1, &font, layout, &f, &far, &fitted, &lines), Ok);
    EXPECT_EQ(lines, 2);
    // The line break counts as fitted: 3 letters, the break and 5 letters make 9.
    EXPECT_EQ(fitted, 9);
    EXPECT_FLOAT_EQ(near.X, 10);
    EXPECT_FLOAT_EQ(near.Y, 20);
    EXPECT_NEAR(centre.X + centre.Width / 2, 110, 1e-3);
    EXPECT_NEAR(centre.Y + centre.Height / 2, 45, 1e-3);
    EXPECT_NEAR(far.X + far.Width, 210, 1e-3);
    EXPECT_NEAR(far.Y + far.Height, 70, 1e-3);
    // Alignment moves the box and leaves its width alone.
    EXPECT_FLOAT_EQ(near.Width, far.Width);

    // Wrapped at the rectangle's width.
    RectF wrapped;
    // A layout height of 0 sets no limit downward, so only the width of 60 breaks the text. The
    // format and the fitted count may both be null.
    ASSERT_EQ(g.MeasureString(u"one two three four five six", -1, &font, RectF(0, 0, 60, 0),
                              nullptr, &wrapped, nullptr, &lines),
              Ok);
    EXPECT_GT(lines, 2);
    EXPECT_LE(wrapped.Width, 60.0f);
    StringFormat noWrap(StringFormatFlagsNoWrap);
    ASSERT_EQ(g.MeasureString(u"one two three four five six", -1, &font, RectF(0, 0, 60, 0),
                              &noWrap, &wrapped, nullptr, &lines),
              Ok);
    // Without wrapping the same text stays on one line, and the measured width is allowed to
    // exceed the rectangle instead of being cut to 60.
    EXPECT_EQ(lines, 1);
    EXPECT_GT(wrapped.Width, 60.0f);
}

TEST_F(GdiplusText, EllipsisTrimmingKeepsTextInsideItsRectangle) {
    SectionCanvas c(120, 40, false);
    Graphics g(c.dc());
    Font font(u"Arial", 12.0f, FontStyleRegular, UnitPixel);
    const std::u16string text = u"A rather long label that cannot fit";
    // A line of this font is 12 * 2355 / 2048 = 13.8 pixels high, so one fits into 16 and a second
    // does not. The 35 characters then have to be trimmed.
    const RectF box(10, 5, 70, 16); // one line high
    StringFormat f;
    f.SetLineAlignment(StringAlignmentCenter);
    f.SetTrimming(StringTrimmingEllipsisWord);
    INT fitted = 0, lines = 0;
    RectF bounds;
    ASSERT_EQ(
        g.MeasureString(text.c_str(), INT(text.size()), &font, box, &f, &bounds, &fitted, &lines),
        Ok);
    EXPECT_EQ(lines, 1);
    // fitted tells how many characters of the source text were kept, so it falls short of the full
    // length once trimming takes place.
    EXPECT_LT(fitted, INT(text.size()));
    EXPECT_GT(fitted, 3);
    EXPECT_LE(bounds.Width, box.Width);
    SolidBrush black(Color(255, 0, 0, 0));
    ASSERT_EQ(g.DrawString(text.c_str(), INT(text.size()), &font, box, &f, &black), Ok);
    const Ink ink = inkOf(c);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.x0, 10);
    // The limits are the rectangle's edges: 10 + 70 = 80 on the right and 5 + 16 = 21 at the
    // bottom.
    EXPECT_LE(ink.x1, 80);
    EXPECT_GE(ink.y0, 5);
    EXPECT_LE(ink.y1, 21);
}

TEST_F(GdiplusText, RenderingHintsChooseCoverage) {
    for (TextRenderingHint hint :
         {TextRenderingHintAntiAlias, TextRenderingHintSingleBitPerPixel}) {
        SCOPED_TRACE(int(hint));
        SectionCanvas c(80, 30, false);
        Graphics g(c.dc());
        ASSERT_EQ(g.SetTextRenderingHint(hint), Ok);
        EXPECT_EQ(g.GetTextRenderingHint(), hint);
        Font font(u"Arial", 16.0f, FontStyleRegular, UnitPixel);
        // The brush is opaque, so an alpha between 0 and 255 can come only from glyph coverage.
        SolidBrush blue(Color(255, 0, 0, 255));
        ASSERT_EQ(g.DrawString(u"Sample", -1, &font, PointF(2, 2), &blue), Ok);
        const Ink ink = inkOf(c);
        // Without this minimum, a blank surface would pass the single-bit case, which asks only
        // for zero partial pixels.
        EXPECT_GT(ink.pixels, 30);
        if (hint == TextRenderingHintAntiAlias)
            EXPECT_GT(ink.partial, 10);
        else
            EXPECT_EQ(ink.partial, 0);
    }
}

// The bitmap's format keeps colour and alpha separate. An edge pixel at half coverage has to read
// as blue 255 with alpha 128; blue 128 would mean the colour had been multiplied by alpha and not
// divided back.
TEST_F(GdiplusText, TextOnABitmapKeepsItsColourStraight) {
    Bitmap b(60, 24, PixelFormat32bppARGB);
    Graphics g(&b);
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    Font font(u"Arial", 14.0f, FontStyleRegular, UnitPixel);
    SolidBrush blue(Color(255, 0, 0, 255));
    ASSERT_EQ(g.DrawString(u"Edge", -1, &font, PointF(1, 1), &blue), Ok);
    int partial = 0;
    for (INT y = 0; y < 24; ++y)
        for (INT x = 0; x < 60; ++x) {
            Color c;
            b.GetPixel(x, y, &c);
            // Untouched pixels are skipped, since a fully transparent pixel has no meaningful
            // colour.
            if (c.GetA() == 0)
                continue;
            EXPECT_EQ(c.GetB(), 255) << x << "," << y;
            // The OR is zero only when red and green both are.
            EXPECT_EQ(c.GetR() | c.GetG(), 0) << x << "," << y;
            if (c.GetA() < 255)
                ++partial;
        }
    EXPECT_GT(partial, 10);

    // A lone space measures only the free space at the ends of its line.
    RectF space;
    ASSERT_EQ(g.MeasureString(u" ", -1, &font, PointF(0, 0), &space), Ok);
    // The space is trailing and adds nothing, which leaves the two margins: 2 * 14 / 6 = 14 / 3,
    // about 4.67 pixels. Empty text, by contrast, measures 0.
    EXPECT_NEAR(space.Width, 14.0f / 3, 1e-4);
}

TEST_F(GdiplusText, TextFollowsTheWorldTransform) {
    SectionCanvas c(60, 100, true);
    Graphics g(c.dc());
    // New transforms are applied to points before the earlier ones, so text is first turned and
    // then moved. A text point (x, y) lands at (30 - y, 5 + x); swapping the two calls would turn
    // the offset as well.
    g.TranslateTransform(30, 5);
    g.RotateTransform(90);
    Font font(u"Arial", 14.0f, FontStyleRegular, UnitPixel);
    SolidBrush black(Color(255, 0, 0, 0));
    ASSERT_EQ(g.DrawString(u"Vertical", -1, &font, PointF(0, 0), &black), Ok);
    const Ink ink = inkOf(c);
    ASSERT_FALSE(ink.empty());
    EXPECT_GT(ink.y1 - ink.y0, 2 * (ink.x1 - ink.x0)) << "running down the surface";
    // The text's top edge lies on x = 30 and its height extends to smaller x. The exclusive bound
    // of 31 allows one column of edge blur.
    EXPECT_LE(ink.x1, 31) << "turned toward the y axis, the glyphs lie left of the origin";
}

} // namespace
