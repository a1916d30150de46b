#pragma once

#include "Components/Platform/Base/Base.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/Window/Messages.h"

/// Dialogs of the platform layer: windows built from dialog templates (the
/// compiled form of ResourceTemplates.h, found in the resource packs), run
/// modally with their own message loop or modelessly beside the program's
/// windows, with the keyboard navigation of dialogs (Tab over WS_TABSTOP
/// controls, arrows inside a group, Enter for the default button, Esc for
/// Cancel).
///
/// Layout: template coordinates are dialog units of fixed base units, 6
/// pixels across and 13 pixels down (the 8-point dialog font): x pixels =
/// x units * 6 / 4, y pixels = y units * 13 / 8, rounded to nearest.
///
/// A dialog window has the class "#32770", whose procedure is DefDlgProcW:
/// every message goes first to the dialog procedure given at creation; when
/// that answers FALSE the default dialog handling runs. For most messages an
/// answer TRUE makes the result the value at DWLP_MSGRESULT; WM_INITDIALOG,
/// WM_CTLCOLOR* and WM_COMPAREITEM return the procedure's value itself.
///
/// Modal dialogs (DialogBoxIndirectParamW) disable their owner while they
/// run. Headless, nothing is shown to anybody: once the dialog's loop is
/// idle the test hook (DialogTestHooks.h) runs, then an automatic answer
/// presses a button, chosen by a rule of kind "dialog" keyed by the
/// template identifier, else Cancel as Esc would; a dialog still open after
/// that ends with IDCANCEL. Every automatic answer is logged
/// (AutoAnswers.h). Under X11 dialogs show and wait for the user, unless a
/// rule names the template.
///
/// Threads: a dialog belongs to the thread that made it.

/// The compiled dialog template (an opaque block; see ResourceTemplates.h).
struct DLGTEMPLATE;
using LPCDLGTEMPLATEW = const DLGTEMPLATE*;

using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Extra window bytes of the dialog class.
inline constexpr int DWLP_MSGRESULT = 0;
inline constexpr int DWLP_DLGPROC = 8;
inline constexpr int DWLP_USER = 16;
inline constexpr int DWL_MSGRESULT = 0;
inline constexpr int DLGWINDOWEXTRA = 30;

// Dialog styles.
inline constexpr DWORD DS_ABSALIGN = 0x0001;
inline constexpr DWORD DS_SETFONT = 0x0040;
inline constexpr DWORD DS_MODALFRAME = 0x0080;
inline constexpr DWORD DS_NOIDLEMSG = 0x0100;
inline constexpr DWORD DS_CONTROL = 0x0400;
inline constexpr DWORD DS_CENTER = 0x0800;
inline constexpr DWORD DS_CENTERMOUSE = 0x1000;

// Dialog messages.
inline constexpr UINT DM_GETDEFID = WM_USER + 0;
inline constexpr UINT DM_SETDEFID = WM_USER + 1;
inline constexpr WORD DC_HASDEFID = 0x534B;
inline constexpr UINT WM_NEXTDLGCTL = 0x0028;
inline constexpr UINT WM_CHANGEUISTATE = 0x0127;

// WM_GETDLGCODE answers.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_WANTMESSAGE = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_DEFPUSHBUTTON = 0x0010;
inline constexpr LRESULT DLGC_UNDEFPUSHBUTTON = 0x0020;
inline constexpr LRESULT DLGC_RADIOBUTTON = 0x0040;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;
inline constexpr LRESULT DLGC_STATIC = 0x0100;
inline constexpr LRESULT DLGC_BUTTON = 0x2000;

// WM_ENTERIDLE sources.
inline constexpr WPARAM MSGF_DIALOGBOX = 0;

/// Runs a modal dialog of the template and answers the value given to
/// EndDialog; -1 (ERROR_INVALID_PARAMETER) without a template or when the
/// template is damaged, -1 when the window could not be made. The owner is
/// the root of `parent`; it is disabled while the dialog runs and enabled
/// again before the dialog is destroyed. A WM_QUIT taken meanwhile ends the
/// dialog and is posted again for the caller's loop.
INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent,
                                DLGPROC proc, LPARAM param);
/// A modeless dialog of the template; null when it cannot be made (or
/// when WM_INITDIALOG's handling destroyed it).
HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND parent,
                                DLGPROC proc, LPARAM param);
/// Ends a modal dialog with the result (its loop then returns it); a
/// modeless dialog is only hidden. FALSE for a window that is no dialog.
BOOL EndDialog(HWND dialog, INT_PTR result);
/// The default handling of dialog windows (the class procedure of
/// "#32770").
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
/// Handles a message of the dialog or of one of its descendants: the keys
/// of dialog navigation act on the dialog, every other message is
/// translated and dispatched. TRUE when the message belonged to the dialog
/// (so the caller must not dispatch it again).
BOOL IsDialogMessageW(HWND dialog, MSG* msg);

/// The next (or previous) control with WS_TABSTOP, visible and enabled,
/// after `control`, wrapping around; the first one for a null control.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
/// The next (or previous) control of the group of `control` (groups start
/// at WS_GROUP), wrapping inside the group.
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
/// Converts a rectangle from dialog units to pixels.
BOOL MapDialogRect(HWND dialog, RECT* rect);
/// The dialog units of the layer: 6 pixels across, 13 down.
LONG GetDialogBaseUnits();

// Items.

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
/// The item's text read as a decimal integer (leading blanks, an optional
/// sign when `isSigned`); 0 with FALSE in `translated` when it is not one
/// or does not fit 32 bits.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
/// Checks `check` and unchecks every other button from `first` to `last`.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
