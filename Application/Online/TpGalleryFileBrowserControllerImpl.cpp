/*
 * Runs the gallery window as a file browser. Both browse calls meet in runGallery, which shows the
 * gallery, turns its numeric result into the browser's answer and keeps the chosen path in path_.
 * install hands the file-browser controller the function that makes this browser.
 */
#include "Application/Online/TpGalleryFileBrowserControllerImpl.h"

#include "Application/Dialogs/TpSaveOptionController.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Document/Win32/TpFileBrowserController.h"
#include "Application/Online/TpGalleryWindowController.h"

#include <memory>

using ktString::IString;

namespace {

TpFileBrowserControllerImpl* makeGalleryBrowser() {
    return new TpGalleryFileBrowserControllerImpl;
}

} // namespace

void TpGalleryFileBrowserControllerImpl::install() {
    TpFileBrowserController::setGalleryFactory(&makeGalleryBrowser);
}

int TpGalleryFileBrowserControllerImpl::browseForOpen() {
    return runGallery(true, IString(), nullptr);
}

int TpGalleryFileBrowserControllerImpl::browseForSave(bool, TpSaveOptionController* options) {
    return runGallery(false, fileName_, options);
}

int TpGalleryFileBrowserControllerImpl::runGallery(bool open, const IString& name,
                                                   TpSaveOptionController* options) {
    TpGalleryWindowController* gallery = TpGalleryWindowController::instance();
    // own keeps options made here alive until the gallery has closed; options from the caller are
    // not owned.
    std::unique_ptr<TpSaveOptionController> own;
    if (!open && !options) {
        own.reset(createSaveOptionController(TpSketchWindowController::current()));
        options = own.get();
    }
    const int r = open ? gallery->runOpen() : gallery->runSave(name, options);
    if (r == 1) {
        path_ = gallery->selectedPath();
        // A result of 1 with an empty path counts as cancelled, so Chosen comes with a path.
        return path_.isEmpty() ? Cancelled : Chosen;
    }
    if (r == -1) {
        path_ = gallery->selectedPath();
        return UseSystemBrowser;
    }
    return Cancelled;
}
