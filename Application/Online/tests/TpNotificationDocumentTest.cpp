/*
 * Checks how a notification answer is read, how the address that asks for it is built, and how the
 * installed notification's record is judged. The parser tests feed literal documents to
 * parseDocument() and compare the handler's fields; the address tests vary the link settings, two
 * environment variables and the language manager. The record tests write user preferences and ask
 * TpNotificationInfo about them. Link settings, language manager and preferences are shared by the
 * whole process, so tests that change them put them back or leave them at values that mean nothing
 * is set.
 */
#include "Application/Online/TpNotificationCheckNewController.h"
#include "Application/Online/TpNotificationContentHandler.h"
#include "Application/Online/TpNotificationInfo.h"
#include "Application/Online/TpLocaleLanguageManager.h"
#include "Application/Shell/Win32/TpWinWeb.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using ktString::CString;
using ktString::IString;
using PlatformTestSupport::ScopedEnv;

namespace {

// Gives a std::string, so that EXPECT_EQ against a const char* compares the characters and not the
// pointers.
std::string text8(const IString& s) {
    return s.asUTF8();
}

struct DocumentCase {
    const char* name;
    const char* document;
    // False also when the parse stopped at the package, so false does not mean that nothing was
    // read.
    bool parses;
    int id;
    const char* type;
    const char* begintime;
    const char* endtime;
    const char* link;
    const char* zipUrl;
};

// Pins the language tag, so the expected address does not depend on the locale of the machine that
// runs the test.
class FixedLanguage : public TpLocaleLanguageManager {
public:
    IString languageCode() override { return IString(u"fr-CA"); }
};

} // namespace

TEST(TpNotificationContentHandler, ReadsTheFirstNotificationUpToItsPackage) {
    // An id of -1 means that none was read, while an empty id element gives 0. Digits count up to
    // the first other character, so 12abc gives 12, and a number too large for an int ends at
    // 2147483647. A field is filled when its element is complete: the document cut inside
    // begintime keeps id 5 and type "cut" but leaves begintime empty.
    const DocumentCase cases[] = {
        {"whole", R"(<?xml version="1.0" encoding="UTF-8"?>
<notifications><notification><id>42</id><type>news</type>
<begintime>2026-01-01 00:00:00</begintime><endtime>2026-12-31 23:59:59</endtime>
<link>https://example.org/page</link><zipUrl>http://h/p/welcome.en.zip</zipUrl>
</notification></notifications>)",
         false, 42, "news", "2026-01-01 00:00:00", "2026-12-31 23:59:59",
         "https://example.org/page", "http://h/p/welcome.en.zip"},
        // Names in any letter case.
        {"capitals",
         "<NOTIFICATIONS><Notification><ID>7</ID><TYPE>t</TYPE>"
         "<ZIPURL>http://h/a.zip</ZIPURL></Notification></NOTIFICATIONS>",
         false, 7, "t", "", "", "", "http://h/a.zip"},
        // The parse stops at the package: the type after it is never read,
        // nor is the second notification.
        {"type after package",
         "<n><notification><id>3</id><zipUrl>http://h/z.zip</zipUrl>"
         "<type>late</type></notification>"
         "<notification><id>4</id></notification></n>",
         false, 3, "", "", "", "", "http://h/z.zip"},
        // Without a package the second notification replaces the first.
        {"no package",
         "<n><notification><id>3</id><type>a</type></notification>"
         "<notification><id>4</id></notification></n>",
         true, 4, "", "", "", "", ""},
        // Children outside a notification count for nothing.
        {"outside", "<n><id>9</id><type>x</type></n>", true, -1, "", "", "", "", ""},
        {"empty id", "<n><notification><id></id></notification></n>", true, 0, "", "", "", "", ""},
        {"huge id", "<n><notification><id>99999999999999</id></notification></n>", true, 2147483647,
         "", "", "", "", ""},
        {"id with tail", "<n><notification><id>12abc</id></notification></n>", true, 12, "", "", "",
         "", ""},
        // A malformed document keeps what was read before the fault.
        {"cut", "<n><notification><id>5</id><type>cut</type><begintime>20", false, 5, "cut", "", "",
         "", ""},
        {"mismatched", "<n><notification><id>6</id></type></notification></n>", false, 6, "", "",
         "", "", ""},
        {"not xml", "HTTP error page", false, -1, "", "", "", "", ""},
        {"entity",
         "<!DOCTYPE n [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
         "<n><notification><id>1</id><type>&e;</type></notification></n>",
         false, 1, "", "", "", "", ""},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(c.name);
        TpNotificationContentHandler handler;
        // The handler starts with leftovers, so the cases that expect -1 and empty texts also
        // prove that a parse clears what an earlier one left.
        handler.id = 1234;
        handler.type = IString(u"stale");
        const bool parsed =
            TpNotificationCheckNewController::parseDocument(CString(c.document), handler);
        EXPECT_EQ(parsed, c.parses);
        EXPECT_EQ(handler.id, c.id);
        EXPECT_EQ(text8(handler.type), c.type);
        EXPECT_EQ(text8(handler.begintime), c.begintime);
        EXPECT_EQ(text8(handler.endtime), c.endtime);
        EXPECT_EQ(text8(handler.link), c.link);
        EXPECT_EQ(text8(handler.zipUrl), c.zipUrl);
    }
}

