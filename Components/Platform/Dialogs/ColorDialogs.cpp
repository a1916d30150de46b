/*
 * Answers a colour request from one of two sources: the automatic answers, looked up by the
 * owner's caption, or the chooser on a display. A matching rule wins, so the chooser runs only
 * when the lookup gives nothing and the window backend is x11. If the chooser is unavailable,
 * control falls through to the default answer, a cancel. Either way a chosen colour is logged,
 * kept among the caller's 16 custom colours and written to rgbResult; a cancel changes neither.
 */
#include "Components/Platform/Dialogs/ColorDialogs.h"

#include "Components/Platform/Dialogs/AutoAnswersPrivate.h"
#include "Components/Platform/Dialogs/ColorChooserPrivate.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Red comes first, the order the rules use, although a COLORREF holds red in its low byte:
// RGB(0x80, 0xc0, 0xff) gives "80c0ff". Six digits and the terminator fit the 8 characters.
std::string hexOf(COLORREF c) {
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

// The colour goes among the custom colours unless it is there already.
void keepCustom(COLORREF* custom, COLORREF c) {
    if (std::find(custom, custom + 16, c) != custom + 16)
        return;
    // Black marks a free slot, so a black entry the caller meant to keep is overwritten like an
    // empty one.
    COLORREF* freeSlot = std::find(custom, custom + 16, RGB(0, 0, 0));
    if (freeSlot == custom + 16) {
        // With no free slot, entries 0 to 14 move to 1 to 15 and the last one is lost. Copying
        // backward keeps the overlapping ranges from overwriting entries not yet moved.
        std::move_backward(custom, custom + 15, custom + 16);
        freeSlot = custom;
    }
    *freeSlot = c;
}

} // namespace

BOOL ChooseColorW(CHOOSECOLORW* choose) {
    if (!choose || choose->lStructSize != sizeof(CHOOSECOLORW) || !choose->lpCustColors)
        return FALSE;
    const COLORREF initial = (choose->Flags & CC_RGBINIT) ? choose->rgbResult : RGB(0, 0, 0);
    std::string caption;
    if (choose->hwndOwner) {
        WCHAR text[256] = {};
        GetWindowTextW(choose->hwndOwner, text, 256);
        caption = platToUtf8(std::u16string(text));
    }
    const std::string head = "colorchooser \"" + caption + "\" (initial " + hexOf(initial) + "): ";
    std::string where;
    const std::string answer = PlatAutoAnswers::find("colorchooser", caption, &where);
    COLORREF chosen = 0;
    if (answer.empty() && std::strcmp(platWindowBackendName(), "x11") == 0) {
        switch (PlatColorChooser::run(choose->hwndOwner, initial, choose->lpCustColors, &chosen)) {
        case PlatColorChooser::Outcome::Chosen:
            PlatAutoAnswers::log(head + hexOf(chosen) + " (chooser)", false);
            keepCustom(choose->lpCustColors, chosen);
            choose->rgbResult = chosen;
            return TRUE;
        case PlatColorChooser::Outcome::Cancelled:
            PlatAutoAnswers::log(head + "cancelled (chooser)", false);
            return FALSE;
        case PlatColorChooser::Outcome::Unavailable:
            break;
        }
    }
    if (answer.empty() || answer == "cancel") {
        PlatAutoAnswers::log(head + "cancelled (" + (answer.empty() ? "default answer" : where) +
                             ")");
        return FALSE;
    }
    // For "80c0ff" the shifts give red 0x80, green 0xc0 and blue 0xff. Text that does not start
    // with a hexadecimal number parses as 0, which is black.
    const unsigned long rgb = std::strtoul(answer.c_str(), nullptr, 16);
    chosen = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    PlatAutoAnswers::log(head + hexOf(chosen) + " (" + where + ")");
    keepCustom(choose->lpCustColors, chosen);
    choose->rgbResult = chosen;
    return TRUE;
}
