#include "Components/Base/Values/ktXMLXMLWriter.h"

#include <cstring>

namespace ktXML {

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

} // namespace

ktString::CString escapeText(const char* utf8) {
    ktString::CString out;
    if (!utf8)
        return out;
    const char* run = utf8;
    for (const char* p = utf8;; ++p) {
        const char* entity = nullptr;
        switch (*p) {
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
        default:
            break;
        }
        if (!entity && *p != '\0')
            continue;
        if (p > run)
            out.append(ktString::CString(run, static_cast<uint32_t>(p - run)));
        if (!entity)
            return out;
        out.append(entity);
        run = p + 1;
    }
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
    ktString::CString text(" ");
    text.append(name.asUTF8());
    text.append("=\"");
    text.append(escapeText(value.asUTF8()));
    text.append("\"");
    return put(text);
}

bool XMLWriter::textElement(const ktString::IString& name, const ktString::IString& text) {
    if (!startElement(name))
        return false;
    ktString::CString line(">");
    line.append(escapeText(text.asUTF8()));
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
    ktString::CString line(escapeText(trimmed.asUTF8()));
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
