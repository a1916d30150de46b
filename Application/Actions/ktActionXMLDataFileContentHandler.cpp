/*
 * Turns the SAX events of a recording file into actions, with a stack of element ids recording
 * where the parser stands. A start tag is checked against the id on top and pushed; text gathers
 * in text_ until the end tag, which pops the id and stores or builds what the element described.
 * Objects grow from the inside out: a nested reader's dictionary passes through parsedValue_ to
 * the open event or action, finished events collect in actionEvents_, and a finished action goes
 * to the file object.
 */
#include "Application/Actions/ktActionXMLDataFileContentHandler.h"

#include "Application/Actions/TpEventFactory.h"
#include "Application/Actions/ktAction.h"
#include "Application/Actions/ktActionEvent.h"

#include "Components/Base/Values/ktActionRegistry.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktValueXMLContentHandler.h"
#include "Components/Base/Values/ktXMLConversions.h"

#include <cmath>

using ktString::CString;
using ktString::IString;

namespace {

using Handler = ktActionXMLDataFile::ContentHandler;

// An unknown name gives Other and not an error, because the position decides whether it is skipped
// or refused. "START" gives Start, "comment" gives Other.
int32_t elementId(const IString& name) {
    static const struct {
        const char16_t* name;
        Handler::Element id;
    } kNames[] = {
        {u"action", Handler::Action},       {u"actions", Handler::Actions},
        {u"dict", Handler::Dict},           {u"event", Handler::Event},
        {u"events", Handler::Events},       {u"properties", Handler::Properties},
        {u"recording", Handler::Recording}, {u"start", Handler::Start},
        {u"duration", Handler::Duration},   {u"type", Handler::Type},
        {u"typeid", Handler::TypeId},
    };
    for (const auto& entry : kNames) {
        if (ktXML::equalsIgnoreCase(name, entry.name))
            return entry.id;
    }
    return Handler::Other;
}

/// The elements of the key/value form other than "dict": a properties
/// element holding one of them is read and then refused, since parameters
/// and event values must be a dictionary.
bool isOtherValueElement(const IString& name) {
    static const char16_t* const kValues[] = {u"array", u"string", u"integer", u"real",
                                              u"true",  u"false",  u"null",    u"image"};
    for (const char16_t* value : kValues) {
        if (ktXML::equalsIgnoreCase(name, value))
            return true;
    }
    return false;
}

IString expected(const char16_t* element) {
    IString message(u"expected ");
    message.append(element);
    message.append(u" element");
    return message;
}

IString unexpected(const IString& element) {
    IString message(u"unexpected element: ");
    message.append(element);
    return message;
}

/// Times wait in playback until they are reached: a time that is not a
/// finite number reads as a missing one.
float timeFrom(const IString& text) {
    const float seconds = ktXML::parseFloat(text, 0.0f);
    return std::isfinite(seconds) ? seconds : 0.0f;
}

// Takes the pointer by reference and nulls it, so that repeated calls on one member, as from
// endAction and then resetAction, release it only once.
void release(ktDictionary*& values) {
    if (values)
        values->unref();
    values = nullptr;
}

void deleteReadEvents(ktDynArrayOf<ktActionEvent*>& events) {
    for (ktActionEvent* event : events)
        delete event;
    // The list is reused for the next action; pointers left in it would be deleted a second time.
    events.clear();
}

} // namespace

ktActionXMLDataFile::ContentHandler::ContentHandler(ktActionXMLDataFile& file,
                                                    const IString& folder)
    : file_(file) {
    context_.folder = folder;
}

ktActionXMLDataFile::ContentHandler::~ContentHandler() {
    // A parse that stopped inside a dictionary leaves its reader nested;
    // this handler made it.
    delete nestedHandler();
    if (parsedValue_)
        parsedValue_->unref();
    // After a parse that ran to its end these members are already empty, as endAction and endEvent
    // clear them.
    release(actionProperties_);
    release(eventProperties_);
    deleteReadEvents(actionEvents_);
}

