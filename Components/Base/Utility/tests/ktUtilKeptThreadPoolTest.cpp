/*
 * Checks that a pass given to ktUtil::KeptThreadPool runs each part exactly once, on the caller
 * plus at most threadCount() - 1 helpers, and that it falls back to the caller alone when the pool
 * is busy or has one thread. State reaches the part callbacks through a void pointer: they bump
 * counters or note thread ids, and the test reads the results after run has returned. Several
 * tests share the static pool from testPool(), so helpers from one test may serve the next. The
 * last test installs pools for the whole process and must restore the built-in ones before its
 * local pool is destroyed.
 */
#include "Components/Base/Utility/ktUtilKeptThreadPool.h"

#include "Components/Base/Utility/tests/ThreadTestSupport.h"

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

// Tally of one or more passes. The counters are atomic because parts run on several threads;
// helpers is a plain int, so it has to be set before the pass starts and left alone until it ends.
struct KeptPoolCounts {
    std::vector<std::atomic<int32_t>> runs;
    std::atomic<int32_t> badIndex{0};
    int32_t helpers = 0;
    // Atomics can be neither copied nor moved, so the vector gets its final size here and cannot
    // grow later. The elements start at zero.
    explicit KeptPoolCounts(int32_t parts) : runs(size_t(parts)) {}
};

// Accepts thread indexes 0 to helpers inclusive, since the caller takes part beside the helpers:
// with helpers = 3 the indexes 0, 1, 2 and 3 pass and 4 counts as bad. Failures are counted rather
// than asserted here, and the test checks the count once the pass is over.
void keptPoolCountPart(void* data, int32_t part, int32_t threadIndex) {
    auto* c = static_cast<KeptPoolCounts*>(data);
    c->runs[size_t(part)].fetch_add(1);
    if (threadIndex < 0 || threadIndex > c->helpers)
        c->badIndex.fetch_add(1);
}

// The tests' pool: four processors whatever the machine has, so that its
// helpers exist even where the tests run on one.
ktUtil::KeptThreadPool& testPool() {
    static ktUtil::KeptThreadPool pool(4);
    return pool;
}

// threadCount() includes the calling thread, so the pool of four has at most three helpers.
int32_t keptPoolMaxHelpers() {
    return testPool().threadCount() - 1;
}

