#pragma once

#include "Components/Base/Utility/ktDynArray.h"

#include <memory>

class TpCloudService;

/// The cloud storage services available to the program. Features that need
/// a service ask here and disable or skip themselves when there is none.
///
/// Ownership: owns the services in its two slots (slot 1 is kept for the
/// maker's own service); the platform's manager is a static object
/// (`TpWinCloudServiceManager::instance`). Threads: UI thread.
class TpCloudServiceManager {
public:
    virtual ~TpCloudServiceManager();
    TpCloudServiceManager(const TpCloudServiceManager&) = delete;
    TpCloudServiceManager& operator=(const TpCloudServiceManager&) = delete;

    /// Fills `list` (emptied first) with the available services.
    virtual void services(ktDynArrayOf<TpCloudService*>& list);
    /// The service the document window and the preferences use, or null.
    virtual TpCloudService* cloudService();

    /// The manager the program asks: the one `install` gave, else the
    /// platform's.
    static TpCloudServiceManager* current();
    /// Puts another manager in the platform's place (null gives it back);
    /// the caller keeps it alive while installed. Tests install a manager
    /// of folder-backed services here.
    static void install(TpCloudServiceManager* manager);

protected:
    TpCloudServiceManager();

    std::unique_ptr<TpCloudService> slots_[2];
};
