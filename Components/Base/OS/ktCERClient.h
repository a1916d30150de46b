#pragma once

namespace ktCER {

class ICERInfo;

/// The function the application wants called last after a crash, in the
/// faulting thread (to offer saving the open work, say).
using AfterCrashFunction = void (*)();

/// The crash-report client: when the program crashes it writes a dump and
/// a log of the faulting stack, keeps counts of sessions, crashes and clean
/// exits across runs, and starts the report sender. This base does nothing;
/// `instance` gives the platform's client.
///
/// Start-up installs it before any window exists; exit shuts it down last.
/// Lifetime: the process-wide client is made on first use and never deleted.
/// Threads: `install`, `refreshInfo` and `shutdown` on the UI thread.
class CERClient {
public:
    /// The process-wide client (a `CERClientOSWin` unless another was set).
    static CERClient* instance();
    /// Makes another client the process-wide one when none exists yet;
    /// answers whether it did.
    static bool setInstance(CERClient* client);

    CERClient() = default;
    virtual ~CERClient();
    CERClient(const CERClient&) = delete;
    CERClient& operator=(const CERClient&) = delete;

    /// Keeps the configuration (not owned) and the after-crash function
    /// (may be null) and starts watching for crashes.
    virtual void install(ICERInfo* info, AfterCrashFunction afterCrash);
    /// Ends the session cleanly and stops watching.
    virtual void shutdown();
    /// Starts the report sender and waits for it.
    virtual void sendReport();
    /// Reads the configuration's answers again (after the interface
    /// language was chosen, for one).
    virtual void refreshInfo();
};

} // namespace ktCER
