#include "Components/Base/Utility/ktUtilKeptThreadPool.h"

#include "Components/Base/Utility/tests/ThreadTestSupport.h"
#include "Components/Platform/tests/HelperProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

struct KeptPoolCounts {
    std::vector<std::atomic<int32_t>> runs;
    std::atomic<int32_t> badIndex{0};
    int32_t helpers = 0;
    explicit KeptPoolCounts(int32_t parts) : runs(size_t(parts)) {}
};

void keptPoolCountPart(void* data, int32_t part, int32_t threadIndex) {
    auto* c = static_cast<KeptPoolCounts*>(data);
    c->runs[size_t(part)].fetch_add(1);
    if (threadIndex < 0 || threadIndex > c->helpers)
        c->badIndex.fetch_add(1);
}

int32_t keptPoolMaxHelpers() {
    return ktUtil::KeptThreadPool::shared().threadCount() - 1;
}

TEST(ktUtilKeptThreadPool, EveryPartRunsOnceWithAtMostProcessorsMinusOneHelpers) {
    ktUtil::KeptThreadPool& pool = ktUtil::KeptThreadPool::shared();
    EXPECT_EQ(pool.threadCount(), int32_t(std::max(1u, std::thread::hardware_concurrency())));
    for (int32_t pass = 0; pass < 300; ++pass) {
        const int32_t parts = pass % 37;
        const int32_t wanted = pass % 11;
        KeptPoolCounts counts(parts);
        counts.helpers = wanted;
        const int32_t helpers = pool.run(wanted, parts, keptPoolCountPart, &counts);
        EXPECT_LE(helpers, std::min(wanted, std::max(parts - 1, 0)));
        EXPECT_LE(helpers, keptPoolMaxHelpers());
        for (int32_t i = 0; i < parts; ++i)
            ASSERT_EQ(counts.runs[size_t(i)].load(), 1) << "pass " << pass << " part " << i;
        EXPECT_EQ(counts.badIndex.load(), 0);
    }
}

// Whichever thread takes part 0 holds it until part 1 has run: part 1 can
// only run on another thread, so the pass really has a helper.
TEST(ktUtilKeptThreadPool, HelpersRunPartsBesideTheCaller) {
    if (keptPoolMaxHelpers() < 1)
        GTEST_SKIP() << "one processor: no helpers";
    struct Held {
        std::atomic<bool> otherRan{false};
        std::atomic<bool> timedOut{false};
        std::thread::id ran[2];
    } held;
    const int32_t helpers = ktUtil::KeptThreadPool::shared().run(
        1, 2,
        [](void* data, int32_t part, int32_t) {
            auto* h = static_cast<Held*>(data);
            h->ran[part] = std::this_thread::get_id();
            if (part == 0) {
                if (!eventually([h] { return h->otherRan.load(); }))
                    h->timedOut = true;
            } else {
                h->otherRan = true;
            }
        },
        &held);
    EXPECT_EQ(helpers, 1);
    EXPECT_FALSE(held.timedOut.load());
    EXPECT_NE(held.ran[0], held.ran[1]);
}

