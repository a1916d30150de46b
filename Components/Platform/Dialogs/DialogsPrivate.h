#pragma once

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogScale.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Resources/ResourceTemplates.h"
#include "Components/Platform/Window/Windows.h"

#include <memory>
#include <string>

/// What the files of the dialogs module share: the state of dialog
/// windows, the registration of the control classes, the modal loop, and
/// small drawing helpers of the controls. Only the files of this module
/// include it.
namespace PlatDlg {

/// The module handle under which the control classes are registered (a
/// value of its own, so the program may register classes of the same names
/// for its own module).
HINSTANCE systemModule();
/// Registers "#32770" and the control classes once per process.
void ensureSystemClasses();

/// What a dialog window keeps beside its window: made when the window is
/// made from a template, dropped at WM_NCDESTROY. Only the dialog's thread
/// touches it.
struct DialogState {
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    /// Set by DM_SETDEFID; 0 means "the BS_DEFPUSHBUTTON control".
    WORD defId = 0;
    HFONT font = nullptr;
    bool ownFont = false;
    HWND savedFocus = nullptr;
    /// A modal dialog: the window that was active as it was made, active
    /// again once it ends.
    HWND activeBefore = nullptr;
    uint32_t templateId = 0;
    /// What the automatic answers look for: the rule kind and its subject.
    std::string answerKind = "dialog";
    std::string answerSubject;
};
/// The state of a dialog window, or null for any other window.
std::shared_ptr<DialogState> stateOf(HWND dialog);

/// How a dialog is made from a template.
struct Creation {
    HINSTANCE instance = nullptr;
    HWND parent = nullptr;
    DLGPROC proc = nullptr;
    LPARAM param = 0;
    bool modal = false;
    /// Style bits forced on and off (property-sheet pages become
    /// controls of the sheet).
    DWORD styleOn = 0;
    DWORD styleOff = 0;
    DWORD exStyleOn = 0;
    /// Placement in the parent's client area, in pixels, instead of the
    /// template's (set `placed`).
    bool placed = false;
    POINT position;
    std::string answerKind = "dialog";
    std::string answerSubject;
};
/// Makes the dialog window, its controls, sends WM_SETFONT and
/// WM_INITDIALOG; shows a modeless dialog with WS_VISIBLE. Null when the
/// window or a control cannot be made (without DS_NOFAILCREATE), or when
/// the dialog was destroyed during its creation.
HWND create(const PlatTemplates::Dialog& dialog, const Creation& how);
/// The parsed template behind the pointer, checked against the resource
/// pack that holds it (or a generous limit for memory of the caller).
bool readTemplate(LPCDLGTEMPLATEW dialogTemplate, PlatTemplates::Dialog* out);
/// Runs the modal loop of a dialog made with `how.modal` and destroys it;
/// answers the EndDialog value.
INT_PTR runModal(HWND dialog, HWND owner);

/// Dialog units to pixels with the fixed base units, times the dialog
/// scale (DialogScale.h).
inline LONG unitsToX(LONG x) {
    return (x * 6 * platDialogScale() + (x >= 0 ? 2 : -2)) / 4;
}
inline LONG unitsToY(LONG y) {
    return (y * 13 * platDialogScale() + (y >= 0 ? 4 : -4)) / 8;
}

/// The first control of the dialog that takes the focus by Tab.
HWND firstTabItem(HWND dialog);
/// Puts the focus on a control as dialog navigation does: an edit that
/// asks for it gets its whole text selected.
void focusControl(HWND dialog, HWND control);
/// The identifier of the dialog's default button (DM_GETDEFID), 0 when
/// there is none.
WORD defaultId(HWND dialog);

// Controls.

/// The per-control record kept in the first extra slot of each control
/// class, owned by the control. Every record derives from this base, so a
/// control whose procedure was replaced (and so never sees its
/// WM_NCDESTROY) still has its record freed when its window goes.
struct ControlState {
    virtual ~ControlState() = default;
};
template <typename T> T* controlState(HWND window) {
    return static_cast<T*>(reinterpret_cast<ControlState*>(GetWindowLongPtrW(window, 0)));
}
/// Deletes the record in the slot and clears it.
void releaseControlState(HWND window);
/// The head of every control procedure: WM_NCCREATE puts the record that
/// `make` builds from the creation data in the slot and WM_NCDESTROY frees
/// it; both then go on to the default procedure, as does every message
/// while the window has no record. Answers the record for the messages the
/// control handles itself, else null with the answer in `*result`.
template <typename T, typename Make>
T* controlHead(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result,
               Make make) {
    if (message == WM_NCCREATE) {
        ControlState* state = make(reinterpret_cast<const CREATESTRUCTW*>(lParam));
        SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(state));
    } else if (message == WM_NCDESTROY) {
        releaseControlState(window);
    } else if (T* state = controlState<T>(window)) {
        return state;
    }
    *result = DefWindowProcW(window, message, wParam, lParam);
    return nullptr;
}
/// controlHead with a default-made record.
template <typename T>
T* controlHead(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    return controlHead<T>(window, message, wParam, lParam, result,
                          [](const CREATESTRUCTW*) -> ControlState* { return new T; });
}
/// WM_PAINT (between BeginPaint and EndPaint) and WM_PRINTCLIENT (on the
/// context it brings) drawn by `paint(dc)`; answers 0.
template <typename Paint>
LRESULT paintControl(HWND window, UINT message, WPARAM wParam, Paint paint) {
    PAINTSTRUCT ps;
    HDC dc = message == WM_PAINT ? BeginPaint(window, &ps) : reinterpret_cast<HDC>(wParam);
    if (dc)
        paint(dc);
    if (message == WM_PAINT)
        EndPaint(window, &ps);
    return 0;
}
/// Asks the parent for the colours of a control (WM_CTLCOLOR*), setting
/// the context's text and background colours; the system colours when the
/// parent gives no brush.
HBRUSH controlColors(HWND control, HDC dc, UINT message);
/// WM_COMMAND with the notification code to the control's parent.
void notifyParent(HWND control, WORD code);
/// Draws a rectangle's edges: raised (light top-left) or sunken.
void drawEdge(HDC dc, const RECT& rect, bool raised, bool doubleEdge);
/// A one-pixel frame in a system colour.
void frameColor(HDC dc, const RECT& rect, int sysColor);
void fillColor(HDC dc, const RECT& rect, int sysColor);
/// The control's font selected into the context; answers the previous
/// font to select back.
HGDIOBJ selectControlFont(HWND control, HDC dc);
/// The height of a text row in the control's font, at least 12.
LONG controlTextRowHeight(HWND control);
/// a-z as A-Z, for comparing list texts with letter case ignored.
char16_t foldLetterCase(char16_t c);

LRESULT buttonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT trackbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT progressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT tooltipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT tabControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT comboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT upDownProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT listBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT richEditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// The open list of a drop-down list: a popup of the class "ComboLBox".
LRESULT comboListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/// The balloon tip an edit control shows now, or null.
HWND balloonOf(HWND edit);

/// Answers automatically a modal dialog that its idle hook left open:
/// the button of a matching rule, else Cancel as Esc would (headless only),
/// then EndDialog(IDCANCEL) when it is still open.
void autoAnswer(HWND dialog);

} // namespace PlatDlg