TEST(TpNotificationContentHandler, TextIsDecodedAsDeclaredAndKeptWhole) {
    // The same letter comes as the two bytes c3 a9 in UTF-8, which XML assumes when nothing is
    // declared, and as the single byte e9 in declared ISO-8859-1; both must become U+00E9. The
    // &amp; inside the address matters because an XML parser may report the text around it in
    // several pieces, which have to be joined.
    const char* documents[] = {
        "<n><notification><type>caf\xc3\xa9</type>"
        "<zipUrl>http://h/a.zip?x=1&amp;y=2</zipUrl></notification></n>",
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><n><notification><type>caf\xe9</type>"
        "<zipUrl>http://h/a.zip?x=1&amp;y=2</zipUrl></notification></n>",
    };
    for (const char* document : documents) {
        SCOPED_TRACE(document);
        // The result of the parse is dropped because both documents contain a package, where the
        // parse stops and reports false even though the fields were read.
        TpNotificationContentHandler handler;
        (void)TpNotificationCheckNewController::parseDocument(CString(document), handler);
        EXPECT_EQ(handler.type.compare(IString(u"caf\u00e9")), 0);
        EXPECT_EQ(text8(handler.zipUrl), "http://h/a.zip?x=1&y=2");
    }
}

TEST(notificationRequestUrl, HostByServerChoiceAndTheLanguageTag) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(testing::TempDir()) / "notification-links";
    fs::create_directories(folder);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // readLinkSettings() opens it. The first host is written with a trailing slash and the others
    // without; the addresses expected below have a single slash either way.
    std::ofstream(folder / "webLinks.xml")
        << "<?xml version=\"1.0\"?>\n<userPreferences version=\"1.1\">\n"
           "<string name=\"notificationService\" value=\"http://main.test/\" default=\"\"/>\n"
           "<string name=\"notificationServiceBeta\" value=\"http://beta.test\" default=\"\"/>\n"
           "<string name=\"notificationServiceAlpha\" value=\"http://alpha.test\" "
           "default=\"\"/>\n</userPreferences>\n";
    TpWinWeb::instance()->readLinkSettings(IString(folder.u16string().c_str()));
    FixedLanguage french;
    // The manager installed here is a local of this test, so the previous one has to be put back
    // before the test returns.
    TpLocaleLanguageManager* previous = setNotificationLanguageManager(&french);
    // A null entry selects nothing, but an empty string already counts as a choice. Beta wins when
    // both are given. The default server is asked under /api/v2/, the other two under /api/.
    struct {
        const char* beta;
        const char* alpha;
        const char* url;
    } cases[] = {
        {nullptr, nullptr, "http://main.test/api/v2/?op=GetNotifications"},
        {"1", nullptr, "http://beta.test/api/?op=GetNotifications"},
        {nullptr, "", "http://alpha.test/api/?op=GetNotifications"},
        {"", "1", "http://beta.test/api/?op=GetNotifications"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ScopedEnv beta("KLV_NOTIFICATION_BETA_SERVER", c.beta);
        ScopedEnv alpha("KLV_NOTIFICATION_ALPHA_SERVER", c.alpha);
        EXPECT_EQ(text8(notificationRequestUrl()),
                  std::string(c.url) + "&app_id=QUILLMERE_NUVEX_WIN&language_id=fr-CA&format=xml");
    }
    setNotificationLanguageManager(previous);
    // Reading a folder that does not exist drops the test hosts from the shared link settings,
    // which the fallback address below depends on and later tests would otherwise inherit.
    TpWinWeb::instance()->readLinkSettings(IString(u"/nonexistent-folder"));
    // Unconfigured, the service lies on a host that can never resolve.
    ScopedEnv beta("KLV_NOTIFICATION_BETA_SERVER", nullptr);
    ScopedEnv alpha("KLV_NOTIFICATION_ALPHA_SERVER", nullptr);
    // find() returns 0 only when the address begins with this text, so the rest of the query is
    // left open here.
    EXPECT_EQ(text8(notificationRequestUrl()).find("https://notifications.quillmere.invalid/api"),
              0u);
}

