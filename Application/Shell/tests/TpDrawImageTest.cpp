/*
 * Draws into small off-screen images and reads their pixel words back, so the checks rest on what
 * was painted rather than on return codes alone. The fixture switches on display byte order and
 * afterwards clears the main window hook and the byte order, which are process-wide. The first
 * tests cover filling, colours, shapes and fonts on the image itself; the later ones go through
 * free functions that split, render, label or transform whole images. Images and text objects are
 * reference counted: a test takes a reference before use and drops it at the end, through Held or
 * by hand.
 */
#include "Application/Shell/Win32/TpWin32DrawImage.h"

#include "Application/Shell/TpDrawImageText.h"
#include "Application/Shell/tests/ShellTestSupport.h"

#include "Components/Base/OS/Win32/ktDrawDib.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"
#include "Components/PaintCore/Memory/ktQuad.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

using namespace ShellTestSupport;
using ktString::IString;

namespace {

/// Holds an image for the life of a test.
template <class T> struct Held {
    // Null is accepted, so that a test can assert on get() after a failed creation.
    explicit Held(T* image) : p(image) {
        if (p)
            p->ref();
    }
    ~Held() {
        if (p)
            p->unref();
    }
    // A copy would drop a reference it never took, so copying is ruled out.
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() const { return p; }
    T* get() const { return p; }
    T* p;
};

/// The pixel word at (x, y), row 0 at the bottom.
uint32_t pixel(TpDrawImage* image, int x, int y) {
    // Rows follow each other without padding: in an image 8 wide, (1, 1) is word 1 * 8 + 1 = 9.
    // The coordinates are not checked, so they must lie inside the image.
    return static_cast<const uint32_t*>(image->getBuffer())[y * image->width() + x];
}

std::vector<uint32_t> pixels(TpDrawImage* image) {
    const auto* p = static_cast<const uint32_t*>(image->getBuffer());
    // The words are copied, so the result stays valid after the image has been released.
    return std::vector<uint32_t>(p, p + image->width() * image->height());
}

// Builds a text object with a single black run and the same scale on both axes. It comes back
// without a reference taken here; the caller calls ref() before use and unref() when done.
LayerTextObj* textObject(const char* text, float scale, float size = 20.0f) {
    char* texts[1] = {const_cast<char*>(text)};
    TextRunStyle style;
    style.size = size;
    style.color = ktColor(0, 0, 0, 1);
    const float origin[2] = {0, 0};
    return new LayerTextObj(texts, &style, 1, scale, scale, 0.0f, origin);
}

// Read by the callback given to setMainWindow, which captures nothing and so needs a global.
HWND gMain = nullptr;

class DrawImageTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        setDisplayByteOrder(true);
    }
    void TearDown() override {
        // The hook goes first, so that no later test is handed this test's window.
        TpWin32DrawImage::setMainWindow(nullptr);
        gMain = nullptr;
        setDisplayByteOrder(false);
        ShellTest::TearDown();
    }
};

} // namespace

