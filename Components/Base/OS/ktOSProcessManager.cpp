/*
 * Keeps the one process-wide manager; setInstance succeeds only before instance has made the
 * platform's own, and later calls leave the existing manager in place.
 */
#include "Components/Base/OS/ktOSProcessManager.h"

#include "Components/Base/OS/ktOSProcessManagerPrivate.h"

namespace ktOS {

namespace {

ProcessManager* current = nullptr;

} // namespace

ProcessManager::~ProcessManager() = default;

ProcessManager* ProcessManager::instance() {
    if (!current)
        current = createPlatformProcessManager();
    return current;
}

bool ProcessManager::setInstance(ProcessManager* manager) {
    if (current)
        return false;
    current = manager;
    return true;
}

} // namespace ktOS
