#include "Application/Document/TpSketchWindowController.h"

#include "Application/Actions/TpCanvasCommands.h"
#include "Application/Actions/TpFileActions.h"
#include "Application/Actions/TpResolutionUnit.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/FileIO/ImageFileInfo.h"
#include "Application/FileIO/ktImageFileManager.h"

#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Manager/PaintManager.h"

#include <algorithm>
#include <vector>

using ktString::IString;

namespace {

TpSketchWindowController* gCurrent = nullptr;

bool isPlaying() {
    const ktActionManager* actions = ktActionManager::existing();
    return actions && actions->isPlaying();
}

IString localized(const char16_t* text) {
    return ktResourceManager::instance()->localizedString(IString(text));
}

// The default canvas of File > New, kept with the document's other
// preferences.
struct NewCanvasDefaults {
    bool fromWindow = userPreferenceBool(u"New Canvas Size From Window", true);
    float width = userPreferenceFloat(u"New Canvas Width", 1024.0f);
    float height = userPreferenceFloat(u"New Canvas Height", 1024.0f);
    float resolution = userPreferenceFloat(u"New Canvas Resolution", 100.0f);
    IString unit = userPreferenceString(u"New Canvas Resolution Unit", IString(u"pixels/inch"));
};

} // namespace

TpSketchWindowController::TpSketchWindowController() {
    gCurrent = this;
}

TpSketchWindowController::~TpSketchWindowController() {
    TpSketchDocumentManager& documents = TpSketchDocumentManager::instance();
    documents.deleteDocument(documents.current());
    view_.reset();
    if (gCurrent == this)
        gCurrent = nullptr;
}

TpSketchWindowController* TpSketchWindowController::current() {
    return gCurrent;
}

TpSketchDocument* TpSketchWindowController::document() const {
    return TpSketchDocumentManager::instance().current();
}

void TpSketchWindowController::setViewController(std::unique_ptr<TpSketchViewController> view) {
    view_ = std::move(view);
}

// Questions -------------------------------------------------------------------

int32_t TpSketchWindowController::askSaveQuestion(const TpSketchDocument& doc) {
    const IString name =
        doc.path().isEmpty() ? localized(u"Untitled") : IString(doc.path().fileName());
    IString message;
    message.format(localized(u"Do you want to save the changes to \"%S\"?"), name.asWChar());
    const int answer =
        showMessageBox(message, IString(), ktMessageBox::IconWarning,
                       ktMessageBox::ButtonsYesNoCancel, ktMessageBox::ResultYes, IString());
    if (answer == ktMessageBox::ResultYes)
        return TpFileNewAction::kSave;
    if (answer == ktMessageBox::ResultNo)
        return TpFileNewAction::kDoNotSave;
    return TpFileNewAction::kCancelled;
}

bool TpSketchWindowController::chooseSaveFile(IString&) {
    // FIXME: the save dialog comes with the main window.
    return false;
}

bool TpSketchWindowController::chooseOpenFile(IString&, bool&) {
    // FIXME: the open dialog comes with the main window.
    return false;
}

void TpSketchWindowController::tellSaveFailed(const IString& path) {
    IString message;
    message.format(localized(u"Couldn't save the file \"%S\"."), path.asWChar());
    (void)showMessageBox(message, IString(), ktMessageBox::IconError, ktMessageBox::ButtonsOK,
                         ktMessageBox::ResultOK, IString());
}

void TpSketchWindowController::tellOpenFailed(const IString& path) {
    IString message;
    message.format(localized(u"Couldn't open the file \"%S\"."), path.asWChar());
    (void)showMessageBox(message, IString(), ktMessageBox::IconError, ktMessageBox::ButtonsOK,
                         ktMessageBox::ResultOK, IString());
}

// Saving ------------------------------------------------------------------------

