// Runs with the paint core's memory manager installed as the program's
// global allocator, as in the drawing program.

#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Components/Base/Utility/ktMemory.h"
#include "Components/PaintCore/Memory/MemoryManager.h"

#if defined(KT_ASAN_BUILD)
// Exhaustion is tested with requests the C heap refuses; the sanitizers
// must answer them with null instead of ending the run.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
#elif defined(KT_TSAN_BUILD)
extern "C" const char* __tsan_default_options() {
    return "allocator_may_return_null=1";
}
#endif

namespace {

using Holder = MemoryManager::Holder;

#if defined(KT_ASAN_BUILD)
constexpr bool kOperatorsUseTheManager = false; // overruns must stay visible
#else
// The thread sanitizer build belongs here too: only the address sanitizer build leaves the
// operators on the C heap.
constexpr bool kOperatorsUseTheManager = true;
#endif

// Made during static initialisation, before the manager starts.
std::string* const gBeforeStart = new std::string(300, 'b');

// The test framework runs SetUp after static initialisation and before the first test, so globals
// of this program are allocated while the manager does not yet exist.
class StartTheManager : public testing::Environment {
public:
    void SetUp() override { PaintCoreMemoryManager::start(); }
};
// The framework takes ownership of the environment and deletes it at the end. That block also
// dates from before the start and is freed after it.
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new StartTheManager);

// Dereferences the instance without a check, so it may be called only once the manager has
// started, which holds inside the tests.
MemoryManager& manager() {
    return *PaintCoreMemoryManager::instance();
}

// Turns the holder expected of the manager into None where the operators use the C heap, so most
// tests run in both kinds of build.
Holder expectedFromOperators(Holder holder) {
    return kOperatorsUseTheManager ? holder : Holder::None;
}

} // namespace

// There are two blocks from before the start: the string object and its buffer, as 300 characters
// do not fit inside the object. The manager must own neither, and the delete must still find the
// way back to the C heap for both.
TEST(PaintCoreMemoryOperators, MemoryFromBeforeStartGoesBackToTheCHeap) {
    ASSERT_TRUE(PaintCoreMemoryManager::isStarted());
    EXPECT_EQ(manager().holderOf(gBeforeStart), Holder::None);
    EXPECT_EQ(manager().holderOf(gBeforeStart->data()), Holder::None);
    EXPECT_EQ(*gBeforeStart, std::string(300, 'b'));
    delete gBeforeStart;
}

TEST(PaintCoreMemoryOperators, EveryFormAllocatesThroughTheManager) {
    auto* one = new std::int64_t(7);
    EXPECT_EQ(manager().holderOf(one), expectedFromOperators(Holder::Pool));
    if (kOperatorsUseTheManager) {
        // Eight bytes are served from a block of 32, so the reported size is that of the block and
        // not of the request.
        EXPECT_EQ(manager().blockSizeOf(one), 32u);
    }
    delete one;

    auto* array = new char[5000];
    EXPECT_EQ(manager().holderOf(array), expectedFromOperators(Holder::Pool));
    std::memset(array, 1, 5000);
    delete[] array;

    auto* nothrowOne = new (std::nothrow) double(1.5);
    ASSERT_NE(nothrowOne, nullptr);
    EXPECT_EQ(manager().holderOf(nothrowOne), expectedFromOperators(Holder::Pool));
    ::operator delete(nothrowOne, std::nothrow);
    auto* nothrowArray = new (std::nothrow) int[10];
    ASSERT_NE(nothrowArray, nullptr);
    ::operator delete[](nothrowArray, std::nothrow);

    void* big = ::operator new(3 << 20);
    // Three megabytes are held as a whole block, unlike the 5000 bytes above, which still come
    // from a pool. The sized delete that follows must pass the same size as the allocation.
    EXPECT_EQ(manager().holderOf(big), expectedFromOperators(Holder::WholeBlock));
    ::operator delete (big, std::size_t{3} << 20);

    void* sizedArray = ::operator new[](100);
    ::operator delete[](sizedArray, 100);
}

TEST(PaintCoreMemoryOperators, AlignedFormsKeepTheirAlignment) {
    struct alignas(64) Line {
        char bytes[64];
    };
    // An alignment of 64 exceeds what plain new promises, so the compiler picks the aligned
    // operators here and for the matching delete.
    auto* line = new Line;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(line) % 64, 0u);
    EXPECT_EQ(manager().holderOf(line), expectedFromOperators(Holder::Pool));
    delete line;

    auto* lines = new Line[3];
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lines) % 64, 0u);
    delete[] lines;

    // Stricter than a page: from the C heap, still aligned.
    void* page = ::operator new (100, std::align_val_t{8192});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(page) % 8192, 0u);
    // The manager must not claim this block, or the aligned delete would hand it to the wrong
    // heap.
    EXPECT_EQ(manager().holderOf(page), Holder::None);
    ::operator delete (page, std::align_val_t{8192});

    void* quiet = ::operator new (10, std::align_val_t{256}, std::nothrow);
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(quiet) % 256, 0u);
    ::operator delete (quiet, std::align_val_t{256}, std::nothrow);

    void* sized = ::operator new[](40, std::align_val_t{128});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(sized) % 128, 0u);
    ::operator delete[](sized, 40, std::align_val_t{128});
}

