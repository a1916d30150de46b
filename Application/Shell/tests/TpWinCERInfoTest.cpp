/*
 * Tests what a crash report is told about the program, what happens after a crash, and how both
 * are handed to the crash client. TpWinCERInfo takes its language source and Windows version test
 * as functions, so the tests choose the answers. The fakes write their calls into lists that are
 * compared whole, which checks order as well as content. The rescue object and the client are
 * process-wide pointers: a test must clear the rescue before its local object goes, while the
 * client stays once set.
 */
#include "Application/Shell/Win32/TpWinCERInfo.h"

#include "Application/Shell/Win32/TpWinCrashReporting.h"
#include "Components/Base/OS/ktCERClient.h"
#include "Application/Shell/tests/ShellServicesTestSupport.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using ktString::IString;
using PlatformTestSupport::ScopedEnv;

namespace {

using ShellServicesTest::utf8;

IString text(const std::string& s) {
    return IString(s.c_str(), ktString::UTF8);
}

// The second and third values are joined with a dash to give the build version,
// 201403120732-431100.
TpCERProductInfo product() {
    return {IString(u"Quillmere Nuvex Edition"), IString(u"201403120732"), IString(u"431100"),
            IString(u"2.0.2")};
}

bool yes() {
    return true;
}

bool no() {
    return false;
}

} // namespace

TEST(TpWinCERInfo, AnswersForTheCrashReport) {
    int language = 1033;
    // The lambda captures `language` by reference, so the assignment further down reaches the
    // object already built.
    TpWinCERInfo info(
        product(), IString(u"/opt/quillmere/bin/Quillmere"), IString(u"/nowhere"),
        [&language] { return language; }, no);

    EXPECT_EQ(utf8(info.productName()), "Quillmere Nuvex Edition");
    EXPECT_EQ(utf8(info.buildVersion()), "201403120732-431100");
    EXPECT_EQ(utf8(info.registryVersion()), "2.0.2");
    EXPECT_EQ(utf8(info.programPath()), "/opt/quillmere/bin/Quillmere");
    // The folder keeps its final slash, so names are added straight to it: /opt/quillmere/bin/ and
    // UPI/upiconfig.xml make the next path.
    EXPECT_EQ(utf8(info.programFolder()), "/opt/quillmere/bin/");
    EXPECT_EQ(utf8(info.upiTokenPath()), "/opt/quillmere/bin/UPI/upiconfig.xml");
    EXPECT_EQ(utf8(info.settingsRegistryPath()),
              "SOFTWARE\\Verniq\\QuillmereAtlas\\2011\\CER\\Settings");
    EXPECT_EQ(info.iconId(), 201);
    EXPECT_TRUE(info.logHeader().isEmpty());

    // The language is asked anew each time: the locale manager may choose
    // it after the client was installed.
    EXPECT_EQ(info.localeId(), 1033);
    language = 1041;
    EXPECT_EQ(info.localeId(), 1041);
    EXPECT_EQ(utf8(info.sampleDescriptionFolder()), "/opt/quillmere/bin/CER/ja_JP/");
}

