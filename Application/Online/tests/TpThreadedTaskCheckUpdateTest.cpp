/*
 * Runs the update check's thread against a local HTTP server and looks at what it fetched, how it
 * ended and what it told its owner. The fixture writes a link file that names the server, loads
 * it, clears the stored update preferences and installs the thread factory before each test. Some
 * tests build the thread themselves and call start and wait; others go through the owner's manual
 * check, which blocks until the thread has ended. Link settings, factory and time limit are shared
 * by the whole process, so tests put them back or replace them.
 */
#include "Application/Online/TpThreadedTaskCheckUpdate.h"

#include "Application/Shell/Win32/TpWinWeb.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/tests/PlatformTestSupport.h"
#include "Components/Platform/tests/platTestHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>

using ktString::CString;
using ktString::IString;
using PlatformTestSupport::ScopedEnv;
namespace fs = std::filesystem;

namespace {

plat::test::LocalHttpServer::Page page(int status, const std::string& body) {
    plat::test::LocalHttpServer::Page p;
    p.status = status;
    p.body = body;
    return p;
}

std::string utf8(const IString& s) {
    return s.asUTF8();
}

// A newer version for the product the tests look for. The value attribute ends up in the owner's
// record, while the display text appears in the download prompt.
const char kDocument[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<update>\n"
                         " <version product=\"QuillmereNuvexEdition\" value=\"2\">\n"
                         "  <win value=\"2.0.2.495.1\" display=\"2.0.2 SP1\">\n"
                         "   <downloadPageURL value=\"https://download.example.org/sp1\"/>\n"
                         "  </win>\n"
                         " </version>\n"
                         "</update>\n";

// The update check as the thread's owner, without dialogs: it counts the
// thread's calls and records what they bring.
class Owner : public TpAutoUpdate {
public:
    // Recording happens in this call, so a check that never succeeds leaves the record untouched.
    // The counter is atomic so that a call from the check's thread can't race with a read in the
    // test.
    void checkSucceeded() override {
        ++succeeded;
        recordCheckResult();
    }
    // Stands in for the modal dialog: it returns only when the thread has ended, so runManualCheck
    // can go on to the outcome and the tests can examine it straight afterwards. The thread is
    // tested for null before the wait.
    void runProgressDialog() override {
        startCheck();
        if (checkThread())
            checkThread()->wait();
    }
    void runDownloadPrompt(const IString& message) override { prompts.push_back(utf8(message)); }
    void showInformation(const IString& message, const IString&) override {
        boxes.push_back(utf8(message));
    }

    std::atomic<int> succeeded{0};
    std::vector<std::string> prompts;
    std::vector<std::string> boxes;
};

// Points the web links "updateCheck" and "updateCheckTest" at the server.
class CheckThread : public testing::Test {
protected:
    void SetUp() override {
        const fs::path folder = fs::path(testing::TempDir()) / "checkthread-links";
        fs::create_directories(folder);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before readLinkSettings reads it below.
        std::ofstream(folder / "webLinks.xml")
            << "<?xml version=\"1.0\"?>\n<userPreferences version=\"1.1\">\n"
               "<string name=\"updateCheck\" value=\""
            << server.url("/update.xml")
            << "\" default=\"\"/>\n"
               "<string name=\"updateCheckTest\" value=\""
            << server.url("/test.xml") << "\" default=\"\"/>\n</userPreferences>\n";
        TpWinWeb::instance()->readLinkSettings(IString(folder.u16string().c_str()));
        // Preferences outlive a single test, and a version recorded by an earlier one must not
        // influence the next check.
        for (const char16_t* name :
             {u"AutoUpdateNotified", u"AutoUpdateLastCheckDay", u"AutoUpdateNewerVersion",
              u"AutoUpdateNewerVersionDisplay", u"AutoUpdateDownloadPageURL"})
            resetUserPreference(name);
        // Gives checks started through an Owner the real network thread. Tests that construct the
        // thread directly do not depend on it.
        TpAutoUpdate::setCheckThreadFactory(&TpThreadedTaskCheckUpdate::create);
    }
    void TearDown() override {
        TpAutoUpdate::setCheckThreadFactory(nullptr);
        TpWinWeb::instance()->readLinkSettings(IString(u"/nonexistent-folder"));
    }

    // Counts exact matches of the request target in the server's log so far. It may be called
    // while the thread is still running, as the retry test does.
    size_t requestsFor(const std::string& target) {
        size_t n = 0;
        for (const auto& request : server.requests())
            n += request.target == target;
        return n;
    }

    // A member, so it exists before SetUp asks for its addresses and is destroyed only after
    // TearDown has replaced the link settings.
    plat::test::LocalHttpServer server;
};

} // namespace

TEST_F(CheckThread, ReadsTheDocumentAndTellsItsOwner) {
    server.setPage("/update.xml", page(200, kDocument));
    Owner owner;
    TpThreadedTaskCheckUpdate thread(&owner);
    EXPECT_EQ(utf8(thread.endpoint()), server.url("/update.xml"));
    // Checking is the state even before start, so it does not show that a thread is running.
    EXPECT_EQ(thread.state(), TpAutoUpdate::CheckThread::Checking);
    ASSERT_TRUE(thread.start());
    // The results are read only after the wait, when the thread can no longer change them.
    thread.wait();
    EXPECT_TRUE(thread.isFetched());
    EXPECT_TRUE(thread.isFinished());
    EXPECT_TRUE(thread.hasProductEntry());
    EXPECT_EQ(owner.succeeded.load(), 1);
    ASSERT_NE(thread.findEntry(IString(u"quillmerenuvexedition")), nullptr);
    EXPECT_EQ(utf8(thread.findEntry(IString(u"QUILLMERENUVEXEDITION"))->downloadPageURL),
              "https://download.example.org/sp1");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].header("user-agent"), "Tamro-ktWinWeb");
    // A stop after the outcome changes nothing.
    thread.requestStop();
    EXPECT_TRUE(thread.isFetched());
}

