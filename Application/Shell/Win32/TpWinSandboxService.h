#pragma once

#include "Application/Shell/TpSandboxService.h"

/// The sandbox service of this platform, which never confines the program:
/// `isSandboxed` and `beginSandboxAccess` answer false, and the sandbox
/// folder is the file-system manager's temporary folder. Made on first use,
/// lives until exit. Threads: any.
class TpWinSandboxService : public TpSandboxService {
public:
    static TpWinSandboxService* instance();
    ~TpWinSandboxService() override;

    bool isSandboxed() const override;
    bool beginSandboxAccess() const override;
    ktString::IString sandboxFolder() const override;

private:
    TpWinSandboxService() = default;
};