TEST(TpWinCERInfo, SampleDescriptionFolderByLanguageId) {
    // The last four rows give en_US, which is both the folder for 1033 and the fallback for ids
    // without a folder of their own, 0 and -1 included.
    const struct {
        int id;
        const char* folder;
    } cases[] = {{1028, "zh_TW"}, {1031, "de_DE"}, {1036, "fr_FR"}, {1040, "it_IT"},
                 {1041, "ja_JP"}, {1042, "ko_KR"}, {2052, "zh_CN"}, {3082, "es_ES"},
                 {1033, "en_US"}, {2070, "en_US"}, {0, "en_US"},    {-1, "en_US"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        TpWinCERInfo info(
            product(), IString(u"/p/Quillmere"), IString(), [&c] { return c.id; }, no);
        EXPECT_EQ(utf8(info.sampleDescriptionFolder()), std::string("/p/CER/") + c.folder + "/");
    }

    // A null language function is allowed and counts as id 0, which falls back to en_US.
    TpWinCERInfo noLanguage(product(), IString(u"/p/Quillmere"), IString(), nullptr, no);
    EXPECT_EQ(noLanguage.localeId(), 0);
    EXPECT_EQ(utf8(noLanguage.sampleDescriptionFolder()), "/p/CER/en_US/");
}

TEST(TpWinCERInfo, ReportingOffOnWindows8OrWhenTheVariableIsSet) {
    ScopedEnv keep("KLV_TURN_OFF_CER"); // as it was before the test
    struct Case {
        const char* name;
        TpWinCERInfo::VersionTest windows8;
        const char* variable; // null: unset
        bool off;
    };
    const Case cases[] = {
        {"older system, no variable", no, nullptr, false},
        {"Windows 8 or later", yes, nullptr, true},
        {"variable set", no, "1", true},
        {"variable set to 0 still counts", no, "0", true},
        {"variable set empty still counts", no, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.variable)
            ::setenv("KLV_TURN_OFF_CER", c.variable, 1);
        else
            ::unsetenv("KLV_TURN_OFF_CER");
        // Either condition is enough: the second row turns reporting off without the variable, the
        // later rows on an older system.
        TpWinCERInfo info(product(), IString(u"/p/Quillmere"), IString(), nullptr, c.windows8);
        EXPECT_EQ(info.isReportingOff(), c.off);
    }

    // The system's own answer: this platform reports the newest version.
    ::unsetenv("KLV_TURN_OFF_CER");
    // Leaving out the last argument selects the real version test. The variable was unset just
    // before, so only that test can turn reporting off.
    TpWinCERInfo system(product(), IString(u"/p/Quillmere"), IString(), nullptr);
    EXPECT_TRUE(system.isReportingOff());
}

TEST(TpWinCERInfo, DataFolderIsMadeWhenMissing) {
    const std::string base = testing::TempDir() + "tpcer-" + std::to_string(::getpid());
    const std::string folder = base + "/Verniq/Quillmere Nuvex Edition/2.0";
    TpWinCERInfo info(product(), IString(u"/p/Quillmere"), text(folder), nullptr, no);
    // `base` and the three folders below it are missing, so the call has to create the whole
    // chain, not just the last folder.
    EXPECT_EQ(utf8(info.dataFolder()), folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(utf8(info.dataFolder()), folder); // an existing folder is fine
    std::filesystem::remove_all(base);
}

// The after-crash function ----------------------------------------------------

namespace {

// The defaults, no playback and an open document, describe the case in which saving is offered.
// Every method but productName() logs its call, so the list shows which questions were asked and
// where the callback stopped.
class FakeRescue : public TpCrashRescue {
public:
    bool isPlayingRecording() override {
        calls.push_back("playing?");
        return playing;
    }
    bool hasDocument() override {
        calls.push_back("document?");
        return document;
    }
    IString productName() override { return IString(u"Quillmere Nuvex Edition"); }
    // The prefix marks text that has been translated, so finding it in the shown message proves
    // that the translation was used.
    IString localizedString(const IString& s) override {
        calls.push_back("localize");
        return IString(u"[de] ") + s;
    }
    void showInformation(const IString& message) override {
        calls.push_back("show: " + utf8(message));
    }
    void commitPendingEdits() override { calls.push_back("commit"); }
    void saveDocumentAs() override { calls.push_back("save as"); }

    bool playing = false;
    bool document = true;
    std::vector<std::string> calls;
};

} // namespace

// The callback first asks whether it should act, then tells the user, and only then saves. Pending
// edits are committed before the save, or the saved document would lack them.
TEST(TpCrashCallback, OffersToSaveTheOpenDocument) {
    FakeRescue rescue;
    setCrashRescue(&rescue);
    crashCallback();
    // The rescue is a local object, so the global pointer must be cleared before it goes out of
    // scope.
    setCrashRescue(nullptr);
    const std::vector<std::string> expected = {
        "playing?",
        "document?",
        "localize",
        "show: [de] Verniq Quillmere Nuvex Edition has experienced a problem and must close.\n"
        "Please save your work.",
        "commit",
        "save as"};
    EXPECT_EQ(rescue.calls, expected);
}

TEST(TpCrashCallback, DoesNothingDuringPlaybackWithoutDocumentOrRescue) {
    FakeRescue playing;
    // Playback ends the callback at its first question; hasDocument() is not even asked.
    playing.playing = true;
    setCrashRescue(&playing);
    crashCallback();
    EXPECT_EQ(playing.calls, std::vector<std::string>{"playing?"});

    FakeRescue empty;
    empty.document = false;
    setCrashRescue(&empty);
    crashCallback();
    EXPECT_EQ(empty.calls, (std::vector<std::string>{"playing?", "document?"}));

    setCrashRescue(nullptr);
    crashCallback(); // nothing to ask, nothing happens
}

// Start-up and exit -----------------------------------------------------------

namespace {

class RecordingClient : public ktCER::CERClient {
public:
    void install(ktCER::ICERInfo* i, ktCER::AfterCrashFunction f) override {
        calls.push_back("install");
        info = i;
        afterCrash = f;
    }
    void shutdown() override { calls.push_back("shutdown"); }

    std::vector<std::string> calls;
    ktCER::ICERInfo* info = nullptr;
    ktCER::AfterCrashFunction afterCrash = nullptr;
};

} // namespace

TEST(TpWinCrashReporting, InstallsWithTheConfigurationAndTheCallbackThenShutsDown) {
    static RecordingClient client; // the process-wide client is never deleted
    ASSERT_TRUE(ktCER::CERClient::setInstance(&client));
    ASSERT_EQ(ktCER::CERClient::instance(), &client);
    // Once a client is set, a further call is refused, even with null. The client therefore cannot
    // be taken out after the test and must last as long as the process.
    EXPECT_FALSE(ktCER::CERClient::setInstance(nullptr));

    // The test keeps ownership: the client holds only the pointer, so `info` is deleted after the
    // shutdown and not before.
    auto* info = new TpWinCERInfo(product(), IString(u"/p/Quillmere"), IString(), nullptr, no);
    installCrashReporting(info);
    shutdownCrashReporting();
    EXPECT_EQ(client.calls, (std::vector<std::string>{"install", "shutdown"}));
    EXPECT_EQ(client.info, info);
    EXPECT_EQ(client.afterCrash, &crashCallback);
    delete info;
}
