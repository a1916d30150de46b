#include "Application/Shell/Program/TpProgramHooks.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpFileActions.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Online/TpThreadedTaskCheckUpdate.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/TpAutoUpdate.h"
#include "Application/Shell/TpLocaleManager.h"
#include "Application/Shell/TpShellHooks.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Application/Shell/TpVersionManager.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Win32/TpDDEServer.h"
#include "Application/Shell/Win32/TpWin32DrawImage.h"
#include "Application/Shell/Win32/TpWin32PaintCoreWindow.h"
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

bool hasDocument() {
    return currentDocument() != nullptr;
}

IString documentPath() {
    TpSketchDocument* document = currentDocument();
    return document ? document->path().string() : IString();
}

bool saveDocumentCopy(const IString& path) {
    TpSketchDocument* document = currentDocument();
    return document && document->saveCopyAs(path);
}

bool hasWindowController() {
    TpApplication* application = TpApplication::existing();
    return application && application->getWindowController();
}

// The language choice is written with the rest of the preferences.
bool writeApplicationPreferences() {
    TpApplication* application = TpApplication::existing();
    return application && application->writePreferences();
}

bool canRotateCanvas() {
    TpApplication* application = TpApplication::existing();
    return application && application->canRotateCanvas();
}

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

    TpLocaleManager::setPreferencesWriter(&writeApplicationPreferences);

    TpShellHooks& shell = shellHooks();
    shell.hasDocument = &hasDocument;
    shell.documentPath = &documentPath;
    shell.saveDocumentCopy = &saveDocumentCopy;
    shell.hasWindowController = &hasWindowController;
    shell.mainWindow = &mainWindowHandle;
    // FIXME: the snapshot flag of documents and the mail options dialog come
    // with the document window and the application dialogs.

    TpAutoUpdate::setCheckThreadFactory(&TpThreadedTaskCheckUpdate::create);
    TpAutoUpdate::setPreferencesLock(&TpApplication::instance()->preferencesLock());

    // The window layer finds the main window (its context lists the font
    // families of draw images).
    TpWin32DrawImage::setMainWindow(&mainWindowHandle);
    // Previews take OpenGL when the canvas may rotate.
    TpWin32PaintCoreWindow::setCanRotateCanvas(&canRotateCanvas);

    TpDDEServer::setWindowCalls(TpDDEServer::WindowCalls::windowCore());
}
