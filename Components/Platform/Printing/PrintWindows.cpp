// The print and page set-up windows a user answers on a display: the
// destination chosen from a drop list and, for the page set-up, the four
// margins typed in the unit the caller counts in.
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/Printing/PrintingPrivate.h"
#include "Components/Platform/Resources/ResourceTemplates.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Lives on the stack of platRunPrintWindow and is reached by the dialog procedure through
// DWLP_USER. That works because the dialog is modal: the function does not return while the window
// still uses it.
struct PrintWindowState {
    std::vector<PlatPrintDestination> destinations;
    // Index into `destinations`, and equally the position in the drop list; it must stay within
    // the vector, as it is used unchecked.
    int chosen = 0;
    bool pageSetup = false;
    bool inches = true;
    // Counted in thousandths of an inch or hundredths of a millimetre, as `inches` says.
    RECT margins{};
};

// Units a margin is counted in: thousandths of an inch or hundredths of a
// millimetre.
int printWindowUnitsPerShown(bool inches) {
    return inches ? 1000 : 100;
}

std::u16string printWindowShownMargin(LONG value, bool inches) {
    const int per = printWindowUnitsPerShown(inches);
    if (value < 0)
        value = 0;
    std::string text = std::to_string(value / per);
    LONG fraction = value % per;
    if (fraction != 0) {
        // Adding `per` before dropping the first digit keeps leading zeros: 50 thousandths become
        // 1050, then "050", then "05", shown as "0.05". Likewise 1250 is shown as "1.25".
        std::string digits = std::to_string(fraction + per).substr(1);
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        text += "." + digits;
    }
    return std::u16string(text.begin(), text.end());
}

// A margin typed as a decimal number (a point or a comma before the
// fraction, blanks around it); false for anything else, a negative number
// or one past a metre. Digits past the unit's are rounded.
bool printWindowReadMargin(const std::u16string& typed, bool inches, LONG* out) {
    size_t begin = 0, end = typed.size();
    while (begin < end && typed[begin] == u' ')
        ++begin;
    while (end > begin && typed[end - 1] == u' ')
        --end;
    const int per = printWindowUnitsPerShown(inches);
    int64_t whole = 0, fraction = 0, scale = 1;
    bool digits = false, separator = false;
    for (size_t i = begin; i < end; ++i) {
        const char16_t c = typed[i];
        if (c >= u'0' && c <= u'9') {
            digits = true;
            if (!separator) {
                whole = whole * 10 + (c - u'0');
                // Far past the metre allowed below, so this refuses nothing valid and keeps a long
                // row of digits from overflowing.
                if (whole > 100000)
                    return false;
            } else if (scale < 1000000) {
                // Six fraction digits are kept. Later ones must still be digits but no longer
                // count.
                fraction = fraction * 10 + (c - u'0');
                scale *= 10;
            }
        } else if ((c == u'.' || c == u',') && !separator) {
            separator = true;
        } else {
            return false;
        }
    }
    // At least one digit is needed on either side of the separator: ".5" and "5." pass, while "."
    // and an empty field do not.
    if (!digits)
        return false;
    // Rounds to the nearest unit, halves upward, in whole numbers: "0.0625" inches has fraction
    // 625 and scale 10000, which gives 1260000 / 20000 = 63 thousandths.
    const int64_t value = whole * per + (fraction * per * 2 + scale) / (scale * 2);
    const int64_t metre = inches ? 39370 : 100000;
    if (value > metre)
        return false;
    *out = static_cast<LONG>(value);
    return true;
}

// Cuts the remainder exactly as inUnit does, so margins are checked against the same paper size
// that PageSetupDlgW reports.
LONG printWindowPaperInUnit(int hundredthsOfMm, bool inches) {
    return inches ? static_cast<LONG>(hundredthsOfMm * 1000LL / 2540)
                  : static_cast<LONG>(hundredthsOfMm);
}

constexpr int kPrintWindowDestinations = 1001;
// Left, top, right and bottom, in the order of a RECT.
constexpr int kPrintWindowMargins[4] = {1010, 1011, 1012, 1013};
// The template identifiers the system's own print and page set-up
// dialogs have, so automatic-answer rules and tests can name them.
constexpr uint32_t kPrintWindowTemplate = 1538;
constexpr uint32_t kPageSetupWindowTemplate = 1546;

