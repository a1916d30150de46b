/*
 * Answers requests for cloud services with nothing: the caller's list is emptied and the single
 * service is null.
 */
#include "Application/Shell/Win32/TpWinCloudServiceManager.h"

TpCloudServiceManager* TpWinCloudServiceManager::instance() {
    static TpWinCloudServiceManager manager;
    return &manager;
}

void TpWinCloudServiceManager::services(ktDynArrayOf<TpCloudService*>& list) {
    list.clear();
}

TpCloudService* TpWinCloudServiceManager::cloudService() {
    return nullptr;
}
