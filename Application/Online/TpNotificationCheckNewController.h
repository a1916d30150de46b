#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/Base/Utility/ktString.h"

class TpLocaleLanguageManager;
class TpNotificationContentHandler;

/// Asks the notification service once whether it has a notification for
/// this product and language, and reads the answer into a content handler.
/// `done` is raised (on the calling thread) when an answer was read and
/// parsed, whatever the parse found; a failed request raises nothing, and
/// a service on a placeholder (".invalid") host is not asked at all.
/// Ownership: reference-counted; the handler is not owned.
/// Threads: the check thread.
class TpNotificationCheckNewController : public kt::ReferenceCount {
public:
    /// The request goes to `url` (`notificationRequestUrl`, taken on the UI
    /// thread, which owns the web links).
    TpNotificationCheckNewController(const ktString::IString& url,
                                     TpNotificationContentHandler* handler);
    ~TpNotificationCheckNewController() override;

    /// Fetches the answer, parses it, raises `done`.
    virtual void check();

    /// Reads the document bytes into the handler, decoded as the document
    /// declares (UTF-8 when it does not); false when no XML reader exists or
    /// the document did not parse to its end.
    static bool parseDocument(const ktString::CString& document,
                              TpNotificationContentHandler& handler);

    const ktString::IString& url() const { return url_; }

    ktRTB::Signal done;

private:
    ktString::IString url_;
    TpNotificationContentHandler* handler_;
};

/// The service's request for this program: the service host's endpoint
/// "/api/v2/?op=GetNotifications" (the beta or alpha host's
/// "/api/?op=GetNotifications" when "KLV_NOTIFICATION_BETA_SERVER" or,
/// failing that, "KLV_NOTIFICATION_ALPHA_SERVER" is set), then
/// "&app_id=QUILLMERE_NUVEX_WIN&language_id=<tag>&format=xml". The hosts are
/// the web links `kNotificationHostLink`, `kNotificationBetaHostLink` and
/// `kNotificationAlphaHostLink`, on ".invalid" hosts until the product has
/// a service. UI thread (the web links live there).
ktString::IString notificationRequestUrl();

inline constexpr char16_t kNotificationHostLink[] = u"notificationService";
inline constexpr char16_t kNotificationBetaHostLink[] = u"notificationServiceBeta";
inline constexpr char16_t kNotificationAlphaHostLink[] = u"notificationServiceAlpha";

/// The URL's host lies in the ".invalid" domain, which never resolves: the
/// service has not been configured.
bool isPlaceholderServiceUrl(const ktString::IString& url);

/// The process-wide language manager of the notification requests, made on
/// first use and kept until exit.
TpLocaleLanguageManager* notificationLanguageManager();
/// Replaces it (not owned; null restores the platform's); answers the one
/// that was in use. For tests that name a language of their own.
TpLocaleLanguageManager* setNotificationLanguageManager(TpLocaleLanguageManager* manager);
