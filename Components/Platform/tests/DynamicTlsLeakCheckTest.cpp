// The leak check at the end of a sanitized process, with a loaded module's
// thread-local block placed where the sanitizer runtime would misread its
// extent (16 bytes into a page; see cmake/SanitizerOptions.cpp). The
// program's OpenGL sessions meet such a block by chance, about once in 256
// runs; here a helper process places it on purpose and ends.

#include "Components/Platform/tests/HelperProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using DynamicTlsSlotAddress = void** (*)();

constexpr uintptr_t kDynamicTlsPage = 4096;
constexpr uintptr_t kDynamicTlsMisreadOffset = 16;

// On the calling thread, before its first use of the module's slot: takes
// blocks of the slot's size until the next one the allocator hands out
// would start 16 bytes into a page (blocks of one size come one after
// another from a thread's fresh supply), so that the C library's block for
// the slot lands there. Then puts a heap block in the slot, reachable only
// through it, and answers the slot's offset in its page.
uintptr_t dynamicTlsPlaceSlot(DynamicTlsSlotAddress slotAddress) {
    std::vector<void*> held;
    held.reserve(4096);
    held.push_back(std::malloc(sizeof(void*)));
    held.push_back(std::malloc(sizeof(void*)));
    const uintptr_t stride = uintptr_t(held[1]) - uintptr_t(held[0]);
    if (stride > 0 && stride < kDynamicTlsPage) {
        const uintptr_t before =
            (kDynamicTlsPage + kDynamicTlsMisreadOffset - stride) % kDynamicTlsPage;
        while (held.size() < held.capacity() && uintptr_t(held.back()) % kDynamicTlsPage != before)
            held.push_back(std::malloc(sizeof(void*)));
    }
    void** slot = slotAddress();
    *slot = std::malloc(64);
    for (void* block : held)
        std::free(block);
    return uintptr_t(slot) % kDynamicTlsPage;
}

} // namespace

// Runs only as the helper of the test below.
TEST(DynamicTlsLeakCheckHelper, PlacesAThreadLocalBlockAndEnds) {
    if (!std::getenv("PLAT_DYNAMIC_TLS_HELPER"))
        GTEST_SKIP() << "only as the helper of the leak check test";
    void* module = ::dlopen(KT_DYNAMIC_TLS_MODULE, RTLD_NOW);
    ASSERT_NE(module, nullptr) << ::dlerror();
    auto slotAddress =
        reinterpret_cast<DynamicTlsSlotAddress>(::dlsym(module, "dynamicTlsSlotAddress"));
    ASSERT_NE(slotAddress, nullptr);
    // Each thread gets its own block on its first use of the slot, so
    // threads try in turn. The one whose block lands in place stays,
    // waiting, to the end of the process: the leak check at exit scans the
    // threads still there.
    uintptr_t offset = 0;
    for (int attempt = 0; attempt < 64 && offset != kDynamicTlsMisreadOffset; ++attempt) {
        std::promise<uintptr_t> placed;
        std::future<uintptr_t> answer = placed.get_future();
        std::thread thread([&placed, slotAddress] {
            const uintptr_t mine = dynamicTlsPlaceSlot(slotAddress);
            placed.set_value(mine);
            if (mine == kDynamicTlsMisreadOffset)
                for (;;)
                    std::this_thread::sleep_for(std::chrono::hours(1));
        });
        offset = answer.get();
        if (offset == kDynamicTlsMisreadOffset)
            thread.detach();
        else
            thread.join();
    }
    std::printf("thread-local block %u bytes into its page\n", unsigned(offset));
}

TEST(DynamicTlsLeakCheck, AModulesThreadLocalBlockLeavesTheCheckAtExitWhole) {
    PlatformTestSupport::HelperProcess helper(
        "DynamicTlsLeakCheckHelper.PlacesAThreadLocalBlockAndEnds", {"PLAT_DYNAMIC_TLS_HELPER=1"});
    ASSERT_TRUE(helper.started());
    // The helper ends with status 0: its tests passed, and the leak check
    // neither failed nor reported the block held only by the slot.
    EXPECT_TRUE(helper.finish()) << helper.output();
    EXPECT_NE(helper.output().find("[  PASSED  ] 1 test"), std::string::npos) << helper.output();
#if defined(KT_ASAN_BUILD)
    // The sanitizer's allocator hands out blocks of one size in a row, so
    // the block was placed where the runtime misreads it.
    EXPECT_NE(helper.output().find("thread-local block 16 bytes into its page"), std::string::npos)
        << helper.output();
#endif
}
