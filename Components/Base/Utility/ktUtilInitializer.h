#pragma once

#include "Components/Base/Utility/ktUtilError.h"

#include <cstdint>

namespace ktUtil {

/// Base of objects that set up a framework service at start-up and take it
/// down at exit. Every initialiser registers itself in a process-wide list
/// when it is constructed (typically as a static object). `runAll` runs all
/// registered initialisers once, dependencies first, and `shutdownAll` takes
/// them down in the reverse order of running.
///
/// Ownership: the lists hold plain pointers; destroying an initialiser does
/// not unregister it, so the lists must not be walked after the objects they
/// name have gone.
/// Threads: construction, `runAll` and `shutdownAll` happen on the main
/// thread at start-up and exit; nothing is locked.
class Initializer {
public:
    Initializer();
    Initializer(const Initializer&) = delete;
    Initializer& operator=(const Initializer&) = delete;

    /// Sets the service up.
    virtual Error run() = 0;
    /// Takes the service down; does nothing by default.
    virtual void shutdown();
    virtual ~Initializer();

    /// Declares that `other` must run before this initialiser.
    void dependsOn(Initializer* other);

    /// How often the ordering walk of the last `runAll` reached this
    /// initialiser: once for itself plus once for every chain of
    /// dependencies that leads to it.
    int32_t visitCount() const { return visitCount_; }

    /// Runs every registered initialiser once, in descending order of
    /// `visitCount` (registration order among equal counts), and forgets the
    /// registrations. Every initialiser runs whatever the others return; the
    /// error of the last one that failed is the result. Success when none is
    /// registered.
    ///
    /// Dependencies that form a cycle are refused before anything runs: the
    /// result is code 1 with a message naming the cycle's length, nothing
    /// runs and the registrations are forgotten.
    static Error runAll();

    /// Calls `shutdown` on every initialiser that `runAll` ran, most recently
    /// run first, then forgets them.
    static void shutdownAll();

private:
    void registerSelf();

    int32_t visitCount_ = 0;
};

} // namespace ktUtil
