/*
 * Supplies fixed answers for a program that runs unconfined: the access request repeats what
 * `isSandboxed` says, and the folder is asked of the file-system manager on each call.
 */
#include "Application/Shell/Win32/TpWinSandboxService.h"

#include "Components/Base/OS/ktFileSystemManager.h"

#include <memory>

TpWinSandboxService* TpWinSandboxService::instance() {
    static std::unique_ptr<TpWinSandboxService> service(new TpWinSandboxService);
    return service.get();
}

TpWinSandboxService::~TpWinSandboxService() = default;

bool TpWinSandboxService::isSandboxed() const {
    return false;
}

bool TpWinSandboxService::beginSandboxAccess() const {
    return isSandboxed();
}

ktString::IString TpWinSandboxService::sandboxFolder() const {
    return ktFileSystemManager::instance()->temporaryFolder();
}
