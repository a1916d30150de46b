/*
 * Runs the colour editor window: from the top, a collapse bar, the colour wheel, the eyedropper
 * beside the swatch, the palette and a second bar. The controls report to onAppMessage10, which
 * hands chosen colours to the controller and turns the bars' notices into layout modes or a resize
 * drag. layout() derives the window height from the fixed parts plus the palette's height, and
 * sizes and position are kept in TpModelessDialogManager. A resize runs as dragResize, resizeMoved
 * for each pointer move, then resizeEnded.
 */
#include "Application/Editors/Win32/TpWin32ColorEditorDialog.h"

#include "Application/Editors/TpColorEditorHooks.h"
#include "Application/Editors/Win32/TpWinColorEditorController.h"
#include "Application/Editors/Win32/TpWinColorPaletteDibWindow.h"
#include "Application/Editors/Win32/ktColorSwatch.h"
#include "Application/Editors/Win32/ktColorWheel.h"
#include "Application/Editors/ktColorPalette.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Shell/Win32/TpWin32Window.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Utility/ktColorConversion.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"

#include <algorithm>

namespace {

constexpr int kBarHeight = TpWinCollapseButton::kHeight;
constexpr int kGap = 6;

CollapseButtonSettings wheelBarSettings() {
    CollapseButtonSettings s;
    // The title is also the preference key that onPreferencesReset clears, so the two spellings
    // must match.
    s.title = ktString::IString(u"show color wheel");
    s.kind = TpWinCollapseButton::kToggleBar;
    // States of 2 and up show the wheel, so it is shown by default.
    s.defaultState = 2;
    s.alignment = 1;
    s.noText = true;
    return s;
}

CollapseButtonSettings paletteBarSettings() {
    CollapseButtonSettings s;
    s.title = ktString::IString(u"show color palette");
    s.kind = TpWinCollapseButton::kPaletteBar;
    // State 0 is the one for which layout(2) gives the palette its full height.
    s.defaultState = 0;
    s.alignment = 1;
    s.noText = true;
    return s;
}

ktString::IString localizedLabel(const char16_t* key, const char16_t* fallback) {
    ktResourceManager* resources = ktResourceManager::instance();
    return resources
               ? resources->localizedString(ktString::IString(key), ktString::IString(fallback))
               : ktString::IString(fallback);
}

RECT windowRectOf(HWND window) {
    // Starts as zeros, so a null window yields a width and height of 0.
    RECT r{};
    if (window)
        GetWindowRect(window, &r);
    return r;
}

} // namespace

TpWin32ColorEditorDialog::TpWin32ColorEditorDialog(TpWinColorEditorController* controller)
    : controller_(controller) {
    addPreferenceResetHandler(this);
}

TpWin32ColorEditorDialog::~TpWin32ColorEditorDialog() {
    // Without this, a later preference reset would call into a destroyed dialog.
    removePreferenceResetHandler(this);
    // A raw pointer owned by the dialog, unlike the controls held in unique_ptr.
    delete paletteWindow_;
}

int TpWin32ColorEditorDialog::fullPaletteHeight() {
    return ktColorPalette::kCellSize * ktColorPalette::processRows();
}

int TpWin32ColorEditorDialog::frameHeight() const {
    // Counts the top and bottom borders together; layout() adds the same figure to the width for
    // the two sides.
    return 2 * GetSystemMetrics(SM_CYDLGFRAME);
}

int TpWin32ColorEditorDialog::captionHeight() const {
    return GetSystemMetrics(SM_CYSMCAPTION);
}

int TpWin32ColorEditorDialog::wheelHeight() const {
    // 110 remains when the wheel is hidden. The wheel's state therefore has to be up to date
    // before any height is computed.
    return 110 + (ktColorWheel::isWheelShown() ? ktColorWheel::kWheelHeight : 0);
}

