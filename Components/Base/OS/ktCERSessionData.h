#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class PlatCrashText;

namespace ktCER {

/// The counters of the crash-report client and the line buffers of its
/// stack log.
///
/// The counters file ("CERConfigure" in the data folder) holds five lines,
/// each ended by "\n": "CrashCount=%d", "SessionStartCount=%d",
/// "CleanCloseCount=%d", "UpTime=%lld", "CalUpTime=%lld". Times are in
/// 100-nanosecond units: `upTime` sums the processor time (kernel and user)
/// of every session, `calUpTime` their wall-clock time.
///
/// Everything the crash path calls (`clearLines`, `updateTimes`,
/// `saveCounters`) is signal-safe: no allocation, system calls only; the
/// buffers and the native path are made beforehand.
///
/// Lifetime: the process-wide record (`instance`) is made on first use and
/// never deleted.
/// Threads: the UI thread, and the faulting thread during a crash.
class CERSessionData {
public:
    static constexpr int32_t kLineCount = 255;
    static constexpr int32_t kLineSize = 255;

    static CERSessionData& instance();

    CERSessionData() = default;
    ~CERSessionData();
    CERSessionData(const CERSessionData&) = delete;
    CERSessionData& operator=(const CERSessionData&) = delete;

    /// 255 zero-filled buffers of 255 bytes from the C heap; made on the
    /// first call, cleared on later ones.
    void prepareLines();
    /// Clears the buffers made by `prepareLines` (signal-safe).
    void clearLines();

    /// Sets the counters file's path (empty: the counters are never saved).
    void setCountersPath(const ktString::IString& path);
    /// Reads the counters from the file, each by its key; keys that are
    /// missing or whose value is not a number keep their value. False when
    /// the file cannot be read.
    bool readCounters();
    /// Writes the file anew; false when there is no path or the file cannot
    /// be written (signal-safe).
    bool saveCounters() const;
    /// The counters file's text.
    ktString::CString countersText() const;

    /// Adds this session's processor and wall-clock time up to now to the
    /// totals and sets `sessionLength` (whole seconds since the process
    /// started). Nothing changes when the times cannot be read (signal-safe).
    /// Called once per session, when it ends.
    void updateTimes();

    ktDynArrayOf<char*> lines;
    ktString::IString countersPath;
    int32_t crashCount = 0;
    int32_t sessionStartCount = 0;
    int32_t cleanCloseCount = 0;
    int64_t sessionLength = 0;
    int64_t upTime = 0;
    int64_t calUpTime = 0;

    /// Wall-clock time at which the process started (100 ns units).
    int64_t processStart = 0;

private:
    void formatCounters(PlatCrashText& text) const;

    // The counters path in the system's encoding, for the crash path.
    ktString::CString nativeCountersPath_;
};

/// Adds one to a counter, wrapping at the end of its range.
inline void countOne(int32_t& counter) {
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
}

} // namespace ktCER
