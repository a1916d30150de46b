#pragma once

#include "Components/Base/Utility/ktDList.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktAtomicFile.h"

#include <cstdint>
#include <cstdio>

namespace ktXML {

/// The streaming writer of every XML file of the system. The caller opens a
/// file, writes the declaration, then starts elements, adds attributes to
/// the element just started, writes text elements and ends elements. The
/// writer indents by two spaces per level, closes empty elements with "/>",
/// escapes & " < > in values and texts as character references, encodes all
/// text as UTF-8 without a byte-order mark, and ends every line with a
/// carriage return and a line feed (every line feed it writes, including
/// those inside texts, goes out as CR LF). It never builds a document in
/// memory and never reads back.
///
/// Every file it writes is well-formed XML 1.0: a character that XML 1.0
/// cannot hold (a control character other than tab, line feed and carriage
/// return, U+FFFE, U+FFFF, a lone surrogate, bytes that are not UTF-8) is
/// written as U+FFFD and counted in `replacedCharacters`. Tab, line feed and
/// carriage return inside attribute values are written as character
/// references, so that they read back as themselves rather than as spaces;
/// a carriage return in a text is written as a reference too.
///
/// A file opened by path is written to a temporary file beside it and
/// replaces the target only when `close` (or the destructor) finds that
/// every write succeeded; a failed write leaves the earlier file untouched.
/// A stream handed in with `attach` is written in place.
///
/// Every operation answers false when called in the wrong state or when the
/// stream reports an error; nothing is thrown and nothing is printed.
///
/// Threads: a writer is used by one thread.
class XMLWriter {
public:
    XMLWriter();
    /// Ends every open element and finishes the file (detach or close,
    /// whichever applies): dropping a writer always completes the document.
    ~XMLWriter();
    XMLWriter(const XMLWriter&) = delete;
    XMLWriter& operator=(const XMLWriter&) = delete;

    /// False when a file is already open or the file cannot be created.
    bool open(const ktString::IString& path);
    /// Writes to the caller's stream, which the writer does not close. False
    /// for a null stream or when another stream is in use; true when the
    /// stream is already the one in use.
    bool attach(std::FILE* stream);

    /// The declaration line (version 1.0, UTF-8, standalone). False when
    /// already written or no file is open.
    bool writeDeclaration();
    /// Starts an element at the current depth. False (nothing written) before
    /// the declaration.
    bool startElement(const ktString::IString& name);
    /// Adds an attribute to the element just started; false when its start
    /// tag is no longer open.
    bool attribute(const ktString::IString& name, const ktString::IString& value);
    /// A whole element holding the text, on one line.
    bool textElement(const ktString::IString& name, const ktString::IString& text);
    /// The text, trimmed at both ends, as a line of its own inside the
    /// innermost element; an empty text writes nothing. False when no
    /// element is open.
    bool writeTextLine(const ktString::IString& text);
    /// Ends the innermost element: "/>" when it has no content, else its end
    /// tag indented like its start tag. False when nothing is open.
    bool endElement();
    /// Ends every open element and forgets the declaration, so that a reused
    /// writer writes a new one. Answers the result of the last end (true when
    /// nothing was open).
    bool endAllElements();
    /// Ends every element and finishes a file opened with `open`: true only
    /// when every write, the close and the replacement of the target
    /// succeeded. False for an attached stream.
    bool close();
    /// Ends every element, flushes the attached stream and forgets it. False
    /// for a stream opened with `open`.
    bool detach();

    bool isOpen() const { return file_ != nullptr; }
    /// Number of open elements.
    int32_t depth() const { return openElements_.size(); }
    /// Characters written as U+FFFD since the file was opened or attached.
    int32_t replacedCharacters() const { return replaced_; }

private:
    /// Writes bytes, each line feed as CR LF; records a failure.
    bool put(const char* bytes, size_t count);
    bool put(const ktString::CString& text) { return put(text.asChar(), text.length()); }
    bool putIndent(int32_t level);
    /// The text in UTF-8, escaped; counts what was replaced.
    ktString::CString escaped(const ktString::IString& text, bool inAttribute);
    bool closePendingStartTag();

    std::FILE* file_ = nullptr;
    bool notOwned_ = false;
    bool startTagOpen_ = false;
    bool declarationWritten_ = false;
    /// Names of the open elements in UTF-8, innermost first.
    ktDListOf<ktString::CString> openElements_;
    /// The temporary file behind a stream opened by path.
    ktAtomicFile target_;
    /// Set by any failed write since the file was opened.
    bool failed_ = false;
    int32_t replaced_ = 0;
};

/// A copy of the UTF-8 text with &, ", < and > replaced by "&#38;",
/// "&#34;", "&#60;" and "&#62;", and every character XML 1.0 cannot hold
/// by U+FFFD (`replaced`, when given, grows by their number). A carriage
/// return becomes "&#13;"; for an attribute value (`inAttribute`) tab and
/// line feed become "&#9;" and "&#10;" as well.
ktString::CString escapeText(const char* utf8, bool inAttribute = false,
                             int32_t* replaced = nullptr);

} // namespace ktXML