TEST_F(CheckThread, TheTestEndpointWhenAsked) {
    // Stays set until the test ends, covering the thread's construction, the endpoint query and
    // the run.
    ScopedEnv test("CheckUpdates_Test", "");
    server.setPage("/test.xml", page(200, kDocument));
    Owner owner;
    TpThreadedTaskCheckUpdate thread(&owner);
    EXPECT_EQ(utf8(thread.endpoint()), server.url("/test.xml"));
    ASSERT_TRUE(thread.start());
    thread.wait();
    EXPECT_TRUE(thread.isFetched());
    EXPECT_EQ(requestsFor("/test.xml"), 1u);
    EXPECT_EQ(requestsFor("/update.xml"), 0u);
}

TEST_F(CheckThread, WithoutRetryOneFailedReadEndsWithNoOutcome) {
    server.setPage("/update.xml", page(503, "busy"));
    Owner owner;
    TpThreadedTaskCheckUpdate thread(&owner);
    EXPECT_FALSE(thread.setRetry(false));
    ASSERT_TRUE(thread.start());
    thread.wait();
    // The thread has ended but the check has not finished: a failed read without retry sets no
    // outcome and the state stays Checking. Code that waits for the thread must therefore still
    // ask for the state.
    EXPECT_FALSE(thread.isFinished());
    EXPECT_EQ(thread.state(), TpAutoUpdate::CheckThread::Checking);
    EXPECT_EQ(owner.succeeded.load(), 0);
    EXPECT_EQ(requestsFor("/update.xml"), 1u);
}

TEST_F(CheckThread, WithRetryItTriesUntilStopped) {
    server.setPage("/update.xml", page(404, "missing"));
    Owner owner;
    TpThreadedTaskCheckUpdate thread(&owner);
    thread.setRetry(true);
    ASSERT_TRUE(thread.start());
    // The server sees the thread try again before it is stopped.
    while (requestsFor("/update.xml") < 2)
        std::this_thread::yield();
    // Two requests prove that the first 404 did not end the check. The page never changes, so the
    // stop is what lets the wait below return.
    thread.requestStop();
    thread.wait();
    EXPECT_TRUE(thread.isStopRequested());
    EXPECT_TRUE(thread.isFinished());
    EXPECT_EQ(owner.succeeded.load(), 0);
}

