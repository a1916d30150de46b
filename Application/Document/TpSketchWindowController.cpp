/*
 * Runs the life of the one open sketch document: creating, opening, saving and replacing it, plus
 * recording and playing back actions. Each way of replacing the document first goes through
 * askToSaveChanges, then deletes the current document in TpSketchDocumentManager, makes a new one
 * with its layer stack and tells the rest of the program through tellDocumentReplaced and
 * documentChanged. Choices made in dialogs are written into the action object, and during playback
 * they are read back from it instead of being asked again. The choosers and window notifications
 * here are plain defaults that decline or do nothing, and the code around them has to work with
 * those answers.
 */
#include "Application/Document/TpSketchWindowController.h"

#include "Application/Actions/TpCanvasFrameAction.h"
#include "Application/Actions/TpCanvasCommands.h"
#include "Application/Actions/TpFileActions.h"
#include "Application/Actions/TpResolutionUnit.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpDocumentJobHooks.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/Document/TpSketchUnits.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/FileIO/ImageFileInfo.h"
#include "Application/FileIO/ktImageFileManager.h"

#include "Application/Actions/ktActionXMLDataFile.h"
#include "Application/Actions/ktPlaybackResult.h"
#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktStackDocument.h"
#include "Application/Shell/TpActionsController.h"
#include "Application/Shell/Win32/TpWinDesignerLauncher.h"
#include "Application/Shell/Win32/TpWinVersionManager.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Manager/SketchFloodFillOperation.h"

#include <algorithm>
#include <vector>

using ktString::IString;

namespace {

// The controller constructed last, or null. It is a plain pointer that owns nothing: the
// constructor sets it and the destructor clears it.
TpSketchWindowController* gCurrentWindow = nullptr;

// Asked all over this class to decide between showing a dialog and using the values stored in the
// action. A missing action manager counts as not playing.
bool isPlaying() {
    const ktActionManager* actions = ktActionManager::existing();
    return actions && actions->isPlaying();
}

// The English text itself is the lookup key, so changing a literal at a call site also changes
// which translation is looked up. Where the result is used as a format, a translation must keep
// the same placeholders in the same order.
IString localized(const char16_t* text) {
    return ktResourceManager::instance()->localizedString(IString(text));
}

// The default canvas of File > New from the document's preferences: the
// sizes in pixels at the default resolution.
struct NewCanvasDefaults {
    bool fromWindow = false;
    int32_t width = 0;
    int32_t height = 0;
    float resolution = 0.0f;
    int32_t unit = -1;

    // The order matters: toPixels reads resolution and unit, so both must be set before width and
    // height are worked out.
    NewCanvasDefaults() {
        const TpSketchDocument::Preferences& p = TpSketchDocument::preferences();
        fromWindow = p.newCanvasSizeFromWindow;
        resolution = p.newCanvasResolution;
        unit = TpSketchUnits::resolutionUnitFromKey(p.newCanvasResolutionUnit);
        width = toPixels(p.newCanvasWidth, p.newCanvasWidthUnit);
        height = toPixels(p.newCanvasHeight, p.newCanvasHeightUnit);
    }

