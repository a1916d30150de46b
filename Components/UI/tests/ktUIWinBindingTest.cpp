// The Win32 binding of the toolkit on the headless platform: coordinate
// conventions, panels as owned popups painted from their DIBs, the ways a
// panel reaches the screen, pointer messages as toolkit events, modal runs,
// timers, tooltips and cursors.
#include "Components/UI/Win32/ktUIWinCursor.h"
#include "Components/UI/Win32/ktUIWinDibDrawImpl.h"
#include "Components/UI/Win32/ktUIWinFactory.h"
#include "Components/UI/Win32/ktUIWinFakeMainWindow.h"
#include "Components/UI/Win32/ktUIWinGeometry.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"
#include "Components/UI/Win32/ktUIWinTimer.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUICursor.h"
#include "Components/UI/ktUIDisplayScale.h"
#include "Components/UI/ktUIFakeMainWindow.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUITimer.h"
#include "Components/UI/ktUIWheelEvent.h"
#include "Components/UI/ktUIWindowLayoutItem.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowStyle.h"

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using Rect = ktUI::Rectangle;

namespace {

// A panel that keeps the events it is handed.
class RecordingPanel : public ktUI::PanelWindow {
public:
    // The event is only lent for the call, so its values are copied out.
    bool handleMouse(ktUI::MouseEvent& event) override {
        mice.push_back(
            {event.position(), event.windowPosition(), event.button(), event.clickCount()});
        return true;
    }
    bool handleWheel(ktUI::WheelEvent& event) override {
        wheels.push_back(event.delta());
        return true;
    }
    bool handleEnter() override {
        ++enters;
        return true;
    }
    bool handleLeave() override {
        ++leaves;
        return true;
    }
    // For a press at client (5, 0) in a panel 100 high, local.y is 99, counted up from the bottom,
    // while window.y is 0, counted down from the top.
    struct Mouse {
        ktLinear::Point2d local, window;
        int button, clicks;
    };
    std::vector<Mouse> mice;
    std::vector<double> wheels;
    int enters = 0;
    int leaves = 0;
};

// Forwards nothing to the toolkit, so what the main window learns of the host has to come through
// attachHostWindow.
LRESULT hostProcForTests(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, m, wp, lp);
}

