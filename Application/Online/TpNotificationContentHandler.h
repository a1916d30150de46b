#pragma once

#include "Components/Base/Values/ktXMLSAXContentHandler.h"

/// Reads the notification service's answer:
///
///   <notifications>
///     <notification>
///       <id>42</id> <type>..</type>
///       <begintime>2026-01-01 00:00:00</begintime> <endtime>..</endtime>
///       <link>..</link> <zipUrl>https://../welcome.en.zip</zipUrl>
///     </notification>
///   </notifications>
///
/// Element names match in any letter case. Only the first `notification`
/// counts: the parse stops when its `zipUrl` ends, so children after it are
/// never read. A malformed document keeps what was read before the fault.
/// An element's text is everything since its start tag, however many
/// pieces the reader delivers it in.
///
/// Threads: the thread that runs the parse; the fields are read after it.
class TpNotificationContentHandler : public ktXML::SAXContentHandler {
public:
    bool startDocument() override;
    bool startElement(const ktString::IString& uri, const ktString::IString& localName,
                      const ktString::IString& qName,
                      const ktXML::SAXAttributes& attributes) override;
    bool characters(const ktString::IString& text) override;
    bool endElement(const ktString::IString& uri, const ktString::IString& localName,
                    const ktString::IString& qName) override;

    /// Forgets the record: id -1, every text empty, outside a notification.
    void reset();

    bool inNotification = false;
    int id = -1;
    ktString::IString type;
    ktString::IString begintime;
    ktString::IString endtime;
    ktString::IString link;
    ktString::IString zipUrl;

private:
    ktString::IString text_;
};

/// The decimal number at the start of the text, as the C library's atoi
/// reads it, held to the range of int instead of overflowing.
int notificationNumber(const ktString::IString& text);