TEST(ktUtilKeptThreadPool, EveryPartRunsOnceWithAtMostProcessorsMinusOneHelpers) {
    ktUtil::KeptThreadPool& pool = testPool();
    EXPECT_EQ(pool.threadCount(), 4);
    // 37 and 11 share no factor, so the 300 passes give 300 different pairs of parts and wanted.
    // They include empty passes, passes asking for no helper, and requests above the three helpers
    // the pool can give.
    for (int32_t pass = 0; pass < 300; ++pass) {
        const int32_t parts = pass % 37;
        const int32_t wanted = pass % 11;
        KeptPoolCounts counts(parts);
        counts.helpers = wanted;
        const int32_t helpers = pool.run(wanted, parts, keptPoolCountPart, &counts);
        // The caller takes a part itself, so more than parts - 1 helpers would be idle; the max
        // keeps an empty pass at 0 instead of -1. In pass 5, five parts and five wanted allow 4
        // here, and the next check lowers that to 3.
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
    struct Held {
        std::atomic<bool> otherRan{false};
        std::atomic<bool> timedOut{false};
        std::thread::id ran[2];
    } held;
    const int32_t helpers = testPool().run(
        1, 2,
        [](void* data, int32_t part, int32_t) {
            auto* h = static_cast<Held*>(data);
            // Each part writes its own element, so the two threads do not touch the same id, and
            // the test reads both only after run has returned.
            h->ran[part] = std::this_thread::get_id();
            if (part == 0) {
                // If no helper came, part 1 would sit behind part 0 on the same thread. The wait
                // then gives up and sets timedOut, so the test fails instead of hanging.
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
    testPool().run(
        keptPoolMaxHelpers(), outerParts,
        [](void* data, int32_t, int32_t) {
            auto* n = static_cast<Nested*>(data);
            // Remembers which thread runs this outer part, so that the inner parts can tell
            // whether they stayed on it.
            struct Inner {
                Nested* n;
                std::thread::id self;
            } inner{n, std::this_thread::get_id()};
            // Asks for four helpers but must get 0, because the outer pass still holds the pool.
            const int32_t h = testPool().run(
                4, 5,
                [](void* d, int32_t, int32_t) {
                    auto* in = static_cast<Inner*>(d);
                    in->n->innerRuns.fetch_add(1);
                    if (std::this_thread::get_id() != in->self)
                        in->n->innerOffThread.fetch_add(1);
                },
                &inner);
            // Outer parts may finish on several threads at once, and the vector has no locking of
            // its own.
            std::lock_guard<std::mutex> lock(n->mutex);
            n->innerHelpers.push_back(h);
        },
        &nested);
    EXPECT_EQ(nested.innerRuns.load(), outerParts * 5);
    EXPECT_EQ(nested.innerOffThread.load(), 0);
    EXPECT_EQ(nested.innerHelpers, std::vector<int32_t>(size_t(outerParts), 0));

    // Several threads starting passes at once: every part of each runs once.
    std::vector<std::thread> threads;
    // Held by pointer because the atomics make KeptPoolCounts immovable. The vector is filled
    // before the first thread starts, so the threads only read it.
    std::vector<std::unique_ptr<KeptPoolCounts>> counts;
    for (int32_t i = 0; i < 6; ++i)
        counts.push_back(std::make_unique<KeptPoolCounts>(200));
    for (int32_t i = 0; i < 6; ++i)
        threads.emplace_back([&counts, i] {
            for (int32_t pass = 0; pass < 20; ++pass) {
                counts[size_t(i)]->helpers = 3;
                testPool().run(3, 10, keptPoolCountPart, counts[size_t(i)].get());
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (auto& c : counts) {
        // Only the first 10 of the 200 counters are used; each of the 20 passes adds one to them.
        for (int32_t p = 0; p < 10; ++p)
            EXPECT_EQ(c->runs[size_t(p)].load(), 20);
        EXPECT_EQ(c->badIndex.load(), 0);
    }
}

// Checks the order prepare, run, complete from inside. Helpers read prepared without a lock, so
// prepare has to be finished before the first part starts.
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

// Unlike a parts job, this one runs once per thread index, so its counters can only be sized in
// prepare, when the thread count is known. An index out of range is counted as bad and not used to
// reach into runs.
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
    ktUtil::KeptThreadPool& pool = testPool();
    for (int32_t parts : {0, 1, 2, 50}) {
        for (int32_t helpers : {0, 2, 1000}) {
            KeptPoolPartsJob job(parts);
            EXPECT_EQ(pool.runParts(job, helpers), 7);
            EXPECT_GE(job.prepared, 1);
            // No more threads are announced than there are parts, but at least one even for an
            // empty job: 0 parts allow 1, 2 parts allow 2, and 50 parts allow the pool's 4, also
            // when 1000 helpers are asked for.
            EXPECT_LE(job.prepared, std::min(pool.threadCount(), std::max(parts, 1)));
            for (int32_t i = 0; i < parts; ++i)
                EXPECT_EQ(job.runs[size_t(i)].load(), 1);
            EXPECT_EQ(job.bad.load(), 0);
        }
    }
    KeptPoolJob job;
    EXPECT_EQ(pool.runJob(job), 3);
    // A plain job has no part count to limit it, so it is given all the pool's threads.
    EXPECT_EQ(job.prepared, pool.threadCount());
    for (auto& r : job.runs)
        EXPECT_EQ(r.load(), 1);
    EXPECT_EQ(job.bad.load(), 0);
    // Not installed: the process-wide instance stays the built-in one.
    EXPECT_EQ(&ktUtil::ThreadPool::instance(), &ktUtil::ThreadPool::builtIn());
}

// A process held to one processor (taskset, a container's share) gets a
// pool of one thread: every pass runs on its caller, in part order, and no
// helper is ever started.
TEST(ktUtilKeptThreadPool, APoolOfOneProcessorRunsEveryPassOnTheCaller) {
    // Zero and negative processor counts are treated as one.
    for (int32_t processors : {1, 0, -3}) {
        SCOPED_TRACE(processors);
        ktUtil::KeptThreadPool pool(processors);
        EXPECT_EQ(pool.threadCount(), 1);
        struct Seen {
            // Taken when seen is built, which is on the test's own thread.
            std::thread::id caller = std::this_thread::get_id();
            std::vector<int32_t> order;
            int32_t elsewhere = 0;
        } seen;
        EXPECT_EQ(pool.run(
                      8, 10,
                      [](void* data, int32_t part, int32_t threadIndex) {
                          auto* s = static_cast<Seen*>(data);
                          // A plain vector and int are enough only because the parts all run on
                          // the caller.
                          s->order.push_back(part);
                          if (threadIndex != 0 || std::this_thread::get_id() != s->caller)
                              ++s->elsewhere;
                      },
                      &seen),
                  0);
        EXPECT_EQ(seen.order, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(seen.elsewhere, 0);
    }
}

} // namespace

// The installed pools are the process's: a pass on the background pool,
// held open, leaves the foreground pool free, and a pass there meanwhile
// still gets its helpers.
TEST(ktUtilKeptThreadPool, ABackgroundPassLeavesTheForegroundPoolFree) {
    ktUtil::KeptThreadPool background(4);
    ktUtil::ThreadPool::install(&testPool(), &background);
    EXPECT_EQ(&ktUtil::ThreadPool::instance(), &testPool());
    EXPECT_EQ(&ktUtil::ThreadPool::background(), &background);
    struct Held {
        std::atomic<bool> sharedDone{false};
        // Starts at -1 so that a pass that was not made differs from one that got 0 helpers.
        int32_t sharedHelpers = -1;
        KeptPoolCounts counts{16};
    } held;
    held.counts.helpers = keptPoolMaxHelpers();
    ktUtil::ThreadPool::background().run(
        1, 2,
        [](void* data, int32_t part, int32_t) {
            auto* h = static_cast<Held*>(data);
            if (part != 0)
                return;
            // While this background pass is open.
            h->sharedHelpers = ktUtil::ThreadPool::instance().run(h->counts.helpers, 16,
                                                                  keptPoolCountPart, &h->counts);
            h->sharedDone = true;
        },
        &held);
    // Has to come before background goes out of scope, or the process would keep a pointer to a
    // destroyed pool. Passing null puts back the built-in pool in both roles.
    ktUtil::ThreadPool::install(nullptr);
    EXPECT_EQ(&ktUtil::ThreadPool::instance(), &ktUtil::ThreadPool::builtIn());
    EXPECT_EQ(&ktUtil::ThreadPool::background(), &ktUtil::ThreadPool::builtIn());
    EXPECT_TRUE(held.sharedDone.load());
    // At least one helper shows the foreground pool was free; had the open background pass
    // occupied it, the result would be 0.
    EXPECT_GT(held.sharedHelpers, 0);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(held.counts.runs[size_t(i)].load(), 1);
}
