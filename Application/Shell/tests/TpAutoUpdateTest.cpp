/*
 * Follows the update check from version numbers and the update document to what the user is told
 * and what is remembered. TestUpdate records prompts and boxes instead of showing them, and
 * makeFake, installed as the thread factory, supplies a FakeThread that does no work. A test
 * starts a check, sets the thread's state and product table as if a download had ended, and then
 * looks at the boxes, the prompts or the stored record. The record lives in user preferences,
 * which separate TestUpdate objects share, so the fixture resets them before each test.
 */
#include "Application/Shell/TpAutoUpdate.h"

#include "Application/Shell/TpAutoUpdateContentHandler.h"
#include "Application/Shell/tests/FakeCheckThread.h"
#include "Application/Shell/tests/ShellServicesTestSupport.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Base/Values/ktXMLSAXXMLReader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using ktString::IString;

using ShellServicesTest::FakeThread;

namespace {

using ShellServicesTest::utf8;

// Must outlive the threads, since a FakeThread still writes "deleted" to it from its destructor.
std::vector<std::string> gLog;
// Not owned: the update deletes its thread when it goes away or starts another check, and this
// pointer must not be used after that.
FakeThread* gLastThread = nullptr;

TpAutoUpdate::CheckThread* makeFake(TpAutoUpdate*) {
    gLastThread = new FakeThread(&gLog);
    return gLastThread;
}

// The update check with its dialogs replaced: the progress dialog lets the
// test set the thread's outcome, the prompt and the boxes are recorded.
class TestUpdate : public TpAutoUpdate {
public:
    // Records on the calling thread, so a test can read record() right after the call.
    void checkSucceeded() override { recordCheckResult(); }
    void runProgressDialog() override {
        // The thread has to exist before outcome can set its result, and the result must be set
        // before this returns, because runManualCheck() judges it afterwards.
        startCheck();
        // The cast holds because the fixture's factory makes nothing but FakeThreads.
        if (outcome && checkThread())
            outcome(*static_cast<FakeThread*>(checkThread()));
    }
    void runDownloadPrompt(const IString& message) override {
        prompts.push_back(utf8(message));
    }
    void showInformation(const IString& message, const IString& detail) override {
        boxes.push_back(utf8(message) + " / " + utf8(detail));
    }
    void openDownloadPage() override { opened = true; }

    std::function<void(FakeThread&)> outcome;
    std::vector<std::string> prompts;
    std::vector<std::string> boxes;
    bool opened = false;
};

// The value is what gets compared with the build; the display text is what the prompt shows.
TpUpdatePlatformInfo windows(const char16_t* value, const char16_t* display = u"2.1",
                             const char16_t* page = u"https://example.org/get") {
    TpUpdatePlatformInfo info;
    info.value = value;
    info.display = display;
    info.downloadPageURL = page;
    return info;
}

// The key is in lower case because findEntry() lowers the name it is asked for; a mixed-case key
// would not be found. A second call replaces the Windows details of the same entry.
void list(FakeThread& thread, const TpUpdatePlatformInfo& info) {
    thread.entries[IString(u"quillmerenuvexedition")].product = u"QuillmereNuvexEdition";
    thread.entries[IString(u"quillmerenuvexedition")].windows = info;
}

class AutoUpdate : public testing::Test {
protected:
    void SetUp() override {
        // A version left over from an earlier test, above all one already notified, would change
        // what the next check records.
        for (const char16_t* name :
             {u"AutoUpdateNotified", u"AutoUpdateLastCheckDay", u"AutoUpdateNewerVersion",
              u"AutoUpdateNewerVersionDisplay", u"AutoUpdateDownloadPageURL"})
            resetUserPreference(name);
        gLog.clear();
        gLastThread = nullptr;
        TpAutoUpdate::setCheckThreadFactory(&makeFake);
    }
    void TearDown() override { TpAutoUpdate::setCheckThreadFactory(nullptr); }
};

} // namespace

