/*
 * Runs the cloud gallery window for opening and saving and stands between that window and the data
 * providers. A run sets the window's mode and default name, creates the providers if needed, warns
 * about an unavailable drive, clears the old works and then enters the modal loop. The window's
 * questions about works, formats and names go to `current_`, the first provider; without one they
 * get empty or false answers, and a name counts as invalid. The chosen path stays in the window
 * and is read back from there after the run.
 */
#include "Application/Online/TpGalleryWindowController.h"

#include "Application/Dialogs/TpSaveOptionController.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Online/TpCloudGalleryDataProvider.h"
#include "Application/Online/TpGalleryWindow.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/Shell/TpCloudService.h"
#include "Application/Shell/TpCloudServiceManager.h"
#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"

using ktString::IString;

namespace {

IString galleryText(const char16_t* text) {
    return ktResourceManager::instance()->localizedString(IString(text));
}

// The first four characters of the format's extension text (".png").
IString extensionOfFormat(const TpGalleryFormatMap& formats, const IString& key) {
    // An unknown key yields an empty string, so a caller that adds the result adds nothing.
    auto found = formats.find(key);
    if (found == formats.end())
        return IString();
    return found->second.extension.substr(0, 4);
}

} // namespace

TpGalleryWindowController* TpGalleryWindowController::instance() {
    // Built on the first call and destroyed at program exit, when the destructor releases the
    // providers.
    static TpGalleryWindowController controller;
    return &controller;
}

TpGalleryWindowController::TpGalleryWindowController() = default;

TpGalleryWindowController::~TpGalleryWindowController() {
    releaseProviders();
}

// `current_` points into `providers_`, so it is cleared together with the list. Each provider
// stops watching before it is deleted, and resetting the flag makes the next `runModal` create a
// new set.
void TpGalleryWindowController::releaseProviders() {
    for (TpGalleryDataProvider* provider : providers_) {
        provider->stopWatching();
        delete provider;
    }
    providers_.clear();
    current_ = nullptr;
    providersCreated_ = false;
}

TpGalleryWindow* TpGalleryWindowController::createWindow() {
    TpGalleryWindow* gallery = getPaneManager()->pane<TpGalleryWindow>(TpPaneMgr::GalleryWindow);
    if (gallery->TpPane::controller() != this)
        gallery->setController(this);
    return gallery;
}

ktUI::Window* TpGalleryWindowController::window() {
    return createWindow();
}

// Clears the default name so that one proposed by an earlier save doesn't carry over into an open
// run.
int TpGalleryWindowController::runOpen() {
    createWindow()->setMode(0);
    defaultName_ = IString();
    return runModal();
}

int TpGalleryWindowController::runSave(const IString& defaultName,
                                       TpSaveOptionController* options) {
    // Kept as a plain pointer and not deleted here; `showOptions` and `hasOptions` use it during
    // the run.
    saveOptions_ = options;
    createWindow()->setMode(1);
    defaultName_ = defaultName;
    return runModal();
}

int TpGalleryWindowController::runModal() {
    // The flag, not the list, records that creation was done: with no services the list stays
    // empty, and later runs still don't ask the manager again until `releaseProviders`.
    if (!providersCreated_) {
        createProviders();
        providersCreated_ = true;
    }
    // The warning doesn't stop the run; the window opens after it is dismissed.
    warnIfUnavailable();
    if (current_)
        current_->clearItems();
    return TpPaneController::runModal();
}

void TpGalleryWindowController::hide() {
    TpPaneController::hide();
}

void TpGalleryWindowController::onCloseRequested() {
    endModal(0);
}

void TpGalleryWindowController::createProviders() {
    ktDynArrayOf<TpCloudService*> services;
    TpCloudServiceManager::current()->services(services);
    TpGalleryWindow* gallery = createWindow();
    for (TpCloudService* service : services) {
        auto* provider = new TpCloudGalleryDataProvider;
        provider->setService(service);
        // The window is registered before `initialize`, so it is already an observer if the
        // provider reports changes from there.
        provider->addObserver(gallery);
        provider->initialize();
        providers_.pushBack(provider);
    }
    // Each service gets a provider, but the first one serves the requests. No services leaves
    // null, which the methods below check for.
    current_ = providers_.empty() ? nullptr : providers_[0];
}

IString TpGalleryWindowController::selectedPath() {
    return createWindow()->resultPath();
}

// Without a provider this returns false and leaves `out` untouched.
bool TpGalleryWindowController::itemInfo(const IString& path, TpGalleryItem& out) {
    return current_ && current_->itemInfo(path, out);
}

ktDynArrayOf<IString> TpGalleryWindowController::items() {
    return current_ ? current_->items() : ktDynArrayOf<IString>();
}

ktDynArrayOf<IString> TpGalleryWindowController::formatKeys() {
    return current_ ? current_->formatKeys() : ktDynArrayOf<IString>();
}

TpGalleryFormatMap TpGalleryWindowController::formats() {
    return current_ ? current_->formats() : TpGalleryFormatMap();
}

IString TpGalleryWindowController::pathForName(const IString& name) {
    return current_ ? current_->pathForName(name) : IString();
}

IString TpGalleryWindowController::fileNameOf(const IString& path) {
    return ktOS::Filename(path).fileName();
}

