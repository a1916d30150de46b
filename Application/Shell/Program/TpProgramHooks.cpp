#include "Application/Shell/Program/TpProgramHooks.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Shell/Win32/TpDDEServer.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"

namespace {

TpSketchDocument* currentDocument() {
    return TpSketchDocumentManager::instance().current();
}

ktUndo::Manager* documentUndoManager() {
    TpSketchDocument* document = currentDocument();
    return document ? document->undoManager() : nullptr;
}

void setDocumentModified(bool modified) {
    if (TpSketchDocument* document = currentDocument())
        document->setModified(modified);
}

void setDocumentUndoing(bool undoing) {
    if (TpSketchDocument* document = currentDocument())
        document->setUndoing(undoing);
}

TpFileCommandTarget* windowController() {
    TpApplication* application = TpApplication::existing();
    return application ? application->getWindowController() : nullptr;
}

void resizeCanvasDisplay(int32_t width, int32_t height) {
    // FIXME: the display image of the current stack's view, and its canvas
    // box, come with the paint manager; until then the document's canvas is
    // the display.
    if (TpSketchDocument* document = currentDocument())
        document->setCanvasSize(width, height);
    if (TpSketchViewController* view = TpSketchViewController::current()) {
        view->setLayoutChanged(true);
        view->actualSize(false);
    }
    TpSketchToolManager::instance().canvasChanged.emit();
}

} // namespace

void installProgramHooks() {
    TpActionHooks& hooks = actionHooks();
    hooks.documentUndoManager = &documentUndoManager;
    hooks.setDocumentModified = &setDocumentModified;
    hooks.setDocumentUndoing = &setDocumentUndoing;
    hooks.windowController = &windowController;
    hooks.resizeCanvasDisplay = &resizeCanvasDisplay;
    hooks.isPaletteUIEnabled = &TpModelessDialogManager::isPaletteUIEnabled;
    hooks.isPaneUIEnabled = &TpModelessDialogManager::isPaneUIEnabled;

    TpDDEServer::WindowCalls window;
    window.isEnabled = &IsWindowEnabled;
    window.post = &PostMessageW;
    TpDDEServer::setWindowCalls(window);
}