TEST_F(DrawImageTest, AnImageOverTheSectionsOwnPixels) {
    // A size of zero is raised to one pixel on each axis instead of failing.
    Held<TpWin32DrawImage> tiny(TpWin32DrawImage::create(0, 0));
    ASSERT_NE(tiny.get(), nullptr);
    EXPECT_EQ(tiny->getWidth(), 1);
    EXPECT_EQ(tiny->getHeight(), 1);
    EXPECT_STREQ(tiny->getTypeName(), "Win32 DrawBuffer Image");
    EXPECT_STREQ(tiny->getTypeChain()->parent->key, "DrawBuffer Image");
    EXPECT_STREQ(tiny->getTypeChain()->parent->parent->key, "ilDKMemoryImg");

    Held<TpWin32DrawImage> image(TpWin32DrawImage::create(8, 4));
    // The image has no buffer of its own: drawing through the memory DC and reading through
    // getBuffer() meet in the same memory.
    EXPECT_EQ(image->getBuffer(), image->dib()->bits());
    // Filled with a colour packed for display: blue, green, red, alpha
    // bytes, row 0 at the bottom of the section.
    ktColor orange(1.0f, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(image->fillRectWithColor(1, 0, 2, 1, orange), 0);
    EXPECT_EQ(pixel(image.get(), 1, 0), 0xFFFF8000u);
    EXPECT_EQ(pixel(image.get(), 0, 0), 0u);
    EXPECT_EQ(pixel(image.get(), 1, 1), 0u);
    // DC rows count from the top, so image row 0 of a 4-row image is DC row 4 - 1 - 0 = 3.
    EXPECT_EQ(GetPixel(image->memoryDC(), 1, 3), RGB(255, 128, 0)); // the bottom row of the DC
    setDisplayByteOrder(false);
    // With display order off, red takes the lowest byte: FF for red, 80 for green (0.5 * 255
    // rounded up), 00 for blue and FF for alpha on top. Pixels already written keep their order.
    EXPECT_EQ(packColorForDisplay(orange), 0xFF0080FFu);
    // Rotating the bytes of every pixel.
    image->rotatePixelBytes();
    // Each word turns right by one byte: 0xFFFF8000 loses its low 00, which comes back at the top,
    // giving 0x00FFFF80.
    EXPECT_EQ(pixel(image.get(), 1, 0), 0x00FFFF80u);
}

TEST_F(DrawImageTest, ColoursSnapToTheirEnds) {
    ktColor c;
    // Values very near an end become exactly 0 or 1 and 1.2 is cut to 1, while 0.5 passes
    // unchanged. The checks therefore compare for equality, without a tolerance.
    c.set(0.00005f, 0.99995f, 0.5f, 1.2f);
    EXPECT_EQ(c.red, 0.0f);
    EXPECT_EQ(c.green, 1.0f);
    EXPECT_EQ(c.blue, 0.5f);
    EXPECT_EQ(c.alpha, 1.0f);
}

TEST_F(DrawImageTest, ShapesUseABottomLeftOrigin) {
    Held<TpWin32DrawImage> image(TpWin32DrawImage::create(20, 20));
    ktColor red(1, 0, 0, 1);
    // The square spans 2 to 7 on both axes. Row 15 is where row 4 would land if the origin were at
    // the top (19 - 4), so a flipped axis fails both checks.
    image->drawRectangle(TpDrawRect{2, 2, 5, 5}, nullptr, &red, 1, nullptr, 0);
    EXPECT_EQ(pixel(image.get(), 4, 4), 0xFFFF0000u); // image row 4 from the bottom
    EXPECT_EQ(pixel(image.get(), 4, 15), 0u);
    // Two x, y pairs, from (0, 18) to (19, 18). The height 18 is the edge between rows 17 and 18,
    // so the one-pixel stroke may colour either; a column counts if one of them is set.
    const float line[4] = {0, 18, 19, 18};
    image->drawPolyline(2, line, &red, 1, false, nullptr, 0);
    int top = 0;
    for (int x = 0; x < 20; ++x)
        top += pixel(image.get(), x, 18) != 0 || pixel(image.get(), x, 17) != 0;
    // Of 20 columns at least 16 must be hit, which leaves room for how the ends of the line are
    // covered.
    EXPECT_GT(top, 15);
}

TEST_F(DrawImageTest, EllipsesClampRadiusAndAspect) {
    Held<TpWin32DrawImage> image(TpWin32DrawImage::create(100, 100));
    ktColor black(0, 0, 0, 1);
    // A radius of 5000 draws 2048: from x = -2000 the fill ends near 48.
    image->drawEllipse(-2000, 50, 5000, 1, 0, nullptr, &black, 1, nullptr, 0);
    // The clamped edge lies at -2000 + 2048 = 48, between the two probed columns. Unclamped it
    // would lie at 3000 and fill both.
    EXPECT_NE(pixel(image.get(), 40, 50), 0u);
    EXPECT_EQ(pixel(image.get(), 55, 50), 0u);
    // An aspect of 0 draws 0.01: a thin ellipse, not nothing.
    Held<TpWin32DrawImage> flat(TpWin32DrawImage::create(100, 100));
    // The half height is 40 * 0.01 = 0.4 pixels. Black has no colour bits, so a partly covered
    // pixel shows in its alpha byte alone.
    flat->drawEllipse(50, 50, 40, 0, 0, nullptr, &black, 1, nullptr, 0);
    // y = 50 is the edge between image rows 49 and 50; the 0.8-pixel-high
    // ellipse lies in row 49.
    EXPECT_NE(pixel(flat.get(), 50, 49) >> 24, 0u);
    EXPECT_EQ(pixel(flat.get(), 50, 52), 0u);
    EXPECT_EQ(pixel(flat.get(), 50, 46), 0u);
    // An angle outside 0 .. 360 counts as 0.
    Held<TpWin32DrawImage> a(TpWin32DrawImage::create(60, 60));
    Held<TpWin32DrawImage> b(TpWin32DrawImage::create(60, 60));
    // The aspect of 0.5 matters: on a circle a rotation would leave no trace, whereas here 400
    // taken as 40 degrees would tilt the outline and the pixels would differ.
    a->drawEllipse(30, 30, 20, 0.5f, 0, &black, nullptr, 2, nullptr, 0);
    b->drawEllipse(30, 30, 20, 0.5f, 400, &black, nullptr, 2, nullptr, 0);
    EXPECT_EQ(pixels(a.get()), pixels(b.get()));
}

TEST_F(DrawImageTest, TextIsMeasuredWithItsBoxOnTheBaselineSide) {
    Held<TpWin32DrawImage> image(TpWin32DrawImage::create(200, 60));
    IString arial(u"Arial");
    TpDrawRect box = image->measureTextSimple(IString(u"Mj"), 12, arial);
    // Size 12 is 16 pixels (4/3 of it), and a line of this font is 2355/2048 of that, so about
    // 18.4 pixels.
    EXPECT_NEAR(box.height, 16 * 2355 / 2048.0, 0.01);
    EXPECT_EQ(box.x, 0);
    EXPECT_GT(box.width, 10);
    ktColor black(0, 0, 0, 1);
    image->drawTextSimple(IString(u"Mj"), 10, 20, 12, &black, 0, &arial, nullptr);
    // The text sits above y = 20 (its box's bottom there).
    int below = 0, above = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            (y < 19 ? below : above) += pixel(image.get(), x, y) != 0;
    // Rows 0 to 18 must be blank. Row 19 is counted with the upper part, so smoothing at the box's
    // bottom edge cannot fail the test.
    EXPECT_EQ(below, 0);
    EXPECT_GT(above, 20);
    TpDrawRect none;
    image->drawTextSimple(IString(), 0, 0, 12, &black, 0, &arial, &none);
    EXPECT_EQ(none.width, 0);
}

TEST_F(DrawImageTest, MissingFontsFallBackAndSaySo) {
    Held<TpWin32DrawImage> image(TpWin32DrawImage::create(10, 10));
    float spacing = 0, descent = 0, guiSpacing = 0, guiDescent = 0;
    // The capture surrounds this one call, so the message must come from the missing family and be
    // printed exactly once.
    testing::internal::CaptureStdout();
    image->fontMetrics(spacing, descent, IString(u"No Such Font"), 12, false, false, false, false);
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "Requested font is not available -- Defaulting to Arial\n");
    image->fontMetrics(guiSpacing, guiDescent, IString(u"Liberation Sans"), 12, false, false,
                       false, false);
    // Both names end at the same metrics: 16 * 2355 / 2048 = 18.4 for the line and 16 * 434 / 2048
    // = 3.4 for the descent.
    EXPECT_FLOAT_EQ(spacing, guiSpacing);
    EXPECT_FLOAT_EQ(descent, guiDescent);
    EXPECT_NEAR(spacing, 16 * 2355 / 2048.0, 0.01);
    EXPECT_NEAR(descent, 16 * 434 / 2048.0, 0.01);
}

