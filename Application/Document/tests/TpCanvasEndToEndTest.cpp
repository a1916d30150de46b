// The canvas from a stroke in the paint core to the pixels of a window:
// the layer-stack view renders the stack and the window painter shows it,
// over OpenGL (headless: EGL) and over DIBs.
#include "CanvasTestSupport.h"

#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/Win32/TpWinCanvasPainter.h"
#include "Application/Shell/TpGLDriverCheck.h"
#include "Application/Shell/TpPaintHostCallbacks.h"

#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using canvastest::CanvasStack;

namespace {

// A plain platform window that shows a layer-stack view through a painter,
// as the canvas window does.
class TestCanvasWindow : public TpLayerStackView::Window {
public:
    // Every test registers the same class name again, so the result of the registration is not
    // looked at.
    TestCanvasWindow(int32_t w, int32_t h, bool gl) {
        WNDCLASSEXW wc{};
        wc.lpfnWndProc = &TestCanvasWindow::proc;
        wc.lpszClassName = u"CanvasEndToEnd";
        RegisterClassExW(&wc);
        hwnd = CreateWindowExW(0, u"CanvasEndToEnd", u"", WS_POPUP, 0, 0, w, h, nullptr, nullptr,
                               nullptr, nullptr);
        // Messages sent during CreateWindowExW find no pointer yet; proc tests for null and passes
        // them to the default procedure.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ShowWindow(hwnd, SW_SHOW);
        if (gl) {
            EXPECT_TRUE(painter.attachGL(hwnd));
        }
    }
    ~TestCanvasWindow() override {
        // The painter was attached to this window, so it lets go of it while the handle is still
        // valid.
        painter.detachGL();
        DestroyWindow(hwnd);
    }
    int32_t clientWidth() const override {
        RECT r{};
        GetClientRect(hwnd, &r);
        return r.right;
    }
    int32_t clientHeight() const override {
        RECT r{};
        GetClientRect(hwnd, &r);
        return r.bottom;
    }
    void invalidateViewBox(const ImageBox& box, bool updateNow) override {
        // View boxes count rows from the bottom and window rectangles from the top. In a window 48
        // high, a box at y = 33 with 6 rows becomes top 48 - 39 = 9 and bottom 48 - 33 = 15.
        const int32_t h = clientHeight();
        const RECT r{box.x, h - (box.y + box.ny), box.x + box.nx, h - box.y};
        InvalidateRect(hwnd, &r, FALSE);
        if (updateNow)
            UpdateWindow(hwnd);
    }
    static LRESULT proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<TestCanvasWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_PAINT && self && self->view) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            // The opposite flip of invalidateViewBox: a rectangle from 9 to 15 in a window 48 high
            // gives back y = 33 and 6 rows.
            const int32_t h = self->clientHeight();
            const RECT& r = ps.rcPaint;
            const ImageBox box(r.left, h - r.bottom, 0, r.right - r.left, r.bottom - r.top, 1);
            // A stroke presents once per sample: the boxes painted since
            // the test last cleared them, together.
            if (self->paintedBox.isEmpty())
                self->paintedBox = box;
            else
                self->paintedBox.unite(self->paintedBox, box);
            // The view builds the frame for the box and the painter puts it on the device context;
            // the result tells whether OpenGL did it, which the tests compare with their
            // parameter.
            self->usedGL = self->painter.paint(window, dc, self->view->paint(box));
            EndPaint(window, &ps);
            return 0;
        }
        // A paint that comes before the test has set the view also ends here.
        return DefWindowProcW(window, message, wParam, lParam);
    }
    // The window's pixels, bottom row first like the canvas.
    std::vector<uint32_t> pixels() const {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(platSnapshotWindow(hwnd, &px, &w, &h));
        // The snapshot has its top row first, so row 0 of the result is taken from row h - 1.
        std::vector<uint32_t> up(px.size());
        for (int y = 0; y < h; ++y)
            std::memcpy(&up[size_t(y) * w], &px[size_t(h - 1 - y) * w], size_t(w) * 4);
        return up;
    }

    HWND hwnd = nullptr;
    TpWinCanvasPainter painter;
    TpLayerStackView* view = nullptr;
    ImageBox paintedBox;
    bool usedGL = false;
};

