// Every factory brush preset as a painter tries it: one stroke across an
// empty layer and one across a layer of red and blue stripes, each laid as
// the brush tool lays it, and what the stroke did to the layer's pixels:
// along the whole path, and nowhere away from it.

#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Editors/TpBrushPreviewPainter.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPreviewLayout.h"
#include "Application/Presets/TpBrushPreset.h"
#include "Application/Presets/TpBrushPresetGroup.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/Program/tests/HeadlessPlaybackFixture.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "Application/Shell/Win32/ViewerParms.h"
#include "Components/PaintCore/Brushes/StampStrokeImpl.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/StrokeSettings.h"
#include "Components/PaintCore/Memory/PaintCoreRandom.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using ktString::IString;

namespace {

constexpr int kPresetW = 240, kPresetH = 160;
constexpr int kPresetStrokeY = 80;
constexpr int kPresetFromX = 40, kPresetToX = 200;
/// Strokes are laid at most this thick, so that each fits the layer.
constexpr float kPresetLargestRadius = 16.0f;
/// Along the path no stretch longer than one and a half stamps of the
/// largest size is left untouched: the shape and splatter brushes space
/// their stamps apart (up to 33 columns between them), none leaves more.
constexpr int kPresetLongestGap = int(3 * kPresetLargestRadius);

struct PresetRgba {
    uint8_t c0, c1, c2, a; // blue first, as the layers keep them
};
using PresetPicture = std::vector<PresetRgba>;

const PresetRgba kPresetRed{0, 0, 255, 255};
const PresetRgba kPresetBlue{255, 0, 0, 255};

PresetPicture presetStripes() {
    PresetPicture p(size_t(kPresetW) * kPresetH);
    for (int y = 0; y < kPresetH; ++y)
        for (int x = 0; x < kPresetW; ++x)
            p[size_t(y) * kPresetW + x] = (x / 10) % 2 ? kPresetBlue : kPresetRed;
    return p;
}

/// The installed textures are the program's own.
class PresetProgramTextures : public TpCustomBrushManager {
public:
    PresetProgramTextures()
        : TpCustomBrushManager(IString()),
          folder_(std::filesystem::path(KT_PROGRAM_PATH).parent_path() / "BrushPresetTextures") {
        publish(this);
    }
    ~PresetProgramTextures() override { publish(nullptr); }
    IString installedTextureFolder() override { return IString(folder_.c_str(), ktString::UTF8); }
    IString customBrushFolder() override { return installedTextureFolder(); }
    IString userTextureFolder() override { return installedTextureFolder(); }
    void setCustomBrushFolder(const IString&) override {}

private:
    std::filesystem::path folder_;
};

class FactoryPresetStrokes : public HeadlessPlaybackFixture {
protected:
    FactoryPresetStrokes() : HeadlessPlaybackFixture("factory_preset_strokes") {}

    void SetUp() override {
        HeadlessPlaybackFixture::SetUp();
        PaintManager& m = thePaintManager();
        ViewerParms parms;
        auto* display = new ilDKMemoryImg(ilSize(kPresetW, kPresetH, 1, 4), DataType::UChar,
                                          DimensionOrder::Interleaved);
        (void)display->validate();
        parms.displayImage = ilImageRef(display);
        parms.height = kPresetH;
        stack_ = m.createStack(&parms);
        ASSERT_GE(stack_, 0);
        m.setCurrentStack(stack_);
        PaintManager::AddLayerRecord record;
        record.recordUndo = false;
        (void)m.addLayer(record);
        undoWasSuspended_ = m.setUndoSuspended(true);
    }
    void TearDown() override {
        PaintManager& m = thePaintManager();
        // The paint manager outlives the test: a later test's strokes must
        // be undoable again.
        (void)m.setUndoSuspended(undoWasSuspended_);
        if (m.isValidStack(stack_))
            m.deleteStack(stack_);
        // The paint manager outlives the test: a later test in this process
        // must find its strokes recorded for undo again.
        (void)m.setUndoSuspended(undoWasSuspended_);
        HeadlessPlaybackFixture::TearDown();
    }

    void setLayer(const PresetPicture& picture) {
        PaintManager& m = thePaintManager();
        m.clearCurrentLayer(PaintManager::kCurrent);
        if (picture.empty())
            return;
        PresetPicture pixels = picture;
        const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
        ASSERT_EQ(m.getCurrentLayerImage(PaintManager::kCurrent)
                      ->writeRegion(0, 0, 0, kPresetW, kPresetH, 1, pixels.data(), 0, 0, 0,
                                    kPresetW, kPresetH, 1, &four),
                  0);
    }
    PresetPicture layer() {
        PresetPicture out(size_t(kPresetW) * kPresetH);
        const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
        EXPECT_EQ(thePaintManager()
                      .getCurrentLayerImage(PaintManager::kCurrent)
                      ->readRegion(0, 0, 0, kPresetW, kPresetH, 1, out.data(), 0, 0, 0, kPresetW,
                                   kPresetH, 1, &four),
                  0);
        return out;
    }

