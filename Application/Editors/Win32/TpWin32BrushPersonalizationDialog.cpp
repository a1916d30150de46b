/*
 * Runs the modal dialog for a brush's name and icon, passing its commands to the controller and
 * keeping no choices itself. The controller fills the dialog during initialisation, reacts to list
 * and check box changes, and decides on OK whether the dialog may close.
 */
#include "Application/Editors/Win32/TpWin32BrushPersonalizationDialog.h"

#include "Application/Editors/TpBrushPersonalizationController.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Window/Input.h"

TpWin32BrushPersonalizationDialog::TpWin32BrushPersonalizationDialog(
    TpBrushPersonalizationController* controller)
    : controller_(controller) {}

TpWin32BrushPersonalizationDialog::~TpWin32BrushPersonalizationDialog() = default;

bool TpWin32BrushPersonalizationDialog::runModal(HWND parent) {
    return doModal(kTemplateId, parent) == IDOK;
}

INT_PTR TpWin32BrushPersonalizationDialog::onInitDialog() {
    // The pictures are bound to their items before the controller initialises, so it finds them
    // attached.
    normalImage.attachToDialogItem(hwnd_, kNormalImage);
    overImage.attachToDialogItem(hwnd_, kOverImage);
    pressedImage.attachToDialogItem(hwnd_, kPressedImage);
    // Reserves list box memory for 256 items and 16384 bytes of text ahead of filling; it adds no
    // item and sets no limit.
    SendDlgItemMessageW(hwnd_, kIconList, LB_INITSTORAGE, 256, 16384);
    if (controller_)
        controller_->initialise();
    SetFocus(getItem(kNameBox));
    return 0; // the focus is set
}

INT_PTR TpWin32BrushPersonalizationDialog::onCommand(int32_t code, int32_t id) {
    switch (id) {
    case IDOK:
        // A false result from apply() keeps the dialog open; without a controller OK simply closes
        // it.
        if (!controller_ || controller_->apply())
            EndDialog(hwnd_, IDOK);
        return 1;
    case IDCANCEL:
        if (controller_)
            controller_->cancel();
        EndDialog(hwnd_, IDCANCEL);
        return 1;
    case kHelpButton:
        if (controller_)
            controller_->help();
        return 1;
    case kIconList:
        if (code != LBN_SELCHANGE)
            return 0;
        if (controller_)
            controller_->refreshIconImages();
        return 1;
    case kUseTextureBox:
        if (controller_)
            controller_->setUseTextureAsIcon(isChecked(kUseTextureBox));
        return 1;
    default:
        return 0;
    }
}
