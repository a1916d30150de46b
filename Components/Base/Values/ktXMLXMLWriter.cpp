#include "Components/Base/Values/ktXMLXMLWriter.h"

#include <cstring>

namespace ktXML {

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

} // namespace

namespace {

// The length of the well-formed UTF-8 sequence at p (at most `left` bytes)
// and its code point; 0 for a byte that starts no such sequence (overlong
// forms, surrogates and code points past U+10FFFF included).
int sequenceAt(const unsigned char* p, size_t left, uint32_t* codePoint) {
    const unsigned char b = p[0];
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    uint32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        cp = b & 0x0F;
        if (b == 0xE0)
            lo = 0xA0;
        else if (b == 0xED)
            hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        cp = b & 0x07;
        if (b == 0xF0)
            lo = 0x90;
        else if (b == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (left < size_t(need) + 1 || p[1] < lo || p[1] > hi)
        return 0;
    for (int k = 1; k <= need; ++k) {
        if (k > 1 && (p[k] < 0x80 || p[k] > 0xBF))
            return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    *codePoint = cp;
    return need + 1;
}

} // namespace

ktString::CString escapeText(const char* utf8, bool inAttribute, int32_t* replaced) {
    ktString::CString out;
    if (!utf8)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    const size_t n = std::strlen(utf8);
    size_t run = 0; // start of the bytes copied as they are
    for (size_t i = 0; i < n;) {
        const char* entity = nullptr;
        size_t length = 1;
        const unsigned char b = p[i];
        if (b < 0x80) {
            switch (b) {
            case '&':
                entity = "&#38;";
                break;
            case '"':
                entity = "&#34;";
                break;
            case '<':
                entity = "&#60;";
                break;
            case '>':
                entity = "&#62;";
                break;
            case '\t':
                entity = inAttribute ? "&#9;" : nullptr;
                break;
            case '\n':
                entity = inAttribute ? "&#10;" : nullptr;
                break;
            case '\r':
                // In texts too: a carriage return written as it is would
                // read back as a line feed (and the line feed after it,
                // written as CR LF, as a second one).
                entity = "&#13;";
                break;
            default:
                if (b < 0x20)
                    entity = "\xEF\xBF\xBD";
                break;
            }
        } else {
            uint32_t cp = 0;
            const int sequence = sequenceAt(p + i, n - i, &cp);
            if (sequence > 0)
                length = size_t(sequence);
            if (sequence == 0 || cp == 0xFFFE || cp == 0xFFFF)
                entity = "\xEF\xBF\xBD";
        }
        if (!entity) {
            i += length;
            continue;
        }
        if (entity[0] == '\xEF' && replaced)
            ++*replaced;
        if (i > run)
            out.append(ktString::CString(utf8 + run, static_cast<uint32_t>(i - run)));
        out.append(entity);
        i += length;
        run = i;
    }
    if (n > run)
        out.append(ktString::CString(utf8 + run, static_cast<uint32_t>(n - run)));
    return out;
}

namespace {

// Surrogates without their partner: the 8-bit form already carries U+FFFD
// for each, so they are counted here.
int32_t loneSurrogates(const ktString::IString& text) {
    int32_t count = 0;
    const uint32_t n = text.length();
    for (uint32_t i = 0; i < n; ++i) {
        const char16_t c = text.charAt(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text.charAt(i + 1) >= 0xDC00 &&
            text.charAt(i + 1) <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            ++count;
    }
    return count;
}

// Copies the text into `to` when every unit is ASCII that the writing
// leaves as it is (for a value: no character that is escaped or
// replaced), so that it goes out without the general path's strings;
// false, with `*used` unchanged, for anything else or when it does not fit.
bool xmlWriterCopyPlain(const ktString::IString& text, bool value, char* to, size_t room,
                        size_t* used) {
    const uint32_t n = text.length();
    if (n > room - *used)
        return false;
    const char16_t* units = text.asWChar();
    char* out = to + *used;
    for (uint32_t i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (c >= 0x80)
            return false;
        if (value && (c < 0x20 || c == u'&' || c == u'"' || c == u'<' || c == u'>'))
            return false;
        out[i] = static_cast<char>(c);
    }
    *used += n;
    return true;
}

} // namespace

ktString::CString XMLWriter::escaped(const ktString::IString& text, bool inAttribute) {
    replaced_ += loneSurrogates(text);
    return escapeText(text.asUTF8(), inAttribute, &replaced_);
}

XMLWriter::XMLWriter() = default;

XMLWriter::~XMLWriter() {
    (void)detach();
    (void)close();
}

bool XMLWriter::open(const ktString::IString& path) {
    if (file_)
        return false;
    if (!target_.begin(path, true))
        return false;
    file_ = target_.stream();
    notOwned_ = false;
    failed_ = false;
    replaced_ = 0;
    return true;
}

bool XMLWriter::attach(std::FILE* stream) {
    if (!stream)
        return false;
    if (file_)
        return file_ == stream;
    file_ = stream;
    notOwned_ = true;
    failed_ = false;
    replaced_ = 0;
    return true;
}

bool XMLWriter::put(const char* bytes, size_t count) {
    // Line feeds go out as CR LF, as the text-mode streams of the system's
    // original platform wrote them; the files stay byte-identical.
    while (count > 0) {
        const void* lf = std::memchr(bytes, '\n', count);
        const size_t run = lf ? static_cast<size_t>(static_cast<const char*>(lf) - bytes) : count;
        if (run > 0 && std::fwrite(bytes, 1, run, file_) != run) {
            failed_ = true;
            return false;
        }
        if (!lf)
            break;
        if (std::fwrite("\r\n", 1, 2, file_) != 2) {
            failed_ = true;
            return false;
        }
        bytes += run + 1;
        count -= run + 1;
    }
    return true;
}

bool XMLWriter::putIndent(int32_t level) {
    static const char spaces[] = "                                                                ";
    size_t n = static_cast<size_t>(level > 0 ? level : 0) * 2;
    while (n > 0) {
        const size_t chunk = n < sizeof spaces - 1 ? n : sizeof spaces - 1;
        if (!put(spaces, chunk))
            return false;
        n -= chunk;
    }
    return true;
}

bool XMLWriter::closePendingStartTag() {
    if (!startTagOpen_)
        return true;
    startTagOpen_ = false;
    return put(">\n", 2);
}

bool XMLWriter::writeDeclaration() {
    if (declarationWritten_ || !file_)
        return false;
    if (!put(kDeclaration, sizeof kDeclaration - 1))
        return false;
    declarationWritten_ = true;
    return true;
}

bool XMLWriter::startElement(const ktString::IString& name) {
    if (!declarationWritten_ || !file_)
        return false;
    if (!closePendingStartTag())
        return false;
    const ktString::CString utf8(name.asUTF8());
    if (!putIndent(depth()) || !put("<", 1) || !put(utf8))
        return false;
    openElements_.pushFront(utf8);
    startTagOpen_ = true;
    return true;
}

bool XMLWriter::attribute(const ktString::IString& name, const ktString::IString& value) {
    if (!startTagOpen_ || !file_)
        return false;
    // Most names and values (numbers, flags, keys) are plain ASCII: the
    // same bytes through a buffer on the stack.
    char plain[256];
    size_t used = 1;
    plain[0] = ' ';
    if (xmlWriterCopyPlain(name, false, plain, sizeof plain - 3, &used)) {
        plain[used++] = '=';
        plain[used++] = '"';
        if (xmlWriterCopyPlain(value, true, plain, sizeof plain - 1, &used)) {
            plain[used++] = '"';
            return put(plain, used);
        }
    }
    ktString::CString text(" ");
    text.append(name.asUTF8());
    text.append("=\"");
    text.append(escaped(value, true));
    text.append("\"");
    return put(text);
}

bool XMLWriter::textElement(const ktString::IString& name, const ktString::IString& text) {
    if (!startElement(name))
        return false;
    ktString::CString line(">");
    line.append(escaped(text, false));
    line.append("</");
    line.append(openElements_.front());
    line.append(">\n");
    openElements_.popFront();
    startTagOpen_ = false;
    return put(line);
}

bool XMLWriter::writeTextLine(const ktString::IString& text) {
    if (!file_ || openElements_.empty())
        return false;
    ktString::IString trimmed(text);
    trimmed.trimLeft();
    trimmed.trimRight();
    if (trimmed.isEmpty())
        return true;
    if (!closePendingStartTag())
        return false;
    ktString::CString line(escaped(trimmed, false));
    line.append("\n");
    return putIndent(depth()) && put(line);
}

bool XMLWriter::endElement() {
    if (!file_ || openElements_.empty())
        return false;
    const ktString::CString name(openElements_.front());
    openElements_.popFront();
    if (startTagOpen_) {
        startTagOpen_ = false;
        return put("/>\n", 3);
    }
    ktString::CString line("</");
    line.append(name);
    line.append(">\n");
    return putIndent(depth()) && put(line);
}

bool XMLWriter::endAllElements() {
    if (!file_)
        return false;
    bool ok = true;
    while (ok && !openElements_.empty())
        ok = endElement();
    openElements_.clear();
    startTagOpen_ = false;
    declarationWritten_ = false;
    return ok;
}

bool XMLWriter::close() {
    if (!file_ || notOwned_)
        return false;
    (void)endAllElements();
    file_ = nullptr;
    if (failed_) {
        target_.abandon();
        return false;
    }
    return target_.commit();
}

bool XMLWriter::detach() {
    if (!file_ || !notOwned_)
        return false;
    (void)endAllElements();
    const bool ok = std::fflush(file_) == 0 && !failed_;
    file_ = nullptr;
    notOwned_ = false;
    return ok;
}

} // namespace ktXML
