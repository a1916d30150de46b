/*
 * Drives the eyedropper with injected mouse and key events over a window of known colours. pick()
 * runs its own message loop and returns only when the pick ends, so the test cannot send events
 * after calling it. Instead script() installs an idle hook beforehand, and the loop itself
 * triggers one step per idle turn. The picker under test records each preview, which lets the
 * tests check both the final colour and what was shown on the way.
 */
#include "Application/Shell/Win32/TpWinEyeDropper.h"

#include "Application/Shell/Win32/TpWin32Window.h"
#include "Application/Shell/tests/ShellTestSupport.h"

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Cursors.h"

#include <functional>
#include <vector>

using namespace ShellTestSupport;

namespace {

/// A canvas that paints its left half red and its right half blue.
class Halves : public TpWin32Window {
public:
    void onPaint() override {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        // The window's left edge is at screen x 200, so an injected x of 210 is client x 10 and
        // red, while 280 is client x 80 and blue.
        RECT left{0, 0, 50, 100}, right{50, 0, 100, 100};
        FillRect(dc, &left, red);
        FillRect(dc, &right, blue);
        DeleteObject(red);
        DeleteObject(blue);
        EndPaint(hwnd_, &ps);
    }
};

// The callback given to setCanvasWindow() captures nothing, so it reaches the fixture's canvas
// through this pointer. It is valid only between SetUp and TearDown.
Halves* gCanvas = nullptr;

class Recording : public TpWinEyeDropper {
public:
    std::vector<ktColor> previews;
    // Notes the colour, then passes it on so that the picker's own preview still happens.
    void previewColor(const ktColor& c) override {
        previews.push_back(c);
        TpWinEyeDropper::previewColor(c);
    }
};

class EyeDropperTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        TpWin32Window::registerWindowClass(u"EyeDropperCanvas", nullptr, nullptr, nullptr, 0);
        ASSERT_TRUE(canvas.create(u"EyeDropperCanvas", nullptr, nullptr,
                                  RECT{200, 200, 300, 300}, WS_POPUP | WS_VISIBLE, 0, u""));
        // Paints at once, so the colours are on the screen before a pick reads them.
        UpdateWindow(canvas.getHwnd());
        gCanvas = &canvas;
        TpWinEyeDropper::setCanvasWindow([]() -> TpWin32Window* { return gCanvas; });
    }
    // The hook and the canvas callback are set on the class, not on one picker, and would outlast
    // the test if they were not cleared.
    void TearDown() override {
        TpWinEyeDropper::setIdleHook(nullptr);
        TpWinEyeDropper::setCanvasWindow(nullptr);
        gCanvas = nullptr;
        ShellTest::TearDown();
    }
    /// Runs the steps one per idle turn of the pick's loop.
    void script(std::vector<std::function<void()>> steps) {
        // The hook runs after script() has returned, so it shares ownership of the steps and of
        // the position. Once the steps run out it does nothing, so they must include the event
        // that ends the pick.
        auto shared = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
        auto next = std::make_shared<size_t>(0);
        TpWinEyeDropper::setIdleHook([shared, next] {
            if (*next < shared->size())
                (*shared)[(*next)++]();
        });
    }
    Halves canvas;
};

bool same(const ktColor& c, int r, int g, int b) {
    ktColor want;
    want.setBytes(r, g, b, 255);
    return c == want;
}

} // namespace

TEST_F(EyeDropperTest, APickEndsOnAReleaseWithTheColourUnderThePointer) {
    Recording picker;
    HWND overlay = nullptr;
    script({
        [&] {
            // The overlay is looked up from inside the loop, while the pick is running; its handle
            // is kept to check afterwards that the window was destroyed.
            overlay = FindWindowW(TpWinEyeDropper::overlayClass(), nullptr);
            platInjectMouseMove(210, 250); // red
        },
        [] { platInjectMouseMove(211, 250); }, // red again: no new preview
        [] { platInjectMouseMove(212, 250); },
        [] { platInjectMouseMove(280, 250); }, // blue
        [] { platInjectMouseButton(1, true, 280, 250); },
        [] { platInjectMouseButton(1, false, 280, 250); },
    });
    ktColor picked;
    ASSERT_TRUE(picker.pick(picked, 0.0f, 0.0f));
    EXPECT_TRUE(same(picked, 0, 0, 255));
    // Four moves give two previews: x 210, 211 and 212 are all red, and only 280 brings a new
    // colour.
    ASSERT_EQ(picker.previews.size(), 2u);
    EXPECT_TRUE(same(picker.previews[0], 255, 0, 0));
    EXPECT_TRUE(same(picker.previews[1], 0, 0, 255));
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(IsWindow(overlay));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_TRUE(canvas.isMouseInside()); // tracking armed again
}

TEST_F(EyeDropperTest, ARightReleaseEndsItToo) {
    Recording picker;
    script({[] { platInjectMouseButton(2, false, 220, 220); }});
    ktColor picked;
    ASSERT_TRUE(picker.pick(picked, 0.0f, 0.0f));
    EXPECT_TRUE(same(picked, 255, 0, 0));
    // The pointer's move there came first and was previewed.
    EXPECT_EQ(picker.previews.size(), 1u);
}

TEST_F(EyeDropperTest, AnAltReleaseInAltModeKeepsTheLastColour) {
    Recording picker;
    picker.temporary = true;
    // Alt is pressed and its message handled before the pick starts, so the release in the script
    // is the first Alt event the pick sees.
    platInjectKey(VK_MENU, true);
    pump();
    script({[] { platInjectMouseMove(270, 230); }, [] { platInjectKey(VK_MENU, false); }});
    ktColor picked;
    ASSERT_TRUE(picker.pick(picked, 0.0f, 0.0f));
    EXPECT_TRUE(picker.holdKeyReleased);
    EXPECT_TRUE(same(picked, 0, 0, 255));
}

TEST_F(EyeDropperTest, UnavailablePickingPreviewsNothing) {
    Recording picker;
    picker.unavailable = true;
    script({[] { platInjectMouseMove(210, 250); },
            [] { platInjectMouseButton(1, false, 210, 250); }});
    ktColor picked;
    // The pick still runs to the release and reports true; only the previews are left out.
    EXPECT_TRUE(picker.pick(picked, 0.0f, 0.0f));
    EXPECT_EQ(picker.previewCount(), 0);
    PlatCursorInfo info;
    ASSERT_TRUE(platCursorInfo(GetCursor(), &info) || GetCursor() == nullptr);
}
