#pragma once

#include "Components/Base/Utility/ktString.h"

namespace ktXML {

class SAXContentHandler;
class SAXErrorHandler;

/// The event-driven reader of every XML file and text of the system, a thin
/// layer over libxml2's SAX parser. It turns the parser's callbacks into
/// calls on a content handler (names and texts decoded from UTF-8) and its
/// warnings and errors into calls on an optional error handler.
///
/// Typical use: create the reader, set the content handler (required) and
/// the error handler (optional), call `parse` or `parseString`, read the
/// handler's result (or its message after a false result), delete the
/// reader. A reader can be reused for further parses.
///
/// The messages the error handler receives say what is wrong with the
/// document in the program's words ("the element <a> is ended by </b>", "the elements are nested
/// deeper than the program reads"), never the parser library's own texts.
///
/// Only the five predefined entities are known: a document that uses any
/// other entity is not well-formed; external entities and DTDs are never
/// loaded. Elements arrive without namespace processing.
///
/// Threads: a reader and its handlers belong to one thread for the length of
/// a parse; different threads use different readers.
class SAXXMLReader {
public:
    virtual ~SAXXMLReader();
    /// Parses the file (a UTF-16 path). True when the document was
    /// well-formed and no handler stopped the parse.
    virtual bool parse(const ktString::IString& fileName) = 0;
    /// Parses the text, handed to the parser as UTF-8.
    virtual bool parseString(const ktString::IString& text) = 0;
    /// Parses a document's bytes as they came (off the network, say),
    /// decoded as its XML declaration or byte-order mark says, UTF-8 when
    /// neither does.
    virtual bool parseBytes(const ktString::CString& document) = 0;

    /// Not owned; set before parsing.
    SAXContentHandler* contentHandler = nullptr;
    SAXErrorHandler* errorHandler = nullptr;

protected:
    SAXXMLReader() = default;
};

/// A new reader, or null when XML cannot be read at all; the caller deletes
/// it. The application calls it once at start-up to check just that.
SAXXMLReader* createSAXXMLReader();

} // namespace ktXML