// A pass started from inside a part finds the pool busy and runs on the
// thread that started it; so do passes of other threads meanwhile.
TEST(ktUtilKeptThreadPool, BusyPoolRunsThePassOnTheCaller) {
    struct Nested {
        std::mutex mutex;
        std::vector<int32_t> innerHelpers;
        std::atomic<int32_t> innerOffThread{0};
        std::atomic<int32_t> innerRuns{0};
    } nested;
    const int32_t outerParts = 8;
    ktUtil::KeptThreadPool::shared().run(
        keptPoolMaxHelpers(), outerParts,
        [](void* data, int32_t, int32_t) {
            auto* n = static_cast<Nested*>(data);
            struct Inner {
                Nested* n;
                std::thread::id self;
            } inner{n, std::this_thread::get_id()};
            const int32_t h = ktUtil::KeptThreadPool::shared().run(
                4, 5,
                [](void* d, int32_t, int32_t) {
                    auto* in = static_cast<Inner*>(d);
                    in->n->innerRuns.fetch_add(1);
                    if (std::this_thread::get_id() != in->self)
                        in->n->innerOffThread.fetch_add(1);
                },
                &inner);
            std::lock_guard<std::mutex> lock(n->mutex);
            n->innerHelpers.push_back(h);
        },
        &nested);
    EXPECT_EQ(nested.innerRuns.load(), outerParts * 5);
    EXPECT_EQ(nested.innerOffThread.load(), 0);
    EXPECT_EQ(nested.innerHelpers, std::vector<int32_t>(size_t(outerParts), 0));

    // Several threads starting passes at once: every part of each runs once.
    std::vector<std::thread> threads;
    std::vector<std::unique_ptr<KeptPoolCounts>> counts;
    for (int32_t i = 0; i < 6; ++i)
        counts.push_back(std::make_unique<KeptPoolCounts>(200));
    for (int32_t i = 0; i < 6; ++i)
        threads.emplace_back([&counts, i] {
            for (int32_t pass = 0; pass < 20; ++pass) {
                counts[size_t(i)]->helpers = 3;
                ktUtil::KeptThreadPool::shared().run(3, 10, keptPoolCountPart,
                                                     counts[size_t(i)].get());
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (auto& c : counts) {
        for (int32_t p = 0; p < 10; ++p)
            EXPECT_EQ(c->runs[size_t(p)].load(), 20);
        EXPECT_EQ(c->badIndex.load(), 0);
    }
}

struct KeptPoolPartsJob : ktUtil::ThreadPool::PartsJob {
    explicit KeptPoolPartsJob(int32_t parts) : PartsJob(parts), runs(size_t(parts)) {}
    void prepare(int threadCount) override { prepared = threadCount; }
    void run(int part, int threadIndex, int threadCount) override {
        runs[size_t(part)].fetch_add(1);
        if (threadIndex < 0 || threadIndex >= prepared || threadCount != prepared)
            bad.fetch_add(1);
    }
    int complete() override { return 7; }
    int prepared = 0;
    std::vector<std::atomic<int32_t>> runs;
    std::atomic<int32_t> bad{0};
};

struct KeptPoolJob : ktUtil::ThreadPool::Job {
    void prepare(int threadCount) override {
        prepared = threadCount;
        runs = std::vector<std::atomic<int32_t>>(size_t(threadCount));
    }
    void run(int threadIndex, int threadCount) override {
        if (threadIndex < 0 || threadIndex >= prepared || threadCount != prepared)
            bad.fetch_add(1);
        else
            runs[size_t(threadIndex)].fetch_add(1);
    }
    int complete() override { return 3; }
    int prepared = 0;
    std::vector<std::atomic<int32_t>> runs;
    std::atomic<int32_t> bad{0};
};

TEST(ktUtilKeptThreadPool, JobsKeepTheThreadPoolContract) {
    ktUtil::KeptThreadPool& pool = ktUtil::KeptThreadPool::shared();
    for (int32_t parts : {0, 1, 2, 50}) {
        for (int32_t helpers : {0, 2, 1000}) {
            KeptPoolPartsJob job(parts);
            EXPECT_EQ(pool.runParts(job, helpers), 7);
            EXPECT_GE(job.prepared, 1);
            EXPECT_LE(job.prepared, std::min(pool.threadCount(), std::max(parts, 1)));
            for (int32_t i = 0; i < parts; ++i)
                EXPECT_EQ(job.runs[size_t(i)].load(), 1);
            EXPECT_EQ(job.bad.load(), 0);
        }
    }
    KeptPoolJob job;
    EXPECT_EQ(pool.runJob(job), 3);
    EXPECT_EQ(job.prepared, pool.threadCount());
    for (auto& r : job.runs)
        EXPECT_EQ(r.load(), 1);
    EXPECT_EQ(job.bad.load(), 0);
    // Not installed: the process-wide instance stays the built-in one.
    EXPECT_EQ(&ktUtil::ThreadPool::instance(), &ktUtil::ThreadPool::builtIn());
}

// Parts that never return: the helpers stay busy until the process ends.
std::atomic<int32_t> gKeptPoolExitInside{0};

void keptPoolExitEndlessPart(void*, int32_t, int32_t) {
    gKeptPoolExitInside.fetch_add(1);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// Runs only as the helper of the test below: ends the process while a pass
// runs on another thread, every helper inside a part.
TEST(ktUtilKeptThreadPoolExitHelper, EndsWhileAPassRuns) {
    if (!std::getenv("KT_KEPT_POOL_EXIT_HELPER"))
        GTEST_SKIP() << "only as the helper of the exit test";
    const int32_t threads = keptPoolMaxHelpers() + 1;
    std::thread([threads] {
        (void)ktUtil::KeptThreadPool::shared().run(threads - 1, threads, keptPoolExitEndlessPart,
                                                   nullptr);
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (gKeptPoolExitInside.load() < threads && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::printf("busy threads %d of %d\n", int(gKeptPoolExitInside.load()), int(threads));
    std::fflush(stdout);
    std::exit(0);
}

// The process ends at once and cleanly, its leak check included, while the
// pool's helpers are busy: nothing at exit waits for them.
TEST(ktUtilKeptThreadPool, AProcessEndsWhileItsHelpersAreBusy) {
    PlatformTestSupport::HelperProcess helper("ktUtilKeptThreadPoolExitHelper.EndsWhileAPassRuns",
                                              {"KT_KEPT_POOL_EXIT_HELPER=1"});
    ASSERT_TRUE(helper.started());
    EXPECT_TRUE(helper.finish()) << helper.output();
    const int32_t threads = keptPoolMaxHelpers() + 1;
    EXPECT_NE(helper.output().find("busy threads " + std::to_string(threads) + " of " +
                                   std::to_string(threads)),
              std::string::npos)
        << helper.output();
}

} // namespace

// A pass on the background pool, held open, leaves the shared pool free: a
// pass there meanwhile still gets its helpers.
TEST(ktUtilKeptThreadPool, ABackgroundPassLeavesTheSharedPoolFree) {
    ktUtil::KeptThreadPool& background = ktUtil::KeptThreadPool::background();
    EXPECT_NE(&background, &ktUtil::KeptThreadPool::shared());
    EXPECT_EQ(background.threadCount(), ktUtil::KeptThreadPool::shared().threadCount());
    if (keptPoolMaxHelpers() < 1)
        GTEST_SKIP() << "one processor: no helpers";
    struct Held {
        std::atomic<bool> sharedDone{false};
        int32_t sharedHelpers = -1;
        KeptPoolCounts counts{16};
    } held;
    held.counts.helpers = keptPoolMaxHelpers();
    background.run(
        1, 2,
        [](void* data, int32_t part, int32_t) {
            auto* h = static_cast<Held*>(data);
            if (part != 0)
                return;
            // While this background pass is open.
            h->sharedHelpers = ktUtil::KeptThreadPool::shared().run(
                h->counts.helpers, 16, keptPoolCountPart, &h->counts);
            h->sharedDone = true;
        },
        &held);
    EXPECT_TRUE(held.sharedDone.load());
    EXPECT_GT(held.sharedHelpers, 0);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(held.counts.runs[size_t(i)].load(), 1);
}
