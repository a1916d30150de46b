/*
 * Turns the SAX events of an update document into product records for the check thread. Start tags
 * fill `record_` from attributes, `section_` remembers which platform block is open so that a
 * nested URL lands in the right place, and the end tag of a `version` passes the finished record
 * on as an array of texts. The order of events matters: a URL is filed by the section open at that
 * moment.
 */
#include "Application/Shell/TpAutoUpdateContentHandler.h"

#include "Components/Base/Values/ktXMLSAXAttributes.h"

using ktString::IString;

namespace {

bool named(const IString& name, const char16_t* element) {
    return name.compareNoCase(IString(element)) == 0;
}

// A missing attribute reads as "".
IString attribute(const ktXML::SAXAttributes& attributes, const char16_t* name) {
    return attributes.getValue(IString(), IString(name));
}

} // namespace

TpAutoUpdateContentHandler::TpAutoUpdateContentHandler(TpAutoUpdate::CheckThread* thread)
    : thread_(thread) {}

bool TpAutoUpdateContentHandler::startDocument() {
    record_ = TpUpdateEntry();
    section_ = Section::None;
    return true;
}

bool TpAutoUpdateContentHandler::startElement(const IString&, const IString& localName,
                                              const IString&,
                                              const ktXML::SAXAttributes& attributes) {
    if (named(localName, u"update")) {
        insideUpdate_ = true;
        record_ = TpUpdateEntry();
        return true;
    }
    if (!insideUpdate_)
        return true;
    if (named(localName, u"version")) {
        // Clears the previous product first, so a platform block or URL missing from this one
        // stays empty instead of being inherited.
        record_ = TpUpdateEntry();
        record_.product = attribute(attributes, u"product");
        record_.value = attribute(attributes, u"value");
        record_.display = attribute(attributes, u"display");
        record_.comments = attribute(attributes, u"comments");
    } else if (named(localName, u"win") || named(localName, u"mac")) {
        const bool win = named(localName, u"win");
        TpUpdatePlatformInfo& info = win ? record_.windows : record_.mac;
        info.value = attribute(attributes, u"value");
        info.display = attribute(attributes, u"display");
        info.comments = attribute(attributes, u"comments");
        // Stays set until the matching end tag, because the URLs come as child elements, after
        // this call has returned.
        section_ = win ? Section::Win : Section::Mac;
    } else if (named(localName, u"downloadPageURL")) {
        // Inside `win` the page goes to `record_.windows`; after `</win>` the same element sets
        // the product's own page.
        const IString page = attribute(attributes, u"value");
        if (section_ == Section::Win)
            record_.windows.downloadPageURL = page;
        else if (section_ == Section::Mac)
            record_.mac.downloadPageURL = page;
        else
            record_.downloadPageURL = page;
    } else if (named(localName, u"packageURL")) {
        const IString package = attribute(attributes, u"value");
        if (section_ == Section::Win)
            record_.windows.packageURL = package;
        else if (section_ == Section::Mac)
            record_.mac.packageURL = package;
    }
    return true;
}

bool TpAutoUpdateContentHandler::endElement(const IString&, const IString& localName,
                                            const IString&) {
    if (!insideUpdate_)
        return true;
    // The hand-over waits for the end tag because the start tag carries only the product's
    // attributes.
    if (named(localName, u"version")) {
        IString texts[TpUpdateEntry::kTextCount];
        record_.texts(texts);
        if (thread_)
            thread_->addEntry(texts);
    } else if (named(localName, u"win")) {
        if (section_ == Section::Win)
            section_ = Section::None;
    } else if (named(localName, u"mac")) {
        if (section_ == Section::Mac)
            section_ = Section::None;
    }
    return true;
}
