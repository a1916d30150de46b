#pragma once

/// The process-wide trace log of diagnostic lines that matter only while
/// debugging (the window toolkit's event dumps and the ends of its native
/// objects). A line is written only when the log's level is at least the
/// level the line is printed at; the level starts at 0, so nothing is
/// written until someone raises it.
///
/// Lines go to standard error unless a sink is installed; tests install one
/// to read the lines.
/// Threads: UI thread only; the level and the sink are not locked.
class ktTraceLog {
public:
    /// Receives each written line, already formatted.
    using Sink = void (*)(const char* text, void* context);

    static ktTraceLog& instance();

    void setLevel(int level) { level_ = level; }
    int level() const { return level_; }

    /// Formats with the C library's printf rules and writes the text when
    /// level() >= level.
    void print(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    /// Installs the sink (null: standard error again).
    void setSink(Sink sink, void* context);

private:
    ktTraceLog() = default;

    int level_ = 0;
    Sink sink_ = nullptr;
    void* sinkContext_ = nullptr;
};
