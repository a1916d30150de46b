/*
 * Turns the parser's callbacks into one notification record. A start tag empties the text buffer,
 * characters() fills it, and the end tag copies it into the field of that name. Field values are
 * therefore complete only once their end tag has been handled.
 */
#include "Application/Online/TpNotificationContentHandler.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

using ktString::IString;

namespace {

bool isNotificationName(const IString& name, const char16_t* wanted) {
    return name.compareNoCase(IString(wanted)) == 0;
}

} // namespace

// Text that does not start with a number gives 0, not -1. Where long is wider than int the two
// range tests do the clamping: "3000000000" becomes 2147483647.
int notificationNumber(const IString& text) {
    const char* digits = text.asUTF8();
    errno = 0;
    const long value = std::strtol(digits, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

void TpNotificationContentHandler::reset() {
    inNotification = false;
    id = -1;
    type = IString();
    begintime = IString();
    endtime = IString();
    link = IString();
    zipUrl = IString();
}

bool TpNotificationContentHandler::startDocument() {
    reset();
    return true;
}

bool TpNotificationContentHandler::startElement(const IString&, const IString& localName,
                                                const IString&, const ktXML::SAXAttributes&) {
    if (isNotificationName(localName, u"notification")) {
        // A record that ended without a zipUrl does not stop the parse, so the next notification's
        // start tag wipes it here instead of mixing two records.
        reset();
        inNotification = true;
    }
    // This happens for nested tags too, so text in front of a child element is dropped from its
    // parent.
    text_ = IString();
    return true;
}

bool TpNotificationContentHandler::characters(const IString& text) {
    // The reader hands an element's text over in pieces (around entities
    // and non-ASCII characters): every piece belongs to it.
    text_.append(text);
    return true;
}

bool TpNotificationContentHandler::endElement(const IString&, const IString& localName,
                                              const IString&) {
    if (!inNotification || isNotificationName(localName, u"notification"))
        return true;
    if (isNotificationName(localName, u"id"))
        id = notificationNumber(text_);
    else if (isNotificationName(localName, u"type"))
        type = text_;
    else if (isNotificationName(localName, u"begintime"))
        begintime = text_;
    else if (isNotificationName(localName, u"endtime"))
        endtime = text_;
    else if (isNotificationName(localName, u"link"))
        link = text_;
    else if (isNotificationName(localName, u"zipUrl")) {
        zipUrl = text_;
        // The rest of the document is not needed.
        return false;
    }
    return true;
}
