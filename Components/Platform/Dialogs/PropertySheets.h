#pragma once

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/Dialogs.h"

/// Modal property sheets: a frame dialog with one tab per page above the
/// page area and the buttons OK and Cancel (Apply unless PSH_NOAPPLYNOW,
/// Help unless PSH_NOCONTEXTHELP or without PSH_HASHELP). Pages are child
/// dialogs made from their templates when they are first shown; they share
/// the page procedure given in their records and receive the PSN_
/// notifications as WM_NOTIFY with a PSHNOTIFY, answering through
/// DWLP_MSGRESULT:
/// - a page that is shown gets PSN_SETACTIVE (-1 refuses it);
/// - a page that is left gets PSN_KILLACTIVE (non-zero keeps it);
/// - OK: PSN_KILLACTIVE to the current page, then PSN_APPLY to every page
///   made (PSNRET_INVALID or PSNRET_INVALID_NOCHANGEPAGE keeps the sheet
///   open, the first on the page that refused);
/// - Cancel, Esc or the close box: PSN_QUERYCANCEL to the current page
///   (non-zero keeps the sheet open), then PSN_RESET to every page made
///   (lParam TRUE when the close box asked).
/// Commands of controls that the application adds to the frame go to the
/// page shown.
/// Headless the sheet is answered like a dialog (Dialogs.h), by a rule of
/// kind "propertysheet" keyed by the caption, else Cancel as Esc would.
///
/// Threads: the thread that shows the sheet.

struct PROPSHEETPAGEW;
using LPFNPSPCALLBACKW = UINT (*)(HWND window, UINT message, PROPSHEETPAGEW* page);
using PFNPROPSHEETCALLBACK = int (*)(HWND sheet, UINT message, LPARAM lParam);

struct PROPSHEETPAGEW {
    DWORD dwSize = sizeof(PROPSHEETPAGEW);
    DWORD dwFlags = 0;
    HINSTANCE hInstance = nullptr;
    union {
        LPCWSTR pszTemplate = nullptr;
        LPCDLGTEMPLATEW pResource;
    };
    union {
        HICON hIcon = nullptr;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle = nullptr;
    DLGPROC pfnDlgProc = nullptr;
    LPARAM lParam = 0;
    LPFNPSPCALLBACKW pfnCallback = nullptr;
    UINT* pcRefParent = nullptr;
};

struct PROPSHEETHEADERW {
    DWORD dwSize = sizeof(PROPSHEETHEADERW);
    DWORD dwFlags = 0;
    HWND hwndParent = nullptr;
    HINSTANCE hInstance = nullptr;
    union {
        HICON hIcon = nullptr;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption = nullptr;
    UINT nPages = 0;
    union {
        UINT nStartPage = 0;
        LPCWSTR pStartPage;
    };
    union {
        const PROPSHEETPAGEW* ppsp = nullptr;
        void* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback = nullptr;
};

struct PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam = 0;
};

// Page flags.
inline constexpr DWORD PSP_DEFAULT = 0x0000;
inline constexpr DWORD PSP_DLGINDIRECT = 0x0001;
inline constexpr DWORD PSP_USETITLE = 0x0008;
inline constexpr DWORD PSP_HASHELP = 0x0020;
// Sheet flags.
inline constexpr DWORD PSH_DEFAULT = 0x00000000;
inline constexpr DWORD PSH_PROPTITLE = 0x00000001;
inline constexpr DWORD PSH_PROPSHEETPAGE = 0x00000008;
inline constexpr DWORD PSH_USEPSTARTPAGE = 0x00000040;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x00000080;
inline constexpr DWORD PSH_USECALLBACK = 0x00000100;
inline constexpr DWORD PSH_HASHELP = 0x00000200;
inline constexpr DWORD PSH_MODELESS = 0x00000400;
inline constexpr DWORD PSH_NOCONTEXTHELP = 0x02000000;
// Sheet callback messages.
inline constexpr UINT PSCB_INITIALIZED = 1;
inline constexpr UINT PSCB_PRECREATE = 2;
// Notifications.
inline constexpr UINT PSN_SETACTIVE = static_cast<UINT>(-200);
inline constexpr UINT PSN_KILLACTIVE = static_cast<UINT>(-201);
inline constexpr UINT PSN_APPLY = static_cast<UINT>(-202);
inline constexpr UINT PSN_RESET = static_cast<UINT>(-203);
inline constexpr UINT PSN_HELP = static_cast<UINT>(-205);
inline constexpr UINT PSN_QUERYCANCEL = static_cast<UINT>(-209);
inline constexpr LRESULT PSNRET_NOERROR = 0;
inline constexpr LRESULT PSNRET_INVALID = 1;
inline constexpr LRESULT PSNRET_INVALID_NOCHANGEPAGE = 2;
// Sheet messages.
inline constexpr UINT PSM_SETCURSEL = WM_USER + 101;
inline constexpr UINT PSM_CHANGED = WM_USER + 104;
inline constexpr UINT PSM_UNCHANGED = WM_USER + 109;
inline constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
inline constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
inline constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
inline constexpr UINT PSM_SETTITLEW = WM_USER + 120;
inline constexpr UINT PSM_HWNDTOINDEX = WM_USER + 129;
inline constexpr UINT PSM_INDEXTOHWND = WM_USER + 130;
inline constexpr WPARAM PSBTN_OK = 1;
inline constexpr WPARAM PSBTN_APPLYNOW = 4;
inline constexpr WPARAM PSBTN_CANCEL = 5;
inline constexpr WPARAM PSBTN_HELP = 6;

/// Runs a modal sheet. Answers 1 when it was closed with OK (or Apply
/// changed something), 0 when it was cancelled, -1 when it could not be
/// shown (ERROR_INVALID_PARAMETER for a bad header, no pages, or
/// PSH_MODELESS, which is not supported). A page whose template is missing
/// shows empty.
INT_PTR PropertySheetW(const PROPSHEETHEADERW* header);
