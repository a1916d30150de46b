/*
 * Gives the brush pane the palette controller's commands without a palette window. The view
 * operations are empty, the two file choosers pass straight on to the dialog object in files_, and
 * the end of a preference reset goes to the pane through the brush library hooks. A hook that is
 * not installed is skipped.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteControllerProxy.h"

#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/PaneViews/BrushLibrary/Win32/TpWin32BrushPersistenceHandler.h"

TpBrushPaletteControllerProxy::TpBrushPaletteControllerProxy()
    : files_(std::make_unique<TpWin32BrushPersistenceHandler>()) {
    // The base holds a plain pointer; files_ remains the owner.
    viewObject_ = files_.get();
}

TpBrushPaletteControllerProxy::~TpBrushPaletteControllerProxy() {
    // Cleared before files_ is destroyed with the members, so the base destructor, which runs
    // later, finds no dangling pointer.
    viewObject_ = nullptr;
}

void TpBrushPaletteControllerProxy::addToolTip(int, int, int, int, const ktString::IString&) {}
void TpBrushPaletteControllerProxy::clearToolTips() {}
void TpBrushPaletteControllerProxy::closeView() {}
void TpBrushPaletteControllerProxy::show(int, int, int, int, bool) {}
void TpBrushPaletteControllerProxy::hide() {}

bool TpBrushPaletteControllerProxy::isViewVisible() {
    return false;
}

void TpBrushPaletteControllerProxy::refreshView(bool) {}
void TpBrushPaletteControllerProxy::sizeViewToContent() {}
void TpBrushPaletteControllerProxy::syncViewToCurrentBrush() {}

bool TpBrushPaletteControllerProxy::chooseImportFile(ktString::IString& path, int kind) {
    return files_->chooseImportFile(path, kind);
}

bool TpBrushPaletteControllerProxy::chooseExportFile(ktString::IString& path, int kind) {
    return files_->chooseExportFile(path, kind);
}

void TpBrushPaletteControllerProxy::menuAnchor(int&, int&) {}

void TpBrushPaletteControllerProxy::onPreferencesResetDone(int32_t kinds) {
    const TpBrushLibraryHooks& hooks = brushLibraryHooks();
    // The kinds are bits of a mask and both blocks can run: 17 refreshes the pane, then places and
    // redraws it.
    if (kinds & 1) {
        if (hooks.refreshAll)
            hooks.refreshAll();
        if (hooks.applyVisibility)
            hooks.applyVisibility();
    }
    if (kinds & 16) {
        // The window layout goes back to its defaults: the pane to its
        // default place, not only shown or hidden where it stands.
        if (hooks.resetPlacement)
            hooks.resetPlacement();
        else if (hooks.applyVisibility)
            hooks.applyVisibility();
        if (hooks.redrawPane)
            hooks.redrawPane();
    }
}