bool TpSketchWindowController::askToSaveChanges(TpFileNewAction* action) {
    TpSketchDocument* doc = document();
    if (!doc || !doc->isModified())
        return true;
    int32_t answer = TpFileNewAction::kDoNotSave;
    if (isPlaying())
        answer = action ? action->saveAnswer : TpFileNewAction::kDoNotSave;
    else if (askToSave_)
        answer = askSaveQuestion(*doc);
    if (action && !isPlaying())
        action->saveAnswer = answer;
    if (answer == TpFileNewAction::kCancelled)
        return false;
    if (answer != TpFileNewAction::kSave)
        return true;

    TpSaveFileAsAction scratch;
    TpSaveFileAsAction* saving = action ? action : &scratch;
    const IString own = doc->path().string();
    if (!own.isEmpty() && !doc->isReadOnly() && TpSketchDocument::canSaveAs(own) &&
        ktOS::isWritable(own.asWChar()))
        saving->setFileToSave(doc->path());
    const bool saved = saveAs(saving);
    if (saved || isPlaying())
        return true;
    if (action)
        action->saveAnswer = TpFileNewAction::kCancelled;
    return false;
}

bool TpSketchWindowController::saveAs(TpSaveFileAsAction* action) {
    TpSketchDocument* doc = document();
    if (!doc || !action)
        return false;
    IString path = action->fileToSave.string();
    if (path.isEmpty()) {
        if (isPlaying() || !chooseSaveFile(path) || path.isEmpty())
            return false;
        action->setFileToSave(ktOS::Filename(path));
        path = action->fileToSave.string();
    }
    const bool saved = action->saveAsCopy ? doc->saveCopyAs(path) : doc->save(path);
    if (!saved && !isPlaying())
        tellSaveFailed(path);
    return saved;
}

bool TpSketchWindowController::save(TpSaveFileAction* action) {
    TpSketchDocument* doc = document();
    if (!doc || !action)
        return false;
    const IString own = doc->path().string();
    if (own.isEmpty() || doc->isReadOnly() || !TpSketchDocument::canSaveAs(own) ||
        !ktOS::isWritable(own.asWChar()))
        return saveAs(action);
    const bool saved = doc->save(own);
    if (!saved && !isPlaying())
        tellSaveFailed(own);
    return saved;
}

// New and open --------------------------------------------------------------------

bool TpSketchWindowController::newDocument(TpFileNewAction* action) {
    if (!askToSaveChanges(action))
        return false;
    TpSketchDocumentManager& documents = TpSketchDocumentManager::instance();
    documents.deleteDocument(documents.current());

    const NewCanvasDefaults defaults;
    int32_t width = action ? action->canvasWidth : 0;
    int32_t height = action ? action->canvasHeight : 0;
    if (width <= 0 || height <= 0) {
        if (defaults.fromWindow && view_ && view_->viewWidth() > 0 && view_->viewHeight() > 0) {
            width = view_->viewWidth();
            height = view_->viewHeight();
        } else {
            width = static_cast<int32_t>(defaults.width);
            height = static_cast<int32_t>(defaults.height);
        }
    }
    float resolution =
        action && action->canvasResolution > 0.0f ? action->canvasResolution : defaults.resolution;
    int32_t unit = action ? action->canvasResolutionUnit : -1;
    if (unit == -1)
        unit = TpResolutionUnit::fromText(defaults.unit);

    TpSketchDocument* doc = documents.newDocument();
    doc->setCanvasSize(width, height);
    doc->setResolution(resolution, unit);
    // Without a free slot in the paint manager the document has no layers
    // and paints nothing; it still takes the place of the old one.
    (void)doc->createLayerStack();
    resizeCanvas(width, height);
    if (view_)
        view_->actualSize(true);

    if (action && !isPlaying()) {
        action->canvasWidth = doc->canvasWidth();
        action->canvasHeight = doc->canvasHeight();
        doc->getResolution(action->canvasResolution, action->canvasResolutionUnit);
    }
    return true;
}

