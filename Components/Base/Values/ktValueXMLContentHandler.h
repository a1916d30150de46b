#pragma once

#include "Components/Base/Values/ktValueXMLSideFileContext.h"
#include "Components/Base/Values/ktXMLSAXDelegatingContentHandler.h"

#include <cstdint>

class ktValue;

namespace ktValueXML {

/// Reads one value of the key/value XML form (see ktValueXML.h) and
/// everything inside it. It serves either as the content handler of a
/// reader, the fragment then being the whole document, or as a nested
/// handler pushed by another delegating handler on the start tag of the
/// value. Each nested dict or array is read by a nested handler of its own
/// that shares the side-file context.
///
/// When the fragment breaks the form, the read stops and `message` says why,
/// in one of these words: "next element must be a key", "can't have nested
/// element in key element", "can't have nested element within simple
/// value", "can only handle a single root value", "can't have nested simple
/// values", "missing path attribute", "can't declare array here",
/// "unrecognized tag", "can't open image file", "unexpected end of
/// dictionary". Integers read with a minus sign are signed, others unsigned;
/// number texts that do not parse read as 0.
///
/// Threads: see ktXML::SAXContentHandler.
class ContentHandler : public ktXML::SAXDelegatingContentHandler {
public:
    /// States of the handler.
    enum State : int32_t {
        Start = 0,        ///< the next start tag is the root value
        InDict = 1,       ///< inside the root dict, expecting a key or the end
        InKey = 2,        ///< inside a key element
        AfterKey = 3,     ///< expecting the value of the key
        InDictValue = 4,  ///< inside the value of a dictionary entry
        InArray = 5,      ///< inside the root array
        InArrayValue = 6, ///< inside a value of the array
        InSimpleRoot = 7, ///< inside a simple root value
        Complete = 8,     ///< the root value is complete
    };

    /// The context (not owned) gives the folder of image side files; it may
    /// be null when the fragment holds no image.
    explicit ContentHandler(SideFileContext* context);
    /// Releases the value still held (also a value read up to a failure)
    /// and deletes a nested handler left by a parse that stopped.
    ~ContentHandler() override;

    /// The root value read (null for "null" or before anything was read).
    /// The handler keeps its reference; a caller that keeps the value
    /// references it.
    ktValue* value() const { return value_; }
    /// Hands the root value and the handler's reference to the caller.
    ktValue* takeValue();
    State state() const { return state_; }

protected:
    bool nestedHandlerDone(SAXContentHandler* handler) override;
    bool handleCharacters(const ktString::IString& text) override;
    bool handleEndElement(const ktString::IString& uri, const ktString::IString& localName,
                          const ktString::IString& qName) override;
    bool handleStartElement(const ktString::IString& uri, const ktString::IString& localName,
                            const ktString::IString& qName,
                            const ktXML::SAXAttributes& attributes) override;

private:
    bool fail(const char16_t* message);
    /// Starts a container: the root one in state Start, else a nested
    /// handler that reads it.
    bool startContainer(bool isDict, const ktString::IString& uri,
                        const ktString::IString& localName, const ktString::IString& qName,
                        const ktXML::SAXAttributes& attributes);
    /// Stores a finished value (null allowed) under the pending key or in
    /// the array, or makes it the root value.
    void store(ktValue* value);

    SideFileContext* context_;
    State state_ = Start;
    ktString::IString text_;
    ktString::IString key_;
    ktValue* value_ = nullptr;
    ktString::IString imagePath_;
};

} // namespace ktValueXML
