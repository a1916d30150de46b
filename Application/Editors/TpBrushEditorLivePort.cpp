/*
 * Forwards each request of the brush editor to the global function, singleton or hook that serves
 * it, so the editor's own rules need not know those parts of the program. Brush selection goes
 * through free functions, records and names through the preset library, and icons through the icon
 * manager and icon maker. Where a target may be absent, such as the tool manager, a hook, the
 * palette or the menus, the call is tested first and quietly does nothing. The one piece of state
 * kept here is the colourless-blender listener, so callers share the single object from
 * `brushEditorLivePort`.
 */
#include "Application/Editors/TpBrushEditorLivePort.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Editors/TpTextureIconMaker.h"
#include "Application/Editors/Win32/TpWinBrushPaletteController.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteController.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/Presets/TpBrushPreset.h"
#include "Application/Tools/TpMMPresetCommand.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/TpBrushPresetIconManager.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktResourceManager.h"

using ktString::IString;

int32_t TpBrushEditorLivePort::currentBrushId() const {
    // The leading `::` picks the global function; without it the name would resolve to this
    // method, which would call itself without end.
    return ::currentBrushId();
}

bool TpBrushEditorLivePort::isPresetInUse() const {
    return ::isPresetInUse();
}

TpBrushParameters TpBrushEditorLivePort::brushInUse() const {
    // Returned by value: the editor works on its own record and hands it back through
    // `setBrushInUse`.
    return currentBrushParameters();
}

void TpBrushEditorLivePort::setBrushInUse(const TpBrushParameters& parameters) {
    setCurrentBrushParameters(parameters);
}

void TpBrushEditorLivePort::selectBrushPreset(int32_t id) {
    selectBrush(id);
}

void TpBrushEditorLivePort::setCaptureMode(int32_t kind) {
    setBrushInputSuspended(kind);
}

bool TpBrushEditorLivePort::hasPreset(int32_t id) const {
    return TpBrushPresetLibrary::instance().hasPreset(id);
}

TpBrushParameters TpBrushEditorLivePort::parameters(int32_t id) const {
    return TpBrushPresetLibrary::instance().getParameters(id);
}

TpBrushParameters TpBrushEditorLivePort::defaultParameters(int32_t id) const {
    return TpBrushPresetLibrary::instance().getDefaultParameters(id);
}

void TpBrushEditorLivePort::storeParameters(int32_t id, const TpBrushParameters& parameters) {
    TpBrushPresetLibrary::instance().setPresetParameters(id, parameters);
}

IString TpBrushEditorLivePort::displayName(int32_t id) const {
    return TpBrushPresetLibrary::instance().displayName(id);
}

bool TpBrushEditorLivePort::isFloodFill(int32_t id) const {
    const TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    // Either fill kind counts, so a caller cannot tell from this answer which of the two the
    // preset is.
    return library.isFloodFill(id) || library.isFloodFillAll(id);
}

void TpBrushEditorLivePort::commitToolEdits() {
    // With no tool manager there is nothing to commit, and the call returns without touching
    // `instance()`.
    if (TpSketchToolManager::exists())
        TpSketchToolManager::instance().commitPendingEdits();
}

void TpBrushEditorLivePort::suspendCurrentTool() {
    if (TpSketchToolManager::exists())
        TpSketchToolManager::instance().suspendCurrentTool();
}

IString TpBrushEditorLivePort::iconFile(const IString& iconName) {
    IString file;
    TpBrushPresetIconManager::iconFileName(iconName, file);
    return file;
}

IString TpBrushEditorLivePort::defaultIconFile(const TpBrushParameters& parameters) {
    IString normal, hover, pressed;
    // The manager fills names for three button states in one call; the editor shows a still image,
    // so just the normal one is returned.
    TpBrushPresetIconManager::iconStateFileNamesForParameters(parameters, normal, hover, pressed);
    return normal;
}

