// The print and page set-up dialogs: destinations (and margins) chosen by
// the automatic answers, or by the user in their windows on a display.
#include "Components/Platform/Dialogs/AutoAnswersPrivate.h"
#include "Components/Platform/Printing/PrintingPrivate.h"
#include "Components/Platform/Window/WindowTestHooks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Plain ASCII for logs and rule matching: each UTF-16 unit from 0x80 up becomes one '?', so "Büro"
// reads "B?ro" and a surrogate pair gives two marks.
std::string utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A DEVNAMES block naming the destination.
HGLOBAL devNamesFor(const PlatPrintDestination& d) {
    const std::u16string driver = u"winspool";
    const size_t header = sizeof(DEVNAMES) / sizeof(char16_t);
    // Sizes and offsets are in UTF-16 units from the start of the block. The header takes 4, so
    // "winspool" sits at 4, the device name at 13 and, for a six-letter name, the empty output
    // name at 20, 21 units in all.
    const size_t chars = header + driver.size() + 1 + d.name.size() + 1 + 1;
    HGLOBAL block = GlobalAlloc(GHND, chars * sizeof(char16_t));
    auto* names = static_cast<DEVNAMES*>(block ? GlobalLock(block) : nullptr);
    if (!names) {
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    char16_t* text = reinterpret_cast<char16_t*>(names);
    names->wDriverOffset = static_cast<WORD>(header);
    names->wDeviceOffset = static_cast<WORD>(header + driver.size() + 1);
    names->wOutputOffset = static_cast<WORD>(names->wDeviceOffset + d.name.size() + 1);
    names->wDefault = d.isDefault ? DN_DEFAULTPRN : 0;
    // The strings are copied without terminators; GHND zero-fills the block, which supplies them
    // and the empty output name.
    std::memcpy(text + names->wDriverOffset, driver.c_str(), driver.size() * sizeof(char16_t));
    std::memcpy(text + names->wDeviceOffset, d.name.c_str(), d.name.size() * sizeof(char16_t));
    GlobalUnlock(block);
    return block;
}

bool defaultDestination(PlatPrintDestination* out) {
    const std::vector<PlatPrintDestination> all = platPrintDestinations();
    if (all.empty())
        return false;
    auto it = std::find_if(all.begin(), all.end(),
                           [](const PlatPrintDestination& d) { return d.isDefault; });
    *out = it != all.end() ? *it : all.front();
    return true;
}

// The destination the dialog starts with: the one handed in, else the
// default.
bool startingDestination(HGLOBAL devNames, PlatPrintDestination* out) {
    // A block whose destination is no longer listed falls through to the default, just like no
    // block at all.
    return platDestinationOfDevNames(devNames, out) || defaultDestination(out);
}

enum class Outcome { Cancel, Ok };

bool onDisplay() {
    return std::string(platWindowBackendName()) == "x11";
}

// The answer of a dialog: a rule's, or the user's in the dialog's window on
// a display. `word` receives a rule's answer; the user's choice goes into
// `destination` (and, for the page set-up, `margins`) at once.
Outcome answer(const std::string& kind, const std::string& subject, const std::string& head,
               HWND owner, bool inches, PlatPrintDestination* destination, RECT* margins,
               std::string* word) {
    std::string source;
    *word = PlatAutoAnswers::find(kind, subject, &source);
    // A rule wins over the display. Only "cancel" is settled here; any other word goes back to the
    // caller, which must interpret it, and `destination` is still the starting one.
    if (!word->empty()) {
        PlatAutoAnswers::log(head + " -> " + *word + " (" + source + ")");
        return *word == "cancel" ? Outcome::Cancel : Outcome::Ok;
    }
    if (onDisplay()) {
        const bool ok =
            platRunPrintWindow(owner, kind == "pagesetupdialog", inches, destination, margins);
        PlatAutoAnswers::log(head + (ok ? " -> ok (the user)" : " -> cancel (the user)"), false);
        return ok ? Outcome::Ok : Outcome::Cancel;
    }
    PlatAutoAnswers::log(head + " -> Cancel (as Esc)");
    return Outcome::Cancel;
}

// The word is compared as it stands with the lowered name, so it must itself be in lower case to
// match. `out` changes only on a match.
bool destinationNamed(const std::string& word, PlatPrintDestination* out) {
    for (const PlatPrintDestination& d : platPrintDestinations())
        if (lower(utf8(d.name)) == word) {
            *out = d;
            return true;
        }
    return false;
}

// Hundredths of a millimetre in the unit of the page set-up.
LONG inUnit(int hundredthsOfMm, bool thousandthsOfInch) {
    // An inch is 2540 hundredths of a millimetre, and the remainder is cut: 21000 gives 8267
    // thousandths. The product is formed in 64 bits so it cannot overflow.
    return thousandthsOfInch ? static_cast<LONG>(hundredthsOfMm * 1000LL / 2540)
                             : static_cast<LONG>(hundredthsOfMm);
}

// The new block is made before the old one is freed, so a failed allocation leaves the caller's
// handle valid. After success the old handle is dead and the caller must use the one stored here.
void replaceDevNames(HGLOBAL* devNames, const PlatPrintDestination& d) {
    if (HGLOBAL fresh = devNamesFor(d)) {
        if (*devNames)
            GlobalFree(*devNames);
        *devNames = fresh;
    }
}

} // namespace

