/*
 * Keeps the service slots and picks the manager the program asks: callers go through `current`,
 * then take one service or the whole list.
 */
#include "Application/Shell/TpCloudServiceManager.h"

#include "Application/Shell/TpCloudService.h"
#include "Application/Shell/Win32/TpWinCloudServiceManager.h"

namespace {
TpCloudServiceManager* installedCloudServiceManager = nullptr;
}

TpCloudServiceManager::TpCloudServiceManager() = default;

TpCloudServiceManager::~TpCloudServiceManager() = default;

void TpCloudServiceManager::services(ktDynArrayOf<TpCloudService*>& list) {
    list.clear();
    // Empty slots are skipped, so list positions are not slot numbers: with only slot 1 filled,
    // the list holds one entry while `cloudService` answers null.
    for (const std::unique_ptr<TpCloudService>& slot : slots_)
        if (slot)
            list.pushBack(slot.get());
}

TpCloudService* TpCloudServiceManager::cloudService() {
    return slots_[0].get();
}

TpCloudServiceManager* TpCloudServiceManager::current() {
    return installedCloudServiceManager ? installedCloudServiceManager
                                        : TpWinCloudServiceManager::instance();
}

void TpCloudServiceManager::install(TpCloudServiceManager* manager) {
    installedCloudServiceManager = manager;
}
