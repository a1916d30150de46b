#pragma once

#include "Components/Platform/Base/Base.h"

/// Message boxes and the warning beep. A rule (AutoAnswers.h) answers a box
/// without showing it: a button, the default button, or a failure as a box
/// that cannot be shown (answer 0, last error ERROR_CANCELLED). Without a
/// rule, on a display the box shows as a modal dialog (the icon of its kind
/// with the text beside it, above a row of buttons; Enter the default
/// button, Esc Cancel, or OK when OK is the only button) and waits for the
/// user; the dialogs' idle hook sees it
/// (DialogTestHooks.h). Headless it answers with its default button.
///
/// Threads: any.

struct HELPINFO {
    UINT cbSize = sizeof(HELPINFO);
    int iContextType = 0;
    int iCtrlId = 0;
    HANDLE hItemHandle = nullptr;
    DWORD_PTR dwContextId = 0;
    POINT MousePos;
};

using MSGBOXCALLBACK = void (*)(HELPINFO* info);

/// cbSize must be sizeof(MSGBOXPARAMSW).
struct MSGBOXPARAMSW {
    UINT cbSize = sizeof(MSGBOXPARAMSW);
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    LPCWSTR lpszText = nullptr;
    LPCWSTR lpszCaption = nullptr;
    DWORD dwStyle = 0;
    LPCWSTR lpszIcon = nullptr;
    DWORD_PTR dwContextHelpId = 0;
    MSGBOXCALLBACK lpfnMsgBoxCallback = nullptr;
    DWORD dwLanguageId = 0;
};

// Button sets.
inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
inline constexpr UINT MB_YESNOCANCEL = 0x3;
inline constexpr UINT MB_YESNO = 0x4;
inline constexpr UINT MB_RETRYCANCEL = 0x5;
inline constexpr UINT MB_CANCELTRYCONTINUE = 0x6;
// Icons.
inline constexpr UINT MB_ICONHAND = 0x10;
inline constexpr UINT MB_ICONERROR = 0x10;
inline constexpr UINT MB_ICONSTOP = 0x10;
inline constexpr UINT MB_ICONQUESTION = 0x20;
inline constexpr UINT MB_ICONEXCLAMATION = 0x30;
inline constexpr UINT MB_ICONWARNING = 0x30;
inline constexpr UINT MB_ICONASTERISK = 0x40;
inline constexpr UINT MB_ICONINFORMATION = 0x40;
inline constexpr UINT MB_USERICON = 0x80;
// Default button.
inline constexpr UINT MB_DEFBUTTON1 = 0x000;
inline constexpr UINT MB_DEFBUTTON2 = 0x100;
inline constexpr UINT MB_DEFBUTTON3 = 0x200;
inline constexpr UINT MB_DEFBUTTON4 = 0x300;
// Modality and other options.
inline constexpr UINT MB_APPLMODAL = 0x0000;
inline constexpr UINT MB_SYSTEMMODAL = 0x1000;
inline constexpr UINT MB_TASKMODAL = 0x2000;
inline constexpr UINT MB_HELP = 0x4000;
inline constexpr UINT MB_SETFOREGROUND = 0x10000;
inline constexpr UINT MB_TOPMOST = 0x40000;
inline constexpr UINT MB_TYPEMASK = 0x000F;
inline constexpr UINT MB_ICONMASK = 0x00F0;
inline constexpr UINT MB_DEFMASK = 0x0F00;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;
inline constexpr int IDTRYAGAIN = 10;
inline constexpr int IDCONTINUE = 11;

/// Shows a box and answers the button pressed, or 0 when the box could not
/// be shown: ERROR_INVALID_PARAMETER for a missing block or a wrong cbSize,
/// ERROR_INVALID_MSGBOX_STYLE for an unknown button set, ERROR_CANCELLED
/// when a rule made it fail. A default button past the last button is the
/// first button.
int MessageBoxIndirectW(const MSGBOXPARAMSW* params);
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
/// Plays the sound of the kind (MB_ICONWARNING and so on); headless only
/// counts it. TRUE.
BOOL MessageBeep(UINT type);

/// Beeps made since the process started.
int platBeepCount();

/// The last box asked for on any thread, as it was asked and answered
/// (tests check what callers composed).
struct PlatMessageBoxRecord {
    std::u16string text;
    std::u16string caption;
    DWORD style = 0;
    bool hasHelpCallback = false;
    int answer = 0;
};
PlatMessageBoxRecord platLastMessageBox();