// A server that takes the request and never answers: the check gives up
// once its time is over and the user is told it failed. The time is
// lowered here so the test is quick; the program's stays 10 s.
TEST_F(CheckThread, AnUnansweredCheckGivesUpAndReportsTheFailure) {
    EXPECT_EQ(TpAutoUpdate::checkTimeLimitMs(), 10000);
    plat::test::LocalHttpServer::Page silent;
    silent.silent = true;
    server.setPage("/update.xml", silent);
    // The limit is static, so it is lowered before the owner creates its thread.
    TpAutoUpdate::setCheckTimeLimitMs(300);
    Owner owner;
    owner.runManualCheck();
    // Restored before the first ASSERT after the check, since a failing ASSERT leaves the test at
    // once and would pass the short limit on to later tests.
    TpAutoUpdate::setCheckTimeLimitMs(TpAutoUpdate::kDefaultCheckTimeLimitMs);
    ASSERT_NE(owner.checkThread(), nullptr);
    EXPECT_TRUE(owner.checkThread()->isTimedOut());
    EXPECT_TRUE(owner.checkThread()->isFinished());
    // At least one, because the number of tries that fit into the time is not fixed.
    EXPECT_GE(requestsFor("/update.xml"), 1u);
    ASSERT_EQ(owner.boxes.size(), 1u);
    EXPECT_EQ(owner.boxes[0], "Failed to check updates!");
    EXPECT_TRUE(owner.prompts.empty());
}

// The last end tag lacks its ">", so the read succeeds but the parse fails. The thread counts as
// fetched and finished, yet the owner is not called. Entries completed before the fault can still
// be looked up.
TEST_F(CheckThread, ADocumentThatDoesNotParseIsReadButNotReported) {
    server.setPage("/update.xml",
                   page(200, "<update><version product=\"Early\"><win value=\"1\"/></version>"
                             "<version product=\"Broken\"><win value=\"2\"/></version"));
    Owner owner;
    TpThreadedTaskCheckUpdate thread(&owner);
    ASSERT_TRUE(thread.start());
    thread.wait();
    EXPECT_TRUE(thread.isFetched());
    EXPECT_TRUE(thread.isFinished());
    EXPECT_FALSE(thread.hasProductEntry());
    EXPECT_EQ(owner.succeeded.load(), 0);
    EXPECT_NE(thread.findEntry(IString(u"early")), nullptr); // what came before the fault
}

TEST_F(CheckThread, EntriesByProductInAnyCase) {
    Owner owner;
    TpThreadedTaskCheckUpdate thread(&owner);
    // Parsing needs no started thread. Three version elements leave one entry: the one without a
    // product is skipped, and the upper-case spelling replaces the lower-case one because both are
    // the same key, so the value is 2 and not 1.
    EXPECT_TRUE(thread.parse(CString("<update>"
                                     "<version product=\"quillmerenuvexedition\">"
                                     "<win value=\"1\"/></version>"
                                     "<version value=\"no product\"/>"
                                     "<version product=\"QUILLMERENUVEXEDITION\">"
                                     "<win value=\"2\"/></version></update>")));
    EXPECT_TRUE(thread.hasProductEntry());
    EXPECT_EQ(thread.entryCount(), 1u);
    EXPECT_EQ(utf8(thread.findEntry(IString(u"QuillmereNuvexEdition"))->value), "2");
    EXPECT_EQ(thread.findEntry(IString()), nullptr);
    // A failed parse also drops the entries of the parse before it, so no stale version remains.
    EXPECT_FALSE(thread.parse(CString("not xml")));
    EXPECT_EQ(thread.entryCount(), 0u);
    EXPECT_FALSE(thread.hasProductEntry());
}

// Follows the whole path: the manual check starts the thread through the factory, the thread
// reports success, the owner records the result, and the prompt or the information box follows.
TEST_F(CheckThread, AManualCheckAgainstTheServer) {
    server.setPage("/update.xml", page(200, kDocument));
    Owner owner;
    owner.runManualCheck();
    ASSERT_EQ(owner.prompts.size(), 1u);
    EXPECT_EQ(owner.prompts[0], "A newer version of Quillmere Nuvex Edition 2.0.2 SP1 is "
                                "available. Do you want to download it now?");
    EXPECT_TRUE(owner.boxes.empty());
    const TpAutoUpdate::Record r = owner.record();
    EXPECT_TRUE(r.notified);
    EXPECT_EQ(utf8(r.newerVersion), "2.0.2.495.1");
    EXPECT_EQ(utf8(r.downloadPageURL), "https://download.example.org/sp1");

    server.setPage("/update.xml", page(200, "<update><version product=\"QuillmereNuvexEdition\">"
                                            "<win value=\"2.0.2.495\"/></version></update>"));
    owner.runManualCheck();
    // The same owner ran both checks, so a single box also shows that the first check, which
    // prompted, opened none.
    ASSERT_EQ(owner.boxes.size(), 1u);
    EXPECT_EQ(owner.boxes[0], "You are up to date!");
}
