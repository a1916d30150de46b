// The view shows what the selection operations and the view controller's
// canvas redraw changed, wherever the canvas lies in the view: the paint
// core redraws only what the stack marked, and the stack counts in its own
// coordinates, not in the view's pixels.
#include "SelectionTestSupport.h"

#include "Application/Selection/TpRectSelect.h"
#include "Application/Selection/TpSelect.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpAffineMatrix.h"
#include "Application/Actions/TpSelectActionBase.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Tools/Canvas/tests/CanvasToolsTestSupport.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/Base/Utility/ktUndoManagerImpl.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace selectionredraw {

constexpr int32_t kRedrawViewWidth = 400, kRedrawViewHeight = 300;
constexpr uint32_t kRedrawInk = 0xFF2050C0u;
constexpr uint32_t kRedrawOther = 0xFF10E010u;

// The view's pixels as the program keeps them: drawn whole once, then each
// time the paint core asks for a redraw only what the stack marked since
// the last paint is drawn again, as the canvas view does.
std::vector<uint32_t> gRedrawShown;
TpSelect* gRedrawTool = nullptr;

void paintMarked(PaintHostView) {
    TpLayerStackView::renderThroughPaintManager(gRedrawShown.data(), kRedrawViewWidth, kRedrawViewHeight,
                                                thePaintManager().getCurrentStackHandle(), false);
}

std::vector<uint32_t> paintedWhole() {
    std::vector<uint32_t> whole(size_t(kRedrawViewWidth) * size_t(kRedrawViewHeight), 0u);
    TpLayerStackView::renderThroughPaintManager(whole.data(), kRedrawViewWidth, kRedrawViewHeight,
                                                thePaintManager().getCurrentStackHandle(), true);
    return whole;
}

int redrawDiffering(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i];
    return n;
}

// The operations of the table reach into the fixture.
class SelectionViewRedrawTest : public testing::Test {
public:
    void SetUp() override {
        platSetAutoAnswerRules(nullptr);
        undo = ktUndo::ManagerImpl::create();
        ktUndo::Manager::setInstance(undo);
        TpActionHooks& hooks = actionHooks();
        savedHooks = hooks;
        hooks.documentUndoManager = [] { return ktUndo::Manager::instance(); };
        hooks.selectionTool = [](int32_t id) -> TpSelectionTool* {
            return gRedrawTool && gRedrawTool->id() == id ? gRedrawTool : nullptr;
        };
        TpSelect::setClipboard(&clipboard);
        PaintManager& paint = thePaintManager();
        PaintHostCallbacks& host = paint.hostCallbacks();
        host.redrawViewNow = &paintMarked;
        // The view draws the stack, and each paint clears what it marked.
        paint.setStackDisplayMode(paint.getCurrentStackHandle(), true, true);
    }
    void TearDown() override {
        if (tool && tool->action())
            (void)tool->deactivate();
        tool.reset();
        gRedrawTool = nullptr;
        TpSelect::setClipboard(nullptr);
        actionHooks() = savedHooks;
        ktUndo::Manager::setInstance(nullptr);
    }

    Layer* layer() const { return canvas.stack->currentLayer; }

    // A fresh rectangle selection tool over a layer with two boxes of ink,
    // one near the canvas's top left corner, one near its bottom right.
    void freshCanvas() {
        if (tool && tool->action())
            (void)tool->deactivate();
        undo->clearAllGroups();
        canvastest::fillBox(layer()->colorImage.get(), ImageBox(0, 0, 0, 200, 200, 1), 0u);
        canvastest::fillBox(layer()->colorImage.get(), ImageBox(8, 8, 0, 30, 24, 1), kRedrawInk);
        canvastest::fillBox(layer()->colorImage.get(), ImageBox(150, 160, 0, 30, 30, 1), kRedrawOther);
        thePaintManager().refreshCurrentStackFully();
        tool = std::make_unique<TpRectSelect>(nullptr);
        gRedrawTool = tool.get();
        ASSERT_TRUE(tool->activate());
    }

    // A rectangle drawn with the pen between two canvas points.
    void select(float x0, float y0, float x1, float y1) {
        TpSelectActionBase* action = tool->action();
        ASSERT_NE(action, nullptr);
        float ax = x0, ay = y0, bx = x1, by = y1;
        currentStackToView(ax, ay);
        currentStackToView(bx, by);
        action->recordDown(ax, ay);
        action->recordDrag((ax + bx) / 2.0f, ay);
        action->recordUp(bx, by);
    }