int TpWin32ColorEditorDialog::fixedHeight() const {
    // Everything except the palette, so window height minus this is the palette's height.
    // dragResize writes out the same sum, with 18 for the three gaps; a change here has to be made
    // there too.
    const SIZE b = TpEyeDropperButton::pictureSize();
    return captionHeight() + frameHeight() + (wheelHeight() + kGap) + (kBarHeight + kGap) +
           (b.cy + kGap) + kBarHeight;
}

int TpWin32ColorEditorDialog::paletteHeightNow() const {
    if (!paletteWindow_ || !paletteBar_)
        return 0;
    // Measured from the palette's top to the bar's top, not as the palette window's own height,
    // because during a resize that window is kept at full height.
    const RECT palette = windowRectOf(paletteWindow_->getHwnd());
    const RECT bar = windowRectOf(paletteBar_->getHwnd());
    return std::max<int>(0, bar.top - palette.top);
}

void TpWin32ColorEditorDialog::resizeWindow(int width, int height) {
    SetWindowPos(hwnd_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TpWin32ColorEditorDialog::placeItem(HWND item, int x, int y, int width, int height) {
    if (item)
        MoveWindow(item, x, y, width, height, TRUE);
}

INT_PTR TpWin32ColorEditorDialog::onInitDialog() {
    wheel_ = std::make_unique<ktColorWheel>();
    swatch_ = std::make_unique<ktColorSwatch>();
    wheelBar_ = std::make_unique<TpWinCollapseButton>(wheelBarSettings());
    paletteBar_ = std::make_unique<TpWinCollapseButton>(paletteBarSettings());
    wheel_->setLabels(localizedLabel(u"COLOR_WHEEL_RED_LABEL", u"R:"),
                      localizedLabel(u"COLOR_WHEEL_GREEN_LABEL", u"G:"),
                      localizedLabel(u"COLOR_WHEEL_BLUE_LABEL", u"B:"));
    wheel_->attachToDialogItem(hwnd_, kWheelItem);
    swatch_->attachToDialogItem(hwnd_, kSwatchItem);
    eyeDropper_.attach(getItem(kEyeDropperItem));
    wheelBar_->attachToDialogItem(hwnd_, kWheelBarItem);
    paletteBar_->attachToDialogItem(hwnd_, kPaletteBarItem);

    const ktColor current = colorFromHSV(hsv_);
    wheel_->setColor(current);
    // Has to come before layout(0), which reads the wheel's height but updates its state only in
    // mode 1.
    wheel_->setWheelShown(wheelBar_->state() >= 2);
    swatch_->setColors(colorToColorRef(current));

    paletteWindow_ = TpWinColorPaletteDibWindow::createPaletteWindow(0, 0, hwnd_);
    layout(0);
    // Follows layout(0), since the check of the saved position uses the window's final size.
    placeAtSavedPosition();
    paletteBar_->updateArrow();
    TpWin32Window::setTabletPenServiceProperty(hwnd_, false, false);
    // A colour supplied by the hook replaces the one just shown from hsv_.
    ktColor lagoon;
    if (colorEditorHooks().lagoonColor && colorEditorHooks().lagoonColor(lagoon))
        setColor(lagoon);
    return 1;
}

// Mode 0 restores the stored size, 1 follows a wheel toggle and keeps the palette's height, 2
// closes the palette and 3 opens it again. Any other mode changes nothing on screen.
void TpWin32ColorEditorDialog::layout(int mode) {
    if (!hwnd_ || !wheel_)
        return;
    if (mode == 1)
        wheel_->setWheelShown(wheelBar_->state() >= 2);
    const int f = frameHeight();
    const int c = captionHeight();
    const SIZE b = TpEyeDropperButton::pictureSize();
    const int s = wheelHeight();
    const int width = f + kDialogWidth;
    const int fixed = fixedHeight();
    const int full = fullPaletteHeight();
    TpModelessDialogManager& prefs = TpModelessDialogManager::instance();
    int u = 0;
    switch (mode) {
    case 0: {
        int pw = 0, ph = 0;
        prefs.getColorEditorPaletteSize(pw, ph);
        if (pw == 0) {
            // Never stored: the palette opens at its default height, which
            // is then remembered.
            u = ph;
            prefs.setColorEditorPaletteSize(ktColorPalette::kWidth, u);
        } else {
            int sw = 0, sh = 0;
            prefs.getColorEditorSize(sw, sh);
            // The stored height is that of the whole window: 500 stored with 300 fixed gives a
            // palette of 200, never more than its full height.
            u = std::min(sh - fixed, full);
        }
        break;
    }
    case 1:
        // Read from the screen, so it must happen before the window and its controls are moved
        // below.
        u = paletteHeightNow();
        break;
    case 2:
        // The height is remembered before the palette closes, so that mode 3 can bring it back.
        prefs.setColorEditorPaletteSize(ktColorPalette::kWidth, paletteHeightNow());
        u = paletteBar_->state() != 0 ? 0 : full;
        break;
    case 3: {
        int pw = 0, ph = 0;
        prefs.getColorEditorPaletteSize(pw, ph);
        u = std::min(ph, full);
        break;
    }
    default:
        return;
    }
    // A stored size smaller than the fixed parts gives no palette rather
    // than a negative one.
    u = std::max(0, u);
    resizeWindow(width, fixed + u);
    const int bw = static_cast<int>(b.cx);
    const int bh = static_cast<int>(b.cy);
    const int swatchWidth = static_cast<int>(1.33f * static_cast<float>(bw));
    placeItem(wheelBar_->getHwnd(), 0, 0, TpWinCollapseButton::kWidth, kBarHeight);
    placeItem(wheel_->getHwnd(), width / 2 - 68, 21, ktColorWheel::kWidth, s);
    placeItem(eyeDropper_.handle(), width / 2 - 68, 27 + s, bw, bh);
    // The swatch ends about 65 right of the middle. With width 200 and bw 30, it starts at 125
    // (165 - 39.9, truncated) and is 39 wide.
    placeItem(
        swatch_->getHwnd(),
        static_cast<int>(static_cast<float>(width) / 2.0f + 65.0f - 1.33f * static_cast<float>(bw)),
        27 + s, swatchWidth, bh);
    if (paletteWindow_) {
        placeItem(paletteWindow_->getHwnd(), 0, 33 + s + bh, ktColorPalette::kWidth, u);
        paletteWindow_->setVisibleHeight(u);
    }
    // fixed + u is the outer height; taking off frame and caption gives the client height, so the
    // bar sits flush with the bottom edge.
    placeItem(paletteBar_->getHwnd(), 0, fixed + u - kBarHeight - f - c,
              TpWinCollapseButton::kWidth, kBarHeight);
    // Stored as the outer size, which is what mode 0 expects when it subtracts the fixed parts.
    prefs.setColorEditorSize(width, fixed + u);
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void TpWin32ColorEditorDialog::relayout() {
    if (paletteWindow_)
        paletteWindow_->rebuildImage();
    // Mode 0 does not update the wheel itself, so a changed bar state is applied before layout
    // measures.
    if (wheel_ && wheelBar_)
        wheel_->setWheelShown(wheelBar_->state() >= 2);
    layout(0);
    placeAtSavedPosition();
    if (paletteBar_)
        paletteBar_->updateArrow();
    if (wheelBar_)
        wheelBar_->updateArrow();
}

void TpWin32ColorEditorDialog::placeAtSavedPosition() {
    if (!hwnd_)
        return;
    int x = 0, y = 0;
    TpModelessDialogManager::instance().getColorEditorPosition(x, y);
    RECT r = windowRectOf(hwnd_);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    RECT saved{x, y, x + w, y + h};
    // The saved place is used only if the title bar would be visible there; otherwise the user
    // could not drag the window back.
    if (isTitleBarVisible(&saved)) {
        SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    HWND owner = getParentWindow();
    if (!owner)
        return;
    RECT client{};
    GetClientRect(owner, &client);
    const int cw = client.right - client.left;
    const int ch = client.bottom - client.top;
    POINT place{0, client.top + ch / 10};
    const bool leftHanded = userPreferenceBool(u"Left Handed", false);
    // A tenth in from the side: with a client 1000 wide and a window 160 wide, x is 740, or 100
    // for left-handed use. The point is in the owner's client area until ClientToScreen converts
    // it.
    place.x = leftHanded ? client.left + cw / 10 : client.right - cw / 10 - w;
    ClientToScreen(owner, &place);
    SetWindowPos(hwnd_, nullptr, place.x, place.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TpWin32ColorEditorDialog::setColor(const ktColor& color) {
    // Kept even before the controls exist; onInitDialog shows this colour when it creates them.
    hsv_ = colorToHSV(color);
    if (wheel_)
        wheel_->setColor(color);
    if (swatch_)
        swatch_->setColors(colorToColorRef(color));
}

void TpWin32ColorEditorDialog::setPreviewColor(const ktColor& color) {
    // Only the swatch changes; hsv_ and the wheel keep the chosen colour.
    if (swatch_)
        swatch_->setPreviewColor(colorToColorRef(color));
}

void TpWin32ColorEditorDialog::setEyeDropperOn(bool on) {
    eyeDropper_.setOn(on);
}

void TpWin32ColorEditorDialog::toggleEyeDropper() {
    if (colorEditorHooks().toggleEyeDropper)
        colorEditorHooks().toggleEyeDropper();
    if (hwnd_) {
        RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SetFocus(hwnd_);
    }
}

void TpWin32ColorEditorDialog::dragResize() {
    // Stores the height from before the drag, so a palette dragged shut can reopen at that height
    // through layout(3).
    TpModelessDialogManager::instance().setColorEditorPaletteSize(ktColorPalette::kWidth,
                                                                  paletteHeightNow());
    SetCursor(LoadCursorW(nullptr, IDC_SIZENS));
    POINT origin{0, 0};
    ClientToScreen(hwnd_, &origin);
    // The client area's top edge on the screen. It stays put during the drag, since only the
    // window's size changes.
    resizeOriginY_ = origin.y;
    const SIZE b = TpEyeDropperButton::pictureSize();
    // The height with no palette at all, equal to fixedHeight().
    resizeMin_ = captionHeight() + frameHeight() + 2 * kBarHeight + 110 + static_cast<int>(b.cy) +
                 18 + (ktColorWheel::isWheelShown() ? ktColorWheel::kWheelHeight : 0);
    resizeMax_ = resizeMin_ + fullPaletteHeight();
    resizeMoved_ = false;
    // The drag follows the bar's captured pointer: the window keeps
    // handling its messages while the user resizes.
    paletteBar_->beginResize(this);
}

void TpWin32ColorEditorDialog::resizeMoved(int screenY) {
    int h = screenY - resizeOriginY_ + 30;
    // With limits of 300 and 500, a height of 280 becomes 300 and puts the bar in state 3, while
    // 620 becomes 500 with state 1.
    if (h < resizeMin_) {
        h = resizeMin_;
        paletteBar_->setState(3);
    } else {
        h = std::min(h, resizeMax_);
        paletteBar_->setState(1);
    }
    resizeMoved_ = true;
    const int width = frameHeight() + kDialogWidth;
    resizeWindow(width, h);
    placeItem(paletteBar_->getHwnd(), 0, h - (kBarHeight + frameHeight() + captionHeight()),
              TpWinCollapseButton::kWidth, kBarHeight);
    if (paletteWindow_) {
        const RECT palette = windowRectOf(paletteWindow_->getHwnd());
        POINT top{palette.left, palette.top};
        ScreenToClient(hwnd_, &top);
        // The palette is kept at full height while the drag lasts, and the window's edge hides the
        // surplus. resizeEnded cuts it to the height that shows.
        placeItem(paletteWindow_->getHwnd(), top.x, top.y, ktColorPalette::kWidth,
                  fullPaletteHeight());
    }
    // The owner is repainted during the drag too, so a shrinking window leaves no trail on it.
    if (HWND owner = getParentWindow())
        InvalidateRect(owner, nullptr, FALSE);
    UpdateWindow(hwnd_);
    if (HWND owner = getParentWindow())
        UpdateWindow(owner);
    paletteBar_->updateArrow();
}

void TpWin32ColorEditorDialog::resizeEnded() {
    // The distance to the bar is the height the user settled on; the palette window itself is
    // still at full height here.
    const int u = paletteHeightNow();
    if (paletteWindow_) {
        const RECT palette = windowRectOf(paletteWindow_->getHwnd());
        POINT top{palette.left, palette.top};
        ScreenToClient(hwnd_, &top);
        placeItem(paletteWindow_->getHwnd(), top.x, top.y, ktColorPalette::kWidth, u);
        paletteWindow_->setVisibleHeight(u);
    }
    const RECT r = windowRectOf(hwnd_);
    TpModelessDialogManager::instance().setColorEditorSize(r.right - r.left, r.bottom - r.top);
}

INT_PTR TpWin32ColorEditorDialog::onClose() {
    // The close box hides the editor; the window lives on.
    TpColorEditorController::hide();
    return 1;
}

INT_PTR TpWin32ColorEditorDialog::onCommand(int32_t code, int32_t id) {
    if (id == kEyeDropperItem && code == BN_CLICKED) {
        toggleEyeDropper();
        return 1;
    }
    // Windows sends IDCANCEL for Esc, which hides the editor just as the close box does.
    if (id == IDCANCEL) {
        TpColorEditorController::hide();
        return 1;
    }
    return 0;
}

void TpWin32ColorEditorDialog::onMove(int32_t, int32_t) {
    const RECT r = windowRectOf(hwnd_);
    // Each move is stored, including the one placeAtSavedPosition makes when it falls back to a
    // place by the owner.
    TpModelessDialogManager::instance().setColorEditorPosition(r.left, r.top);
}

void TpWin32ColorEditorDialog::onDestroy() {
    // If the window goes in the middle of a resize, the bar still holds the mouse capture.
    if (paletteBar_ && paletteBar_->isResizing())
        ReleaseCapture();
}

bool TpWin32ColorEditorDialog::onAppMessage10(WPARAM, LPARAM lParam) {
    // lParam carries the notice code. Returning false leaves codes not listed here unhandled.
    switch (static_cast<int>(lParam)) {
    case ktColorWheel::kChanging:
        // While the wheel is being changed, only the swatch previews the colour; the controller
        // hears of it at kChosen.
        if (swatch_ && wheel_)
            swatch_->setPreviewColor(colorToColorRef(wheel_->color()));
        return true;
    case ktColorWheel::kChosen:
        if (controller_ && wheel_)
            controller_->setColor(wheel_->color());
        return true;
    case TpWinColorPaletteDibWindow::kPicked:
        if (controller_ && paletteWindow_)
            controller_->setColor(paletteWindow_->pickColor());
        return true;
    case ktColorSwatch::kDragOut:
        if (paletteWindow_ && wheel_) {
            // The palette window is given the wheel's colour before the drag starts, because the
            // drag begins at the swatch rather than in the palette.
            paletteWindow_->beginDrop(wheel_->color());
            paletteWindow_->startDrag();
        }
        return true;
    case TpWinCollapseButton::kResize:
        dragResize();
        return true;
    case TpWinCollapseButton::kToggled:
        layout(1);
        return true;
    case TpWinCollapseButton::kClosed:
        layout(2);
        return true;
    case TpWinCollapseButton::kOpened:
        layout(3);
        return true;
    default:
        return false;
    }
}

void TpWin32ColorEditorDialog::onPreferencesReset(int32_t kinds) {
    // Acts only when the bit of value 2 is set: 6 passes, 5 does not.
    if (!(kinds & 2))
        return;
    if (wheelBar_)
        wheelBar_->resetState();
    if (paletteBar_)
        paletteBar_->resetState();
    // Before the dialog has been opened there are no bars to reset, so the stored preferences are
    // cleared directly by their keys.
    if (!wheelBar_) {
        resetUserPreference(ktString::IString(u"show color wheel"));
        resetUserPreference(ktString::IString(u"show color palette"));
    }
}
