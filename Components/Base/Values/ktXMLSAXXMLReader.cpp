/*
 * Runs libxml2 over a file, a text or a byte buffer and passes its callbacks on to the content and
 * error handlers. The three parse methods each wrap their input in a factory and hand it to run,
 * which creates the context, swaps in its own callback table, parses and cleans up. The static
 * callbacks find their reader through the user data pointer. They share one flag, stopped_: a
 * handler's refusal sets it, later events are dropped, and run answers false. The context is kept
 * in context_ only while a run lasts, so that describe and the locators can read the current error
 * and position.
 */
#include "Components/Base/Values/ktXMLSAXXMLReader.h"

#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/ktXMLSAXAttributes.h"
#include "Components/Base/Values/ktXMLSAXContentHandler.h"
#include "Components/Base/Values/ktXMLSAXErrorHandler.h"
#include "Components/Base/Values/ktXMLSAXXMLReaderPrivate.h"

#include <cstdio>
#include <libxml/entities.h>
#include <libxml/parserInternals.h>

#include <new>
#include <string>

namespace ktXML {

using ktString::CString;
using ktString::IString;

namespace {

const char* asChars(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

// Building a std::string from a null pointer is undefined, and the error's string fields may be
// null, so a missing name becomes "?".
std::string nameOf(const char* text) {
    return text ? std::string(text) : std::string("?");
}

/// What is wrong with the document, in the program's words, from the
/// parser's last error (its code and fields). The parser's own texts name
/// its functions and options ("use XML_PARSE_HUGE option"), which tell a
/// user nothing, so they are never shown.
IString describeParserError(const xmlError& e) {
    std::string what;
    // Only the code, the level and the extra fields of the error are read. Which of str1, str2 and
    // int1 are filled in depends on the code, so a case that uses one must also cope with its
    // being null or 0.
    switch (e.code) {
    case XML_ERR_DOCUMENT_EMPTY:
        what = "the file is empty";
        break;
    case XML_ERR_DOCUMENT_START:
        what = "the file does not begin as an XML document does";
        break;
    case XML_ERR_DOCUMENT_END:
    case XML_ERR_EXTRA_CONTENT:
        what = "there is more after the end of the document";
        break;
    case XML_ERR_TAG_NAME_MISMATCH:
        what = "the element <" + nameOf(e.str1) + ">" +
               (e.int1 > 0 ? " of line " + std::to_string(e.int1) : std::string()) +
               " is ended by </" + nameOf(e.str2) + ">";
        break;
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_LTSLASH_REQUIRED:
    case XML_ERR_NOT_WELL_BALANCED:
        what = e.str1 ? "the element <" + nameOf(e.str1) + "> is not ended before the text ends"
                      : "an element is not ended before the text ends";
        break;
    case XML_ERR_GT_REQUIRED:
    case XML_ERR_NAME_REQUIRED:
        what = "a tag is not written properly";
        break;
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
    case XML_ERR_ENTITY_NOT_FINISHED:
        what = e.str1 ? "the entity &" + nameOf(e.str1) + "; is not one the program knows"
                      : "an entity is not written properly";
        break;
    case XML_ERR_INVALID_HEX_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_CHARREF:
    case XML_ERR_INVALID_CHAR:
        what = "the text holds a character that XML does not allow";
        break;
    case XML_ERR_INVALID_ENCODING:
    case XML_ERR_UNKNOWN_ENCODING:
    case XML_ERR_UNSUPPORTED_ENCODING:
        what = "the text is not in an encoding the program reads";
        break;
    case XML_ERR_LT_IN_ATTRIBUTE:
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
        what = "an attribute value is not written properly";
        break;
    case XML_ERR_ATTRIBUTE_REDEFINED:
        what = "the attribute " + nameOf(e.str1) + " is given twice";
        break;
    case XML_ERR_COMMENT_NOT_FINISHED:
    case XML_ERR_PI_NOT_FINISHED:
    case XML_ERR_CDATA_NOT_FINISHED:
        what = "a comment or section is not ended before the text ends";
        break;
    case XML_ERR_INTERNAL_ERROR:
        // The parser raises its nesting limit as an internal error that
        // carries the limit; its other internal errors carry none.
        what = e.int1 > 0 ? "the elements are nested deeper than the program reads"
                          : "the reader could not go on with the document (an internal error)";
        break;
    case XML_ERR_NAME_TOO_LONG:
        what = "the document holds a name longer than the program reads";
        break;
    case XML_ERR_NO_MEMORY:
        what = "there was not enough memory to read the document";
        break;
    case XML_ERR_ENTITY_LOOP:
        what = "an entity refers back to itself";
        break;
    case XML_WAR_UNKNOWN_VERSION:
        what = "the document names an XML version other than 1.0";
        break;
    default:
        // Codes without a case of their own still get a sentence, and the level keeps a mere
        // warning from being called malformed XML.
        what = e.level == XML_ERR_WARNING ? "the document holds something XML advises against"
                                          : "the text is not well-formed XML";
        break;
    }
    return fromUTF8(what.c_str());
}

} // namespace

SAXXMLReader::~SAXXMLReader() = default;

SAXXMLReader* createSAXXMLReader() {
    // Sets up libxml2's global state. Repeated calls do no harm, so each new reader may make one.
    xmlInitParser();
    return new (std::nothrow) SAXXMLReaderImpl;
}

xmlParserCtxtPtr URLParserCtxtFactory::createContext() {
    // A file that cannot be opened fails the parse here: libxml2 would say
    // so on standard error itself ("failed to load external entity"), and
    // a missing settings file is an ordinary first start, not a fault.
    std::FILE* file = std::fopen(fileName_->asUTF8(), "rb");
    if (!file)
        return nullptr;
    // The open is only a probe: the stream is closed again and libxml2 opens the file itself by
    // name.
    std::fclose(file);
    return xmlCreateFileParserCtxt(fileName_->asUTF8());
}

xmlParserCtxtPtr StringParserCtxtFactory::createContext() {
    const char* bytes = text_->asUTF8();
    // The parser gets one byte less than utf8ByteSize() reports, so a size of 5 gives a length of
    // 4. A size of 0 would wrap round to 4294967295 and be turned away by the check below.
    const uint32_t length = text_->utf8ByteSize() - 1;
    // libxml2 takes the length as an int, and 2147483647 is the largest it holds; a longer text
    // would turn negative in the cast.
    if (length > 2147483647u)
        return nullptr;
    return xmlCreateMemoryParserCtxt(bytes, static_cast<int>(length));
}

xmlParserCtxtPtr BytesParserCtxtFactory::createContext() {
    const uint32_t length = bytes_->length();
    // The same int limit as for a text, but here length() is used whole, with nothing taken off.
    if (length > 2147483647u)
        return nullptr;
    return xmlCreateMemoryParserCtxt(bytes_->asChar(), static_cast<int>(length));
}

// Before libxml2 has handed over its locator (an error at the very start),
// the position is read from the context's current input.

int32_t SAXLocatorImpl::getColumnNumber() const {
    // The functions in libxml2's locator take the context as their argument, so both pointers are
    // needed; without a context the answer is 0.
    if (locator_ && context_)
        return locator_->getColumnNumber(context_);
    return context_ && context_->input ? context_->input->col : 0;
}

int32_t SAXLocatorImpl::getLineNumber() const {
    if (locator_ && context_)
        return locator_->getLineNumber(context_);
    return context_ && context_->input ? context_->input->line : 0;
}

IString SAXLocatorImpl::getPublicId() const {
    return locator_ && context_ ? fromUTF8(asChars(locator_->getPublicId(context_))) : IString();
}

IString SAXLocatorImpl::getSystemId() const {
    if (locator_ && context_)
        return fromUTF8(asChars(locator_->getSystemId(context_)));
    return context_ && context_->input ? fromUTF8(context_->input->filename) : IString();
}

SAXXMLReaderImpl::SAXXMLReaderImpl() = default;
SAXXMLReaderImpl::~SAXXMLReaderImpl() = default;

bool SAXXMLReaderImpl::parse(const IString& fileName) {
    // The factory holds just a pointer to the caller's string. That is enough because run finishes
    // the whole parse before this method returns.
    URLParserCtxtFactory factory(&fileName);
    return run(factory);
}

bool SAXXMLReaderImpl::parseString(const IString& text) {
    StringParserCtxtFactory factory(&text);
    return run(factory);
}

bool SAXXMLReaderImpl::parseBytes(const CString& document) {
    BytesParserCtxtFactory factory(&document);
    return run(factory);
}

bool SAXXMLReaderImpl::run(IParserCtxtFactory& factory) {
    // Clears what an earlier parse left, so that a refusal there does not silence this one. These
    // members belong to one parse at a time: a handler must not start another parse on the same
    // reader from inside a callback.
    stopped_ = false;
    locator_ = nullptr;

    // A SAX1 table (not marked as SAX2): libxml2 then delivers elements
    // through startElement/endElement without namespace processing. Only
    // the predefined entities resolve; no DTD or external entity is loaded.
    xmlSAXHandler table{};
    table.getEntity = onGetEntity;
    table.setDocumentLocator = onSetDocumentLocator;
    table.startDocument = onStartDocument;
    table.endDocument = onEndDocument;
    table.startElement = onStartElement;
    table.endElement = onEndElement;
    table.characters = onCharacters;
    table.ignorableWhitespace = onIgnorableWhitespace;
    table.processingInstruction = onProcessingInstruction;
    table.warning = onWarning;
    table.error = onError;
    table.fatalError = onFatalError;

    xmlParserCtxtPtr context = factory.createContext();
    // This failure reaches no handler: the result is false and no message is given.
    if (!context)
        return false;
    context_ = context;
    // xmlFreeParserCtxt frees the table the context points to. The one used here lives on the
    // stack, so the context's own table is kept and must be put back before the context is freed.
    xmlSAXHandlerPtr ownTable = context->sax;
    void* ownUserData = context->userData;
    context->sax = &table;
    context->userData = this;
    // Without substitution libxml2 hands over an ampersand in an attribute
    // value (written &amp; or &#38;) as the five characters "&#38;", so a
    // value with an ampersand would not read back as written. Only the
    // predefined entities exist here, so substituting loads nothing.
    context->replaceEntities = 1;

    // A refusal does not break off this call. libxml2 may read on after it, and the callbacks then
    // drop what arrives because stopped_ is set. The outcome is taken from the context's
    // wellFormed field below, which must be read before the context is freed.
    xmlParseDocument(context);

    // An entity declaration makes libxml2 build a stand-in document for the
    // internal subset even in SAX mode; a parse that stops before the end
    // leaves it to the caller.
    if (context->myDoc) {
        xmlFreeDoc(context->myDoc);
        context->myDoc = nullptr;
    }
    const bool wellFormed = context->wellFormed != 0;
    context->sax = ownTable;
    context->userData = ownUserData;
    xmlFreeParserCtxt(context);
    context_ = nullptr;
    locator_ = nullptr;
    // Both parts count. A well-formed document that a handler refused gives false, and so does a
    // malformed one whose error handler answered true to go on.
    return wellFormed && !stopped_;
}

IString SAXXMLReaderImpl::describe() const {
    // The parser records the error in its context before it calls back.
    if (!context_)
        return fromUTF8("the text is not well-formed XML");
    return describeParserError(context_->lastError);
}

SAXXMLReaderImpl* SAXXMLReaderImpl::self(void* userData) {
    return static_cast<SAXXMLReaderImpl*>(userData);
}

xmlEntityPtr SAXXMLReaderImpl::onGetEntity(void*, const xmlChar* name) {
    // For a name that is not predefined this gives null, and libxml2 then treats the entity as
    // undeclared.
    return xmlGetPredefinedEntity(name);
}

void SAXXMLReaderImpl::onSetDocumentLocator(void* userData, xmlSAXLocatorPtr locator) {
    SAXXMLReaderImpl* reader = self(userData);
    if (!reader->stopped_)
        reader->locator_ = locator;
}

void SAXXMLReaderImpl::onStartDocument(void* userData) {
    SAXXMLReaderImpl* reader = self(userData);
    // The same guard opens the other content callbacks. After a refusal no further event reaches
    // the handler, not even endDocument, and with no content handler set the parse merely checks
    // that the document is well-formed.
    if (reader->stopped_ || !reader->contentHandler)
        return;
    if (!reader->contentHandler->startDocument())
        reader->stopped_ = true;
}

void SAXXMLReaderImpl::onEndDocument(void* userData) {
    SAXXMLReaderImpl* reader = self(userData);
    if (reader->stopped_ || !reader->contentHandler)
        return;
    if (!reader->contentHandler->endDocument())
        reader->stopped_ = true;
}

void SAXXMLReaderImpl::onStartElement(void* userData, const xmlChar* name,
                                      const xmlChar** attributes) {
    SAXXMLReaderImpl* reader = self(userData);
    if (reader->stopped_ || !reader->contentHandler)
        return;
    SAXAttributesImpl list;
    // libxml2 passes null for an element without attributes, else a flat array of names and values
    // closed by a null name. For x="1" y="2" it holds x, 1, y, 2, null, so the loop runs twice.
    if (attributes)
        for (const xmlChar** a = attributes; a[0]; a += 2)
            list.add(fromUTF8(asChars(a[0])), fromUTF8(asChars(a[1])));
    const IString empty;
    // Without namespace processing the name travels as localName just as written, prefix included:
    // <p:a> arrives as "p:a", with uri and qName empty.
    if (!reader->contentHandler->startElement(empty, fromUTF8(asChars(name)), empty, list))
        reader->stopped_ = true;
}

void SAXXMLReaderImpl::onEndElement(void* userData, const xmlChar* name) {
    SAXXMLReaderImpl* reader = self(userData);
    if (reader->stopped_ || !reader->contentHandler)
        return;
    const IString empty;
    if (!reader->contentHandler->endElement(empty, fromUTF8(asChars(name)), empty))
        reader->stopped_ = true;
}

void SAXXMLReaderImpl::onCharacters(void* userData, const xmlChar* bytes, int length) {
    SAXXMLReaderImpl* reader = self(userData);
    if (reader->stopped_ || !reader->contentHandler)
        return;
    // The bytes are not zero-terminated, so the length must go along. libxml2 may deliver one
    // stretch of text in several calls, and a content handler has to join the pieces itself.
    if (!reader->contentHandler->characters(fromUTF8Bytes(asChars(bytes), length)))
        reader->stopped_ = true;
}

void SAXXMLReaderImpl::onIgnorableWhitespace(void* userData, const xmlChar* bytes, int length) {
    SAXXMLReaderImpl* reader = self(userData);
    if (reader->stopped_ || !reader->contentHandler)
        return;
    if (!reader->contentHandler->ignorableWhitespace(fromUTF8Bytes(asChars(bytes), length)))
        reader->stopped_ = true;
}

void SAXXMLReaderImpl::onProcessingInstruction(void* userData, const xmlChar* target,
                                               const xmlChar* data) {
    SAXXMLReaderImpl* reader = self(userData);
    if (reader->stopped_ || !reader->contentHandler)
        return;
    if (!reader->contentHandler->processingInstruction(fromUTF8(asChars(target)),
                                                       fromUTF8(asChars(data))))
        reader->stopped_ = true;
}

// Shared by warnings and errors, whose receivers have the same signature. The call through the
// member pointer is still virtual, so a subclass's override is reached.
void SAXXMLReaderImpl::report(SAXXMLReaderImpl* reader, Receiver receive) {
    if (reader->stopped_ || !reader->errorHandler)
        return;
    const IString message = reader->describe();
    // The locator lives on the stack and reads the live context, so a receiver must not keep it
    // after returning.
    const SAXLocatorImpl locator(reader->context_, reader->locator_);
    if (!(reader->errorHandler->*receive)(locator, message))
        reader->stopped_ = true;
}

// The variadic signature is the one libxml2 calls; the arguments are left unread because describe
// takes the error from the context.
void SAXXMLReaderImpl::onWarning(void* userData, const char*, ...) {
    report(self(userData), &SAXErrorHandler::warning);
}

void SAXXMLReaderImpl::onError(void* userData, const char*, ...) {
    report(self(userData), &SAXErrorHandler::error);
}

// Does not go through report: fatalError returns nothing, so there is no answer to ask for, and
// the parse counts as stopped even when no error handler is set.
void SAXXMLReaderImpl::onFatalError(void* userData, const char*, ...) {
    SAXXMLReaderImpl* reader = self(userData);
    if (reader->stopped_)
        return;
    if (reader->errorHandler) {
        const IString message = reader->describe();
        const SAXLocatorImpl locator(reader->context_, reader->locator_);
        reader->errorHandler->fatalError(locator, message);
    }
    reader->stopped_ = true;
}

} // namespace ktXML
