#include "Components/Base/OS/ktOSSystemInfo.h"

#include "Components/Base/OS/ktOSProcessInfo.h"
#include "Components/Base/OS/ktOSStopwatch.h"
#include "Components/Base/OS/ktOSUuid.h"
#include "Components/Base/OS/tests/ktOSTestSupport.h"

#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <sched.h>
#include <thread>

using ktOS::Stopwatch;
using ktOS::Uuid;
using ktString::IString;
using namespace ktOSTest;

namespace {

int64_t fakeNow = 0;

int64_t fakeCounter() {
    return fakeNow;
}

// Drives every stopwatch by a counter the test moves by hand.
class ktOSStopwatchTest : public testing::Test {
protected:
    void SetUp() override {
        fakeNow = 1000;
        ktOS::setCounterForTesting(fakeCounter);
    }
    void TearDown() override { ktOS::setCounterForTesting(nullptr); }
    static void advance(double seconds) {
        fakeNow += static_cast<int64_t>(seconds * ktOS::counterFrequency());
    }
};

} // namespace

TEST(ktOSSystemInfo, TheEnvironmentCanOnlyLowerACount) {
    const std::pair<const char*, int> cases[] = {
        {"4", 4}, {"8", 8}, {"16", 8}, {"0", 8}, {"-2", 8}, {"abc", 8}, {"1", 1}, {nullptr, 8},
    };
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value ? value : "(unset)");
        if (value)
            ::setenv("KT_TEST_LIMIT", value, 1);
        else
            ::unsetenv("KT_TEST_LIMIT");
        EXPECT_EQ(ktOS::limitedCount(8, "KT_TEST_LIMIT"), expected);
    }
    ::unsetenv("KT_TEST_LIMIT");
}

TEST(ktOSSystemInfo, ProcessorCountsFollowTheVariablesSetBeforeTheFirstQuestion) {
    // The counts are read once per process; this is the only test that asks.
    ::setenv("KT_NUM_CPUS", "1", 1);
    ::setenv("KT_NUM_PHYS_CPUS", "1", 1);
    ktOS::SystemInfo& info = ktOS::systemInfo();
    EXPECT_EQ(info.processorCount(), 1);
    EXPECT_EQ(info.physicalProcessorCount(), 1);
    ::setenv("KT_NUM_CPUS", "64", 1);
    EXPECT_EQ(info.processorCount(), 1); // kept from the first question
    ::unsetenv("KT_NUM_CPUS");
    ::unsetenv("KT_NUM_PHYS_CPUS");

    ktOS::SystemInfo fresh;
    EXPECT_EQ(fresh.processorCount(), static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_GE(fresh.physicalProcessorCount(), 1);
    EXPECT_LE(fresh.physicalProcessorCount(), fresh.processorCount());
}

TEST(ktOSSystemInfo, UsableProcessorsFollowTheThreadsAffinity) {
    ktOS::SystemInfo fresh;
    const int usable = fresh.usableProcessorCount();
    EXPECT_GE(usable, 1);
    EXPECT_LE(usable, fresh.processorCount());
    // A thread held to one processor may use one; the others keep theirs.
    int held = 0;
    std::thread one([&] {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
        int first = 0;
        while (!CPU_ISSET(first, &mask))
            ++first;
        CPU_ZERO(&mask);
        CPU_SET(first, &mask);
        ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0);
        held = fresh.usableProcessorCount();
    });
    one.join();
    EXPECT_EQ(held, 1);
    EXPECT_EQ(fresh.usableProcessorCount(), usable);
}

