/*
 * Lets the user pick the picture format for a mail and see on request how large each format's file
 * would be. The controller's format is read to preset the radio buttons and written back only on
 * OK, so Cancel leaves it as it was. The sizes also come from the controller and are added to the
 * button labels.
 */
#include "Application/Dialogs/Win32/TpWin32SendMailOptionsDialog.h"

#include "Application/Dialogs/TpSendMailOptionsController.h"

#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Locale/Locale.h"

using ktString::IString;

TpWin32SendMailOptionsDialog::TpWin32SendMailOptionsDialog(TpSendMailOptionsController* controller)
    : controller_(controller) {}

INT_PTR TpWin32SendMailOptionsDialog::onInitDialog() {
    // Only these exact extensions pick their button; any other starts on
    // TIFF, the format that keeps the layers.
    const IString& format = controller_->format;
    const int32_t checked = format == IString(u"jpg")   ? kJpeg
                            : format == IString(u"png") ? kPng
                                                        : kTiff;
    checkRadio(kJpeg, kTiff, checked);
    return 0;
}

INT_PTR TpWin32SendMailOptionsDialog::onCommand(int32_t, int32_t id) {
    switch (id) {
    case IDOK: {
        // The button ids run without a gap from kJpeg to kTiff, as the range needs. No checked
        // button ends in "tif", like the default at the start.
        const int32_t checked = firstCheckedRadio(kJpeg, kTiff);
        controller_->format = checked == kJpeg  ? IString(u"jpg")
                              : checked == kPng ? IString(u"png")
                                                : IString(u"tif");
        EndDialog(hwnd_, IDOK);
        return 1;
    }
    case IDCANCEL:
        EndDialog(hwnd_, IDCANCEL);
        return 1;
    case kCalculateSizes:
        onCalculateFileSizes();
        return 1;
    default:
        return 0;
    }
}

void TpWin32SendMailOptionsDialog::onCalculateFileSizes() {
    // Once per dialog: the files stay for the mail.
    enableItem(kCalculateSizes, false);
    ktWaitCursor wait;
    showFileSize(kJpeg, u"jpg");
    showFileSize(kPng, u"png");
    showFileSize(kTiff, u"tif");
}

void TpWin32SendMailOptionsDialog::showFileSize(int32_t buttonId, const char16_t* format) {
    const uint64_t size = controller_->fileSizeFor(IString(format));
    // A size of 0 leaves the label with its format name alone.
    if (size == 0)
        return;
    char16_t text[63] = {};
    if (!StrFormatByteSizeW(LONGLONG(size), text, 63))
        return;
    IString label = getItemText(buttonId, 1024);
    label.append(IString(u"\r\n"));
    label.append(IString(text));
    setItemText(buttonId, label);
}
