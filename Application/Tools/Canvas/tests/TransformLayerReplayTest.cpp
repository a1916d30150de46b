// A move, a turn and a scale of a layer recorded live through the tool
// manager's pen signals, saved as a recording file and read back, then
// replayed headless on the picture as it was: the layer ends as the live
// edit left it, pixel for pixel, and as the checked-in picture shows it,
// whether the puck starts at the pen or where a close through its button
// left it.
#include "Application/Tools/Canvas/TpTransformLayerTool.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"

#include "CanvasToolsTestSupport.h"

#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Actions/ktActionXMLDataFile.h"
#include "Application/Actions/ktPlaybackResult.h"
#include "Application/Actions/tests/ActionsTestSupport.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Layers/LayerTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/PixelValue.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Imaging/Gdiplus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSide = 64;

// The canvas as the current layer covers it, premultiplied, row by row;
// pixel by pixel, as the layer's data may lie on both sides of its origin.
std::vector<uint32_t> replayCanvasPixels(LayerStack* stack) {
    std::vector<uint32_t> all(size_t(kSide) * kSide, 0u);
    float ox = 0, oy = 0;
    thePaintManager().getLayerOffsetF(&ox, &oy, -2, PaintManager::kCurrent);
    const auto x0 = int32_t(std::lround(ox)), y0 = int32_t(std::lround(oy));
    ilImage* image = stack->currentLayer->colorImage.get();
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            PixelValue value;
            image->getPixel(x - x0, y - y0, 0, value);
            std::memcpy(&all[size_t(y) * kSide + size_t(x)], value.samples, 4);
        }
    return all;
}

// The picture before the edit: a bar 20 x 4 pixels at (20, 30), the layer
// at the canvas origin.
void paintReplayBar(LayerStack* stack) {
    LayerTransform home;
    home.transform.reset();
    home.position = -2;
    thePaintManager().moveLayer(home, PaintManager::kCurrent);
    ilImage* image = stack->currentLayer->colorImage.get();
    image->fillRegion(-1024, -1024, 0, 2048, 2048, 1, nullptr, nullptr, nullptr);
    const uint8_t ink[4] = {10, 20, 200, 255};
    image->fillRegion(20, 30, 0, 20, 4, 1, ink, nullptr, nullptr);
}

void replayPen(ktRTB::SignalOf<const TpPenEvent&>& signal, float x, float y) {
    currentStackToView(x, y);
    signal.emit(TpPenEvent(x, y, 0.5f, 0u, TpPenEvent::Pen));
}

// A gesture between two canvas points. The puck first shows `puckDx` view
// pixels left of the start when puckDx > 0, the pen hovering where the
// puck's remembered offset (rx, ry) puts it there; otherwise it stands where
// the last gesture left it (as far from the pen as at that pen-down).
void replayGesture(float fromX, float fromY, float toX, float toY, int puckDx, int32_t rx = 0,
                   int32_t ry = 0) {
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    float hx = fromX, hy = fromY;
    currentStackToView(hx, hy);
    if (puckDx > 0)
        tools.penMove.emit(
            TpPenEvent(hx - float(puckDx) - float(rx), hy - float(ry), 0.0f, 0u, TpPenEvent::Pen));
    replayPen(tools.penMove, fromX, fromY);
    replayPen(tools.penDown, fromX, fromY);
    replayPen(tools.penDrag, toX, toY);
    replayPen(tools.penUp, toX, toY);
}

// The tool outlives the tests and its puck remembers where it stood from the
// pen when a tool was last left; the gestures below are laid out for a puck
// that starts hidden, at the pen.
TpTransformPuck* transformReplayPuck() {
    auto* tool = dynamic_cast<TpTransformLayerTool*>(
        TpSketchToolManager::instance().findTool(TpTransformLayerTool::kId));
    EXPECT_NE(tool, nullptr);
    return tool ? tool->puck() : nullptr;
}

void replayPuckAtThePen() {
    if (TpTransformPuck* puck = transformReplayPuck())
        canvastools::puckAtThePen(*puck);
}

