#pragma once

#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktUtilError.h"

#include <cstdint>

namespace ktOS {

/// A started process: its id (`kNoProcess` when none was made) and the
/// status of the start.
struct ProcessResult {
    static constexpr int64_t kNoProcess = -1;
    int64_t handle = kNoProcess;
    ktUtil::Error error;
    bool hasProcess() const { return handle != kNoProcess; }
};

/// The end of a process run to completion; `exitCode` is meaningful only
/// when `error` is success. A child ended by a signal reports 128 plus the
/// signal number.
struct ExitResult {
    int32_t exitCode = 0;
    ktUtil::Error error;
};

/// The program file that a command names, or the reason none was found.
struct ExecutableResult {
    ktString::IString path;
    ktUtil::Error error;
};

/// Starts child programs from an argument vector (element 0 names the
/// program, the others are its arguments; no shell is involved and nothing
/// is re-quoted). A child runs in a process group of its own, with the
/// parent's environment, in the given working directory (the parent's when
/// empty), and with the parent's standard streams unless
/// `setInheritStdHandles(false)` (then they are the null device).
///
/// Errors: code 2 "no executable specified"; code 3 "PATH environment
/// variable not set.", "PATH environment variable is empty." and "%S:
/// program not found."; code 1 "CreateProcess() failed: %S",
/// "WaitforSingleObject() failed: %S" and "GetExitCodeProcess() failed: %S"
/// with the system's text.
///
/// Lifetime: one process-wide manager, made on first use, never deleted.
/// Threads: calls must not overlap; the system calls it from the UI thread.
class ProcessManager {
public:
    /// The process-wide manager.
    static ProcessManager* instance();
    /// Installs another manager when none exists yet; answers whether it
    /// did.
    static bool setInstance(ProcessManager* manager);

    ProcessManager() = default;
    virtual ~ProcessManager();
    ProcessManager(const ProcessManager&) = delete;
    ProcessManager& operator=(const ProcessManager&) = delete;

    /// Starts the command and lets it run on by itself.
    virtual ktUtil::Error start(const ktIStringArray& command,
                                const Filename& workingDirectory) = 0;
    /// Starts the command and waits for it to end. When the wait is over,
    /// every process still in the child's process group (programs the child
    /// started and left running) is killed.
    virtual ExitResult run(const ktIStringArray& command, const Filename& workingDirectory) = 0;

    void setInheritStdHandles(bool inherit) { inheritStdHandles_ = inherit; }
    bool inheritsStdHandles() const { return inheritStdHandles_; }

protected:
    bool inheritStdHandles_ = true;
};

/// The platform implementation's interface.
class ProcessManagerImpl : public ProcessManager {
public:
    /// The program file of element 0: a name without a directory is looked
    /// for in each directory of "PATH" (':'-separated, empty pieces
    /// dropped), a name with a directory as it stands; in both cases the name
    /// itself and then the name followed by ".exe", and only an executable
    /// regular file counts. The current directory is not searched.
    virtual ExecutableResult findExecutable(const ktIStringArray& command) = 0;
    /// Finds the program and starts it.
    virtual ProcessResult spawn(const ktIStringArray& command,
                                const Filename& workingDirectory) = 0;
};

} // namespace ktOS
