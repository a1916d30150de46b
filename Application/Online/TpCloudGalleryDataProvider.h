#pragma once

#include "Application/Online/TpGalleryDataProvider.h"
#include "Application/Shell/TpGalleryItemEvent.h"

class TpCloudService;

/// The works of one cloud service's folder: the service reports them
/// through its watch, names and deletes them, keeps their thumbnails and
/// says which formats it stores.
///
/// Ownership: the gallery window controller; the service is the cloud
/// services manager's. Threads: as the base; `onServiceEvent` runs on the
/// service's thread.
class TpCloudGalleryDataProvider : public TpGalleryDataProvider {
public:
    TpCloudGalleryDataProvider() = default;
    /// Ends the service's watch and the worker before the members go.
    ~TpCloudGalleryDataProvider() override;

    /// Called once, right after construction.
    void setService(TpCloudService* service) { service_ = service; }
    TpCloudService* service() const { return service_; }

    bool isAvailable() override;
    void initialize() override;
    /// The worker, then the service's watch.
    void startWatching() override;
    /// The worker and the watch end, and the works are forgotten.
    void stopWatching() override;
    int checkName(const ktString::IString& name) override;
    ktString::IString pathForName(const ktString::IString& name) override;
    /// Through the service; a removed work is taken out as if reported.
    bool deleteItem(const ktString::IString& path) override;
    void loadFormats() override;
    /// The service's current thumbnail when it keeps one, else the work.
    ilImageRef loadImage(const ktString::IString& path) override;
    /// Written as PNG where the service keeps thumbnails, unless the kept
    /// one is current.
    void storeThumbnail(ilImage* thumbnail, const ktString::IString& path) override;

    /// The service's watch callback; the event's provider is the provider.
    static void onServiceEvent(TpGalleryItemEvent event);

private:
    TpCloudService* service_ = nullptr;
    bool watching_ = false;
};