    /// One stroke with the preset, in green, as the brush tool lays it: a
    /// fill at the down point for the fill types, else the brush's points
    /// from left to right at its largest size and opacity.
    void stroke(const TpBrushParameters& brush) {
        PaintManager& m = thePaintManager();
        setCurrentPaintColor(ktColor(0.0f, 1.0f, 0.0f, 1.0f));
        setCurrentBrushParameters(brush);
        if (brush.mediaType == 10 || brush.mediaType == 11) {
            m.floodFill((kPresetFromX + kPresetToX) / 2, kPresetStrokeY, 10.0f,
                        ktColor(0.0f, 1.0f, 0.0f, 1.0f), brush.mediaType == 11, -2,
                        PaintManager::kCurrent);
            return;
        }
        PaintParams paint = *m.getPaintParams();
        StrokeSettings settings = *m.getStrokeSettings();
        paint.color = isEraserBrush(brush) ? ktColor(0.0f, 0.0f, 0.0f, 0.0f)
                                           : ktColor(0.0f, 1.0f, 0.0f, 1.0f);
        if (settings.paintMode == 4)
            paint.modeParam2 = paint.modeParam1 * 0.4f;
        m.setShapeMode(0);
        m.setPaintParams(paint, true);
        m.setStrokeSettings(settings);
        m.setBusy();
        m.beginStroke();
        const float size = std::min(brush.maxRadius, kPresetLargestRadius);
        for (int x = kPresetFromX; x <= kPresetToX; x += 2)
            m.addStrokePoint(float(x), float(kPresetStrokeY), size, brush.maxOpacity, brush.squish,
                             brush.angle, 1, 0);
        m.endStroke();
        m.clearBusy();
    }

    int32_t stack_ = -1;
    bool undoWasSuspended_ = false;
};

/// What a stroke changed.
struct PresetChange {
    int changed = 0;
    int outsideBand = 0; ///< changed pixels away from the stroke
    int green = 0;       ///< changed pixels whose strongest colour is the brush's green
    int carried = 0;     ///< stripe pixels that now hold the other stripe's colour
    /// The longest run of columns between the stroke's ends (a stamp's
    /// reach in from each) where no pixel within the stroke's reach of its
    /// row changed.
    int longestGap = 0;
};

bool presetSameRgba(const PresetRgba& a, const PresetRgba& b) {
    return a.c0 == b.c0 && a.c1 == b.c1 && a.c2 == b.c2 && a.a == b.a;
}

PresetChange presetChange(const PresetPicture& before, const PresetPicture& after) {
    PresetChange c;
    const PresetRgba nothing{0, 0, 0, 0};
    for (int y = 0; y < kPresetH; ++y)
        for (int x = 0; x < kPresetW; ++x) {
            const size_t i = size_t(y) * kPresetW + x;
            const PresetRgba& a = before.empty() ? nothing : before[i];
            const PresetRgba& b = after[i];
            if (presetSameRgba(a, b))
                continue;
            ++c.changed;
            const int reach = int(2 * kPresetLargestRadius) + 6;
            c.outsideBand += std::abs(y - kPresetStrokeY) > reach || x < kPresetFromX - reach ||
                             x > kPresetToX + reach;
            c.green += b.c1 > b.c0 && b.c1 > b.c2;
            if (presetSameRgba(a, kPresetRed) && b.c0 > 16)
                ++c.carried;
            if (presetSameRgba(a, kPresetBlue) && b.c2 > 16)
                ++c.carried;
        }
    const int reach = int(kPresetLargestRadius);
    int gap = 0;
    for (int x = kPresetFromX + reach; x <= kPresetToX - reach; ++x) {
        bool touched = false;
        for (int y = kPresetStrokeY - reach; y <= kPresetStrokeY + reach && !touched; ++y) {
            const size_t i = size_t(y) * kPresetW + x;
            touched = !presetSameRgba(before.empty() ? nothing : before[i], after[i]);
        }
        gap = touched ? 0 : gap + 1;
        c.longestGap = std::max(c.longestGap, gap);
    }
    return c;
}

bool presetFills(const TpBrushParameters& p) {
    return p.mediaType == 10 || p.mediaType == 11;
}

/// Brushes that take colour away or move it, but lay none of their own.
bool presetLaysNoColour(const TpBrushParameters& p) {
    if (presetFills(p))
        return false;
    return isEraserBrush(p) || p.eraser || p.smear || p.mediaType == 12 || p.mediaType == 13 ||
           p.stampBlendStyle == 2 || p.stampBlendStyle == 4;
}

struct PresetTried {
    int32_t id;
    std::string group;
    PresetPicture overStripes;
};

} // namespace