namespace {
int gHandlerCalls = 0;
void giveUpHandler() {
    ++gHandlerCalls;
    // A handler that returns makes operator new try again. Removing itself means the second
    // failure finds no handler and throws; if it stayed installed, the request would repeat for
    // ever.
    std::set_new_handler(nullptr);
}
} // namespace

TEST(PaintCoreMemoryOperators, ExhaustionThrowsOrAnswersNull) {
    // 2 to the power of 62 bytes is beyond the address space of a 64-bit process, so the failure
    // does not depend on how much memory the machine has.
    const std::size_t huge = std::size_t{1} << 62;
    EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
    EXPECT_THROW((void)::operator new[](huge), std::bad_alloc);
    EXPECT_THROW((void)::operator new (huge, std::align_val_t{64}), std::bad_alloc);
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new[](huge, std::nothrow), nullptr);
    EXPECT_EQ(::operator new (huge, std::align_val_t{64}, std::nothrow), nullptr);

    // The new-handler is asked before giving up.
    gHandlerCalls = 0;
    std::set_new_handler(giveUpHandler);
    EXPECT_THROW((void)::operator new(huge), std::bad_alloc);
    // One call shows both halves of the rule: the handler was asked, and after it had removed
    // itself the next failure ended the request.
    EXPECT_EQ(gHandlerCalls, 1);
}

TEST(PaintCoreMemoryOperators, FrameworkHooksReachTheManager) {
    void* p = ktMalloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(manager().holderOf(p), expectedFromOperators(Holder::Pool));
    std::memset(p, 3, 100);
    p = ktRealloc(p, 3000);
    // Byte 99 is the last one of the old block, so it shows that the full old content moved when
    // the block grew.
    EXPECT_EQ(static_cast<unsigned char*>(p)[99], 3);
    if (kOperatorsUseTheManager) {
        // 3000 bytes are rounded up to a block of 4096.
        EXPECT_EQ(manager().blockSizeOf(p), 4096u);
    }
    ktFree(p);
}

TEST(PaintCoreMemoryOperators, RefusedMemoryOfTheManagerNeverReachesFree) {
    if (!kOperatorsUseTheManager)
        GTEST_SKIP() << "the C heap serves every request in this build";
    // A block freed twice and an address inside a block: the manager
    // refuses both, and neither may go to free(), which would end the run.
    char* p = static_cast<char*>(ktMalloc(100));
    ASSERT_NE(p, nullptr);
    // The address inside the block must be refused without harm to the block itself, which the
    // next call frees properly. The call after that is the double free.
    ktFree(p + 16);
    ktFree(p);
    ktFree(p);
    void* a = ktMalloc(100);
    void* b = ktMalloc(100);
    // Had the second free put the block on the free list twice, these two requests could both have
    // received it.
    EXPECT_NE(a, b);
    ktFree(a);
    ktFree(b);
}

TEST(PaintCoreMemoryOperators, PageMemoryComesFromTheBlocks) {
    // The second argument must be the same at allocation and release, as in each pair here. Both
    // settings take their page from the blocks, while 16K pages come from the page pool.
    void* page = PaintCoreMemoryManager::allocatePage64K(true, false);
    EXPECT_EQ(manager().holderOf(page), Holder::BlockUnit);
    std::memset(page, 0x5a, 65536);
    PaintCoreMemoryManager::releasePage64K(page, false);
    void* tile = PaintCoreMemoryManager::allocatePage64K(true, true);
    EXPECT_EQ(manager().holderOf(tile), Holder::BlockUnit);
    PaintCoreMemoryManager::releasePage64K(tile, true);
    void* small = PaintCoreMemoryManager::allocatePage16K();
    EXPECT_EQ(manager().holderOf(small), Holder::PagePool);
    PaintCoreMemoryManager::releasePage16K(small);
}

