// The canvas window inside the main window, driven by the pointer as a user
// drives it: a drag paints a stroke that the window shows, a resize keeps
// the canvas, the scroll bars move the view. Headless the pointer is
// injected; on X11 (this file is also built into the X11 tests) the X
// server makes it (XTest). Both paths: OpenGL and DIBs.
#include "CanvasTestSupport.h"
#include "Application/Input/TpInputDevices.h"

#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWin32SketchWindow.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Shell/TpGLDriverCheck.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/ScrollBars.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using canvastest::CanvasStack;

namespace {

bool onX11() {
    return std::strcmp(platWindowBackendName(), "x11") == 0;
}

// Red as the stroke shows it (its rounding differs a little by path).
bool red(uint32_t p) {
    return ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 40 && (p & 0xFF) < 40;
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        platSyncDisplay();
        MSG msg;
        for (int n = 0; n < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
            if (msg.message == WM_QUIT)
                break;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

void pointerTo(int x, int y) {
    if (onX11())
        platX11FakeMotion(x, y);
    else
        platInjectMouseMove(x, y);
    settle();
}

void leftButton(bool down, int x, int y) {
    if (onX11())
        platX11FakeButton(1, down);
    else
        platInjectMouseButton(1, down, x, y);
    settle();
}

// A drawing tool of the test: the pen signals of the tool manager paint a
// red stroke through the paint manager, as the brush does.
class StrokeTool {
public:
    explicit StrokeTool(PaintManager& manager) : manager_(manager) {
        TpSketchToolManager& tools = TpSketchToolManager::instance();
        ktRTB::connect(tools.penDown, ktRTB::makeFunction(this, &StrokeTool::down), tracking_);
        ktRTB::connect(tools.penDrag, ktRTB::makeFunction(this, &StrokeTool::drag), tracking_);
        ktRTB::connect(tools.penUp, ktRTB::makeFunction(this, &StrokeTool::up), tracking_);
    }
    void down(const TpPenEvent& e) {
        ++downs;
        manager_.beginStroke();
        manager_.addStrokePoint(e.pixelX(), e.pixelY(), 3, 1, 1, 0);
    }
    void drag(const TpPenEvent& e) {
        ++drags;
        manager_.addStrokePoint(e.pixelX(), e.pixelY(), 3, 1, 1, 0);
    }
    void up(const TpPenEvent&) {
        ++ups;
        manager_.endStroke();
    }
    int downs = 0, drags = 0, ups = 0;

private:
    PaintManager& manager_;
    ktRTB::Signal tracking_;
};

class SketchView : public testing::TestWithParam<bool> {
protected:
    static constexpr int32_t kCanvasW = 120, kCanvasH = 90;
    void SetUp() override {
        TpGLDriverCheck::instance().crashedInDriver = false;
        canvasHooks() = TpCanvasHooks();
        static bool rotate = false;
        rotate = GetParam();
        canvasHooks().canRotateCanvas = [] { return rotate; };
        // The canvas window takes the program's mouse manager.
        installInputDevices();
        if (onX11())
            platX11FakeMotion(1270, 1010);
        canvas = std::make_unique<CanvasStack>(kCanvasW, kCanvasH);
        frame = std::make_unique<TpWin32SketchWindow>();
        ASSERT_TRUE(frame->build(100, 100, 200, 160));
        controller = std::make_unique<TpWinSketchViewController>();
        ASSERT_TRUE(controller->buildWindow(frame->getHwnd()));
        tool = std::make_unique<StrokeTool>(canvas->manager);
        controller->actualSize(true);
        settle();
    }
    void TearDown() override {
        ReleaseCapture();
        tool.reset();
        controller.reset();
        frame.reset();
        settle();
        TpWin32InputFactory::set(TpWin32InputFactory());
        canvas.reset();
        canvasHooks() = TpCanvasHooks();
    }
    HWND view() const { return controller->window()->getHwnd(); }
    // The canvas window's pixels, top row first, as 0xRRGGBB.
    std::vector<uint32_t> shown(int& w, int& h) const {
        std::vector<uint32_t> px;
        EXPECT_TRUE(platSnapshotWindow(view(), &px, &w, &h));
        for (uint32_t& p : px)
            p &= 0xFFFFFF;
        return px;
    }
    int redCount() const {
        int w = 0, h = 0, n = 0;
        for (uint32_t p : shown(w, h))
            n += red(p);
        return n;
    }
    // The leftmost column that shows red, or -1.
    int firstRedColumn() const {
        int w = 0, h = 0;
        const std::vector<uint32_t> px = shown(w, h);
        int best = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (red(px[size_t(y) * w + x]) && (best < 0 || x < best))
                    best = x;
        return best;
    }
    // A drag from one client point to another, in steps.
    void drag(POINT from, POINT to) {
        ClientToScreen(view(), &from);
        ClientToScreen(view(), &to);
        pointerTo(from.x, from.y);
        leftButton(true, from.x, from.y);
        for (int i = 1; i <= 8; ++i)
            pointerTo(from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8);
        leftButton(false, to.x, to.y);
    }

    std::unique_ptr<CanvasStack> canvas;
    std::unique_ptr<TpWin32SketchWindow> frame;
    std::unique_ptr<TpWinSketchViewController> controller;
    std::unique_ptr<StrokeTool> tool;
};

TEST_P(SketchView, TheWindowFillsTheMainWindowAndShowsTheCurrentStacksView) {
    RECT client{};
    GetClientRect(frame->getHwnd(), &client);
    EXPECT_EQ(controller->window()->clientWidth(), client.right);
    EXPECT_EQ(controller->window()->clientHeight(), client.bottom);
    EXPECT_EQ(controller->viewWidth(), client.right);
    EXPECT_EQ(canvas->view->window(), controller->window());
    EXPECT_EQ(controller->window()->view(), canvas->view);
    EXPECT_EQ(controller->window()->painter().hasGL(), GetParam());
    // The canvas shows centred at 100 %: white paper in the middle, grey
    // around it.
    int w = 0, h = 0;
    const std::vector<uint32_t> px = shown(w, h);
    EXPECT_EQ(px[size_t(h / 2) * w + w / 2], 0xFFFFFFu);
    EXPECT_EQ(px[size_t(1) * w + 1] & 0xF0F0F0, 0x808080u & 0xF0F0F0);
}

TEST_P(SketchView, ADragPaintsAStrokeThatTheWindowShows) {
    const int32_t w = controller->window()->clientWidth();
    const int32_t h = controller->window()->clientHeight();
    EXPECT_EQ(redCount(), 0);
    drag(POINT{w / 2 - 30, h / 2}, POINT{w / 2 + 30, h / 2 + 10});
    EXPECT_EQ(tool->downs, 1);
    EXPECT_GT(tool->drags, 0);
    EXPECT_EQ(tool->ups, 1);
    EXPECT_EQ(GetCapture(), nullptr) << "the capture ends with the release";
    settle();
    int sw = 0, sh = 0;
    const std::vector<uint32_t> px = shown(sw, sh);
    EXPECT_TRUE(red(px[size_t(h / 2 + 5) * sw + w / 2])) << "the middle of the stroke";
    EXPECT_EQ(px[size_t(h / 2 - 20) * sw + w / 2], 0xFFFFFFu) << "paper beside it";
    EXPECT_GT(redCount(), 60 * 3);
}

// A second press where the first one began, at once (the clock stands
// still, as it nearly does for a quick hand): the canvas has no
// double-click action, so each press starts a stroke of its own, whether
// it drags or only taps.
TEST_P(SketchView, QuickPressesAtOnePointAreEachAStroke) {
    const int32_t w = controller->window()->clientWidth();
    const int32_t h = controller->window()->clientHeight();
    const POINT start{w / 2 - 30, h / 2};
    POINT tap = start;
    ClientToScreen(view(), &tap);
    platUseVirtualClock(true, platClockNow());
    drag(start, POINT{w / 2 + 30, h / 2});
    drag(start, POINT{w / 2 + 30, h / 2 + 20});
    pointerTo(tap.x, tap.y);
    leftButton(true, tap.x, tap.y);
    leftButton(false, tap.x, tap.y);
    platUseVirtualClock(false);
    EXPECT_EQ(tool->downs, 3);
    EXPECT_EQ(tool->ups, 3);
    EXPECT_EQ(GetCapture(), nullptr) << "each press's capture ends with its release";
}

TEST_P(SketchView, AResizeKeepsTheCanvas) {
    const int32_t w = controller->window()->clientWidth();
    const int32_t h = controller->window()->clientHeight();
    drag(POINT{w / 2 - 20, h / 2}, POINT{w / 2 + 20, h / 2});
    const int before = redCount();
    ASSERT_GT(before, 0);
    SetWindowPos(frame->getHwnd(), nullptr, 100, 100, 260, 220, SWP_NOZORDER);
    settle();
    RECT client{};
    GetClientRect(frame->getHwnd(), &client);
    EXPECT_EQ(controller->window()->clientWidth(), client.right);
    EXPECT_EQ(controller->viewHeight(), client.bottom);
    EXPECT_GT(client.right, w);
    // The same stroke at the same zoom (its edge pixels may round apart).
    EXPECT_NEAR(redCount(), before, before / 20);
}

TEST_P(SketchView, TheScrollBarsMoveTheView) {
    const int32_t w = controller->window()->clientWidth();
    const int32_t h = controller->window()->clientHeight();
    drag(POINT{w / 2 - 20, h / 2}, POINT{w / 2 + 20, h / 2});
    const int column = firstRedColumn();
    ASSERT_GE(column, 0);
    controller->setScrollBarsVisible(true);
    controller->updateScrollBars();
    float zoom, rotation, cx, cy, ox, oy;
    controller->getViewTransform(zoom, rotation, cx, cy, ox, oy);
    SendMessageW(view(), WM_HSCROLL, SB_LINEDOWN, 0);
    settle();
    float ox2, oy2;
    controller->getViewTransform(zoom, rotation, cx, cy, ox2, oy2);
    EXPECT_NE(ox2, ox) << "a line along moves the view";
    const int moved = firstRedColumn();
    ASSERT_GE(moved, 0);
    EXPECT_LT(moved, column) << "the canvas moves left as the view moves right";
}

INSTANTIATE_TEST_SUITE_P(Paths, SketchView, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& path) {
                             return path.param ? std::string("OpenGL") : std::string("Dib");
                         });

} // namespace

namespace {

// Tablet sources that record the order they are asked to start in and
// start only when named.
std::string gStarted;
std::string gStartable;

template <char Name> class FakeSource : public TpInputDevice {
public:
    explicit FakeSource(TpWin32Window& window) : TpInputDevice(&window) {}
    bool start() override {
        gStarted += Name;
        return gStartable.find(Name) != std::string::npos;
    }
};

class TabletSources : public testing::Test {
protected:
    void SetUp() override {
        TpWin32InputFactory factory;
        factory.ink = [](TpWin32Window& w) -> std::unique_ptr<TpInputDevice> {
            return std::make_unique<FakeSource<'i'>>(w);
        };
        factory.wintab = [](TpWin32Window& w) -> std::unique_ptr<TpInputDevice> {
            return std::make_unique<FakeSource<'w'>>(w);
        };
        factory.pointer = [](TpWin32Window& w) -> std::unique_ptr<TpInputDevice> {
            return std::make_unique<FakeSource<'p'>>(w);
        };
        TpWin32InputFactory::set(factory);
    }
    void TearDown() override {
        TpWin32InputFactory::set(TpWin32InputFactory());
        unsetenv("KLV_USE_MSINK");
    }
};

TEST_F(TabletSources, PointerFirstThenWintabThenInkOrInkFirstWhenAsked) {
    struct Case {
        const char* startable;
        bool inkFirst;
        const char* order;
        bool started;
        const char* printed;
    } cases[] = {
        {"p", false, "p", true, ""},
        {"w", false, "pw", true, ""},
        {"i", false, "pwi", true, "using Ink.\n"},
        {"", false, "pwi", false, ""},
        {"i", true, "pi", true, "Try using Ink first.\nusing Ink.\n"},
        {"w", true, "piw", true, "Try using Ink first.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.startable) + (c.inkFirst ? " ink first" : ""));
        if (c.inkFirst)
            setenv("KLV_USE_MSINK", "1", 1);
        else
            unsetenv("KLV_USE_MSINK");
        gStartable = c.startable;
        gStarted.clear();
        TpWin32SketchView view(nullptr);
        testing::internal::CaptureStdout();
        const bool started = view.startTabletInput();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        EXPECT_EQ(started, c.started);
        EXPECT_EQ(gStarted, c.order);
    }
}

} // namespace
