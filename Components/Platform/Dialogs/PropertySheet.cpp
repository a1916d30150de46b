// Modal property sheets: a frame dialog laid out in pixels around the
// largest page, a tab per page, OK, Cancel and (as asked) Apply and Help;
// pages are child dialogs made when first shown.
#include "Components/Platform/Dialogs/PropertySheets.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Dialogs/DialogsPrivate.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <string>
#include <vector>

namespace PlatDlg {

// Runs a modal tabbed sheet whose state is a Sheet local to PropertySheetW. That function checks
// the header, copies the page records, sizes the page area from their templates, then creates the
// frame and runs its modal loop. sheetProc finds the Sheet through DWLP_USER and turns buttons,
// tab notifications and PSM_ messages into calls of showPage, apply and cancel, which question the
// pages through notify. layout has to run before a page is made, because it sets the position
// makePage uses. The answer comes from the accepted flag once the loop has ended.
void tabControlChoose(HWND window, int index);

namespace {

constexpr int kTabId = 0x3020;
constexpr int kApplyId = 0x3021;
constexpr int kHelpId = 9;
constexpr LONG kSheetMargin = 11;
constexpr LONG kTabInset = 4;
constexpr LONG kSheetTabHeight = 21;
constexpr LONG kButtonWidth = 75;
constexpr LONG kButtonHeight = 23;
constexpr LONG kButtonGap = 6;

// One page: a copy of the caller's record, the template read from it, and the window, which stays
// null until showPage first needs it.
struct Page {
    // Its address goes to the page as the creation parameter, so the pages vector must not grow or
    // move once a page window exists.
    PROPSHEETPAGEW record;
    PlatTemplates::Dialog form;
    bool hasForm = false;
    HWND window = nullptr;
    std::u16string title;
};

// Shared by the frame's procedure and its helpers. It has to outlive the frame window, which holds
// a bare pointer to it.
struct Sheet {
    PROPSHEETHEADERW header;
    std::vector<Page> pages;
    HWND frame = nullptr;
    HWND tab = nullptr;
    // Index of the page shown, or -1 until the first one is; code that indexes pages with it
    // checks for that first.
    int current = -1;
    POINT pageAt;
    SIZE pageSize;
    // Set by a successful OK or Apply and not cleared by Cancel, so a sheet cancelled after an
    // Apply still answers 1.
    bool accepted = false;
};

// Null until WM_INITDIALOG has stored the pointer; sheetProc leaves messages that come before that
// unhandled.
Sheet* sheetOf(HWND frame) {
    return reinterpret_cast<Sheet*>(GetWindowLongPtrW(frame, DWLP_USER));
}

// Sends one PSN_ notification and returns the page's answer. A page not made yet gets nothing and
// counts as answering 0, which the callers read as no objection.
LRESULT notify(Sheet& s, size_t index, UINT code, LPARAM lParam = 0) {
    HWND page = s.pages[index].window;
    if (!page)
        return 0;
    PSHNOTIFY n;
    n.hdr.hwndFrom = s.frame;
    n.hdr.idFrom = 0;
    n.hdr.code = code;
    n.lParam = lParam;
    return SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&n));
}

// Makes the page's window on first use and keeps it; later calls return at once. False means the
// window could not be created.
bool makePage(Sheet& s, size_t index) {
    Page& p = s.pages[index];
    if (p.window)
        return true;
    Creation how;
    how.instance = p.record.hInstance;
    how.parent = s.frame;
    how.proc = p.record.pfnDlgProc;
    how.param = reinterpret_cast<LPARAM>(&p.record);
    // DS_CONTROL and WS_EX_CONTROLPARENT let the frame's keyboard navigation reach the controls
    // inside the page. WS_VISIBLE is taken away so that the page stays hidden until showPage has
    // its consent.
    how.styleOn = WS_CHILD | DS_CONTROL;
    how.styleOff = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE |
                   DS_MODALFRAME | DS_CENTER | DS_CENTERMOUSE;
    how.exStyleOn = WS_EX_CONTROLPARENT;
    how.placed = true;
    how.position = s.pageAt;
    // A page without a readable template is made from this empty one and still gets its own dialog
    // procedure.
    PlatTemplates::Dialog blank;
    p.window = create(p.hasForm ? p.form : blank, how);
    // Above the tab control, which lies under the whole page area: a page
    // under it would be hidden by it.
    if (p.window)
        SetWindowPos(p.window, HWND_TOP, s.pageAt.x, s.pageAt.y, s.pageSize.cx, s.pageSize.cy,
                     SWP_NOACTIVATE);
    return p.window != nullptr;
}