bool TpGalleryWindowController::confirmSaveFormat(const IString& formatKey) {
    if (formatKey != IString(u"KLV"))
        return true;
    // 4 is also the fallback passed for the preference, and it skips the question.
    const int32_t resolution = userPreferenceInt(IString(u"Save for iOS Resolution"), 4);
    if (resolution == 4)
        return true;
    // Value 3 gives a limit of 4 layers; other values reaching this line, such as 2, give 6.
    const int layers = resolution == 3 ? 4 : 6;
    // Without a current sketch window the save goes ahead unasked. The window's layers aren't
    // counted, so the question appears whatever their number.
    if (!TpSketchWindowController::current())
        return true;
    IString detail;
    detail.format(galleryText(u"A maximum of %d layers is preserved. Additional top layers will be "
                            u"merged."),
                  layers);
    const int answer = showMessageBox(
        galleryText(u"This image format resizes the image and changes its orientation to fit the "
                  u"device."),
        detail, ktMessageBox::IconWarning, ktMessageBox::ButtonsOKCancel, ktMessageBox::ResultOK,
        IString());
    return answer == ktMessageBox::ResultOK;
}

bool TpGalleryWindowController::appendFormatExtension(const IString& formatKey, IString& name) {
    // A named copy, because `formats` returns by value: the iterator and `end()` must come from
    // the same map, and it must outlive `found`.
    const TpGalleryFormatMap known = formats();
    auto found = known.find(formatKey);
    const IString text = found == known.end() ? IString() : found->second.extension;
    const IString ext = ktOS::Filename(name).extension();
    // With ".png" as the extension text, "sketch" becomes "sketch.png", and "my.sketch" becomes
    // "my.sketch.png" because its ending doesn't occur in the text. An unknown format has empty
    // text, so the name stays as it is.
    if (ext.isEmpty() || text.find(ext) == IString::npos)
        name += text.substr(0, 4);
    return true;
}

bool TpGalleryWindowController::replaceFormatExtension(const IString& formatKey, IString& name) {
    if (name.isEmpty())
        return false;
    // With a ".png" format, "sketch.jpg" becomes "sketch.png". An unknown format adds nothing,
    // leaving the bare base name, and the result is still true.
    IString renamed = ktOS::Filename(name).baseName();
    renamed += extensionOfFormat(formats(), formatKey);
    name = renamed;
    return true;
}

bool TpGalleryWindowController::confirmName(const IString& name) {
    // Verdict 0 accepts the name, 1 means invalid and 2 means it already exists; any other value
    // is refused without a message. A missing provider counts as 1, so the user sees the
    // invalid-name warning.
    const int verdict = current_ ? current_->checkName(name) : 1;
    if (verdict == 0)
        return true;
    if (verdict == 1) {
        IString message;
        message.format(galleryText(u"The file name \"%S\" is not valid."), name.asWChar());
        (void)showMessageBox(message, IString(), ktMessageBox::IconWarning,
                             ktMessageBox::ButtonsOK, ktMessageBox::ResultOK, IString());
        return false;
    }
    if (verdict == 2) {
        IString message;
        message.format(galleryText(u"\"%S\" already exists. Do you want to replace it?"),
                       name.asWChar());
        const int answer = showMessageBox(
            message,
            galleryText(u"A file with the same name already exists. Replacing it will overwrite "
                      u"its current contents."),
            ktMessageBox::IconWarning, ktMessageBox::ButtonsOKCancel, ktMessageBox::ResultCancel,
            IString());
        // Only an explicit OK allows the overwrite, as Cancel is the preset answer.
        return answer == ktMessageBox::ResultOK;
    }
    return false;
}

// False covers both a declined question and a deletion the provider didn't carry out, so the
// caller can't tell them apart.
bool TpGalleryWindowController::deleteItem(const IString& path) {
    const int answer =
        showMessageBox(galleryText(u"Are you sure you want to permanently delete the file?"),
                       galleryText(u"You can't undo this action."), ktMessageBox::IconWarning,
                       ktMessageBox::ButtonsOKCancel, ktMessageBox::ResultOK, IString());
    if (answer != ktMessageBox::ResultOK)
        return false;
    return current_ && current_->deleteItem(path);
}

void TpGalleryWindowController::warnIfUnavailable() {
    // With no provider at all there is no warning; it concerns an existing provider whose drive is
    // unavailable.
    if (!current_ || current_->isAvailable())
        return;
    (void)showMessageBox(galleryText(u"Verniq Vault drive is not available, please install Verniq "
                                   u"Vault desktop companion!"),
                         IString(), ktMessageBox::IconWarning, ktMessageBox::ButtonsOK,
                         ktMessageBox::ResultOK, IString());
}

void TpGalleryWindowController::showOptions(const IString& formatKey) {
    if (saveOptions_)
        (void)saveOptions_->showOptions(formatKey, window());
}

bool TpGalleryWindowController::hasOptions(const IString& formatKey) {
    // False without an options controller, matching `showOptions`, which then does nothing.
    return saveOptions_ && saveOptions_->hasOptions(formatKey);
}

// Affects just the provider in use; `releaseProviders` is what stops the whole set.
void TpGalleryWindowController::startWatching() {
    if (current_)
        current_->startWatching();
}

void TpGalleryWindowController::stopWatching() {
    if (current_)
        current_->stopWatching();
}
