/*
 * Exercises the canvas preview window and the sketch pad window as children of one visible popup
 * parent, against the real paint manager. The fixture hooks in a small view class, makes a
 * document stack with one layer and remembers the document's paint parameters. The tests then
 * create a preview, drive it through direct calls or Win32 messages, and read the outcome back
 * from the paint manager, the layer pixels or the current cursor. The paint manager, the host
 * hooks, the input factory and the cursor preference are shared by the whole process, so the
 * tear-down puts them back for the next test.
 */
#include "Application/Shell/Win32/TpWin32PaintCoreWindow.h"
#include "Application/Shell/Win32/TpWin32SimpleSketchWindow.h"

#include "Application/Shell/TpPaintCoreView.h"
#include "Application/Shell/TpPaintHostCallbacks.h"
#include "Application/Shell/Win32/TpInputDevice.h"
#include "Application/Shell/Win32/ViewerParms.h"
#include "Application/Shell/tests/PadTestSupport.h"
#include "Application/Shell/tests/ShellTestSupport.h"

#include "Components/Base/OS/Win32/ktDrawDib.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Brushes/BrushLibrary.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintParams.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/GL/Wgl.h"
#include "Components/Platform/Window/Cursors.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace ShellTestSupport;

namespace {

/// The canvas view the host makes for each stack: it keeps a copy of the
/// viewer parameters, composites the stack into their DIB and blits that
/// to the device context they name.
class PreviewView : public TpPaintCoreView {
public:
    // A null parms leaves the default-constructed parameters, so redrawNow() then depends on a
    // later setViewerParms() for a DIB.
    PreviewView(int32_t handle, ViewerParms* parms) : handle_(handle) {
        if (parms)
            parms_ = *parms;
        // Counts the views in existence, so that TearDown() can tell whether one was left behind.
        ++live;
    }
    ~PreviewView() override { --live; }
    void retain() override { ++count_; }
    void release() override {
        // The count starts at 0, not 1, so whoever receives the view has to retain it first. With
        // one retain, the matching release takes the count from 1 to 0 and deletes the view.
        if (--count_ <= 0)
            delete this;
    }
    void redrawNow() override {
        // Counted before the DIB is checked, so a redraw with nothing to draw into still shows up
        // in the tests' count.
        ++redraws;
        ktDrawDib* dib = parms_.displayDib;
        if (!dib || !dib->bits())
            return;
        // The stack is composited into the DIB's memory first and copied to the device afterwards.
        // Without a device context the DIB is still brought up to date and just the copy is left
        // out.
        thePaintManager().drawStackToBuffer(dib->bits(), dib->width(), dib->height(), handle_);
        if (parms_.deviceContext)
            dib->draw(parms_.deviceContext, 0, 0, dib->width(), dib->height());
    }
    void updateDisplay(bool) override {}
    void requestRedraw(int32_t) override {}
    void cancelRedraw() override {}
    ViewerParms* viewerParms() override { return &parms_; }
    void setViewerParms(ViewerParms* p) override {
        // viewerParms() hands out the address of parms_, so a caller may pass that same pointer
        // back; the second test skips copying the structure onto itself.
        if (p && p != &parms_)
            parms_ = *p;
    }
    ilImage* displayImage() override { return parms_.displayImage.get(); }
    int32_t stackHandle() const override { return handle_; }

