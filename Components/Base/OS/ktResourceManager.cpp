/*
 * Makes the single manager as a function-local static and keeps its address, so later `instance`
 * calls skip this function.
 */
#include "Components/Base/OS/ktResourceManager.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"

ktResourceManager* ktResourceManager::instance_ = nullptr;

ktResourceManager::~ktResourceManager() = default;

ktResourceManager* ktResourceManager::createInstance() {
    static ktWinResourceManager manager;
    instance_ = &manager;
    return instance_;
}