    // Converts one side of the canvas to whole pixels with the resolution already stored in this
    // object.
    int32_t toPixels(float value, const IString& unitKey) const {
        int32_t lengthUnit = TpSketchUnits::lengthUnitFromKey(unitKey);
        // A unit key that is not recognised gives a negative number; the value is then taken as
        // pixels and not rejected.
        if (lengthUnit < 0)
            lengthUnit = TpSketchUnits::kPixels;
        const double pixels = TpSketchUnits::convertLength(
            value, lengthUnit, TpSketchUnits::kPixels, resolution, unit);
        // Adding a half before the cast rounds to the nearest pixel: 2549.6 becomes 2550 and 20.3
        // becomes 20. This holds for sizes of zero and up, because the cast cuts towards zero.
        return static_cast<int32_t>(pixels + 0.5);
    }
};

// Upper bound of the recent list; addRecentFile drops the oldest entries beyond it.
constexpr size_t kRecentLimit = 10;

// The one message box has no title of its own: the title leads, the text
// with the file follows.
void tellRecordingFailed(const char16_t* title, const char16_t* text, const IString& path) {
    IString message;
    // The text must contain exactly one %S, which takes the path.
    message.format(localized(text), path.asWChar());
    (void)showMessageBox(localized(title), message, ktMessageBox::IconError,
                         ktMessageBox::ButtonsOK, ktMessageBox::ResultOK, IString());
}

// Removes a stack of the paint manager; nothing of it can be undone.
void discardStack(int32_t handle) {
    // A negative handle means that createStack found no room, so callers may pass its result on
    // unchecked.
    if (handle < 0)
        return;
    PaintManager& manager = thePaintManager();
    // The former state is kept and put back, not simply switched off, so this also works when the
    // caller has already suspended undo.
    const bool suspended = manager.setUndoSuspended(true);
    manager.deleteStack(handle);
    manager.setUndoSuspended(suspended);
}

// Decides by the extension alone, in any mix of cases: "Note.WPI" gives ".wpi" and matches. The
// file is not opened, and a path without a dot is not pen ink.
bool isPenInkFile(const IString& path) {
    const uint32_t dot = path.rfind(u'.');
    if (dot == IString::npos)
        return false;
    ktString::CString extension(path.substr(dot).asUTF8());
    extension.toLower();
    return extension == ".wac" || extension == ".wpi";
}

// Whether the file's header gives a size beyond the program's limits.
bool isTooLargeToOpen(const IString& path) {
    // When the size cannot be read the answer is false, so such a file goes on to the real loader,
    // which then succeeds or fails by itself.
    int32_t width = 0, height = 0;
    return ktImageFileManager::instance()->imageSize(path, width, height) &&
           !ktDocumentLimits::current().fits(width, height);
}

} // namespace

// The newest controller takes over as the current one, even if an older one still exists.
TpSketchWindowController::TpSketchWindowController() {
    gCurrentWindow = this;
}

// The document is deleted while the view still exists, and the view is released after it. Keep
// this order when adding to the teardown.
TpSketchWindowController::~TpSketchWindowController() {
    TpSketchDocumentManager& documents = TpSketchDocumentManager::instance();
    documents.deleteDocument(documents.current());
    view_.reset();
    // Only the controller that is still current clears the pointer. If A is made and then B,
    // destroying A leaves B current; destroying B leaves null, with no return to A.
    if (gCurrentWindow == this)
        gCurrentWindow = nullptr;
}

TpSketchWindowController* TpSketchWindowController::current() {
    return gCurrentWindow;
}

// The document belongs to the manager and is looked up on each call. It can be null, and a pointer
// kept across newDocument, openDocument or openSnapshot must not be used afterwards, since these
// delete the document.
TpSketchDocument* TpSketchWindowController::document() const {
    return TpSketchDocumentManager::instance().current();
}

// Takes ownership; a view set earlier is destroyed here. Null is allowed, as the other methods
// test view_ before using it.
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

// Without a window there is no file chooser: the choice is cancelled. The
// main window's controller shows the dialogs.
bool TpSketchWindowController::chooseSaveFile(IString&) {
    return false;
}

// True means "go on": with no options to offer, saving proceeds. Returning false here makes saveAs
// stop without an error message.
bool TpSketchWindowController::askSaveOptions(const IString&) {
    return true;
}

// Returning false makes openFile end without touching the open document. An override fills in the
// path and whether to open it read-only.
bool TpSketchWindowController::chooseOpenFile(IString&, bool&) {
    return false;
}

void TpSketchWindowController::tellSaveFailed(const IString& path) {
    IString message;
    message.format(localized(u"Couldn't save the file \"%S\"."), path.asWChar());
    (void)showMessageBox(message, IString(), ktMessageBox::IconError, ktMessageBox::ButtonsOK,
                         ktMessageBox::ResultOK, IString());
}

