/*
 * Prints a parser complaint as one line, with its position, on standard output. The three
 * receivers share one formatting helper and differ in the word they pass and in the answer that
 * lets the reader go on or stop.
 */
#include "Components/Base/Values/ktXMLSAXErrorHandler.h"

#include "Components/Base/Values/ktXMLSAXContentHandler.h"
#include "Components/Base/Values/ktXMLSAXLocator.h"

#include <cstdio>

namespace ktXML {

using ktString::IString;

namespace {

void printMessage(const SAXLocator& locator, const char16_t* kind, const IString& message) {
    IString line;
    line.format(u"%S(%d): %S: %S\n", locator.getSystemId().asWChar(), locator.getLineNumber(), kind,
                message.asWChar());
    std::fputs(line.asUTF8(), stdout);
    // The flush puts the line out at once, even when the stream is buffered.
    std::fflush(stdout);
}

} // namespace

SAXErrorHandler::SAXErrorHandler(SAXContentHandler* contentHandler)
    : contentHandler_(contentHandler) {}

SAXErrorHandler::~SAXErrorHandler() = default;

bool SAXErrorHandler::error(const SAXLocator& locator, const IString& message) {
    printMessage(locator, u"error", message);
    return false;
}

void SAXErrorHandler::fatalError(const SAXLocator& locator, const IString& message) {
    // A null content handler or an empty message falls back to the text passed in.
    if (contentHandler_ && !contentHandler_->message().isEmpty())
        printMessage(locator, u"fatal error", contentHandler_->message());
    else
        printMessage(locator, u"fatal error", message);
}

bool SAXErrorHandler::warning(const SAXLocator& locator, const IString& message) {
    printMessage(locator, u"warning", message);
    return true;
}

} // namespace ktXML
