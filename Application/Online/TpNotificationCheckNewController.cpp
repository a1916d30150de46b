/*
 * Builds the notification request URL, fetches it and feeds the answer to a content handler.
 * check() works in a fixed order: skip a placeholder host, download the bytes, parse them with
 * parseDocument(), then emit `done`, so listeners find the handler already filled. The language
 * tag in the URL comes from one process-wide manager, which an override pointer can replace.
 */
#include "Application/Online/TpNotificationCheckNewController.h"

#include "Application/Online/TpLocaleLanguageManager.h"
#include "Application/Online/TpNotificationContentHandler.h"
#include "Application/Shell/Win32/TpWinWeb.h"
#include "Components/Base/OS/Win32/ktWinWeb.h"
#include "Components/Base/Values/ktXMLSAXErrorHandler.h"
#include "Components/Base/Values/ktXMLSAXXMLReader.h"

#include <cstdlib>
#include <memory>

using ktString::CString;
using ktString::IString;

namespace {

// Null means that the platform's manager is in use.
TpLocaleLanguageManager* gLanguageOverride = nullptr;

// The errors of a document off the network are nobody's to read: the
// default handler would print them.
class QuietNotificationErrors : public ktXML::SAXErrorHandler {
public:
    bool error(const ktXML::SAXLocator&, const IString&) override { return false; }
    void fatalError(const ktXML::SAXLocator&, const IString&) override {}
    bool warning(const ktXML::SAXLocator&, const IString&) override { return true; }
};

} // namespace

bool isPlaceholderServiceUrl(const IString& url) {
    const uint32_t scheme = url.find(u"://");
    if (scheme == IString::npos)
        return false;
    const uint32_t start = scheme + 3;
    const uint32_t end = url.findFirstOf(IString(u"/:?#"), start);
    IString host = url.substr(start, end == IString::npos ? IString::npos : end - start);
    host.toLower();
    while (!host.isEmpty() && host[host.length() - 1] == u'.')
        host.erase(host.length() - 1);
    const IString suffix(u".invalid");
    // The length test comes before substr so that the start position cannot fall below zero for a
    // short host.
    return host.compare(IString(u"invalid")) == 0 ||
           (host.length() > suffix.length() &&
            host.substr(host.length() - suffix.length()).compare(suffix) == 0);
}

TpLocaleLanguageManager* notificationLanguageManager() {
    if (gLanguageOverride)
        return gLanguageOverride;
    // Created on the first call that finds no override. A failed creation stays null for the rest
    // of the run, so callers must test the result.
    static TpLocaleLanguageManager* const platform = TpLocaleLanguageManager::create();
    return platform;
}

TpLocaleLanguageManager* setNotificationLanguageManager(TpLocaleLanguageManager* manager) {
    // Read before the override changes, so that the caller can pass the answer back later to
    // restore it.
    TpLocaleLanguageManager* previous = notificationLanguageManager();
    gLanguageOverride = manager;
    return previous;
}

IString notificationRequestUrl() {
    const char16_t* link = kNotificationHostLink;
    const char16_t* path = u"/api/v2/?op=GetNotifications";
    // Only the presence of the variable counts, not its value, and beta wins when both are set.
    if (std::getenv("KLV_NOTIFICATION_BETA_SERVER")) {
        link = kNotificationBetaHostLink;
        path = u"/api/?op=GetNotifications";
    } else if (std::getenv("KLV_NOTIFICATION_ALPHA_SERVER")) {
        link = kNotificationAlphaHostLink;
        path = u"/api/?op=GetNotifications";
    }
    IString url = TpWinWeb::instance()->defaultLink(IString(link));
    // The setting names the host; the path is the service's own.
    while (!url.isEmpty() && url[url.length() - 1] == u'/')
        url.erase(url.length() - 1);
    url.append(path);
    url.append(u"&app_id=QUILLMERE_NUVEX_WIN&language_id=");
    // Without a manager the language_id parameter is sent empty.
    if (TpLocaleLanguageManager* languages = notificationLanguageManager())
        url.append(languages->languageCode());
    url.append(u"&format=xml");
    return url;
}

TpNotificationCheckNewController::TpNotificationCheckNewController(
    const IString& url, TpNotificationContentHandler* handler)
    : url_(url), handler_(handler) {}

TpNotificationCheckNewController::~TpNotificationCheckNewController() = default;

bool TpNotificationCheckNewController::parseDocument(const CString& document,
                                                     TpNotificationContentHandler& handler) {
    std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
    if (!reader)
        return false;
    QuietNotificationErrors errors;
    reader->contentHandler = &handler;
    reader->errorHandler = &errors;
    const bool parsed = reader->parseBytes(document);
    // `errors` is destroyed before the reader, which must not be left pointing at it.
    reader->contentHandler = nullptr;
    reader->errorHandler = nullptr;
    return parsed;
}

void TpNotificationCheckNewController::check() {
    // A placeholder host can never answer; asking would only wait for the
    // name service to say so.
    if (isPlaceholderServiceUrl(url_))
        return;
    std::unique_ptr<ktWinWeb> web(ktWeb::create(url_));
    CString document;
    if (!web || !web->readAll(document))
        return;
    if (!handler_)
        return;
    // A document that stops early still counts: the handler keeps what it
    // read before the fault.
    (void)parseDocument(document, *handler_);
    done.emit();
}