PlatTemplates::DialogControl printWindowControl(const char16_t* cls, int id, const char16_t* text,
                                                DWORD style, int x, int y, int cx, int cy) {
    PlatTemplates::DialogControl c;
    c.className = cls;
    c.id = id;
    c.text = text;
    c.style = WS_CHILD | WS_VISIBLE | style;
    c.x = int16_t(x);
    c.y = int16_t(y);
    c.cx = int16_t(cx);
    c.cy = int16_t(cy);
    return c;
}

// Builds the dialog template in memory. The order of the controls matters: it is the tab order,
// and the access key of a label goes to the control that follows it, so each label must stay
// directly before its field.
std::vector<uint8_t> printWindowTemplate(bool pageSetup, bool inches) {
    PlatTemplates::Dialog d;
    d.id = pageSetup ? kPageSetupWindowTemplate : kPrintWindowTemplate;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
    d.fontSize = 8;
    d.fontFace = u"MS Shell Dlg";
    d.caption = pageSetup ? u"Page Setup" : u"Print";
    d.cx = 212;
    d.cy = pageSetup ? 112 : 52;
    d.controls.push_back(printWindowControl(u"Static", -1, u"&Printer:", SS_LEFT, 7, 9, 40, 8));
    d.controls.push_back(printWindowControl(u"ComboBox", kPrintWindowDestinations, u"",
                                            WS_TABSTOP | CBS_DROPDOWNLIST, 50, 7, 155, 90));
    int buttons = 32;
    if (pageSetup) {
        d.controls.push_back(printWindowControl(
            u"Static", -1, inches ? u"Margins, in inches:" : u"Margins, in millimetres:", SS_LEFT,
            7, 28, 198, 8));
        const char16_t* labels[4] = {u"&Left:", u"&Top:", u"&Right:", u"&Bottom:"};
        // Left and Top fill the first column, Right and Bottom the second, although the fields are
        // numbered in RECT order. Index 2, Right, lands at x = 15 + 96 = 111 and y = 40.
        const int column[4] = {0, 0, 1, 1};
        const int row[4] = {0, 1, 0, 1};
        for (int i = 0; i < 4; ++i) {
            const int x = 15 + column[i] * 96, y = 40 + row[i] * 18;
            d.controls.push_back(
                printWindowControl(u"Static", -1, labels[i], SS_LEFT, x, y + 2, 32, 8));
            d.controls.push_back(printWindowControl(u"Edit", kPrintWindowMargins[i], u"",
                                                    WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, x + 34,
                                                    y, 48, 13));
        }
        // Moves the buttons below the margin rows: 92 plus their height of 14 ends at 106, inside
        // the dialog's 112.
        buttons = 92;
    }
    d.controls.push_back(printWindowControl(u"Button", IDOK, pageSetup ? u"OK" : u"&Print",
                                            WS_TABSTOP | BS_DEFPUSHBUTTON, 101, buttons, 50, 14));
    d.controls.push_back(printWindowControl(u"Button", IDCANCEL, u"Cancel",
                                            WS_TABSTOP | BS_PUSHBUTTON, 155, buttons, 50, 14));
    return PlatTemplates::writeDialog(d);
}

