/*
 * Filters pen-ink messages by level, turns each one that passes into a single text line, and sends
 * it to a debug channel and then to a file. One process-wide state holds the threshold, path, size
 * limit, clock and restart flag. The functions that read or set it lock it, and log keeps that
 * lock from the level check until the file is closed, so lines do not interleave and settings
 * cannot change midway. The lock is not recursive, so nothing that runs under it may call back
 * into these functions.
 */
#include "Application/InkDocuments/EposLog.h"

#include "Components/Base/OS/ktDebugOutput.h"
#include "Components/Platform/Base/Base.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace Epos {

namespace {

constexpr int64_t kEposDefaultMaxLogSize = 10485760;

struct EposLogState {
    std::mutex lock;
    int32_t threshold = WARNING;
    int64_t maxSize = kEposDefaultMaxLogSize;
    std::string fileName;
    bool truncateNext = false;
    int64_t (*now)() = nullptr;
};

EposLogState& eposLogState() {
    static EposLogState* state = new EposLogState; // lines may come from exit handlers
    return *state;
}

// Only an absolute XDG_STATE_HOME counts; a relative or unset one falls through to HOME, and an
// empty HOME to the temporary folder. With HOME=/home/u the folder is /home/u/.local/state.
std::string eposDefaultLogFile() {
    std::string folder;
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') {
        folder = state;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        folder = std::string(home) + "/.local/state";
    } else {
        folder = (std::filesystem::temp_directory_path()).string();
    }
    return folder + "/Verniq/Quillmere Nuvex Edition/epos.log";
}

// Indexed by level, so the order must match the LogLevel values.
const char* const kEposLevelNames[] = {"SEVERE", "WARNING", "INFO", "FINE", "FINER", "FINEST"};

} // namespace

ktDebugTools::ktDebugOutput& logDebugChannel() {
    static ktDebugTools::ktDebugOutput* channel = new ktDebugTools::ktDebugOutput("Epos", "stderr");
    return *channel;
}

const char* logLevelName(int32_t level) {
    return level >= SEVERE && level <= FINEST ? kEposLevelNames[level] : "";
}

int32_t logLevelFromName(const char* name) {
    if (!name)
        return INFO;
    // INFO is not in the list because the fallthrough below already returns it.
    for (int32_t level : {SEVERE, WARNING, FINE, FINER, FINEST})
        if (std::strcmp(name, kEposLevelNames[level]) == 0)
            return level;
    return INFO;
}

int32_t getLogLevel() {
    EposLogState& s = eposLogState();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.threshold;
}

void setLogLevel(int32_t level) {
    EposLogState& s = eposLogState();
    std::lock_guard<std::mutex> hold(s.lock);
    s.threshold = level;
}

std::string logFileName() {
    EposLogState& s = eposLogState();
    std::lock_guard<std::mutex> hold(s.lock);
    // The path is worked out on first use and then kept. Setting an empty name makes the next use
    // work out the default again.
    if (s.fileName.empty())
        s.fileName = eposDefaultLogFile();
    return s.fileName;
}

void setLogFileName(const std::string& path) {
    EposLogState& s = eposLogState();
    std::lock_guard<std::mutex> hold(s.lock);
    s.fileName = path;
    // A restart left pending from the old file would open the new path with "wb" and erase what it
    // holds.
    s.truncateNext = false;
}

void setLogClock(int64_t (*now)()) {
    EposLogState& s = eposLogState();
    std::lock_guard<std::mutex> hold(s.lock);
    s.now = now;
}

void setLogMaxSize(int64_t bytes) {
    EposLogState& s = eposLogState();
    std::lock_guard<std::mutex> hold(s.lock);
    s.maxSize = bytes;
}

int32_t log(const char* className, const char* methodName, const char* message, int32_t level) {
    EposLogState& s = eposLogState();
    std::lock_guard<std::mutex> hold(s.lock);
    // Higher numbers are less severe: at threshold 1, INFO (2) stops here, before the clock or the
    // file is touched.
    if (level > s.threshold)
        return s.threshold;

    // A clock that was set runs with the lock held, so it must not log.
    const std::time_t seconds = s.now ? std::time_t(s.now()) : std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[255];
    const size_t stampLength = std::strftime(stamp, sizeof stamp, "[%Y.%m.%d %H:%M:%S]", &local);

    std::string line(stamp, stampLength);
    line += " [";
    line += std::to_string(GetCurrentThreadId());
    line += "] ";
    line += logLevelName(level);
    line += ' ';
    line += message ? message : "";
    line += '\t';
    line += className ? className : "";
    line += "::";
    line += methodName ? methodName : "";
    line += "()\n";

    ktDebugTools::ktDebugOutput& channel = logDebugChannel();
    // The line is passed as an argument to "%s", so percent signs in a message are not taken as
    // format directives.
    if (channel.isEnabled())
        channel.printUnindented("%s", line.c_str());

    if (s.fileName.empty())
        s.fileName = eposDefaultLogFile();
    const std::filesystem::path path(s.fileName);
    // With an error code, a folder that cannot be created does not throw; the open below then
    // fails and the line is left out of the file.
    std::error_code ignored;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ignored);
    std::FILE* file = std::fopen(s.fileName.c_str(), s.truncateNext ? "wb" : "ab");
    s.truncateNext = false;
    if (file) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fflush(file);
        // The line that crosses the limit stays whole: with a limit of 100, a line taking the file
        // from 90 to 130 bytes is kept, and the next one opens with "wb". The flag lives in memory
        // only, so a new process appends one line first.
        if (std::ftell(file) >= s.maxSize)
            s.truncateNext = true;
        std::fclose(file);
    }
    return s.threshold;
}

} // namespace Epos
