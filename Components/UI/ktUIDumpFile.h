#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktTreeMap.h"

#include <cstdint>

namespace ktUI {

/// The target of the toolkit's debugging dumps: a text file (or standard
/// output) whose lines are numbered from 1 and indented by level, with a
/// record of the line on which each entity was first written, so that an
/// entity reached twice is written in full only once.
///
/// Line format: "%05d: " with the line number, then the indent string, then
/// the text. The indent of level n is 2n characters with a "|" at every
/// multiple of 4 (level 3: "|   | ").
/// Threads: UI thread only.
class DumpFile {
public:
    DumpFile();
    ~DumpFile();
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;

    /// ">" writes to standard output (never closed here); any other path is
    /// created as a new text file. False when it cannot be opened. The line
    /// counter starts again at 1.
    bool open(const char* path);
    /// Closes the file unless it is standard output.
    void close();
    bool isOpen() const { return file_ != nullptr; }

    /// A rule of 48 hyphens, "ktUI dump file at: <local time>" and an empty
    /// line, at indent 0.
    void writeHeader();
    /// Writes one numbered, indented piece of text; a format holding a
    /// newline moves the line counter on by one.
    void print(int indent, const char* format, ...) __attribute__((format(printf, 3, 4)));

    /// -1 when the object was not yet written to this dump (the current line
    /// is then recorded for it), else the line it was first written on.
    int lineOf(const void* object);
    int currentLine() const { return line_; }

    /// The indent string of a level (the shared string, cut or extended).
    const char* indentString(int level);

    /// "0x" and the address as at least eight zero-padded hexadecimal
    /// digits, the form every dump uses for addresses.
    static ktString::CString addressText(const void* address);

private:
    void* file_ = nullptr;
    bool isStdout_ = false;
    int line_ = 1;
    ktString::CString indent_;
    ktTreeMapOf<const void*, int> lines_;
};

} // namespace ktUI