TEST_F(DrawImageTest, AFamilyWhoseOnlyFaceIsBoldDrawsBold) {
    PlatformTestSupport::BoldOnlyMonoFonts fonts;
    ASSERT_TRUE(fonts.ok());
    gMain = CreateWindowExW(0, u"Static", u"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            nullptr, nullptr);
    IString mono(u"Liberation Mono");
    ktColor black(0, 0, 0, 1);
    auto draw = [&](bool bold) {
        // Each call draws on a fresh image with the same text, place and size, so two results
        // differ only through the face that was used.
        Held<TpWin32DrawImage> image(TpWin32DrawImage::create(120, 40));
        image->drawText(IString(u"Mono"), 5, 10, 14, &black, 0, &mono, nullptr, bold, false,
                        false, false, 0);
        return pixels(image.get());
    };
    // Without the main window's face list the regular face cannot be had
    // and the default GUI font draws instead.
    std::vector<uint32_t> fallback = draw(false);
    TpWin32DrawImage::setMainWindow([] { return gMain; });
    std::vector<uint32_t> plain = draw(false);
    std::vector<uint32_t> bold = draw(true);
    // Equal pixels alone could also mean that both calls fell back to the GUI font; the comparison
    // with the earlier fallback drawing rules that out.
    EXPECT_EQ(plain, bold);
    EXPECT_NE(plain, fallback);
}

TEST_F(DrawImageTest, TextLinesSplitAtBreaks) {
    LayerTextObj* text = textObject("A\n\nB", 1);
    text->ref();
    int32_t count = 0;
    // The array and its lines belong to the caller, who gives them back through deleteTextLines
    // with the same count.
    LayerTextObj** lines = splitTextLines(text, count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(lines[0]->getText(0), "A");
    // The empty line keeps one run with empty text, so it still carries a style from which its
    // height can be measured.
    ASSERT_EQ(lines[1]->runCount, 1);
    EXPECT_STREQ(lines[1]->getText(0), "");
    EXPECT_STREQ(lines[2]->getText(0), "B");
    EXPECT_EQ(lines[2]->getRunStyle(0)->size, 20.0f);
    float sx, sy;
    lines[0]->getScale(&sx, &sy);
    EXPECT_EQ(sx, 1.0f);
    deleteTextLines(lines, count);
    text->unref();
}

TEST_F(DrawImageTest, TheEmptyMiddleLineTakesTheHeightOfAMeasuredLine) {
    // Renders the text at scale 1 and returns the bitmap's height. The checks inside are EXPECT,
    // since ASSERT cannot be used in a function that returns a value.
    auto heightOf = [](const char* s) {
        LayerTextObj* text = textObject(s, 1);
        text->ref();
        int32_t w = 0, h = 0;
        float scale = 0;
        TpWin32DrawImage* image = nullptr;
        EXPECT_TRUE(renderTextObject(text, w, h, &image, &scale));
        EXPECT_EQ(scale, 1.0f);
        if (image) {
            EXPECT_EQ(image->width(), w);
            EXPECT_EQ(image->height(), h);
            // Taking a reference and dropping it again is how the test lets go of the image it was
            // handed.
            image->ref();
            image->unref();
        }
        text->unref();
        return h;
    };
    // The two texts differ by the empty line alone, so the margins and the other two lines cancel
    // out in the difference.
    int two = heightOf("A\nB");
    int three = heightOf("A\n\nB");
    // The empty line is measured as "Mj|(\n" in its run's font: the next
    // line steps down by that height and 10 of padding, less the descent.
    TpWin32DrawImage* probe = TpWin32DrawImage::create(10, 10);
    ASSERT_NE(probe, nullptr);
    probe->ref();
    probe->beginDrawing();
    const ktColor black(0, 0, 0, 1);
    const IString arial(u"Arial");
    TpDrawRect box;
    probe->drawText(IString(u"Mj|(\n"), 0, 0, 20, &black, 0, &arial, &box, false, false, false,
                    false, 0);
    float spacing = 0, descent = 0;
    probe->fontMetrics(spacing, descent, arial, 20, false, false, false, false);
    probe->endDrawing();
    probe->unref();
    ASSERT_GT(box.height, 0.0f);
    // The tolerance covers the rounding of both heights to whole pixels. For the check after it,
    // size 20 is 26.67 pixels: a line of 30.66 less a descent of 5.65 gives 25.01, which the step
    // must exceed.
    EXPECT_NEAR(three - two, box.height + 10 - descent, 2.0);
    // More than a bare line of text: the measured text is not the line's.
    EXPECT_GT(three - two, 20 * 4.0 / 3 * 2355 / 2048 - 20 * 4.0 / 3 * 434 / 2048);
}

TEST_F(DrawImageTest, ScaleAboveOneRendersLargerAndBelowOneRendersAtOne) {
    auto render = [](float scale, int32_t& w, int32_t& h) {
        LayerTextObj* text = textObject("Mj", scale);
        text->ref();
        float out = 0;
        // Null for the image means the caller wants just the size and the scale.
        EXPECT_TRUE(renderTextObject(text, w, h, nullptr, &out));
        text->unref();
        return out;
    };
    int32_t w1, h1, w3, h3, wHalf, hHalf;
    EXPECT_EQ(render(1, w1, h1), 1.0f);
    EXPECT_EQ(render(3, w3, h3), 3.0f);
    EXPECT_EQ(render(0.5f, wHalf, hHalf), 1.0f);
    // The ratio may lie between 2.7 and 3.3, as whole-pixel sizes need not triple exactly.
    EXPECT_NEAR(static_cast<double>(h3) / h1, 3.0, 0.3);
    EXPECT_EQ(wHalf, w1);
    EXPECT_EQ(hHalf, h1);
}

TEST_F(DrawImageTest, TextBeyond4096PixelsIsScaledDownOrCut) {
    // Scaled up past the limit: drawn at a smaller scale.
    LayerTextObj* big = textObject("Wide", 200, 36);
    big->ref();
    int32_t w = 0, h = 0;
    float scale = 0;
    ASSERT_TRUE(renderTextObject(big, w, h, nullptr, &scale));
    // The scale handed back is the one really used, so a caller can make up the rest when placing
    // the bitmap.
    EXPECT_LT(scale, 200.0f);
    EXPECT_GT(scale, 1.0f);
    EXPECT_LE(w, 4096);
    EXPECT_LE(h, 4096);
    big->unref();
    // Not scaled up: cut at 4096.
    std::string longText(400, 'W');
    LayerTextObj* wide = textObject(longText.c_str(), 1, 36);
    wide->ref();
    ASSERT_TRUE(renderTextObject(wide, w, h, nullptr, &scale));
    EXPECT_EQ(scale, 1.0f);
    EXPECT_LE(w, 4096);
    // A width close to the limit shows that the line was cut there, while the scale of 1 shows
    // that it was not shrunk.
    EXPECT_GT(w, 4000);
    wide->unref();
}

TEST_F(DrawImageTest, LabelsFitTheirText) {
    ilImage* label = renderLabelImage(nullptr, IString(u"Layer 1"), 1.0f);
    ASSERT_NE(label, nullptr);
    label->ref();
    // The cast holds because the label is drawn on a TpDrawImage, though it is returned as its
    // base type.
    auto* image = static_cast<TpDrawImage*>(label);
    EXPECT_GT(image->width(), 40);
    // The frame's colour at the box's left edge, transparent in the last
    // 15 columns.
    EXPECT_EQ(pixel(image, 1, image->height() / 2) & 0xFFFFFF, 0x5C676Du);
    EXPECT_EQ(pixel(image, image->width() - 2, image->height() / 2), 0u);
    // Column 5 is past the frame and shows the box's fill. The mask drops alpha, so just the
    // colour is compared.
    EXPECT_EQ(pixel(image, 5, image->height() / 2) & 0xFFFFFF, 0xDEE6EBu);
    label->unref();
}

TEST_F(DrawImageTest, TransformedImagesAndBounds) {
    Held<TpWin32DrawImage> image(TpWin32DrawImage::create(100, 50));
    image->fillRectWithColor(0, 0, 100, 50, ktColor(0, 0, 1, 1));
    float ox = 0, oy = 0;
    ilDKMemoryImg* half = transformImage(image.get(), 0.5f, 0.5f, 0, 50, 25, ox, oy);
    ASSERT_NE(half, nullptr);
    half->ref();
    // Half of 100 by 50 is 50 by 25; the result has one more column and one more row. Its rows are
    // therefore 51 words long, which the index into the buffer has to use.
    EXPECT_EQ(half->getWidth(), 51);
    EXPECT_EQ(half->getHeight(), 26);
    EXPECT_EQ(static_cast<const uint32_t*>(half->getBuffer())[10 * 51 + 10], 0xFF0000FFu);
    half->unref();
    // Enlarged 100 times, the image would measure 10000 by 5000. The answer is null, so callers
    // must test the result.
    EXPECT_EQ(transformImage(image.get(), 100, 100, 0, 0, 0, ox, oy), nullptr);

    const float position[2] = {0, 0}, size[2] = {10, 20}, scale[2] = {2, 2}, pivot[2] = {0, 0};
    float origin[2], outSize[2];
    // The box of 10 by 20 is first scaled to 20 by 40. A quarter turn about (0, 0) sends (x, y) to
    // (-y, x), so x runs from -40 to 0 and y from 0 to 20.
    transformedBounds(position, size, scale, static_cast<float>(3.14159265358979 / 2), pivot,
                      origin, outSize);
    EXPECT_NEAR(origin[0], -40, 1e-3);
    EXPECT_NEAR(origin[1], 0, 1e-3);
    EXPECT_NEAR(outSize[0], 40, 1e-3);
    EXPECT_NEAR(outSize[1], 20, 1e-3);
    // The arguments are x, y, width and height: corner 1 has y = 2 + 4 = 6 and corner 3 has x = 1
    // + 3 = 4.
    ktQuad q = ktQuad::fromRect(1, 2, 3, 4);
    EXPECT_EQ(q.p[1].y, 6.0f);
    EXPECT_EQ(q.p[3].x, 4.0f);
}