void TpSketchWindowController::tellOpenFailed(const IString& path,
                                              const ktString::CString& reason) {
    IString message;
    // A picture refused for its size is a readable file: the user is told
    // why and what the limit is, not left to guess that the file is broken.
    // Pen-ink documents have no size of their own (they take the canvas's).
    int32_t width = 0, height = 0;
    const ktDocumentLimits& limits = ktDocumentLimits::current();
    // The limit text is used only when the header gave a real size that does not fit. Everything
    // else, including a header that cannot be read, gets the general message below.
    if (!isPenInkFile(path) && ktImageFileManager::instance()->imageSize(path, width, height) &&
        width > 0 && height > 0 && !limits.fits(width, height)) {
        message.format(localized(u"Couldn't open the file \"%S\": the picture is %d x %d "
                                 u"pixels, larger than the limit of this program (%d pixels "
                                 u"a side, %d pixels in all)."),
                       path.asWChar(), int(width), int(height), int(limits.maxSide),
                       int(limits.maxPixels));
    } else {
        message.format(localized(u"Couldn't open the file \"%S\"."), path.asWChar());
        // A reader that refused the file for a known reason (a limit) says so.
        if (!reason.isEmpty())
            message += IString(u"\n\n") + IString(reason.asChar(), ktString::UTF8);
    }
    (void)showMessageBox(message, IString(), ktMessageBox::IconError, ktMessageBox::ButtonsOK,
                         ktMessageBox::ResultOK, IString());
}

// Saving ------------------------------------------------------------------------

bool TpSketchWindowController::askToSaveChanges(TpFileNewAction* action) {
    TpSketchDocument* doc = document();
    if (!doc || !doc->isModified())
        return true;
    // Stands when askToSave_ is off and nothing is playing: the changes are dropped without a
    // question.
    int32_t answer = TpFileNewAction::kDoNotSave;
    if (isPlaying())
        answer = action ? action->saveAnswer : TpFileNewAction::kDoNotSave;
    else if (askToSave_)
        answer = askSaveQuestion(*doc);
    // The answer goes into the action so that playing it later repeats the same choice. During
    // playback the stored answer is left as it is.
    if (action && !isPlaying())
        action->saveAnswer = answer;
    if (answer == TpFileNewAction::kCancelled)
        return false;
    if (answer != TpFileNewAction::kSave)
        return true;

    // Saving needs an action to carry the file name and the flatten answer. Without one from the
    // caller, a temporary takes its place.
    TpSaveFileAsAction scratch;
    TpSaveFileAsAction* saving = action ? action : &scratch;
    // A document whose own file can be written again is saved there without a chooser. Otherwise
    // the action's file name is left alone, and saveAs uses what it holds or asks when it is
    // empty.
    const IString own = doc->path().string();
    if (!own.isEmpty() && !doc->isReadOnly() && TpSketchDocument::canSaveAs(own) &&
        ktOS::isWritable(own.asWChar()))
        saving->setFileToSave(doc->path());
    const bool saved = saveAs(saving);
    // A playback goes on even if this save did not succeed, because nobody is asked to settle it.
    // Outside playback a failed or abandoned save holds the document back.
    if (saved || isPlaying())
        return true;
    // The user said yes but the save did not happen, so the recorded answer becomes a cancel, in
    // line with the false returned here.
    if (action)
        action->saveAnswer = TpFileNewAction::kCancelled;
    return false;
}

// Steps run from cheap to final: find the path, settle the loss of layers, ask for the format's
// options, then write. Each one can end the save with false before the document is written.
bool TpSketchWindowController::saveAs(TpSaveFileAsAction* action) {
    TpSketchDocument* doc = document();
    if (!doc || !action)
        return false;
    IString path = action->fileToSave.string();
    if (path.isEmpty()) {
        // Playback cannot ask for a name, so an action recorded without one fails here.
        if (isPlaying() || !chooseSaveFile(path) || path.isEmpty())
            return false;
        // The chosen name is stored first and read back from the action, so the path that is
        // written is the one the action holds.
        action->setFileToSave(ktOS::Filename(path));
        path = action->fileToSave.string();
    }
    if (!mayFlatten(action, path))
        return false;
    // A recording plays without dialogs: the format's options stay as
    // they are.
    if (!isPlaying() && !askSaveOptions(path))
        return false;
    // Only a true save makes the path a recent file and refreshes the window; a copy does neither.
    const bool saved = action->saveAsCopy ? doc->saveCopyAs(path) : doc->save(path);
    // Silent in two cases: the user cancelled and knows it, or a recording is playing and must not
    // stop at a message box.
    if (!saved && !doc->lastSaveCancelled() && !isPlaying())
        tellSaveFailed(path);
    if (saved && !action->saveAsCopy) {
        addRecentFile(path);
        documentChanged();
    }
    return saved;
}

