/*
 * Feeds a gallery from one cloud service. Events from the service's watch enter through
 * onServiceEvent and go to the base's applyEvent, which queues works for the base's worker. That
 * worker calls loadImage and storeThumbnail here, so a current thumbnail kept by the service
 * spares decoding the work. Without a service the provider reports itself unavailable.
 */
#include "Application/Online/TpCloudGalleryDataProvider.h"

#include "Application/FileIO/ktGdiplusFileIO.h"
#include "Application/FileIO/ktImageFileManager.h"
#include "Application/Shell/TpCloudService.h"

using ktString::IString;

namespace {

// The manager's own writer knows only TIFF; PNG goes to the plug-in that
// encodes the flat formats.
bool writePng(ilImage* image, const IString& path) {
    for (const auto& plugin : ktImageFileManager::instance()->plugins())
        if (auto* flat = dynamic_cast<ktGdiplusFileIO*>(plugin.get()))
            return flat->writeImage(image, path, ktString::CString("PNG"), false, 0);
    return false;
}

} // namespace

// The worker is stopped here and not left to the base, because it calls this class's loadImage and
// storeThumbnail, which are gone once the base destructor runs.
TpCloudGalleryDataProvider::~TpCloudGalleryDataProvider() {
    if (watching_ && service_)
        service_->stopWatching();
    stopWorker();
}

bool TpCloudGalleryDataProvider::isAvailable() {
    return service_ && service_->isDriveAvailable();
}

void TpCloudGalleryDataProvider::initialize() {
    loadFormats();
}

void TpCloudGalleryDataProvider::startWatching() {
    // The base goes first because it empties the queue of pending works; whatever a service
    // reports during its own startWatching would otherwise be lost from that queue.
    TpGalleryDataProvider::startWatching();
    if (service_ && !watching_) {
        watching_ = true;
        service_->startWatching(&TpCloudGalleryDataProvider::onServiceEvent, this);
    }
}

void TpCloudGalleryDataProvider::stopWatching() {
    TpGalleryDataProvider::stopWatching();
    if (service_ && watching_)
        service_->stopWatching();
    watching_ = false;
    // Comes after the watch has ended, so that a late event doesn't refill the map.
    clearItems();
}

int TpCloudGalleryDataProvider::checkName(const IString& name) {
    return service_ ? service_->checkName(name) : 1;
}

IString TpCloudGalleryDataProvider::pathForName(const IString& name) {
    return service_ ? service_->pathForName(name) : IString();
}

bool TpCloudGalleryDataProvider::deleteItem(const IString& path) {
    if (!service_ || !service_->deleteItem(path))
        return false;
    // A later report of the same removal finds no item and notifies nobody.
    applyEvent(path, TpGalleryItemInfo(), TpGalleryItemEvent::Deleted);
    return true;
}

void TpCloudGalleryDataProvider::loadFormats() {
    formats_.clear();
    formatKeys_ = service_ ? service_->formats(formats_) : ktDynArrayOf<IString>();
}

ilImageRef TpCloudGalleryDataProvider::loadImage(const IString& path) {
    IString thumbnail;
    if (service_ && service_->thumbnailPath(path, thumbnail) &&
        service_->isThumbnailCurrent(path, thumbnail)) {
        // A kept thumbnail that can't be read falls through to the work itself.
        ilImageRef kept = TpGalleryDataProvider::loadImage(thumbnail);
        if (kept)
            return kept;
    }
    return TpGalleryDataProvider::loadImage(path);
}

void TpCloudGalleryDataProvider::storeThumbnail(ilImage* thumbnail, const IString& path) {
    if (!service_ || !thumbnail)
        return;
    IString where;
    const bool kept = service_->thumbnailPath(path, where);
    if (kept && service_->isThumbnailCurrent(path, where))
        return;
    // An empty path means there is nowhere to keep it; a filled one is written even when
    // thumbnailPath gave false.
    if (where.isEmpty())
        return;
    if (writePng(thumbnail, where))
        (void)service_->thumbnailStored(where);
}

void TpCloudGalleryDataProvider::onServiceEvent(TpGalleryItemEvent event) {
    auto* provider = static_cast<TpCloudGalleryDataProvider*>(event.provider);
    if (provider)
        provider->applyEvent(event.path, event.info, event.kind);
}
