/*
 * Tests the crash reporting client at two levels. The first tests work on the session data in this
 * process: reading and saving the counters file, adding up times, and preparing the log line
 * buffers. The rest spawn a helper program that installs the client and then ends cleanly or
 * crashes, since a fatal signal would otherwise end the test program itself. They then judge the
 * run from its wait status, its standard output, and the files left by the client and by a fake
 * sender. The runs of one test share a scratch folder, so counters carry over between them.
 */
#include "Components/Base/OS/ktCERSessionData.h"

#include "Components/Base/OS/Win32/ktCERClientOSWin.h"
#include "Components/Base/OS/tests/ktOSTestSupport.h"
#include "Components/Platform/Crash/CrashDump.h"
#include "Components/Platform/Registry/Registry.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using ktCER::CERSessionData;
using ktOSTest::pathExists;
using ktOSTest::readFile;
using ktOSTest::text;
using ktOSTest::writeFile;
using ktString::IString;

namespace {

// Empty parts between separators are kept, but nothing is added after a trailing separator:
// "a,,b," split on a comma gives "a", "" and "b". Text whose items each end in the separator
// therefore yields exactly its items.
std::vector<std::string> splitOn(const std::string& s, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = s.find(separator, start);
        if (end == std::string::npos) {
            if (start < s.size())
                parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, end - start));
        start = end + 1;
    }
}

/// The five counters of a counters file, or an empty map when its text is
/// not exactly the five lines in their order.
std::map<std::string, long long> counters(const std::string& fileText) {
    static const std::regex form("CrashCount=(-?\\d+)\nSessionStartCount=(-?\\d+)\n"
                                 "CleanCloseCount=(-?\\d+)\nUpTime=(-?\\d+)\nCalUpTime=(-?\\d+)\n");
    std::smatch m;
    // The match must cover the whole text, so a leftover byte after the fifth line also gives the
    // empty map.
    if (!std::regex_match(fileText, m, form))
        return {};
    return {{"CrashCount", std::stoll(m[1])},
            {"SessionStartCount", std::stoll(m[2])},
            {"CleanCloseCount", std::stoll(m[3])},
            {"UpTime", std::stoll(m[4])},
            {"CalUpTime", std::stoll(m[5])}};
}

} // namespace

// Counters and line buffers ---------------------------------------------------

class CERSessionDataFile : public ktOSTest::ScratchDir {
protected:
    std::string path() const { return dir + "/CERConfigure"; }
};