// Decides whether a save may merge the layers. A format that keeps layers, a missing stack or a
// stack of at most one layer loses nothing and passes without a question. The action must not be
// null, as it is used without a test once a question is due.
bool TpSketchWindowController::mayFlatten(TpSaveFileAsAction* action, const IString& path) {
    TpSketchDocument* doc = document();
    if (!doc || TpSketchDocument::keepsLayers(path))
        return true;
    LayerStack* stack =
        doc->stackHandle() >= 0 ? thePaintManager().getStack(doc->stackHandle()) : nullptr;
    if (!stack || stack->getLayerCount() <= 1)
        return true;
    // The answer is kept in the action, and playback returns the kept one: a recording made with a
    // refusal is refused again.
    if (!isPlaying())
        action->okToFlatten = askToFlatten(path);
    return action->okToFlatten;
}

bool TpSketchWindowController::save(TpSaveFileAction* action) {
    TpSketchDocument* doc = document();
    if (!doc || !action)
        return false;
    const IString own = doc->path().string();
    // Saving in place needs a path, a document not opened read-only, a format that can be written
    // and a writable file. If one of these is lacking, the save becomes a Save As on the same
    // action.
    if (own.isEmpty() || doc->isReadOnly() || !TpSketchDocument::canSaveAs(own) ||
        !ktOS::isWritable(own.asWChar()))
        return saveAs(action);
    if (!mayFlatten(action, own))
        return false;
    const bool saved = doc->save(own);
    if (!saved && !doc->lastSaveCancelled() && !isPlaying())
        tellSaveFailed(own);
    if (saved) {
        addRecentFile(own);
        documentChanged();
    }
    return saved;
}

// New and open --------------------------------------------------------------------

void TpSketchWindowController::tellDocumentReplaced() {
    // The hook is optional, and a copy of it is called.
    if (const auto replaced = canvasHooks().documentReplaced)
        replaced();
    // While the painter looks at the new picture, the work memory of a fill
    // over it is made ready: the first fill then runs as fast as the next.
    if (LayerStack* stack = thePaintManager().getCurrentStack())
        SketchFloodFillOperation::prepareWorkMemoryInBackground(stack->getCanvasBounds());
}

bool TpSketchWindowController::newDocument(TpFileNewAction* action) {
    if (!askToSaveChanges(action))
        return false;
    TpSketchDocumentManager& documents = TpSketchDocumentManager::instance();
    // The old document goes before the new one is made. Nothing after this point can bring it
    // back, so all questions must be settled above.
    documents.deleteDocument(documents.current());

    const NewCanvasDefaults defaults;
    int32_t width = action ? action->canvasWidth : 0;
    int32_t height = action ? action->canvasHeight : 0;
    // Width and height count only as a pair: an action with 800 x 0 gets both sides from the
    // defaults, not 800 with a default height. The view's size is used only if the preference asks
    // for it and both its sides are positive.
    if (width <= 0 || height <= 0) {
        if (defaults.fromWindow && view_ && view_->viewWidth() > 0 && view_->viewHeight() > 0) {
            width = view_->viewWidth();
            height = view_->viewHeight();
        } else {
            width = defaults.width;
            height = defaults.height;
        }
    }
    float resolution =
        action && action->canvasResolution > 0.0f ? action->canvasResolution : defaults.resolution;
    int32_t unit = action ? action->canvasResolutionUnit : -1;
    // In an action, -1 means that no unit was given.
    if (unit == -1)
        unit = defaults.unit;

    TpSketchDocument* doc = documents.newDocument();
    doc->setCanvasSize(width, height);
    doc->setResolution(resolution, unit);
    // Without a free slot in the paint manager the document has no layers
    // and paints nothing; it still takes the place of the old one.
    (void)doc->createLayerStack();
    doc->applyBackground();
    resizeCanvas(width, height);
    if (view_)
        view_->actualSize(true);

    // The size and resolution really used are written back, so that playing the action gives the
    // same canvas even if the preferences or the window have changed by then.
    if (action && !isPlaying()) {
        action->canvasWidth = doc->canvasWidth();
        action->canvasHeight = doc->canvasHeight();
        doc->getResolution(action->canvasResolution, action->canvasResolutionUnit);
    }
    tellDocumentReplaced();
    // The title names the new, untitled document, not the one it replaced.
    documentChanged();
    return true;
}

