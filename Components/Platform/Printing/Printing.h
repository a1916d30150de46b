#pragma once

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"

#include <string>
#include <vector>

/// Printing: printer device contexts and documents of pages. A printer
/// context draws at 300 dots per inch into a PDF (cairo), on the paper of
/// its destination with the destination's printable margins (the physical
/// offsets), or margins of 0 when it does not tell. Device (0, 0) is the
/// top left of the printable area. Of the drawing calls, StretchDIBits
/// draws into it; the others are not offered on printer contexts.
///
/// Destinations are the CUPS destinations of the system and "PDF file".
/// EndDoc hands a CUPS destination's PDF to CUPS; a "PDF file" is left in
/// the folder `$PLAT_PRINT_DIR` (else the user's documents folder) under
/// the document's name, or at the DOCINFOW's output path when one is given.
/// Files appear only when complete (a temporary name, then renamed).
///
/// Banding is not offered: Escape with QUERYESCSUPPORT answers 0 for every
/// escape.
///
/// Threads: a printer context belongs to the thread that uses it.

struct DOCINFOW {
    int cbSize = sizeof(DOCINFOW);
    LPCWSTR lpszDocName = nullptr;
    LPCWSTR lpszOutput = nullptr; ///< a file to print into, or null
    LPCWSTR lpszDatatype = nullptr;
    DWORD fwType = 0;
};

inline constexpr int SP_ERROR = -1;
inline constexpr int NEXTBAND = 3;
inline constexpr int QUERYESCSUPPORT = 8;

// Device capabilities of printers (GetDeviceCaps).
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;

/// Starts a document on a printer context: its job number (above 0), or
/// SP_ERROR when the context is not a printer's, a document is open, the
/// structure's size is wrong or the output cannot be made.
int StartDocW(HDC dc, const DOCINFOW* info);
/// Starts a page (above 0), SP_ERROR outside a document or inside a page.
int StartPage(HDC dc);
/// Ends the page (above 0), SP_ERROR when no page is open.
int EndPage(HDC dc);
/// Completes the document and delivers it (above 0); SP_ERROR when the PDF
/// could not be completed or delivered (nothing is left behind).
int EndDoc(HDC dc);
/// Drops the document being made.
int AbortDoc(HDC dc);
/// QUERYESCSUPPORT (input: the escape's number as an int) answers 0: no
/// escape is supported. Every other escape answers 0 as well.
int Escape(HDC dc, int escape, int inputSize, const char* input, void* output);

