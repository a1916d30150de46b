/*
 * Holds the manager pointer, null at first, and the do-nothing default for save notifications.
 */
#include "Components/Base/OS/ktFileSystemManager.h"

ktFileSystemManager* ktFileSystemManagerInstance = nullptr;

ktFileSystemManager::~ktFileSystemManager() = default;

bool ktFileSystemManager::noteFileSaved(const ktString::IString&) {
    return false;
}