// Gives each test a headless screen, a factory and a visible host window bound as the main window.
// Tests open panels through panel() and then inspect the native side through impl(), dib() and
// pixel().
class WinBinding : public testing::Test {
protected:
    void SetUp() override {
        // Done before any window exists, because the expected pixel positions are all worked out
        // from this screen's height of 1000.
        ASSERT_TRUE(platSetHeadlessScreen("1600x1000+0+0"));
        factory_ = new ktUI::WinFactory(true);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &hostProcForTests;
        wc.lpszClassName = u"WinBindingHost";
        // The result is not checked: TearDown leaves the class registered, so a later test may
        // find the name already taken and use the earlier registration.
        RegisterClassExW(&wc);
        host_ = CreateWindowExW(0, u"WinBindingHost", u"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                100, 100, 800, 600, nullptr, nullptr, nullptr, nullptr);
        main_ = new ktUI::FakeMainWindow;
        // The main window is set first, since the next line dereferences the factory's binding at
        // once.
        factory_->setMainWindow(main_.get());
        factory_->fakeMainWindow()->attachHostWindow(host_);
    }
    // The order matters: panels go while their owner window and factory still exist, then the
    // host, then the binding, and the factory last. The scale is reset first because a test that
    // stops at a failed ASSERT can leave it changed.
    void TearDown() override {
        ktUI::setDisplayScale(1.0f);
        panels_.clear();
        // Destroying the host also destroys any popup it still owns, which is why the panels are
        // released above.
        if (IsWindow(host_))
            DestroyWindow(host_);
        factory_->releaseHostBinding();
        main_ = nullptr;
        factory_ = nullptr;
        platSetHeadlessScreen(nullptr);
    }
    static void pump() {
        MSG msg;
        // Does not block: it returns once the queue is empty, with pending paints done.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // A panel at the toolkit rectangle (y up), opened and painted.
    RecordingPanel* panel(const Rect& frame, bool layered, bool background) {
        // Layering, corner radius and background are all set before open(), so the native window
        // is created with them and its first paint already shows them.
        kt::RefPtr<RecordingPanel> p(new RecordingPanel);
        p->setLayered(layered);
        // Only this corner gets a radius, so the other three are expected to be square.
        p->style()->topLeftRadius = 10;
        if (background) {
            auto* rep = new ktUI::WindowLayoutItemRep("background");
            rep->setColor(new ktUI::Color(40, 80, 120, 255));
            p->rootLayout()->setRep(rep);
        }
        p->setGeometry(frame);
        p->open();
        p->show();
        // The fixture keeps a reference, so the raw pointer returned below stays good until
        // TearDown clears the list.
        panels_.push_back(p);
        // Paints the panel, so callers start with finished pixels and nothing marked dirty.
        pump();
        return p.get();
    }
    // Gives null if the window has no implementation or one of another kind. Most helpers and
    // tests use the result directly, so the window has to be open.
    static ktUI::WinPanelWindow* impl(ktUI::Window* w) {
        return dynamic_cast<ktUI::WinPanelWindow*>(w->implementation());
    }
    // The cast is unchecked and relies on these panels drawing into a DIB.
    static auto* dib(ktUI::Window* w) {
        return static_cast<ktUI::WinDibDrawImpl*>(impl(w)->draw());
    }
    // The DIB pixel at (x, y) counted from the top left as on screen.
    static uint32_t pixel(ktUI::Window* w, int x, int y) {
        // The buffer's rows run from the bottom up: in a DIB 80 high, y 0 reads row 79. Nothing
        // checks the range, so x and y must lie inside the buffer.
        ktUI::WinDibDrawImpl* d = dib(w);
        return d->pixels()[size_t(d->height() - 1 - y) * size_t(d->width()) + size_t(x)];
    }

    kt::RefPtr<ktUI::WinFactory> factory_;
    kt::RefPtr<ktUI::FakeMainWindow> main_;
    HWND host_ = nullptr;
    std::vector<kt::RefPtr<RecordingPanel>> panels_;
};

} // namespace

TEST(WinGeometry, FlipsWithTheWorkAreaHeightAndRoundsHalfUp) {
    // A monitor whose work area starts 40 pixels down: only its height counts.
    ASSERT_TRUE(platSetHeadlessScreen("1600x1040+0+40"));
    // Flipping takes y from the work area's height: 1040 - 40 = 1000, and a point below the origin
    // lands beyond it, 1040 + 10 = 1050. x is left alone.
    struct Point {
        double y, flipped;
    } points[] = {{40, 1000}, {1040, 0}, {0, 1040}, {-10, 1050}};
    for (const Point& p : points) {
        SCOPED_TRACE(p.y);
        ktLinear::Point2d point{7, p.y};
        ktUI::winFlipPoint(nullptr, point);
        EXPECT_EQ(point.x, 7);
        EXPECT_EQ(point.y, p.flipped);
    }
    Rect r(5, 100, 20, 30);
    ktUI::winFlipRect(nullptr, r);
    // A rectangle is placed by its lower edge in one system and its upper edge in the other, so
    // its height comes off too: 1040 - (100 + 30) = 910.
    EXPECT_EQ(r, Rect(5, 1040 - 130, 20, 30));

    // The expected values fit adding 0.5 and dropping the fraction toward zero: 20.5 becomes 21,
    // and 0.49 becomes 0.99 and then 0. On the negative side -3.2 becomes -2.7 and then -2, not
    // -3, and -1.2 ends at 0.
    struct Round {
        Rect in;
        RECT out;
    } rounds[] = {{Rect(10.4, 20.5, 99.5, 0.4), {10, 21, 110, 21}},
                  {Rect(0, 0, 0.5, 0.49), {0, 0, 1, 0}},
                  {Rect(-3.2, 1.5, 2, 2), {-2, 2, 0, 4}}};
    for (const Round& c : rounds) {
        SCOPED_TRACE(c.in.x());
        const RECT got = ktUI::winRECTFromRect(c.in);
        EXPECT_EQ(got.left, c.out.left);
        EXPECT_EQ(got.top, c.out.top);
        EXPECT_EQ(got.right, c.out.right);
        EXPECT_EQ(got.bottom, c.out.bottom);
    }
    EXPECT_EQ(ktUI::winColorRef(ktUI::winColorKey()), 0u);
    kt::RefPtr<ktUI::Color> c(new ktUI::Color(1, 2, 3, 4));
    // A COLORREF holds red in its lowest byte and has no alpha, so (1, 2, 3, 4) reads backwards as
    // 0x030201. The ARGB form keeps the alpha in its top byte.
    EXPECT_EQ(ktUI::winColorRef(c.get()), 0x030201u);
    EXPECT_EQ(ktUI::winARGB(c.get()), 0x04010203u);
    platSetHeadlessScreen(nullptr);
}

TEST(WinDibDrawImpl, AlphaStaysBelowOpaqueAndMarksItselfChanged) {
    // Values above 255 are not clamped. The expected results fit taking 255 off: 300 gives 45,
    // while 510 gives 255, which is then stored as 254 like a plain 255. Negative values pass
    // through unchanged.
    struct Case {
        int in, stored;
    } cases[] = {{255, 254}, {254, 254}, {128, 128}, {510, 254}, {300, 45}, {0, 0}, {-3, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        ktUI::WinDibDrawImpl draw;
        EXPECT_EQ(draw.setAlpha(c.in), c.stored);
        EXPECT_EQ(draw.alpha(), c.stored);
    }
}

TEST_F(WinBinding, APanelPaintsItsShapeWithOnlyTheTopLeftCornerRounded) {
    RecordingPanel* p = panel(Rect(200, 300, 120, 80), true, true);
    ktUI::WinPanelWindow* w = impl(p);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(IsWindow(w->hwnd()));
    // The panel is an owned popup rather than a child, so its rectangle below is in screen
    // coordinates.
    EXPECT_EQ(GetWindow(w->hwnd(), GW_OWNER), host_);
    EXPECT_TRUE(GetWindowLongPtrW(w->hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
    RECT r{};
    GetWindowRect(w->hwnd(), &r);
    EXPECT_EQ(r.left, 200);
    // The panel's top edge is at 300 + 80 = 380 in toolkit units, and the screen counts down from
    // 1000.
    EXPECT_EQ(r.top, 1000 - 380);
    ASSERT_EQ(dib(p)->width(), 120);
    ASSERT_EQ(dib(p)->height(), 80);
    // The fill is the background colour (40, 80, 120) in hex, 28 50 78, under a full alpha byte.
    const uint32_t fill = 0xFF285078, outline = 0xFFA8A8A8;
    // Coordinates count from the top left. With a radius of 10, pixel (10, 10) sits at the arc's
    // centre and must be filled, while (0, 0) lies outside the arc.
    struct Probe {
        const char* where;
        int x, y;
        uint32_t argb;
    } probes[] = {
        {"rounded top-left corner: transparent", 0, 0, 0},
        {"square top-right corner: outline", 119, 0, outline},
        {"square bottom-left corner: outline", 0, 79, outline},
        // The outline's right and bottom lines lie on the buffer's edge.
        {"square bottom-right corner: fill", 119, 79, fill},
        {"top edge right of the arc", 60, 0, outline},
        {"inside", 60, 40, fill},
        {"inside next to the arc", 10, 10, fill},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.where);
        EXPECT_EQ(pixel(p, probe.x, probe.y), probe.argb) << std::hex << pixel(p, probe.x, probe.y);
    }
    // With a background too the panel shows by its per-pixel alpha and the
    // window alpha, never a colour key: the corner's pixel is transparent,
    // not keyed.
    COLORREF key = 1;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(w->hwnd(), &key, &alpha, &flags));
    // The default opacity of a fully opaque panel still ends at 254, because the draw
    // implementation never stores 255.
    EXPECT_EQ(alpha, 254);
    EXPECT_EQ(flags & LWA_COLORKEY, 0u);
}

TEST_F(WinBinding, OpacityBecomesTheWindowAlpha) {
    // Opacity is scaled to 255: 0.5 gives 127.5, expected as 128, and 1.0 gives 255, which is
    // stored as 254.
    struct Case {
        float opacity;
        int alpha;
    } cases[] = {{1.0f, 254}, {0.5f, 128}, {0.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        // Built by hand instead of through panel(), because the opacity has to be in the style
        // before open().
        kt::RefPtr<RecordingPanel> p(new RecordingPanel);
        p->style()->opacity = c.opacity;
        p->setGeometry(Rect(10, 10, 50, 50));
        p->open();
        pump();
        EXPECT_EQ(dib(p.get())->alpha(), c.alpha);
        panels_.push_back(p);
    }
}

TEST_F(WinBinding, InvalidationKeepsRectanglesUntilAnEmptyOneAsksForEverything) {
    RecordingPanel* p = panel(Rect(100, 100, 100, 100), false, true);
    ktUI::WinPanelWindow* w = impl(p);
    // panel() has already pumped the first paint, so the dirty state starts empty.
    EXPECT_FALSE(w->needsRedraw());
    w->invalidate(false, Rect(10, 10, 20, 20));
    w->invalidate(false, Rect(50, 50, 5, 5));
    EXPECT_TRUE(w->needsRedraw());
    EXPECT_EQ(w->dirtyRects().size(), 2);
    EXPECT_FALSE(w->wholeDirty());
    // A width of 0 makes this rectangle empty in spite of its height of 40. It discards the two
    // kept rectangles and marks the whole window instead.
    w->invalidate(false, Rect(30, 30, 0, 40));
    EXPECT_EQ(w->dirtyRects().size(), 0);
    EXPECT_TRUE(w->wholeDirty());
    // A rectangle after the whole-window request leaves it whole.
    w->invalidate(false, Rect(10, 10, 20, 20));
    EXPECT_EQ(w->dirtyRects().size(), 0);
    EXPECT_TRUE(w->wholeDirty());
    RECT update{};
    // The native update region has to agree with the toolkit's own state, so it spans the full 100
    // pixels rather than the last small rectangle.
    EXPECT_TRUE(GetUpdateRect(w->hwnd(), &update, FALSE));
    EXPECT_EQ(update.right - update.left, 100);
    pump();
    EXPECT_FALSE(w->needsRedraw());
    EXPECT_FALSE(w->wholeDirty());
    // Painting cleared the whole-window mark, so single rectangles are collected again.
    w->invalidate(false, Rect(10, 10, 20, 20));
    EXPECT_EQ(w->dirtyRects().size(), 1);
}

TEST_F(WinBinding, MovingALayeredPanelDoesNotRepaintButResizingDoes) {
    RecordingPanel* p = panel(Rect(100, 100, 100, 100), true, true);
    ktUI::WinPanelWindow* w = impl(p);
    // Kept only to compare addresses: an unchanged pointer shows that the move did not make a new
    // buffer.
    const uint32_t* before = dib(p)->pixels();
    p->setGeometry(Rect(150, 120, 100, 100));
    EXPECT_FALSE(w->needsRedraw());
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(w->hwnd(), &update, FALSE));
    EXPECT_EQ(dib(p)->pixels(), before);
    // Same origin, but 140 wide instead of 100, so the old buffer no longer fits. The new width is
    // read after pump(), once the repaint has run.
    p->setGeometry(Rect(150, 120, 140, 100));
    EXPECT_TRUE(w->needsRedraw());
    pump();
    EXPECT_EQ(dib(p)->width(), 140);
}

TEST_F(WinBinding, PresentWaysFollowLayeringAndBackground) {
    struct Case {
        const char* what;
        bool layered, background;
        bool colourKeyed;
    } cases[] = {
        {"ordinary window", false, true, false},
        {"layered without background: per-pixel alpha", true, false, false},
        {"layered with background: per-pixel alpha", true, true, false},
    };
    // Switched off so that the layered cases can only get their style from setLayered(). The
    // default is shared by the whole program and TearDown does not restore it, so an ASSERT that
    // left the test early would carry the change into later tests.
    ktUI::setLayeredPanelDefault(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingPanel* p = panel(Rect(300, 300, 60, 60), c.layered, c.background);
        HWND h = impl(p)->hwnd();
        const LONG_PTR ex = GetWindowLongPtrW(h, GWL_EXSTYLE);
        EXPECT_EQ((ex & WS_EX_LAYERED) != 0, c.layered);
        // Exactly one of the two styles is expected on each panel: layered panels lack the tool
        // window style and ordinary ones have it.
        EXPECT_EQ((ex & WS_EX_TOOLWINDOW) != 0, !c.layered);
        COLORREF key = 0;
        BYTE alpha = 0;
        DWORD flags = 0;
        // The call fails for a window that is not layered, so its result is tested before the
        // flags count.
        const bool attributes = GetLayeredWindowAttributes(h, &key, &alpha, &flags);
        EXPECT_EQ(attributes && (flags & LWA_COLORKEY), c.colourKeyed);
    }
    ktUI::setLayeredPanelDefault(true);
    // Without a panel to ask, the answer is the default just restored.
    EXPECT_TRUE(ktUI::isLayeredPanel(nullptr));
}

TEST_F(WinBinding, PointerMessagesBecomeToolkitEventsWithTheirPositions) {
    RecordingPanel* p = panel(Rect(400, 300, 100, 100), true, true);
    HWND h = impl(p)->hwnd();
    // Client coordinates, y down from the panel's top edge.
    SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(5, 0));
    SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 0));
    // The press captures the mouse, so the release arrives even when the pointer has left the
    // panel, and the release gives the capture back.
    EXPECT_EQ(GetCapture(), h);
    SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 0));
    EXPECT_EQ(GetCapture(), nullptr);
    SendMessageW(h, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 30));
    // The move held back for the motion timer is handled before the press
    // that followed it, then the press, the release and the double click.
    ASSERT_EQ(p->mice.size(), 4u);
    EXPECT_EQ(p->mice[0].local.x, 5);
    // The flip works on whole pixels: the top row of a panel 100 high is 100 - 1 - 0 = 99. The
    // double click at y 30 below gives 100 - 1 - 30 = 69.
    EXPECT_EQ(p->mice[0].local.y, 99);
    EXPECT_EQ(p->mice[0].button, ktUI::MouseButton::None);
    EXPECT_EQ(p->mice[1].local.x, 5);
    EXPECT_EQ(p->mice[1].local.y, 99);
    EXPECT_EQ(p->mice[1].window.y, 0);
    EXPECT_EQ(p->mice[1].button, ktUI::MouseButton::Left);
    EXPECT_EQ(p->mice[3].clicks, 2);
    EXPECT_EQ(p->mice[3].local.y, 69);
    // A notch away from the user and one toward the user.
    RECT r{};
    GetWindowRect(h, &r);
    // Wheel messages carry screen coordinates, unlike the button messages above, so the window's
    // origin is added. One notch of 120 is expected as 15.0, and WORD(-120) keeps the sign within
    // the 16-bit high word.
    SendMessageW(h, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(r.left + 3, r.top + 3));
    SendMessageW(h, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), MAKELPARAM(r.left + 3, r.top + 3));
    EXPECT_EQ(p->wheels, (std::vector<double>{15.0, -15.0}));
    EXPECT_EQ(p->enters, 1);
    // A further move inside the panel is not a new entry. Only after WM_MOUSELEAVE does the next
    // move count as one.
    SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(6, 0));
    EXPECT_EQ(p->enters, 1);
    SendMessageW(h, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(p->leaves, 1);
    SendMessageW(h, WM_MOUSEMOVE, 0, MAKELPARAM(7, 0));
    EXPECT_EQ(p->enters, 2); // tracking armed again
    // Alt and F10 never reach the system menu.
    EXPECT_EQ(SendMessageW(h, WM_SYSKEYDOWN, VK_F10, 0), 1);
}

