/*
 * Puts a native edit field over a toolkit edit box, as a child of the owner panel's controls
 * window. create() reaches that window through the box's owner, makes the field, gives it the
 * focus and fills in the text; later calls move, show, restyle or select in the field and do
 * nothing while there is none. The object lives as long as the field's window: controlGone()
 * destroys the window, and its final message deletes the object.
 */
#include "Components/UI/Win32/ktUIWinEditBox.h"

#include "Components/UI/Win32/ktUIWinGeometry.h"
#include "Components/UI/Win32/ktUIWinNativeControlsContainerWindow.h"
#include "Components/UI/ktUIEditBox.h"
#include "Components/UI/ktUIWindow.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"

namespace ktUI {

WinEditBox::WinEditBox(EditBox* box) : ToolkitEditBoxImpl(box), WinEditBoxImpl(box, true) {}

WinEditBox::~WinEditBox() = default;

WinToolkitImpl* WinEditBox::ownerImpl() const {
    Window* owner = box_ ? box_->owner() : nullptr;
    return owner ? dynamic_cast<WinToolkitImpl*>(owner->implementation()) : nullptr;
}

HWND WinEditBox::panelWindow() const {
    WinToolkitImpl* owner = ownerImpl();
    return owner ? owner->nativeHandle() : nullptr;
}

void WinEditBox::create() {
    if (edit_ || !box_)
        return;
    WinToolkitImpl* owner = ownerImpl();
    HWND container = owner ? owner->nativeControlsParent() : nullptr;
    if (!container)
        return;
    const RECT r = winClientRECTFromRect(box_->geometry(), container);
    if (!createEdit(container, r))
        return;
    SetFocus(edit_);
    update();
}

void WinEditBox::show() {
    if (edit_)
        ShowWindow(edit_, SW_SHOW);
}

void WinEditBox::hide() {
    if (edit_)
        ShowWindow(edit_, SW_HIDE);
}

void WinEditBox::setGeometry(const Rectangle& rectangle) {
    if (!edit_)
        return;
    HWND container = GetParent(edit_);
    if (!container)
        return;
    const RECT r = winClientRECTFromRect(rectangle, container);
    RECT now{}, origin{};
    GetWindowRect(edit_, &now);
    GetWindowRect(container, &origin);
    // Offsets are taken from the container's outer corner but compared with client coordinates,
    // which agree while the container has no frame.
    const int x = now.left - origin.left, y = now.top - origin.top;
    const bool sized =
        now.right - now.left != r.right - r.left || now.bottom - now.top != r.bottom - r.top;
    if (x == r.left && y == r.top && !sized)
        return;
    // The repaint flag follows the size, so a pure move asks for no repaint.
    MoveWindow(edit_, r.left, r.top, r.right - r.left, r.bottom - r.top, sized);
}

void WinEditBox::update() {
    if (!edit_ || !box_)
        return;
    SetWindowTextW(edit_, box_->text().asWChar());
    // Font and background are only dropped here; the next colour request from the field makes them
    // again from the box's current attributes.
    releaseFont();
    releaseBackground();
}

void WinEditBox::redraw() {
    if (edit_)
        RedrawWindow(edit_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE);
}

bool WinEditBox::takeFocus() {
    if (!edit_)
        return false;
    HWND panel = panelWindow();
    if (panel && GetFocus() != panel)
        SetFocus(panel);
    SetFocus(edit_);
    // The range 0 to -1 selects the whole text.
    return setSelection(0, -1);
}

bool WinEditBox::giveFocusBack() {
    if (!edit_)
        return false;
    HWND panel = panelWindow();
    HWND mainWindow = panel ? GetWindow(panel, GW_OWNER) : nullptr;
    HWND target = mainWindow ? mainWindow : panel;
    if (!target)
        return false;
    SetFocus(target);
    return true;
}

bool WinEditBox::setSelection(int start, int end) {
    if (!edit_)
        return false;
    SendMessageW(edit_, EM_SETSEL, WPARAM(start), LPARAM(end));
    return SendMessageW(edit_, EM_SCROLLCARET, 0, 0) != 0;
}

void WinEditBox::controlGone() {
    // The box is detached first, because destroying the window sends messages, a focus loss among
    // them, that would otherwise call into it. DestroyWindow leads to onFinalMessage(), which
    // deletes this object, so only the branch without a live window deletes it directly.
    detachBox();
    if (edit_ && IsWindow(edit_))
        DestroyWindow(edit_);
    else
        delete this;
}

void WinEditBox::onFinalMessage() {
    // The box learns of the end through `destroyed`, emitted by the
    // implementation's destructor.
    delete this;
}

} // namespace ktUI
