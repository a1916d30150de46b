#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdarg>
#include <cstdint>

namespace ktOS {
class File;
}

namespace ktDebugTools {

/// A named trace channel, created disabled.
class ktDebugTrace {
public:
    explicit ktDebugTrace(const ktString::IString& name);
    virtual ~ktDebugTrace();
    ktDebugTrace(const ktDebugTrace&) = delete;
    ktDebugTrace& operator=(const ktDebugTrace&) = delete;

    const ktString::IString& name() const { return name_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

private:
    ktString::IString name_;
    bool enabled_ = false;
};

/// A named trace channel that writes indented blocks of text to standard
/// output, standard error or a file of its own. Outputs are created
/// disabled and then do nothing at all: a file output touches its file only
/// once enabled, when its first text replaces whatever an earlier run left
/// there. A file is opened and closed around every write, so it is complete
/// on disk after each line.
///
/// Formats follow the framework's letters (%S a UTF-16 text, %s an 8-bit
/// text) and are formatted per call, with no length limit.
/// Threads: one thread at a time (the UI thread).
class ktDebugOutput : public ktDebugTrace {
public:
    /// An empty file name or "stdout" writes to standard output, "stderr" to
    /// standard error (exact, case-sensitive); any other text is the path of
    /// the output's own file.
    ktDebugOutput(const ktString::IString& name, const ktString::IString& fileName);
    /// The same with the name in the locale encoding and the file name in
    /// the system encoding.
    ktDebugOutput(const char* name, const char* fileName);
    ~ktDebugOutput() override;

    /// When enabled: the title line, then a line "{", and one more level of
    /// indentation.
    virtual void beginBlock(const ktString::IString& title);
    virtual void beginBlockf(const char* format, ...);
    virtual void beginBlockv(const char* format, va_list arguments);
    /// When enabled: one level less, then a line "}".
    virtual void endBlock();

    /// When enabled: the indentation, then the formatted text; returns the
    /// number of bytes of the text (0 when disabled or on failure).
    int print(const char* format, ...);
    void printUnindented(const char* format, ...);
    /// When enabled: the indentation, then the text in the locale encoding.
    void printText(const ktString::IString& text);
    void printTextUnindented(const ktString::IString& text);

    uint32_t depth() const { return depth_; }
    /// True when the output writes to standard output / standard error.
    bool writesToStandardOutput() const;
    bool writesToStandardError() const;

    /// The indentation of a depth: nothing at 0, 3 spaces a level up to 10,
    /// then "-N->" followed by 30 spaces, N being the depth minus 10.
    static ktString::CString indentation(uint32_t depth);

private:
    void writeRaw(const char* text, std::size_t length);
    void writeIndentation();
    int formatAndWrite(const char* format, va_list arguments);

    ktOS::File* file_;
    uint32_t depth_ = 0;
    bool fileStarted_ = false;
};

/// Calls `beginBlockv` on the output the pointer names.
void beginScopedBlock(ktDebugOutput** output, const char* format, ...);

/// Opens a block on the output the pointer names and closes it when the
/// scope ends.
class ScopedBlock {
public:
    ScopedBlock(ktDebugOutput** output, const char* format, ...);
    ~ScopedBlock();
    ScopedBlock(const ScopedBlock&) = delete;
    ScopedBlock& operator=(const ScopedBlock&) = delete;

private:
    ktDebugOutput** output_;
};

} // namespace ktDebugTools
