/*
 * Forwards the brush editor's view operations to a dialog owned by the controller, and manages the
 * program's single editor through free functions. The dialog object exists from construction but
 * its window only after attachToWindow, so plain forwarding checks dialog_ while showing, hiding
 * and destroying also check the handle. getBrushEditorController and showBrushEditor create the
 * editor on demand and keep it in one holder; the other functions that use the holder do nothing,
 * or answer null or false, while it is empty. showBrushEditor and hideBrushEditor also record the
 * visibility that onPreferencesReset reads back.
 */
#include "Application/Editors/Win32/TpWinBrushEditorController.h"

#include "Application/Editors/TpBrushEditorLivePort.h"
#include "Application/Editors/Win32/TpWin32BrushEditorDialog.h"
#include "Application/Editors/Win32/TpWin32TransparentBackgroundImage.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include <new>

using ktString::IString;
using ControllerDialog = TpWin32BrushEditorDialog;

TpWinBrushEditorController::TpWinBrushEditorController(TpBrushEditorPort* port)
    : TpBrushEditorController(port), dialog_(std::make_unique<ControllerDialog>(this)) {}

// The destructor body runs before the members are destroyed, so the window goes while the dialog
// object behind it still exists.
TpWinBrushEditorController::~TpWinBrushEditorController() {
    destroyWindow();
}

bool TpWinBrushEditorController::isCaptureOn() const {
    return dialog_ && dialog_->isCaptureOn();
}

// Also false when the window already exists, so a repeated call cannot make a second one.
bool TpWinBrushEditorController::attachToWindow(void* parent) {
    if (!parent || !dialog_ || dialog_->getHwnd())
        return false;
    return dialog_->createModeless(ControllerDialog::kTemplateId, static_cast<HWND>(parent));
}

void TpWinBrushEditorController::show() {
    if (dialog_ && dialog_->getHwnd())
        ShowWindow(dialog_->getHwnd(), SW_SHOW);
}

void TpWinBrushEditorController::hide() {
    if (dialog_ && dialog_->getHwnd())
        ShowWindow(dialog_->getHwnd(), SW_HIDE);
}

// IsWindowVisible tests the visible style, so a window covered by others still counts as shown.
bool TpWinBrushEditorController::isShown() const {
    return dialog_ && dialog_->getHwnd() && IsWindowVisible(dialog_->getHwnd());
}

void TpWinBrushEditorController::destroyWindow() {
    if (dialog_ && dialog_->getHwnd())
        DestroyWindow(dialog_->getHwnd());
}

void TpWinBrushEditorController::setBrushName(const IString& text) {
    if (dialog_)
        dialog_->setItemText(1001, text);
}

// False when there is no dialog or icon control, or when the picture cannot be loaded. In that
// last case the previous icon is gone too, because setImage drops it first.
bool TpWinBrushEditorController::setBrushIcon(const IString& fileName) {
    TpWin32MediaTypeImage* icon = dialog_ ? dialog_->brushIcon() : nullptr;
    return icon && icon->setImage(fileName);
}

// hideItem takes the opposite sense, hence the negation.
void TpWinBrushEditorController::showEditButton(bool visible) {
    if (dialog_)
        dialog_->hideItem(1002, !visible);
}

void TpWinBrushEditorController::refreshPreview() {
    if (dialog_)
        dialog_->renderPreview();
}

void TpWinBrushEditorController::refreshPreviewAndShape() {
    if (!dialog_)
        return;
    dialog_->renderShape();
    dialog_->renderPreview();
}

void TpWinBrushEditorController::showParameterCount(int32_t count) {
    if (dialog_)
        dialog_->showParameterCount(count);
}

void TpWinBrushEditorController::layoutCustomPage() {
    if (dialog_)
        dialog_->layoutCustomPage();
}

void TpWinBrushEditorController::setParameterRange(int32_t index, float min, float max,
                                                   float step) {
    if (dialog_)
        dialog_->setParameterRange(index, min, max, step);
}

void TpWinBrushEditorController::setParameterSlider(int32_t index, float value) {
    if (dialog_)
        dialog_->setParameterSlider(index, value);
}

void TpWinBrushEditorController::setParameterLabel(int32_t index, const IString& text) {
    if (dialog_)
        dialog_->setParameterLabel(index, text);
}

// The dialog call takes no index, so the index is just a gate: 0, 1 and 2 all write the same
// label, and values such as -1 or 3 are ignored.
void TpWinBrushEditorController::setWetnessLabel(int32_t index, const IString& text) {
    if (dialog_ && index >= 0 && index <= 2)
        dialog_->setWetnessLabel(text);
}

// Defines one method that shows a value on one dialog row: showSquish(0.5f) becomes
// showValue(SquishRow, 0.5f). The method names must match the overrides declared in the header.
#define KT_BRUSH_EDITOR_SHOW(name, row)                                                            \
    void TpWinBrushEditorController::name(float v) {                                               \
        if (dialog_)                                                                               \
            dialog_->showValue(ControllerDialog::row, v);                                          \
    }