bool TpSketchWindowController::openDocument(const IString& path, bool readOnly, bool asTemplate,
                                            bool quiet) {
    // The file is read into a stack of its own first, so that a file that
    // cannot be read leaves the open document as it was.
    PaintManager& manager = thePaintManager();
    const int32_t previous = manager.getCurrentStackHandle();
    const int32_t handle = manager.createStack(nullptr);
    ilImageRef picture;
    ImageFileInfo info;
    bool fileReadOnly = false;
    if (handle >= 0)
        (void)ktImageFileManager::instance()->load(picture, path, handle, ktString::CString(),
                                                   fileReadOnly, &info, nullptr);
    if (!picture) {
        if (handle >= 0) {
            const bool suspended = manager.setUndoSuspended(true);
            manager.deleteStack(handle);
            manager.setUndoSuspended(suspended);
        }
        if (manager.isValidStack(previous))
            manager.setCurrentStack(previous);
        if (!quiet && !isPlaying())
            tellOpenFailed(path);
        return false;
    }

    TpSketchDocumentManager& documents = TpSketchDocumentManager::instance();
    documents.deleteDocument(documents.current());
    TpSketchDocument* doc = documents.newDocument();
    doc->adoptLayerStack(handle);
    if (!asTemplate)
        doc->setPath(ktOS::Filename(path));
    doc->setReadOnly(readOnly || fileReadOnly);
    doc->setCanvasSize(picture->getWidth(), picture->getHeight());
    // TIFF's units: 2 inch, 3 centimetre.
    if (info.xResolution > 0.0f)
        doc->setResolution(info.xResolution, info.resolutionUnit == 3
                                                 ? TpResolutionUnit::kPixelsPerCm
                                                 : TpResolutionUnit::kPixelsPerInch);
    resizeCanvas(picture->getWidth(), picture->getHeight());
    if (view_)
        view_->actualSize(true);
    return true;
}

bool TpSketchWindowController::openFile(TpOpenFileAction* action) {
    if (!action)
        return false;
    IString path = action->fileToOpen.string();
    if (path.isEmpty()) {
        bool readOnly = false;
        if (isPlaying() || !chooseOpenFile(path, readOnly) || path.isEmpty())
            return false;
        action->setFileToOpen(ktOS::Filename(path));
        action->openAsReadOnly = readOnly;
    }
    if (!askToSaveChanges(action))
        return false;
    return openDocument(action->fileToOpen.string(), action->openAsReadOnly,
                        action->openAsTemplate, false);
}

bool TpSketchWindowController::openFile(const IString& path) {
    TpOpenFileAction action{ktOS::Filename(path)};
    return openFile(&action);
}

bool TpSketchWindowController::openNeighbour(TpFileNewAction* action, int step) {
    TpSketchDocument* doc = document();
    if (!doc || doc->path().isEmpty()) {
        beep();
        return false;
    }
    if (!askToSaveChanges(action))
        return false;
    const IString own = doc->path().string();
    ktDListOf<ktOS::Filename> listed;
    if (!ktImageFileManager::instance()->listImageFiles(doc->path().directory(), listed))
        return false;
    std::vector<IString> files;
    for (const ktOS::Filename& file : listed)
        files.push_back(file.string());
    // From the open file's place (or where it would stand) one readable
    // picture on; files that do not open are passed over.
    ptrdiff_t at = std::lower_bound(files.begin(), files.end(), own) - files.begin();
    const bool listedItself = at < ptrdiff_t(files.size()) && files[size_t(at)] == own;
    if (step < 0 || !listedItself)
        at += step < 0 ? -1 : 0;
    else
        at += 1;
    for (; at >= 0 && at < ptrdiff_t(files.size()); at += step < 0 ? -1 : 1)
        if (openDocument(files[size_t(at)], false, false, true))
            return true;
    beep();
    return false;
}

bool TpSketchWindowController::openNextFile(TpFileNextAction* action) {
    return openNeighbour(action, 1);
}

bool TpSketchWindowController::openPreviousFile(TpFilePrevAction* action) {
    return openNeighbour(action, -1);
}