// Returns false so that a check can end in "return fail(...)". readXML fetches the text through
// message().
bool ktActionXMLDataFile::ContentHandler::fail(const IString& message) {
    setMessage(message);
    return false;
}

// Runs at the start tag of each action, so that one without a "start" gets time 0 and not the time
// of the action before it.
void ktActionXMLDataFile::ContentHandler::resetAction() {
    actionType_ = CString();
    release(actionProperties_);
    deleteReadEvents(actionEvents_);
    actionStart_ = 0.0f;
}

void ktActionXMLDataFile::ContentHandler::resetEvent() {
    eventType_ = CString();
    // Marks a typeid that was not seen. 0 would not do, since endEvent accepts it as an id.
    eventTypeId_ = -1;
    release(eventProperties_);
}

bool ktActionXMLDataFile::ContentHandler::handleCharacters(const IString& text) {
    // A SAX parser may deliver one text in several pieces: "1." and "5" must add up to "1.5".
    text_.append(text);
    return true;
}

bool ktActionXMLDataFile::ContentHandler::handleStartElement(
    const IString& uri, const IString& localName, const IString& qName,
    const ktXML::SAXAttributes& attributes) {
    const int32_t element = elementId(localName);
    if (stack_.empty()) {
        if (element != Recording)
            return fail(expected(u"recording"));
        stack_.pushBack(Recording);
        return true;
    }
    // Drops the white space between tags, such as the line break before a "start" element, so that
    // a value holds only its own text.
    text_ = IString();
    switch (stack_.back()) {
    case Action:
        if (element != Events && element != Properties && element != Start && element != Type &&
            element != Other)
            return fail(unexpected(localName));
        break;
    // The two list elements, "actions" and "events", are stricter than the others: even an unknown
    // name directly inside them is refused and not skipped.
    case Actions:
        if (element != Action)
            return fail(expected(u"action"));
        // One set of members is enough, because an action directly inside an action is refused
        // above.
        resetAction();
        break;
    case Event:
        if (element != Properties && element != Type && element != TypeId && element != Other)
            return fail(unexpected(localName));
        break;
    case Events:
        if (element != Event)
            return fail(expected(u"event"));
        resetEvent();
        break;
    case Properties:
        // A "string" or "array" has the id Other, so it must be recognized by name before the
        // general skipping. Nothing is pushed for the value here: "properties" stays on top of the
        // stack while the nested reader works.
        if (element == Dict || (element == Other && isOtherValueElement(localName)))
            return startValue(uri, localName, qName, attributes);
        if (element != Other)
            return fail(unexpected(localName));
        break;
    case Recording:
        if (element != Actions && element != Duration && element != Other)
            return fail(unexpected(localName));
        break;
    // These elements hold plain text. A child would clear text_ and spoil the value, so even
    // unknown names are refused.
    case Start:
    case Duration:
    case Type:
    case TypeId:
        return fail(unexpected(localName));
    default:
        // Everything inside an element of another name is skipped.
        stack_.pushBack(Other);
        return true;
    }
    stack_.pushBack(element);
    return true;
}

bool ktActionXMLDataFile::ContentHandler::startValue(const IString& uri, const IString& localName,
                                                     const IString& qName,
                                                     const ktXML::SAXAttributes& attributes) {
    // The first value stays in parsedValue_ until endProperties takes it, which is how a second
    // one in the same element is noticed.
    if (parsedValue_)
        return fail(IString(u"multiple dict elements not permitted"));
    auto* reader = new ktValueXML::ContentHandler(&context_);
    // Once accepted, the reader is deleted by nestedHandlerDone, or by the destructor when the
    // parse stops inside the value. Only a refused reader is deleted here.
    if (pushHandlerAndStart(reader, uri, localName, qName, attributes))
        return true;
    delete reader;
    return false;
}

