#include "Components/PaintCore/Stores/SwapFile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Components/PaintCore/Stores/tests/StoresTestSupport.h"

using namespace storetest;

namespace {

class SwapFileTest : public PagedStoreTest {
protected:
    static void configure(SwapFile& file, int32_t bytesPerPixel) {
        file.configure(16384 * bytesPerPixel, true, bytesPerPixel == 4);
    }
};

bool exists(const std::string& path) {
    return !path.empty() && ::access(path.c_str(), F_OK) == 0;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

/// How a swapping child ends once it has told the test its swap file:
/// through exit(), never (it waits to be killed), or through exit() once
/// the test closes the other end of its hold pipe.
enum class SwapChildEnd { Exit, Wait, ExitWhenReleased };

/// The ends of the test's pipes a swapping child writes its swap file's
/// path to and waits on, "<path fd> <hold fd>".
constexpr const char* kSwapChildFdsVariable = "KT_STORES_SWAP_CHILD_FDS";

const char* swapChildRole(SwapChildEnd end) {
    switch (end) {
    case SwapChildEnd::Exit:
        return "swap-then-exit";
    case SwapChildEnd::Wait:
        return "swap-then-wait";
    case SwapChildEnd::ExitWhenReleased:
        return "swap-then-exit-when-released";
    }
    return "";
}

/// A swapping child: pages a page out through the process-wide cache,
/// writes the path of its swap file to the test's pipe and ends as its
/// role says. It plays its part once the program has started (the paged
/// store's own start-up done), before any test runs.
class SwapFileTestChild : public testing::Environment {
public:
    SwapFileTestChild(SwapChildEnd end, int pathFd, int holdFd)
        : end_(end), pathFd_(pathFd), holdFd_(holdFd) {}

    void SetUp() override {
        CapturedDiagnostics quiet;
        SmartPageHandle h = makePage(1, 1);
        SmartImageCache::instance()->evictPage(h.page);
        const std::string& path = SmartImageCache::instance()->smallSwapFile.path();
        [[maybe_unused]] ssize_t n = ::write(pathFd_, path.data(), path.size());
        ::close(pathFd_);
        if (end_ == SwapChildEnd::Wait)
            for (;;)
                ::pause();
        if (end_ == SwapChildEnd::ExitWhenReleased)
            readAll(holdFd_); // until the test lets go
        std::exit(0);
    }

private:
    SwapChildEnd end_;
    int pathFd_;
    int holdFd_;
};

const bool gSwapFileTestChildRole = [] {
    const char* role = std::getenv(kChildRoleVariable);
    const char* fds = std::getenv(kSwapChildFdsVariable);
    int pathFd = -1, holdFd = -1;
    if (!role || !fds || std::sscanf(fds, "%d %d", &pathFd, &holdFd) != 2)
        return false;
    for (SwapChildEnd end :
         {SwapChildEnd::Exit, SwapChildEnd::Wait, SwapChildEnd::ExitWhenReleased})
        if (std::strcmp(role, swapChildRole(end)) == 0) {
            testing::AddGlobalTestEnvironment(new SwapFileTestChild(end, pathFd, holdFd));
            return true;
        }
    return false;
}();

/// Starts this program afresh as a child playing `role`, with the swap
/// child's descriptors `pathFd` and `holdFd` (-1: none) kept open in it;
/// every other descriptor of the test must close on exec. Its environment
/// and arguments are built before the fork: the test process has threads,
/// so the forked child may only make async-signal-safe calls until exec.
pid_t startSwapFileTestChild(const char* role, int pathFd = -1, int holdFd = -1) {
    // The test's environment (its $TMPDIR in particular) without the
    // sharding of the test run, so that the child's test filter finds the
    // current test.
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GTEST_", 6) != 0)
            variables.emplace_back(*e);
    variables.push_back(std::string(kChildRoleVariable) + "=" + role);
    if (pathFd >= 0)
        variables.push_back(std::string(kSwapChildFdsVariable) + "=" + std::to_string(pathFd) +
                            " " + std::to_string(holdFd));
    std::vector<char*> envp;
    for (std::string& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char program[] = "paintcore_stores_tests";
    char brief[] = "--gtest_brief=1";
    char* argv[] = {program, filter.data(), brief, nullptr};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    if (pathFd >= 0)
        ::fcntl(pathFd, F_SETFD, 0);
    if (holdFd >= 0)
        ::fcntl(holdFd, F_SETFD, 0);
    // GoogleTest's greeting stays out of the test's output; what the child
    // reports goes to the standard error.
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (quiet >= 0)
        ::dup2(quiet, STDOUT_FILENO);
    ::execve("/proc/self/exe", argv, envp.data());
    ::_exit(3);
}

/// Starts a swapping child that writes its swap file's path to `pathFd`
/// and, for ExitWhenReleased, waits on `holdFd`. The child is this program
/// run afresh, not a forked copy of this process: a copy would hold the
/// thread-local caches of band threads it does not have, which its leak
/// check at exit would report.
pid_t startSwappingChild(SwapChildEnd end, int pathFd, int holdFd = -1) {
    return startSwapFileTestChild(swapChildRole(end), pathFd, holdFd);
}

/// The children a test started and has not reaped yet: killed and reaped
/// when the test ends, so that a failed assertion leaves none behind (one
/// that waits forever would keep the test's standard error open and hold
/// up the test run).
class SwapFileTestChildren {
public:
    SwapFileTestChildren() = default;
    SwapFileTestChildren(const SwapFileTestChildren&) = delete;
    SwapFileTestChildren& operator=(const SwapFileTestChildren&) = delete;
    ~SwapFileTestChildren() {
        for (pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    pid_t add(pid_t pid) {
        if (pid > 0)
            pids_.push_back(pid);
        return pid;
    }

    /// Waits for the child to end: its status.
    int reap(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        pids_.erase(std::remove(pids_.begin(), pids_.end(), pid), pids_.end());
        return status;
    }

private:
    std::vector<pid_t> pids_;
};

std::vector<uint8_t> swapPageOf(int32_t bytes, uint32_t seed, Pattern pattern) {
    std::vector<uint8_t> page(static_cast<size_t>(bytes));
    fillPattern(page.data(), bytes, seed, pattern);
    return page;
}

} // namespace

TEST_F(SwapFileTest, RoundTripsRawAndPackedPagesOfBothSizes) {
    struct Case {
        const char* name;
        int32_t bytesPerPixel;
        Pattern pattern;
        bool packed;
    };
    const Case cases[] = {
        {"1-byte random", 1, Pattern::Random, false},
        {"1-byte painted", 1, Pattern::Painted, true},
        {"4-byte random", 4, Pattern::Random, false},
        {"4-byte painted", 4, Pattern::Painted, true},
    };
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwapFile file;
        configure(file, c.bytesPerPixel);
        const int32_t size = 16384 * c.bytesPerPixel;
        // Two images back to back, so that the second lies at an offset.
        std::vector<uint8_t> first = swapPageOf(size, seed++, c.pattern);
        std::vector<uint8_t> second = swapPageOf(size, seed++, c.pattern);
        SwapSlot* a = file.newSlot();
        ASSERT_GT(file.writePage(a, first.data()), 0);
        SwapSlot* b = file.newSlot();
        ASSERT_GT(file.writePage(b, second.data()), 0);
        EXPECT_EQ(b->offset, static_cast<uint64_t>(a->storedLength));
        EXPECT_EQ(a->storedLength < size, c.packed);
        EXPECT_EQ(file.end(), static_cast<uint64_t>(a->storedLength + b->storedLength));

        std::vector<uint8_t> back(static_cast<size_t>(size), 0xEE);
        EXPECT_EQ(file.readPage(b, back.data()), size);
        EXPECT_EQ(back, second);
        EXPECT_EQ(file.readPage(a, back.data()), size);
        EXPECT_EQ(back, first);
        file.freeSlot(a);
        file.freeSlot(b);
    }
}

TEST_F(SwapFileTest, PacksRunsIntoRepeatAndLiteralPackets) {
    struct Case {
        const char* name;
        std::vector<uint8_t> page;
        std::vector<uint8_t> start; // the first packets
        int32_t length;             // packed length, 0: not checked
    };
    std::vector<uint8_t> nines(16384, 1);
    std::fill(nines.begin(), nines.begin() + 200, 9);
    std::vector<uint8_t> run129(16384, 3);
    std::fill(run129.begin(), run129.begin() + 129, 7);
    std::vector<uint8_t> literal(16384, 1);
    literal[0] = 0x61;
    literal[1] = 0x62;
    literal[2] = 0x63;
    const Case cases[] = {
        {"200 x 9 then 16184 x 1", nines, {128, 9, 72, 9, 128, 1}, 258},
        {"a run of exactly 129", run129, {128, 7, 1, 7, 128, 3}, 0},
        {"three bytes before a run", literal, {131, 0x61, 0x62, 0x63, 128, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwapFile file;
        configure(file, 1);
        const int32_t length = file.packPage(c.page.data(), 16384);
        ASSERT_LT(length, 16384);
        if (c.length) {
            EXPECT_EQ(length, c.length);
        }
        EXPECT_EQ(std::vector<uint8_t>(file.packBuffer(), file.packBuffer() + c.start.size()),
                  c.start);
        std::vector<uint8_t> back(16384);
        EXPECT_EQ(file.unpackPage(length, back.data()), 16384);
        EXPECT_EQ(back, c.page);
    }
    // The last packet of the first case.
    SwapFile file;
    configure(file, 1);
    ASSERT_EQ(file.packPage(nines.data(), 16384), 258);
    EXPECT_EQ(file.packBuffer()[256], 56);
    EXPECT_EQ(file.packBuffer()[257], 1);
}

TEST_F(SwapFileTest, PacksFourBytePagesIntoPixelRunAndLiteralPackets) {
    // Pixel packets: code c < 128, c + 1 pixels as they are; c >= 128, one
    // pixel repeated c - 126 times.
    constexpr uint32_t A = 0x11223344u, B = 0xFF000000u, C = 0x01020304u;
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, int>> stretches; // colour, pixels
        std::vector<uint8_t> start;                      // the first packets
        int32_t length;
    };
    const Case cases[] = {
        {"200 x A then 16184 x B",
         {{A, 200}, {B, 16184}},
         {255, 0x44, 0x33, 0x22, 0x11, 197, 0x44, 0x33, 0x22, 0x11, 255, 0, 0, 0, 0xFF},
         2 * 5 + 126 * 5},
        {"a run of 130: the last pixel goes as a literal",
         {{A, 130}, {B, 16254}},
         {255, 0x44, 0x33, 0x22, 0x11, 0, 0x44, 0x33, 0x22, 0x11, 255, 0, 0, 0, 0xFF},
         5 + 5 + 126 * 5},
        {"three lone pixels before a run",
         {{A, 1}, {C, 1}, {A, 1}, {B, 16381}},
         {2, 0x44, 0x33, 0x22, 0x11, 0x04, 0x03, 0x02, 0x01, 0x44, 0x33, 0x22, 0x11, 255},
         13 + 126 * 5 + 5},
        {"one other pixel at the very end",
         {{B, 16383}, {C, 1}},
         {255, 0, 0, 0, 0xFF},
         127 * 5 + 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> page;
        for (const auto& [colour, count] : c.stretches)
            for (int k = 0; k < count; ++k)
                for (int b = 0; b < 4; ++b)
                    page.push_back(static_cast<uint8_t>(colour >> (8 * b)));
        ASSERT_EQ(page.size(), 65536u);
        SwapFile file;
        configure(file, 4);
        const int32_t length = file.packPage(page.data(), 65536);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(std::vector<uint8_t>(file.packBuffer(), file.packBuffer() + c.start.size()),
                  c.start);
        std::vector<uint8_t> back(65536, 0xEE);
        EXPECT_EQ(file.unpackPage(length, back.data()), 65536);
        EXPECT_EQ(back, page);
    }
}

TEST_F(SwapFileTest, RandomPageIsStoredRaw) {
    SwapFile file;
    configure(file, 4);
    std::vector<uint8_t> page = swapPageOf(65536, 7, Pattern::Random);
    EXPECT_EQ(file.packPage(page.data(), 65536), 65536);
    SwapSlot* slot = file.newSlot();
    EXPECT_EQ(file.writePage(slot, page.data()), 65536);
    EXPECT_EQ(slot->storedLength, slot->pageSize);
    file.freeSlot(slot);
}

TEST_F(SwapFileTest, NoiseOverTheFirstEighthIsStoredRawNoiseLaterStillPacks) {
    // Noise first: the packer stops looking after an eighth of the page.
    // Noise at the end of a flat page: packed, and read back exactly, for
    // both pixel sizes.
    struct Case {
        const char* name;
        int32_t bytesPerPixel;
        bool noiseFirst;
        bool packed;
    };
    const Case cases[] = {
        {"1-byte, noise first", 1, true, false},
        {"1-byte, noise last", 1, false, true},
        {"4-byte, noise first", 4, true, false},
        {"4-byte, noise last", 4, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SwapFile file;
        configure(file, c.bytesPerPixel);
        const int32_t size = 16384 * c.bytesPerPixel;
        std::vector<uint8_t> page(static_cast<size_t>(size), 0x40);
        const std::vector<uint8_t> noise = swapPageOf(size, 11, Pattern::Random);
        // Four-byte pages: the noise covers the first (or last) half of
        // the rows.
        const int32_t span = c.bytesPerPixel == 4 ? size / 2 : size / 8;
        const int32_t from = c.noiseFirst ? 0 : size - span;
        std::copy(noise.begin() + from, noise.begin() + from + span, page.begin() + from);
        const int32_t length = file.packPage(page.data(), size);
        EXPECT_EQ(length < size, c.packed);
        SwapSlot* slot = file.newSlot();
        ASSERT_GT(file.writePage(slot, page.data()), 0);
        std::vector<uint8_t> back(static_cast<size_t>(size), 0xEE);
        EXPECT_EQ(file.readPage(slot, back.data()), size);
        EXPECT_EQ(back, page);
        file.freeSlot(slot);
    }
}

TEST_F(SwapFileTest, UnpackStopsAtTheEndOfThePage) {
    // A damaged image that would expand past the page stops short.
    SwapFile file;
    configure(file, 1);
    uint8_t* pack = file.packBuffer();
    for (int i = 0; i < 256; i += 2) {
        pack[i] = 128;
        pack[i + 1] = 5;
    }
    std::vector<uint8_t> out(16384);
    EXPECT_EQ(file.unpackPage(256, out.data()), 16384);
    pack[0] = 200; // a literal reaching past the stored bytes
    EXPECT_EQ(file.unpackPage(10, out.data()), 0);
}

TEST_F(SwapFileTest, PixelUnpackStopsAtTheEndOfThePage) {
    // Damaged pixel packets: runs that would fill more than the page stop
    // at the last whole packet; a literal reaching past the stored bytes
    // gives nothing.
    SwapFile file;
    configure(file, 4);
    uint8_t* pack = file.packBuffer();
    for (int i = 0; i < 128 * 5; i += 5) {
        pack[i] = 255; // 129 pixels
        std::memset(pack + i + 1, 7, 4);
    }
    std::vector<uint8_t> out(65536, 0);
    EXPECT_EQ(file.unpackPage(128 * 5, out.data()), 127 * 129 * 4);
    EXPECT_EQ(out[127 * 129 * 4 - 1], 7);
    EXPECT_EQ(out[127 * 129 * 4], 0);
    pack[0] = 127; // 128 pixels of literal in 10 stored bytes
    EXPECT_EQ(file.unpackPage(10, out.data()), 0);
}

TEST_F(SwapFileTest, FreeingTheLastSlotPutsTheNextAtOffsetZero) {
    SwapFile file;
    configure(file, 1);
    std::vector<uint8_t> page = swapPageOf(16384, 3, Pattern::Painted);
    SwapSlot* a = file.newSlot();
    ASSERT_GT(file.writePage(a, page.data()), 0);
    SwapSlot* b = file.newSlot();
    ASSERT_GT(file.writePage(b, page.data()), 0);
    file.freeSlot(a);
    SwapSlot* c = file.newSlot();
    EXPECT_EQ(c->offset, file.end()); // space of a is not reused yet
    ASSERT_GT(file.writePage(c, page.data()), 0);
    file.freeSlot(b);
    file.freeSlot(c);
    EXPECT_EQ(file.liveSlots(), 0);
    SwapSlot* d = file.newSlot();
    EXPECT_EQ(d->offset, 0u);
    file.freeSlot(d);
}

TEST_F(SwapFileTest, PackedImageInTheReadAheadBufferNeedsNoFileRead) {
    SwapFile file;
    configure(file, 4);
    std::vector<uint8_t> first = swapPageOf(65536, 11, Pattern::Painted);
    std::vector<uint8_t> second = swapPageOf(65536, 12, Pattern::Painted);
    SwapSlot* a = file.newSlot();
    ASSERT_LT(file.writePage(a, first.data()), 65536);
    SwapSlot* b = file.newSlot();
    ASSERT_LT(file.writePage(b, second.data()), 65536);

    std::vector<uint8_t> back(65536);
    ASSERT_EQ(file.readPage(a, back.data()), 65536);
    EXPECT_EQ(file.fileReadCount(), 1);
    ASSERT_EQ(file.readPage(b, back.data()), 65536);
    EXPECT_EQ(file.fileReadCount(), 1);
    EXPECT_EQ(back, second);
    file.freeSlot(a);
    file.freeSlot(b);
}

TEST_F(SwapFileTest, WritingOverBufferedBytesEmptiesTheReadAheadBuffer) {
    SwapFile file;
    configure(file, 1);
    std::vector<uint8_t> first = swapPageOf(16384, 21, Pattern::Painted);
    std::vector<uint8_t> second = swapPageOf(16384, 22, Pattern::Painted);
    SwapSlot* a = file.newSlot();
    ASSERT_GT(file.writePage(a, first.data()), 0);
    std::vector<uint8_t> back(16384);
    ASSERT_EQ(file.readPage(a, back.data()), 16384);
    file.freeSlot(a);

    // The next image goes to offset 0, over the buffered bytes of the old
    // one, and may be of another length: it must be read from the file.
    SwapSlot* b = file.newSlot();
    ASSERT_EQ(b->offset, 0u);
    ASSERT_GT(file.writePage(b, second.data()), 0);
    ASSERT_EQ(file.readPage(b, back.data()), 16384);
    EXPECT_EQ(back, second);
    EXPECT_EQ(file.fileReadCount(), 2);
    file.freeSlot(b);
}

TEST_F(SwapFileTest, LivesPrivatelyInTheTemporaryFolderUnderALock) {
    SwapFile file;
    configure(file, 1);
    SwapSlot* slot = file.newSlot();
    ASSERT_TRUE(file.isOpen());
    const std::string path = file.path();
    EXPECT_EQ(path.rfind(swapFolder() + "/OXR", 0), 0u) << path;
    EXPECT_EQ(path.rfind(tmpdir_, 0), 0u) << path;
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);
    ASSERT_EQ(::stat(swapFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);

    const int other = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);

    file.freeSlot(slot);
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

TEST_F(SwapFileTest, FreeingASlotDoesNotOpenAClosedFile) {
    SwapFile file;
    configure(file, 1);
    std::vector<uint8_t> page = swapPageOf(16384, 5, Pattern::Random);
    SwapSlot* slot = file.newSlot();
    ASSERT_GT(file.writePage(slot, page.data()), 0);
    file.close();
    file.freeSlot(slot);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.liveSlots(), 0);
}

TEST_F(SwapFileTest, FailedWriteIsReportedOnceAndLeavesTheEndAlone) {
    CapturedDiagnostics printed;
    SwapFile file;
    configure(file, 1);
    std::vector<uint8_t> page = swapPageOf(16384, 9, Pattern::Random);
    SwapSlot* good = file.newSlot();
    ASSERT_EQ(file.writePage(good, page.data()), 16384);
    const uint64_t end = file.end();

    file.failWritesWith(ENOSPC);
    for (int i = 0; i < 3; ++i) {
        SwapSlot* slot = file.newSlot();
        EXPECT_EQ(file.writePage(slot, page.data()), -1);
        file.freeSlot(slot);
    }
    EXPECT_EQ(file.end(), end);
    EXPECT_EQ(file.writeErrorCode(), ENOSPC);
    EXPECT_EQ(file.writeErrorText(), std::strerror(ENOSPC));
    EXPECT_EQ(printed.count("an Image Swap File"), 1);
    EXPECT_EQ(printed.count(std::strerror(ENOSPC)), 1);

    file.failWritesWith(0);
    SwapSlot* slot = file.newSlot();
    EXPECT_EQ(slot->offset, end);
    EXPECT_EQ(file.writePage(slot, page.data()), 16384);
    EXPECT_EQ(file.writeErrorCode(), 0);
    file.freeSlot(slot);
    file.freeSlot(good);
}

TEST_F(SwapFileTest, ReadThatKeepsFailingReportsAShortCount) {
    CapturedDiagnostics printed;
    SwapFile file;
    configure(file, 1);
    std::vector<uint8_t> page = swapPageOf(16384, 9, Pattern::Random);
    SwapSlot* slot = file.newSlot();
    ASSERT_EQ(file.writePage(slot, page.data()), 16384);
    file.failReadsWith(EIO);
    std::vector<uint8_t> back(16384);
    EXPECT_LT(file.readPage(slot, back.data()), 16384);
    EXPECT_EQ(printed.count("reading from"), SwapFile::kReadAttempts);
    file.failReadsWith(0);
    EXPECT_EQ(file.readPage(slot, back.data()), 16384);
    EXPECT_EQ(back, page);
    file.freeSlot(slot);
}

TEST_F(SwapFileTest, ChildThatExitsLeavesNoFile) {
    SwapFileTestChildren children;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t child = children.add(startSwappingChild(SwapChildEnd::Exit, fds[1]));
    ::close(fds[1]);
    const std::string path = readAll(fds[0]);
    ::close(fds[0]);
    const int status = children.reap(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(path.rfind(swapFolder() + "/OXR", 0), 0u) << path;
    EXPECT_FALSE(exists(path));
}

TEST_F(SwapFileTest, NextProcessDeletesTheFileOfAKilledOneOnly) {
    SwapFileTestChildren children;
    int killedFds[2];
    ASSERT_EQ(::pipe2(killedFds, O_CLOEXEC), 0);
    const pid_t killed = children.add(startSwappingChild(SwapChildEnd::Wait, killedFds[1]));
    ::close(killedFds[1]);
    const std::string killedPath = readAll(killedFds[0]);
    ::close(killedFds[0]);

    int liveFds[2];
    int holdFds[2];
    ASSERT_EQ(::pipe2(liveFds, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(holdFds, O_CLOEXEC), 0);
    const pid_t live =
        children.add(startSwappingChild(SwapChildEnd::ExitWhenReleased, liveFds[1], holdFds[0]));
    ::close(liveFds[1]);
    ::close(holdFds[0]);
    const std::string livePath = readAll(liveFds[0]);
    ::close(liveFds[0]);

    ::kill(killed, SIGKILL);
    children.reap(killed);
    ASSERT_TRUE(exists(killedPath)) << killedPath;
    ASSERT_TRUE(exists(livePath)) << livePath;

    // A new run of this program whose first cache looks for stale files.
    const pid_t next = children.add(startSwapFileTestChild("first-cache"));
    int status = children.reap(next);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(exists(killedPath));
    EXPECT_TRUE(exists(livePath));

    ::close(holdFds[1]);
    status = children.reap(live);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(exists(livePath));
}
