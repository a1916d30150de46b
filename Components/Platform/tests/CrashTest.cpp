/*
 * Tests crash handling by letting forked children die and studying what they leave behind. A child
 * installs a filter and faults; the filter writes a dump, and in some tests described stack lines,
 * to paths the parent put in globals before the fork. The parent then checks the wait status and
 * reads the files back. Other tests run in the test process itself and cover text formatting,
 * stack capture, symbol lookup, rejection of malformed dumps, child processes and process times.
 */
#include "Components/Platform/Crash/Crash.h"
#include "Components/Platform/Crash/CrashDump.h"
#include "Components/Platform/Crash/CrashSymbolizer.h"
#include "Components/Platform/Crash/CrashText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

// Functions whose names the stack tests look for. Kept out of line so that
// each has a frame of its own.
extern "C" __attribute__((noinline)) void platCrashTestFaultWrite(volatile int* target) {
    *target = 7;
    asm volatile("" ::: "memory");
}

// C linkage leaves the symbol unmangled, so the lookup test expects the bare name, whereas
// namedFrame below has to come back as crashTest::namedFrame(int).
extern "C" __attribute__((noinline)) int platCrashTestMarker(int x) {
    asm volatile("" ::: "memory");
    return x * 3 + 1;
}

namespace crashTest {

__attribute__((noinline)) int namedFrame(int x) {
    asm volatile("" ::: "memory");
    return x + 2;
}

// Goes `depth` calls deep with 512 bytes of stack each.
__attribute__((noinline)) int deeper(volatile char* previous, int depth) {
    volatile char pad[512];
    pad[0] = previous ? previous[0] : 1;
    if (depth == 0)
        return pad[0];
    return deeper(pad, depth - 1) + pad[1];
}

// Captures the stack from the innermost call, so a walk from there meets depth + 1 frames of this
// function before its caller. The addition after the inner call keeps that call from becoming a
// jump, which would leave fewer frames. The frames array must have room for kPlatCrashMaxFrames
// entries.
__attribute__((noinline)) int recurse(int depth, uint64_t* frames, int* count) {
    if (depth == 0) {
        *count = platCrashCaptureStack(nullptr, frames, kPlatCrashMaxFrames);
        return 0;
    }
    const int r = recurse(depth - 1, frames, count);
    asm volatile("" ::: "memory");
    return r + 1;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

std::string selfMaps() {
    return readFile("/proc/self/maps");
}

// The process id keeps test runs side by side apart. It also means a child would build a different
// name, so paths are made in the parent.
std::string scratchPath(const std::string& name) {
    return testing::TempDir() + "platcrash-" + std::to_string(::getpid()) + "-" + name;
}

/// Runs the body in a forked child (core files off) and answers its wait
/// status. A body that returns exits with status 99.
int runInChild(const std::function<void()>& body) {
    // Flushed first, since fork copies unwritten stdio buffers and the same text could then come
    // out twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        rlimit none{0, 0};
        ::setrlimit(RLIMIT_CORE, &none);
        // A body that returns goes on to _exit, which skips exit handlers, so the child never runs
        // on into the parent's remaining tests.
        body();
        ::_exit(99);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// What the filters of the child processes write, set before the fork.
char g_dumpPath[1024];
char g_linesPath[1024];
int g_filterCalls = 0;

LONG dumpingFilter(EXCEPTION_POINTERS* exception) {
    ++g_filterCalls;
    platCrashWriteDump(g_dumpPath, exception);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Writes the described stack, one line each, after the dump.
LONG describingFilter(EXCEPTION_POINTERS* exception) {
    platCrashWriteDump(g_dumpPath, exception);
    static uint64_t frames[kPlatCrashMaxFrames];
    static char storage[kPlatCrashMaxFrames][255];
    static char* lines[kPlatCrashMaxFrames];
    for (int i = 0; i < kPlatCrashMaxFrames; ++i)
        lines[i] = storage[i];
    const int count = platCrashCaptureStack(exception, frames, kPlatCrashMaxFrames);
    platCrashDescribeFrames(frames, count, lines, 255);
    const int fd = platCrashCreateFile(g_linesPath);
    for (int i = 0; i < count; ++i) {
        platCrashWriteText(fd, lines[i]);
        platCrashWriteText(fd, "\n");
    }
    platCrashClose(fd);
    return EXCEPTION_EXECUTE_HANDLER;
}

LONG continuingFilter(EXCEPTION_POINTERS*) {
    return EXCEPTION_CONTINUE_SEARCH;
}

// 42 differs from the 99 of a body that returned and the 1 of a failed check, so the status tells
// who ended the child.
void exitWith42(int) {
    ::_exit(42);
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string selfPath() {
    char path[4096];
    // readlink adds no terminating zero, so the string is built from the returned length.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// Gives each test its own pair of file names and publishes them in the globals before any child is
// forked, because a child sees only what was set by then. Both files are removed afterwards,
// whether or not a child wrote them.
class CrashChild : public testing::Test {
protected:
    void SetUp() override {
        dump_ = scratchPath("dump-" + std::to_string(counter_++));
        lines_ = scratchPath("lines-" + std::to_string(counter_++));
        std::snprintf(g_dumpPath, sizeof g_dumpPath, "%s", dump_.c_str());
        std::snprintf(g_linesPath, sizeof g_linesPath, "%s", lines_.c_str());
    }
    void TearDown() override {
        std::remove(dump_.c_str());
        std::remove(lines_.c_str());
    }
    std::string dump_;
    std::string lines_;
    // Static because the framework makes a new fixture object for each test; it goes up twice per
    // test, giving dump-0 and lines-1, then dump-2 and lines-3.
    static inline int counter_ = 0;
};

} // namespace crashTest

using namespace crashTest;

TEST(PlatCrashText, NumbersAndTruncation) {
    char buffer[64];
    PlatCrashText text(buffer, sizeof buffer);
    // INT64_MIN is the hard case, as its magnitude, 9223372036854775808, does not fit in an
    // int64_t.
    text.addDecimal(0).add(' ').addDecimal(-42).add(' ').addDecimal(INT64_MIN);
    EXPECT_STREQ(text.text(), "0 -42 -9223372036854775808");
    text.clear();
    // The second argument is a least width: 0xABC is padded to eight digits, while the nine digits
    // of 0x123456789 stay whole.
    text.addHex(0xABC, 8).add(':').addHex(0x123456789ULL, 8).add(':').addHex(0, 1);
    EXPECT_STREQ(text.text(), "00000ABC:123456789:0");
    EXPECT_FALSE(text.truncated());

    char small[6];
    PlatCrashText cut(small, sizeof small);
    cut.add("abcdefgh");
    EXPECT_STREQ(cut.text(), "abcde");
    EXPECT_EQ(cut.length(), 5u);
    EXPECT_TRUE(cut.truncated());
}

TEST_F(CrashChild, SegvDumpHoldsSignalAddressRegistersStackAndModules) {
    const int status = runInChild([] {
        SetUnhandledExceptionFilter(dumpingFilter);
        // Address 0x10 lies in the unmapped first page, which is why the code is SEGV_MAPERR and
        // the fault address is exactly 0x10.
        platCrashTestFaultWrite(reinterpret_cast<volatile int*>(0x10));
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    PlatCrashDump dump;
    std::string error;
    ASSERT_TRUE(platCrashReadDumpFile(dump_.c_str(), dump, &error)) << error;
    ASSERT_TRUE(dump.hasSignal);
    EXPECT_EQ(dump.signalNumber, SIGSEGV);
    EXPECT_EQ(dump.signalCode, SEGV_MAPERR);
    EXPECT_EQ(dump.faultAddress, 0x10u);
    EXPECT_NE(dump.processId, static_cast<uint32_t>(::getpid()));

    ASSERT_EQ(dump.machine, platCrashDump::kMachineX86_64);
    ASSERT_EQ(dump.registers.size(), static_cast<std::size_t>(NGREG));
    EXPECT_STREQ(platCrashRegisterName(dump.machine, REG_RIP), "RIP");
    EXPECT_EQ(dump.registers[REG_RIP], dump.instructionAddress);

    // The faulting instruction lies in the faulting function, and the walk
    // starts there.
    const uint64_t function = reinterpret_cast<uintptr_t>(&platCrashTestFaultWrite);
    EXPECT_GE(dump.instructionAddress, function);
    EXPECT_LT(dump.instructionAddress, function + 256);
    ASSERT_GE(dump.frames.size(), 2u);
    EXPECT_EQ(dump.frames[0], dump.instructionAddress);

    EXPECT_NE(dump.moduleMap.find(selfPath()), std::string::npos);
    ASSERT_TRUE(dump.hasStack);
    EXPECT_EQ(dump.stackPointer, dump.registers[REG_RSP]);
    EXPECT_FALSE(dump.stackWords.empty());
}

// Runs one child per signal and matches both the exception code and the signal in the filter. A
// mismatch writes no dump, so it shows up as a failed read in the parent.
TEST_F(CrashChild, EachFatalSignalReachesTheFilterAndEndsTheProcessWithIt) {
    struct Case {
        const char* name;
        int signal;
        DWORD code;
        void (*fault)();
    };
    static const Case cases[] = {
        {"abort", SIGABRT, STATUS_FATAL_APP_EXIT, [] { std::abort(); }},
        {"trap", SIGILL, EXCEPTION_ILLEGAL_INSTRUCTION, [] { __builtin_trap(); }},
        {"divide", SIGFPE, EXCEPTION_INT_DIVIDE_BY_ZERO,
         [] {
             volatile int zero = 0;
             volatile int x = 1;
             asm volatile("" ::: "memory");
             // Divided in assembly: the compiler may not fold or trap it.
             int r = x;
             int d = zero;
             // cltd extends the sign of eax into edx, and idivl divides that pair by zero, which
             // the processor faults and Linux reports as SIGFPE.
             asm volatile("cltd; idivl %1" : "+a"(r) : "r"(d) : "edx");
             x = r;
         }},
        {"bus", SIGBUS, EXCEPTION_IN_PAGE_ERROR, [] { ::raise(SIGBUS); }},
        {"segv", SIGSEGV, EXCEPTION_ACCESS_VIOLATION,
         [] { platCrashTestFaultWrite(reinterpret_cast<volatile int*>(0x20)); }},
    };
    // A lambda used as a plain function pointer cannot carry captures, so the filter reaches the
    // case through this static, set before each fork.
    static const Case* current = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        current = &c;
        // Without this, the dump of the previous case could stand in for a missing one.
        std::remove(dump_.c_str());
        const int status = runInChild([] {
            SetUnhandledExceptionFilter([](EXCEPTION_POINTERS* exception) -> LONG {
                // Only the expected code earns a dump.
                if (exception->ExceptionRecord->ExceptionCode == current->code &&
                    exception->ExceptionRecord->signalNumber == current->signal)
                    platCrashWriteDump(g_dumpPath, exception);
                return EXCEPTION_EXECUTE_HANDLER;
            });
            current->fault();
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);
        PlatCrashDump dump;
        ASSERT_TRUE(platCrashReadDumpFile(dump_.c_str(), dump));
        EXPECT_EQ(dump.signalNumber, c.signal);
    }
}

TEST_F(CrashChild, ContinueSearchPassesTheSignalToTheEarlierHandler) {
    const int status = runInChild([] {
        std::signal(SIGSEGV, exitWith42);
        SetUnhandledExceptionFilter(continuingFilter);
        platCrashTestFaultWrite(reinterpret_cast<volatile int*>(0x30));
    });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 42);
}

TEST_F(CrashChild, ClearingTheFilterPutsBackTheEarlierDisposition) {
    const int status = runInChild([] {
        std::signal(SIGSEGV, exitWith42);
        SetUnhandledExceptionFilter(dumpingFilter);
        // Setting a filter returns the one before it; here null must hand back dumpingFilter and
        // restore exitWith42 for the fault that follows.
        if (SetUnhandledExceptionFilter(nullptr) != dumpingFilter)
            ::_exit(1);
        platCrashTestFaultWrite(reinterpret_cast<volatile int*>(0x30));
    });
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 42);
    struct stat st;
    EXPECT_NE(::stat(dump_.c_str(), &st), 0) << "no filter ran";
}

TEST_F(CrashChild, StackOverflowIsReportedOnTheAlternateStack) {
    const int status = runInChild([] {
        // Each call takes at least 512 bytes, so 1 MiB is gone within 2048 calls, long before the
        // requested 2^30. The handler then needs a stack of its own, as the overflowed one has no
        // room for its frame.
        rlimit small{1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_STACK, &small);
        SetUnhandledExceptionFilter(dumpingFilter);
        // Recursion without end under a 1 MiB stack limit.
        deeper(nullptr, 1 << 30);
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    PlatCrashDump dump;
    ASSERT_TRUE(platCrashReadDumpFile(dump_.c_str(), dump));
    EXPECT_EQ(dump.signalNumber, SIGSEGV);
    EXPECT_FALSE(dump.frames.empty());
}

TEST_F(CrashChild, DescribedStackNamesTheFaultingFunctionFirst) {
    ASSERT_NE(platCrashSymbolizerPath()[0], '\0') << "the CERSymbolize helper is built";
    const int status = runInChild([] {
        SetUnhandledExceptionFilter(describingFilter);
        platCrashTestFaultWrite(reinterpret_cast<volatile int*>(0x40));
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    const std::vector<std::string> lines = splitLines(readFile(lines_));
    ASSERT_GE(lines.size(), 2u);
    // A described line runs name, two tabs, section:offset, an exclamation mark and the module
    // path, then the source line if known. Searching backwards from position 0 tests for a prefix.
    EXPECT_EQ(lines[0].rfind("platCrashTestFaultWrite\t\t", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(std::string("!").append(selfPath())), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" -- Line "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("CrashTest.cpp"), std::string::npos) << lines[0];
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), 254u);
}

TEST_F(CrashChild, WithoutTheHelperFramesAreUnknownWithModuleOffsets) {
    const int status = runInChild([] {
        // Set in the child, so the parent and later tests keep their helper.
        platCrashSetSymbolizerPath("");
        SetUnhandledExceptionFilter(describingFilter);
        platCrashTestFaultWrite(reinterpret_cast<volatile int*>(0x40));
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    const std::vector<std::string> lines = splitLines(readFile(lines_));
    ASSERT_GE(lines.size(), 2u);
    PlatCrashDump dump;
    ASSERT_TRUE(platCrashReadDumpFile(dump_.c_str(), dump));

    // The test program's load address: its mapping at offset 0.
    uint64_t base = 0;
    std::istringstream maps(dump.moduleMap);
    for (std::string line; std::getline(maps, line);) {
        unsigned long long start = 0;
        unsigned long long end = 0;
        unsigned long long offset = 0;
        char perms[8];
        // A map line begins with start-end, permissions and file offset, and ends with the path.
        // The first line with offset 0 that ends in this program's path gives the load address.
        // The length is compared first because the subtraction would wrap on a shorter line.
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx", &start, &end, perms, &offset) == 4 &&
            offset == 0 && line.size() > selfPath().size() &&
            line.compare(line.size() - selfPath().size(), std::string::npos, selfPath()) == 0) {
            base = start;
            break;
        }
    }
    ASSERT_NE(base, 0u);
    char expected[64];
    // With a base of 0x555500000000 and a fault at 0x555500001234, the text is section 00000000
    // and offset 00001234.
    std::snprintf(expected, sizeof expected, " Unknown \t\t00000000:%08llX!",
                  static_cast<unsigned long long>(dump.frames[0] - base));
    EXPECT_EQ(lines[0], expected + selfPath());
}

TEST(PlatCrashStack, WalkStopsAt255Frames) {
    uint64_t frames[kPlatCrashMaxFrames + 1] = {};
    int count = 0;
    recurse(300, frames, &count);
    EXPECT_EQ(count, kPlatCrashMaxFrames);

    // recurse(3) alone puts four frames on the stack, for depths 3 to 0, and the test body with
    // its callers adds more.
    int shallow = 0;
    recurse(3, frames, &shallow);
    EXPECT_GT(shallow, 4);
    EXPECT_LT(shallow, kPlatCrashMaxFrames);
}

TEST(PlatCrashSymbolize, NamesSectionsAndLinesOfThisProgram) {
    const uint64_t marker = reinterpret_cast<uintptr_t>(&platCrashTestMarker);
    // Frames after the first count as return addresses and are looked up one byte lower, so named
    // + 1 lands on the function's first byte. The first frame is taken as it is.
    const uint64_t named = reinterpret_cast<uintptr_t>(&namedFrame);
    // The second frame is a return address: one past its call.
    const std::vector<std::string> lines =
        platCrashSymbolize({marker, named + 1, 0x10}, selfMaps());
    ASSERT_EQ(lines.size(), 3u);

    EXPECT_EQ(lines[0].rfind("platCrashTestMarker\t\t", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(std::string("!").append(selfPath()).append(" -- Line ")),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("CrashTest.cpp"), std::string::npos) << lines[0];
    // A section of the program's table, not the null section.
    EXPECT_EQ(lines[0].find("\t\t00000000:"), std::string::npos) << lines[0];

    EXPECT_EQ(lines[1].rfind("crashTest::namedFrame(int)\t\t", 0), 0u) << lines[1];

    // An address in no mapping keeps its own value as the offset, with section 0 and no module
    // after the mark.
    EXPECT_EQ(lines[2], " Unknown \t\t00000000:00000010!");
}

TEST(PlatCrashSymbolize, EmptyMapGivesUnknownFrames) {
    const std::vector<std::string> lines = platCrashSymbolize({0x1234}, "");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], " Unknown \t\t00000000:00001234!");
}

TEST(PlatCrashDumpReader, RejectsMalformedDumps) {
    auto header = [] {
        std::string s(platCrashDump::kMagic, 8);
        const uint32_t version = platCrashDump::kVersion;
        const uint32_t size = platCrashDump::kHeaderSize;
        s.append(reinterpret_cast<const char*>(&version), 4);
        s.append(reinterpret_cast<const char*>(&size), 4);
        return s;
    };
    // The length is passed apart from the payload, so a record can claim more bytes than it
    // carries.
    auto record = [](uint32_t type, uint64_t length, const std::string& payload) {
        std::string s;
        const uint32_t flags = 0;
        s.append(reinterpret_cast<const char*>(&type), 4);
        s.append(reinterpret_cast<const char*>(&flags), 4);
        s.append(reinterpret_cast<const char*>(&length), 8);
        return s + payload;
    };
    std::string badVersion = header();
    badVersion[8] = 9;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The bad records fail by arithmetic: a record header needs 16 bytes and gets 10, a map claims
    // 100 and has 3, and five frames of 8 bytes need 40 where 8 follow the count.
    const Case cases[] = {
        {"empty", ""},
        {"bad magic", "QCERDMP0" + header().substr(8)},
        {"bad version", badVersion},
        {"short record header", header() + std::string(10, '\0')},
        {"record past the end", header() + record(platCrashDump::ModuleMapRecord, 100, "abc")},
        {"short signal record",
         header() + record(platCrashDump::SignalRecord, 8, std::string(8, '\0'))},
        {"frame count beyond payload",
         header() + record(platCrashDump::FramesRecord, 16,
                           std::string("\x05\0\0\0\0\0\0\0", 8) + std::string(8, '\0'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlatCrashDump dump;
        std::string error;
        EXPECT_FALSE(platCrashReadDump(c.bytes.data(), c.bytes.size(), dump, &error));
        EXPECT_FALSE(error.empty());
    }

    // Unknown records are skipped; a bare header is a valid, empty dump.
    const std::string later =
        header() + record(77, 3, "xyz") + record(platCrashDump::ModuleMapRecord, 2, "m\n");
    // The payload of record 77 is 3 bytes and the next record follows at once, so the reader has
    // to step by the exact length, with no padding.
    PlatCrashDump dump;
    ASSERT_TRUE(platCrashReadDump(later.data(), later.size(), dump));
    EXPECT_EQ(dump.moduleMap, "m\n");
    EXPECT_FALSE(dump.hasSignal);
}

TEST(PlatCrashProcess, StartsFromAnArgumentVectorInTheWorkingFolder) {
    const std::string folder = scratchPath("work");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // Spaces inside one argument must survive, which shows that no shell splits the words. The
    // relative name also proves the working folder.
    const char* argv[] = {"touch", "made by child", nullptr};
    int error = 0;
    const int64_t pid = platCrashStartProcess("/usr/bin/touch", argv, folder.c_str(), &error);
    ASSERT_GT(pid, 0) << "errno " << error;
    EXPECT_EQ(platCrashWaitProcess(pid), 0);
    const std::string made = folder + "/made by child";
    struct stat st;
    EXPECT_EQ(::stat(made.c_str(), &st), 0);
    std::remove(made.c_str());

    const char* missingArgv[] = {"nothing", nullptr};
    // A program that cannot be run is reported as -1 with the system's error, not as a child that
    // starts and then fails. The missing working folder below is reported the same way.
    EXPECT_EQ(platCrashStartProcess((folder + "/nothing").c_str(), missingArgv, nullptr, &error),
              -1);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(
        platCrashStartProcess("/usr/bin/touch", argv, (folder + "/no such folder").c_str(), &error),
        -1);
    EXPECT_EQ(error, ENOENT);
    ::rmdir(folder.c_str());

    EXPECT_FALSE(platCrashIsExecutable(folder.c_str()));
    EXPECT_TRUE(platCrashIsExecutable("/usr/bin/touch"));
}

TEST(PlatCrashProcess, WaitReportsExitCodesAndSignals) {
    const int64_t exited = ::fork();
    if (exited == 0)
        ::_exit(7);
    EXPECT_EQ(platCrashWaitProcess(exited), 7);
    const int64_t killed = ::fork();
    if (killed == 0) {
        ::pause();
        ::_exit(0);
    }
    ::kill(static_cast<pid_t>(killed), SIGTERM);
    // Death by a signal is folded into the exit code as in a shell: SIGTERM is 15, giving 143.
    EXPECT_EQ(platCrashWaitProcess(killed), 128 + SIGTERM);
}

TEST(PlatCrashTimes, ProcessStartedBeforeNowAndUsedSomeTime) {
    int64_t cpu = -1;
    int64_t now = 0;
    ASSERT_TRUE(platCrashProcessTimes(&cpu, &now));
    // The day allowed below is 864000000000 units, or 86400 seconds of ten million each, so these
    // times count in steps of 100 ns.
    const int64_t created = platCrashProcessCreationTime();
    EXPECT_GE(cpu, 0);
    EXPECT_LE(created, now);
    // This test program has not run for a day.
    EXPECT_GT(created, now - int64_t(864000000000));
}