    int32_t redraws = 0;
    static int32_t live;

private:
    int32_t handle_;
    int32_t count_ = 0;
    ViewerParms parms_;
};

int32_t PreviewView::live = 0;
// Plain pointers that own nothing. A view deletes itself on its last release and its entry stays
// here until TearDown() clears the list, so read an entry only while its stack lives.
std::vector<PreviewView*> gViews;

// Installed as the createLayerStackView hook. The view is handed over with a count of 0, and its
// address is noted so a test can look at its redraw count.
TpPaintCoreView* makeView(int32_t handle, ViewerParms* parms) {
    auto* view = new PreviewView(handle, parms);
    gViews.push_back(view);
    return view;
}

// The rotation callback reads this flag, so a test has to set it before it creates its window.
// SetUp() turns it off again.
bool gRotate = false;
bool canRotate() {
    return gRotate;
}

/// An ink input that starts (a pen under Windows Ink).
class StartingInk : public TpInputDevice {
public:
    using TpInputDevice::TpInputDevice;
    // Reports success without touching a device, which is enough for a pad to count its ink input
    // as running.
    bool start() override {
        active_ = true;
        return true;
    }
};

// Reads a region of one pixel and packs its four bytes with the first one lowest. The bytes 0, 0,
// 255, 255 become 0xFFFF0000, so with blue stored first the result reads as alpha, red, green,
// blue.
uint32_t pixelAt(ilImage* image, int32_t x, int32_t y) {
    uint8_t s[4] = {};
    image->readRegion(x, y, 0, 1, 1, 1, s, x, y, 0, 1, 1, 1, nullptr);
    return uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
}

// Finds the strongest alpha in a rectangle whose right and bottom edges are excluded. A result of
// 0 means nothing was painted there, and an empty rectangle gives 0 too.
uint32_t alphaMax(ilImage* image, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    uint32_t best = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            best = std::max(best, pixelAt(image, x, y) >> 24);
    return best;
}

// Gives each test a document stack that is current, a parent window for the previews and hooks
// that make PreviewView objects. The members hold what TearDown() needs to restore the earlier
// state.
class PaintCoreWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        installBrushLibrary();
        installPaintHostCallbacks();
        PaintManager& m = thePaintManager();
        // The tests write and compare pixels with blue in the first byte, as in the red fill of
        // the showImage test.
        m.bgrOrder = true;
        // Has to be in place before the first createStack() below, so that the stacks made from
        // here on can get their views from makeView().
        paintHostHooks().createLayerStackView = &makeView;
        TpWin32PaintCoreWindow::setCanRotateCanvas(&canRotate);
        gRotate = false;
        // The document's stack, current before any preview is made.
        document = m.createStack(nullptr);
        ASSERT_GE(document, 0);
        LayerStack* s = m.getStack(document);
        s->addLayer(nullptr, nullptr, false, false, 0, false, 0, PaintManager::kCurrent, true, 0, 0,
                    false);
        // A copy by value, because entering a sketch pad changes the manager's parameters in
        // place. TearDown() sets this copy again.
        documentParams = *m.getPaintParams();
        TpWin32Window::registerWindowClass(u"PreviewParent", nullptr, nullptr, nullptr, 0);
        ASSERT_TRUE(parent.create(u"PreviewParent", nullptr, nullptr, RECT{50, 50, 450, 350},
                                  WS_POPUP | WS_VISIBLE, 0, u""));
    }
    void TearDown() override {
        PaintManager& m = thePaintManager();
        // A test that stops at a failed assertion can leave a stroke open. It is ended, and the
        // busy state cleared, before the stacks are deleted.
        if (m.isStrokeActive())
            m.endStroke();
        m.clearBusy();
        ShellTest::TearDown();
        // The call returns the earlier setting, which goes back after the loop, so the deletions
        // run with undo suspended whatever a test had chosen.
        bool old = m.setUndoSuspended(true);
        // Walks all slots instead of deleting just the document, so stacks left by a test that
        // stopped early go as well.
        for (int32_t h = 0; h < PaintManager::kSlotCount; ++h)
            if (m.isValidStack(h))
                m.deleteStack(h);
        m.setUndoSuspended(old);
        m.setPaintParams(documentParams, true);
        gViews.clear();
        // With the stacks deleted, no view may remain. The counter is static, so a leaked view
        // would also make the following tests fail here.
        EXPECT_EQ(PreviewView::live, 0);
        paintHostHooks() = TpPaintHostHooks();
        TpWin32PaintCoreWindow::setCanRotateCanvas(nullptr);
        TpWin32SimpleSketchWindow::hooks() = TpSketchPadHooks();
        TpWin32InputFactory::set(TpWin32InputFactory());
        // The preference comes back as a reference, so this assignment changes the stored value.
        userPreferenceInt(u"Show Brush Cursor", 2) = 2;
    }
    // Builds a pen event for direct calls to the pad's handlers. Its x and y match the layer
    // coordinates that alphaMax() reads: a stroke at y 60 is looked for in rows 55 to 64.
    static TpPenEvent pen(float x, float y, float pressure) {
        return TpPenEvent(x, y, pressure, 0, TpPenEvent::Pen, 1.0f);
    }
    // The tests compare the returned handle with GetCursor(), which relies on the same name giving
    // the same handle on each load.
    static HCURSOR named(const char16_t* name) {
        return ktWinResourceManager::fromInstance()->loadCursor(name);
    }

    int32_t document = -1;
    PaintParams documentParams;
    TpWin32Window parent;
};

} // namespace

