/*
 * Rebuilds a tree of typed values from XML events with one state machine per container. A start
 * tag moves the state, characters gather in text_, and the end tag builds a simple value that
 * store files into the dictionary, the array or the root. A container inside another gets a
 * ContentHandler of its own, and nestedHandlerDone moves its finished value into the parent. When
 * the root is complete, takeValue hands it over.
 */
#include "Components/Base/Values/ktValueXMLContentHandler.h"

#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Values/ktArray.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktImageFileService.h"
#include "Components/Base/Values/ktImageValue.h"
#include "Components/Base/Values/ktNumberValue.h"
#include "Components/Base/Values/ktStringValue.h"
#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/ktXMLSAXAttributes.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

namespace ktValueXML {

using ktString::IString;
using ktXML::equalsIgnoreCase;

namespace {

// These elements are opened and closed by one handler; "array" and "dict" go through
// startContainer instead.
bool isSimpleValueName(const IString& name) {
    return equalsIgnoreCase(name, u"string") || equalsIgnoreCase(name, u"integer") ||
           equalsIgnoreCase(name, u"real") || equalsIgnoreCase(name, u"true") ||
           equalsIgnoreCase(name, u"false") || equalsIgnoreCase(name, u"image") ||
           equalsIgnoreCase(name, u"null");
}

IString trimmed(const IString& text) {
    IString t(text);
    t.trimLeft();
    t.trimRight();
    return t;
}

} // namespace

// The context may be null: image elements then fail, while the other values read normally.
ContentHandler::ContentHandler(SideFileContext* context) : context_(context) {}

ContentHandler::~ContentHandler() {
    // A parse that stopped inside a nested container leaves its handler
    // nested; this handler created it and owns it.
    delete nestedHandler();
    if (value_)
        value_->unref();
}

// The caller receives the handler's reference and must unref it. Clearing value_ keeps the
// destructor from releasing it a second time, and a second call answers null.
ktValue* ContentHandler::takeValue() {
    ktValue* value = value_;
    value_ = nullptr;
    return value;
}

bool ContentHandler::fail(const char16_t* message) {
    // A null message leaves an earlier one in place.
    if (message)
        setMessage(IString(message));
    return false;
}

bool ContentHandler::handleCharacters(const IString& text) {
    // A parser may deliver one run of text in several pieces, so they are joined here and read at
    // the end tag.
    text_.append(text);
    return true;
}

bool ContentHandler::startContainer(bool isDict, const IString& uri, const IString& localName,
                                    const IString& qName, const ktXML::SAXAttributes& attributes) {
    switch (state_) {
    case Start:
        value_ = isDict ? static_cast<ktValue*>(new ktDictionary) : new ktArray;
        // This is the handler's own reference, given up by the destructor or passed on by
        // takeValue.
        value_->ref();
        state_ = isDict ? InDict : InArray;
        return true;
    case AfterKey:
    case InArray: {
        // Set before the push, because nestedHandlerDone accepts a value in these two states and
        // store uses them to choose the container.
        state_ = state_ == AfterKey ? InDictValue : InArrayValue;
        auto* nested = new ContentHandler(context_);
        if (pushHandlerAndStart(nested, uri, localName, qName, attributes))
            return true;
        delete nested;
        return false;
    }
    // Here a simple value is still open, as with an array inside a "string" element.
    case InDictValue:
    case InArrayValue:
        return fail(isDict ? u"can't have nested simple values" : u"can't declare array here");
    default:
        return false;
    }
}

bool ContentHandler::handleStartElement(const IString& uri, const IString& localName,
                                        const IString& qName,
                                        const ktXML::SAXAttributes& attributes) {
    // Each start tag discards the text before it, so white space between elements does not leak
    // into the next key or value.
    text_ = IString();
    switch (state_) {
    case InDict:
        if (!equalsIgnoreCase(localName, u"key"))
            return fail(u"next element must be a key");
        state_ = InKey;
        return true;
    case InKey:
        return fail(u"can't have nested element in key element");
    case InSimpleRoot:
        return fail(u"can't have nested element within simple value");
    case Complete:
        return fail(u"can only handle a single root value");
    // A value may begin in Start, AfterKey and InArray; the other two go on to be refused below
    // with a message that fits the element.
    case Start:
    case AfterKey:
    case InDictValue:
    case InArray:
    case InArrayValue:
        break;
    default:
        return false;
    }

    if (isSimpleValueName(localName)) {
        switch (state_) {
        case Start:
            state_ = InSimpleRoot;
            break;
        case AfterKey:
            state_ = InDictValue;
            break;
        case InArray:
            state_ = InArrayValue;
            break;
        default:
            return fail(u"can't have nested simple values");
        }
        if (equalsIgnoreCase(localName, u"image")) {
            // Attributes come with the start tag but the file is read at the end tag, so the path
            // is remembered until then.
            imagePath_ = attributes.getValue(IString(), IString(u"path"));
            if (imagePath_.isEmpty())
                return fail(u"missing path attribute");
        }
        return true;
    }
    if (equalsIgnoreCase(localName, u"array"))
        return startContainer(false, uri, localName, qName, attributes);
    if (equalsIgnoreCase(localName, u"dict"))
        return startContainer(true, uri, localName, qName, attributes);
    return fail(u"unrecognized tag");
}

bool ContentHandler::handleEndElement(const IString&, const IString& localName, const IString&) {
    // Stays null for a "null" element, and store then files a null entry.
    ktValue* simple = nullptr;
    if (state_ == InDictValue || state_ == InArrayValue || state_ == InSimpleRoot) {
        if (equalsIgnoreCase(localName, u"string")) {
            // White space around the text is dropped, and an empty element gives an empty string
            // value rather than null.
            simple = new ktStringValue(trimmed(text_));
        } else if (equalsIgnoreCase(localName, u"integer")) {
            // The sign picks the parser: "-5" is read as signed, "5" as unsigned, even if it was
            // written from a Signed number.
            if (text_.find(u'-') != IString::npos)
                simple = new ktNumberValue(ktXML::parseLong(text_, 0));
            else
                simple = new ktNumberValue(ktXML::parseULong(text_, 0));
        } else if (equalsIgnoreCase(localName, u"real")) {
            simple = new ktNumberValue(ktXML::parseDouble(text_, 0.0));
        } else if (equalsIgnoreCase(localName, u"true")) {
            simple = new ktNumberValue(true);
        } else if (equalsIgnoreCase(localName, u"false")) {
            simple = new ktNumberValue(false);
        } else if (equalsIgnoreCase(localName, u"image")) {
            ilImageRef image;
            ktImageFileService* service = ktImageFileService::installed();
            // Side files are written as plain names beside the document; a
            // name that climbs out of that folder or names another one is
            // outside input steering a path, and is refused.
            if (service && context_ && ktOS::isBareFileName(imagePath_)) {
                ktString::CString format;
                service->readImage(image, ktOS::joinPath(context_->folder, imagePath_), format,
                                   nullptr);
            }
            // One test covers a missing service, a missing context, a refused name and a read that
            // gave no image.
            if (!image)
                return fail(u"can't open image file");
            simple = new ktImageValue(image.get());
        }
    }

    switch (state_) {
    // Keys and simple values have states of their own and nested containers their own handlers, so
    // this end tag closes the container itself.
    case InDict:
    case InArray:
        state_ = Complete;
        return true;
    case InKey:
        key_ = trimmed(text_);
        state_ = AfterKey;
        return true;
    // The dictionary closed after a key that was given no value.
    case AfterKey:
        return fail(u"unexpected end of dictionary");
    case InDictValue:
    case InArrayValue:
    case InSimpleRoot:
        store(simple);
        return true;
    default:
        if (simple)
            simple->unref();
        return false;
    }
}

void ContentHandler::store(ktValue* value) {
    switch (state_) {
    case InDictValue:
        // The cast holds because InDictValue is reached through InDict, which is set just when
        // value_ was created as a ktDictionary.
        static_cast<ktDictionary*>(value_)->set(key_, value);
        key_ = IString();
        state_ = InDict;
        break;
    case InArrayValue:
        static_cast<ktArray*>(value_)->append(value);
        state_ = InArray;
        break;
    case InSimpleRoot:
        // A "null" root leaves value_ null but still completes, so a null from takeValue does not
        // by itself mean a failed read.
        value_ = value;
        if (value_)
            value_->ref();
        state_ = Complete;
        return;
    default:
        if (value)
            value->unref();
        return;
    }
}

bool ContentHandler::nestedHandlerDone(SAXContentHandler* handler) {
    auto* nested = static_cast<ContentHandler*>(handler);
    // Taken before the delete, since the nested destructor would otherwise release the value.
    ktValue* value = nested->takeValue();
    delete nested;
    if (state_ != InDictValue && state_ != InArrayValue) {
        if (value)
            value->unref();
        return false;
    }
    // The value arrives with a count of 1, the container raises it to 2, and the unref below
    // brings it back to 1.
    store(value);
    // The container now holds its own reference; the nested handler's one
    // goes, leaving the container the only holder.
    if (value)
        value->unref();
    return true;
}

} // namespace ktValueXML
