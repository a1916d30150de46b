/*
 * Gives the paged store's tests controlled surroundings: fixed memory sizes, captured diagnostics,
 * pages of known content, and a private folder and page cache for each test. The fixture sets
 * TMPDIR and the checking level before it builds the cache, and restores them once the cache is
 * gone. Memory stubs and captures use process-wide hooks that their destructors clear. Child
 * processes either run a function after a fork or act on an environment variable at start-up.
 */
#include "Components/PaintCore/Stores/tests/StoresTestSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "Components/Base/OS/ktOSFilename.h"
#include "Components/PaintCore/Memory/ilHostQueries.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"

namespace storetest {

namespace {

// Both sizes are shared by every PhysicalMemoryStub: a second one overwrites the first's values,
// and destroying either uninstalls the queries for both.
uint64_t gTotalKB = 0;
uint64_t gAvailableKB = 0;
uint64_t totalKB() {
    return gTotalKB;
}
uint64_t availableKB() {
    return gAvailableKB;
}

void collect(const char* text, void* context) {
    static_cast<CapturedDiagnostics*>(context)->text += text;
}

} // namespace

PhysicalMemoryStub::PhysicalMemoryStub(uint64_t totalMB, uint64_t availableMB) {
    gTotalKB = totalMB * 1024;
    gAvailableKB = availableMB * 1024;
    setTotalPhysicalMemoryQuery(totalKB);
    setAvailablePhysicalMemoryQuery(availableKB);
}

PhysicalMemoryStub::~PhysicalMemoryStub() {
    setTotalPhysicalMemoryQuery(nullptr);
    setAvailablePhysicalMemoryQuery(nullptr);
}

CapturedDiagnostics::CapturedDiagnostics() {
    // The destructor clears the sink rather than restoring an earlier one, so captures do not
    // nest. makeCache() uses one too, so a test's own capture must start after it.
    setOXRPrintSink(collect, this);
}

CapturedDiagnostics::~CapturedDiagnostics() {
    setOXRPrintSink(nullptr, nullptr);
}

int CapturedDiagnostics::count(const std::string& needle) const {
    int n = 0;
    // The search resumes past the whole match, so "aa" counts twice in "aaaa".
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size()))
        ++n;
    return n;
}

SmartPageHandle makePage(int32_t bytesPerPixel, uint32_t seed, Pattern pattern) {
    SmartPageHandle h;
    h.initConstant(0, bytesPerPixel);
    EXPECT_TRUE(h.realize(SmartPageHandle::RealizeWrite));
    if (h.page && h.page->data)
        fillPattern(h.page->data, h.page->bufferBytes(), seed, pattern);
    return h;
}

bool pageHolds(SmartPageHandle& handle, uint32_t seed, Pattern pattern) {
    if (!handle.realize(SmartPageHandle::RealizeRead))
        return false;
    // A constant page is compared by its value, low byte first: at four bytes per pixel,
    // 0x11223344 stands for 0x44, 0x33, 0x22, 0x11 repeated.
    if (handle.page->state == SmartPage::StateConstant) {
        std::unique_ptr<uint8_t[]> expected(new uint8_t[handle.page->bufferBytes()]);
        fillPattern(expected.get(), handle.page->bufferBytes(), seed, pattern);
        for (int32_t i = 0; i < handle.page->bufferBytes(); ++i)
            if (expected[i] != (handle.page->bytesPerPixel == 1
                                    ? handle.page->constantValue
                                    : handle.page->constantValue >> (8 * (i % 4))) %
                                   256)
                return false;
        return true;
    }
    return matchesPattern(handle.page->data, handle.page->bufferBytes(), seed, pattern);
}

void PagedStoreTest::SetUp() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    tmpdir_ = testing::TempDir() + "stores-" + std::to_string(::getpid()) + "-" +
              info->test_suite_name() + "-" + info->name();
    std::filesystem::remove_all(tmpdir_);
    std::filesystem::create_directories(tmpdir_);
    if (const char* old = std::getenv("TMPDIR")) {
        hadTmpdir_ = true;
        savedTmpdir_ = old;
    }
    ::setenv("TMPDIR", tmpdir_.c_str(), 1);
    savedChecking_ = smartImageChecking;
    smartImageChecking = 1;
    makeCache();
}

void PagedStoreTest::TearDown() {
    // Uninstalled first so that the installed pointer never outlives the cache. Destroying the
    // cache before the flag is checked makes a failure raised by its destructor count against this
    // test.
    SmartImageCache::install(nullptr);
    cache_.reset();
    EXPECT_EQ(consistencyFailure, 0) << "a consistency check of the paged store failed";
    resetConsistencyFailureForTesting();
    smartImageChecking = savedChecking_;
    if (hadTmpdir_)
        ::setenv("TMPDIR", savedTmpdir_.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    std::error_code ignored;
    std::filesystem::remove_all(tmpdir_, ignored);
}

SmartImageCache& PagedStoreTest::makeCache(MemoryManager* manager) {
    SmartImageCache::install(nullptr);
    // Destroyed before the new cache is built, so the two never coexist; references returned
    // earlier dangle from here.
    cache_.reset();
    CapturedDiagnostics quiet; // "checking is enabled"
    cache_ = std::make_unique<SmartImageCache>(manager);
    SmartImageCache::install(cache_.get());
    return *cache_;
}

std::string PagedStoreTest::swapFolder() const {
    char* folder = ktOS::tempDirectoryA();
    std::string text = folder ? folder : "";
    std::free(folder);
    return text;
}

} // namespace storetest

#include <sys/wait.h>

namespace storetest {

std::string runInChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    // Text still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return "no fork";
    if (pid == 0) {
        ::close(fds[0]);
        // A failed EXPECT in body is recorded only in the child's copy of GoogleTest, so body must
        // return its failures as text.
        const std::string report = body();
        [[maybe_unused]] const ssize_t n = ::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    // Read to the end before waiting: a report larger than the pipe holds would block the child's
    // write while the parent waited for its exit.
    std::string report;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // This is the raw wait status: death by SIGKILL shows as 9, exit code 3 as 768.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += " (the child ended abnormally: status " + std::to_string(status) + ")";
    return report;
}

} // namespace storetest

namespace storetest {
namespace {

// A run of this program started as the next process of a multi-process
// test makes its first cache, which cleans up, and exits before any test
// runs. (The swapping children's roles are the swap file tests'.)
const bool gPlayedChildRole = [] {
    const char* role = std::getenv(kChildRoleVariable);
    if (!role || std::strcmp(role, "first-cache") != 0)
        return false;
    // Never deleted: _exit skips exit handlers and static destructors, and gives the status 0 the
    // waiting test expects.
    new SmartImageCache(); // the first cache of the process cleans up
    ::_exit(0);
}();

} // namespace
} // namespace storetest
