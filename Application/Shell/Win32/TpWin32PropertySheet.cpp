/*
 * Shows a modal property sheet and turns the messages of its pages into calls of virtual
 * operations. `show` gathers the page templates, fills the header and stays inside PropertySheetW
 * until the sheet closes. Meanwhile the static callbacks, which are given no object, find the
 * sheet through one process-wide pointer, which is why a second sheet is refused. The outcome
 * reaches `show` through a flag that the cancel notification sets on the way.
 */
#include "Application/Shell/Win32/TpWin32PropertySheet.h"

#include "Application/Shell/Win32/TpWin32Dialog.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Base/OS/ktNumberFormat.h"
#include "Components/Platform/Resources/Resources.h"

#include <cstring>
#include <vector>

using ktString::IString;

namespace {

TpWin32PropertySheet* gShown = nullptr;

} // namespace

TpWin32PropertySheet::TpWin32PropertySheet() = default;

TpWin32PropertySheet::~TpWin32PropertySheet() {
    // Destroying a sheet that is not the one on screen must leave the shown one registered.
    if (gShown == this)
        gShown = nullptr;
}

TpWin32PropertySheet* TpWin32PropertySheet::shownSheet() {
    return gShown;
}

void TpWin32PropertySheet::beforeShow(PROPSHEETHEADERW&) {}

LRESULT TpWin32PropertySheet::onApply(HWND) {
    return 0;
}

void TpWin32PropertySheet::onHelp(HWND) {}

LRESULT TpWin32PropertySheet::onKillActive(HWND) {
    return 0;
}

LRESULT TpWin32PropertySheet::onQueryCancel(HWND) {
    return 0;
}

void TpWin32PropertySheet::onReset(HWND, bool) {}

LRESULT TpWin32PropertySheet::onSetActive(HWND) {
    return 0;
}

LRESULT TpWin32PropertySheet::onPageCommand(HWND, WPARAM, LPARAM) {
    return 0;
}

LRESULT TpWin32PropertySheet::onPageInit(HWND) {
    return 0;
}

// True means that `result` is to be passed back as the answer; reset and help have no answer to
// give, so they return false after their call. An override that handles PSN_QUERYCANCEL itself
// bypasses the cancel flag, and `show` then returns 1.
bool TpWin32PropertySheet::onPageNotify(HWND page, NMHDR* header, LRESULT& result) {
    if (!header)
        return false;
    switch (header->code) {
    case PSN_SETACTIVE:
        result = onSetActive(page);
        return true;
    case PSN_KILLACTIVE:
        result = onKillActive(page);
        return true;
    case PSN_APPLY:
        result = onApply(page);
        return true;
    case PSN_RESET:
        // Windows passes a nonzero lParam when the close box was used and 0 for the Cancel button,
        // so the comparison yields true for the button.
        onReset(page, reinterpret_cast<const PSHNOTIFY*>(header)->lParam == 0);
        return false;
    case PSN_HELP:
        onHelp(page);
        return false;
    case PSN_QUERYCANCEL:
        result = onQueryCancel(page);
        // An answer of 0 lets the cancel go ahead and counts as cancelled; any other answer keeps
        // the sheet open and clears the flag.
        cancelled_ = result == 0;
        return true;
    default:
        return false;
    }
}

int32_t TpWin32PropertySheet::show(HWND parent) {
    // Tested before any member is changed, so a refused call leaves a showing in progress
    // untouched.
    if (gShown)
        return -1;
    gShown = this;
    centred_ = false;
    // Each showing starts uncancelled.
    cancelled_ = false;
    pageCount_ = pageCount();
    if (pageCount_ <= 0) {
        // This early exit must unregister the sheet too, or each later `show` would be refused.
        gShown = nullptr;
        return -1;
    }
    std::vector<PROPSHEETPAGEW> pages(static_cast<size_t>(pageCount_));
    // PropertySheetW expects an in-memory template to be writable, and resource data is not, so
    // each template is copied. The page records point into these copies, which therefore have to
    // outlive the PropertySheetW call.
    std::vector<std::vector<uint8_t>> copies(static_cast<size_t>(pageCount_));
    ktWinResourceManager* resources = ktWinResourceManager::fromInstance();
    for (int32_t i = 0; i < pageCount_; ++i) {
        HMODULE module = nullptr;
        HRSRC found = nullptr;
        std::vector<uint8_t>& copy = copies[static_cast<size_t>(i)];
        if (resources && resources->findResource(pageTemplate(i), RT_DIALOG, &module, &found)) {
            DWORD size = SizeofResource(module, found);
            const void* data = LockResource(LoadResource(module, found));
            if (data && size) {
                copy.assign(size, 0);
                std::memcpy(copy.data(), data, size);
            }
        }
        PROPSHEETPAGEW& page = pages[static_cast<size_t>(i)];
        page.dwFlags = PSP_DLGINDIRECT;
        page.pResource =
            copy.empty() ? nullptr : reinterpret_cast<LPCDLGTEMPLATEW>(copy.data());
        page.pfnDlgProc = pageProc;
    }
    // The header keeps only a pointer to the text, so the string must live until the sheet has
    // closed.
    IString title = caption();
    PROPSHEETHEADERW header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK | PSH_NOCONTEXTHELP;
    header.hwndParent = parent;
    header.pszCaption = title.asWChar();
    header.nPages = static_cast<UINT>(pageCount_);
    header.nStartPage = static_cast<UINT>(startPage);
    header.ppsp = pages.data();
    header.pfnCallback = sheetCallback;
    // Called after the header is filled, so a subclass can override the values set above.
    beforeShow(header);
    PropertySheetW(&header);
    // The window is gone once PropertySheetW returns, so its handle is dropped.
    sheetWindow_ = nullptr;
    gShown = nullptr;
    return cancelled_ ? 2 : 1;
}