// Null until WM_INITDIALOG has stored the pointer, so callers must check it.
PrintWindowState* printWindowStateOf(HWND dialog) {
    return reinterpret_cast<PrintWindowState*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

// Reads the four fields; on a number that cannot be a margin, or margins
// that leave nothing of the paper, tells the user, puts the keyboard in the
// field concerned and answers false.
bool printWindowTakeMargins(HWND dialog, PrintWindowState& state) {
    const PlatPrintDestination& d = state.destinations[size_t(state.chosen)];
    const LONG paper[2] = {printWindowPaperInUnit(d.paperWidth, state.inches),
                           printWindowPaperInUnit(d.paperLength, state.inches)};
    LONG values[4] = {};
    int faulty = -1;
    // Stops at the first field that cannot be read, so the user is sent to the topmost fault in
    // RECT order.
    for (int i = 0; i < 4 && faulty < 0; ++i) {
        WCHAR text[64] = {};
        GetDlgItemTextW(dialog, kPrintWindowMargins[i], text, 64);
        if (!printWindowReadMargin(std::u16string(text), state.inches, &values[i]))
            faulty = i;
    }
    const char16_t* problem = nullptr;
    if (faulty >= 0) {
        // Refused for its form or for passing a metre: the message names
        // both bounds, so a number too large is not called no number.
        problem = state.inches ? u"Each margin must be a number from 0 to 39.37."
                               : u"Each margin must be a number from 0 to 1000.";
    } else if (values[0] + values[2] >= paper[0]) {
        // Margins that add up to exactly the paper are refused too: 4250 and 4250 on paper 8500
        // thousandths wide leave nothing to print on. The keyboard goes to the first field of the
        // pair.
        problem = u"The left and right margins leave no room across the paper.";
        faulty = 0;
    } else if (values[1] + values[3] >= paper[1]) {
        problem = u"The top and bottom margins leave no room down the paper.";
        faulty = 1;
    }
    if (problem) {
        MessageBoxW(dialog, problem, u"Page Setup", MB_OK | MB_ICONEXCLAMATION);
        HWND field = GetDlgItem(dialog, kPrintWindowMargins[faulty]);
        // Done after the message box has closed, since the box takes the keyboard while it is
        // open. Selecting the whole text lets the next typing replace it.
        SetFocus(field);
        SendMessageW(field, EM_SETSEL, 0, -1);
        return false;
    }
    // Stored only when all four have passed, so a refused attempt leaves the earlier margins in
    // the state.
    state.margins = RECT{values[0], values[1], values[2], values[3]};
    return true;
}

INT_PTR printWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* state = reinterpret_cast<PrintWindowState*>(lParam);
        HWND list = GetDlgItem(dialog, kPrintWindowDestinations);
        // Added in vector order to a list without CBS_SORT, so a list position can be used
        // directly as an index into `destinations`.
        for (const PlatPrintDestination& d : state->destinations)
            SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(d.name.c_str()));
        SendMessageW(list, CB_SETCURSEL, WPARAM(state->chosen), 0);
        if (state->pageSetup) {
            const LONG values[4] = {state->margins.left, state->margins.top, state->margins.right,
                                    state->margins.bottom};
            for (int i = 0; i < 4; ++i)
                SetDlgItemTextW(dialog, kPrintWindowMargins[i],
                                printWindowShownMargin(values[i], state->inches).c_str());
        }
        return TRUE;
    }
    if (message != WM_COMMAND)
        return FALSE;
    PrintWindowState* state = printWindowStateOf(dialog);
    if (!state)
        return FALSE;
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    if (LOWORD(wParam) != IDOK)
        return FALSE;
    const LRESULT chosen =
        SendDlgItemMessageW(dialog, kPrintWindowDestinations, CB_GETCURSEL, 0, 0);
    // With nothing selected the answer is negative, and the earlier choice stays.
    if (chosen >= 0 && size_t(chosen) < state->destinations.size())
        state->chosen = int(chosen);
    // The choice must be stored before this call, because the margins are checked against the
    // paper of the chosen destination. When they are refused the message counts as handled but the
    // dialog stays open.
    if (state->pageSetup && !printWindowTakeMargins(dialog, *state))
        return TRUE;
    EndDialog(dialog, IDOK);
    return TRUE;
}

} // namespace

bool platRunPrintWindow(HWND owner, bool pageSetup, bool inches, PlatPrintDestination* destination,
                        RECT* margins) {
    PrintWindowState state;
    state.destinations = platPrintDestinations();
    if (state.destinations.empty())
        return false;
    // A destination no longer in the list leaves the choice at 0, the first entry.
    for (size_t i = 0; i < state.destinations.size(); ++i)
        if (state.destinations[i].name == destination->name)
            state.chosen = int(i);
    state.pageSetup = pageSetup;
    state.inches = inches;
    if (margins)
        state.margins = *margins;
    const std::vector<uint8_t> bytes = printWindowTemplate(pageSetup, inches);
    const INT_PTR result =
        DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner,
                                &printWindowProc, reinterpret_cast<LPARAM>(&state));
    // Covers both a cancelled dialog and one that could not be opened; `destination` and `margins`
    // are then untouched.
    if (result != IDOK)
        return false;
    *destination = state.destinations[size_t(state.chosen)];
    if (pageSetup && margins)
        *margins = state.margins;
    return true;
}
