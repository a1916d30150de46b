#include "Application/Shell/TpCloudServiceManager.h"

#include "Application/Shell/TpCloudService.h"

TpCloudServiceManager::TpCloudServiceManager() = default;

TpCloudServiceManager::~TpCloudServiceManager() = default;

void TpCloudServiceManager::services(ktDynArrayOf<TpCloudService*>& list) {
    list.clear();
    for (const std::unique_ptr<TpCloudService>& slot : slots_)
        if (slot)
            list.pushBack(slot.get());
}

TpCloudService* TpCloudServiceManager::cloudService() {
    return slots_[0].get();
}
