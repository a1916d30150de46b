#pragma once

#include "Components/Base/Values/ktXMLSAXContentHandler.h"

#include <cstdint>

namespace ktXML {

/// A content handler that can hand a whole element, with everything inside
/// it, to another handler. From its own `handleStartElement` it creates the
/// other handler and calls `pushHandlerAndStart`; the nested handler then
/// receives that start tag, every event inside the element and its end tag,
/// after which `nestedHandlerDone` gives it back (the subclass takes its
/// result and deletes it). While no handler is nested, events go to the
/// `handle...` operations. A nested handler may itself delegate, to any
/// depth; each delegating handler holds at most one nested handler at a time.
///
/// When a nested handler refuses an event, its message is copied into this
/// handler's message and the refusal is passed on.
///
/// Threads: see SAXContentHandler.
class SAXDelegatingContentHandler : public SAXContentHandler {
public:
    SAXDelegatingContentHandler();
    ~SAXDelegatingContentHandler() override;

    bool characters(const ktString::IString& text) override;
    bool endElement(const ktString::IString& uri, const ktString::IString& localName,
                    const ktString::IString& qName) override;
    bool endPrefixMapping(const ktString::IString& prefix) override;
    bool ignorableWhitespace(const ktString::IString& text) override;
    bool processingInstruction(const ktString::IString& target,
                               const ktString::IString& data) override;
    bool setDocumentLocator(SAXLocator* locator) override;
    bool startElement(const ktString::IString& uri, const ktString::IString& localName,
                      const ktString::IString& qName, const SAXAttributes& attributes) override;
    bool startPrefixMapping(const ktString::IString& prefix, const ktString::IString& uri) override;

    /// False when handler is null or a handler is already nested; else makes
    /// it the nested handler at depth 1. The caller keeps ownership.
    bool pushHandler(SAXContentHandler* handler);
    /// pushHandler, then hands it the start tag. When it refuses the tag, its
    /// message is copied here, it is no longer nested (the caller still owns
    /// it) and the result is false.
    bool pushHandlerAndStart(SAXContentHandler* handler, const ktString::IString& uri,
                             const ktString::IString& localName, const ktString::IString& qName,
                             const SAXAttributes& attributes);

    /// The handler currently receiving the events, or null.
    SAXContentHandler* nestedHandler() const { return nested_; }

protected:
    /// The nested handler has received the end tag of the element that
    /// started it and is no longer nested.
    virtual bool nestedHandlerDone(SAXContentHandler* handler) = 0;
    virtual bool handleCharacters(const ktString::IString& text);
    virtual bool handleEndElement(const ktString::IString& uri, const ktString::IString& localName,
                                  const ktString::IString& qName) = 0;
    virtual bool handleEndPrefixMapping(const ktString::IString& prefix);
    virtual bool handleIgnorableWhitespace(const ktString::IString& text);
    virtual bool handleProcessingInstruction(const ktString::IString& target,
                                             const ktString::IString& data);
    virtual bool handleSetDocumentLocator(SAXLocator* locator);
    virtual bool handleStartElement(const ktString::IString& uri,
                                    const ktString::IString& localName,
                                    const ktString::IString& qName,
                                    const SAXAttributes& attributes) = 0;
    virtual bool handleStartPrefixMapping(const ktString::IString& prefix,
                                          const ktString::IString& uri);

private:
    /// Passes on a nested handler's answer, taking its message on refusal.
    bool relay(bool result);

    SAXContentHandler* nested_ = nullptr;
    int32_t depth_ = 0;
};

} // namespace ktXML