TEST(MapRange, ClampsAndMapsLinearly) {
    // The input's share of its range is applied to the output range: 0.5 of 0 to 1 gives 10 + 0.5
    // * 10 = 15. Inputs of -3 and 7 stop at the ends, 10 and 20.
    EXPECT_FLOAT_EQ(mapRange(0.5f, 0, 1, 10, 20), 15.0f);
    EXPECT_FLOAT_EQ(mapRange(-3, 0, 1, 10, 20), 10.0f);
    EXPECT_FLOAT_EQ(mapRange(7, 0, 1, 10, 20), 20.0f);
    EXPECT_FLOAT_EQ(mapRange(3, 2, 4, 0, 1), 0.5f);
    EXPECT_FLOAT_EQ(mapRange(0.25f, 0, 1, 1, 0), 0.75f) << "a reversed output range";
    // mapUnit() takes its input from 0 to 1. The two output ranges are the radius and opacity
    // ranges that the sketch pad test expects of the pad's pen.
    EXPECT_FLOAT_EQ(mapUnit(0, 1.1f, 1.4f), 1.1f);
    EXPECT_FLOAT_EQ(mapUnit(1, 1.1f, 1.4f), 1.4f);
    EXPECT_FLOAT_EQ(mapUnit(1, 0.05f, 0.4f), 0.4f);
    // An empty or reversed input range answers the low end.
    EXPECT_FLOAT_EQ(mapRange(5, 1, 1, 2, 3), 2.0f);
    // The input 5 lies above both ends of the reversed range 2 to 1, yet the answer is the low
    // output 2 and not 3.
    EXPECT_FLOAT_EQ(mapRange(5, 2, 1, 2, 3), 2.0f);
}

TEST_F(PaintCoreWindowTest, APreviewHasAStackOfItsOwnWithOneLayerAndADisplayOfItsSize) {
    PaintManager& m = thePaintManager();
    std::unique_ptr<TpWin32PaintCoreWindow> w(
        createPaintCoreWindow(10, 10, 120, 80, parent.getHwnd()));
    ASSERT_NE(w->getHwnd(), nullptr);
    WCHAR name[64] = {};
    GetClassNameW(w->getHwnd(), name, 64);
    EXPECT_EQ(std::u16string(name), u"TpWin32PaintCoreWindow");
    GetWindowTextW(w->getHwnd(), name, 64);
    EXPECT_EQ(std::u16string(name), u"TpWin32PaintCoreWindow");
    EXPECT_EQ(w->viewWidth(), 120);
    EXPECT_EQ(w->viewHeight(), 80);

    ASSERT_GE(w->stack(), 0);
    EXPECT_NE(w->stack(), document);
    EXPECT_EQ(w->previousStack(), document);
    // The preview needs a stack of its own but must not take the current place from the document,
    // or later painting would land in the preview.
    EXPECT_EQ(m.getCurrentStackHandle(), document) << "the document's stack stays current";
    EXPECT_EQ(m.getLayerCount(w->stack()), 1);
    EXPECT_TRUE(m.getStackHostDraws(w->stack()));
    EXPECT_TRUE(m.getStackClearsDirty(w->stack()));
    EXPECT_EQ(w->glContext(), nullptr) << "no rotation, no GL";

    RECT client;
    // The DIB and display image are checked against the real client area, not against the 120 by
    // 80 asked for, since a window's border can make the client smaller.
    GetClientRect(w->getHwnd(), &client);
    ASSERT_NE(w->displayDib(), nullptr);
    EXPECT_EQ(w->displayDib()->width(), client.right);
    EXPECT_EQ(w->displayDib()->height(), client.bottom);
    ViewerParms* parms = m.getViewerParms(w->stack());
    ASSERT_NE(parms, nullptr);
    EXPECT_EQ(parms->window, w->getHwnd());
    EXPECT_EQ(parms->displayDib, w->displayDib());
    EXPECT_EQ(parms->height, client.bottom);
    ASSERT_TRUE(parms->displayImage);
    EXPECT_EQ(parms->displayImage->getWidth(), client.right);
    EXPECT_EQ(parms->displayImage->getChannels(), 4);
    EXPECT_EQ(parms->reserved, 0);

    // A paint hands the view its box.
    ASSERT_FALSE(gViews.empty());
    // The newest view belongs to the preview, because the document's stack was made earlier, in
    // SetUp().
    PreviewView* view = gViews.back();
    int before = view->redraws;
    InvalidateRect(w->getHwnd(), nullptr, FALSE);
    // UpdateWindow() sends WM_PAINT straight away when part of the window is invalid, so the count
    // can be compared on the next line without pumping messages.
    UpdateWindow(w->getHwnd());
    EXPECT_EQ(view->redraws, before + 1);
    EXPECT_EQ(parms->deviceContext, nullptr) << "set for the paint only";

    // Gone, its stack goes and the document's is current.
    const int32_t own = w->stack();
    w.reset();
    EXPECT_FALSE(m.isValidStack(own));
    EXPECT_EQ(m.getCurrentStackHandle(), document);
}

