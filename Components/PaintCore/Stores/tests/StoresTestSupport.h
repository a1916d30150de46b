#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Components/PaintCore/Stores/SmartImageCache.h"
#include "Components/PaintCore/Stores/SmartPageHandle.h"

class MemoryManager;

namespace storetest {

constexpr uint64_t kMB = 1048576;

/// Answers the host's physical memory queries with fixed sizes in MB while
/// it lives; the queries are uninstalled again afterwards.
class PhysicalMemoryStub {
public:
    PhysicalMemoryStub(uint64_t totalMB, uint64_t availableMB);
    ~PhysicalMemoryStub();
    PhysicalMemoryStub(const PhysicalMemoryStub&) = delete;
    PhysicalMemoryStub& operator=(const PhysicalMemoryStub&) = delete;
};

/// Collects the paged store's diagnostics instead of printing them.
class CapturedDiagnostics {
public:
    CapturedDiagnostics();
    ~CapturedDiagnostics();
    CapturedDiagnostics(const CapturedDiagnostics&) = delete;
    CapturedDiagnostics& operator=(const CapturedDiagnostics&) = delete;
    /// How often needle occurs in what was printed.
    int count(const std::string& needle) const;
    std::string text;
};

/// Bytes of a page: random (does not pack), painted-like (runs and soft
/// steps, packs), or one value.
enum class Pattern { Random, Painted, Uniform };
void fillPattern(void* data, int32_t bytes, uint32_t seed, Pattern pattern);
bool matchesPattern(const void* data, int32_t bytes, uint32_t seed, Pattern pattern);

/// A private page in memory holding the pattern.
SmartPageHandle makePage(int32_t bytesPerPixel, uint32_t seed, Pattern pattern = Pattern::Random);
/// Reads the page back (realize for reading) and compares it.
bool pageHolds(SmartPageHandle& handle, uint32_t seed, Pattern pattern = Pattern::Random);

/// Every test of the paged store runs with $TMPDIR pointing at a folder of
/// its own and a fresh page cache installed (list checking on), and fails
/// when it leaves the consistency flag set.
class PagedStoreTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Replaces the installed cache; call before any page is made.
    SmartImageCache& makeCache(MemoryManager* manager = nullptr);
    SmartImageCache& cache() { return *cache_; }
    /// The private temporary folder the swap files go to.
    std::string swapFolder() const;

    std::string tmpdir_;

private:
    std::unique_ptr<SmartImageCache> cache_;
    std::string savedTmpdir_;
    bool hadTmpdir_ = false;
    int savedChecking_ = 0;
};

} // namespace storetest

namespace storetest {

/// Runs body in a forked child and returns what it reported: empty when all
/// went well, else what failed (or how the child ended).
std::string runInChild(const std::function<std::string()>& body);

/// Environment variable that makes a run of this test program play one role
/// of a multi-process test instead of running its tests.
constexpr const char* kChildRoleVariable = "KT_STORES_CHILD_ROLE";

} // namespace storetest
