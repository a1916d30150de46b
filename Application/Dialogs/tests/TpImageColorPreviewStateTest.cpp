#include "Application/Actions/TpAdjustColorCommand.h"
#include "Application/Dialogs/TpImageColorController.h"
#include "Application/Dialogs/TpImageColorPreviewState.h"

#include "Components/PaintCore/Memory/ilMemoryImg.h"
#include "Components/PaintCore/Stores/ColorAdjustParm.h"
#include "Components/PaintCore/Stores/ilColorAdjustImg.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// The values a dialog would hold, without a window.
class PreviewValues : public TpImageColorController {
public:
    explicit PreviewValues(int32_t mode) : TpImageColorController(mode) {}
    std::array<float, kParameterCount> values{};
    bool preview = true;
    bool showAll = true;

    bool runDialog(TpSketchWindowController*) override { return false; }
    void showRange(int32_t, int32_t, int32_t) override {}
    void showValue(int32_t, int32_t) override {}
    float readValue(int32_t i) override { return values[size_t(i)]; }
    bool isPreviewOn() override { return preview; }
    bool isApplyHueToGrayOn() override { return false; }
    bool isShowAllOn() override { return showAll; }
};

// A canvas-sized image of one BGRA colour, with another in the box.
ilImageRef canvasImage(int32_t w, int32_t h, std::array<uint8_t, 4> colour,
                       std::array<int32_t, 4> box = {0, 0, 0, 0},
                       std::array<uint8_t, 4> inBox = {0, 0, 0, 0}) {
    ilImageRef image(
        new ilMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    image->fillRegion(0, 0, 0, w, h, 1, colour.data(), nullptr, nullptr);
    if (box[2] > 0 && box[3] > 0)
        image->fillRegion(box[0], box[1], 0, box[2], box[3], 1, inBox.data(), nullptr, nullptr);
    return image;
}

std::array<uint8_t, 4> pixelOf(ilImage* image, int32_t x, int32_t y) {
    std::array<uint8_t, 4> p{};
    image->readRegion(x, y, 0, 1, 1, 1, p.data(), x, y, 0, 1, 1, 1, nullptr);
    return p;
}

constexpr std::array<uint8_t, 4> kRed{20, 20, 230, 255}; // BGRA
constexpr std::array<uint8_t, 4> kBlue{230, 20, 20, 255};
constexpr std::array<uint8_t, 4> kClear{0, 0, 0, 0};

} // namespace