TEST_F(FactoryPresetStrokes, EveryPresetLeavesItsOwnMarkAlongTheStroke) {
    PresetProgramTextures textures;
    TpBrushPresetLibrary library;
    library.buildDefaultLibrary();
    std::vector<std::pair<std::string, TpBrushParameters>> brushes;
    for (int32_t g = 0; g < library.groupCount(); ++g)
        for (int32_t i = 0; i < library.presetCount(g); ++i)
            brushes.emplace_back(library.groupName(g).asUTF8(),
                                 library.group(g)->memberAt(i)->parameters);
    // The colourless blender has no factory preset of its own: its factory
    // default stands for it.
    brushes.emplace_back("Colorless Blender", defaultBrushParameters(22));
    ASSERT_GE(brushes.size(), 100u);

    const PresetPicture striped = presetStripes();
    std::vector<PresetTried> tried;
    for (const auto& [group, brush] : brushes) {
        SCOPED_TRACE(group + " " + std::to_string(brush.cmdId) + " (media type " +
                     std::to_string(brush.mediaType) + ", style " +
                     std::to_string(brush.stampBlendStyle) + ")");
        // On an empty layer.
        setLayer(PresetPicture());
        stroke(brush);
        const PresetChange empty = presetChange(PresetPicture(), layer());
        if (presetLaysNoColour(brush)) {
            EXPECT_EQ(empty.changed, 0) << "took colour from nowhere";
        } else {
            EXPECT_GT(empty.changed, 50);
            if (!presetFills(brush)) {
                EXPECT_EQ(empty.outsideBand, 0);
                EXPECT_LE(empty.longestGap, kPresetLongestGap)
                    << "a stretch of the path left empty";
            }
            EXPECT_GT(empty.green, empty.changed / 2);
        }

        // Over the stripes.
        setLayer(striped);
        stroke(brush);
        const PresetPicture after = layer();
        const PresetChange d = presetChange(striped, after);
        EXPECT_GT(d.changed, 50);
        if (!presetFills(brush)) {
            EXPECT_EQ(d.outsideBand, 0);
            EXPECT_LE(d.longestGap, kPresetLongestGap) << "a stretch of the path left as it was";
        }
        if (brush.stampBlendStyle == 2) {
            // Smudge: stripe colour dragged along, no colour of its own.
            EXPECT_GT(d.carried, 50);
            EXPECT_EQ(d.green, 0);
        } else if (brush.stampBlendStyle == 4) {
            // The blender adds no new hue.
            EXPECT_EQ(d.green, 0);
        } else if (brush.stampBlendStyle == 3) {
            // Synthetic paint mixes its colour with the stripes it picks up.
            EXPECT_GT(d.green, 50);
            EXPECT_GT(d.carried, 20);
        }
        tried.push_back({brush.cmdId, group, after});
    }

    // Presets of different groups leave different marks.
    for (size_t i = 0; i < tried.size(); ++i)
        for (size_t j = i + 1; j < tried.size(); ++j) {
            if (tried[i].group == tried[j].group)
                continue;
            const bool same = std::equal(
                tried[i].overStripes.begin(), tried[i].overStripes.end(),
                tried[j].overStripes.begin(),
                [](const PresetRgba& a, const PresetRgba& b) { return presetSameRgba(a, b); });
            EXPECT_FALSE(same) << tried[i].group << " " << tried[i].id << " and " << tried[j].group
                               << " " << tried[j].id << " leave the same mark";
        }
}

namespace {

constexpr int kPreviewW = 254, kPreviewH = 93;
/// The canvas is wider than the preview: the sample is laid this far right
/// of the canvas's left edge and cut out from there.
constexpr int kCanvasMargin = 42;

float presetPreviewMap(float t, float lo, float hi) {
    return lo + (hi - lo) * std::clamp(t, 0.0f, 1.0f);
}

/// Pixels of an image's w x h box at (x, 0), four bytes each.
std::vector<uint8_t> presetPixelsOf(ilImage* image, int x, int w, int h) {
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4, 0);
    if (image)
        (void)image->readRegion(x, 0, 0, w, h, 1, out.data(), x, 0, 0, w, h, 1, nullptr);
    return out;
}

/// Brushes whose sample is a plain stroke in the current colour on white
/// paper (the others paint their samples over a picture of their own).
bool presetSamplesOnPaper(const TpBrushParameters& p) {
    return !isEraserBrush(p) && !p.eraser && !p.smear &&
           (p.stampBlendStyle == 0 || p.stampBlendStyle == 3) &&
           (p.mediaType < 10 || p.mediaType > 13);
}

} // namespace