bool ktActionXMLDataFile::ContentHandler::nestedHandlerDone(SAXContentHandler* handler) {
    // The cast holds because startValue, which hands over the nested readers, creates just this
    // type. The value has to be taken before its reader is deleted.
    auto* reader = static_cast<ktValueXML::ContentHandler*>(handler);
    ktValue* value = reader->takeValue();
    delete reader;
    if (parsedValue_)
        parsedValue_->unref();
    parsedValue_ = value;
    return true;
}

bool ktActionXMLDataFile::ContentHandler::handleEndElement(const IString&, const IString&,
                                                           const IString&) {
    if (stack_.empty())
        return true;
    const int32_t element = stack_.back();
    stack_.popBack();
    // Read after the pop, so it is the enclosing element. "type" and "properties" occur in both
    // actions and events and need it to find their destination.
    const int32_t parent = stack_.empty() ? -1 : stack_.back();
    switch (element) {
    case Action:
        return endAction();
    case Event:
        return endEvent();
    case Properties:
        return endProperties(parent);
    case Start:
        actionStart_ = timeFrom(text_);
        break;
    case Duration:
        file_.setDuration(timeFrom(text_));
        break;
    case Type: {
        CString type(text_.asUTF8());
        type.trimLeft();
        type.trimRight();
        if (parent == Action)
            actionType_ = type;
        else if (parent == Event)
            eventType_ = type;
        break;
    }
    case TypeId:
        eventTypeId_ = ktXML::parseInt(text_, 0);
        break;
    default:
        break;
    }
    return true;
}

// Builds the action only now, when its type, properties and events have been read in whatever
// order they came. The handler gives up its reference to the properties whether or not an action
// came back.
bool ktActionXMLDataFile::ContentHandler::endAction() {
    if (actionType_.isEmpty())
        return fail(IString(u"missing or empty type element"));
    ktAction* action =
        ktActionRegistry::instance().create(actionType_, actionProperties_, actionEvents_);
    release(actionProperties_);
    // Events that the factory did not take are still the handler's.
    deleteReadEvents(actionEvents_);
    if (!action) {
        IString message(u"invalid action type: ");
        message.append(IString(actionType_, ktString::UTF8));
        return fail(message);
    }
    action->setStartTime(actionStart_);
    file_.actions().pushBack(action);
    return true;
}

bool ktActionXMLDataFile::ContentHandler::endEvent() {
    // Negative ids must be stopped before the modulo: -5 % 65536 is still -5, and the cast would
    // turn it into 65531.
    if (eventTypeId_ < 0)
        return fail(IString(u"missing or invalid typeid element"));
    // The remainder fits the id into 16 bits: 65535 stays as it is, 65539 becomes 3.
    ktActionEvent* event = eventFactory().create(static_cast<uint16_t>(eventTypeId_ % 65536));
    if (!event) {
        CString message;
        message.format("invalid event typeid: %d", eventTypeId_);
        return fail(IString(message, ktString::UTF8));
    }
    if (eventProperties_)
        event->setValues(eventProperties_);
    release(eventProperties_);
    // The event waits here until the end tag of the enclosing action hands the list to the
    // registry.
    actionEvents_.pushBack(event);
    return true;
}

bool ktActionXMLDataFile::ContentHandler::endProperties(int32_t parent) {
    ktValue* value = parsedValue_;
    // Emptied at once, so that the next "properties" element can accept a value. An element that
    // held none leaves the action or event as it was.
    parsedValue_ = nullptr;
    if (!value)
        return true;
    auto* values = dynamic_cast<ktDictionary*>(value);
    // An array, string or other non-dictionary value ends here. The message stays empty, so
    // readXML falls back on the parser's first complaint.
    if (!values) {
        value->unref();
        return fail(IString());
    }
    ktDictionary** target = parent == Action  ? &actionProperties_
                            : parent == Event ? &eventProperties_
                                              : nullptr;
    if (!target) {
        values->unref();
        return true;
    }
    // A second "properties" element in the same action or event replaces the first, whose
    // reference is given up here.
    release(*target);
    *target = values;
    return true;
}
