#pragma once

// Helpers of the harnesses that read and write XML through the framework
// (they link Base::Values).

#include "Components/Base/Values/ktXMLSAXErrorHandler.h"
#include "Components/Base/Values/ktXMLSAXXMLReader.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace ktFuzz {

/// The bytes a writer attached to a memory stream wrote: the declaration,
/// then whatever `body` writes. `ok` (optional) receives the body's answer.
inline std::string writeXml(const std::function<bool(ktXML::XMLWriter&)>& body,
                            bool* ok = nullptr) {
    char* data = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&data, &size);
    bool written = false;
    {
        ktXML::XMLWriter writer;
        written = writer.attach(stream) && writer.writeDeclaration() && body(writer);
        written = writer.detach() && written;
    }
    std::fclose(stream);
    std::string bytes(data, size);
    std::free(data);
    if (ok)
        *ok = written;
    return bytes;
}

/// Stops the parse at the first error, printing nothing.
class QuietErrors : public ktXML::SAXErrorHandler {
public:
    bool error(const ktXML::SAXLocator&, const ktString::IString&) override { return false; }
    void fatalError(const ktXML::SAXLocator&, const ktString::IString&) override {}
    bool warning(const ktXML::SAXLocator&, const ktString::IString&) override { return true; }
};

/// Parses the bytes with the handler, as the settings files are read: from
/// a file, so that the parser sees the bytes (encoding declaration, byte-
/// order mark) as they stand.
inline bool parseXml(const std::string& bytes, ktXML::SAXContentHandler& handler,
                     const std::string& scratchFile) {
    if (!writeFile(scratchFile, bytes))
        return false;
    std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
    if (!reader)
        return false;
    QuietErrors quiet;
    reader->contentHandler = &handler;
    reader->errorHandler = &quiet;
    return reader->parse(ktString::IString(scratchFile.c_str(), ktString::UTF8));
}

} // namespace ktFuzz