TEST_F(PaintCoreWindowTest, TheViewBoxOfAClientRectangleCountsFromTheBottom) {
    ViewerParms parms;
    parms.height = 100;
    // The box's y is the height less the rectangle's bottom, 100 - 70 = 30. The width is 50 - 10 =
    // 40 and the height 70 - 20 = 50; neither depends on the flip.
    ImageBox box = parms.boxFromClientRect(10, 20, 50, 70);
    EXPECT_EQ(box.x, 10);
    EXPECT_EQ(box.y, 30);
    EXPECT_EQ(box.z, 0);
    EXPECT_EQ(box.nx, 40);
    EXPECT_EQ(box.ny, 50);
    EXPECT_EQ(box.nz, 1);
    // Copies share the display image, each holding a reference.
    ilImage* image =
        new ilMemoryImg(ilSize(4, 4, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    parms.displayImage = ilImageRef(image);
    {
        ViewerParms copy = parms;
        EXPECT_EQ(copy.displayImage.get(), image);
        // One reference belongs to parms and one to the copy. The inner block ends the copy's
        // life, so the count has to fall back to 1 after it.
        EXPECT_EQ(image->refCount, 2);
    }
    EXPECT_EQ(image->refCount, 1);
}

TEST_F(PaintCoreWindowTest, ShowImageScalesEachAxisAndCopyLayerWritesAtScaleOne) {
    PaintManager& m = thePaintManager();
    std::unique_ptr<TpWin32PaintCoreWindow> w(
        createPaintCoreWindow(10, 10, 200, 200, parent.getHwnd()));
    ASSERT_GE(w->stack(), 0);
    ilImageRef picture(
        new ilMemoryImg(ilSize(100, 50, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    // Opaque red with the bytes in blue, green, red, alpha order.
    uint8_t red[4] = {0, 0, 255, 255};
    picture->fillRegion(0, 0, 0, 100, 50, 1, red, nullptr, nullptr);
    w->showImage(picture.get());
    CanvasTransform* t = m.getStackTransform(w->stack());
    ASSERT_NE(t, nullptr);
    // The 100 by 50 picture is stretched to the 200 by 200 view without keeping its proportions:
    // 200 / 100 = 2 across and 200 / 50 = 4 down. The inverse checked below is 1 / 2.
    EXPECT_FLOAT_EQ(t->sx, 2.0f);
    EXPECT_FLOAT_EQ(t->sy, 4.0f);
    EXPECT_FLOAT_EQ(t->invSx, 0.5f) << "the transform was recomputed";
    ilImage* layer = m.getCurrentLayerImage(w->stack());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(pixelAt(layer, 10, 10), 0xFFFF0000u);
    EXPECT_EQ(m.getCurrentStackHandle(), document);

    ilImageRef out(
        new ilMemoryImg(ilSize(20, 10, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    w->copyLayerTo(out.get());
    // t still points at the stack's transform, so it shows that copyLayerTo() has replaced the
    // scales 2 and 4 by 1. Callers must not count on the scale of showImage() afterwards.
    EXPECT_FLOAT_EQ(t->sx, 1.0f);
    EXPECT_FLOAT_EQ(t->sy, 1.0f);
    EXPECT_EQ(pixelAt(out.get(), 0, 0), 0xFFFF0000u);
    // The last pixel of the 20 by 10 target; together with the first it shows that the copy
    // reaches both corners.
    EXPECT_EQ(pixelAt(out.get(), 19, 9), 0xFFFF0000u);

    w->clearLayer();
    layer = m.getCurrentLayerImage(w->stack());
    // Just the alpha is compared, because the colour bytes of a fully transparent pixel do not
    // matter.
    EXPECT_EQ(pixelAt(layer, 10, 10) >> 24, 0u);
}

TEST_F(PaintCoreWindowTest, ResizeViewFollowsTheClientSizeAndKeepsAtLeastOnePixel) {
    PaintManager& m = thePaintManager();
    std::unique_ptr<TpWin32PaintCoreWindow> w(
        createPaintCoreWindow(10, 10, 100, 60, parent.getHwnd()));
    ASSERT_GE(w->stack(), 0);
    ktDrawDib* first = w->displayDib();
    w->resizeView();
    // Comparing the pointers shows that the buffer was kept and not replaced by an equal one.
    EXPECT_EQ(w->displayDib(), first) << "the same size changes nothing";

    SetWindowPos(w->getHwnd(), nullptr, 0, 0, 150, 90, SWP_NOMOVE | SWP_NOZORDER);
    // Called explicitly after the size change, so the checks do not depend on when a size message
    // arrives.
    w->resizeView();
    RECT client;
    GetClientRect(w->getHwnd(), &client);
    ASSERT_NE(w->displayDib(), nullptr);
    EXPECT_EQ(w->displayDib()->width(), client.right);
    EXPECT_EQ(w->displayDib()->height(), client.bottom);
    // This pointer is read again after the next resize, so the viewer parameters have to be
    // updated in place.
    ViewerParms* parms = m.getViewerParms(w->stack());
    EXPECT_EQ(parms->displayDib, w->displayDib());
    EXPECT_EQ(parms->height, client.bottom);
    EXPECT_EQ(parms->displayImage->getWidth(), client.right);
    EXPECT_EQ(m.getStackDisplayImage(w->stack())->getWidth(), client.right);

    // A client of no height: a buffer one pixel high, the height as it is.
    SetWindowPos(w->getHwnd(), nullptr, 0, 0, 150, 2, SWP_NOMOVE | SWP_NOZORDER);
    w->resizeView();
    EXPECT_EQ(w->displayDib()->height(), 1);
    EXPECT_EQ(parms->displayImage->getHeight(), 1);
    // The true client height is kept here while the buffers are one pixel high, so code that uses
    // this height must cope with 0.
    EXPECT_EQ(parms->height, 0);
}

TEST_F(PaintCoreWindowTest, WithCanvasRotationThePreviewHasAGLContext) {
    // Set before the window is made, since the context is expected as soon as creation returns.
    gRotate = true;
    std::unique_ptr<TpWin32PaintCoreWindow> w(
        createPaintCoreWindow(10, 10, 64, 48, parent.getHwnd()));
    ASSERT_NE(w->glContext(), nullptr);
    // Creation leaves the new context current on this thread; closing below has to both drop it
    // and leave no context current.
    EXPECT_EQ(wglGetCurrentContext(), w->glContext());
    HDC dc = GetDC(w->getHwnd());
    EXPECT_GT(GetPixelFormat(dc), 0);
    ReleaseDC(w->getHwnd(), dc);
    // Closed by a direct call while the object lives on, so the destructor later runs on a preview
    // whose context is already gone.
    EXPECT_TRUE(w->onClose());
    EXPECT_EQ(w->glContext(), nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
}

namespace {

/// A preview whose window already carries another pixel format, so the
/// program's cannot be set.
class PreFormatted : public TpWin32PaintCoreWindow {
public:
    PreFormatted() : TpWin32PaintCoreWindow(64, 48) {}
    // Runs while create() is still working. The foreign format has to be set before the base
    // set-up, because Windows lets a window's pixel format be set just once.
    void onCreated() override {
        HDC dc = GetDC(hwnd_);
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 8;
        pfd.cDepthBits = 24;
        int program = ChoosePixelFormat(dc, &pfd);
        // Picks an index other than the one chosen for these flags: if the choice is 1 it sets 2,
        // and if the choice is 5 it sets 1. Setting the chosen format itself could let the later
        // call succeed.
        SetPixelFormat(dc, program == 1 ? 2 : 1, &pfd);
        ReleaseDC(hwnd_, dc);
        TpWin32PaintCoreWindow::onCreated();
    }
};

} // namespace

TEST_F(PaintCoreWindowTest, APixelFormatFailureLeavesThePreviewWithoutGLAndTheProgramRunning) {
    gRotate = true;
    TpWin32Window::registerWindowClass(u"PreFormatted", nullptr, nullptr, nullptr, 0);
    PreFormatted w;
    // The capture begins before create(), because onCreated() and its failure message run inside
    // that call.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(w.create(u"PreFormatted", parent.getHwnd(), nullptr, RECT{0, 0, 64, 48},
                         WS_CHILD | WS_VISIBLE, 0, u""));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("SetPixelFormat failed"), std::string::npos);
    EXPECT_EQ(w.glContext(), nullptr);
    EXPECT_GE(w.stack(), 0) << "the set-up went on";
    MSG msg;
    // Looks for WM_QUIT without removing it. A failed pixel format must cost the preview its GL
    // context, not end the program's message loop.
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "no quit message";
}

TEST_F(PaintCoreWindowTest, TheSketchPadDrawsWithItsPenAndRestoresEverythingOnLeave) {
    PaintManager& m = thePaintManager();
    // Copied by value and given ranges unlike the pad's own, such as radius 5 to 9 against 1.1 to
    // 1.4, so the checks can tell restored parameters from the pen's.
    PaintParams before = *m.getPaintParams();
    before.color = ktColor(0.2f, 0.6f, 0.9f, 1.0f);
    before.radiusMin = 5;
    before.radiusMax = 9;
    before.opacityMin = 0.5f;
    before.opacityMax = 0.7f;
    m.setPaintParams(before, true);
    std::unique_ptr<TpWin32SimpleSketchWindow> pad(
        createSimpleSketchWindow(10, 10, 272, 132, parent.getHwnd()));
    ASSERT_GE(pad->stack(), 0);

    // Entering saves the current parameters, makes the pad's stack current, takes the keyboard
    // focus and loads the black pen. The checks below cover each of these.
    pad->onMouseEnter();
    EXPECT_EQ(m.getCurrentStackHandle(), pad->stack());
    EXPECT_EQ(GetFocus(), pad->getHwnd());
    const PaintParams* p = m.getPaintParams();
    EXPECT_FLOAT_EQ(p->radiusMin, 1.1f);
    EXPECT_FLOAT_EQ(p->radiusMax, 1.4f);
    EXPECT_FLOAT_EQ(p->opacityMin, 0.05f);
    EXPECT_FLOAT_EQ(p->opacityMax, 0.4f);
    EXPECT_EQ(p->color, ktColor(0, 0, 0, 1));
    ASSERT_NE(pad->savedPaintParams(), nullptr);
    EXPECT_FALSE(pad->savedPaintParams()->colorDiffers(before));

    // Pressure 0 draws lighter than pressure 1.
    pad->onPenDown(pen(20, 60, 0));
    EXPECT_TRUE(m.isStrokeActive());
    EXPECT_TRUE(m.isBusy());
    for (int i = 0; i < 30; ++i)
        pad->onPenDrag(pen(20.0f + i, 60, 0));
    pad->onPenUp(pen(50, 60, 0));
    EXPECT_FALSE(m.isStrokeActive());
    EXPECT_FALSE(m.isBusy());
    // The second stroke lies 40 rows from the first, so the two measured boxes, rows 55 to 64 and
    // 95 to 104, do not overlap.
    pad->onPenDown(pen(20, 100, 1));
    for (int i = 0; i < 30; ++i)
        pad->onPenDrag(pen(20.0f + i, 100, 1));
    pad->onPenUp(pen(50, 100, 1));
    ilImage* layer = m.getCurrentLayerImage(pad->stack());
    // Columns 25 to 44 lie inside the stroke, which runs from 20 to 50, so the ends do not affect
    // the comparison.
    const uint32_t light = alphaMax(layer, 25, 55, 45, 65);
    const uint32_t dark = alphaMax(layer, 25, 95, 45, 105);
    EXPECT_GT(light, 0u);
    EXPECT_GT(dark, light);
    // The rectangle covers the coordinates of both strokes, so paint sent to the wrong stack would
    // be found here.
    EXPECT_EQ(alphaMax(m.getCurrentLayerImage(document), 0, 0, 60, 110), 0u)
        << "the document's layer is untouched";

    // The eraser end: the erasing set-up (the brush's own erasing comes
    // with the program's built-in erasing record) paints no colour.
    pad->onEraserActive();
    EXPECT_TRUE(pad->eraserMode());
    EXPECT_EQ(m.getPaintParams()->color, ktColor(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(m.getPaintParams()->radiusMin, 1.1f) << "the pen's ranges stay";
    pad->onEraserInactive();
    EXPECT_FALSE(pad->eraserMode());
    EXPECT_EQ(m.getPaintParams()->color, ktColor(0, 0, 0, 1));

    // Leaving brings back the document's stack and parameters.
    pad->onMouseLeave();
    // The order matters to callers: after the leave, the document is current again and its
    // parameters are back, ready for the next stroke on the canvas.
    EXPECT_EQ(m.getCurrentStackHandle(), document);
    p = m.getPaintParams();
    EXPECT_FALSE(p->colorDiffers(before));
    EXPECT_FALSE(p->shapeDiffers(before));
    EXPECT_FLOAT_EQ(p->opacityMin, 0.5f);
    EXPECT_FLOAT_EQ(p->opacityMax, 0.7f);
    // The saved copy exists from entry to leave; a null pointer means there is nothing left to
    // restore.
    EXPECT_EQ(pad->savedPaintParams(), nullptr);
}

TEST_F(PaintCoreWindowTest, TheEraserEndTurnedWhileHoveringStaysOnTheNextEntry) {
    PaintManager& m = thePaintManager();
    std::unique_ptr<TpWin32SimpleSketchWindow> pad(
        createSimpleSketchWindow(10, 10, 100, 60, parent.getHwnd()));
    pad->onMouseEnter();
    pad->onEraserActive();
    pad->onMouseLeave();
    pad->onMouseEnter();
    // Leaving restores the document's parameters but keeps the eraser mode, so the second entry
    // loads the transparent colour instead of the black pen.
    EXPECT_EQ(m.getPaintParams()->color, ktColor(0, 0, 0, 0));
    pad->onMouseLeave();
}

TEST_F(PaintCoreWindowTest, DisabledDrawingPaintsNothingAndShowsTheNotHereCursor) {
    PaintManager& m = thePaintManager();
    std::unique_ptr<TpWin32SimpleSketchWindow> pad(
        createSimpleSketchWindow(10, 10, 100, 60, parent.getHwnd()));
    pad->setDrawingEnabled(false);
    pad->onMouseEnter();
    EXPECT_EQ(GetCursor(), named(u"dont.cur"));
    pad->onPenDown(pen(20, 30, 1));
    EXPECT_FALSE(m.isStrokeActive());
    // No stroke was started, so the drag and the release must cope with having nothing to continue
    // or end.
    pad->onPenDrag(pen(30, 30, 1));
    pad->onPenUp(pen(30, 30, 1));
    EXPECT_EQ(alphaMax(m.getCurrentLayerImage(pad->stack()), 0, 0, 60, 50), 0u);
    pad->onMouseLeave();
}

TEST_F(PaintCoreWindowTest, TheCursorFollowsThePreferenceAndTheInkInput) {
    // A reference to the stored preference: each assignment to show below is what the next
    // updateCursor() reads. The 2 is the default passed along with the name.
    int32_t& show = userPreferenceInt(u"Show Brush Cursor", 2);
    ASSERT_NE(named(u"brush.cur"), nullptr);
    ASSERT_NE(named(u"empty.cur"), nullptr);
    // If the two names gave the same handle, the cursor comparisons below would prove nothing.
    ASSERT_NE(named(u"brush.cur"), named(u"empty.cur"));

    // Without ink input (the Wintab path) the brush shows at 2.
    show = 2;
    std::unique_ptr<TpWin32SimpleSketchWindow> plain(
        createSimpleSketchWindow(10, 10, 100, 60, parent.getHwnd()));
    EXPECT_FALSE(plain->inkActive());
    // No updateCursor() call comes before this check, so creating the pad has already set the
    // cursor.
    EXPECT_EQ(GetCursor(), named(u"brush.cur"));
    show = 0;
    plain->updateCursor();
    EXPECT_EQ(GetCursor(), named(u"empty.cur"));
    show = 1;
    plain->updateCursor();
    EXPECT_EQ(GetCursor(), named(u"brush.cur"));

    // With ink input running, 2 hides it and 1 still shows it.
    TpWin32InputFactory factory;
    factory.ink = [](TpWin32Window& w) -> std::unique_ptr<TpInputDevice> {
        return std::make_unique<StartingInk>(&w);
    };
    // The factory has to be replaced before the second pad is created, because the pad obtains its
    // input device while it is being made.
    TpWin32InputFactory::set(factory);
    show = 2;
    std::unique_ptr<TpWin32SimpleSketchWindow> inked(
        createSimpleSketchWindow(120, 10, 100, 60, parent.getHwnd()));
    EXPECT_TRUE(inked->inkActive());
    EXPECT_EQ(GetCursor(), named(u"empty.cur"));
    show = 1;
    inked->updateCursor();
    EXPECT_EQ(GetCursor(), named(u"brush.cur"));
}

TEST_F(PaintCoreWindowTest, TheProgramsBrushesAndControllerAreAskedThroughTheHooks) {
    // The lambdas below capture nothing, so what they use has to have static storage. The list
    // would survive a repeated run of the test, hence the clear.
    static std::vector<std::string> calls;
    calls.clear();
    static int controller = 7;
    TpSketchPadHooks& h = TpWin32SimpleSketchWindow::hooks();
    h.currentController = []() -> void* { return &controller; };
    h.restoreControllerBrush = [](void* c) {
        // The question mark records that a pointer other than the current controller arrived,
        // which then fails the comparison at the end.
        calls.push_back(c == &controller ? "restore" : "restore?");
    };
    h.useBuiltInBrush = [](bool erasing) { calls.push_back(erasing ? "eraser" : "pen"); };
    std::unique_ptr<TpWin32SimpleSketchWindow> pad(
        createSimpleSketchWindow(10, 10, 100, 60, parent.getHwnd()));
    pad->onMouseEnter();
    pad->onEraserActive();
    pad->onEraserInactive();
    pad->onMouseLeave();
    // Entering asks for the pen, turning the pen over and back asks for the eraser and the pen
    // again, and leaving gives the brush back to the controller.
    EXPECT_EQ(calls, (std::vector<std::string>{"pen", "eraser", "pen", "restore"}));
}

TEST_F(PaintCoreWindowTest, WhenEverySlotIsTakenThePreviewShowsNothing) {
    PaintManager& m = thePaintManager();
    bool old = m.setUndoSuspended(true);
    std::vector<int32_t> filled;
    // Takes stacks until createStack() answers a negative handle, which means that no slot is
    // free. The handles are kept so that these stacks can be deleted at the end.
    for (int32_t h; (h = m.createStack(nullptr)) >= 0;)
        filled.push_back(h);
    // Makes the document current again after the filling, so the check after the pad is gone has a
    // known starting point.
    m.setCurrentStack(document);
    std::unique_ptr<TpWin32SimpleSketchWindow> pad(
        createSimpleSketchWindow(10, 10, 100, 60, parent.getHwnd()));
    EXPECT_EQ(pad->stack(), -1);
    ASSERT_NE(pad->getHwnd(), nullptr);
    // The window exists without a stack, so painting, showing a null image, clearing, resizing and
    // destroying all have to do without one.
    UpdateWindow(pad->getHwnd());
    pad->showImage(nullptr);
    pad->clearLayer();
    pad->resizeView();
    pad.reset();
    EXPECT_EQ(m.getCurrentStackHandle(), document);
    for (int32_t h : filled)
        m.deleteStack(h);
    m.setUndoSuspended(old);
}

TEST_F(PaintCoreWindowTest, APaintShowsThePadsStrokesThroughItsView) {
    std::unique_ptr<TpWin32SimpleSketchWindow> pad(
        createSimpleSketchWindow(10, 10, 120, 80, parent.getHwnd()));
    ASSERT_GE(pad->stack(), 0);
    const padtest::BandPixels pixels = padtest::drawBandAndRead(*pad);
    EXPECT_EQ(pixels.paper, RGB(255, 255, 255));
    // Full white is 255, so a red value below 200 means visible paint on the paper. Equal red and
    // blue on the next line rule out a tint towards either.
    EXPECT_LT(GetRValue(pixels.band), 200) << std::hex << pixels.band;
    EXPECT_EQ(GetRValue(pixels.band), GetBValue(pixels.band)) << "black paint: grey on white";
}
