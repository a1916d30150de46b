#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdarg>
#include <cstdio>

namespace ktOS {

/// One text output stream for diagnostic dumps, with a verbosity level and
/// automatic indentation of every line of its formats. A closed stream
/// swallows everything. Formats follow the framework's letters (%S a UTF-16
/// text, %s an 8-bit text).
/// Threads: the UI thread; no locking.
class LogStream {
public:
    LogStream() = default;
    ~LogStream();
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    /// "-" is the process's standard output (not owned); any other name is a
    /// file opened for appending or anew. Closes the stream first. True when
    /// a stream is open afterwards.
    bool open(const ktString::IString& name, bool append);
    /// Closes an owned file; the stream is closed in every case.
    void close();
    bool isOpen() const { return file_ != nullptr; }

    void print(const char* format, ...);
    /// Printed when level is at most the stream's level.
    void print(int level, const char* format, ...);
    void vprint(const char* format, va_list arguments);

    /// Does nothing but return the previous count when closed; otherwise a
    /// negative count becomes 0. Returns the previous count.
    int setIndent(int count);
    int increaseIndent() { return setIndent(indent_ + 4); }
    int decreaseIndent() { return setIndent(indent_ - 4); }
    int currentIndent() const { return indent_; }

    int level() const { return level_; }
    void setLevel(int level) { level_ = level; }

private:
    std::FILE* file_ = nullptr;
    int level_ = 0;
    int indent_ = 0;
    ktString::CString indentText_;
    bool ownsFile_ = false;
    bool buffered_ = false;
    bool atLineStart_ = true;
};

/// The process-wide set of four log streams, numbered 0 to 3. They start
/// closed; nothing in the program opens them, so dumps cost almost nothing
/// until one is opened.
class LogStreams {
public:
    LogStreams();
    ~LogStreams();
    LogStreams(const LogStreams&) = delete;
    LogStreams& operator=(const LogStreams&) = delete;

    LogStream& stream(int index) { return *streams_[index & 3]; }

    /// Stream 0.
    bool open(const ktString::IString& name, bool append) { return stream(0).open(name, append); }
    void close() { stream(0).close(); }
    bool isOpen() { return stream(0).isOpen(); }
    void print(const char* format, ...);
    void print(int level, const char* format, ...);
    /// Streams 0 and 1, in that order.
    void printBoth(const char* format, ...);
    void printBoth(int level, const char* format, ...);
    /// The level form on the given stream.
    void printTo(int stream, int level, const char* format, ...);

    /// Sets the level of every open stream.
    void setLevel(int level);
    /// The level of stream 0.
    int level() { return stream(0).level(); }
    /// "Timestamp: %s" with the C library's text of the current time.
    void printTimestamp();

private:
    LogStream* streams_[4];
};

LogStreams& logStreams();

/// Indents stream 0 by 4 for its lifetime when the stream's level is at
/// least the given level.
class ScopedIndent {
public:
    explicit ScopedIndent(int level);
    ~ScopedIndent();
    ScopedIndent(const ScopedIndent&) = delete;
    ScopedIndent& operator=(const ScopedIndent&) = delete;

private:
    bool indented_ = false;
};

/// "" for 1, "s" otherwise.
const char* pluralSuffix(int count);
/// "true" or "false".
const char* boolText(bool value);
/// "" when stream 0 is closed; else "%.3f seconds" below 60 seconds and
/// "%02d:%02d minutes" from 60 on. The text lives in one process-wide buffer
/// that the next call overwrites.
const char* durationText(double seconds);

} // namespace ktOS