// Does not ask about unsaved changes and does not call documentChanged: callers do the first
// before and the second after a success. With quiet set, failures are not reported, which lets
// openNeighbour try file after file. Returns false with the former document still open.
bool TpSketchWindowController::openDocument(const IString& path, bool readOnly, bool asTemplate,
                                            bool quiet, bool penInk) {
    // The file is read into a stack of its own first, so that a file that
    // cannot be read leaves the open document as it was.
    // A picture larger than the program takes is refused from its header,
    // before minutes go into decoding what cannot be kept.
    if (!penInk && isTooLargeToOpen(path)) {
        if (!quiet && !isPlaying())
            tellOpenFailed(path);
        return false;
    }
    PaintManager& manager = thePaintManager();
    // Remembered because the new stack becomes the current one while the file is read; a failed
    // read has to switch back to this handle.
    const int32_t previous = manager.getCurrentStackHandle();
    const int32_t handle = manager.createStack(nullptr);
    ilImageRef picture;
    ImageFileInfo info;
    bool fileReadOnly = false;
    bool cancelled = false;
    if (handle >= 0 && penInk) {
        // A pen-ink document becomes a new picture of the open one's size
        // (a new canvas's without one), its first layer painted into a
        // blank layer.
        const TpSketchDocument* open = TpSketchDocumentManager::instance().current();
        // These sizes matter because a pen-ink file brings none: with a 1200 x 800 picture open,
        // the new one is also 1200 x 800.
        int32_t width = open ? open->canvasWidth() : 0;
        int32_t height = open ? open->canvasHeight() : 0;
        if (width <= 0 || height <= 0) {
            const NewCanvasDefaults defaults;
            const bool fromView = defaults.fromWindow && view_ && view_->viewWidth() > 0;
            width = fromView ? view_->viewWidth() : defaults.width;
            height = fromView ? view_->viewHeight() : defaults.height;
        }
        (void)TpLayerStackView::setCurrentCanvasSize(width, height);
        if (LayerStack* stack = manager.getStack(handle))
            (void)stack->addLayer(nullptr, nullptr, false, false, 0, false, 0,
                                  PaintManager::kCurrent, false, 0, 0, false);
        // Nothing of the import is undone stroke by stroke: the picture it
        // makes starts a history of its own, and one cancelled or refused
        // leaves no steps behind in the picture that stays.
        ktString::CString format;
        const bool undoWas = manager.setUndoSuspended(true);
        (void)ktImageFileManager::instance()->importPenInk(picture, path, handle, format, 1.0f,
                                                           0.0f, &cancelled);
        manager.setUndoSuspended(undoWas);
    } else if (handle >= 0) {
        if (const auto job = documentJobHooks().openFile) {
            // The hook's result 2 stands for a cancel by the user. The picture is then dropped, so
            // that a cancelled read takes the same way out as a failed one.
            cancelled = job(picture, path, handle, ktString::CString(), fileReadOnly, &info) == 2;
            if (cancelled)
                picture.reset();
        } else {
            (void)ktImageFileManager::instance()->load(picture, path, handle, ktString::CString(),
                                                       fileReadOnly, &info, nullptr);
        }
    }
    // A null picture covers all the ways to fail: no free stack, an unreadable file and a cancel.
    // The new stack is deleted before the previous one is made current again.
    if (!picture) {
        discardStack(handle);
        // The previous handle is checked first, since there may have been no stack before.
        if (manager.isValidStack(previous))
            manager.setCurrentStack(previous);
        // While the file was read its stack was current, and whatever drew
        // meanwhile may have listed its layers.
        if (handle >= 0)
            tellDocumentReplaced();
        // The window may have been painted while the new picture was the
        // current one (a long import under its progress dialog): the picture
        // that stays is drawn again.
        if (view_)
            view_->redraw();
        // A cancel is the user's own choice, not a failure to tell about.
        if (!quiet && !cancelled && !isPlaying())
            tellOpenFailed(path, penInk ? ktImageFileManager::instance()->lastError()
                                        : ktString::CString());
        return false;
    }

    // From here on there is no way back. The old document is deleted only now that the new content
    // is complete, and the new document adopts the stack, so the handle must no longer be passed
    // to discardStack.
    TpSketchDocumentManager& documents = TpSketchDocumentManager::instance();
    documents.deleteDocument(documents.current());
    TpSketchDocument* doc = documents.newDocument();
    doc->adoptLayerStack(handle);
    // A template gets no path and no place in the recent list. A later save therefore asks for a
    // name and does not overwrite the file it came from.
    if (!asTemplate)
        doc->setPath(ktOS::Filename(path));
    // Read-only if the caller asked for it or if the loader found the file to be so.
    doc->setReadOnly(readOnly || fileReadOnly);
    doc->setTemplate(asTemplate);
    doc->setFileInfo(info);
    if (!asTemplate)
        addRecentFile(path);
    // The canvas takes the size of the picture that was read, whatever size the old document had.
    doc->setCanvasSize(picture->getWidth(), picture->getHeight());
    // TIFF's units: 2 inch, 3 centimetre.
    if (info.xResolution > 0.0f)
        doc->setResolution(info.xResolution, info.resolutionUnit == 3
                                                 ? TpResolutionUnit::kPixelsPerCm
                                                 : TpResolutionUnit::kPixelsPerInch);
    resizeCanvas(picture->getWidth(), picture->getHeight());
    if (view_)
        view_->actualSize(true);
    tellDocumentReplaced();
    return true;
}