TEST_F(CERSessionDataFile, ReadsEachCounterByItsKey) {
    // An expected -1 means the file gave no usable value for that counter and the preset one must
    // survive.
    struct Case {
        const char* name;
        std::string content;
        int32_t crash, starts, clean;
        int64_t up, cal;
    };
    const Case cases[] = {
        {"as written",
         "CrashCount=3\nSessionStartCount=9\nCleanCloseCount=5\nUpTime=123456789012\n"
         "CalUpTime=9876543210123\n",
         3, 9, 5, 123456789012, 9876543210123},
        {"other order, CR LF ends",
         "CalUpTime=7\r\nCleanCloseCount=2\r\nCrashCount=1\r\nUpTime=6\r\nSessionStartCount=4\r\n",
         1, 4, 2, 6, 7},
        {"missing and unreadable values keep their value",
         "CrashCount=x\nSessionStartCount=\nUpTime=5\nCleanCount=8\n", -1, -1, -1, 5, -1},
        {"a key is not matched by its prefix", "Crash=4\nCrashCountX=4\n", -1, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(path(), c.content);
        CERSessionData data;
        // Preset to -1 and not 0, so that a counter left alone can be told from one that was read
        // as zero.
        data.crashCount = data.sessionStartCount = data.cleanCloseCount = -1;
        data.upTime = data.calUpTime = -1;
        data.setCountersPath(text(path()));
        EXPECT_TRUE(data.readCounters());
        EXPECT_EQ(data.crashCount, c.crash);
        EXPECT_EQ(data.sessionStartCount, c.starts);
        EXPECT_EQ(data.cleanCloseCount, c.clean);
        EXPECT_EQ(data.upTime, c.up);
        EXPECT_EQ(data.calUpTime, c.cal);
    }

    CERSessionData fresh;
    fresh.setCountersPath(text(dir + "/absent"));
    // A file that cannot be opened is reported as false and the counters stay at their initial
    // zero, which is what a first session needs.
    EXPECT_FALSE(fresh.readCounters());
    EXPECT_EQ(fresh.crashCount, 0);
    EXPECT_EQ(fresh.upTime, 0);
}

TEST_F(CERSessionDataFile, SavesFiveLinesAnew) {
    // Longer than the text saved below, so any part of the old content left in place would show up
    // in the comparison.
    writeFile(path(), std::string(500, 'x'));
    CERSessionData data;
    data.setCountersPath(text(path()));
    data.crashCount = 2;
    data.sessionStartCount = INT32_MAX;
    // Counting one past INT32_MAX must wrap to -2147483648, as the saved text below shows. A plain
    // increment of a signed integer would be undefined there.
    ktCER::countOne(data.sessionStartCount);
    data.cleanCloseCount = 0;
    data.upTime = INT64_MAX;
    data.calUpTime = -5;
    ASSERT_TRUE(data.saveCounters());
    EXPECT_EQ(readFile(path()), "CrashCount=2\nSessionStartCount=-2147483648\nCleanCloseCount=0\n"
                                "UpTime=9223372036854775807\nCalUpTime=-5\n");
    EXPECT_EQ(std::string(data.countersText().asChar()), readFile(path()));

    // Saving fails without a path, and also when the folder of the path does not exist: the folder
    // is not created on the way.
    CERSessionData noPath;
    EXPECT_FALSE(noPath.saveCounters());
    CERSessionData badFolder;
    badFolder.setCountersPath(text(dir + "/missing/CERConfigure"));
    EXPECT_FALSE(badFolder.saveCounters());
}

TEST(CERSessionData, UpdateTimesAddsTheSessionToTheTotals) {
    int64_t cpu = 0;
    int64_t now = 0;
    // Times count 10000000 units to the second. These readings are taken before updateTimes makes
    // its own, so they serve as lower bounds for it.
    ASSERT_TRUE(platCrashProcessTimes(&cpu, &now));
    CERSessionData data;
    data.upTime = 1000;
    data.calUpTime = 2000;
    data.processStart = now - 5 * 10000000LL; // started five seconds ago
    data.updateTimes();
    // The length is in whole seconds. Five is the least possible, and six leaves room for a slow
    // run between the two clock readings.
    EXPECT_GE(data.sessionLength, 5);
    EXPECT_LE(data.sessionLength, 6);
    // The two totals grow by different clocks: calUpTime by the time since processStart, upTime by
    // the processor time used.
    EXPECT_GE(data.calUpTime, 2000 + 5 * 10000000LL);
    EXPECT_GE(data.upTime, 1000 + cpu);
}

TEST(CERSessionData, LinesAre255ZeroedBuffersKeptAcrossPreparations) {
    CERSessionData data;
    data.prepareLines();
    ASSERT_EQ(data.lines.size(), CERSessionData::kLineCount);
    char* first = data.lines[0];
    // Fills the buffer to its last byte, so the second preparation has to clear the whole of it
    // and not just the first character.
    std::memset(data.lines[7], 'a', CERSessionData::kLineSize);
    data.prepareLines();
    ASSERT_EQ(data.lines.size(), CERSessionData::kLineCount);
    // The same pointer must come back: a second preparation reuses the buffers and does not
    // allocate new ones.
    EXPECT_EQ(data.lines[0], first);
    for (int i = 0; i < CERSessionData::kLineSize; ++i)
        ASSERT_EQ(data.lines[7][i], '\0');
}

// The client in a program of its own ------------------------------------------

/// Runs the helper program that installs the client, in a scratch folder
/// holding "data/" (the data folder), "prog/" (the program folder, with
/// "CER/de_DE/") and "reg/" (the settings store).
class CERClientRun : public ktOSTest::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        data = dir + "/data";
        // Ends in a slash, unlike the data folder, because the file names in these tests are
        // appended to it directly.
        prog = dir + "/prog/";
        std::filesystem::create_directories(data);
        std::filesystem::create_directories(prog + "CER/de_DE");
        std::filesystem::create_directories(dir + "/reg");
        record = dir + "/record";
    }

    // Copies the fake sender into the program folder under the given name. A test that wants the
    // sender to be absent simply does not call this.
    void placeSender(const std::string& name) {
        std::filesystem::copy_file(KT_FAKE_TRELLIM, prog + name);
    }

    /// Runs the helper; answers its wait status, with its standard output in
    /// `output`.
    int run(const std::string& mode, const std::vector<std::string>& extraEnv = {}) {
        std::vector<std::string> env;
        std::string asan = "ASAN_OPTIONS=";
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            // Finding a text at position 0 is a prefix test. An inherited ASAN_OPTIONS is kept and
            // ours is joined on behind a colon: "ASAN_OPTIONS=a=1" becomes
            // "ASAN_OPTIONS=a=1:handle_segv=0:handle_abort=0". The other variables named here are
            // dropped, so the surroundings of the test run cannot change what the helper does.
            if (entry.rfind("ASAN_OPTIONS=", 0) == 0)
                asan = entry + ":";
            else if (entry.rfind("PLAT_REGISTRY_DIR=", 0) != 0 &&
                     entry.rfind("FAKE_TRELLIM_RECORD=", 0) != 0 &&
                     entry.rfind("CER_HELPER_", 0) != 0)
                env.push_back(entry);
        }
        // The sanitizer's own fault handler stays out of the way (the client
        // installs its handlers after it anyway).
        env.push_back(asan + "handle_segv=0:handle_abort=0");
        env.push_back("PLAT_REGISTRY_DIR=" + dir + "/reg");
        env.push_back("FAKE_TRELLIM_RECORD=" + record);
        for (const std::string& e : extraEnv)
            env.push_back(e);
        // These pointers lead into the strings of env, so env must not be changed from here until
        // the spawn has returned. The list has to end in a null pointer.
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);

        // The argument list takes pointers to writable characters, which is why constants and
        // members are copied into local strings first.
        std::string helper = KT_CER_CRASH_HELPER;
        std::string dataArg = data;
        std::string progArg = prog;
        std::string modeArg = mode;
        char* argv[] = {helper.data(), modeArg.data(), dataArg.data(), progArg.data(), nullptr};
        const std::string outPath = dir + "/stdout.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The output file is truncated at each spawn, so `output` holds the text of the latest run
        // alone.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        output = readFile(outPath);
        return status;
    }

    // Gives an empty map if the file is not in the exact saved form, so callers check for that
    // before using at(), which would throw.
    std::map<std::string, long long> countersNow() const {
        return counters(readFile(data + "/CERConfigure"));
    }

    /// The sender's recorded working folder and arguments.
    std::vector<std::string> recorded() const { return splitOn(readFile(record), '\0'); }

    std::string data;
    std::string prog;
    std::string record;
    std::string output;
};

