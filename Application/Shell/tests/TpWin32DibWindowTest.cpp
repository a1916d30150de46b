/*
 * Creates panels with createDibWindow inside a popup parent and checks their window class, style,
 * size and painting. Each panel owns a DIB as large as its client area; a test writes pixels into
 * that memory, forces a paint and reads the result back from the screen. The remaining cases cover
 * a panel too small for a DIB and a window that cannot be created.
 */
#include "Application/Shell/Win32/TpWin32DibWindow.h"

#include "Application/Shell/tests/ShellTestSupport.h"

#include "Components/Base/OS/Win32/ktDrawDib.h"
#include "Components/Platform/GDI/Gdi.h"

#include <cstdint>
#include <memory>

using namespace ShellTestSupport;

namespace {

class DibWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        TpWin32Window::registerWindowClass(u"DibWindowParent", nullptr, nullptr, nullptr, 0);
        // A popup without a border has its client area at its window corner, so a panel at (10,
        // 20) lands at (110, 120) on the screen.
        ASSERT_TRUE(parent.create(u"DibWindowParent", nullptr, nullptr,
                                  RECT{100, 100, 300, 260}, WS_POPUP | WS_VISIBLE, 0, u""));
    }
    TpWin32Window parent;
};

// Reads the visible screen rather than the DIB, so a match proves that the pixels were really
// painted.
COLORREF screenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return c;
}

} // namespace

TEST_F(DibWindowTest, APanelIsABorderedVisibleChildWithADibOfItsClientSize) {
    // The caller owns the returned object, hence the unique_ptr.
    std::unique_ptr<TpWin32DibWindow> panel(createDibWindow(10, 20, 60, 40, parent.getHwnd()));
    ASSERT_NE(panel, nullptr);
    HWND w = panel->getHwnd();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(GetParent(w), parent.getHwnd());
    WCHAR name[64] = {};
    GetClassNameW(w, name, 64);
    EXPECT_EQ(std::u16string(name), std::u16string(TpWin32DibWindow::className()));
    LONG style = GetWindowLongW(w, GWL_STYLE);
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_TRUE(style & WS_BORDER);
    EXPECT_EQ(GetWindowLongW(w, GWL_EXSTYLE) & ~WS_EX_NOPARENTNOTIFY, 0);
    WNDCLASSEXW wc{};
    ASSERT_TRUE(GetClassInfoExW(TpWin32Window::module(), TpWin32DibWindow::className(), &wc));
    EXPECT_EQ(wc.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
    EXPECT_EQ(wc.hCursor, nullptr);
    // Without a background brush the system erases nothing before a paint, so what shows in the
    // panel comes from its DIB.
    EXPECT_EQ(wc.hbrBackground, nullptr);

    RECT placed;
    GetWindowRect(w, &placed);
    EXPECT_EQ(placed.left, 110);
    EXPECT_EQ(placed.top, 120);
    EXPECT_EQ(placed.right - placed.left, 60);
    EXPECT_EQ(placed.bottom - placed.top, 40);
    RECT client;
    GetClientRect(w, &client);
    ASSERT_NE(panel->dib(), nullptr);
    EXPECT_EQ(panel->dib()->width(), client.right);
    EXPECT_EQ(panel->dib()->height(), client.bottom);
    EXPECT_EQ(panel->dib()->bitsPerPixel(), 32);
    EXPECT_LT(client.right, 60) << "the border takes its share";

    // A second panel reuses the class.
    std::unique_ptr<TpWin32DibWindow> other(createDibWindow(100, 20, 30, 30, parent.getHwnd()));
    EXPECT_NE(other->getHwnd(), nullptr);
}

TEST_F(DibWindowTest, PaintingShowsWhatWasDrawnIntoTheDib) {
    std::unique_ptr<TpWin32DibWindow> panel(createDibWindow(10, 20, 60, 40, parent.getHwnd()));
    ktDrawDib* dib = panel->dib();
    ASSERT_NE(dib, nullptr);
    auto* px = static_cast<uint32_t*>(dib->bits());
    ASSERT_NE(px, nullptr);
    // Bottom-up rows: the first row in memory is the lowest on screen.
    for (int y = 0; y < dib->height(); ++y)
        for (int x = 0; x < dib->width(); ++x)
            px[y * dib->width() + x] = y == 0 ? 0x000000FF : 0x00FF8000;
    InvalidateRect(panel->getHwnd(), nullptr, FALSE);
    // UpdateWindow sends WM_PAINT at once instead of leaving it to the message loop.
    UpdateWindow(panel->getHwnd());
    pump();

    POINT topLeft{0, 0};
    ClientToScreen(panel->getHwnd(), &topLeft);
    EXPECT_EQ(screenPixel(topLeft.x + 3, topLeft.y + 3), RGB(255, 128, 0));
    EXPECT_EQ(screenPixel(topLeft.x + 3, topLeft.y + dib->height() - 1), RGB(0, 0, 255));

    // Only the part asked for is blitted again.
    for (int i = 0; i < dib->width() * dib->height(); ++i)
        px[i] = 0x0000FF00;
    // Right and bottom are exclusive, so columns and rows 0 to 4 are repainted. Pixel (2, 2) turns
    // green, while (20, 20) keeps its old colour although its memory has changed.
    RECT part{0, 0, 5, 5};
    InvalidateRect(panel->getHwnd(), &part, FALSE);
    UpdateWindow(panel->getHwnd());
    EXPECT_EQ(screenPixel(topLeft.x + 2, topLeft.y + 2), RGB(0, 255, 0));
    EXPECT_EQ(screenPixel(topLeft.x + 20, topLeft.y + 20), RGB(255, 128, 0));
}

TEST_F(DibWindowTest, APanelWithNoClientAreaHasNoDibAndRaisesNoError) {
    // The border takes one pixel on each side: 2 - 1 - 1 leaves a client area of 0 by 0.
    std::unique_ptr<TpWin32DibWindow> panel(createDibWindow(0, 0, 2, 2, parent.getHwnd()));
    ASSERT_NE(panel->getHwnd(), nullptr);
    EXPECT_EQ(panel->dib(), nullptr);
    EXPECT_TRUE(platAutoAnswerLog().empty());
    UpdateWindow(panel->getHwnd()); // paints nothing, fails nothing
}

TEST_F(DibWindowTest, TheObjectComesBackEvenWhenTheWindowCannotBeMade) {
    // The parent is not a valid window, so creation fails. A caller must test getHwnd(), because
    // the returned pointer is set either way.
    std::unique_ptr<TpWin32DibWindow> panel(
        createDibWindow(0, 0, 20, 20, reinterpret_cast<HWND>(uintptr_t{0xDEAD0})));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getHwnd(), nullptr);
    EXPECT_EQ(panel->dib(), nullptr);
}
