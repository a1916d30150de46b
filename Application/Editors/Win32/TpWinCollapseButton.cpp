/*
 * Draws a collapse bar and moves it between four states kept in a user preference, to which
 * `state_` points directly, so a change of state is a change of the preference. The upper half of
 * the value says open (0, 1) or closed (2, 3), and odd values are highlighted: the mouse handlers
 * change the highlight, presses change open and closed. Presses are reported synchronously to the
 * parent. After `beginResize` the bar holds the mouse capture and forwards pointer moves to the
 * target until the button goes up.
 */
#include "Application/Editors/Win32/TpWinCollapseButton.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Input.h"

namespace {

// The four arrows, loaded once for every bar of the process; a missing
// picture leaves its bar without an arrow.
HBITMAP collapseArrow(int state) {
    static HBITMAP arrows[4] = {};
    static bool loaded = false;
    if (!loaded) {
        // Set before loading, so a failed load is not tried again on each paint. The bitmaps are
        // shared between bars, so a bar must not delete them.
        loaded = true;
        static const char16_t* const kNames[4] = {
            u"palette_arrowUp.png", u"palette_arrowUp_over.png", u"palette_arrowDown.png",
            u"palette_arrowDown_over.png"};
        if (ktWinResourceManager* resources = ktWinResourceManager::fromInstance())
            for (int i = 0; i < 4; ++i)
                arrows[i] = resources->loadDataHBITMAP(ktString::IString(kNames[i]));
    }
    return state >= 0 && state < 4 ? arrows[state] : nullptr;
}

} // namespace

TpWinCollapseButton::TpWinCollapseButton(const CollapseButtonSettings& settings)
    : settings_(settings) {
    // Two bars with the same title and no preference name ask for the same preference, so such
    // bars need distinct names to fold separately.
    const ktString::IString& name =
        settings.preferenceName.length() ? settings.preferenceName : settings.title;
    state_ = &userPreferenceInt(name, settings.defaultState);
    // A stored value outside the four states, such as 7, is reset to 0 in the preference itself.
    if (*state_ > 3 || *state_ < 0)
        *state_ = 0;
    arrow_ = collapseArrow(*state_);
}

TpWinCollapseButton::~TpWinCollapseButton() = default;

void TpWinCollapseButton::setState(int state) {
    *state_ = state > 3 || state < 0 ? 0 : state;
    // A repaint is enough to show the new arrow, because `drawInto` looks the picture up from the
    // state and does not use `arrow_`.
    repaint();
}

void TpWinCollapseButton::resetState() {
    *state_ = settings_.defaultState;
    updateArrow();
}

void TpWinCollapseButton::updateArrow() {
    arrow_ = collapseArrow(*state_);
    repaint();
}

bool TpWinCollapseButton::isOverArrow(int x) {
    // Both ends count, which makes 33 pixels with their middle at 71. That is where `drawInto`
    // centres an arrow on a bar 146 wide: 146 / 2 - 2.
    return x >= 55 && x <= 87;
}

void TpWinCollapseButton::repaint() {
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, FALSE);
}

// SendMessageW returns after the parent has handled the code, so the parent's work is finished
// when the caller goes on. The parent must not delete the bar while handling it, as `onPenDown`
// still uses its members afterwards.
void TpWinCollapseButton::notifyParent(int code) {
    if (HWND parent = hwnd_ ? GetParent(hwnd_) : nullptr)
        SendMessageW(parent, WM_APP + 10, static_cast<WPARAM>(controlId_), code);
}

