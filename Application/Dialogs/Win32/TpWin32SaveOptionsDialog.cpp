/*
 * Lets the user choose a JPEG quality through three linked controls and hands the result to the
 * image file manager. The member quality is the one source of truth: each control's handler
 * changes it and then calls syncControls(), which rewrites all the controls from it. Only OK marks
 * the quality as given, while run() withdraws an earlier mark before it looks at the format.
 */
#include "Application/Dialogs/Win32/TpWin32SaveOptionsDialog.h"

#include "Application/Dialogs/TpSaveOptionController.h"
#include "Application/FileIO/Win32/ktWinImageFileManager.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Platform/Dialogs/Controls.h"

#include <cstdlib>

using ktString::IString;

bool TpWin32SaveOptionsDialog::run(HWND parent) {
    // A choice serves one save: an earlier one that was never used goes.
    if (ktWinImageFileManager* files = getWinImageFileManager())
        files->jpegQualityGiven = false;
    if (!TpSaveOptionController::isJpeg(formatName))
        return true;
    return doModal(kTemplateId, parent) == IDOK;
}

INT_PTR TpWin32SaveOptionsDialog::onInitDialog() {
    // Row numbers serve directly as level numbers in levelOfQuality() and qualityOfLevel(), so the
    // order of these words must match the levels there.
    if (HWND list = getItem(kLevelList))
        for (const char16_t* level : {u"Least", u"Low", u"Medium", u"High", u"Best"}) {
            const IString text = ktResourceManager::instance()->localizedString(IString(level));
            SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.asWChar()));
        }
    setSliderRange(kQualitySlider, 0, 100);
    syncControls();
    return 1;
}

// Clamps first, so that the list, slider and box show the same valid number. Selecting a row by
// message sends no CBN_SELCHANGE, and onCommand() ignores the box's change notices, so this does
// not call itself again.
void TpWin32SaveOptionsDialog::syncControls() {
    quality = TpSaveOptionController::clampQuality(quality);
    if (HWND list = getItem(kLevelList))
        SendMessageW(list, CB_SETCURSEL, WPARAM(TpSaveOptionController::levelOfQuality(quality)),
                     0);
    setSliderPosition(kQualitySlider, quality);
    IString text;
    text.format(u"%d", quality);
    setItemText(kQualityEdit, text);
}

// A signed number in the box becomes the quality; anything else leaves
// the last one.
void TpWin32SaveOptionsDialog::readQualityEdit() {
    const IString text = getItemText(kQualityEdit, 32);
    const ktString::CString narrow(text.asUTF8());
    const char* start = narrow.asChar();
    char* end = nullptr;
    const long value = std::strtol(start, &end, 10);
    // The end pointer stays at the start when no digits were read, so "abc" keeps the old quality
    // while "85x" gives 85. The cut to -1000..1000 makes the conversion to int32_t lossless: 5000
    // becomes 1000 before clampQuality() applies the real limits.
    if (end != start)
        quality = TpSaveOptionController::clampQuality(int32_t(value < -1000  ? -1000
                                                               : value > 1000 ? 1000
                                                                              : value));
    syncControls();
}

INT_PTR TpWin32SaveOptionsDialog::onCommand(int32_t code, int32_t id) {
    switch (id) {
    case kLevelList:
        if (code != CBN_SELCHANGE)
            return 0;
        if (HWND list = getItem(kLevelList)) {
            const LRESULT row = SendMessageW(list, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL gives a negative value when no row is selected; the quality then stays
            // as it was.
            if (row >= 0)
                quality = TpSaveOptionController::qualityOfLevel(int32_t(row));
        }
        syncControls();
        return 1;
    case kQualityEdit:
        if (code != EN_KILLFOCUS)
            return 0;
        readQualityEdit();
        return 1;
    case IDOK:
        // The number typed last counts even with the focus still in the
        // box.
        readQualityEdit();
        if (ktWinImageFileManager* files = getWinImageFileManager()) {
            files->jpegQualityGiven = true;
            files->jpegQuality = quality;
        }
        EndDialog(hwnd_, IDOK);
        return 1;
    case IDCANCEL:
        EndDialog(hwnd_, IDCANCEL);
        return 1;
    default:
        return 0;
    }
}

INT_PTR TpWin32SaveOptionsDialog::onHScroll(int32_t code, int32_t, HWND) {
    // Codes below TB_ENDTRACK are movements, and the position is read from the slider itself. The
    // end of a drag counts as handled but changes nothing, since the movements before it have
    // already been stored.
    if (code >= 0 && code < int32_t(TB_ENDTRACK)) {
        quality = getSliderPosition(kQualitySlider);
        syncControls();
        return 1;
    }
    return code == int32_t(TB_ENDTRACK) ? 1 : 0;
}