TEST_F(CERClientRun, CrashWritesTheReportFilesAndStartsTheSender) {
    placeSender("Trellim");
    // The service address comes from the report settings, the user's over
    // the machine's.
    ASSERT_EQ(::setenv("PLAT_REGISTRY_DIR", (dir + "/reg").c_str(), 1), 0);
    platRegistryReset();
    for (auto [root, address] : {std::pair{HKEY_LOCAL_MACHINE, u"https://machine.example/cer"},
                                 std::pair{HKEY_CURRENT_USER, u"https://user.example/cer"}}) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(root, u"SOFTWARE\\Verniq\\QuillmereAtlas\\2011\\CER\\Settings", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::u16string value = address;
        // The size of a string value is in bytes and includes the terminator: an address of 24
        // characters is stored as (24 + 1) * 2 = 50 bytes.
        ASSERT_EQ(RegSetValueExW(key, u"Server", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * 2)),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    ::unsetenv("PLAT_REGISTRY_DIR");
    platRegistryReset();

    const int status = run("segv");
    // The helper must still die of the signal itself: the client does its work and does not turn
    // the crash into a normal exit.
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << output;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    // Read before the arguments are compared, because the expected ones are built from these
    // values. This is the first session, so the CalUpTime total is also the length of this
    // session: 25000000 units would give a current_session_length of 2.
    const auto c = countersNow();
    ASSERT_FALSE(c.empty()) << readFile(data + "/CERConfigure");
    EXPECT_EQ(c.at("CrashCount"), 1);
    EXPECT_EQ(c.at("SessionStartCount"), 1);
    EXPECT_EQ(c.at("CleanCloseCount"), 0);
    EXPECT_GT(c.at("UpTime"), 0);
    EXPECT_GT(c.at("CalUpTime"), 0);

    // One argument per switch and per value, exactly.
    const std::vector<std::string> expected = {
        prog + "CER/de_DE",
        prog + "Trellim",
        "/APPXML",
        "<ProductInformation name=\"Quillmere Nuvex Edition\" build_version=\"201403120732-431100\""
        " registry_version=\"2.0.2\" registry_localeID=\"1031\" uptime=\"" +
            std::to_string(c.at("UpTime")) +
            "\" session_start_count=\"1\" session_clean_close_count=\"0\""
            " current_session_length=\"" +
            std::to_string(c.at("CalUpTime") / 10000000) + "\"  />",
        "/APPLOCALEID",
        "1031",
        "/DMP",
        data + "/CERDmp.dmp",
        "/UPITOKEN",
        prog + "UPI/upiconfig.xml",
        "/APPICON",
        prog + "Quillmere",
        "/APPICONID",
        "201",
        "/SAMPLEDESCALTPATH",
        prog + "CER/de_DE/exampleDesc.htm",
        "/CADSETTINGSPATH",
        "SOFTWARE\\Verniq\\QuillmereAtlas\\2011\\CER\\Settings",
        "/SERVER",
        "https://user.example/cer",
        "/CALUPTIME",
        std::to_string(c.at("CalUpTime")),
        "/COUNT",
        "1",
    };
    // Compares the whole list, so a changed order, a split value or an extra argument fails as
    // well. The first entry is the working folder, the second the program.
    EXPECT_EQ(recorded(), expected);

    // The sender saw the dump and the log; they are gone after it ended,
    // before the after-crash function ran.
    EXPECT_FALSE(pathExists(data + "/CERDmp.dmp"));
    EXPECT_FALSE(pathExists(data + "/CERLog.log"));
    EXPECT_EQ(readFile(data + "/afterCrash.txt"), "dump=0 log=0\n");

    PlatCrashDump dump;
    std::string error;
    // The originals are deleted by now, so the dump and the log are examined through the copies
    // the fake sender put beside its record.
    ASSERT_TRUE(platCrashReadDumpFile((record + ".dmp").c_str(), dump, &error)) << error;
    EXPECT_EQ(dump.signalNumber, SIGSEGV);
    EXPECT_EQ(dump.faultAddress, 0x7A0u);

    const std::string log = readFile(record + ".log");
    const std::vector<std::string> lines = splitOn(log, '\n');
    ASSERT_GE(lines.size(), 3u) << log;
    // The log ends its lines with CR LF and was split at the LF, so the CR is still there on each
    // line.
    EXPECT_EQ(lines[0], "Quillmere crash log\r");
    EXPECT_EQ(lines[1].rfind("cerHelperFaultingFunction\t\t", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(std::string("!").append(KT_CER_CRASH_HELPER).append(" -- Line ")),
              std::string::npos)
        << lines[1];
    // The frames run from the innermost outwards: the function that faulted comes first, then its
    // caller.
    EXPECT_EQ(lines[2].rfind("main\t\t", 0), 0u) << lines[2];
    for (const std::string& line : lines) {
        EXPECT_EQ(line.back(), '\r');
        // The length counts the CR but not the LF that the split removed.
        EXPECT_LE(line.size(), 255u);
    }

    // Progress on standard output, in order.
    std::string::size_type at = 0;
    // Each search starts where the previous step was found, so a step printed too early counts as
    // missing. The "/COUNT 1" entry has no line end because the next message follows the command
    // line directly.
    for (const char* step : {"Application crashed\r\n", "stack size 255\r\n", "Send report\r\n",
                             "/COUNT 1Create Process\r\n", "Res Path : \r\n",
                             "Waiting for process ended\r\n", "Process ended\r\n"}) {
        const auto found = output.find(step, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << step << "\n"
                                            << output;
        if (found != std::string::npos)
            at = found;
    }
}

TEST_F(CERClientRun, SessionsAreCountedAcrossRunsAndReportingOffKeepsTheFiles) {
    placeSender("Trellim");
    // The clean run sets the baseline: one start, one clean close, no crash, and none of the crash
    // files.
    ASSERT_EQ(run("clean"), 0) << output;
    auto c = countersNow();
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.at("CrashCount"), 0);
    EXPECT_EQ(c.at("SessionStartCount"), 1);
    EXPECT_EQ(c.at("CleanCloseCount"), 1);
    EXPECT_FALSE(pathExists(data + "/CERDmp.dmp"));
    EXPECT_FALSE(pathExists(data + "/CERLog.log"));
    EXPECT_FALSE(pathExists(data + "/afterCrash.txt"));
    const long long upTime = c.at("UpTime");
    const long long calUpTime = c.at("CalUpTime");

    const int status = run("abort", {"CER_HELPER_REPORTING_OFF=1"});
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << output;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    c = countersNow();
    ASSERT_FALSE(c.empty());
    // The second run adds to the counters saved by the first: starts go from 1 to 2 and crashes
    // from 0 to 1, while clean closes stay at 1.
    EXPECT_EQ(c.at("CrashCount"), 1);
    EXPECT_EQ(c.at("SessionStartCount"), 2);
    EXPECT_EQ(c.at("CleanCloseCount"), 1);
    EXPECT_GT(c.at("UpTime"), upTime);
    EXPECT_GT(c.at("CalUpTime"), calUpTime);

    // No sender, so the dump and the log stay.
    EXPECT_FALSE(pathExists(record));
    EXPECT_EQ(output.find("Send report"), std::string::npos);
    EXPECT_EQ(readFile(data + "/afterCrash.txt"), "dump=1 log=1\n");
    PlatCrashDump dump;
    ASSERT_TRUE(platCrashReadDumpFile((data + "/CERDmp.dmp").c_str(), dump));
    EXPECT_EQ(dump.signalNumber, SIGABRT);
    EXPECT_EQ(readFile(data + "/CERLog.log").rfind("Quillmere crash log\r\n", 0), 0u);
}

// No sender is placed, so starting it fails. The client must then skip the wait and keep the dump
// and the log, which the after-crash function still sees.
TEST_F(CERClientRun, AbsentSenderIsNotStartedAndTheFilesStay) {
    const int status = run("segv");
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << output;
    EXPECT_NE(output.find("Create Process failed : 2\r\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("Waiting for process ended"), std::string::npos);
    EXPECT_FALSE(pathExists(record));
    EXPECT_TRUE(pathExists(data + "/CERDmp.dmp"));
    EXPECT_TRUE(pathExists(data + "/CERLog.log"));
    EXPECT_EQ(readFile(data + "/afterCrash.txt"), "dump=1 log=1\n");
}

TEST_F(CERClientRun, SenderWithExtensionDefaultServerEscapedProductAndLaterLocale) {
    // Only the name with the extension exists here, so the client has to find the sender under
    // that name. No settings are written either, which leaves the built-in server address.
    placeSender("Trellim.exe");
    const int status =
        run("segv", {"CER_HELPER_PRODUCT=Quill \"&\" <mere>", "CER_HELPER_REFRESH_LOCALE=1041"});
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << output;
    const std::vector<std::string> args = recorded();
    // The working folder, the program and 11 pairs of switch and value make 24. The quotes and
    // spaces in the product name must not split its argument.
    ASSERT_EQ(args.size(), 24u) << readFile(record);
    EXPECT_EQ(args[1], prog + "Trellim.exe");
    EXPECT_EQ(args[3].rfind("<ProductInformation name=\"Quill &quot;&amp;&quot; &lt;mere&gt;\" "
                            "build_version=",
                            0),
              0u)
        << args[3];
    // The locale chosen after the installation, once the client read it again.
    EXPECT_NE(args[3].find(" registry_localeID=\"1041\" "), std::string::npos) << args[3];
    EXPECT_EQ(args[5], "1041");
    EXPECT_EQ(args[18], "/SERVER");
    // With /SERVER at index 18, its value is the entry right after it.
    EXPECT_EQ(args[19], ktCER::CERClientOSWin::kDefaultServer);
}

TEST_F(CERClientRun, DeepStackGives255LogLines) {
    const int status = run("deep", {"CER_HELPER_REPORTING_OFF=1"});
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << output;
    const std::vector<std::string> lines = splitOn(readFile(data + "/CERLog.log"), '\n');
    // One heading and 255 frames. The recursion goes deeper than that, so the log stops at the
    // limit and its last line is still inside the recursion, not at main.
    ASSERT_EQ(lines.size(), 256u);
    EXPECT_EQ(lines[1].rfind("cerHelperFaultingFunction\t\t", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("cerHelperDeeper\t\t", 0), 0u) << lines[2];
    EXPECT_EQ(lines[255].rfind("cerHelperDeeper\t\t", 0), 0u) << lines[255];
}
