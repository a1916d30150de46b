/*
 * Runs notification downloads and installations against a local HTTP server and a temporary data
 * folder. An answer from the service is parsed into the handler that TpNotificationInfo shares;
 * the package is then fetched to a file named "_" plus the id, unpacked into a folder named after
 * the id, and recorded in the user preferences. The tests drive this path from different points: a
 * single download task, the controller, the installation alone, and the whole check. The work runs
 * on other threads, so results are read after the matching wait(). The singletons and preferences
 * outlive each test and are therefore reset by hand.
 */
#include "Application/Online/TpNotificationCheckNewController.h"
#include "Application/Online/TpNotificationContentHandler.h"
#include "Application/Online/TpLocaleLanguageManager.h"
#include "Application/Online/TpNotificationDownloadController.h"
#include "Application/Online/TpNotificationInfo.h"
#include "Application/Online/TpThreadedTaskDownload.h"
#include "Application/Shell/Win32/TpWinWeb.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/tests/platTestHttpServer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <zip.h>

using ktString::IString;
namespace fs = std::filesystem;

namespace {

std::string pathText(const IString& s) {
    return s.asUTF8();
}

IString pathString(const fs::path& p) {
    return IString(p.u16string().c_str());
}

// Reads the bytes unchanged, which package files need. A file that cannot be opened gives an empty
// string, so a missing file and an empty one look the same to the caller.
std::string fileText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

plat::test::LocalHttpServer::Page servedPage(int status, const std::string& body) {
    plat::test::LocalHttpServer::Page p;
    p.status = status;
    p.body = body;
    return p;
}

// Collects the outcomes a download reports, on the download thread.
class Outcomes {
public:
    void onState(TpThreadedTaskDownload::DownloadState state) {
        // The download thread writes here, hence the lock. The tests read the list without it,
        // because they do so after wait() has returned.
        std::lock_guard<std::mutex> hold(lock);
        states.push_back(state);
    }
    std::mutex lock;
    // Kept as int so that a whole run can be compared with a std::vector<int> of expected states.
    std::vector<int> states;
    ktRTB::Signal tracking;
};

// A ZIP archive whose entries the test names freely, "../" ones included.
void writePackage(const fs::path& path,
                  const std::vector<std::pair<std::string, std::string>>& entries) {
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    // An ASSERT leaves only this helper and not the test that called it, which is why the callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, data] : entries) {
        zip_fileinfo info{};
        // The final 0 asks for an entry without zip64 fields, so its sizes stand in the 32-bit
        // header fields that declareEntrySizes() overwrites.
        ASSERT_EQ(zipOpenNewFileInZip64(archive, name.c_str(), &info, nullptr, 0, nullptr, 0,
                                        nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(archive, data.data(), unsigned(data.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
    }
    // Closing writes the central directory; without it the file could not be opened as an archive.
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
}

// Gives each test its own data folder and server. The process id and the test name are part of the
// folder's name, so test programs running side by side do not share files.
class NotificationFolder : public testing::Test {
protected:
    void SetUp() override {
        root = fs::path(testing::TempDir()) /
               ("notify-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        setNotificationDataFolder(pathString(root));
    }
    void TearDown() override {
        // The cancel comes first, while the folder still exists, so that the shared controller is
        // idle before its files are removed. It also makes the controller forget the last URL and
        // id, which the next test must not inherit.
        TpNotificationDownloadController::instance()->cancel();
        setNotificationDataFolder(IString());
        // With an error_code the removal reports a failure instead of throwing out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path notifications() const { return root / "Notification"; }

    // Runs one download of the path to "_7" in the notification folder.
    std::vector<int> runDownload(const std::string& path, bool cancelFirst = false,
                                 int64_t maxBytes = INT64_MAX) {
        // Declared before the task, so it is destroyed after it: the task holds a pointer to this
        // object for its reports.
        Outcomes outcomes;
        // The name is passed with a folder in front, yet the tests find the file at "_7" directly
        // in the notification folder: only the last part of the name is used.
        TpThreadedTaskDownload task(IString(server.url(path).c_str(), ktString::UTF8),
                                    pathString(notifications()), IString(u"sub/_7"));
        task.setMaxBytes(maxBytes);
        ktRTB::connect(task.stateChanged, ktRTB::makeFunction(&outcomes, &Outcomes::onState),
                       outcomes.tracking);
        // The cancel is requested before the start and still holds: start() is not refused, and
        // the run ends as cancelled.
        if (cancelFirst)
            task.cancel();
        // Both calls succeed even for a download that fails, such as the 404 case. The outcome of
        // the transfer comes through stateChanged alone.
        EXPECT_FALSE(task.start().isError());
        EXPECT_FALSE(task.wait().isError());
        return outcomes.states;
    }

    fs::path root;
    plat::test::LocalHttpServer server;
};

} // namespace

TEST_F(NotificationFolder, DownloadStatesAndTheFileTheyLeave) {
    // A document of exactly one chunk is the edge where the first read fills the buffer and
    // nothing follows.
    const std::string exact(TpThreadedTaskDownload::kChunkSize, 'e');
    std::string several;
    // The letters change from byte to byte, so a chunk that is missing or out of place can show in
    // the comparison, which a run of one letter would hide.
    for (int i = 0; i < 2500; ++i)
        several.push_back(char('a' + i % 26));
    server.setPage("/exact", servedPage(200, exact));
    server.setPage("/several", servedPage(200, several));
    server.setPage("/empty", servedPage(200, ""));
    server.setPage("/missing", servedPage(404, "not here"));
    // The byte limit is inclusive: 2500 bytes pass a limit of 2500 and fail one of 2499. An empty
    // document with status 200 counts as a failure, just like the 404. In each case that does not
    // complete, the earlier "_7" has to survive.
    struct {
        const char* path;
        bool cancel;
        int state;
        // The content of "_7" afterwards: the earlier file stays unless a
        // whole document replaced it.
        std::string content;
        int64_t maxBytes = INT64_MAX;
    } cases[] = {
        // A document larger than the download takes leaves nothing of it.
        {"/several", false, TpThreadedTaskDownload::DownloadFailed, "earlier", 2499},
        {"/several", false, TpThreadedTaskDownload::DownloadCompleted, several, 2500},
        {"/exact", false, TpThreadedTaskDownload::DownloadCompleted, exact},
        {"/several", false, TpThreadedTaskDownload::DownloadCompleted, several},
        {"/empty", false, TpThreadedTaskDownload::DownloadFailed, "earlier"},
        {"/missing", false, TpThreadedTaskDownload::DownloadFailed, "earlier"},
        // A cancel during the only (so the last) write wins over completion.
        {"/exact", true, TpThreadedTaskDownload::DownloadCancelled, "earlier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.cancel ? " cancelled" : ""));
        // Every round starts without the folder. The cases that expect a new document leave it
        // missing, so the download has to create it; the others plant the earlier file first.
        fs::remove_all(notifications());
        if (c.content == "earlier") {
            fs::create_directories(notifications());
            std::ofstream(notifications() / "_7") << "earlier";
        }
        // Comparing the whole list also proves that a run reports exactly one outcome.
        EXPECT_EQ(runDownload(c.path, c.cancel, c.maxBytes), std::vector<int>{c.state});
        EXPECT_EQ(fileText(notifications() / "_7"), c.content);
        EXPECT_FALSE(fs::exists(notifications() / "_7.part")) << "no partial file is left";
    }
}

TEST_F(NotificationFolder, ATargetThatCannotBeMadeFailsAndSaysWhy) {
    server.setPage("/doc", servedPage(200, "document"));
    // The folder's place is taken by a file.
    std::ofstream(notifications()) << "in the way";
    Outcomes outcomes;
    TpThreadedTaskDownload task(IString(server.url("/doc").c_str(), ktString::UTF8),
                                pathString(notifications()), IString(u"_7"));
    ktRTB::connect(task.stateChanged, ktRTB::makeFunction(&outcomes, &Outcomes::onState),
                   outcomes.tracking);
    EXPECT_FALSE(task.lastError().isError());
    // The blocked folder does not show at the start; it comes out as a failed state, with the
    // reason in lastError().
    ASSERT_FALSE(task.start().isError());
    ASSERT_FALSE(task.wait().isError());
    EXPECT_EQ(outcomes.states, std::vector<int>{TpThreadedTaskDownload::DownloadFailed});
    EXPECT_TRUE(task.lastError().isError());
    EXPECT_EQ(fileText(notifications()), "in the way");
}

TEST(TpNotificationDownloadController, FileLayoutOfAPackage) {
    setNotificationDataFolder(IString(u"/data/user"));
    EXPECT_EQ(pathText(notificationFolder()), "/data/user/Notification");
    EXPECT_EQ(pathText(notificationPackageFile(42)), "/data/user/Notification/_42");
    EXPECT_EQ(pathText(notificationPackageFolder(42)), "/data/user/Notification/42");
    // The page is named after the last part of the URL, cut at its first dot, with .html added:
    // welcome.en.zip gives welcome.html, without the language. A URL that ends in a slash has an
    // empty last part and gives just ".html".
    struct {
        const char* url;
        const char* page;
    } cases[] = {
        {"https://cdn.test/a/welcome.en.zip", "/data/user/Notification/42/welcome.html"},
        {"welcome", "/data/user/Notification/42/welcome.html"},
        {"http://cdn.test/a/", "/data/user/Notification/42/.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(pathText(notificationPagePath(42, IString(c.url, ktString::UTF8))), c.page);
    }
    setNotificationDataFolder(IString());
}

namespace {

// The notification the last check parsed, as the installation reads it.
void setParsedNotification(int id, const std::string& zipUrl) {
    // This is the handler a real check fills, so the installation cannot tell the difference. The
    // reset comes first because fields not set here, such as the link, would otherwise keep values
    // from an earlier test.
    TpNotificationContentHandler* parsed = TpNotificationInfo::instance()->handler();
    parsed->reset();
    parsed->id = id;
    parsed->type = IString(u"news");
    parsed->begintime = IString(u"2026-01-01 00:00:00");
    parsed->endtime = IString(u"2026-12-31 23:59:59");
    parsed->zipUrl = IString(zipUrl.c_str(), ktString::UTF8);
}

// An id of -1 stands for no installed notification, and the tests finish by calling this with -1
// for both. The link is emptied so that a test can tell a refused package from an installed one.
void setInstalled(int id, int lastId) {
    userPreferenceInt(u"Notification Id") = id;
    userPreferenceInt(u"Notification Last Id") = lastId;
    userPreferenceString(u"Notification Link") = IString();
}

} // namespace

TEST_F(NotificationFolder, AWholePackageIsInstalledForTheNextStart) {
    const fs::path package = root / "package.zip";
    ASSERT_NO_FATAL_FAILURE(
        writePackage(package, {{"welcome.html", "<p>hello</p>"}, {"img/logo.png", "png"}}));
    server.setPage("/p/welcome.en.zip", servedPage(200, fileText(package)));
    setInstalled(5, 5);
    const std::string url = server.url("/p/welcome.en.zip");
    // The handler must name the same id and URL as the download call: the type and times recorded
    // in the preferences are those set here.
    setParsedNotification(42, url);

    TpNotificationDownloadController* downloads = TpNotificationDownloadController::instance();
    downloads->download(IString(url.c_str(), ktString::UTF8), 42);
    // This wait covers unpacking and recording as well as the transfer, since the checks that
    // follow have no other wait.
    downloads->wait();

    EXPECT_EQ(fileText(notifications() / "42" / "welcome.html"), "<p>hello</p>");
    EXPECT_EQ(fileText(notifications() / "42" / "img" / "logo.png"), "png");
    // The package file stays after it has been unpacked.
    EXPECT_TRUE(fs::exists(notifications() / "_42"));
    EXPECT_EQ(userPreferenceInt(u"Notification Id"), 42);
    EXPECT_EQ(userPreferenceInt(u"Notification Last Id"), 5) << "the new one counts as unseen";
    // The page comes from the package's URL, so welcome.en.zip must contain a welcome.html for the
    // link to lead to a file.
    EXPECT_EQ(pathText(userPreferenceString(u"Notification Link")),
              (notifications() / "42" / "welcome.html").string());
    EXPECT_EQ(pathText(userPreferenceString(u"Notification Type")), "news");
    EXPECT_EQ(pathText(userPreferenceString(u"Notification End Time")), "2026-12-31 23:59:59");

    EXPECT_EQ(downloads->id(), 42);
    EXPECT_EQ(pathText(downloads->url()), url);

    // The same URL again in this run fetches nothing.
    downloads->download(IString(url.c_str(), ktString::UTF8), 42);
    downloads->wait();
    EXPECT_EQ(server.requests().size(), 1u);
    // A cancel makes the controller idle again.
    downloads->cancel();
    EXPECT_EQ(downloads->id(), -1);
    EXPECT_TRUE(downloads->url().isEmpty());
    setInstalled(-1, -1);
}

TEST_F(NotificationFolder, APackageThatReachesOutsideItsFolderInstallsNothing) {
    // Both archives begin with a harmless entry, so the checks also prove that a bad later entry
    // keeps the good one from being left behind. An empty entry list marks the case that is
    // written as plain text instead of an archive.
    struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
    } cases[] = {
        {"parent", {{"welcome.html", "ok"}, {"../escaped.html", "bad"}}},
        {"absolute", {{"welcome.html", "ok"}, {"/tmp/escaped-notification.html", "bad"}}},
        {"not an archive", {}},
    };
    int id = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an id and a URL of its own: the controller does not fetch the same URL
        // twice in a run, and the id names the files that are checked.
        ++id;
        const fs::path package = root / (std::string(c.name) + ".zip");
        if (c.entries.empty())
            std::ofstream(package) << "PK not really";
        else
            ASSERT_NO_FATAL_FAILURE(writePackage(package, c.entries));
        const std::string path = "/bad" + std::to_string(id) + ".zip";
        server.setPage(path, servedPage(200, fileText(package)));
        setInstalled(5, 5);
        setParsedNotification(id, server.url(path));
        TpNotificationDownloadController::instance()->download(
            IString(server.url(path).c_str(), ktString::UTF8), id);
        TpNotificationDownloadController::instance()->wait();
        EXPECT_EQ(userPreferenceInt(u"Notification Id"), 5);
        EXPECT_TRUE(userPreferenceString(u"Notification Link").isEmpty());
        EXPECT_FALSE(fs::exists(notifications() / std::to_string(id)));
        // An entry with "../" climbs one level from the folder it is unpacked into. It would land
        // beside the package folders, or in the root if it started one level higher, so both
        // places are checked.
        EXPECT_FALSE(fs::exists(notifications() / "escaped.html"));
        EXPECT_FALSE(fs::exists(root / "escaped.html"));
        // Only the downloaded package stays; no half-unpacked folder.
        for (const auto& entry : fs::directory_iterator(notifications()))
            EXPECT_EQ(entry.path().filename().string().rfind("_", 0), 0u) << entry.path();
    }
    EXPECT_FALSE(fs::exists("/tmp/escaped-notification.html"));
    setInstalled(-1, -1);
}

namespace {

// Sets the size every entry of the archive declares (local and central
// headers) without writing that many bytes.
void declareEntrySizes(const fs::path& path, uint32_t bytes) {
    std::string data = fileText(path);
    // ZIP stores numbers with the lowest byte first, so 0x01020304 is written as 04 03 02 01. The
    // bytes are replaced in place and the file keeps its length, which leaves the offsets inside
    // the archive valid.
    auto put = [&](size_t at) {
        for (int i = 0; i < 4; ++i)
            data[at + size_t(i)] = char(uint8_t(bytes >> (8 * i)));
    };
    // In a local header the uncompressed size stands 22 bytes after the start of the signature.
    for (size_t at = data.find("PK\x03\x04"); at != std::string::npos;
         at = data.find("PK\x03\x04", at + 4))
        put(at + 22);
    // A central directory header has two more bytes before that field, so the same size stands at
    // 24. Both copies are changed to keep the two headers in agreement.
    for (size_t at = data.find("PK\x01\x02"); at != std::string::npos;
         at = data.find("PK\x01\x02", at + 4))
        put(at + 24);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << data;
}

} // namespace

TEST_F(NotificationFolder, APackagePastTheLimitsInstallsNothing) {
    std::vector<std::pair<std::string, std::string>> files;
    for (uint64_t i = 0; i < TpNotificationInfo::kMaxPackageFiles; ++i)
        files.emplace_back("page" + std::to_string(i) + ".html", "<p>" + std::to_string(i));
    auto oneMore = files;
    oneMore.emplace_back("welcome.html", "<p>one too many</p>");
    // The size fields in the headers have 32 bits, so the limit, and the limit plus one used
    // below, must fit in them.
    const uint32_t limit = uint32_t(TpNotificationInfo::kMaxPackageBytes);
    // The cases stand in pairs around each limit: the exact value passes and one more fails. The
    // two entries of limit / 2 + 1 are each allowed alone, but together they exceed the limit by
    // one or two bytes, so only a check of the sum refuses them.
    struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        uint32_t declared;   // the size each entry declares, 0: its own
        uintmax_t fileBytes; // the package file grown to this size, 0: as written
        bool installs;
    } cases[] = {
        {"as many files as allowed", files, 0, 0, true},
        {"one file more", oneMore, 0, 0, false},
        {"one entry as large as allowed", {{"welcome.html", "x"}}, limit, 0, true},
        {"one entry larger", {{"welcome.html", "x"}}, limit + 1, 0, false},
        {"two entries larger together",
         {{"a.html", "x"}, {"b.html", "y"}},
         limit / 2 + 1,
         0,
         false},
        {"a package file larger than allowed",
         {{"welcome.html", "x"}},
         0,
         limit + uintmax_t(1),
         false},
    };
    int id = 80;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        fs::create_directories(notifications());
        // The package is written where a download would have left it, so installDownloaded() can
        // be called directly and the server plays no part.
        const fs::path package = notifications() / ("_" + std::to_string(id));
        ASSERT_NO_FATAL_FAILURE(writePackage(package, c.entries));
        if (c.declared)
            declareEntrySizes(package, c.declared);
        // Growing comes last, after the archive is closed and its headers are changed. The added
        // bytes read as zero and follow the archive's own data.
        if (c.fileBytes)
            fs::resize_file(package, c.fileBytes);
        setInstalled(5, 5);
        setParsedNotification(id, "https://cdn.test/p/welcome.zip");
        TpNotificationInfo::instance()->installDownloaded();
        if (c.installs) {
            EXPECT_EQ(userPreferenceInt(u"Notification Id"), id);
            EXPECT_TRUE(fs::exists(notifications() / std::to_string(id) / c.entries.back().first));
            // The unpacked folder has to go, because later rounds expect every name in the
            // notification folder to begin with "_".
            fs::remove_all(notifications() / std::to_string(id));
            continue;
        }
        EXPECT_EQ(userPreferenceInt(u"Notification Id"), 5);
        EXPECT_TRUE(userPreferenceString(u"Notification Link").isEmpty());
        EXPECT_FALSE(fs::exists(notifications() / std::to_string(id)));
        // Nothing was unpacked anywhere: only the downloaded packages stay.
        for (const auto& entry : fs::directory_iterator(notifications()))
            EXPECT_EQ(entry.path().filename().string().rfind("_", 0), 0u) << entry.path();
    }
    setInstalled(-1, -1);
}

TEST_F(NotificationFolder, OnlyWebAddressesWithAnIdAreFetched) {
    setInstalled(-1, -1);
    TpNotificationDownloadController* downloads = TpNotificationDownloadController::instance();
    // Anything but a web address is turned away before the controller takes it on: the id is still
    // -1 right after the call, so no wait is needed.
    const char* refused[] = {"", "file:///etc/passwd", "ftp://127.0.0.1/x.zip",
                             "javascript:alert(1)"};
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        downloads->download(IString(url, ktString::UTF8), 9);
        EXPECT_EQ(downloads->id(), -1);
    }
    // Here the address is good and the id is not. An id of -1 already means idle, and the empty
    // request list proves that nothing was asked of the server.
    downloads->download(IString(server.url("/x.zip").c_str(), ktString::UTF8), -1);
    EXPECT_EQ(downloads->id(), -1);
    EXPECT_TRUE(server.requests().empty());
}

namespace {

// The tag also stands in the query of the page served by the check test, so the two have to be
// changed together.
class CheckLanguage : public TpLocaleLanguageManager {
public:
    IString languageCode() override { return IString(u"xx-YY"); }
};

// The address goes into the XML as it is, without escaping, so it must not contain an ampersand or
// a less-than sign.
std::string answerFor(int id, const std::string& zipUrl) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<notifications><notification><id>" +
           std::to_string(id) +
           "</id><type>news</type><begintime>2026-01-01 00:00:00</begintime>"
           "<endtime>2026-12-31 23:59:59</endtime><zipUrl>" +
           zipUrl + "</zipUrl></notification></notifications>";
}

} // namespace

TEST_F(NotificationFolder, TheRunsCheckInstallsANewNotificationAndNotTheSeenOne) {
    const fs::path package = root / "package.zip";
    ASSERT_NO_FATAL_FAILURE(writePackage(package, {{"spring.html", "<p>spring</p>"}}));
    server.setPage("/pkg/spring.zip", servedPage(200, fileText(package)));
    // The page is registered under the full path and query, so the offer is found only if the
    // check builds exactly this address, language tag included.
    server.setPage(
        "/api/v2/?op=GetNotifications&app_id=QUILLMERE_NUVEX_WIN&language_id=xx-YY&format=xml",
        servedPage(200, answerFor(77, server.url("/pkg/spring.zip"))));
    CheckLanguage language;
    TpLocaleLanguageManager* previousLanguage = setNotificationLanguageManager(&language);
    const fs::path links = root / "links";
    fs::create_directories(links);
    std::ofstream(links / "webLinks.xml")
        << "<?xml version=\"1.0\"?>\n<userPreferences version=\"1.1\">\n"
           "<string name=\"notificationService\" value=\""
        << server.url("/") << "\" default=\"\"/>\n</userPreferences>\n";
    TpWinWeb::instance()->readLinkSettings(pathString(links));

    // The installed notification 12 is seen at this start; the service
    // offers 77.
    setInstalled(12, -1);
    TpNotificationInfo* info = TpNotificationInfo::instance();
    info->startCheck();
    // The manager goes back before the check is waited for, so the test relies on the request
    // address being built by the time startCheck() returns.
    setNotificationLanguageManager(previousLanguage);
    // Starting the check has already moved the last id from -1 to 12, before any answer is waited
    // for.
    EXPECT_EQ(info->lastId(), 12);
    // The order of the two waits matters: the check is what starts the download, so waiting for
    // the download first could return before there is one.
    info->waitForCheck();
    TpNotificationDownloadController::instance()->wait();
    TpWinWeb::instance()->readLinkSettings(IString(u"/nonexistent-folder"));

    EXPECT_EQ(info->id(), 77);
    EXPECT_EQ(pathText(info->link()), (notifications() / "77" / "spring.html").string());
    EXPECT_EQ(fileText(notifications() / "77" / "spring.html"), "<p>spring</p>");

    // An answer naming the notification seen at start fetches nothing.
    server.setPage("/again", servedPage(200, answerFor(12, server.url("/pkg/other.zip"))));
    // Now 12 is both installed and seen. The answer names a package URL not used before, so a
    // missing request cannot be put down to the rule that the same URL is not fetched again.
    setInstalled(12, 12);
    TpNotificationCheckNewController checker(IString(server.url("/again").c_str(), ktString::UTF8),
                                             info->handler());
    ktRTB::Signal tracking;
    ktRTB::connect(checker.done, ktRTB::makeFunction(info, &TpNotificationInfo::onChecked),
                   tracking);
    checker.check();
    TpNotificationDownloadController::instance()->wait();
    // Shows that the answer was really read; without this, a check that failed would also leave
    // the package unrequested and the loop below would pass.
    EXPECT_EQ(info->handler()->id, 12);
    for (const auto& request : server.requests())
        EXPECT_NE(request.target, "/pkg/other.zip");
    setInstalled(-1, -1);
}