TEST(notificationRequestUrl, PlaceholderHostsAreNeverAsked) {
    // Only the last label of the host decides, in any letter case and with a port or a closing dot
    // ignored. The word elsewhere does not count: not as an earlier label, in the path, or as the
    // end of a longer label such as notinvalid. Text that is no URL gives false.
    struct {
        const char* url;
        bool placeholder;
    } cases[] = {
        {"https://notifications.quillmere.invalid/api/v2/?op=x", true},
        {"http://NOTIFY.INVALID:8080/", true},
        {"http://a.invalid./x", true},
        {"http://invalid/x", true},
        {"http://127.0.0.1:4000/api/v2/?op=GetNotifications", false},
        {"https://invalid.example.org/", false},
        {"https://example.org/a.invalid", false},
        {"https://notinvalid/", false},
        {"not a url", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isPlaceholderServiceUrl(IString(c.url, ktString::UTF8)), c.placeholder);
    }
}

TEST(TpNotificationInfo, TimesReadPieceByPieceAndNormalise) {
    // Each piece is read as a number with trailing letters dropped, a missing piece is 0, and the
    // sum is then carried over. 2026-02-29 24:00:60 becomes 1 March, then 2 March through the 24
    // hours, then 00:01:00 through the 60 seconds. Empty text is month 0 and day 0 of year 0:
    // month 0 is December of year -1, and its day 0 is 30 November.
    struct {
        const char* text;
        int year, month, day, hour, minute, second;
    } cases[] = {
        {"2026-03-04 05:06:07", 2026, 3, 4, 5, 6, 7},
        {"2026-13-01 00:00:00", 2027, 1, 1, 0, 0, 0},
        {"2026-02-29 24:00:60", 2026, 3, 2, 0, 1, 0},
        {"2026-05-17", 2026, 5, 17, 0, 0, 0},
        {"", -1, 11, 30, 0, 0, 0},
        {"2026-1x-5y 7z:8:9", 2026, 1, 5, 7, 8, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ktDateTime t = TpNotificationInfo::parseTime(IString(c.text, ktString::UTF8));
        // The year field counts from 1900, while the month field counts from 1, unlike the one in
        // the C library's tm.
        EXPECT_EQ(t.year + 1900, c.year);
        EXPECT_EQ(t.month, c.month);
        EXPECT_EQ(t.day, c.day);
        EXPECT_EQ(t.hour, c.hour);
        EXPECT_EQ(t.minute, c.minute);
        EXPECT_EQ(t.second, c.second);
    }
}

TEST(TpNotificationInfo, ActiveOnEverySecondOfItsPeriodBothEndsIncluded) {
    TpNotificationInfo* info = TpNotificationInfo::instance();
    userPreferenceInt(u"Notification Id") = 8;
    userPreferenceString(u"Notification Begin Time") = IString(u"2026-01-01 00:00:00");
    userPreferenceString(u"Notification End Time") = IString(u"2026-12-31 23:59:59");
    struct {
        ktDateTime now;
        bool active;
    } cases[] = {
        {ktDateTime(2025, 12, 31, 23, 59, 59), false}, {ktDateTime(2026, 1, 1, 0, 0, 0), true},
        {ktDateTime(2026, 7, 1, 12, 0, 0), true},      {ktDateTime(2026, 12, 31, 23, 59, 59), true},
        {ktDateTime(2027, 1, 1, 0, 0, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now.format(IString(u"%Y-%M-%D %H:%N:%S")).asUTF8());
        EXPECT_EQ(info->isActiveAt(c.now), c.active);
    }
    // Nothing installed: never active.
    userPreferenceInt(u"Notification Id") = -1;
    EXPECT_FALSE(info->isActiveAt(ktDateTime(2026, 7, 1, 12, 0, 0)));
    resetUserPreference(u"Notification Begin Time");
    resetUserPreference(u"Notification End Time");
}

// A factory reset, of any kind, keeps the installed notification: the record
// names a page on disk, not a choice of the user.
TEST(TpNotificationInfo, AFactoryResetKeepsTheInstalledNotification) {
    TpNotificationInfo* info = TpNotificationInfo::instance();
    // These are references to the stored preferences, so assigning to them changes what info->id()
    // and info->link() return, and reading them later shows what a reset did.
    int32_t& id = userPreferenceInt(u"Notification Id", -1);
    ktString::IString& link = userPreferenceString(u"Notification Link", ktString::IString());
    const int32_t idBefore = id;
    const ktString::IString linkBefore = link;
    id = 41;
    link = u"/tmp/notification/41/index.html";
    // The values 1, 2, 4, 8 and 16 each ask for one kind of reset, and 15 combines the first four.
    for (const int32_t kinds : {1, 2, 4, 8, 15, 16}) {
        SCOPED_TRACE(kinds);
        notifyPreferenceReset(kinds);
        EXPECT_EQ(info->id(), 41);
        EXPECT_EQ(std::string(info->link().asUTF8()), "/tmp/notification/41/index.html");
    }
    id = idBefore;
    link = linkBefore;
}
