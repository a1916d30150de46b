// The window classes that exist in every process: the dialog class and the
// controls. They are registered under a module handle of their own at the
// first window made, so a class lookup by name from any module finds them
// while a program may still register classes of the same names.
#include "Components/Platform/Dialogs/DialogsPrivate.h"
#include "Components/Platform/Dialogs/RichEditPrivate.h"

#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowPrivate.h"
#include "Components/Platform/Window/Windows.h"

#include <mutex>

namespace PlatDlg {

// Registers the dialog class and the controls under one made-up module handle, and frees the state
// that control windows carry in their extra bytes. The handle is the address of a static byte,
// which is unique within the process and is compared but never read through. ensureSystemClasses
// does its work once however often it is called, and registerRichEditClasses runs it before adding
// its own two names. The two release functions delete a control's state through its base class and
// then clear the slot, so that a later release finds nothing to delete.
HINSTANCE systemModule() {
    static char tag;
    return reinterpret_cast<HINSTANCE>(&tag);
}

void ensureSystemClasses() {
    static std::once_flag once;
    // A second thread arriving here waits until the first has finished, so on return the
    // registration has run.
    std::call_once(once, [] {
        struct Entry {
            const char16_t* name;
            WNDPROC proc;
            UINT style;
            // For the controls these 8 bytes hold one pointer at offset 0, the ControlState that
            // the release functions below delete.
            int extra;
            LPCWSTR cursor;
            int background; // system colour + 1, 0 for none
        };
        const Entry entries[] = {
            {u"#32770", DefDlgProcW, CS_DBLCLKS | CS_SAVEBITS, DLGWINDOWEXTRA, IDC_ARROW,
             COLOR_3DFACE + 1},
            {WC_BUTTONW, buttonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 8, IDC_ARROW, 0},
            {WC_STATICW, staticProc, CS_DBLCLKS, 8, IDC_ARROW, 0},
            {WC_EDITW, editProc, CS_DBLCLKS, 8, IDC_IBEAM, 0},
            {TRACKBAR_CLASSW, trackbarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 8, IDC_ARROW, 0},
            {PROGRESS_CLASSW, progressProc, CS_HREDRAW | CS_VREDRAW, 8, IDC_ARROW, 0},
            {TOOLTIPS_CLASSW, tooltipProc, CS_DBLCLKS | CS_SAVEBITS, 8, IDC_ARROW, 0},
            {WC_TABCONTROLW, tabControlProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 8, IDC_ARROW, 0},
            {WC_COMBOBOXW, comboBoxProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, 8, IDC_ARROW, 0},
            {u"ComboLBox", comboListProc, CS_DBLCLKS | CS_SAVEBITS, 8, IDC_ARROW, 0},
            {UPDOWN_CLASSW, upDownProc, CS_HREDRAW | CS_VREDRAW, 8, IDC_ARROW, 0},
            {WC_LISTBOXW, listBoxProc, CS_DBLCLKS, 8, IDC_ARROW, 0},
        };
        for (const Entry& e : entries) {
            WNDCLASSEXW wc;
            // CS_GLOBALCLASS lets windows created with another module's instance find the class by
            // name.
            wc.style = e.style | CS_GLOBALCLASS;
            wc.lpfnWndProc = e.proc;
            wc.cbWndExtra = e.extra;
            wc.hInstance = systemModule();
            wc.hCursor = LoadCursorW(nullptr, e.cursor);
            // The table stores the colour plus one so that 0 can mean no brush: COLOR_3DFACE is
            // 15, stored as 16 and turned back into 15 here. The controls have no class brush.
            wc.hbrBackground = e.background ? platSysColorBrushValue(e.background - 1) : nullptr;
            wc.lpszClassName = e.name;
            RegisterClassExW(&wc);
        }
    });
}

bool registerRichEditClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        // This nests one call_once in another, which works because each function has its own flag;
        // sharing one would deadlock.
        ensureSystemClasses();
        for (const char16_t* name : {RICHEDIT_CLASSA, RICHEDIT_CLASSW}) {
            WNDCLASSEXW wc;
            wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
            wc.lpfnWndProc = richEditProc;
            wc.cbWndExtra = 8;
            wc.hInstance = systemModule();
            wc.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
            wc.lpszClassName = name;
            RegisterClassExW(&wc);
        }
    });
    return true;
}

// ControlState has a virtual destructor, so deleting through the base also runs the control's own
// cleanup, such as freeing a static's icon. The slot is zeroed to leave no dangling pointer.
void releaseControlState(HWND window) {
    delete controlState<ControlState>(window);
    SetWindowLongPtrW(window, 0, 0);
}

} // namespace PlatDlg

// Works on the window record instead of a handle. The instance check keeps it away from classes a
// program registered itself, whose extra bytes may hold anything, and a slot already cleared by
// releaseControlState is skipped.
void PlatWin::releaseControlRecord(Window* w) {
    // The dialog class keeps its message result in that slot.
    if (!w->cls || w->cls->instance != PlatDlg::systemModule() || w->cls->proc == DefDlgProcW ||
        w->extra.empty() || !w->extra[0])
        return;
    delete reinterpret_cast<PlatDlg::ControlState*>(w->extra[0]);
    w->extra[0] = 0;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    // The size must match exactly. The set of classes asked for is not consulted, because all of
    // them are registered together.
    if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX))
        return FALSE;
    PlatDlg::ensureSystemClasses();
    return TRUE;
}

void InitCommonControls() {
    PlatDlg::ensureSystemClasses();
}

void PlatWin::ensureSystemClasses() {
    PlatDlg::ensureSystemClasses();
}