bool TpSketchWindowController::openFile(TpOpenFileAction* action) {
    if (!action)
        return false;
    // A path already in the action is used as it stands, without a chooser; this is how playback
    // and the overload taking a path get here.
    IString path = action->fileToOpen.string();
    if (path.isEmpty()) {
        bool readOnly = false;
        if (isPlaying() || !chooseOpenFile(path, readOnly) || path.isEmpty())
            return false;
        // The choice is stored in the action so that playback can open the same file in the same
        // way.
        action->setFileToOpen(ktOS::Filename(path));
        action->openAsReadOnly = readOnly;
        // A pen-ink document becomes a new picture of its strokes.
        if (isPenInkFile(path))
            action->openAsTemplate = action->isKestraFile = true;
    }
    // Asked after the file is chosen, so leaving the chooser never leads to a question about
    // saving.
    if (!askToSaveChanges(action))
        return false;
    const bool opened = openDocument(action->fileToOpen.string(), action->openAsReadOnly,
                                     action->openAsTemplate, false, action->isKestraFile);
    if (opened)
        documentChanged();
    return opened;
}

// Wraps the path in a temporary action, so the question about unsaved changes is asked here as
// well.
bool TpSketchWindowController::openFile(const IString& path) {
    TpOpenFileAction action{ktOS::Filename(path)};
    return openFile(&action);
}

// Moves to the next or previous picture in the open document's folder, with step 1 or -1. The
// document needs a path, because the folder and the starting place come from it. With no picture
// left in that direction it beeps and leaves the document open; there is no wrapping round.
bool TpSketchWindowController::openNeighbour(TpFileNewAction* action, int step) {
    TpSketchDocument* doc = document();
    if (!doc || doc->path().isEmpty()) {
        beep();
        return false;
    }
    if (!askToSaveChanges(action))
        return false;
    // Taken after the save question, since saving there can give the document another path. It is
    // a copy, so it does not depend on the document, which a successful open deletes.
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
    // For files a, b, d with b open, the place is 1, so forward starts at 2 and back at 0. If c is
    // open but not listed, the place is 2, where d stands: forward starts right there and back
    // starts at 1.
    if (step < 0 || !listedItself)
        at += step < 0 ? -1 : 0;
    else
        at += 1;
    for (; at >= 0 && at < ptrdiff_t(files.size()); at += step < 0 ? -1 : 1)
        if (openDocument(files[size_t(at)], false, false, true, false)) {
            documentChanged();
            return true;
        }
    beep();
    return false;
}

