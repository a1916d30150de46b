#include "Components/Base/OS/ktLog.h"

#include "Components/Base/Utility/ktTreeMap.h"

#include <cstring>
#include <string>

namespace {

struct ChannelLess {
    bool operator()(const std::string& a, const std::string& b) const { return a < b; }
};

// The names are copied: a caller may name a channel with a text it frees.
using ChannelMap = ktTreeMapOf<std::string, bool, ChannelLess>;

bool loggingEnabled = false;
ktLogWriter* currentWriter = nullptr;

ChannelMap& channels() {
    static ChannelMap map;
    return map;
}

// The registry exists from static initialisation on, so that channels
// enabled by static objects of other files are kept.
ChannelMap& registryBuiltEarly = channels();

} // namespace

void setConsoleLogWriter(ktLogWriter* writer) {
    currentWriter = writer;
}

namespace ktLog {

void enableLogging() {
    loggingEnabled = true;
}

void disableLogging() {
    loggingEnabled = false;
}

bool isLoggingEnabled() {
    return loggingEnabled;
}

void enableChannel(const char* name) {
    if (name)
        channels()[name] = true;
}

void disableChannel(const char* name) {
    if (name)
        channels()[name] = false;
}

bool isChannelEnabled(const char* name) {
    if (!name)
        return false;
    ChannelMap& map = channels();
    ChannelMap::iterator found = map.find(name);
    return found != map.end() && found.value();
}

void log(const char* channel, const char* format, ...) {
    if (!loggingEnabled || !currentWriter || !isChannelEnabled(channel))
        return;
    va_list arguments;
    va_start(arguments, format);
    currentWriter->write(channel, format, arguments);
    va_end(arguments);
}

void logW(const char* channel, const char16_t* format, ...) {
    if (!loggingEnabled || !currentWriter || !isChannelEnabled(channel))
        return;
    va_list arguments;
    va_start(arguments, format);
    currentWriter->writeW(channel, format, arguments);
    va_end(arguments);
}

} // namespace ktLog