TEST(ktOSSystemInfo, LogicalProcessorsPerPackageFromTheIdentification) {
    struct Case {
        const char* label;
        bool available;
        const char* vendor;
        uint32_t highestLeaf, leaf1Ebx, leaf1Edx, leaf4Eax;
        int expected;
    };
    const Case cases[] = {
        {"no identification", false, "", 0, 0, 0, 0, 1},
        {"other vendor", true, "AuthenticAMD", 13, 16u << 16, 0, 0, 16},
        {"other vendor without a count", true, "AuthenticAMD", 13, 0, 0, 0, 1},
        {"Intel cores from leaf 4", true, "GenuineIntel", 11, 8u << 16, 1u << 28, 3u << 26, 4},
        {"Intel hyper-threading", true, "GenuineIntel", 2, 2u << 16, 1u << 28, 0, 2},
        {"Intel without either", true, "GenuineIntel", 2, 2u << 16, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ktOS::ProcessorIdentification id;
        id.available = c.available;
        std::strncpy(id.vendor, c.vendor, sizeof id.vendor - 1);
        id.highestLeaf = c.highestLeaf;
        id.leaf1Ebx = c.leaf1Ebx;
        id.leaf1Edx = c.leaf1Edx;
        id.leaf4Eax = c.leaf4Eax;
        EXPECT_EQ(ktOS::logicalPerPackage(id), c.expected);
    }
    EXPECT_TRUE(ktOS::identifyProcessor().available);
}

TEST(ktOSSystemInfo, ReportsMemoryPageSizeAndNames) {
    ktOS::SystemInfo info;
    EXPECT_GT(info.totalMemory(), 0);
    EXPECT_GT(info.availableMemory(), 0);
    EXPECT_LE(info.availableMemory(), info.totalMemory());
    EXPECT_EQ(info.pageSize(), static_cast<int>(sysconf(_SC_PAGESIZE)));

    int64_t total = 0, available = 0;
    info.virtualMemory(&total, &available);
    EXPECT_GT(total, 0);
    EXPECT_GT(available, 0);
    EXPECT_LE(available, total);
    info.virtualMemory(nullptr, nullptr);
    EXPECT_EQ(info.totalVirtualMemory(), total);

    char host[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_STREQ(info.computerName(), host);
}

TEST(ktOSSystemInfo, TheUserNameComesFromTheEnvironment) {
    ::setenv("USERNAME", "artist", 1);
    ktOS::SystemInfo info;
    EXPECT_STREQ(info.userName(), "artist");
    ::unsetenv("USERNAME");
    EXPECT_STREQ(info.userName(), "artist"); // kept

    ::setenv("USER", "painter", 1);
    ktOS::SystemInfo other;
    EXPECT_STREQ(other.userName(), "painter");
}

TEST_F(ktOSStopwatchTest, AccumulatesRunningIntervals) {
    Stopwatch watch;
    EXPECT_FALSE(watch.isRunning());
    EXPECT_EQ(watch.start(), 0.0);
    advance(1.0);
    EXPECT_DOUBLE_EQ(watch.stop(), 1.0);
    advance(5.0); // stopped: not counted
    EXPECT_DOUBLE_EQ(watch.start(), 1.0);
    advance(2.0);
    EXPECT_DOUBLE_EQ(watch.elapsed(), 3.0);
    EXPECT_TRUE(watch.isRunning());
    advance(0.5);
    EXPECT_DOUBLE_EQ(watch.elapsed(), 3.5); // grows while running
    EXPECT_DOUBLE_EQ(watch.takeElapsed(), 3.5);
    EXPECT_FALSE(watch.isRunning());
    EXPECT_EQ(watch.elapsed(), 0.0);
}

TEST_F(ktOSStopwatchTest, RestartingDropsTheCurrentInterval) {
    Stopwatch watch;
    watch.start();
    advance(4.0);
    watch.start();
    advance(1.0);
    EXPECT_DOUBLE_EQ(watch.stop(), 1.0);
    EXPECT_DOUBLE_EQ(watch.stop(), 1.0); // stopping again changes nothing
}

TEST_F(ktOSStopwatchTest, LongIntervalsKeepFullPrecision) {
    // Ten years of nanoseconds plus one: a double of the raw count would
    // lose the last digits, the split into whole and remainder does not.
    const int64_t frequency = ktOS::counterFrequency();
    const int64_t tenYears = int64_t(315360000) * frequency;
    EXPECT_DOUBLE_EQ(ktOS::counterSeconds(7, 7 + tenYears + frequency / 4), 315360000.0 + 0.25);
    int64_t read = 0;
    ktOS::counterFrequency(&read);
    EXPECT_EQ(read, frequency);
}

TEST(ktOSClock, SleepsWaitsAndTellsTheTime) {
    Stopwatch watch;
    watch.start();
    ktOS::sleep(20);
    EXPECT_GE(watch.elapsed(), 0.02);
    watch.start();
    ktOS::busyWait(5);
    EXPECT_GE(watch.elapsed(), 0.005);

    const int64_t now = ktOS::currentTime();
    EXPECT_NEAR(static_cast<double>(now), static_cast<double>(time(nullptr)), 2.0);
    const ktString::CString text = ktOS::timeText(now);
    ASSERT_EQ(text.length(), 25u);
    EXPECT_EQ(text.charAt(24), '\n');

    EXPECT_EQ(ktOS::fileTimeToUnixTime(116444736000000000LL), 0);
    EXPECT_EQ(ktOS::fileTimeToUnixTime(116444736000000000LL + 10000000LL * 86400), 86400);
}

TEST(ktOSUuid, TextFormIsFourHexadecimalWords) {
    Uuid id;
    EXPECT_FALSE(id.isSet());
    id.words[0] = 1;
    id.words[1] = 2;
    id.words[2] = 3;
    id.words[3] = 4;
    EXPECT_STREQ(id.toString().asChar(), "00000001-00000002-00000003-00000004");

    Uuid back;
    EXPECT_TRUE(back.fromString("00000001-00000002-00000003-00000004"));
    EXPECT_EQ(back.compare(id), 0);
    EXPECT_TRUE(back.fromString("deadbeef-0000000A-ffffffff-00000000"));
    EXPECT_EQ(back.words[0], 0xdeadbeefu);
    EXPECT_EQ(back.words[1], 0xau);

    const char* rejected[] = {
        "00000001-00000002-00000003-000000045", // 36 characters
        "00000001-00000002-00000003-0000004",   // 34 characters
        "00000001_00000002-00000003-00000004",  // no dash at 8
        "0000000g-00000002-00000003-00000004",  // not hexadecimal
        "",
        nullptr,
    };
    for (const char* text : rejected) {
        SCOPED_TRACE(text ? text : "(null)");
        Uuid parsed = id;
        EXPECT_FALSE(parsed.fromString(text));
        EXPECT_FALSE(parsed.isSet());
    }
}

TEST(ktOSUuid, GeneratesComparesAndAssignsOnlyWhenUnset) {
    Uuid a, b;
    ASSERT_TRUE(a.generate());
    ASSERT_TRUE(b.generate());
    EXPECT_TRUE(a.isSet());
    EXPECT_NE(a.compare(b), 0);
    EXPECT_EQ(a.compare(b), -b.compare(a));

    Uuid low, high;
    low.words[0] = 0x000000ff; // lowest byte first in memory
    high.words[0] = 0x00000100;
    EXPECT_EQ(low.compare(high), 1);

    Uuid empty;
    EXPECT_TRUE(empty.assignIfUnset(a));
    EXPECT_EQ(empty.compare(a), 0);
    EXPECT_FALSE(empty.assignIfUnset(b));
    EXPECT_EQ(empty.compare(a), 0);
    Uuid copy;
    a.copyTo(copy);
    EXPECT_EQ(copy.compare(a), 0);
}

TEST(ktOSProcessInfo, KnowsTheProgramAndItsFolders) {
    ktOS::ProcessInfo& info = ktOS::processInfo();
    EXPECT_EQ(utf8(info.programName()), "base_os_tests");
    const std::string program = utf8(ktOS::programFilePath());
    EXPECT_EQ(utf8(info.programDirectory()) + "/base_os_tests", program);
    EXPECT_EQ(info.moduleDirectory(), info.programDirectory());
    EXPECT_EQ(utf8(info.moduleParentDirectory()) + "/OS", utf8(info.moduleDirectory()));
    IString grandparent;
    EXPECT_TRUE(info.moduleGrandparentDirectory(grandparent));
    EXPECT_EQ(utf8(grandparent) + "/Base", utf8(info.moduleParentDirectory()));
    EXPECT_GE(info.uptime(), 0.0);
}

TEST(ktOSProcessInfo, ListsOnlyExistingPlugInFolders) {
    ktOS::ProcessInfo& info = ktOS::processInfo();
    if (::access(utf8(info.moduleParentDirectory()).c_str(), W_OK) != 0)
        GTEST_SKIP() << "the build tree is not writable";
    const std::string plugins = utf8(info.moduleDirectory()) + "/plug-ins";
    const std::string parentPlugins = utf8(info.moduleParentDirectory()) + "/plug-ins";
    ::rmdir(plugins.c_str());
    ASSERT_EQ(::mkdir(plugins.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(parentPlugins.c_str(), 0700), 0);
    ktIStringArray found;
    info.pluginDirectories(found);
    ::rmdir(plugins.c_str());
    ::rmdir(parentPlugins.c_str());
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(utf8(found[0]), plugins);
    EXPECT_EQ(utf8(found[1]), parentPlugins);
}

TEST(ktOSProcessInfo, SearchesTheProgramPath) {
    ktOS::ProcessInfo& info = ktOS::processInfo();
    const std::string shDir = utf8(info.findInSearchPath(IString(u"sh")));
    EXPECT_TRUE(shDir == "/usr/bin" || shDir == "/bin") << shDir;
    info.addToSearchPath(IString(u"/"));
    EXPECT_TRUE(info.searchPath().contains(IString(u"/")));
    info.removeFromSearchPath(IString(u"/"));
    EXPECT_FALSE(info.searchPath().contains(IString(u"/")));
}

TEST(ktOSProcessInfo, ArgumentVectorsBecomeTexts) {
    const char* narrow[] = {"prog", "caf\xc3\xa9"}; // the system's 8-bit text is UTF-8
    ktIStringArray args;
    ktOS::argumentArray(2, narrow, nullptr, args);
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[1], IString(u"caf\u00e9"));

    const char16_t* wide[] = {u"x", u"\u20ac"};
    ktOS::argumentArray(2, nullptr, wide, args);
    ASSERT_EQ(args.size(), 2);
    EXPECT_EQ(args[1], IString(u"\u20ac"));

    int module = 0;
    EXPECT_TRUE(ktOS::recordModuleHandle(&module, 1, nullptr));
    EXPECT_EQ(ktOS::recordedModuleHandle(), &module);
    EXPECT_TRUE(ktOS::recordModuleHandle(&module, 0, nullptr));
    EXPECT_EQ(ktOS::recordedModuleHandle(), nullptr);
}
