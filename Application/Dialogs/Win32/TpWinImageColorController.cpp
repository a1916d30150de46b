#include "Application/Dialogs/Win32/TpWinImageColorController.h"

#include "Application/Dialogs/Win32/TpWin32ImageColorDialog.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Tools/TpSketchToolManager.h"

#include <memory>
#include <new>

TpWinImageColorController::TpWinImageColorController(int32_t mode) : TpImageColorController(mode) {}

TpWinImageColorController::~TpWinImageColorController() = default;

bool TpWinImageColorController::runDialog(TpSketchWindowController* windowController) {
    auto* win = dynamic_cast<TpWinSketchWindowController*>(windowController);
    if (!win)
        return false;
    auto dialog = std::make_unique<TpWin32ImageColorDialog>(this);
    dialog_ = dialog.get();
    const bool ok = dialog->run(win->mainWindow());
    dialog.reset();
    dialog_ = nullptr;
    return ok;
}

void TpWinImageColorController::setBrightnessRange(int32_t min, int32_t max) {
    if (dialog_)
        dialog_->setRange(kBrightness, min, max);
}
void TpWinImageColorController::setContrastRange(int32_t min, int32_t max) {
    if (dialog_)
        dialog_->setRange(kContrast, min, max);
}
void TpWinImageColorController::setHueRange(int32_t min, int32_t max) {
    if (dialog_)
        dialog_->setRange(kHue, min, max);
}
void TpWinImageColorController::setSaturationRange(int32_t min, int32_t max) {
    if (dialog_)
        dialog_->setRange(kSaturation, min, max);
}
void TpWinImageColorController::setLightnessRange(int32_t min, int32_t max) {
    if (dialog_)
        dialog_->setRange(kLightness, min, max);
}
void TpWinImageColorController::setColorBalanceRange(int32_t min, int32_t max) {
    if (!dialog_)
        return;
    for (int32_t i : {kCyanRed, kMagentaGreen, kYellowBlue})
        dialog_->setRange(i, min, max);
}

void TpWinImageColorController::show(int32_t index, int32_t value) {
    if (dialog_)
        dialog_->showValue(index, value);
}
void TpWinImageColorController::showBrightness(int32_t value) {
    show(kBrightness, value);
}
void TpWinImageColorController::showContrast(int32_t value) {
    show(kContrast, value);
}
void TpWinImageColorController::showHue(int32_t value) {
    show(kHue, value);
}
void TpWinImageColorController::showSaturation(int32_t value) {
    show(kSaturation, value);
}
void TpWinImageColorController::showLightness(int32_t value) {
    show(kLightness, value);
}
void TpWinImageColorController::showCyanRed(int32_t value) {
    show(kCyanRed, value);
}
void TpWinImageColorController::showMagentaGreen(int32_t value) {
    show(kMagentaGreen, value);
}
void TpWinImageColorController::showYellowBlue(int32_t value) {
    show(kYellowBlue, value);
}

float TpWinImageColorController::read(int32_t index) const {
    return dialog_ ? convertedValue(index, dialog_->fieldValue(index)) : 0.0f;
}
float TpWinImageColorController::readBrightness() {
    return read(kBrightness);
}
float TpWinImageColorController::readContrast() {
    return read(kContrast);
}
float TpWinImageColorController::readHue() {
    return read(kHue);
}
float TpWinImageColorController::readSaturation() {
    return read(kSaturation);
}
float TpWinImageColorController::readLightness() {
    return read(kLightness);
}
float TpWinImageColorController::readCyanRed() {
    return read(kCyanRed);
}
float TpWinImageColorController::readMagentaGreen() {
    return read(kMagentaGreen);
}
float TpWinImageColorController::readYellowBlue() {
    return read(kYellowBlue);
}

bool TpWinImageColorController::isPreviewOn() {
    return dialog_ && dialog_->isBoxChecked(TpWin32ImageColorDialog::kPreviewBox);
}
bool TpWinImageColorController::isApplyHueToGrayOn() {
    return dialog_ && dialog_->isBoxChecked(TpWin32ImageColorDialog::kHueToGrayBox);
}
bool TpWinImageColorController::isShowAllOn() {
    return dialog_ && dialog_->isBoxChecked(TpWin32ImageColorDialog::kShowAllBox);
}

TpWinImageColorController* createImageColorController(int32_t mode) {
    return new (std::nothrow) TpWinImageColorController(mode);
}

void runImageColorCommand(int32_t mode) {
    std::unique_ptr<TpWinImageColorController> controller(createImageColorController(mode));
    if (!controller)
        return;
    TpSketchToolManager::instance().commitPendingEdits(true);
    if (!controller->runDialog(TpSketchWindowController::current()))
        return;
    (void)controller->performResult();
}