// The same for limits: setSquishRange(0, 1) becomes setValueRange(SquishRow, 0, 1).
#define KT_BRUSH_EDITOR_RANGE(name, row)                                                           \
    void TpWinBrushEditorController::name(float min, float max) {                                  \
        if (dialog_)                                                                               \
            dialog_->setValueRange(ControllerDialog::row, min, max);                               \
    }
// The second argument alone decides which row is reached. A mismatched pair would still compile
// and drive another row, so a new parameter needs its method and row checked together in both
// lists.
KT_BRUSH_EDITOR_SHOW(showMaxRadius, MaxRadiusRow)
KT_BRUSH_EDITOR_SHOW(showMinRadius, MinRadiusRow)
KT_BRUSH_EDITOR_SHOW(showMaxOpacity, MaxOpacityRow)
KT_BRUSH_EDITOR_SHOW(showMinOpacity, MinOpacityRow)
KT_BRUSH_EDITOR_SHOW(showSquish, SquishRow)
KT_BRUSH_EDITOR_SHOW(showAngle, AngleRow)
KT_BRUSH_EDITOR_SHOW(showSpacing, SpacingRow)
KT_BRUSH_EDITOR_SHOW(showSpacingNoise, SpacingNoiseRow)
KT_BRUSH_EDITOR_SHOW(showOpacityJitter, OpacityJitterRow)
KT_BRUSH_EDITOR_SHOW(showRadiusJitter, RadiusJitterRow)
KT_BRUSH_EDITOR_SHOW(showHueJitter, HueJitterRow)
KT_BRUSH_EDITOR_SHOW(showSaturationJitter, SaturationJitterRow)
KT_BRUSH_EDITOR_SHOW(showLightnessJitter, LightnessJitterRow)
KT_BRUSH_EDITOR_SHOW(showRotationJitter, RotationJitterRow)
KT_BRUSH_EDITOR_SHOW(showWetness, WetnessRow)
KT_BRUSH_EDITOR_RANGE(setMaxRadiusRange, MaxRadiusRow)
KT_BRUSH_EDITOR_RANGE(setMinRadiusRange, MinRadiusRow)
KT_BRUSH_EDITOR_RANGE(setMaxOpacityRange, MaxOpacityRow)
KT_BRUSH_EDITOR_RANGE(setMinOpacityRange, MinOpacityRow)
KT_BRUSH_EDITOR_RANGE(setSquishRange, SquishRow)
KT_BRUSH_EDITOR_RANGE(setAngleRange, AngleRow)
KT_BRUSH_EDITOR_RANGE(setSpacingRange, SpacingRow)
KT_BRUSH_EDITOR_RANGE(setSpacingNoiseRange, SpacingNoiseRow)
KT_BRUSH_EDITOR_RANGE(setOpacityJitterRange, OpacityJitterRow)
KT_BRUSH_EDITOR_RANGE(setRadiusJitterRange, RadiusJitterRow)
KT_BRUSH_EDITOR_RANGE(setHueJitterRange, HueJitterRow)
KT_BRUSH_EDITOR_RANGE(setSaturationJitterRange, SaturationJitterRow)
KT_BRUSH_EDITOR_RANGE(setLightnessJitterRange, LightnessJitterRow)
KT_BRUSH_EDITOR_RANGE(setRotationJitterRange, RotationJitterRow)
KT_BRUSH_EDITOR_RANGE(setWetnessRange, WetnessRow)
#undef KT_BRUSH_EDITOR_SHOW
#undef KT_BRUSH_EDITOR_RANGE

void TpWinBrushEditorController::enableWetness(bool on) {
    if (dialog_)
        dialog_->enableWetness(on);
}

void TpWinBrushEditorController::selectEdge(int32_t index) {
    if (dialog_)
        dialog_->selectEdge(index);
}

void TpWinBrushEditorController::showRotateToStroke(bool on) {
    if (dialog_)
        dialog_->showRotateToStroke(on);
}

void TpWinBrushEditorController::selectTextureKind(const IString& type) {
    if (dialog_)
        dialog_->selectTextureKind(type);
}

void TpWinBrushEditorController::setCaptureChecked(bool on) {
    if (dialog_)
        dialog_->setCaptureChecked(on);
}

void TpWinBrushEditorController::setColorlessBlenderChecked(bool on) {
    if (dialog_)
        dialog_->setColorlessBlenderChecked(on);
}

void TpWinBrushEditorController::showColorSection(bool on) {
    if (dialog_)
        dialog_->showColorSection(on);
}

void TpWinBrushEditorController::addEdgeItem(const IString& text) {
    if (dialog_)
        dialog_->addEdgeItem(text);
}

void TpWinBrushEditorController::addTextureKindItem(const IString& text) {
    if (dialog_)
        dialog_->addTextureKindItem(text);
}