    canvastools::PictureScope pictures;
    canvastools::CanvasViewScope canvas{kRedrawViewWidth, kRedrawViewHeight, 200, 200};
    selectiontest::MemoryClipboard clipboard;
    std::unique_ptr<TpSelect> tool;
    ktUndo::Manager* undo = nullptr;
    TpActionHooks savedHooks;
};

} // namespace selectionredraw

using namespace selectionredraw;

// Wherever the canvas lies in the view (centred at actual size, zoomed in
// and scrolled, zoomed out), each selection operation and the controller's
// canvas redraw leave the view, painted piece by piece as the paint core
// asks, showing what the view painted whole shows: nothing stale where the
// pixels were, nothing missing where they went.
TEST_F(SelectionViewRedrawTest, TheViewPaintedAsAskedShowsWhatEachOperationDid) {
    struct View {
        const char* what;
        std::function<void(TpSketchViewController&)> place;
    };
    const View views[] = {
        {"centred at actual size", [](TpSketchViewController& c) { c.actualSize(false); }},
        {"zoomed in twice and scrolled",
         [](TpSketchViewController& c) { c.setView(2.0f, -60.0f, -40.0f, 0.0f, 0.0f, 0.0f); }},
        {"zoomed by a half and scrolled down",
         [](TpSketchViewController& c) { c.setView(1.5f, 20.0f, -30.0f, 0.0f, 0.0f, 0.0f); }},
    };
    struct Operation {
        const char* what;
        // Done before the view is painted whole.
        std::function<void(SelectionViewRedrawTest&)> before;
        // The operation whose redraw is checked.
        std::function<void(SelectionViewRedrawTest&)> step;
        bool changesThePicture;
    };
    auto none = [](SelectionViewRedrawTest&) {};
    auto lift = [](SelectionViewRedrawTest& t) { t.select(4, 4, 60, 50); };
    const Operation operations[] = {
        {"a rectangle lifted", none, lift, false},
        {"the lifted pixels moved",
         lift,
         [](SelectionViewRedrawTest& t) {
             t.tool->applyTransform(TpAffineMatrix::translation(90.0f, 70.0f));
         },
         true},
        {"the lifted pixels turned",
         lift,
         [](SelectionViewRedrawTest& t) {
             t.tool->applyTransform(TpAffineMatrix::rotationAbout(32.0f, 27.0f, 90.0f));
         },
         true},
        {"a picture pasted",
         [](SelectionViewRedrawTest& t) {
             ilImageRef pasted(new ilDKMemoryImg(ilSize(40, 30, 1, 4), DataType::UChar,
                                                 DimensionOrder::Interleaved));
             canvastest::fillBox(pasted.get(), ImageBox(0, 0, 0, 40, 30, 1), kRedrawOther);
             t.clipboard.toPaste = pasted;
         },
         [](SelectionViewRedrawTest& t) { t.tool->action()->recordPaste(); }, true},
        {"the canvas redrawn after a change it was not told of", none,
         [](SelectionViewRedrawTest& t) {
             canvastest::fillBox(t.layer()->colorImage.get(), ImageBox(2, 2, 0, 196, 196, 1),
                                 kRedrawInk);
             t.canvas.controller.redrawCanvas();
             // The view's next paint draws what the stack marked.
             paintMarked(nullptr);
         },
         true},
    };
    for (const View& v : views) {
        for (const Operation& op : operations) {
            SCOPED_TRACE(std::string(v.what) + ": " + op.what);
            ASSERT_NO_FATAL_FAILURE(freshCanvas());
            v.place(canvas.controller);
            float cornerX = 0.0f, cornerY = 0.0f;
            currentStackToView(cornerX, cornerY);
            ASSERT_FALSE(cornerX == 0.0f && cornerY == 0.0f) << "the canvas lies at the view's corner";
            gRedrawShown = paintedWhole();
            op.before(*this);
            // What the view shows before the operation is the picture before
            // it, whatever the preparation marked.
            gRedrawShown = paintedWhole();
            const std::vector<uint32_t> first = gRedrawShown;
            op.step(*this);
            const std::vector<uint32_t> changed = paintedWhole();
            if (op.changesThePicture) {
                EXPECT_GT(redrawDiffering(changed, first), 100) << "the operation changed the picture";
            }
            EXPECT_EQ(redrawDiffering(gRedrawShown, changed), 0) << "stale pixels in the view";
        }
    }
}
