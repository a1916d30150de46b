#pragma once

#include "Components/Base/Values/ktXMLSAXLocator.h"
#include "Components/Base/Values/ktXMLSAXXMLReader.h"

#include <libxml/parser.h>

#include <cstdarg>

namespace ktXML {

/// Makes the libxml2 parser context of one parse.
class IParserCtxtFactory {
public:
    virtual ~IParserCtxtFactory() = default;
    /// A new context, or null when the input cannot be opened.
    virtual xmlParserCtxtPtr createContext() = 0;
};

/// A context reading the named file (the name handed over in UTF-8).
class URLParserCtxtFactory : public IParserCtxtFactory {
public:
    explicit URLParserCtxtFactory(const ktString::IString* fileName) : fileName_(fileName) {}
    xmlParserCtxtPtr createContext() override;

private:
    const ktString::IString* fileName_;
};

/// A context reading the UTF-8 form of a text from memory.
class StringParserCtxtFactory : public IParserCtxtFactory {
public:
    explicit StringParserCtxtFactory(const ktString::IString* text) : text_(text) {}
    xmlParserCtxtPtr createContext() override;

private:
    const ktString::IString* text_;
};

/// A context reading a document's bytes from memory, decoded as its XML
/// declaration or byte-order mark says (UTF-8 when neither does).
class BytesParserCtxtFactory : public IParserCtxtFactory {
public:
    explicit BytesParserCtxtFactory(const ktString::CString* bytes) : bytes_(bytes) {}
    xmlParserCtxtPtr createContext() override;

private:
    const ktString::CString* bytes_;
};

/// The position of a parse in progress, read from libxml2's locator.
class SAXLocatorImpl : public SAXLocator {
public:
    SAXLocatorImpl(xmlParserCtxtPtr context, xmlSAXLocatorPtr locator)
        : context_(context), locator_(locator) {}
    int32_t getColumnNumber() const override;
    int32_t getLineNumber() const override;
    ktString::IString getPublicId() const override;
    ktString::IString getSystemId() const override;

private:
    xmlParserCtxtPtr context_;
    xmlSAXLocatorPtr locator_;
};

/// The reader over libxml2, with its own table of SAX1 callbacks.
class SAXXMLReaderImpl : public SAXXMLReader {
public:
    SAXXMLReaderImpl();
    ~SAXXMLReaderImpl() override;

    bool parse(const ktString::IString& fileName) override;
    bool parseString(const ktString::IString& text) override;
    bool parseBytes(const ktString::CString& document) override;

private:
    bool run(IParserCtxtFactory& factory);

    static SAXXMLReaderImpl* self(void* userData);
    static xmlEntityPtr onGetEntity(void* userData, const xmlChar* name);
    static void onSetDocumentLocator(void* userData, xmlSAXLocatorPtr locator);
    static void onStartDocument(void* userData);
    static void onEndDocument(void* userData);
    static void onStartElement(void* userData, const xmlChar* name, const xmlChar** attributes);
    static void onEndElement(void* userData, const xmlChar* name);
    static void onCharacters(void* userData, const xmlChar* bytes, int length);
    static void onIgnorableWhitespace(void* userData, const xmlChar* bytes, int length);
    static void onProcessingInstruction(void* userData, const xmlChar* target, const xmlChar* data);
    // Hands the parser's last complaint to the error handler's warning or
    // error receiver; a false answer stops the parse. The parser's own
    // message text (the callbacks' format) is not used.
    using Receiver = bool (SAXErrorHandler::*)(const SAXLocator&, const ktString::IString&);
    static void report(SAXXMLReaderImpl* reader, Receiver receive);
    static void onWarning(void* userData, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    static void onError(void* userData, const char* format, ...)
        __attribute__((format(printf, 2, 3)));
    static void onFatalError(void* userData, const char* format, ...)
        __attribute__((format(printf, 2, 3)));

    /// The parser's last complaint in the program's words.
    ktString::IString describe() const;

    xmlParserCtxtPtr context_ = nullptr;
    xmlSAXLocatorPtr locator_ = nullptr;
    bool stopped_ = false;
};

} // namespace ktXML
