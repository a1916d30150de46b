// Moving, turning and scaling a text layer with the layer transform tool:
// the layer is drawn again from its text object, stays a text layer with
// the same text, and each gesture is one undo step that puts the text and
// the layer back.
#include "Application/Tools/Canvas/TpTransformLayerTool.h"

#include "CanvasToolsTestSupport.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpEditTextLayerCommand.h"
#include "Application/Actions/TpTransformTextCommand.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Shell/TpDrawImageText.h"
#include "Application/Tools/Canvas/TpTransformPuck.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/Base/Utility/ktUndoGroup.h"
#include "Components/Base/Utility/ktUndoManagerImpl.h"
#include "Components/PaintCore/Layers/LayerTextObj.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using canvastools::CanvasViewScope;
using canvastools::PictureScope;

namespace textlayertest {

constexpr float kPi = 3.14159265358979f;

// The middle of the current layer's pixels, canvas coordinates.
void layerMiddle(float& x, float& y) {
    PaintManager& paint = thePaintManager();
    int32_t bx = 0, by = 0, bw = 0, bh = 0;
    paint.getLayerBounds(&bx, &by, &bw, &bh, true, PaintManager::kCurrent, PaintManager::kCurrent,
                         false);
    x = float(bx) + float(bw) / 2.0f;
    y = float(by) + float(bh) / 2.0f;
}

void layerSize(int32_t& w, int32_t& h) {
    int32_t bx = 0, by = 0;
    thePaintManager().getLayerBounds(&bx, &by, &w, &h, true, PaintManager::kCurrent,
                                     PaintManager::kCurrent, false);
}

TpPenEvent textPenAt(float x, float y, float pressure) {
    currentStackToView(x, y);
    return TpPenEvent(x, y, pressure, 0u, TpPenEvent::Pen);
}

// A gesture between two canvas points started on the part of the puck
// `puckDx` view pixels right of its centre (55 the moving ring, 35 the
// turning ring, 10 the inner disc).
void textGesture(float fromX, float fromY, float toX, float toY, int puckDx) {
    TpSketchToolManager& tools = TpSketchToolManager::instance();
    const TpPenEvent start = textPenAt(fromX, fromY, 0.5f);
    tools.penMove.emit(
        TpPenEvent(start.pixelX() - float(puckDx), start.pixelY(), 0.0f, 0u, TpPenEvent::Pen));
    tools.penMove.emit(TpPenEvent(start.pixelX(), start.pixelY(), 0.0f, 0u, TpPenEvent::Pen));
    tools.penDown.emit(start);
    tools.penDrag.emit(textPenAt(toX, toY, 0.5f));
    tools.penUp.emit(textPenAt(toX, toY, 0.5f));
}

class TransformTextLayerTest : public testing::Test {
protected:
    void SetUp() override {
        tools().setCurrentTool(0);
        if (TpTransformPuck* puck = transformTool().puck())
            canvastools::puckAtThePen(*puck);
        undo = ktUndo::ManagerImpl::create();
        ktUndo::Manager::setInstance(undo);
        TpActionHooks& hooks = actionHooks();
        savedHooks = hooks;
        hooks.documentUndoManager = [] { return ktUndo::Manager::instance(); };
        hooks.setCurrentTextObject = [](LayerTextObj* text) {
            thePaintManager().setLayerTextObj(text, PaintManager::kCurrent);
        };
        hooks.placeCurrentTextLayer = [] { placeTextLayer(PaintManager::kCurrent); };
        hooks.rasterizeCurrentTextLayer = [] { rasterizeTextLayer(PaintManager::kCurrent); };
        addTextLayer();
    }
    void TearDown() override {
        if (tools().temporaryTool())
            tools().endTemporaryTool();
        tools().setCurrentTool(0);
        actionHooks() = savedHooks;
        ktUndo::Manager::setInstance(nullptr);
    }

    static TpSketchToolManager& tools() { return TpSketchToolManager::instance(); }
    static TpTransformLayerTool& transformTool() {
        return *dynamic_cast<TpTransformLayerTool*>(tools().findTool(TpTransformLayerTool::kId));
    }
    static LayerTextObj* layerText() {
        return thePaintManager().getLayerTextObj(PaintManager::kCurrent);
    }

