/*
 * Creates a writing pad window through the paint manager and checks that a TpLayerStackView
 * displays it, that a band drawn in it appears in grey on white paper, and that a resize hands the
 * view a new display image. The fixture swaps in the program's paint callbacks and hooks, makes a
 * document stack and opens a parent window for the pad. These are changes to the one shared paint
 * manager, so TearDown has to undo them for later tests.
 */
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Shell/TpPaintHostCallbacks.h"
#include "Application/Shell/Win32/TpWin32PaintCoreWindow.h"
#include "Application/Shell/Win32/TpWin32SimpleSketchWindow.h"
#include "Application/Shell/Win32/TpWin32Window.h"
#include "Application/Shell/Win32/ViewerParms.h"
#include "Application/Shell/tests/PadTestSupport.h"

#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The program's paint-core host and canvas views, with a document stack
// current, as the program has them when a dialog shows a writing pad.
class PreviewViewTest : public testing::Test {
protected:
    void SetUp() override {
        // GoogleTest still runs TearDown after a skip here, so TearDown repeats this check and
        // leaves alone what was never set up.
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "checked headless";
        platSetProgramFileName(KT_PROGRAM_FILE);
        PaintManager& m = thePaintManager();
        // Copied before the install calls below overwrite it; TearDown writes this copy back.
        previousHost_ = m.hostCallbacks();
        installBrushLibrary();
        installPaintHostCallbacks();
        installCanvasPaintHostHooks();
        previousBgr_ = m.bgrOrder;
        m.bgrOrder = true;
        document_ = m.createStack(nullptr);
        ASSERT_GE(document_, 0);
        m.getStack(document_)->addLayer(nullptr, nullptr, false, false, 0, false, 0,
                                        PaintManager::kCurrent, true, 0, 0, false);
        TpWin32Window::registerWindowClass(u"PreviewViewParent", nullptr, nullptr, nullptr, 0);
        ASSERT_TRUE(parent_.create(u"PreviewViewParent", nullptr, nullptr, RECT{50, 50, 450, 350},
                                   WS_POPUP | WS_VISIBLE, 0, u""));
    }
    void TearDown() override {
        if (std::string(platWindowBackendName()) != "headless")
            return;
        PaintManager& m = thePaintManager();
        // A test that stops halfway can leave a stroke open, so it is ended before the stacks are
        // deleted.
        if (m.isStrokeActive())
            m.endStroke();
        m.clearBusy();
        DestroyWindow(parent_.getHwnd());
        const bool old = m.setUndoSuspended(true);
        // Walks every slot instead of deleting only document_, so stacks left behind by a failed
        // test go too.
        for (int32_t h = 0; h < PaintManager::kSlotCount; ++h)
            if (m.isValidStack(h))
                m.deleteStack(h);
        m.setUndoSuspended(old);
        m.bgrOrder = previousBgr_;
        paintHostHooks() = TpPaintHostHooks();
        m.hostCallbacks() = previousHost_;
        platSetProgramFileName(nullptr);
    }
    TpWin32Window parent_;
    int32_t document_ = -1;

private:
    PaintHostCallbacks previousHost_;
    bool previousBgr_ = false;
};

} // namespace

TEST_F(PreviewViewTest, TheWritingPadShowsItsStrokesThroughTheProgramsView) {
    std::unique_ptr<TpWin32SimpleSketchWindow> pad(
        createSimpleSketchWindow(10, 10, 120, 80, parent_.getHwnd()));
    ASSERT_GE(pad->stack(), 0);
    PaintManager& m = thePaintManager();
    TpLayerStackView* view = TpLayerStackView::fromHostView(m.getStackViewId(pad->stack()));
    ASSERT_NE(view, nullptr) << "the program's view, not a stand-in";
    // The view keeps the pad's parameters beyond the pad's set-up.
    ViewerParms* parms = m.getViewerParms(pad->stack());
    ASSERT_NE(parms, nullptr);
    EXPECT_EQ(parms->window, pad->getHwnd());
    ASSERT_NE(view->displayImage(), nullptr);
    EXPECT_EQ(view->displayImage(), parms->displayImage.get());

    const padtest::BandPixels pixels = padtest::drawBandAndRead(*pad);
    // Drawing in the pad must leave the document, not the pad's stack, as the current one.
    EXPECT_EQ(m.getCurrentStackHandle(), document_);
    EXPECT_EQ(pixels.paper, RGB(255, 255, 255));
    // The paper must be exactly white, but the band only has to be clearly darker, so its exact
    // shade may vary.
    EXPECT_LT(GetRValue(pixels.band), 200) << std::hex << pixels.band;
    EXPECT_EQ(GetRValue(pixels.band), GetBValue(pixels.band)) << "black paint: grey on white";

    // A resize gives the view the pad's new display.
    SetWindowPos(pad->getHwnd(), nullptr, 0, 0, 160, 100, SWP_NOMOVE | SWP_NOZORDER);
    // The parameters are fetched again after the resize, and the view must show the image they
    // hold now.
    pad->resizeView();
    parms = m.getViewerParms(pad->stack());
    ASSERT_NE(parms, nullptr);
    EXPECT_EQ(view->displayImage(), parms->displayImage.get());
    RECT client;
    GetClientRect(pad->getHwnd(), &client);
    // Compared with the client area, not with the 160 asked for, because a border would make the
    // client area narrower.
    EXPECT_EQ(view->displayImage()->getWidth(), client.right - client.left);
}
