#include "Application/Editors/Win32/TpWin32ColorEditorDialog.h"

#include "Application/Editors/Win32/TpWinColorPaletteDibWindow.h"
#include "Application/Editors/Win32/ktColorSwatch.h"
#include "Application/Editors/Win32/ktColorWheel.h"
#include "Application/Editors/ktColorPalette.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The headless frame: dialog frames of 3 on each side, small captions of
// 19.
constexpr int kFrames = 6;
constexpr int kCaption = 19;
constexpr int kEditorWidth = kFrames + 144;

class ColorEditorDialogTest : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(platWindowBackendName()) != "headless")
            GTEST_SKIP() << "driven headless; the program test shows it on a display";
        platSetProgramFileName(KT_PROGRAM_FILE);
        notifyPreferenceReset(16);
        userPreferenceBool(u"Left Handed", false) = false;
        TpWin32Window::registerWindowClass(u"ColorEditorTestOwner", nullptr, nullptr, nullptr, 0);
        ASSERT_TRUE(owner.create(u"ColorEditorTestOwner", nullptr, nullptr,
                                 RECT{100, 100, 740, 580}, WS_POPUP | WS_VISIBLE, 0, u""));
    }
    void TearDown() override {
        if (dialog.getHwnd())
            DestroyWindow(dialog.getHwnd());
        if (owner.getHwnd())
            DestroyWindow(owner.getHwnd());
        notifyPreferenceReset(16);
    }
    void open() {
        ASSERT_TRUE(dialog.createModeless(TpWin32ColorEditorDialog::kTemplateId, owner.getHwnd()));
    }
    RECT frame() const {
        RECT r{};
        GetWindowRect(dialog.getHwnd(), &r);
        return r;
    }
    int height() const { return frame().bottom - frame().top; }
    int itemTop(HWND item) const {
        RECT r{};
        GetWindowRect(item, &r);
        POINT p{r.left, r.top};
        ScreenToClient(dialog.getHwnd(), &p);
        return p.y;
    }
    void report(int code) { SendMessageW(dialog.getHwnd(), WM_APP + 10, 0, code); }

    TpWin32Window owner;
    TpWin32ColorEditorDialog dialog{nullptr};
};

} // namespace

