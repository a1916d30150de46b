#include "Application/Editors/TpBrushPreviewPainter.h"

#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPreviewLayout.h"
#include "Application/Shell/TpPaintHostCallbacks.h"
#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/StrokeSettings.h"
#include "Components/PaintCore/Memory/PaintCoreRandom.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Application/Shell/Win32/ViewerParms.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/Imaging/Gdiplus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void usePreviewPainterHost() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    installBrushLibrary();
    installPaintHostCallbacks();
    paintHostHooks().createLayerStackView = &TpLayerStackView::create;
    thePaintManager().hostCallbacks() = applicationPaintHostCallbacks();
    thePaintManager().bgrOrder = true;
    thePaintManager().init();
}

constexpr int kWidth = 254;
constexpr int kHeight = 93;

/// The brush pane's preview, painted by the real painter with the brush
/// and colour given; its pixels as read back (rows as the picture holds
/// them).
struct PreviewPicture {
    PreviewPicture(const TpBrushParameters& brush, const ktColor& color) {
        usePreviewPainterHost();
        installBrushPreviewPainter();
        setCurrentBrushParameters(brush);
        setCurrentPaintColor(color);
        preview = new TpBrushPreviewLayout(kWidth, kHeight);
        preview->invalidate();
        read();
    }
    ~PreviewPicture() { brushLibraryHooks().makeStrokePainter = nullptr; }
    void read() {
        pixels.assign(kWidth * kHeight * 4, 0);
        ktUI::Image* image = preview->rep() ? preview->rep()->image() : nullptr;
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image->ilImage(), nullptr);
        image->ilImage()->readRegion(0, 0, 0, kWidth, kHeight, 1, pixels.data(), 0, 0, 0, kWidth,
                                     kHeight, 1, nullptr);
    }
    const uint8_t* at(int x, int y) const { return &pixels[(y * kWidth + x) * 4]; }
    /// Darkest channel of the three colours.
    int darkness(int x, int y) const {
        const uint8_t* p = at(x, y);
        return 255 - std::min({int(p[0]), int(p[1]), int(p[2])});
    }
    /// Rows of column x at least this dark.
    int paintedRows(int x, int threshold) const {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            n += darkness(x, y) >= threshold;
        return n;
    }
    kt::RefPtr<TpBrushPreviewLayout> preview;
    std::vector<uint8_t> pixels;
};

TpBrushParameters roundBrush(float minRadius, float maxRadius) {
    TpBrushParameters p = brushTemplate(2);
    p.minRadius = minRadius;
    p.maxRadius = maxRadius;
    p.minOpacity = 1.0f;
    p.maxOpacity = 1.0f;
    return p;
}

const ktColor kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const ktColor kWhite(1.0f, 1.0f, 1.0f, 1.0f);

} // namespace

TEST(TpBrushPreviewPainter, SamplePathsFollowTheWaveAndThePressure) {
    TpBrushPreviewPainter painter(200, 40, -1);
    struct Case {
        int i;
        float x, y, pressure;
    } cases[] = {
        {0, 0, 0, 0}, {50, 50, 16, 0.70710677f}, {100, 100, 0, 1}, {150, 150, -16, 0.70710677f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.i);
        const float* p = painter.horizontalPoint(c.i);
        EXPECT_EQ(p[0], c.x);
        EXPECT_NEAR(p[1], c.y, 1e-4);
        EXPECT_NEAR(p[2], c.pressure, 1e-6);
    }
    EXPECT_NEAR(painter.verticalPoint(20)[2], 1.0f, 1e-6);
    EXPECT_NEAR(painter.circlePoint(0)[0], 120.0f, 1e-4);
    EXPECT_NEAR(painter.circlePoint(90)[1], 40.0f, 1e-4);
    painter.resize(10, 4);
    EXPECT_EQ(painter.width(), 10);
    EXPECT_NEAR(painter.horizontalPoint(5)[2], 1.0f, 1e-6);
    EXPECT_EQ(TpBrushPreviewPainter::dabSize(1), 24.0f);
    // Without a stack nothing is drawn and nothing fails.
    painter.render();
    painter.renderDab(1);
}

