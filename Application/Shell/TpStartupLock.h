#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// The lock that instances of the program take while they start, so that a
/// second instance started meanwhile waits until the first has built its
/// main window before it looks for one. It stands for a named mutex: an
/// exclusive `flock` on a file named after the mutex in the user's runtime
/// folder ($XDG_RUNTIME_DIR, else the user's private temporary folder). The
/// kernel drops the lock when the process ends, however it ends.
///
/// Ownership: one object per start, on the stack of the start-up sequence.
/// Threads: the UI thread.
class TpStartupLock {
public:
    /// The name of the program's start-up lock.
    static constexpr char16_t kName[] = u"Local\\com.tamro.TamroQuillmereAtlas.startup";

    /// What the wait reads and does between tries; tests replace both.
    struct Clock {
        uint64_t (*nowMs)() = nullptr;
        void (*pause)(uint32_t ms) = nullptr;
    };

    /// Opens (creating when missing) the lock file of the name; nothing is
    /// locked yet. `isOpen` tells whether that worked.
    explicit TpStartupLock(const ktString::IString& name = ktString::IString(kName));
    /// Releases the lock when held and closes the file.
    ~TpStartupLock();
    TpStartupLock(const TpStartupLock&) = delete;
    TpStartupLock& operator=(const TpStartupLock&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    bool isHeld() const { return held_; }

    /// Tries to take the lock for at most `timeoutMs` milliseconds; true
    /// when held. False at once when the file could not be opened.
    bool acquire(uint32_t timeoutMs);
    /// Releases the lock (nothing when not held); the file stays open.
    void release();
    /// Releases the lock and closes the file, as a timed-out start does.
    void close();

    /// The lock file of a name: the runtime folder and the name with every
    /// character other than letters, digits, '.', '-' and '_' made '_',
    /// followed by ".lock"; empty when no runtime folder is usable.
    static ktString::IString lockFilePath(const ktString::IString& name);

    /// Replaces the clock of every lock (null entries: the system's).
    static void setClockForTesting(const Clock& clock);

private:
    int fd_ = -1;
    bool held_ = false;
};