bool platDestinationOfDevNames(HGLOBAL devNames, PlatPrintDestination* out) {
    if (!devNames)
        return false;
    const SIZE_T bytes = GlobalSize(devNames);
    auto* names = static_cast<const DEVNAMES*>(GlobalLock(devNames));
    if (!names)
        return false;
    const size_t chars = bytes / sizeof(char16_t);
    const char16_t* text = reinterpret_cast<const char16_t*>(names);
    std::u16string name;
    // Bounded by the block's size as well as by the terminator, so a name without one does not
    // lead past the end.
    for (size_t i = names->wDeviceOffset; i < chars && text[i]; ++i)
        name += text[i];
    GlobalUnlock(devNames);
    return !name.empty() && platFindPrintDestination(name, out);
}

BOOL PageSetupDlgW(PAGESETUPDLGW* setup) {
    if (!setup || setup->lStructSize != sizeof(PAGESETUPDLGW))
        return FALSE;
    PlatPrintDestination d;
    if (!startingDestination(setup->hDevNames, &d))
        return FALSE;
    // Inches are assumed unless the caller asks for hundredths of a millimetre. This unit then
    // holds for the margins, the paper size and the minimum margins alike.
    const bool inches = (setup->Flags & PSD_INHUNDREDTHSOFMILLIMETERS) == 0;
    const RECT& m = setup->rtMargin;
    const std::string head = "page setup dialog on \"" + utf8(d.name) + "\" (margins " +
                             std::to_string(m.left) + "," + std::to_string(m.top) + "," +
                             std::to_string(m.right) + "," + std::to_string(m.bottom) + ")";
    std::string word;
    // The dialog works on a copy, so a cancelled or malformed answer leaves the caller's margins
    // as they were.
    RECT margins = setup->rtMargin;
    if (answer("pagesetupdialog", "page setup", head, setup->hwndOwner, inches, &d, &margins,
               &word) == Outcome::Cancel)
        return FALSE;
    // A rule such as "margins:500,600,500,600" gives left, top, right and bottom in the caller's
    // unit and keeps the starting destination. Fewer than four numbers count as a cancelled
    // dialog.
    if (word.rfind("margins:", 0) == 0) {
        long v[4] = {};
        if (std::sscanf(word.c_str() + 8, "%ld,%ld,%ld,%ld", &v[0], &v[1], &v[2], &v[3]) != 4)
            return FALSE;
        margins = RECT{static_cast<LONG>(v[0]), static_cast<LONG>(v[1]), static_cast<LONG>(v[2]),
                       static_cast<LONG>(v[3])};
    } else if (!word.empty() && word != "ok" && !destinationNamed(word, &d)) {
        PlatAutoAnswers::log(head + ": no destination \"" + word + "\", cancelled");
        return FALSE;
    }
    // The structure is written only from here on, when no path to FALSE remains.
    replaceDevNames(&setup->hDevNames, d);
    setup->ptPaperSize = POINT{inUnit(d.paperWidth, inches), inUnit(d.paperLength, inches)};
    setup->rtMinMargin = RECT{inUnit(d.left, inches), inUnit(d.top, inches),
                              inUnit(d.right, inches), inUnit(d.bottom, inches)};
    // Without PSD_MARGINS the chosen margins are dropped and only the destination, paper size and
    // minimum margins are reported.
    if (setup->Flags & PSD_MARGINS)
        setup->rtMargin = margins;
    return TRUE;
}

// Asks the same rule as PageSetupDlgW but opens and logs nothing: a rule decides if there is one,
// else whether there is a display for the user to answer on.
bool platPageSetupCanAnswer() {
    std::string source;
    const std::string word = PlatAutoAnswers::find("pagesetupdialog", "page setup", &source);
    return word.empty() ? onDisplay() : word != "cancel";
}

BOOL PrintDlgW(PRINTDLGW* print) {
    if (!print || print->lStructSize != sizeof(PRINTDLGW))
        return FALSE;
    PlatPrintDestination d;
    if (!startingDestination(print->hDevNames, &d))
        return FALSE;
    const std::string head = "print dialog on \"" + utf8(d.name) + "\"";
    std::string word;
    // There are no margins here, so null is passed for them and the unit has no effect.
    if (answer("printdialog", "print", head, print->hwndOwner, true, &d, nullptr, &word) ==
        Outcome::Cancel)
        return FALSE;
    if (!word.empty() && word != "ok" && !destinationNamed(word, &d)) {
        PlatAutoAnswers::log(head + ": no destination \"" + word + "\", cancelled");
        return FALSE;
    }
    replaceDevNames(&print->hDevNames, d);
    print->hDC = nullptr;
    // A device context is made only on request; otherwise hDC is null on success.
    if (print->Flags & PD_RETURNDC) {
        print->hDC = platCreatePrinterDc(d);
        if (!print->hDC)
            return FALSE;
    }
    return TRUE;
}
