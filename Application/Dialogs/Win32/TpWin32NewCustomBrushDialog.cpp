/*
 * Lets the user pick what a new brush starts from and leaves the answer in the dialog's public
 * fields, which are both input and result. The radio buttons are set from basedOnCurrent and kind,
 * and OK reads them back. Choosing a file is a separate way out with its own end code, after which
 * path holds the file.
 */
#include "Application/Dialogs/Win32/TpWin32NewCustomBrushDialog.h"

#include "Application/Dialogs/TpNewCustomBrushController.h"
#include "Application/Shell/TpCustomBrushManager.h"
#include "Components/Base/OS/Win32/ktWinFileDialog.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktResourceManager.h"

using ktString::IString;
using Brush = TpNewCustomBrushController;

TpWin32NewCustomBrushDialog::TpWin32NewCustomBrushDialog(bool basedOnCurrent_, int32_t kind_)
    : basedOnCurrent(basedOnCurrent_), kind(kind_) {}

TpWin32NewCustomBrushDialog::~TpWin32NewCustomBrushDialog() = default;

INT_PTR TpWin32NewCustomBrushDialog::onInitDialog() {
    // basedOnCurrent wins over kind, which is then kept but not shown.
    const int32_t button =
        basedOnCurrent ? Brush::kBasedOnCurrentButton : Brush::buttonOfKind(kind);
    (void)checkRadio(Brush::kFirstKindButton, Brush::kBasedOnCurrentButton, button);
    return 1;
}

INT_PTR TpWin32NewCustomBrushDialog::onCommand(int32_t, int32_t id) {
    switch (id) {
    case IDOK: {
        const int32_t chosen =
            firstCheckedRadio(Brush::kFirstKindButton, Brush::kBasedOnCurrentButton);
        // A negative kind stands for the button that copies the current brush. In that case kind
        // keeps its earlier value.
        const int32_t chosenKind = Brush::kindOfButton(chosen);
        basedOnCurrent = chosenKind < 0;
        if (chosenKind >= 0)
            kind = chosenKind;
        EndDialog(hwnd_, IDOK);
        return 1;
    }
    case IDCANCEL:
        EndDialog(hwnd_, IDCANCEL);
        return 1;
    case Brush::kChooseFileButton:
        // When the chooser is cancelled the dialog stays open with its radio buttons as they were.
        if (!chooseBrushFile())
            return 0;
        EndDialog(hwnd_, kFileChosen);
        return 1;
    default:
        return 0;
    }
}

bool TpWin32NewCustomBrushDialog::chooseBrushFile() {
    ktResourceManager* resources = ktResourceManager::instance();
    const IString filter(u"Brush Files (*.zip, *.xml)|*.zip;*.xml|ZIP Files (*.zip)|*.zip|"
                         u"XML Files (*.xml)|*.xml||");
    ktWinFileDialog chooser(hwnd_);
    chooser.setFilter(resources ? resources->localizedString(filter) : filter);
    chooser.setFilterIndex(0);
    TpCustomBrushManager* brushes = TpCustomBrushManager::instance();
    if (brushes)
        chooser.setInitialFolder(brushes->customBrushFolder());
    // The two calls bracket the nested modal chooser and have to stay paired, so the result is
    // tested after the second one.
    beginEndModal(true);
    const bool chosen = chooser.show(true);
    beginEndModal(false);
    if (!chosen || chooser.fileName().isEmpty())
        return false;
    path = chooser.fileName();
    if (brushes)
        brushes->setCustomBrushFolder(ktOS::Filename(path).directory());
    return true;
}
