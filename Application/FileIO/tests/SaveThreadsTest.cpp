// The pass the writers spread their encoding over: every job encoded once
// on some thread, written once on the saving thread in job order, and a
// job that fails or runs out of memory stops every later one.
#include "Application/FileIO/ktSaveThreadsPrivate.h"

#include "Components/Base/Utility/tests/InstalledThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

/// What a pass did: per job, how often it was encoded; the jobs written in
/// the order they were written, and whether each write ran on the thread
/// that started the pass.
struct SaveThreadsRecord {
    explicit SaveThreadsRecord(uint32_t count) : encoded(new std::atomic<int>[count]) {
        for (uint32_t i = 0; i < count; ++i)
            encoded[i].store(0);
    }
    std::unique_ptr<std::atomic<int>[]> encoded;
    std::vector<uint32_t> written;
    bool writtenElsewhere = false;
};

} // namespace

TEST(SaveThreads, JobsAreEncodedOnceAndWrittenInOrderOnTheSavingThread) {
    for (const int32_t threads : {1, 3, 8}) {
        for (const uint32_t count : {0u, 1u, 5u, 100u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " jobs");
            SaveThreadsRecord record(count);
            const std::thread::id saving = std::this_thread::get_id();
            ktSaveThreads::OrderedJobs jobs(
                [&](uint32_t job, int32_t threadIndex) {
                    EXPECT_GE(threadIndex, 0);
                    EXPECT_LT(threadIndex, threads);
                    // Later jobs done sooner, so that they wait for the
                    // ones before them.
                    if (job % 7 == 0)
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    record.encoded[job].fetch_add(1);
                    return true;
                },
                [&](uint32_t job) {
                    record.written.push_back(job);
                    record.writtenElsewhere |= std::this_thread::get_id() != saving;
                    // Every job before it was written, so it was encoded.
                    EXPECT_TRUE(job % 3 == 1 || record.encoded[job].load() == 1) << job;
                    return true;
                });
            jobs.reset(count);
            // Every third job is written without encoding.
            for (uint32_t job = 1; job < count; job += 3)
                jobs.skipEncoding(job);
            EXPECT_TRUE(jobs.run(threads));
            ASSERT_EQ(record.written.size(), size_t(count));
            for (uint32_t job = 0; job < count; ++job) {
                EXPECT_EQ(record.written[job], job);
                EXPECT_EQ(record.encoded[job].load(), job % 3 == 1 ? 0 : 1) << job;
            }
            EXPECT_FALSE(record.writtenElsewhere);
        }
    }
}

TEST(SaveThreads, AFailedJobStopsEveryLaterOne) {
    // A write answering false, an encode answering false and an encode out
    // of memory, each at job 30 of 80: the jobs written are those before
    // it (fewer for a failed encode, which stops jobs still being encoded
    // before it), none after it; the lack of memory is thrown after the
    // pass.
    enum class Failure { Write, Encode, Memory };
    for (const Failure failure : {Failure::Write, Failure::Encode, Failure::Memory}) {
        for (const int32_t threads : {1, 4}) {
            SCOPED_TRACE(std::to_string(int(failure)) + ", " + std::to_string(threads) +
                         " threads");
            constexpr uint32_t kCount = 80, kFailing = 30;
            SaveThreadsRecord record(kCount);
            ktSaveThreads::OrderedJobs jobs(
                [&](uint32_t job, int32_t) {
                    record.encoded[job].fetch_add(1);
                    if (job == kFailing && failure == Failure::Memory)
                        throw std::bad_alloc();
                    return !(job == kFailing && failure == Failure::Encode);
                },
                [&](uint32_t job) {
                    record.written.push_back(job);
                    return !(job == kFailing && failure == Failure::Write);
                });
            jobs.reset(kCount);
            if (failure == Failure::Memory) {
                EXPECT_THROW((void)jobs.run(threads), std::bad_alloc);
            } else {
                EXPECT_FALSE(jobs.run(threads));
            }
            EXPECT_TRUE(jobs.stopped());
            const size_t most = failure == Failure::Write ? kFailing + 1 : kFailing;
            if (failure == Failure::Write) {
                EXPECT_EQ(record.written.size(), most);
            }
            EXPECT_LE(record.written.size(), most);
            for (size_t i = 0; i < record.written.size(); ++i)
                EXPECT_EQ(record.written[i], uint32_t(i));
            for (uint32_t job = 0; job < kCount; ++job)
                EXPECT_LE(record.encoded[job].load(), 1) << job;
        }
    }
}