TEST(TpBrushPreviewPainter, StrokeIsThickestInTheMiddleAndLargeBrushesAreCapped) {
    struct Case {
        const char* name;
        float minRadius, maxRadius;
        int minMiddle, maxMiddle; // painted rows at the middle column
        int maxEnds;              // painted rows near either end
    } cases[] = {
        {"pressure shapes the stroke", 1.0f, 10.0f, 16, 24, 6},
        {"a 200 radius shows as 40, the minimum scaled by 0.2", 50.0f, 200.0f, 70, 82, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PreviewPicture picture(roundBrush(c.minRadius, c.maxRadius), kBlack);
        const int middle = picture.paintedRows(kWidth / 2, 128);
        EXPECT_GE(middle, c.minMiddle);
        EXPECT_LE(middle, c.maxMiddle);
        EXPECT_LE(picture.paintedRows(3, 128), c.maxEnds);
        EXPECT_EQ(picture.darkness(kWidth / 2, 0), 0); // paper at the top edge
    }
}

TEST(TpBrushPreviewPainter, WhitePaintShowsOnBlackUnlessItIsAMarker) {
    struct Case {
        const char* name;
        bool marker;
        ktColor color;
        int cornerDarkness;
    } cases[] = {
        {"white paint", false, kWhite, 255},
        {"white marker", true, kWhite, 0},
        {"black paint", false, kBlack, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TpBrushParameters brush = roundBrush(2, 8);
        brush.useMarkerBlend = c.marker;
        PreviewPicture picture(brush, c.color);
        EXPECT_EQ(picture.darkness(2, 2), c.cornerDarkness);
    }
}

TEST(TpBrushPreviewPainter, LeavesTheCanvasAsItWas) {
    usePreviewPainterHost();
    PaintManager& manager = thePaintManager();
    const int32_t document = manager.createStack(nullptr);
    ASSERT_GE(document, 0);
    setCurrentBrushParameters(roundBrush(3, 12));
    const PaintParams paintBefore = *manager.getPaintParams();
    const StrokeSettings strokeBefore = *manager.getStrokeSettings();
    const bool suspendedBefore = manager.undoSuspended;
    seedPaintCoreRand(77);
    const uint32_t randomBefore = paintCoreRandState();
    {
        PreviewPicture picture(roundBrush(3, 12), ktColor(0.8f, 0.1f, 0.1f, 1.0f));
        // The layout made its stack current for a moment; the painter must
        // hand the document back.
        manager.setCurrentStack(document);
        // The canvas's hover dab waits for the canvas's next redraw to leave
        // its proxy: the preview's own redraw must not take that exit.
        manager.scheduleProxyExit(document);
        picture.preview->invalidate();
        EXPECT_TRUE(manager.isProxyExitPending());
        EXPECT_EQ(manager.proxyExitHandle, document);
        EXPECT_EQ(manager.getCurrentStackHandle(), document);
        EXPECT_EQ(manager.undoSuspended, suspendedBefore);
        EXPECT_EQ(manager.getPaintParams()->radiusMax, paintBefore.radiusMax);
        EXPECT_EQ(manager.getPaintParams()->opacityMin, paintBefore.opacityMin);
        EXPECT_EQ(manager.getStrokeSettings()->spacingBias, strokeBefore.spacingBias);
        EXPECT_EQ(manager.getStrokeSettings()->paintMode, strokeBefore.paintMode);
        EXPECT_EQ(paintCoreRandState(), randomBefore);
    }
    manager.setUndoSuspended(true);
    manager.deleteStack(document);
    manager.setUndoSuspended(suspendedBefore);
}

// The canvas's hover dab waits in a proxy of the document for the end of
// the document's redraw. The preview window's own redraw (its stack's end
// of redraw, after the painter returned) must leave that exit alone: taken
// there, it ends the document's proxy before the canvas drew the dab, or,
// with the preview's stack current, is spent on it and leaves the dab in
// the document's picture.
TEST(TpBrushPreviewPainter, ThePreviewsRedrawLeavesTheCanvasDabToTheCanvas) {
    usePreviewPainterHost();
    PaintManager& manager = thePaintManager();
    setCurrentBrushParameters(roundBrush(3, 12));
    setCurrentPaintColor(kBlack);
    const int32_t document = manager.createStack(nullptr);
    ASSERT_GE(document, 0);
    PaintManager::AddLayerRecord record;
    record.recordUndo = false;
    (void)manager.addLayer(record);
    manager.clearCurrentLayer(PaintManager::kCurrent);
    ViewerParms parms;
    parms.displayImage = ilImageRef(new ilDKMemoryImg(
        ilSize(kWidth, kHeight, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    parms.displayImage->validate();
    parms.height = kHeight;
    const int32_t preview = manager.createStack(&parms);
    (void)manager.addLayer(record);
    for (const bool previewCurrent : {false, true}) {
        SCOPED_TRACE(previewCurrent ? "the preview's stack current" : "the document current");
        manager.setCurrentStack(document);
        manager.previewDab(20, 20, 6, 1, 1, 0);
        ASSERT_TRUE(manager.getStack(document)->isInProxy());
        {
            TpBrushPreviewPainter painter(kWidth, kHeight, preview);
            painter.render();
        }
        if (previewCurrent)
            manager.setCurrentStack(preview);
        manager.endStackRedraw(preview);
        EXPECT_TRUE(manager.getStack(document)->isInProxy()) << "the dab waits for the canvas";
        EXPECT_TRUE(manager.isProxyExitPending());
        manager.setCurrentStack(document);
        manager.endStackRedraw(document);
        EXPECT_FALSE(manager.getStack(document)->isInProxy()) << "the canvas's redraw ends it";
        EXPECT_FALSE(manager.isProxyExitPending());
    }
    const bool suspended = manager.setUndoSuspended(true);
    manager.deleteStack(preview);
    manager.setCurrentStack(document);
    manager.deleteStack(document);
    manager.setUndoSuspended(suspended);
}

TEST(TpBrushPreviewPainter, JitteryBrushesPreviewTheSameEveryTime) {
    TpBrushParameters brush = roundBrush(2, 9);
    brush.spacingNoise = 5.0f;
    brush.opacityJitter = 0.8f;
    brush.radiusJitter = 0.8f;
    PreviewPicture picture(brush, kBlack);
    const std::vector<uint8_t> first = picture.pixels;
    for (int i = 0; i < 13; ++i)
        (void)paintCoreRand(); // the canvas drew meanwhile
    picture.preview->invalidate();
    picture.read();
    // The same stamps land in the same places; only the paint core's
    // rounding between display passes may differ by a step or two.
    int worst = 0;
    for (size_t i = 0; i < first.size(); ++i)
        worst = std::max(worst, std::abs(int(first[i]) - int(picture.pixels[i])));
    EXPECT_LE(worst, 4);
}

TEST(TpBrushPreviewPainter, FloodFillShowsLinesFilledFromTheMiddle) {
    TpBrushParameters fill = defaultBrushParameters(10);
    fill.metaParameters[ktString::IString(u"tolerance")].value = 40.0f;
    PreviewPicture picture(fill, ktColor(0.0f, 0.0f, 1.0f, 1.0f));
    // The middle takes the colour (blue), the frame's outside stays paper.
    const uint8_t* middle = picture.at(kWidth / 2 + 3, kHeight / 2 + 3);
    const bool blue = (middle[0] > 200 && middle[2] < 60) || (middle[2] > 200 && middle[0] < 60);
    EXPECT_TRUE(blue) << int(middle[0]) << " " << int(middle[1]) << " " << int(middle[2]);
    EXPECT_LT(middle[1], 60);
    EXPECT_EQ(picture.darkness(2, 2), 0);
}

namespace {

// The preview of a brush drawn by a painter of its own private stack while
// a document is current, as the pixels of the stack's picture (rows as the
// picture holds them, one 32-bit word per pixel).
std::vector<uint32_t> previewWords(const TpBrushParameters& brush, const ktColor& color, bool dab) {
    usePreviewPainterHost();
    PaintManager& manager = thePaintManager();
    // Every picture starts from the same filters: none.
    manager.setBlurMode(false, true);
    manager.setSharpenMode(false, true);
    setCurrentBrushParameters(brush);
    setCurrentPaintColor(color);
    const int32_t document = manager.createStack(nullptr);
    const bool sharpening = manager.getSharpenMode();
    ViewerParms parms;
    parms.displayImage = ilImageRef(new ilDKMemoryImg(
        ilSize(kWidth, kHeight, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    parms.displayImage->validate();
    parms.height = kHeight;
    const int32_t stack = manager.createStack(&parms);
    PaintManager::AddLayerRecord record;
    record.recordUndo = false;
    (void)manager.addLayer(record);
    manager.clearCurrentLayer(PaintManager::kCurrent);
    manager.setCurrentStack(document);
    std::vector<uint32_t> words(size_t(kWidth) * kHeight, 0u);
    {
        TpBrushPreviewPainter painter(kWidth, kHeight, stack);
        if (dab)
            painter.renderDab(1);
        else
            painter.render();
        EXPECT_EQ(manager.getCurrentStackHandle(), document);
        EXPECT_EQ(manager.getSharpenMode(), sharpening) << "the canvas's filter changed";
        ilImageRef picture = manager.renderStackImage(stack, false);
        if (picture)
            picture->readRegion(0, 0, 0, kWidth, kHeight, 1, words.data(), 0, 0, 0, kWidth, kHeight,
                                1, nullptr);
    }
    const bool suspended = manager.setUndoSuspended(true);
    manager.deleteStack(stack);
    manager.setCurrentStack(document);
    manager.deleteStack(document);
    manager.setUndoSuspended(suspended);
    return words;
}

bool pngEncoder(CLSID* clsid) {
    UINT count = 0, size = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0)
        return false;
    std::vector<uint8_t> bytes(size);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(bytes.data());
    if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i)
        if (codecs[i].MimeType && std::u16string(codecs[i].MimeType) == u"image/png") {
            *clsid = codecs[i].Clsid;
            return true;
        }
    return false;
}

} // namespace

// Four kinds of preview against checked-in pictures (the words stored as
// they stand). KT_WRITE_REFERENCE_PICTURES writes them anew.
TEST(TpBrushPreviewPainter, PreviewsMatchTheirReferencePictures) {
    TpBrushParameters stroke = roundBrush(2, 10);
    TpBrushParameters fill = defaultBrushParameters(10);
    fill.metaParameters[ktString::IString(u"tolerance")].value = 40.0f;
    TpBrushParameters dab = brushTemplate(23);
    dab.minRadius = 4;
    dab.maxRadius = 30;
    dab.squish = 1.0f;
    // The paint core's blend dither goes on across previews, so values may
    // round a step or two apart; the sharpen sample sharpens those steps of
    // its soft sample too.
    const struct {
        const char* file;
        TpBrushParameters brush;
        ktColor color;
        bool dab;
        int tolerance;
    } cases[] = {
        {"preview_stroke.png", stroke, ktColor(0.8f, 0.1f, 0.1f, 1.0f), false, 4},
        {"preview_dab.png", dab, kBlack, true, 4},
        {"preview_flood_fill.png", fill, ktColor(0.0f, 0.0f, 1.0f, 1.0f), false, 4},
        {"preview_sharpen.png", brushTemplate(13), kBlack, false, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<uint32_t> words = previewWords(c.brush, c.color, c.dab);
        const std::string reference = std::string(KT_TEST_DATA_DIR) + "/" + c.file;
        const std::u16string path(reference.begin(), reference.end());
        if (std::getenv("KT_WRITE_REFERENCE_PICTURES")) {
            Gdiplus::Bitmap out(kWidth, kHeight, kWidth * 4, PixelFormat32bppARGB,
                                reinterpret_cast<BYTE*>(words.data()));
            CLSID png;
            ASSERT_TRUE(pngEncoder(&png));
            ASSERT_EQ(out.Save(reinterpret_cast<const WCHAR*>(path.c_str()), &png), Gdiplus::Ok);
        }
        Gdiplus::Bitmap picture(reinterpret_cast<const WCHAR*>(path.c_str()));
        ASSERT_EQ(picture.GetLastStatus(), Gdiplus::Ok) << reference;
        ASSERT_EQ(picture.GetWidth(), UINT(kWidth));
        ASSERT_EQ(picture.GetHeight(), UINT(kHeight));
        int differing = 0, painted = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                Gdiplus::Color shown;
                picture.GetPixel(x, y, &shown);
                const uint32_t want = shown.GetValue();
                const uint32_t got = words[size_t(y) * kWidth + size_t(x)];
                painted += (got & 0xFFFFFFu) != (words[0] & 0xFFFFFFu);
                for (int shift = 0; shift < 32; shift += 8)
                    if (std::abs(int(want >> shift & 255) - int(got >> shift & 255)) >
                        c.tolerance) {
                        ++differing;
                        break;
                    }
            }
        EXPECT_EQ(differing, 0);
        EXPECT_GT(painted, 100) << "the preview shows nothing but its background";
    }
}

// The first filtered stroke since the paint core started rebuilds its
// filter source as it begins; the preview's sharpen sample builds its own
// from the sample it drew. With the blend dither at the same place, the
// sample looks the same whether or not the canvas has painted since, and
// the canvas's first stroke still rebuilds.
TEST(TpBrushPreviewPainter, TheSharpenSampleIsTheSameBeforeTheCanvasFirstStroke) {
    usePreviewPainterHost();
    PaintManager& manager = thePaintManager();
    std::vector<uint32_t> pictures[2];
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "before the first stroke" : "after it");
        manager.firstStrokeSinceInit = first;
        Pixel::resetPixelDitherState();
        pictures[first ? 0 : 1] = previewWords(brushTemplate(13), kBlack, false);
        EXPECT_EQ(manager.firstStrokeSinceInit, first) << "the canvas's flag is its own";
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
    int painted = 0;
    for (uint32_t word : pictures[0])
        painted += (word & 0xFFFFFFu) != (pictures[0][0] & 0xFFFFFFu);
    EXPECT_GT(painted, 1000) << "the sample shows";
}
