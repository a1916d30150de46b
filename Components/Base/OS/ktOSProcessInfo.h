#pragma once

#include "Components/Base/OS/ktOSSearchPath.h"
#include "Components/Base/OS/ktOSStopwatch.h"
#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Base/Utility/ktString.h"

namespace ktOS {

/// The running program's own name and folders, its plug-in folders, its
/// program search path and its uptime. Folders are computed once.
///
/// Lifetime: one per process, made on first use by `processInfo`.
/// Threads: first used on the main thread; no locking.
class ProcessInfo {
public:
    ProcessInfo();
    ProcessInfo(const ProcessInfo&) = delete;
    ProcessInfo& operator=(const ProcessInfo&) = delete;

    /// The name part of the program file.
    const ktString::IString& programName();
    /// The folder of the program file; empty when the name is.
    const ktString::IString& programDirectory();
    /// The folder of the module holding this code: the program's own, since
    /// the code is linked into the program.
    const ktString::IString& moduleDirectory();
    const ktString::IString& moduleParentDirectory();
    /// The folder above `moduleParentDirectory`; false when empty.
    bool moduleGrandparentDirectory(ktString::IString& out);
    /// Seconds since the record was made.
    double uptime() const { return uptime_.elapsed(); }
    /// The existing folders among module/plug-ins, program/plug-ins (when the
    /// two differ), parent/bin/plug-ins, parent/plug-ins and
    /// grandparent/bin/plug-ins, each at most once; the array is replaced.
    void pluginDirectories(ktIStringArray& out);

    /// The program search path, filled from "PATH" on first use.
    SearchPath& searchPath();
    /// The directory in which the name was found, or an empty text.
    ktString::IString findInSearchPath(const ktString::IString& name);
    void addToSearchPath(const ktString::IString& directory);
    void removeFromSearchPath(const ktString::IString& directory);

private:
    ktString::IString programName_;
    ktString::IString programDirectory_;
    ktString::IString moduleDirectory_;
    ktString::IString moduleParentDirectory_;
    ktString::IString moduleGrandparentDirectory_;
    ktString::IString programPath_;
    bool programPathRead_ = false;
    SearchPath searchPath_;
    Stopwatch uptime_;

    const ktString::IString& programPath();
};

ProcessInfo& processInfo();

/// One text per argument, decoded from the 8-bit pointers (system
/// encoding) when given, else copied from the UTF-16 pointers; the array is
/// replaced.
void argumentArray(int count, const char* const* narrow, const char16_t* const* wide,
                   ktIStringArray& out);

/// Records the module handle when reason is 1 (attach) and clears it when 0
/// (detach); answers true. Nothing calls it in the program, so the recorded
/// handle stays null.
bool recordModuleHandle(void* module, int reason, void* reserved);
/// The recorded module handle.
void* recordedModuleHandle();

/// The full path of the program file (empty when it cannot be read).
ktString::IString programFilePath();

} // namespace ktOS
