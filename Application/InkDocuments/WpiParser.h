#pragma once

#include "Application/InkDocuments/EposSharedPtr.h"
#include "Application/InkDocuments/EposWpiDocument.h"

#include <atomic>
#include <fstream>
#include <string>

namespace Epos {

/// Reads a WPI pen recording into a new `WpiDocument`: coordinates become
/// points with the running pressure, tilt and time; a pen-down after a
/// pen-up starts a stroke, a status with bit 7 a layer. Unknown packets are
/// skipped by their length; a packet cut short by the end of the file is
/// dropped. Every failure is one SEVERE log line and a false result, the
/// document keeping what was read before it (unloaded).
/// Threads: one thread parses; `close` may come from another.
class WpiParser {
public:
    /// Parses the file at once.
    explicit WpiParser(const char* utf8Path);
    /// Keeps the path; `parse` reads it.
    explicit WpiParser(const char16_t* path);
    WpiParser(const WpiParser&) = delete;
    WpiParser& operator=(const WpiParser&) = delete;

    /// Parses the stored path; the document's `loaded` flag.
    bool parse();
    bool parse(const char* utf8Path);
    /// Stops a running parse (which then counts as done, and closes its
    /// file at its next check) and every later one.
    void close();

    SharedPtr<WpiDocument> document() const { return document_; }

private:
    std::string path_;
    PressureData pressure_;
    TiltData tilt_;
    TimestampData time_;
    SharedPtr<WpiDocument> document_;
    std::ifstream stream_;
    std::atomic<bool> closed_{false};
};

} // namespace Epos