TEST_F(WinBinding, AtEachDisplayScaleAToolkitUnitIsThatManyPixels) {
    // The headless screen is 1600 x 1000 pixels; a panel at (100, 200) of
    // size 60 x 40 in toolkit units (y up). The pointer at pixel (5, 7) of
    // the panel lies in the unit it covers.
    struct Case {
        float scale;
        RECT window;
        double localX, localY;
        int workWidth, workHeight;
        uint32_t alphaAt4x4; // inside the corner's arc of radius 10 units
    } cases[] = {
        {1.0f, {100, 1000 - 240, 160, 1000 - 200}, 5, 40 - 1 - 7, 1600, 1000, 0xFF},
        {2.0f, {200, 1000 - 480, 320, 1000 - 400}, 2, 40 - 1 - 3, 800, 500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // The scale is raised only while the panel is made. The check after the reset shows that
        // the panel keeps the factor it was created with.
        ktUI::setDisplayScale(c.scale);
        RecordingPanel* p = panel(Rect(100, 200, 60, 40), true, true);
        ktUI::setDisplayScale(1.0f);
        EXPECT_EQ(p->scaleFactor(), c.scale);
        HWND h = impl(p)->hwnd();
        RECT r{};
        GetWindowRect(h, &r);
        EXPECT_EQ(r.left, c.window.left);
        EXPECT_EQ(r.top, c.window.top);
        EXPECT_EQ(r.right, c.window.right);
        EXPECT_EQ(r.bottom, c.window.bottom);
        EXPECT_EQ(dib(p)->width(), c.window.right - c.window.left);
        EXPECT_EQ(dib(p)->height(), c.window.bottom - c.window.top);
        // Raised again, so that the work area, the pointer messages and the move below are all
        // handled under the case's scale.
        ktUI::setDisplayScale(c.scale);
        int width = 0, height = 0;
        p->workAreaSize(width, height);
        EXPECT_EQ(width, c.workWidth);
        EXPECT_EQ(height, c.workHeight);
        SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 7));
        SendMessageW(h, WM_LBUTTONUP, 0, MAKELPARAM(5, 7));
        // A move in toolkit units moves the window by the scaled pixels.
        p->setGeometry(Rect(110, 200, 60, 40));
        GetWindowRect(h, &r);
        // Ten units to the right are 10 pixels at scale 1 and 20 at scale 2.
        EXPECT_EQ(r.left, c.window.left + LONG(10 * c.scale));
        ktUI::setDisplayScale(1.0f);
        // One press and one release, with no move sent before them. The size is asserted because
        // the next lines index the list.
        ASSERT_EQ(p->mice.size(), 2u);
        EXPECT_EQ(p->mice[0].local.x, c.localX);
        EXPECT_EQ(p->mice[0].local.y, c.localY);
        // The panel's rounded corner is a toolkit length: twice as many
        // pixels at scale 2, so (4, 4) falls outside its arc there.
        EXPECT_EQ(pixel(p, 0, 0) >> 24, 0u);
        // Measured from the pixel's middle at 4.5, the arc's centre is about 7.8 pixels away at
        // scale 1, inside the radius of 10. At scale 2 the distance is about 21.9 against a radius
        // of 20, so the pixel stays transparent.
        EXPECT_EQ(pixel(p, 4, 4) >> 24, c.alphaAt4x4);
        EXPECT_EQ(pixel(p, dib(p)->width() / 2, dib(p)->height() / 2) >> 24, 0xFFu);
    }
}