void TpWinBrushEditorController::removeTextureKindItem(const IString& text) {
    if (dialog_)
        dialog_->removeTextureKindItem(text);
}

// Answers -1 when there is no dialog to ask.
int32_t TpWinBrushEditorController::selectedTextureKind() const {
    return dialog_ ? dialog_->selectedTextureKind() : -1;
}

// Acts when bit 0 or bit 4 is set: flags of 1, 16 or 17 go on, 2 or 4 return at once. Without a
// window there is nothing to restore. The member show and hide leave the recorded visibility
// alone, so the restored preference is read here and not written back.
void TpWinBrushEditorController::onPreferencesReset(int32_t flags) {
    if (!(flags & 1) && !(flags & 16))
        return;
    if (!dialog_ || !dialog_->getHwnd())
        return;
    if (TpModelessDialogManager::instance().isBrushEditorVisible())
        show();
    else
        hide();
    dialog_->placeDialog();
}

// The editor of the program: made on first use, lives until
// `destroyBrushEditor`.
namespace {

// Returns a reference to the stored pointer, so callers can fill or clear the holder through it.
// It starts out null.
TpWinBrushEditorController*& brushEditorHolder() {
    static TpWinBrushEditorController* editor = nullptr;
    return editor;
}

} // namespace

// Makes a controller without putting it in the holder; the caller has to store and delete it. Null
// when the memory for the controller cannot be had.
TpBrushEditorController* createBrushEditorController() {
    return new (std::nothrow) TpWinBrushEditorController(&brushEditorLivePort());
}

// Answers null before first use and does not create an editor, unlike getBrushEditorController.
TpBrushEditorController* existingBrushEditorController() {
    return brushEditorHolder();
}

// The first call creates the editor, attaches its window and fills it from the current brush
// without calling show. Later calls return the same editor as it stands, with no reload. A failed
// attach is ignored: the editor is kept and returned all the same.
TpBrushEditorController* getBrushEditorController() {
    TpWinBrushEditorController*& editor = brushEditorHolder();
    if (!editor) {
        // The downcast holds because createBrushEditorController makes exactly this type; a change
        // there must keep that true.
        editor = static_cast<TpWinBrushEditorController*>(createBrushEditorController());
        if (!editor)
            return nullptr;
        (void)editor->attachToWindow(brushEditorLivePort().mainWindow());
        // The brush is loaded before the controls are reloaded, so that they can take their values
        // from it.
        editor->loadFromCurrentBrush();
        editor->reloadControls(false);
    }
    return editor;
}

// Unlike getBrushEditorController, this reloads the current brush on every call, also for an
// existing editor. A null parent falls back to the main window; the parent is used only when the
// editor is first made.
void showBrushEditor(void* parent) {
    TpWinBrushEditorController*& editor = brushEditorHolder();
    if (!editor) {
        editor = static_cast<TpWinBrushEditorController*>(createBrushEditorController());
        if (!editor)
            return;
        (void)editor->attachToWindow(parent ? parent : brushEditorLivePort().mainWindow());
    }
    // Loading and filling come before show, so the window does not appear with the values of an
    // earlier brush.
    editor->loadFromCurrentBrush();
    editor->reloadControls(true);
    editor->show();
    brushEditorLivePort().updateBrushPalette(true);
    TpModelessDialogManager::instance().setBrushEditorVisible(true);
}

// Returns early when the window is not on show, so a repeated call leaves capture mode, the brush
// palette, the brush pane and the recorded visibility untouched.
void hideBrushEditor() {
    TpWinBrushEditorController* editor = brushEditorHolder();
    if (!editor || !editor->isShown())
        return;
    editor->hide();
    // Capture mode is set to 0 as part of hiding, since the editor object lives on after its
    // window is hidden.
    editor->setCaptureMode(0);
    brushEditorLivePort().updateBrushPalette(false);
    TpModelessDialogManager::instance().setBrushEditorVisible(false);
    brushEditorLivePort().showBrushPane(true, true);
}

bool isBrushEditorShown() {
    TpWinBrushEditorController* editor = brushEditorHolder();
    return editor && editor->isShown();
}

// The holder is cleared through the reference after the delete, so the next request makes a new
// editor. Pointers handed out earlier must not be used after this.
void destroyBrushEditor() {
    TpWinBrushEditorController*& editor = brushEditorHolder();
    if (!editor)
        return;
    editor->destroyWindow();
    delete editor;
    editor = nullptr;
}

// Cancels a capture in progress; nothing is reloaded at this level. Does nothing before the editor
// exists.
void refreshBrushEditor() {
    if (TpWinBrushEditorController* editor = brushEditorHolder())
        editor->cancelCapture();
}

// Passes the end of a capture to the editor, and does not create one just to receive it.
void brushCaptureFinished() {
    if (TpWinBrushEditorController* editor = brushEditorHolder())
        editor->finishCapture();
}
