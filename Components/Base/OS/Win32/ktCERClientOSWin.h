#pragma once

#include "Components/Base/OS/ktCERClient.h"
#include "Components/Platform/Crash/Crash.h"

namespace ktCER {

/// The crash-report client of this platform.
///
/// `install` reads the counters file, counts one more session start, takes
/// a copy of every answer of the configuration (in the system's encoding,
/// with the report sender's service address from the settings store) and
/// sets the process's unhandled-exception filter. A crash then runs, in the
/// faulting thread and without allocating:
/// 1. the dump "CERDmp.dmp" in the data folder;
/// 2. "Application crashed", the times and one more crash into the counters
///    file "CERConfigure";
/// 3. the log "CERLog.log": the configuration's header line, then one line
///    per frame of the faulting stack (at most 255, each at most 254
///    characters), every line ended by "\r\n";
/// 4. unless reporting is off, the report (`sendReport`);
/// 5. the earlier filter back in force, and the after-crash function;
/// and the process then ends by the signal that crashed it.
///
/// `sendReport` starts the sender `Trellim` from the program folder (the
/// file "Trellim", else "Trellim.exe") in the sample-description folder,
/// from an argument vector, never through a shell:
///
///   /APPXML <ProductInformation name="..." build_version="..."
///           registry_version="..." registry_localeID="%d" uptime="%lld"
///           session_start_count="%d" session_clean_close_count="%d"
///           current_session_length="%lld"  />
///   /APPLOCALEID %d  /DMP <data folder>/CERDmp.dmp  /UPITOKEN <path>
///   /APPICON <program path>  /APPICONID %d
///   /SAMPLEDESCALTPATH <sample-description folder>exampleDesc.htm
///   /CADSETTINGSPATH <settings key>  /SERVER <address>
///   /CALUPTIME %lld  /COUNT %d
///
/// each switch and each value one argument (the element is one argument,
/// its attribute values XML-escaped). It waits for the sender without a time
/// limit and then deletes the dump and the log; a sender that cannot be
/// started leaves them. Progress goes to standard output.
///
/// The service address is the string value "Server" under the settings key
/// (the user's value over the machine's), else `kDefaultServer`.
///
/// Threads: `install`, `refreshInfo`, `shutdown` on the UI thread; the crash
/// path in the faulting thread.
class CERClientOSWin : public CERClient {
public:
    /// The crash-report service address used when the settings name none.
    static constexpr const char* kDefaultServer = "https://cer.verniq.com/submit";

    CERClientOSWin();
    ~CERClientOSWin() override;

    void install(ICERInfo* info, AfterCrashFunction afterCrash) override;
    void shutdown() override;
    void sendReport() override;
    void refreshInfo() override;

    bool isInstalled() const { return installed_; }

private:
    struct Configuration;

    static LONG filter(EXCEPTION_POINTERS* exception);
    LONG onCrash(EXCEPTION_POINTERS* exception);
    void writeLog();

    ICERInfo* info = nullptr;
    AfterCrashFunction afterCrash = nullptr;
    EXCEPTION_POINTERS* exceptionPointers = nullptr;
    LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;

    Configuration* configuration_;
    bool installed_ = false;
};

} // namespace ktCER
