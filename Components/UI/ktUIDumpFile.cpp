/*
 * Writes numbered, indented lines to a stdio stream and remembers where each object first
 * appeared. A successful open resets the counter and the record, so line numbers refer to the
 * current dump. A caller asks lineOf before it prints an object, because the answer for a new
 * object records the line about to be written.
 */
#include "Components/UI/ktUIDumpFile.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace ktUI {

namespace {

FILE* dumpStream(void* file) {
    return static_cast<FILE*>(file);
}

} // namespace

DumpFile::DumpFile() = default;

DumpFile::~DumpFile() {
    close();
}

bool DumpFile::open(const char* path) {
    close();
    if (!path)
        return false;
    if (std::strcmp(path, ">") == 0) {
        file_ = stdout;
        isStdout_ = true;
    } else {
        file_ = std::fopen(path, "w");
        isStdout_ = false;
    }
    line_ = 1;
    lines_.clear();
    return file_ != nullptr;
}

void DumpFile::close() {
    // Standard output belongs to the process, so it is flushed and stays usable.
    if (file_ && !isStdout_)
        std::fclose(dumpStream(file_));
    else if (file_)
        std::fflush(dumpStream(file_));
    file_ = nullptr;
    isStdout_ = false;
}

void DumpFile::writeHeader() {
    print(0, "------------------------------------------------\n");
    const std::time_t now = std::time(nullptr);
    char when[64] = "";
    // ctime's form without its newline, from the reentrant variant.
    if (ctime_r(&now, when)) {
        const size_t n = std::strlen(when);
        if (n > 0 && when[n - 1] == '\n')
            when[n - 1] = '\0';
    }
    print(0, "ktUI dump file at: %s\n", when);
    print(0, "\n");
}

void DumpFile::print(int indent, const char* format, ...) {
    if (!file_ || !format)
        return;
    FILE* out = dumpStream(file_);
    std::fprintf(out, "%05d: %s", line_, indentString(indent));
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
    // A newline has to be in the format itself to count; one inside a %s argument does not advance
    // the number.
    if (std::strchr(format, '\n'))
        ++line_;
}

int DumpFile::lineOf(const void* object) {
    auto it = lines_.find(object);
    if (it != lines_.end())
        return it.value();
    lines_.insert(object, line_);
    return -1;
}

const char* DumpFile::indentString(int level) {
    const uint32_t want = level > 0 ? static_cast<uint32_t>(level) * 2 : 0;
    // One string serves all levels, so a returned pointer holds only until the next call. Going
    // from level 1 to 3 adds positions 2 to 5, and position 4 gets the bar.
    if (indent_.length() > want) {
        indent_.erase(want);
    } else {
        for (uint32_t i = indent_.length(); i < want; ++i)
            indent_.append(i % 4 == 0 ? '|' : ' ');
    }
    return indent_.asChar();
}

ktString::CString DumpFile::addressText(const void* address) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08" PRIxPTR, reinterpret_cast<uintptr_t>(address));
    return ktString::CString(text);
}

} // namespace ktUI