TEST_F(FactoryPresetStrokes, EachPreviewIsACropOfTheSameStrokeOnTheCanvas) {
    PresetProgramTextures textures;
    TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    if (library.groupCount() == 0)
        library.buildDefaultLibrary();
    installBrushPreviewPainter();
    PaintManager& m = thePaintManager();
    const ktColor paper(1.0f, 1.0f, 1.0f, 1.0f);
    const ktColor green(0.0f, 0.6f, 0.1f, 1.0f);

    // A canvas a margin wider than the preview on either side.
    ViewerParms parms;
    const int canvasW = kPreviewW + 2 * kCanvasMargin;
    auto* display = new ilDKMemoryImg(ilSize(canvasW, kPreviewH, 1, 4), DataType::UChar,
                                      DimensionOrder::Interleaved);
    (void)display->validate();
    parms.displayImage = ilImageRef(display);
    parms.height = kPreviewH;
    const int32_t canvas = m.createStack(&parms);
    ASSERT_GE(canvas, 0);
    m.setCurrentStack(canvas);
    PaintManager::AddLayerRecord record;
    record.recordUndo = false;
    (void)m.addLayer(record);

    TpBrushPreviewPainter path(kPreviewW, kPreviewH, -1);
    int compared = 0;
    for (int32_t g = 0; g < library.groupCount(); ++g)
        for (int32_t i = 0; i < library.presetCount(g); ++i) {
            const int32_t id = library.group(g)->memberAt(i)->cmdId();
            if (!presetSamplesOnPaper(library.group(g)->memberAt(i)->parameters))
                continue;
            SCOPED_TRACE(std::string(library.groupName(g).asUTF8()) + " " + std::to_string(id));
            selectBrush(id);
            // What the brush tool paints with.
            const TpBrushParameters brush = currentBrushParameters();
            setCurrentPaintColor(green);

            // The brush pane's preview. Both sides start the stroke's
            // random spread from the preview's seed.
            std::vector<uint8_t> shown;
            const uint32_t savedRandom = paintCoreRandState();
            seedStrokeRandomness(TpBrushPreviewPainter::kPreviewSeed);
            {
                kt::RefPtr<TpBrushPreviewLayout> preview(
                    new TpBrushPreviewLayout(kPreviewW, kPreviewH));
                preview->invalidate();
                ktUI::Image* image = preview->rep() ? preview->rep()->image() : nullptr;
                ASSERT_NE(image, nullptr);
                shown = presetPixelsOf(image->ilImage(), 0, kPreviewW, kPreviewH);
            }

            // The same stroke on the canvas, as the brush tool lays it with
            // the brush made current: the preview's points, sizes and
            // opacities, moved right by the margin.
            m.setCurrentStack(canvas);
            m.setStackBackgroundColor(paper, PaintManager::kCurrent, false);
            m.clearCurrentLayer(PaintManager::kCurrent);
            PaintParams paint = *m.getPaintParams();
            paint.color = green;
            m.setPaintParams(paint, true);
            m.setShapeMode(0);
            const float cap = 40.0f;
            float maxRadius = std::max(brush.maxRadius, 0.1f), minRadius = brush.minRadius;
            if (maxRadius > cap) {
                minRadius *= cap / maxRadius;
                maxRadius = cap;
            }
            minRadius = std::max(minRadius, 0.1f);
            seedStrokeRandomness(TpBrushPreviewPainter::kPreviewSeed);
            m.setBusy();
            m.beginStroke();
            for (int x = 0; x < kPreviewW; ++x) {
                const float* p = path.horizontalPoint(x);
                m.addStrokePoint(float(x + kCanvasMargin), float(kPreviewH) / 2.0f - p[1],
                                 presetPreviewMap(p[2], minRadius, maxRadius),
                                 presetPreviewMap(p[2], brush.minOpacity, brush.maxOpacity),
                                 brush.squish, brush.angle, 1, 0);
            }
            m.endStroke();
            m.clearBusy();
            seedPaintCoreRand(savedRandom);
            const ilImageRef composite = m.renderStackImage(canvas, false);
            const std::vector<uint8_t> painted =
                presetPixelsOf(composite.get(), kCanvasMargin, kPreviewW, kPreviewH);

            int inked = 0, apart = 0;
            for (size_t k = 0; k + 3 < shown.size(); k += 4) {
                int most = 0;
                for (int c = 0; c < 3; ++c)
                    most = std::max(most, std::abs(int(shown[k + c]) - int(painted[k + c])));
                apart += most > 12;
                inked += painted[k + 1] < 250 || painted[k] < 250;
            }
            EXPECT_GT(inked, 20) << "the canvas stroke shows nothing";
            EXPECT_LT(apart, kPreviewW * kPreviewH / 100)
                << "the preview differs from the canvas at " << apart << " pixels";
            ++compared;
        }
    EXPECT_GT(compared, 60);
    m.deleteStack(canvas);
}
