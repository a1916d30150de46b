#pragma once

#include <cstdint>
#include <string>

namespace ktDebugTools {
class ktDebugOutput;
}

/// The pen-ink log: one line per message, written when the message's level
/// is at most the threshold (1 at start: SEVERE and WARNING). A line holds
/// the local time "[%Y.%m.%d %H:%M:%S]", the thread id in brackets, the
/// level name, the message, then a tab and "Class::method()". The file is
/// "epos.log" in the user's log folder ($XDG_STATE_HOME, else
/// ~/.local/state, then "Verniq/Quillmere Nuvex Edition"); a line that
/// leaves it at 10 MiB or more makes the next line start it anew. Every
/// written line also goes to the "Epos" debug channel (off unless enabled).
/// Threads: any thread; the file is opened, appended to and closed under
/// one process-wide lock.
namespace Epos {

enum LogLevel : int32_t {
    SEVERE = 0,
    WARNING = 1,
    INFO = 2,
    FINE = 3,
    FINER = 4,
    FINEST = 5,
};

/// Writes the line when level <= threshold; returns the threshold.
int32_t log(const char* className, const char* methodName, const char* message, int32_t level);

/// "SEVERE" ... "FINEST"; the empty text for any other level.
const char* logLevelName(int32_t level);
/// The level of "SEVERE", "WARNING", "FINE", "FINER", "FINEST" (exact
/// spelling); INFO for "INFO" and every other text.
int32_t logLevelFromName(const char* name);

int32_t getLogLevel();
void setLogLevel(int32_t level);

/// The log file's path; setting it (tests, another folder) also clears a
/// pending restart of the file.
std::string logFileName();
void setLogFileName(const std::string& path);
/// The clock of the time stamps, in seconds since the epoch; null restores
/// the system clock.
void setLogClock(int64_t (*now)());
/// Lines at or past this many bytes end the file (10485760 unless set).
void setLogMaxSize(int64_t bytes);

/// The debug channel every written line is copied to.
ktDebugTools::ktDebugOutput& logDebugChannel();

} // namespace Epos