/// A place to print to.
struct PlatPrintDestination {
    std::u16string name;   ///< the CUPS destination, or "PDF file"
    bool isPdfFile = false;
    bool isDefault = false;
    /// Paper and printable margins in hundredths of a millimetre.
    int paperWidth = 21590;
    int paperLength = 27940;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

inline constexpr char16_t kPlatPdfFileDestination[] = u"PDF file";
/// Dots per inch of printer contexts.
inline constexpr int kPlatPrinterDpi = 300;

/// The CUPS destinations (the default first) and "PDF file" last.
std::vector<PlatPrintDestination> platPrintDestinations();
/// The destination of that name ("PDF file" or a CUPS destination); false
/// when there is none.
bool platFindPrintDestination(const std::u16string& name, PlatPrintDestination* out);
/// A printer context for the destination; DeleteDC frees it (an open
/// document is dropped).
HDC platCreatePrinterDc(const PlatPrintDestination& destination);
/// The folder of "PDF file" documents.
std::string platPrintDirectory();
/// The file the last document of "PDF file" went to (tests), "" when none.
std::string platLastPrintedFile();

// The print and page set-up dialogs ---------------------------------------
//
// They offer the destinations above. Headless they show nothing and answer
// automatically: a rule of kind "printdialog" (subject "Print") or
// "pagesetupdialog" (subject "Page Setup") in the automatic answers
// (Dialogs/AutoAnswers.h) answers "cancel", "ok" (the destination named by
// hDevNames, else the default one) or a destination's name; a page set-up
// answer may instead be "margins:<left>,<top>,<right>,<bottom>" (the default
// destination with those margins, in the structure's unit). Without a rule
// they answer Cancel, as Esc would. Under X11 a question box asks whether
// to print on the destination (page set-up keeps what it was given). Every
// answer is logged with the margins the dialog opened with.
//
// The chosen destination comes back in hDevNames (a DEVNAMES block: driver
// "winspool", the destination's name, no port); hDevMode stays as given.

struct DEVNAMES {
    WORD wDriverOffset = 0; ///< in characters from the start of the block
    WORD wDeviceOffset = 0;
    WORD wOutputOffset = 0;
    WORD wDefault = 0;
};
inline constexpr WORD DN_DEFAULTPRN = 0x0001;

struct PAGESETUPDLGW {
    DWORD lStructSize = sizeof(PAGESETUPDLGW);
    HWND hwndOwner = nullptr;
    HGLOBAL hDevMode = nullptr;
    HGLOBAL hDevNames = nullptr;
    DWORD Flags = 0;
    POINT ptPaperSize{};
    RECT rtMinMargin{};
    RECT rtMargin{};
    HINSTANCE hInstance = nullptr;
    LPARAM lCustData = 0;
    void* lpfnPageSetupHook = nullptr;
    void* lpfnPagePaintHook = nullptr;
    LPCWSTR lpPageSetupTemplateName = nullptr;
    HGLOBAL hPageSetupTemplate = nullptr;
};
inline constexpr DWORD PSD_MARGINS = 0x00000002;
inline constexpr DWORD PSD_INTHOUSANDTHSOFINCHES = 0x00000004;
inline constexpr DWORD PSD_INHUNDREDTHSOFMILLIMETERS = 0x00000008;

struct PRINTDLGW {
    DWORD lStructSize = sizeof(PRINTDLGW);
    HWND hwndOwner = nullptr;
    HGLOBAL hDevMode = nullptr;
    HGLOBAL hDevNames = nullptr;
    HDC hDC = nullptr;
    DWORD Flags = 0;
    WORD nFromPage = 0;
    WORD nToPage = 0;
    WORD nMinPage = 0;
    WORD nMaxPage = 0;
    WORD nCopies = 0;
    HINSTANCE hInstance = nullptr;
    LPARAM lCustData = 0;
    void* lpfnPrintHook = nullptr;
    void* lpfnSetupHook = nullptr;
    LPCWSTR lpPrintTemplateName = nullptr;
    LPCWSTR lpSetupTemplateName = nullptr;
    HGLOBAL hPrintTemplate = nullptr;
    HGLOBAL hSetupTemplate = nullptr;
};
inline constexpr DWORD PD_NOSELECTION = 0x00000004;
inline constexpr DWORD PD_NOPAGENUMS = 0x00000008;
inline constexpr DWORD PD_COLLATE = 0x00000010;
inline constexpr DWORD PD_RETURNDC = 0x00000100;
inline constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;

/// OK: TRUE with the margins (and, with PSD_MARGINS, the paper size and the
/// destination's smallest margins in ptPaperSize and rtMinMargin) and the
/// destination in hDevNames. FALSE on Cancel or a wrong structure size.
BOOL PageSetupDlgW(PAGESETUPDLGW* setup);
/// Whether PageSetupDlgW can get an answer other than Cancel: on a display
/// its window asks the user, unless a rule answers Cancel; headless only an
/// automatic-answer rule can give one. A menu item that opens it is greyed
/// otherwise.
bool platPageSetupCanAnswer();
/// OK: TRUE with the destination in hDevNames and, with PD_RETURNDC, a
/// printer context for it in hDC (DeleteDC frees it). FALSE on Cancel or a
/// wrong structure size.
BOOL PrintDlgW(PRINTDLGW* print);
/// The destination a DEVNAMES block names; false when none.
bool platDestinationOfDevNames(HGLOBAL devNames, PlatPrintDestination* out);