TEST(PaintCoreMemoryOperators, PagesMadeReadyWhileOtherThreadsAllocate) {
    // The worker that makes page memory ready is started, waits and ends
    // through the global operators, while other threads take the same
    // manager's pools and pages.
    constexpr std::uint64_t kUnit = 65536;
    std::atomic<bool> done{false};
    std::vector<std::thread> others;
    for (int t = 0; t < 3; ++t)
        others.emplace_back([&done, t] {
            // Each round allocates through both routes: a string too long to sit inside its
            // object, of 40, 340 or 640 characters, and a 64K page. The third thread uses the
            // other setting of the page flag, and releases with it too.
            while (!done.load()) {
                auto text = std::make_unique<std::string>(size_t(40 + 300 * t), 'x');
                void* page = PaintCoreMemoryManager::allocatePage64K(true, t == 2);
                std::memset(page, t, 64);
                PaintCoreMemoryManager::releasePage64K(page, t == 2);
            }
        });
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Asks for 48 units of 65536 bytes, 3 MB in all. The wait then has to report the full
        // amount before serving begins, since from that point pages leave the stock.
        PaintCoreMemoryManager::keepPagesReady(48 * kUnit);
        EXPECT_EQ(manager().waitForReadyPages(), 48 * kUnit);
        PaintCoreMemoryManager::serveReadyPages();
        std::vector<void*> pages;
        while (PaintCoreMemoryManager::readyPageBytes() > 0)
            pages.push_back(PaintCoreMemoryManager::allocatePage64K(true, false));
        // The other threads may take ready pages at the same time, so this loop can receive fewer
        // than 48 but not more.
        EXPECT_LE(pages.size(), 48u);
        for (void* page : pages)
            PaintCoreMemoryManager::releasePage64K(page, false);
        // Whatever is still in stock is given back, so the next round starts from nothing and must
        // prepare its pages anew.
        PaintCoreMemoryManager::releaseReadyPages();
        EXPECT_EQ(PaintCoreMemoryManager::readyPageBytes(), 0u);
    }
    // The flag must be set before the joins, because the threads loop until they see it.
    done.store(true);
    for (std::thread& t : others)
        t.join();
}

TEST(PaintCoreMemoryOperators, MixedWorkloadOnManyThreads) {
    // Objects made on one thread are freed on another through a queue, while
    // every thread also churns strings and containers of its own.
    std::mutex queueLock;
    std::condition_variable queueReady;
    std::deque<std::unique_ptr<std::vector<std::string>>> queue;
    std::atomic<int> producersLeft{4};
    std::atomic<int> mismatches{0};

    auto producer = [&](int id) {
        for (int i = 0; i < 400; ++i) {
            auto batch = std::make_unique<std::vector<std::string>>();
            // Lengths run from 1 to 3000, so the strings cover small and large blocks and none is
            // empty. Each is filled with one letter chosen by the producer, which lets a consumer
            // check a string without knowing who made it.
            for (int k = 0; k < 8; ++k)
                batch->push_back(std::string(static_cast<std::size_t>(1 + (i * 37 + k) % 3000),
                                             static_cast<char>('a' + id)));
            std::map<int, std::string> local;
            std::unordered_map<std::string, std::vector<int>> index;
            for (int k = 0; k < 20; ++k) {
                local[k] = std::to_string(k * id);
                // For producer 0 each product is 0, so one entry is resized again and again
                // between 1 and 7 numbers. The other producers get 20 separate keys.
                index[local[k]].assign(static_cast<std::size_t>(k % 7 + 1), k);
            }
            auto shared = std::make_shared<std::vector<double>>(
                static_cast<std::size_t>(i % 50 + 1), 1.0 * id);
            // Holding the vector by shared pointer copies a reference count into the function
            // object. The map is captured by reference, which is enough because the function is
            // called and destroyed in the same pass.
            std::function<int()> f = [shared, &local] {
                return static_cast<int>(shared->size() + local.size());
            };
            if (f() != static_cast<int>(i % 50 + 1 + 20))
                ++mismatches;
            {
                std::lock_guard<std::mutex> guard(queueLock);
                queue.push_back(std::move(batch));
            }
            // The lock is already released here, so a woken consumer does not have to wait for it
            // straight away.
            queueReady.notify_one();
        }
        --producersLeft;
        queueReady.notify_all();
    };
    auto consumer = [&] {
        for (;;) {
            std::unique_ptr<std::vector<std::string>> batch;
            {
                std::unique_lock<std::mutex> guard(queueLock);
                queueReady.wait(guard, [&] { return !queue.empty() || producersLeft == 0; });
                if (queue.empty())
                    return;
                // Only the move happens under the lock. Checking and destroying the batch come
                // after it, so strings are freed on this thread while others use the queue.
                batch = std::move(queue.front());
                queue.pop_front();
            }
            // A batch has eight strings and none is empty, so the first letter exists. The others
            // must consist of that letter alone; another one would mean that two live blocks
            // overlapped.
            const char c = (*batch)[0][0];
            for (const std::string& s : *batch)
                if (s.empty() || s.find_first_not_of(c) != std::string::npos)
                    ++mismatches;
            // Large blocks too: whole blocks lent and given back at once.
            std::vector<char> big(static_cast<std::size_t>(300000 + batch->size()), c);
            // The block holds 300008 bytes, and its last byte is read to show that the far end
            // belongs to it as well.
            if (big.back() != c)
                ++mismatches;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(producer, t);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(consumer);
    for (auto& t : threads)
        t.join();
    // All threads have been joined, so the counter is final and the queue can be read without its
    // lock.
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_TRUE(queue.empty());
}