bool TpSketchWindowController::openNextFile(TpFileNextAction* action) {
    return openNeighbour(action, 1);
}

bool TpSketchWindowController::openPreviousFile(TpFilePrevAction* action) {
    return openNeighbour(action, -1);
}

// Snapshots -------------------------------------------------------------------------

bool TpSketchWindowController::openSnapshot(ilImage* picture) {
    if (!picture || picture->getWidth() <= 0 || picture->getHeight() <= 0)
        return false;
    ktLayeredDocument layered;
    ktString::CString error;
    // The conversion comes before the question about saving, so a picture that cannot be used does
    // not bother the user.
    if (!ktStackDocument::fromImage(picture, nullptr, layered, error))
        return false;
    if (!askToSaveChanges(nullptr))
        return false;
    PaintManager& manager = thePaintManager();
    const int32_t handle = manager.createStack(nullptr);
    LayerStack* stack = handle >= 0 ? manager.getStack(handle) : nullptr;
    // The old document is still untouched here; a stack that cannot be filled is removed again.
    if (!stack || !ktStackDocument::replaceLayers(*stack, layered, error)) {
        discardStack(handle);
        return false;
    }
    TpSketchDocumentManager& documents = TpSketchDocumentManager::instance();
    documents.deleteDocument(documents.current());
    TpSketchDocument* doc = documents.newDocument();
    doc->adoptLayerStack(handle);
    doc->setSnapshot(true);
    doc->setCanvasSize(picture->getWidth(), picture->getHeight());
    resizeCanvas(picture->getWidth(), picture->getHeight());
    if (view_)
        view_->actualSize(true);
    tellDocumentReplaced();
    documentChanged();
    return true;
}

// Puts the path at the front and removes an earlier entry of it: with A, B, C listed, adding C
// gives C, A, B. Paths are compared as written, so two spellings of one file count as two.
void TpSketchWindowController::addRecentFile(const IString& path) {
    if (path.isEmpty())
        return;
    recent_.erase(std::remove(recent_.begin(), recent_.end(), path), recent_.end());
    recent_.insert(recent_.begin(), path);
    if (recent_.size() > kRecentLimit)
        recent_.resize(kRecentLimit);
}

// Recording -------------------------------------------------------------------------

void TpSketchWindowController::startRecording() {
    ktActionManager& actions = ktActionManager::instance();
    actions.startRecording();
    // The points that follow hold the canvas's coordinates, which a canvas
    // resized before now no longer starts at 0: the recording says where it
    // lies, so that a new canvas played into is put there first.
    actions.perform(TpCanvasFrameAction::ofCurrentCanvas(), false);
}

// One command for both cases: it ends a playback if one is running, otherwise the recording.
void TpSketchWindowController::stopRecording() {
    ktActionManager& actions = ktActionManager::instance();
    if (actions.isPlaying()) {
        actions.stopPlaying();
    } else {
        // The current tool ends its pen work and closes its action first.
        if (TpSketchToolManager::exists())
            TpSketchToolManager::instance().resetCurrentTool();
        actions.stopRecording();
    }
    // stopPlaying is asked of the manager for the pass in progress; this flag keeps playRecording
    // from starting the next one.
    stopRequested_ = true;
}

// Returns a reference into the parameters shared with TpActionsController, so writing through it
// changes them there too.
int32_t& TpSketchWindowController::playbackLoopCount() {
    return TpActionsController::loopParameters().loopCount;
}

float& TpSketchWindowController::playbackSpeed() {
    return TpActionsController::loopParameters().speed;
}

