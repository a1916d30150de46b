#pragma once

#include "Components/Base/Utility/ktString.h"

namespace ktXML {

class SAXContentHandler;
class SAXLocator;

/// Receives the parser's warnings and errors with the position they refer
/// to. The default prints them to standard output as
/// "<system id>(<line>): error: <message>" (and "warning", "fatal error"),
/// stops the parse on an error and goes on after a warning. A fatal error
/// always stops the parse; when the content handler of the same parse has
/// left a message, that message is printed instead of the parser's.
///
/// Threads: belongs to the thread that runs its parse.
class SAXErrorHandler {
public:
    /// The content handler of the same parse, or null.
    explicit SAXErrorHandler(SAXContentHandler* contentHandler = nullptr);
    virtual ~SAXErrorHandler();
    SAXErrorHandler(const SAXErrorHandler&) = delete;
    SAXErrorHandler& operator=(const SAXErrorHandler&) = delete;

    /// Answers whether to go on; the default prints and answers false.
    virtual bool error(const SAXLocator& locator, const ktString::IString& message);
    virtual void fatalError(const SAXLocator& locator, const ktString::IString& message);
    /// Answers whether to go on; the default prints and answers true.
    virtual bool warning(const SAXLocator& locator, const ktString::IString& message);

    SAXContentHandler* contentHandler() const { return contentHandler_; }

private:
    SAXContentHandler* contentHandler_;
};

} // namespace ktXML
