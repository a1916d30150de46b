/*
 * Runs the modeless pen pressure dialog, whose help texts and slider depend on whether the current
 * brush reacts to pressure. The free function makes one controller on first use, registers it as
 * the current one and reuses it on later calls. Showing refreshes first, so the dialog matches the
 * brush of that moment and not the one it was created with.
 */
#include "Application/Dialogs/Win32/TpWinPenPressureController.h"

#include "Application/Dialogs/Win32/TpWin32PenPressureDialog.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"

#include "Components/Base/OS/ktResourceManager.h"

using ktString::IString;

namespace {

// Falls back to the English text when there is no resource manager, so the dialog gets a text
// either way.
IString localizedPenPressureText(const char16_t* english) {
    ktResourceManager* resources = ktResourceManager::instance();
    return resources ? resources->localizedString(IString(english)) : IString(english);
}

} // namespace

TpWinPenPressureController::TpWinPenPressureController()
    : dialog_(std::make_unique<TpWin32PenPressureDialog>()) {
    // Taken once at construction; `refresh` asks about the brush again instead of relying on this
    // value.
    setPressureSensitive(isPressureSensitiveBrush());
}

TpWinPenPressureController::~TpWinPenPressureController() = default;

bool TpWinPenPressureController::create(TpSketchWindowController* windowController) {
    auto* win = dynamic_cast<TpWinSketchWindowController*>(windowController);
    HWND owner = win ? win->mainWindow() : nullptr;
    // Without an owner the short circuit answers false before a window is attempted.
    return owner && dialog_->createModeless(TpWin32PenPressureDialog::kTemplateId, owner);
}

void TpWinPenPressureController::show() {
    refresh();
    if (dialog_->getHwnd())
        ShowWindow(dialog_->getHwnd(), SW_SHOW);
}

void TpWinPenPressureController::refresh() {
    // The texts and the slider live in the window, so before `create` there is nothing to update.
    if (!dialog_->getHwnd())
        return;
    const bool sensitive = isPressureSensitiveBrush();
    dialog_->setItemText(
        TpWin32StylusSliderDialog::kSecondText,
        localizedPenPressureText(
            sensitive ? u"To make your brush more pressure-sensitive, create a do-it-yourself "
                        u"brush, and change the size and opacity.\n\nTest the stylus on the "
                        u"canvas until it feels right."
                      : u"You need a pressure-sensitive brush to see its effects.\n\nSee Help "
                        u"for more information."));
    dialog_->setItemText(TpWin32StylusSliderDialog::kFirstText,
                         localizedPenPressureText(u"This slider will change how the stylus "
                                                  u"responds to pressure in the program."));
    // With a brush that ignores pressure the slider is disabled, in step with the text chosen
    // above.
    dialog_->enableSlider(sensitive);
}

void showPenPressureDialog(TpSketchWindowController* windowController) {
    // Creation is tried only on the call that makes the controller. If it yields no window, `show`
    // finds no handle and does nothing.
    if (!currentPenPressureController()) {
        auto* controller = new TpWinPenPressureController;
        setCurrentPenPressureController(controller);
        (void)controller->create(windowController);
    }
    currentPenPressureController()->show();
}
