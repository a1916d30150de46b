/*
 * Routes reader events either to the handler's own handle methods or, while a nested handler is
 * pushed, to that one. A push happens on a start tag, and depth_ then counts the open elements the
 * nested handler has to see closed. When the count reaches zero, the nested handler is detached
 * and passed to nestedHandlerDone, and later events come to this handler again. A refusal by the
 * nested handler travels outwards together with its message.
 */
#include "Components/Base/Values/ktXMLSAXDelegatingContentHandler.h"

namespace ktXML {

using ktString::IString;

SAXDelegatingContentHandler::SAXDelegatingContentHandler() = default;
SAXDelegatingContentHandler::~SAXDelegatingContentHandler() = default;

// Reads nested_ after the event was delivered, so the pointer must still be set then; endElement
// therefore relays first and detaches afterwards.
bool SAXDelegatingContentHandler::relay(bool result) {
    if (!result)
        setMessage(nested_->message());
    return result;
}

bool SAXDelegatingContentHandler::characters(const IString& text) {
    return nested_ ? relay(nested_->characters(text)) : handleCharacters(text);
}

bool SAXDelegatingContentHandler::endElement(const IString& uri, const IString& localName,
                                             const IString& qName) {
    if (!nested_ || depth_ <= 0)
        return handleEndElement(uri, localName, qName);
    if (!relay(nested_->endElement(uri, localName, qName)))
        return false;
    // The nested handler has by now received the end tag of its own outermost element as well. For
    // a pushed dict holding one key, depth_ runs 1, 2, 1, 0.
    if (--depth_ > 0)
        return true;
    SAXContentHandler* done = nested_;
    // Cleared before the callback, because pushHandler refuses while nested_ is set and
    // nestedHandlerDone may want to push the next handler.
    nested_ = nullptr;
    return nestedHandlerDone(done);
}

bool SAXDelegatingContentHandler::endPrefixMapping(const IString& prefix) {
    return nested_ ? relay(nested_->endPrefixMapping(prefix)) : handleEndPrefixMapping(prefix);
}

bool SAXDelegatingContentHandler::ignorableWhitespace(const IString& text) {
    return nested_ ? relay(nested_->ignorableWhitespace(text)) : handleIgnorableWhitespace(text);
}

bool SAXDelegatingContentHandler::processingInstruction(const IString& target,
                                                        const IString& data) {
    return nested_ ? relay(nested_->processingInstruction(target, data))
                   : handleProcessingInstruction(target, data);
}

bool SAXDelegatingContentHandler::setDocumentLocator(SAXLocator* locator) {
    return nested_ ? relay(nested_->setDocumentLocator(locator))
                   : handleSetDocumentLocator(locator);
}

bool SAXDelegatingContentHandler::startElement(const IString& uri, const IString& localName,
                                               const IString& qName,
                                               const SAXAttributes& attributes) {
    if (!nested_)
        return handleStartElement(uri, localName, qName, attributes);
    ++depth_;
    return relay(nested_->startElement(uri, localName, qName, attributes));
}

bool SAXDelegatingContentHandler::startPrefixMapping(const IString& prefix, const IString& uri) {
    return nested_ ? relay(nested_->startPrefixMapping(prefix, uri))
                   : handleStartPrefixMapping(prefix, uri);
}

bool SAXDelegatingContentHandler::pushHandler(SAXContentHandler* handler) {
    if (!handler || nested_)
        return false;
    nested_ = handler;
    // Counts the element whose start tag caused the push; its end tag brings the depth back to 0.
    depth_ = 1;
    return true;
}

bool SAXDelegatingContentHandler::pushHandlerAndStart(SAXContentHandler* handler,
                                                      const IString& uri, const IString& localName,
                                                      const IString& qName,
                                                      const SAXAttributes& attributes) {
    if (!pushHandler(handler))
        return false;
    // Calls the handler directly: going through this object's startElement would count the element
    // twice.
    if (handler->startElement(uri, localName, qName, attributes))
        return true;
    // Copies the reason before detaching. The handler is not deleted here, and after this failure
    // nested_ no longer refers to it, so the caller still has to deal with it.
    setMessage(handler->message());
    nested_ = nullptr;
    depth_ = 0;
    return false;
}

bool SAXDelegatingContentHandler::handleCharacters(const IString&) {
    return true;
}

bool SAXDelegatingContentHandler::handleEndPrefixMapping(const IString&) {
    return true;
}

bool SAXDelegatingContentHandler::handleIgnorableWhitespace(const IString&) {
    return true;
}

bool SAXDelegatingContentHandler::handleProcessingInstruction(const IString&, const IString&) {
    return true;
}

bool SAXDelegatingContentHandler::handleSetDocumentLocator(SAXLocator*) {
    return true;
}

bool SAXDelegatingContentHandler::handleStartPrefixMapping(const IString&, const IString&) {
    return true;
}

} // namespace ktXML