// A new profile: the palette opens 180 high and that height is stored; the
// window's size is stored; it stands a tenth of the owner's size in from
// the owner's top-right corner.
TEST_F(ColorEditorDialogTest, FirstOpeningSizesStoresAndPlaces) {
    ASSERT_NO_FATAL_FAILURE(open());
    const SIZE picture = TpEyeDropperButton::pictureSize();
    EXPECT_EQ(picture.cx, 20) << "the eye dropper's picture comes from the pack";
    const int fixed = kCaption + kFrames + (248 + 6) + (15 + 6) + (int(picture.cy) + 6) + 15;
    EXPECT_EQ(dialog.fixedHeight(), fixed);
    EXPECT_EQ(height(), fixed + 180);
    EXPECT_EQ(frame().right - frame().left, kEditorWidth);
    EXPECT_EQ(dialog.paletteHeightNow(), 180);
    EXPECT_EQ(dialog.paletteWindow()->visibleHeight(), 180);
    TpModelessDialogManager& prefs = TpModelessDialogManager::instance();
    int w = 0, h = 0;
    prefs.getColorEditorPaletteSize(w, h);
    EXPECT_EQ(w, 144);
    EXPECT_EQ(h, 180);
    prefs.getColorEditorSize(w, h);
    EXPECT_EQ(w, kEditorWidth);
    EXPECT_EQ(h, fixed + 180);
    POINT client{0, 0};
    ClientToScreen(owner.getHwnd(), &client);
    EXPECT_EQ(frame().left, client.x + 640 - 64 - kEditorWidth);
    EXPECT_EQ(frame().top, client.y + 48);
    // Moving it stores its place.
    SetWindowPos(dialog.getHwnd(), nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    prefs.getColorEditorPosition(w, h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);
}

TEST_F(ColorEditorDialogTest, LeftHandedPlacesItInFromTheTopLeft) {
    userPreferenceBool(u"Left Handed", false) = true;
    ASSERT_NO_FATAL_FAILURE(open());
    POINT client{0, 0};
    ClientToScreen(owner.getHwnd(), &client);
    EXPECT_EQ(frame().left, client.x + 64);
    EXPECT_EQ(frame().top, client.y + 48);
}

// The wheel's bar folds the disc away: the window is 138 lower and the
// swatch, the eye dropper and the palette move up by as much; unfolding
// brings them back.
TEST_F(ColorEditorDialogTest, FoldingTheWheelShrinksTheWindow) {
    ASSERT_NO_FATAL_FAILURE(open());
    const int tall = height();
    HWND swatch = GetDlgItem(dialog.getHwnd(), TpWin32ColorEditorDialog::kSwatchItem);
    HWND palette = dialog.paletteWindow()->getHwnd();
    const int swatchTop = itemTop(swatch);
    const int paletteTop = itemTop(palette);
    dialog.wheelBar()->setState(1); // clicked: arrow up
    report(TpWinCollapseButton::kToggled);
    EXPECT_FALSE(ktColorWheel::isWheelShown());
    EXPECT_EQ(height(), tall - 138);
    EXPECT_EQ(itemTop(swatch), swatchTop - 138);
    EXPECT_EQ(itemTop(palette), paletteTop - 138);
    EXPECT_EQ(dialog.paletteHeightNow(), 180) << "the palette keeps its height";
    dialog.wheelBar()->setState(3);
    report(TpWinCollapseButton::kToggled);
    EXPECT_TRUE(ktColorWheel::isWheelShown());
    EXPECT_EQ(height(), tall);
}

// The palette bar's arrow closes the palette to nothing, remembering its
// height, and opens it again at that height.
TEST_F(ColorEditorDialogTest, PaletteArrowClosesAndReopensAtTheStoredHeight) {
    ASSERT_NO_FATAL_FAILURE(open());
    const int fixed = dialog.fixedHeight();
    TpModelessDialogManager& prefs = TpModelessDialogManager::instance();
    prefs.setColorEditorPaletteSize(144, 90);
    dialog.paletteBar()->setState(3);
    report(TpWinCollapseButton::kClosed);
    EXPECT_EQ(height(), fixed);
    EXPECT_EQ(dialog.paletteHeightNow(), 0);
    int w = 0, h = 0;
    prefs.getColorEditorPaletteSize(w, h);
    EXPECT_EQ(h, 180) << "the open height is remembered";
    dialog.paletteBar()->setState(1);
    report(TpWinCollapseButton::kOpened);
    EXPECT_EQ(height(), fixed + 180);
    // Laid out again from the stored size, it keeps the palette's height.
    dialog.relayout();
    EXPECT_EQ(height(), fixed + 180);
}

// Changing colours show in the swatch's right half; a colour reset puts
// the bars back to their defaults.
TEST_F(ColorEditorDialogTest, WheelReportsReachTheSwatchAndResetRestoresTheBars) {
    ASSERT_NO_FATAL_FAILURE(open());
    dialog.setColor(ktColor(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(dialog.swatch()->currentColor(), 0xFF0000u);
    dialog.wheel()->setColor(ktColor(1.0f, 0.0f, 0.0f, 1.0f));
    report(ktColorWheel::kChanging);
    EXPECT_EQ(dialog.swatch()->previewColor(), 0x0000FFu);
    EXPECT_EQ(dialog.swatch()->currentColor(), 0xFF0000u) << "the current half stays";
    dialog.setPreviewColor(ktColor(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_EQ(dialog.swatch()->previewColor(), 0x00FF00u);

    dialog.wheelBar()->setState(1);
    dialog.paletteBar()->setState(3);
    notifyPreferenceReset(2);
    EXPECT_EQ(dialog.wheelBar()->state(), 2);
    EXPECT_EQ(dialog.paletteBar()->state(), 0);
}

TEST(TpWinCollapseButton, ArrowZoneOfThePaletteBar) {
    struct Case {
        int x;
        bool over;
    };
    for (const Case& c : {Case{0, false}, Case{54, false}, Case{55, true}, Case{71, true},
                          Case{87, true}, Case{88, false}, Case{145, false}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(TpWinCollapseButton::isOverArrow(c.x), c.over);
    }
}

// The cursor of a drag into the palette carries its point 14 pixels in.
TEST_F(ColorEditorDialogTest, DragCursorsHaveTheirHotSpot) {
    ASSERT_NO_FATAL_FAILURE(open());
    TpWinColorPaletteDibWindow* palette = dialog.paletteWindow();
    palette->beginDrop(ktColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(palette->palette().pendingColor(), 0xFFFF0000u);
    EXPECT_EQ(palette->pickColor().red, 1.0f);
    for (int kind : {0, 2}) {
        SCOPED_TRACE(kind);
        HCURSOR cursor = palette->makeDragCursor(kind);
        ASSERT_NE(cursor, nullptr);
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(reinterpret_cast<HICON>(cursor), &info));
        EXPECT_EQ(info.xHotspot, 14u);
        EXPECT_EQ(info.yHotspot, 14u);
        if (info.hbmMask)
            DeleteObject(info.hbmMask);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
    }
}

// A press on the palette bar outside its arrow resizes the palette while
// the pointer moves with the button down: never below the fixed parts
// (the bar then shows closed), never above the whole palette; the release
// keeps the height the pointer left.
TEST_F(ColorEditorDialogTest, PaletteBarDragResizesWithinItsLimits) {
    ASSERT_NO_FATAL_FAILURE(open());
    const int fixed = dialog.fixedHeight();
    const int full = TpWin32ColorEditorDialog::fullPaletteHeight();
    ASSERT_GT(full, 180);
    POINT origin{0, 0};
    ClientToScreen(dialog.getHwnd(), &origin);
    TpWinCollapseButton* bar = dialog.paletteBar();
    const TpPenEvent pen(10.0f, 5.0f, 1.0f, 0, TpPenEvent::Mouse);
    auto dragTo = [&](int windowHeight) {
        // The window's height follows the pointer 30 pixels below the
        // client area's top.
        SetCursorPos(origin.x + 10, origin.y + windowHeight - 30);
        bar->onPenDrag(pen);
    };

    report(TpWinCollapseButton::kResize);
    ASSERT_TRUE(bar->isResizing());
    dragTo(fixed - 50);
    EXPECT_EQ(height(), fixed);
    EXPECT_EQ(bar->state(), 3) << "shown closed at the minimum";
    dragTo(fixed + full + 400);
    EXPECT_EQ(height(), fixed + full);
    EXPECT_EQ(bar->state(), 1);
    dragTo(fixed + 100);
    EXPECT_EQ(height(), fixed + 100);
    bar->onPenUp(pen);
    EXPECT_FALSE(bar->isResizing());
    EXPECT_EQ(dialog.paletteHeightNow(), 100);
    EXPECT_EQ(dialog.paletteWindow()->visibleHeight(), 100);
    int w = 0, h = 0;
    TpModelessDialogManager::instance().getColorEditorSize(w, h);
    EXPECT_EQ(h, fixed + 100);
    TpModelessDialogManager::instance().getColorEditorPaletteSize(w, h);
    EXPECT_EQ(h, 180) << "the height before the drag";

    // Pressed and released without a move: nothing changes.
    report(TpWinCollapseButton::kResize);
    bar->onPenUp(pen);
    EXPECT_EQ(height(), fixed + 100);
    EXPECT_EQ(dialog.paletteHeightNow(), 100);
}