TEST_F(WinBinding, ModalRunsStackAndAQuitEndsThemWithMinusOne) {
    ktUI::WinFakeMainWindow* binding = factory_->fakeMainWindow();
    RecordingPanel* p = panel(Rect(100, 100, 50, 50), true, true);
    HWND h = impl(p)->hwnd();
    // Runs nest: the host is disabled by the first and enabled again only when the last one ends,
    // so each beginModal needs its own endModal.
    binding->beginModal(h);
    binding->beginModal(h);
    EXPECT_FALSE(IsWindowEnabled(host_));
    binding->endModal();
    EXPECT_FALSE(IsWindowEnabled(host_));
    binding->endModal();
    EXPECT_TRUE(IsWindowEnabled(host_));

    // The quit is already waiting when the run starts, so the modal loop meets it and returns -1
    // instead of a result.
    PostQuitMessage(0);
    EXPECT_EQ(p->runModal(), -1);
    EXPECT_TRUE(IsWindowEnabled(host_));
    MSG msg;
    // Takes the re-posted quit out of the queue as well. Left there, it would end the second
    // runModal below with -1.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_QUIT) << "the outer loop ends too";

    // A modal run ended from inside with its result.
    SetTimer(h, 1, 0, [](HWND w, UINT, UINT_PTR, DWORD) {
        KillTimer(w, 1);
        if (auto* self = dynamic_cast<ktUI::WinPanelWindow*>(ktUI::WinWindow::fromHandle(w)))
            self->endModal(5);
    });
    EXPECT_EQ(impl(p)->runModal(), 5);
}