// The canvas fits the 800 x 600 panel centred: scale from the smaller
// ratio, 0.1..4; a canvas much wider than the panel shows around its
// centre at 0.1.
TEST(TpImageColorPreviewState, FitsTheCanvasToThePanel) {
    struct Case {
        int32_t w, h;
        float scale;
    };
    const Case cases[] = {{4000, 3000, 0.2f}, {100, 100, 4.0f}, {16000, 600, 0.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        PreviewValues values(TpImageColorController::kBrightnessContrast);
        values.showAll = false;
        values.preview = false;
        TpImageColorPreviewState state(800, 600, -1, &values);
        // A blue canvas with a red column through its centre.
        state.setCapturedImages(canvasImage(c.w, c.h, kBlue, {c.w / 2 - 20, 0, 40, c.h}, kRed),
                                ilImageRef(), ilImageRef(), c.w, c.h);
        state.resize(800, 600);
        EXPECT_FLOAT_EQ(state.scale(), c.scale);
        state.render();
        ilImage* shown = state.shownImage();
        ASSERT_EQ(shown->getWidth(), 800);
        EXPECT_EQ(pixelOf(shown, 400, 300), kRed) << "the canvas centre is the panel's";
        const int32_t shownWidth = int32_t(float(c.w) * c.scale);
        if (shownWidth < 800) {
            // Beside the shown canvas the panel is empty.
            EXPECT_EQ(pixelOf(shown, 400 - shownWidth / 2 - 3, 300), kClear);
            EXPECT_EQ(pixelOf(shown, 400 - shownWidth / 2 + 3, 300), kBlue);
        } else {
            EXPECT_EQ(pixelOf(shown, 2, 300), kBlue) << "cropped: the canvas fills the panel";
        }
    }
}

// Lightness 0 previews as 0.01, the value the adjustment itself takes.
TEST(TpImageColorPreviewState, LightnessZeroPreviewsAsOneHundredth) {
    std::array<std::array<uint8_t, 4>, 2> seen{};
    for (int i = 0; i < 2; ++i) {
        PreviewValues values(TpImageColorController::kHueSaturation);
        values.showAll = false;
        values.values[TpImageColorController::kLightness] = i == 0 ? 0.0f : 0.01f;
        values.values[TpImageColorController::kHue] = -40.0f;
        TpImageColorPreviewState state(40, 30, -1, &values);
        state.setCapturedImages(canvasImage(40, 30, kRed), ilImageRef(), ilImageRef(), 40, 30);
        state.resize(40, 30);
        state.render();
        seen[size_t(i)] = pixelOf(state.shownImage(), 20, 15);
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_NE(seen[0], kRed) << "the hue did not turn";
}

// "Show All" puts the adjusted layer over the layers below and under the
// layers above; "Preview" off shows the layer as it is.
TEST(TpImageColorPreviewState, ShowAllComposesTheOtherLayers) {
    PreviewValues values(TpImageColorController::kBrightnessContrast);
    values.values[TpImageColorController::kBrightness] = -1.0f;
    TpImageColorPreviewState state(40, 40, -1, &values);
    // Below: blue paper. The layer: red on its left half, clear on the
    // right. Above: a red square in the bottom-right corner.
    state.setCapturedImages(canvasImage(40, 40, kClear, {0, 0, 20, 40}, kRed),
                            canvasImage(40, 40, kClear, {30, 30, 10, 10}, kRed),
                            canvasImage(40, 40, kBlue), 40, 40);
    state.resize(40, 40);
    state.render();
    ilImage* shown = state.shownImage();
    const std::array<uint8_t, 4> darkened = pixelOf(shown, 5, 5);
    EXPECT_LT(darkened[2], kRed[2]) << "the layer is not adjusted";
    EXPECT_EQ(pixelOf(shown, 25, 5), kBlue) << "the layer below shows through";
    EXPECT_EQ(pixelOf(shown, 35, 35), kRed) << "the layer above covers";

    values.preview = false;
    state.render();
    EXPECT_EQ(pixelOf(state.shownImage(), 5, 5), kRed);
    values.showAll = false;
    state.render();
    EXPECT_EQ(pixelOf(state.shownImage(), 25, 5), kClear) << "the layer alone";
    EXPECT_EQ(pixelOf(state.shownImage(), 35, 35), kClear);
}

namespace {

// Every pixel of the picture, for comparing two renders.
std::vector<uint8_t> allPixels(ilImage* image) {
    const int32_t w = image->getWidth(), h = image->getHeight();
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    image->readRegion(0, 0, 0, w, h, 1, out.data(), 0, 0, 0, w, h, 1, nullptr);
    return out;
}

// A layer with a few colours, so that each adjustment moves something.
ilImageRef colouredLayer() {
    ilImageRef layer = canvasImage(80, 60, kRed, {0, 0, 40, 30}, kBlue);
    const std::array<uint8_t, 4> half{40, 90, 20, 128};
    layer->fillRegion(40, 30, 0, 40, 30, 1, half.data(), nullptr, nullptr);
    return layer;
}

} // namespace

// What the preview keeps between renders (the scaled layer, the table of
// its components, the adjusted pixels) never shows a stale picture: after
// every change of values, of the preview switch, of the panel or of the captured layer the render
// equals that of a new preview given the same values.
TEST(TpImageColorPreviewState, KeptWorkGivesTheSamePictureAsAFreshPreview) {
    for (int32_t mode :
         {TpImageColorController::kBrightnessContrast, TpImageColorController::kHueSaturation,
          TpImageColorController::kColorBalance}) {
        SCOPED_TRACE(mode);
        PreviewValues values(mode);
        TpImageColorPreviewState kept(40, 30, -1, &values);
        kept.setCapturedImages(colouredLayer(), ilImageRef(), ilImageRef(), 80, 60);
        kept.resize(40, 30);
        const auto freshPicture = [&] {
            TpImageColorPreviewState fresh(40, 30, -1, &values);
            fresh.setCapturedImages(colouredLayer(), ilImageRef(), ilImageRef(), 80, 60);
            fresh.resize(40, 30);
            fresh.render();
            return allPixels(fresh.shownImage());
        };
        const float steps[][3] = {{0.3f, 0.2f, 0.1f},
                                  {0.3f, 0.2f, 0.1f},
                                  {-0.5f, 0.4f, -0.2f},
                                  {0.0f, 0.0f, 0.0f},
                                  {0.3f, 0.2f, 0.1f}};
        std::vector<uint8_t> before;
        for (const auto& step : steps) {
            const int32_t first = mode == TpImageColorController::kBrightnessContrast
                                      ? TpImageColorController::kBrightness
                                  : mode == TpImageColorController::kHueSaturation
                                      ? TpImageColorController::kHue
                                      : TpImageColorController::kCyanRed;
            for (int i = 0; i < 3; ++i)
                if (first + i < TpImageColorController::kParameterCount)
                    values.values[size_t(first + i)] = step[i] * (first == 0 ? 1.0f : 100.0f);
            kept.render();
            const std::vector<uint8_t> shown = allPixels(kept.shownImage());
            EXPECT_EQ(shown, freshPicture()) << step[0];
            before = shown;
        }
        // Preview off and on again; then another panel size.
        values.preview = false;
        kept.render();
        EXPECT_EQ(allPixels(kept.shownImage()), freshPicture());
        values.preview = true;
        kept.render();
        EXPECT_EQ(allPixels(kept.shownImage()), before);
        kept.resize(20, 15);
        kept.render();
        TpImageColorPreviewState small(20, 15, -1, &values);
        small.setCapturedImages(colouredLayer(), ilImageRef(), ilImageRef(), 80, 60);
        small.resize(20, 15);
        small.render();
        EXPECT_EQ(allPixels(kept.shownImage()), allPixels(small.shownImage()));
        // A new layer captured: its pixels, not the kept ones.
        kept.setCapturedImages(canvasImage(80, 60, kBlue), ilImageRef(), ilImageRef(), 80, 60);
        kept.render();
        TpImageColorPreviewState blue(20, 15, -1, &values);
        blue.setCapturedImages(canvasImage(80, 60, kBlue), ilImageRef(), ilImageRef(), 80, 60);
        blue.resize(20, 15);
        blue.render();
        EXPECT_EQ(allPixels(kept.shownImage()), allPixels(blue.shownImage()));
    }
}

// Shown at the canvas's own size, the preview is the picture OK makes: the
// layer's pixels through the same adjustment, byte for byte.
TEST(TpImageColorPreviewState, AtFullSizeThePreviewIsWhatOkApplies) {
    const struct Case {
        int32_t mode, kind;
        float v[4];
    } cases[] = {
        {TpImageColorController::kBrightnessContrast, kImageColorBrightnessContrast, {0.3f, -0.2f}},
        {TpImageColorController::kHueSaturation, kImageColorHueSaturation, {-60.0f, 0.4f, 0.2f}},
        {TpImageColorController::kColorBalance, kImageColorBalance, {0.5f, -0.3f, 0.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        PreviewValues values(c.mode);
        values.showAll = false;
        const int32_t first = c.mode == TpImageColorController::kBrightnessContrast
                                  ? TpImageColorController::kBrightness
                              : c.mode == TpImageColorController::kHueSaturation
                                  ? TpImageColorController::kHue
                                  : TpImageColorController::kCyanRed;
        for (int32_t i = 0; i < 3 && first + i < TpImageColorController::kParameterCount; ++i)
            values.values[size_t(first + i)] = c.v[i];
        // Colours, then greys across the bands' edges: a grey follows
        // another colour in each band than in one pass.
        const auto layerWithGreys = [] {
            ilImageRef layer = colouredLayer();
            const std::array<uint8_t, 4> grey{90, 90, 90, 255}, thinGrey{40, 40, 40, 100};
            layer->fillRegion(20, 10, 0, 30, 30, 1, grey.data(), nullptr, nullptr);
            layer->fillRegion(60, 0, 0, 10, 60, 1, thinGrey.data(), nullptr, nullptr);
            return layer;
        };
        TpImageColorPreviewState state(80, 60, -1, &values);
        state.setCapturedImages(layerWithGreys(), ilImageRef(), ilImageRef(), 80, 60);
        state.resize(80, 60);
        ASSERT_FLOAT_EQ(state.scale(), 1.0f);
        state.render();

        ilImageRef applied(new ilColorAdjustImg(ilSize(80, 60, 1, 4), DataType::UChar,
                                                DimensionOrder::Interleaved));
        ilImageRef layer = layerWithGreys();
        (void)applied->copyRegionFrom(0, 0, 0, 80, 60, 1, layer.get(), 0, 0, 0, nullptr, true);
        const ColorAdjustParm parm = imageColorAdjustment(c.kind, c.v[0], c.v[1], c.v[2], c.v[3]);
        static_cast<ilColorAdjustImg*>(applied.get())->apply(&parm, nullptr);
        EXPECT_EQ(allPixels(state.shownImage()), allPixels(applied.get()));
        EXPECT_NE(allPixels(applied.get()), allPixels(layer.get())) << "nothing was adjusted";
    }
}
