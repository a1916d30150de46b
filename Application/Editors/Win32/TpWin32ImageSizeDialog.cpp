/*
 * Turns the notifications of a modal dialog into calls on a controller that it does not own, and
 * reduces the outcome to true or false. run blocks inside doModal; during that time onInitDialog
 * resets the controller and onCommand passes on buttons, check boxes, edits and unit lists. The
 * window still works with a null controller: OK and Cancel close it, while the boxes and fields
 * answer 0.
 */
#include "Application/Editors/Win32/TpWin32ImageSizeDialog.h"

#include "Application/Editors/Win32/TpWinImageSizeController.h"

namespace {

using Ids = TpWinImageSizeController;

bool isImageSizeField(int32_t id) {
    return id == Ids::kPixelWidthField || id == Ids::kPixelHeightField ||
           id == Ids::kDocumentWidthField || id == Ids::kDocumentHeightField ||
           id == Ids::kResolutionField;
}

} // namespace

TpWin32ImageSizeDialog::TpWin32ImageSizeDialog(TpWinImageSizeController* controller)
    : controller_(controller) {}

TpWin32ImageSizeDialog::~TpWin32ImageSizeDialog() = default;

bool TpWin32ImageSizeDialog::run(HWND parent) {
    return doModal(kTemplateId, parent) == IDOK;
}

INT_PTR TpWin32ImageSizeDialog::onInitDialog() {
    if (controller_)
        controller_->reset();
    return TRUE;
}

INT_PTR TpWin32ImageSizeDialog::onCommand(int32_t code, int32_t id) {
    switch (id) {
    case IDOK:
        // The controller can refuse OK. The dialog then stays open, yet the command still counts
        // as handled.
        if (!controller_ || controller_->onOk())
            EndDialog(getHwnd(), IDOK);
        return 1;
    case IDCANCEL:
        if (controller_)
            controller_->onCancel();
        EndDialog(getHwnd(), IDCANCEL);
        return 1;
    case 9:
        if (controller_)
            controller_->onHelp();
        return 1;
    case Ids::kKeepProportionsBox:
        if (!controller_)
            return 0;
        controller_->setKeepProportions(isChecked(Ids::kKeepProportionsBox));
        return 1;
    case Ids::kResampleBox: {
        if (!controller_)
            return 0;
        const bool resample = isChecked(Ids::kResampleBox);
        controller_->setResample(resample);
        // Without resampling the pixels cannot change: their fields and the
        // proportions box are shown fixed. Only the box is ticked; the
        // controller keeps its own choice for when resampling comes back.
        if (!resample)
            setChecked(Ids::kKeepProportionsBox, true);
        for (int32_t item :
             {Ids::kKeepProportionsBox, Ids::kPixelWidthField, Ids::kPixelHeightField})
            enableItem(item, resample);
        return 1;
    }
    default:
        if (!controller_)
            return 0;
        if (isImageSizeField(id)) {
            if (code == EN_CHANGE) {
                controller_->onEditChanged(id);
                return 1;
            }
            if (code == EN_KILLFOCUS) {
                controller_->onEditKillFocus(id);
                return 1;
            }
            // Other edit notifications, such as EN_SETFOCUS, are left unhandled.
            return 0;
        }
        // A unit list has the id one above its field, so id - 1 tells whether this is one. The
        // field test above comes first, so an id that is itself a field does not get here. The
        // controller receives the list's own id, not the field's.
        if (isImageSizeField(id - 1) && code == CBN_SELCHANGE) {
            controller_->onUnitChanged(id);
            return 1;
        }
        return 0;
    }
}
