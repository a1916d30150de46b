#include "Application/Shell/Program/TpProgramHooks.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpFileActions.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Shell/TpVersionManager.h"
#include "Application/Shell/Win32/TpDDEServer.h"
#include "Application/Shell/Win32/TpWinCrashReporting.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"

using ktString::IString;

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

// What the after-crash function needs of the running program.
class ProgramRescue final : public TpCrashRescue {
public:
    bool isPlayingRecording() override {
        const ktActionManager* actions = ktActionManager::existing();
        return actions && actions->isPlaying();
    }
    bool hasDocument() override {
        TpApplication* application = TpApplication::existing();
        return application && application->getWindowController() &&
               application->getWindowController()->document();
    }
    IString productName() override { return TpVersionManager::instance()->productName(); }
    IString localizedString(const IString& text) override {
        return ktResourceManager::instance()->localizedString(text);
    }
    void showInformation(const IString& message) override {
        (void)showMessageBox(message, IString(), ktMessageBox::IconInformation,
                             ktMessageBox::ButtonsOK, ktMessageBox::ResultOK, IString());
    }
    void commitPendingEdits() override {
        if (TpSketchToolManager::exists())
            TpSketchToolManager::instance().commitPendingEdits(true);
    }
    void saveDocumentAs() override {
        TpApplication* application = TpApplication::existing();
        if (!application || !application->getWindowController())
            return;
        TpSaveFileAsAction action;
        (void)application->getWindowController()->saveAs(&action);
    }
};

} // namespace

void installProgramHooks() {
    static ProgramRescue rescue;
    setCrashRescue(&rescue);

    TpActionHooks& hooks = actionHooks();
    hooks.documentUndoManager = &documentUndoManager;
    hooks.setDocumentModified = &setDocumentModified;
    hooks.setDocumentUndoing = &setDocumentUndoing;
    hooks.windowController = &windowController;
    hooks.resizeCanvasDisplay = &resizeCanvasDisplay;
    hooks.isPaletteUIEnabled = &TpModelessDialogManager::isPaletteUIEnabled;
    hooks.isPaneUIEnabled = &TpModelessDialogManager::isPaneUIEnabled;

    // The canvas: its views for the paint core, and whether it may turn.
    installCanvasPaintHostHooks();
    canvasHooks().canRotateCanvas = [] {
        const TpApplication* application = TpApplication::existing();
        return application && application->canRotateCanvas();
    };

    TpDDEServer::WindowCalls window;
    window.isEnabled = &IsWindowEnabled;
    window.post = &PostMessageW;
    TpDDEServer::setWindowCalls(window);
}