TEST(TpAutoUpdateVersions, ComponentsAreDecimalNumbers) {
    struct Case {
        const char16_t* text;
        bool parses;
        std::vector<int32_t> parts;
    };
    // Empty parts are skipped, so "2..3." gives 2 and 3, but "..." has no number at all and fails.
    // A sign, a blank or a letter rejects the whole text. A number too large for 32 bits is held
    // at INT32_MAX.
    const Case cases[] = {
        {u"2.0.2.495", true, {2, 0, 2, 495}},
        {u"2..3.", true, {2, 3}},
        {u".7", true, {7}},
        {u"2.0b", false, {}},
        {u"", false, {}},
        {u"...", false, {}},
        {u"-1.2", false, {}},
        {u"1 .2", false, {}},
        {u"99999999999.1", true, {INT32_MAX, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(IString(c.text)));
        // Filled beforehand so that a parse which appended to the list instead of replacing it
        // would yield an extra 42.
        std::vector<int32_t> parts{42};
        EXPECT_EQ(TpAutoUpdate::parseVersion(IString(c.text), parts), c.parses);
        if (c.parses) {
            EXPECT_EQ(parts, c.parts);
        }
    }
}

TEST(TpAutoUpdateVersions, NewerThanTheBuild) {
    struct Case {
        const char16_t* version;
        bool newer;
    };
    const Case cases[] = {
        {u"2.0.2.496", true},    {u"2.0.2.495.1", true}, {u"2.0.3", true},
        {u"3", true},            {u"2.0.2.495", false},  {u"2.0.2.495.0", false},
        {u"2.0.2", false},       {u"2.0.1.999", false},  {u"2.0b", false},
        {u"", false},            {u"1.9.9.9.9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(IString(c.version)));
        EXPECT_EQ(TpAutoUpdate::isNewerThanBuild(IString(c.version)), c.newer);
    }
    EXPECT_FALSE(TpAutoUpdate::versionGreater({}, {1}));
    // The empty list stands for zeros, so the third part decides: 1 against 0.
    EXPECT_TRUE(TpAutoUpdate::versionGreater({0, 0, 1}, {}));
}

TEST(TpAutoUpdateDocument, ReadsTheProductsOfTheUpdateBlock) {
    std::vector<std::string> log;
    FakeThread thread(&log);
    TpAutoUpdateContentHandler handler(&thread);
    std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
    ASSERT_TRUE(reader);
    reader->contentHandler = &handler;
    // Element names come in mixed case on purpose, as they must match whatever their case.
    const IString document(
        u"<root>"
        u"<version product=\"Early\" value=\"9\"/>" // before the update block: ignored
        u"<UPDATE>"
        u" <Version product=\"quillmerenuvexedition\" value=\"2\" display=\"d\" comments=\"c\">"
        u"  <downloadPageURL value=\"https://general.example.org/\"/>"
        u"  <packageURL value=\"https://nowhere.example.org/\"/>"
        u"  <Win value=\"2.0.3.500\" display=\"2.0.3\" comments=\"wc\">"
        u"   <DOWNLOADPAGEURL value=\"https://win.example.org/\"/>"
        u"   <packageurl value=\"https://win.example.org/p.zip\"/>"
        u"  </Win>"
        u"  <mac value=\"2.0.4\"><downloadPageURL value=\"https://mac.example.org/\"/></mac>"
        u" </Version>"
        u" <version value=\"no product\"/>"
        u" <version product=\"Other\"><win value=\"1\"/></version>"
        u" <version product=\"Other\"><win value=\"2\"/></version>"
        u"</UPDATE></root>");
    ASSERT_TRUE(reader->parseString(document));
    reader->contentHandler = nullptr;

    // Two remain: "Early" lies before the update block, one version has no product to be stored
    // under, and both "Other" versions fall on the same key.
    EXPECT_EQ(thread.entries.size(), 2u);
    const TpUpdateEntry& ours = thread.entries[IString(u"quillmerenuvexedition")];
    EXPECT_EQ(utf8(ours.value), "2");
    EXPECT_EQ(utf8(ours.display), "d");
    EXPECT_EQ(utf8(ours.comments), "c");
    // A downloadPageURL belongs to the element around it: directly under the version it is the
    // general one, inside Win or mac that platform's.
    EXPECT_EQ(utf8(ours.downloadPageURL), "https://general.example.org/");
    EXPECT_EQ(utf8(ours.windows.value), "2.0.3.500");
    EXPECT_EQ(utf8(ours.windows.display), "2.0.3");
    EXPECT_EQ(utf8(ours.windows.comments), "wc");
    EXPECT_EQ(utf8(ours.windows.downloadPageURL), "https://win.example.org/");
    EXPECT_EQ(utf8(ours.windows.packageURL), "https://win.example.org/p.zip");
    EXPECT_EQ(utf8(ours.mac.value), "2.0.4");
    EXPECT_EQ(utf8(ours.mac.downloadPageURL), "https://mac.example.org/");
    // A platform's missing value stays empty and is not filled from Win or from the general entry.
    EXPECT_EQ(utf8(ours.mac.packageURL), "");
    EXPECT_TRUE(thread.hasProductEntry());
    EXPECT_EQ(utf8(thread.findEntry(IString(u"OTHER"))->value), "2"); // the later one
}

TEST_F(AutoUpdate, AManualCheckTellsTheOutcome) {
    struct Case {
        const char* name;
        std::function<void(FakeThread&)> outcome;
        const char* box;
        const char* prompt;
    };
    const Case cases[] = {
        {"same version",
         [](FakeThread& t) {
             t.finished = true;
             // State 0 on a finished thread is a document that was read; the timed-out case below
             // uses 2.
             t.stateValue = 0;
             list(t, windows(u"2.0.2.495"));
         },
         "You are up to date! / You are currently running the newest version of Quillmere!", ""},
        {"a letter in the version",
         [](FakeThread& t) {
             t.finished = true;
             t.stateValue = 0;
             list(t, windows(u"2.0b"));
         },
         "You are up to date! / You are currently running the newest version of Quillmere!", ""},
        {"a newer build",
         [](FakeThread& t) {
             t.finished = true;
             t.stateValue = 0;
             // The fifth part makes this newer than 2.0.2.495. The expected prompt names "2.0.2
             // SP1", the display text.
             list(t, windows(u"2.0.2.495.1", u"2.0.2 SP1"));
         },
         "",
         "A newer version of Quillmere Nuvex Edition 2.0.2 SP1 is available. Do you want to "
         "download it now?"},
        {"timed out", [](FakeThread& t) { t.stateValue = 2; },
         "Failed to check updates! / Can't connect to the update server currently. Please try "
         "again later.",
         ""},
        {"cancelled", [](FakeThread& t) { t.requestStop(); }, "", ""},
        {"the program is not listed",
         [](FakeThread& t) {
             // The document was read but has no entry for the program: the user sees neither a box
             // nor a prompt, just as after cancelling.
             t.finished = true;
             t.stateValue = 0;
         },
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestUpdate update;
        update.outcome = c.outcome;
        update.runManualCheck();
        // A manual check turns retrying on, whereas a plain startCheck() logs "once", as the next
        // test shows.
        EXPECT_TRUE(update.retries());
        // An empty expected text means that the box must not appear at all.
        EXPECT_EQ(update.boxes.size(), std::string(c.box).empty() ? 0u : 1u);
        if (!update.boxes.empty()) {
            EXPECT_EQ(update.boxes[0], c.box);
        }
        EXPECT_EQ(update.prompts.size(), std::string(c.prompt).empty() ? 0u : 1u);
        if (!update.prompts.empty()) {
            EXPECT_EQ(update.prompts[0], c.prompt);
        }
    }
    // The newer build was stored and the user told.
    TestUpdate after;
    // Read through a new object, so it comes from the preferences. The three cases after the newer
    // build, which timed out, were cancelled or found no entry, have left it alone.
    const TpAutoUpdate::Record r = after.record();
    EXPECT_TRUE(r.notified);
    EXPECT_EQ(utf8(r.newerVersion), "2.0.2.495.1");
    EXPECT_EQ(utf8(r.newerVersionDisplay), "2.0.2 SP1");
    EXPECT_EQ(utf8(r.downloadPageURL), "https://example.org/get");
}

TEST_F(AutoUpdate, TheThreadRecordsANewerReleaseOnlyOnce) {
    TestUpdate update;
    // Started without the progress dialog, so the thread stays in the state Checking until the
    // test changes it.
    update.startCheck();
    ASSERT_TRUE(gLastThread);
    FakeThread& thread = *gLastThread;
    EXPECT_EQ(gLog, (std::vector<std::string>{"once", "start"}));

    const TpAutoUpdate::Record before = update.record();
    // With the preferences reset, the day is a fixed early one, so a recorded check shows as a
    // change.
    EXPECT_EQ(before.lastCheckDay, ktDateTime(2012, 1, 1, 0, 0, 0));
    // Not read yet: nothing is recorded.
    update.checkSucceeded();
    EXPECT_EQ(update.record().lastCheckDay, before.lastCheckDay);

    thread.stateValue = 0;
    list(thread, windows(u"2.1", u"2.1 display", u"https://a.example.org/"));
    update.checkSucceeded();
    TpAutoUpdate::Record r = update.record();
    EXPECT_NE(r.lastCheckDay, before.lastCheckDay);
    // Storing a release does not count as telling the user; only the prompt below sets the flag.
    EXPECT_FALSE(r.notified);
    EXPECT_EQ(utf8(r.newerVersion), "2.1");

    // Once the user was told, only a newer release replaces it.
    update.promptForDownload(IString(u"2.1 display"));
    EXPECT_TRUE(update.record().notified);
    // 2.0.9 is newer than the build but older than the stored 2.1, so both the version and the
    // notified flag stay.
    list(thread, windows(u"2.0.9", u"older", u"https://b.example.org/"));
    update.checkSucceeded();
    EXPECT_EQ(utf8(update.record().newerVersion), "2.1");
    EXPECT_TRUE(update.record().notified);
    // 2.2 exceeds the stored 2.1, so it replaces the record and clears the flag, and the user can
    // be told again.
    list(thread, windows(u"2.2", u"newer", u"https://c.example.org/"));
    update.checkSucceeded();
    r = update.record();
    EXPECT_FALSE(r.notified);
    EXPECT_EQ(utf8(r.newerVersion), "2.2");
    EXPECT_EQ(utf8(r.downloadPageURL), "https://c.example.org/");

    // The main window's notice prompts for a release newer than the build.
    thread.finished = true;
    update.notifyIfNewer();
    // The first prompt came from promptForDownload() above, the second from this notice.
    ASSERT_EQ(update.prompts.size(), 2u);
    // "newer" is the display text listed with 2.2.
    EXPECT_NE(update.prompts[1].find(" newer is available"), std::string::npos);
}

TEST_F(AutoUpdate, GoingAwayStopsAndWaitsForTheThread) {
    {
        TestUpdate update;
        update.startCheck();
        // Drops the start of the check from the log, so what follows comes from the destructor at
        // the end of the block.
        gLog.clear();
    }
    // The order matters: a thread object deleted before the wait could still be in use by its
    // running thread.
    EXPECT_EQ(gLog, (std::vector<std::string>{"stop", "wait", "deleted"}));
    // A new check stops the one before it.
    TestUpdate update;
    update.startCheck();
    gLog.clear();
    update.startCheck();
    // The old thread is gone completely before the new one is set up, so two checks do not
    // overlap.
    EXPECT_EQ(gLog, (std::vector<std::string>{"stop", "wait", "deleted", "once", "start"}));
}
