#pragma once

#include <string>
#include <vector>

#include "Components/Platform/Base/Base.h"

/// The common open and save dialogs. On a display (the X11 backend) a
/// dialog that no rule answers is GTK 3's file chooser, modal to the
/// owner's top-level window (FileChooserPrivate.h). Headless, they show
/// nothing and answer automatically: Cancel unless a rule chooses a path.
/// Every answer is logged on standard error and kept for tests.
///
/// Rules are lines of the rules file named by PLAT_AUTO_ANSWERS (the file
/// of the other automatic answers; lines of other kinds are left to them),
/// read on first use, or given by the calls below:
///
///   openfile <title pattern> <answer>
///   savefile <title pattern> <answer>
///   overwrite <path pattern> yes|no
///
/// The title is the dialog's title, or "Open" and "Save As" when it has
/// none; patterns take "*" and "?" and ignore the case of ASCII letters; a
/// word with blanks is quoted; "#" starts a comment; the first rule that
/// matches wins. An answer is "cancel", a path, or "readonly:" and a path
/// (an open dialog whose read-only box was ticked). A relative path is taken
/// from the dialog's initial folder, else from the current folder; a save
/// answer without an extension gets the dialog's default extension.
///
/// The dialog's own checks then apply as the user would meet them: a
/// missing folder (OFN_PATHMUSTEXIST) or a missing file to open
/// (OFN_FILEMUSTEXIST) refuses the answer, and saving over an existing file
/// (OFN_OVERWRITEPROMPT) needs an "overwrite" rule that says yes (the
/// confirmation defaults to no). A refused answer ends the dialog as
/// Cancel, and the log says why.
///
/// A log line names the dialog, its filter choices and first index when it
/// has filters, and the answer:
///
///   open file dialog "Open Image" (filters: Images | All; index 1): chose
///   /home/me/a.png (rule at rules:2)
///
/// Threads: any; one lock guards the rules and the log.

struct OPENFILENAMEW {
    DWORD lStructSize = 0;
    HWND hwndOwner = nullptr;
    HINSTANCE hInstance = nullptr;
    LPCWSTR lpstrFilter =
        nullptr; ///< pairs of name and patterns, each zero-ended; a double zero ends
    LPWSTR lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0; ///< 1-based
    LPWSTR lpstrFile = nullptr;
    DWORD nMaxFile = 0; ///< units in lpstrFile, with the terminator
    LPWSTR lpstrFileTitle = nullptr;
    DWORD nMaxFileTitle = 0;
    LPCWSTR lpstrInitialDir = nullptr;
    LPCWSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    WORD nFileOffset = 0;
    WORD nFileExtension = 0;
    LPCWSTR lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    void* lpfnHook = nullptr;
    LPCWSTR lpTemplateName = nullptr;
    void* pvReserved = nullptr;
    DWORD dwReserved = 0;
    DWORD FlagsEx = 0;
};

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;

// Extended errors of the dialogs.
inline constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
inline constexpr DWORD CDERR_INITIALIZATION = 0x0002;
inline constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
inline constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

/// True with the chosen path in lpstrFile (and its name in lpstrFileTitle
/// when given, nFileOffset and nFileExtension set, OFN_READONLY set or
/// cleared); false on Cancel (CommDlgExtendedError 0) or an error. A path
/// that does not fit nMaxFile gives FNERR_BUFFERTOOSMALL with the units
/// needed in the first unit of lpstrFile.
BOOL GetOpenFileNameW(OPENFILENAMEW* ofn);
BOOL GetSaveFileNameW(OPENFILENAMEW* ofn);
/// The error of this thread's last dialog; 0 after Cancel or success.
DWORD CommDlgExtendedError();

/// Replaces the file-dialog rules with those of a file (null: none). Bad
/// lines are reported on standard error and skipped; false when the file
/// cannot be read or a line was bad.
bool platSetFileDialogRules(const char* path);
/// The same from text; errors go to `errors` (one per line) when given.
bool platSetFileDialogRulesText(const std::string& text,
                                std::vector<std::string>* errors = nullptr);
/// True while GTK's file chooser is on the display and holds the keyboard
/// focus: a test may type into it then.
bool platFileChooserHasFocus();
/// Answers logged since the start or the last clear, oldest first.
std::vector<std::string> platFileDialogLog();
void platClearFileDialogLog();
