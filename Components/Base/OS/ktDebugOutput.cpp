/*
 * Writes indented trace text to a console stream or to a file. The print and block methods check
 * the enabled flag, format or convert their text and pass the bytes to writeRaw, which alone picks
 * the destination. The nesting depth rises after an opening brace and falls before the closing
 * one, so both braces of a block get the same indentation. Begin and end calls must therefore be
 * paired, which ScopedBlock does through its destructor.
 */
#include "Components/Base/OS/ktDebugOutput.h"

#include "Components/Base/OS/ktOSFile.h"
#include "Components/Base/OS/ktOSFileFactory.h"
#include "Components/Base/OS/ktOSFilename.h"

#include <cstdio>
#include <cstring>

using ktString::CString;
using ktString::IString;

namespace ktDebugTools {

namespace {

// The length must stay kSpacesPerLevel times kLevels, because indentation returns tails of this
// literal.
constexpr const char* kSpaces = "                              "; // 30
constexpr uint32_t kSpacesPerLevel = 3;
constexpr uint32_t kLevels = 10;

// The two stand-ins for the standard streams, recognised by their address;
// never opened.
ktOS::File* standardOutputFile() {
    // A function-local static keeps one address for the whole process, which the comparisons
    // against file_ rely on.
    static ktOS::File file(static_cast<ktOS::FileTransport*>(nullptr));
    return &file;
}

ktOS::File* standardErrorFile() {
    static ktOS::File file(static_cast<ktOS::FileTransport*>(nullptr));
    return &file;
}

ktOS::File* targetFor(const IString& fileName) {
    if (fileName.isEmpty() || fileName == IString(u"stdout"))
        return standardOutputFile();
    if (fileName == IString(u"stderr"))
        return standardErrorFile();
    ktOS::File* file = ktOS::FileFactory::instance()->createFile(fileName);
    // A file that cannot be created falls back to standard output, so file_ is never null and the
    // other methods use it untested.
    return file ? file : standardOutputFile();
}

} // namespace

ktDebugTrace::ktDebugTrace(const IString& name) : name_(name) {}

ktDebugTrace::~ktDebugTrace() = default;

ktDebugOutput::ktDebugOutput(const IString& name, const IString& fileName)
    : ktDebugTrace(name), file_(targetFor(fileName)) {}

ktDebugOutput::ktDebugOutput(const char* name, const char* fileName)
    : ktDebugOutput(IString(name, ktString::Locale), IString(fileName, ktOS::kSystemEncoding)) {}

ktDebugOutput::~ktDebugOutput() {
    if (file_ != standardOutputFile() && file_ != standardErrorFile()) {
        if (file_->isOpen())
            (void)file_->close();
        delete file_;
    }
}

bool ktDebugOutput::writesToStandardOutput() const {
    return file_ == standardOutputFile();
}

bool ktDebugOutput::writesToStandardError() const {
    return file_ == standardErrorFile();
}

CString ktDebugOutput::indentation(uint32_t depth) {
    if (depth == 0)
        return CString();
    // Skips the leading spaces that are not needed: depth 2 starts at (10 - 2) * 3 = 24 of 30 and
    // so leaves 6 spaces.
    if (depth <= kLevels)
        return CString(kSpaces + (kLevels - depth) * kSpacesPerLevel);
    CString text;
    // Deeper levels keep a fixed width of spaces and show the excess as a number: depth 12 gives
    // "-2->" and 30 spaces.
    text.format("-%u->%s", depth - kLevels, kSpaces);
    return text;
}

void ktDebugOutput::writeRaw(const char* text, std::size_t length) {
    if (file_ == standardOutputFile()) {
        std::fwrite(text, 1, length, stdout);
        return;
    }
    if (file_ == standardErrorFile()) {
        std::fwrite(text, 1, length, stderr);
        return;
    }
    // The first text of a run replaces what an earlier run left in the file.
    if (!fileStarted_) {
        (void)file_->remove(ktOS::RemovePlain);
        // Set whether or not the removal succeeded, so that later writes append and do not erase
        // this run's own text.
        fileStarted_ = true;
    }
    // Append mode keeps what this run wrote before; when the file cannot be opened, the text is
    // dropped.
    if (file_->open(ktOS::OpenAppend).isError())
        return;
    (void)file_->write(text, length, nullptr);
    (void)file_->close();
}

void ktDebugOutput::writeIndentation() {
    const CString indent = indentation(depth_);
    if (!indent.isEmpty())
        writeRaw(indent.asChar(), indent.length());
}

int ktDebugOutput::formatAndWrite(const char* format, va_list arguments) {
    try {
        CString text;
        if (!format || text.vformat(format, arguments) == CString::npos)
            return 0;
        writeRaw(text.asChar(), text.length());
        return static_cast<int>(text.length());
    } catch (...) {
        // An exception thrown while formatting or writing ends here and is reported as zero bytes.
        return 0;
    }
}

int ktDebugOutput::print(const char* format, ...) {
    if (!isEnabled())
        return 0;
    writeIndentation();
    va_list arguments;
    va_start(arguments, format);
    const int written = formatAndWrite(format, arguments);
    va_end(arguments);
    return written;
}

void ktDebugOutput::printUnindented(const char* format, ...) {
    if (!isEnabled())
        return;
    va_list arguments;
    va_start(arguments, format);
    (void)formatAndWrite(format, arguments);
    va_end(arguments);
}

void ktDebugOutput::printText(const IString& text) {
    if (!isEnabled())
        return;
    writeIndentation();
    printTextUnindented(text);
}

void ktDebugOutput::printTextUnindented(const IString& text) {
    if (!isEnabled())
        return;
    const char* bytes = text.asChar(ktString::Locale);
    writeRaw(bytes, std::strlen(bytes));
}

void ktDebugOutput::beginBlock(const IString& title) {
    if (!isEnabled())
        return;
    writeIndentation();
    printTextUnindented(title);
    writeRaw("\n", 1);
    writeIndentation();
    writeRaw("{\n", 2);
    ++depth_;
}

void ktDebugOutput::beginBlockf(const char* format, ...) {
    if (!isEnabled())
        return;
    va_list arguments;
    va_start(arguments, format);
    // The call is virtual, so a class that overrides beginBlockv changes this method as well.
    beginBlockv(format, arguments);
    va_end(arguments);
}

void ktDebugOutput::beginBlockv(const char* format, va_list arguments) {
    if (!isEnabled())
        return;
    writeIndentation();
    (void)formatAndWrite(format, arguments);
    // Runs even when formatting failed: the title line is then empty, but the brace and the deeper
    // level still match the later endBlock.
    writeRaw("\n", 1);
    writeIndentation();
    writeRaw("{\n", 2);
    ++depth_;
}

void ktDebugOutput::endBlock() {
    if (!isEnabled())
        return;
    // Blocks begun while disabled did not raise the depth, so an end can arrive at 0; an unsigned
    // decrement would then wrap to a huge depth.
    if (depth_ > 0)
        --depth_;
    writeIndentation();
    writeRaw("}\n", 2);
}

void beginScopedBlock(ktDebugOutput** output, const char* format, ...) {
    if (!output || !*output)
        return;
    va_list arguments;
    va_start(arguments, format);
    (*output)->beginBlockv(format, arguments);
    va_end(arguments);
}

// Keeps the address of the caller's pointer, not the output itself. The destructor reads that
// pointer again, so it must outlive the scope, and setting it to null in between skips the closing
// brace.
ScopedBlock::ScopedBlock(ktDebugOutput** output, const char* format, ...) : output_(output) {
    if (!output_ || !*output_)
        return;
    va_list arguments;
    va_start(arguments, format);
    (*output_)->beginBlockv(format, arguments);
    va_end(arguments);
}

ScopedBlock::~ScopedBlock() {
    if (output_ && *output_)
        (*output_)->endBlock();
}

} // namespace ktDebugTools