TEST_F(WinBinding, HostMovesAndSizesReachTheMainWindow) {
    // The host's lower edge is at 120 + 500 = 620 pixels from the top, so the main window's y
    // becomes 1000 - 620 = 380.
    SetWindowPos(host_, nullptr, 150, 120, 700, 500, SWP_NOZORDER);
    Rect frame;
    main_->frame(frame);
    EXPECT_EQ(frame, Rect(150, 1000 - 620, 700, 500));
    // Minimised: marked so, but the geometry stays while off screen.
    ShowWindow(host_, SW_MINIMIZE);
    EXPECT_TRUE(main_->isMinimized());
    main_->frame(frame);
    EXPECT_EQ(frame.width(), 700);
    ShowWindow(host_, SW_RESTORE);
    // The toolkit moving the main window moves the host once.
    main_->setGeometry(Rect(10, 400, 700, 500));
    RECT r{};
    GetWindowRect(host_, &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 100);
}

TEST(WinTimer, IntervalsOneTimerAndARefusedStart) {
    // Declared before the WinTimer that is given its raw pointer, and therefore destroyed after
    // it.
    kt::RefPtr<ktUI::Timer> t(new ktUI::Timer(0.05));
    ktUI::WinTimer timer(t.get());
    EXPECT_EQ(timer.intervalMilliseconds(), 50);
    kt::RefPtr<ktUI::Timer> tiny(new ktUI::Timer(0.0004));
    EXPECT_EQ(ktUI::WinTimer(tiny.get()).intervalMilliseconds(), 0);
    timer.start();
    const UINT_PTR id = timer.timerId();
    ASSERT_NE(id, 0u);
    // Starting a running timer keeps its platform timer, so the id does not change.
    timer.start();
    EXPECT_EQ(timer.timerId(), id);
    // A running timer can be found by its platform id, and stop() has to remove that entry.
    EXPECT_EQ(ktUI::WinTimer::find(id), &timer);
    timer.stop();
    EXPECT_EQ(ktUI::WinTimer::find(id), nullptr);

    // With a limit of 0 the platform refuses new timers. The refused start must leave the timer
    // stopped with id 0, and 0 must not lead to any timer.
    platSetTimerLimit(0);
    timer.start();
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(timer.timerId(), 0u);
    EXPECT_EQ(ktUI::WinTimer::find(0), nullptr);
    // The limit belongs to the platform, not to this timer, so it is raised again. The start that
    // follows shows that a refusal does not spoil the object.
    platSetTimerLimit(10000);
    timer.start();
    EXPECT_TRUE(timer.isRunning());
}