// Shows a page: the current one is asked to let go (PSN_KILLACTIVE, unless
// that was asked already), the new one to take over (PSN_SETACTIVE, -1
// refuses). False when the current page stays.
bool showPage(Sheet& s, int index, bool killAsked) {
    // Asking for the page already shown succeeds without any notification; an index outside the
    // pages fails without side effects.
    if (index < 0 || index >= static_cast<int>(s.pages.size()) || index == s.current)
        return index == s.current;
    if (s.current >= 0 && !killAsked && notify(s, static_cast<size_t>(s.current), PSN_KILLACTIVE))
        return false;
    // The window must exist before PSN_SETACTIVE, since notify skips pages without one.
    if (!makePage(s, static_cast<size_t>(index)))
        return false;
    // A refusal counts only while another page can stay in view; the first page is shown whatever
    // it answers. A refused page keeps its hidden window for the next attempt.
    if (notify(s, static_cast<size_t>(index), PSN_SETACTIVE) == -1 && s.current >= 0)
        return false;
    if (s.current >= 0 && s.pages[static_cast<size_t>(s.current)].window)
        ShowWindow(s.pages[static_cast<size_t>(s.current)].window, SW_HIDE);
    s.current = index;
    HWND page = s.pages[static_cast<size_t>(index)].window;
    ShowWindow(page, SW_SHOW);
    // Brings the tab into line when the change came from a message or from a failed apply instead
    // of from a click on the tab.
    SendMessageW(s.tab, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (HWND first = GetNextDlgTabItem(page, nullptr, FALSE))
        focusControl(page, first);
    return true;
}

// Asks the current page to let go, then applies the pages in index order and stops at the first
// refusal. Pages before it have already applied: if the second of three refuses, the first has
// applied and the third was not asked.
bool apply(Sheet& s) {
    if (s.current >= 0 && notify(s, static_cast<size_t>(s.current), PSN_KILLACTIVE))
        return false;
    for (size_t i = 0; i < s.pages.size(); ++i) {
        LRESULT r = notify(s, i, PSN_APPLY);
        if (r == PSNRET_INVALID || r == PSNRET_INVALID_NOCHANGEPAGE) {
            // Passes true because the current page already agreed to PSN_KILLACTIVE at the top of
            // this function.
            if (r == PSNRET_INVALID)
                showPage(s, static_cast<int>(i), true);
            return false;
        }
    }
    return true;
}

// Only the current page can veto. Once it agrees, each page with a window gets PSN_RESET, and
// those answers are ignored.
bool cancel(Sheet& s, bool closeBox) {
    if (s.current >= 0 && notify(s, static_cast<size_t>(s.current), PSN_QUERYCANCEL))
        return false;
    for (size_t i = 0; i < s.pages.size(); ++i)
        notify(s, i, PSN_RESET, closeBox ? TRUE : FALSE);
    return true;
}

// Makes one frame button. For a child window the menu argument carries the control id, which
// WM_COMMAND later reports; the font is copied from the frame by message because CreateWindowExW
// takes none.
HWND button(HWND frame, const char16_t* text, int id, DWORD style, LONG x, LONG y) {
    HWND b = CreateWindowExW(0, WC_BUTTONW, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y,
                             kButtonWidth, kButtonHeight, frame,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    SendMessageW(b, WM_SETFONT, SendMessageW(frame, WM_GETFONT, 0, 0), FALSE);
    return b;
}

// Builds the frame from the page size outwards: tab control, page position, button row, then the
// frame's own size. A page of 300 by 200 gives a tab control of 308 by 229 and a client area of
// 330 by 285.
void layout(Sheet& s) {
    HWND frame = s.frame;
    DWORD flags = s.header.dwFlags;
    LONG tabWidth = s.pageSize.cx + 2 * kTabInset;
    LONG tabHeight = s.pageSize.cy + kSheetTabHeight + 2 * kTabInset;
    s.tab = CreateWindowExW(
        0, WC_TABCONTROLW, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS, kSheetMargin,
        kSheetMargin, tabWidth, tabHeight, frame,
        reinterpret_cast<HMENU>(static_cast<intptr_t>(kTabId)), nullptr, nullptr);
    SendMessageW(s.tab, WM_SETFONT, SendMessageW(frame, WM_GETFONT, 0, 0), FALSE);
    for (size_t i = 0; i < s.pages.size(); ++i) {
        TCITEMW item;
        item.mask = TCIF_TEXT;
        item.pszText = s.pages[i].title.data();
        SendMessageW(s.tab, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    // The page area starts inside the tab control, below its row of tabs: at 15, 36 with these
    // constants.
    s.pageAt = POINT{kSheetMargin + kTabInset, kSheetMargin + kSheetTabHeight + kTabInset};

    std::vector<std::pair<const char16_t*, int>> buttons = {{u"OK", IDOK}, {u"Cancel", IDCANCEL}};
    if (!(flags & PSH_NOAPPLYNOW))
        buttons.push_back({u"&Apply", kApplyId});
    if ((flags & PSH_HASHELP) && !(flags & PSH_NOCONTEXTHELP))
        buttons.push_back({u"Help", kHelpId});
    LONG clientWidth = tabWidth + 2 * kSheetMargin;
    LONG rowY = kSheetMargin + tabHeight + kSheetMargin;
    // Aligns the row to the right margin. With three buttons and a client width of 330, x starts
    // at 330 - 11 - 225 - 12 = 82, and the last button ends at 319, one margin from the edge.
    LONG x = clientWidth - kSheetMargin - static_cast<LONG>(buttons.size()) * kButtonWidth -
             static_cast<LONG>(buttons.size() - 1) * kButtonGap;
    for (auto& [text, id] : buttons) {
        HWND b = button(frame, text, id, id == IDOK ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, x, rowY);
        // Apply starts disabled; a page enables it with PSM_CHANGED.
        if (id == kApplyId)
            EnableWindow(b, FALSE);
        x += kButtonWidth + kButtonGap;
    }
    LONG clientHeight = rowY + kButtonHeight + kSheetMargin;
    // Turns the client size into a window size. The adjusted left and top can be negative, so the
    // size is taken from differences.
    RECT r{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(frame, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(frame, GWL_EXSTYLE)));
    SetWindowPos(frame, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Messages to the sheet answer through DWLP_MSGRESULT.
INT_PTR answer(HWND frame, LRESULT value) {
    // A dialog procedure's return value only says whether the message was handled; the real answer
    // travels in this slot.
    SetWindowLongPtrW(frame, DWLP_MSGRESULT, value);
    return TRUE;
}

INT_PTR sheetProc(HWND frame, UINT message, WPARAM wParam, LPARAM lParam) {
    Sheet* s = message == WM_INITDIALOG ? reinterpret_cast<Sheet*>(lParam) : sheetOf(frame);
    if (!s)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG: {
        // Stored before anything else, because the steps below can send messages back to this
        // procedure, which needs the pointer to handle them.
        SetWindowLongPtrW(frame, DWLP_USER, lParam);
        s->frame = frame;
        layout(*s);
        // Runs after layout and before the first page is shown, so the callback finds the tab
        // control and the buttons in place.
        if ((s->header.dwFlags & PSH_USECALLBACK) && s->header.pfnCallback)
            s->header.pfnCallback(frame, PSCB_INITIALIZED, 0);
        // A start index past the last page falls back to the first page.
        UINT start = s->header.nStartPage < s->pages.size() ? s->header.nStartPage : 0;
        // If the start page cannot be made, the others are tried in order until one is shown.
        if (!showPage(*s, static_cast<int>(start), true))
            for (size_t i = 0; i < s->pages.size() && s->current < 0; ++i)
                showPage(*s, static_cast<int>(i), true);
        // FALSE keeps the focus that showPage set; TRUE would let the dialog manager choose it.
        return FALSE;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            if (apply(*s)) {
                s->accepted = true;
                EndDialog(frame, 1);
            }
            return TRUE;
        case IDCANCEL:
            if (cancel(*s, false))
                EndDialog(frame, 0);
            return TRUE;
        case kApplyId:
            if (apply(*s)) {
                s->accepted = true;
                // Nothing is left to apply, so the button stays disabled until a page reports
                // another change.
                EnableWindow(GetDlgItem(frame, kApplyId), FALSE);
            }
            return TRUE;
        case kHelpId:
            if (s->current >= 0)
                notify(*s, static_cast<size_t>(s->current), PSN_HELP);
            return TRUE;
        default:
            // A control the application put on the frame reports to the
            // page shown, which owns what the control does.
            if (s->current >= 0 && s->pages[static_cast<size_t>(s->current)].window) {
                SendMessageW(s->pages[static_cast<size_t>(s->current)].window, WM_COMMAND, wParam,
                             lParam);
                return TRUE;
            }
            return FALSE;
        }
    case WM_CLOSE:
        if (cancel(*s, true))
            EndDialog(frame, 0);
        return TRUE;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (!hdr || hdr->hwndFrom != s->tab)
            return FALSE;
        // Asked while the tab still stands on the old page, so a refusal stops the switch. The
        // TCN_SELCHANGE branch then passes true to showPage to avoid asking twice.
        if (hdr->code == TCN_SELCHANGING) {
            bool refuse = s->current >= 0 &&
                          notify(*s, static_cast<size_t>(s->current), PSN_KILLACTIVE) != 0;
            return answer(frame, refuse ? TRUE : FALSE);
        }
        if (hdr->code == TCN_SELCHANGE) {
            int wanted = static_cast<int>(SendMessageW(s->tab, TCM_GETCURSEL, 0, 0));
            // The tab has already moved by now, so when the new page is not shown the tab is put
            // back on the page still in view.
            if (!showPage(*s, wanted, true))
                SendMessageW(s->tab, TCM_SETCURSEL, static_cast<WPARAM>(s->current), 0);
            return answer(frame, 0);
        }
        return FALSE;
    }
    case PSM_SETCURSEL: {
        int index = static_cast<int>(wParam);
        // A page handle in lParam wins over the index in wParam; a handle that matches no page
        // leaves the index in force.
        if (lParam)
            for (size_t i = 0; i < s->pages.size(); ++i)
                if (reinterpret_cast<LPARAM>(s->pages[i].window) == lParam)
                    index = static_cast<int>(i);
        return answer(frame, showPage(*s, index, false) ? TRUE : FALSE);
    }
    case PSM_HWNDTOINDEX:
        // Pages without a window are skipped, otherwise a null handle would match the first page
        // not made yet.
        for (size_t i = 0; i < s->pages.size(); ++i)
            if (s->pages[i].window && s->pages[i].window == reinterpret_cast<HWND>(wParam))
                return answer(frame, static_cast<LRESULT>(i));
        return answer(frame, -1);
    case PSM_INDEXTOHWND:
        // 0 stands both for an index out of range and for a page that has not been made.
        return answer(frame, wParam < s->pages.size()
                                 ? reinterpret_cast<LRESULT>(s->pages[wParam].window)
                                 : 0);
    case PSM_GETCURRENTPAGEHWND:
        return answer(frame, s->current >= 0 ? reinterpret_cast<LRESULT>(
                                                   s->pages[static_cast<size_t>(s->current)].window)
                                             : 0);
    case PSM_GETTABCONTROL:
        return answer(frame, reinterpret_cast<LRESULT>(s->tab));
    case PSM_CHANGED:
    case PSM_UNCHANGED:
        // With PSH_NOAPPLYNOW there is no such button, and the message then changes nothing.
        if (HWND apply = GetDlgItem(frame, kApplyId))
            EnableWindow(apply, message == PSM_CHANGED);
        return answer(frame, 0);
    case PSM_PRESSBUTTON: {
        int id = wParam == PSBTN_OK        ? IDOK
                 : wParam == PSBTN_CANCEL  ? IDCANCEL
                 : wParam == PSBTN_APPLYNOW ? kApplyId
                 : wParam == PSBTN_HELP    ? kHelpId
                                           : 0;
        // Posted and not sent, so a page that presses a button from its own handler returns from
        // it before the sheet can close. Unknown button codes do nothing.
        if (id)
            PostMessageW(frame, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(frame, id)));
        return answer(frame, 0);
    }
    case PSM_SETTITLEW:
        if (lParam && !IS_INTRESOURCE(reinterpret_cast<LPCWSTR>(lParam)))
            SetWindowTextW(frame, reinterpret_cast<LPCWSTR>(lParam));
        return answer(frame, 0);
    default:
        return FALSE;
    }
}

// Reads the page's template from memory or from the module's resources. pResource and pszTemplate
// share a union, so PSP_DLGINDIRECT decides which one is valid. False makes the page a blank one.
bool pageForm(const PROPSHEETPAGEW& record, PlatTemplates::Dialog* out) {
    if (record.dwFlags & PSP_DLGINDIRECT)
        return readTemplate(record.pResource, out);
    if (!record.pszTemplate)
        return false;
    HRSRC found = FindResourceW(record.hInstance, record.pszTemplate, RT_DIALOG);
    if (!found)
        return false;
    const void* data = LockResource(LoadResource(record.hInstance, found));
    return data && PlatTemplates::readDialog(data, SizeofResource(record.hInstance, found), out);
}

} // namespace

} // namespace PlatDlg

using namespace PlatDlg;

// Requires PSH_PROPSHEETPAGE because ppsp shares a union with phpage, and only that flag says the
// pointer leads to page records. The call returns after the modal loop has ended.
INT_PTR PropertySheetW(const PROPSHEETHEADERW* header) {
    if (!header || header->dwSize < sizeof(PROPSHEETHEADERW) || header->nPages == 0 ||
        !(header->dwFlags & PSH_PROPSHEETPAGE) || !header->ppsp ||
        (header->dwFlags & PSH_MODELESS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Sheet sheet;
    sheet.header = *header;
    LONG width = 0, height = 0;
    for (UINT i = 0; i < header->nPages; ++i) {
        const PROPSHEETPAGEW& record = header->ppsp[i];
        if (record.dwSize < sizeof(PROPSHEETPAGEW)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        Page page;
        // Copies the record but not the strings and templates it points to, which remain the
        // caller's.
        page.record = record;
        page.hasForm = pageForm(record, &page.form);
        // Without PSP_USETITLE, or with a title given as a resource id, the tab takes the
        // template's caption; with no template either, it stays empty.
        if ((record.dwFlags & PSP_USETITLE) && record.pszTitle && !IS_INTRESOURCE(record.pszTitle))
            page.title = record.pszTitle;
        else if (page.hasForm)
            page.title = page.form.caption;
        if (page.hasForm) {
            // Width and height grow separately: pages of 200 by 100 and 150 by 180 pixels give an
            // area of 200 by 180.
            width = std::max(width, unitsToX(page.form.cx));
            height = std::max(height, unitsToY(page.form.cy));
        }
        sheet.pages.push_back(std::move(page));
    }
    // The minimum keeps a usable area when the pages are tiny or none has a template.
    sheet.pageSize = SIZE{std::max<LONG>(width, 150), std::max<LONG>(height, 80)};

    std::u16string caption;
    if (header->pszCaption && !IS_INTRESOURCE(header->pszCaption))
        caption = header->pszCaption;
    if (header->dwFlags & PSH_PROPTITLE)
        caption = u"Properties for " + caption;
    PlatTemplates::Dialog frame;
    frame.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    frame.fontSize = 8;
    frame.fontFace = u"MS Shell Dlg";
    frame.caption = caption;
    // Only a starting size; layout replaces it during WM_INITDIALOG, before the sheet is used.
    frame.cx = 100;
    frame.cy = 60;
    Creation how;
    how.instance = header->hInstance;
    how.parent = header->hwndParent;
    how.proc = sheetProc;
    how.param = reinterpret_cast<LPARAM>(&sheet);
    how.modal = true;
    how.answerKind = "propertysheet";
    // Uses the finished caption, so with PSH_PROPTITLE the prefix is part of what a rule has to
    // match.
    how.answerSubject = platToUtf8(caption);
    HWND window = create(frame, how);
    if (!window)
        return -1;
    runModal(window, GetWindow(window, GW_OWNER));
    return sheet.accepted ? 1 : 0;
}