    // "Hi" in black, its middle at (100, 100) of the canvas, drawn as the
    // program draws a new text layer.
    void addTextLayer() {
        char hi[] = "Hi";
        char* texts[1] = {hi};
        TextRunStyle style;
        style.size = 30.0f;
        style.color = ktColor(0, 0, 0, 1);
        const float middle[2] = {100.0f, 100.0f};
        ResourceRef<LayerTextObj> text(new LayerTextObj(texts, &style, 1, 1.0f, 1.0f, 0.0f, middle));
        int32_t w = 0, h = 0;
        ASSERT_TRUE(renderTextObject(text.get(), w, h, nullptr, nullptr));
        text->setPixelOffset(w, h);
        PaintManager& paint = thePaintManager();
        ASSERT_GE(paint.createTextLayer(text.get(), 0, 0), 0);
        placeTextLayer(PaintManager::kCurrent);
        rasterizeTextLayer(PaintManager::kCurrent);
        layerPosition = paint.getCurrentLayerIndex(PaintManager::kCurrent);
        ASSERT_TRUE(paint.isTextLayer(layerPosition, PaintManager::kCurrent));
        layerSize(width, height);
        ASSERT_GT(width, 10);
        ASSERT_GT(height, 10);
    }

    // The layer is a text layer still holding "Hi", placed as the text
    // object says: its middle at the text's position.
    void expectTextLayerAt(float x, float y, float scale, float degrees) {
        PaintManager& paint = thePaintManager();
        EXPECT_TRUE(paint.isTextLayer(paint.getCurrentLayerIndex(PaintManager::kCurrent),
                                      PaintManager::kCurrent));
        LayerTextObj* text = layerText();
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(text->runCount, 1);
        EXPECT_STREQ(text->getText(0), "Hi");
        EXPECT_NEAR(text->positionX, x, 0.01f);
        EXPECT_NEAR(text->positionY, y, 0.01f);
        float sx = 0, sy = 0;
        text->getScale(&sx, &sy);
        EXPECT_NEAR(sx, scale, 0.01f);
        EXPECT_NEAR(sy, scale, 0.01f);
        EXPECT_NEAR(text->getRotation() * 180.0f / kPi, degrees, 0.05f);
        float mx = 0, my = 0;
        layerMiddle(mx, my);
        EXPECT_NEAR(mx, x, 2.0f);
        EXPECT_NEAR(my, y, 2.0f);
    }

    int textSteps() {
        int steps = 0;
        for (int i = 0; i < undo->groupCount(false); ++i)
            if (ktUndo::Group* group = undo->groupAt(i);
                group && group->name() && std::strcmp(group->name(), "TransformTextCommand") == 0)
                ++steps;
        return steps;
    }

    PictureScope pictures;
    CanvasViewScope canvas{400, 300, 200, 200};
    ktUndo::Manager* undo = nullptr;
    TpActionHooks savedHooks;
    int32_t layerPosition = 0;
    int32_t width = 0, height = 0;
};

} // namespace textlayertest

using namespace textlayertest;

