#pragma once

#include "Components/Base/Utility/ktString.h"

namespace ktXML {

class SAXAttributes;
class SAXLocator;

/// Receives the events of the SAX reader. Every event answers whether to go
/// on: a handler that refuses an event returns false and leaves the reason
/// in `message`, and the reader delivers nothing further. All events go on
/// by default. Texts and names arrive as UTF-16; an element name keeps its
/// prefix (no namespace processing), and uri and qName are empty.
///
/// Threads: a handler belongs to the thread that runs its parse.
class SAXContentHandler {
public:
    SAXContentHandler();
    virtual ~SAXContentHandler();
    SAXContentHandler(const SAXContentHandler&) = delete;
    SAXContentHandler& operator=(const SAXContentHandler&) = delete;

    virtual bool characters(const ktString::IString& text);
    virtual bool endDocument();
    virtual bool endElement(const ktString::IString& uri, const ktString::IString& localName,
                            const ktString::IString& qName);
    virtual bool endPrefixMapping(const ktString::IString& prefix);
    virtual bool ignorableWhitespace(const ktString::IString& text);
    virtual bool processingInstruction(const ktString::IString& target,
                                       const ktString::IString& data);
    virtual bool setDocumentLocator(SAXLocator* locator);
    virtual bool startDocument();
    virtual bool startElement(const ktString::IString& uri, const ktString::IString& localName,
                              const ktString::IString& qName, const SAXAttributes& attributes);
    virtual bool startPrefixMapping(const ktString::IString& prefix, const ktString::IString& uri);

    /// Why the handler refused an event (empty when it did not say).
    const ktString::IString& message() const { return message_; }
    void setMessage(const ktString::IString& message) { message_ = message; }

private:
    ktString::IString message_;
};

} // namespace ktXML
