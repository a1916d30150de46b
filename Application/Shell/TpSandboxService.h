#pragma once

#include "Components/Base/Utility/ktString.h"

/// Maps file names into a sandbox folder for platforms that confine the
/// program. Callers use the sandbox folder only when `beginSandboxAccess`
/// answers true; on this platform the program is never confined, so files
/// are used where they are.
///
/// The one instance is `TpWinSandboxService::instance`.
/// Threads: any.
class TpSandboxService {
public:
    virtual ~TpSandboxService();
    TpSandboxService(const TpSandboxService&) = delete;
    TpSandboxService& operator=(const TpSandboxService&) = delete;

    virtual bool isSandboxed() const = 0;
    /// True when files must go through the sandbox folder.
    virtual bool beginSandboxAccess() const = 0;
    virtual ktString::IString sandboxFolder() const = 0;
    /// The sandbox folder, a separator and the file-name part of the path.
    virtual ktString::IString sandboxPath(const ktString::IString& path) const;

protected:
    TpSandboxService() = default;
};
