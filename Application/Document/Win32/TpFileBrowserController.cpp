/*
 * Answers a request for a file by choosing a browser on first use, running it, and going over to
 * the system's browser when the gallery asks for that. The choice is kept in the object, and the
 * result getters read from the browser it names. The gallery's maker is shared by the whole
 * process and has to be installed before a request makes its choice.
 */
#include "Application/Document/Win32/TpFileBrowserController.h"

#include "Application/Document/Win32/TpFileBrowserControllerImpl.h"
#include "Application/Document/Win32/TpWinSystemFileBrowserControllerImpl.h"
#include "Application/Shell/TpCloudService.h"
#include "Application/Shell/TpCloudServiceManager.h"

#include "Components/Base/OS/ktOSFilename.h"

using ktString::IString;

namespace {
TpFileBrowserController::GalleryFactory galleryFactory = nullptr;
}

TpFileBrowserController::TpFileBrowserController() = default;

// Defined here because deleting the held browsers needs their complete type, which the header only
// declares.
TpFileBrowserController::~TpFileBrowserController() = default;

void TpFileBrowserController::setGalleryFactory(GalleryFactory factory) {
    galleryFactory = factory;
}

IString TpFileBrowserController::openFilter() {
    return TpWinSystemFileBrowserControllerImpl::openFilter();
}

IString TpFileBrowserController::saveFilter() {
    return TpWinSystemFileBrowserControllerImpl::saveFilter();
}

IString TpFileBrowserController::defaultExtension() {
    return TpWinSystemFileBrowserControllerImpl::defaultExtension();
}

// One service that is both available and the default location is enough; null entries are skipped.
bool TpFileBrowserController::galleryIsDefault() {
    ktDynArrayOf<TpCloudService*> services;
    TpCloudServiceManager::current()->services(services);
    for (TpCloudService* service : services)
        if (service && service->isAvailable() && service->isDefaultLocation())
            return true;
    return false;
}

TpFileBrowserControllerImpl* TpFileBrowserController::implementation(int index) {
    if (index < 0 || index > 1)
        return nullptr;
    if (!implementations_[index]) {
        // Without a gallery maker slot 1 stays empty, so a later call tries again.
        if (index == 0)
            implementations_[0] = std::make_unique<TpWinSystemFileBrowserControllerImpl>();
        else if (galleryFactory)
            implementations_[1].reset(galleryFactory());
    }
    return implementations_[index].get();
}

TpFileBrowserControllerImpl* TpFileBrowserController::current() {
    if (choice_ == -1)
        choice_ = galleryIsDefault() && galleryFactory ? 1 : 0;
    return implementation(choice_);
}

bool TpFileBrowserController::run(bool open, bool copy) {
    for (;;) {
        TpFileBrowserControllerImpl* impl = current();
        if (!impl)
            return false;
        impl->setInitialFolder(initialFolder_);
        int result;
        if (open) {
            result = impl->browseForOpen();
        } else {
            impl->setFileName(fileName_);
            result = impl->browseForSave(copy, nullptr);
        }
        if (result == TpFileBrowserControllerImpl::Chosen)
            return true;
        // Cancelling ends the request without trying the other browser. The loop runs at most
        // twice, because the second pass has choice 0 and returns here unless a path was chosen.
        if (result != TpFileBrowserControllerImpl::UseSystemBrowser || choice_ == 0)
            return false;
        // Only the name part is kept, for the next pass to hand to the system browser; an empty
        // path leaves the proposed name.
        if (!open) {
            const IString typed = impl->selectedPath();
            if (!typed.isEmpty())
                fileName_ = ktOS::Filename(typed).fileName();
        }
        choice_ = 0;
    }
}

bool TpFileBrowserController::browseForOpen() {
    return run(true, false);
}

bool TpFileBrowserController::browseForSave(bool copy) {
    return run(false, copy);
}

IString TpFileBrowserController::selectedPath() const {
    // Before any choice this looks at slot 0 and, being const, creates nothing: an empty slot
    // gives an empty path.
    const int index = choice_ < 0 ? 0 : choice_;
    return implementations_[index] ? implementations_[index]->selectedPath() : IString();
}

bool TpFileBrowserController::readOnlyChosen() const {
    const int index = choice_ < 0 ? 0 : choice_;
    return implementations_[index] && implementations_[index]->readOnlyChosen();
}