TEST_F(WinBinding, TooltipsOnlyForLabelledItemsAndWrapAt200Pixels) {
    RecordingPanel* plain = panel(Rect(100, 100, 80, 80), true, true);
    // No item here has a label, so no tooltip window is made at all.
    EXPECT_EQ(impl(plain)->toolTips(), nullptr);

    kt::RefPtr<RecordingPanel> p(new RecordingPanel);
    kt::RefPtr<ktUI::WindowLayoutItem> item(new ktUI::WindowLayoutItem("tip"));
    item->setSize(40, 20);
    item->setLabel(ktString::IString(std::u16string(300, u'w').c_str()));
    // The labelled item is in the layout before open(), so the tooltip window exists as soon as
    // the panel is open.
    p->rootLayout()->append(item.get());
    p->setGeometry(Rect(300, 100, 80, 80));
    p->open();
    panels_.push_back(p);
    HWND tips = impl(p.get())->toolTips();
    ASSERT_NE(tips, nullptr);
    // The width limit is what is checked here, not the lines the long label breaks into.
    EXPECT_EQ(SendMessageW(tips, TTM_GETMAXTIPWIDTH, 0, 0), 200);
    EXPECT_EQ(SendMessageW(tips, TTM_GETTOOLCOUNT, 0, 0), 1);
}

