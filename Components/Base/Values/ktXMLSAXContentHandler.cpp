/*
 * Supplies the default answer to each reader event: ignore the arguments and return true, so that
 * the parse goes on. A derived handler overrides just the events it needs. An override that
 * returns false has to call setMessage itself, since nothing here fills the message.
 */
#include "Components/Base/Values/ktXMLSAXContentHandler.h"

namespace ktXML {

using ktString::IString;

SAXContentHandler::SAXContentHandler() = default;
SAXContentHandler::~SAXContentHandler() = default;

bool SAXContentHandler::characters(const IString&) {
    return true;
}

bool SAXContentHandler::endDocument() {
    return true;
}

bool SAXContentHandler::endElement(const IString&, const IString&, const IString&) {
    return true;
}

bool SAXContentHandler::endPrefixMapping(const IString&) {
    return true;
}

bool SAXContentHandler::ignorableWhitespace(const IString&) {
    return true;
}

bool SAXContentHandler::processingInstruction(const IString&, const IString&) {
    return true;
}

bool SAXContentHandler::setDocumentLocator(SAXLocator*) {
    return true;
}

bool SAXContentHandler::startDocument() {
    return true;
}

// Accepts whatever the element is called; a handler that must reject unknown tags overrides this.
bool SAXContentHandler::startElement(const IString&, const IString&, const IString&,
                                     const SAXAttributes&) {
    return true;
}

bool SAXContentHandler::startPrefixMapping(const IString&, const IString&) {
    return true;
}

} // namespace ktXML
