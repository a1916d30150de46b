/*
 * Keeps the crash client's counters and carries them from run to run as "key=value" lines. Reading
 * and formatting share the same five keys, so a key changed on one side must change on the other.
 * Reading uses the ordinary file class and growing strings, whereas saving uses a stack buffer, a
 * path converted beforehand and the platCrash calls, so that it can run in a faulting thread.
 */
#include "Components/Base/OS/ktCERSessionData.h"

#include "Components/Base/OS/ktOSFile.h"
#include "Components/Base/OS/ktOSFileStatus.h"
#include "Components/Platform/Crash/Crash.h"
#include "Components/Platform/Crash/CrashText.h"

#include <cstdlib>
#include <cstring>

using ktString::CString;
using ktString::IString;

namespace ktCER {

namespace {

constexpr int64_t kHundredNsPerSecond = 10000000;

// The value after "key=" at the start of a line, when it is a whole number.
bool parseCounter(const CString& text, const char* key, int64_t& value) {
    const uint32_t keyLength = static_cast<uint32_t>(std::strlen(key));
    uint32_t lineStart = 0;
    while (lineStart < text.length()) {
        uint32_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == CString::npos)
            lineEnd = text.length();
        const CString line = text.substr(lineStart, lineEnd - lineStart);
        // The comparison starts at the line's first character, so "UpTime" does not match inside
        // "CalUpTime=7", and the '=' test rejects longer keys that merely begin with this one.
        if (line.length() > keyLength && std::strncmp(line.asChar(), key, keyLength) == 0 &&
            line.charAt(keyLength) == '=') {
            const char* digits = line.asChar() + keyLength + 1;
            char* end = nullptr;
            const long long parsed = std::strtoll(digits, &end, 10);
            // A carriage return may follow the digits, so CRLF files are read too. A value such as
            // "12x" is passed over and the search goes on with the next line.
            if (end != digits && (*end == '\0' || *end == '\r')) {
                value = parsed;
                return true;
            }
        }
        lineStart = lineEnd + 1;
    }
    return false;
}

template <class T> void readCounter(const CString& text, const char* key, T& counter) {
    int64_t value = 0;
    if (parseCounter(text, key, value))
        counter = static_cast<T>(value);
}

} // namespace

CERSessionData& CERSessionData::instance() {
    static CERSessionData* data = new CERSessionData;
    return *data;
}

CERSessionData::~CERSessionData() {
    // The buffers come from calloc and so must go back through free, not delete.
    for (char* line : lines)
        std::free(line);
}

void CERSessionData::prepareLines() {
    if (lines.empty()) {
        for (int32_t i = 0; i < kLineCount; ++i)
            lines.pushBack(static_cast<char*>(std::calloc(kLineSize, 1)));
        return;
    }
    clearLines();
}

void CERSessionData::clearLines() {
    // An entry is null when its calloc failed.
    for (char* line : lines)
        if (line)
            std::memset(line, 0, kLineSize);
}

void CERSessionData::setCountersPath(const IString& path) {
    countersPath = path;
    // Converted now because saveCounters may run during a crash, when nothing may be allocated.
    nativeCountersPath_ = CString(path.asUTF8());
}

bool CERSessionData::readCounters() {
    if (countersPath.isEmpty())
        return false;
    ktOS::File file(countersPath);
    if (file.open(ktOS::OpenRead).isError())
        return false;
    CString text;
    char buffer[512];
    for (;;) {
        std::size_t count = 0;
        // The last piece comes with the end-of-file status.
        const bool more = !file.read(buffer, sizeof buffer, &count).isError();
        text.append(CString(buffer, static_cast<uint32_t>(count)));
        if (!more || count == 0)
            break;
    }
    (void)file.close();
    readCounter(text, "CrashCount", crashCount);
    readCounter(text, "SessionStartCount", sessionStartCount);
    readCounter(text, "CleanCloseCount", cleanCloseCount);
    readCounter(text, "UpTime", upTime);
    readCounter(text, "CalUpTime", calUpTime);
    return true;
}

// The text is at most 140 characters: 62 for the keys, 5 line feeds, three 32-bit numbers of up to
// 11 and two 64-bit ones of up to 20. The callers' 256-byte buffers hold that; a new counter must
// still fit.
void CERSessionData::formatCounters(PlatCrashText& text) const {
    text.add("CrashCount=").addDecimal(crashCount).add('\n');
    text.add("SessionStartCount=").addDecimal(sessionStartCount).add('\n');
    text.add("CleanCloseCount=").addDecimal(cleanCloseCount).add('\n');
    text.add("UpTime=").addDecimal(upTime).add('\n');
    text.add("CalUpTime=").addDecimal(calUpTime).add('\n');
}

CString CERSessionData::countersText() const {
    char buffer[256];
    PlatCrashText text(buffer, sizeof buffer);
    formatCounters(text);
    return CString(text.text());
}

bool CERSessionData::saveCounters() const {
    if (nativeCountersPath_.isEmpty())
        return false;
    char buffer[256];
    PlatCrashText text(buffer, sizeof buffer);
    formatCounters(text);
    const int fd = platCrashCreateFile(nativeCountersPath_.asChar());
    if (fd < 0)
        return false;
    const bool written = platCrashWrite(fd, text.text(), text.length());
    platCrashClose(fd);
    return written;
}

void CERSessionData::updateTimes() {
    int64_t processorTime = 0;
    int64_t now = 0;
    if (!platCrashProcessTimes(&processorTime, &now))
        return;
    // Measured from the process start, not from the last call, so a second call would add the same
    // time again. An elapsed 25000000 units adds 25000000 to calUpTime and makes sessionLength 2.
    const int64_t elapsed = now - processStart;
    upTime += processorTime;
    calUpTime += elapsed;
    sessionLength = elapsed / kHundredNsPerSecond;
}

} // namespace ktCER