class CanvasEndToEnd : public testing::TestWithParam<bool> {
protected:
    // The canvas is square so that a quarter turn about its centre covers the same pixels and
    // every one can be compared.
    static constexpr int32_t kW = 48, kH = 48;
    void SetUp() override {
        // The driver check is one shared instance, so its flag is reset before each test.
        TpGLDriverCheck::instance().crashedInDriver = false;
        canvasHooks() = TpCanvasHooks();
        // A static can be read by a lambda without a capture. It is assigned on a line of its own
        // because its initializer runs only once, while the parameter changes between tests.
        static bool rotate = false;
        rotate = GetParam();
        canvasHooks().canRotateCanvas = [] { return rotate; };
        canvas = std::make_unique<CanvasStack>(kW, kH);
        window = std::make_unique<TestCanvasWindow>(kW, kH, GetParam());
        window->view = canvas->view;
        // The view needs its window before the controller sets size and zoom, so that what these
        // repaint reaches the window.
        canvas->view->setWindow(window.get());
        controller = std::make_unique<TpSketchViewController>();
        controller->setLayerStackView(canvas->view);
        controller->setViewSize(kW, kH);
        controller->actualSize(true);
    }
    void TearDown() override {
        // The view belongs to the canvas and points to the window, so it is unhooked first. The
        // controller goes while both still exist, and the canvas goes last.
        canvas->view->setWindow(nullptr);
        controller.reset();
        window.reset();
        canvas.reset();
        canvasHooks() = TpCanvasHooks();
    }
    std::unique_ptr<CanvasStack> canvas;
    std::unique_ptr<TestCanvasWindow> window;
    std::unique_ptr<TpSketchViewController> controller;
};

TEST_P(CanvasEndToEnd, AStrokeShowsAsTheCompositeAtActualSize) {
    canvas->stroke(8, 10, 40, 30);
    std::vector<uint32_t> composite = canvas->composite();
    // Column 24 of row 20 is the middle of the stroke. The mask drops the top byte and leaves red
    // in bits 16 to 23.
    EXPECT_EQ(composite[size_t(20) * kW + 24] & 0xFFFFFF, 0xFF0000u) << "the stroke is red";
    EXPECT_EQ(window->usedGL, GetParam());
    EXPECT_EQ(window->pixels(), composite);
}

TEST_P(CanvasEndToEnd, ASecondStrokeChangesOnlyItsRectangle) {
    canvas->stroke(8, 10, 40, 10);
    const std::vector<uint32_t> before = window->pixels();
    // Drops the boxes gathered by the first stroke, so that the union below covers the second one
    // alone.
    window->paintedBox = ImageBox();
    canvas->stroke(20, 36, 28, 36, 2);
    const std::vector<uint32_t> after = window->pixels();
    // The paints presented small boxes around the second stroke only.
    const ImageBox box = window->paintedBox;
    // (Compositing for the comparison repaints the whole view.)
    EXPECT_EQ(after, canvas->composite());
    ASSERT_FALSE(box.isEmpty());
    // A quarter of the view is 576 pixels; a repaint of the whole view would be 2304 and fail
    // here.
    EXPECT_LT(box.nx * box.ny, kW * kH / 4);
    // The stroke runs along y = 36, and the box has to take in three rows to either side of it, 33
    // to 39.
    EXPECT_LE(box.y, 33);
    EXPECT_GE(box.y + box.ny, 39);
    // Each pixel that differs must lie in the painted union, whose far edges are exclusive.
    // Unchanged pixels inside it are allowed.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (after[size_t(y) * kW + x] != before[size_t(y) * kW + x]) {
                ASSERT_TRUE(x >= box.x && x < box.x + box.nx && y >= box.y && y < box.y + box.ny)
                    << x << "," << y;
            }
}

