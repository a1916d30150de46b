/*
 * Turns the open document into a file on disk and passes it to a platform-specific sendFile. A
 * send goes from the availability check through the optional mail dialog, then a save into a
 * temporary folder unless the dialog supplied a path. The document, the dialog and the saving are
 * reached through shellHooks(), whose entries may be empty and are tested before use. The folder
 * path is kept between sends, and a file-level pointer publishes the manager without owning it.
 */
#include "Application/Shell/TpMailManager.h"

#include "Application/Shell/TpShellHooks.h"
#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktOSFile.h"
#include "Components/Base/OS/ktOSFileUtilities.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/OS/ktWaitCursor.h"

using ktString::IString;

namespace {

TpMailManager* gPublishedMail = nullptr;

IString localizedMailText(const char16_t* text) {
    return ktResourceManager::instance()->localizedString(IString(text));
}

} // namespace

TpMailManager* TpMailManager::instance() {
    return gPublishedMail;
}

void TpMailManager::publish(TpMailManager* manager) {
    gPublishedMail = manager;
}

TpMailManager::TpMailManager() = default;

// Clears the pointer only if it still names this object, so destroying one manager leaves another
// published one in place.
TpMailManager::~TpMailManager() {
    if (gPublishedMail == this)
        gPublishedMail = nullptr;
}

bool TpMailManager::canSend() {
    const TpShellHooks& hooks = shellHooks();
    return hooks.hasDocument && hooks.hasDocument() && hooks.hasWindowController &&
           hooks.hasWindowController();
}

bool TpMailManager::sendCurrentSketch() {
    if (!canSend())
        return false;
    IString extension(u"tif");
    IString path;
    // Without this hook the extension stays tif and the path stays empty, so the sketch is saved
    // below.
    if (shellHooks().runMailOptions) {
        IString chosen, saved;
        // Zero means cancelled, which ends the send with no message.
        if (shellHooks().runMailOptions(chosen, saved) == 0)
            return false;
        if (!chosen.isEmpty())
            extension = chosen;
        // A path from the dialog skips the temporary save.
        path = saved;
    }
    ktWaitCursor wait;
    if (path.isEmpty() && !saveToTemporaryFile(extension, path)) {
        reportSendError(localizedMailText(u"Couldn't save the image to a temporary file."));
        return false;
    }
    return sendFile(path);
}

bool TpMailManager::saveToTemporaryFile(const IString& extension, IString& path) {
    const TpShellHooks& hooks = shellHooks();
    if (!hooks.hasDocument || !hooks.hasDocument() || !hooks.saveDocumentCopy)
        return false;
    const IString documentPath = hooks.documentPath ? hooks.documentPath() : IString();
    IString base = documentPath.isEmpty() ? IString() : ktOS::Filename(documentPath).baseName();
    // With no document path and extension png the file becomes Sketch.png, with the word
    // localized.
    if (base.isEmpty())
        base = localizedMailText(
            hooks.documentIsSnapshot && hooks.documentIsSnapshot() ? u"Snapshot" : u"Sketch");
    IString name = base;
    name.append(u'.');
    name.append(extension);

    if (temporaryFolder_.isEmpty()) {
        // A folder of its own, private to this user, made once per run.
        const ktOS::Filename temporary = ktOS::tempDirectory();
        if (temporary.isEmpty())
            return false;
        ktOS::File folder(ktOS::joinPath(temporary.string(), IString(u"KLVMail")));
        if (folder.makeTemporaryDirectory().isError())
            return false;
        // Stored only once the folder exists, so a failed attempt is tried afresh at the next
        // send.
        temporaryFolder_ = folder.path();
    }
    const IString target = ktOS::joinPath(temporaryFolder_, name);
    (void)ktOS::deleteFileAtPath(target);
    if (!hooks.saveDocumentCopy(target))
        return false;
    path = target;
    return true;
}

void TpMailManager::removeTemporaryFolder() {
    if (temporaryFolder_.isEmpty())
        return;
    ktOS::File folder(temporaryFolder_);
    (void)folder.remove(0);
    // Forgetting the path lets a later attachment create a new folder.
    temporaryFolder_ = IString();
}

void TpMailManager::reportSendError(const IString& detail) {
    IString text = detail;
    if (!text.isEmpty())
        text.append(u"\n\n");
    text.append(localizedMailText(u"For assistance, refer to the online help."));
    (void)showMessageBox(localizedMailText(u"Unable to send the current sketch."), text,
                         ktMessageBox::IconWarning, ktMessageBox::ButtonsOK, ktMessageBox::ResultOK,
                         IString());
}