// The command hands the new or the old text object to the layer, places it
// and draws it again; the text and the text layer stay whatever it does.
TEST_F(TransformTextLayerTest, TheCommandPutsTheNewOrTheOldTextOnTheLayer) {
    struct Case {
        const char* what;
        float x, y, scale, degrees;
    };
    const Case cases[] = {
        {"a move", 130.0f, 80.0f, 1.0f, 0.0f},
        {"a quarter turn", 100.0f, 100.0f, 1.0f, 90.0f},
        {"twice the size", 100.0f, 100.0f, 2.0f, 0.0f},
        {"all three", 60.0f, 120.0f, 1.5f, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResourceRef<LayerTextObj> before(new LayerTextObj(*layerText()));
        ResourceRef<LayerTextObj> after(new LayerTextObj(*before.get()));
        const float at[2] = {c.x, c.y};
        after->setPosition(at);
        after->setScale(c.scale, c.scale);
        after->setRotation(c.degrees * kPi / 180.0f);
        ASSERT_TRUE(makeTransformTextCommand(before.get(), after.get()));
        expectTextLayerAt(c.x, c.y, c.scale, c.degrees);
        if (c.degrees == 90.0f) {
            int32_t w = 0, h = 0;
            layerSize(w, h);
            EXPECT_NEAR(w, height, 3) << "the turned text stands upright";
            EXPECT_NEAR(h, width, 3);
        }
        if (c.scale == 2.0f) {
            int32_t w = 0, h = 0;
            layerSize(w, h);
            EXPECT_NEAR(w, 2 * width, 4);
        }
        bool flagged = false;
        ASSERT_TRUE(undo->undoIt(&flagged));
        expectTextLayerAt(100.0f, 100.0f, 1.0f, 0.0f);
        ASSERT_TRUE(undo->doIt(&flagged));
        expectTextLayerAt(c.x, c.y, c.scale, c.degrees);
        ASSERT_TRUE(undo->undoIt(&flagged));
        expectTextLayerAt(100.0f, 100.0f, 1.0f, 0.0f);
    }
}

// Undone after another layer was made current, the command still acts on
// the text layer it was made for, and that layer becomes current again.
TEST_F(TransformTextLayerTest, AnUndoAfterAnotherLayerWasChosenActsOnTheTextLayer) {
    ResourceRef<LayerTextObj> before(new LayerTextObj(*layerText()));
    ResourceRef<LayerTextObj> after(new LayerTextObj(*before.get()));
    const float at[2] = {140.0f, 60.0f};
    after->setPosition(at);
    ASSERT_TRUE(makeTransformTextCommand(before.get(), after.get()));
    PaintManager& paint = thePaintManager();
    ASSERT_TRUE(paint.addEmptyLayer(PaintManager::kCurrent, false));
    const int32_t other = paint.getCurrentLayerIndex(PaintManager::kCurrent);
    ASSERT_NE(other, layerPosition);
    bool flagged = false;
    ASSERT_TRUE(undo->undoIt(&flagged));
    EXPECT_EQ(paint.getCurrentLayerIndex(PaintManager::kCurrent), layerPosition);
    expectTextLayerAt(100.0f, 100.0f, 1.0f, 0.0f);
    EXPECT_EQ(paint.getLayerTextObj(paint.getLayerHandle(other, PaintManager::kCurrent)), nullptr)
        << "the other layer got no text";
}

// The tool's three gestures on a text layer: each one rewrites the text
// object's placement, leaves one undo step and nothing to commit; the undo
// puts the text back, the redo does it again.
TEST_F(TransformTextLayerTest, EachGestureOfTheToolIsOneUndoableTextStep) {
    struct Case {
        const char* what;
        int puckDx;
        float fromX, fromY, toX, toY;
        float x, y, scale, degrees;
    };
    // 1.005 to the power 139 is 2.0.
    const Case cases[] = {
        {"a move from the outer ring", 55, 100, 100, 120, 90, 120, 90, 1, 0},
        {"a quarter turn from the middle ring", 35, 140, 100, 100, 140, 100, 100, 1, 90},
        {"a scale from the inner disc", 10, 100, 100, 239, 100, 100, 100, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        undo->clearAllGroups();
        tools().setCurrentTool(TpTransformLayerTool::kId);
        TpTransformLayerTool& t = transformTool();
        // Each gesture starts with the puck at the pen.
        ASSERT_NE(t.puck(), nullptr);
        canvastools::puckAtThePen(*t.puck());
        const int stepsBefore = textSteps();
        ASSERT_EQ(stepsBefore, 0);
        textGesture(c.fromX, c.fromY, c.toX, c.toY, c.puckDx);
        EXPECT_EQ(t.mode(), TpTransformLayerTool::None);
        EXPECT_FALSE(thePaintManager().isInProxy(PaintManager::kCurrent));
        expectTextLayerAt(c.x, c.y, c.scale, c.degrees);
        EXPECT_EQ(textSteps(), stepsBefore + 1);
        tools().setCurrentTool(0);
        EXPECT_EQ(textSteps(), stepsBefore + 1) << "nothing was left to commit";
        expectTextLayerAt(c.x, c.y, c.scale, c.degrees);
        bool flagged = false;
        ASSERT_TRUE(undo->undoIt(&flagged));
        expectTextLayerAt(100.0f, 100.0f, 1.0f, 0.0f);
        ASSERT_TRUE(undo->doIt(&flagged));
        expectTextLayerAt(c.x, c.y, c.scale, c.degrees);
        ASSERT_TRUE(undo->undoIt(&flagged));
        expectTextLayerAt(100.0f, 100.0f, 1.0f, 0.0f);
    }
}

namespace textlayertest {

// The view's pixels as the program keeps them: drawn whole once, then each
// time the paint core asks for a redraw only what the stack marked since
// the last paint is drawn again, at once, as a window with no input
// waiting does.
constexpr int32_t kViewWidth = 400, kViewHeight = 300;
std::vector<uint32_t> gShown;

void paintMarked(PaintHostView) {
    TpLayerStackView::renderThroughPaintManager(gShown.data(), kViewWidth, kViewHeight,
                                                thePaintManager().getCurrentStackHandle(), false);
}

std::vector<uint32_t> paintedWhole() {
    std::vector<uint32_t> whole(size_t(kViewWidth) * size_t(kViewHeight), 0u);
    TpLayerStackView::renderThroughPaintManager(whole.data(), kViewWidth, kViewHeight,
                                                thePaintManager().getCurrentStackHandle(), true);
    return whole;
}

int differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

} // namespace textlayertest

// The canvas sits inside a larger view, away from its corner. Whatever a
// gesture of the tool or a text edit does to a text layer, and whatever its
// undo and redo do, the view painted piece by piece as the paint core asks
// shows the same pixels as the view painted whole: the letters where the
// text now is and none left where it was.
TEST_F(TransformTextLayerTest, TheViewPaintedAsAskedShowsTheTextWhereItIs) {
    PaintManager& paint = thePaintManager();
    PaintHostCallbacks& host = paint.hostCallbacks();
    const PaintHostCallbacks savedHost = host;
    host.redrawViewNow = &paintMarked;
    // The view draws the stack, and each paint clears what it drew.
    paint.setStackDisplayMode(paint.getCurrentStackHandle(), true, true);
    canvas.controller.actualSize(false);
    ImageBox inView;
    paint.getCanvasBox(&inView, PaintManager::kCurrent);
    ASSERT_FALSE(inView.x == 0 && inView.y == 0) << "the canvas lies at the view's corner";

    auto gesture = [](int puckDx, float fromX, float fromY, float toX, float toY) {
        return [=] {
            tools().setCurrentTool(TpTransformLayerTool::kId);
            canvastools::puckAtThePen(*transformTool().puck());
            textGesture(fromX, fromY, toX, toY, puckDx);
            tools().setCurrentTool(0);
        };
    };
    auto edit = [&](const char* to) {
        return [=] {
            ResourceRef<LayerTextObj> before(new LayerTextObj(*layerText()));
            char word[16];
            std::snprintf(word, sizeof word, "%s", to);
            char* texts[1] = {word};
            ResourceRef<LayerTextObj> after(new LayerTextObj(texts, before->getRunStyle(0), 1, 1.0f,
                                                             1.0f, 0.0f, &before->positionX));
            int32_t w = 0, h = 0;
            ASSERT_TRUE(renderTextObject(after.get(), w, h, nullptr, nullptr));
            after->setPixelOffset(w, h);
            ASSERT_TRUE(editTextLayer(before.get(), after.get()));
        };
    };
    struct Case {
        const char* what;
        std::function<void()> step;
        float x, y, scale, degrees;
        const char* text;
    };
    const Case cases[] = {
        {"a move", gesture(55, 100, 100, 160, 70), 160, 70, 1, 0, "Hi"},
        {"a quarter turn", gesture(35, 140, 100, 100, 140), 100, 100, 1, 90, "Hi"},
        {"a scale", gesture(10, 100, 100, 239, 100), 100, 100, 2, 0, "Hi"},
        {"a longer text", edit("Hello there"), 100, 100, 1, 0, "Hello there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        undo->clearAllGroups();
        gShown = paintedWhole();
        const std::vector<uint32_t> first = gShown;
        c.step();
        const std::vector<uint32_t> changed = paintedWhole();
        EXPECT_GT(differing(changed, first), 50) << "the step changed the picture";
        EXPECT_EQ(differing(gShown, changed), 0) << "after the step";
        EXPECT_STREQ(layerText()->getText(0), c.text);
        float mx = 0, my = 0;
        layerMiddle(mx, my);
        EXPECT_NEAR(mx, c.x, 2.0f);
        EXPECT_NEAR(my, c.y, 2.0f);
        bool flagged = false;
        ASSERT_TRUE(undo->undoIt(&flagged));
        EXPECT_EQ(differing(gShown, first), 0) << "after the undo";
        ASSERT_TRUE(undo->doIt(&flagged));
        EXPECT_EQ(differing(gShown, changed), 0) << "after the redo";
        ASSERT_TRUE(undo->undoIt(&flagged));
        EXPECT_EQ(differing(gShown, first), 0) << "after the second undo";
        expectTextLayerAt(100.0f, 100.0f, 1.0f, 0.0f);
    }
    host = savedHost;
}