void TpSketchWindowController::playRecording() {
    ktActionManager& actions = ktActionManager::instance();
    // Cleared first, because an earlier stop, also one that ended a recording, leaves it set.
    stopRequested_ = false;
    actions.setSpeed(playbackSpeed());
    ktPlaybackResult result;
    // The count is read again before each pass, so a change during playback takes effect. A count
    // of 3 gives three passes; zero or less gives none.
    for (int32_t pass = 0; pass < playbackLoopCount() && !stopRequested_; ++pass)
        (void)actions.play(result);
}

// An empty path means that the user is to choose one; leaving the chooser gives false without a
// message, while a failed write is reported.
bool TpSketchWindowController::saveRecording(const IString& given) {
    IString path = given;
    if (path.isEmpty() && !chooseRecordingFile(true, path))
        return false;
    if (ktActionXMLDataFile::instance().saveRecording(path))
        return true;
    tellRecordingFailed(u"Recording Save Error",
                        u"Sorry, couldn't save the recording to the file:\n%S", path);
    return false;
}

bool TpSketchWindowController::loadRecording(const IString& given) {
    IString path = given;
    // The first argument of the chooser tells loading (false) from saving (true).
    if (path.isEmpty() && !chooseRecordingFile(false, path))
        return false;
    if (ktActionXMLDataFile::instance().loadRecording(path))
        return true;
    tellRecordingFailed(u"Recording Load Error",
                        u"Sorry, couldn't load a recording from the file:\n%S", path);
    return false;
}

// The main window -------------------------------------------------------------------

bool TpSketchWindowController::setFullScreen(bool on) {
    fullScreen_ = on;
    return false;
}

void TpSketchWindowController::setZoom(float zoom) {
    zoom_ = zoom;
    documentChanged();
}

float TpSketchWindowController::zoom() const {
    // A view that has a stack knows the real zoom; the stored value answers only when there is
    // none.
    if (view_ && view_->hasStack())
        return view_->zoom();
    return zoom_;
}

void TpSketchWindowController::viewChanged() {}

void TpSketchWindowController::refreshMainWindow() {
    documentChanged();
}

// Called after the document, its path or the zoom has changed. It does nothing here, so callers
// must not expect any effect from it.
void TpSketchWindowController::documentChanged() {}

// Called through mayFlatten and only outside playback. Anything but OK counts as a refusal and
// ends the save.
bool TpSketchWindowController::askToFlatten(const IString&) {
    const int answer = showMessageBox(
        localized(u"This file format does not keep layers. The layers will be merged."), IString(),
        ktMessageBox::IconWarning, ktMessageBox::ButtonsOKCancel, ktMessageBox::ResultOK,
        IString());
    return answer == ktMessageBox::ResultOK;
}

// Without a chooser the answer is no, so saveRecording and loadRecording work only with a path
// given to them.
bool TpSketchWindowController::chooseRecordingFile(bool, IString&) {
    return false;
}

// Warns before a save that changes the picture's size and orientation; maxLayers only fills in the
// detail text. True means that the user accepts.
bool TpSketchWindowController::confirmDeviceFormat(int32_t maxLayers) {
    IString detail;
    detail.format(localized(u"A maximum of %d layers is preserved. Additional top layers will be "
                            u"merged."),
                  static_cast<int>(maxLayers));
    const int answer = showMessageBox(
        localized(u"This image format resizes the image and changes its orientation to fit the "
                  u"device."),
        detail, ktMessageBox::IconWarning, ktMessageBox::ButtonsOKCancel, ktMessageBox::ResultOK,
        IString());
    return answer == ktMessageBox::ResultOK;
}

// Starts the separate program only if its folder is known and the file exists there. False covers
// a missing program as well as a failed start, which shows as a result other than 0.
bool TpSketchWindowController::startLegacySnapshotProgram() {
    const IString folder = TpWinVersionManager::instance()->programFolder();
    if (folder.isEmpty())
        return false;
    const IString program = ktOS::joinPath(folder, IString(u"TamroSketchSnap.exe"));
    if (!ktOS::exists(program.asWChar()))
        return false;
    ktIStringArray command;
    command.pushBack(program);
    return runProcess(command, true) == 0;
}