void TpWinCollapseButton::drawInto(HDC dc, int width, int height) const {
    // Starts at row 1 because row 0 belongs to the black line on top; the bottom line is drawn
    // over the fill.
    RECT inside{0, 1, width, height};
    HBRUSH grey = CreateSolidBrush(RGB(205, 205, 205));
    FillRect(dc, &inside, grey);
    DeleteObject(grey);
    HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, black);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, width, 0);
    MoveToEx(dc, 0, height - 1, nullptr);
    LineTo(dc, width, height - 1);
    // The pen has to be out of the device context before it is deleted, since GDI does not delete
    // a selected pen properly.
    SelectObject(dc, oldPen);
    DeleteObject(black);
    if (!settings_.noText) {
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetTextColor(dc, RGB(255, 255, 255));
        SetBkMode(dc, TRANSPARENT);
        RECT text{0, 0, width, height};
        DrawTextW(dc, settings_.title.asWChar(), -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, oldFont);
    }
    HBITMAP arrow = collapseArrow(*state_);
    if (!arrow)
        return;
    BITMAP bm{};
    GetObjectW(arrow, sizeof bm, &bm);
    const int bw = bm.bmWidth, bh = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    // For a picture 20 wide on a bar of 146, centre gives 73 - 10 - 2 = 61 and right gives 146 -
    // 20 - 2 = 124; other alignments stay at 0.
    int x = 0;
    if (settings_.alignment == 1)
        x = width / 2 - bw / 2 - 2;
    else if (settings_.alignment == 2)
        x = width - bw - 2;
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, arrow);
    BLENDFUNCTION blend;
    blend.BlendOp = AC_SRC_OVER;
    blend.SourceConstantAlpha = 255;
    blend.AlphaFormat = AC_SRC_ALPHA;
    AlphaBlend(dc, x, (height - bh) / 2, bw, bh, memory, 0, 0, bw, bh, blend);
    // The arrow is shared and a bitmap can be selected into one device context at a time, so it
    // has to be released for the next bar to draw it.
    SelectObject(memory, old);
    DeleteDC(memory);
}

void TpWinCollapseButton::onPaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT client;
    GetClientRect(hwnd_, &client);
    drawInto(dc, client.right, client.bottom);
    EndPaint(hwnd_, &ps);
}

void TpWinCollapseButton::onMouseEnter() {
    // The parity test keeps a repeated enter from turning 1 into 2, which would close the bar; 0
    // becomes 1 and 2 becomes 3.
    if (*state_ % 2 == 0) {
        *state_ += 1;
        updateArrow();
    }
}

void TpWinCollapseButton::onMouseLeave() {
    if (*state_ % 2 == 1) {
        *state_ -= 1;
        updateArrow();
    }
}

void TpWinCollapseButton::onMouseMove(const TpPenEvent& event) {
    // Adding 0.5 rounds to the nearest pixel: 54.6 becomes 55 and hits the arrow, 54.4 becomes 54
    // and misses it.
    overArrow_ = isOverArrow(static_cast<int>(event.x + 0.5f));
    if (settings_.kind == kPaletteBar)
        (void)onSetCursor();
}

bool TpWinCollapseButton::onSetCursor() {
    if (settings_.kind != kPaletteBar)
        return false;
    SetCursor(LoadCursorW(nullptr, overArrow_ ? IDC_ARROW : IDC_SIZENS));
    return true;
}

void TpWinCollapseButton::onPenDown(const TpPenEvent& event) {
    const bool onArrow = isOverArrow(static_cast<int>(event.x + 0.5f));
    if (settings_.kind == kToggleBar) {
        // Swaps open and closed but keeps the highlight. The state changes before the parent is
        // told, so `state()` already reads the new value there.
        if (*state_ == 1)
            *state_ = 3;
        else if (*state_ == 3)
            *state_ = 1;
        updateArrow();
        notifyParent(kToggled);
        return;
    }
    if (settings_.kind != kPaletteBar)
        return;
    if (isOpen()) {
        if (onArrow) {
            // Here the parent is told first, so `isOpen()` still returns true while it handles
            // `kClosed`.
            notifyParent(kClosed);
            *state_ = 3;
        } else {
            notifyParent(kResize);
        }
        updateArrow();
        return;
    }
    // Closed: the arrow opens, a press elsewhere resizes (the drag runs to
    // its end inside the parent's handling); either way it ends open.
    notifyParent(onArrow ? kOpened : kResize);
    *state_ = 1;
    updateArrow();
}

void TpWinCollapseButton::beginResize(ResizeTarget* target) {
    // The target is borrowed and must live until the button goes up. The capture keeps moves
    // coming when the pointer leaves this narrow bar.
    resizeTarget_ = target;
    if (hwnd_ && target)
        SetCapture(hwnd_);
}

void TpWinCollapseButton::onPenDrag(const TpPenEvent&) {
    if (!resizeTarget_)
        return;
    POINT p{};
    // Read as a screen position, which is what `resizeMoved` takes and which stays valid if the
    // bar itself moves during the drag.
    GetCursorPos(&p);
    resizeTarget_->resizeMoved(p.y);
}

void TpWinCollapseButton::onPenUp(const TpPenEvent&) {
    ResizeTarget* target = resizeTarget_;
    if (!target)
        return;
    // Cleared before the callback, so that `isResizing()` is false inside `resizeEnded` and a
    // resize begun there is not wiped out.
    resizeTarget_ = nullptr;
    if (GetCapture() == hwnd_)
        ReleaseCapture();
    target->resizeEnded();
}