// Usable only while the sheet is on screen, since it asks the sheet's window; Windows answers -1
// for a page it does not know.
int32_t TpWin32PropertySheet::pageIndexOf(HWND page) const {
    return static_cast<int32_t>(
        SendMessageW(sheetWindow_, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0));
}

int TpWin32PropertySheet::sheetCallback(HWND sheet, UINT message, LPARAM) {
    // PSCB_INITIALIZED is the message that brings the sheet's window handle; other callback
    // messages are ignored.
    if (message == PSCB_INITIALIZED && gShown)
        gShown->sheetWindow_ = sheet;
    return 0;
}

INT_PTR TpWin32PropertySheet::pageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    TpWin32PropertySheet* sheet = gShown;
    if (!sheet)
        return 0;
    switch (message) {
    case WM_INITDIALOG:
        // Each page gets its own WM_INITDIALOG when it is first opened. The flag limits centring
        // to one time, so visiting another page does not move a sheet the user has dragged away.
        if (sheet->sheetWindow_ && !sheet->centred_) {
            TpWin32Dialog::centreWindowOver(sheet->sheetWindow_, GetParent(sheet->sheetWindow_));
            sheet->centred_ = true;
        }
        return sheet->onPageInit(page);
    case WM_COMMAND:
        return sheet->onPageCommand(page, wParam, lParam);
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (sheet->onPageNotify(page, reinterpret_cast<NMHDR*>(lParam), result)) {
            // A dialog procedure's return value only says that the message was handled; the answer
            // itself has to be stored in DWL_MSGRESULT.
            SetWindowLongW(page, DWL_MSGRESULT, static_cast<LONG>(result));
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// Both ends of the id range are included: for 100 to 102 with only 102 checked the result is 102,
// and with none checked it is -1.
int32_t TpWin32PropertySheet::firstCheckedRadioOnPage(HWND page, int32_t firstId,
                                                      int32_t lastId) {
    for (int32_t id = firstId; id <= lastId; ++id)
        if (TpWin32Dialog::isButtonChecked(page, id))
            return id;
    return -1;
}

bool TpWin32PropertySheet::getPageItemFloat(HWND page, int32_t id, float& value) {
    return TpWin32Dialog::readItemFloat(page, id, value);
}

bool TpWin32PropertySheet::getPageItemInt(HWND page, int32_t id, int32_t& value) {
    BOOL ok = FALSE;
    // TRUE accepts a leading minus sign; the unsigned return value is cast back, so the text -5
    // gives -5.
    UINT v = GetDlgItemInt(page, id, &ok, TRUE);
    if (ok)
        value = static_cast<int32_t>(v);
    return ok != FALSE;
}

bool TpWin32PropertySheet::getPageItemUInt(HWND page, int32_t id, uint32_t& value) {
    BOOL ok = FALSE;
    // FALSE reads the text as unsigned, so 3000000000 fits here but not in the signed variant. On
    // failure `value` keeps what it had.
    UINT v = GetDlgItemInt(page, id, &ok, FALSE);
    if (ok)
        value = v;
    return ok != FALSE;
}

bool TpWin32PropertySheet::setPageItemFloat(HWND page, int32_t id, float value, int32_t decimals,
                                            bool trimZeros) {
    ktNumberFormat format;
    format.kind = ktNumberFormat::Plain;
    format.decimals = decimals;
    format.trimZeros = trimZeros;
    return SetDlgItemTextW(page, id, format.format(value).asWChar()) != FALSE;
}
