#pragma once

#include "Application/Actions/ktActionXMLDataFile.h"

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktValueXMLSideFileContext.h"
#include "Components/Base/Values/ktXMLSAXDelegatingContentHandler.h"

#include <cstdint>

class ktActionEvent;
class ktDictionary;
class ktValue;

/// Reads a recording file into a `ktActionXMLDataFile`: the root
/// "recording" with its "duration" and its "actions", each "action" with
/// its "type", "start", "properties" and "events", each "event" with its
/// "type", "typeid" and "properties". Element names are compared ignoring
/// case; elements of other names are skipped with all they hold where the
/// layout allows them. Each "properties" holds one "dict", read by the
/// key/value reader with the file's folder as the side-file folder.
///
/// Actions are rebuilt by `ktActionRegistry` from their type, parameters
/// and events; events by the event factory from their type id (taken modulo
/// 65536). Anything else stops the parse with a message naming it:
/// "expected recording element" (and "action", "event"), "unexpected
/// element: <name>", "multiple dict elements not permitted", "missing or
/// empty type element", "missing or invalid typeid element", "invalid action
/// type: <name>", "invalid event typeid: <id>".
///
/// Ownership: the file object receives the actions; what the handler still
/// holds when it goes (a parse that stopped) it deletes.
/// Threads: see ktXML::SAXContentHandler.
class ktActionXMLDataFile::ContentHandler : public ktXML::SAXDelegatingContentHandler {
public:
    /// Element ids.
    enum Element : int32_t {
        Action = 0,
        Actions = 1,
        Dict = 2,
        Event = 3,
        Events = 4,
        Properties = 5,
        Recording = 6,
        Start = 7,
        Duration = 8,
        Type = 9,
        TypeId = 10,
        Other = 11,
    };

    /// Fills `file` (not owned); side files are looked for in `folder`.
    ContentHandler(ktActionXMLDataFile& file, const ktString::IString& folder);
    ~ContentHandler() override;

protected:
    bool nestedHandlerDone(SAXContentHandler* handler) override;
    bool handleCharacters(const ktString::IString& text) override;
    bool handleEndElement(const ktString::IString& uri, const ktString::IString& localName,
                          const ktString::IString& qName) override;
    bool handleStartElement(const ktString::IString& uri, const ktString::IString& localName,
                            const ktString::IString& qName,
                            const ktXML::SAXAttributes& attributes) override;

private:
    bool fail(const ktString::IString& message);
    bool startValue(const ktString::IString& uri, const ktString::IString& localName,
                    const ktString::IString& qName, const ktXML::SAXAttributes& attributes);
    bool endAction();
    bool endEvent();
    bool endProperties(int32_t parent);
    void resetAction();
    void resetEvent();

    ktActionXMLDataFile& file_;
    ktValueXML::SideFileContext context_;
    ktDynArrayOf<int32_t> stack_;
    ktString::IString text_;
    ktValue* parsedValue_ = nullptr;

    ktString::CString actionType_;
    ktDictionary* actionProperties_ = nullptr;
    ktDynArrayOf<ktActionEvent*> actionEvents_;
    float actionStart_ = 0.0f;

    ktString::CString eventType_;
    int32_t eventTypeId_ = -1;
    ktDictionary* eventProperties_ = nullptr;
};