IString TpBrushEditorLivePort::textureIconFile(const IString& textureName) {
    IString normal, hover, pressed;
    TpBrushPresetIconManager::iconStateFileNamesForPath(textureName, normal, hover, pressed);
    return normal;
}

void TpBrushEditorLivePort::makeShapeIcons(const IString& textureName) {
    // The paint colour is read at the moment of the call, so icons made earlier need another call
    // to follow a later colour change.
    textureIconMaker().makeShapeIcons(textureName, currentPaintColor());
}

void TpBrushEditorLivePort::refreshPenPressureDialog() {
    // The hook is a settable entry that may be empty; calling it untested would fail when nothing
    // has been installed.
    if (actionHooks().refreshPenPressureDialog)
        actionHooks().refreshPenPressureDialog();
}

void TpBrushEditorLivePort::showBrushPane(bool attach, bool keepEditor) {
    if (actionHooks().showBrushPane)
        actionHooks().showBrushPane(attach, keepEditor);
}

void TpBrushEditorLivePort::updateBrushPalette(bool) {
    // The palette draws the brush's name and icon and words its edit
    // button after the editor's state: both are read again when it redraws.
    if (!isPaletteUIEnabled())
        return;
    if (TpBrushPaletteController* palette = getBrushPaletteController())
        palette->refreshView(true);
}

void TpBrushEditorLivePort::setColorlessBlenderState(bool on) {
    if (colorlessBlenderListener_)
        colorlessBlenderListener_(on);
}

void TpBrushEditorLivePort::refreshStampRenderer() {
    // The stack handle is fetched anew on each call rather than kept, so the refresh goes to
    // whichever stack is current.
    thePaintManager().refreshStampRenderer(getCurrentStackHandle());
}

void TpBrushEditorLivePort::refreshMarkingMenuCommand(int32_t id) {
    TpBrushPresetLibrary& library = TpBrushPresetLibrary::instance();
    const TpBrushPreset* preset = library.presetById(id);
    TpMM* menus = TpMM::instance();
    if (!preset || !menus)
        return;
    // Reached once both the preset and the menus are known to exist, since `*preset` is
    // dereferenced next. The entry must be filled before it is handed to the menus.
    TpMMPresetCommand entry;
    library.fillCommandEntry(*preset, entry, TpBrushPresetLibrary::CommandLabel::DisplayName);
    menus->refreshCommand(entry);
}

void TpBrushEditorLivePort::showWarning(const IString& text) {
    (void)showMessageBox(text, IString(), ktMessageBox::IconWarning, ktMessageBox::ButtonsOK,
                         ktMessageBox::ResultOK, IString());
}

bool TpBrushEditorLivePort::mayReplaceFile(const IString& path) {
    IString question = localized(u"The file already exists. Replace it?");
    // Just an explicit Yes permits the overwrite; No, or any other result, yields false.
    return showMessageBox(question, path, ktMessageBox::IconWarning, ktMessageBox::ButtonsYesNo,
                          ktMessageBox::ResultNo, IString()) == ktMessageBox::ResultYes;
}

IString TpBrushEditorLivePort::localized(const char16_t* english) {
    // Without a resource manager the English text itself is returned, so a caller still has words
    // to show.
    if (ktResourceManager* resources = ktResourceManager::instance())
        return resources->localize(IString(english), IString(u"Localizable"));
    return IString(english);
}

void* TpBrushEditorLivePort::mainWindow() const {
    // The cast gives null both when there is no current controller and when it is of another type,
    // so one test below covers both.
    auto* controller =
        dynamic_cast<TpWinSketchWindowController*>(TpSketchWindowController::current());
    return controller ? static_cast<void*>(controller->mainWindow()) : nullptr;
}

TpBrushEditorLivePort& brushEditorLivePort() {
    // Built on the first call and kept until the process ends, so a listener set once stays in
    // force for later callers.
    static TpBrushEditorLivePort port;
    return port;
}
