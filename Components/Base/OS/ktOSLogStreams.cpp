/*
 * Writes formatted log text to files or to standard output. LogStreams owns a set of LogStream
 * objects that the process shares through logStreams(); its print functions choose streams, and
 * those that take a level drop messages above the stream's own. What remains goes to vprint, which
 * adds the indentation and writes. A stream must be open before text or a new indentation takes
 * effect.
 */
#include "Components/Base/OS/ktOSLogStreams.h"

#include "Components/Base/OS/ktOSStopwatch.h"

#include <cstring>

using ktString::CString;

namespace ktOS {

LogStream::~LogStream() {
    close();
}

bool LogStream::open(const ktString::IString& name, bool append) {
    atLineStart_ = true;
    close();
    if (name == ktString::IString(u"-")) {
        file_ = stdout;
        // stdout is borrowed: close forgets it without calling fclose, so the program can go on
        // using it.
        ownsFile_ = false;
    } else {
        file_ = std::fopen(name.asUTF8(), append ? "ae" : "we");
        ownsFile_ = file_ != nullptr;
    }
    return file_ != nullptr;
}

void LogStream::close() {
    if (file_ && ownsFile_)
        std::fclose(file_);
    file_ = nullptr;
    ownsFile_ = false;
}

void LogStream::print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vprint(format, arguments);
    va_end(arguments);
}

void LogStream::print(int level, const char* format, ...) {
    // The level is an upper limit: with level_ at 2, messages of level 2 pass and those of 3 are
    // dropped.
    if (level > level_)
        return;
    va_list arguments;
    va_start(arguments, format);
    vprint(format, arguments);
    va_end(arguments);
}

void LogStream::vprint(const char* format, va_list arguments) {
    if (!file_ || !format)
        return;
    CString indented;
    const std::size_t n = std::strlen(format);
    if (indent_ <= 0) {
        // Tracked without indentation too, so that an indent set in mid-line waits for the next
        // line.
        if (n > 0)
            atLineStart_ = format[n - 1] == '\n';
        indented = format;
    } else {
        // The indentation goes before the lines of the format, not before
        // line feeds that the arguments bring.
        std::size_t lineStart = 0;
        // Each complete line of the format is copied with its line feed, after the indentation if
        // it begins a line. With an indent of 4, "a\nb" gets four spaces before a and before b and
        // leaves atLineStart_ false, so a following "c\n" continues that line unindented.
        for (std::size_t i = 0; i < n; ++i) {
            if (format[i] != '\n')
                continue;
            if (atLineStart_)
                indented.append(indentText_);
            indented.append(CString(format + lineStart, static_cast<uint32_t>(i + 1 - lineStart)));
            atLineStart_ = true;
            lineStart = i + 1;
        }
        if (lineStart < n) {
            if (atLineStart_)
                indented.append(indentText_);
            indented.append(CString(format + lineStart, static_cast<uint32_t>(n - lineStart)));
            atLineStart_ = false;
        }
    }
    CString text;
    if (text.vformat(indented.asChar(), arguments) != CString::npos)
        std::fwrite(text.asChar(), 1, text.length(), file_);
    if (!buffered_)
        std::fflush(file_);
}

int LogStream::setIndent(int count) {
    const int previous = indent_;
    if (!file_)
        return previous;
    if (count < 0)
        count = 0;
    indent_ = count;
    // Spaces hold no percent sign, so vprint can put this text into a format and the arguments
    // still match.
    indentText_ = CString(static_cast<uint32_t>(count), ' ');
    return previous;
}

LogStreams::LogStreams() {
    for (LogStream*& stream : streams_)
        stream = new LogStream;
}

LogStreams::~LogStreams() {
    for (LogStream* stream : streams_)
        delete stream;
}

LogStreams& logStreams() {
    static LogStreams streams;
    return streams;
}

namespace {

// Built before the program runs, so that dumps made from static objects'
// destructors still find the streams.
LogStreams& builtEarly = logStreams();

} // namespace

void LogStreams::print(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    stream(0).vprint(format, arguments);
    va_end(arguments);
}

void LogStreams::print(int level, const char* format, ...) {
    if (level > stream(0).level())
        return;
    va_list arguments;
    va_start(arguments, format);
    stream(0).vprint(format, arguments);
    va_end(arguments);
}

void LogStreams::printBoth(const char* format, ...) {
    for (int i = 0; i < 2; ++i) {
        // vprint uses up the argument list, so each stream needs a fresh start.
        va_list arguments;
        va_start(arguments, format);
        stream(i).vprint(format, arguments);
        va_end(arguments);
    }
}

void LogStreams::printBoth(int level, const char* format, ...) {
    for (int i = 0; i < 2; ++i) {
        if (level > stream(i).level())
            continue;
        va_list arguments;
        va_start(arguments, format);
        stream(i).vprint(format, arguments);
        va_end(arguments);
    }
}

void LogStreams::printTo(int index, int level, const char* format, ...) {
    if (level > stream(index).level())
        return;
    va_list arguments;
    va_start(arguments, format);
    stream(index).vprint(format, arguments);
    va_end(arguments);
}

void LogStreams::setLevel(int level) {
    for (LogStream* stream : streams_)
        if (stream->isOpen())
            stream->setLevel(level);
}

void LogStreams::printTimestamp() {
    const CString now = timeText(currentTime());
    print("Timestamp: %s", now.asChar());
}

ScopedIndent::ScopedIndent(int level) {
    LogStream& stream = logStreams().stream(0);
    if (stream.level() >= level) {
        stream.increaseIndent();
        // Remembered because the stream's level may change before the destructor runs; only an
        // indentation that was added is taken back.
        indented_ = true;
    }
}

ScopedIndent::~ScopedIndent() {
    if (indented_) {
        LogStream& stream = logStreams().stream(0);
        // The 4 must match the step of increaseIndent, or the indentation would drift with each
        // scope.
        stream.setIndent(stream.currentIndent() - 4);
    }
}

const char* pluralSuffix(int count) {
    return count == 1 ? "" : "s";
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

const char* durationText(double seconds) {
    // The next call overwrites this one buffer, so the text must be used or copied before then.
    static char text[64];
    text[0] = '\0';
    if (!logStreams().isOpen())
        return text;
    if (seconds < 60.0) {
        std::snprintf(text, sizeof text, "%.3f seconds", seconds);
    } else {
        // Fractions are cut and hours are not split off: 125.7 gives "02:05 minutes" and 3725
        // gives "62:05 minutes".
        const int whole = static_cast<int>(seconds);
        std::snprintf(text, sizeof text, "%02d:%02d minutes", whole / 60, whole % 60);
    }
    return text;
}

} // namespace ktOS
