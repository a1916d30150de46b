#pragma once

#include "Components/Base/OS/ktOSProcessManager.h"

namespace ktOS {

/// The platform's manager, made by `ProcessManager::instance` on first use.
ProcessManagerImpl* createPlatformProcessManager();

} // namespace ktOS