TEST_P(CanvasEndToEnd, AQuarterTurnTurnsTheCanvasOnlyWithOpenGL) {
    canvas->stroke(8, 10, 40, 10);
    // Taken before the turn, as the reference for both outcomes below.
    const std::vector<uint32_t> composite = canvas->composite();
    controller->rotateView(true, 90.0f);
    float zoom, rotation, cx, cy, ox, oy;
    controller->getViewTransform(zoom, rotation, cx, cy, ox, oy);
    const std::vector<uint32_t> shown = window->pixels();
    // The canRotateCanvas hook answers false here, so the request leaves the angle at zero and the
    // picture as it was.
    if (!GetParam()) {
        EXPECT_EQ(rotation, 0.0f) << "without OpenGL the view does not turn";
        EXPECT_EQ(shown, composite);
        return;
    }
    EXPECT_EQ(rotation, 90.0f);
    EXPECT_EQ(cx, kW / 2);
    // With c = 24 a canvas pixel (x, y) shows at column 47 - y and row x, so (8, 10) appears at
    // column 37, row 8. The extra -1 is there because a pixel spans y to y + 1, and after the turn
    // its far edge becomes the near one.
    const int c = kW / 2;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(shown[size_t(c + (x - c)) * kW + (c - (y - c) - 1)],
                      composite[size_t(y) * kW + x])
                << x << "," << y;
    // Another stroke on the turned view still shows where the composite
    // has it.
    canvas->stroke(30, 30, 40, 40, 2);
    // The composite keeps the canvas's own orientation however the view is turned, so the same
    // mapping holds as above.
    const std::vector<uint32_t> again = canvas->composite();
    const std::vector<uint32_t> turned = window->pixels();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(turned[size_t(c + (x - c)) * kW + (c - (y - c) - 1)],
                      again[size_t(y) * kW + x])
                << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Paths, CanvasEndToEnd, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& path) {
                             // The text becomes part of the test's name, so the two must differ
                             // and hold only letters, digits or underscores.
                             return path.param ? std::string("OpenGL") : std::string("Dib");
                         });

TEST(CanvasMemoryView, AMemoryBackedViewRendersTheStackWithoutAWindow) {
    CanvasStack canvas(32, 24);
    canvas.view->setMemorySize(32, 24);
    // Setting up the view may already have painted, so the test compares with this count and not
    // with zero.
    const int32_t before = canvas.view->paintCount();
    canvas.stroke(4, 4, 28, 20);
    EXPECT_GT(canvas.view->paintCount(), before) << "the paint core's redraw reached the view";
    const TpCanvasFrame& frame = canvas.view->paint(ImageBox());
    ASSERT_EQ(frame.width, 32);
    const std::vector<uint32_t> composite = canvas.composite();
    // One memcmp over 32 * 24 * 4 = 3072 bytes works only if the frame's rows are packed without
    // padding and run in the composite's order.
    EXPECT_EQ(std::memcmp(frame.canvas, composite.data(), composite.size() * 4), 0);
}

TEST(CanvasMemoryView, EntrySixtyFourAnswersTheControllersHold) {
    installCanvasPaintHostHooks();
    installPaintHostCallbacks();
    const PaintHostCallbacks& table = applicationPaintHostCallbacks();
    EXPECT_FALSE(table.areViewUpdatesHeld(nullptr)) << "no controller";
    {
        // The controller's lifetime is kept to this block, so it is gone before the hooks are
        // reset below.
        TpSketchViewController controller;
        EXPECT_FALSE(table.areViewUpdatesHeld(nullptr));
        controller.holdUpdates(true);
        EXPECT_TRUE(table.areViewUpdatesHeld(nullptr));
        controller.holdUpdates(false);
        EXPECT_FALSE(table.areViewUpdatesHeld(nullptr));
    }
    // The hooks are global; later tests must not find those installed here.
    paintHostHooks() = TpPaintHostHooks();
}

} // namespace
