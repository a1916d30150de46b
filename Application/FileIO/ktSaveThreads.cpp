#include "Application/FileIO/ktSaveThreadsPrivate.h"

#include "Components/Base/Utility/ktUtilThreadPool.h"

#include <algorithm>
#include <new>
#include <utility>

namespace ktSaveThreads {

int32_t Setting::threads() const {
    const int32_t setting = value_.load();
    return std::max(setting > 0 ? setting : ktUtil::ThreadPool::background().threadCount() - 1,
                    1);
}

OrderedJobs::OrderedJobs(Encode encode, Write write)
    : encode_(std::move(encode)), write_(std::move(write)) {}

OrderedJobs::~OrderedJobs() = default;

void OrderedJobs::reset(uint32_t count) {
    if (count > capacity_) {
        ready_.reset(new std::atomic<bool>[count]);
        capacity_ = count;
    }
    for (uint32_t i = 0; i < count; ++i)
        ready_[i].store(false, std::memory_order_relaxed);
    count_ = count;
    written_ = 0;
}

void OrderedJobs::skipEncoding(uint32_t job) {
    ready_[job].store(true, std::memory_order_relaxed);
}

bool OrderedJobs::writeReady() {
    while (written_ < count_ && !stop_.load(std::memory_order_relaxed)) {
        if (!ready_[written_].load(std::memory_order_acquire))
            return true;
        // A job that failed, or was never encoded because another failed,
        // is marked ready after the stop: read the stop again now that the
        // mark is seen, or its empty bytes would be written.
        if (stop_.load(std::memory_order_relaxed))
            break;
        if (!write_(written_)) {
            stop_.store(true);
            return false;
        }
        ++written_;
    }
    return written_ == count_;
}

void OrderedJobs::part(void* data, int32_t part, int32_t threadIndex) {
    auto& jobs = *static_cast<OrderedJobs*>(data);
    std::atomic<bool>& ready = jobs.ready_[size_t(part)];
    // No exception may leave a part: the pool's pass would not wait for
    // its helpers.
    try {
        if (!ready.load(std::memory_order_relaxed)) {
            if (!jobs.stop_.load(std::memory_order_relaxed) &&
                !jobs.encode_(uint32_t(part), threadIndex))
                jobs.stop_.store(true);
            ready.store(true, std::memory_order_release);
        }
        if (threadIndex == 0)
            (void)jobs.writeReady();
    } catch (const std::bad_alloc&) {
        jobs.outOfMemory_.store(true);
        jobs.stop_.store(true);
        ready.store(true, std::memory_order_release);
    }
}

bool OrderedJobs::run(int32_t threads) {
    if (count_ > 0)
        ktUtil::ThreadPool::background().run(std::max(threads, 1) - 1, int32_t(count_),
                                                 &OrderedJobs::part, this);
    if (outOfMemory_.load())
        throw std::bad_alloc();
    return writeReady();
}

} // namespace ktSaveThreads