TEST(WinCursor, FileImageAndOversizedCursors) {
    // A 2 x 2 cursor file of opaque white with its hot spot at (1, 0).
    std::vector<uint8_t> file{0, 0, 2, 0, 1, 0, 2, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 22, 0, 0, 0};
    const uint8_t header[40] = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 32};
    std::vector<uint8_t> picture(header, header + 40);
    picture.insert(picture.end(), 16, 0xFF);
    picture.insert(picture.end(), 8, 0);
    const uint32_t length = uint32_t(picture.size());
    // The picture's size is known only once it has been built, so it is copied into the space left
    // for it at byte 14.
    std::memcpy(file.data() + 14, &length, 4);
    file.insert(file.end(), picture.begin(), picture.end());
    const std::string path = (std::filesystem::path(testing::TempDir()) / "white.CUR").string();
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before load() opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    kt::RefPtr<ktUI::Cursor> fromFile(
        new ktUI::Cursor(u"white", ktString::IString(path.c_str(), ktString::UTF8), {1, 0}));
    ktUI::WinCursor c(fromFile.get());
    ASSERT_TRUE(c.load()) << "the upper-case extension is a cursor file";
    // The cursor made from the file belongs to the WinCursor side, unlike the shared system cursor
    // loaded below.
    EXPECT_TRUE(c.loaded()->isOwned());
    PlatCursorInfo info;
    ASSERT_TRUE(platCursorInfo(c.currentHandle(), &info));
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.hotX, 1);
    HCURSOR before = LoadCursorW(nullptr, IDC_CROSS);
    // Sets a known cursor first, so that restore() has something recognisable to bring back.
    SetCursor(before);
    c.apply();
    EXPECT_EQ(GetCursor(), c.currentHandle());
    c.restore();
    EXPECT_EQ(GetCursor(), before);
    c.restore(); // nothing more to put back
    EXPECT_EQ(GetCursor(), before);

    // One image is small and one far larger than a usual cursor. Both must keep their own size and
    // hot spot instead of being scaled.
    struct Case {
        int side;
    } sizes[] = {{8}, {300}};
    for (const Case& s : sizes) {
        SCOPED_TRACE(s.side);
        // The pixels are never filled in, since only the size and the hot spot are checked.
        ilImageRef pixels(new ilDKMemoryImg(ilSize(s.side, s.side, 1, 4), DataType::UChar,
                                            DimensionOrder::Interleaved));
        kt::RefPtr<ktUI::Image> image(new ktUI::Image(pixels.get(), 1.0f));
        kt::RefPtr<ktUI::Cursor> fromImage(new ktUI::Cursor(u"image", image.get(), {3, 4}));
        ktUI::WinCursor ic(fromImage.get());
        ASSERT_TRUE(ic.load());
        EXPECT_EQ(fromImage->size().x, s.side);
        ASSERT_TRUE(platCursorInfo(ic.currentHandle(), &info));
        EXPECT_EQ(info.width, s.side);
        EXPECT_EQ(info.hotX, 3);
        EXPECT_EQ(info.hotY, 4);
    }
}