// Leaves the tool through the close button of its puck, shown at the pen
// and then touched 45 view pixels right of and below it, as a user does:
// the puck keeps that distance from the pen for the next activation.
void replayCloseThroughTheButton() {
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    tools.setCurrentTool(TpTransformLayerTool::kId);
    tools.penMove.emit(TpPenEvent(200, 150, 0.0f, 0u, TpPenEvent::Pen));
    const TpPenEvent onClose(245, 195, 0.0f, 0u, TpPenEvent::Pen);
    tools.penMove.emit(onClose);
    tools.penDown.emit(onClose);
    ASSERT_NE(tools.currentTool(), nullptr);
    ASSERT_NE(tools.currentTool()->id(), TpTransformLayerTool::kId);
    tools.setCurrentTool(0);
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

struct TransformReplayStart {
    const char* name;
    bool afterAClose;
};

// The fake clock and a fresh action manager for each start, put back even
// when an assertion ends the test early.
class TransformLayerReplay : public actionstest::ManagerTest,
                             public testing::WithParamInterface<TransformReplayStart> {
protected:
    void SetUp() override {
        actionstest::ManagerTest::SetUp();
        registerActionCatalogue();
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(PuckStart, TransformLayerReplay,
                         testing::Values(TransformReplayStart{"AtThePen", false},
                                         TransformReplayStart{"WhereACloseThroughItsButtonLeftIt",
                                                              true}),
                         [](const testing::TestParamInfo<TransformReplayStart>& start) {
                             return std::string(start.param.name);
                         });

TEST_P(TransformLayerReplay, AMoveTurnAndScaleReplayedFromTheFileMatchTheLiveEditAndThePicture) {
    const TransformReplayStart& start = GetParam();
    canvastools::PictureScope pictures;
    canvastools::CanvasViewScope canvas(400, 300);
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    tools.setCurrentTool(0);
    replayPuckAtThePen();
    if (start.afterAClose)
        replayCloseThroughTheButton();
    int32_t rx = 0, ry = 0;
    if (const TpTransformPuck* puck = transformReplayPuck()) {
        rx = puck->offsetX();
        ry = puck->offsetY();
    }
    EXPECT_EQ(rx != 0 || ry != 0, start.afterAClose) << rx << ", " << ry;
    paintReplayBar(canvas.stack);
    const std::vector<uint32_t> before = replayCanvasPixels(canvas.stack);

    ktActionManager& actions = ktActionManager::instance();
    actions.startRecording();
    tools.setCurrentTool(TpTransformLayerTool::kId);
    // Move by (4, 2) from the outer ring, 55 pixels right of the puck's
    // centre; the centre goes to (34, 34) and the puck comes back 55
    // pixels left of the pen.
    replayGesture(90.0f, 32.0f, 94.0f, 34.0f, 55, rx, ry);
    // Turn by 30 degrees from the turning ring, 35 pixels right of the
    // puck's centre and 40 pixels right of the layer's; the puck comes back
    // 35 pixels left of the pen.
    replayGesture(74.0f, 34.0f, 34.0f + 40.0f * std::sin(1.0471976f),
                  34.0f + 40.0f * std::cos(1.0471976f), 0);
    // Scale by 1.005^40 from the inner disc, 10 pixels right of its centre.
    const float scaleFromX = 34.0f + 40.0f * std::sin(1.0471976f) - 25.0f;
    const float scaleFromY = 34.0f + 40.0f * std::cos(1.0471976f);
    replayGesture(scaleFromX, scaleFromY, scaleFromX + 40.0f, scaleFromY, 0);
    tools.setCurrentTool(0);
    actions.stopRecording();
    ASSERT_EQ(actions.recordedActions().size(), 1);
    const std::vector<uint32_t> live = replayCanvasPixels(canvas.stack);
    ASSERT_NE(live, before);

    const std::string file = testing::TempDir() + "/transform_layer.xml";
    ASSERT_TRUE(ktActionXMLDataFile::instance().saveRecording(
        ktString::IString(file.c_str(), ktString::UTF8)));
    actions.clearRecording();
    ASSERT_TRUE(ktActionXMLDataFile::instance().loadRecording(
        ktString::IString(file.c_str(), ktString::UTF8)));
    ASSERT_EQ(actions.recordedActions().size(), 1);

    paintReplayBar(canvas.stack);
    ASSERT_EQ(replayCanvasPixels(canvas.stack), before);
    ktPlaybackResult result;
    ASSERT_TRUE(actions.play(result));
    EXPECT_EQ(result.failures, 0);
    const std::vector<uint32_t> replayed = replayCanvasPixels(canvas.stack);
    EXPECT_EQ(replayed, live);

    // The checked-in picture: premultiplied pixels stored as they stand.
    const std::string reference = std::string(KT_TEST_DATA_DIR) + "/transform_layer_replay.png";
    if (std::getenv("KT_WRITE_REFERENCE_PICTURES")) {
        std::vector<uint32_t> rows = replayed;
        Gdiplus::Bitmap out(kSide, kSide, kSide * 4, PixelFormat32bppARGB,
                            reinterpret_cast<BYTE*>(rows.data()));
        CLSID png;
        ASSERT_TRUE(pngEncoder(&png));
        const std::u16string path(reference.begin(), reference.end());
        ASSERT_EQ(out.Save(reinterpret_cast<const WCHAR*>(path.c_str()), &png), Gdiplus::Ok);
    }
    const std::u16string path(reference.begin(), reference.end());
    Gdiplus::Bitmap picture(reinterpret_cast<const WCHAR*>(path.c_str()));
    ASSERT_EQ(picture.GetLastStatus(), Gdiplus::Ok) << reference;
    ASSERT_EQ(picture.GetWidth(), UINT(kSide));
    int differing = 0;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            Gdiplus::Color c;
            picture.GetPixel(x, y, &c);
            differing += c.GetValue() != replayed[size_t(y) * kSide + size_t(x)];
        }
    EXPECT_EQ(differing, 0) << "the replay differs from the checked-in picture";
}
