/*
 * Drives selection tools in tests on a 64 x 64 canvas, with an in-memory clipboard in place of the
 * real one. Setup installs a hook that looks the tool up through gTool, so useTool has to run
 * before gesture, which plays a down, drags and an up on the tool's action. The pixel readers then
 * let a test compare layers or the composite before and after. Teardown ends the tool first and
 * clears the shared pointers afterwards.
 */
#include "SelectionTestSupport.h"

#include "Application/Selection/TpLassoSelect.h"
#include "Application/Selection/TpRectCrop.h"
#include "Application/Selection/TpRectSelect.h"
#include "Application/Selection/TpSelect.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpSelectActionBase.h"

#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"

namespace selectiontest {

namespace {
// Not owned: it mirrors the fixture's tool, because the hook's lambda captures nothing and cannot
// reach the fixture.
TpSelect* gTool = nullptr;
} // namespace

bool MemoryClipboard::copyImage(ilImage* image) {
    // Counted before the refusal check, so refused copies count too, while the earlier picture
    // stays in place.
    ++copies;
    if (refuse)
        return false;
    copied = ilImageRef(image);
    return true;
}

void SelectionTest::SetUp() {
    canvastest::CanvasTest::SetUp();
    platSetAutoAnswerRules(nullptr);
    platClearAutoAnswerLog();
    newCanvas(64, 64, 1);
    actionHooks().selectionTool = [](int32_t id) -> TpSelectionTool* {
        return gTool && gTool->id() == id ? gTool : nullptr;
    };
    TpSelect::setClipboard(&clipboard);
    TpSelect::resetOutlineRedraws();
}

void SelectionTest::TearDown() {
    // Only a tool with an action is deactivated, and this happens while the canvas and the
    // clipboard still exist.
    if (tool && tool->action())
        (void)tool->deactivate();
    tool.reset();
    gTool = nullptr;
    TpSelect::setClipboard(nullptr);
    canvastest::CanvasTest::TearDown();
}

void SelectionTest::useTool(int toolId) {
    if (toolId == TpLassoSelect::kId)
        tool = std::make_unique<TpLassoSelect>(nullptr);
    else if (toolId == TpRectCrop::kId)
        tool = std::make_unique<TpRectCrop>(nullptr);
    else
        tool = std::make_unique<TpRectSelect>(nullptr);
    // Set before activate() so that a lookup by id during activation already finds the new tool.
    gTool = tool.get();
    ASSERT_TRUE(tool->activate());
}

void SelectionTest::gesture(const std::vector<float>& points) {
    TpSelectActionBase* action = tool->action();
    ASSERT_NE(action, nullptr);
    ASSERT_GE(points.size(), 2u);
    action->recordDown(points[0], points[1]);
    // For {5, 5, 20, 12, 25, 25} this drags to (20, 12) and (25, 25), and the up then repeats (25,
    // 25). Two values alone give a down and an up without a drag.
    for (size_t i = 2; i + 1 < points.size(); i += 2)
        action->recordDrag(points[i], points[i + 1]);
    action->recordUp(points[points.size() - 2], points.back());
}

std::vector<uint32_t> SelectionTest::canvasPixels() const {
    std::vector<uint32_t> all;
    Layer* layer = paint().getCurrentStack()->currentLayer;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            all.push_back(canvastest::stackPixel(layer, x, y));
    return all;
}

std::vector<std::vector<uint32_t>> SelectionTest::allLayerPixels() const {
    std::vector<std::vector<uint32_t>> layers;
    for (int32_t p = 1; p <= layerCount(); ++p) {
        std::vector<uint32_t> all;
        Layer* layer = layerAt(p);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                all.push_back(canvastest::stackPixel(layer, x, y));
        layers.push_back(std::move(all));
    }
    return layers;
}

void SelectionTest::paintBox(const ImageBox& box, uint32_t value) {
    canvastest::fillBox(paint().getCurrentStack()->currentLayer->colorImage.get(), box, value);
}

uint32_t SelectionTest::compositePixel(int32_t x, int32_t y) const {
    const ilImageRef composite = paint().renderStackImage(PaintManager::kCurrent, false);
    // Without a composite the result is 0, the same value as a cleared pixel.
    return composite ? canvastest::pixelAt(composite.get(), x, y) : 0u;
}

int32_t SelectionTest::layerCount() const {
    return paint().getLayerCount(PaintManager::kCurrent);
}

} // namespace selectiontest
